// What the characters' routines share: a character's byte and word fields,
// the timers by group and the map read that takes a cell off the map as a
// wall.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"

inline uint8_t melee_char8(uint16_t table, uint8_t i)
{
    return melee_ds8(static_cast<uint16_t>(table + i));
}
inline void melee_set_char8(uint16_t table, uint8_t i, uint8_t value)
{
    melee_set_ds8(static_cast<uint16_t>(table + i), value);
}
inline uint16_t melee_char16(uint16_t table, uint8_t i)
{
    return melee_ds16(static_cast<uint16_t>(table + 2 * i));
}
inline void melee_set_char16(uint16_t table, uint8_t i, uint16_t value)
{
    melee_set_ds16(static_cast<uint16_t>(table + 2 * i), value);
}

// A routine's common shape: the hooks, then the body over its frame.
template <typename Body>
void melee_char_routine(TraceId id, Body body)
{
    if (melee_enter(id)) {
        return;
    }
    MeleeFrame f;
    body(f);
    f.leave();
    melee_return();
}

// A routine whose one argument is a character's index.
template <typename Body>
void melee_character_routine(TraceId id, Body body)
{
    melee_char_routine(id, [&body](MeleeFrame& f) { body(f.arg8(0)); });
}

// A test's answer in AX.
inline void melee_char_answer(bool holds)
{
    cpu.ax = holds ? 1 : 0;
}

// A call whose answer is a byte or a test.
inline uint8_t melee_call8(void (*routine)(), uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    return static_cast<uint8_t>(melee_call(routine, ret, args));
}

// The signed step of direction d in the cell and room tables.
inline int16_t melee_cell_step(uint8_t d)
{
    return static_cast<int8_t>(melee_ds8(static_cast<uint16_t>(MELEE_CELL_STEP + (d & 7))));
}
inline int16_t melee_room_step(uint8_t side)
{
    return static_cast<int8_t>(melee_ds8(static_cast<uint16_t>(MELEE_ROOM_STEP + ((side & 7) >> 1))));
}

// The map's byte of cell c through A0DCh; a cell off the map is a wall
// without a read.
inline uint8_t melee_map_cell_or_wall(uint16_t cell, uint16_t ret)
{
    if (cell >= MELEE_MAP_CELLS) {
        return MELEE_MAP_WALL;
    }
    return melee_call8(melee_map_get_cell, ret, {cell});
}

// The room across side d of room r when it lies on the grid in r's row or
// column (the room step bytes agreeing); else false.
bool melee_room_across(uint8_t room, uint8_t d, uint8_t& next);
