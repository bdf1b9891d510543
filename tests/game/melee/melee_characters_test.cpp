// The characters' grid, state and sight: the sub-step's shift, the
// direction between two characters, the trail, the stick, the actions by
// mode, the waits and delays, what a character sees and notices.
#include <gtest/gtest.h>

#include "tests/game/melee/melee_character_rig.h"

namespace {

class MeleeCharacters : public MeleeCharacterRig {};

TEST_F(MeleeCharacters, SubStepShiftsTheFigureBackAgainstTheMove)
{
    struct Case {
        uint8_t move_dir;
        int dx, dy;
    } cases[] = {{0, 0, 3},  {1, -3, 3}, {2, -3, 0}, {3, -3, -3}, {4, 0, -3},
                 {5, 3, -3}, {6, 3, 0},  {7, 3, 3},  {8, 0, 0}};
    for (const Case& c : cases) {
        put(1, 20, 30);
        set_c8(MELEE_MOVE_DIR, 1, c.move_dir);
        set_c8(MELEE_SUB_STEP, 1, 3);
        set_c8(MELEE_ROW, 1, 0);
        run(melee_place_character, {1});
        EXPECT_EQ(c8(MELEE_ROW, 1), 30);
        EXPECT_EQ(c8(MELEE_COLUMN, 1), 20);
        EXPECT_EQ(static_cast<int16_t>(c16(MELEE_PIXEL_X, 1)), 80 + c.dx) << int(c.move_dir);
        EXPECT_EQ(static_cast<int16_t>(c16(MELEE_PIXEL_Y, 1)), 120 + c.dy) << int(c.move_dir);
    }
}

TEST_F(MeleeCharacters, DirectionBetweenTiesTakeTheFacing)
{
    put(0, 10, 10, 3);
    put(1, 13, 13);
    EXPECT_EQ(run(melee_direction_between, {0, 1}), 2u);
    EXPECT_EQ(run(melee_is_facing, {0, 1}), 0u); // a diagonal facing faces nobody
    put(1, 13, 12);
    EXPECT_EQ(run(melee_direction_between, {0, 1}), 2u);
    put(1, 12, 13);
    EXPECT_EQ(run(melee_direction_between, {0, 1}), 4u);
}

TEST_F(MeleeCharacters, TrailLagsBySixLessTheLevel)
{
    put8(MELEE_HERO_TRAIL_SLOT, 0);
    for (uint16_t c = 100; c < 111; ++c) {
        run(melee_move_hero_to_cell, {c});
    }
    EXPECT_EQ(c16(MELEE_CELL, 0), 110u);
    const std::pair<uint8_t, uint16_t> cases[] = {{6, 110}, {0, 104}, {7, 103}};
    for (auto [level, cell] : cases) {
        put8(MELEE_LEVEL, level);
        EXPECT_EQ(run(melee_hero_trail_cell), cell) << int(level);
    }
}

TEST_F(MeleeCharacters, StickCentreReachesSixty)
{
    const struct {
        int16_t x, y;
        uint16_t code;
    } cases[] = {{60, -60, 8}, {61, 0, 2}, {-61, 0, 6}, {0, 61, 4}, {0, -61, 0}, {61, 61, 3}, {-61, -61, 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(run(melee_stick_direction, {static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y)}),
                  c.code);
    }
}

TEST_F(MeleeCharacters, ActionStartsByMode)
{
    struct Case {
        uint8_t mode;
        uint8_t phase;
    } cases[] = {{0, 0}, {1, 0}, {2, 3}, {3, 1}, {4, 4}};
    for (const Case& c : cases) {
        put(2, 20, 30, 3);
        set_c8(MELEE_MODE, 2, c.mode);
        set_c8(MELEE_ACTION_PHASE, 2, 0);
        set_c8(MELEE_FIGHT_STATE, 2, 5);
        set_c8(MELEE_POSE, 2, 0);
        run(melee_start_action_by_mode, {2});
        EXPECT_EQ(c8(MELEE_ACTION_PHASE, 2), c.phase) << int(c.mode);
        EXPECT_EQ(c8(MELEE_POSE, 2), 3);
        EXPECT_EQ(c8(MELEE_FIGHT_STATE, 2), 6);
        if (c.phase != 0) {
            EXPECT_EQ(c16(MELEE_WAYPOINT_CELL, 2), cell_of(20, 30));
            EXPECT_EQ(c16(MELEE_WAYPOINT_X, 2), 80u);
            EXPECT_EQ(c16(MELEE_WAYPOINT_Y, 2), 120u);
            EXPECT_EQ(c8(MELEE_WAYPOINT_FACING, 2), 2);
        }
    }
    // Mode 4 with its timer running: nothing at all.
    set_c8(MELEE_MODE, 2, 4);
    set_c8(MELEE_ACTION_PHASE, 2, 0);
    set_c8(MELEE_POSE, 2, 0);
    set_c16(MELEE_ACTION_TIMER, 2, 5);
    run(melee_start_action_by_mode, {2});
    EXPECT_EQ(c8(MELEE_ACTION_PHASE, 2), 0);
    EXPECT_EQ(c8(MELEE_POSE, 2), 0);
    EXPECT_EQ(c8(MELEE_FIGHT_STATE, 2), 6);
    // The hero's action follows his mode copy; in mission 27 it counts.
    put(0, 10, 10);
    put8(MELEE_HERO_MODE, 2);
    put8(MELEE_MISSION_KIND, 27);
    put8(MELEE_KIND27_ACTION_COUNT, 1);
    run(melee_start_action_by_mode, {0});
    EXPECT_EQ(c8(MELEE_ACTION_PHASE, 0), 3);
    EXPECT_EQ(get8(MELEE_KIND27_ACTION_COUNT), 0);
}

TEST_F(MeleeCharacters, MarkerStretchTestsEveryCellAndStopsAtWalls)
{
    put(1, 20, 30, 2);
    set_c16(MELEE_WAYPOINT_CELL, 1, cell_of(20, 30));
    set_c8(MELEE_WAYPOINT_FACING, 1, 2);
    set_c8(MELEE_ACTION_PHASE, 1, 4); // a step of 3: cells 20, 21, 22
    EXPECT_EQ(run(melee_advance_destination, {1}), 0u);
    wall(cell_of(21, 30));
    EXPECT_EQ(run(melee_advance_destination, {1}), 1u);
    set_c8(MELEE_ACTION_PHASE, 1, 2); // a step of 0 tests nothing
    EXPECT_EQ(run(melee_advance_destination, {1}), 0u);
    // Off the map's last cell: a wall without a read.
    set_c16(MELEE_WAYPOINT_CELL, 1, 7545);
    set_c8(MELEE_ACTION_PHASE, 1, 4);
    EXPECT_EQ(run(melee_advance_destination, {1}), 1u);
}

TEST_F(MeleeCharacters, WaitCountsPeriodsOfSixtyTicks)
{
    set_c8(MELEE_WAIT_COUNT, 3, 1);
    EXPECT_EQ(run(melee_tick_wait_count, {3}), 0u);
    EXPECT_EQ(c16(MELEE_WAIT_TIMER, 3), 60u);
    EXPECT_EQ(c8(MELEE_WAIT_COUNT, 3), 0);
    EXPECT_EQ(run(melee_tick_wait_count, {3}), 0u); // the period runs
    set_c16(MELEE_WAIT_TIMER, 3, 0);
    EXPECT_EQ(run(melee_tick_wait_count, {3}), 1u);
    EXPECT_EQ(run(melee_tick_wait_count, {3}), 1u);
}

TEST_F(MeleeCharacters, AlarmDelaysAtLevelThree)
{
    put8(MELEE_LEVEL, 3);
    const struct {
        uint8_t raised, slow;
        uint16_t delay;
    } cases[] = {{0, 0, 300}, {1, 0, 180}, {0, 1, 600}, {1, 1, 360}};
    for (const auto& c : cases) {
        put8(MELEE_ALARM_RAISED, c.raised);
        put8(MELEE_SLOW_MACHINE, c.slow);
        run(melee_start_alarm_delay, {4});
        EXPECT_EQ(c16(MELEE_ALARM_DELAY, 4), c.delay) << int(c.raised) << int(c.slow);
    }
}

// No factor may quicken a step: the delay stops at 255.
TEST_F(MeleeCharacters, StepDelaySaturatesAt255)
{
    put8(MELEE_BUILDING_KIND, 3);
    put(1, 20, 30, 0);
    put8(static_cast<uint16_t>(MELEE_BUILDING_MAP + cell_of(20, 30)), 4);
    set_c8(MELEE_MOVE_DIR, 1, 1);
    const std::pair<uint8_t, uint16_t> cases[] = {{0, 120}, {1, 240}, {2, 255}, {8, 255}};
    for (auto [wounds, delay] : cases) {
        set_c8(MELEE_WOUNDS, 1, wounds);
        EXPECT_EQ(run(melee_step_delay, {1}), delay) << int(wounds);
    }
    set_c8(MELEE_MOVE_DIR, 1, 0);
    set_c8(MELEE_WOUNDS, 1, 0);
    put8(static_cast<uint16_t>(MELEE_BUILDING_MAP + cell_of(20, 30)), MELEE_MAP_OPEN);
    EXPECT_EQ(run(melee_step_delay, {1}), 10u);
}

TEST_F(MeleeCharacters, FreezingLeavesTheHeroToHimself)
{
    run(melee_freeze_everyone);
    run(melee_unfreeze_all);
    EXPECT_EQ(run(melee_is_frozen, {0}), 1u);
    for (uint8_t i = 1; i < 7; ++i) {
        EXPECT_EQ(run(melee_is_frozen, {i}), 0u);
    }
}

// ---- Sight --------------------------------------------------------------------

TEST_F(MeleeCharacters, SightAlongTheFacingWithinReach)
{
    const struct {
        uint8_t column, row, extra;
        uint16_t sees;
    } cases[] = {{12, 10, 0, 1}, {13, 10, 0, 0}, {13, 10, 1, 1}, {12, 12, 0, 0}, {8, 10, 0, 0}};
    for (const auto& c : cases) {
        put(1, 10, 10, 2);
        put(2, c.column, c.row);
        EXPECT_EQ(run(melee_sees_character, {1, 2, c.extra}), c.sees) << int(c.column) << "," << int(c.row);
    }
    set_c8(MELEE_MODE, 1, 1); // odd modes reach 5
    put(2, 14, 10);
    EXPECT_EQ(run(melee_sees_character_1, {1, 2}), 1u);
}

// The hero in the next room along the move is seen through an open side
// or a gap, not through a wall or a door, and only by one who noticed him
// within radius 8; in his own room by whoever faces him.
TEST_F(MeleeCharacters, TheHeroInTheRoomAheadIsSeenOnlyThroughAnOpenSide)
{
    const struct {
        uint8_t kind;
        uint16_t sees;
    } sides[] = {{PASSAGE_OPEN, 1}, {PASSAGE_WALL, 0}, {PASSAGE_DOOR, 0}, {PASSAGE_GAP, 1}};
    const uint8_t ahead[4] = {49, 61, 71, 59}; // room 60's neighbours up, right, down, left
    for (uint8_t d : {0, 2, 4, 6}) {
        for (const auto& c : sides) {
            SCOPED_TRACE(testing::Message() << "side " << int(d) << " kind " << int(c.kind));
            put_in_room(1, 60, d);
            set_c8(MELEE_NOTICED_HERO, 1, 1);
            put_in_room(0, ahead[d / 2]);
            set_side(60, d, c.kind);
            EXPECT_EQ(run(melee_sees_hero_in_room_ahead, {1}), c.sees);
            set_side(60, d, PASSAGE_OPEN);
        }
    }
    // Through the open side on the right: not without noticing him, not
    // facing away, not when the move leads elsewhere.
    put_in_room(0, 61);
    put_in_room(1, 60, 2);
    set_c8(MELEE_NOTICED_HERO, 1, 0);
    EXPECT_EQ(run(melee_sees_hero_in_room_ahead, {1}), 0u) << "not noticed";
    set_c8(MELEE_NOTICED_HERO, 1, 1);
    EXPECT_EQ(run(melee_sees_hero_in_room_ahead, {1}), 1u);
    set_c8(MELEE_FACING, 1, 6);
    EXPECT_EQ(run(melee_sees_hero_in_room_ahead, {1}), 0u) << "facing away";
    set_c8(MELEE_FACING, 1, 2);
    set_c8(MELEE_MOVE_DIR, 1, 4);
    EXPECT_EQ(run(melee_sees_hero_in_room_ahead, {1}), 0u) << "moving down";
    // In one room: facing him is enough, closed sides or not.
    set_c8(MELEE_NOTICED_HERO, 1, 0);
    put(0, 40, 38);
    put(1, 37, 38, 2);
    set_side(60, 2, PASSAGE_DOOR);
    EXPECT_EQ(run(melee_sees_hero_in_room_ahead, {1}), 1u);
    set_c8(MELEE_FACING, 1, 6);
    EXPECT_EQ(run(melee_sees_hero_in_room_ahead, {1}), 0u);
}

TEST_F(MeleeCharacters, RoundedDistances)
{
    const struct {
        uint8_t dc, dr;
        uint16_t distance;
    } cases[] = {{5, 5, 8}, {6, 6, 9}, {15, 0, 14}, {0, 0, 8}, {9, 0, 9}, {13, 1, 14}};
    for (const auto& c : cases) {
        put(0, 20, 20);
        put(3, static_cast<uint8_t>(20 + c.dc), static_cast<uint8_t>(20 + c.dr));
        EXPECT_EQ(run(melee_distance_to_hero, {0, 3}), c.distance) << int(c.dc) << "," << int(c.dr);
    }
    set_c8(MELEE_NOTICED_HERO, 3, 1);
    put(3, 25, 25);
    EXPECT_EQ(run(melee_hero_within_8, {0, 3}), 1u);
    put(3, 26, 26);
    EXPECT_EQ(run(melee_hero_within_8, {0, 3}), 0u);
    set_c8(MELEE_NOTICED_HERO, 3, 0);
    put(3, 20, 21);
    EXPECT_EQ(run(melee_hero_within_8, {0, 3}), 0u);
}

TEST_F(MeleeCharacters, AlertingOneCharacter)
{
    set_c8(MELEE_ALERT_STATE, 5, ALERT_CALM);
    run(melee_alert_character, {3, 5});
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 5), ALERT_CALM);
    EXPECT_EQ(c8(MELEE_NOTICED_HERO, 5), 0);
    EXPECT_EQ(get8(MELEE_ROUTE_MAP_STALE), 0);
    traced.clear();
    run(melee_alert_character, {0, 5});
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 5), ALERT_HOSTILE);
    EXPECT_EQ(reported(0xAA12), 1);
    EXPECT_EQ(c8(MELEE_NOTICED_HERO, 5), 1);
    EXPECT_EQ(get8(MELEE_SOMEONE_NOTICED), 1);
    EXPECT_EQ(get8(MELEE_ROUTE_MAP_STALE), 1);
    // A posted character keeps its state but notices.
    set_c8(MELEE_ALERT_STATE, 4, ALERT_POSTED);
    run(melee_alert_character, {0, 4});
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 4), ALERT_POSTED);
    EXPECT_EQ(c8(MELEE_NOTICED_HERO, 4), 1);
}

