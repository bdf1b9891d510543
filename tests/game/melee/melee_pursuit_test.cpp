// The others' behaviour: route directions and the way out, the pursuer's
// chance to engage (counted over many calls), the pursuit by mode, and the
// others' turn by alert state with the deeds on reaching a route's target.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "tests/game/melee/melee_character_rig.h"

namespace {

// Checks the routines that steer the other characters by setting up a small scene, running one
// routine and looking at what it called or changed. Routines named by their offset are replaced
// through stand, which gives a fixed or scripted answer; calls counts the replaced ones and
// reported those seen in the trace. Both counts run on until cleared, so the case loops clear
// whichever they check before each run. Directions are 0 up, 2 right, 4 down and 6 left, with odd
// values for the diagonals.
constexpr uint16_t RANDOM = 0x170E, TRAIL = 0x7C38, PENDING = 0xA440, STEP_IF_CLEAR = 0x8654, WALK = 0xAB12,
                   STEP_CLOSED = 0x5950, FLIP = 0x7C54, WAY_BLOCKED = 0x59C2, APPROACH = 0xB490,
                   BACK_OFF = 0xB526, LINE_UP = 0x54DA, IN_VIEW = 0xB6CC, FULLY_IN_VIEW = 0xB706,
                   WAIT_COUNT = 0x1C66, BEGIN_ENDING = 0xA864, OBJECTIVE_STEP = 0x68D0, PICK_UP = 0x69EA,
                   HEAD_OUT = 0x8580, NOTHING = 0x068E;
// The spread of a count is sqrt(10000 * p * (1 - p)), at most 50 for p = 1/2, so the tolerance of
// 250 used below is at least five times that.
constexpr int CALLS = 10000;

// Adds walls, route distances, scripted answers and argument records to the character rig. Rooms
// are numbered 11 to a row, so the neighbours of room 60 are 49 above, 61 on the right and 71
// below.
class MeleePursuit : public MeleeCharacterRig {
  protected:
    MeleePursuit()
    {
        put8(MELEE_ROUTE_STEP_BUDGET, 7);
        run(melee_init_route_slots);
    }
    void wall_in(uint8_t room, std::initializer_list<uint8_t> sides, uint8_t kind = PASSAGE_WALL)
    {
        for (uint8_t side : sides) {
            set_side(room, side, kind);
        }
    }
    void set_distance(uint8_t t, uint8_t room, uint16_t v)
    {
        // A table holds one word per room: room 61 is at byte 122 of table t.
        put16(static_cast<uint16_t>(MELEE_ROUTE_TABLES + MELEE_ROUTE_TABLE_SIZE * t + 2 * room), v);
    }
    // The routine's answers in turn (the last one stays).
    void answers(uint16_t offset, std::vector<uint16_t> values)
    {
        // The counter is shared because a lambda that is not mutable cannot change its own copy,
        // and so that copies of the lambda count together.
        auto n = std::make_shared<size_t>(0);
        // With {1, 0} the first call gets 1 and each later one 0. The list must not be empty, or
        // size() - 1 wraps round and the index runs past the end.
        stand(offset, [values, n] { return values[std::min((*n)++, values.size() - 1)]; });
    }
    // The argument `n` of each call of a taken routine.
    std::vector<uint16_t>& record_arg(uint16_t offset, int n, uint16_t answer = 0)
    {
        // References into a std::map stay valid when other keys are added, so the lambda and the
        // test can both hold this one. Recording the same offset again goes on in the same vector
        // and keeps its old entries.
        auto& seen = recorded[offset];
        stand(offset, [&seen, n, answer] {
            seen.push_back(arg(n));
            return answer;
        });
        return seen;
    }
    std::map<uint16_t, std::vector<uint16_t>> recorded;
    // The trail cell fixed at (column, row).
    void trail_at(uint8_t column, uint8_t row)
    {
        // Cells are numbered 77 to a row: column 30, row 30 is 77 * 30 + 30 = 2340.
        stand(TRAIL, [column, row] { return static_cast<uint16_t>(77 * row + column); });
    }
};

TEST_F(MeleePursuit, RouteDirectionTakesTheSmallestReachedDistance)
{
    // The expected directions follow from going through the open sides in order, up, right, down.
    // For 4/0/6 up is taken first, right's 0 is below 4 and replaces it, and then 6 replaces the 0
    // because 0 stands for unreached, which gives 4.
    struct Case {
        uint16_t up, right, down;
        bool right_open, down_open;
        uint16_t dir;
    } cases[] = {
        {5, 5, 0, true, false, 0},  // ties keep the earlier side
        {0, 0, 9, false, true, 4},  // an unreached room is no candidate yet
        {4, 0, 0, true, false, 2},  // but a later 0 is below 4
        {4, 0, 6, true, true, 4},   // and is replaced in turn
        {0, 0, 0, false, false, 0}, // only up open, unreached
    };
    for (const Case& c : cases) {
        // Opens all four sides again, as the walls of the previous case are still there.
        wall_in(60, {0, 2, 4, 6}, PASSAGE_OPEN);
        put_in_room(1, 60);
        set_c8(MELEE_ROUTE_SLOT, 1, 2);
        wall_in(60, {6});
        if (!c.right_open) {
            wall_in(60, {2});
        }
        if (!c.down_open) {
            wall_in(60, {4});
        }
        // The slot has to be looked up in the front table first; the distances go into the table
        // that slot 2 reads at the moment.
        uint8_t t = get8(MELEE_ROUTE_FRONT_TABLE + 2);
        set_distance(t, 49, c.up);
        set_distance(t, 61, c.right);
        set_distance(t, 71, c.down);
        EXPECT_EQ(run(melee_route_direction, {1}), c.dir) << c.up << "/" << c.right << "/" << c.down;
    }
    // Having noticed the hero, straight at him.
    put_in_room(0, 62);
    // Room 62 lies two to the right in the same row. The last case left side 2 walled, and 2 is
    // still expected, so neither the walls nor the distances decide here.
    set_c8(MELEE_NOTICED_HERO, 1, 1);
    EXPECT_EQ(run(melee_hero_or_route_direction, {1}), 2u);
}

TEST_F(MeleePursuit, WayOutRoomsAndTheirDirections)
{
    // The direction serves twice, as the facing the character is put down with and as the expected
    // way out. Where in_room is 0 the facing test must therefore fail even though the facing
    // agrees.
    struct Case {
        uint8_t building, floor, room;
        uint16_t in_room, direction;
    } cases[] = {
        {1, 0, 143, 1, 4}, // the exit room (the hero's start room)
        {1, 0, 20, 0, 0},  // floor 0's stairs words count for nothing
        {1, 1, 20, 1, 4},  // stairs up
        {1, 1, 30, 1, 0},  // stairs down
        {1, 1, 143, 0, 0}, // the exit room only on floor 0
        {2, 0, 60, 0, 0},  {3, 0, 60, 0, 0},
    };
    for (int f = 0; f < 2; ++f) {
        // Both floors get the same stairs words, so that only the floor number can make the
        // difference between the cases for room 20.
        put16(static_cast<uint16_t>(MELEE_STAIRS_UP_ROOM + 2 * f), 20);
        put16(static_cast<uint16_t>(MELEE_STAIRS_DOWN_ROOM + 2 * f), 30);
        for (int r = 0; r < MELEE_ROOM_COUNT; ++r) {
            set_record(f, r, MELEE_ROOM_PRESENT, 1);
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.building) << "/" << int(c.floor) << "/" << int(c.room));
        put8(MELEE_BUILDING_KIND, c.building);
        put8(MELEE_CURRENT_FLOOR, c.floor);
        put_in_room(1, c.room, static_cast<uint8_t>(c.direction));
        EXPECT_EQ(run(melee_in_way_out_room, {1}), c.in_room);
        EXPECT_EQ(run(melee_way_out_direction, {1}), c.direction);
        EXPECT_EQ(run(melee_facing_way_out, {1}), c.in_room);
        // A quarter turn away from the way out, in the same room, must be enough for a no.
        set_c8(MELEE_FACING, 1, static_cast<uint8_t>(c.direction + 2));
        EXPECT_EQ(run(melee_facing_way_out, {1}), 0u);
    }
    // Without floors a character heads out only from the ring, by the row
    // first at the corners.
    put8(MELEE_BUILDING_KIND, 2);
    put8(MELEE_CURRENT_FLOOR, 0);
    auto& walked = record_arg(WALK, 1);
    // With 11 rooms to a row, 10 is the top right corner and 143 = 13 * 11 the bottom left one;
    // both leave by their row, up and down, not by their column. Rooms 33 and 21 are the first and
    // last of inner rows and leave sideways.
    const std::pair<uint8_t, uint16_t> ring[] = {{10, 0}, {143, 4}, {33, 6}, {21, 2}};
    for (auto [room, side] : ring) {
        put_in_room(1, room);
        walked.clear();
        run(melee_head_for_way_out, {1});
        ASSERT_EQ(walked.size(), 1u) << int(room);
        EXPECT_EQ(walked[0], side) << int(room);
        EXPECT_EQ(run(melee_posted_direction, {1}), side) << int(room);
    }
    // Room 60 is row 5, column 5, inside the ring, so no walk is expected.
    put_in_room(1, 60);
    walked.clear();
    run(melee_head_for_way_out, {1});
    EXPECT_TRUE(walked.empty());
    // In building kind 1 a way-out room walks toward its way out.
    put8(MELEE_BUILDING_KIND, 1);
    put_in_room(1, 143);
    run(melee_head_for_way_out, {1});
    EXPECT_EQ(walked, std::vector<uint16_t>{4});
}

