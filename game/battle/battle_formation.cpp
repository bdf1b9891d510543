// The computer's formation: each formation of the group the player's is
// not in, in both mirror forms, deployed and scored by the ground under
// its figures; the best trial wins, none acceptable rejects the field.
#include "game/battle/battle.h"
#include "game/battle/battle_rules.h"

using namespace battle_rules;

namespace {

// The score of a terrain code under a sample point.
int16_t ground_score(int16_t code)
{
    // The whole word is tested before the narrowing below, which would turn -1 into 255 and send
    // it into the switch.
    if (code == -1) {
        return 0;
    }
    // A terrain byte above 127 arrives sign-extended, 250 as -6 for example; the cast restores the
    // byte so that it can match its case.
    switch (static_cast<uint8_t>(code)) {
    case TERRAIN_FIELD:
        return 2;
    case TERRAIN_MARSH:
        return -3;
    case TERRAIN_250:
        return 1;
    case TERRAIN_252:
        return -2;
    case TERRAIN_ROUGH:
        return -1;
    case TERRAIN_254:
        return -2;
    default:
        return 0;
    }
}

} // namespace

void battle_choose_enemy_formation()
{
    battle_enter(battle_id(0x3E52));
    BattleFrame f(6);
    int16_t best = -1;
    // A rejected trial returns this same value, so the strict comparison below never picks one;
    // between equal scores the earlier trial stays.
    int16_t best_score = BATTLE_REJECTED_SCORE;
    uint16_t base = battle_ds16s(BATTLE_PLAYER_FORMATION) >= 3 ? 0 : 3;
    battle_set_ds16(BATTLE_ENEMY_FORMATION, base);
    // One counter holds both choices: t / 2 is the formation within the group and t % 2 the mirror
    // form. With base 3, t = 5 tries formation 5 mirrored.
    for (int16_t t = 0; t < 6; ++t) {
        // Scoring walks units 1 to this count, so it restarts at zero for each trial.
        battle_set_ds16(BATTLE_UNIT_COUNT, 0);
        battle_call(battle_deploy_side, 0x3EA2,
                    {1, battle_ds16(BATTLE_ENEMY_MEN), static_cast<uint16_t>(base + t / 2),
                     battle_ds16(BATTLE_ENEMY_LAYOUT), static_cast<uint16_t>(t % 2)});
        auto s = static_cast<int16_t>(battle_call(battle_score_deployment, 0x3EA8));
        if (s > best_score) {
            best = t;
            best_score = s;
        }
    }
    // Only the winner's numbers are stored; it is not deployed again here. With no winner, -1 / 2
    // gives 0 and the formation is base, while -1 % 2 puts FFFFh in the mirror word, so AX must be
    // checked first.
    battle_set_ds16(BATTLE_ENEMY_FORMATION, static_cast<uint16_t>(base + best / 2));
    battle_set_ds16(BATTLE_ENEMY_MIRROR, static_cast<uint16_t>(best % 2));
    cpu.ax = best != -1 ? 1 : 0;
    f.leave();
    battle_return();
}

// Two samples, 4 pixels behind and ahead, of each figure of units 1..n;
// a kind-2 unit on marsh rejects the trial.
void battle_score_deployment()
{
    battle_enter(battle_id(0x446E));
    BattleFrame f(20);
    int16_t score = 0;
    bool rejected = false;
    auto n = battle_ds16s(BATTLE_UNIT_COUNT);
    for (int16_t i = 1; i <= n && !rejected; ++i) {
        uint16_t unit = battle_unit(static_cast<uint16_t>(i));
        uint16_t k = kind_of(unit);
        auto figures = static_cast<int16_t>(battle_figure_count(unit));
        auto cx = static_cast<uint16_t>(battle_unit16s(unit, UNIT_X) >> 4);
        auto cy = static_cast<uint16_t>(battle_unit16s(unit, UNIT_Y) >> 4);
        uint16_t a = battle_unit16(unit, UNIT_FACING);
        for (int16_t j = 0; j < figures && !rejected; ++j) {
            auto fj = static_cast<uint16_t>(j);
            // The figure's table place less the centring word for this many figures gives its
            // offset from the unit's centre, in pixels like cx and cy.
            uint16_t u = sub(table_word(BATTLE_FIGURE_U, fj),
                             table_word(BATTLE_CENTRING_U, static_cast<uint16_t>(figures)));
            uint16_t v = sub(table_word(BATTLE_FIGURE_V, fj),
                             table_word(BATTLE_CENTRING_V, static_cast<uint16_t>(figures)));
            for (uint16_t along : {sub(u, 4), add(u, 4)}) {
                uint16_t px = add(cx, sub(cosine_of(along, a, 0x4592), sine_of(v, a, 0x45A4)));
                uint16_t py = add(cy, add(sine_of(along, a, 0x45BC), cosine_of(v, a, 0x45CE)));
                auto code = static_cast<int16_t>(battle_call(battle_terrain_at, 0x45E2, {px, py}));
                // Both sides are sign-extended bytes here, unlike in ground_score. The break
                // leaves only the sample loop; the flag ends the two outer ones.
                if (code == static_cast<int8_t>(TERRAIN_MARSH) && k == 2) {
                    rejected = true;
                    break;
                }
                score = static_cast<int16_t>(score + ground_score(code));
            }
        }
    }
    if (rejected) {
        cpu.ax = static_cast<uint16_t>(BATTLE_REJECTED_SCORE);
    } else {
        // Each figure added two samples, hence the halving, which truncates toward zero. If the
        // last unit is of kind 1 the total is halved again: 21 becomes 10, then 5.
        score = static_cast<int16_t>(score / 2);
        if (kind_of(battle_unit(static_cast<uint16_t>(n))) == 1) {
            score = static_cast<int16_t>(score / 2);
        }
        cpu.ax = static_cast<uint16_t>(score);
    }
    f.leave();
    battle_return();
}
