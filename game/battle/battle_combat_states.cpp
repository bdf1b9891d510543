// The states that move a unit in answer to combat: turning to meet an
// attacker already in melee with it, backing away from enemies close in
// front, marching straight ahead (the routed and the withdrawing), and
// the charge; and the withdrawal of the player's army toward the bottom
// edge. A blocked unit that must move pays a man for each failed step.
#include "game/battle/battle.h"
#include "game/battle/battle_rules.h"

using namespace battle_rules;

namespace {

void halt(uint16_t unit, uint16_t ret)
{
    battle_call(battle_halt_unit, ret, {unit});
}

uint16_t turn_and_move(uint16_t unit, uint16_t ret)
{
    return battle_call(battle_turn_and_move, ret, {unit});
}

// One-pixel steps until one succeeds, a man lost for every failure; false
// when the unit was used up and removed.
bool push_forward(uint16_t unit, uint16_t ret)
{
    while (battle_call(battle_step_forward, ret, {unit}) == 0) {
        battle_set_unit16(unit, UNIT_MEN, sub(battle_unit16(unit, UNIT_MEN), 1));
        if (battle_unit16s(unit, UNIT_MEN) <= 0) {
            battle_call(battle_remove_unit, static_cast<uint16_t>(ret + 0x1A), {unit});
            return false;
        }
    }
    return true;
}

// The target point `length` along the facing (backwards for a negative
// sign) from the unit's position.
void target_along_facing(uint16_t unit, uint16_t length, bool back, uint16_t ret)
{
    uint16_t facing = battle_unit16(unit, UNIT_FACING);
    uint16_t dx = cosine_of(length, facing, ret),
             dy = sine_of(length, facing, static_cast<uint16_t>(ret + 0x10));
    uint16_t x = battle_unit16(unit, UNIT_X), y = battle_unit16(unit, UNIT_Y);
    battle_set_unit16(unit, UNIT_TARGET_X, back ? sub(x, dx) : add(x, dx));
    battle_set_unit16(unit, UNIT_TARGET_Y, back ? sub(y, dy) : add(y, dy));
}

} // namespace

// (unit): state 8, a turn in steps of 1024 toward the attacker's opposite
// facing, then closing in until contact puts it in melee.
void battle_meet_attacker()
{
    battle_enter(battle_id(0x36D2));
    BattleFrame f(2);
    uint16_t unit = f.arg(0);
    uint16_t a = battle_unit(battle_unit16(unit, UNIT_TARGET_UNIT));
    if (state_of(a) != UNIT_MELEE || battle_unit16(a, UNIT_TARGET_UNIT) != battle_unit16(unit, UNIT_NUMBER)) {
        halt(unit, 0x3702);
    } else {
        uint16_t offset = battle_unit16(unit, UNIT_TURN_OFFSET);
        uint16_t diff =
            add(sub(sub(battle_unit16(a, UNIT_FACING), battle_unit16(unit, UNIT_FACING)), offset), 0x8000);
        if (abs_u(diff) >= BATTLE_ANGLE_3) {
            battle_set_unit16(unit, UNIT_TURN_OFFSET,
                              static_cast<int16_t>(diff) >= 0 ? add(offset, 1024) : sub(offset, 1024));
        } else {
            battle_set_unit16(unit, UNIT_FACING, add(battle_unit16(a, UNIT_FACING), 0x8000));
            if (push_forward(unit, 0x3760)) {
                for (int i = 0; i < 21 && battle_unit16(unit, UNIT_CONTACT_UNIT) == 0; ++i) {
                    battle_call(battle_step_forward, 0x37A0, {unit});
                }
                battle_call(battle_check_engagement, 0x37A6, {unit});
            }
        }
    }
    f.leave();
    battle_return();
}

// (unit): state 10, 4 pixels back a pass while an enemy stands within 25
// pixels on one of the three straight feelers.
void battle_back_away()
{
    battle_enter(battle_id(0x35BE));
    BattleFrame f;
    uint16_t unit = f.arg(0);
    target_along_facing(unit, 64, true, 0x35D4);
    if (turn_and_move(unit, 0x3608) == 0) {
        halt(unit, 0x3614);
    } else if (battle_unit16(unit, UNIT_CONTACT_UNIT) == 0) {
        battle_call(battle_cast_feelers, 0x362A, {unit});
        bool close = false;
        for (uint16_t i = 1; i <= 3; ++i) {
            uint8_t r = battle_ds8(static_cast<uint16_t>(BATTLE_FEELER_RESULTS + i));
            auto d = battle_ds16s(static_cast<uint16_t>(BATTLE_FEELER_DISTANCES + 2 * i));
            if (r >= 1 && r <= BATTLE_LAST_RECORD && side_of(battle_unit(r)) != side_of(unit) && d < 25) {
                close = true;
            }
        }
        if (!close) {
            halt(unit, 0x3680);
        }
    }
    f.leave();
    battle_return();
}

// (unit): state 11, on toward a point 8 pixels ahead until it cannot move.
void battle_march_ahead()
{
    battle_enter(battle_id(0x3686));
    BattleFrame f;
    uint16_t unit = f.arg(0);
    target_along_facing(unit, 128, false, 0x369C);
    if (turn_and_move(unit, 0x36C6) == 0) {
        halt(unit, 0x36D0);
    }
    f.leave();
    battle_return();
}

// (unit): state 12, at the target's position; off the field or with the
// target gone, at the nearest enemy instead.
void battle_charge_step()
{
    battle_enter(battle_id(0x3544));
    BattleFrame f;
    uint16_t unit = f.arg(0);
    uint16_t t = battle_unit(battle_unit16(unit, UNIT_TARGET_UNIT));
    if (battle_unit16(unit, UNIT_X) <= BATTLE_FIELD_WIDTH &&
        battle_unit16(unit, UNIT_Y) <= BATTLE_FIELD_HEIGHT && state_of(t) != UNIT_OFF_FIELD) {
        battle_set_unit16(unit, UNIT_TARGET_X, battle_unit16(t, UNIT_X));
        battle_set_unit16(unit, UNIT_TARGET_Y, battle_unit16(t, UNIT_Y));
        battle_set_unit16(
            unit, UNIT_TARGET_ANGLE,
            battle_call(battle_point_angle, 0x3590,
                        {static_cast<uint16_t>(unit + UNIT_X), static_cast<uint16_t>(t + UNIT_X)}));
        if (turn_and_move(unit, 0x359C) == 0) {
            halt(unit, 0x35A8);
        }
    } else {
        battle_call(battle_seek_nearest_enemy, 0x35B8, {unit});
    }
    f.leave();
    battle_return();
}

// Every unit of the player's on the field marches off toward the bottom
// edge; a boxed-in unit used up ends the call, the rest follow later.
void battle_withdraw_army()
{
    battle_enter(battle_id(0x37AA));
    BattleFrame f(2);
    auto n = battle_ds16s(BATTLE_UNIT_COUNT);
    for (int16_t i = 1; i <= n; ++i) {
        uint16_t unit = battle_unit(static_cast<uint16_t>(i));
        if (side_of(unit) != 0 || state_of(unit) == UNIT_OFF_FIELD) {
            continue;
        }
        battle_set_unit16(unit, UNIT_STATE, UNIT_ROUTED);
        battle_set_unit16(unit, UNIT_FIGHTING_VALUE, 0);
        battle_set_unit16(unit, UNIT_FACING, 0x4000);
        battle_set_unit16(unit, UNIT_TARGET_ANGLE, 0x4000);
        if (!push_forward(unit, 0x37F0)) {
            break;
        }
    }
    f.leave();
    battle_return();
}
