// The bout: one call fights from the opening stance until a fall or a
// withdrawal, pass by pass on the duel's timer; and the small arithmetic
// routines the whole duel shares (clamp, sign, random(n)) with the tick
// routines that pace each pass.
#include "game/duel/duel.h"
#include "game/duel/duel_bout_steps.h"
#include "game/duel/duel_calls.h"
#include "game/duel/duel_data.h"
#include "game/duel/duel_entry.h"
#include "machine/programs/modules.h"
#include "rtl/rtl_duel.h"

namespace {

constexpr int16_t STATE_NEXT = -2; // the next state number
constexpr int16_t STATE_STAY = -3; // stay in the previous state
// Compared as a raw byte: read as signed, FFh would be -1 and pass for a button 1 branch to state
// 1.
constexpr uint8_t NO_BRANCH = 0xFF;

void sound_mode(uint16_t mode, uint16_t ret)
{
    duel_gate(SDRV_SET_MODE, ret, {mode});
}

// The opponent's wind-ups that a weak opponent holds longer.
bool slow_wind_up(int16_t state)
{
    return duel_state_in(state, {67, 79, 90, 109, 114});
}

} // namespace

int16_t duel_bout_clamp(int16_t v, int16_t lo, int16_t hi, uint16_t ret)
{
    duel_call(duel_clamp, ret,
              {static_cast<uint16_t>(v), static_cast<uint16_t>(lo), static_cast<uint16_t>(hi)});
    return static_cast<int16_t>(cpu.ax);
}

int16_t duel_bout_random(int16_t n, uint16_t ret)
{
    duel_call(duel_random, ret, {static_cast<uint16_t>(n)});
    return static_cast<int16_t>(cpu.ax);
}

int16_t duel_fighter_word(uint16_t first, int i)
{
    return static_cast<int16_t>(duel_ds16(static_cast<uint16_t>(first + 2 * i)));
}

void duel_set_fighter_word(uint16_t first, int i, int16_t value)
{
    duel_set_ds16(static_cast<uint16_t>(first + 2 * i), static_cast<uint16_t>(value));
}

// The sum is cut to 16 bits, so a state of -1 addresses the row just before the table instead of
// failing.
uint16_t duel_state_row(int16_t state)
{
    return static_cast<uint16_t>(DUEL_STATE_TABLE + DUEL_STATE_ROW_SIZE * static_cast<uint16_t>(state));
}

int16_t duel_state_word(int16_t state, uint16_t field)
{
    return static_cast<int16_t>(duel_ds16(static_cast<uint16_t>(duel_state_row(state) + field)));
}

void duel_clamp()
{
    if (duel_enter(duel_id(0x2069))) {
        return;
    }
    DuelFrame f;
    auto v = static_cast<int16_t>(f.arg(0));
    auto lo = static_cast<int16_t>(f.arg(1));
    auto hi = static_cast<int16_t>(f.arg(2));
    // The lower bound is tested first, so with lo above hi a value below lo gives lo and any other
    // gives hi.
    cpu.ax = static_cast<uint16_t>(v < lo ? lo : (v > hi ? hi : v));
    f.leave();
    duel_return();
}

void duel_sign()
{
    if (duel_enter(duel_id(0x1BA4))) {
        return;
    }
    DuelFrame f;
    auto v = static_cast<int16_t>(f.arg(0));
    cpu.ax = static_cast<uint16_t>(v > 0 ? 1 : (v < 0 ? -1 : 0));
    f.leave();
    duel_return();
}

// (r * n) >> 15 in 32 bits, n sign-extended.
void duel_random()
{
    if (duel_enter(duel_id(0x202D))) {
        return;
    }
    DuelFrame f;
    duel_call(rtl_duel_random_next, 0x2036);
    // AX is widened unsigned and n signed, and even 65535 * -32768 fits in 32 bits. With r below
    // 8000h and n positive the answer is 0..n-1: r = 16384, n = 8 gives 131072 >> 15 = 4.
    int32_t product = static_cast<int32_t>(cpu.ax) * static_cast<int16_t>(f.arg(0));
    auto shifted = static_cast<uint32_t>(product >> 15);
    cpu.ax = static_cast<uint16_t>(shifted);
    cpu.dx = static_cast<uint16_t>(shifted >> 16);
    f.leave();
    duel_return();
}

void duel_read_ticks()
{
    if (duel_enter(duel_id(0x20A0))) {
        return;
    }
    cpu.ax = mod_duel_wait_counter();
    duel_return();
}

