// The battle's set-up from the hand-over record and the results handed
// back: each side's troops, combat value, layout, men and formation; won,
// lost, withdrew and the troops lost.
#include <gtest/gtest.h>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "machine/programs/hand_over.h"
#include "tests/game/battle/battle_rig.h"

namespace {

// Runs the battle's set-up and its closing routine against the hand-over record, the block of
// words through which a battle receives its terms and returns its outcome. Set-up tests fill the
// record, call `battle_setup` and read the battle's own variables; the results test goes the other
// way, from variables and unit records back to the record. `hand_over` writes with two arguments
// and reads with one. Variables persist between calls within a test, so each case must set
// whatever it depends on. `handed_over` gives both sides the same combat value, and a test that
// needs them to differ overwrites one afterwards.
class BattleSetup : public BattleRig {
  protected:
    void handed_over(int16_t d, int16_t stage, int16_t kind, int16_t player, int16_t enemy, int16_t combat)
    {
        hand_over(hand_over::DIFFICULTY, static_cast<uint16_t>(d));
        hand_over(hand_over::GAME_STAGE, static_cast<uint16_t>(stage));
        hand_over(hand_over::BATTLE_KIND, static_cast<uint16_t>(kind));
        hand_over(hand_over::PLAYER_TROOPS, static_cast<uint16_t>(player));
        hand_over(hand_over::ENEMY_TROOPS, static_cast<uint16_t>(enemy));
        hand_over(hand_over::PLAYER_COMBAT_VALUE, static_cast<uint16_t>(combat));
        hand_over(hand_over::ENEMY_COMBAT_VALUE, static_cast<uint16_t>(combat));
    }
    int16_t word(uint16_t offset) { return static_cast<int16_t>(get16(offset)); }
};

TEST_F(BattleSetup, BothSidesComeFromTheHandOver)
{
    // The flags the set-up clears start set.
    for (uint16_t flag : {BATTLE_WITHDREW, BATTLE_PLAYER_REMAINS, BATTLE_ENEMY_REMAINS, BATTLE_END_FLAG}) {
        put16(flag, 1);
    }
    // Stage 3 gives scale 2, and difficulty 0 gives an offset of 2. Each point of offset takes 20
    // percent from the enemy's value, hence the 60.
    handed_over(0, 3, 5, 100, 100, 100);
    call(battle_setup, {});
    EXPECT_EQ(word(BATTLE_PLAYER_SCALE), 2);
    EXPECT_EQ(word(BATTLE_ENEMY_SCALE), 2);
    EXPECT_EQ(word(BATTLE_PLAYER_LAYOUT), 7);
    EXPECT_EQ(word(BATTLE_PLAYER_MEN), 300);
    EXPECT_EQ(word(BATTLE_ENEMY_COMBAT), 60) << "100 less 40 percent";
    EXPECT_EQ(word(BATTLE_ENEMY_COLUMN), 1);
    EXPECT_EQ(word(BATTLE_ENEMY_LAYOUT), 7);
    EXPECT_EQ(word(BATTLE_ENEMY_MEN), 300);
    EXPECT_EQ(word(BATTLE_PLAYER_FORMATION), 3);
    EXPECT_EQ(word(BATTLE_ENEMY_FORMATION), 0);
    EXPECT_EQ(word(BATTLE_CORNER_PICTURE_MODE), 2);
    EXPECT_EQ(word(BATTLE_DIFFICULTY_OFFSET), 2);
    EXPECT_EQ(word(BATTLE_PLAYER_COMBAT), 100);
    // The combat values are also kept as a pair of words, the player's first and the enemy's two
    // bytes on.
    EXPECT_EQ(word(BATTLE_SIDE_COMBAT), 100);
    EXPECT_EQ(word(BATTLE_SIDE_COMBAT + 2), 60);
    EXPECT_EQ(word(BATTLE_PLAYER_COLUMN), 1);
    EXPECT_EQ(word(BATTLE_PLAYER_MIRROR), 0);
    EXPECT_EQ(word(BATTLE_ENEMY_MIRROR), 1);
    for (uint16_t flag : {BATTLE_WITHDREW, BATTLE_PLAYER_REMAINS, BATTLE_ENEMY_REMAINS, BATTLE_END_FLAG}) {
        EXPECT_EQ(word(flag), 0) << flag;
    }

    // Battle kind 7: the enemy's column 0, a value from the difficulty, the
    // player's formation 0 and the enemy's 3.
    handed_over(0, 3, 7, 100, 100, 100);
    // The troops are unchanged, so the drop from 300 men to 262 and the move from layout 7 to 12
    // come from the enemy's column alone.
    call(battle_setup, {});
    EXPECT_EQ(word(BATTLE_ENEMY_COMBAT), 32);
    EXPECT_EQ(word(BATTLE_ENEMY_COLUMN), 0);
    EXPECT_EQ(word(BATTLE_ENEMY_LAYOUT), 12);
    EXPECT_EQ(word(BATTLE_ENEMY_MEN), 262);
    EXPECT_EQ(word(BATTLE_PLAYER_FORMATION), 0);
    EXPECT_EQ(word(BATTLE_ENEMY_FORMATION), 3);
    EXPECT_EQ(word(BATTLE_CORNER_PICTURE_MODE), 0);
}

// One row of the battle kind table: the first three fields go into the hand-over record, the rest
// are expected back. `formation` is the player's; the enemy's is the other one of 0 and 3.
struct KindCase {
    int16_t d, kind, enemy_value;
    int16_t combat, column, formation, corner;
};

TEST_F(BattleSetup, TheBattleKindChoosesTheEnemysValueColumnFormationAndScenery)
{
    // Kinds 7, 3 and 0 ignore the usual percentage and give 32, 48 and 64 at difficulties 0, 1 and
    // 2. In the other rows the limits of 1 and 128 come after the percentage: 200 at difficulty 0
    // becomes 120, while at difficulty 2 nothing is taken off and 200 is cut to 128. Kind -1 gives
    // the same results as kind 8.
    const KindCase cases[] = {
        {1, 5, 100, 80, 1, 3, 2},  {2, 4, 100, 100, 1, 0, 1}, {0, 8, 100, 60, 1, 3, 0},
        {2, 9, 50, 50, 1, 0, 0},   {1, 3, 100, 48, 0, 3, 0},  {2, 0, 100, 64, 1, 3, 2},
        {0, -1, 100, 60, 1, 3, 0}, {0, 6, 1, 1, 1, 3, 2},     {2, 6, 200, 128, 1, 3, 2},
        {0, 6, 200, 120, 1, 3, 2},
    };
    for (const KindCase& c : cases) {
        handed_over(c.d, 2, c.kind, 50, 50, 50);
        // This must follow `handed_over`, which has just written 50 as the enemy's combat value.
        hand_over(hand_over::ENEMY_COMBAT_VALUE, static_cast<uint16_t>(c.enemy_value));
        call(battle_setup, {});
        EXPECT_EQ(word(BATTLE_ENEMY_COMBAT), c.combat) << c.kind << " d " << c.d;
        EXPECT_EQ(word(BATTLE_ENEMY_COLUMN), c.column) << c.kind;
        EXPECT_EQ(word(BATTLE_PLAYER_FORMATION), c.formation) << c.kind;
        EXPECT_EQ(word(BATTLE_ENEMY_FORMATION), c.formation == 0 ? 3 : 0) << c.kind;
        EXPECT_EQ(word(BATTLE_CORNER_PICTURE_MODE), c.corner) << c.kind;
    }
}

TEST_F(BattleSetup, OutOfRangeValuesAreClamped)
{
    // Pairs of value handed over and value kept: troops and the player's combat value are held to
    // 1 through 128, so a side has at least one troop even when 0 or a negative number arrives.
    const int16_t troops[][2] = {{0, 1}, {-5, 1}, {1, 1}, {128, 128}, {200, 128}};
    for (const auto& t : troops) {
        handed_over(2, 1, 5, t[0], t[0], t[0]);
        call(battle_setup, {});
        EXPECT_EQ(word(BATTLE_PLAYER_TROOPS), t[1]) << t[0];
        EXPECT_EQ(word(BATTLE_ENEMY_TROOPS), t[1]);
        EXPECT_EQ(word(BATTLE_PLAYER_COMBAT), t[1]);
    }
    // The scale is the stage less one, held to 0 through 2.
    const int16_t stages[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {9, 2}};
    for (const auto& s : stages) {
        handed_over(2, s[0], 5, 50, 50, 50);
        call(battle_setup, {});
        EXPECT_EQ(word(BATTLE_PLAYER_SCALE), s[1]) << s[0];
    }
}

// The enemy's value from a far-out difficulty and combat value: the
// products wrap in 16 bits.
TEST_F(BattleSetup, TheEnemysValueWrapsInSixteenBits)
{
    // Difficulty 8000h is -32768, and 2 less that is 32770, which reads as -32766 in sixteen
    // signed bits. The combat value FFFFh is -1, and the result still ends at the lower limit of
    // 1.
    hand_over(hand_over::BATTLE_KIND, 5);
    hand_over(hand_over::DIFFICULTY, 0x8000);
    hand_over(hand_over::ENEMY_COMBAT_VALUE, 0xFFFF);
    call(battle_setup, {});
    EXPECT_EQ(word(BATTLE_DIFFICULTY_OFFSET), -32766);
    EXPECT_EQ(word(BATTLE_ENEMY_COMBAT), 1);
}

TEST_F(BattleSetup, TheLayoutIsTheFirstThresholdTheTroopsReach)
{
    // At scale 1 in column 0, 57 and 58 troops stand on either side of a threshold. The row for
    // 100 troops at scale 2 in column 1 gives 7, the number `battle_setup` stores for the same
    // army.
    const int16_t cases[][4] = {// scale, troops, column, layout - 1
                                {0, 1, 1, 0},   {0, 19, 0, 1},  {0, 128, 1, 2},  {1, 58, 0, 2}, {1, 57, 0, 1},
                                {1, 110, 1, 5}, {2, 100, 1, 7}, {2, 111, 0, 13}, {2, 6, 1, 0},  {2, 7, 0, 1}};
    for (const auto& c : cases) {
        call(battle_pick_army_layout,
             {static_cast<uint16_t>(c[0]), static_cast<uint16_t>(c[1]), static_cast<uint16_t>(c[2])});
        EXPECT_EQ(static_cast<int16_t>(cpu.ax), c[3]) << c[0] << " " << c[1] << " " << c[2];
    }
}

// One battle's end: men left and flags go in, the last four fields are expected in the hand-over
// record. The enemy's loss stands before the player's.
struct Results {
    int16_t player_men, enemy_men;
    uint16_t withdrew, player_remains, enemy_remains;
    uint16_t enemy_lost, player_lost, won, lost;
};

TEST_F(BattleSetup, TheResultsCountTheMenLeftBackIntoTroops)
{
    // Scale 1, column 1 on both sides (224 men per 128 troops), 100 troops each.
    put16(BATTLE_PLAYER_TROOPS, 100);
    put16(BATTLE_ENEMY_TROOPS, 100);
    put16(BATTLE_PLAYER_SCALE, 1);
    put16(BATTLE_ENEMY_SCALE, 1);
    put16(BATTLE_PLAYER_COLUMN, 1);
    put16(BATTLE_ENEMY_COLUMN, 1);
    // Side 0 is the player: 100 * 224 / 128 = 175 men at full strength, the figure the cases below
    // start from.
    call(battle_side_men, {0});
    EXPECT_EQ(cpu.ax, 175);
    // Men turn back into troops rounded down, so 87 men are 87 * 128 / 224 = 49 troops and 51 are
    // lost, and a single man left counts as no troops. Won follows the player's remaining flag and
    // lost the enemy's, so both can be 1 together; withdrawing makes both 0.
    const Results cases[] = {
        {87, 175, 0, 1, 1, 0, 51, 1, 1}, {87, 0, 0, 1, 0, 100, 51, 1, 0}, {175, 175, 1, 1, 1, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 100, 100, 0, 0}, {174, 1, 0, 1, 1, 100, 1, 1, 1},
    };
    for (const Results& c : cases) {
        // The player's men in two units (one off the field), the enemy's in one.
        write_unit(1, {.state = 1, .kind = 1, .men = static_cast<uint16_t>(c.player_men - c.player_men / 2)});
        // State 0 does not exclude a unit: of 87 men, 44 are in unit 1 and these 43 must still be
        // counted.
        write_unit(2, {.state = 0, .kind = 2, .men = static_cast<uint16_t>(c.player_men / 2)});
        // Bit 3 of the kind, value 8, puts a unit on the enemy's side.
        write_unit(3, {.state = 1, .kind = 8 | 1, .men = static_cast<uint16_t>(c.enemy_men)});
        write_unit(4, {.state = 1, .kind = 8, .men = 500}); // past the unit count
        put16(BATTLE_UNIT_COUNT, 3);
        put16(BATTLE_WITHDREW, c.withdrew);
        put16(BATTLE_PLAYER_REMAINS, c.player_remains);
        put16(BATTLE_ENEMY_REMAINS, c.enemy_remains);
        call(battle_hand_over_results, {});
        EXPECT_EQ(get16(BATTLE_PLAYER_MEN), c.player_men);
        EXPECT_EQ(get16(BATTLE_ENEMY_MEN), c.enemy_men);
        EXPECT_EQ(hand_over(hand_over::ENEMY_TROOPS_LOST), c.enemy_lost)
            << c.player_men << "/" << c.enemy_men;
        EXPECT_EQ(hand_over(hand_over::PLAYER_TROOPS_LOST), c.player_lost) << c.player_men;
        EXPECT_EQ(hand_over(hand_over::FIGHT_WITHDREW), c.withdrew);
        EXPECT_EQ(hand_over(hand_over::FIGHT_WON), c.won);
        EXPECT_EQ(hand_over(hand_over::FIGHT_LOST), c.lost);
    }
}

TEST_F(BattleSetup, NoUnitsCountNoMen)
{
    write_unit(1, {.state = 1, .kind = 1, .men = 40});
    put16(BATTLE_UNIT_COUNT, 0);
    call(battle_count_side_men, {0});
    EXPECT_EQ(cpu.ax, 0);
    // FFFFh has to be read as -1; taken as unsigned it would send the count through 65535 unit
    // records.
    put16(BATTLE_UNIT_COUNT, 0xFFFF);
    call(battle_count_side_men, {0});
    EXPECT_EQ(cpu.ax, 0) << "a negative count";
    // Unit 1 is now within the count, but its 40 men are the player's, so asking for side 7 must
    // leave them out.
    put16(BATTLE_UNIT_COUNT, 1);
    call(battle_count_side_men, {7});
    EXPECT_EQ(cpu.ax, 0) << "any non-zero side is the enemy's";
}

} // namespace