// The stealth cheat's entries: a skipped setter leaves the state and AX.
TEST_F(MeleeCharacters, SkippedAlertSetterLeavesStateAndAx)
{
    for (uint16_t offset : {0xAA12, 0xAA24}) {
        stand(offset, [] { return 0x1234; });
        set_c8(MELEE_ALERT_STATE, 2, ALERT_CALM);
        EXPECT_EQ(run(offset == 0xAA12 ? melee_set_alert_state : melee_set_alert_state_2, {2, ALERT_HOSTILE}),
                  0x1234u);
        EXPECT_EQ(c8(MELEE_ALERT_STATE, 2), ALERT_CALM);
        stands.clear();
        run(offset == 0xAA12 ? melee_set_alert_state : melee_set_alert_state_2, {2, ALERT_HOSTILE});
        EXPECT_EQ(c8(MELEE_ALERT_STATE, 2), ALERT_HOSTILE);
    }
    stand(0x6AC8, [] { return 0; });
    put(0, 10, 10);
    set_c8(MELEE_NOTICED_HERO, 1, 1);
    set_c8(MELEE_ACTIVE, 1, 1);
    EXPECT_EQ(run(melee_noticing_scan), 0u);
}

// The cheats act at the entries: the alert setters read their value, and
// the walking step its step, after the hooks.
TEST_F(MeleeCharacters, ArgumentsAndFieldsAreReadAfterTheHooks)
{
    stand_ins.before = [](TraceId id) {
        uint16_t at = static_cast<uint16_t>(cpu.sp + 4);
        if ((id == 0x1000AA12 || id == 0x1000AA24) && pc_read16(cpu.ss, at) == ALERT_HOSTILE) {
            pc_write16(cpu.ss, at, ALERT_CALM);
        }
        if (id == 0x1000876E) {
            pc_write8(MELEE_DATA_SEGMENT, MELEE_WALKING_STEP, 4);
        }
        return 0;
    };
    run(melee_set_alert_state, {3, ALERT_HOSTILE});
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 3), ALERT_CALM);
    run(melee_set_alert_state_2, {3, ALERT_POSTED});
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 3), ALERT_POSTED);
    put8(MELEE_WALKING_STEP, 1);
    set_c8(MELEE_SUB_STEP, 3, 4);
    run(melee_walk_step, {3});
    EXPECT_EQ(c8(MELEE_SUB_STEP, 3), 0);
}

