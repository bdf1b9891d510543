// The entries in which the planar driver differs from the resident one, each
// run through both drivers (the resident one in mode 13h), and the entries
// in which they agree by number but not by mechanics.
#include <gtest/gtest.h>

#include <vector>

#include "drivers/egagfx_driver.h"
#include "drivers/gfx_driver.h"
#include "machine/pc/arena.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "machine/pc/vga.h"
#include "tests/drivers/egagfx_fixture.h"
#include "tests/drivers/gfx_fixture.h"

namespace {

void resident_machine()
{
    gfx_test_machine();
    gfx_call(33, {0});
    dos_arena_alloc(0x20); // clear of the resident test machine's stack
    fake_video.writes.clear();
    fake_video.interrupts.clear();
}

bool resident_wrote(uint16_t port)
{
    for (const PortWrite& w : fake_video.writes) {
        if (w.port == port) {
            return true;
        }
    }
    return false;
}

TEST(EgagfxDifferences, EntryNineFreesAPageOnlyInTheResidentDriver)
{
    resident_machine();
    uint16_t before = dos_arena_largest_free();
    uint16_t page = gfx_call(0, {1});
    ASSERT_NE(page, 0);
    gfx_call(23, {1, page});
    EXPECT_LT(dos_arena_largest_free(), before);
    gfx_call(9, {1});
    bool freed = false;
    for (int i = 0; i < dos_arena_count(); ++i) {
        if (dos_arena_blocks()[i].segment == page) {
            freed = dos_arena_blocks()[i].used == 0;
        }
    }
    EXPECT_TRUE(freed);
    ega_test_machine();
    EXPECT_DEATH(ega_call(9, {1}), "recode: call to 4887:0000, which is not known");
}

TEST(EgagfxDifferences, PagesAreAllocatedByTheResidentDriverAndFixedSlotsHere)
{
    resident_machine();
    uint16_t page = gfx_call(0, {1});
    EXPECT_TRUE(page < 0xA000 || page > 0xAFFF);
    EXPECT_EQ(gfx_call(0, {0}), 0xA000);
    ega_test_machine();
    uint16_t before = dos_arena_largest_free();
    EXPECT_EQ(ega_call(0, {1}), 0xA200);
    EXPECT_EQ(ega_call(0, {0}), 0xA000);
    EXPECT_EQ(dos_arena_largest_free(), before);
}

TEST(EgagfxDifferences, ModeSetColourAndRegisterReset)
{
    // 33: mode 13h (bit 7 kept by the resident driver) against mode 0Dh.
    gfx_test_machine();
    gfx_call(33, {0x80});
    EXPECT_EQ(fake_video.mode, 0x93);
    ega_test_machine(true, 0x80);
    EXPECT_EQ(vga_mode, 0x0D);
    // 37: a stored colour byte against set/reset.
    resident_machine();
    cpu.ax = 0x0700;
    gfx_call(37);
    EXPECT_EQ(pc_read8(GFX_CS, gfx_var::DRAW_COLOUR), 7);
    EXPECT_TRUE(fake_video.writes.empty());
    ega_test_machine();
    cpu.ax = 0x0700;
    ega_call(37);
    EXPECT_EQ(ega_register_writes(0x3CE, 0), std::vector<uint8_t>{7});
    EXPECT_EQ(ega_register_writes(0x3CE, 1), std::vector<uint8_t>{0xFF});
    // 36: nothing against the register reset.
    resident_machine();
    gfx_call(36);
    EXPECT_TRUE(fake_video.writes.empty());
    ega_test_machine();
    ega_call(36);
    EXPECT_EQ(ega_register_writes(0x3C4, 2), std::vector<uint8_t>{0x0F});
    EXPECT_EQ(ega_register_writes(0x3CE, 8), std::vector<uint8_t>{0xFF});
}

TEST(EgagfxDifferences, ShowingAndSwappingPages)
{
    // 27: the resident driver copies the page to the screen; here only the
    // display start moves.  32: the resident driver swaps; here nothing.
    resident_machine();
    uint16_t page = gfx_call(0, {1});
    gfx_call(23, {1, page});
    pc_write8(page, 5, 9);
    gfx_call(27, {1});
    EXPECT_EQ(pc_read8(0xA000, 5), 9);
    pc_write8(page, 5, 3);
    gfx_call(32, {1});
    EXPECT_EQ(pc_read8(0xA000, 5), 3);
    EXPECT_EQ(pc_read8(page, 5), 9);

    ega_test_machine();
    ega_set_pixel(0xA200, 5, 0, 9);
    ega_call(27, {1});
    EXPECT_EQ(ega_pixel(0xA000, 5, 0), 0);
    EXPECT_EQ(vga_registers.crtc[0x0C], 0x20);
    ega_bios.writes.clear();
    ega_call(32, {1});
    EXPECT_TRUE(ega_bios.writes.empty());
    EXPECT_EQ(ega_pixel(0xA200, 5, 0), 9);
}

TEST(EgagfxDifferences, ScreenAndPaletteGoToTheAttributeController)
{
    // 21, 22: the resident driver blanks through the sequencer; here the
    // colour plane enable.  24: a DAC colour against a palette register.
    resident_machine();
    gfx_call(21);
    gfx_call(22);
    gfx_call(24, {100, 200});
    EXPECT_FALSE(resident_wrote(0x3C0));
    EXPECT_EQ(fake_video.interrupts.back(), 0x110);

    ega_test_machine();
    ega_call(21);
    EXPECT_EQ(vga_registers.attribute[0x12], 0);
    ega_call(22);
    EXPECT_EQ(vga_registers.attribute[0x12], 0x0F);
    uint8_t dac_before = vga_dac[12][0];
    ega_call(24, {2, 12});
    EXPECT_EQ(vga_registers.attribute[2], 0x14);
    EXPECT_EQ(vga_dac[12][0], dac_before);
}

TEST(EgagfxDifferences, FillsAndPictureRowsCoverThePlanarLayout)
{
    // 6: the resident driver fills its 64000-byte page; here 32 KB of every
    // plane, pages 1 to 4 from page 1.  17: the resident driver takes a byte
    // count; here a row is always 320 pixels.
    resident_machine();
    uint16_t page = gfx_call(0, {1});
    gfx_call(23, {1, page});
    gfx_call(6, {1, 5});
    EXPECT_EQ(pc_read8(page, 63999), 5);
    std::vector<uint8_t> row(320, 7);
    pc_copy_in(TEST_DS, 0x300, row.data(), 320);
    gfx_call(17, {0x300, 1, 0, 8});
    EXPECT_EQ(pc_read8(page, 7), 7);
    EXPECT_EQ(pc_read8(page, 8), 5);

    ega_test_machine();
    ega_call(6, {1, 5});
    EXPECT_EQ(ega_pixel(0xA800, 319, 199), 5);
    EXPECT_EQ(ega_pixel(0xA000, 0, 0), 0);
    ega_put_bytes(0x300, row);
    ega_call(17, {0x300, 1, 0, 8});
    EXPECT_EQ(ega_pixel(0xA200, 8, 0), 7);
    EXPECT_EQ(ega_pixel(0xA200, 319, 0), 7);
}

TEST(EgagfxDifferences, PagePalettesAndFlickerUseThePaletteRegisters)
{
    // 4, 15: the resident driver loads DAC colours of its RGB table; here
    // the 16 palette registers and the border take EGA values.  47: the
    // resident driver's flicker writes DAC colours; here palette register 0Dh.
    std::vector<uint8_t> record(17);
    for (int i = 0; i < 17; ++i) {
        record[i] = static_cast<uint8_t>(i == 16 ? 9 : 15 - i);
    }
    resident_machine();
    pc_copy_in(TEST_DS, 0x400, record.data(), 17);
    gfx_call(15, {1, 0x400});
    gfx_call(4, {1});
    gfx_call(47);
    EXPECT_TRUE(resident_wrote(0x3C9));
    EXPECT_FALSE(resident_wrote(0x3C0));

    ega_test_machine();
    ega_put_bytes(0x400, record);
    ega_call(15, {1, 0x400});
    ega_call(4, {1});
    EXPECT_EQ(vga_registers.attribute[0], 0x17);
    EXPECT_EQ(vga_registers.attribute[15], 0x00);
    EXPECT_EQ(vga_registers.attribute[0x11], 0x11);
    ega_call(47);
    std::vector<uint8_t> attribute = ega_attribute_writes();
    ASSERT_FALSE(attribute.empty());
    EXPECT_EQ(attribute[0], 0x0D);
    for (const EgaPortWrite& w : ega_bios.writes) {
        EXPECT_NE(w.port, 0x3C9);
    }
}

TEST(EgagfxDifferences, DissolveSkipsTheDisplayedPageHere)
{
    // 10: the resident driver dissolves any page but 0 onto the screen; the
    // planar driver onto whichever page is displayed, and not that page itself.
    ega_test_machine();
    ega_set_pixel(0xA000, 0, 0, 6);
    ega_call(27, {1});
    ega_call(10, {0});
    EXPECT_EQ(ega_pixel(0xA200, 0, 0), 6);
    ega_set_pixel(0xA200, 1, 0, 4);
    ega_call(10, {1});
    EXPECT_EQ(ega_pixel(0xA200, 1, 0), 4);
}

} // namespace
