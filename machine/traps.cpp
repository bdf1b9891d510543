// The divide-error trap. No divide-error handler of the game programs is
// emulated yet, so every divide error ends the run with its message.
#include "machine/traps.h"

#include "machine/fatal.h"

void pc_divide_error(uint16_t code_offset)
{
    pc_fatal("recode: divide error at %04X (no handler)\n", code_offset);
}
