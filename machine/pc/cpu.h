// The emulated 8086 register set: one global record that all native game
// code reads and writes directly, and the stack at ss:sp.
#pragma once

#include <cstdint>

struct CpuState {
    uint16_t ax, bx, cx, dx, si, di, bp, sp;
    uint16_t es, ds, ss, cs;
    uint8_t cf, zf, sf, of, pf, af, df;
};

extern CpuState cpu;

// Every register and flag to 0.
void pc_cpu_clear();

// Push and pop at ss:sp, through the planar diversion when ss lies in
// video memory while planar mode is on.
void pc_push(uint16_t value);
uint16_t pc_pop();

// The byte halves of the general registers.
inline uint8_t pc_lo(uint16_t reg)
{
    return static_cast<uint8_t>(reg);
}
inline uint8_t pc_hi(uint16_t reg)
{
    return static_cast<uint8_t>(reg >> 8);
}
inline void pc_set_lo(uint16_t& reg, uint8_t value)
{
    reg = static_cast<uint16_t>((reg & 0xFF00u) | value);
}
inline void pc_set_hi(uint16_t& reg, uint8_t value)
{
    reg = static_cast<uint16_t>((reg & 0x00FFu) | (static_cast<uint16_t>(value) << 8));
}
