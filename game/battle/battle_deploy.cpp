// Both armies built from the formation layouts: one list of a layout per
// side, the player's mirrored to the bottom of the field, each mirrored
// left to right on its flag, the men dealt out in turns and a missile
// record behind every shooter.
#include "game/battle/battle.h"
#include "game/battle/battle_rules.h"

using namespace battle_rules;

namespace {

uint16_t mirror_y(uint16_t v)
{
    return sub(3184, v);
}

uint16_t mirror_x(uint16_t v)
{
    return sub(BATTLE_FIELD_WIDTH, v);
}

// Where formation f's layout ends: the next layout's start, the pointer
// table itself after the last.
uint32_t layout_end(uint16_t formation)
{
    if (formation >= 5) {
        return BATTLE_FORMATION_LAYOUTS;
    }
    return table_word(BATTLE_FORMATION_LAYOUTS, static_cast<uint16_t>(formation + 1));
}

} // namespace

void battle_deploy_armies()
{
    battle_enter(battle_id(0x3EF0));
    BattleFrame f(2);
    battle_set_ds16(BATTLE_UNIT_COUNT, 0);
    battle_call(battle_deploy_side, 0x3F18,
                {0, battle_ds16(BATTLE_PLAYER_MEN), battle_ds16(BATTLE_PLAYER_FORMATION),
                 battle_ds16(BATTLE_PLAYER_LAYOUT), battle_ds16(BATTLE_PLAYER_MIRROR)});
    battle_call(battle_deploy_side, 0x3F36,
                {1, battle_ds16(BATTLE_ENEMY_MEN), battle_ds16(BATTLE_ENEMY_FORMATION),
                 battle_ds16(BATTLE_ENEMY_LAYOUT), battle_ds16(BATTLE_ENEMY_MIRROR)});
    battle_set_ds16(BATTLE_RECORDS_IN_USE, battle_ds16(BATTLE_UNIT_COUNT));
    auto n = battle_ds16s(BATTLE_UNIT_COUNT);
    for (int16_t i = 1; i <= n; ++i) {
        uint16_t unit = battle_unit(static_cast<uint16_t>(i));
        uint16_t men = battle_unit16(unit, UNIT_MEN);
        battle_set_unit16(unit, UNIT_FULL_STRENGTH, men);
        battle_set_unit16(unit, UNIT_LOSS_THRESHOLD, men);
        if (state_of(unit) == UNIT_HOLDING) {
            battle_set_unit16(unit, UNIT_LOSS_THRESHOLD,
                              sub(men, static_cast<uint16_t>(static_cast<int16_t>(men) / 16)));
        }
        uint16_t kind = kind_of(unit);
        // A shooter with no record left keeps +56 = 0 and never fires.
        if ((kind == 3 || kind == 4) && battle_ds16(BATTLE_RECORDS_IN_USE) < BATTLE_LAST_RECORD) {
            battle_set_ds16(BATTLE_RECORDS_IN_USE, add(battle_ds16(BATTLE_RECORDS_IN_USE), 1));
            battle_call(battle_attach_missile_record, 0x3FE4, {battle_ds16(BATTLE_RECORDS_IN_USE), unit});
        }
    }
    f.leave();
    battle_return();
}

