// Falls and the others' reaction, actions in flight, the mission's deed
// with the dropped objects and the final objective test, and the sound
// mode of main-loop step 6.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/melee/melee_character_rig.h"

namespace {

constexpr uint16_t IN_VIEW = 0xB706, FIGHT_OVER = 0x4712, BEGIN_ENDING = 0xA864, DRAW_FALLEN = 0x961C;

class MeleeFalls : public MeleeCharacterRig {
  protected:
    MeleeFalls()
    {
        stand(IN_VIEW, [] { return 1; });
        stand(FIGHT_OVER);
        stand(BEGIN_ENDING);
        // Keeps one argument of each call, so a test can tell both that a fall was drawn and how
        // often.
        stand(DRAW_FALLEN, [this] {
            drawn.push_back(arg(1));
            return 0;
        });
        // Everyone who reacts takes up a post.
        for (uint16_t k = 0; k < 16; ++k) {
            // The table is two rows of eight, so filling all sixteen makes the reaction the same
            // whichever row and column are picked.
            put8(static_cast<uint16_t>(MELEE_REACTION_TABLE + k), 3);
        }
        for (uint16_t k = 0; k < 8; ++k) {
            // The wait is three times the entry, so these values give 30 to 51 in steps of 3.
            put8(static_cast<uint16_t>(MELEE_POST_WAIT_TABLE + k), static_cast<uint8_t>(10 + k));
        }
        // Fills everything up to the start of the blow table, which relies on the two tables lying
        // in that order.
        for (uint16_t k = 0; k < MELEE_BLOW_TABLE - MELEE_WOUND_TABLE; ++k) {
            put8(static_cast<uint16_t>(MELEE_WOUND_TABLE + k), 1);
        }
        // The mission tables are indexed by this kind, hence the + 2 below. A test that picks
        // another kind has to set the entries of that kind itself.
        put8(MELEE_MISSION_KIND, 2);
        put8(static_cast<uint16_t>(MELEE_MISSION_TABLE_B + 2), 1); // a room objective: no target
        put8(static_cast<uint16_t>(MELEE_MISSION_TABLE_D + 2), 0);
    }
    std::vector<uint16_t> drawn;
};

TEST_F(MeleeFalls, OneWoundStandsTwoFallAtTheNextUpdate)
{
    stand_pending();
    stands.erase(0x13B8);
    stands.erase(0xAAAE);
    put(2, 30, 40, 6, ALERT_HOSTILE);
    set_c8(MELEE_MODE, 2, 1);
    set_c8(MELEE_LAST_ATTACKER_MODE, 2, 1);
    set_c8(MELEE_WOUNDS, 2, 1);
    // Read before the fall, so the later checks do not depend on what the fall leaves in this
    // field.
    uint8_t room = c8(MELEE_ROOM, 2);
    run(melee_character_falls, {2});
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 2), ALERT_HOSTILE);
    EXPECT_EQ(get16(MELEE_FALLEN_COUNT), 0u);

    set_c8(MELEE_WOUNDS, 2, 2);
    // Deliberately off the cell's own position: the fall must pull it back to 4 * 30 = 120, with 4
    // * 40 = 160 for the row.
    set_c16(MELEE_PIXEL_X, 2, 123);
    run(melee_update_character, {2});
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 2), ALERT_NONE);
    EXPECT_EQ(c8(MELEE_ACTIVE, 2), 0) << "taken out by the same update";
    EXPECT_EQ(c8(MELEE_POSE, 2), 4);
    EXPECT_EQ(get16(MELEE_FALLEN_COUNT), 1u);
    // The first fall fills entry 0 of four parallel tables: cell, facing, kind and floor.
    EXPECT_EQ(get16(MELEE_FALLEN_CELL), cell_of(30, 40));
    EXPECT_EQ(get8(MELEE_FALLEN_FACING), 6);
    EXPECT_EQ(get8(MELEE_KIND), 1) << "its mode";
    EXPECT_EQ(get8(MELEE_FALLEN_FLOOR), 0);
    // The weights are words, hence 2 * room, and one fall adds 10.
    EXPECT_EQ(get16(static_cast<uint16_t>(MELEE_ROOM_FALL_WEIGHT + 2 * room)), 10u);
    EXPECT_EQ(record(0, room, MELEE_ROOM_COUNTER), 1);
    EXPECT_EQ(get8(MELEE_OUT_COUNT), 1);
    EXPECT_EQ(c16(MELEE_PIXEL_X, 2), 120u);
    EXPECT_EQ(c16(MELEE_PIXEL_Y, 2), 160u);
    EXPECT_EQ(drawn, (std::vector<uint16_t>{0}));
    EXPECT_EQ(calls[FIGHT_OVER], 1);
}

