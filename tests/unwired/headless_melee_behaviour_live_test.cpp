// The melee form's steering against the live routines: from the same data
// segment both leave the same bytes and enter the same routines in the same
// order, on laid-out scenes and on scrambled ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "game/melee/characters/melee_characters.h"
#include "game/melee/melee.h"
#include "game/melee/melee_data.h"
#include "machine/pc/memory.h"
#include "tests/unwired/headless_melee_leaf_rig.h"
#include "unwired/headless_melee_internal.h"

namespace {

using FormCall = std::function<int()>;

// The live run-time's members start here; the rig's stack lies in this range.
constexpr uint16_t RUN_TIME_FIRST = 0xE0D6;
// Segment offsets 0xE000 to 0xEFFF are left out of the byte comparison: the upper bound is
// exclusive, so 0xF000 is compared again. RUN_TIME_FIRST is held against reported routine offsets
// instead, so its falling between these two numbers means nothing.
constexpr uint32_t STACK_LOW = 0xE000, STACK_HIGH = 0xF000;

// Shared by the laid-out and the scrambled test. Each builds a start image, then expect_same_steps
// runs the live routine and the form on it separately and compares what they leave behind.
class HeadlessMeleeBehaviourLive : public HeadlessMeleeLeafLive {
  protected:
    // Building kind 2 with rooms 0, 1 and 11 open, sound off.
    std::vector<uint8_t> scene()
    {
        // The image starts as zeros, so whatever a scene does not set is 0; in the building map
        // that means closed.
        std::vector<uint8_t> s(HEADLESS_MELEE_IMAGE_BYTES, 0);
        headless_melee_put_grid_tables(s);
        s[HM_BUILDING_KIND] = 2;
        s[MELEE_SOUND_SETTING] = 2;
        s[HM_RANDOM_SEED] = 0x35;
        s[MELEE_HANDOVER_PTR + 2] = 0x42;
        s[MELEE_HANDOVER_PTR + 3] = 0x19;
        // Rooms are 7 by 7 cells, eleven to a row, and a map row is 77 bytes. Room 1 covers rows
        // 0-6, columns 7-13; room 11 covers rows 7-13, columns 0-6. Room 2 stays 0, so a step
        // right from column 13 in the top rows meets a wall.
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
        // The hand-over block is not part of the image, so it is filled and compared on its own.
        // The same non-zero filler before each run makes a byte written by only one side stand
        // out, even where that side writes 0.
        std::memset(pc_hand_over_block(), 0xA5, HAND_OVER_SIZE);
        LeafOutcome l = live(start, routine, args);
        // Copied at once, because the second fill below overwrites the block the live run has just
        // left.
        std::vector<uint8_t> live_block(pc_hand_over_block(), pc_hand_over_block() + HAND_OVER_SIZE);
        std::memset(pc_hand_over_block(), 0xA5, HAND_OVER_SIZE);
        LeafOutcome h = form(start, form_routine);
        std::vector<uint8_t> form_block(pc_hand_over_block(), pc_hand_over_block() + HAND_OVER_SIZE);
        EXPECT_EQ(form_block, live_block) << "hand-over block";
        std::vector<uint16_t> entered;
        // Only the live list is thinned out. The form's list is compared whole and in order, so a
        // form that reported an offset from RUN_TIME_FIRST upwards, or entered the same routines
        // in another order, would fail.
        for (uint16_t offset : l.reports) {
            if (offset < RUN_TIME_FIRST) {
                entered.push_back(offset);
            }
        }
        EXPECT_EQ(h.reports, entered) << "reports";
        // Callers pass false where the form's wrapper returns a fixed 0 or where the returned
        // value is not part of the agreement.
        if (answers) {
            EXPECT_EQ(h.answer, l.answer) << "answer";
        }
        // Stops at the first differing byte, so one early divergence does not flood the log. The
        // starting value in the message tells which side changed the byte.
        for (uint32_t k = 0; k < HEADLESS_MELEE_IMAGE_BYTES; ++k) {
            if ((k < STACK_LOW || k >= STACK_HIGH) && h.image[k] != l.image[k]) {
                ADD_FAILURE() << "DS:" << k << " form " << int{h.image[k]} << " live " << int{l.image[k]}
                              << " (was " << int{start[k]} << ")";
                break;
            }
        }
    }
    // A scene of random but coherent fields: characters on cells of their
    // rooms, passages, tags, marks, routes and mission tables.
    std::vector<uint8_t> scrambled(uint32_t seed)
    {
        // The product wraps at 32 bits and spreads neighbouring seeds far apart. The state must
        // not become 0, since next() would then give 0 for ever. Every draw below comes from this
        // one stream, so adding or moving a draw changes the rest of the scene and the arguments
        // the test draws afterwards.
        state_ = seed * 2654435761u + 1;
        std::vector<uint8_t> s(HEADLESS_MELEE_IMAGE_BYTES, 0);
        headless_melee_put_grid_tables(s);
        s[HM_BUILDING_KIND] = static_cast<uint8_t>(1 + below(3));
        s[HM_CURRENT_FLOOR] = static_cast<uint8_t>(below(3));
        s[HM_MISSION_KIND] = static_cast<uint8_t>(below(28));
        s[HM_LEVEL] = static_cast<uint8_t>(below(8));
        s[MELEE_SOUND_SETTING] = 2;
        s[MELEE_HANDOVER_PTR + 2] = 0x42;
        s[MELEE_HANDOVER_PTR + 3] = 0x19;
        s[MELEE_RESULT_WORD] = static_cast<uint8_t>(below(2));
        s[HM_ENDING_STARTED] = below(4) == 0 ? 1 : 0;
        s[HM_ALARM_RAISED] = static_cast<uint8_t>(below(2));
        for (int b = 0; b < 4; ++b) {
            // All four seed bytes are drawn. The live routine and the form start from the same
            // image and so from the same seed, which lets their own random choices be compared.
            s[HM_RANDOM_SEED + b] = static_cast<uint8_t>(next());
        }
        // Squares of 0 to 14; the largest, 196, still fits the single byte of an entry.
        for (int k = 0; k < 15; ++k) {
            s[9120 + k] = static_cast<uint8_t>(k * k);
        }
        // 7546 is 98 rows of 77 cells. About one cell in six is closed, the others get 1 to 4.
        for (int c = 0; c < 7546; ++c) {
            s[MELEE_BUILDING_MAP + c] = below(6) == 0 ? 0 : static_cast<uint8_t>(1 + below(4));
        }
        int f = s[HM_CURRENT_FLOOR];
        // 154 rooms are 14 rows of 11. Records are 7 bytes with 180 to a floor, so room 0 of floor
        // 2 starts 7 * 360 = 2520 bytes in. Only the current floor is filled; the other floors'
        // records stay zero.
        for (int k = 0; k < 154; ++k) {
            uint8_t* rec = &s[static_cast<size_t>(HM_ROOM_RECORDS + 7 * (180 * f + k))];
            rec[0] = static_cast<uint8_t>(below(2));
            rec[1] = static_cast<uint8_t>(below(4));
            rec[2] = static_cast<uint8_t>(below(4));
            rec[3] = below(3) == 0 ? static_cast<uint8_t>(1 + below(3)) : 0;
            rec[6] = static_cast<uint8_t>(below(8));
            s[MELEE_ROOM_KIND + k] = static_cast<uint8_t>(below(14));
            s[36136 + k] = static_cast<uint8_t>(below(3));
        }
        // Entries are two bytes wide and only the low one is written; the high byte stays 0, so
        // the values run from 0 to 19.
        for (int t = 0; t < 8 * 154; ++t) {
            s[MELEE_ROUTE_TABLES + 2 * t] = static_cast<uint8_t>(below(20));
        }
        // One entry for each of four routes. The drawn room stays below 154, so it always has a
        // record, and the values at 30543 further down stay below 4 to pick one of these routes.
        for (int slot = 0; slot < 4; ++slot) {
            s[40480 + slot] = static_cast<uint8_t>(below(154));
            s[MELEE_ROUTE_FRONT_TABLE + slot] = static_cast<uint8_t>(2 * slot + 1);
            s[30590 + slot] = 1;
        }
        // 28 entries in each table, matching the mission kind drawn from 0 to 27 above.
        for (int m = 0; m < 28; ++m) {
            s[13486 + m] = static_cast<uint8_t>(below(2));
            s[13514 + m] = static_cast<uint8_t>(below(2));
            s[13598 + m] = static_cast<uint8_t>(below(2));
        }
        // The hero lands on rows 7-90 and columns 7-69, which leaves at least a room's width
        // between him and the map's border.
        int hero_row = 7 + below(84), hero_column = 7 + below(63);
        for (int i = 0; i < 7; ++i) {
            // The others stand within 8 cells of the hero so that meetings are frequent. The clamp
            // keeps a ring of one cell free: hero row 90 plus 8 gives 98, which becomes 96, and
            // its neighbour 97 is still the map's last row.
            int row = i == 0 ? hero_row : std::clamp(hero_row + below(17) - 8, 1, 96);
            int column = i == 0 ? hero_column : std::clamp(hero_column + below(17) - 8, 1, 75);
            headless_melee_put_character(s, i, row, column, static_cast<uint8_t>(below(5)),
                                         static_cast<uint8_t>(below(8)));
            s[HM_ACTIVE + i] = below(4) == 0 ? 0 : 1;
            s[HM_MOVE_DIR + i] = static_cast<uint8_t>(below(8));
            s[HM_MODE + i] = static_cast<uint8_t>(below(6));
            s[HM_CHARACTER_LEVEL + i] = static_cast<uint8_t>(below(8));
            s[40336 + i] = static_cast<uint8_t>(below(2));
            s[HM_POSE + i] = static_cast<uint8_t>(below(6));
            s[HM_TURN_SIDE + i] = static_cast<uint8_t>(below(2));
            s[HM_WALL_BUMP + i] = static_cast<uint8_t>(below(2));
            s[HM_BLOCKED_FACING + i] = static_cast<uint8_t>(below(9));
            s[HM_IN_FIGHT + i] = below(4) == 0 ? 1 : 0;
            s[30543 + i] = static_cast<uint8_t>(below(4));
            s[HM_FACE_HERO + i] = static_cast<uint8_t>(below(2));
            // Copies the room that placing the character has set, so it has to come after
            // headless_melee_put_character.
            s[44516 + i] = s[HM_ROOM + i];
            // The timers are words. Half of them are 0 and half 9, so both stopped and running
            // timers turn up.
            s[HM_HALL_TIMER + 2 * i] = below(2) == 0 ? 0 : 9;
            s[HM_ACTION_TIMER + 2 * i] = below(2) == 0 ? 0 : 9;
            s[HM_BUMP_TIMER + 2 * i] = below(2) == 0 ? 0 : 9;
            s[29452 + 2 * i] = static_cast<uint8_t>(below(250));
        }
        for (int k = 0; k < 8; ++k) {
            // Trail cells share the hero's column and lie within two rows of him. A cell is row *
            // 77 + column, stored low byte first: row 40, column 40 is 3120, kept as 0x30, 0x0C.
            auto t = static_cast<uint16_t>(std::clamp(hero_row + below(5) - 2, 0, 97) * 77 + hero_column);
            s[13690 + 2 * k] = static_cast<uint8_t>(t);
            s[13690 + 2 * k + 1] = static_cast<uint8_t>(t >> 8);
        }
        s[13706] = static_cast<uint8_t>(below(8));
        // The guarded rooms of the top floor are where some stand or step.
        for (int n = 0; n < 3; ++n) {
            // Takes the room of one of the seven characters or the room numbered one higher, so it
            // depends on the character loop having run.
            s[13258 + n] = static_cast<uint8_t>(s[HM_ROOM + below(7)] + (below(2) == 0 ? 0 : 1));
        }
        s[13261] = 3;
        return s;
    }
    // Gives 0 to n - 1. n must be positive, as 0 would divide by zero; the unsigned remainder
    // keeps the result from going negative.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    // A xorshift step: from a non-zero state it never reaches 0, and the same state always gives
    // the same sequence.
    uint32_t next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

