// The planar driver's images (built from rows of one-byte pixels or grabbed
// from a page, drawn clipped and unclipped) and picture rows.
#include <gtest/gtest.h>

#include "drivers/egagfx_driver.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "machine/pc/vga.h"
#include "tests/drivers/egagfx_fixture.h"

namespace {

// Builds images from rows of one-byte pixels or grabs them from a page, draws them through a
// window and compares the result with expected bytes and pixels. The image tests reset the machine
// and call entry 16, stopping if it returns 0, before anything is built or grabbed. Pixel rows go
// in through the test data segment at ROW, and a finished image comes back as a segment. Picture
// rows skip all this and go straight to a page.
constexpr uint16_t ROW = 0x0400;
constexpr uint16_t WINDOW = 0x0100;

// Builds an image through entries 31, 30, 29 from rows of pixel bytes.
uint16_t build_image(int width, const std::vector<std::vector<uint8_t>>& rows)
{
    // Entry 31 starts the image, entry 30 adds one row per call, and entry 29 closes it and
    // returns its segment. The rows share one buffer, so each must be taken in before the next is
    // written.
    ega_call(31, {static_cast<uint16_t>(width), static_cast<uint16_t>(rows.size())});
    for (const auto& row : rows) {
        ega_put_bytes(ROW, row);
        EXPECT_EQ(ega_call(30, {ROW}), 1);
    }
    return ega_call(29);
}

TEST(EgagfxImages, MemoryRowsBecomeGroupsWithTheirTransparentEndsLeftOut)
{
    ega_test_machine();
    ASSERT_NE(ega_call(16), 0);
    // 17 pixels: 3 groups; the first group transparent, the last keeps only pixel 16.
    std::vector<uint8_t> row(24, 0);
    row[9] = 0x1F; // colour 15, high bits ignored
    row[16] = 5;
    for (int i = 17; i < 24; ++i) {
        row[i] = 7; // beyond the width: cut by the right-edge mask
    }
    // After the width and height words, each row has a count word, a skip word and four plane
    // bytes per stored group, so the second row starts at 4 + 4 + 2 * 4 = 16.
    uint16_t image = build_image(17, {row, std::vector<uint8_t>(24, 0)});
    // 17 pixels leave one in the last group, so only its top bit is kept.
    EXPECT_EQ(pc_read8(EGAGFX_CS, egagfx_var::BUILD_RIGHT_MASK), 0x80);
    EXPECT_EQ(pc_read16(image, 0), 17);
    EXPECT_EQ(pc_read16(image, 2), 2);
    EXPECT_EQ(pc_read16(image, 4), 2); // count
    EXPECT_EQ(pc_read16(image, 6), 1); // skip
    // Pixel 9 is bit 40h of its group, set in all four planes by colour 15; pixel 16 has colour 5,
    // so bit 80h appears in planes 0 and 2.
    const uint8_t groups[8] = {0x40, 0x40, 0x40, 0x40, 0x80, 0x00, 0x80, 0x00};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pc_read8(image, 8 + i), groups[i]) << i;
    }
    // The second row: nothing opaque.
    EXPECT_EQ(pc_read16(image, 16), 0);
    EXPECT_EQ(pc_read16(image, 18), 3);
    // The fetch leaves its result as the driver's callers read it.
    EXPECT_EQ(cpu.zf, 1);
}

TEST(EgagfxImages, TransparentGroupsBetweenOpaqueOnesAreStored)
{
    ega_test_machine();
    ASSERT_NE(ega_call(16), 0);
    std::vector<uint8_t> row(32, 0);
    row[0] = 1;
    row[31] = 2;
    uint16_t image = build_image(32, {row});
    EXPECT_EQ(pc_read16(image, 4), 4);
    EXPECT_EQ(pc_read16(image, 6), 0);
    EXPECT_EQ(pc_read8(image, 8), 0x80);
    // Only the ends are trimmed: group 1 keeps its zero bytes, so group 3 stays at 8 + 3 * 4, with
    // pixel 31 as bit 01h of plane 1.
    EXPECT_EQ(pc_read8(image, 8 + 4), 0);
    EXPECT_EQ(pc_read8(image, 8 + 12 + 1), 0x01);
}