TEST_F(MeleeFalls, TheHerosFallSetsHeroDownAndCountsNobodyOut)
{
    put(0, 10, 10, 2, ALERT_HOSTILE);
    set_c8(MELEE_WOUNDS, 0, 3);
    set_c8(MELEE_LAST_ATTACKER_MODE, 0, 1);
    run(melee_character_falls, {0});
    // Both stages are run by hand here, as no update does it. The hero's fall is recorded like
    // another's, but it raises the hero flag in place of the out count.
    run(melee_take_out_fallen, {0});
    EXPECT_EQ(get16(MELEE_FALLEN_COUNT), 1u);
    EXPECT_EQ(get8(MELEE_OUT_COUNT), 0);
    EXPECT_EQ(get8(MELEE_HERO_DOWN), 1);
    EXPECT_EQ(c8(MELEE_ACTIVE, 0), 0);
}

TEST_F(MeleeFalls, OthersReactOnlyAfterAModeZeroStriker)
{
    struct Case {
        uint8_t striker_mode, building;
        uint8_t noticed;
        bool target_mission;
        bool posted;
    } cases[] = {
        {0, 2, 0, false, true}, {1, 2, 0, false, false}, {0, 1, 0, false, false},
        {0, 1, 1, false, true}, {0, 2, 0, true, false},
    };
    for (const Case& c : cases) {
        put8(MELEE_BUILDING_KIND, c.building);
        put8(static_cast<uint16_t>(MELEE_MISSION_TABLE_B + 2), c.target_mission ? 0 : 1);
        put(2, 30, 40, 6, ALERT_HOSTILE);
        put(3, 50, 40, 6, ALERT_CALM);
        put(4, 52, 40, 6, ALERT_CALM);
        // Inactive but close by, so that only this flag keeps it from reacting.
        set_c8(MELEE_ACTIVE, 4, 0);
        set_c8(MELEE_NOTICED_HERO, 3, c.noticed);
        set_c8(MELEE_CHARACTER_LEVEL, 3, 0);
        // The slot, timer and facing mark start at values other than those a posting leaves (3, 40
        // and 0), so a routine that did nothing could not pass.
        set_c8(MELEE_ROUTE_SLOT, 3, 2);
        set_c16(MELEE_ACTION_TIMER, 3, 0);
        set_c8(MELEE_FACES_HERO, 3, 1);
        set_c8(MELEE_WOUNDS, 2, 2);
        set_c8(MELEE_LAST_ATTACKER_MODE, 2, c.striker_mode);
        run(melee_character_falls, {2});
        EXPECT_EQ(c8(MELEE_ALERT_STATE, 3), c.posted ? ALERT_POSTED : ALERT_CALM)
            << int(c.striker_mode) << int(c.building) << int(c.noticed) << c.target_mission;
        EXPECT_EQ(c8(MELEE_ALERT_STATE, 4), ALERT_CALM) << "an inactive other";
        if (c.posted) {
            EXPECT_EQ(c8(MELEE_ROUTE_SLOT, 3), 3);
            EXPECT_EQ(c16(MELEE_ACTION_TIMER, 3), 40u);
            EXPECT_EQ(c8(MELEE_FACES_HERO, 3), 0);
            uint8_t wait = c8(MELEE_WAIT_COUNT, 3);
            EXPECT_TRUE(wait % 3 == 0 && wait >= 30 && wait <= 51) << int(wait);
        }
    }
}

