// INT of the native game code: the running module's interrupt hook first,
// then the machine's own DOS and BIOS services.
#pragma once

#include <cstdint>

void pc_soft_interrupt(uint8_t interrupt_number);

// The error variables of a program's C library that int86 sets after a call
// that ends with the carry set: DS offsets of the DOS error byte, the DOS
// major version byte, the error map table and the error number word.
struct Int86ErrorVariables {
    uint16_t dos_error, dos_version, error_table, error_number;
};
// The int86 of the game programs' C library: the registers from the block at
// DS:in_block, the interrupt, the registers and carry to DS:out_block, the
// CpuState kept; answers the returned AX.
uint16_t pc_int86_regs(uint8_t interrupt_number, uint16_t in_block, uint16_t out_block,
                       const Int86ErrorVariables& errors);