TEST_F(MeleePursuit, ChanceToEngageByModeAndDistance)
{
    seed_with(77);
    // The hero and the trail share one cell, so a column or row difference from 30 is the distance
    // to both.
    put(0, 30, 30, 2, ALERT_HOSTILE);
    trail_at(30, 30);
    // In mode 0 one cell away is certain and three in line give 70 in 100, while a diagonal still
    // draws but never engages. In mode 1 the chance falls from 80 at eight cells to 50 at nine and
    // none at ten, and at six nothing is drawn.
    struct Case {
        uint8_t mode, column, row;
        int percent;   // -1: nothing drawn and never
        bool one_draw; // a draw a call
    } cases[] = {
        {0, 31, 30, 100, false}, {0, 31, 33, 70, true}, {0, 32, 32, 0, true},   {1, 38, 30, 80, true},
        {1, 39, 30, 50, true},   {1, 40, 30, 0, true},  {1, 36, 30, -1, false},
    };
    // Replaced so that an engagement is only counted; calls[PENDING] is then the number of times
    // the chance came up.
    stand(PENDING);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " at " << int(c.column) << "," << int(c.row));
        put(1, c.column, c.row, 6, ALERT_HOSTILE);
        set_c8(MELEE_MODE, 1, c.mode);
        calls.clear();
        traced.clear();
        for (int n = 0; n < CALLS; ++n) {
            run(melee_pursuer_chance, {1});
        }
        int engaged = calls[PENDING], drawn = reported(RANDOM);
        EXPECT_EQ(drawn, c.one_draw ? CALLS : 0);
        // For 80 percent this is 80 * 10000 / 100 = 8000; the -1 of the no-draw case has to become
        // 0 first.
        int expect = c.percent < 0 ? 0 : c.percent * CALLS / 100;
        EXPECT_NEAR(engaged, expect, 250); // over 5 sigma of a binomial at 10^4 calls
        // A certain outcome leaves no room for chance, so here the count must match exactly.
        if (c.percent == 0 || c.percent == 100 || c.percent < 0) {
            EXPECT_EQ(engaged, expect);
        }
    }
    // Modes 2 and up: one in four while fully on the screen, else no draw.
    set_c8(MELEE_MODE, 1, 3);
    // In view, about 10000 / 4 = 2500 engagements are expected from 10000 draws; out of view both
    // counts stay 0.
    for (uint16_t in_view : {0, 1}) {
        stand(FULLY_IN_VIEW, [in_view] { return in_view; });
        calls.clear();
        traced.clear();
        for (int n = 0; n < CALLS; ++n) {
            run(melee_pursuer_chance, {1});
        }
        EXPECT_EQ(reported(RANDOM), in_view != 0 ? CALLS : 0);
        EXPECT_NEAR(calls[PENDING], in_view != 0 ? CALLS / 4 : 0, 250);
    }
}

