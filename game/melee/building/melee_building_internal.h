// What the building's routines share: the place of a RoomRecord field on
// the current floor and of the template bytes. Offsets are 16-bit, so a
// damaged floor or room byte changes the result but stays in the segment.
#pragma once

#include <cstdint>

#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"

inline uint16_t melee_room_field(uint8_t room, uint16_t field)
{
    uint16_t floor = melee_ds8(MELEE_CURRENT_FLOOR);
    return static_cast<uint16_t>(
        MELEE_ROOM_RECORDS + MELEE_ROOM_RECORD_SIZE * (MELEE_ROOM_RECORDS_PER_FLOOR * floor + room) + field);
}

// The byte of template t at row i, column j of a template table.
inline uint8_t melee_template_byte(uint16_t table, uint8_t t, uint8_t i, uint8_t j)
{
    return melee_ds8(static_cast<uint16_t>(table + MELEE_FLOOR_TEMPLATE_SIZE * t + 12 * i + j));
}

// A test routine's answer as a byte.
inline uint16_t melee_byte_call(void (*routine)(), uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    return static_cast<uint8_t>(melee_call(routine, ret, args));
}

// The bound on a room draw that must find a room passing its test: after
// this many draws the first fitting room in room order is taken.
constexpr uint16_t MELEE_ROOM_DRAW_LIMIT = 10000;

// Draws rooms below `limit` with `draw` (one room per call) until `fits`
// holds. After MELEE_ROOM_DRAW_LIMIT draws, the first room below the last
// limit that fits, else the last room drawn.
template <typename Draw, typename Fits>
uint8_t melee_bounded_room_draw(Draw draw, Fits fits)
{
    uint16_t limit = 0;
    uint8_t room = 0;
    for (uint16_t n = 0; n < MELEE_ROOM_DRAW_LIMIT; ++n) {
        room = draw(limit);
        if (fits(room)) {
            return room;
        }
    }
    for (uint16_t r = 0; r < limit && r < 256; ++r) {
        if (fits(static_cast<uint8_t>(r))) {
            return static_cast<uint8_t>(r);
        }
    }
    return room;
}
