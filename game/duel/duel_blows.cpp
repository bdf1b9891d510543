// Blows, parries and wounds: each pass every fighter still standing is the
// defender against the other fighter's strike states; a guard of the right
// side parries a blow that is not heavy, a blow in reach wounds. The host's
// duel cheats act on wound_fighter's entry.
#include "game/duel/duel.h"
#include "game/duel/duel_bout_steps.h"
#include "game/duel/duel_calls.h"
#include "game/duel/duel_data.h"
#include "game/duel/duel_entry.h"

#include <initializer_list>

namespace {

constexpr int16_t NO_GUARD = 99;

// A blow: its strike states, the attacker's recoil after a parry, the
// guard that parries it (relative to lateral_steps) and the lateral
// steps it reaches.
struct Blow {
    int16_t strike_a, strike_b;
    int16_t recoil;
    int16_t parried_at;
    int16_t reach_low, reach_high; // inclusive
    uint16_t ret;
};

constexpr Blow BLOWS[3] = {
    {71, 71, 72, 0, -1, 1, 0x0F40},
    {83, 111, 84, -1, 0, 1, 0x0FB0},
    {94, 116, 95, 1, -1, 0, 0x1020},
};

void parry(DuelBout& b, int defender, int16_t parry_state, int16_t recoil, uint16_t ret)
{
    int attacker = 1 - defender;
    duel_set_fighter_word(DUEL_FIGHTER_STATE, defender, parry_state);
    duel_set_fighter_word(DUEL_FIGHTER_STATE, attacker, recoil);
    b.hold[attacker] = 4;
    b.hold[defender] = 2;
    b.parried = 1;
    duel_call(duel_clash_sound, ret, {static_cast<uint16_t>(defender)});
}

void draw_mark(uint16_t image, uint16_t x, uint16_t ret)
{
    duel_call(duel_draw_image, ret, {image, x, 2});
}

} // namespace

void duel_blow_rules(DuelBout& b, int i)
{
    int other = 1 - i;
    int16_t state = duel_fighter_word(DUEL_FIGHTER_STATE, i);
    int16_t guard = NO_GUARD;
    int16_t parry_state = 0;
    if (b.attack[i] == 2) {
        if (state == DUEL_STATE_GUARD) {
            guard = 0;
            parry_state = DUEL_STATE_PARRY;
        }
        if (state >= DUEL_STATE_GUARD_LEFT) {
            guard = -1;
            parry_state = DUEL_STATE_PARRY_LEFT;
        }
        if (state >= DUEL_STATE_GUARD_RIGHT) {
            guard = 1;
            parry_state = DUEL_STATE_PARRY_RIGHT;
        }
    }
    // A wind-up entered by advancing makes the blow heavy.
    if (state == b.previous[i] + 1 && duel_state_in(state, {67, 90, 79})) {
        duel_set_fighter_word(DUEL_FIGHTER_HEAVY, i, 1);
    }
    auto lateral = static_cast<int16_t>(duel_ds16(DUEL_LATERAL_STEPS));
    auto g = static_cast<int16_t>(guard - lateral);
    if (duel_state_in(state, {69, 81, 92, 110, 115})) {
        duel_call(duel_play_sound, 0x0F20, {28});
    }
    for (const Blow& blow : BLOWS) {
        int16_t attacker_state = duel_fighter_word(DUEL_FIGHTER_STATE, other);
        if (attacker_state != blow.strike_a && attacker_state != blow.strike_b) {
            continue;
        }
        if (g == blow.parried_at && duel_fighter_word(DUEL_FIGHTER_HEAVY, other) == 0) {
            parry(b, i, parry_state, blow.recoil, blow.ret);
            continue;
        }
        if (b.reach != 0 && lateral >= blow.reach_low && lateral <= blow.reach_high) {
            duel_call(wound_fighter, static_cast<uint16_t>(blow.ret + 0x20), {static_cast<uint16_t>(i)});
        }
        duel_set_fighter_word(DUEL_FIGHTER_HEAVY, other, 0);
    }
}

void duel_clash_sound()
{
    if (duel_enter(duel_id(0x17AA))) {
        return;
    }
    DuelFrame f;
    duel_call(duel_play_sound, 0x17B4, {18});
    f.leave();
    duel_return();
}

// The hook sees the near return address at SS:SP and the fighter at
// SS:SP+2 before the frame is built.
void wound_fighter()
{
    if (duel_enter(duel_id(0x1624))) {
        return;
    }
    DuelFrame f;
    int n = static_cast<int16_t>(f.arg(0));
    int other = 1 - n;
    if (duel_fighter_word(DUEL_FIGHTER_WOUNDS, n) >= 4) {
        f.leave();
        duel_return();
        return;
    }
    if (duel_fighter_word(DUEL_FIGHTER_HEAVY, other) != 0) {
        if (duel_bout_random(2, 0x1640) != 0 && duel_fighter_word(DUEL_FIGHTER_WOUNDS, n) < 3) {
            duel_set_fighter_word(DUEL_FIGHTER_WOUNDS, n,
                                  static_cast<int16_t>(duel_fighter_word(DUEL_FIGHTER_WOUNDS, n) + 1));
        }
    }
    auto wounds = static_cast<int16_t>(duel_fighter_word(DUEL_FIGHTER_WOUNDS, n) + 1);
    duel_set_fighter_word(DUEL_FIGHTER_WOUNDS, n, wounds);
    if (wounds >= 4) {
        duel_set_fighter_word(DUEL_FIGHTER_STATE, n, DUEL_STATE_FALLING);
        duel_set_fighter_word(DUEL_FIGHTER_WOUNDS, n, 4);
        wounds = 4;
    } else {
        duel_set_fighter_word(DUEL_FIGHTER_STATE, n, DUEL_STATE_HIT);
        // Knocked back away from the other fighter.
        duel_set_fighter_word(DUEL_FIGHTER_Y, n,
                              static_cast<int16_t>(duel_fighter_word(DUEL_FIGHTER_Y, n) + (n == 0 ? 8 : -8)));
    }
    // The new mark goes on both pages at once.
    uint16_t image =
        static_cast<uint16_t>((n == 0 ? DUEL_PLAYER_MARK_BASE : DUEL_OPPONENT_MARK_BASE) + wounds);
    uint16_t x = n == 0 ? 2 : 270;
    uint16_t record = duel_ds16(DUEL_DRAW_PAGE_RECORD);
    draw_mark(image, x, 0x16E0);
    duel_set_ds8(record, static_cast<uint8_t>(duel_ds8(record) ^ 1));
    draw_mark(image, x, 0x16F8);
    duel_set_ds8(record, static_cast<uint8_t>(duel_ds8(record) ^ 1));
    duel_call(duel_play_sound, 0x1720, {static_cast<uint16_t>(n == 0 ? 26 : 22)});
    if (wounds < 4) {
        duel_gate(SDRV_SET_MODE, 0x1750, {duel_wound_balance_mode()});
    }
    f.leave();
    duel_return();
}
