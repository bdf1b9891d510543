// INT of the native game code: the running module's interrupt hook first,
// then the machine's own DOS and BIOS services.
#pragma once

#include <cstdint>

void pc_soft_interrupt(uint8_t interrupt_number);

// The C library's error variables that int86 sets on a carry: DS offsets of
// the DOS error byte, the DOS major version byte, the error-map table and
// the error number word.
struct Int86ErrorVariables {
    uint16_t dos_error;
    uint16_t dos_major;
    uint16_t error_map;
    uint16_t error_number;
};

// int86(n, in, out): the register blocks (ax, bx, cx, dx, si, di, cflag) at
// DS offsets; the whole CpuState is kept. Answers the AX the interrupt left.
uint16_t pc_int86_regs(uint8_t interrupt_number, uint16_t input_block, uint16_t output_block,
                       const Int86ErrorVariables& error_variables);