TEST(EgagfxImages, DoubleWidthRowsUseTheDitherPairsOfTheRowParity)
{
    ega_test_machine(true, 2);
    ASSERT_NE(ega_call(16), 0);
    // 4 source pixels = one 8-pixel group; pair (c, 15 - c) on the first row
    // (parity 0), (15 - c, c) on the second.
    std::vector<uint8_t> row = {3, 0, 0, 0};
    uint16_t image = build_image(4, {row, row});
    // Row 0: pixels 0, 1 = 3, 12; pixels 2..7 = 0, 15 pairs.
    EXPECT_EQ(pc_read8(image, 8 + 0), 0x95);  // plane 0: pixel 0 (3), 3, 5, 7 (15)
    EXPECT_EQ(pc_read8(image, 8 + 2), 0x55);  // plane 2: pixel 1 (12), 3, 5, 7 (15)
    // Plane 0 is set by 3 and 15 at pixels 1, 2, 4 and 6: 40h + 20h + 08h + 02h = 6Ah.
    EXPECT_EQ(pc_read8(image, 16 + 0), 0x6A); // row 1: 12, 3, 15, 0, 15, 0, 15, 0
}

TEST(EgagfxImages, AFullBufferDropsRowsAndLowersTheHeight)
{
    ega_test_machine();
    ASSERT_NE(ega_call(16), 0);
    // Room for exactly the header and two 40-group rows.
    uint16_t segment = pc_read16(EGAGFX_CS, egagfx_var::WORK_SEGMENT);
    // Each row takes 4 + 40 * 4 = 164 bytes, so the header and two rows use 332 of the 336 bytes,
    // and a third cannot fit.
    pc_write16(EGAGFX_CS, egagfx_var::WORK_END, static_cast<uint16_t>(segment + 21));
    ega_call(31, {320, 5});
    ega_put_bytes(ROW, std::vector<uint8_t>(320, 9));
    EXPECT_EQ(ega_call(30, {ROW}), 1);
    EXPECT_EQ(ega_call(30, {ROW}), 1);
    EXPECT_EQ(ega_call(30, {ROW}), 0);
    EXPECT_EQ(ega_call(30, {ROW}), 0);
    uint16_t image = ega_call(29);
    // Each refused row takes one off the height, 5 - 2 = 3; the fifth row was never supplied.
    EXPECT_EQ(pc_read16(image, 2), 3);
}

