// The characters' update, fight sequence and pose, walking, meetings,
// steering, doors, walls and floors.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/game/melee/melee_character_rig.h"

namespace {

class MeleeCharacterMoves : public MeleeCharacterRig {
  protected:
    MeleeCharacterMoves()
    {
        stand_pending();
        // Keeps the hero out of reach of the small columns and rows the tests use. Closer in, a
        // step of another character could meet him and turn hostile, which would spoil the alert
        // checks.
        put(0, 40, 80); // the hero far from everyone, in room 127
    }
    // The fight state is kept in memory between calls, so successive batches add up: 1, 8 and 1
    // calls leave the character where 10 calls in a row would.
    void fight_calls(uint8_t i, int n)
    {
        for (int k = 0; k < n; ++k) {
            run(melee_fight_sequence_step, {i});
        }
    }
};

// ---- The per-character update ---------------------------------------------------

TEST_F(MeleeCharacterMoves, InactiveOrFrozenCharactersAreUntouched)
{
    put(1, 10, 10);
    set_c8(MELEE_ACTIVE, 1, 0);
    run(melee_update_character, {1});
    // Active again, so that in the second update the frozen flag alone has to stop the character.
    set_c8(MELEE_ACTIVE, 1, 1);
    set_c8(MELEE_FROZEN, 1, 1);
    run(melee_update_character, {1});
    EXPECT_EQ(calls[0x13B8], 0);
    // Both timers still at zero show that the update returned before restarting either of them.
    EXPECT_EQ(c16(MELEE_UPDATE_GATE_TIMER, 1), 0u);
    EXPECT_EQ(c16(MELEE_TICK_TIMERS, 1), 0u);
}

TEST_F(MeleeCharacterMoves, DownCharacterIsOnlyTakenOut)
{
    put(2, 10, 10, 2, ALERT_NONE);
    // A step left half done: the value must still be 4 afterwards, which shows that a down
    // character no longer walks his step to its end.
    set_c8(MELEE_SUB_STEP, 2, 4);
    run(melee_update_character, {2});
    EXPECT_EQ(calls[0x13B8], 1);
    EXPECT_EQ(calls[0xAAAE], 1);
    EXPECT_EQ(c16(MELEE_UPDATE_GATE_TIMER, 2), 0u);
    EXPECT_EQ(c16(MELEE_TICK_TIMERS, 2), 0u);
    EXPECT_EQ(c8(MELEE_SUB_STEP, 2), 4);
}

TEST_F(MeleeCharacterMoves, HeroFireWaitsForHisActionTimer)
{
    stand(0x9F4E, [] { return 1; }); // fire held
    // A running step timer keeps the walking half out of this update, so the checks below concern
    // the fire alone.
    set_c16(MELEE_TICK_TIMERS, 0, 5);
    set_c16(MELEE_ACTION_TIMER, 0, 5);
    run(melee_update_character, {0});
    EXPECT_EQ(calls[0x9F4E], 0);
    EXPECT_EQ(calls[0xA424], 0);
    // The gate timer restarts at 2 although the fire was not even read. It has to be zeroed by
    // hand before each further update, or the gated part would be skipped.
    EXPECT_EQ(c16(MELEE_UPDATE_GATE_TIMER, 0), 2u);
    // Timer out, no objective check holds: he wants to engage, at once.
    set_c16(MELEE_UPDATE_GATE_TIMER, 0, 0);
    set_c16(MELEE_ACTION_TIMER, 0, 0);
    run(melee_update_character, {0});
    EXPECT_EQ(calls[0x9F4E], 1);
    // The wish to engage is recorded and 0xA424 runs in the same update, not in the next one.
    EXPECT_EQ(c8(MELEE_PENDING_FLAG, 0), 1);
    EXPECT_EQ(calls[0xA424], 1);
    EXPECT_EQ(calls[0x68D0], 0);
    // The objective check that holds takes the fire.
    set_c16(MELEE_UPDATE_GATE_TIMER, 0, 0);
    // With this check answering yes, 0x68D0 runs, which it did not do in the update before.
    stand(0x687E, [] { return 1; });
    run(melee_update_character, {0});
    EXPECT_EQ(calls[0x68D0], 1);
}

TEST_F(MeleeCharacterMoves, FightingCharacterRunsItsSequenceAndKeepsItsPose)
{
    // Fire is held, yet the zero count of 0x9F4E below shows that a character in a fight does not
    // get as far as reading it.
    stand(0x9F4E, [] { return 1; });
    set_c8(MELEE_FIGHT_AUX, 0, 1);
    set_c8(MELEE_FIGHT_STATE, 0, 3);
    set_c8(MELEE_POSE, 0, 2);
    run(melee_update_character, {0});
    EXPECT_EQ(c8(MELEE_FIGHT_STATE, 0), 4);
    EXPECT_EQ(calls[0x9F4E], 0);
    EXPECT_EQ(calls[0xA424], 0);
    EXPECT_EQ(c16(MELEE_UPDATE_GATE_TIMER, 0), 2u);
    EXPECT_EQ(c16(MELEE_TICK_TIMERS, 0), 10u);
    EXPECT_EQ(c8(MELEE_POSE, 0), 2);
    // 0x796A must stay out, as a fresh pose would overwrite the 2 that belongs to the fight.
    // 0x8824 still runs, so he is placed on the screen as usual.
    EXPECT_EQ(reported(0x796A), 0);
    EXPECT_EQ(reported(0x8824), 1);
}

TEST_F(MeleeCharacterMoves, StepEndAndNextTurnInOneUpdate)
{
    put(2, 10, 10, 2);
    // One sub-step left and a walking step of 1: this update brings the count from 1 to 0, ends
    // the step and leaves room for the next turn in the same call.
    set_c8(MELEE_SUB_STEP, 2, 1);
    put8(MELEE_WALKING_STEP, 1);
    // The running gate timer shuts the gated part out, hence no call of 0xA424 below, while the
    // walking half goes by its own timer.
    set_c16(MELEE_UPDATE_GATE_TIMER, 2, 5);
    set_c8(MELEE_POSE, 2, 3);
    run(melee_update_character, {2});
    EXPECT_EQ(c8(MELEE_SUB_STEP, 2), 0);
    EXPECT_EQ(c8(MELEE_WALK_FRAME, 2), 1);
    // Facings run from 0 to 7, so 8 matches none of them and stands for no blocked facing.
    EXPECT_EQ(c8(MELEE_BLOCKED_FACING, 2), 8);
    EXPECT_EQ(calls[0x159E], 1);
    EXPECT_EQ(calls[0xA424], 0);
    EXPECT_EQ(c16(MELEE_TICK_TIMERS, 2), 10u);
    EXPECT_EQ(c8(MELEE_POSE, 2), 0);
    EXPECT_EQ(c16(MELEE_PIXEL_X, 2), 40u);
    // With the step timer running nothing moves or is placed.
    set_c8(MELEE_SUB_STEP, 2, 4);
    traced.clear();
    run(melee_update_character, {2});
    EXPECT_EQ(c8(MELEE_SUB_STEP, 2), 4);
    EXPECT_EQ(reported(0x8824), 0);
}

// ---- The fight sequence and the pose --------------------------------------------

TEST_F(MeleeCharacterMoves, HeroStrikesAtTheThirdCall)
{
    put8(MELEE_SOUND_SETTING, 0);
    set_c8(MELEE_FIGHT_AUX, 0, 1);
    // The hero jumps from state 1 to 9 on his first call and then gains one state a call: 10 after
    // the second with the sound, 11 after the third with the strike, 16 after the eighth. The
    // ninth call finds 16 and clears the fight.
    set_c8(MELEE_FIGHT_STATE, 0, 1);
    fight_calls(0, 1);
    EXPECT_EQ(c8(MELEE_FIGHT_STATE, 0), 9);
    EXPECT_EQ(c8(MELEE_POSE, 0), 3);
    fight_calls(0, 1);
    EXPECT_EQ(sound_args(101), std::vector<uint16_t>{28});
    EXPECT_EQ(calls[0xA5C6], 0);
    fight_calls(0, 1);
    EXPECT_EQ(calls[0xA5C6], 1);
    fight_calls(0, 5);
    EXPECT_EQ(c8(MELEE_FIGHT_AUX, 0), 1);
    EXPECT_EQ(c8(MELEE_FIGHT_STATE, 0), 16);
    fight_calls(0, 1);
    EXPECT_EQ(c8(MELEE_FIGHT_AUX, 0), 0);
    EXPECT_EQ(c8(MELEE_FIGHT_STATE, 0), 0);
    EXPECT_EQ(c8(MELEE_POSE, 0), 0);
}

TEST_F(MeleeCharacterMoves, OtherWithoutFaceHeroStrikesAtTheTenthCall)
{
    put(3, 10, 10);
    set_c8(MELEE_FIGHT_AUX, 3, 1);
    // Without the hero's jump the states are walked one by one: 2 after the first call, 10 after
    // the ninth, and the tenth call strikes and leaves 11. Five more reach 16 and the sixteenth
    // call ends the fight, seven calls later than the hero's.
    set_c8(MELEE_FIGHT_STATE, 3, 1);
    fight_calls(3, 1);
    EXPECT_EQ(c8(MELEE_FIGHT_STATE, 3), 2);
    EXPECT_EQ(c8(MELEE_POSE, 3), 2);
    fight_calls(3, 8);
    EXPECT_EQ(calls[0xA5C6], 0);
    fight_calls(3, 1);
    EXPECT_EQ(calls[0xA5C6], 1);
    fight_calls(3, 5);
    EXPECT_EQ(c8(MELEE_FIGHT_AUX, 3), 1);
    fight_calls(3, 1);
    EXPECT_EQ(c8(MELEE_FIGHT_AUX, 3), 0);
    EXPECT_EQ(c8(MELEE_FIGHT_STATE, 3), 0);
}

TEST_F(MeleeCharacterMoves, ModeFourWaitsInStateEightForItsTimer)
{
    put(4, 10, 10);
    set_c8(MELEE_MODE, 4, 4);
    set_c8(MELEE_FIGHT_STATE, 4, 8);
    set_c16(MELEE_ACTION_TIMER, 4, 7);
    fight_calls(4, 3);
    EXPECT_EQ(c8(MELEE_FIGHT_STATE, 4), 8);
    // The sequence only waits for the timer and does not run it down, so the test zeroes it. The
    // next call then leaves state 8 and sets the action phase to 4.
    set_c16(MELEE_ACTION_TIMER, 4, 0);
    fight_calls(4, 1);
    EXPECT_EQ(c8(MELEE_FIGHT_STATE, 4), 9);
    EXPECT_EQ(c8(MELEE_ACTION_PHASE, 4), 4);
}

TEST_F(MeleeCharacterMoves, ParrySetsSixteenAndFifteen)
{
    put(5, 10, 10);
    // Stands in for a strike that is parried: it moves both fighters close to the end of their
    // sequences while the striker's own call is still under way.
    stand(0xA5C6, [this] {
        set_c8(MELEE_FIGHT_STATE, 5, 15);
        set_c8(MELEE_FIGHT_STATE, 2, 16);
        return 0;
    });
    set_c8(MELEE_FIGHT_AUX, 5, 1);
    set_c8(MELEE_FIGHT_STATE, 5, 10);
    set_c8(MELEE_FIGHT_AUX, 2, 1);
    set_c8(MELEE_FIGHT_STATE, 2, 4);
    fight_calls(5, 1);
    EXPECT_EQ(c8(MELEE_FIGHT_STATE, 5), 16);
    fight_calls(2, 1);
    fight_calls(5, 1);
    EXPECT_EQ(c8(MELEE_FIGHT_AUX, 2), 0);
    EXPECT_EQ(c8(MELEE_FIGHT_AUX, 5), 0);
}

TEST_F(MeleeCharacterMoves, PoseRuleInItsOrder)
{
    // The first two rows differ only in the item: with the timer running, item 4 gives pose 5 and
    // item 0 gives pose 0. The hero's pose follows the noticer and not his own noticed flag. The
    // last row gives pose 1, and each of the three before it changes one condition of it (not
    // noticed, posted instead of hostile, near the trail) and falls back to 0.
    struct Case {
        uint8_t i, item, noticed, alert;
        uint16_t timer, noticer, near_trail;
        uint16_t pose;
    } cases[] = {
        {2, 4, 1, ALERT_HOSTILE, 9, 0, 0, 5}, {2, 0, 1, ALERT_HOSTILE, 9, 0, 0, 0},
        {0, 0, 0, ALERT_CALM, 0, 1, 0, 1},    {0, 0, 1, ALERT_CALM, 0, 0, 0, 0},
        {2, 0, 0, ALERT_HOSTILE, 0, 0, 0, 0}, {2, 0, 1, ALERT_POSTED, 0, 0, 0, 0},
        {2, 0, 1, ALERT_HOSTILE, 0, 0, 1, 0}, {2, 0, 1, ALERT_HOSTILE, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        set_c8(MELEE_ITEM, c.i, c.item);
        set_c8(MELEE_NOTICED_HERO, c.i, c.noticed);
        set_c8(MELEE_ALERT_STATE, c.i, c.alert);
        set_c16(MELEE_ACTION_TIMER, c.i, c.timer);
        stand(0x79F0, [c] { return c.noticer; });
        stand(0xAF0C, [c] { return c.near_trail; });
        EXPECT_EQ(run(melee_choose_pose, {c.i}), c.pose) << int(c.i) << int(c.item) << c.timer;
    }
}

// Facing out of the grid's outer ring, the room ahead is the character's
// own: no room lies beyond row 0, and room 10's right is not room 11.
TEST_F(MeleeCharacterMoves, RoomAheadOffTheGridIsTheOwnRoom)
{
    put(1, 36, 2, 0); // room 5 facing up: its own centre column 38
    run(melee_line_up_with_room_ahead, {1});
    // One call moves one cell: from column 36 to 37, not straight to the centre at 38.
    EXPECT_EQ(c16(MELEE_CELL, 1), cell_of(37, 2));
    put(1, 72, 4, 2); // room 10 facing right: its own centre row 3
    run(melee_line_up_with_room_ahead, {1});
    EXPECT_EQ(c16(MELEE_CELL, 1), cell_of(72, 3));
    put(1, 60, 4, 0); // room 8 facing up: away from its own centre column 59
    run(melee_step_off_room_ahead_line, {1});
    EXPECT_EQ(c16(MELEE_CELL, 1), cell_of(61, 4));
}

// ---- Walking and meetings ------------------------------------------------------

TEST_F(MeleeCharacterMoves, WalkingStepSetsTheStepsLength)
{
    for (uint8_t step : {1, 2}) {
        // Placed anew for each step length, so that both runs start from column 10 and end on 11.
        put(1, 10, 10, 2);
        put8(MELEE_WALKING_STEP, step);
        set_c8(MELEE_WALK_FRAME, 1, 3);
        run(melee_take_step, {1, 2});
        EXPECT_EQ(c16(MELEE_CELL, 1), cell_of(11, 10));
        EXPECT_EQ(c8(MELEE_COLUMN, 1), 11);
        int expiries = 0;
        while (c8(MELEE_SUB_STEP, 1) != 0) {
            // The cell changes as the step begins, but the walk frame waits until the sub-steps
            // are used up.
            EXPECT_EQ(c8(MELEE_WALK_FRAME, 1), 3);
            run(melee_walk_step, {1});
            ++expiries;
        }
        // A step starts with 4 sub-steps: a walking step of 1 needs four expiries and one of 2
        // needs two. Frame 3 then wraps round to 0.
        EXPECT_EQ(expiries, 4 / step);
        EXPECT_EQ(c8(MELEE_WALK_FRAME, 1), 0);
    }
}

TEST_F(MeleeCharacterMoves, OccupiedRoomsCalmBothWaysAndSpareTheExemptPair)
{
    // Room 0 (columns 0-6) and room 1 (columns 7-13) of row 0.
    const struct {
        uint8_t mover_alert, holder_alert, mover_after, holder_after;
    } cases[] = {{ALERT_HOSTILE, ALERT_CALM, ALERT_CALM, ALERT_CALM},
                 {ALERT_CALM, ALERT_HOSTILE, ALERT_CALM, ALERT_CALM},
                 {ALERT_HOSTILE, ALERT_HOSTILE, ALERT_HOSTILE, ALERT_HOSTILE}};
    for (const auto& c : cases) {
        put(2, 6, 3, 2, c.mover_alert);
        put(5, 9, 3, 2, c.holder_alert);
        // Column 6 is the last of room 0, so a step to the right enters the room held by character
        // 5. It is refused in each case; the alerts change only where one of the two is calm.
        EXPECT_EQ(run(melee_step_possible, {2, cell_of(6, 3), 2}), 0u);
        EXPECT_EQ(c8(MELEE_ALERT_STATE, 2), c.mover_after);
        EXPECT_EQ(c8(MELEE_ALERT_STATE, 5), c.holder_after);
    }
    // The hero is stopped only by walls.
    put(0, 6, 4);
    put(5, 9, 3);
    put8(MELEE_ROOM, 127);
    EXPECT_EQ(run(melee_step_possible, {0, cell_of(6, 4), 2}), 1u);
    // Character 4 and the mission's character 6 of mission kind 6.
    put8(MELEE_MISSION_KIND, 6);
    // Character 5 leaves room 1, so that character 6 is its only holder and a refusal could come
    // from the exempt pair alone.
    set_c8(MELEE_ACTIVE, 5, 0);
    put(4, 6, 3, 2, ALERT_HOSTILE);
    put(6, 9, 3, 2, ALERT_CALM);
    EXPECT_EQ(run(melee_step_possible, {4, cell_of(6, 3), 2}), 1u);
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 4), ALERT_HOSTILE);
}

