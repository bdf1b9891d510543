// The emulated stack offset below which calls back into resident or module
// code build their frames, so that those frames never overwrite the live
// stack of the native code that made the call.
#pragma once

#include <cstdint>

extern uint16_t callback_stack_top;