// (side, men, formation, list, mirror): list `list` of the formation's
// layout after the units already placed. The search and the list stop at
// the layout's end, a record of no troop kind ends the list, and no unit
// goes beyond the last record.
void battle_deploy_side()
{
    battle_enter(battle_id(0x3F9E));
    BattleFrame f(6);
    uint16_t side = f.arg(0), formation = f.arg(2), mirror = f.arg(4);
    auto list = static_cast<int16_t>(f.arg(3));
    uint32_t p = table_word(BATTLE_FORMATION_LAYOUTS, formation);
    uint32_t end = layout_end(formation);
    uint16_t group = formation / 3;
    auto size = static_cast<uint16_t>(2 * (3 + 4 * group));
    for (int16_t k = 0; k < list && p < end; ++k) {
        do {
            p += size;
        } while (p < end && battle_ds16(static_cast<uint16_t>(p)) != 0);
    }
    p += size;
    for (int i = 0; i <= 8; ++i) {
        if (p >= end || (i > 0 && battle_ds16(static_cast<uint16_t>(p)) == 0) ||
            battle_ds16(static_cast<uint16_t>(p)) > 4 ||
            battle_ds16(BATTLE_UNIT_COUNT) >= BATTLE_LAST_RECORD) {
            break;
        }
        battle_set_ds16(BATTLE_UNIT_COUNT, add(battle_ds16(BATTLE_UNIT_COUNT), 1));
        battle_call(battle_place_unit, 0x4024,
                    {side, group, mirror, battle_ds16(BATTLE_UNIT_COUNT), static_cast<uint16_t>(p)});
        p += size;
    }
    battle_call(battle_distribute_men, 0x404C, {side, f.arg(1)});
    f.leave();
    battle_return();
}

