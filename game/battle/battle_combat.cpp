// The battle's combat arithmetic: melee strikes and volleys add to the
// victim's pending losses, the losses step takes them off once a pass,
// lowers the fighting value, closes the ranks when a figure goes and
// removes a unit with no men left. Shots fly as missile records carrying
// their value to the target.
#include <utility>

#include "game/battle/battle.h"
#include "game/battle/battle_rules.h"

using namespace battle_rules;

namespace {

// Turns contact and shooting into casualties through one shared field, the pending losses of a
// unit record. The melee step adds a strike's value straight to the opponent's field. The firing
// step writes the value into the shooter's missile record instead, where it waits until that
// record halts. Applying losses empties the field, takes the men off, and may shift, turn or
// remove the unit. All of this state lives in the unit records, so a step's effect on another unit
// is seen only when the losses of that unit are applied.
constexpr uint16_t STRIKE_INDEX_TOP = 12;

void halt(uint16_t unit, uint16_t ret)
{
    battle_call(battle_halt_unit, ret, {unit});
}

uint16_t strike(uint16_t striker, uint16_t victim, uint16_t range, uint16_t ret)
{
    return battle_call(battle_strike_value, ret, {striker, victim, range});
}

uint16_t try_turn(uint16_t unit, uint16_t delta, uint16_t ret)
{
    return battle_call(battle_try_turn, ret, {unit, delta});
}

// Losses accumulate rather than overwrite, so several strikes on one victim before its losses are
// applied all count.
void add_losses(uint16_t unit, uint16_t losses)
{
    battle_set_unit16(unit, UNIT_PENDING_LOSSES, add(battle_unit16(unit, UNIT_PENDING_LOSSES), losses));
}

// The difference is a wrapped 16-bit angle in which 0x4000 is a quarter turn, so the test works on
// either side of zero.
bool near_angle(uint16_t difference)
{
    return abs_u(difference) < BATTLE_ANGLE_3;
}

} // namespace

// (unit): against its opponent while the front contact holds, squaring up
// sideways when the two are out of line; a strike every few passes.
void battle_melee_step()
{
    battle_enter(battle_id(0x05D4));
    BattleFrame f(2);
    uint16_t unit = f.arg(0);
    uint16_t o = battle_unit(battle_unit16(unit, UNIT_TARGET_UNIT));
    if (state_of(o) == UNIT_OFF_FIELD) {
        battle_call(battle_seek_nearest_enemy, 0x05F2, {unit});
    } else if (battle_call(battle_front_contact, 0x0604, {unit, o}) == 0) {
        // Without front contact the fight ends here, and the strike counter is left as it stands.
        halt(unit, 0x0612);
    } else {
        // The sideways offset comes from shared pair data, not from the return value of the
        // contact call, so read it before another call can disturb that data.
        auto lateral = battle_ds16s(BATTLE_PAIR_B_V);
        if (abs_u(static_cast<uint16_t>(lateral)) >= 16) {
            uint16_t facing = battle_unit16(unit, UNIT_FACING);
            // The sign of the offset picks the side: a quarter turn is added to or taken from the
            // facing, and the unit slides along that line without changing its facing.
            uint16_t a = lateral >= 0 ? add(facing, 0x4000) : sub(facing, 0x4000);
            battle_call(battle_move_unit, 0x066C,
                        {unit, cosine_of(16, a, 0x064C), sine_of(16, a, 0x065C), 0});
        }
        uint16_t count = add(battle_unit16(unit, UNIT_STEP_COUNTER), 1);
        battle_set_unit16(unit, UNIT_STEP_COUNTER, count);
        // The counter goes up on each pass in contact, including those spent sliding sideways, and
        // returns to zero with each strike.
        if (static_cast<int16_t>(count) >= battle_ds16s(BATTLE_MELEE_STRIKE_INTERVAL)) {
            battle_set_unit16(unit, UNIT_STEP_COUNTER, 0);
            // Range 0 keeps a melee strike out of the short-range bonus, which needs a range of 1
            // to 32.
            add_losses(o, strike(unit, o, 0, 0x0692));
        }
    }
    f.leave();
    battle_return();
}