TEST_F(MeleePursuit, FacedModeZeroPursuerWaitsOrApproachesByLevelAndTimer)
{
    put(0, 30, 30, 2, ALERT_HOSTILE); // he faces the pursuer on his right
    put(1, 34, 30, 6, ALERT_HOSTILE);
    set_c8(MELEE_MODE, 1, 0);
    stand(APPROACH);
    stand(BACK_OFF);
    // The first draw makes it wait from 60 at level 0, 75 at level 1 and 90 at level 2, while
    // level 3 goes on even at 99. The second draw then chooses: with the timer at 0 it approaches
    // below 75 and backs off from 75, with the timer at 9 the border is 25. The pairs of cases sit
    // on both sides of each border.
    struct Case {
        uint8_t level;
        uint16_t first, second, timer;
        int approach, back_off;
    } cases[] = {
        {0, 60, 0, 0, 0, 0}, {0, 59, 0, 0, 1, 0}, {1, 75, 0, 0, 0, 0}, {1, 74, 0, 0, 1, 0},
        {2, 90, 0, 0, 0, 0}, {2, 89, 0, 0, 1, 0}, {3, 99, 0, 0, 1, 0}, {3, 0, 74, 0, 1, 0},
        {3, 0, 75, 0, 0, 1}, {3, 0, 24, 9, 1, 0}, {3, 0, 25, 9, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.level) << ": " << c.first << ", " << c.second << ", " << c.timer);
        set_c8(MELEE_CHARACTER_LEVEL, 1, c.level);
        set_c16(MELEE_ACTION_TIMER, 1, c.timer);
        // Set up anew for each case, which also starts the count of answers from the first again.
        answers(RANDOM, {c.first, c.second});
        calls.clear();
        run(melee_pursuer_move, {1});
        EXPECT_EQ(calls[APPROACH], c.approach);
        EXPECT_EQ(calls[BACK_OFF], c.back_off);
    }
    // Not faced, it approaches without a draw.
    set_c8(MELEE_FACING, 0, 4);
    calls.clear();
    run(melee_pursuer_move, {1});
    EXPECT_EQ(calls[APPROACH], 1);
    EXPECT_EQ(calls[RANDOM], 0);
}