TEST_F(MeleeCharacterMoves, HallCountAndHallTimer)
{
    set_tag(0, 3);
    set_tag(1, 3);
    set_tag(2, 0);
    set_tag(3, 3);
    put(1, 6, 3, 2);
    run(melee_take_step, {1, 2}); // tag 3 to tag 3
    EXPECT_EQ(c8(MELEE_HALL_COUNT, 1), 1);
    EXPECT_EQ(c16(MELEE_HALL_TIMER, 1), 0u);
    // Starting from 4 shows that the count is raised by one and not just set to 1.
    set_c8(MELEE_HALL_COUNT, 1, 4);
    put(1, 6, 3, 2);
    run(melee_take_step, {1, 2});
    EXPECT_EQ(c8(MELEE_HALL_COUNT, 1), 5);
    run(melee_take_step, {1, 2}); // inside room 1
    EXPECT_EQ(c8(MELEE_HALL_COUNT, 1), 5);
    put(1, 20, 3, 2); // room 2 (tag 0) into room 3 (tag 3)
    run(melee_take_step, {1, 2});
    // Coming from a room with tag 0 starts the count afresh, from 5 to 1, and sets the hall timer
    // to 240.
    EXPECT_EQ(c8(MELEE_HALL_COUNT, 1), 1);
    EXPECT_EQ(c16(MELEE_HALL_TIMER, 1), 240u);
    // Three of the four steps changed the room. The step inside room 1 must not count.
    EXPECT_EQ(calls[0xC74C], 3);
    // The hero's room change runs only the guarded-room alarm.
    calls.clear();
    put(0, 6, 3, 2);
    run(melee_take_step, {0, 2});
    EXPECT_EQ(calls[0x85E2], 1);
    EXPECT_EQ(calls[0xC74C], 0);
    EXPECT_EQ(c16(MELEE_HALL_TIMER, 0), 0u);
}

