// The fights' drawing module's cases, shared by the battle's and the
// melee's tests: lines on a 320 by 200 window and what entry 38 is given.
#pragma once

#include <cstdint>
#include <vector>

struct BlitterLineCase {
    const char* name;
    int16_t x1, y1, x2, y2;
    bool drawn;
    uint16_t ax, bx, cx, dx; // entry 38's registers
};

inline const std::vector<BlitterLineCase>& blitter_line_cases()
{
    static const std::vector<BlitterLineCase> cases = {
        {"out to the right", 0, 0, 400, 150, true, 0, 0, 319, 120},
        {"reversed", 400, 150, 0, 0, true, 0, 0, 319, 120},
        {"both ends out", -10, 100, 400, 100, true, 319, 100, 0, 100},
        {"wholly left and above", -5, -5, -1, -9, false, 0, 0, 0, 0},
        {"inside", 3, 4, 300, 190, true, 3, 4, 300, 190},
        {"the word's ends", -32768, -32768, 32767, 32767, true, 199, 199, 0, 0},
        {"the word's ends reversed", 32767, 32767, -32768, -32768, true, 0, 0, 199, 199},
    };
    return cases;
}
