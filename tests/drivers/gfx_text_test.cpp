// Text and fonts: measuring, replacing a font, the clips and the drawing.
#include <gtest/gtest.h>

#include "drivers/gfx_driver.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "tests/drivers/gfx_fixture.h"

namespace {

constexpr uint16_t PAGE = 0x6000;
constexpr uint16_t WINDOW = 0x100;
constexpr uint16_t TEXT = 0x200;

void setup()
{
    gfx_test_machine();
    gfx_call(23, {1, PAGE});
    pc_fill(PAGE, 0, 0xEE, 64000);
}

// The columns of row r of the page where the text drew (not 0xEE).
std::vector<int> drawn_columns(int row)
{
    std::vector<int> columns;
    for (int x = 0; x < 320; ++x) {
        if (gfx_pixel(PAGE, x, row) != 0xEE) {
            columns.push_back(x);
        }
    }
    return columns;
}

uint16_t text_call(int entry, int16_t x, int16_t y)
{
    cpu.bp = WINDOW;
    cpu.bx = TEXT;
    cpu.cx = static_cast<uint16_t>(x);
    cpu.dx = static_cast<uint16_t>(y);
    return gfx_call(entry);
}

TEST(GfxText, Measuring)
{
    gfx_test_machine();
    GlyphFont proportional = test_font_proportional();
    EXPECT_EQ(gfx_call(5, {1, 'A'}), 8);
    EXPECT_EQ(gfx_call(5, {2, 'A'}), proportional.widths['A' - 0x30] + 1);
    EXPECT_EQ(gfx_call(5, {2, '0'}), proportional.widths[0] + 1);
    EXPECT_EQ(gfx_call(5, {2, ' '}), 0); // below first
    EXPECT_EQ(gfx_call(5, {1, 0x85}), 0);
    EXPECT_EQ(gfx_call(5, {0, 'A'}), 0);
    EXPECT_EQ(gfx_call(5, {3, 'A'}), 0);
    EXPECT_EQ(gfx_call(11, {1}), 8);
    EXPECT_EQ(gfx_call(11, {2}), 12);
    EXPECT_EQ(gfx_call(11, {0}), 0);
}

TEST(GfxText, FixedFontRightClip)
{
    // Fixed 6 + 2, "AB" at x = 0 with xmax 10: B is cut by 5 and draws
    // columns 8-10; the pen ends at 11.
    setup();
    gfx_put_window(WINDOW, 1, 0, 0, 10, 50, 1, 15, 3, 1);
    gfx_put_text(TEXT, "AB");
    EXPECT_EQ(text_call(39, 0, 0), 11);
    std::vector<int> expected;
    for (int x = 0; x <= 10; ++x) {
        expected.push_back(x);
    }
    EXPECT_EQ(drawn_columns(0), expected); // opaque: every column drawn
    EXPECT_EQ(pc_read8(TEST_DS, TEXT + 2), 0);
    EXPECT_EQ(pc_read8(0x1A92, 0x0452), 5);
}

TEST(GfxText, FixedFontBothClipsOpaque)
{
    setup();
    GlyphFont font = test_font_fixed();
    gfx_put_window(WINDOW, 1, 0, 0, 10, 50, 1, 15, 3, 1);
    gfx_put_text(TEXT, "AB");
    EXPECT_EQ(text_call(39, -3, 0), 11);
    for (int row = 0; row < 7; ++row) {
        for (int x = 0; x <= 4; ++x) { // A's columns 3..7
            EXPECT_EQ(gfx_pixel(PAGE, x, row), glyphs_ink(font, 'A', row, x + 3) ? 15 : 3) << x << "," << row;
        }
        for (int x = 5; x <= 10; ++x) { // B's columns 0..5
            EXPECT_EQ(gfx_pixel(PAGE, x, row), glyphs_ink(font, 'B', row, x - 5) ? 15 : 3) << x << "," << row;
        }
        EXPECT_EQ(gfx_pixel(PAGE, 11, row), 0xEE);
    }
    EXPECT_EQ(gfx_pixel(PAGE, 0, 7), 3); // mode 1 has bit 0: the gap row is drawn too
    EXPECT_EQ(gfx_pixel(PAGE, 0, 8), 0xEE);
}

TEST(GfxText, TransparentLeavesSpacingAndClearBits)
{
    setup();
    GlyphFont font = test_font_fixed();
    gfx_put_window(WINDOW, 1, 100, 20, 200, 100, 0, 9, 3, 1);
    gfx_put_text(TEXT, "HI");
    EXPECT_EQ(text_call(41, 4, 2), 20);
    for (int row = 0; row < 7; ++row) {
        for (int x = 0; x < 16; ++x) {
            bool ink = x < 6 ? glyphs_ink(font, 'H', row, x)
                             : (x >= 8 && x < 16 ? glyphs_ink(font, 'I', row, x - 8) : false);
            EXPECT_EQ(gfx_pixel(PAGE, 104 + x, 22 + row), ink ? 9 : 0xEE) << x << "," << row;
        }
    }
}

TEST(GfxText, ColourCodesChangeTheWindowColour)
{
    setup();
    GlyphFont font = test_font_fixed();
    gfx_put_window(WINDOW, 1, 0, 0, 300, 100, 1, 15, 3, 1);
    const uint8_t text[] = {'A', 0x85, 'B', 0};
    pc_copy_in(TEST_DS, TEXT, text, sizeof text);
    text_call(39, 0, 0);
    bool a_ink = false, b_ink = false;
    for (int row = 0; row < 7; ++row) {
        for (int x = 0; x < 6; ++x) {
            if (glyphs_ink(font, 'A', row, x)) {
                EXPECT_EQ(gfx_pixel(PAGE, x, row), 15);
                a_ink = true;
            }
            if (glyphs_ink(font, 'B', row, x)) {
                EXPECT_EQ(gfx_pixel(PAGE, 8 + x, row), 5);
                b_ink = true;
            }
        }
    }
    EXPECT_TRUE(a_ink && b_ink);
    EXPECT_EQ(pc_read16(TEST_DS, WINDOW + 12), 5);
}

TEST(GfxText, RefusedAndEmptyTexts)
{
    setup();
    gfx_put_window(WINDOW, 1, 30, 0, 100, 100, 1, 15, 3, 1);
    gfx_put_text(TEXT, "");
    // The pen never moved to page coordinates: x - x0.
    EXPECT_EQ(text_call(39, 7, 0), static_cast<uint16_t>(7 - 30));
    gfx_put_text(TEXT, "ABC");
    EXPECT_EQ(text_call(39, 101, 0), 101 - 30);                   // right of the window
    EXPECT_EQ(text_call(43, 0, -20), static_cast<uint16_t>(-30)); // above by more than the rows
    EXPECT_EQ(text_call(43, 0, 101), static_cast<uint16_t>(-30)); // below
    // Wholly left of the window by more than 255 advances: nothing drawn,
    // no divide fault, the text as it was.
    EXPECT_EQ(text_call(40, -3000, 0), static_cast<uint16_t>(-30));
    EXPECT_EQ(text_call(39, -3000, 0), static_cast<uint16_t>(-30));
    EXPECT_EQ(drawn_columns(0), std::vector<int>{});
    EXPECT_EQ(pc_read8(TEST_DS, TEXT), 'A');
    EXPECT_EQ(pc_read8(TEST_DS, TEXT + 3), 0);
}

TEST(GfxText, RightClipRestoresTheText)
{
    setup();
    gfx_put_window(WINDOW, 1, 0, 0, 20, 100, 1, 15, 3, 1);
    gfx_put_text(TEXT, "ABCDEFG");
    text_call(42, 0, 0);
    char back[8];
    pc_copy_out(reinterpret_cast<uint8_t*>(back), TEST_DS, TEXT, 8);
    EXPECT_STREQ(back, "ABCDEFG");
    EXPECT_EQ(drawn_columns(0).back(), 20);
}

TEST(GfxText, VerticalClipCutsRows)
{
    setup();
    GlyphFont font = test_font_proportional();
    gfx_put_window(WINDOW, 1, 0, 50, 300, 5, 1, 15, 3, 2);
    gfx_put_text(TEXT, "0");
    uint16_t pen = text_call(43, 0, -3);
    EXPECT_EQ(pen, font.widths[0] + 1);
    // Rows 3.. of the glyph at page rows 50..55 (ymax 5), gap rows included.
    for (int row = 0; row < 6; ++row) {
        for (int x = 0; x < font.widths[0]; ++x) {
            bool ink = row + 3 < font.height && glyphs_ink(font, '0', row + 3, x);
            EXPECT_EQ(gfx_pixel(PAGE, x, 50 + row), ink ? 15 : 3) << x << "," << row;
        }
    }
    EXPECT_EQ(gfx_pixel(PAGE, 0, 56), 0xEE);
    EXPECT_EQ(gfx_pixel(PAGE, 0, 49), 0xEE);
}

TEST(GfxText, StackFormAndLoadFont)
{
    setup();
    // A font of the caller's, one glyph wider than the slot's: copied over
    // font 1 anchor on anchor.
    GlyphFont own = glyphs_pattern_font(0x41, 0x43, 1, 5, 7, 1, 1);
    uint16_t anchor;
    std::vector<uint8_t> block = glyphs_font_block(own, &anchor);
    pc_copy_in(TEST_DS, 0x1000, block.data(), static_cast<uint32_t>(block.size()));
    gfx_call(13, {1, static_cast<uint16_t>(0x1000 + anchor)});
    EXPECT_EQ(gfx_call(5, {1, 'A'}), 6);
    EXPECT_EQ(gfx_call(5, {1, 'D'}), 0);
    gfx_put_window(WINDOW, 1, 0, 0, 300, 100, 1, 15, 3, 1);
    gfx_put_text(TEXT, "CA");
    EXPECT_EQ(gfx_call(19, {WINDOW, 10, 10, TEXT}), 22);
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(gfx_pixel(PAGE, 10 + x, 10), glyphs_ink(own, 'C', 0, x) ? 15 : 3);
    }
    gfx_call(13, {5, static_cast<uint16_t>(0x1000 + anchor)}); // no such slot: nothing
}

