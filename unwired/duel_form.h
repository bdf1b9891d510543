// A native two-fighter update in the manner of the duel: both fighters move
// by their animation frames inside the arena, fighter 0 follows the input
// through the frame table, fighter 1 chooses its moves from what fighter 0
// did a few steps before, and blows are settled between them. It draws and
// plays nothing; nothing in the system calls it.
#pragma once

#include <cstdint>

struct DuelFormRecord {
    int16_t a0, a1; // first coordinates, kept within 48..276
    int16_t b0, b1; // second coordinates
    int16_t frame0, frame1;
    int16_t hits0, hits1; // blows taken, 0..4
    int16_t strike0, strike1;
    int16_t planned0, planned1;
    int16_t distance; // a1 - a0 in steps of 16
    int16_t edge_count;
    int16_t result; // 1 fighter 0 down, 2 fighter 1 down, 3 fighter 0 left the edge
    int16_t look_back_skill, choice_bias;
    int16_t control; // fighter 0 takes no input
    uint32_t seed;
    uint16_t step_count;
    int16_t last0, last1;
    int16_t hold0, hold1;
    int16_t choice;       // fighter 1's move choice 0..7
    int16_t mode0, mode1; // 0 none, 1 first button, 2 second button
    int16_t history0[16], history1[16];
};

// The tables come from the duel's data segment (64 KB, copied): the frame
// table as its state table seen from DS:2704, the move deltas as its move
// table seen from DS:5894, fighter 1's choices from its tactic table.
void duel_form_set_tables(const uint8_t* image);

void duel_form_start(DuelFormRecord* r, int16_t look_back_skill, int16_t choice_bias, bool started_as_hit,
                     uint32_t seed);
// One step with the input bytes (x, y, first button, second button);
// answers the result word.
int16_t duel_form_step(DuelFormRecord* r, uint8_t x, uint8_t y, uint8_t first_button, uint8_t second_button);
void duel_form_take_blow(DuelFormRecord* r, int fighter);
// The transition of a fighter towards its planned frame.
void duel_form_next_frame(DuelFormRecord* r, int fighter, bool second_button);
