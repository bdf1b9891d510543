// Mode 13h, palettes, screen off and on, the dissolve and the effects.
#include <gtest/gtest.h>

#include "drivers/drivers.h"
#include "drivers/gfx_driver.h"
#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/pc/pit.h"
#include "machine/pc/time_base.h"
#include "machine/pc/vga.h"
#include "tests/drivers/gfx_fixture.h"
#include "tests/support/fake_host.h"

namespace {

// Checks mode setting, palette loading, screen blanking, the dissolve and the shake and flicker
// effects by what reaches a fake video card: its DAC, border, port writes and interrupts. Palette
// tests compare DAC registers with the driver's table of three bytes per colour at 0xCE through
// expect_rgb_table(). The later tests call the dissolve through its override, which takes its
// argument from an emulated stack and waits for frames; there start_clock() must run before
// frames(), which reads the host it installs. Each test that draws or loads colours resets the
// machine first.
void expect_rgb_table(int reg, int colour)
{
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(fake_video.dac[reg][k], pc_read8(GFX_DS, static_cast<uint16_t>(0xCE + 3 * colour + k)))
            << reg << " " << colour;
    }
}

TEST(GfxScreen, SetModeLoadsAllColoursAndSwitchesOn)
{
    gfx_test_machine();
    // Bit 5 (0x20) of this sequencer register blanks the screen, so the change from 0x21 to 0x01
    // shows that setting the mode also switches it on.
    vga_registers.sequencer[1] = 0x21;
    gfx_call(33, {0x80});
    // The argument 0x80 is combined with mode 0x13 to give 0x93; in a BIOS mode number, bit 7 asks
    // for video memory to be kept.
    EXPECT_EQ(fake_video.mode, 0x93);
    for (int c : {0, 5, 127, 128, 255}) {
        expect_rgb_table(c, c);
    }
    EXPECT_EQ(vga_registers.sequencer[1], 0x01);
    EXPECT_EQ(fake_video.exit_code, -1);
}

TEST(GfxScreen, ModeNotConfirmedEndsTheProgram)
{
    gfx_test_machine();
    fake_video.reported_mode = 0x03;
    gfx_call(33, {0});
    EXPECT_EQ(fake_video.mode, 0x03);
    EXPECT_EQ(fake_video.exit_code, 0);
    // Stops the test here if fewer than two interrupts were recorded, since the unsigned index
    // below would wrap round.
    ASSERT_GE(fake_video.interrupts.size(), 2u);
    EXPECT_EQ(fake_video.interrupts[fake_video.interrupts.size() - 2], 0x09);
}

TEST(GfxScreen, ScreenOffAndOn)
{
    gfx_test_machine();
    vga_registers.sequencer[1] = 0x01;
    gfx_call(21);
    EXPECT_EQ(vga_registers.sequencer[1], 0x21);
    EXPECT_EQ(fake_video.writes[0].port, 0x3D8);
    EXPECT_EQ(fake_video.writes[0].value, 0x02);
    EXPECT_GE(fake_video.status_reads, 1);
    gfx_call(22);
    EXPECT_EQ(vga_registers.sequencer[1], 0x01);
}

TEST(GfxScreen, SetPaletteAndPagePalettes)
{
    gfx_test_machine();
    gfx_call(24, {7, 100});
    expect_rgb_table(7, 100);
    // A record of 0..15 with border 9: border register 9, DAC 0-15.
    for (int i = 0; i < 17; ++i) {
        // The record is 16 colours followed by the border colour. Loading it sets the border to
        // the position of that colour among the 16, which here is also 9.
        pc_write8(TEST_DS, static_cast<uint16_t>(0x300 + i), static_cast<uint8_t>(i < 16 ? i : 9));
    }
    gfx_call(15, {3, 0x300});
    EXPECT_EQ(pc_read8(GFX_DS, static_cast<uint16_t>(pixeldrv_page_palette_offset(3) + 16)), 9);
    gfx_call(4, {3});
    EXPECT_EQ(fake_video.border, 9);
    for (int i = 0; i < 16; ++i) {
        expect_rgb_table(i, i);
    }
    // Border not among the colours: the border stays.
    pc_write8(TEST_DS, 0x300 + 16, 200);
    gfx_call(15, {3, 0x300});
    // A marker value no palette position can equal, so an unwanted border write would show.
    fake_video.border = 0x77;
    gfx_call(4, {3});
    EXPECT_EQ(fake_video.border, 0x77);
    // Page 1's record of the driver file: colours 16..31.
    gfx_call(4, {1});
    expect_rgb_table(2, 18);
}

