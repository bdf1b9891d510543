// The divide-error handlers of the game programs that the machine knows,
// chosen by the int 00h vector, and their effect on a divide overflow.
#pragma once

#include <cstdint>

struct DivideHandler {
    uint16_t segment, offset;     // the handler, as the int 00h vector names it
    uint16_t special_code_offset; // the divide whose handler reads its own word
    uint16_t special_word;        // DS offset of that word
    uint16_t other_word;          // DS offset of the word for any other divide
};

constexpr int DIVIDE_HANDLER_COUNT = 5;
extern const DivideHandler divide_handler_table[DIVIDE_HANDLER_COUNT];

// A divide overflow at the code offset: when the int 00h vector is a known
// handler, does what it does (AX := 7F00h, or 8100h when the sign of its
// data-segment word differs from DX's; DX := 0) and answers true, so that
// execution goes on after the divide; false when no handler is known.
bool pc_divide_error_handled(uint16_t code_offset);
