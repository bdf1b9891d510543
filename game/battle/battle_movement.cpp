// Moving a unit among the others: the move that keeps, undoes or turns
// into a sidestep what the overlap test allows, the fixed steps, the
// tie-break of two charging friends, the advancing units' shared pace,
// and the travel toward a target point and facing.
#include "game/battle/battle.h"
#include "game/battle/battle_rules.h"

using namespace battle_rules;

namespace {

// Tests nothing and leaves the contact alone. Because the sums wrap at 16 bits, a second call with
// the negated amounts puts back the exact old position and facing.
void shift_unit(uint16_t unit, uint16_t dx, uint16_t dy, uint16_t dturn)
{
    battle_set_unit16(unit, UNIT_X, add(battle_unit16(unit, UNIT_X), dx));
    battle_set_unit16(unit, UNIT_Y, add(battle_unit16(unit, UNIT_Y), dy));
    battle_set_unit16(unit, UNIT_FACING, add(battle_unit16(unit, UNIT_FACING), dturn));
}

// Gives battle_move_unit's result; an all-zero move gives 0, the same as a blocked one.
uint16_t move(uint16_t unit, uint16_t dx, uint16_t dy, uint16_t dturn, uint16_t ret)
{
    return battle_call(battle_move_unit, ret, {unit, dx, dy, dturn});
}

// The sign of v times |v| / 4.
uint16_t quarter(uint16_t v)
{
    // Shifting the magnitude rounds both signs toward zero: -7 gives -1, where shifting the signed
    // value would give -2. Anything under 4 becomes 0.
    auto s = static_cast<int16_t>(v);
    auto q = static_cast<uint16_t>(abs_u(v) >> 2);
    return s < 0 ? neg(q) : q;
}

// Signed division truncates toward zero, so repeated halving reaches 0 from either side. An
// arithmetic shift would stick at -1 and the loop in battle_turn_and_move would not end.
uint16_t half(uint16_t v)
{
    return static_cast<uint16_t>(static_cast<int16_t>(v) / 2);
}

} // namespace

// (unit, dx, dy, dturn).
void battle_move_unit()
{
    battle_enter(battle_id(0x260C));
    BattleFrame f(2);
    uint16_t unit = f.arg(0), dx = f.arg(1), dy = f.arg(2), dturn = f.arg(3);
    uint16_t result = 0;
    if (dx != 0 || dy != 0 || dturn != 0) {
        // The shift comes first because the collision test receives only the unit and judges it
        // where its record now puts it.
        shift_unit(unit, dx, dy, dturn);
        if (battle_call(battle_find_collision, 0x264A, {unit}) == 0) {
            result = 1;
        } else {
            uint16_t c = battle_unit(battle_unit16(unit, UNIT_CONTACT_UNIT));
            bool friend_met = side_of(c) == side_of(unit);
            uint16_t state = state_of(unit);
            // Three meetings with a friend keep the overlap: both halted, the mover routed or
            // backing away, or the friend of kind 3 or 4. Only the last marks the friend as passed
            // through. An enemy met falls through to the undo.
            if (friend_met && state == UNIT_HALTED && state_of(c) == UNIT_HALTED) {
                result = 1;
            } else if (friend_met && (state == UNIT_ROUTED || state == UNIT_BACK_AWAY)) {
                result = 1;
            } else if (friend_met && (kind_of(c) == 3 || kind_of(c) == 4)) {
                battle_set_unit16(c, UNIT_PASSED_THROUGH, 1);
                result = 1;
            } else {
                // Undone before the sidestep, so the facing read below is the one from before the
                // turn.
                shift_unit(unit, neg(dx), neg(dy), neg(dturn));
                if (friend_met && battle_call(battle_yields_to_friend, 0x2706, {unit, c}) != 1) {
                    uint16_t facing = battle_unit16(unit, UNIT_FACING);
                    uint16_t angle = battle_unit16s(unit, UNIT_CONTACT_V) > 0
                                         ? sub(facing, BATTLE_SIDESTEP_ANGLE)
                                         : add(facing, BATTLE_SIDESTEP_ANGLE);
                    // The sidestep is one pixel (16 units) whatever step was asked for, and the
                    // turn is dropped. A result of 1 can therefore mean this sidestep instead of
                    // the requested move.
                    uint16_t sx = cosine_of(16, angle, 0x273A), sy = sine_of(16, angle, 0x2748);
                    shift_unit(unit, sx, sy, 0);
                    // No exceptions for friends here: any overlap undoes the sidestep and the
                    // result stays 0.
                    if (battle_call(battle_find_collision, 0x2760, {unit}) == 0) {
                        result = 1;
                    } else {
                        shift_unit(unit, neg(sx), neg(sy), 0);
                    }
                }
            }
        }
    }
    cpu.ax = result;
    f.leave();
    battle_return();
}

