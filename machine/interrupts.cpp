// Software interrupts: the module's hook, then int 21h's memory functions
// from the arena; anything else is reported and the run goes on.
#include "machine/interrupts.h"

#include <cstdio>

#include "machine/arena.h"
#include "machine/cpu.h"
#include "machine/hooks.h"

void pc_soft_interrupt(uint8_t interrupt_number)
{
    if (runtime_hooks.interrupt_hook != nullptr && runtime_hooks.interrupt_hook(interrupt_number) != 0) {
        return;
    }
    if (interrupt_number == 0x21 && dos_int21_memory()) {
        return;
    }
    std::fprintf(stderr, "recode: int %02X AX=%04X\n", interrupt_number, cpu.ax);
}