TEST(GfxText, TextEndsAtTheEndOfItsSegment)
{
    // No 0 before FFFFh: the text does not go on at offset 0.
    setup();
    gfx_put_window(WINDOW, 1, 0, 0, 300, 100, 1, 15, 3, 1);
    pc_copy_in(TEST_DS, 0xFFFD, reinterpret_cast<const uint8_t*>("ABC"), 3);
    pc_copy_in(TEST_DS, 0x0000, reinterpret_cast<const uint8_t*>("DE"), 3);
    for (int entry : {39, 41, 42}) {
        SCOPED_TRACE(entry);
        cpu.bp = WINDOW;
        cpu.bx = 0xFFFD;
        cpu.cx = 0;
        cpu.dx = 0;
        EXPECT_EQ(gfx_call(entry), 24);
        EXPECT_EQ(pc_read8(TEST_DS, 0x0000), 'D');
    }
    // Skipping characters cut at the left ends there as well.
    cpu.bp = WINDOW;
    cpu.bx = 0xFFFD;
    cpu.cx = static_cast<uint16_t>(-24);
    cpu.dx = 0;
    EXPECT_EQ(gfx_call(40), 0);
}

TEST(GfxText, LoadFontStopsBeforeTheDriversTables)
{
    GlyphFont own = glyphs_pattern_font(0x41, 0x43, 1, 5, 7, 1, 1);
    uint16_t anchor;
    std::vector<uint8_t> block = glyphs_font_block(own, &anchor);
    // Slot 1's anchor near the segment's end (the block would wrap over the
    // driver's tables) and below the font set (it would start in them).
    for (uint16_t slot_anchor : {uint16_t{0xFFF8}, uint16_t{0x0300}}) {
        SCOPED_TRACE(slot_anchor);
        setup();
        pc_write16(GFX_DS, gfx_var::FONT_SET_DS + 2,
                   static_cast<uint16_t>(slot_anchor - gfx_var::FONT_SET_DS));
        pc_copy_in(TEST_DS, 0x1000, block.data(), static_cast<uint32_t>(block.size()));
        std::vector<uint8_t> tables(gfx_var::FONT_SET_DS);
        pc_copy_out(tables.data(), GFX_DS, 0, gfx_var::FONT_SET_DS);
        gfx_call(13, {1, static_cast<uint16_t>(0x1000 + anchor)});
        std::vector<uint8_t> after(gfx_var::FONT_SET_DS);
        pc_copy_out(after.data(), GFX_DS, 0, gfx_var::FONT_SET_DS);
        EXPECT_TRUE(after == tables);
        if (slot_anchor == 0xFFF8) {
            // What fits below the segment's end is copied.
            EXPECT_EQ(pc_read8(GFX_DS, static_cast<uint16_t>(slot_anchor - 8)), own.first);
            EXPECT_EQ(pc_read8(GFX_DS, static_cast<uint16_t>(slot_anchor - 7)), own.last);
        }
    }
}

} // namespace
