// Movement, morale and rout, the movement states, the nearest enemy and
// the figure pass, each on a few units written straight into the table.
#include <gtest/gtest.h>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "host/cheats.h"
#include "tests/game/battle/battle_rig.h"

namespace {

// Runs single battle routines on a few hand-written 64-byte unit records and reads the results
// back out of game memory. A test writes the records, calls a routine with the address of one, and
// checks the record or the answer in ax. Positions are in sixteenths of a pixel, angles in
// 65536ths of a turn with 0 along +x, and bit 8 of the kind marks the enemy. The derived fixtures
// add what their subject needs: scaled sines for the movement states, a wheeling pair, a
// three-step morale pass and a readable figure list.
class BattleMovement : public BattleRig {
  protected:
    static uint16_t unit(uint16_t number) { return static_cast<uint16_t>(BATTLE_UNITS + 64 * number); }
    uint16_t w(uint16_t number, uint16_t field) { return get16(static_cast<uint16_t>(unit(number) + field)); }
    int16_t ws(uint16_t number, uint16_t field) { return static_cast<int16_t>(w(number, field)); }
    // write_unit zeroes the words it is not given, so a field set on its own has to be set after
    // it.
    void set(uint16_t number, uint16_t field, uint16_t value)
    {
        put16(static_cast<uint16_t>(unit(number) + field), value);
    }
    // The answer is left in ax, which the next call may overwrite, so it is handed back at once.
    uint16_t answer(void (*routine)(), std::initializer_list<uint16_t> args)
    {
        call(routine, args);
        return cpu.ax;
    }
};

TEST_F(BattleMovement, StepsTurnsAndTheirLimits)
{
    put16(BATTLE_UNIT_COUNT, 1);
    // With speed 32 the first case has only 5 left and lands on the target; the routed one adds 32
    // * 3 / 2 = 48. Both angles are under the turn rate of 1024, so the turn is finished in one
    // call and only the step after it differs.
    const struct {
        uint16_t state, target_x, target_angle;
        uint16_t x, facing;
    } cases[] = {
        {5, 1005, 0, 1005, 0},     // 5 sub-pixels short: exactly 5
        {11, 3000, 0, 1048, 0},    // routed: 3/2 of the step
        {5, 3000, 728, 1000, 728}, // 4 degrees off: turns only
        {5, 3000, 364, 1032, 364}, // 2 degrees off: turns and steps
    };
    for (const auto& c : cases) {
        write_unit(1, {.state = c.state,
                       .kind = 1,
                       .men = 6,
                       .facing = 0,
                       .x = 1000,
                       .y = 1600,
                       .target_x = c.target_x,
                       .target_y = 1600,
                       .target_angle = c.target_angle,
                       .speed = 32,
                       .turn_rate = 1024});
        EXPECT_EQ(answer(battle_turn_and_move, {unit(1)}), 1);
        EXPECT_EQ(w(1, UNIT_X), c.x) << c.state << " " << c.target_angle;
        EXPECT_EQ(w(1, UNIT_FACING), c.facing) << c.state << " " << c.target_angle;
    }
}

TEST_F(BattleMovement, EnemiesBlockAndFriendsAreSteppedAround)
{
    put16(BATTLE_UNIT_COUNT, 2);
    // An enemy ahead: blocked, no sidestep.
    write_unit(1, {.state = 5, .kind = 1, .men = 6, .x = 1000, .y = 1600});
    // The centres are 161 apart, just clear of each other; a step of 16 would leave 145, an
    // overlap.
    write_unit(2, {.state = 5, .kind = 9, .men = 6, .x = 1161, .y = 1600});
    EXPECT_EQ(answer(battle_move_unit, {unit(1), 16, 0, 0}), 0);
    EXPECT_EQ(w(1, UNIT_X), 1000);
    EXPECT_EQ(w(1, UNIT_Y), 1600);
    EXPECT_EQ(answer(battle_move_unit, {unit(1), 0, 0, 0}), 0) << "nothing to do";

    // A point unit meeting a friend straight on (+22 = 0) steps to
    // facing + 18204.
    write_unit(1, {.state = 5, .kind = 1, .men = 0, .x = 919, .y = 1679});
    write_unit(2, {.state = 2, .kind = 1, .men = 6, .x = 1000, .y = 1600});
    // The expected step comes from the game's own scaled cosine and sine, so its rounding is the
    // same. 18204 is 100 degrees: the sidestep goes slightly backwards, about -3 in x and +16 in
    // y.
    call(battle_scaled_cosine, {16, 18204});
    uint16_t sx = cpu.ax;
    call(battle_scaled_sine, {16, 18204});
    uint16_t sy = cpu.ax;
    // The step of 1 would put the point at (920, 1679), 80 and 79 from the friend's centre and so
    // on its outline. The sidestep is 16 long all the same.
    EXPECT_EQ(answer(battle_move_unit, {unit(1), 1, 0, 0}), 1);
    EXPECT_EQ(w(1, UNIT_CONTACT_V), 0);
    EXPECT_EQ(w(1, UNIT_X), static_cast<uint16_t>(919 + sx));
    EXPECT_EQ(w(1, UNIT_Y), static_cast<uint16_t>(1679 + sy));

    // Friendly shooters are passed through and marked.
    write_unit(1, {.state = 5, .kind = 1, .men = 6, .x = 1000, .y = 1600});
    write_unit(2, {.state = 5, .kind = 3, .men = 8, .x = 1161, .y = 1600});
    EXPECT_EQ(answer(battle_move_unit, {unit(1), 16, 0, 0}), 1);
    EXPECT_EQ(w(2, UNIT_PASSED_THROUGH), 1);
}

TEST_F(BattleMovement, TheFartherOfTwoChargingFriendsStops)
{
    put16(BATTLE_UNIT_COUNT, 3);
    write_unit(3, {.state = 13, .kind = 9, .men = 6, .x = 3000, .y = 1600});
    const struct {
        uint16_t friend_x;
        uint16_t yields;
    } cases[] = {{1500, 1}, {1000, 0}, {900, 0}};
    // The target stands at 3000. A friend at 1500 is nearer to it, so unit 1 yields; one at 1000
    // is 100 aside and thus slightly farther off, about 2002 against 2000, and unit 1 goes on.
    for (const auto& c : cases) {
        write_unit(1, {.state = 12, .kind = 1, .men = 6, .x = 1000, .y = 1600, .target_unit = 3});
        write_unit(2, {.state = 12, .kind = 1, .men = 6, .x = c.friend_x, .y = 1700, .target_unit = 3});
        EXPECT_EQ(answer(battle_yields_to_friend, {unit(1), unit(2)}), c.yields) << c.friend_x;
    }
    set(2, UNIT_TARGET_UNIT, 1);
    EXPECT_EQ(answer(battle_yields_to_friend, {unit(1), unit(2)}), 0) << "another target";
}

TEST_F(BattleMovement, TheGroupPaceIsTheSlowestAdvancingUnit)
{
    put16(BATTLE_UNIT_COUNT, 3);
    write_unit(1, {.state = 5, .speed = 8});
    write_unit(2, {.state = 4, .speed = 0});
    write_unit(3, {.state = 1, .speed = 16});
    call(battle_update_group_pace, {});
    // No unit counts here: states 5 and 1 are passed over, and so is speed 0 in state 4. The pace
    // is then neither 0 nor one of the speeds.
    EXPECT_EQ(get16(BATTLE_GROUP_PACE), 1584);
    write_unit(2, {.state = 4, .kind = 0, .speed = 32});
    write_unit(3, {.state = 4, .kind = 10, .speed = 16});
    call(battle_update_group_pace, {});
    // Both units in state 4 count, whichever side they are on, and the lower speed wins. Unit 1 is
    // slower still at 8 but stays out in state 5.
    EXPECT_EQ(get16(BATTLE_GROUP_PACE), 16);
}

TEST_F(BattleMovement, OffCourseWithTheTargetBehind)
{
    const struct {
        uint16_t state, target_angle, target_x;
        uint16_t off;
    } cases[] = {{5, 0, 500, 1}, {5, 0, 1500, 0}, {5, 0, 1000, 0}, {4, 0, 500, 0}, {5, 0x8000, 500, 0}};
    // Each case after the first changes one thing and is on course. In the last, the target angle
    // is 0x8000, so the same target at 500 lies ahead of where the unit is to face.
    for (const auto& c : cases) {
        write_unit(1, {.state = c.state,
                       .facing = 0,
                       .x = 1000,
                       .y = 1600,
                       .target_x = c.target_x,
                       .target_y = 1600,
                       .target_angle = c.target_angle});
        EXPECT_EQ(answer(battle_off_course, {unit(1)}), c.off) << c.state << " " << c.target_x;
    }
}

TEST_F(BattleMovement, ATurnBlockedByAFriendBecomesAQuarterStep)
{
    put16(BATTLE_UNIT_COUNT, 3);
    // The turn swings unit 1's corner into the unit beside it; the step
    // toward the target behind does not. Friend 3 below bars the sidestep.
    for (uint16_t side : {uint16_t{0}, uint16_t{8}}) {
        // The records are written anew for each side because the call moves unit 1. Side 8 sets
        // unit 2's enemy bit and changes nothing else.
        write_unit(1, {.state = 5,
                       .kind = 1,
                       .men = 6,
                       .facing = 0,
                       .x = 1000,
                       .y = 1600,
                       .target_x = 500,
                       .target_y = 1600,
                       .target_angle = 0x2000,
                       .speed = 32,
                       .turn_rate = 1024});
        write_unit(2, {.state = 5, .kind = static_cast<uint16_t>(1 | side), .men = 6, .x = 1164, .y = 1600});
        write_unit(3, {.state = 2, .kind = 1, .men = 6, .x = 1000, .y = 1770});
        // The target angle is 45 degrees off, so a free unit would only turn. With the turn
        // stopped by a friend it goes 32 / 4 = 8 toward x = 500 instead.
        uint16_t moved = answer(battle_turn_and_move, {unit(1)});
        if (side == 0) {
            EXPECT_EQ(moved, 1);
            EXPECT_EQ(w(1, UNIT_X), 1000 - 8) << "a quarter of the step";
            EXPECT_EQ(w(1, UNIT_FACING), 0) << "without the turn";
        } else {
            EXPECT_EQ(moved, 0) << "an enemy allows no quarter step";
            EXPECT_EQ(w(1, UNIT_X), 1000);
            EXPECT_EQ(w(1, UNIT_CONTACT_UNIT), 2);
        }
    }
}

// The host's faster_troops boosts a player's unit once between two figure
// passes, which set the speed afresh from the ground.
TEST_F(BattleMovement, FasterTroopsBoostOncePerFigurePass)
{
    // The flags and the hook outlive the test, so they are put back at the end. The checks are
    // EXPECTs, which do not leave the test early, so the clean-up is reached.
    host_cheats_reset();
    cheat_flags.faster_troops = 2;
    runtime_hooks.battle_override_hook = battle_cheat_hook;
    put16(BATTLE_UNIT_COUNT, 1);
    write_unit(1, {.state = 5,
                   .kind = 1,
                   .men = 6,
                   .facing = 0,
                   .x = 1000,
                   .y = 1600,
                   .target_x = 4000,
                   .target_y = 1600,
                   .speed = 32,
                   .turn_rate = 1024});
    // The 0 stands for a figure pass, not a position. Each move adds 64; a boost repeated on the
    // second move would make the speed 128 and x 1192 instead of 1128. Only after the pass has put
    // the speed back to 32 is it doubled again.
    const uint16_t after[] = {1064, 1128, 0, 1192};
    for (uint16_t x : after) {
        if (x == 0) {
            call(battle_unit_figure_pass, {unit(1)});
            EXPECT_EQ(w(1, UNIT_SPEED), 32);
            continue;
        }
        call(battle_turn_and_move, {unit(1)});
        EXPECT_EQ(w(1, UNIT_X), x);
        EXPECT_EQ(w(1, UNIT_SPEED), 64);
        EXPECT_EQ(w(1, UNIT_TURN_RATE), 2048);
    }
    runtime_hooks.battle_override_hook = nullptr;
    host_cheats_reset();
}

class BattleStates : public BattleMovement {
  protected:
    // Expected positions are built from the game's scaled values, since a step worked out in
    // floating point could differ by one from the rounded words.
    uint16_t cosine(uint16_t length, uint16_t angle) { return answer(battle_scaled_cosine, {length, angle}); }
    uint16_t sine(uint16_t length, uint16_t angle) { return answer(battle_scaled_sine, {length, angle}); }
};

TEST_F(BattleStates, AnAdvancingUnitTakesItsWaypointInTheSameTick)
{
    put16(BATTLE_UNIT_COUNT, 1);
    put16(BATTLE_GROUP_PACE, 32);
    // The unit already stands on its target, with a waypoint 500 further on. State 4 makes that
    // the new target and steps in the same call, 1000 + 32; state 5 stays where it is.
    for (uint16_t state : {uint16_t{4}, uint16_t{5}}) {
        write_unit(1, {.state = state,
                       .kind = 1,
                       .men = 6,
                       .x = 1000,
                       .y = 1600,
                       .target_x = 1000,
                       .target_y = 1600,
                       .speed = 32,
                       .turn_rate = 1024,
                       .loss_threshold = 6});
        set(1, UNIT_WAYPOINT_X, 1500);
        set(1, UNIT_WAYPOINT_Y, 1600);
        if (state == 4) {
            // 0x2974 is the entry for state 4 in the handler table. The lambda captures nothing,
            // so it can be passed as a plain function.
            call([] { battle_dispatch(0x2974); }, {unit(1)});
        } else {
            call(battle_state_move, {unit(1)});
        }
        if (state == 4) {
            EXPECT_EQ(w(1, UNIT_TARGET_X), 1500);
            EXPECT_EQ(w(1, UNIT_X), 1032) << "on at the group pace";
            EXPECT_EQ(w(1, UNIT_STATE), 4);
        } else {
            EXPECT_EQ(w(1, UNIT_TARGET_X), 1000) << "the waypoint is state 4's alone";
            EXPECT_EQ(w(1, UNIT_X), 1000);
        }
    }
}

TEST_F(BattleStates, AMissileHaltsOnItsTargetsPixelAndAKindSixAfterOneStep)
{
    // The handlers take a record by address, so they run a missile's record even with a count of
    // 0.
    put16(BATTLE_UNIT_COUNT, 0);
    // 15/16 pixel short on both axes, on the same pixel: no final step.
    write_unit(1, {.state = 6,
                   .kind = 5,
                   .men = 1,
                   .x = 1600,
                   .y = 1600,
                   .target_x = 1615,
                   .target_y = 1615,
                   .target_unit = 3,
                   .speed = 64,
                   .missile_record = 0xFFFF});
    // 1600 / 16 and 1615 / 16 both give pixel 100. Arrival goes by whole pixels, so the remaining
    // 15 are not covered.
    call(battle_state_direct_move, {unit(1)});
    EXPECT_EQ(w(1, UNIT_STATE), UNIT_HALTED);
    EXPECT_EQ(w(1, UNIT_X), 1600);
    EXPECT_EQ(w(1, UNIT_TARGET_UNIT), 3);
    write_unit(2, {.state = 6,
                   .kind = 6,
                   .men = 1,
                   .x = 1000,
                   .y = 1600,
                   .target_x = 3000,
                   .target_y = 1600,
                   .speed = 64,
                   .missile_record = 0xFFFF});
    call(battle_state_direct_move, {unit(2)});
    EXPECT_EQ(w(2, UNIT_STATE), 6);
    EXPECT_EQ(w(2, UNIT_X), 1064);
    call(battle_state_direct_move, {unit(2)});
    EXPECT_EQ(w(2, UNIT_STATE), UNIT_HALTED) << "wherever it is";
    EXPECT_EQ(w(2, UNIT_X), 1064);
}

// Unit 1 (the player's, facing 0, rate 10 degrees) wheels about its
// contact point (80, 0) toward unit 2, which faces 85 degrees.
class BattleWheel : public BattleStates {
  protected:
    // 85 degrees at 65536 to the turn, about 85 * 182.04.
    static constexpr uint16_t EIGHTY_FIVE = 15474;
    // Puts unit 1 back to its start on each call. Records 2 to 4 are inside the count but are not
    // touched, so they keep what the same test wrote earlier.
    void wheeler(uint16_t x = 1000)
    {
        put16(BATTLE_UNIT_COUNT, 4);
        write_unit(1, {.state = 2,
                       .kind = 1,
                       .men = 6,
                       .facing = 0,
                       .x = x,
                       .y = 1600,
                       .contact_unit = 2,
                       .turn_rate = BATTLE_ANGLE_10});
        set(1, UNIT_CONTACT_U, 80);
    }
};

TEST_F(BattleWheel, EightyFiveDegreesApartTurnsByMinusFive)
{
    wheeler();
    write_unit(2, {.state = 2, .kind = 9, .men = 6, .facing = EIGHTY_FIVE, .x = 4000, .y = 1600});
    call(battle_state_wheel, {unit(1)});
    // The two stand square when their facings agree modulo 90 degrees. 85 is 5 short of 90, so the
    // unit turns back by 5 * 182 = 910 instead of on by 85; the rate of 10 degrees does not cut
    // this short.
    const uint16_t turn = static_cast<uint16_t>(-910);
    EXPECT_EQ(w(1, UNIT_FACING), turn);
    // The move keeps the contact point, then 11 one-pixel steps close up
    // while no contact is found.
    uint16_t dx = static_cast<uint16_t>(cosine(static_cast<uint16_t>(-80), turn) + 80);
    // Turning about the contact point puts the centre 80 behind it along the new facing. The point
    // lies at (80, 0) from the old centre, so x gets the +80 and y nothing.
    uint16_t dy = sine(static_cast<uint16_t>(-80), turn);
    // Each of the 11 steps is rounded by itself, so the sum is 11 times one rounded step, not one
    // step of 176.
    EXPECT_EQ(w(1, UNIT_X), static_cast<uint16_t>(1000 + dx + 11 * cosine(16, turn)));
    EXPECT_EQ(w(1, UNIT_Y), static_cast<uint16_t>(1600 + dy + 11 * sine(16, turn)));
    EXPECT_EQ(w(1, UNIT_CONTACT_UNIT), 0);
}

TEST_F(BattleWheel, TheCloseUpStopsAtTheContact)
{
    wheeler();
    write_unit(2, {.state = 2, .kind = 9, .men = 6, .facing = EIGHTY_FIVE, .x = 1300, .y = 1600});
    call(battle_state_wheel, {unit(1)});
    EXPECT_EQ(w(1, UNIT_FACING), static_cast<uint16_t>(-910));
    EXPECT_EQ(w(1, UNIT_CONTACT_UNIT), 2);
    // A full run would add about 11 * 15 = 165 even if each step rounded down, so an x below 1160
    // shows that it was cut short.
    EXPECT_LT(w(1, UNIT_X), 1000 + 10 * 16) << "stopped short of 11 steps";
    EXPECT_GT(w(1, UNIT_X), 1000 + 16);
}

TEST_F(BattleWheel, ElevenBlockedAttemptsOrOneFailedStepBack)
{
    // Unit 3 lies where the turn swings the back corner: every attempt is
    // blocked and followed by a quarter pixel back.
    wheeler();
    write_unit(2, {.state = 2, .kind = 9, .men = 6, .facing = EIGHTY_FIVE, .x = 4000, .y = 1600});
    // Unit 1's edge is at y = 1680 and this unit's begins at 1685. Turning by -5 degrees swings
    // the back corner, 160 behind the contact point, about 14 toward larger y and so into it.
    write_unit(3, {.state = 2, .kind = 9, .men = 6, .x = 920, .y = 1765});
    call(battle_state_wheel, {unit(1)});
    EXPECT_EQ(w(1, UNIT_FACING), 0);
    // A quarter pixel is 4, so eleven steps back make 44.
    EXPECT_EQ(w(1, UNIT_X), 1000 - 11 * 4);
    EXPECT_EQ(w(1, UNIT_Y), 1600);
    // Unit 4 just behind: the first step back fails and ends the wheel.
    wheeler();
    write_unit(2, {.state = 2, .kind = 9, .men = 6, .facing = EIGHTY_FIVE, .x = 4000, .y = 1600});
    write_unit(3, {.state = 2, .kind = 9, .men = 6, .x = 920, .y = 1765});
    // This unit is 162 behind: a step back of 4 would leave 158, under the 160 at which the
    // outlines meet.
    write_unit(4, {.state = 2, .kind = 9, .men = 6, .x = 838, .y = 1600});
    call(battle_state_wheel, {unit(1)});
    EXPECT_EQ(w(1, UNIT_FACING), 0);
    EXPECT_EQ(w(1, UNIT_X), 1000);
}

TEST_F(BattleWheel, AFriendAsContactIsSteppedInto)
{
    put16(BATTLE_UNIT_COUNT, 3);
    write_unit(1, {.state = 2, .kind = 1, .men = 6, .x = 1000, .y = 1600, .contact_unit = 2});
    write_unit(2, {.state = 5, .kind = 1, .men = 6, .facing = 0x3000, .x = 4000, .y = 1600});
    // The friend faces 67.5 degrees, far from square, yet there is no wheel: the unit goes one
    // pixel straight on.
    EXPECT_EQ(answer(battle_align_to_contact, {unit(1)}), 1);
    EXPECT_EQ(w(1, UNIT_X), 1016);
    EXPECT_EQ(w(1, UNIT_FACING), 0);
    // An enemy right ahead blocks the step: the step's 0.
    write_unit(1, {.state = 2, .kind = 1, .men = 6, .x = 1000, .y = 1600, .contact_unit = 2});
    write_unit(3, {.state = 2, .kind = 9, .men = 6, .x = 1161, .y = 1600});
    // The friend is still the contact; the enemy in the way is a third unit, so the 0 comes from
    // the step.
    EXPECT_EQ(answer(battle_align_to_contact, {unit(1)}), 0);
    EXPECT_EQ(w(1, UNIT_X), 1000);
}

TEST_F(BattleWheel, OnlyThePlayersUnitWheels)
{
    put16(BATTLE_UNIT_COUNT, 2);
    // This is 210 degrees, 30 off modulo 90 and past the limit of 10 from either unit's view. Both
    // get the same rate and contact distance, so the side is what holds unit 2 back.
    const uint16_t skew = 0x8000 + 5461;
    for (uint16_t number : {uint16_t{1}, uint16_t{2}}) {
        write_unit(1, {.state = 2,
                       .kind = 1,
                       .men = 6,
                       .x = 1000,
                       .y = 1600,
                       .contact_unit = 2,
                       .turn_rate = BATTLE_ANGLE_10});
        write_unit(2, {.state = 2,
                       .kind = 9,
                       .men = 6,
                       .facing = skew,
                       .x = 3000,
                       .y = 1600,
                       .contact_unit = 1,
                       .turn_rate = BATTLE_ANGLE_10});
        set(1, UNIT_CONTACT_U, 80);
        set(2, UNIT_CONTACT_U, 80);
        uint16_t before = w(number, UNIT_FACING);
        uint16_t wheeled = answer(battle_align_to_contact, {unit(number)});
        EXPECT_EQ(wheeled, number == 1 ? 1 : 0) << number;
        EXPECT_EQ(w(number, UNIT_FACING) != before, number == 1) << number;
    }
    // A contact less than a pixel ahead, or facings within 10 degrees
    // modulo 90: no wheel.
    write_unit(1, {.state = 2, .kind = 1, .men = 6, .x = 1000, .y = 1600, .contact_unit = 2});
    set(1, UNIT_CONTACT_U, 15);
    EXPECT_EQ(answer(battle_align_to_contact, {unit(1)}), 0);
    set(1, UNIT_CONTACT_U, 80);
    set(2, UNIT_FACING, 0x4000 + BATTLE_ANGLE_10);
    // Exactly 10 degrees past the quarter turn still counts as within the limit.
    EXPECT_EQ(answer(battle_align_to_contact, {unit(1)}), 0);
    EXPECT_EQ(w(1, UNIT_FACING), 0);
}

// reset, adjust and rout for every unit, as one pass runs them.
class BattleMorale : public BattleMovement {
  protected:
    // Each routine goes over all units before the next one starts. The reset sets the morale to
    // the fighting value, the second routine adjusts it and the third judges the result: 64 less
    // 30 for backing away is judged as 34.
    void pass(uint16_t n)
    {
        auto reset = [] { battle_dispatch(0x2338); };
        for (uint16_t i = 1; i <= n; ++i) {
            call(reset, {unit(i)});
        }
        for (uint16_t i = 1; i <= n; ++i) {
            call(battle_adjust_morale, {unit(i)});
        }
        for (uint16_t i = 1; i <= n; ++i) {
            call(battle_check_rout, {unit(i)});
        }
    }
};

TEST_F(BattleMorale, AHorsemanAtAnArchersBackRoutsIt)
{
    put16(BATTLE_UNIT_COUNT, 2);
    write_unit(1, {.state = 13,
                   .kind = 2,
                   .men = 100,
                   .facing = 0,
                   .x = 1000,
                   .y = 1600,
                   .target_unit = 2,
                   .fighting_value = 72});
    write_unit(2, {.state = 2,
                   .kind = 11,
                   .men = 40,
                   .facing = 0,
                   .x = 1400,
                   .y = 1600,
                   .target_unit = 1,
                   .fighting_value = 64});
    // Both units face 0 and unit 1 is 400 to the left, so it stands at its foe's back. The foe
    // falls by 70, from 64 to -6, and routs; unit 1 gains 20 because 100 men are at least twice
    // 40.
    pass(2);
    EXPECT_EQ(ws(2, UNIT_MORALE), -6);
    EXPECT_EQ(w(2, UNIT_STATE), UNIT_ROUTED);
    EXPECT_EQ(w(2, UNIT_FACING), 0);
    EXPECT_EQ(w(2, UNIT_X), 1416) << "one step";
    EXPECT_EQ(ws(1, UNIT_MORALE), 72 + 20) << "twice the foe's men; the halted foe adds nothing";
    EXPECT_EQ(w(1, UNIT_STATE), 13);
}

// Exactly twice the foe's men is enough for the unit's +20; one man
// fewer is not, and the foe's morale stays either way.
TEST_F(BattleMorale, TwiceTheFoesMenExactlyRaisesTheUnitsMorale)
{
    put16(BATTLE_UNIT_COUNT, 2);
    // The foe has 20 men, so 40 is the exact double and gives 64 + 20 = 84. The two face each
    // other, which keeps an attack from behind out of the sum.
    for (uint16_t men : {40, 39}) {
        write_unit(1, {.state = 13,
                       .kind = 1,
                       .men = men,
                       .facing = 0,
                       .x = 1000,
                       .y = 1600,
                       .target_unit = 2,
                       .fighting_value = 64});
        write_unit(2, {.state = 13,
                       .kind = 9,
                       .men = 20,
                       .facing = 0x8000,
                       .x = 1400,
                       .y = 1600,
                       .target_unit = 1,
                       .fighting_value = 64});
        pass(2);
        EXPECT_EQ(ws(1, UNIT_MORALE), men == 40 ? 84 : 64) << men;
        EXPECT_EQ(ws(2, UNIT_MORALE), 64) << men;
    }
}

TEST_F(BattleMorale, BackingAwayCostsThirtyAndNeverRouts)
{
    put16(BATTLE_UNIT_COUNT, 2);
    write_unit(
        1, {.state = 10, .kind = 1, .men = 6, .x = 1000, .y = 1600, .target_unit = 2, .fighting_value = 64});
    write_unit(2, {.state = 13,
                   .kind = 9,
                   .men = 6,
                   .facing = 0x8000,
                   .x = 3000,
                   .y = 1600,
                   .target_unit = 1,
                   .fighting_value = 64});
    // The men are equal, so no bonus enters: 64 - 30 = 34.
    pass(2);
    EXPECT_EQ(ws(1, UNIT_MORALE), 34);
    EXPECT_EQ(w(1, UNIT_STATE), 10);
}

TEST_F(BattleMorale, ABlockedRoutLosesAManAStep)
{
    put16(BATTLE_UNIT_COUNT, 3);
    write_unit(1, {.state = 13, .kind = 1, .men = 6, .x = 700, .y = 1600, .target_unit = 2});
    // Morale 0xFFFF is -1, enough to rout while the foe at 700 is in state 13. Unit 3 stands 161
    // ahead, in the way of the flight, so the steps fail.
    write_unit(2,
               {.state = 2, .kind = 11, .men = 3, .x = 1000, .y = 1600, .target_unit = 1, .morale = 0xFFFF});
    write_unit(3, {.state = 2, .kind = 1, .men = 6, .x = 1161, .y = 1600});
    // One call uses up all three men. With the last one gone the record is cleared, which is why x
    // reads 0 and not 1000.
    call(battle_check_rout, {unit(2)});
    EXPECT_EQ(w(2, UNIT_STATE), 0);
    EXPECT_EQ(w(2, UNIT_MEN), 0);
    EXPECT_EQ(w(2, UNIT_X), 0);
}

TEST_F(BattleMorale, ARoutedUnitRalliesOnlyClearOfItsFoe)
{
    put16(BATTLE_UNIT_COUNT, 2);
    const struct {
        uint16_t foe_x, foe_target, contact;
        uint16_t state;
    } cases[] = {{1900, 0, 0, 2}, {1800, 0, 0, 11}, {1900, 1, 0, 11}, {1900, 0, 2, 11}};
    // The first case alone meets all the conditions: the foe is 900 away, has another target and
    // is not in contact. Each of the others breaks one; at 800 the foe is still too near.
    for (const auto& c : cases) {
        write_unit(1, {.state = 11,
                       .kind = 1,
                       .men = 6,
                       .x = 1000,
                       .y = 1600,
                       .contact_unit = c.contact,
                       .target_unit = 2,
                       .morale = 10});
        write_unit(2,
                   {.state = 13, .kind = 9, .men = 6, .x = c.foe_x, .y = 1600, .target_unit = c.foe_target});
        call(battle_check_rout, {unit(1)});
        EXPECT_EQ(w(1, UNIT_STATE), c.state) << c.foe_x << " " << c.foe_target << " " << c.contact;
    }
}

TEST_F(BattleMorale, TheHaltKeepsARoutedUnitOffTheField)
{
    const struct {
        uint16_t state, x, y;
        uint16_t after;
    } cases[] = {{11, 5120, 1600, 2}, {11, 5121, 1600, 11}, {11, 0xFFFF, 1600, 11},
                 {11, 100, 3200, 2},  {10, 100, 3201, 10},  {5, 5121, 1600, 2}};
    // The field is 5120 by 3200, that is 320 by 200 pixels, and its edge belongs to it. Beyond it
    // states 10 and 11 stay as they are, while state 5 halts even there. 0xFFFF, one left of 0,
    // counts as outside.
    for (const auto& c : cases) {
        write_unit(1, {.state = c.state, .men = 9, .facing = 77, .x = c.x, .y = c.y, .target_unit = 4});
        call(battle_halt_unit, {unit(1)});
        EXPECT_EQ(w(1, UNIT_STATE), c.after) << c.x << " " << c.y;
        if (c.after == 2) {
            // A halted unit's target is its own place and facing, so nothing is left to move or
            // turn to. The loss threshold starts again from its present 9 men.
            EXPECT_EQ(w(1, UNIT_TARGET_X), c.x);
            EXPECT_EQ(w(1, UNIT_TARGET_ANGLE), 77);
            EXPECT_EQ(w(1, UNIT_LOSS_THRESHOLD), 9);
            EXPECT_EQ(w(1, UNIT_TARGET_UNIT), 0);
        }
    }
    write_unit(1, {.state = 6, .target_unit = 4, .missile_record = 0xFFFF});
    call(battle_halt_unit, {unit(1)});
    EXPECT_EQ(w(1, UNIT_TARGET_UNIT), 4) << "a missile keeps its target";
}

// The host's never_rout: player units below 0 are raised to 0 at the rout
// test's entry.
int never_rout(TraceId id)
{
    if (id == trace_id(0x1000, 0x2424)) {
        // At the routine's entry the near return address is on top of the stack, so the first
        // argument, the unit's address, is one word above sp.
        uint16_t u = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2));
        auto morale = static_cast<int16_t>(pc_read16(cpu.ds, static_cast<uint16_t>(u + UNIT_MORALE)));
        // Enemies, with bit 8 set, are left alone. A unit already in state 11 keeps its morale, so
        // a rout under way is not touched.
        if ((pc_read16(cpu.ds, static_cast<uint16_t>(u + UNIT_KIND)) & 8) == 0 && morale < 0 &&
            pc_read16(cpu.ds, static_cast<uint16_t>(u + UNIT_STATE)) != 11) {
            pc_write16(cpu.ds, static_cast<uint16_t>(u + UNIT_MORALE), 0);
        }
    }
    return 0;
}

