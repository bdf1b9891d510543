// The graphics driver's test machine.
#include "tests/drivers/gfx_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "drivers/gfx_driver.h"
#include "drivers/picture.h"
#include "machine/pc/arena.h"
#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/hooks.h"
#include "machine/pc/machine_reset.h"
#include "machine/pc/memory.h"
#include "machine/pc/vga.h"

FakeVideo fake_video;

namespace {

// The result tells whether the call is dealt with: 1 ends it here, 0 passes it on. Calls of int
// 21h and int 10h are recorded before that, so a test can check their order.
int fake_interrupt(uint8_t number)
{
    if (number == 0x21) {
        fake_video.interrupts.push_back(pc_hi(cpu.ax));
        if (pc_hi(cpu.ax) == 0x4C) {
            fake_video.exit_code = pc_lo(cpu.ax);
            return 1;
        }
        if (pc_hi(cpu.ax) == 0x09) {
            return 1;
        }
        return 0; // the arena's memory functions
    }
    if (number != 0x10) {
        return 0;
    }
    fake_video.interrupts.push_back(0x100 + pc_hi(cpu.ax));
    switch (cpu.ax) {
    case 0x1012:
        // ES:DX points at CX triples of red, green and blue for the colours from BX on; the mask
        // keeps the index inside the 256 entries.
        for (uint16_t i = 0; i < cpu.cx; ++i) {
            for (int k = 0; k < 3; ++k) {
                fake_video.dac[(cpu.bx + i) & 0xFF][k] =
                    pc_read8(cpu.es, static_cast<uint16_t>(cpu.dx + 3 * i + k));
            }
        }
        return 1;
    case 0x1010:
        fake_video.dac[cpu.bx & 0xFF][0] = pc_hi(cpu.dx);
        fake_video.dac[cpu.bx & 0xFF][1] = pc_hi(cpu.cx);
        fake_video.dac[cpu.bx & 0xFF][2] = pc_lo(cpu.cx);
        return 1;
    case 0x1001:
        fake_video.border = pc_hi(cpu.bx);
        return 1;
    default:
        break;
    }
    // Only AH is compared here, because AL carries the mode being set.
    if (pc_hi(cpu.ax) == 0x00) {
        fake_video.mode = pc_lo(cpu.ax);
    } else if (pc_hi(cpu.ax) == 0x0F) {
        pc_set_lo(cpu.ax, fake_video.reported_mode == 0xFF ? fake_video.mode : fake_video.reported_mode);
    }
    return 1;
}

int fake_port_out(uint16_t port, uint8_t value)
{
    fake_video.writes.push_back({port, value});
    switch (port) {
    case 0x3C8:
        fake_video.dac_write_index = value;
        fake_video.dac_write_step = 0;
        break;
    case 0x3C9:
        fake_video.dac[fake_video.dac_write_index][fake_video.dac_write_step] = value;
        // Three values make one colour, then the index moves on by itself: after 5 is written to
        // 3C8h, the fourth value is the red of colour 6. The 8-bit index goes from 255 to 0.
        if (++fake_video.dac_write_step == 3) {
            fake_video.dac_write_step = 0;
            ++fake_video.dac_write_index;
        }
        break;
    default:
        break;
    }
    return 0; // the adapter takes the write as well
}

uint8_t fake_port_in(uint16_t port)
{
    switch (port) {
    case 0x3DA:
        ++fake_video.status_reads;
        // The state flips with every read, so a loop that waits for either state ends after two
        // reads at most. 0x09 sets bits 0 and 3, display off and vertical retrace.
        fake_video.retrace = !fake_video.retrace;
        return fake_video.retrace ? 0x09 : 0x00;
    default: {
        // The hook sees every read: the VGA answers its own registers.
        uint8_t value = 0xFF;
        vga_port_in(port, &value);
        return value;
    }
    }
}

} // namespace