void duel_reset_ticks()
{
    if (duel_enter(duel_id(0x20A4))) {
        return;
    }
    duel_set_ds16(DUEL_TICK_COUNT, 0);
    duel_return();
}

// ---- The bout ----------------------------------------------------------

void duel_bout_start(DuelBout& b)
{
    for (int i = 0; i < 2; ++i) {
        duel_set_fighter_word(DUEL_FIGHTER_X, i, 160);
    }
    // The fighters open 40 apart in depth, outside the reach of less than 24 that
    // duel_bout_relations tests.
    duel_set_fighter_word(DUEL_FIGHTER_Y, 0, 120);
    duel_set_fighter_word(DUEL_FIGHTER_Y, 1, 80);
    duel_drawing_setup();
    for (int i = 0; i < 2; ++i) {
        // With -1 here the opening stance counts as a changed state, so the first pass goes
        // through duel_bout_move and draws.
        b.previous[i] = -1;
        b.hold[i] = 0;
        duel_set_fighter_word(DUEL_FIGHTER_STATE, i, DUEL_STATE_STANCE);
        duel_set_fighter_word(DUEL_FIGHTER_HEAVY, i, 0);
        b.attack[i] = 0;
    }
    duel_set_ds16(DUEL_EXIT_CODE, 1);
    duel_call(duel_play_sound, 0x0640, {78});
    sound_mode(2, 0x0647);
    // A wound brought into the duel: the player starts with exactly one.
    if (duel_fighter_word(DUEL_FIGHTER_WOUNDS, 0) != 0) {
        // wound_fighter adds to the count, so it is cleared first to end at one. The heavy flags
        // cleared above keep its random second wound out. The call also puts the player in the hit
        // state and moves y from 120 to 128.
        duel_set_fighter_word(DUEL_FIGHTER_WOUNDS, 0, 0);
        duel_call(wound_fighter, 0x065C, {0});
    }
    for (auto& history : b.history) {
        for (int16_t& entry : history) {
            entry = DUEL_STATE_HISTORY_FILL;
        }
    }
    b.plan = duel_bout_random(8, 0x0680);
    b.pass = 0;
    b.key = -1;
}

// Only a fighter whose state changed takes the moves of the table, but both positions are clamped,
// since one fighter's advance can push the other.
void duel_bout_move(DuelBout& b)
{
    for (int i = 0; i < 2; ++i) {
        int16_t state = duel_fighter_word(DUEL_FIGHTER_STATE, i);
        if (state == b.previous[i]) {
            continue;
        }
        // The table ends at its FFFFh entry or where the tactic table begins.
        for (uint16_t at = DUEL_MOVE_TABLE; at < DUEL_TACTIC_TABLE;
             at = static_cast<uint16_t>(at + DUEL_MOVE_STEP_SIZE)) {
            uint16_t step_state = duel_ds16(at);
            if (step_state == 0xFFFF) {
                break;
            }
            if (static_cast<int16_t>(step_state) != state) {
                continue;
            }
            // There is no break after a match, so several entries for the same state add up.
            auto dx = static_cast<int16_t>(duel_ds16(static_cast<uint16_t>(at + 2)));
            auto dy = static_cast<int16_t>(duel_ds16(static_cast<uint16_t>(at + 4)));
            int16_t x = duel_fighter_word(DUEL_FIGHTER_X, i);
            int16_t y = duel_fighter_word(DUEL_FIGHTER_Y, i);
            // The two fighters face each other, so the opponent's move is the player's turned half
            // round. For dx = 4, dy = 8 the player goes from (160, 120) to (164, 112) and the
            // opponent from (160, 80) to (156, 88).
            if (i == 0) {
                duel_set_fighter_word(DUEL_FIGHTER_X, 0, static_cast<int16_t>(x + dx));
                duel_set_fighter_word(DUEL_FIGHTER_Y, 0, static_cast<int16_t>(y - dy));
            } else {
                duel_set_fighter_word(DUEL_FIGHTER_X, 1, static_cast<int16_t>(x - dx));
                duel_set_fighter_word(DUEL_FIGHTER_Y, 1, static_cast<int16_t>(y + dy));
            }
        }
    }
    for (int i = 0; i < 2; ++i) {
        duel_set_fighter_word(DUEL_FIGHTER_X, i,
                              duel_bout_clamp(duel_fighter_word(DUEL_FIGHTER_X, i), 48, 276, 0x0760));
    }
    int16_t player_y = duel_fighter_word(DUEL_FIGHTER_Y, 0);
    int16_t opponent_y = duel_fighter_word(DUEL_FIGHTER_Y, 1);
    // Who gives way depends on the player's depth. Player 112 and opponent 100 push the opponent
    // back to 96; player 104 and opponent 100 push the player back to 116.
    if (player_y >= 110) {
        player_y = duel_bout_clamp(player_y, 60, 160, 0x07A0);
        opponent_y = duel_bout_clamp(opponent_y, 60, static_cast<int16_t>(player_y - 16), 0x07B6);
    } else {
        player_y = duel_bout_clamp(player_y, static_cast<int16_t>(opponent_y + 16), 160, 0x07D0);
        opponent_y = duel_bout_clamp(opponent_y, 60, 999, 0x07E2);
    }
    duel_set_fighter_word(DUEL_FIGHTER_Y, 0, player_y);
    duel_set_fighter_word(DUEL_FIGHTER_Y, 1, opponent_y);
    // Only passes that come through here with the player at the rear limit are counted, and
    // leaving the limit does not clear the count here.
    if (player_y == 160) {
        auto count = static_cast<int16_t>(duel_ds16(DUEL_WITHDRAW_COUNT) + 1);
        duel_set_ds16(DUEL_WITHDRAW_COUNT, static_cast<uint16_t>(count));
        // A withdrawal never replaces a fall found earlier in the pass.
        if (count > 32 && duel_ds16(DUEL_OUTCOME) == DUEL_RUNNING) {
            duel_set_ds16(DUEL_OUTCOME, DUEL_PLAYER_WITHDREW);
        }
    }
    duel_redraw();
}

