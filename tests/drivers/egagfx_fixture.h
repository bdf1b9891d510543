// A machine for the planar driver's tests: the synthetic driver file at
// 4887h, a module data segment and stack, the DOS arena for the work
// buffer, the VGA reached through the port hooks, and a small video BIOS
// (mode set with the default 16-colour palette and DAC, palette registers)
// that records what the driver asked of it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/eplates_builder.h"

constexpr uint16_t EGA_TEST_DS = 0x3109;
constexpr uint16_t EGA_TEST_SP = 0xF000;
constexpr uint16_t EGA_TEST_RETURN_SEGMENT = 0x1000;
constexpr uint16_t EGA_TEST_RETURN_OFFSET = 0x4321;

struct EgaPortWrite {
    uint16_t port;
    uint8_t value;
};

struct EgaFakeBios {
    bool refuse_mode; // AH=0Fh answers mode 3 whatever was set
    bool no_retrace;  // 3DAh never shows the retrace
    bool fail_resize; // int 21h 4Ah fails
    std::vector<EgaPortWrite> writes;
    std::vector<uint16_t> interrupts; // 100h + AH of int 10h, AH of int 21h
    std::string printed;              // int 21h AH=09h
    int exit_code;                    // int 21h 4Ch, -1 without
    int status_reads;
};
extern EgaFakeBios ega_bios;

// Resets the machine for a test and installs the driver file; with
// set_mode, entry 33 has set mode 0Dh (flags) already.
void ega_test_machine(bool set_mode = true, uint16_t mode_flags = 0,
                      const EplatesOptions& options = eplates_default_options());
// Calls entry n as the melee's far call with the stack words given, checks
// the far return and removes the arguments; returns AX.
uint16_t ega_call(int entry, std::initializer_list<uint16_t> args = {});
// Writes a GfxWindow at the offset in the test data segment.
void ega_put_window(uint16_t offset, uint16_t page, uint16_t x0, uint16_t y0, uint16_t xmax, uint16_t ymax,
                    uint16_t mode = 0, uint16_t colour = 15, uint16_t background = 0, uint16_t font = 1);
void ega_put_text(uint16_t offset, const char* text);
void ega_put_bytes(uint16_t offset, const std::vector<uint8_t>& bytes);
// The colour of a pixel of the page starting at the segment (plane bits).
uint8_t ega_pixel(uint16_t segment, int x, int y, int row_bytes = 40);
void ega_set_pixel(uint16_t segment, int x, int y, uint8_t colour, int row_bytes = 40);
// The writes to one register (index port, data port) recorded in order.
std::vector<uint8_t> ega_register_writes(uint16_t index_port, uint8_t index);
// The 3C0h writes, index and data alternating as the driver wrote them.
std::vector<uint8_t> ega_attribute_writes();
// The presented frame as a binary PPM through the DAC.
std::string ega_frame_ppm();
