// Morale of one pass (the fighting value plus this pass's modifiers), the
// rout and the rally, and the two ends of a unit's movement: the halt
// where it stands and the removal from the field.
#include "game/battle/battle.h"
#include "game/battle/battle_rules.h"

using namespace battle_rules;

namespace {

void add_morale(uint16_t unit, int16_t amount)
{
    battle_set_unit16(unit, UNIT_MORALE,
                      add(battle_unit16(unit, UNIT_MORALE), static_cast<uint16_t>(amount)));
}

} // namespace

// (unit): what a fighting unit and its foe make of each other this pass.
// Foe 0 is the never-live record, which takes the foe's part harmlessly.
void battle_adjust_morale()
{
    battle_enter(battle_id(0x234A));
    BattleFrame f(2);
    uint16_t unit = f.arg(0);
    uint16_t foe = battle_unit(battle_unit16(unit, UNIT_TARGET_UNIT));
    auto state = static_cast<int16_t>(state_of(unit));
    if (state == UNIT_BACK_AWAY) {
        add_morale(unit, -30);
    } else if (state >= UNIT_CHARGE) {
        if (state_of(foe) == UNIT_ROUTED) {
            add_morale(unit, 30);
        }
        if (static_cast<int16_t>(battle_unit16(foe, UNIT_MEN) << 1) <= battle_unit16s(unit, UNIT_MEN)) {
            add_morale(unit, 20);
        }
        if (kind_of(unit) == 2 && kind_of(foe) == 1) {
            add_morale(foe, -15);
        }
        if (kind_of(unit) == 2 && kind_of(foe) == 3) {
            add_morale(foe, -30);
        }
        uint16_t d = sub(battle_unit16(unit, UNIT_FACING), battle_unit16(foe, UNIT_FACING));
        if (abs_u(d) < BATTLE_ANGLE_3) {
            add_morale(foe, -40);
        }
        if (abs_u(sub(d, 0x4000)) < BATTLE_ANGLE_3) {
            add_morale(foe, -20);
        }
        if (abs_u(add(d, 0x4000)) < BATTLE_ANGLE_3) {
            add_morale(foe, -20);
        }
    }
    f.leave();
    battle_return();
}

// (unit): a routed unit clear of its foe rallies; a unit below 0 facing a
// fighting foe routs, losing a man for every step it cannot make.
void battle_check_rout()
{
    battle_enter(battle_id(0x2424));
    BattleFrame f(2);
    uint16_t unit = f.arg(0);
    uint16_t target = battle_unit16(unit, UNIT_TARGET_UNIT);
    if (target != 0) {
        uint16_t foe = battle_unit(target);
        int16_t morale = battle_unit16s(unit, UNIT_MORALE);
        uint16_t state = state_of(unit);
        if (morale > 0 && state == UNIT_ROUTED &&
            battle_unit16(foe, UNIT_TARGET_UNIT) != battle_unit16(unit, UNIT_NUMBER) &&
            battle_unit16(unit, UNIT_CONTACT_UNIT) == 0) {
            uint16_t d = battle_call(battle_distance_within, 0x2484,
                                     {sub(battle_unit16(unit, UNIT_X), battle_unit16(foe, UNIT_X)),
                                      sub(battle_unit16(unit, UNIT_Y), battle_unit16(foe, UNIT_Y)), 0});
            if ((static_cast<int16_t>(d) >> 4) > 50) {
                battle_call(battle_halt_unit, 0x249A, {unit});
            }
        }
        if (morale < 0 && state != UNIT_ROUTED && state != UNIT_BACK_AWAY && state != UNIT_FIRING &&
            static_cast<int16_t>(state_of(foe)) >= UNIT_CHARGE) {
            battle_set_unit16(unit, UNIT_STATE, UNIT_ROUTED);
            battle_set_unit16(unit, UNIT_FACING, battle_unit16(foe, UNIT_FACING));
            battle_set_unit16(unit, UNIT_TARGET_ANGLE, battle_unit16(foe, UNIT_FACING));
            for (;;) {
                if (battle_call(battle_step_forward, 0x24CA, {unit}) != 0) {
                    break;
                }
                battle_set_unit16(unit, UNIT_MEN, sub(battle_unit16(unit, UNIT_MEN), 1));
                if (battle_unit16s(unit, UNIT_MEN) <= 0) {
                    battle_call(battle_remove_unit, 0x24E6, {unit});
                    break;
                }
            }
        }
    }
    f.leave();
    battle_return();
}

// (unit): halted and formed where it stands; a routed or backing unit off
// the field (x 5120 and y 3200 still count as on it) stays as it is.
void battle_halt_unit()
{
    battle_enter(battle_id(0x2C86));
    BattleFrame f;
    uint16_t unit = f.arg(0);
    uint16_t state = state_of(unit);
    bool outside =
        battle_unit16(unit, UNIT_X) > BATTLE_FIELD_WIDTH || battle_unit16(unit, UNIT_Y) > BATTLE_FIELD_HEIGHT;
    if (!((state == UNIT_BACK_AWAY || state == UNIT_ROUTED) && outside)) {
        battle_set_unit16(unit, UNIT_STATE, UNIT_HALTED);
        battle_set_unit16(unit, UNIT_STEP_COUNTER, 0);
        battle_set_unit16(unit, UNIT_TARGET_X, battle_unit16(unit, UNIT_X));
        battle_set_unit16(unit, UNIT_TARGET_Y, battle_unit16(unit, UNIT_Y));
        battle_set_unit16(unit, UNIT_TARGET_ANGLE, battle_unit16(unit, UNIT_FACING));
        battle_set_unit16(unit, UNIT_LOSS_THRESHOLD, battle_unit16(unit, UNIT_MEN));
        if (battle_unit16(unit, UNIT_MISSILE_RECORD) != 0xFFFF) {
            battle_set_unit16(unit, UNIT_TARGET_UNIT, 0);
        }
    }
    f.leave();
    battle_return();
}

// (unit).
void battle_remove_unit()
{
    battle_enter(battle_id(0x2CDA));
    BattleFrame f;
    uint16_t unit = f.arg(0);
    for (uint16_t field : {UNIT_STATE, UNIT_X, UNIT_Y, UNIT_TARGET_X, UNIT_TARGET_Y}) {
        battle_set_unit16(unit, field, 0);
    }
    f.leave();
    battle_return();
}