TEST_F(BattleMorale, NeverRoutActsThroughTheHook)
{
    runtime_hooks.battle_override_hook = never_rout;
    put16(BATTLE_UNIT_COUNT, 2);
    write_unit(1,
               {.state = 2, .kind = 1, .men = 6, .x = 1000, .y = 1600, .target_unit = 2, .morale = 0xFFF0});
    write_unit(2,
               {.state = 13, .kind = 9, .men = 6, .x = 3000, .y = 1600, .target_unit = 1, .morale = 0xFFF0});
    // Both start at 0xFFF0, which is -16. The hook lifts unit 1 to 0. Unit 2 gets no help, but a
    // rout also needs a foe in state 13, and unit 1 is in state 2.
    call(battle_check_rout, {unit(1)});
    call(battle_check_rout, {unit(2)});
    EXPECT_EQ(w(1, UNIT_STATE), 2);
    EXPECT_EQ(w(1, UNIT_MORALE), 0);
    EXPECT_EQ(w(2, UNIT_STATE), 13) << "its foe does not fight";
    runtime_hooks.battle_override_hook = nullptr;
}

TEST_F(BattleMovement, TheNearestEnemyOtherThanTheLastTarget)
{
    put16(BATTLE_UNIT_COUNT, 4);
    write_unit(1, {.state = 2, .kind = 1, .men = 6, .facing = 0, .x = 1000, .y = 1600, .target_unit = 2});
    write_unit(2, {.state = 5, .kind = 9, .men = 6, .x = 1100, .y = 1600});
    write_unit(3, {.state = 5, .kind = 9, .men = 6, .x = 1000, .y = 1600 + 800});
    write_unit(4, {.state = 5, .kind = 9, .men = 6, .x = 1000, .y = 1600 - 800});
    // Unit 2 is by far the nearest at 100 but was the last target and is passed over. Units 3 and
    // 4 are both 800 off, an exact tie.
    call(battle_seek_nearest_enemy, {unit(1)});
    EXPECT_EQ(w(1, UNIT_STATE), 5);
    EXPECT_EQ(w(1, UNIT_TARGET_UNIT), 3) << "the tie goes to the lower number";
    EXPECT_EQ(w(1, UNIT_TARGET_ANGLE), 0x4000);
    // The target point is 16 pixels from the unit toward the enemy, not the enemy's own place at
    // 2400.
    EXPECT_EQ(w(1, UNIT_TARGET_Y), 1600 + 256);
    // None left but the last target: 16 pixels behind.
    put16(BATTLE_UNIT_COUNT, 2);
    set(1, UNIT_TARGET_UNIT, 2);
    call(battle_seek_nearest_enemy, {unit(1)});
    EXPECT_EQ(w(1, UNIT_TARGET_UNIT), 0);
    EXPECT_EQ(w(1, UNIT_TARGET_ANGLE), 0x8000);
    EXPECT_EQ(w(1, UNIT_TARGET_X), 1000 - 256);
    // A missile record beyond n is never chosen.
    put16(BATTLE_UNIT_COUNT, 1);
    write_unit(1, {.state = 2, .kind = 9, .men = 6, .facing = 0, .x = 1000, .y = 1600});
    write_unit(2, {.state = 6, .kind = 5, .men = 1, .x = 1100, .y = 1600, .missile_record = 0xFFFF});
    // The missile is of the other side and only 100 away, so what rules it out is its number, 2,
    // above the count of 1.
    call(battle_seek_nearest_enemy, {unit(1)});
    EXPECT_EQ(w(1, UNIT_TARGET_UNIT), 0);
}