TEST_F(MeleeFalls, TheReactionRowAndThePostWaitFollowTheirBiases)
{
    for (uint16_t k = 0; k < 16; ++k) {
        // Each entry holds its own index, so the result names the entry that was picked.
        put8(static_cast<uint16_t>(MELEE_REACTION_TABLE + k), static_cast<uint8_t>(k));
    }
    put8(static_cast<uint16_t>(MELEE_REACTION_BIAS + 2), 9);
    put8(static_cast<uint16_t>(MELEE_POST_WAIT_BIAS + 2), 9);
    EXPECT_EQ(run(melee_reaction_choice, {2}), 7u) << "the column stops at 7";
    put8(MELEE_OUT_COUNT, 1);
    // One character out selects the second row: 8 + 7 = 15.
    EXPECT_EQ(run(melee_reaction_choice, {2}), 15u);
    EXPECT_EQ(run(melee_post_wait_count, {2}), 30u) << "index stops at 0";
    put8(MELEE_POST_WAIT_TABLE, 90);
    // The result is a byte: 3 * 90 = 270 wraps to 14.
    EXPECT_EQ(run(melee_post_wait_count, {2}), 270u % 256);
}

TEST_F(MeleeFalls, AHiderFallsAsKindFiveAndACarrierDropsItsItemAhead)
{
    put(3, 30, 40, 2, ALERT_HOSTILE);
    set_c8(MELEE_HIDER, 3, 1);
    set_c8(MELEE_ITEM, 3, 4);
    set_c8(MELEE_WOUNDS, 3, 2);
    set_c8(MELEE_LAST_ATTACKER_MODE, 3, 1);
    run(melee_character_falls, {3});
    EXPECT_EQ(get8(MELEE_KIND), 5);
    // Facing 2 is right, so the item lands three columns ahead of the falling carrier: 30 + 3 =
    // 33.
    EXPECT_EQ(run(melee_object_cell, {4}), cell_of(33, 40));
    EXPECT_EQ(get8(static_cast<uint16_t>(MELEE_OBJECTS + 8 * 4 + 4)), 2) << "shown";
    // A standing carrier sets it down where it stands.
    put(1, 20, 20, 4, ALERT_CALM);
    run(melee_drop_object, {1, 4});
    EXPECT_EQ(run(melee_object_cell, {4}), cell_of(20, 20));
}

TEST_F(MeleeFalls, TheKindSixTargetsFallStartsTheEndingItself)
{
    put8(MELEE_MISSION_KIND, 6);
    put(6, 30, 40, 2, ALERT_HOSTILE);
    set_c8(MELEE_WOUNDS, 6, 2);
    // The taking out is not run, so both flags and the sound mode come from the fall alone.
    run(melee_character_falls, {6});
    EXPECT_EQ(get8(MELEE_ENDING_STARTED), 1);
    EXPECT_EQ(get8(MELEE_DEED_DONE), 1);
    EXPECT_EQ(sound_args(104), (std::vector<uint16_t>{4}));
}

TEST_F(MeleeFalls, TheMissionCharactersTakingOutEndsTheMelee)
{
    put8(MELEE_MISSION_KIND, 1);
    put8(static_cast<uint16_t>(MELEE_MISSION_TABLE_C + 1), 1);
    // Placed with no alert state, as a fall leaves it, so the taking out can be tested without a
    // fall before it.
    put(6, 30, 40, 2, ALERT_NONE);
    run(melee_take_out_fallen, {6});
    EXPECT_EQ(get8(MELEE_DEED_DONE), 1);
    EXPECT_EQ(calls[BEGIN_ENDING], 1);
    EXPECT_EQ(get8(MELEE_HERO_DOWN), 0);
}

