// The battle's set-up from what the strategic game handed over (each
// side's troops, combat value, army layout and formation, the army scale
// and the battle kind) and the results handed back: won, lost, withdrew
// and the troops each side lost.
#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "machine/programs/hand_over.h"
#include "rtl/rtl_battle.h"

namespace {

// Turns the strategic game's hand-over words into the battle's opening state and turns the
// battle's outcome back into hand-over words. Set-up works in troops, while the fight works in
// men: one table factor, picked by scale and column, converts troops to men at the start and men
// to troops at the end. Both directions read the same data-segment words through the side's
// address set, so scale, column and troops must stay unchanged between set-up and hand-over.
// Routines reached through battle_call take their arguments from the frame and answer in AX.
int16_t hand_over_signed(uint16_t field)
{
    return static_cast<int16_t>(battle_hand_over16(field));
}

uint16_t clamp(int16_t value, int16_t low, int16_t high, uint16_t ret)
{
    return battle_call(
        battle_clamp, ret,
        {static_cast<uint16_t>(value), static_cast<uint16_t>(low), static_cast<uint16_t>(high)});
}

uint16_t high_of(int16_t value)
{
    return value < 0 ? 0xFFFF : 0;
}

// The run-time's signed 32-bit multiply and divide (they remove their
// arguments); DX:AX.
uint32_t long_multiply(uint32_t a, uint32_t b, uint16_t ret)
{
    // Each 32-bit argument goes over as two words, low word first.
    battle_call_member(rtl_battle_long_multiply, ret,
                       {static_cast<uint16_t>(a), static_cast<uint16_t>(a >> 16), static_cast<uint16_t>(b),
                        static_cast<uint16_t>(b >> 16)});
    // The product is taken from the registers at once, since a later call may change them.
    return static_cast<uint32_t>(cpu.dx) << 16 | cpu.ax;
}

uint32_t long_divide(uint32_t a, uint32_t b, uint16_t ret)
{
    battle_call_member(rtl_battle_long_divide, ret,
                       {static_cast<uint16_t>(a), static_cast<uint16_t>(a >> 16), static_cast<uint16_t>(b),
                        static_cast<uint16_t>(b >> 16)});
    return static_cast<uint32_t>(cpu.dx) << 16 | cpu.ax;
}

// Widens a word as a signed number, so 0xFFFE becomes 0xFFFFFFFE and stays -2 in the 32-bit
// arithmetic.
uint32_t extend(uint16_t value)
{
    return static_cast<uint32_t>(high_of(static_cast<int16_t>(value))) << 16 | value;
}

// The table holds two words per scale, one per column: scale 2, column 1 lies 10 bytes in.
uint16_t men_factor(uint16_t scale, uint16_t column)
{
    return battle_ds16(static_cast<uint16_t>(BATTLE_MEN_FACTORS + 4 * scale + 2 * column));
}

// These are data-segment addresses, not values; callers read the words when they need them and so
// see the latest men count.
struct SideWords {
    uint16_t troops, scale, column, men;
};

SideWords side_words(uint16_t side)
{
    if (side == 0) {
        return {BATTLE_PLAYER_TROOPS, BATTLE_PLAYER_SCALE, BATTLE_PLAYER_COLUMN, BATTLE_PLAYER_MEN};
    }
    return {BATTLE_ENEMY_TROOPS, BATTLE_ENEMY_SCALE, BATTLE_ENEMY_COLUMN, BATTLE_ENEMY_MEN};
}

} // namespace

