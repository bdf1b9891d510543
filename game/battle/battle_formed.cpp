// The formed units' step (states 1, 2 and 3): melee on front contact, the
// turn to meet an attacker, the answer to missile fire, the shooters'
// choice of target and the others' charge chosen from the feelers, and
// the halted player units that join a withdrawal.
#include "game/battle/battle.h"
#include "game/battle/battle_rules.h"

using namespace battle_rules;

namespace {

bool is_shooter(uint16_t unit)
{
    // These are the two kinds for which battle_aim_missiles has a reach of its own.
    uint16_t kind = kind_of(unit);
    return kind == 3 || kind == 4;
}

} // namespace

void battle_formed_unit_step()
{
    battle_enter(battle_id(0x34D6));
    BattleFrame f;
    uint16_t unit = f.arg(0);
    // The engagement check runs only if the alignment answered 0. A nonzero answer from either
    // ends the step before the counter is advanced, which matters because a unit entering melee
    // has just stored its opponent's side in that counter.
    if (battle_call(battle_align_to_contact, 0x34E0, {unit}) == 0 &&
        battle_call(battle_check_engagement, 0x34EE, {unit}) == 0) {
        if (is_shooter(unit)) {
            battle_call(battle_aim_missiles, 0x3510, {unit});
        } else {
            // The feelers must be cast first: battle_choose_charge takes its candidates from the
            // result, distance and bias tables and does no searching itself.
            battle_call(battle_cast_feelers, 0x3518, {unit});
            battle_call(battle_choose_charge, 0x3520, {unit});
        }
        // This also runs after battle_aim_missiles has opened fire above, so the firing time it
        // stored goes up by one. Fire opened from within battle_check_engagement returns 1 and
        // skips this.
        battle_set_unit16(unit, UNIT_STEP_COUNTER, add(battle_unit16(unit, UNIT_STEP_COUNTER), 1));
        // The state is read afresh, so a unit that has just begun to charge, fire or turn is no
        // longer halted and does not join.
        if (state_of(unit) == UNIT_HALTED && battle_ds16(BATTLE_WITHDREW) != 0 && side_of(unit) == 0) {
            battle_call(battle_withdraw_army, 0x353E);
        }
    }
    f.leave();
    battle_return();
}