// (unit): the shooter keeps its target in line of fire within 64 pixels
// and sends a missile every firing time, one in the air at a time, none
// while a friend passes through it or when it has no missile record.
void battle_firing_step()
{
    battle_enter(battle_id(0x069C));
    BattleFrame f(6);
    uint16_t unit = f.arg(0);
    uint16_t t = battle_unit(battle_unit16(unit, UNIT_TARGET_UNIT));
    if (state_of(t) == UNIT_OFF_FIELD) {
        halt(unit, 0x06BA);
        f.leave();
        battle_return();
        return;
    }
    uint16_t b = battle_call(battle_point_angle, 0x06D6,
                             {static_cast<uint16_t>(unit + UNIT_X), static_cast<uint16_t>(t + UNIT_X)});
    if (battle_unit16(unit, UNIT_FACING) != b) {
        battle_set_unit16(unit, UNIT_TARGET_ANGLE, b);
        // A failed turn alone does not stop the shooter. It halts only if it also still points 45
        // degrees or more away from the target; otherwise it goes on to the line of fire test.
        if (battle_call(battle_turn_and_move, 0x06F0, {unit}) == 0 &&
            abs_u(sub(battle_unit16(unit, UNIT_FACING), b)) >= BATTLE_ANGLE_45) {
            halt(unit, 0x0712);
            f.leave();
            battle_return();
            return;
        }
    }
    uint16_t met = f.local_offset(2);
    // The byte goes in holding the shooter's own number and is compared with the target's number
    // after the ray is cast, so it serves as both input and output.
    battle_set_ds8(met, static_cast<uint8_t>(battle_unit16(unit, UNIT_NUMBER)));
    auto d = static_cast<int16_t>(battle_call(
        battle_ray_distance, 0x0736, {battle_unit16(unit, UNIT_X), battle_unit16(unit, UNIT_Y), b, met}));
    bool done = false;
    // Halts when the target is beyond 64, when the ray met something other than the target, or
    // when the distance is 0. This comes before the test for kind 3, so a distance of 0 halts that
    // kind too instead of making it back away.
    if (d > 64 || battle_unit16(unit, UNIT_TARGET_UNIT) != battle_ds8(met) || d == 0) {
        halt(unit, 0x0766);
        done = true;
    } else if (kind_of(unit) == 3 && d < 16) {
        battle_set_unit16(unit, UNIT_STATE, UNIT_BACK_AWAY);
        done = true;
    }
    if (!done) {
        uint16_t count = add(battle_unit16(unit, UNIT_STEP_COUNTER), 1);
        battle_set_unit16(unit, UNIT_STEP_COUNTER, count);
        uint16_t record = battle_unit16(unit, UNIT_MISSILE_RECORD);
        // While a friend is passing through, the counter keeps its value and goes on rising, so
        // the shot leaves on the first pass after the way is free.
        if (static_cast<int16_t>(count) >= static_cast<int16_t>(kind_word(kind_of(unit), KIND_FIRING_TIME)) &&
            battle_unit16(unit, UNIT_PASSED_THROUGH) == 0) {
            // The reset comes before the missile record is checked. If the last missile is still
            // in the air, the shooter waits a whole new firing time.
            battle_set_unit16(unit, UNIT_STEP_COUNTER, 0);
            uint16_t m = battle_unit(record);
            if (record != 0 && state_of(m) == UNIT_OFF_FIELD) {
                battle_set_unit16(m, UNIT_STATE, UNIT_DIRECT_MOVE);
                battle_set_unit16(m, UNIT_STEP_COUNTER, 0);
                // The missile keeps the number of its target as well as the target's present
                // position. It flies to the fixed point, but its losses go to the unit with that
                // number.
                battle_set_unit16(m, UNIT_TARGET_UNIT, battle_unit16(unit, UNIT_TARGET_UNIT));
                battle_set_unit16(m, UNIT_X, battle_unit16(unit, UNIT_X));
                battle_set_unit16(m, UNIT_Y, battle_unit16(unit, UNIT_Y));
                battle_set_unit16(m, UNIT_TARGET_X, battle_unit16(t, UNIT_X));
                battle_set_unit16(m, UNIT_TARGET_Y, battle_unit16(t, UNIT_Y));
                // Facing and target angle are set equal, so the missile starts out with no turn to
                // make.
                battle_set_unit16(m, UNIT_FACING, b);
                battle_set_unit16(m, UNIT_TARGET_ANGLE, b);
                // The value is worked out at launch, from the men, facings and distance of that
                // moment, and is carried in the missile's own pending losses field.
                battle_set_unit16(m, UNIT_PENDING_LOSSES, strike(unit, t, static_cast<uint16_t>(d), 0x0834));
                battle_call(battle_volley_sound, 0x0840, {unit});
            }
        }
    }
    f.leave();
    battle_return();
}