TEST_F(MeleePursuit, ModeOneKeepsSevenCellsOnTheTrailsLine)
{
    put(0, 30, 30, 2, ALERT_HOSTILE);
    trail_at(30, 30);
    auto& steps = record_arg(STEP_IF_CLEAR, 1);
    stand(LINE_UP);
    // From seven cells on the step goes to 6, nearer than that to 2: column 37 is 37 - 30 = 7 away
    // and gives 6, column 36 gives 2. The case seven rows above gives 6 too, so the step is
    // sideways on the column as well. Off both lines it must not step at all.
    const struct {
        uint8_t column, row;
        int dir; // -1: lines up first
    } cases[] = {{37, 30, 6}, {36, 30, 2}, {30, 30, 2}, {30, 23, 6}, {31, 31, -1}};
    for (const auto& c : cases) {
        put(1, c.column, c.row, 6, ALERT_HOSTILE);
        set_c8(MELEE_MODE, 1, 1);
        steps.clear();
        calls.clear();
        run(melee_pursuer_move, {1});
        if (c.dir < 0) {
            EXPECT_TRUE(steps.empty());
            EXPECT_EQ(calls[LINE_UP], 1);
        } else {
            EXPECT_EQ(steps, std::vector<uint16_t>{static_cast<uint16_t>(c.dir)})
                << int(c.column) << "," << int(c.row);
        }
    }
}

