// Stack words go through the same planar rule as the helper family's word
// accesses: a stack in A000h-AFFFh while planar mode is on lives in the
// VGA planes.
#include "machine/pc/stack_memory.h"

#include "machine/pc/flags.h"

uint16_t pc_stack_read16(uint16_t segment, uint16_t offset)
{
    return pc_mem_read16(segment, offset);
}

void pc_stack_write16(uint16_t segment, uint16_t offset, uint16_t value)
{
    pc_mem_write16(segment, offset, value);
}