// (unit): 1 when it went into melee or turned to meet an attacker, else
// what the answer to missile fire gave.
void battle_check_engagement()
{
    battle_enter(battle_id(0x3354));
    BattleFrame f(2);
    uint16_t unit = f.arg(0);
    uint16_t result = 0;
    // The answer is a unit number, not a record address, and 0 means no contact. Contact comes
    // before everything else: the two searches below run only without it.
    uint16_t c = battle_call(battle_find_front_enemy, 0x3362, {unit});
    auto n = battle_ds16s(BATTLE_UNIT_COUNT);
    if (c != 0) {
        uint16_t o = battle_unit(c);
        battle_set_unit16(unit, UNIT_STATE, UNIT_MELEE);
        battle_set_unit16(unit, UNIT_TARGET_UNIT, c);
        // In melee the step counter holds the opponent's side. An opponent already in melee gets
        // this unit's side in return, and one that was firing is halted.
        battle_set_unit16(unit, UNIT_STEP_COUNTER, side_of(o));
        if (state_of(o) == UNIT_MELEE) {
            battle_set_unit16(o, UNIT_STEP_COUNTER, side_of(unit));
        }
        if (state_of(o) == UNIT_FIRING) {
            battle_call(battle_halt_unit, 0x33BA, {o});
        }
        result = 1;
    } else {
        uint16_t number = battle_unit16(unit, UNIT_NUMBER);
        // The search stops at the first enemy in melee that targets this unit, so of several
        // attackers the lowest-numbered is met.
        for (int16_t i = 1; i <= n && result == 0; ++i) {
            uint16_t e = battle_unit(static_cast<uint16_t>(i));
            if (side_of(e) != side_of(unit) && battle_unit16(e, UNIT_TARGET_UNIT) == number &&
                state_of(e) == UNIT_MELEE) {
                battle_set_unit16(unit, UNIT_STATE, UNIT_MEET_ATTACKER);
                battle_set_unit16(unit, UNIT_TARGET_UNIT, battle_unit16(e, UNIT_NUMBER));
                battle_set_unit16(unit, UNIT_TURN_OFFSET, 0);
                result = 1;
            }
        }
        // Missile fire is answered only once the men are down to the loss threshold or below it;
        // until then the unit carries on as if not shot at.
        if (result == 0 && battle_unit16s(unit, UNIT_MEN) <= battle_unit16s(unit, UNIT_LOSS_THRESHOLD)) {
            for (int16_t i = 1; i <= n; ++i) {
                uint16_t e = battle_unit(static_cast<uint16_t>(i));
                if (side_of(e) == side_of(unit) || battle_unit16(e, UNIT_TARGET_UNIT) != number ||
                    state_of(e) != UNIT_FIRING) {
                    continue;
                }
                // A shooter's fan picks its own target, not necessarily the enemy that is firing,
                // so one call is enough. If it gives 0, the caller goes on to aim once more in the
                // same step.
                if (is_shooter(unit)) {
                    result = battle_call(battle_aim_missiles, 0x3470, {unit});
                    break;
                }
                // The charge leaves result at 0, so battle_formed_unit_step still casts the
                // feelers and advances the step counter. The loop also goes on, handling each
                // further enemy that fires at this unit in the same way.
                battle_set_unit16(unit, UNIT_STATE, UNIT_CHARGE);
                battle_set_unit16(unit, UNIT_TARGET_UNIT, battle_unit16(e, UNIT_NUMBER));
                battle_call(battle_charge_step, 0x34A4, {unit});
            }
        }
    }
    cpu.ax = result;
    f.leave();
    battle_return();
}

// (unit): 1 when it opened fire on the enemy its fan found in range and
// faced; an enemy in range not faced is turned to.
void battle_aim_missiles()
{
    battle_enter(battle_id(0x2F26));
    BattleFrame f(6);
    uint16_t unit = f.arg(0);
    // Two slots in this frame, passed by address for the search to fill: a word for the bearing
    // and a byte for the unit number.
    uint16_t bearing = f.local_offset(2), number = f.local_offset(4);
    auto d = static_cast<int16_t>(battle_call(battle_find_enemy_in_fan, 0x2F3A, {unit, bearing, number}));
    uint8_t target = battle_ds8(number);
    uint16_t result = 0;
    if (target != 0 && target != BATTLE_OFF_GRID) {
        uint16_t kind = kind_of(unit);
        // Taking off the reach leaves zero or less for an enemy in range. At distance 50, kind 3
        // gets -14 and may fire, while kind 4 gets 2 and may not.
        d = static_cast<int16_t>(d - (kind == 3 ? 64 : kind == 4 ? 48 : 0));
        if (d <= 0) {
            uint16_t b = battle_ds16(bearing);
            // The subtraction wraps at a full turn, so facing FFF0h and bearing 0010h differ by
            // -32 rather than by nearly a whole circle.
            if (abs_u(sub(battle_unit16(unit, UNIT_FACING), b)) < BATTLE_ANGLE_6) {
                battle_set_unit16(unit, UNIT_STATE, UNIT_FIRING);
                battle_set_unit16(unit, UNIT_TARGET_UNIT, target);
                // The target point is the unit's own position, so firing gives it nowhere to
                // march.
                battle_set_unit16(unit, UNIT_TARGET_X, battle_unit16(unit, UNIT_X));
                battle_set_unit16(unit, UNIT_TARGET_Y, battle_unit16(unit, UNIT_Y));
                battle_set_unit16(unit, UNIT_STEP_COUNTER, kind_word(kind, KIND_FIRING_TIME));
                result = 1;
            } else {
                // Turning returns 0, because no shot was opened; fire has to wait for a later call
                // that finds the facing close enough.
                battle_set_unit16(unit, UNIT_STATE, UNIT_MOVE);
                battle_set_unit16(unit, UNIT_TARGET_ANGLE, b);
            }
        }
    }
    cpu.ax = result;
    f.leave();
    battle_return();
}