// (striker, victim, range): the men one strike or shot takes. Kinds 0, 5
// and 6 have no strike table and take none.
void battle_strike_value()
{
    battle_enter(battle_id(0x07F0));
    BattleFrame f(4);
    uint16_t a = f.arg(0), d = f.arg(1);
    auto r = static_cast<int16_t>(f.arg(2));
    uint16_t kind = kind_of(a), victim_kind = kind_of(d);
    uint16_t result = 0;
    if (state_of(d) != UNIT_OFF_FIELD && kind >= 1 && kind <= 4) {
        auto offset = battle_ds16s(BATTLE_DIFFICULTY_OFFSET);
        // The difficulty offset works in opposite directions for the two sides: an offset of 2
        // starts side 0 at 6 and the other side at 2.
        int16_t s = static_cast<int16_t>(side_of(a) == 0 ? 4 + offset : 4 - offset);
        int16_t am = battle_unit16s(a, UNIT_MEN), dm = battle_unit16s(d, UNIT_MEN);
        s = static_cast<int16_t>(s + divide(static_cast<int16_t>(am - 64), 8, 0x0852));
        // The ratio of men counts for the larger unit and against the smaller. 80 men against 40
        // gain 2 - 1 = 1, 40 against 80 lose 1, and equal numbers change nothing.
        if (am > dm) {
            s = static_cast<int16_t>(s + divide(am, dm, 0x0874) - 1);
        } else {
            s = static_cast<int16_t>(s - (divide(dm, am, 0x0890) - 1));
        }
        s = static_cast<int16_t>(
            s + divide(static_cast<int16_t>(battle_unit16s(a, UNIT_FIGHTING_VALUE) - 64), 16, 0x08A6));
        auto combat = static_cast<int16_t>(table_word(BATTLE_SIDE_COMBAT, side_of(a) != 0 ? 1 : 0));
        s = static_cast<int16_t>(s + divide(static_cast<int16_t>(combat - 64), 16, 0x08C2));
        uint16_t facing_difference = sub(battle_unit16(a, UNIT_FACING), battle_unit16(d, UNIT_FACING));
        // Nearly equal facings mean the striker looks the same way as its victim, a blow from
        // behind. The next two tests reward a blow from either flank, and a head-on meeting earns
        // nothing.
        if (near_angle(facing_difference)) {
            s = static_cast<int16_t>(s + 8);
        }
        if (near_angle(sub(facing_difference, 0x4000))) {
            s = static_cast<int16_t>(s + 6);
        }
        if (near_angle(add(facing_difference, 0x4000))) {
            s = static_cast<int16_t>(s + 6);
        }
        if (kind == 4 && r >= 1 && r <= 32) {
            s = static_cast<int16_t>(s + 4);
        }
        if ((kind == 4 && victim_kind == 2) || (kind == 2 && victim_kind == 1) ||
            (kind == 1 && victim_kind == 4)) {
            s = static_cast<int16_t>(s + 2);
        }
        if (state_of(a) == UNIT_MELEE) {
            s = static_cast<int16_t>(s + battle_unit16s(a, UNIT_FOOTPRINT));
        }
        // The sum is clamped before the random part is added, so the table index runs from 0 to
        // 19. For example, side 0 with offset 0, 80 men against 40, both 64 values level and equal
        // facings gives 4 + 2 + 1 + 8 = 15, cut to 12, then 12 to 19 after the draw. Both strike
        // tables need 20 entries.
        s = s < 0 ? 0 : s > STRIKE_INDEX_TOP ? STRIKE_INDEX_TOP : s;
        s = static_cast<int16_t>(s + (battle_call(battle_scenery_random, 0x0982) & 7));
        uint16_t table = kind == 1 || kind == 3 ? BATTLE_STRIKE_TABLE_A : BATTLE_STRIKE_TABLE_B;
        auto v = static_cast<int16_t>(table_word(table, static_cast<uint16_t>(s)));
        if (battle_ds16s(BATTLE_UNIT_COUNT) <= 4) {
            v = static_cast<int16_t>(2 * v);
        }
        // Adding 2 before dividing by 3 rounds upward, so a table value of 1 still takes one man
        // and 4 takes two.
        result = static_cast<uint16_t>(divide(static_cast<int16_t>(v + 2), 3, 0x0A10));
    }
    // The result must be in cpu.ax before returning, as that is how battle_call hands it to
    // strike().
    cpu.ax = result;
    f.leave();
    battle_return();
}

