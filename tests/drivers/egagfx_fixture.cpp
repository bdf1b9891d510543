// The planar driver's test machine.
#include "tests/drivers/egagfx_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "drivers/egagfx_driver.h"
#include "machine/pc/arena.h"
#include "machine/pc/cpu.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/pc/vga.h"
#include "tests/drivers/gfx_fixture.h"

// Runs the planar driver against a fake PC: port writes and interrupts are logged in ega_bios,
// ports are passed on to the VGA model, and the few BIOS and DOS calls that need an answer are
// imitated. ega_test_machine must come first, since it clears this shared state and installs the
// hooks; ega_call then runs one entry with its arguments on the stack. The remaining helpers place
// data in the test segment, reach pixels directly in the planes, or pick values out of the log.
EgaFakeBios ega_bios;

namespace {

int port_out(uint16_t port, uint8_t value)
{
    // Logged before it is passed on, so writes the VGA model does not take are recorded too.
    ega_bios.writes.push_back(EgaPortWrite{port, value});
    return vga_port_out(port, value) ? 1 : 0;
}

uint8_t port_in(uint16_t port)
{
    if (port == 0x3DA) {
        ++ega_bios.status_reads;
        // Reading the status port makes the next write to 3C0h an index again, as on the real
        // card.
        vga_reset_attribute_flipflop();
        // 09h has both the display-disabled bit and the vertical retrace bit set, so a wait for
        // either to be set ends at once. With no_retrace neither is ever seen.
        return ega_bios.no_retrace ? 0x00 : 0x09;
    }
    uint8_t value = 0xFF;
    vga_port_in(port, &value);
    return value;
}

// The default DAC of the 16-colour modes: the 64 EGA colours.
void default_dac()
{
    for (int i = 0; i < 64; ++i) {
        // Bits 0 to 2 give two thirds of blue, green and red, and bits 3 to 5 the remaining third.
        // Colour 14h has bits 2 and 4 set, which makes red 2Ah, green 15h and blue 0.
        uint8_t r = static_cast<uint8_t>(((i >> 2) & 1) * 0x2A + ((i >> 5) & 1) * 0x15);
        uint8_t g = static_cast<uint8_t>(((i >> 1) & 1) * 0x2A + ((i >> 4) & 1) * 0x15);
        uint8_t b = static_cast<uint8_t>((i & 1) * 0x2A + ((i >> 3) & 1) * 0x15);
        vga_dac[i][0] = r;
        vga_dac[i][1] = g;
        vga_dac[i][2] = b;
    }
}

int interrupt(uint8_t number)
{
    uint8_t ah = pc_hi(cpu.ax);
    if (number == 0x10) {
        // The added 100h keeps video function 09h apart from DOS function 09h in the one list.
        ega_bios.interrupts.push_back(static_cast<uint16_t>(0x100 + ah));
        switch (cpu.ax) {
        case 0x1000:
            vga_set_palette_register(pc_lo(cpu.bx), pc_hi(cpu.bx));
            return 1;
        case 0x1002:
            for (int i = 0; i < 17; ++i) {
                // The seventeenth byte is the border colour, which belongs in attribute register
                // 11h; register 10h is mode control.
                vga_set_palette_register(static_cast<uint8_t>(i == 16 ? 0x11 : i),
                                         pc_read8(cpu.es, static_cast<uint16_t>(cpu.dx + i)));
            }
            return 1;
        default:
            break;
        }
        if (ah == 0x00) {
            vga_set_mode(pc_lo(cpu.ax));
            default_dac();
        } else if (ah == 0x0F) {
            // AH reports 40 columns. A refused mode is imitated only here, by reporting text mode
            // 3 whatever was set.
            cpu.ax = static_cast<uint16_t>(0x2800 | (ega_bios.refuse_mode ? 0x03 : vga_mode));
        }
        return 1;
    }
    if (number == 0x21) {
        ega_bios.interrupts.push_back(ah);
        if (ah == 0x09) {
            // DOS strings end with a dollar sign, not a zero byte.
            for (uint16_t at = cpu.dx; pc_read8(cpu.ds, at) != '$'; ++at) {
                ega_bios.printed += static_cast<char>(pc_read8(cpu.ds, at));
            }
            return 1;
        }
        if (ah == 0x4C) {
            // Only the code is recorded; the caller goes on running after its exit call.
            ega_bios.exit_code = pc_lo(cpu.ax);
            return 1;
        }
        if (ah == 0x4A && ega_bios.fail_resize) {
            // DOS reports failure by the carry flag, with error 8 in AX for insufficient memory.
            cpu.cf = 1;
            cpu.ax = 8;
            return 1;
        }
    }
    // Zero marks the interrupt as not handled here, though a DOS call has already been logged.
    return 0;
}

} // namespace

void ega_test_machine(bool set_mode, uint16_t mode_flags, const EplatesOptions& options)
{
    drivers_test_reset();
    ega_bios = EgaFakeBios{};
    ega_bios.exit_code = -1;
    eplates_install(options);
    dos_arena_reset(0x5000, 0x9000);
    // The hooks must be in place before the mode set below, which runs the driver through them.
    runtime_hooks.port_out_hook = port_out;
    runtime_hooks.port_in_hook = port_in;
    runtime_hooks.interrupt_hook = interrupt;
    cpu.ds = EGA_TEST_DS;
    cpu.ss = EGA_TEST_DS;
    cpu.es = EGA_TEST_DS;
    cpu.sp = EGA_TEST_SP;
    if (set_mode) {
        ega_call(33, {mode_flags});
        // The mode set's own traffic is dropped, so a test sees only what its own calls cause.
        ega_bios.writes.clear();
        ega_bios.interrupts.clear();
    }
}