GlyphFont test_font_fixed()
{
    return glyphs_pattern_font(0x20, 0x5A, 1, 6, 7, 2, 1);
}

GlyphFont test_font_proportional()
{
    return glyphs_pattern_font(0x30, 0x5A, 2, 0, 10, 1, 2);
}

void drivers_test_reset()
{
    entry_points = MachineEntryPoints{};
    pc_machine_reset();
    pic_reset();
}

void gfx_test_machine()
{
    drivers_test_reset();
    fake_video = FakeVideo{};
    // Zero would be a real answer in both fields, video mode 0 and exit code 0, so they get values
    // that mean none.
    fake_video.reported_mode = 0xFF;
    fake_video.exit_code = -1;
    pixeldrv_install(glyphs_font_set({test_font_fixed(), test_font_proportional()}));
    current_data_segment = TEST_DS;
    data_segment_image = pc_linear(static_cast<uint32_t>(TEST_DS) << 4);
    // Clearing the CPU has to come before the segments and the stack pointer are set. The hooks
    // below likewise go in after drivers_test_reset, which resets them.
    pc_cpu_clear();
    cpu.ds = cpu.ss = cpu.es = TEST_DS;
    cpu.sp = TEST_SP;
    current_psp = 0x27BC;
    dos_arena_reset(0x4000, 0x9FFF);
    runtime_hooks.interrupt_hook = fake_interrupt;
    runtime_hooks.port_out_hook = fake_port_out;
    runtime_hooks.port_in_hook = fake_port_in;
}

uint16_t gfx_call(int entry, std::initializer_list<uint16_t> args)
{
    uint16_t sp = cpu.sp;
    std::vector<uint16_t> words(args);
    // The arguments are pushed in reverse, so that the first one ends up next to the return
    // address; the segment goes before the offset, as in a far call.
    for (auto it = words.rbegin(); it != words.rend(); ++it) {
        pc_push(*it);
    }
    pc_push(TEST_RETURN_SEGMENT);
    pc_push(TEST_RETURN_OFFSET);
    uint16_t si = cpu.si, di = cpu.di, bp = cpu.bp, ds = cpu.ds;
    // These entries work with arguments in registers, so SI, DI and BP need not survive them.
    bool register_entry =
        entry == 34 || entry == 35 || entry == 37 || entry == 38 || (entry >= 39 && entry <= 46);
    gfx_entry(entry);
    // The driver takes off only the 4 bytes of the return address and leaves the arguments to the
    // caller: with two arguments SP must end 4 below its start.
    EXPECT_EQ(cpu.sp, static_cast<uint16_t>(sp - 2 * words.size())) << "entry " << entry;
    EXPECT_EQ(cpu.cs, GFX_CS);
    EXPECT_EQ(cpu.ds, ds);
    if (!register_entry) {
        EXPECT_EQ(cpu.si, si) << "entry " << entry;
        EXPECT_EQ(cpu.di, di) << "entry " << entry;
        EXPECT_EQ(cpu.bp, bp) << "entry " << entry;
    }
    cpu.sp = sp;
    return cpu.ax;
}

void gfx_put_window(uint16_t offset, uint16_t page, uint16_t x0, uint16_t y0, uint16_t xmax, uint16_t ymax,
                    uint16_t mode, uint16_t colour, uint16_t background, uint16_t font)
{
    const uint16_t words[9] = {page, x0, y0, xmax, ymax, mode, colour, background, font};
    for (int i = 0; i < 9; ++i) {
        pc_write16(TEST_DS, static_cast<uint16_t>(offset + 2 * i), words[i]);
    }
}

void gfx_put_text(uint16_t offset, const char* text)
{
    pc_copy_in(TEST_DS, offset, reinterpret_cast<const uint8_t*>(text),
               static_cast<uint32_t>(std::strlen(text) + 1));
}

uint8_t gfx_pixel(uint16_t segment, int x, int y)
{
    return pc_read8(segment, static_cast<uint16_t>(320 * y + x));
}