class BattleFigures : public BattleMovement {
  protected:
    BattleFigures()
    {
        // Image i is entered as 1000 + i, so the image in a list entry tells which index was
        // chosen.
        for (uint16_t i = 0; i < 116; ++i) {
            put16(static_cast<uint16_t>(BATTLE_FIGURE_IMAGES + 2 * i), static_cast<uint16_t>(1000 + i));
        }
        put16(BATTLE_MARKER_IMAGE, 96);
        put16(BATTLE_FIGURE_COUNT, 0);
    }
    struct Entry {
        uint16_t image, number, x, y;
    };
    Entry entry(uint16_t k)
    {
        auto e = static_cast<uint16_t>(BATTLE_FIGURE_LIST + 8 * k);
        return {get16(e), get16(static_cast<uint16_t>(e + 2)), get16(static_cast<uint16_t>(e + 4)),
                get16(static_cast<uint16_t>(e + 6))};
    }
};

TEST_F(BattleFigures, SevenMenOfKindOneAreTwoFiguresAcrossTheFacing)
{
    write_unit(1, {.state = 2, .kind = 1, .men = 7, .facing = 0, .x = 160 * 16, .y = 100 * 16});
    set(1, UNIT_IMAGE_BASE, 16);
    // A figure of this kind stands for up to 6 men, so 7 men make two figures, and the marker is
    // the third entry.
    call(battle_unit_figure_pass, {unit(1)});
    ASSERT_EQ(get16(BATTLE_FIGURE_COUNT), 3);
    EXPECT_EQ(entry(0).image, 1016);
    EXPECT_EQ(entry(0).number, 1);
    // The image's corner is 7 less than the figure's centre on both axes. The centres are at x =
    // 160 and 5 either side of y = 100, so 105 and 95 give 98 and 88.
    EXPECT_EQ(entry(0).x, 153);
    EXPECT_EQ(entry(0).y, 98);
    EXPECT_EQ(entry(1).y, 88);
    EXPECT_EQ(entry(2).image, 1097) << "the unit's marker";
    EXPECT_EQ(entry(2).x, 153);
    // A cell covers 4 pixels and the field starts after a border of 2 cells. Column 41, row 28 is
    // x 156 to 159 and y 104 to 107, beside the first figure's centre, and holds the unit's
    // number.
    EXPECT_EQ(get8(BATTLE_OCCUPANCY_GRID + 84 * 28 + 41), 1);
    EXPECT_EQ(w(1, UNIT_SPEED), 32);
}