TEST(EgagfxImages, GrabbedImageEndsWithItsLastOpaqueGroupAndDrawsBackInPlace)
{
    ega_test_machine();
    ASSERT_NE(ega_call(16), 0);
    uint16_t page2 = ega_call(0, {2});
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 10; ++x) {
            // Colours run from 1 to 15, so all ten pixels are opaque.
            ega_set_pixel(page2, 13 + x, 20 + y, static_cast<uint8_t>(1 + ((x + y) % 15)));
        }
    }
    uint16_t image = ega_call(2, {2, 13, 20, 40, 4});
    EXPECT_EQ(pc_read16(image, 0), 40);
    EXPECT_EQ(pc_read16(image, 2), 4);
    EXPECT_EQ(pc_read16(image, 4), 2); // 10 opaque pixels from the group start: 2 groups of 5
    EXPECT_EQ(pc_read16(image, 6), 0);
    // Draw on page 0 over a background of colour 6.
    uint16_t page0 = ega_call(0, {0});
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 40; ++x) {
            ega_set_pixel(page0, 13 + x, 20 + y, 6);
        }
    }
    ega_put_window(WINDOW, 0, 0, 0, 319, 199);
    ega_call(28, {WINDOW, 13, 20, image});
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Columns past the tenth keep the background, in the groups trimmed from the image as
            // well as in its transparent pixels.
            uint8_t expected = x < 10 ? static_cast<uint8_t>(1 + ((x + y) % 15)) : 6;
            EXPECT_EQ(ega_pixel(page0, 13 + x, 20 + y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(vga_registers.graphics[8], 0xFF);
    EXPECT_EQ(vga_registers.sequencer[2], 0x0F);
}

TEST(EgagfxImages, ImagesAtAnUnalignedXTouchOneMoreByte)
{
    for (int x : {0, 3}) {
        ega_test_machine();
        ASSERT_NE(ega_call(16), 0);
        uint16_t image = build_image(16, {std::vector<uint8_t>(16, 10)});
        ega_put_window(WINDOW, 0, 0, 0, 319, 199);
        ega_bios.writes.clear();
        ega_call(28, {WINDOW, static_cast<uint16_t>(x), 0, image});
        // 16 pixels cover two bytes at x = 0 but three at x = 3; the counts fit one mask per byte
        // plus a final write that restores it.
        EXPECT_EQ(ega_register_writes(0x3CE, 8).size(), x == 0 ? 3u : 4u);
        for (int i = -1; i <= 16; ++i) {
            uint8_t expected = (i >= 0 && i < 16) ? 10 : 0;
            if (x + i >= 0) {
                EXPECT_EQ(ega_pixel(0xA000, x + i, 0), expected) << x << " " << i;
            }
        }
    }
}

TEST(EgagfxImages, ClippedDrawReportsTheDrawnPart)
{
    ega_test_machine();
    ASSERT_NE(ega_call(16), 0);
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < 20; ++y) {
        rows.push_back(std::vector<uint8_t>(8, static_cast<uint8_t>(1 + y % 15)));
    }
    uint16_t image = build_image(8, rows);
    ega_put_window(WINDOW, 0, 16, 30, 100, 10);
    // Image row 5 is the first one visible. As ymax 10 is inclusive, 11 rows fit and 20 - 5 - 11 =
    // 4 are cut at the bottom.
    ega_call(7, {WINDOW, 4, static_cast<uint16_t>(-5), image});
    // DX:AX points to x, y, width and height, measured from the window's origin.
    EXPECT_EQ(cpu.dx, EGAGFX_CS);
    EXPECT_EQ(cpu.ax, egagfx_var::DRAWN_RECT);
    const uint16_t rect[4] = {4, 0, 8, 11};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pc_read16(EGAGFX_CS, egagfx_var::DRAWN_RECT + 2 * i), rect[i]);
    }
    EXPECT_EQ(pc_read16(EGAGFX_CS, egagfx_var::CLIP_TOP), 5);
    EXPECT_EQ(pc_read16(EGAGFX_CS, egagfx_var::CLIP_BOTTOM), 4);
    EXPECT_EQ(ega_pixel(0xA000, 20, 29), 0);
    EXPECT_EQ(ega_pixel(0xA000, 20, 30), 1 + 5 % 15);
    EXPECT_EQ(ega_pixel(0xA000, 20, 40), 1 + 15 % 15);
    EXPECT_EQ(ega_pixel(0xA000, 20, 41), 0);
    // Left clip: x = -3 leaves 5 columns from the window's x0.
    ega_put_window(WINDOW, 0, 16, 100, 100, 50);
    ega_call(7, {WINDOW, static_cast<uint16_t>(-3), 0, image});
    EXPECT_EQ(pc_read16(EGAGFX_CS, egagfx_var::DRAWN_RECT), 0);
    EXPECT_EQ(pc_read16(EGAGFX_CS, egagfx_var::DRAWN_RECT + 4), 5);
    EXPECT_EQ(ega_pixel(0xA000, 15, 100), 0);
    EXPECT_EQ(ega_pixel(0xA000, 16, 100), 1);
    EXPECT_EQ(ega_pixel(0xA000, 20, 100), 1);
    EXPECT_EQ(ega_pixel(0xA000, 21, 100), 0);
}