// (unit), after its feelers: a charge at the nearest enemy felt that it
// outnumbers by at least two to three; a holding unit only faces one
// close by.
void battle_choose_charge()
{
    battle_enter(battle_id(0x3226));
    BattleFrame f(6);
    uint16_t unit = f.arg(0);
    if (battle_unit16s(unit, UNIT_MORALE) >= 3) {
        uint16_t best = 0;
        int16_t best_score = static_cast<int16_t>(BATTLE_NOT_SEEN);
        for (uint16_t i = 0; i < BATTLE_FEELERS; ++i) {
            uint8_t r = battle_ds8(static_cast<uint16_t>(BATTLE_FEELER_RESULTS + i));
            // The lowest sum of distance and bias wins. The results are bytes but these two tables
            // hold words, hence the 2 * i.
            auto score =
                static_cast<int16_t>(battle_ds16s(static_cast<uint16_t>(BATTLE_FEELER_DISTANCES + 2 * i)) +
                                     battle_ds16s(static_cast<uint16_t>(BATTLE_FEELER_BIASES + 2 * i)));
            if (r < 1 || r > BATTLE_LAST_RECORD) {
                continue;
            }
            uint16_t other = battle_unit(r);
            // Requiring men above zero also keeps the divisor below from being zero.
            if (side_of(other) == side_of(unit) || battle_unit16s(other, UNIT_MEN) <= 0) {
                continue;
            }
            // The whole quotient is nonzero when three times the unit's men reach twice the
            // enemy's. 40 men against 60 give 120 / 120 = 1 and pass; 39 give 117 / 120 = 0 and
            // fail. The products are 32-bit since 3 * men can outgrow a word.
            auto ratio = static_cast<int32_t>(long_divide(
                static_cast<uint32_t>(3 * static_cast<int32_t>(battle_unit16s(unit, UNIT_MEN))),
                static_cast<uint32_t>(2 * static_cast<int32_t>(battle_unit16s(other, UNIT_MEN))), 0x32B0));
            if (ratio != 0 && score < best_score) {
                best = r;
                best_score = score;
            }
        }
        uint16_t state = state_of(unit);
        if (best != 0 && state == UNIT_HOLDING && best_score < 32) {
            // With its own position as the target point, the holding unit is only given a new
            // angle and keeps its ground.
            battle_set_unit16(unit, UNIT_TARGET_X, battle_unit16(unit, UNIT_X));
            battle_set_unit16(unit, UNIT_TARGET_Y, battle_unit16(unit, UNIT_Y));
            battle_set_unit16(unit, UNIT_TARGET_ANGLE,
                              battle_call(battle_point_angle, 0x3300,
                                          {static_cast<uint16_t>(unit + UNIT_X),
                                           static_cast<uint16_t>(battle_unit(best) + UNIT_X)}));
            battle_call(battle_turn_and_move, 0x330C, {unit});
            // The caller adds 1 after this returns, so taking 1 off here cancels that step for a
            // unit that merely turns.
            battle_set_unit16(unit, UNIT_STEP_COUNTER, sub(battle_unit16(unit, UNIT_STEP_COUNTER), 1));
        } else if (best != 0 && state == UNIT_HALTED && best_score < 48) {
            battle_set_unit16(unit, UNIT_STATE, UNIT_CHARGE);
            battle_set_unit16(unit, UNIT_TARGET_UNIT, best);
        }
    }
    f.leave();
    battle_return();
}
