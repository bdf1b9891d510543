// The formed units' decisions, melee, firing and losses, and the combat
// states and the withdrawal, on units written straight into the table
// with the grids of one figure pass where the rules look through them.
#include <gtest/gtest.h>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "host/cheats.h"
#include "machine/programs/hand_over.h"
#include "tests/game/battle/battle_rig.h"

namespace {

// Fixture for the rules of single units: a test writes records into the unit table, calls one
// routine and reads the fields back. Kinds with bit 3 set are the enemy's, so 9 is the enemy's
// kind 1. Positions are in sixteenths of a pixel and a full circle is 65536.
class BattleCombat : public BattleRig {
  protected:
    // Records are 64 bytes and units count from 1, so unit 3 starts 192 bytes into the table;
    // record 0 comes before the first unit.
    static uint16_t unit(uint16_t number) { return static_cast<uint16_t>(BATTLE_UNITS + 64 * number); }
    uint16_t w(uint16_t number, uint16_t field) { return get16(static_cast<uint16_t>(unit(number) + field)); }
    int16_t ws(uint16_t number, uint16_t field) { return static_cast<int16_t>(w(number, field)); }
    void set(uint16_t number, uint16_t field, uint16_t value)
    {
        put16(static_cast<uint16_t>(unit(number) + field), value);
    }
    // Runs the routine and returns what it leaves in AX.
    uint16_t answer(void (*routine)(), std::initializer_list<uint16_t> args)
    {
        call(routine, args);
        return cpu.ax;
    }
    // Clears the grids and enters units 1 to n again. They show the units where they stood at this
    // pass, so a test that moves a unit must run it once more before a rule looks through the
    // grids.
    void figure_pass(uint16_t n)
    {
        call(battle_clear_pass, {});
        for (uint16_t i = 1; i <= n; ++i) {
            // A record in state 0 is an empty place and leaves no figures.
            if (w(i, UNIT_STATE) != 0) {
                call(battle_unit_figure_pass, {unit(i)});
            }
        }
    }
    // Feeler i (1..5) met unit `number` at `distance`.
    void feeler(uint16_t i, uint8_t number, uint16_t distance)
    {
        // The two tables differ in width: unit numbers are bytes, distances words. Feeler 3 is at
        // + 2 in the first and + 4 in the second.
        put8(static_cast<uint16_t>(BATTLE_FEELER_RESULTS + i - 1), number);
        put16(static_cast<uint16_t>(BATTLE_FEELER_DISTANCES + 2 * (i - 1)), distance);
    }
    // Unit 0 at 999 stands for a feeler that met nothing. The five are reset before a case sets
    // its own, since the tables keep the values of the case before.
    void no_feelers()
    {
        for (uint16_t i = 1; i <= 5; ++i) {
            feeler(i, 0, 999);
        }
    }
};

// ---- Formed units ----------------------------------------------------------------

// A kind-4 shooter at pixel (100, 100) facing +x, an enemy ahead whose
// centre estimate is `pixels`.
class BattleAim : public BattleCombat {
  protected:
    // Finds the enemy's place by trial: it lengthens the line at this angle until the game's own
    // distance routine gives the wanted number of pixels. The test then rests on the estimate the
    // rules use and not on an exact length. No match below 2000 fails the test.
    void shooter_and_enemy(uint16_t pixels, uint16_t angle)
    {
        put16(BATTLE_UNIT_COUNT, 2);
        write_unit(1,
                   {.state = 1, .kind = 4, .men = 8, .facing = 0, .x = 1600, .y = 1600, .loss_threshold = 8});
        for (uint16_t len = 16; len < 2000; ++len) {
            uint16_t dx = answer(battle_scaled_cosine, {len, angle});
            uint16_t dy = answer(battle_scaled_sine, {len, angle});
            call(battle_distance_within, {dx, dy, 0});
            // The estimate is in sixteenths of a pixel: 800 to 815 give 50.
            if ((static_cast<int16_t>(cpu.ax) >> 4) == pixels) {
                write_unit(2, {.state = 2,
                               .kind = 9,
                               .men = 1,
                               .x = static_cast<uint16_t>(1600 + dx),
                               .y = static_cast<uint16_t>(1600 + dy)});
                // Both units are in the table by now, so the enemy's figures are in the grids when
                // the shooter looks along its fan.
                figure_pass(2);
                return;
            }
        }
        FAIL() << pixels;
    }
};

TEST_F(BattleAim, AKindFourFiresAt48FacingItsTarget)
{
    shooter_and_enemy(50, 0);
    // Out of range is not a failure: the answer is 0 and the unit keeps its state.
    EXPECT_EQ(answer(battle_aim_missiles, {unit(1)}), 0);
    EXPECT_EQ(w(1, UNIT_STATE), 1) << "50 - 48 > 0: holds";
    shooter_and_enemy(48, 0);
    set(1, UNIT_TARGET_X, 9);
    // Answer 1 goes with state 14, firing, and the target's number. The 9 put in the target
    // position must be replaced by the unit's own place.
    EXPECT_EQ(answer(battle_aim_missiles, {unit(1)}), 1);
    EXPECT_EQ(w(1, UNIT_STATE), 14);
    EXPECT_EQ(w(1, UNIT_TARGET_UNIT), 2);
    EXPECT_EQ(w(1, UNIT_TARGET_X), 1600) << "stands still";
    EXPECT_EQ(w(1, UNIT_STEP_COUNTER), 12) << "the firing time";
    // Off the bearing by a fan line: turns toward it.
    shooter_and_enemy(40, 4096);
    // 40 is well within range, so it is the bearing alone that keeps it from firing. 4096 is 22.5
    // degrees.
    EXPECT_EQ(answer(battle_aim_missiles, {unit(1)}), 0);
    EXPECT_EQ(w(1, UNIT_STATE), 5);
    // The angle to turn to is a multiple of 2048, 11.25 degrees: it comes from a line of the fan.
    EXPECT_EQ(w(1, UNIT_TARGET_ANGLE) % 2048, 0);
    EXPECT_NE(w(1, UNIT_TARGET_ANGLE), 0);
}

TEST_F(BattleCombat, TheChargeNeedsTwoThirdsOfTheMenAndMorale)
{
    put16(BATTLE_UNIT_COUNT, 2);
    // 59 men face 90: two thirds are 60, too many, and the unit stays halted (2). Of 88 they are
    // 58, so it charges (12). Morale 2 stops the same charge, and so does an enemy without men.
    const struct {
        uint16_t enemy_men, morale;
        uint16_t state;
    } cases[] = {{90, 64, 2}, {88, 64, 12}, {88, 2, 2}, {0, 64, 2}};
    for (const auto& c : cases) {
        write_unit(1, {.state = 2, .kind = 1, .men = 59, .x = 1600, .y = 1600, .morale = c.morale});
        write_unit(2, {.state = 2, .kind = 9, .men = c.enemy_men, .x = 2000, .y = 1600});
        no_feelers();
        // Feeler 3 alone reports the enemy; the routine takes the unit number from the table and
        // reads the men from that unit's record.
        feeler(3, 2, 20);
        call(battle_choose_charge, {unit(1)});
        EXPECT_EQ(w(1, UNIT_STATE), c.state) << c.enemy_men << " " << c.morale;
    }
    // Friends, 255 and numbers beyond the records name no candidate.
    write_unit(1, {.state = 2, .kind = 1, .men = 59, .x = 1600, .y = 1600, .morale = 64});
    write_unit(2, {.state = 2, .kind = 1, .men = 10, .x = 2000, .y = 1600});
    no_feelers();
    // Distance 0 would make each of these the nearest, so it must be the unit number that rules
    // them out. Unit 2 is a friend here, with kind 1 like the unit that charges.
    feeler(1, 2, 0);
    feeler(2, 255, 0);
    feeler(3, 30, 0);
    call(battle_choose_charge, {unit(1)});
    EXPECT_EQ(w(1, UNIT_STATE), 2);
}

TEST_F(BattleCombat, FeelersTwoAndFourDecideByTheState)
{
    put16(BATTLE_UNIT_COUNT, 2);
    // The same two reports give three results: a halted unit (2) charges, a unit in state 1 turns
    // toward the enemy and a unit in state 3 ignores it.
    const struct {
        uint16_t state;
        uint16_t after, target, facing_changed;
    } cases[] = {{2, 12, 2, 0}, {1, 1, 0, 1}, {3, 3, 0, 0}};
    for (const auto& c : cases) {
        write_unit(1, {.state = c.state,
                       .kind = 1,
                       .men = 12,
                       .facing = 0,
                       .x = 1600,
                       .y = 1600,
                       .turn_rate = 1024,
                       .morale = 64});
        write_unit(2, {.state = 2, .kind = 9, .men = 12, .x = 1600, .y = 2400});
        set(1, UNIT_STEP_COUNTER, 5);
        no_feelers();
        feeler(2, 2, 30);
        feeler(4, 2, 26);
        call(battle_choose_charge, {unit(1)});
        EXPECT_EQ(w(1, UNIT_STATE), c.after) << c.state;
        EXPECT_EQ(w(1, UNIT_TARGET_UNIT), c.target) << c.state;
        EXPECT_EQ(w(1, UNIT_FACING) != 0, c.facing_changed != 0) << c.state;
        if (c.state == 1) {
            // The enemy stands at the same x and a higher y, which is a quarter turn from facing
            // 0. The turn rate of 1024 allows just the first sixteenth of it in this step.
            EXPECT_EQ(w(1, UNIT_TARGET_ANGLE), 0x4000);
            EXPECT_EQ(w(1, UNIT_FACING), 1024) << "one turn toward it";
            // The counter was 5: the turn takes one off it.
            EXPECT_EQ(w(1, UNIT_STEP_COUNTER), 4);
        }
    }
}

TEST_F(BattleCombat, ContactMeansMeleeAndAShooterInContactHalts)
{
    put16(BATTLE_UNIT_COUNT, 2);
    // The centres are 161 sixteenths apart, a little over 10 pixels, which counts as contact for
    // these two facing each other. The other tests of contact use the same gap.
    write_unit(1, {.state = 2, .kind = 1, .men = 6, .facing = 0, .x = 1000, .y = 1600});
    // Kind 11 is the enemy's kind 3. It is firing at unit 3, and contact with unit 1 still takes
    // it out of state 14.
    write_unit(2,
               {.state = 14, .kind = 11, .men = 8, .facing = 0x8000, .x = 1161, .y = 1600, .target_unit = 3});
    EXPECT_EQ(answer(battle_check_engagement, {unit(1)}), 1);
    EXPECT_EQ(w(1, UNIT_STATE), 13);
    EXPECT_EQ(w(1, UNIT_TARGET_UNIT), 2);
    EXPECT_EQ(w(1, UNIT_STEP_COUNTER), 8) << "the foe's side";
    EXPECT_EQ(w(2, UNIT_STATE), 2);
    // The foe in melee learns our side.
    set(1, UNIT_STATE, 2);
    set(2, UNIT_STATE, 13);
    set(2, UNIT_STEP_COUNTER, 77);
    EXPECT_EQ(answer(battle_check_engagement, {unit(1)}), 1);
    // Bit 3 of kind 1 is 0, so the foe's 77 is replaced by 0. A unit in melee keeps its opponent's
    // side in the step counter.
    EXPECT_EQ(w(2, UNIT_STEP_COUNTER), 0);
}

TEST_F(BattleCombat, AnAttackerInMeleeIsMet)
{
    put16(BATTLE_UNIT_COUNT, 3);
    write_unit(1, {.state = 1, .kind = 1, .men = 6, .x = 1000, .y = 1600});
    // Unit 2 is in melee too, but with unit 3. The test asks who has unit 1 as its target, so unit
    // 2 must be passed over although it comes first and stands nearer.
    write_unit(2, {.state = 13, .kind = 9, .men = 6, .x = 3000, .y = 1600, .target_unit = 3});
    write_unit(3, {.state = 13, .kind = 9, .men = 6, .x = 3000, .y = 2600, .target_unit = 1});
    set(1, UNIT_TURN_OFFSET, 5);
    EXPECT_EQ(answer(battle_check_engagement, {unit(1)}), 1);
    EXPECT_EQ(w(1, UNIT_STATE), 8);
    EXPECT_EQ(w(1, UNIT_TARGET_UNIT), 3);
    // The turn starts from 0: an offset left from an earlier turn, 5 here, would be added to it.
    EXPECT_EQ(w(1, UNIT_TURN_OFFSET), 0);
}

TEST_F(BattleCombat, ShotAtAfterEnoughLossesItChargesTheHigherShooter)
{
    put16(BATTLE_UNIT_COUNT, 3);
    // The loss threshold is 10: with 10 men the unit charges, with 11 it still stands. Both
    // shooters aim at it and unit 3 becomes the target.
    const struct {
        uint16_t men;
        uint16_t state, target;
    } cases[] = {{10, 12, 3}, {11, 2, 0}};
    for (const auto& c : cases) {
        write_unit(1, {.state = 2,
                       .kind = 1,
                       .men = c.men,
                       .x = 1000,
                       .y = 1600,
                       .speed = 32,
                       .turn_rate = 1024,
                       .loss_threshold = 10});
        write_unit(2, {.state = 14, .kind = 12, .men = 8, .x = 3000, .y = 1600, .target_unit = 1});
        write_unit(3, {.state = 14, .kind = 12, .men = 8, .x = 1000, .y = 3000, .target_unit = 1});
        // The answer is 0 even where the unit has just begun a charge; 1 is the answer for the
        // melee and for an attacker to be met.
        EXPECT_EQ(answer(battle_check_engagement, {unit(1)}), 0);
        EXPECT_EQ(w(1, UNIT_STATE), c.state) << c.men;
        EXPECT_EQ(w(1, UNIT_TARGET_UNIT), c.target) << c.men;
    }
    // A shooter answers with its own fire: aims, nothing in its fan.
    write_unit(1, {.state = 2, .kind = 3, .men = 8, .x = 1000, .y = 1600, .loss_threshold = 8});
    EXPECT_EQ(answer(battle_check_engagement, {unit(1)}), 0);
    EXPECT_EQ(w(1, UNIT_STATE), 2);
}

TEST_F(BattleCombat, TheFormedStepAndTheWithdrawalOfTheHalted)
{
    put16(BATTLE_UNIT_COUNT, 2);
    // The withdrawal is on for both rounds, and the kind of the halted unit decides whether it
    // obeys.
    put16(BATTLE_WITHDREW, 1);
    for (uint16_t side : {uint16_t{8}, uint16_t{0}}) {
        write_unit(1, {.state = 2,
                       .kind = static_cast<uint16_t>(1 | side),
                       .men = 6,
                       .x = 1000,
                       .y = 1600,
                       .morale = 64});
        // The second unit is on the same side as the first, to show whether one unit's step moves
        // the others as well.
        write_unit(2, {.state = 2, .kind = static_cast<uint16_t>(1 | side), .men = 6, .x = 3000, .y = 1600});
        set(1, UNIT_STEP_COUNTER, 4);
        figure_pass(2);
        call(battle_formed_unit_step, {unit(1)});
        if (side == 8) {
            EXPECT_EQ(w(1, UNIT_STATE), 2) << "an enemy never withdraws";
            // From 4 to 5: an enemy's step ends as usual, with the counter one up.
            EXPECT_EQ(w(1, UNIT_STEP_COUNTER), 5);
        } else {
            EXPECT_EQ(w(1, UNIT_STATE), 11);
            EXPECT_EQ(w(2, UNIT_STATE), 11) << "the whole army";
        }
    }
    // A step that ends in the engagement keeps the counter.
    write_unit(1, {.state = 2, .kind = 1, .men = 6, .x = 1000, .y = 1600});
    write_unit(2, {.state = 2, .kind = 9, .men = 6, .facing = 0x8000, .x = 1161, .y = 1600});
    set(1, UNIT_STEP_COUNTER, 4);
    // The enemy is in contact, so the step goes over to melee before it gets to the withdrawal,
    // which is still on.
    call(battle_formed_unit_step, {unit(1)});
    EXPECT_EQ(w(1, UNIT_STATE), 13);
    EXPECT_EQ(w(1, UNIT_TARGET_UNIT), 2);
}

// ---- Strikes, firing and losses -------------------------------------------------------

class BattleStrike : public BattleCombat {
  protected:
    // The two units face each other along y, so neither flank nor rear adds to a strike. The count
    // is 6 although two units are written: with four or fewer the strikes would be doubled.
    BattleStrike()
    {
        put16(BATTLE_DIFFICULTY_OFFSET, 0);
        put16(BATTLE_SIDE_COMBAT, 64);
        put16(BATTLE_SIDE_COMBAT + 2, 64);
        put16(BATTLE_UNIT_COUNT, 6);
        write_unit(1, {.state = 13,
                       .kind = 1,
                       .men = 64,
                       .facing = 0x4000,
                       .x = 1000,
                       .y = 1600,
                       .fighting_value = 64});
        write_unit(2, {.state = 13,
                       .kind = 9,
                       .men = 64,
                       .facing = 0xC000,
                       .x = 1000,
                       .y = 1800,
                       .fighting_value = 64});
    }
    // Sets both words of the seed before the call, so the scenery's next number is known and a
    // strike can be repeated exactly.
    uint16_t strike(uint16_t seed_low, uint16_t range = 0)
    {
        put16(BATTLE_SCENERY_SEED, seed_low);
        put16(BATTLE_SCENERY_SEED + 2, 0);
        return answer(battle_strike_value, {unit(1), unit(2), range});
    }
};

TEST_F(BattleStrike, TheStrikeTableByTheScenerysNumbers)
{
    // The number drawn is 1 for seed 1 and 6 for seed 0. With the base of 4 that makes s 5 and 10,
    // and the two strikes differ by this alone.
    EXPECT_EQ(strike(1), 1);
    EXPECT_EQ(strike(0), 4);
    put16(BATTLE_UNIT_COUNT, 4);
    EXPECT_EQ(strike(0), 8) << "doubled for four units or fewer";
    put16(BATTLE_UNIT_COUNT, 6);
    set(2, UNIT_FACING, 0x4000);
    // The victim faces the same way as the striker, which leaves its back to it.
    EXPECT_EQ(strike(0), 10) << "from behind";
    set(2, UNIT_FACING, 0x4000 + 546);
    // 3 degrees are 546 of 65536, the first difference that no longer counts as the same facing;
    // the strike falls back to the plain 4.
    EXPECT_EQ(strike(0), 4) << "3 degrees off: nothing";
    set(2, UNIT_FACING, 0);
    // Facing 0 is a quarter turn from the striker's 4000h. Seed 1 gives s = 4 + 6 + 1 = 11.
    EXPECT_EQ(strike(1), 6) << "in the flank: +6, A[11] 16";
    set(2, UNIT_STATE, 0);
    EXPECT_EQ(strike(0), 0) << "a victim gone";
    // No table for kinds 0, 5 and 6.
    set(2, UNIT_STATE, 13);
    for (uint16_t kind : {0, 5, 6}) {
        set(1, UNIT_KIND, kind);
        // Such a striker does nothing even from the flank, where the victim still stands.
        EXPECT_EQ(strike(0), 0) << kind;
    }
}

TEST_F(BattleStrike, KindsFootprintsAndRange)
{
    // Kind 4 close in on a kind 2 (+4 and +2), table B.
    set(1, UNIT_KIND, 4);
    set(1, UNIT_STATE, 14);
    set(2, UNIT_KIND, 10);
    // Kind 10 is the enemy's kind 2. The +4 for closeness holds at range 20 and is gone at 40; the
    // +2 for the pair of kinds stays.
    EXPECT_EQ(strike(1, 20), 7) << "s 4 + 6 + 1: B[11] 20";
    EXPECT_EQ(strike(1, 40), 1) << "s 4 + 2 + 1: B[7] 2";
    // A striker in melee on bad ground.
    set(1, UNIT_KIND, 1);
    set(1, UNIT_STATE, 13);
    set(2, UNIT_KIND, 9);
    set(1, UNIT_FOOTPRINT, static_cast<uint16_t>(-16));
    // The clamp comes before the number is added: 4 - 16 becomes 0, and 0 + 6 is 6. Clamped
    // afterwards, s would be 0.
    EXPECT_EQ(strike(0), 2) << "s clamped at 0, + 6: A[6] 4";
}

// The kinds' cycle, +2 for each of its pairs and nothing the other way
// round. The scenery's number for seed 0 is 6: s is 4 + 6 = 10, 12 with
// the advantage; kinds 1 and 3 strike from table A, 2 and 4 from table B.
TEST_F(BattleStrike, EachPairOfTheKindsCycleAndNotItsReverse)
{
    // The first three rows are the cycle, 4 over 2, 2 over 1 and 1 over 4; the last three are the
    // same pairs the other way round, where s stays at 10. The men are a third of the table's
    // entry rounded up: 24 gives 8, 16 gives 6 and 12 gives 4.
    const struct {
        uint16_t striker, victim, men;
    } cases[] = {
        {4, 2, 8}, // B[12] 24
        {2, 1, 8}, // B[12] 24
        {1, 4, 6}, // A[12] 16
        {2, 4, 6}, // B[10] 16
        {1, 2, 4}, // A[10] 12
        {4, 1, 6}, // B[10] 16
    };
    for (const auto& c : cases) {
        set(1, UNIT_KIND, c.striker);
        set(2, UNIT_KIND, static_cast<uint16_t>(c.victim | 8));
        EXPECT_EQ(strike(0), c.men) << c.striker << " on " << c.victim;
    }
}

TEST_F(BattleCombat, LossesLowerTheValueAndCloseTheRanks)
{
    put16(BATTLE_UNIT_COUNT, 1);
    write_unit(
        1,
        {.state = 2, .kind = 3, .men = 60, .x = 1000, .y = 1600, .fighting_value = 64, .full_strength = 60});
    set(1, UNIT_PENDING_LOSSES, 7);
    call(battle_apply_losses, {unit(1)});
    EXPECT_EQ(w(1, UNIT_MEN), 53);
    EXPECT_EQ(w(1, UNIT_FIGHTING_VALUE), 44);
    // The losses are taken off once: left standing they would be applied again at the next call.
    EXPECT_EQ(w(1, UNIT_PENDING_LOSSES), 0);
    EXPECT_EQ(w(1, UNIT_X), 1000) << "8 figures to 7: no shift";
    // Kind 1 from 25 to 23 men: 5 figures to 4.
    write_unit(1, {.state = 2,
                   .kind = 1,
                   .men = 25,
                   .facing = 0,
                   .x = 1000,
                   .y = 1600,
                   .target_x = 1200,
                   .target_y = 1600,
                   .fighting_value = 64,
                   .full_strength = 25});
    set(1, UNIT_PENDING_LOSSES, 2);
    call(battle_apply_losses, {unit(1)});
    EXPECT_EQ(w(1, UNIT_MEN), 23);
    // At six men a figure, rounded up, 25 men are 5 figures and 23 are 4. The centre moves 80
    // sixteenths, 5 pixels, along the facing.
    EXPECT_EQ(w(1, UNIT_X), 1080);
    // The target moves by the same 80, so the way still to go is unchanged.
    EXPECT_EQ(w(1, UNIT_TARGET_X), 1280);
    EXPECT_EQ(w(1, UNIT_Y), 1600);
    // 30 to 26 with 8 a figure keeps 4 figures.
    write_unit(
        1,
        {.state = 2, .kind = 4, .men = 30, .x = 1000, .y = 1600, .fighting_value = 64, .full_strength = 30});
    set(1, UNIT_PENDING_LOSSES, 4);
    call(battle_apply_losses, {unit(1)});
    EXPECT_EQ(w(1, UNIT_X), 1000);
    // Losses of all the men remove the unit.
    set(1, UNIT_PENDING_LOSSES, 26);
    call(battle_apply_losses, {unit(1)});
    // 26 men were left after the last loss, so nobody remains and the state becomes 0, a free
    // record.
    EXPECT_EQ(w(1, UNIT_STATE), 0);
    EXPECT_EQ(w(1, UNIT_MEN), 0);
}

TEST_F(BattleCombat, ClosedRanksOverAFriendStayButInsideAnEnemyGo)
{
    put16(BATTLE_UNIT_COUNT, 2);
    // Closing the ranks moves unit 1 forward by 80, almost onto the centre of unit 2. The two
    // rounds differ in the side of unit 2 alone.
    for (uint16_t side : {uint16_t{0}, uint16_t{8}}) {
        write_unit(1, {.state = 2,
                       .kind = 1,
                       .men = 25,
                       .facing = 0,
                       .x = 1000,
                       .y = 1600,
                       .fighting_value = 64,
                       .full_strength = 25});
        write_unit(2, {.state = 2, .kind = static_cast<uint16_t>(1 | side), .men = 48, .x = 1100, .y = 1600});
        set(1, UNIT_PENDING_LOSSES, 2);
        call(battle_apply_losses, {unit(1)});
        // Over a friend the unit stays as it is, but among an enemy's figures it is removed.
        EXPECT_EQ(w(1, UNIT_STATE), side == 0 ? 2 : 0) << "no turn clears an enemy";
        EXPECT_EQ(w(1, UNIT_FACING), 0);
    }
}

TEST_F(BattleCombat, AnArrivedMissileDeliversItsLoadAndFreesItself)
{
    // The count is 1 and the missile is record 2: missiles lie beyond the units that are counted.
    put16(BATTLE_UNIT_COUNT, 1);
    write_unit(
        1, {.state = 2, .kind = 9, .men = 2, .x = 1000, .y = 1600, .fighting_value = 64, .full_strength = 2});
    // A missile is a record of kind 5, and its pending losses are the load for its target. State 2
    // means that it has arrived.
    write_unit(
        2,
        {.state = 2, .kind = 5, .men = 1, .x = 1000, .y = 1600, .target_unit = 1, .missile_record = 0xFFFF});
    set(2, UNIT_PENDING_LOSSES, 3);
    call(battle_apply_losses, {unit(2)});
    EXPECT_EQ(w(2, UNIT_STATE), 0);
    // The 3 stays in the freed record, so a later user of the record has to set its own load.
    EXPECT_EQ(w(2, UNIT_PENDING_LOSSES), 3) << "the load is not cleared";
    // The target's losses are applied within the same call: 3 men lost out of 2 remove it at once.
    EXPECT_EQ(w(1, UNIT_STATE), 0);
    // In flight: left alone.
    write_unit(2, {.state = 6, .kind = 5, .men = 1, .target_unit = 1, .missile_record = 0xFFFF});
    write_unit(1, {.state = 2, .kind = 9, .men = 2, .full_strength = 2});
    set(2, UNIT_PENDING_LOSSES, 3);
    // State 6 is flight, and while it lasts neither the missile nor its target changes.
    call(battle_apply_losses, {unit(2)});
    EXPECT_EQ(w(2, UNIT_STATE), 6);
    EXPECT_EQ(w(1, UNIT_MEN), 2);
}

TEST_F(BattleCombat, InvulnerableTroopsThroughTheHostsHook)
{
    // The cheat flags and the hook are global: they are set up here and put back at the end, or
    // the tests after this one would run with them.
    host_cheats_reset();
    cheat_flags.invulnerable_troops = 1;
    runtime_hooks.battle_override_hook = battle_cheat_hook;
    put16(BATTLE_UNIT_COUNT, 2);
    for (uint16_t kind : {uint16_t{1}, uint16_t{9}}) {
        write_unit(1, {.state = 2, .kind = kind, .men = 2, .full_strength = 2});
        write_unit(2, {.state = 2, .kind = 5, .men = 1, .target_unit = 1, .missile_record = 0xFFFF});
        set(2, UNIT_PENDING_LOSSES, 3);
        call(battle_apply_losses, {unit(2)});
        // The cheat protects one side: kind 1 keeps its 2 men, while the same load still destroys
        // the enemy's kind 9.
        EXPECT_EQ(w(1, UNIT_MEN), kind == 1 ? 2 : 0) << kind;
    }
    runtime_hooks.battle_override_hook = nullptr;
    host_cheats_reset();
}

// A kind-3 shooter at pixel (100, 100) facing +x and its target 40 pixels
// ahead; its missile record is record 3.
class BattleFiring : public BattleCombat {
  protected:
    // The shooter is one pass short of its firing time: the counter is 7 and a kind 3 fires at 8.
    // Record 3 is free (state 0) and is named by the shooter as its missile record.
    BattleFiring()
    {
        put16(BATTLE_UNIT_COUNT, 2);
        put16(BATTLE_RECORDS_IN_USE, 3);
        put16(BATTLE_DIFFICULTY_OFFSET, 0);
        hand_over(hand_over::SOUND_EFFECTS_MODE, 2);
        write_unit(1, {.state = 14,
                       .kind = 3,
                       .men = 8,
                       .facing = 0,
                       .x = 1600,
                       .y = 1600,
                       .target_unit = 2,
                       .fighting_value = 64,
                       .missile_record = 3});
        // 40 pixels are 640 sixteenths.
        write_unit(2, {.state = 2, .kind = 9, .men = 6, .x = 1600 + 40 * 16, .y = 1600});
        write_unit(3, {.state = 0, .kind = 5, .men = 1, .missile_record = 0xFFFF});
        // Just the two units are entered; the missile's record is not part of the pass.
        figure_pass(2);
        set(1, UNIT_STEP_COUNTER, 7);
    }
};

TEST_F(BattleFiring, AVolleyEveryFiringTimeOneInTheAir)
{
    call(battle_firing_step, {unit(1)});
    EXPECT_EQ(w(3, UNIT_STATE), 6) << "launched on the eighth pass";
    EXPECT_EQ(w(3, UNIT_TARGET_UNIT), 2);
    // The missile starts from the shooter's centre with the target's position as its goal, and the
    // shooter's counter starts again from 0.
    EXPECT_EQ(w(3, UNIT_X), 1600);
    EXPECT_EQ(w(3, UNIT_TARGET_X), 1600 + 40 * 16);
    EXPECT_EQ(w(3, UNIT_FACING), 0);
    EXPECT_EQ(w(1, UNIT_STEP_COUNTER), 0);
    EXPECT_EQ(w(1, UNIT_STATE), 14);
    // Still flying at the next volley: none.
    set(1, UNIT_STEP_COUNTER, 7);
    set(3, UNIT_X, 1700);
    call(battle_firing_step, {unit(1)});
    // A second launch would have put x back to 1600. The counter still restarts, so this volley is
    // dropped and not kept for later.
    EXPECT_EQ(w(3, UNIT_X), 1700);
    EXPECT_EQ(w(1, UNIT_STEP_COUNTER), 0);
}

TEST_F(BattleFiring, FireHeldWhileAFriendPassesAndWithoutARecord)
{
    set(1, UNIT_PASSED_THROUGH, 1);
    // Unlike a volley dropped for a missile in the air, a held shot leaves the counter at 8, so it
    // is still due at the next step.
    call(battle_firing_step, {unit(1)});
    EXPECT_EQ(w(3, UNIT_STATE), 0);
    EXPECT_EQ(w(1, UNIT_STEP_COUNTER), 8) << "the shot follows when clear";
    set(1, UNIT_PASSED_THROUGH, 0);
    set(1, UNIT_MISSILE_RECORD, 0);
    // The counter is due and the way is clear, so the missing record is all that keeps the shot
    // back. The shooter goes on firing in state 14.
    call(battle_firing_step, {unit(1)});
    EXPECT_EQ(get16(BATTLE_UNITS + UNIT_STATE), 0) << "record 0 is never launched";
    EXPECT_EQ(w(1, UNIT_STATE), 14);
}

TEST_F(BattleFiring, OutOfLineTooCloseOrTargetGone)
{
    // Closer than 16 pixels along the line: a kind 3 backs away.
    write_unit(2, {.state = 2, .kind = 9, .men = 6, .x = 1600 + 20 * 16, .y = 1600});
    // The grids still show the target at 40 pixels until this pass. With the centres 20 apart, the
    // line meets the target's figures in less than 16.
    figure_pass(2);
    call(battle_firing_step, {unit(1)});
    EXPECT_EQ(w(1, UNIT_STATE), 10);
    // Beyond 64 pixels: halts.
    set(1, UNIT_STATE, 14);
    write_unit(2, {.state = 2, .kind = 9, .men = 6, .x = 1600 + 90 * 16, .y = 1600});
    figure_pass(2);
    // The target is still there and straight ahead; the distance alone makes the shooter give up.
    call(battle_firing_step, {unit(1)});
    EXPECT_EQ(w(1, UNIT_STATE), 2);
    // The target gone: halts.
    write_unit(
        1, {.state = 14, .kind = 3, .men = 8, .x = 1600, .y = 1600, .target_unit = 2, .missile_record = 3});
    set(2, UNIT_STATE, 0);
    call(battle_firing_step, {unit(1)});
    EXPECT_EQ(w(1, UNIT_STATE), 2);
}

TEST_F(BattleCombat, MeleeStrikesEverySecondPass)
{
    put16(BATTLE_UNIT_COUNT, 2);
    put16(BATTLE_DIFFICULTY_OFFSET, 0);
    put16(BATTLE_SIDE_COMBAT, 64);
    put16(BATTLE_SIDE_COMBAT + 2, 64);
    write_unit(1, {.state = 13,
                   .kind = 1,
                   .men = 6,
                   .facing = 0,
                   .x = 1000,
                   .y = 1600,
                   .target_unit = 2,
                   .fighting_value = 64});
    write_unit(2, {.state = 13,
                   .kind = 9,
                   .men = 6,
                   .facing = 0x8000,
                   .x = 1161,
                   .y = 1600,
                   .target_unit = 1,
                   .fighting_value = 64});
    // Counts the passes that leave losses on the opponent. They are cleared before each pass, so a
    // strike cannot be counted twice, and the seed is set again to give each strike the same
    // number.
    int strikes = 0;
    for (int pass = 0; pass < 6; ++pass) {
        set(2, UNIT_PENDING_LOSSES, 0);
        put16(BATTLE_SCENERY_SEED, 0);
        put16(BATTLE_SCENERY_SEED + 2, 0);
        call(battle_melee_step, {unit(1)});
        strikes += w(2, UNIT_PENDING_LOSSES) != 0 ? 1 : 0;
    }
    // Strikes fall in half of the six passes, and the striker is still in melee after them.
    EXPECT_EQ(strikes, 3);
    EXPECT_EQ(w(1, UNIT_STATE), 13);
    // Out of contact: halts; opponent gone: seeks the nearest enemy.
    set(2, UNIT_X, 2000);
    // At 1000 sixteenths the opponent still lives but can no longer be reached, which ends the
    // melee without a new target.
    call(battle_melee_step, {unit(1)});
    EXPECT_EQ(w(1, UNIT_STATE), 2);
    set(1, UNIT_STATE, 13);
    set(1, UNIT_TARGET_UNIT, 2);
    set(2, UNIT_STATE, 0);
    call(battle_melee_step, {unit(1)});
    // State 5 is taken although no enemy is left in the table: unit 2 was the only one.
    EXPECT_EQ(w(1, UNIT_STATE), 5);
}

TEST_F(BattleCombat, AnOpponentOutOfLineIsSquaredUpSideways)
{
    put16(BATTLE_UNIT_COUNT, 2);
    write_unit(1, {.state = 13,
                   .kind = 1,
                   .men = 6,
                   .facing = 0,
                   .x = 1000,
                   .y = 1600,
                   .target_unit = 2,
                   .fighting_value = 64});
    // The foe is 50 sixteenths to the side, about 3 pixels, and otherwise in contact.
    write_unit(2, {.state = 13,
                   .kind = 9,
                   .men = 6,
                   .facing = 0x8000,
                   .x = 1161,
                   .y = 1650,
                   .target_unit = 1,
                   .fighting_value = 64});
    call(battle_melee_step, {unit(1)});
    // The step is 16 sixteenths and goes across the facing; x stays, so the distance to the foe's
    // front is kept.
    EXPECT_EQ(w(1, UNIT_Y), 1616) << "a pixel toward its side";
    EXPECT_EQ(w(1, UNIT_X), 1000);
}

// ---- Combat states and the withdrawal ---------------------------------------------------

TEST_F(BattleCombat, MeetingAnAttackerTurnsBy1024ThenSnaps)
{
    put16(BATTLE_UNIT_COUNT, 2);
    write_unit(1, {.state = 8, .kind = 1, .men = 6, .facing = 0, .x = 1000, .y = 1600, .target_unit = 2});
    write_unit(2,
               {.state = 13, .kind = 9, .men = 6, .facing = 0xC000, .x = 4000, .y = 1600, .target_unit = 1});
    // The way from facing 0 to 4000h is 16384, or 16 turns of 1024. Until it is complete the turn
    // is kept in the offset alone and the facing stays 0.
    for (int step = 1; step <= 16; ++step) {
        call(battle_meet_attacker, {unit(1)});
        ASSERT_EQ(w(1, UNIT_TURN_OFFSET), 1024 * step) << step;
        ASSERT_EQ(w(1, UNIT_FACING), 0);
    }
    // The seventeenth call finds nothing left to turn: it takes over the facing and closes in
    // within the same call.
    call(battle_meet_attacker, {unit(1)});
    EXPECT_EQ(w(1, UNIT_FACING), 0x4000) << "opposite the attacker";
    EXPECT_EQ(w(1, UNIT_Y), 1600 + 22 * 16) << "closed in: 1 and 21 more steps";
    // 545 snaps at once; -546 turns by -1024.
    const struct {
        uint16_t attacker_facing;
        uint16_t facing, offset;
    } cases[] = {{static_cast<uint16_t>(0x8000 + 545), static_cast<uint16_t>(545), 0},
                 {static_cast<uint16_t>(0x8000 - 546), 0, static_cast<uint16_t>(-1024)}};
    for (const auto& c : cases) {
        write_unit(1, {.state = 8, .kind = 1, .men = 6, .facing = 0, .x = 1000, .y = 1600, .target_unit = 2});
        set(2, UNIT_FACING, c.attacker_facing);
        call(battle_meet_attacker, {unit(1)});
        EXPECT_EQ(w(1, UNIT_FACING), c.facing) << c.attacker_facing;
        EXPECT_EQ(w(1, UNIT_TURN_OFFSET), c.offset) << c.attacker_facing;
    }
    // The attack over: halts.
    write_unit(1, {.state = 8, .kind = 1, .men = 6, .x = 1000, .y = 1600, .target_unit = 2});
    set(2, UNIT_TARGET_UNIT, 3);
    call(battle_meet_attacker, {unit(1)});
    // The attacker now has unit 3 as its target, so unit 1 has nobody left to meet.
    EXPECT_EQ(w(1, UNIT_STATE), 2);
}

TEST_F(BattleCombat, ClosingInAgainstABlockLosesMen)
{
    put16(BATTLE_UNIT_COUNT, 3);
    // The attacker faces 8000h, so the unit already stands opposite it and goes straight on to
    // closing in, where unit 3 blocks the way.
    write_unit(1, {.state = 8, .kind = 1, .men = 3, .facing = 0, .x = 1000, .y = 1600, .target_unit = 2});
    write_unit(2,
               {.state = 13, .kind = 9, .men = 6, .facing = 0x8000, .x = 4000, .y = 1600, .target_unit = 1});
    write_unit(3, {.state = 2, .kind = 9, .men = 6, .x = 1161, .y = 1600});
    call(battle_meet_attacker, {unit(1)});
    // Its three men are used up within the one call, which ends with the unit removed.
    EXPECT_EQ(w(1, UNIT_STATE), 0);
    EXPECT_EQ(w(1, UNIT_MEN), 0);
}

// Unit 1 backs away from pixel (104, 100) to (100, 100); an enemy band of
// cells stands ahead of its front edge (2 pixels ahead of the centre).
TEST_F(BattleCombat, BackingAwayKeepsOnWhileAnEnemyIsWithin24Pixels)
{
    put16(BATTLE_UNIT_COUNT, 2);
    // One column further is 4 pixels: the feeler reads 24 in column 34, and the unit goes on
    // backing, but 28 in column 35, and it halts.
    const struct {
        int column;
        uint16_t state;
    } cases[] = {{34, 10}, {35, 2}};
    for (const auto& c : cases) {
        // Without the clearing, column 34 of the first case would still be there in the second and
        // the feeler would read 24 again.
        call(battle_clear_pass, {});
        for (int row = 22; row <= 32; ++row) {
            // The grid has 84 bytes a row, and a cell holds the number of the unit on it, here 2.
            put8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + 84 * row + c.column), 2);
        }
        write_unit(1, {.state = 10,
                       .kind = 1,
                       .men = 6,
                       .facing = 0,
                       .x = 104 * 16,
                       .y = 1600,
                       .speed = 64,
                       .turn_rate = 1024});
        write_unit(2, {.state = 2, .kind = 9, .men = 6, .x = 136 * 16, .y = 1600});
        call(battle_back_away, {unit(1)});
        // A speed of 64 is 4 pixels, taken backward while the facing stays 0.
        EXPECT_EQ(w(1, UNIT_X), 100 * 16);
        // Word 2 of the distances belongs to feeler 3, the one that looks for the enemy here.
        EXPECT_EQ(get16(BATTLE_FEELER_DISTANCES + 4), c.column == 34 ? 24 : 28);
        EXPECT_EQ(w(1, UNIT_STATE), c.state) << c.column;
    }
}

