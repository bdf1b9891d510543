// The scene's routines one at a time: a placed character's start state,
// the room draws and their bounds, arrivals, revealing a hall, looking
// along an open ring, the objective, the end of the fight and the ending.
#include <gtest/gtest.h>

#include "game/melee/melee.h"
#include "machine/programs/hand_over.h"
#include "tests/game/melee/melee_scene_rig.h"
#include "tests/game/melee/melee_watchdog.h"

namespace {

// The tests call single routines on a freshly prepared building instead of running the whole
// set-up. They write the few table bytes a routine reads, seed the generator where it draws, and
// compare the bytes it leaves or its answer. Where a refusal is wanted, answer replaces one callee
// for the rest of the test. Rooms are numbered by row, 11 to a row and 154 in all, and cells by
// row, 77 to a row.
class MeleeSceneUnits : public MeleeSceneRig {
  protected:
    // Takes the routine of the offset with the answer `ax`.
    void answer(uint16_t offset, uint16_t ax)
    {
        // The old hook is copied into the new one, so several answers can be in force together.
        // The newest is asked first.
        auto previous = stand_ins.before;
        stand_ins.before = [previous, offset, ax](TraceId id) {
            if (id == (0x10000000u | offset)) {
                cpu.ax = ax;
                pc_pop();
                return 1;
            }
            return previous ? previous(id) : 0;
        };
    }
    uint16_t people_placed(int f) { return get16(static_cast<uint16_t>(MELEE_FLOOR_PEOPLE_PLACED + 2 * f)); }
};

TEST_F(MeleeSceneUnits, APlacedCharacterAfterSeedZeroHasTheHandValues)
{
    for (bool target : {false, true}) {
        prepare_scene(1, 2, target);
        // The placing refuses a room without a route, so slot 0 is built before it.
        run(melee_rebuild_route_slot, {0, 60});
        // Seeded after the preparation, so that draws made there cannot shift the values below.
        seed_with(0);
        run(melee_place_in_room, {1, 60});
        EXPECT_EQ(ch8(MELEE_ROOM, 1), 60);
        EXPECT_EQ(ch8(MELEE_ACTIVE, 1), 1);
        EXPECT_EQ(ch8(MELEE_MOVE_DIR, 1), 4);
        EXPECT_EQ(ch8(MELEE_TURN_SIDE, 1), 1);
        EXPECT_EQ(ch8(MELEE_CHARACTER_LEVEL, 1), 2);
        EXPECT_EQ(ch8(MELEE_MODE, 1), 3);
        EXPECT_EQ(ch16(MELEE_ACTION_TIMER, 1), 204);
        // A mission target shortens the delay by 120 ticks but must not change the number of
        // draws.
        EXPECT_EQ(ch16(MELEE_ALARM_DELAY, 1), target ? 270 : 390);
        EXPECT_EQ(ch8(MELEE_ROUTE_SLOT, 1), 2);
        EXPECT_EQ(ch8(MELEE_ALERT_STATE, 1), ALERT_CALM);
        // Room 60 is row 5, column 5. A room is 7 cells square, so a room row is 7 * 77 = 539
        // cells, and 234 = 3 * 77 + 3 is the centre of room 0. The sum is 2964, which is cell row
        // 38.
        EXPECT_EQ(ch16(MELEE_CELL, 1), 5 * 539 + 5 * 7 + 234);
        EXPECT_EQ(ch8(MELEE_ROW, 1), ch16(MELEE_CELL, 1) / 77);
        EXPECT_EQ(people_placed(0), 1);
        EXPECT_EQ(draws(), 6u) << target;
        // The seventh value fixes the generator's position: a draw added or lost in the placing
        // would change it.
        EXPECT_EQ(run(melee_random_below, {10000}), 8365);
    }
}

TEST_F(MeleeSceneUnits, OuterRingRoomsStandTwoCellsOutOutsideTheBuildingWithFloors)
{
    struct Case {
        uint8_t room;
        uint16_t centre, moved;
    } cases[] = {{0, 234, 232},     {10, 304, 306},    {5, 269, 115},
                 {148, 7276, 7430}, {143, 7241, 7239}, {60, 2964, 2964}};
    for (uint8_t building : {1, 2, 3}) {
        prepare_scene(building, 2);
        for (const Case& c : cases) {
            set_ch8(MELEE_ROOM, 3, c.room);
            run(melee_place_character_in_room, {3});
            EXPECT_EQ(ch16(MELEE_CELL, 3), building == 1 ? c.centre : c.moved)
                << int{building} << " " << int{c.room};
        }
    }
}

// Large reaction terms stop at 255 (12 * 255 ticks) instead of wrapping
// to a tiny delay.
TEST_F(MeleeSceneUnits, TheReactionSumStopsAt255)
{
    BrawlSceneTables tables;
    tables.mode_term = 200;
    tables.level_term = 100;
    prepare_scene(1, 2, false, Templates::uniform, tables);
    set_ch8(MELEE_CHARACTER_LEVEL, 2, 2);
    set_ch8(MELEE_MODE, 2, 3);
    seed_with(0);
    // The two terms alone make 300, which a byte would cut to 44.
    EXPECT_EQ(run(melee_action_delay, {2}), 12 * 255);
    tables = {};
    // The terms are part of the built image, so the default ones take effect only after another
    // preparation.
    prepare_scene(1, 2, false, Templates::uniform, tables);
    set_ch8(MELEE_CHARACTER_LEVEL, 0, 2);
    set_ch8(MELEE_MODE, 0, 3);
    set_ch8(MELEE_WOUNDS, 0, 1);
    seed_with(0);
    // 4 + 5 + the wound's 6 + row entry 38 % 8; the hero draws no third term.
    EXPECT_EQ(run(melee_action_delay, {0}), 12 * (4 + 5 + 6 + 6));
    EXPECT_EQ(draws(), 1u);
}

TEST_F(MeleeSceneUnits, AnOccupiedOrUnreachableRoomIsRefused)
{
    prepare_scene(1, 2);
    run(melee_rebuild_route_slot, {0, 60});
    set_ch8(MELEE_ACTIVE, 4, 1);
    set_ch8(MELEE_ROOM, 4, 30);
    run(melee_try_place_in_room, {2, 30});
    EXPECT_EQ(ch8(MELEE_ACTIVE, 2), 0);
    // Room 31 is empty, so only the missing route can refuse it.
    answer(0xC776, 0);
    run(melee_try_place_in_room, {2, 31});
    EXPECT_EQ(ch8(MELEE_ACTIVE, 2), 0);
    // Character 4 was made active by hand, which does not count as a placing.
    EXPECT_EQ(people_placed(0), 0);
    run(melee_place_guard, {2, 31}); // the stance is written all the same
    EXPECT_EQ(ch8(MELEE_ACTIVE, 2), 0);
    EXPECT_EQ(ch8(MELEE_FACING, 2), 4);
    EXPECT_EQ(ch8(MELEE_ALERT_STATE, 2), ALERT_HOSTILE);
}

TEST_F(MeleeSceneUnits, TheArrivalDelayAndTheFloorQuotas)
{
    prepare_scene(1, 2);
    for (auto [level, delay] : {std::pair{0, 240}, {3, 240}, {4, 300}, {7, 120}}) {
        put8(MELEE_LEVEL, static_cast<uint8_t>(level));
        // The same seed for each level, so the differences come from the level alone.
        seed_with(0);
        run(melee_set_arrival_delay);
        EXPECT_EQ(get16(MELEE_ARRIVAL_DELAY), delay) << level;
    }
    prepare_scene(2, 27);
    // Level 6 doubles the quota of 9, and the hand-over must hold the same number as the answer.
    for (auto [level, quota] : {std::pair{0, 9}, {6, 18}}) {
        put8(MELEE_LEVEL, static_cast<uint8_t>(level));
        EXPECT_EQ(run(melee_floor_quota), quota);
        EXPECT_EQ(hand_over(hand_over::MELEE_FLOOR_RESULT), quota);
    }
    // A large base stops at 255, doubled or not.
    BrawlSceneTables tables;
    tables.quota_base = 254;
    prepare_scene(1, 2, false, Templates::uniform, tables);
    for (uint8_t level : {0, 6}) {
        put8(MELEE_LEVEL, level);
        seed_with(0);
        // Doubling 254 gives 508, which a byte would cut to 252.
        EXPECT_EQ(run(melee_floor_quota), 255) << int{level};
    }
}

TEST_F(MeleeSceneUnits, RoomDrawsWithoutAFittingRoomEndAtTheirBounds)
{
    prepare_scene(1, 2);
    clear_records(); // no hall: no free room
    seed_with(0);
    // Rooms end at 153, so 255 cannot be mistaken for one. The 50 draws show that the search gave
    // up at its bound.
    EXPECT_EQ(run(melee_pick_free_room, {1}), 255);
    EXPECT_EQ(draws(), 50u);
    for (int k = 0; k < 7; ++k) {
        set_ch8(MELEE_ACTIVE, k, 1);
    }
    for (int r = 0; r < 154; ++r) {
        set_tag(r, 1); // every border room tagged
    }
    seed_with(0);
    EXPECT_EQ(run(melee_pick_border_room), 255);
    EXPECT_EQ(draws(), 20u);
}

// The fiftieth draw's room is taken, not reported as exhaustion.
TEST_F(MeleeSceneUnits, AFreeRoomFoundOnTheLastDrawIsTaken)
{
    prepare_scene(1, 2);
    clear_records();
    std::vector<uint16_t> rooms;
    uint16_t seed = 0;
    for (;; ++seed) {
        seed_with(seed);
        rooms.clear();
        for (int n = 0; n < 50; ++n) {
            rooms.push_back(run(melee_random_below, {154}));
        }
        // Looks for a seed whose fiftieth room did not come up in the 49 draws before it. With
        // only that room tagged, the earlier draws must all miss. This relies on the picker making
        // one draw below 154 for each attempt.
        if (std::count(rooms.begin(), rooms.end(), rooms.back()) == 1) {
            break;
        }
    }
    set_tag(rooms.back(), 3);
    seed_with(seed);
    EXPECT_EQ(run(melee_pick_free_room, {1}), rooms.back());
}

// An arrival counts only when someone was placed.
TEST_F(MeleeSceneUnits, ArrivalsAnswerOneOnlyWhenSomeoneCame)
{
    for (uint8_t building : {1, 3}) {
        prepare_scene(building, 2);
        clear_records();
        for (int r = 0; r < 154; ++r) {
            // Kind 1 brings people into a hall, so its rooms are tagged; kind 3 uses untagged
            // border rooms.
            set_tag(r, building == 1 ? 2 : 0);
        }
        run(melee_rebuild_route_slot, {0, 60}); // every room reachable
        void (*arrival)() = building == 1 ? melee_bring_in_character : melee_bring_in_at_border;
        answer(building == 1 ? 0x5222 : 0x512E, 255); // no room found
        EXPECT_EQ(run(arrival), 0) << int{building};
        // Removes the fixed 255, so the picker draws a real room again and the next refusal comes
        // from the route.
        stand_ins.before = nullptr;
        answer(0xC776, 0);
        seed_with(1);
        EXPECT_EQ(run(arrival), 0) << int{building};
        EXPECT_EQ(ch8(MELEE_ACTIVE, 6), 0);
        stand_ins.before = nullptr;
        // The same seed as in the refused attempt: only the route's answer differs.
        seed_with(1);
        EXPECT_EQ(run(arrival), 1) << int{building};
        EXPECT_EQ(ch8(MELEE_ACTIVE, 6), 1);
        // The count is 1 after three attempts, so the two refused ones were not counted.
        EXPECT_EQ(people_placed(0), 1);
    }
}

TEST_F(MeleeSceneUnits, RevealingAHallSetsItsPendingRectangleOncePerLook)
{
    prepare_scene(1, 2);
    clear_records();
    for (int r : {57, 58, 59}) {
        set_tag(r, 5);
    }
    set_tag(100, 6);
    put8(MELEE_REVEALED_THIS_STEP, 0);
    run(melee_reveal_room, {58});
    for (int r : {57, 58, 59}) {
        EXPECT_EQ(record(0, r, MELEE_ROOM_PRESENT), 1) << r;
    }
    EXPECT_EQ(record(0, 60, MELEE_ROOM_PRESENT), 0);
    // Rooms 57 to 59 are row 5, columns 2 to 4. The values agree with rooms 28 pixels square,
    // widened by 8 before and 16 after: 2 * 28 - 8 = 48 and 5 * 28 + 16 = 156 across, 5 * 28 - 8 =
    // 132 and 6 * 28 + 16 = 184 down.
    EXPECT_EQ(get16(MELEE_PENDING_LEFT), 48);
    EXPECT_EQ(get16(MELEE_PENDING_TOP), 132);
    EXPECT_EQ(get16(MELEE_PENDING_RIGHT), 156);
    EXPECT_EQ(get16(MELEE_PENDING_BOTTOM), 184);
    EXPECT_EQ(get8(MELEE_PENDING_RECT_FLAG), 1);
    traced.clear();
    // The step's mark is still set from the first hall, so this one stays unseen and the rectangle
    // is kept. The check for the end of the fight runs all the same.
    run(melee_reveal_room, {100});
    EXPECT_EQ(record(0, 100, MELEE_ROOM_PRESENT), 0);
    EXPECT_EQ(get16(MELEE_PENDING_LEFT), 48);
    EXPECT_EQ(times(0x4712), 1);
    EXPECT_EQ(times(0xBF7C), 0); // nothing built
    // A hall on the grid's corners keeps the rectangle on the page.
    for (int r : {0, 153}) {
        // The two rooms do not touch; the shared tag alone makes them one hall.
        set_tag(r, 9);
    }
    put8(MELEE_REVEALED_THIS_STEP, 0);
    run(melee_reveal_room, {0});
    // Unclipped, the sides would be -8 and 324 across and -8 and 408 down, beyond a page of 320 by
    // 400.
    EXPECT_EQ(get16(MELEE_PENDING_LEFT), 0);
    EXPECT_EQ(get16(MELEE_PENDING_TOP), 0);
    EXPECT_EQ(get16(MELEE_PENDING_RIGHT), 319);
    EXPECT_EQ(get16(MELEE_PENDING_BOTTOM), 399);
}

// Every side open, the outer ring too: each look stops at the grid's edge.
TEST_F(MeleeSceneUnits, LookingAlongAnOpenRingEndsAtTheGridsEdge)
{
    MeleeWatchdog watchdog(60);
    prepare_scene(1, 2);
    clear_records();
    set_ch8(MELEE_ROOM, 0, 60);
    run(melee_reveal_view_from_room, {0, 60});
    watchdog.stop();
    for (int r = 0; r < 154; ++r) {
        // Room 60 looks along its row and its column, so row 5 and column 5 are revealed, 24 rooms
        // together.
        bool in_line = r / 11 == 5 || r % 11 == 5;
        EXPECT_EQ(record(0, r, MELEE_ROOM_PRESENT), in_line ? 1 : 0) << r;
    }
}

// The neighbour of a room of row 0 above it is no room: its tag is not
// compared, even where the byte there would match.
TEST_F(MeleeSceneUnits, AnObjectiveNeighbourOffTheGridMatchesNothing)
{
    prepare_scene(1, 2);
    clear_records();
    put8(MELEE_OBJECTIVE_ROOM_ARMED, 1);
    put8(MELEE_OBJECTIVE_ROOM, 80); // untagged
    // The hero's own room gets another tag than the objective's, so only the neighbour could
    // match.
    set_tag(4, 7);
    set_ch8(MELEE_ROOM, 0, 4);
    set_ch8(MELEE_FACING, 0, 0);
    set_ch8(MELEE_MOVE_DIR, 0, 0);
    EXPECT_EQ(run(melee_objective_test), 0);
    set_ch8(MELEE_ROOM, 0, 15); // row 1: the room above is untagged
    set_tag(15, 7);
    set_tag(4, 0);
    // The neighbour is 15 - 11 = room 4. It and room 80 both have tag 0, and equal tags are
    // enough.
    EXPECT_EQ(run(melee_objective_test), 1);
    put8(MELEE_OBJECTIVE_ROOM_ARMED, 0);
    EXPECT_EQ(run(melee_objective_test), 0);
}

TEST_F(MeleeSceneUnits, TheEndingHoldsTwoPeriodsAfterAnOutcomeAndNoneAfterAQuit)
{
    for (uint16_t result : {1, 0}) {
        prepare_scene(1, 2);
        put16(MELEE_RESULT_WORD, result);
        put8(MELEE_ENDING_STARTED, 0);
        put8(MELEE_ENDING_STAGE, 2);
        put8(MELEE_END_FLAG, 0);
        run(melee_begin_ending);
        // The second call offers the opposite result. If it were accepted, the number of steps
        // below would change.
        put16(MELEE_RESULT_WORD, 1 - result);
        run(melee_begin_ending); // once per melee
        int steps = 0;
        // The limit of 10 keeps an ending that never sets its flag from hanging the test.
        while (get8(MELEE_END_FLAG) == 0 && steps < 10) {
            run(melee_ending_step, {60});
            ++steps;
        }
        EXPECT_EQ(get8(MELEE_END_FLAG), 5);
        // Steps of 60 ticks: the two held periods and one more after an outcome, only that one
        // after a quit.
        EXPECT_EQ(steps, result != 0 ? 3 : 1);
        EXPECT_EQ(ch8(MELEE_FROZEN, 3), result != 0 ? 1 : 0);
    }
    // Ticks beyond the counter are dropped; a period ends only at 0.
    put8(MELEE_ENDING_STARTED, 0);
    put8(MELEE_ENDING_STAGE, 2);
    put8(MELEE_ENDING_COUNTER, 10);
    put16(MELEE_PERIOD_COUNT, 1200);
    // 200 ticks against a counter of 10 end one period, not several, and the other 190 are lost.
    // As no ending has started, the stage stays 2.
    run(melee_ending_step, {200});
    EXPECT_EQ(get8(MELEE_ENDING_COUNTER), 60);
    EXPECT_EQ(get16(MELEE_PERIOD_COUNT), 1199);
    run(melee_ending_step, {59});
    EXPECT_EQ(get8(MELEE_ENDING_COUNTER), 1);
    EXPECT_EQ(get8(MELEE_ENDING_STAGE), 2);
}

TEST_F(MeleeSceneUnits, TheFightIsOverByTheBuildingAndTheObjective)
{
    struct Case {
        uint8_t building, mission;
        bool target, hero_active;
        uint16_t limit;
        bool ends;
    } cases[] = {
        {2, 2, false, true, 0, true},  // nobody left and no quota
        {2, 2, false, true, 5, false}, // more may come
        {1, 2, false, true, 0, false}, // a room objective: only the hero counts
        {1, 2, false, false, 5, true}, {1, 2, true, true, 0, true}, {1, 21, false, true, 0, true},
    };
    for (const Case& c : cases) {
        prepare_scene(c.building, c.mission, c.target);
        clear_records();
        // Cleared for each case, because an ending started by the one before would answer for it.
        put8(MELEE_ENDING_STARTED, 0);
        set_ch8(MELEE_ACTIVE, 0, c.hero_active ? 1 : 0);
        put16(MELEE_FLOOR_PEOPLE_LIMIT, c.limit);
        run(melee_check_fight_over);
        EXPECT_EQ(get8(MELEE_ENDING_STARTED), c.ends ? 1 : 0) << int{c.building} << " " << int{c.mission};
    }
}

TEST_F(MeleeSceneUnits, CellsThreeApartAreNearFourAreNot)
{
    prepare_scene(1, 2);
    // Row 10, column 10. Three rows and three columns on is still near, so the two distances are
    // compared separately and not added.
    uint16_t a = 10 * 77 + 10;
    for (auto [b, near] : {std::pair{a + 3 * 77 + 3, 1}, {a - 3 * 77 - 3, 1}, {a + 4, 0}, {a + 4 * 77, 0}}) {
        EXPECT_EQ(run(melee_cells_near, {a, static_cast<uint16_t>(b)}), near) << b;
    }
}

TEST_F(MeleeSceneUnits, TheTakeTestOfTheMissionsObject)
{
    struct Case {
        bool target;
        uint8_t i, near_hero, item;
        uint16_t object_cell;
        uint16_t answer;
    } cases[] = {
        {false, 0, 0, 0, 1000, 7}, // beside the hero
        {false, 0, 0, 0, 1004, 0}, // four columns off
        {false, 0, 1, 0, 1000, 0}, // a watcher is near
        {true, 0, 0, 0, 1000, 0},  // the objective is character 6
        {false, 0, 0, 2, 1000, 0}, // already carrying
    };
    for (const Case& c : cases) {
        prepare_scene(1, 2, c.target);
        // The object of mission 2 is read from the built tables, so the test follows them if they
        // change.
        uint8_t r = get8(static_cast<uint16_t>(MELEE_MISSION_OBJECT_TABLE + 2));
        // The 7 is a marker: the check must answer with this object's byte, not with a plain 1.
        put8(static_cast<uint16_t>(MELEE_STYLE_TABLE_A + r), 7);
        put16(static_cast<uint16_t>(MELEE_OBJECTS + 8 * r + 2), c.object_cell);
        // One map row below cell 1000, so the hero stands next to the object.
        put16(MELEE_CELL, 1000 + 77);
        set_ch8(MELEE_NEAR_HERO, 0, c.near_hero);
        set_ch8(MELEE_ITEM, c.i, c.item);
        EXPECT_EQ(run(melee_hero_reaches_target_check, {c.i}), c.answer) << c.object_cell << " " << c.target;
    }
}

} // namespace
