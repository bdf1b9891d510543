// A machine for the graphics driver's tests: the synthetic driver image
// with two fonts behind it, a module data segment and stack, the DOS arena,
// a small fake of the BIOS video services, and a record of the port writes
// (which reach the emulated adapter as well; its register files answer the
// reads of 3C5h and 3D5h).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tests/support/glyphs_builder.h"

constexpr uint16_t TEST_DS = 0x3109;
constexpr uint16_t TEST_SP = 0xF000;
constexpr uint16_t TEST_RETURN_SEGMENT = 0x1000;
constexpr uint16_t TEST_RETURN_OFFSET = 0x4321;

struct PortWrite {
    uint16_t port;
    uint8_t value;
};

struct FakeVideo {
    uint8_t dac[256][3];
    uint8_t border;
    uint8_t mode;
    uint8_t reported_mode; // what AH=0Fh answers; 0xFF: the mode set
    uint8_t dac_write_index;
    int dac_write_step;
    bool retrace;
    int status_reads;
    std::vector<PortWrite> writes;
    std::vector<int> interrupts; // AH of int 21h, 100h + AH of int 10h
    int exit_code;               // int 21h 4Ch, -1 without
};
extern FakeVideo fake_video;

// The two fonts of the test font set: 1 fixed (6 + 2), 2 proportional with
// glyphs two bytes wide.
GlyphFont test_font_fixed();
GlyphFont test_font_proportional();

// The machine as a run starts it: memory, devices, hooks and the
// decoder's picture state, so that a test never sees the last one's.
void drivers_test_reset();
// Resets the machine for a test.
void gfx_test_machine();
// Calls entry n as a module's far call with the stack words given, checks
// the far return and removes the arguments; returns AX.
uint16_t gfx_call(int entry, std::initializer_list<uint16_t> args = {});
// Writes a GfxWindow at the offset in the test data segment.
void gfx_put_window(uint16_t offset, uint16_t page, uint16_t x0, uint16_t y0, uint16_t xmax, uint16_t ymax,
                    uint16_t mode = 0, uint16_t colour = 15, uint16_t background = 0, uint16_t font = 1);
// A zero-terminated text in the test data segment.
void gfx_put_text(uint16_t offset, const char* text);
uint8_t gfx_pixel(uint16_t segment, int x, int y);