uint16_t ega_call(int entry, std::initializer_list<uint16_t> args)
{
    std::vector<uint16_t> words(args);
    // Pushed last to first, so the first argument lies just above the return address. For {5,
    // B000h}, B000h goes first and then 5.
    for (size_t i = words.size(); i > 0; --i) {
        pc_push(words[i - 1]);
    }
    pc_push(EGA_TEST_RETURN_SEGMENT);
    pc_push(EGA_TEST_RETURN_OFFSET);
    // The entry must pop only the four bytes of the return address; the arguments are removed
    // here, by the caller.
    uint16_t expected = static_cast<uint16_t>(cpu.sp + 4);
    melee_driver_entry(entry);
    EXPECT_EQ(cpu.sp, expected) << "entry " << entry << " did not end with its far return";
    cpu.sp = static_cast<uint16_t>(cpu.sp + 2 * words.size());
    return cpu.ax;
}

void ega_put_window(uint16_t offset, uint16_t page, uint16_t x0, uint16_t y0, uint16_t xmax, uint16_t ymax,
                    uint16_t mode, uint16_t colour, uint16_t background, uint16_t font)
{
    // The order is the layout in memory: with offset 100h, the page is at 100h, the left edge at
    // 102h and the font at 110h.
    uint16_t words[9] = {page, x0, y0, xmax, ymax, mode, colour, background, font};
    for (int i = 0; i < 9; ++i) {
        pc_write16(EGA_TEST_DS, static_cast<uint16_t>(offset + 2 * i), words[i]);
    }
}

void ega_put_text(uint16_t offset, const char* text)
{
    size_t n = std::strlen(text);
    // The loop includes n, so the terminating zero is written too.
    for (size_t i = 0; i <= n; ++i) {
        pc_write8(EGA_TEST_DS, static_cast<uint16_t>(offset + i), static_cast<uint8_t>(text[i]));
    }
}

void ega_put_bytes(uint16_t offset, const std::vector<uint8_t>& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        pc_write8(EGA_TEST_DS, static_cast<uint16_t>(offset + i), bytes[i]);
    }
}

uint8_t ega_pixel(uint16_t segment, int x, int y, int row_bytes)
{
    // The segment's distance from A000h times 16 is the byte offset in each plane. Pixel (5, 0) of
    // page A200h is byte 2000h, mask 04h, and plane p supplies bit p of the colour.
    uint32_t at =
        (static_cast<uint32_t>(segment - 0xA000) << 4) + static_cast<uint32_t>(y * row_bytes + (x >> 3));
    uint8_t colour = 0;
    for (int p = 0; p < 4; ++p) {
        if (vga_planes[p][at & 0xFFFF] & (0x80u >> (x & 7))) {
            colour = static_cast<uint8_t>(colour | (1u << p));
        }
    }
    return colour;
}

void ega_set_pixel(uint16_t segment, int x, int y, uint8_t colour, int row_bytes)
{
    uint32_t at =
        (static_cast<uint32_t>(segment - 0xA000) << 4) + static_cast<uint32_t>(y * row_bytes + (x >> 3));
    uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
    for (int p = 0; p < 4; ++p) {
        uint8_t& b = vga_planes[p][at & 0xFFFF];
        // Planes whose colour bit is 0 are cleared, so the old colour is fully replaced while the
        // other seven pixels of the byte stay. Colour 9 sets planes 0 and 3 and clears 1 and 2.
        b = static_cast<uint8_t>((colour & (1u << p)) ? (b | bit) : (b & ~bit));
    }
}

std::vector<uint8_t> ega_register_writes(uint16_t index_port, uint8_t index)
{
    std::vector<uint8_t> values;
    bool selected = false;
    for (const EgaPortWrite& w : ega_bios.writes) {
        if (w.port == index_port) {
            // A data write counts only while the last index written in the log is the wanted one,
            // so a register selected before the log was cleared is not found.
            selected = w.value == index;
        } else if (w.port == index_port + 1 && selected) {
            values.push_back(w.value);
        }
    }
    return values;
}

std::vector<uint8_t> ega_attribute_writes()
{
    std::vector<uint8_t> values;
    for (const EgaPortWrite& w : ega_bios.writes) {
        // Index and data share this port, so both appear in the result, in the order written.
        if (w.port == 0x3C0) {
            values.push_back(w.value);
        }
    }
    return values;
}

std::string ega_frame_ppm()
{
    std::vector<uint8_t> frame(320 * 200);
    vga_frame_to_indexed(frame.data());
    std::string ppm = "P6\n320 200\n255\n";
    for (uint8_t index : frame) {
        for (int c = 0; c < 3; ++c) {
            uint8_t v = vga_dac[index][c];
            // Widens 6 bits to 8 by repeating the top bits, so 3Fh becomes FFh and 2Ah becomes
            // AAh.
            ppm += static_cast<char>((v << 2) | (v >> 4));
        }
    }
    return ppm;
}