// Main-loop step 8 also looks at characters that are not active.
TEST_F(MeleeCharacters, NoticingPassTurnsTheHallHostile)
{
    put(0, 10, 10);
    put(2, 12, 12);
    set_c8(MELEE_ACTIVE, 2, 0);
    put(3, 40, 40);
    set_tag(c8(MELEE_ROOM, 0), 5);
    run(melee_noticing_pass);
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 2), ALERT_HOSTILE);
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 3), ALERT_CALM);
    EXPECT_EQ(get8(MELEE_ROUTE_MAP_STALE), 1);
    set_tag(c8(MELEE_ROOM, 0), 0); // an untagged room sees nobody
    set_c8(MELEE_ALERT_STATE, 2, ALERT_CALM);
    run(melee_noticing_pass);
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 2), ALERT_CALM);
}

TEST_F(MeleeCharacters, WatchersPassTurnsAndSwitchesTheHero)
{
    // No watcher: mode 0 becomes 2, unless mission 27 has no action left.
    put(0, 20, 20, 1);
    set_c8(MELEE_MODE, 0, 0);
    run(melee_watchers_pass);
    EXPECT_EQ(c8(MELEE_MODE, 0), 2);
    EXPECT_EQ(c16(MELEE_ACTION_TIMER, 0), 24u);
    EXPECT_EQ(c8(MELEE_FACING, 0), 1);
    set_c8(MELEE_MODE, 0, 0);
    put8(MELEE_MISSION_KIND, 27);
    put8(MELEE_KIND27_ACTION_COUNT, 0);
    run(melee_watchers_pass);
    EXPECT_EQ(c8(MELEE_MODE, 0), 0);
    put8(MELEE_MISSION_KIND, 0);
    // Two watchers at distance 8: the higher number is the nearest; the
    // hero faces neither, so he turns to it, and mode 2 drops to 0.
    put(1, 24, 17);
    put(4, 17, 24);
    for (uint8_t j : {1, 4}) {
        set_c8(MELEE_NOTICED_HERO, j, 1);
    }
    set_c8(MELEE_MODE, 0, 2);
    run(melee_watchers_pass);
    EXPECT_EQ(c8(MELEE_NEAR_HERO, 0), 1);
    EXPECT_EQ(c8(MELEE_FACING, 0), 4);
    EXPECT_EQ(c8(MELEE_MODE, 0), 0);
    // A running group-3 timer keeps the mode.
    set_c16(MELEE_SHORT_TIMER, 0, 3);
    set_c8(MELEE_MODE, 0, 2);
    run(melee_watchers_pass);
    EXPECT_EQ(c8(MELEE_MODE, 0), 2);
}