TEST_F(MeleeCharacterMoves, MeetingReachesTwoColumnsAndTwoRows)
{
    put(2, 20, 20, 2, ALERT_CALM);
    put(4, 17, 18, 2, ALERT_CALM);
    // From (18, 18) to character 2 at (20, 20) is two columns and two rows, the furthest that
    // still meets. One column further left the gap is three and nobody is met.
    EXPECT_EQ(run(melee_step_meets_someone, {4, 2}), 1u); // to (18, 18)
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 2), ALERT_CALM);
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 4), ALERT_CALM);
    put(4, 16, 18, 2, ALERT_CALM);
    EXPECT_EQ(run(melee_step_meets_someone, {4, 2}), 0u); // to (17, 18)
    // Whoever meets the hero turns hostile; a hostile one meeting a calm one
    // is calmed.
    put(0, 22, 20);
    EXPECT_EQ(run(melee_step_meets_someone, {0, 6}), 1u);
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 2), ALERT_HOSTILE);
    // The hero goes away again, since meeting him would turn a character hostile and hide the
    // calming.
    put(0, 40, 80);
    put(4, 17, 18, 2, ALERT_CALM);
    run(melee_step_meets_someone, {4, 2});
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 2), ALERT_CALM);
}

TEST_F(MeleeCharacterMoves, DoorIsOpenAboutOneCallInEight)
{
    put(1, 10, 3, 2); // room 1; its right side is room 2's left passage
    set_passage(2, MELEE_ROOM_PASSAGE_LEFT, PASSAGE_DOOR);
    // A fixed seed gives the same draws on each run, so the count of open doors cannot vary from
    // run to run.
    run(melee_seed_random_with, {7});
    int open = 0;
    for (int n = 0; n < 800; ++n) {
        open += run(melee_direction_closed, {1, 2}) == 0 ? 1 : 0;
    }
    // 800 draws of one in eight: 100 expected, beyond 60-140 only by chance
    // of well under one in a million.
    EXPECT_GT(open, 60);
    EXPECT_LT(open, 140);
    set_passage(2, MELEE_ROOM_PASSAGE_LEFT, PASSAGE_OPEN);
    EXPECT_EQ(run(melee_direction_closed, {1, 2}), 0u);
    put(3, 16, 3, 2); // another character in the next room
    EXPECT_EQ(run(melee_direction_closed, {1, 2}), 1u);
    // A room off the grid holds nobody.
    put(1, 38, 2, 0);
    put(3, 40, 40);
    // No wall is reported, so only a supposed occupant of the room ahead could still close the
    // direction.
    stand(0x59C2, [] { return 0; });
    EXPECT_EQ(run(melee_direction_closed, {1, 0}), 0u);
}