TEST(GfxScreen, PicturePaletteDoesNothing)
{
    gfx_test_machine();
    gfx_call(25, {0, 0x300});
    EXPECT_TRUE(fake_video.interrupts.empty());
    EXPECT_TRUE(fake_video.writes.empty());
}

TEST(GfxScreen, DissolveCopiesEveryPixelOnce)
{
    gfx_test_machine();
    constexpr uint16_t PAGE = 0x6000;
    gfx_call(23, {4, PAGE});
    for (uint32_t i = 0; i < 65536; ++i) {
        // The factor 13 is odd, so any 256 consecutive bytes all differ and a pixel copied from a
        // nearby offset fails the comparison. At offset 64000 the pattern gives 1, so the 0x42
        // placed on the display would reveal a copy running past the page.
        pc_write8(PAGE, static_cast<uint16_t>(i), static_cast<uint8_t>(i * 13 + 1));
    }
    pc_write8(0xA000, 64000, 0x42);
    // Page 0 is the display itself: nothing is dissolved and the word at 0x0403 stays 0 until the
    // first real dissolve.
    gfx_call(10, {0});
    EXPECT_EQ(pc_read16(GFX_CS, 0x0403), 0);
    gfx_call(10, {4});
    for (uint32_t i = 0; i < 64000; ++i) {
        ASSERT_EQ(pc_read8(0xA000, static_cast<uint16_t>(i)), static_cast<uint8_t>(i * 13 + 1)) << i;
    }
    EXPECT_EQ(pc_read8(0xA000, 64000), 0x42);
    EXPECT_EQ(pc_read16(GFX_CS, 0x0403), 1);
    // The measuring wrote a byte of the page at FFFFh (state B400h).
    EXPECT_EQ(pc_read8(0xA000, 0xFFFF), pc_read8(PAGE, 0xB3FF));
}

TEST(GfxScreen, ShakeAndFlicker)
{
    gfx_test_machine();
    gfx_call(26, {0x103});
    EXPECT_EQ(pc_read8(GFX_CS, 0x0954), 3);
    std::vector<uint8_t> starts;
    for (int step = 0; step < 4; ++step) {
        // Clearing the log makes the count that of one call. Nine DAC registers at four writes
        // each give 36, and a shake step adds two for the CRTC start address.
        fake_video.writes.clear();
        vga_registers.crtc[0x0D] = 0xAA;
        gfx_call(47);
        starts.push_back(vga_registers.crtc[0x0D]);
        EXPECT_EQ(fake_video.writes.size(), step < 3 ? 36u + 2u : 36u);
    }
    // A shake of 3 lasts three calls: two may move the start address by up to 3, the third puts it
    // back to 0, and the fourth leaves the 0xAA alone.
    EXPECT_LE(starts[0], 3);
    EXPECT_LE(starts[1], 3);
    EXPECT_EQ(starts[2], 0);
    EXPECT_EQ(starts[3], 0xAA);
}