// (unit): one pixel forward.
void battle_step_forward()
{
    battle_enter(battle_id(0x2778));
    BattleFrame f;
    uint16_t unit = f.arg(0);
    uint16_t facing = battle_unit16(unit, UNIT_FACING);
    // The move's result stays in cpu.ax as this routine's own; battle_check_rout takes a man for
    // each 0, so nothing after this call may change cpu.ax.
    move(unit, cosine_of(16, facing, 0x2790), sine_of(16, facing, 0x27A4), 0, 0x27B2);
    f.leave();
    battle_return();
}

// (unit): a quarter pixel back.
void battle_step_back()
{
    battle_enter(battle_id(0x27BA));
    BattleFrame f(4);
    uint16_t unit = f.arg(0);
    uint16_t facing = battle_unit16(unit, UNIT_FACING);
    uint16_t c = cosine_of(4, facing, 0x27D0), s = sine_of(4, facing, 0x27E2);
    // Negating both parts moves the unit backward while its facing stays as it was.
    move(unit, neg(c), neg(s), 0, 0x27F8);
    f.leave();
    battle_return();
}

// (unit, friend): of two friends charging one enemy the farther stops.
void battle_yields_to_friend()
{
    battle_enter(battle_id(0x2A5E));
    BattleFrame f(2);
    uint16_t unit = f.arg(0), other = f.arg(1);
    cpu.ax = 0;
    if (state_of(unit) == UNIT_CHARGE && state_of(other) == UNIT_CHARGE &&
        battle_unit16(unit, UNIT_TARGET_UNIT) == battle_unit16(other, UNIT_TARGET_UNIT)) {
        uint16_t t = battle_unit(battle_unit16(unit, UNIT_TARGET_UNIT));
        auto distance = [t](uint16_t u, uint16_t ret) {
            uint16_t d = battle_call(battle_distance_within, ret,
                                     {sub(battle_unit16(u, UNIT_X), battle_unit16(t, UNIT_X)),
                                      sub(battle_unit16(u, UNIT_Y), battle_unit16(t, UNIT_Y)), 0});
            // Whole pixels are compared, so 645 and 650 both count as 40. On such a tie neither
            // friend yields, and a blocked one tries the sidestep instead.
            return static_cast<int16_t>(static_cast<int16_t>(d) >> 4);
        };
        int16_t mine = distance(unit, 0x2AB6);
        int16_t theirs = distance(other, 0x2AE6);
        cpu.ax = mine > theirs ? 1 : 0;
    }
    f.leave();
    battle_return();
}

// The slowest advancing unit of either side sets the pace of them all.
void battle_update_group_pace()
{
    battle_enter(battle_id(0x24EE));
    BattleFrame f(2);
    // Stays in place when no unit qualifies. battle_phase calls this before the unit states run,
    // so their steps use this pass's pace.
    battle_set_ds16(BATTLE_GROUP_PACE, BATTLE_NO_PACE);
    auto n = battle_ds16s(BATTLE_UNIT_COUNT);
    for (int16_t i = 1; i <= n; ++i) {
        uint16_t unit = battle_unit(static_cast<uint16_t>(i));
        int16_t speed = battle_unit16s(unit, UNIT_SPEED);
        // A speed of 0 is skipped, or one stationary unit would stop the whole advance: speeds 12,
        // 0 and 8 give 8.
        if (state_of(unit) == UNIT_GROUP_MOVE && speed != 0 && speed < battle_ds16s(BATTLE_GROUP_PACE)) {
            battle_set_ds16(BATTLE_GROUP_PACE, static_cast<uint16_t>(speed));
        }
    }
    f.leave();
    battle_return();
}

// (unit, offset of dx, offset of dy): a step of the unit's speed toward
// its target point, never past it on either axis.
void battle_step_toward_target()
{
    battle_enter(battle_id(0x2546));
    BattleFrame f(4);
    uint16_t unit = f.arg(0), pdx = f.arg(1), pdy = f.arg(2);
    uint16_t state = state_of(unit);
    uint16_t speed =
        state == UNIT_GROUP_MOVE ? battle_ds16(BATTLE_GROUP_PACE) : battle_unit16(unit, UNIT_SPEED);
    uint16_t angle =
        battle_call(battle_point_angle, 0x2576,
                    {static_cast<uint16_t>(unit + UNIT_X), static_cast<uint16_t>(unit + UNIT_TARGET_X)});
    uint16_t dx = cosine_of(speed, angle, 0x2586), dy = sine_of(speed, angle, 0x259A);
    // A routed unit runs at one and a half times its speed: 10 becomes 15, and -5 becomes -8 as
    // the shift rounds down. This must precede the limit below, or the longer step could
    // overshoot.
    if (state == UNIT_ROUTED) {
        dx = static_cast<uint16_t>(static_cast<int16_t>(static_cast<uint16_t>(3u * dx)) >> 1);
        dy = static_cast<uint16_t>(static_cast<int16_t>(static_cast<uint16_t>(3u * dy)) >> 1);
    }
    uint16_t ex = sub(battle_unit16(unit, UNIT_TARGET_X), battle_unit16(unit, UNIT_X));
    uint16_t ey = sub(battle_unit16(unit, UNIT_TARGET_Y), battle_unit16(unit, UNIT_Y));
    // Each axis is cut on its own: with 3 left and a step of 10, dx becomes 3 while dy may keep
    // its full length. At the target both remainders are 0, so the step is 0 whatever the angle
    // was.
    if (abs_s(ex) < abs_s(dx)) {
        dx = ex;
    }
    if (abs_s(ey) < abs_s(dy)) {
        dy = ey;
    }
    battle_set_ds16(pdx, dx);
    battle_set_ds16(pdy, dy);
    f.leave();
    battle_return();
}