// (side, group, mirror, number, layout record).
void battle_place_unit()
{
    battle_enter(battle_id(0x4056));
    BattleFrame f(2);
    uint16_t side = f.arg(0), group = f.arg(1), mirror = f.arg(2), number = f.arg(3), record = f.arg(4);
    auto word = [record](uint16_t i) { return battle_ds16(static_cast<uint16_t>(record + 2 * i)); };
    uint16_t u = battle_unit(number);
    battle_set_unit16(u, UNIT_NUMBER, number);
    battle_set_unit16(u, UNIT_KIND, static_cast<uint16_t>(word(0) | (side != 0 ? UNIT_ENEMY_SIDE : 0)));
    battle_set_unit16(u, UNIT_X, static_cast<uint16_t>(word(1) << 4));
    battle_set_unit16(u, UNIT_Y, static_cast<uint16_t>(word(2) << 4));
    battle_set_unit16(u, UNIT_FACING, 0x4000);
    uint16_t k = kind_of(u);
    battle_set_unit16(u, UNIT_SPEED, kind_word(k, KIND_SPEED));
    battle_set_unit16(u, UNIT_TURN_RATE, kind_word(k, KIND_TURN_RATE));
    battle_set_unit16(u, UNIT_FIGHTING_VALUE, kind_word(k, KIND_FIGHTING_VALUE));
    battle_set_unit16(u, UNIT_STATE, group != 0 ? UNIT_GROUP_MOVE : UNIT_HOLDING);
    battle_set_unit16(u, UNIT_IMAGE_BASE, table_word(BATTLE_IMAGE_BASES, battle_unit16(u, UNIT_KIND)));
    for (uint16_t field :
         {UNIT_MEN, UNIT_FULL_STRENGTH, UNIT_TARGET_UNIT, UNIT_CONTACT_UNIT, UNIT_PENDING_LOSSES,
          UNIT_MISSILE_RECORD, UNIT_STEP_COUNTER, UNIT_PHASE, UNIT_TURN_OFFSET}) {
        battle_set_unit16(u, field, 0);
    }
    auto v = static_cast<int16_t>(table_word(BATTLE_SIDE_COMBAT, side));
    int16_t value = battle_unit16s(u, UNIT_FIGHTING_VALUE);
    value = static_cast<int16_t>(value - (v <= 24 ? 10 : 0) - (v <= 48 ? 5 : 0) + (v >= 72 ? 5 : 0) +
                                 (v >= 97 ? 10 : 0));
    battle_set_unit16(u, UNIT_FIGHTING_VALUE, static_cast<uint16_t>(value));
    if (k == 0) {
        battle_set_ds16(static_cast<uint16_t>(BATTLE_KIND0_UNITS + 2 * side), number);
    }
    uint16_t centre = static_cast<uint16_t>(u + UNIT_X), target = static_cast<uint16_t>(u + UNIT_TARGET_X);
    if (group != 0) {
        battle_set_unit16(u, UNIT_TARGET_X,
                          add(static_cast<uint16_t>(word(3) << 4), battle_unit16(u, UNIT_X)));
        battle_set_unit16(u, UNIT_TARGET_Y,
                          add(static_cast<uint16_t>(word(4) << 4), battle_unit16(u, UNIT_Y)));
        battle_set_unit16(u, UNIT_WAYPOINT_X,
                          add(static_cast<uint16_t>(word(5) << 4), battle_unit16(u, UNIT_TARGET_X)));
        battle_set_unit16(u, UNIT_WAYPOINT_Y,
                          add(static_cast<uint16_t>(word(6) << 4), battle_unit16(u, UNIT_TARGET_Y)));
        battle_set_unit16(u, UNIT_TARGET_ANGLE, battle_call(battle_point_angle, 0x4190, {centre, target}));
        uint16_t next =
            battle_call(battle_point_angle, 0x41A6, {target, static_cast<uint16_t>(u + UNIT_WAYPOINT_X)});
        battle_set_unit16(u, UNIT_WAYPOINT_ANGLE,
                          next == 0xFFFF ? battle_unit16(u, UNIT_TARGET_ANGLE) : next);
    } else {
        battle_set_unit16(u, UNIT_TARGET_X, battle_unit16(u, UNIT_X));
        battle_set_unit16(u, UNIT_TARGET_Y, battle_unit16(u, UNIT_Y));
        battle_set_unit16(u, UNIT_WAYPOINT_X, battle_unit16(u, UNIT_X));
        battle_set_unit16(u, UNIT_WAYPOINT_Y, battle_unit16(u, UNIT_Y));
        battle_set_unit16(u, UNIT_TARGET_ANGLE, battle_unit16(u, UNIT_FACING));
        battle_set_unit16(u, UNIT_WAYPOINT_ANGLE, battle_unit16(u, UNIT_FACING));
    }
    battle_call(battle_clip_advance_path, 0x41FA, {u});
    if (side == 0) {
        for (uint16_t field : {UNIT_Y, UNIT_TARGET_Y, UNIT_WAYPOINT_Y}) {
            battle_set_unit16(u, field, mirror_y(battle_unit16(u, field)));
        }
        for (uint16_t field : {UNIT_FACING, UNIT_TARGET_ANGLE, UNIT_WAYPOINT_ANGLE}) {
            battle_set_unit16(u, field, neg(battle_unit16(u, field)));
        }
    }
    if (mirror != 0) {
        for (uint16_t field : {UNIT_X, UNIT_TARGET_X, UNIT_WAYPOINT_X}) {
            battle_set_unit16(u, field, mirror_x(battle_unit16(u, field)));
        }
        for (uint16_t field : {UNIT_FACING, UNIT_TARGET_ANGLE, UNIT_WAYPOINT_ANGLE}) {
            battle_set_unit16(u, field, sub(0x8000, battle_unit16(u, field)));
        }
    }
    f.leave();
    battle_return();
}

