// The global register set and the stack operations.
#include "machine/pc/cpu.h"

#include "machine/pc/stack_memory.h"

CpuState cpu{};

void pc_cpu_clear()
{
    cpu = CpuState{};
}

void pc_push(uint16_t value)
{
    cpu.sp = static_cast<uint16_t>(cpu.sp - 2);
    pc_stack_write16(cpu.ss, cpu.sp, value);
}

uint16_t pc_pop()
{
    uint16_t value = pc_stack_read16(cpu.ss, cpu.sp);
    cpu.sp = static_cast<uint16_t>(cpu.sp + 2);
    return value;
}