TEST_F(MeleeCharacterMoves, SweepFromTheRight)
{
    std::vector<uint16_t> tried;
    uint16_t open_at = 99;
    stand(0x5ACA, [&] {
        tried.push_back(arg(1));
        return arg(1) == open_at ? 0 : 1;
    });
    put(1, 10, 10, 2);
    set_c8(MELEE_TURN_SIDE, 1, 1);
    EXPECT_NE(run(melee_turn_to_open_side, {1}), 0u);
    // Facing 2 with turn side 1, the sweep starts at 2 + 2 = 4 and goes down by 2, wrapping from 0
    // to 6. The fifth try repeats the first, and he is left facing it when nothing is open.
    EXPECT_EQ(tried, (std::vector<uint16_t>{4, 2, 0, 6, 4}));
    EXPECT_EQ(c8(MELEE_FACING, 1), 4);
    tried.clear();
    open_at = 0;
    set_c8(MELEE_FACING, 1, 2);
    EXPECT_EQ(run(melee_turn_to_open_side, {1}), 0u);
    EXPECT_EQ(c8(MELEE_FACING, 1), 0);
    tried.clear();
    // The sweep leaves its last direction in the facing, so the start has to be set again before
    // each run.
    set_c8(MELEE_FACING, 1, 2);
    set_c8(MELEE_TURN_SIDE, 1, 0);
    open_at = 99;
    run(melee_turn_to_open_side, {1});
    EXPECT_EQ(tried, (std::vector<uint16_t>{0, 2, 4, 6, 0}));
}

