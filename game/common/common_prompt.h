// The box that asks for the strategic program's disk on the way back from
// a fight, as the melee and the battle draw it: the two lines copied
// bounded, a filled box centred on the second line, both lines centred in
// colour 15 and a frame of colour 12; then the wait for a key or the
// joystick button. Written once over each program's routines, offsets and
// return offsets.
#pragma once

#include <cstdint>

#include "game/common/common_call.h"

struct PromptFamily {
    uint16_t data_segment;
    CommonGate gate;
    // Far (window, x, y, width, height, colour) and (window, x1, y1, x2,
    // y2, colour); near (window, text) answering the width.
    void (*fill_rect)();
    void (*draw_line)();
    void (*text_width)();
    // True when a key waits.
    bool (*key_waits)();
    int gate_draw_text, gate_read_key, gate_joystick_button;
    // The characters each line's copy holds at most.
    uint16_t line1_max, line2_max;
    uint16_t ret_width2, ret_box, ret_text2, ret_width1, ret_text1, ret_frame[4];
    uint16_t ret_read_key, ret_button;
};

// Copies the zero-terminated text at `from` to `to` (stack offsets) with at
// most `max` characters.
void common_prompt_copy_line(const PromptFamily& m, uint16_t to, uint16_t from, uint16_t max);
// The box, the lines (copies at line1 and line2) and the frame.
void common_prompt_draw(const PromptFamily& m, uint16_t window, uint16_t line1, uint16_t line2);
// Waits for a key or, with a joystick, its button 0: the key word, or 0
// for the button.
uint16_t common_prompt_wait(const PromptFamily& m, bool joystick);
