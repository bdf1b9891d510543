// Scenes for the melee form's room routines against the live ones: noise
// over the data segment with the grid's tables in place and the fields the
// rooms, reveals and newcomers read shaped so that each side of their tests
// is met, and a comparison of both runs that leaves out what the form does
// not report.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "tests/unwired/headless_melee_leaf_rig.h"
#include "unwired/headless_melee_internal.h"

// Builds reproducible random data segments and checks that two implementations of a routine leave
// the same results behind. scrambled() reseeds the generator and shapes a whole segment; a derived
// scene or a test then keeps drawing from the same sequence through below() and room() to adjust
// it. The finished segment goes to agree(), which runs both routines from it and compares reports,
// memory and, on request, the answer. Since every draw advances the one shared state_, adding,
// dropping or reordering a draw changes everything drawn after it for that seed.
class HeadlessMeleeRoomScene : public HeadlessMeleeLeafLive {
  protected:
    static constexpr uint32_t STACK_LOW = 0xE000, STACK_HIGH = 0xF000;

    // Steps a 32-bit linear congruential generator, whose wrap-around is intended. The low eight
    // bits are dropped because they repeat after short periods, which would show in small
    // remainders such as below(2).
    uint32_t next()
    {
        state_ = state_ * 1103515245u + 12345u;
        return state_ >> 8;
    }
    // n must be positive, as 0 would divide by zero; the result runs from 0 to n - 1.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    std::vector<uint8_t> scrambled(uint32_t seed)
    {
        state_ = seed;
        std::vector<uint8_t> s(HEADLESS_MELEE_IMAGE_BYTES, 0);
        // Noise stops at the stack, so the bytes from STACK_LOW upward start as zero.
        for (uint32_t k = 0; k < STACK_LOW; ++k) {
            s[k] = static_cast<uint8_t>(next());
        }
        // Has to follow the noise, which would otherwise overwrite the tables.
        headless_melee_put_grid_tables(s);
        // Stores the low byte first and wraps the offset to 16 bits, so a write cannot leave the
        // segment.
        auto w16 = [&s](int offset, int v) {
            s[static_cast<uint16_t>(offset)] = static_cast<uint8_t>(v);
            s[static_cast<uint16_t>(offset + 1)] = static_cast<uint8_t>(v >> 8);
        };
        s[76] = static_cast<uint8_t>(below(4));
        w16(80, below(200));
        s[HM_BUILDING_KIND] = static_cast<uint8_t>(1 + below(3));
        int f = below(3);
        s[HM_CURRENT_FLOOR] = static_cast<uint8_t>(f);
        s[HM_MISSION_KIND] = static_cast<uint8_t>(below(28));
        w16(13664, 300 + below(200));
        for (int n = 0; n < 453; ++n) {
            w16(HM_FIGURE_PICTURE + 2 * n, below(480));
        }
        w16(30204, below(4));
        for (int k = 0; k < 4; ++k) {
            s[39862 + k] = static_cast<uint8_t>(below(3));
            w16(30614 + 2 * k, below(7546));
            s[34316 + k] = static_cast<uint8_t>(below(7));
        }
        for (int k = 0; k < 154; ++k) {
            s[35646 + k] = static_cast<uint8_t>(below(16));
            // Seven bytes a record and 180 records a floor, of which 154 are shaped: room 3 of
            // floor 2 starts 7 * (360 + 3) = 2541 bytes in. The other floors' records remain
            // noise.
            uint8_t* rec = &s[static_cast<uint16_t>(HM_ROOM_RECORDS + 7 * (180 * f + k))];
            rec[0] = static_cast<uint8_t>(below(3) != 0);
            rec[1] = static_cast<uint8_t>(below(4));
            rec[2] = static_cast<uint8_t>(below(4));
            // Zero comes up in 9 of 16 cases: half from the first draw, and one in eight of the
            // rest.
            rec[3] = static_cast<uint8_t>(below(2) == 0 ? 0 : below(8));
            rec[4] = static_cast<uint8_t>(below(4) == 0);
        }
        for (int k = 0; k < 16; ++k) {
            s[18660 + k] = static_cast<uint8_t>(below(9));
        }
        w16(HM_STAIRS_UP_ROOM + 2 * f, below(154));
        s[44550] = static_cast<uint8_t>(below(154));
        s[29540] = static_cast<uint8_t>(below(3));
        s[72] = static_cast<uint8_t>(below(2));
        // Characters, routes and the mission's tables.
        s[HM_LEVEL] = static_cast<uint8_t>(below(8));
        for (int i = 0; i < 7; ++i) {
            s[HM_ACTIVE + i] = static_cast<uint8_t>(below(3) != 0);
            s[HM_ROOM + i] = static_cast<uint8_t>(below(154));
            s[HM_ALERT_STATE + i] = static_cast<uint8_t>(below(5));
            s[HM_MODE + i] = static_cast<uint8_t>(below(5));
            s[29523 + i] = static_cast<uint8_t>(below(8));
            s[30102 + i] = static_cast<uint8_t>(below(8));
            w16(29452 + 2 * i, below(400));
            // 7546 is 98 rows of 77 cells, so the highest cell drawn, 7545, is row 97, column 76.
            w16(HM_CELL + 2 * i, below(7546));
            s[34302 + i] = static_cast<uint8_t>(below(6));
        }
        int slot = below(4);
        s[30550] = static_cast<uint8_t>(slot);
        for (int k = 0; k < 4; ++k) {
            s[39682 + k] = static_cast<uint8_t>(below(8));
            s[32136 + k] = static_cast<uint8_t>(below(8));
        }
        s[44605] = static_cast<uint8_t>(below(3) == 0);
        s[HM_ENDING_STARTED] = static_cast<uint8_t>(below(2));
        s[13486 + s[HM_MISSION_KIND]] = static_cast<uint8_t>(below(2));
        s[13514 + s[HM_MISSION_KIND]] = static_cast<uint8_t>(below(2));
        for (int k = 0; k < 3; ++k) {
            w16(HM_STAIRS_UP_ROOM + 2 * k, below(154));
            w16(HM_STAIRS_DOWN_ROOM + 2 * k, below(154));
            w16(13368 + 2 * k, below(6));
            w16(13374 + 2 * k, below(6));
        }
        s[44658] = static_cast<uint8_t>(below(154));
        return s;
    }
    // One draw in eight covers the whole byte range, so numbers past the last room, 153, are tried
    // too.
    int room() { return below(8) == 0 ? below(256) : below(154); }
    // Both from `start`: the same segment outside the stack and the same
    // reports, less the run-time's random members, which the form does not report.
    void agree(const std::vector<uint8_t>& start, void (*routine)(), std::initializer_list<uint16_t> args,
               const std::function<int()>& form_routine, bool answers = false)
    {
        LeafOutcome l = live(start, routine, args);
        LeafOutcome h = form(start, form_routine);
        std::vector<uint16_t> expected;
        // Only the live list is filtered; the form's must then match it in order and number.
        for (uint16_t o : l.reports) {
            if (o != 0xFD0C && o != 0xFE40) {
                expected.push_back(o);
            }
        }
        EXPECT_EQ(h.reports, expected) << "reports";
        if (answers) {
            EXPECT_EQ(h.answer, l.answer) << "answer";
        }
        for (uint32_t k = 0; k < HEADLESS_MELEE_IMAGE_BYTES; ++k) {
            if ((k >= STACK_LOW && k < STACK_HIGH) || k == 35636 || k == 35637) {
                continue; // the stack, and the form's own count of rectangle copies
            }
            if (h.image[k] != l.image[k]) {
                ADD_FAILURE() << "DS:" << k << " form " << int{h.image[k]} << " live " << int{l.image[k]}
                              << " (was " << int{start[k]} << ")";
                // Stops at the first differing byte, so one divergence doesn't flood the output.
                break;
            }
        }
    }

  private:
    uint32_t state_ = 1;
};
