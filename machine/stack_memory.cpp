// Until the VGA device exists every access is plain memory; the planar
// diversion joins here.
#include "machine/stack_memory.h"

#include "machine/memory.h"

uint16_t pc_stack_read16(uint16_t segment, uint16_t offset)
{
    return pc_read16(segment, offset);
}

void pc_stack_write16(uint16_t segment, uint16_t offset, uint16_t value)
{
    pc_write16(segment, offset, value);
}