TEST_F(MeleeCharacterMoves, MustTurnAtColumnThree)
{
    uint16_t blocked = 1;
    // Captured by reference, so each case below changes the answer by assigning the variable.
    stand(0x59C2, [&] { return blocked; });
    const struct {
        uint16_t blocked;
        uint8_t column;
        uint16_t turn;
    } cases[] = {{1, 9, 0}, {1, 10, 1}, {1, 12, 1}, {0, 9, 0}, {0, 10, 1}, {0, 11, 0}};
    for (const auto& c : cases) {
        blocked = c.blocked;
        put(1, c.column, 10, 2);
        EXPECT_EQ(run(melee_walk_must_turn, {1}), c.turn) << c.blocked << " " << int(c.column);
    }
    // Column 11 with a free side gave 0 in the table. The wall in the very next cell now forces
    // the turn.
    wall(cell_of(12, 10));
    put(1, 11, 10, 2);
    blocked = 0;
    EXPECT_EQ(run(melee_walk_must_turn, {1}), 1u);
}

TEST_F(MeleeCharacterMoves, TurnSideFlipsAtMostOncePerTwentyTurnsInAHall)
{
    put(1, 10, 10);
    set_tag(c8(MELEE_ROOM, 1), 2);
    run(melee_seed_random_with, {3});
    std::vector<int> flips;
    uint8_t side = c8(MELEE_TURN_SIDE, 1);
    for (int turn = 0; turn < 400; ++turn) {
        // The test does the counting that a turn would do, as the routine called here only reads
        // the counter and clears it on a flip.
        set_c16(MELEE_BEHAVIOUR_COUNTER, 1, static_cast<uint16_t>(c16(MELEE_BEHAVIOUR_COUNTER, 1) + 1));
        run(melee_maybe_flip_turn_side, {1});
        if (c8(MELEE_TURN_SIDE, 1) != side) {
            side = c8(MELEE_TURN_SIDE, 1);
            flips.push_back(turn);
            EXPECT_EQ(c16(MELEE_BEHAVIOUR_COUNTER, 1), 0u);
        }
    }
    // With fewer than two flips the loop below would compare nothing and the test would pass
    // empty.
    ASSERT_GE(flips.size(), 2u);
    for (size_t k = 1; k < flips.size(); ++k) {
        EXPECT_GE(flips[k] - flips[k - 1], 20);
    }
}