TEST_F(MeleeFalls, AFallPastTheThreeHundredthIsCarriedOutButNotRecorded)
{
    put(2, 30, 40, 2, ALERT_HOSTILE);
    set_c8(MELEE_WOUNDS, 2, 2);
    set_c8(MELEE_LAST_ATTACKER_MODE, 2, 1);
    // Entries 0 to 299 are then in use, and a further record would land just past the tables.
    put16(MELEE_FALLEN_COUNT, 300);
    // What lies right after the four tables.
    const uint16_t after[] = {MELEE_WAYPOINT_FACING, MELEE_ROW, static_cast<uint16_t>(MELEE_KIND + 300),
                              MELEE_PENDING_FLAG};
    // Two guard bytes at each place, since a cell is stored as a word. They must still read 5A5Ah
    // after the fall.
    for (uint16_t a : after) {
        put8(a, 0x5A);
        put8(static_cast<uint16_t>(a + 1), 0x5A);
    }
    uint8_t room = c8(MELEE_ROOM, 2);
    run(melee_character_falls, {2});
    EXPECT_EQ(get16(MELEE_FALLEN_COUNT), 300u);
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 2), ALERT_NONE);
    EXPECT_EQ(get8(MELEE_OUT_COUNT), 1);
    EXPECT_EQ(get16(static_cast<uint16_t>(MELEE_ROOM_FALL_WEIGHT + 2 * room)), 10u);
    EXPECT_TRUE(drawn.empty());
    for (uint16_t a : after) {
        EXPECT_EQ(get16(a), 0x5A5Au) << a;
    }
}

// ---- Actions in flight --------------------------------------------------------

class MeleeActions : public MeleeFalls {
  protected:
    // Thrower 1 on (20, 30) facing up, its action in phase 4 (3 cells).
    void throw_up(uint8_t level = 0)
    {
        put(1, 20, 30, 0, ALERT_HOSTILE);
        set_c8(MELEE_MODE, 1, 4);
        set_c8(MELEE_CHARACTER_LEVEL, 1, level);
        set_c16(MELEE_WAYPOINT_CELL, 1, cell_of(20, 30));
        set_c8(MELEE_WAYPOINT_FACING, 1, 0);
        set_c8(MELEE_ACTION_PHASE, 1, 4);
        // At 0 the next tick advances the action; a running timer holds it where it is.
        set_c16(MELEE_ACTION_TICK_TIMER, 1, 0);
    }
    void target(uint8_t k, uint8_t column, uint8_t row)
    {
        put(k, column, row, 2, ALERT_HOSTILE);
        set_c8(MELEE_MODE, k, 2);
    }
};

TEST_F(MeleeActions, AWallWithinTheStretchStopsItUnmoved)
{
    struct Case {
        uint8_t wall_rows_up;
        uint8_t phase;
        uint16_t cell;
    } cases[] = {{0, 2, 20 + 77 * 30}, {2, 2, 20 + 77 * 30}, {3, 4, 20 + 77 * 27}, {9, 4, 20 + 77 * 27}};
    for (const Case& c : cases) {
        prepare_characters();
        stand(IN_VIEW, [] { return 1; });
        throw_up();
        wall(cell_of(20, static_cast<uint8_t>(30 - c.wall_rows_up)));
        run(melee_action_tick, {1});
        EXPECT_EQ(c8(MELEE_ACTION_PHASE, 1), c.phase) << int(c.wall_rows_up);
        EXPECT_EQ(c16(MELEE_WAYPOINT_CELL, 1), c.cell) << int(c.wall_rows_up);
        EXPECT_EQ(c16(MELEE_ACTION_TICK_TIMER, 1), 4u);
        if (c.phase == 4) {
            EXPECT_EQ(c16(MELEE_WAYPOINT_Y, 1), 4u * (c.cell / 77));
        }
    }
    // Standing on the wall it reached, the next advance ends it there.
    set_c16(MELEE_ACTION_TICK_TIMER, 1, 0);
    // The last case left its wall at row 21 and the action at row 27. This advance takes it to row
    // 24, still in phase 4, and the next tick finds the timer at 2 and moves nothing.
    run(melee_action_tick, {1});
    EXPECT_EQ(c8(MELEE_ACTION_PHASE, 1), 4) << "the wall 9 up is not yet within 3";
    set_c16(MELEE_ACTION_TICK_TIMER, 1, 2);
    run(melee_action_tick, {1});
    EXPECT_EQ(c16(MELEE_WAYPOINT_CELL, 1), cell_of(20, 24)) << "the timer runs";
}