// The order matters: scale, troops and column must be stored before a side's layout is picked or
// its men are worked out, because those steps read them back.
void battle_setup()
{
    battle_enter(battle_id(0x01FE));
    BattleFrame f(2);
    auto kind = static_cast<int16_t>(hand_over_signed(hand_over::BATTLE_KIND));
    int16_t d = hand_over_signed(hand_over::DIFFICULTY);
    // Bounds of 1 and 3 less one give a zero-based scale, 0 to 2, which indexes the layout and men
    // factor tables.
    battle_set_ds16(BATTLE_PLAYER_SCALE,
                    static_cast<uint16_t>(clamp(hand_over_signed(hand_over::GAME_STAGE), 1, 3, 0x0212) - 1));
    battle_set_ds16(BATTLE_PLAYER_COMBAT,
                    clamp(hand_over_signed(hand_over::PLAYER_COMBAT_VALUE), 1, 128, 0x0229));
    battle_set_ds16(BATTLE_PLAYER_TROOPS, clamp(hand_over_signed(hand_over::PLAYER_TROOPS), 1, 128, 0x023F));
    battle_set_ds16(BATTLE_PLAYER_COLUMN, 1);
    battle_set_ds16(BATTLE_PLAYER_MIRROR, 0);
    battle_set_ds16(BATTLE_PLAYER_LAYOUT,
                    battle_call(battle_pick_army_layout, 0x025F,
                                {battle_ds16(BATTLE_PLAYER_SCALE), battle_ds16(BATTLE_PLAYER_TROOPS), 1}));
    battle_set_ds16(BATTLE_ENEMY_SCALE, battle_ds16(BATTLE_PLAYER_SCALE));
    battle_set_ds16(BATTLE_DIFFICULTY_OFFSET, static_cast<uint16_t>(2 - d));

    int16_t value;
    // These kinds ignore the enemy combat value handed over and derive one from the difficulty
    // alone: 0 gives 32, 2 gives 64.
    if ((kind >= 0 && kind <= 3) || kind == 7) {
        value = static_cast<int16_t>(16 * d + 32);
    } else {
        uint16_t enemy = battle_hand_over16(hand_over::ENEMY_COMBAT_VALUE);
        // Each difficulty step below 2 takes 20 percent off the enemy's value, each step above
        // adds 20. With 50 at difficulty 1, 50 * 1 * 20 / 100 = 10 leaves 40; at difficulty 3 the
        // offset wraps to 0xFFFF, the low word reads as -1000, and subtracting -10 gives 60. The
        // signed cast before the division is what makes the second case work.
        auto p = static_cast<uint16_t>(uint32_t{battle_ds16(BATTLE_DIFFICULTY_OFFSET)} * enemy);
        p = static_cast<uint16_t>(p * 20u);
        auto q = static_cast<int16_t>(static_cast<int16_t>(p) / 100);
        value = static_cast<int16_t>(enemy - static_cast<uint16_t>(q));
    }
    battle_set_ds16(BATTLE_ENEMY_COMBAT, clamp(value, 1, 128, 0x02B5));
    battle_set_ds16(BATTLE_ENEMY_TROOPS, clamp(hand_over_signed(hand_over::ENEMY_TROOPS), 1, 128, 0x02CB));
    // Kinds 3 and 7 move the enemy to column 0, which changes both its layout block and its men
    // factor.
    battle_set_ds16(BATTLE_ENEMY_COLUMN, static_cast<uint16_t>(1 - (kind == 3) - (kind == 7)));
    battle_set_ds16(BATTLE_ENEMY_MIRROR, 1);
    battle_set_ds16(BATTLE_ENEMY_LAYOUT,
                    battle_call(battle_pick_army_layout, 0x0303,
                                {battle_ds16(BATTLE_ENEMY_SCALE), battle_ds16(BATTLE_ENEMY_TROOPS),
                                 battle_ds16(BATTLE_ENEMY_COLUMN)}));
    battle_set_ds16(BATTLE_SIDE_COMBAT, battle_ds16(BATTLE_PLAYER_COMBAT));
    battle_set_ds16(BATTLE_SIDE_COMBAT + 2, battle_ds16(BATTLE_ENEMY_COMBAT));
    battle_set_ds16(BATTLE_PLAYER_MEN, battle_call(battle_side_men, 0x0324, {0}));
    battle_set_ds16(BATTLE_ENEMY_MEN, battle_call(battle_side_men, 0x0330, {1}));
    // The sides always get opposite formations, one 0 and the other 3.
    battle_set_ds16(BATTLE_PLAYER_FORMATION, kind == 4 || kind == 7 || kind == 9 ? 0 : 3);
    battle_set_ds16(BATTLE_ENEMY_FORMATION, battle_ds16(BATTLE_PLAYER_FORMATION) == 0 ? 3 : 0);
    battle_set_ds16(BATTLE_CORNER_PICTURE_MODE, kind == 0 || kind == 5 || kind == 6 ? 2 : kind == 4 ? 1 : 0);
    battle_set_ds16(BATTLE_WITHDREW, 0);
    battle_set_ds16(BATTLE_PLAYER_REMAINS, 0);
    battle_set_ds16(BATTLE_ENEMY_REMAINS, 0);
    battle_set_ds16(BATTLE_END_FLAG, 0);
    f.leave();
    battle_return();
}

