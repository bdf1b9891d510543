// The divide-error trap: the game program's own handler when the machine
// knows it, else the designed end of the run.
#include "machine/pc/traps.h"

#include "machine/pc/divide_handlers.h"
#include "machine/pc/fatal.h"

void pc_divide_error(uint16_t code_offset)
{
    if (pc_divide_error_handled(code_offset)) {
        return;
    }
    pc_fatal("recode: divide error at %04X (no handler)\n", code_offset);
}