TEST_F(MeleeActions, AnActionThatIsOverEndsWhenTheRedrawIsDue)
{
    throw_up();
    set_c8(MELEE_ACTION_PHASE, 1, 2);
    // An action in phase 2 is over but keeps that phase while the pause runs; only at 0 does it go
    // back to phase 0.
    put16(MELEE_REDRAW_PAUSE, 2);
    run(melee_action_tick, {1});
    EXPECT_EQ(c8(MELEE_ACTION_PHASE, 1), 2);
    put16(MELEE_REDRAW_PAUSE, 0);
    run(melee_action_tick, {1});
    EXPECT_EQ(c8(MELEE_ACTION_PHASE, 1), 0);
}

TEST_F(MeleeActions, OneColumnOffTheLineIsStruckFortyPercentAndTwentyMorePerLevel)
{
    constexpr int TRIALS = 2000;
    struct Case {
        // On the line the chance is 80 percent, one column off 40, each with 20 more per level up
        // to 100. Two columns off is never struck, even at level 3.
        uint8_t level, column;
        double chance;
    } cases[] = {{0, 21, 0.4}, {1, 21, 0.6}, {0, 20, 0.8}, {2, 20, 1.0}, {3, 22, 0.0}};
    seed_with(5);
    for (const Case& c : cases) {
        int struck = 0;
        for (int n = 0; n < TRIALS; ++n) {
            // Thrower and target are set anew for each trial, so that no strike carries over into
            // the next.
            throw_up(c.level);
            target(3, c.column, 27);
            struck += run(melee_action_hits, {1}) != 0 ? 1 : 0;
        }
        double mean = TRIALS * c.chance, sd = std::sqrt(TRIALS * c.chance * (1 - c.chance));
        // For a chance of 0.4 the deviation is about 21.9, so the count may stray by some 88 from
        // 800. For 0 or 1 the deviation is 0 and the count must be exact.
        EXPECT_NEAR(struck, mean, 4 * sd + 0.5) << int(c.level) << " column " << int(c.column);
    }
}

TEST_F(MeleeActions, AStrikeThreeCellsUpMovesTheActionToTheTargetsLine)
{
    // Level 2 makes a strike on the line certain, so this needs no fixed seed.
    throw_up(2);
    target(3, 20, 27);
    run(melee_action_tick, {1});
    EXPECT_EQ(c8(MELEE_ACTION_PHASE, 1), 2);
    EXPECT_EQ(c16(MELEE_WAYPOINT_CELL, 1), cell_of(20, 30) - 3 * 77);
    EXPECT_EQ(c16(MELEE_WAYPOINT_X, 1), 80u);
    EXPECT_EQ(c16(MELEE_WAYPOINT_Y, 1), 108u);
    EXPECT_NE(c8(MELEE_WOUNDS, 3), 0);
}

