// Image drawing (plain and clipped), picture rows, rectangle and page copies.
#include <gtest/gtest.h>

#include "drivers/gfx_driver.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "tests/drivers/gfx_fixture.h"

namespace {

constexpr uint16_t IMAGE = 0x5000;
constexpr uint16_t PAGE = 0x6000;
constexpr uint16_t WINDOW = 0x100;

// An image of width 5 and the given rows (n, skip, pixels).
void put_image(uint16_t width, std::initializer_list<std::vector<uint8_t>> rows)
{
    // The row {2, 5, 0, 6} becomes count 3, skip 2 and the bytes 5, 0, 6: the two words stand at 4
    // and 6, the pixels at 8 to 10, and the next row begins at 11. Every row needs at least its
    // skip.
    pc_write16(IMAGE, 0, width);
    pc_write16(IMAGE, 2, static_cast<uint16_t>(rows.size()));
    uint16_t at = 4;
    for (const std::vector<uint8_t>& row : rows) {
        pc_write16(IMAGE, at, static_cast<uint16_t>(row.size() - 1));
        pc_write16(IMAGE, static_cast<uint16_t>(at + 2), row[0]);
        for (size_t i = 1; i < row.size(); ++i) {
            pc_write8(IMAGE, static_cast<uint16_t>(at + 3 + i), row[i]);
        }
        at = static_cast<uint16_t>(at + 4 + row.size() - 1);
    }
}

void setup()
{
    gfx_test_machine();
    // Entry 23 ties page number 1 to the segment PAGE. The fill value 0xEE is not used by the
    // images, so an untouched pixel differs from a drawn one and from colour 0.
    gfx_call(23, {1, PAGE});
    pc_fill(PAGE, 0, 0xEE, 64000);
}

TEST(GfxImages, TransparentRowDrawn)
{
    setup();
    put_image(5, {{2, 5, 0, 6}});
    gfx_put_window(WINDOW, 1, 0, 0, 319, 199);
    gfx_call(28, {WINDOW, 10, 4, IMAGE});
    // Drawing starts at 10 + skip 2 = 12; the pixel 0 at column 13 leaves the page as it was.
    EXPECT_EQ(gfx_pixel(PAGE, 11, 4), 0xEE);
    EXPECT_EQ(gfx_pixel(PAGE, 12, 4), 5);
    EXPECT_EQ(gfx_pixel(PAGE, 13, 4), 0xEE);
    EXPECT_EQ(gfx_pixel(PAGE, 14, 4), 6);
    EXPECT_EQ(gfx_pixel(PAGE, 15, 4), 0xEE);
}

TEST(GfxImages, ClippedDrawing)
{
    struct Case {
        const char* name;
        int16_t x, y;
        uint16_t xmax, ymax;
        uint16_t rect[4];
    };
    // Each rect is x, y, width and height inside the window after clipping. From x = -3 only image
    // columns 3 and 4 remain, so the width is 2 at x 0; at x = 3 with xmax 4 it is also 2. A ymax
    // of 0xFFFF counts as -1, so no row is left.
    const Case cases[] = {
        {"left cut", -3, 4, 319, 199, {0, 4, 2, 1}},
        {"above", 0, -5, 319, 199, {0, 0, 0, 0}},
        {"right limit", 3, 0, 4, 199, {3, 0, 2, 1}},
        {"negative ymax", 0, 0, 319, 0xFFFF, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup();
        put_image(5, {{2, 5, 0, 6}});
        gfx_put_window(WINDOW, 1, 20, 0, c.xmax, c.ymax);
        gfx_call(7, {WINDOW, static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y), IMAGE});
        EXPECT_EQ(cpu.dx, GFX_CS);
        EXPECT_EQ(cpu.ax, 0x05C2);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(pc_read16(GFX_CS, static_cast<uint16_t>(0x05C2 + 2 * i)), c.rect[i]) << i;
        }
    }
    // The left cut reaches image columns 3 (transparent) and 4 (the 6).
    setup();
    put_image(5, {{2, 5, 0, 6}});
    gfx_put_window(WINDOW, 1, 20, 0, 319, 199);
    gfx_call(7, {WINDOW, static_cast<uint16_t>(-3), 4, IMAGE});
    EXPECT_EQ(gfx_pixel(PAGE, 20, 4), 0xEE);
    EXPECT_EQ(gfx_pixel(PAGE, 21, 4), 6);
    EXPECT_EQ(gfx_pixel(PAGE, 19, 4), 0xEE);
    EXPECT_EQ(gfx_pixel(PAGE, 17, 4), 0xEE);
}