TEST_F(BattleFigures, StandingCornHidesEnemiesAndHoldsNoGround)
{
    fill_terrain(247);
    const struct {
        uint16_t kind, drawn;
    } cases[] = {{1, 2}, {9, 0}};
    for (const auto& c : cases) {
        put16(BATTLE_FIGURE_COUNT, 0);
        write_unit(1, {.state = 2, .kind = c.kind, .men = 6, .facing = 0, .x = 160 * 16, .y = 100 * 16});
        call(battle_unit_figure_pass, {unit(1)});
        // Six men are one figure, so 2 means that figure and the marker; for the enemy neither is
        // listed.
        EXPECT_EQ(get16(BATTLE_FIGURE_COUNT), c.drawn) << c.kind;
        EXPECT_EQ(get8(BATTLE_OCCUPANCY_GRID + 84 * 27 + 42), 0) << c.kind;
    }
}

TEST_F(BattleFigures, SpeedFootprintRemovalAndTheListsRoom)
{
    // Marsh: kind 2 at an eighth; melee on marsh: -16.
    fill_terrain(249);
    write_unit(1, {.state = 2, .kind = 2, .men = 16, .facing = 0, .x = 160 * 16, .y = 100 * 16});
    call(battle_unit_figure_pass, {unit(1)});
    // An eighth being 8, kind 2 has a full speed of 64, twice that of kind 1.
    EXPECT_EQ(w(1, UNIT_SPEED), 8);
    write_unit(1, {.state = 13, .kind = 1, .men = 6, .facing = 0, .x = 160 * 16, .y = 100 * 16});
    call(battle_unit_figure_pass, {unit(1)});
    EXPECT_EQ(ws(1, UNIT_FOOTPRINT), -16);
    EXPECT_EQ(w(1, UNIT_PHASE), 1);
    // Off course on flat ground: a quarter.
    fill_terrain(0);
    write_unit(1, {.state = 5,
                   .kind = 1,
                   .men = 6,
                   .facing = 0,
                   .x = 160 * 16,
                   .y = 100 * 16,
                   .target_x = 100,
                   .target_y = 100 * 16});
    call(battle_unit_figure_pass, {unit(1)});
    EXPECT_EQ(w(1, UNIT_SPEED), 8);
    // All figures beyond the border: removed.
    write_unit(1, {.state = 2, .kind = 1, .men = 12, .x = static_cast<uint16_t>(-20 * 16), .y = 100 * 16});
    // The border reaches 8 pixels beyond the field, and this unit is at -20. With none of its
    // figures left on the grid it goes to state 0.
    call(battle_unit_figure_pass, {unit(1)});
    EXPECT_EQ(w(1, UNIT_STATE), 0);
    // The list holds 150 entries.
    put16(BATTLE_FIGURE_COUNT, 149);
    // This marks the slot just past the last one. 12 men need three entries, two figures and the
    // marker, but one slot is free, so the count stops at 150 and the mark must survive.
    put16(BATTLE_FIGURE_LIST + 8 * 150, 0x5A5A);
    write_unit(1, {.state = 2, .kind = 1, .men = 12, .x = 160 * 16, .y = 100 * 16});
    call(battle_unit_figure_pass, {unit(1)});
    EXPECT_EQ(get16(BATTLE_FIGURE_COUNT), 150);
    EXPECT_EQ(get16(BATTLE_FIGURE_LIST + 8 * 150), 0x5A5A);
}