// ---- Doors, walls and floors ---------------------------------------------------

TEST_F(MeleeCharacterMoves, HeroPushesAtADoorUntilHisBumpTimerRunsOut)
{
    put8(MELEE_SOUND_SETTING, 0);
    put(0, 6, 3, 2); // room 0; its right side a door
    // A side shared by two rooms is stored once, as the left passage of the room on the right, so
    // the right side of room 0 is set through room 1.
    set_passage(1, MELEE_ROOM_PASSAGE_LEFT, PASSAGE_DOOR);
    // The step itself has to hit a wall cell: the bump is what leads to the look at the passage.
    wall(cell_of(7, 3));
    run(melee_try_step, {0, 2});
    EXPECT_EQ(c16(MELEE_BUMP_TIMER, 0), 30u);
    EXPECT_EQ(c8(MELEE_BLOCKED_MARK, 0), 1);
    // The timer still stands at 30, so this push must not get him through.
    run(melee_try_step, {0, 2});
    EXPECT_EQ(calls[0x6006], 0);
    set_c16(MELEE_BUMP_TIMER, 0, 0);
    run(melee_try_step, {0, 2});
    EXPECT_EQ(calls[0x6006], 1);
    EXPECT_EQ(sound_args(101), std::vector<uint16_t>{4});
    EXPECT_EQ(c8(MELEE_BLOCKED_MARK, 0), 0);
    // A guard passes on its second bump without waiting.
    calls.clear();
    put(3, 6, 4, 2);
    wall(cell_of(7, 4));
    run(melee_try_step, {3, 2});
    EXPECT_EQ(calls[0x6006], 0);
    run(melee_try_step, {3, 2});
    EXPECT_EQ(calls[0x6006], 1);
}

TEST_F(MeleeCharacterMoves, DiagonalWishSlidesAlongTheWall)
{
    put(0, 20, 20, 0);
    wall(cell_of(21, 19)); // up-right walled, right open
    // The mark of an earlier bump is already set, so this push goes straight to the slide.
    set_c8(MELEE_BLOCKED_MARK, 0, 1);
    run(melee_try_step, {0, 1});
    EXPECT_EQ(c16(MELEE_CELL, 0), cell_of(21, 20));
    EXPECT_EQ(c8(MELEE_FACING, 0), 2);
    // Right and up walled too: nothing happens.
    put(0, 20, 20, 0);
    wall(cell_of(21, 20));
    wall(cell_of(20, 19));
    set_c8(MELEE_BLOCKED_MARK, 0, 1);
    run(melee_try_step, {0, 1});
    EXPECT_EQ(c16(MELEE_CELL, 0), cell_of(20, 20));
    EXPECT_EQ(c8(MELEE_FACING, 0), 0);
    // Pushing backwards turns him round first.
    wall(cell_of(20, 21));
    run(melee_try_step, {0, 4});
    EXPECT_EQ(c8(MELEE_FACING, 0), 4);
}