TEST_F(MeleePursuit, CloseInAndSidesteps)
{
    // On the hero's own cell, far from the trail: up, or its preferred turn
    // from up when the way toward him is blocked.
    put(0, 30, 30, 2, ALERT_HOSTILE);
    trail_at(60, 60);
    put(1, 30, 30, 5, ALERT_HOSTILE);
    set_c8(MELEE_MODE, 1, 3);
    auto& walked = record_arg(WALK, 1);
    auto& asked = record_arg(WAY_BLOCKED, 1);
    for (uint8_t side : {0, 1}) {
        set_c8(MELEE_TURN_SIDE, 1, side);
        walked.clear();
        run(melee_other_close_in, {1});
        EXPECT_EQ(walked, std::vector<uint16_t>{0});
        // The facing is 5, and 5 AND 6 = 4: the odd diagonal is brought down to a straight
        // direction before the way is asked about.
        EXPECT_EQ(asked.back(), 4u); // its facing AND 6 on the tie
        // Only the answer changes; the calls still go into the vector that asked refers to.
        record_arg(WAY_BLOCKED, 1, 1);
        walked.clear();
        run(melee_other_close_in, {1});
        // From up, turn side 0 leads to 6 and turn side 1 to 2.
        EXPECT_EQ(walked, std::vector<uint16_t>{static_cast<uint16_t>(side == 0 ? 6 : 2)});
        // Opens the way again for the second turn side.
        record_arg(WAY_BLOCKED, 1, 0);
    }
    // Off his row and column: the vertical with turn_side 0, else the
    // horizontal.
    put(1, 25, 36, 0, ALERT_HOSTILE);
    set_c8(MELEE_MODE, 1, 3);
    for (uint8_t side : {0, 1}) {
        set_c8(MELEE_TURN_SIDE, 1, side);
        walked.clear();
        run(melee_other_close_in, {1});
        EXPECT_EQ(walked, std::vector<uint16_t>{static_cast<uint16_t>(side == 0 ? 0 : 2)});
    }

    // Both ways closed: a flip with chance 1 - 1/(level + 2), never a step.
    seed_with(5);
    stand(STEP_CLOSED, [] { return 1; });
    stand(FLIP);
    auto& steps = record_arg(STEP_IF_CLEAR, 1);
    // Level 0 gives 1 - 1/2, about 5000 flips, and level 6 gives 1 - 1/8, about 8750. The steps
    // are checked after each level, since a closed way must not be walked even when no flip comes.
    for (auto [level, expect] : {std::pair<uint8_t, int>{0, CALLS / 2}, {6, CALLS * 7 / 8}}) {
        set_c8(MELEE_CHARACTER_LEVEL, 1, level);
        calls.clear();
        for (int n = 0; n < CALLS; ++n) {
            run(melee_step_or_sidestep, {1, 2});
        }
        EXPECT_NEAR(calls[FLIP], expect, 250) << int(level);
        EXPECT_TRUE(steps.empty());
    }
    // One way open: the step goes there.
    set_c8(MELEE_TURN_SIDE, 1, 1);
    // The first way asked about is closed and the next open. The step is then 4, which is the
    // given direction 2 turned by 2, the same turn that side 1 made from up.
    answers(STEP_CLOSED, {1, 0});
    run(melee_step_or_sidestep, {1, 2});
    EXPECT_EQ(steps, std::vector<uint16_t>{4});
}

