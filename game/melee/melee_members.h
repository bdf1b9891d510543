// The melee's own members of the flag and memory helper family, as its code
// names them (pc_, the module word, the operation): thin wrappers over the
// one implementation in machine/pc/flags.h, so every copy follows the same
// rules. A module carries only the members its code uses.
#pragma once

#include <cstdint>

#include "machine/pc/flags.h"

inline uint32_t pc_melee_add8_flags(uint32_t a, uint32_t b)
{
    return pc_add8_flags(a, b);
}
inline uint32_t pc_melee_add16_flags(uint32_t a, uint32_t b)
{
    return pc_add16_flags(a, b);
}
inline uint32_t pc_melee_adc16_flags(uint32_t a, uint32_t b)
{
    return pc_adc16_flags(a, b);
}
inline uint32_t pc_melee_add_carry16_flags(uint32_t a)
{
    return pc_add_carry16_flags(a);
}
inline uint32_t pc_melee_sub8_flags(uint32_t a, uint32_t b)
{
    return pc_sub8_flags(a, b);
}
inline uint32_t pc_melee_sub16_flags(uint32_t a, uint32_t b)
{
    return pc_sub16_flags(a, b);
}
inline uint32_t pc_melee_sbb16_flags(uint32_t a, uint32_t b)
{
    return pc_sbb16_flags(a, b);
}
inline uint32_t pc_melee_neg16_flags(uint32_t a)
{
    return pc_neg16_flags(a);
}
inline uint32_t pc_melee_shl16_flags(uint32_t value, uint32_t count)
{
    return pc_shl16_flags(value, count);
}
inline uint32_t pc_melee_shl16_one_flags(uint32_t a)
{
    return pc_shl16_one_flags(a);
}
inline uint32_t pc_melee_shr16_one_flags(uint32_t a)
{
    return pc_shr16_one_flags(a);
}
inline void pc_melee_div16(uint32_t divisor, uint16_t offset)
{
    pc_div16(divisor, offset);
}
inline void pc_melee_div8(uint32_t divisor, uint16_t offset)
{
    pc_div8(divisor, offset);
}
inline void pc_melee_div16_by77(uint16_t offset)
{
    pc_div16_by77(offset);
}
inline uint8_t pc_melee_mem_read8(uint16_t segment, uint16_t offset)
{
    return pc_mem_read8(segment, offset);
}
inline void pc_melee_mem_write8(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write8(segment, offset, value);
}
inline uint16_t pc_melee_mem_read16(uint16_t segment, uint16_t offset)
{
    return pc_mem_read16(segment, offset);
}
inline void pc_melee_mem_write16(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write16(segment, offset, value);
}

// ---- Building and scene ----------------------------------------------------------------
inline void pc_melee_idiv16(uint32_t divisor, uint16_t offset)
{
    pc_idiv16(divisor, offset);
}
