// Word accesses that honour the planar diversion of video memory: the stack
// and the frames built for callbacks into resident code use them.
#pragma once

#include <cstdint>

uint16_t pc_stack_read16(uint16_t segment, uint16_t offset);
void pc_stack_write16(uint16_t segment, uint16_t offset, uint16_t value);