TEST_F(MeleeCharacterMoves, MapEdgeInBuildingKindTwo)
{
    put8(MELEE_BUILDING_KIND, 2);
    const struct {
        uint8_t column, row, dir;
        // In this building kind the edge lies inside the map: column 3 on the left, 74 on the
        // right. A diagonal reaches it by either axis, as (4, 40) facing 7 is clear while (4, 3)
        // facing 7 is at the edge.
        uint16_t edge;
    } cases[] = {{3, 40, 6, 1}, {4, 40, 6, 0}, {4, 40, 7, 0}, {4, 3, 7, 1}, {74, 40, 3, 1}, {40, 95, 4, 1}};
    for (const auto& c : cases) {
        put(5, c.column, c.row, c.dir);
        EXPECT_EQ(run(melee_at_map_edge, {5, c.dir}), c.edge) << int(c.column) << "," << int(c.row);
    }
    put(5, 3, 40, 6);
    run(melee_try_step, {5, 6});
    EXPECT_EQ(calls[0x8014], 1);
    put(5, 4, 40, 6);
    stand(0x59C2, [] { return 0; });
    run(melee_try_step, {5, 6});
    // Still one call, from the push at column 3. From column 4 he takes an ordinary step onto
    // column 3.
    EXPECT_EQ(calls[0x8014], 1);
    EXPECT_EQ(c16(MELEE_CELL, 5), cell_of(3, 40));
}

class MeleeFloorChange : public MeleeCharacterMoves {
  protected:
    MeleeFloorChange()
    {
        // Stairs: floor 0 up in room 40, floor 1 down in room 40 and up in
        // room 50, floor 2 down in room 50.
        put16(MELEE_STAIRS_UP_ROOM, 40);
        put16(MELEE_STAIRS_UP_ROOM + 2, 50);
        put16(MELEE_STAIRS_DOWN_ROOM + 2, 40);
        put16(MELEE_STAIRS_DOWN_ROOM + 4, 50);
        for (uint16_t offset : {0x3E92, 0x3EC8}) {
            stand(offset, [this, offset] {
                uint8_t floor = get8(MELEE_CURRENT_FLOOR);
                uint16_t table = offset == 0x3E92 ? MELEE_STAIRS_UP_ROOM : MELEE_STAIRS_DOWN_ROOM;
                // Within the stairs room, rows 4 to 6 lead up and rows 0 to 2 lead down. Row 3
                // belongs to neither, so an arrival there ends the chain of stairs.
                uint8_t rr = c8(MELEE_ROW, 0) % 7;
                bool at = c8(MELEE_ROOM, 0) == get16(static_cast<uint16_t>(table + 2 * floor)) &&
                          (offset == 0x3E92 ? rr >= 4 : rr <= 2);
                return at ? 1 : 0;
            });
        }
        // The row depends on the floor, so a new placing differs from a restored one, and the call
        // count tells the two apart.
        stand(0x45CA, [this] {
            for (uint8_t k = 1; k < 7; ++k) {
                put(k, static_cast<uint8_t>(10 * k), static_cast<uint8_t>(10 + get8(MELEE_CURRENT_FLOOR)));
            }
            return 0;
        });
        stand(0xC7A8);
        put8(MELEE_MISSION_KIND, 1);
        brawl_mission_entry_b(1, 1);
    }
    void brawl_mission_entry_b(uint8_t mission, uint8_t value)
    {
        put8(static_cast<uint16_t>(MELEE_MISSION_TABLE_B + mission), value);
    }
};

TEST_F(MeleeFloorChange, UpAndStraightBackDownInOneTurn)
{
    // Room 40 (room row 3, column 7): row 4 within it is row 25.
    put(0, 52, 25, 0);
    put8(MELEE_BUILDING_KIND, 1);
    run(melee_take_stairs, {0});
    // Up: the first arrival's centre cell is row 24 (row 3 within): no
    // way back.
    EXPECT_EQ(get8(MELEE_CURRENT_FLOOR), 1);
    EXPECT_EQ(c16(MELEE_CELL, 0), cell_of(52, 24));
    EXPECT_EQ(get8(MELEE_FLOOR_RETURN_FLAG), 1);
    EXPECT_EQ(calls[0x45CA], 1);
    // Back down to floor 0 by the cell he left it from plus his step.
    put(0, 52, 23, 0);
    put8(MELEE_ROOM, 40);
    run(melee_take_stairs, {0});
    EXPECT_EQ(get8(MELEE_CURRENT_FLOOR), 0);
    // He left by row 25 and faces up, so he comes back one row higher, on row 24, in neither zone.
    EXPECT_EQ(c16(MELEE_CELL, 0), static_cast<uint16_t>(cell_of(52, 25) - 77));
    EXPECT_EQ(calls[0x45CA], 1); // restored, not placed anew
    EXPECT_EQ(calls[0x4CA6], 2);
    // A later visit one step short of the zone climbs and comes straight
    // back down in one turn.
    put(0, 52, 26, 4);
    put8(MELEE_FLOOR_RETURN_FLAG + 1, 1);
    // Floor 1 counts as visited, with its return cell on row 21. Facing down adds a row, so he
    // arrives on row 22, row 1 within the room, which is in the zone leading down. He returns to
    // floor 0 by row 26 plus his step, row 27.
    put16(MELEE_FLOOR_RETURN_CELL + 2, cell_of(52, 21));
    run(melee_take_stairs, {0});
    EXPECT_EQ(get8(MELEE_CURRENT_FLOOR), 0);
    EXPECT_EQ(c16(MELEE_CELL, 0), cell_of(52, 26) + 77);
}