TEST_F(MeleeActions, AHiderOutOfAFightLetsItPassAndAParryStillEndsIt)
{
    // At level 2 a target on the line would surely be struck, so the hider mark alone accounts for
    // the pass.
    throw_up(2);
    target(3, 20, 28);
    set_c8(MELEE_HIDER, 3, 1);
    run(melee_action_tick, {1});
    EXPECT_EQ(c8(MELEE_ACTION_PHASE, 1), 4);
    EXPECT_EQ(c16(MELEE_WAYPOINT_CELL, 1), cell_of(20, 27)) << "travels on";
    EXPECT_EQ(c8(MELEE_WOUNDS, 3), 0);
    // The hero's action at a defender facing him in a fight.
    put(0, 20, 30, 0, ALERT_HOSTILE);
    set_c8(MELEE_ACTIVE, 1, 0);
    set_c8(MELEE_MODE, 0, 0);
    set_c8(MELEE_CHARACTER_LEVEL, 0, 2);
    set_c16(MELEE_WAYPOINT_CELL, 0, cell_of(20, 30));
    set_c8(MELEE_WAYPOINT_FACING, 0, 0);
    set_c8(MELEE_ACTION_PHASE, 0, 4);
    put(4, 20, 28, 4, ALERT_HOSTILE);
    set_c8(MELEE_MODE, 4, 0);
    set_c8(MELEE_FIGHT_STATE, 4, 5);
    set_c8(MELEE_HIDER, 3, 0);
    set_c8(MELEE_ACTIVE, 3, 0);
    int parried = 0;
    // A parry comes by chance, so up to 30 attempts are made. A tick ends the action and a parry
    // changes the fight state, so all four fields are set back each time. The loop stops at the
    // first parry, which leaves state 16 for the check after it.
    for (int n = 0; n < 30 && parried == 0; ++n) {
        set_c16(MELEE_WAYPOINT_CELL, 0, cell_of(20, 30));
        set_c8(MELEE_ACTION_PHASE, 0, 4);
        set_c8(MELEE_FIGHT_STATE, 4, 5);
        set_c16(MELEE_ACTION_TICK_TIMER, 0, 0);
        sounds.clear();
        run(melee_action_tick, {0});
        EXPECT_EQ(c8(MELEE_ACTION_PHASE, 0), 2);
        parried += sound_args(101) == std::vector<uint16_t>{16} ? 1 : 0;
    }
    EXPECT_EQ(parried, 1);
    EXPECT_EQ(c8(MELEE_FIGHT_STATE, 4), 16);
}

// ---- The deed, the final test and step 6 --------------------------------------------

TEST_F(MeleeFalls, TheDeedOfKindNineSetsRecordOneDownAtTheHero)
{
    put8(MELEE_MISSION_KIND, 9);
    put8(static_cast<uint16_t>(MELEE_MISSION_TABLE_B + 9), 1);
    put(0, 40, 50, 2, ALERT_HOSTILE);
    set_c8(MELEE_ITEM, 0, 1);
    set_tag(c8(MELEE_ROOM, 0), 7);
    run(melee_hero_objective_step, {0});
    EXPECT_EQ(run(melee_object_cell, {1}), cell_of(40, 50));
    EXPECT_EQ(get8(MELEE_DEED_DONE), 1);
    EXPECT_EQ(c8(MELEE_ITEM, 0), 0);
    EXPECT_EQ(c16(MELEE_ACTION_TIMER, 0), 30u);
    // The cell, room and tag of the place are kept for the mission, while the item leaves the
    // hero's hands.
    EXPECT_EQ(get16(MELEE_MISSION_ROOM_CELL), cell_of(40, 50));
    EXPECT_EQ(get8(MELEE_MISSION_ROOM), c8(MELEE_ROOM, 0));
    EXPECT_EQ(get8(MELEE_MISSION_ROOM_TAG), 7);
}

TEST_F(MeleeFalls, WithTableDTheTargetIsProvokedAndObjectSixGoesToRecordFive)
{
    struct Case {
        uint8_t table_b;
        uint8_t target;
    } cases[] = {{1, 0}, {0, 6}};
    for (const Case& c : cases) {
        prepare_characters();
        put8(MELEE_MISSION_KIND, 12);
        put8(static_cast<uint16_t>(MELEE_MISSION_TABLE_B + 12), c.table_b);
        put8(static_cast<uint16_t>(MELEE_MISSION_TABLE_D + 12), 1);
        put(0, 40, 50, 2, ALERT_HOSTILE);
        put(6, 44, 50, 6, ALERT_CALM);
        // Mode 3 is there to be seen falling to 0. A room objective has no target and its index is
        // 0, so the mark and the mode are then written to character 0.
        set_c8(MELEE_MODE, c.target, 3);
        set_c16(MELEE_ACTION_TIMER, 6, 99);
        run(melee_place_object, {5, 0, 1234, 2});
        sounds.clear();
        run(melee_hero_objective_step, {0});
        EXPECT_EQ(run(melee_object_cell, {6}), 1234u);
        EXPECT_EQ(sound_args(101).front(), 20);
        EXPECT_EQ(c8(MELEE_PENDING_FLAG, c.target), 1) << int(c.target);
        EXPECT_EQ(c8(MELEE_MODE, c.target), 0);
        EXPECT_EQ(get8(MELEE_DEED_DONE), c.table_b) << "a room objective's deed is done";
        // The timer of character 6 is cleared only when it is the target; otherwise its 99 stays.
        EXPECT_EQ(c16(MELEE_ACTION_TIMER, 6), c.target == 6 ? 0u : 99u);
    }
}