// (scale, troops, column): the first pair of the block whose threshold the
// troops reach; every block ends with threshold 1. The search stays within
// the block's eight pairs: a block none of which fits answers 0.
void battle_pick_army_layout()
{
    battle_enter(battle_id(0x03D8));
    BattleFrame f;
    // A block is 32 bytes, eight pairs of two words; each scale has two blocks, one per column.
    // Scale 1, column 1 starts 96 bytes in.
    auto pair = static_cast<uint16_t>(BATTLE_LAYOUT_TABLE + 64 * f.arg(0) + 32 * f.arg(2));
    int16_t troops = f.sarg(1);
    cpu.ax = 0;
    for (int i = 0; i < BATTLE_LAYOUT_PAIRS; ++i, pair = static_cast<uint16_t>(pair + 4)) {
        if (battle_ds16s(pair) <= troops) {
            // The pair's second word counts from 1, the answer from 0.
            cpu.ax = static_cast<uint16_t>(battle_ds16(static_cast<uint16_t>(pair + 2)) - 1);
            break;
        }
    }
    f.leave();
    battle_return();
}

// (side): troops times the men factor / 128.
void battle_side_men()
{
    battle_enter(battle_id(0x0526));
    BattleFrame f;
    SideWords w = side_words(f.arg(0));
    uint16_t factor = men_factor(battle_ds16(w.scale), battle_ds16(w.column));
    // The multiplication comes first, in 32 bits, so that only the final division drops a
    // fraction: 100 troops at factor 192 give 19200 / 128 = 150 men.
    uint32_t product = long_multiply(extend(battle_ds16(w.troops)), extend(factor), 0x055E);
    // The quotient's low word stays in AX as the answer.
    long_divide(product, 128, 0x056E);
    f.leave();
    battle_return();
}

void battle_hand_over_results()
{
    battle_enter(battle_id(0x0446));
    BattleFrame f;
    // The starting men are overwritten with the survivors here, before the troops left are worked
    // out from the same words. The music's shares divide by the starting men, so they must be
    // taken earlier.
    battle_set_ds16(BATTLE_PLAYER_MEN, battle_call(battle_count_side_men, 0x044E, {0}));
    battle_set_ds16(BATTLE_ENEMY_MEN, battle_call(battle_count_side_men, 0x045A, {1}));
    uint16_t kept = battle_call(battle_side_troops_left, 0x0466, {1});
    battle_set_hand_over16(hand_over::ENEMY_TROOPS_LOST,
                           static_cast<uint16_t>(battle_ds16(BATTLE_ENEMY_TROOPS) - kept));
    kept = battle_call(battle_side_troops_left, 0x047C, {0});
    battle_set_hand_over16(hand_over::PLAYER_TROOPS_LOST,
                           static_cast<uint16_t>(battle_ds16(BATTLE_PLAYER_TROOPS) - kept));
    uint16_t withdrew = battle_ds16(BATTLE_WITHDREW);
    battle_set_hand_over16(hand_over::FIGHT_WITHDREW, withdrew);
    // A withdrawal suppresses both won and lost; otherwise each flag follows its own side's
    // remains word.
    battle_set_hand_over16(hand_over::FIGHT_WON,
                           withdrew == 0 && battle_ds16(BATTLE_PLAYER_REMAINS) != 0 ? 1 : 0);
    battle_set_hand_over16(hand_over::FIGHT_LOST,
                           withdrew == 0 && battle_ds16(BATTLE_ENEMY_REMAINS) != 0 ? 1 : 0);
    f.leave();
    battle_return();
}

// (side): the men of that side's units 1..n, on the field or not.
void battle_count_side_men()
{
    battle_enter(battle_id(0x04CA));
    BattleFrame f(4);
    uint16_t wanted = f.arg(0) != 0 ? UNIT_ENEMY_SIDE : 0;
    uint16_t sum = 0;
    auto count = static_cast<int16_t>(battle_ds16(BATTLE_UNIT_COUNT));
    // Numbering starts at 1, and a count of zero or less gives a sum of 0.
    for (int16_t i = 1; i <= count; ++i) {
        uint16_t unit = battle_unit(static_cast<uint16_t>(i));
        if ((battle_unit16(unit, UNIT_KIND) & UNIT_ENEMY_SIDE) == wanted) {
            sum = static_cast<uint16_t>(sum + battle_unit16(unit, UNIT_MEN));
        }
    }
    cpu.ax = sum;
    f.leave();
    battle_return();
}

// (side): the men left turned back into troops, men * 128 / the factor.
void battle_side_troops_left()
{
    battle_enter(battle_id(0x0576));
    BattleFrame f;
    SideWords w = side_words(f.arg(0));
    uint16_t factor = men_factor(battle_ds16(w.scale), battle_ds16(w.column));
    // The shift multiplies by 128 before dividing, reversing the set-up's conversion: 90 men at
    // factor 192 give 11520 / 192 = 60 troops. The factor must not be zero.
    long_divide(extend(battle_ds16(w.men)) << 7, extend(factor), 0x05CE);
    f.leave();
    battle_return();
}