  private:
    // Not 0, so that a draw made before scrambled() still gets varying values.
    uint32_t state_ = 1;
};

// A live routine and the form's, on the same one or two arguments.
struct Routine {
    // The form's side always takes two arguments so that one table type fits them all; wrappers of
    // one-argument routines leave the second unnamed. The live side gets exactly as many arguments
    // as the case lists.
    void (*live)();
    int (*form)(uint16_t, uint16_t);
};
const Routine STEP_IF_CLEAR = {melee_step_if_clear,
                               [](uint16_t i, uint16_t d) { return headless_melee_step_if_clear(i, d); }};
const Routine STEP_MEETS_SOMEONE = {
    melee_step_meets_someone, [](uint16_t i, uint16_t d) { return headless_melee_step_meets_someone(i, d); }};
const Routine SIDESTEP = {melee_sidestep,
                          [](uint16_t i, uint16_t d) { return headless_melee_sidestep(i, d); }};
const Routine LINE_UP_WITH_TRAIL = {
    melee_line_up_with_trail, [](uint16_t i, uint16_t) { return headless_melee_line_up_with_trail(i); }};
const Routine LINE_UP_WITH_ROOM_AHEAD = {melee_line_up_with_room_ahead, [](uint16_t i, uint16_t) {
                                             return headless_melee_line_up_with_room_ahead(i);
                                         }};
const Routine TRY_STEP = {melee_try_step,
                          [](uint16_t i, uint16_t d) { return headless_melee_try_step(i, d); }};
// The comma expression makes the wrapper return 0 whatever the step does, so the answer of this
// entry must not be compared.
const Routine HOSTILE_STEP = {melee_hostile_step,
                              [](uint16_t i, uint16_t) { return headless_melee_hostile_step(i), 0; }};
const Routine STEP_OR_SIDESTEP = {
    melee_step_or_sidestep, [](uint16_t i, uint16_t d) { return headless_melee_step_or_sidestep(i, d); }};

// The hero's trail: all eight entries on one cell.
std::vector<ScenePoke> trail(int cell)
{
    // With all eight entries alike, it does not matter which of them a routine reads. Cells go in
    // as words because most exceed a byte: 5 * 77 + 10 is 395.
    std::vector<ScenePoke> pokes;
    for (int k = 0; k < 8; ++k) {
        pokes.push_back(scene_word(13690 + 2 * k, cell));
    }
    return pokes;
}

// The distance terms: k * k for k below 15.
std::vector<ScenePoke> distance_terms()
{
    // scene() leaves this table at zero, so a laid-out case that depends on distances has to add
    // it; scrambled() writes the same values itself.
    std::vector<ScenePoke> pokes;
    for (int k = 0; k < 15; ++k) {
        pokes.push_back({9120 + k, k * k});
    }
    return pokes;
}

TEST_F(HeadlessMeleeBehaviourLive, StepsSidestepsAndMeetingsAgreeWithTheLiveRoutines)
{
    // A place is character, row, column, alert state and facing, with character 0 the hero. Pokes
    // are single bytes or words laid into the image for the one case.
    struct Case {
        const char* what;
        std::vector<ScenePlace> places;
        std::vector<ScenePoke> pokes;
        Routine routine;
        std::vector<uint16_t> args;
    };
    // Directions run clockwise from 0 for up, with 2 right, 4 down, 6 left and the odd ones
    // diagonal. Closed cells are poked as row * 77 + column: 2 * 77 + 3 is the cell above a hero
    // at row 3, column 3. Row 17, column 73 is room 2 * 11 + 10 = 32, hence the record at 7 * 32.
    const Case cases[] = {
        {"step into the open", {{1, 3, 3, 2, 2}}, {}, STEP_IF_CLEAR, {1, 2}},
        {"step into the next room", {{1, 3, 6, 1, 2}}, {}, STEP_IF_CLEAR, {1, 2}},
        {"step against a wall", {{1, 3, 13, 1, 2}}, {}, STEP_IF_CLEAR, {1, 2}},
        {"calm meets hostile", {{1, 3, 3, 1, 2}, {2, 3, 5, 2, 6}}, {}, STEP_IF_CLEAR, {1, 2}},
        {"hero meets a calm one", {{0, 3, 3, 1, 2}, {3, 4, 4, 1, 6}}, {}, STEP_IF_CLEAR, {0, 2}},
        {"a fighter in mode 1 sees the hero along his line",
         {{0, 1, 3, 1, 4}, {2, 6, 3, 2, 0}},
         {{HM_MODE + 2, 1}, {HM_POSE + 2, 2}},
         STEP_MEETS_SOMEONE,
         {1, 2}},
        {"sidestep off the top line", {{1, 0, 3, 1, 2}}, {}, SIDESTEP, {1, 0}},
        {"sidestep across", {{1, 3, 3, 1, 0}}, {}, SIDESTEP, {1, 6}},
        {"line up with the trail",
         {{0, 5, 10, 1, 2}, {1, 3, 3, 2, 2}},
         trail(5 * 77 + 10),
         LINE_UP_WITH_TRAIL,
         {1}},
        {"line up with the room ahead", {{1, 1, 2, 1, 2}}, {}, LINE_UP_WITH_ROOM_AHEAD, {1}},
        {"the hero leaves building kind 2 through a door",
         {{0, 3, 3, 1, 0}},
         {{MELEE_BUILDING_MAP + 2 * 77 + 3, 0}, {HM_WALL_BUMP, 1}, {HM_ROOM_RECORDS + 1, 2}},
         TRY_STEP,
         {0, 0}},
        {"the hero leaves building kind 3 with a result pending",
         {{0, 3, 3, 1, 0}},
         {{HM_BUILDING_KIND, 3},
          {MELEE_RESULT_WORD, 1},
          {MELEE_BUILDING_MAP + 2 * 77 + 3, 0},
          {HM_WALL_BUMP, 1},
          {HM_ROOM_RECORDS + 1, 2}},
         TRY_STEP,
         {0, 0}},
        {"the hero opens the door above room 32",
         {{0, 17, 73, 1, 0}},
         {{HM_BUILDING_KIND, 1},
          {MELEE_BUILDING_MAP + 17 * 77 + 73, 1},
          {HM_WALL_BUMP, 1},
          {HM_ROOM_RECORDS + 7 * 32 + 1, 2},
          {HM_ROOM_RECORDS + 7 * 32, 1}},
         TRY_STEP,
         {0, 0}},
        {"a calm one reaches its route's target and heads out",
         {{1, 3, 6, 1, 2}},
         {{30543 + 1, 2}, {40480 + 2, 1}},
         STEP_IF_CLEAR,
         {1, 2}},
        {"a hunter that has not seen the hero gives up at the target",
         {{1, 3, 6, 2, 2}},
         {{40480, 1}},
         STEP_IF_CLEAR,
         {1, 2}},
        {"the mission's character reaches the stairs and the melee ends",
         {{6, 3, 6, 1, 2}},
         {{HM_BUILDING_KIND, 1},
          {HM_CURRENT_FLOOR, 1},
          {HM_MISSION_KIND, 5},
          {13514 + 5, 1},
          {HM_STAIRS_UP_ROOM + 2, 1},
          {40480, 1}},
         STEP_IF_CLEAR,
         {6, 2}},
        {"the mission's character acts at its target",
         {{0, 10, 10, 1, 0}, {6, 3, 6, 1, 2}},
         {{HM_MISSION_KIND, 15}, {13514 + 15, 1}, {40480, 1}},
         STEP_IF_CLEAR,
         {6, 2}},
        {"the hero enters a guarded room of the top floor",
         {{0, 3, 6, 1, 2}},
         {{HM_BUILDING_KIND, 1},
          {HM_CURRENT_FLOOR, 2},
          {HM_MISSION_KIND, 3},
          {13486 + 3, 1},
          {13258, 1},
          {13261, 1}},
         STEP_IF_CLEAR,
         {0, 2}},
        {"someone else there is heard",
         {{2, 3, 6, 1, 2}},
         {{HM_BUILDING_KIND, 1}, {HM_CURRENT_FLOOR, 2}, {13258, 1}, {13261, 1}},
         STEP_IF_CLEAR,
         {2, 2}},
        {"a second bump at a diagonal turns round and tries the open part",
         {{0, 3, 3, 1, 0}},
         {{MELEE_BUILDING_MAP + 4 * 77 + 2, 0}, {HM_WALL_BUMP, 1}},
         TRY_STEP,
         {0, 5}},
        {"a fighter with someone between him and the hero closes in instead",
         {{0, 10, 3, 1, 4}, {1, 14, 3, 2, 0}, {2, 12, 3, 1, 6}},
         scene_pokes(
             {{{HM_MODE + 1, 2}, {40336 + 1, 1}, {29452 + 2, 56}}, trail(10 * 77 + 3), distance_terms()}),
         HOSTILE_STEP,
         {1}},
        {"both ways closed: the turning side may flip",
         {{1, 3, 6, 1, 2}},
         {{MELEE_BUILDING_MAP + 3 * 77 + 7, 0},
          {MELEE_BUILDING_MAP + 2 * 77 + 6, 0},
          {HM_CHARACTER_LEVEL + 1, 3}},
         STEP_OR_SIDESTEP,
         {1, 2}},
        {"closed ahead, open to the side",
         {{1, 3, 6, 1, 2}},
         {{MELEE_BUILDING_MAP + 3 * 77 + 7, 0}, {HM_TURN_SIDE + 1, 1}},
         STEP_OR_SIDESTEP,
         {1, 2}},
        {"first bump", {{0, 3, 6, 1, 0}}, {{MELEE_BUILDING_MAP + 2 * 77 + 6, 0}}, TRY_STEP, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so one case's pokes cannot reach the next.
        std::vector<uint8_t> s = scene();
        headless_melee_lay_out(s, c.places, c.pokes);
        // A one-argument case gets 0 as its second value, which its wrapper ignores.
        uint16_t a = c.args[0], b = c.args.size() > 1 ? c.args[1] : 0;
        FormCall form = [&c, a, b] { return c.routine.form(a, b); };
        // Of the routines in the table, only this one has its answer compared; the others are
        // judged by bytes and reports.
        bool answers = c.routine.live == melee_step_meets_someone;
        // An initializer list cannot be made from a vector at run time, so the two argument counts
        // are written out.
        if (c.args.size() == 1) {
            expect_same_steps(s, c.routine.live, {a}, form, answers);
        } else {
            expect_same_steps(s, c.routine.live, {a, b}, form, answers);
        }
    }
}

// Whole behaviours on scrambled scenes: the calm and hostile steps with
// everything they reach, the tries, walks and turns, the way out.
TEST_F(HeadlessMeleeBehaviourLive, BehaviourOnScrambledScenesAgreesWithTheLiveRoutines)
{
    // Each seed makes 18 comparisons: the calm and the hostile step for six characters, then six
    // single routines. All start from the same untouched scene, because expect_same_steps takes it
    // as const and nothing carries over from one to the next.
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> s = scrambled(seed);
        // Drawn after scrambled(), from the same stream. i is 1 to 6 and leaves out the hero,
        // while any is 0 to 6 and may be him.
        auto i = static_cast<uint16_t>(1 + below(6));
        auto d = static_cast<uint16_t>(below(8));
        auto any = static_cast<uint16_t>(below(7));
        // Starts at 1 because the hero is not put through the calm and hostile steps here.
        for (uint16_t k = 1; k < 7; ++k) {
            SCOPED_TRACE(k);
            expect_same_steps(
                s, melee_calm_step, {k}, [=] { return headless_melee_calm_step(k), 0; }, false);
            expect_same_steps(
                s, melee_hostile_step, {k}, [=] { return headless_melee_hostile_step(k), 0; }, false);
        }
        {
            SCOPED_TRACE("try step");
            expect_same_steps(
                s, melee_try_step, {any, d}, [=] { return headless_melee_try_step(any, d); }, false);
        }
        {
            SCOPED_TRACE("walk");
            expect_same_steps(
                s, melee_walk_unless_vetoed, {i, d}, [=] { return headless_melee_walk_unless_vetoed(i, d); },
                false);
        }
        {
            SCOPED_TRACE("turn if open");
            expect_same_steps(
                s, melee_turn_if_open, {any, d}, [=] { return headless_melee_turn_if_open(any, d); }, false);
        }
        {
            SCOPED_TRACE("direction closed");
            // The one call in this test whose answer is compared as well, as the routine is asked
            // a question.
            expect_same_steps(
                s, melee_direction_closed, {any, d}, [=] { return headless_melee_direction_closed(any, d); },
                true);
        }
        {
            SCOPED_TRACE("way out");
            expect_same_steps(
                s, melee_head_for_way_out, {i}, [=] { return headless_melee_head_for_way_out(i); }, false);
        }
        {
            SCOPED_TRACE("step or sidestep");
            expect_same_steps(
                s, melee_step_or_sidestep, {i, d}, [=] { return headless_melee_step_or_sidestep(i, d); },
                false);
        }
    }
}

// The map's edge for a step (a leaf both forms keep a copy of), seen where
// an other's step in building kind 2 meets nothing open: at the edge he
// leaves the floor (alert state 4), elsewhere he only turns. The edge is
// worked out here from the rule: rows 0-3 upward, columns 74-76 to the
// right, rows 95-97 downward, columns 0-3 to the left; a diagonal is at the
// edge where one of its straight parts is.
class HeadlessMeleeMapEdge : public HeadlessMeleeLeafLive {};

TEST_F(HeadlessMeleeMapEdge, BothFormsLetAnOtherLeaveOnlyAtTheEdgeHeStepsTowards)
{
    // States the rule independently of both implementations, so an error they shared would still
    // show.
    auto at_edge = [](int row, int column, int d) {
        // Takes only the even directions; 6 is what remains for the last comparison.
        auto straight = [row, column](int s) {
            return s == 0 ? row <= 3 : s == 2 ? column >= 74 : s == 4 ? row >= 95 : column <= 3;
        };
        if (d % 2 == 0) {
            return straight(d);
        }
        // Splits a diagonal into its sideways and its up or down part: 1 is right and up, 3 right
        // and down, 5 left and down, 7 left and up.
        return straight(d == 1 || d == 3 ? 2 : 6) || straight(d == 1 || d == 7 ? 0 : 4);
    };
    // Each limit is tried on both sides: rows 3 and 4, columns 74 and 73, rows 95 and 94, columns
    // 3 and 4. The last place is a corner, at the edge both upward and to the right.
    const int places[][2] = {{3, 40},  {4, 40}, {50, 74}, {50, 73}, {95, 10},
                             {94, 10}, {60, 3}, {60, 4},  {2, 75}};
    for (const auto& place : places) {
        for (int d = 0; d < 8; ++d) {
            SCOPED_TRACE(testing::Message() << place[0] << "," << place[1] << " d " << d);
            // The map stays all zero, so nothing is open in any direction and only the edge rule
            // decides the outcome.
            std::vector<uint8_t> start(HEADLESS_MELEE_IMAGE_BYTES, 0);
            headless_melee_put_grid_tables(start);
            start[HM_BUILDING_KIND] = 2;
            headless_melee_put_character(start, 2, place[0], place[1], 2, static_cast<uint8_t>(d));
            // The character is placed with alert state 2, so 2 means unchanged. At row 3, column
            // 40 the directions 0, 1 and 7 give 4 and the other five leave 2.
            const uint8_t expected = at_edge(place[0], place[1], d) ? 4 : 2;
            EXPECT_EQ(live(start, melee_try_step, {2, static_cast<uint16_t>(d)}).image[HM_ALERT_STATE + 2],
                      expected);
            EXPECT_EQ(form(start, [d] { return headless_melee_try_step(2, d); }).image[HM_ALERT_STATE + 2],
                      expected);
        }
    }
}

// Lining up with the hero's trail (a leaf both forms keep a copy of): a
// character walking across the rows (facing 2 or 6) steps up or down
// towards the trail cell's row, one walking along them steps left or right
// towards its column, and on the line nothing is tried. Worked out here
// from the rule, on an open map.
class HeadlessMeleeLineUp : public HeadlessMeleeLeafLive {};

TEST_F(HeadlessMeleeLineUp, BothFormsSideStepAcrossTheirFacingTowardsTheTrail)
{
    // SIDESTEP is here the routine offset looked for in the reports, and hides the Routine of the
    // same name declared above.
    constexpr int SIDESTEP = 0x5562, ROW = 40, COLUMN = 40;
    // Straight above, below, left and right of the character, then on his own cell, and last off
    // both lines, where the facing alone decides which difference counts.
    const int trails[][2] = {{30, 40}, {50, 40}, {40, 30}, {40, 50}, {40, 40}, {33, 47}};
    for (int facing = 0; facing < 8; facing += 2) {
        for (const auto& t : trails) {
            SCOPED_TRACE(testing::Message() << "facing " << facing << " trail " << t[0] << "," << t[1]);
            std::vector<uint8_t> start(HEADLESS_MELEE_IMAGE_BYTES, 0);
            headless_melee_put_grid_tables(start);
            // All 98 rows of 77 cells are made non-zero, so no wall stands in the way of the
            // sidestep.
            std::fill(start.begin() + HM_BUILDING_MAP, start.begin() + HM_BUILDING_MAP + 77 * 98, 255);
            start[HM_BUILDING_KIND] = 1;
            start[HM_LEVEL] = 7; // the trail's newest cell
            headless_melee_put_character(start, 3, ROW, COLUMN, 2, static_cast<uint8_t>(facing));
            const int cell = 77 * t[0] + t[1];
            // Only the first trail entry is written, low byte first: row 30, column 40 is 2350,
            // stored as 0x2E, 0x09.
            start[HM_HERO_TRAIL] = static_cast<uint8_t>(cell);
            start[HM_HERO_TRAIL + 1] = static_cast<uint8_t>(cell >> 8);
            int expected = -1; // no sidestep
            // Bit 1 is set for facings 2 and 6 and clear for 0 and 4. With the trail at 33, 47,
            // facing 2 compares rows and expects 0, up, while facing 0 compares columns and
            // expects 2, right. At 30, 40 facing 0 finds the column equal and expects no sidestep.
            if ((facing & 2) != 0 && t[0] != ROW) {
                expected = t[0] < ROW ? 0 : 4;
            } else if ((facing & 2) == 0 && t[1] != COLUMN) {
                expected = t[1] < COLUMN ? 6 : 2;
            }
            // Both outcomes are produced before the loop body runs, and each is then held against
            // the expected value rather than against the other.
            for (const LeafOutcome& out : {live(start, melee_line_up_with_trail, {3}), form(start, [] {
                                               return headless_melee_line_up_with_trail(3);
                                           })}) {
                bool stepped = std::count(out.reports.begin(), out.reports.end(), SIDESTEP) != 0;
                EXPECT_EQ(stepped, expected >= 0);
                // The direction is checked only when a sidestep is due; otherwise its absence from
                // the reports is the whole check.
                if (expected >= 0) {
                    EXPECT_EQ(out.image[HM_MOVE_DIR + 3], expected);
                }
            }
        }
    }
}

} // namespace
