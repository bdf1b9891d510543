// A new aim for a unit that lost its own: 16 pixels toward the nearest
// enemy other than its last target, or 16 pixels back when none is left.
#include "game/battle/battle.h"
#include "game/battle/battle_rules.h"

using namespace battle_rules;

// (unit): the search runs over the fighting units 1..n, so missile records
// are never chosen.
void battle_seek_nearest_enemy()
{
    battle_enter(battle_id(0x3818));
    BattleFrame f(6);
    uint16_t unit = f.arg(0);
    uint16_t best = 0;
    int16_t best_distance = 999;
    auto n = battle_ds16s(BATTLE_UNIT_COUNT);
    for (int16_t j = 1; j <= n; ++j) {
        uint16_t other = battle_unit(static_cast<uint16_t>(j));
        if (side_of(other) == side_of(unit) || state_of(other) == UNIT_OFF_FIELD ||
            static_cast<uint16_t>(j) == battle_unit16(unit, UNIT_TARGET_UNIT)) {
            continue;
        }
        uint16_t d = battle_call(battle_distance_within, 0x3882,
                                 {sub(battle_unit16(unit, UNIT_X), battle_unit16(other, UNIT_X)),
                                  sub(battle_unit16(unit, UNIT_Y), battle_unit16(other, UNIT_Y)), 1024});
        auto pixels = static_cast<int16_t>(static_cast<int16_t>(d) >> 4);
        if (pixels < best_distance) {
            best = static_cast<uint16_t>(j);
            best_distance = pixels;
        }
    }
    uint16_t heading = best != 0 ? battle_call(battle_point_angle, 0x38C2,
                                               {static_cast<uint16_t>(unit + UNIT_X),
                                                static_cast<uint16_t>(battle_unit(best) + UNIT_X)})
                                 : add(battle_unit16(unit, UNIT_FACING), 0x8000);
    battle_set_unit16(unit, UNIT_STATE, UNIT_MOVE);
    battle_set_unit16(unit, UNIT_TARGET_X, add(battle_unit16(unit, UNIT_X), cosine_of(256, heading, 0x38EE)));
    battle_set_unit16(unit, UNIT_TARGET_Y, add(battle_unit16(unit, UNIT_Y), sine_of(256, heading, 0x3906)));
    battle_set_unit16(unit, UNIT_TARGET_ANGLE, heading);
    battle_set_unit16(unit, UNIT_TARGET_UNIT, best);
    f.leave();
    battle_return();
}
