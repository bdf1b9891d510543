// The steps of one bout that the program ran inline in duel_bout: the
// bout's locals in one record, and the steps that read and write them, so
// that each step can be run on its own. Fighter 0 is the player, 1 the
// opponent; a fighter's data-segment word lies at the first offset + 2i.
#pragma once

#include <cstdint>
#include <initializer_list>

struct DuelBout {
    int16_t previous[2] = {-1, -1}; // the state before the last step
    int16_t hold[2] = {0, 0};       // passes the state is still held
    int16_t attack[2] = {0, 0};     // 0 no button, 1 button 1, 2 button 2
    int16_t history[2][16] = {};    // the last 16 states, by pass & 15
    int16_t pass = 0;
    int16_t direction = 4; // of the fighter being stepped, 3y + x + 4
    int16_t x_input = 0;   // the player's stick x, -1/0/1
    int16_t plan = 0;      // the opponent's plan, 0..7
    int16_t key = -1;      // the last key word the hot keys took
    int16_t parried = 0;   // the player parried in this pass
    int16_t reach = 0;     // the fighters are near enough in depth
    int16_t dx = 0;        // opponent x - player x
    int16_t dy = 0;        // player y - opponent y
};

// Whether the state is one of those listed.
inline bool duel_state_in(int16_t state, std::initializer_list<int16_t> states)
{
    for (int16_t s : states) {
        if (state == s) {
            return true;
        }
    }
    return false;
}

// duel_clamp and duel_random called from the bout (return offset ret).
int16_t duel_bout_clamp(int16_t v, int16_t lo, int16_t hi, uint16_t ret);
int16_t duel_bout_random(int16_t n, uint16_t ret);

// Words of the two fighters.
int16_t duel_fighter_word(uint16_t first, int i);
void duel_set_fighter_word(uint16_t first, int i, int16_t value);

// A word of the state row `state`; rows are addressed by 16-bit offsets
// inside the data segment, as the program addressed them.
uint16_t duel_state_row(int16_t state);
int16_t duel_state_word(int16_t state, uint16_t field);

// The bout's start (positions, pages, states, sounds, a wound brought in,
// histories and the opponent's first plan).
void duel_bout_start(DuelBout& b);
// One pass; answers false when the 001Bh key word ends the bout.
bool duel_bout_pass(DuelBout& b);
// Pass step 4: the moves of the changed states, the clamps, the withdrawal
// count and the redraw.
void duel_bout_move(DuelBout& b);
// Pass step 5: lateral_steps, the depth reach, dx and dy.
void duel_bout_relations(DuelBout& b);
// One fighter's step: input or decision, transition, guard, hold, fall,
// blows and hot keys.
void duel_fighter_step(DuelBout& b, int i);

// The drawing set-up and the redraw of a changed pass.
void duel_drawing_setup();
void duel_redraw();

// The player's input: direction, x input and attack mode.
void duel_player_input(DuelBout& b);
// The hot keys: the key word taken (-1 when none) stays in b.key.
void duel_hot_keys(DuelBout& b);

// The opponent's decision; answers true for an instant guard (previous
// state and state already set, the step goes on at its guard step).
bool duel_opponent_decision(DuelBout& b);

// The blow rules with fighter i as the defender.
void duel_blow_rules(DuelBout& b, int i);

// The music mode that follows the balance of wounds.
uint16_t duel_wound_balance_mode();
