// The callback frame limit.
#include "machine/pc/callback_stack.h"

uint16_t callback_stack_top = 0;