void duel_bout_relations(DuelBout& b)
{
    b.dx = static_cast<int16_t>(duel_fighter_word(DUEL_FIGHTER_X, 1) - duel_fighter_word(DUEL_FIGHTER_X, 0));
    b.dy = static_cast<int16_t>(duel_fighter_word(DUEL_FIGHTER_Y, 0) - duel_fighter_word(DUEL_FIGHTER_Y, 1));
    // Division truncates toward zero, so values below -8 need one step more. dx of -8..7 gives 0,
    // 8..23 gives 1, -23..-9 gives -1.
    auto steps = static_cast<int16_t>((b.dx + 8) / 16);
    if (b.dx < -8) {
        --steps;
    }
    duel_set_ds16(DUEL_LATERAL_STEPS, static_cast<uint16_t>(steps));
    b.reach = b.dy < 24 ? 1 : 0;
    // Cleared before either fighter steps. A parry in the player's step sets it, and the opponent
    // then makes no decision in the same pass.
    b.parried = 0;
}

void duel_fighter_step(DuelBout& b, int i)
{
    bool instant_guard = false;
    if (b.parried == 0) {
        if (i == 0) {
            duel_player_input(b);
        } else {
            instant_guard = duel_opponent_decision(b);
        }
    }
    if (!instant_guard) {
        int16_t state = duel_fighter_word(DUEL_FIGHTER_STATE, i);
        b.previous[i] = state;
        uint16_t row = duel_state_row(state);
        uint8_t branch = duel_ds8(static_cast<uint16_t>(row + DUEL_ROW_BRANCH));
        auto signed_branch = static_cast<int8_t>(branch);
        // The sign of the branch byte tells when it is taken: negative with button 1, otherwise
        // without it. F0h (-16) leads to state 16 when attack is 1; 10h leads there when attack is
        // 0 or 2. In the other cases the direction picks one of the row's next-state bytes.
        if (branch != NO_BRANCH && (b.attack[i] == 1) == (signed_branch < 0)) {
            state = static_cast<int16_t>(signed_branch < 0 ? -signed_branch : signed_branch);
        } else {
            uint16_t next = static_cast<uint16_t>(row + DUEL_ROW_NEXT + static_cast<uint16_t>(b.direction));
            state = static_cast<int8_t>(duel_ds8(next));
        }
        if (state == STATE_NEXT) {
            state = static_cast<int16_t>(b.previous[i] + 1);
        } else if (state == STATE_STAY) {
            state = b.previous[i];
        }
        duel_set_fighter_word(DUEL_FIGHTER_STATE, i, state);
    }
    int16_t wounds = duel_fighter_word(DUEL_FIGHTER_WOUNDS, i);
    // Button 2 overrides the transition just made. Clearing the hold lets the guard stand in this
    // pass; otherwise the hold branch below would put the previous state back.
    if (i == 0 && b.attack[0] == 2 && wounds < 4) {
        int16_t guard = b.x_input == 0 ? DUEL_STATE_GUARD
                                       : (b.x_input < 0 ? DUEL_STATE_GUARD_LEFT : DUEL_STATE_GUARD_RIGHT);
        duel_set_fighter_word(DUEL_FIGHTER_STATE, 0, guard);
        b.hold[0] = 0;
    }
    int16_t state = duel_fighter_word(DUEL_FIGHTER_STATE, i);
    // A running hold discards the new state and the transition is worked out again next pass. A
    // row hold of 3 set on entry keeps the state for three further passes, and the fourth lets it
    // change.
    if (b.hold[i] <= 0) {
        b.hold[i] = static_cast<int16_t>(b.hold[i] + duel_state_word(state, DUEL_ROW_HOLD));
        if (i == 1 && slow_wind_up(state)) {
            auto skill = static_cast<int16_t>(duel_ds16(DUEL_OPPONENT_SKILL));
            // Skill 2 adds 3 passes, skill 5 or more adds none, and the addition stops at 7.
            b.hold[1] = static_cast<int16_t>(b.hold[1] +
                                             duel_bout_clamp(static_cast<int16_t>(5 - skill), 0, 7, 0x0B2C));
        }
    } else {
        --b.hold[i];
        duel_set_fighter_word(DUEL_FIGHTER_STATE, i, b.previous[i]);
    }
    // This overrides both transition and hold, so the fall runs on from the falling state until
    // duel_bout_pass sees the fallen one. The early return keeps a falling fighter from being
    // struck again.
    if (duel_fighter_word(DUEL_FIGHTER_WOUNDS, i) >= 4) {
        // One falling frame per pass.
        duel_set_fighter_word(DUEL_FIGHTER_STATE, i, static_cast<int16_t>(b.previous[i] + 1));
        return;
    }
    // For the player as defender the opponent's state is still the one from before its step; for
    // the opponent the player's is already new.
    duel_blow_rules(b, i);
    duel_hot_keys(b);
}

