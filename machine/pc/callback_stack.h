// The emulated stack offset below which calls back into resident code build
// their frames; a module's run sets it to its entry stack pointer.
#pragma once

#include <cstdint>

extern uint16_t callback_stack_top;
