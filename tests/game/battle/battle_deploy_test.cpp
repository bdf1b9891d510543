// The armies' deployment from the formation layouts, the computer's
// formation choice, and a soak of the set-up, the choice and the
// deployment over the hand-over's ranges.
#include <gtest/gtest.h>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "machine/programs/hand_over.h"
#include "tests/game/battle/battle_rig.h"

namespace {

// Each test writes words straight into the battle's memory, runs one routine through call and
// reads back the unit records or cpu.ax. The early tests run the routines singly: placing one
// unit, dealing out men, placing one side. Later ones run the whole deployment, the scoring of a
// trial and the choice built on it. The last test chains set-up, choice and deployment in the
// order they depend on, since the choice writes the enemy formation and mirror that the deployment
// then reads. Positions are in 1/16 pixel, and bit 8 of a unit's kind marks side 1.
class BattleDeploy : public BattleRig {
  protected:
    // Records are 64 bytes apart and units are numbered from 1, so unit 1 lies 64 bytes past
    // BATTLE_UNITS.
    static uint16_t unit(uint16_t number) { return static_cast<uint16_t>(BATTLE_UNITS + 64 * number); }
    uint16_t w(uint16_t number, uint16_t field) { return get16(static_cast<uint16_t>(unit(number) + field)); }
    int16_t word(uint16_t offset) { return static_cast<int16_t>(get16(offset)); }
    void deploy_side(uint16_t side, uint16_t men, uint16_t formation, uint16_t list, uint16_t mirror)
    {
        call(battle_deploy_side, {side, men, formation, list, mirror});
    }
};

// Side 0 gets the layout turned upside down: y becomes 3184 - y (199 pixels), so 384 turns into
// 2800, and the facing turns by half a circle. The mirror flag works on x alone, as 5120 - x; a
// unit at 2560 is its own mirror image, hence the equal rows.
TEST_F(BattleDeploy, ThePlayersArmyIsMirroredToTheBottom)
{
    const struct {
        uint16_t side, mirror, x, y, facing;
    } cases[] = {{0, 0, 2560, 2800, 0xC000},
                 {0, 1, 2560, 2800, 0xC000},
                 {1, 0, 2560, 384, 0x4000},
                 {1, 1, 2560, 384, 0x4000}};
    for (const auto& c : cases) {
        // battle_deploy_side adds to the units already counted, so without this reset the second
        // case would place its unit as number 2.
        put16(BATTLE_UNIT_COUNT, 0);
        deploy_side(c.side, 12, 0, 0, c.mirror);
        EXPECT_EQ(get16(BATTLE_UNIT_COUNT), 1);
        EXPECT_EQ(w(1, UNIT_X), c.x);
        EXPECT_EQ(w(1, UNIT_Y), c.y);
        EXPECT_EQ(w(1, UNIT_FACING), c.facing);
        EXPECT_EQ(w(1, UNIT_STATE), UNIT_HOLDING);
        EXPECT_EQ(w(1, UNIT_KIND), 1 | (c.side != 0 ? 8 : 0));
        EXPECT_EQ(w(1, UNIT_MEN), 12);
    }
    // List 1 mirrored left to right: the right unit lands on the left.
    put16(BATTLE_UNIT_COUNT, 0);
    deploy_side(1, 24, 0, 1, 1);
    // 136 and 184 add up to 320, the width in pixels, so the two units simply change places: the
    // first lands at 184, the second at 136.
    EXPECT_EQ(w(1, UNIT_X), 5120 - 136 * 16);
    EXPECT_EQ(w(2, UNIT_X), 5120 - 184 * 16);
}

// The line is at 150 pixels, 2400 in 1/16 pixel. A start at 40 with a rise of 152 would reach 192
// and is cut to 150. For side 0 the cut comes first and the turn after it, giving 3184 - 2400 =
// 784; turning first would put the cut at the wrong end of the field.
TEST_F(BattleDeploy, AnAdvancingPathIsClippedAt150PixelsBeforeMirroring)
{
    const uint16_t record = 32000;
    const struct {
        uint16_t side, y, dy1, tx, ty, wy;
    } cases[] = {
        {1, 40, 152, 2560, 2400, 2400},
        {0, 40, 152, 2560, 3184 - 2400, 3184 - 2400},
        {1, 40, 100, 2560, 640 + 1600, 2400}, // only the waypoint crosses
        // Starting below the line and marching along it: pulled up, no
        // division by the zero rise.
        {1, 160, 0, 2560 + 640, 2400, 2400},
    };
    for (const auto& c : cases) {
        // Kind, x and y in pixels, then two steps: to the target and from there to the waypoint.
        // The first step goes 40 sideways only when it has no rise, which makes the flat path of
        // the last case. With a rise of 100 the target stays at 140 pixels, and the second step of
        // 40 takes the waypoint to 180, so it alone is cut.
        const uint16_t words[7] = {1, 160, c.y, static_cast<uint16_t>(c.dy1 == 0 ? 40 : 0), c.dy1, 0, 40};
        for (uint16_t i = 0; i < 7; ++i) {
            put16(static_cast<uint16_t>(record + 2 * i), words[i]);
        }
        call(battle_place_unit, {c.side, 1, 0, 1, record});
        EXPECT_EQ(w(1, UNIT_STATE), UNIT_GROUP_MOVE);
        EXPECT_EQ(w(1, UNIT_TARGET_X), c.tx) << c.side << " " << c.y << " " << c.dy1;
        EXPECT_EQ(w(1, UNIT_TARGET_Y), c.ty) << c.side << " " << c.y << " " << c.dy1;
        EXPECT_EQ(w(1, UNIT_WAYPOINT_Y), c.wy) << c.side << " " << c.y << " " << c.dy1;
    }
}

// The dealing goes round the side's units until the men run out, and the last portion may be
// short. Unit 1 takes 12 a turn: of 13 men it gets 12 and unit 3 the last one; of 100 it gets five
// turns, 60, and unit 3 the other 40.
TEST_F(BattleDeploy, MenAreDealtAFiguresWorthATurn)
{
    const struct {
        uint16_t men, first, second;
    } cases[] = {{100, 60, 40}, {10, 10, 0}, {13, 12, 1}};
    for (const auto& c : cases) {
        put16(BATTLE_UNIT_COUNT, 3);
        write_unit(1, {.state = 1, .kind = 1});
        // Kind 9 is kind 1 with the side bit, so this unit stands between the two receivers and
        // has to be skipped.
        write_unit(2, {.state = 1, .kind = 9});
        write_unit(3, {.state = 1, .kind = 3});
        call(battle_distribute_men, {0, c.men});
        EXPECT_EQ(w(1, UNIT_MEN), c.first) << c.men;
        EXPECT_EQ(w(3, UNIT_MEN), c.second) << c.men;
        EXPECT_EQ(w(2, UNIT_MEN), 0) << "the other side";
    }
    // A side without units takes nothing and the dealing ends.
    put16(BATTLE_UNIT_COUNT, 1);
    write_unit(1, {.state = 1, .kind = 1});
    // No unit can take these 50 men, so a loop that waits only for the men to run out would never
    // return.
    call(battle_distribute_men, {1, 50});
    EXPECT_EQ(w(1, UNIT_MEN), 0);
}

TEST_F(BattleDeploy, TheCombatValueSetsTheFightingValue)
{
    const struct {
        uint16_t combat;
        uint16_t value;
    } cases[] = {{24, 49}, {25, 59}, {48, 59}, {60, 64}, {72, 69}, {96, 69}, {97, 79}};
    // The pairs 24 and 25, and 96 and 97, stand on either side of a step: one point of combat
    // value lifts the fighting value by 10.
    for (const auto& c : cases) {
        // The combat values are one word per side; + 2 is side 1, the side placed below.
        put16(BATTLE_SIDE_COMBAT + 2, c.combat);
        call(battle_place_unit, {1, 0, 0, 1, WarfieldBuilder::layout_record(0, 1)});
        EXPECT_EQ(w(1, UNIT_FIGHTING_VALUE), c.value) << c.combat;
    }
}

TEST_F(BattleDeploy, BothArmiesWithThresholdsAndMissileRecordsAfterTheUnits)
{
    put16(BATTLE_PLAYER_MEN, 48);
    put16(BATTLE_PLAYER_FORMATION, 0);
    put16(BATTLE_PLAYER_LAYOUT, 5); // 1, 2, 1, 4, 3
    put16(BATTLE_PLAYER_MIRROR, 0);
    put16(BATTLE_ENEMY_MEN, 40);
    put16(BATTLE_ENEMY_FORMATION, 3);
    put16(BATTLE_ENEMY_LAYOUT, 2); // 1, 1, 3
    put16(BATTLE_ENEMY_MIRROR, 0);
    // A left-over count. The deployment has to start again from zero: five player units and three
    // enemy units make 8, not 15.
    put16(BATTLE_UNIT_COUNT, 7);
    call(battle_deploy_armies, {});
    ASSERT_EQ(get16(BATTLE_UNIT_COUNT), 8);
    EXPECT_EQ(get16(BATTLE_RECORDS_IN_USE), 11);
    // Units 4, 5 and 8 are of kinds 4, 3 and 3. Their missile records follow the last unit of both
    // armies, in unit order, so 9 to 11 can be given out only once both sides are placed.
    const uint16_t shooters[3][2] = {{4, 9}, {5, 10}, {8, 11}};
    for (const auto& s : shooters) {
        EXPECT_EQ(w(s[0], UNIT_MISSILE_RECORD), s[1]);
        EXPECT_EQ(w(s[1], UNIT_NUMBER), s[1]);
        // The mask drops the side bit of the shooter. The missile's own kind carries none: unit 8
        // is an enemy, yet its record has plain kind 5.
        EXPECT_EQ(w(s[1], UNIT_KIND), (w(s[0], UNIT_KIND) & 7) == 3 ? 5 : 6);
        // 0xFFFF marks the record as a missile itself; a unit that has no missile record holds 0
        // here.
        EXPECT_EQ(w(s[1], UNIT_MISSILE_RECORD), 0xFFFF);
        EXPECT_EQ(w(s[1], UNIT_STATE), 0);
        EXPECT_EQ(w(s[1], UNIT_MEN), 1);
    }
    EXPECT_EQ(w(1, UNIT_MEN), 12);
    EXPECT_EQ(w(1, UNIT_FULL_STRENGTH), 12);
    // A holding unit's threshold is its men less a sixteenth, rounded down: 12 / 16 is 0, so 12
    // stays 12, while 48 below loses 3 and gives 45.
    EXPECT_EQ(w(1, UNIT_LOSS_THRESHOLD), 12 - 12 / 16);
    // Unit 6 is the first enemy unit, after the player's five. Its side uses formation 3, which
    // advances, while the player's formation 0 holds.
    EXPECT_EQ(w(6, UNIT_STATE), UNIT_GROUP_MOVE);
    EXPECT_EQ(w(6, UNIT_LOSS_THRESHOLD), w(6, UNIT_MEN)) << "advancing units react at their men";

    // 48 men on one holding unit: 45.
    put16(BATTLE_PLAYER_LAYOUT, 0);
    call(battle_deploy_armies, {});
    EXPECT_EQ(w(1, UNIT_MEN), 48);
    EXPECT_EQ(w(1, UNIT_LOSS_THRESHOLD), 45);
}

TEST_F(BattleDeploy, ListsEndAtTheLayoutsEndAndRecordsAtTheLast)
{
    // List 13 of layout 5 ends at DS:5280 with its eighth unit.
    put16(BATTLE_UNIT_COUNT, 0);
    deploy_side(1, 200, 5, 13, 0);
    EXPECT_EQ(get16(BATTLE_UNIT_COUNT), 8);
    EXPECT_EQ(w(8, UNIT_KIND), 3 | 8);
    // A list beyond the layout places nothing.
    put16(BATTLE_UNIT_COUNT, 0);
    deploy_side(1, 200, 5, 14, 0);
    EXPECT_EQ(get16(BATTLE_UNIT_COUNT), 0);
    // A record of no troop kind ends its list.
    put16(WarfieldBuilder::layout_record(0, 4), 7);
    deploy_side(1, 200, 0, 1, 0);
    EXPECT_EQ(get16(BATTLE_UNIT_COUNT), 1);
    // No unit beyond record 24.
    put16(BATTLE_UNIT_COUNT, 20);
    deploy_side(1, 200, 0, 8, 0);
    EXPECT_EQ(get16(BATTLE_UNIT_COUNT), 24);
    // Nor a missile record: with eight shooters on the player's side the
    // enemy's shooters find none and keep 0.
    for (uint16_t r = 75; r <= 79; ++r) {
        put16(WarfieldBuilder::layout_record(0, r), 3);
    }
    put16(BATTLE_PLAYER_MEN, 100);
    put16(BATTLE_PLAYER_LAYOUT, 13);
    put16(BATTLE_ENEMY_MEN, 100);
    put16(BATTLE_ENEMY_LAYOUT, 13);
    put16(BATTLE_ENEMY_FORMATION, 5);
    call(battle_deploy_armies, {});
    // Sixteen units and the eight missile records of the player's side fill all 24 records. The
    // player's units are served first, so unit 8 gets the last record and units 14 and 16 go
    // without.
    EXPECT_EQ(get16(BATTLE_UNIT_COUNT), 16);
    EXPECT_EQ(get16(BATTLE_RECORDS_IN_USE), 24);
    EXPECT_EQ(w(8, UNIT_MISSILE_RECORD), 24);
    EXPECT_EQ(w(14, UNIT_MISSILE_RECORD), 0);
    EXPECT_EQ(w(16, UNIT_MISSILE_RECORD), 0);
}

// With 200 in the first word of all eight entries, nothing fits the 128 asked for. The search has
// to stop after the eighth entry and answer 0, not the 9 stored beside each 200.
TEST_F(BattleDeploy, TheArmyLayoutSearchStaysInItsBlock)
{
    for (uint16_t i = 0; i < 8; ++i) {
        put16(static_cast<uint16_t>(BATTLE_LAYOUT_TABLE + 4 * i), 200);
        put16(static_cast<uint16_t>(BATTLE_LAYOUT_TABLE + 4 * i + 2), 9);
    }
    call(battle_pick_army_layout, {0, 128, 0});
    EXPECT_EQ(cpu.ax, 0);
}

// Adds nothing to the fixture; it gives the formation tests a suite name of their own.
class BattleFormation : public BattleDeploy {};

// The same ground is scored under a kind-0 and a kind-1 unit. The second halving rounds towards
// zero: 3 becomes 1 and -3 becomes -1, where an arithmetic shift would give -2. The men differ, 2
// and 7, so that both kinds stand as two figures and sample the same four cells.
TEST_F(BattleFormation, TheScoreHalvesAndHalvesAgainForAKindOneLastUnit)
{
    // Two figures facing down the field at pixel (160, 100): samples in
    // cells (40, 26), (40, 28), (43, 26) and (43, 28).
    const struct {
        uint8_t codes[4];
        uint16_t kind, men;
        int16_t score;
    } cases[] = {
        {{247, 247, 247, 250}, 1, 7, 1},  {{247, 247, 247, 250}, 0, 2, 3}, {{254, 254, 254, 253}, 1, 7, -1},
        {{254, 254, 254, 253}, 0, 2, -3}, {{249, 249, 0, 252}, 1, 7, -2},  {{0, 0, 0, 0}, 1, 7, 0},
    };
    for (const auto& c : cases) {
        write_terrain(40, 26, c.codes[0]);
        write_terrain(40, 28, c.codes[1]);
        write_terrain(43, 26, c.codes[2]);
        write_terrain(43, 28, c.codes[3]);
        put16(BATTLE_UNIT_COUNT, 1);
        write_unit(1, {.state = 1,
                       .kind = static_cast<uint16_t>(c.kind | 8),
                       .men = c.men,
                       .facing = 0x4000,
                       .x = 160 * 16,
                       .y = 100 * 16});
        call(battle_score_deployment, {});
        EXPECT_EQ(static_cast<int16_t>(cpu.ax), c.score) << c.kind << " " << int(c.codes[0]);
    }
    // Marsh under a kind-2 unit rejects the trial.
    fill_terrain(0);
    // Cells are 4 pixels wide behind a border of two, so cell (42, 28) starts at pixel (160, 104),
    // just down the field from the unit's centre. One such cell is enough to give -999 in place of
    // a sum.
    write_terrain(42, 28, 249);
    write_unit(1, {.state = 1, .kind = 10, .men = 16, .facing = 0x4000, .x = 160 * 16, .y = 100 * 16});
    call(battle_score_deployment, {});
    EXPECT_EQ(static_cast<int16_t>(cpu.ax), -999);
}

// A player formation of 0 sends the search to the group starting at 3, and 3, 4 or 5 to the group
// starting at 0. On even ground the trials tie, and the first, unmirrored, is kept. With 249
// everywhere each trial is rejected: ax is 0 and the mirror word 0xFFFF, though the formation
// still names the group's first.
TEST_F(BattleFormation, TheOtherGroupIsTriedAndTheFirstBestKept)
{
    put16(BATTLE_ENEMY_MEN, 100);
    put16(BATTLE_ENEMY_LAYOUT, 3); // 1, 2, 3: a horseman in every trial
    const struct {
        uint16_t player;
        uint8_t ground;
        uint16_t ax, formation, mirror;
    } cases[] = {
        {0, 0, 1, 3, 0}, {3, 0, 1, 0, 0}, {5, 0, 1, 0, 0}, {0, 249, 0, 3, 0xFFFF}, {4, 249, 0, 0, 0xFFFF}};
    for (const auto& c : cases) {
        fill_terrain(c.ground);
        put16(BATTLE_PLAYER_FORMATION, c.player);
        call(battle_choose_enemy_formation, {});
        EXPECT_EQ(cpu.ax, c.ax) << c.player << " " << int(c.ground);
        EXPECT_EQ(get16(BATTLE_ENEMY_FORMATION), c.formation) << c.player << " " << int(c.ground);
        EXPECT_EQ(get16(BATTLE_ENEMY_MIRROR), c.mirror) << c.player << " " << int(c.ground);
    }
}

// Set-up, the formation choice on a flat field and the deployment over the
// hand-over's ranges; the troops are sampled every 9 (1, 10, ..., 127 and
// 128) on one side while the other is held.
TEST_F(BattleFormation, SoakOverTheHandOversRanges)
{
    fill_terrain(0);
    std::vector<int16_t> troops;
    for (int16_t t = 1; t <= 128; t = static_cast<int16_t>(t + 9)) {
        troops.push_back(t);
    }
    // The steps of 9 end at 127, so the upper limit is added by hand. That makes 16 troop counts
    // and 9600 battles in all.
    troops.push_back(128);
    for (int16_t scale = 0; scale <= 4; ++scale) {
        for (int16_t kind = -1; kind <= 10; ++kind) {
            for (int16_t d = 0; d <= 4; ++d) {
                for (int side = 0; side < 2; ++side) {
                    for (int16_t t : troops) {
                        hand_over(hand_over::GAME_STAGE, static_cast<uint16_t>(scale));
                        hand_over(hand_over::BATTLE_KIND, static_cast<uint16_t>(kind));
                        hand_over(hand_over::DIFFICULTY, static_cast<uint16_t>(d));
                        hand_over(hand_over::PLAYER_TROOPS, static_cast<uint16_t>(side == 0 ? t : 64));
                        hand_over(hand_over::ENEMY_TROOPS, static_cast<uint16_t>(side == 1 ? t : 64));
                        hand_over(hand_over::PLAYER_COMBAT_VALUE, 60);
                        hand_over(hand_over::ENEMY_COMBAT_VALUE, 60);
                        call(battle_setup, {});
                        call(battle_choose_enemy_formation, {});
                        // Flat ground rejects no trial, so a choice must always be found here.
                        ASSERT_EQ(cpu.ax, 1);
                        call(battle_deploy_armies, {});
                        uint16_t n = get16(BATTLE_UNIT_COUNT), records = get16(BATTLE_RECORDS_IN_USE);
                        ASSERT_LE(records, 24);
                        ASSERT_GE(records, n);
                        int32_t men[2] = {0, 0};
                        for (uint16_t i = 1; i <= n; ++i) {
                            men[(w(i, UNIT_KIND) & 8) != 0 ? 1 : 0] += static_cast<int16_t>(w(i, UNIT_MEN));
                            uint16_t missile = w(i, UNIT_MISSILE_RECORD);
                            if (missile != 0) {
                                // A missile record numbered n or lower would overwrite a unit. 0
                                // is let through, as units that do not shoot have none.
                                ASSERT_GT(missile, n);
                                ASSERT_LE(missile, records);
                            }
                        }
                        for (uint16_t i = static_cast<uint16_t>(n + 1); i <= records; ++i) {
                            ASSERT_EQ(w(i, UNIT_MISSILE_RECORD), 0xFFFF);
                            ASSERT_TRUE(w(i, UNIT_KIND) == 5 || w(i, UNIT_KIND) == 6);
                        }
                        // The dealing must neither lose nor invent men: the units' men add up to
                        // exactly what the side brought, even when a single man is spread over
                        // several units.
                        ASSERT_EQ(men[0], word(BATTLE_PLAYER_MEN))
                            << scale << " " << kind << " " << d << " " << t;
                        ASSERT_EQ(men[1], word(BATTLE_ENEMY_MEN))
                            << scale << " " << kind << " " << d << " " << t;
                    }
                }
            }
        }
    }
}

} // namespace