TEST_F(BattleFigures, MarkersStandBehindOneAndThreeFigureUnits)
{
    const struct {
        uint16_t men, x;
    } cases[] = {{1, 143}, {7, 153}, {13, 143}, {19, 153}};
    // The men make 1, 2, 3 and 4 figures. With an odd number the marker is at 143, ten pixels
    // behind 153; with an even number it is at 153. It is the entry added last.
    for (const auto& c : cases) {
        put16(BATTLE_FIGURE_COUNT, 0);
        write_unit(1, {.state = 2, .kind = 1, .men = c.men, .facing = 0, .x = 160 * 16, .y = 100 * 16});
        call(battle_unit_figure_pass, {unit(1)});
        uint16_t count = get16(BATTLE_FIGURE_COUNT);
        EXPECT_EQ(entry(static_cast<uint16_t>(count - 1)).x, c.x) << c.men;
    }
}

TEST_F(BattleFigures, FiguresInMeleeJitter)
{
    write_unit(1, {.state = 13, .kind = 0, .men = 1, .facing = 0, .x = 160 * 16, .y = 100 * 16});
    set(1, UNIT_PHASE, 3);
    // At rest the image's corner would be at (153, 93), 7 off the centre. The phase goes from 3 to
    // 4, and the figure is drawn 1 right of and 1 above that place.
    call(battle_unit_figure_pass, {unit(1)});
    EXPECT_EQ(w(1, UNIT_PHASE), 4);
    EXPECT_EQ(entry(0).x, 153 + 1);
    EXPECT_EQ(entry(0).y, 93 - 1);
}

} // namespace
