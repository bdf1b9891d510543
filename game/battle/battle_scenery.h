// What the scenery layers share: the calls they make as the program made
// them (the scenery numbers, the terrain grid, the blitters through the
// screen window) and the words of a ScenePen.
#pragma once

#include <cstdint>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"

// The steps a band walk may take before it counts as a fault (the tests
// lower it).
extern uint32_t battle_band_watchdog;

namespace battle_scenery {

inline uint16_t random(uint16_t ret)
{
    return battle_call(battle_scenery_random, ret);
}

// The terrain byte at a pixel, sign-extended (-1 off the grid).
inline int16_t terrain_at(uint16_t x, uint16_t y, uint16_t ret)
{
    return static_cast<int16_t>(battle_call(battle_terrain_at, ret, {x, y}));
}

// The terrain code's low byte, as the layers compare it.
inline uint8_t terrain_byte(uint16_t x, uint16_t y, uint16_t ret)
{
    return static_cast<uint8_t>(battle_call(battle_terrain_at, ret, {x, y}));
}

inline void set_terrain(uint16_t x, uint16_t y, uint16_t code, uint16_t ret)
{
    battle_call(battle_set_terrain, ret, {x, y, code});
}

inline void line(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour, uint16_t ret)
{
    battle_call_far(battle_draw_line, ret, {BATTLE_SCREEN_WINDOW, x1, y1, x2, y2, colour});
}

inline void pixel(uint16_t x, uint16_t y, uint16_t colour, uint16_t ret)
{
    battle_call_far(battle_plot_pixel, ret, {BATTLE_SCREEN_WINDOW, x, y, colour});
}

inline uint16_t cosine_of(uint16_t length, uint16_t angle, uint16_t ret)
{
    return battle_call(battle_scaled_cosine, ret, {length, angle});
}

inline uint16_t sine_of(uint16_t length, uint16_t angle, uint16_t ret)
{
    return battle_call(battle_scaled_sine, ret, {length, angle});
}

inline uint16_t word(uint16_t offset)
{
    return battle_ds16(offset);
}
inline int16_t sword(uint16_t offset)
{
    return battle_ds16s(offset);
}
inline void set_word(uint16_t offset, uint16_t value)
{
    battle_set_ds16(offset, value);
}

inline uint16_t pen(uint16_t at, uint16_t field)
{
    return battle_ds16(static_cast<uint16_t>(at + field));
}
inline void set_pen(uint16_t at, uint16_t field, uint16_t value)
{
    battle_set_ds16(static_cast<uint16_t>(at + field), value);
}
inline void copy_pen(uint16_t to, uint16_t from)
{
    for (uint16_t i = 0; i < PEN_SIZE; i = static_cast<uint16_t>(i + 2)) {
        set_pen(to, i, pen(from, i));
    }
}
// x and y from 1/16 pixel to pixels (arithmetic shifts).
inline uint16_t to_pixels(uint16_t v)
{
    return static_cast<uint16_t>(static_cast<int16_t>(v) >> 4);
}

// The pen one step of `length` on along its heading.
inline void advance(uint16_t at, uint16_t length, uint16_t ret)
{
    uint16_t heading = pen(at, PEN_HEADING);
    set_pen(at, PEN_X, static_cast<uint16_t>(pen(at, PEN_X) + cosine_of(length, heading, ret)));
    set_pen(at, PEN_Y,
            static_cast<uint16_t>(pen(at, PEN_Y) + sine_of(length, heading, static_cast<uint16_t>(ret + 8))));
}

// r mod n as the signed divide leaves it.
inline uint16_t remainder(uint16_t r, int16_t n)
{
    return static_cast<uint16_t>(static_cast<int16_t>(r) % n);
}

} // namespace battle_scenery