TEST_F(MeleePursuit, HostileStepGivesUpAtTheTargetOrChasesByMode)
{
    put_in_room(0, 70);
    put_in_room(1, 60, 2, ALERT_HOSTILE);
    set_c8(MELEE_ROUTE_SLOT, 1, 2);
    // Route 0 leads to the room the character already stands in, while its slot is still 2. The
    // step must come out on route 0 and, with the hero unnoticed, calm down and clear the hall
    // count instead of chasing.
    put8(MELEE_ROUTE_TARGET_ROOM + 0, 60);
    stand(0xB1C0); // the chase
    stand(0xB2AE); // the engage
    set_c8(MELEE_HALL_COUNT, 1, 4);
    run(melee_hostile_step, {1});
    EXPECT_EQ(c8(MELEE_ROUTE_SLOT, 1), 0);
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 1), ALERT_CALM);
    EXPECT_EQ(c8(MELEE_HALL_COUNT, 1), 0);
    EXPECT_EQ(calls[0xB1C0] + calls[0xB2AE], 0);

    // Being in the target room no longer ends the hostility once the hero is noticed.
    set_c8(MELEE_NOTICED_HERO, 1, 1);
    // Modes 0 and 1 chase, 2 and 4 engage, and 5 chases as well but passes through NOTHING on its
    // way.
    const struct {
        uint8_t mode;
        int chase, engage, nothing;
    } cases[] = {{0, 1, 0, 0}, {1, 1, 0, 0}, {2, 0, 1, 0}, {4, 0, 1, 0}, {5, 1, 0, 1}};
    for (const auto& c : cases) {
        // The first run left the character calm, so the state is put back for each case.
        set_c8(MELEE_ALERT_STATE, 1, ALERT_HOSTILE);
        set_c8(MELEE_MODE, 1, c.mode);
        calls.clear();
        traced.clear();
        run(melee_hostile_step, {1});
        EXPECT_EQ(c8(MELEE_ALERT_STATE, 1), ALERT_HOSTILE);
        EXPECT_EQ(calls[0xB1C0], c.chase) << int(c.mode);
        EXPECT_EQ(calls[0xB2AE], c.engage) << int(c.mode);
        EXPECT_EQ(reported(NOTHING), c.nothing) << int(c.mode);
    }
}

TEST_F(MeleePursuit, OthersTurnByStateAndFaceOff)
{
    put_in_room(0, 70);
    const uint16_t steps[] = {0xAA36, 0xB11A, 0xB5EC, 0x1D36, 0xA970};
    for (uint16_t s : steps) {
        stand(s);
    }
    // Facing the hero comes before the alert state: all three states with the flag set lead to
    // 0x1D36. Without it each state has its own step, an unknown state such as 7 takes the calm
    // one after NOTHING, and a step of 0 matches none in the list.
    const struct {
        uint8_t alert, face_hero;
        uint16_t step;
        int nothing;
    } cases[] = {
        {ALERT_CALM, 1, 0x1D36, 0},    {ALERT_HOSTILE, 1, 0x1D36, 0},
        {ALERT_POSTED, 1, 0x1D36, 0},  {ALERT_CALM, 0, 0xAA36, 0},
        {ALERT_HOSTILE, 0, 0xB11A, 0}, {ALERT_POSTED, 0, 0xB5EC, 0},
        {ALERT_GONE, 0, 0, 0},         {7, 0, 0xAA36, 1},
    };
    for (const auto& c : cases) {
        put_in_room(1, 60, 2, c.alert);
        set_c8(MELEE_FACES_HERO, 1, c.face_hero);
        // One more turn makes 0xFFFF wrap to 0, which shows that the counter moves for each state,
        // ALERT_GONE included.
        set_c16(MELEE_BEHAVIOUR_COUNTER, 1, 0xFFFF);
        calls.clear();
        traced.clear();
        run(melee_other_turn, {1});
        EXPECT_EQ(c16(MELEE_BEHAVIOUR_COUNTER, 1), 0u);
        for (uint16_t s : steps) {
            EXPECT_EQ(calls[s], s == c.step ? 1 : 0) << int(c.alert) << " " << std::hex << s;
        }
        EXPECT_EQ(reported(NOTHING), c.nothing);
        EXPECT_EQ(reported(0xAAAC), c.alert == ALERT_GONE ? 1 : 0);
    }

    // The kind-6 target: never by its state; off the screen it stands.
    put8(MELEE_MISSION_KIND, 6);
    // The replacement is taken away so that the real routine runs from here on.
    stands.erase(0xA970);
    stand(IN_VIEW, [] { return 0; });
    // Hostile on purpose: character 6 must not get the hostile step that anyone else in this state
    // would.
    put_in_room(6, 60, 2, ALERT_HOSTILE);
    calls.clear();
    traced.clear();
    run(melee_other_turn, {6});
    EXPECT_EQ(reported(0xA998), 1);
    EXPECT_EQ(calls[0xB11A] + calls[0xAA36] + calls[WALK], 0);
    // In view and having noticed the hero, the same character picks a route; the slot starts at 0
    // so that the 3 must come from this turn.
    stand(IN_VIEW, [] { return 1; });
    set_c8(MELEE_NOTICED_HERO, 6, 1);
    set_c8(MELEE_ROUTE_SLOT, 6, 0);
    run(melee_other_turn, {6});
    EXPECT_EQ(c8(MELEE_ROUTE_SLOT, 6), 3); // it sets off along route 3 next turn
}