TEST(GfxScreen, FlickerFromSeedZero)
{
    gfx_test_machine();
    gfx_call(47);
    EXPECT_EQ(pc_read16(GFX_CS, 0x0952), 1);
    uint8_t k = pc_read8(GFX_CS, 0x094E + 1);
    const uint8_t registers[] = {0x8D, 0x9D, 0xAD, 0xBD, 0xCD, 0xDD, 0xED, 0xFD, 0x0D};
    // Each register takes four writes, its number to port 0x3C8 and then three colour parts, so
    // register i starts at write 4 * i. All nine receive the same colour k.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(fake_video.writes[4 * i].port, 0x3C8);
        EXPECT_EQ(fake_video.writes[4 * i].value, registers[i]);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(fake_video.writes[4 * i + 1 + c].value,
                      pc_read8(GFX_CS, static_cast<uint16_t>(0x0DAA + 3 * k + c)));
        }
    }
    EXPECT_EQ(fake_video.dac[0x0D][0], 10 + k);
}

// The paced dissolve of a run, through the graphics override.
FakeHost* host = nullptr;

void start_clock()
{
    host = &fake_host_install(1000);
    pit_reset();
    pc_time_base_reset(1000);
}

int frames()
{
    return static_cast<int>(host->frames);
}

// Builds the stack of a far call: four bytes of return address at SS:SP, then the page number. The
// override returns 1 when it has handled the entry, and SP ends at 0xFF04 with the return address
// removed and the argument left for the caller.
void call_dissolve(uint16_t page)
{
    cpu.ss = 0x9000;
    cpu.sp = 0xFF00;
    pc_write16(0x9000, 0xFF04, page);
    EXPECT_EQ(gfx_dissolve_override(10), 1);
    EXPECT_EQ(cpu.sp, 0xFF04);
}

TEST(GfxDissolveOverride, CopiesEveryByteOnceWithFrameWaits)
{
    gfx_test_machine();
    start_clock();
    pc_write16(GFX_CS, gfx_var::PAGE_TABLE, 0xA000);
    pc_write16(GFX_CS, gfx_var::PAGE_TABLE + 2 * 3, 0x6000);
    // A zero here marks the run's first dissolve, which adds 140 frames to the 115 of the copy.
    // The dissolve sets it to 1, so the second call brings the total to 370 and not 510.
    pc_write16(GFX_CS, gfx_var::DISSOLVE_DELAY, 0);
    for (uint32_t i = 0; i < 64000; ++i) {
        pc_write8(0x6000, static_cast<uint16_t>(i), static_cast<uint8_t>(i * 7 + 1));
    }
    pc_write8(0xA000, 64000, 0);
    call_dissolve(3);
    EXPECT_EQ(frames(), 140 + 115);
    EXPECT_EQ(pc_read16(GFX_CS, gfx_var::DISSOLVE_DELAY), 1);
    for (uint32_t i = 0; i < 64000; ++i) {
        ASSERT_EQ(pc_read8(0xA000, static_cast<uint16_t>(i)), static_cast<uint8_t>(i * 7 + 1)) << i;
    }
    EXPECT_EQ(pc_read8(0xA000, 64000), 0); // nothing past the page
    // Only the first dissolve of a run waits the 140 frames.
    call_dissolve(3);
    EXPECT_EQ(frames(), 140 + 2 * 115);
}

TEST(GfxDissolveOverride, PageZeroAndOtherEntries)
{
    gfx_test_machine();
    start_clock();
    pc_write16(GFX_CS, gfx_var::DISSOLVE_DELAY, 0);
    // Page 0 still counts as handled, so the stack is unwound, but no frame passes and the
    // first-dissolve wait remains unused.
    call_dissolve(0);
    EXPECT_EQ(frames(), 0);
    EXPECT_EQ(pc_read16(GFX_CS, gfx_var::DISSOLVE_DELAY), 0);
    // call_dissolve() left SP at 0xFF04. It is set again to show that refused entries return 0 and
    // leave the stack alone.
    cpu.sp = 0xFF00;
    EXPECT_EQ(gfx_dissolve_override(9), 0);
    EXPECT_EQ(gfx_dissolve_override(11), 0);
    EXPECT_EQ(cpu.sp, 0xFF00);
}

TEST(GfxDissolveOverride, RegisteredForTheRun)
{
    drivers_test_reset();
    drivers_register_entry_points();
    EXPECT_EQ(entry_points.gfx_override, gfx_dissolve_override);
}

} // namespace
