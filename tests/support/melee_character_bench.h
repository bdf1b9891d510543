// The melee's characters run pass by pass on a floor laid out through the
// building's routines: every room of floor 0 present with the passages the
// test gives (the others open), the map and page 4 built room by room,
// characters put on cells by hand, and each pass the main loop's steps 1,
// 2, 3, 6 and 8 with one melee_tick_timers, the key bytes DS:398Ch-398Eh
// scripted per pass (`ticks_per_pass` melee_tick_timers, 1 by default).
// The fixture supplies the calls (its rig's) and the
// TraceIds it records; what the characters call outside the floor is the
// fixture's to take.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "machine/pc/hooks.h"

class MeleeCharacterBench {
  public:
    using Call = std::function<uint16_t(void (*)(), std::initializer_list<uint16_t>)>;
    MeleeCharacterBench(Call call, const std::vector<TraceId>& traced);

    // Building kind 1, floor 0; (room, side 0/2/4/6) to a passage kind.
    void lay_out_floor(const std::map<std::pair<uint8_t, uint8_t>, uint8_t>& passages);
    // Character i active on (column, row), facing and moving `facing`.
    void put(uint8_t i, uint8_t column, uint8_t row, uint8_t facing, uint8_t alert);

    // The key direction of each coming pass (8: none; the last one stays).
    std::deque<uint8_t> directions;
    // Timer ticks at the end of each pass.
    int ticks_per_pass = 1;
    void pass();

    struct CharacterState {
        uint16_t cell;
        uint8_t sub_step, walk_frame, facing, pose, room, wall_bump;
        uint8_t alert;
    };
    struct PassState {
        std::array<CharacterState, 7> characters;
        std::array<uint16_t, 8> hero_trail;
        // The characters' route slots, the alarm and slot 0's valid byte.
        std::array<uint8_t, 7> route_slots;
        uint8_t alarm_raised, route_valid0;
        size_t first_trace, end_trace;
    };
    std::vector<PassState> passes;
    // Pass p's TraceIds (0 the first pass).
    std::vector<TraceId> traces_of(size_t p) const;

  private:
    Call call_;
    const std::vector<TraceId>& traced_;
};