TEST_F(MeleeCharacters, WayToTheHeroAndTheAttack)
{
    put(0, 20, 20);
    put(1, 16, 20, 2);
    set_c8(MELEE_NOTICED_HERO, 1, 1);
    stand(0xB706, [] { return 1; }); // fully in view
    put8(MELEE_LEVEL, 6);
    run(melee_move_hero_to_cell, {cell_of(20, 20)});
    EXPECT_EQ(run(melee_way_to_hero_clear, {1}), 1u);
    EXPECT_EQ(run(melee_hero_attackable, {1}), 1u);
    set_c8(MELEE_MODE, 1, 2); // a pursuer near the trail does not attack
    EXPECT_EQ(run(melee_hero_attackable, {1}), 0u);
    set_c8(MELEE_MODE, 1, 0);
    put(2, 18, 21); // in the way: a row next to the line, between the columns
    EXPECT_EQ(run(melee_way_to_hero_clear, {1}), 0u);
    EXPECT_EQ(run(melee_hero_attackable, {1}), 0u);
}

TEST_F(MeleeCharacters, AlertedCountOnTheCurrentFloor)
{
    for (uint8_t j : {1, 2, 3}) {
        put(j, static_cast<uint8_t>(10 * j), 10, 2, ALERT_HOSTILE);
    }
    set_c8(MELEE_PURSUER_FLAG, 1, 1);
    set_c8(MELEE_PURSUER_FLAG, 2, 1);
    set_c8(MELEE_ACTIVE, 2, 0);
    set_c8(MELEE_PURSUER_FLAG, 3, 1);
    put8(MELEE_CURRENT_FLOOR, 2);
    run(melee_count_alerted_on_floor);
    EXPECT_EQ(get8(static_cast<uint16_t>(MELEE_ALERTED_COUNT + 2)), 2);
}

} // namespace