TEST(EgagfxImages, ImagesOutsideTheWindowDrawNothing)
{
    struct Case {
        int16_t x, y;
    };
    // Each case misses by one pixel: 20 rows from -20 and 8 columns from -8 both end at -1, while
    // 11 and 101 are one past the inclusive limits.
    for (Case c : {Case{0, -20}, Case{0, 11}, Case{-8, 0}, Case{101, 0}}) {
        ega_test_machine();
        ASSERT_NE(ega_call(16), 0);
        uint16_t image = build_image(8, std::vector<std::vector<uint8_t>>(20, std::vector<uint8_t>(8, 4)));
        // The marker shows that the driver itself stores width 0, even when it draws nothing.
        pc_write16(EGAGFX_CS, egagfx_var::DRAWN_RECT + 4, 0x5555);
        ega_put_window(WINDOW, 0, 0, 0, 100, 10);
        ega_bios.writes.clear();
        ega_call(7, {WINDOW, static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y), image});
        EXPECT_EQ(cpu.ax, egagfx_var::DRAWN_RECT);
        EXPECT_EQ(pc_read16(EGAGFX_CS, egagfx_var::DRAWN_RECT + 4), 0);
        EXPECT_TRUE(ega_register_writes(0x3CE, 8).empty());
    }
}

TEST(EgagfxImages, TransparentImagesChangeNothing)
{
    ega_test_machine();
    ASSERT_NE(ega_call(16), 0);
    // The low four bits of 10h are zero, so it is as transparent as 0.
    uint16_t image = build_image(24, {std::vector<uint8_t>(24, 0x10), std::vector<uint8_t>(24, 0)});
    EXPECT_EQ(pc_read16(image, 4), 0);
    ega_set_pixel(0xA000, 2, 1, 9);
    ega_put_window(WINDOW, 0, 0, 0, 319, 199);
    ega_call(28, {WINDOW, 0, 0, image});
    EXPECT_EQ(ega_pixel(0xA000, 2, 1), 9);
    EXPECT_EQ(ega_pixel(0xA000, 2, 0), 0);
}

TEST(EgagfxImages, PictureRowsGoToPagesOrSegments)
{
    ega_test_machine();
    std::vector<uint8_t> row(320);
    for (int i = 0; i < 320; ++i) {
        row[i] = static_cast<uint8_t>(i * 7 + 0xA0); // the high 4 bits are ignored
    }
    ega_put_bytes(ROW, row);
    // The second argument is a page number or a segment; page 5 is 5 * 200h paragraphs past A000h,
    // at AA00h.
    ega_call(17, {ROW, 5, 3});
    ega_call(17, {ROW, 0xA000, 199});
    for (int i = 0; i < 320; ++i) {
        EXPECT_EQ(ega_pixel(0xAA00, i, 3), (i * 7) & 15) << i;
        EXPECT_EQ(ega_pixel(0xA000, i, 199), (i * 7) & 15) << i;
    }
    EXPECT_EQ(ega_pixel(0xAA00, 0, 2), 0);
    EXPECT_EQ(vga_registers.sequencer[2], 0x0F);
}

TEST(EgagfxImages, DoubleWidthPictureRowsAreDithered)
{
    ega_test_machine(true, 2);
    std::vector<uint8_t> row(320, 2);
    ega_put_bytes(ROW, row);
    // Colour 2 gives 13, 2 on even rows and 2, 13 on odd ones, the reverse of the order the image
    // builder starts with.
    ega_call(17, {ROW, 0, 0});
    ega_call(17, {ROW, 0, 1});
    // Even rows take the pair at 2c + 1, odd rows the one at 2c.
    EXPECT_EQ(ega_pixel(0xA000, 0, 0, 80), 13);
    EXPECT_EQ(ega_pixel(0xA000, 1, 0, 80), 2);
    EXPECT_EQ(ega_pixel(0xA000, 639, 0, 80), 2);
    EXPECT_EQ(ega_pixel(0xA000, 0, 1, 80), 2);
    EXPECT_EQ(ega_pixel(0xA000, 1, 1, 80), 13);
    EXPECT_EQ(pc_read8(EGAGFX_DS, egagfx_var::ROW_PARITY_DS), 0);
}

} // namespace
