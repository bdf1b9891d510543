// The melee form's steering against the live routines: from the same data
// segment both leave the same bytes and enter the same routines in the same
// order, on laid-out scenes and on scrambled ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "game/melee/characters/melee_characters.h"
#include "game/melee/melee.h"
#include "game/melee/melee_data.h"
#include "tests/unwired/headless_melee_leaf_rig.h"
#include "unwired/headless_melee_internal.h"

namespace {

constexpr int ROW = 31214, COLUMN = 30582, FACING = 30102, MOVE_DIR = 32128, ROOM = 44644;
constexpr int MODE = 35638, LEVEL_OF = 29523, ROOM_RECORDS = 40700;

using FormCall = std::function<int()>;

// The live run-time's members start here; the rig's stack lies in this range.
constexpr uint16_t RUN_TIME_FIRST = 0xE0D6;
constexpr uint32_t STACK_LOW = 0xE000, STACK_HIGH = 0xF000;

class HeadlessMeleeBehaviourLive : public HeadlessMeleeLeafLive {
  protected:
    // Building kind 2 with rooms 0, 1 and 11 open, sound off.
    std::vector<uint8_t> scene()
    {
        std::vector<uint8_t> s(HEADLESS_MELEE_IMAGE_BYTES, 0);
        headless_melee_put_grid_tables(s);
        s[HM_BUILDING_KIND] = 2;
        s[MELEE_SOUND_SETTING] = 2;
        s[HM_RANDOM_SEED] = 0x35;
        for (int k : {0, 1, 11}) {
            for (int r = 0; r < 7; ++r) {
                for (int c = 0; c < 7; ++c) {
                    s[MELEE_BUILDING_MAP + (7 * (k / 11) + r) * 77 + 7 * (k % 11) + c] = 1;
                }
            }
        }
        return s;
    }
    // Both from `start`: the same segment outside the rig's stack and the
    // same routines entered, less the run-time's members the form does not
    // report.
    void expect_same_steps(const std::vector<uint8_t>& start, void (*routine)(),
                           std::initializer_list<uint16_t> args, const FormCall& form_routine, bool answers)
    {
        LeafOutcome l = live(start, routine, args);
        LeafOutcome h = form(start, form_routine);
        std::vector<uint16_t> entered;
        for (uint16_t offset : l.reports) {
            if (offset < RUN_TIME_FIRST) {
                entered.push_back(offset);
            }
        }
        EXPECT_EQ(h.reports, entered) << "reports";
        if (answers) {
            EXPECT_EQ(h.answer, l.answer) << "answer";
        }
        for (uint32_t k = 0; k < HEADLESS_MELEE_IMAGE_BYTES; ++k) {
            if ((k < STACK_LOW || k >= STACK_HIGH) && h.image[k] != l.image[k]) {
                ADD_FAILURE() << "DS:" << k << " form " << int{h.image[k]} << " live " << int{l.image[k]}
                              << " (was " << int{start[k]} << ")";
                break;
            }
        }
    }
    static void place(std::vector<uint8_t>& s, int i, int row, int column, uint8_t alert, uint8_t facing)
    {
        auto cell = static_cast<uint16_t>(row * 77 + column);
        s[HM_CELL + 2 * i] = static_cast<uint8_t>(cell);
        s[HM_CELL + 2 * i + 1] = static_cast<uint8_t>(cell >> 8);
        s[ROW + i] = static_cast<uint8_t>(row);
        s[COLUMN + i] = static_cast<uint8_t>(column);
        s[ROOM + i] = static_cast<uint8_t>(11 * (row / 7) + column / 7);
        s[HM_ACTIVE + i] = 1;
        s[HM_ALERT_STATE + i] = alert;
        s[FACING + i] = facing;
        s[MOVE_DIR + i] = facing;
    }
};

TEST_F(HeadlessMeleeBehaviourLive, StepsSidestepsAndMeetingsAgreeWithTheLiveRoutines)
{
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> set_up;
        void (*live)();
        std::vector<uint16_t> args;
        FormCall form;
    };
    const Case cases[] = {
        {"step into the open",
         [](auto& s) { place(s, 1, 3, 3, 2, 2); },
         melee_step_if_clear,
         {1, 2},
         [] { return headless_melee_step_if_clear(1, 2); }},
        {"step into the next room",
         [](auto& s) { place(s, 1, 3, 6, 1, 2); },
         melee_step_if_clear,
         {1, 2},
         [] { return headless_melee_step_if_clear(1, 2); }},
        {"step against a wall",
         [](auto& s) { place(s, 1, 3, 13, 1, 2); },
         melee_step_if_clear,
         {1, 2},
         [] { return headless_melee_step_if_clear(1, 2); }},
        {"calm meets hostile",
         [](auto& s) {
             place(s, 1, 3, 3, 1, 2);
             place(s, 2, 3, 5, 2, 6);
         },
         melee_step_if_clear,
         {1, 2},
         [] { return headless_melee_step_if_clear(1, 2); }},
        {"hero meets a calm one",
         [](auto& s) {
             place(s, 0, 3, 3, 1, 2);
             place(s, 3, 4, 4, 1, 6);
         },
         melee_step_if_clear,
         {0, 2},
         [] { return headless_melee_step_if_clear(0, 2); }},
        {"a fighter in mode 1 sees the hero along his line",
         [](auto& s) {
             place(s, 0, 1, 3, 1, 4);
             place(s, 2, 6, 3, 2, 0);
             s[MODE + 2] = 1;
             s[HM_POSE + 2] = 2;
         },
         melee_step_meets_someone,
         {1, 2},
         [] { return headless_melee_step_meets_someone(1, 2); }},
        {"sidestep off the top line",
         [](auto& s) { place(s, 1, 0, 3, 1, 2); },
         melee_sidestep,
         {1, 0},
         [] { return headless_melee_sidestep(1, 0); }},
        {"sidestep across",
         [](auto& s) { place(s, 1, 3, 3, 1, 0); },
         melee_sidestep,
         {1, 6},
         [] { return headless_melee_sidestep(1, 6); }},
        {"line up with the trail",
         [](auto& s) {
             place(s, 0, 5, 10, 1, 2);
             place(s, 1, 3, 3, 2, 2);
             for (int k = 0; k < 8; ++k) {
                 s[13690 + 2 * k] = static_cast<uint8_t>(5 * 77 + 10);
                 s[13690 + 2 * k + 1] = static_cast<uint8_t>((5 * 77 + 10) >> 8);
             }
         },
         melee_line_up_with_trail,
         {1},
         [] { return headless_melee_line_up_with_trail(1); }},
        {"line up with the room ahead",
         [](auto& s) { place(s, 1, 1, 2, 1, 2); },
         melee_line_up_with_room_ahead,
         {1},
         [] { return headless_melee_line_up_with_room_ahead(1); }},
        {"both ways closed: the turning side may flip",
         [](auto& s) {
             place(s, 1, 3, 6, 1, 2);
             s[MELEE_BUILDING_MAP + 3 * 77 + 7] = 0;
             s[MELEE_BUILDING_MAP + 2 * 77 + 6] = 0;
             s[LEVEL_OF + 1] = 3;
         },
         melee_step_or_sidestep,
         {1, 2},
         [] { return headless_melee_step_or_sidestep(1, 2); }},
        {"closed ahead, open to the side",
         [](auto& s) {
             place(s, 1, 3, 6, 1, 2);
             s[MELEE_BUILDING_MAP + 3 * 77 + 7] = 0;
             s[HM_TURN_SIDE + 1] = 1;
         },
         melee_step_or_sidestep,
         {1, 2},
         [] { return headless_melee_step_or_sidestep(1, 2); }},
        {"first bump",
         [](auto& s) {
             place(s, 0, 3, 6, 1, 0);
             s[MELEE_BUILDING_MAP + 2 * 77 + 6] = 0;
         },
         melee_try_step,
         {0, 0},
         [] { return headless_melee_try_step(0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> s = scene();
        c.set_up(s);
        switch (c.args.size()) {
        case 1:
            expect_same_steps(s, c.live, {c.args[0]}, c.form, c.live == melee_step_meets_someone);
            break;
        default:
            expect_same_steps(s, c.live, {c.args[0], c.args[1]}, c.form, c.live == melee_step_meets_someone);
            break;
        }
    }
}

} // namespace