bool duel_bout_pass(DuelBout& b)
{
    duel_call(duel_reset_ticks, 0x06A0);
    // The outcome is set before the move step, whose withdrawal test respects it. If both have
    // fallen, the opponent's check comes second and decides.
    if (duel_fighter_word(DUEL_FIGHTER_STATE, 0) == DUEL_STATE_FALLEN) {
        duel_set_ds16(DUEL_OUTCOME, DUEL_PLAYER_FELLED);
        sound_mode(0, 0x06B8);
    }
    if (duel_fighter_word(DUEL_FIGHTER_STATE, 1) == DUEL_STATE_FALLEN) {
        duel_set_ds16(DUEL_OUTCOME, DUEL_OPPONENT_FELLED);
        sound_mode(5, 0x06D0);
    }
    ++b.pass;
    for (int i = 0; i < 2; ++i) {
        b.history[i][b.pass & 15] = duel_fighter_word(DUEL_FIGHTER_STATE, i);
    }
    // States chosen in one pass are moved and drawn in the next. A held state equals the previous
    // one and causes no redraw.
    if (duel_fighter_word(DUEL_FIGHTER_STATE, 0) != b.previous[0] ||
        duel_fighter_word(DUEL_FIGHTER_STATE, 1) != b.previous[1]) {
        duel_bout_move(b);
    }
    duel_bout_relations(b);
    duel_fighter_step(b, 0);
    duel_fighter_step(b, 1);
    // The ticks were reset at the top, so the seven cover the pass's own work too, and a slower
    // pass does not wait further.
    do {
        duel_call(duel_read_ticks, 0x1520);
    } while (static_cast<int16_t>(cpu.ax) < 7);
    return b.key != 0x001B;
}

void duel_bout()
{
    if (duel_enter(duel_id(0x0594))) {
        return;
    }
    DuelFrame f;
    DuelBout b;
    duel_bout_start(b);
    // An outcome set during a pass is noticed only after that pass has run to its end. The key
    // exit leaves the outcome as it is.
    while (duel_ds16(DUEL_OUTCOME) == DUEL_RUNNING) {
        if (!duel_bout_pass(b)) {
            break;
        }
    }
    duel_call(duel_wait_retraces, 0x1540, {120});
    f.leave();
    duel_return();
}