TEST_F(MeleeFalls, TheFinalTestByMissionKind)
{
    struct Case {
        uint8_t kind;
        bool standing, item, done_before;
        uint8_t done;
    } cases[] = {
        {3, true, false, false, 0},   {3, false, false, false, 1}, {20, true, true, false, 1},
        {20, false, false, false, 1}, {20, true, false, false, 0}, {7, false, false, false, 0},
        {7, true, true, false, 1},    {3, true, false, true, 1},   {0, false, true, false, 0},
        {21, false, false, false, 1},
    };
    for (const Case& c : cases) {
        put8(MELEE_MISSION_KIND, c.kind);
        put(2, 30, 40, 2, ALERT_HOSTILE);
        put(4, 32, 40, 2, c.standing ? ALERT_CALM : ALERT_NONE);
        set_c8(MELEE_ITEM, 0, c.item ? 3 : 0);
        set_c8(MELEE_ACTIVE, 2, 0);
        put8(MELEE_DEED_DONE, c.done_before ? 1 : 0);
        run(melee_settle_mission_flag);
        EXPECT_EQ(get8(MELEE_DEED_DONE), c.done) << int(c.kind) << c.standing << c.item << c.done_before;
    }
}

TEST_F(MeleeFalls, StepSixSendsTheSoundModeEveryPass)
{
    struct Case {
        uint8_t hostile;
        uint8_t hero_item, item6, deed;
        uint16_t mode;
    } cases[] = {{0, 0, 0, 0, 1}, {3, 0, 0, 0, 2}, {6, 0, 0, 0, 4},
                 {0, 2, 0, 0, 4}, {0, 0, 1, 0, 4}, {1, 0, 0, 1, 4}};
    for (const Case& c : cases) {
        for (uint8_t i = 1; i < 7; ++i) {
            put(i, static_cast<uint8_t>(10 + 3 * i), 20, 2, i <= c.hostile ? ALERT_HOSTILE : ALERT_CALM);
        }
        set_c8(MELEE_ITEM, 0, c.hero_item);
        set_c8(MELEE_ITEM, 6, c.item6);
        put8(MELEE_DEED_DONE, c.deed);
        sounds.clear();
        run(melee_update_music_mode);
        // The second call with nothing changed must send the mode again, so an unchanged mode is
        // not held back.
        run(melee_update_music_mode);
        EXPECT_EQ(sound_args(104), (std::vector<uint16_t>{c.mode, c.mode})) << int(c.hostile);
        EXPECT_EQ(get8(MELEE_SOUND_MODE), c.mode);
    }
}

TEST_F(MeleeFalls, ARoomOfAnotherTagThanTheRememberedOne)
{
    put(2, 30, 40, 2, ALERT_CALM);
    uint8_t room = c8(MELEE_ROOM, 2);
    set_c8(MELEE_REMEMBERED_ROOM, 2, static_cast<uint8_t>(room + 1));
    // The rooms differ but their tags are still equal, so this is no change: the tags are
    // compared, not the room numbers.
    EXPECT_EQ(run(melee_room_tag_changed, {2}), 0u);
    set_tag(static_cast<uint8_t>(room + 1), 3);
    EXPECT_EQ(run(melee_room_tag_changed, {2}), 1u);
}

} // namespace