// (unit): a turn toward the target facing by at most the turn rate, and a
// step once within 3 degrees of it. 0 when the unit got nothing through.
void battle_turn_and_move()
{
    battle_enter(battle_id(0x2802));
    BattleFrame f(10);
    uint16_t unit = f.arg(0);
    uint16_t pdx = f.local_offset(2), pdy = f.local_offset(4);
    // The wrapped difference, read as signed, is the shorter way round: from 0xF000 to 0x1000 it
    // is 0x2000.
    uint16_t diff = sub(battle_unit16(unit, UNIT_TARGET_ANGLE), battle_unit16(unit, UNIT_FACING));
    // Zeroed because the step is filled in only when the facing is close enough; otherwise the
    // unit turns on the spot.
    battle_set_ds16(pdx, 0);
    battle_set_ds16(pdy, 0);
    if (abs_u(diff) < BATTLE_ANGLE_3) {
        battle_call(battle_step_toward_target, 0x2838, {unit, pdx, pdy});
    }
    uint16_t rate = battle_unit16(unit, UNIT_TURN_RATE);
    uint16_t turn = battle_call(battle_clamp, 0x2858, {diff, neg(rate), rate});
    cpu.ax = 1;
    if (move(unit, battle_ds16(pdx), battle_ds16(pdy), turn, 0x2872) != 1) {
        // Kept now because the further tries below can replace it.
        uint16_t contact = battle_unit16(unit, UNIT_CONTACT_UNIT);
        bool done = false;
        // When a friend blocked a move that included a turn, the turn is dropped and a quarter of
        // the step is tried, even if the facing is still far off. The recomputed full step also
        // becomes the start of the halving below.
        if (turn != 0 && contact != 0 && side_of(battle_unit(contact)) == side_of(unit)) {
            battle_call(battle_step_toward_target, 0x28AC, {unit, pdx, pdy});
            done = move(unit, quarter(battle_ds16(pdx)), quarter(battle_ds16(pdy)), 0, 0x28DA) == 1;
        }
        if (!done) {
            uint16_t dx = battle_ds16(pdx), dy = battle_ds16(pdy);
            // Ever smaller parts are tried and those that fit add up: a dx of 12 tries 6, 3, 1 and
            // 0, at most 10 together. The results are not read, so the routine returns 0 even when
            // some of them fit.
            while (dx != 0 || dy != 0 || turn != 0) {
                dx = half(dx);
                dy = half(dy);
                turn = half(turn);
                move(unit, dx, dy, turn, 0x2920);
            }
            // If the smaller tries left no contact, the one from the full move is restored;
            // battle_check_rout lets a routed unit rally only while this field is 0.
            if (battle_unit16(unit, UNIT_CONTACT_UNIT) == 0) {
                battle_set_unit16(unit, UNIT_CONTACT_UNIT, contact);
            }
        }
        cpu.ax = done ? 1 : 0;
    }
    f.leave();
    battle_return();
}

// (unit): a unit keeping its facing while its target lies 15 degrees or
// more off it.
void battle_off_course()
{
    battle_enter(battle_id(0x22E4));
    BattleFrame f(2);
    uint16_t unit = f.arg(0);
    cpu.ax = 0;
    uint16_t facing = battle_unit16(unit, UNIT_FACING);
    // The facing must equal the target facing exactly, so a unit still turning gives 0.
    if (state_of(unit) == UNIT_MOVE && facing == battle_unit16(unit, UNIT_TARGET_ANGLE)) {
        uint16_t angle =
            battle_call(battle_point_angle, 0x2310,
                        {static_cast<uint16_t>(unit + UNIT_X), static_cast<uint16_t>(unit + UNIT_TARGET_X)});
        // An angle of 0xFFFF gives 0 without being compared. The difference wraps, so 0x0100 and
        // 0xFF00 count as 0x0200 apart.
        cpu.ax = angle != 0xFFFF && abs_u(sub(facing, angle)) >= BATTLE_ANGLE_15 ? 1 : 0;
    }
    f.leave();
    battle_return();
}
