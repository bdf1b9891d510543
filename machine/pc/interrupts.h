// INT of the native game code: the running module's interrupt hook first,
// then the machine's own DOS memory, vector and video BIOS services; the
// int86 of the game programs' C library; and the two traps of native code
// that never return.
#pragma once

#include <cstdint>

// The last mode set through int 10h AH=00h (03h at process start) and bit 7
// of that call's AL (80h: video memory kept).
extern uint8_t video_mode;
extern uint8_t video_mode_keep;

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

// A far call to code that has no native form, and a jump-table index out of
// range: the "recode: " line, the host's recordings finished, the end.
[[noreturn]] void pc_unknown_far_call(uint16_t segment, uint16_t offset);
[[noreturn]] void pc_jump_table_range_error();