TEST_F(MeleePursuit, FaceOffTurnsToTheHeroAndEndsUnnoticed)
{
    put(0, 30, 30, 2, ALERT_HOSTILE);
    // Same column, six rows below the hero, so turning to him means 0; the facing starts at 2 to
    // make the turn visible.
    put(1, 30, 36, 2, ALERT_HOSTILE);
    stand(PENDING);
    stand(0xA716, [] { return 1; }); // sees him near enough in line
    set_c8(MELEE_FACES_HERO, 1, 1);
    run(melee_other_turn_to_hero, {1});
    EXPECT_EQ(c8(MELEE_FACING, 1), 0);
    EXPECT_EQ(c8(MELEE_MOVE_DIR, 1), 0);
    EXPECT_EQ(calls[PENDING], 1);
    // Once he is no longer seen the face-off flag is dropped, and the next turn goes by the alert
    // state again.
    stand(0xA716, [] { return 0; });
    run(melee_other_turn_to_hero, {1});
    EXPECT_EQ(c8(MELEE_FACES_HERO, 1), 0);
}

TEST_F(MeleePursuit, PostedWaitUsedUpTurnsHostileFacingStraight)
{
    seed_with(3);
    stand(WAIT_COUNT, [] { return 1; });
    auto& walked = record_arg(WALK, 1);
    put_in_room(0, 70);
    std::set<uint8_t> facings;
    // The new facing is drawn at random. With a fixed seed the 200 rounds repeat exactly, and they
    // are plenty for all four straight directions to turn up.
    for (int n = 0; n < 200; ++n) {
        // Starts on the odd facing 1, so a straight result cannot be left over from before.
        put_in_room(1, 60, 1, ALERT_POSTED);
        set_c8(MELEE_ROUTE_SLOT, 1, 3);
        // The target is another room, so the change to hostile comes from the used-up wait and not
        // from an arrival.
        put8(MELEE_ROUTE_TARGET_ROOM + 3, 20);
        run(melee_posted_step, {1});
        EXPECT_EQ(c8(MELEE_ALERT_STATE, 1), ALERT_HOSTILE);
        EXPECT_EQ(c8(MELEE_ROUTE_SLOT, 1), 0);
        EXPECT_EQ(c8(MELEE_FACING, 1), c8(MELEE_MOVE_DIR, 1));
        facings.insert(c8(MELEE_FACING, 1));
    }
    EXPECT_EQ(facings, (std::set<uint8_t>{0, 2, 4, 6}));
    EXPECT_TRUE(walked.empty());
    // With time left it walks its way; at its post it heads out.
    stand(WAIT_COUNT, [] { return 0; });
    stand(HEAD_OUT);
    put_in_room(1, 60, 1, ALERT_POSTED);
    run(melee_posted_step, {1});
    EXPECT_EQ(walked.size(), 1u);
    // Route 0 now ends in the character's own room, which makes this its post.
    put8(MELEE_ROUTE_TARGET_ROOM + 0, 60);
    set_c8(MELEE_ROUTE_SLOT, 1, 0);
    run(melee_posted_step, {1});
    EXPECT_EQ(calls[HEAD_OUT], 1);
}