TEST_F(BattleCombat, MarchingAheadUntilBlocked)
{
    put16(BATTLE_UNIT_COUNT, 2);
    // Facing and target angle agree, so the step has no turning to do and goes straight along y.
    write_unit(1, {.state = 11,
                   .kind = 1,
                   .men = 6,
                   .facing = 0x4000,
                   .x = 1000,
                   .y = 1600,
                   .target_angle = 0x4000,
                   .speed = 32,
                   .turn_rate = 1024});
    call(battle_march_ahead, {unit(1)});
    // 32 * 3 / 2 = 48. The target is set 8 pixels, 128 sixteenths, ahead of the place before the
    // step.
    EXPECT_EQ(w(1, UNIT_Y), 1648) << "3/2 of the speed toward 8 pixels ahead";
    EXPECT_EQ(w(1, UNIT_TARGET_Y), 1600 + 128);
    EXPECT_EQ(w(1, UNIT_STATE), 11);
    // The blocker is placed from the unit's new y of 1648, in contact ahead of it.
    write_unit(2, {.state = 2, .kind = 9, .men = 6, .x = 1000, .y = 1648 + 161});
    call(battle_march_ahead, {unit(1)});
    EXPECT_EQ(w(1, UNIT_STATE), 2);
}

TEST_F(BattleCombat, AChargeOffTheFieldOrAtAGoneTargetSeeksTheNearest)
{
    put16(BATTLE_UNIT_COUNT, 3);
    write_unit(2, {.state = 2, .kind = 9, .men = 6, .x = 3000, .y = 1600});
    write_unit(3, {.state = 2, .kind = 9, .men = 6, .x = 4000, .y = 1600});
    // The field is 320 pixels wide: 5120 is still on it and the charge goes on, 5121 is off. From
    // there unit 3 at 4000 is nearer than unit 2 at 3000. In the second case the target itself is
    // gone, which leaves unit 3.
    const struct {
        uint16_t x, target_state;
        uint16_t state, target;
    } cases[] = {{5121, 2, 5, 3}, {1000, 0, 5, 3}, {5120, 2, 12, 2}};
    for (const auto& c : cases) {
        write_unit(1, {.state = 12,
                       .kind = 1,
                       .men = 6,
                       .x = c.x,
                       .y = 1600,
                       .target_unit = 2,
                       .speed = 32,
                       .turn_rate = 1024});
        set(2, UNIT_STATE, c.target_state);
        call(battle_charge_step, {unit(1)});
        // Giving up the charge does not halt the unit: it goes to state 5 with the new target
        // already set.
        EXPECT_EQ(w(1, UNIT_STATE), c.state) << c.x << " " << c.target_state;
        EXPECT_EQ(w(1, UNIT_TARGET_UNIT), c.target) << c.x << " " << c.target_state;
    }
}

TEST_F(BattleCombat, ABoxedInWithdrawalEndsTheCall)
{
    put16(BATTLE_UNIT_COUNT, 3);
    // The unit has three men and an enemy in contact on the side of higher y, so its way out is
    // blocked.
    write_unit(1, {.state = 2, .kind = 1, .men = 3, .facing = 0, .x = 1000, .y = 1600});
    write_unit(2, {.state = 2, .kind = 9, .men = 6, .x = 1000, .y = 1761});
    write_unit(3, {.state = 2, .kind = 1, .men = 6, .x = 3000, .y = 1600});
    call(battle_withdraw_army, {});
    EXPECT_EQ(w(1, UNIT_STATE), 0) << "a man an attempt, then removed";
    EXPECT_EQ(w(1, UNIT_MEN), 0);
    // Unit 3 is of the same side and has nothing in its way. It keeps state 2 because the call
    // ends with the removal of unit 1.
    EXPECT_EQ(w(3, UNIT_STATE), 2) << "the units after it wait";
    EXPECT_EQ(w(2, UNIT_STATE), 2);
}

} // namespace