// (unit): an advancing unit's target and waypoint kept above y 150 px.
void battle_clip_advance_path()
{
    battle_enter(battle_id(0x43C8));
    BattleFrame f(4);
    uint16_t u = f.arg(0);
    if (state_of(u) == UNIT_GROUP_MOVE) {
        uint16_t cx = battle_unit16(u, UNIT_X), cy = battle_unit16(u, UNIT_Y);
        uint16_t tx = battle_unit16(u, UNIT_TARGET_X), ty = battle_unit16(u, UNIT_TARGET_Y);
        uint16_t wx = battle_unit16(u, UNIT_WAYPOINT_X), wy = battle_unit16(u, UNIT_WAYPOINT_Y);
        constexpr auto limit = static_cast<uint16_t>(BATTLE_ADVANCE_LIMIT);
        // The x where the line from (ax, ay) to (bx, by) crosses the limit.
        auto crossing = [](uint16_t ax, uint16_t ay, uint16_t bx, uint16_t by, uint16_t ret) {
            uint32_t p = long_multiply(sign_extend(sub(limit, ay)), sign_extend(sub(bx, ax)), ret);
            return add(static_cast<uint16_t>(
                           long_divide(p, sign_extend(sub(by, ay)), static_cast<uint16_t>(ret + 12))),
                       ax);
        };
        if (static_cast<int16_t>(ty) > BATTLE_ADVANCE_LIMIT) {
            // A unit that starts below the line and marches along it has
            // no crossing: its target is only pulled up to the line.
            uint16_t x = ty == cy ? tx : crossing(cx, cy, tx, ty, 0x4414);
            battle_set_unit16(u, UNIT_TARGET_X, x);
            battle_set_unit16(u, UNIT_TARGET_Y, limit);
            battle_set_unit16(u, UNIT_WAYPOINT_X, x);
            battle_set_unit16(u, UNIT_WAYPOINT_Y, limit);
        } else if (static_cast<int16_t>(wy) > BATTLE_ADVANCE_LIMIT) {
            battle_set_unit16(u, UNIT_WAYPOINT_X, crossing(tx, ty, wx, wy, 0x4494));
            battle_set_unit16(u, UNIT_WAYPOINT_Y, limit);
        }
    }
    f.leave();
    battle_return();
}

// (side, men): a figure's worth to each unit of the side in turn (two for
// kind 1), the last served taking what is left. A turn that deals nothing
// (no unit of the side) ends it.
void battle_distribute_men()
{
    battle_enter(battle_id(0x4332));
    BattleFrame f(4);
    uint16_t bit = f.arg(0) != 0 ? UNIT_ENEMY_SIDE : 0;
    auto left = static_cast<int16_t>(f.arg(1));
    auto n = battle_ds16s(BATTLE_UNIT_COUNT);
    bool dealt = true;
    while (left > 0 && dealt) {
        dealt = false;
        for (int16_t i = 1; i <= n && left > 0; ++i) {
            uint16_t unit = battle_unit(static_cast<uint16_t>(i));
            if (side_of(unit) != bit) {
                continue;
            }
            uint16_t kind = kind_of(unit);
            auto share = static_cast<int16_t>(kind_word(kind, KIND_MEN_PER_FIGURE));
            if (kind == 1) {
                share = static_cast<int16_t>(share * 2);
            }
            if (share > left) {
                share = left;
            }
            battle_set_unit16(unit, UNIT_MEN,
                              add(battle_unit16(unit, UNIT_MEN), static_cast<uint16_t>(share)));
            left = static_cast<int16_t>(left - share);
            dealt = dealt || share > 0;
        }
    }
    f.leave();
    battle_return();
}

// (number, shooter): the shooter's missile record, idle until it fires.
void battle_attach_missile_record()
{
    battle_enter(battle_id(0x42BC));
    BattleFrame f;
    uint16_t number = f.arg(0), shooter = f.arg(1);
    uint16_t r = battle_unit(number);
    uint16_t kind = kind_of(shooter) == 3 ? 5 : 6;
    // The record's own number, as every record carries it.
    battle_set_unit16(r, UNIT_NUMBER, number);
    battle_set_unit16(r, UNIT_KIND, kind);
    battle_set_unit16(r, UNIT_STATE, UNIT_OFF_FIELD);
    battle_set_unit16(r, UNIT_MEN, 1);
    battle_set_unit16(r, UNIT_SPEED, kind_word(kind, KIND_SPEED));
    battle_set_unit16(r, UNIT_IMAGE_BASE, table_word(BATTLE_IMAGE_BASES, kind));
    battle_set_unit16(r, UNIT_MISSILE_RECORD, 0xFFFF);
    battle_set_unit16(r, UNIT_TURN_OFFSET, 0);
    battle_set_unit16(shooter, UNIT_MISSILE_RECORD, number);
    f.leave();
    battle_return();
}