// (unit): once a pass for every record in use. An arrived missile hands
// its value to its target at once; a unit takes its pending losses.
void battle_apply_losses()
{
    battle_enter(battle_id(0x0A1C));
    BattleFrame f(10);
    uint16_t unit = f.arg(0);
    // The value 0xFFFF in this field marks the record itself as a missile. Its pending losses are
    // the shot's value, so it must leave before the code below takes them as its own casualties.
    if (battle_unit16(unit, UNIT_MISSILE_RECORD) == 0xFFFF) {
        if (state_of(unit) == UNIT_HALTED) {
            // Taking the missile off the field frees the record for the shooter's next shot and
            // keeps this one from being delivered twice.
            battle_set_unit16(unit, UNIT_STATE, UNIT_OFF_FIELD);
            uint16_t t = battle_unit(battle_unit16(unit, UNIT_TARGET_UNIT));
            add_losses(t, battle_unit16(unit, UNIT_PENDING_LOSSES));
            // Calls itself for the target, so the hit does not wait for that unit's own turn in
            // the pass.
            battle_call(battle_apply_losses, 0x0A60, {t});
        }
        f.leave();
        battle_return();
        return;
    }
    uint16_t losses = battle_unit16(unit, UNIT_PENDING_LOSSES);
    if (losses != 0) {
        int16_t men = battle_unit16s(unit, UNIT_MEN);
        auto m = static_cast<int16_t>(men - static_cast<int16_t>(losses));
        battle_set_unit16(unit, UNIT_PENDING_LOSSES, 0);
        if (m <= 0) {
            battle_set_unit16(unit, UNIT_MEN, 0);
            battle_call(battle_remove_unit, 0x0AA0, {unit});
        } else {
            int16_t full = battle_unit16s(unit, UNIT_FULL_STRENGTH);
            // Fighting value falls by 10 for each tenth of full strength crossed. With a full
            // strength of 50, going from 40 men to 35 gives 8 - 7 = 1 tenth and costs 10; a loss
            // that stays within the same tenth costs nothing.
            int16_t tenths = static_cast<int16_t>(divide(static_cast<int16_t>(men * 10), full, 0x0AC4) -
                                                  divide(static_cast<int16_t>(m * 10), full, 0x0AD6));
            battle_set_unit16(
                unit, UNIT_FIGHTING_VALUE,
                sub(battle_unit16(unit, UNIT_FIGHTING_VALUE), static_cast<uint16_t>(10 * tenths)));
            // The count depends on the men, so it must be taken once before the new number is
            // stored and once after.
            uint16_t before = battle_figure_count(unit);
            battle_set_unit16(unit, UNIT_MEN, static_cast<uint16_t>(m));
            uint16_t after = battle_figure_count(unit);
            if (after <= 4 && after != before) {
                // The change in the centring offsets is scaled by 16 to the units of the
                // positions, then rotated by the facing, so the shift follows the unit's own axes.
                auto dx = static_cast<uint16_t>(
                    (table_word(BATTLE_CENTRING_U, before) - table_word(BATTLE_CENTRING_U, after)) * 16);
                auto dy = static_cast<uint16_t>(
                    (table_word(BATTLE_CENTRING_V, before) - table_word(BATTLE_CENTRING_V, after)) * 16);
                uint16_t facing = battle_unit16(unit, UNIT_FACING);
                uint16_t rx = sub(cosine_of(dx, facing, 0x0B56), sine_of(dy, facing, 0x0B66));
                uint16_t ry = add(sine_of(dx, facing, 0x0B7A), cosine_of(dy, facing, 0x0B8A));
                // The target point moves by the same shift as the position, which leaves the
                // remaining path and its direction unchanged.
                for (auto [field, shift] : {std::pair{UNIT_X, rx}, std::pair{UNIT_Y, ry},
                                            std::pair{UNIT_TARGET_X, rx}, std::pair{UNIT_TARGET_Y, ry}}) {
                    battle_set_unit16(unit, field, sub(battle_unit16(unit, field), shift));
                }
                // Turn a little either way, wider and wider, until no
                // enemy overlaps the closed ranks.
                bool clear = try_turn(unit, 0, 0x0BA0) != 0;
                // Tries offsets of 1, 4, 16, 64, 256 and 1024, each to both sides. A failed try
                // restores the facing, so every offset is measured from the same starting angle.
                for (uint16_t s = 1; !clear && s <= 1024; s = static_cast<uint16_t>(s * 4)) {
                    clear = try_turn(unit, s, 0x0BB8) != 0 || try_turn(unit, neg(s), 0x0BC8) != 0;
                }
                // A unit that finds no free facing is removed even though it still has men.
                if (!clear) {
                    battle_call(battle_remove_unit, 0x0BD8, {unit});
                }
            }
        }
    }
    f.leave();
    battle_return();
}

// (unit, delta): 1 when the turned unit overlaps no enemy; else the turn
// is undone.
void battle_try_turn()
{
    battle_enter(battle_id(0x0BE0));
    BattleFrame f;
    uint16_t unit = f.arg(0), delta = f.arg(1);
    battle_set_unit16(unit, UNIT_FACING, add(battle_unit16(unit, UNIT_FACING), delta));
    uint16_t clear = 1;
    // The contact unit is looked at only after a collision is reported. Overlapping a unit of the
    // same side counts as clear, and the turn is kept.
    if (battle_call(battle_find_collision, 0x0BF8, {unit}) != 0 &&
        side_of(battle_unit(battle_unit16(unit, UNIT_CONTACT_UNIT))) != side_of(unit)) {
        battle_set_unit16(unit, UNIT_FACING, sub(battle_unit16(unit, UNIT_FACING), delta));
        clear = 0;
    }
    cpu.ax = clear;
    f.leave();
    battle_return();
}
