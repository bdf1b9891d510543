// The movement states' handlers (moving to the target point, on to the
// next waypoint, straight without contact tests) and the wheel that
// squares a unit up to the unit it has met.
#include "game/battle/battle.h"
#include "game/battle/battle_rules.h"

using namespace battle_rules;

// (unit): an advancing unit on its target point and facing takes its
// waypoint as the next target.
void battle_next_waypoint()
{
    battle_enter(battle_id(0x2938));
    BattleFrame f;
    uint16_t unit = f.arg(0);
    if (state_of(unit) == UNIT_GROUP_MOVE &&
        battle_unit16(unit, UNIT_FACING) == battle_unit16(unit, UNIT_TARGET_ANGLE) &&
        battle_unit16(unit, UNIT_X) == battle_unit16(unit, UNIT_TARGET_X) &&
        battle_unit16(unit, UNIT_Y) == battle_unit16(unit, UNIT_TARGET_Y)) {
        battle_set_unit16(unit, UNIT_TARGET_X, battle_unit16(unit, UNIT_WAYPOINT_X));
        battle_set_unit16(unit, UNIT_TARGET_Y, battle_unit16(unit, UNIT_WAYPOINT_Y));
        battle_set_unit16(unit, UNIT_TARGET_ANGLE, battle_unit16(unit, UNIT_WAYPOINT_ANGLE));
    }
    f.leave();
    battle_return();
}

// (unit): a unit that can move no further halts; the shooters aim while
// they have their men.
void battle_state_move()
{
    battle_enter(battle_id(0x2998));
    BattleFrame f;
    uint16_t unit = f.arg(0);
    battle_call(battle_next_waypoint, 0x29A4, {unit});
    if (battle_call(battle_turn_and_move, 0x29AD, {unit}) == 0) {
        battle_call(battle_halt_unit, 0x29B9, {unit});
    } else if (battle_unit16s(unit, UNIT_MEN) <= battle_unit16s(unit, UNIT_LOSS_THRESHOLD)) {
        if (kind_of(unit) == 3 || kind_of(unit) == 4) {
            battle_call(battle_aim_missiles, 0x29E0, {unit});
        }
        battle_set_unit16(unit, UNIT_STEP_COUNTER, add(battle_unit16(unit, UNIT_STEP_COUNTER), 1));
    }
    f.leave();
    battle_return();
}

// (unit): a missile record's flight, halting on the target's pixel; a
// kind-6 record makes one step and halts at its next turn.
void battle_state_direct_move()
{
    battle_enter(battle_id(0x29F4));
    BattleFrame f(4);
    uint16_t unit = f.arg(0);
    bool on_pixel = (battle_unit16(unit, UNIT_X) & 0xFFF0) == (battle_unit16(unit, UNIT_TARGET_X) & 0xFFF0) &&
                    (battle_unit16(unit, UNIT_Y) & 0xFFF0) == (battle_unit16(unit, UNIT_TARGET_Y) & 0xFFF0);
    bool halt = on_pixel;
    if (!halt && kind_of(unit) == 6) {
        uint16_t c = battle_unit16(unit, UNIT_STEP_COUNTER);
        battle_set_unit16(unit, UNIT_STEP_COUNTER, add(c, 1));
        halt = c != 0;
    }
    if (halt) {
        battle_call(battle_halt_unit, 0x2A12, {unit});
    } else {
        uint16_t pdx = f.local_offset(2), pdy = f.local_offset(4);
        battle_call(battle_step_toward_target, 0x2A3C, {unit, pdx, pdy});
        battle_set_unit16(unit, UNIT_X, add(battle_unit16(unit, UNIT_X), battle_ds16(pdx)));
        battle_set_unit16(unit, UNIT_Y, add(battle_unit16(unit, UNIT_Y), battle_ds16(pdy)));
    }
    f.leave();
    battle_return();
}

