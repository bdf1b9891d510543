// Storage of callback_stack_top; the module runs set it to their entry
// stack pointer and native code lowers it around calls that may call back.
#include "machine/callback_stack.h"

uint16_t callback_stack_top = 0;