TEST(GfxImages, ClipAtTheWindowsRightAndBottom)
{
    setup();
    // 20 x 3 image, all pixels 7, at x = 90 of a window with xmax 99 and
    // ymax 1: columns 90-99 of rows 0-1.
    pc_write16(IMAGE, 0, 20);
    pc_write16(IMAGE, 2, 3);
    for (int r = 0; r < 3; ++r) {
        uint16_t at = static_cast<uint16_t>(4 + r * 24);
        pc_write16(IMAGE, at, 20);
        pc_write16(IMAGE, static_cast<uint16_t>(at + 2), 0);
        pc_fill(IMAGE, static_cast<uint16_t>(at + 4), 7, 20);
    }
    gfx_put_window(WINDOW, 1, 0, 10, 99, 1);
    gfx_call(7, {WINDOW, 90, 0, IMAGE});
    // The third and fourth words of the rect are width and height: columns 90 to 99 make 10, rows
    // 0 and 1 make 2.
    EXPECT_EQ(pc_read16(GFX_CS, 0x05C6), 10);
    EXPECT_EQ(pc_read16(GFX_CS, 0x05C8), 2);
    EXPECT_EQ(gfx_pixel(PAGE, 89, 10), 0xEE);
    EXPECT_EQ(gfx_pixel(PAGE, 90, 10), 7);
    EXPECT_EQ(gfx_pixel(PAGE, 99, 11), 7);
    EXPECT_EQ(gfx_pixel(PAGE, 100, 10), 0xEE);
    EXPECT_EQ(gfx_pixel(PAGE, 95, 12), 0xEE);
}

TEST(GfxImages, PutRowCopiesWholeWords)
{
    setup();
    for (int i = 0; i < 320; ++i) {
        pc_write8(TEST_DS, static_cast<uint16_t>(0x400 + i), static_cast<uint8_t>(i + 1));
    }
    gfx_call(17, {0x400, 1, 3, 320});
    EXPECT_EQ(gfx_pixel(PAGE, 0, 3), 1);
    // The last byte is 320 cut to 8 bits, which is 64.
    EXPECT_EQ(gfx_pixel(PAGE, 319, 3), 64);
    gfx_call(17, {0x400, PAGE, 5, 5}); // a segment, an odd count
    // Five bytes hold two whole words, so four pixels are copied and the fifth stays 0xEE.
    EXPECT_EQ(gfx_pixel(PAGE, 3, 5), 4);
    EXPECT_EQ(gfx_pixel(PAGE, 4, 5), 0xEE);
}

TEST(GfxImages, CopyRectRunsTopToBottom)
{
    setup();
    for (int x = 0; x < 4; ++x) {
        pc_write8(PAGE, static_cast<uint16_t>(320 * 2 + 10 + x), static_cast<uint8_t>(x));
    }
    gfx_put_window(WINDOW, 1, 10, 2, 100, 100);
    gfx_put_window(WINDOW + 20, 1, 10, 3, 100, 100);
    // Source rows 2 to 4 and target rows 3 to 5 overlap. From the top, row 2 is copied to 3, that
    // copy to 4 and then to 5, so all four rows end up equal; the reverse order would move the old
    // rows instead.
    gfx_call(18, {WINDOW, 0, 0, 4, 3, static_cast<uint16_t>(WINDOW + 20), 0, 0});
    for (int y = 2; y <= 5; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(gfx_pixel(PAGE, 10 + x, y), x) << y;
        }
    }
    gfx_call(18, {WINDOW, 0, 0, 0, 3, WINDOW, 50, 50}); // width 0: nothing
    EXPECT_EQ(gfx_pixel(PAGE, 60, 52), 0xEE);
}

TEST(GfxImages, ShowAndSwapPages)
{
    setup();
    for (uint32_t i = 0; i < 64000; ++i) {
        pc_write8(PAGE, static_cast<uint16_t>(i), static_cast<uint8_t>(i * 7));
        pc_write8(0xA000, static_cast<uint16_t>(i), static_cast<uint8_t>(i * 3));
    }
    // The visible page ends at offset 63999, so this byte must stay as it is through every swap
    // and copy.
    pc_write8(0xA000, 64000, 0x55);
    gfx_call(32, {1});
    EXPECT_EQ(gfx_pixel(0xA000, 1, 0), 7);
    EXPECT_EQ(gfx_pixel(PAGE, 1, 0), 3);
    // A second swap puts both pages back; the last pixels are then 253 on the screen and 249 on
    // the page, the low bytes of 63999 * 3 and 63999 * 7.
    gfx_call(32, {1});
    EXPECT_EQ(gfx_pixel(0xA000, 319, 199), static_cast<uint8_t>(63999 * 3));
    EXPECT_EQ(gfx_pixel(PAGE, 319, 199), static_cast<uint8_t>(63999 * 7));
    // Showing page 0 leaves the screen as it is, while showing page 1 copies that page over it.
    gfx_call(27, {0});
    EXPECT_EQ(gfx_pixel(0xA000, 1, 0), 3);
    gfx_call(27, {1});
    EXPECT_EQ(gfx_pixel(0xA000, 1, 0), 7);
    EXPECT_EQ(gfx_pixel(0xA000, 319, 199), static_cast<uint8_t>(63999 * 7));
    EXPECT_EQ(pc_read8(0xA000, 64000), 0x55);
}

} // namespace