TEST_F(MeleePursuit, CalmStepFollowsItsRouteOnlyInAHallWithItsTimerOut)
{
    stand(0x7CAC); // the patrol
    auto& walked = record_arg(WALK, 1);
    put_in_room(0, 70);
    put_in_room(1, 60);
    // A room without a tag patrols, and so does a tagged one while its timer is at 5; only tag 3
    // with the timer at 0 walks the route. The slot becomes 2 in all three cases, whichever way is
    // taken.
    for (auto [tag, timer, walks] :
         {std::tuple<uint8_t, uint16_t, bool>{0, 0, false}, {3, 5, false}, {3, 0, true}}) {
        set_tag(60, tag);
        set_c16(MELEE_HALL_TIMER, 1, timer);
        calls.clear();
        walked.clear();
        run(melee_calm_step, {1});
        EXPECT_EQ(c8(MELEE_ROUTE_SLOT, 1), 2);
        EXPECT_EQ(walked.size(), walks ? 1u : 0u);
        EXPECT_EQ(calls[0x7CAC], walks ? 0 : 1);
    }
}

TEST_F(MeleePursuit, ArrivalDeedsByKind)
{
    stand(BEGIN_ENDING);
    stand(OBJECTIVE_STEP);
    stand(PICK_UP);
    stand(HEAD_OUT);
    put_in_room(0, 70);
    // The slot starts at 1, so a slot_after of 1 means the route was left alone. Away from the
    // exit, missions 13 and 15 both move to route 3 but do different deeds, the pick-up and the
    // objective step. An unnoticed hostile calms down at its target, a noticed one stays hostile.
    struct Case {
        uint8_t mission, i, alert, noticed, room;
        uint8_t alert_after, slot_after;
        int ending, objective, pick_up, head_out;
    } cases[] = {
        // The mission character (table byte set) in the exit room gets away.
        {13, 6, ALERT_CALM, 0, 143, ALERT_CALM, 1, 1, 0, 0, 0},
        {13, 6, ALERT_CALM, 0, 60, ALERT_CALM, 3, 0, 0, 1, 0},
        {15, 6, ALERT_CALM, 0, 60, ALERT_CALM, 3, 0, 1, 0, 0},
        // The kind-6 target calms, then goes on as anyone else.
        {6, 6, ALERT_HOSTILE, 1, 60, ALERT_CALM, 0, 0, 0, 0, 1},
        {2, 1, ALERT_HOSTILE, 0, 60, ALERT_CALM, 1, 0, 0, 0, 0},
        {2, 1, ALERT_HOSTILE, 1, 60, ALERT_HOSTILE, 1, 0, 0, 0, 0},
        {2, 1, ALERT_POSTED, 0, 60, ALERT_POSTED, 1, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mission) << "/" << int(c.i) << "/" << int(c.alert));
        put8(MELEE_MISSION_KIND, c.mission);
        for (uint8_t k = 0; k < 28; ++k) {
            // Only missions 13 and 15 get their byte set; for the others character 6 and character
            // 1 have no deed of their own from this table.
            put8(static_cast<uint16_t>(MELEE_MISSION_TABLE_C + k), k == 13 || k == 15 ? 1 : 0);
        }
        put_in_room(c.i, c.room, 2, c.alert);
        set_c8(MELEE_NOTICED_HERO, c.i, c.noticed);
        set_c8(MELEE_ROUTE_SLOT, c.i, 1);
        // Cleared for each case because the getaway sets it, and the check below ties it to the
        // ending.
        put8(MELEE_WITHDRAWAL_BLOCK, 0);
        calls.clear();
        run(melee_at_route_target, {c.i});
        EXPECT_EQ(c8(MELEE_ALERT_STATE, c.i), c.alert_after);
        EXPECT_EQ(c8(MELEE_ROUTE_SLOT, c.i), c.slot_after);
        EXPECT_EQ(calls[BEGIN_ENDING], c.ending);
        EXPECT_EQ(get8(MELEE_WITHDRAWAL_BLOCK), c.ending);
        EXPECT_EQ(calls[OBJECTIVE_STEP], c.objective);
        EXPECT_EQ(calls[PICK_UP], c.pick_up);
        EXPECT_EQ(calls[HEAD_OUT], c.head_out);
    }
}

} // namespace
