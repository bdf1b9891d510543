// The runtime traps native game code meets: a divide whose divisor is zero
// or whose quotient does not fit.
#pragma once

#include <cstdint>

// The divide-error interrupt for the divide at the code offset; returns
// only where a handler of the game program takes it (AX and DX then hold
// that handler's answer).
void pc_divide_error(uint16_t code_offset);