// (unit): a turn about the contact point toward a right angle with the
// contact unit, then closing up to it again.
void battle_state_wheel()
{
    battle_enter(battle_id(0x2AF4));
    BattleFrame f(12);
    uint16_t unit = f.arg(0);
    uint16_t c = battle_unit(battle_unit16(unit, UNIT_CONTACT_UNIT));
    uint16_t rate = battle_unit16(unit, UNIT_TURN_RATE);
    uint16_t facing = battle_unit16(unit, UNIT_FACING);
    uint16_t turn = battle_unit16s(unit, UNIT_CONTACT_V) >= 0 ? rate : neg(rate);
    auto a = static_cast<uint16_t>(sub(battle_unit16(c, UNIT_FACING), facing) & 0x3FFF);
    uint16_t b = sub(0x4000, a);
    if (static_cast<int16_t>(rate) > static_cast<int16_t>(a)) {
        turn = a;
    }
    if (static_cast<int16_t>(rate) > static_cast<int16_t>(b)) {
        turn = neg(b);
    }
    uint16_t g = add(facing, turn);
    uint16_t p = neg(battle_unit16(unit, UNIT_CONTACT_U)), q = neg(battle_unit16(unit, UNIT_CONTACT_V));
    uint16_t dx = add(sub(sub(cosine_of(p, g, 0x2B50), sine_of(q, g, 0x2B60)), cosine_of(p, facing, 0x2B72)),
                      sine_of(q, facing, 0x2B84));
    uint16_t dy = sub(sub(add(sine_of(p, g, 0x2B96), cosine_of(q, g, 0x2BA6)), sine_of(p, facing, 0x2BB8)),
                      cosine_of(q, facing, 0x2BCA));
    uint16_t saved = battle_unit16(unit, UNIT_CONTACT_V);
    int16_t k = 0;
    for (;;) {
        if (battle_call(battle_move_unit, 0x2BF0, {unit, dx, dy, turn}) == 1) {
            // Close up until the overlap test meets someone again.
            while (battle_unit16(unit, UNIT_CONTACT_UNIT) == 0) {
                int16_t k0 = k++;
                if (k0 > 10) {
                    break;
                }
                battle_call(battle_step_forward, 0x2C1A, {unit});
            }
            break;
        }
        if (battle_call(battle_step_back, 0x2C30, {unit}) == 0) {
            break;
        }
        if (++k > 10) {
            break;
        }
    }
    // A contact point that crossed the centre line by less than a pixel
    // keeps its side, so the next wheel turns the same way.
    uint16_t now = battle_unit16(unit, UNIT_CONTACT_V);
    if (((now ^ saved) & 0x8000) != 0 && abs_s(sub(now, saved)) < 16) {
        battle_set_unit16(unit, UNIT_CONTACT_V, saved);
    }
    f.leave();
    battle_return();
}

// (unit): a formed unit's answer to the unit it touched; 1 when it wheeled
// or stepped on past a friend.
void battle_align_to_contact()
{
    battle_enter(battle_id(0x2CFC));
    BattleFrame f;
    uint16_t unit = f.arg(0);
    uint16_t number = battle_unit16(unit, UNIT_CONTACT_UNIT);
    cpu.ax = 0;
    if (number != 0) {
        uint16_t c = battle_unit(number);
        if (side_of(c) == side_of(unit)) {
            battle_call(battle_step_forward, 0x2D28, {unit});
        } else if (side_of(unit) != 0 &&
                   battle_unit16(c, UNIT_CONTACT_UNIT) == battle_unit16(unit, UNIT_NUMBER) &&
                   battle_unit16s(c, UNIT_CONTACT_U) >= 16) {
            cpu.ax = 0;
        } else if (battle_unit16s(unit, UNIT_CONTACT_U) < 16) {
            cpu.ax = 0;
        } else if ((add(sub(battle_unit16(unit, UNIT_FACING), battle_unit16(c, UNIT_FACING)),
                        BATTLE_ANGLE_10) &
                    0x3FFF) <= BATTLE_ANGLE_20) {
            cpu.ax = 0;
        } else {
            battle_call(battle_state_wheel, 0x2D86, {unit});
            cpu.ax = 1;
        }
    }
    f.leave();
    battle_return();
}