TEST_F(MeleeFloorChange, TargetMissionEndsAtTheStairsUnbuilt)
{
    // With a zero entry the floor number still goes up, but nothing of the new floor is laid out
    // and no one is placed.
    brawl_mission_entry_b(1, 0);
    put(0, 52, 25, 0);
    run(melee_take_stairs, {0});
    EXPECT_EQ(get8(MELEE_CURRENT_FLOOR), 1);
    EXPECT_EQ(calls[0xC7A8], 0);
    EXPECT_EQ(calls[0x4CA6], 0);
    EXPECT_EQ(reported(0xA864), 1);
    EXPECT_EQ(reported(0x05BA), 1);
}

TEST_F(MeleeFloorChange, SixCharactersSavedAndRestoredPerFloor)
{
    for (uint8_t floor = 0; floor < 3; ++floor) {
        put8(MELEE_CURRENT_FLOOR, floor);
        for (uint8_t k = 1; k < 7; ++k) {
            // Cell, facing, alert and mode vary by character, and cell and wounds by floor, so a
            // mixed-up record shows in the checks below.
            put(k, static_cast<uint8_t>(5 * k + floor), static_cast<uint8_t>(30 + floor), k & 7,
                static_cast<uint8_t>(1 + k % 3));
            set_c8(MELEE_MODE, k, static_cast<uint8_t>(k % 5));
            set_c8(MELEE_WOUNDS, k, floor);
            set_c8(MELEE_CHARACTER_LEVEL, k, k);
        }
        set_c8(MELEE_ACTIVE, 6, floor == 1 ? 0 : 1);
        run(melee_save_floor);
        for (uint8_t k = 1; k < 7; ++k) {
            // Each floor has seven word entries, the hero's included: floor 2, character 3 is
            // entry 17, at offset 34.
            EXPECT_EQ(get16(static_cast<uint16_t>(MELEE_SAVED_CELL + 2 * (7 * floor + k))),
                      cell_of(static_cast<uint8_t>(5 * k + floor), static_cast<uint8_t>(30 + floor)));
        }
    }
    // Another order than the saving one, so that a restore leaning on the last saved floor would
    // fail.
    for (uint8_t floor : {2, 0, 1}) {
        put8(MELEE_CURRENT_FLOOR, floor);
        for (uint8_t k = 1; k < 7; ++k) {
            // Every field is spoilt first, so a right value afterwards can only come from the
            // restore.
            put(k, 70, 90, 7, ALERT_GONE);
            set_c8(MELEE_SUB_STEP, k, 3);
            set_c8(MELEE_FIGHT_AUX, k, 1);
            set_c8(MELEE_FIGHT_STATE, k, 9);
            set_c8(MELEE_FACES_HERO, k, 1);
            set_c8(MELEE_PENDING_FLAG, k, 1);
            set_c8(MELEE_ACTION_PHASE, k, 3);
        }
        run(melee_restore_floor);
        for (uint8_t k = 1; k < 7; ++k) {
            bool active = !(k == 6 && floor == 1);
            EXPECT_EQ(c8(MELEE_ACTIVE, k), active ? 1 : 0);
            if (!active) {
                // For an inactive character the restore stops at the active flag: the spoilt
                // sub-step of 3 stays as it was.
                EXPECT_EQ(c8(MELEE_SUB_STEP, k), 3);
                continue;
            }
            EXPECT_EQ(c16(MELEE_CELL, k),
                      cell_of(static_cast<uint8_t>(5 * k + floor), static_cast<uint8_t>(30 + floor)));
            EXPECT_EQ(c8(MELEE_COLUMN, k), 5 * k + floor);
            EXPECT_EQ(c8(MELEE_FACING, k), k & 7);
            EXPECT_EQ(c8(MELEE_ALERT_STATE, k), 1 + k % 3);
            EXPECT_EQ(c8(MELEE_MODE, k), k % 5);
            EXPECT_EQ(c8(MELEE_WOUNDS, k), floor);
            // A restored character starts idle.
            for (uint16_t table : {MELEE_SUB_STEP, MELEE_FIGHT_AUX, MELEE_FIGHT_STATE, MELEE_FACES_HERO,
                                   MELEE_PENDING_FLAG, MELEE_ACTION_PHASE}) {
                EXPECT_EQ(c8(table, k), 0) << table;
            }
        }
    }
}

} // namespace
