// Each sound driver's own members of the flag and memory helper family, as
// its code names them (pc_, the module word, the operation): thin wrappers
// over the one implementation in machine/pc/flags.h, so every copy follows
// the same rules. A driver carries only the members its code uses.
#pragma once

#include <cstdint>

#include "machine/pc/flags.h"

// The speaker sound driver.
inline uint32_t pc_spkdrv_add16_flags(uint32_t a, uint32_t b)
{
    // Operands and result pass through as 32-bit values and nothing is masked here, so wrapping at
    // 16 bits is left to pc_add16_flags.
    return pc_add16_flags(a, b);
}
inline uint32_t pc_spkdrv_sub8_flags(uint32_t a, uint32_t b)
{
    // The 8-bit and 16-bit forms have the same signature, so the compiler cannot catch a call to
    // the wrong width.
    return pc_sub8_flags(a, b);
}
inline uint32_t pc_spkdrv_sub16_flags(uint32_t a, uint32_t b)
{
    return pc_sub16_flags(a, b);
}
inline uint8_t pc_spkdrv_mem_read8(uint16_t segment, uint16_t offset)
{
    // The segment is an argument and is not taken from cpu.ds, so one member serves the data
    // segment, the code segment and segment 0.
    return pc_mem_read8(segment, offset);
}
inline void pc_spkdrv_mem_write8(uint16_t segment, uint16_t offset, uint32_t value)
{
    // The value is handed on at its full 32 bits; a caller that wants a particular byte has to
    // select it beforehand.
    pc_mem_write8(segment, offset, value);
}
inline uint16_t pc_spkdrv_mem_read16(uint16_t segment, uint16_t offset)
{
    return pc_mem_read16(segment, offset);
}
inline void pc_spkdrv_mem_write16(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write16(segment, offset, value);
}

// The Tandy sound driver.
inline uint32_t pc_tandydrv_add16_flags(uint32_t a, uint32_t b)
{
    // A change of flag rules belongs in pc_add16_flags: made here, it would set the Tandy driver
    // apart from the others.
    return pc_add16_flags(a, b);
}
inline uint32_t pc_tandydrv_sub8_flags(uint32_t a, uint32_t b)
{
    return pc_sub8_flags(a, b);
}
inline uint32_t pc_tandydrv_sub16_flags(uint32_t a, uint32_t b)
{
    return pc_sub16_flags(a, b);
}
inline uint8_t pc_tandydrv_mem_read8(uint16_t segment, uint16_t offset)
{
    return pc_mem_read8(segment, offset);
}
inline void pc_tandydrv_mem_write8(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write8(segment, offset, value);
}
inline uint16_t pc_tandydrv_mem_read16(uint16_t segment, uint16_t offset)
{
    // Segment and offset stay separate up to the shared read, so a word at offset FFFFh is treated
    // alike for the four drivers.
    return pc_mem_read16(segment, offset);
}
inline void pc_tandydrv_mem_write16(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write16(segment, offset, value);
}

// The AdLib sound driver.
inline uint32_t pc_adlibdrv_add8_flags(uint32_t a, uint32_t b)
{
    // Of the four sets, only the AdLib's has an 8-bit addition.
    return pc_add8_flags(a, b);
}
inline uint32_t pc_adlibdrv_add16_flags(uint32_t a, uint32_t b)
{
    return pc_add16_flags(a, b);
}
inline uint32_t pc_adlibdrv_sub8_flags(uint32_t a, uint32_t b)
{
    return pc_sub8_flags(a, b);
}
inline uint32_t pc_adlibdrv_sub16_flags(uint32_t a, uint32_t b)
{
    return pc_sub16_flags(a, b);
}
inline uint32_t pc_adlibdrv_shl16_one_flags(uint32_t a)
{
    // The shift count is fixed at one, the one count for which the x86 defines the overflow flag
    // of a shift.
    return pc_shl16_one_flags(a);
}
inline uint8_t pc_adlibdrv_mem_read8(uint16_t segment, uint16_t offset)
{
    return pc_mem_read8(segment, offset);
}
inline void pc_adlibdrv_mem_write8(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write8(segment, offset, value);
}
inline uint16_t pc_adlibdrv_mem_read16(uint16_t segment, uint16_t offset)
{
    return pc_mem_read16(segment, offset);
}
inline void pc_adlibdrv_mem_write16(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write16(segment, offset, value);
}

// The MT-32 sound driver.
inline uint32_t pc_mt32drv_add16_flags(uint32_t a, uint32_t b)
{
    return pc_add16_flags(a, b);
}
inline uint32_t pc_mt32drv_add1_16_flags(uint32_t a)
{
    // The second operand is fixed at 1, so FFFFh here gives the same answer as
    // pc_mt32drv_add16_flags(FFFFh, 1).
    return pc_add16_flags(a, 1);
}
inline uint32_t pc_mt32drv_sub8_flags(uint32_t a, uint32_t b)
{
    return pc_sub8_flags(a, b);
}
inline uint32_t pc_mt32drv_sub16_flags(uint32_t a, uint32_t b)
{
    return pc_sub16_flags(a, b);
}
inline uint8_t pc_mt32drv_mem_read8(uint16_t segment, uint16_t offset)
{
    return pc_mem_read8(segment, offset);
}
inline void pc_mt32drv_mem_write8(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write8(segment, offset, value);
}
inline uint16_t pc_mt32drv_mem_read16(uint16_t segment, uint16_t offset)
{
    return pc_mem_read16(segment, offset);
}
inline void pc_mt32drv_mem_write16(uint16_t segment, uint16_t offset, uint32_t value)
{
    // As in the other write members, the value is not narrowed on the way.
    pc_mem_write16(segment, offset, value);
}
