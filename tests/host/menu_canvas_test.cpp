// The menu's canvas, palette, fonts and text layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/menu_canvas.h"
#include "host/menu_fonts.h"

namespace {

// Draws on a canvas of 320x200 palette indices and reads the pixels back, one by one through at()
// or as the bounds of a colour through extent(). The drawing calls take no canvas or font: they
// use menu_target and menu_current_font, so the fixture sets both after it has reset the palette
// and registered the two fonts. A test that changes the font changes these shared values, and the
// next SetUp puts them back.
class MenuCanvasTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        host_palette_reset();
        host_font_registry_reset();
        host_menu_fill_small_font_offsets();
        host_font_register(MENU_FONT_LARGE, host_menu_large_font());
        host_font_register(MENU_FONT_SMALL, host_menu_small_font());
        // A MenuRect is top, left, bottom, right, with the last two just outside the area: 200
        // rows of 320 columns.
        canvas = host_canvas_create(MenuRect{0, 0, 200, 320});
        menu_target = canvas;
        menu_current_font = MENU_FONT_LARGE;
    }
    void TearDown() override
    {
        // Cleared before the canvas is destroyed, so that the shared pointer does not outlive it.
        menu_target = nullptr;
        host_canvas_destroy(canvas);
    }
    // There is no range check: x must stay in 0..319 and y in 0..199.
    uint8_t at(int x, int y) const { return canvas->pixels[y * 320 + x]; }
    // The rows and columns that hold a pixel of this colour.
    void extent(uint8_t colour, int* top, int* bottom, int* left, int* right) const
    {
        *top = *left = 1000;
        *bottom = *right = -1;
        // If the colour is nowhere on the canvas the start values remain, so a bottom of -1 means
        // that nothing was drawn.
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                if (at(x, y) == colour) {
                    *top = std::min(*top, y);
                    *bottom = std::max(*bottom, y);
                    *left = std::min(*left, x);
                    *right = std::max(*right, x);
                }
            }
        }
    }
    // Owned by the fixture; menu_target is a second pointer to the same canvas.
    MenuCanvas* canvas = nullptr;
};

TEST_F(MenuCanvasTest, PaletteStartsWithTheTextColoursAndFillsUp)
{
    EXPECT_EQ(menu_palette.used, 16);
    EXPECT_EQ(menu_palette.entries[6].red, 168);
    EXPECT_EQ(menu_palette.entries[6].green, 84);
    EXPECT_EQ(menu_palette.entries[15].blue, 252);
    // Alpha is part of the match. Opaque black is already entry 0, while transparent black is new
    // and takes the first free entry, 16; asking again finds it there.
    EXPECT_EQ(host_palette_find_or_add(0, 0, 0, 255), 0);
    EXPECT_EQ(host_palette_find_or_add(0, 0, 0, 0), 16);
    EXPECT_EQ(host_palette_find_or_add(0, 0, 0, 0), 16);
    // The colours differ in blue alone, and each takes the next entry until all 256 are used.
    for (int i = 17; i < 256; ++i) {
        EXPECT_EQ(host_palette_find_or_add(1, 2, static_cast<uint8_t>(i), 9), i);
    }
    EXPECT_EQ(host_palette_find_or_add(9, 9, 9, 9), 0) << "a full palette";
}

TEST_F(MenuCanvasTest, BlendOverTheFrame)
{
    // 64000 is 320 * 200, one ARGB pixel for each canvas pixel.
    std::vector<uint32_t> frame(64000, 0xFF00FCFCu);
    frame[2] = 0xFF123456u;
    // The whole canvas becomes transparent black first, so that pixels outside the two small fills
    // below leave the frame alone.
    host_canvas_fill_rect(host_palette_find_or_add(0, 0, 0, 0), MenuRect{0, 0, 200, 320});
    host_canvas_fill_alpha(MenuRect{0, 0, 1, 1}, 120);
    host_canvas_fill_rect(MENU_WHITE, MenuRect{0, 1, 1, 2});
    host_canvas_blend(canvas, frame.data());
    // The 135 is 255 - 120, the share left to the game's pixel, and the 127 rounds to the nearest
    // value. The black on top adds nothing to green and blue.
    EXPECT_EQ(frame[0], 0xFF008585u) << "(252 * 135 + 127) / 255 = 133";
    EXPECT_EQ(frame[1], 0xFFFCFCFCu);
    EXPECT_EQ(frame[2], 0xFF123456u) << "alpha 0 leaves the game's pixel";
}

TEST_F(MenuCanvasTest, OutlinesAndIconsClip)
{
    // The outline takes its colour from the canvas, not from an argument. The rectangle is 13 - 10
    // = 3 rows by 14 - 10 = 4 columns, with an empty middle.
    canvas->colour = 4;
    host_canvas_frame_rect(MenuRect{10, 10, 13, 14});
    const char* expected[3] = {"####", "#..#", "####"};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(at(10 + x, 10 + y) == 4, expected[y][x] == '#') << x << "," << y;
        }
    }
    host_canvas_frame_rect(MenuRect{20, 20, 20, 30});
    host_canvas_draw_icon(MENU_ICON_UP, 317, 198); // partly outside
    // The icon's pixel in column 2, row 1 falls on 317 + 2 and 198 + 1, the last pixel of the
    // canvas.
    EXPECT_EQ(at(319, 199), MENU_WHITE) << "the up arrow's second row";
    EXPECT_EQ(at(320 - 3, 198), 0);
    // Cut to the canvas, the rectangle covers rows and columns 0 and 1. Pixel (2, 2) is outside
    // because the bottom and right edges do not belong to it.
    host_canvas_fill_rect(3, MenuRect{-5, -5, 2, 2});
    EXPECT_EQ(at(1, 1), 3);
    EXPECT_EQ(at(2, 2), 0);
}

TEST_F(MenuCanvasTest, GamePausedSitsOnItsBaseline)
{
    // The box is 9 rows high, the large font's ascent of 7 plus its descent of 2. Capitals have
    // nothing below the baseline, so they fill rows 193 to 199. The box is 180 wide, which puts
    // the centre of the text at 70 + 90 = 160.
    host_canvas_draw_text(MenuRect{193, 70, 202, 250}, 0, 1, "GAME PAUSED", MENU_WHITE);
    int top, bottom, left, right;
    extent(MENU_WHITE, &top, &bottom, &left, &right);
    EXPECT_EQ(top, 193);
    EXPECT_EQ(bottom, 199);
    menu_target->font = MENU_FONT_LARGE;
    int width = host_font_text_width("GAME PAUSED", 11);
    EXPECT_EQ(left, 70 + 90 - width / 2);
    EXPECT_EQ(canvas->font, MENU_FONT_LARGE);
    // The text's box reached down to 202, beyond the canvas; a clip left over from it would show
    // here.
    EXPECT_EQ(canvas->clip.bottom, 200) << "the clip is put back";
}

TEST_F(MenuCanvasTest, UnregisteredFontDrawsNothing)
{
    // No font is registered under this number: the draw must leave the canvas untouched and the
    // width must come out as 0.
    menu_current_font = 0x1234;
    host_canvas_draw_text(MenuRect{0, 0, 200, 320}, -1, -1, "TEXT", MENU_WHITE);
    menu_target->font = 0x1234;
    EXPECT_EQ(host_font_text_width("TEXT", 4), 0);
    int top, bottom, left, right;
    extent(MENU_WHITE, &top, &bottom, &left, &right);
    EXPECT_EQ(bottom, -1);
}

TEST_F(MenuCanvasTest, LayoutBreaksLines)
{
    menu_current_font = MENU_FONT_SMALL;
    menu_target->font = MENU_FONT_SMALL;
    // The box widths below are multiples of this one letter's width, so the cases do not depend on
    // the font's actual pixels.
    const int a = host_font_text_width("A", 1);
    struct Case {
        const char* what;
        std::string text;
        int width;
        std::vector<int> line_lefts; // first column drawn per line, -1 none
    };
    // Each line is 8 pixels below the last; a left-aligned layout from x 0.
    const Case cases[] = {
        {"line feed", "AA\nAA", 100, {0, 0}},
        {"a word wider than the box is cut", "AAAAAA", 3 * a, {0, 0}},
        {"broken at the blank", "AA AA", 3 * a, {0, 0}},
        {"two blanks after a full stop do not indent", "AA.  A", 3 * a - 1, {0, 0}},
        {"one blank after a comma is dropped, the second kept", "AA,  A", 3 * a - 1, {0, 3}},
    };
    // At 3 * a, six A's are cut after the third, and "AA AA" breaks at its blank, which is not
    // drawn on the second line. After the full stop both blanks vanish and the A starts at 0;
    // after the comma one blank is left and pushes it to column 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Pixels of an earlier case would otherwise count as the first column of this one.
        std::fill(std::begin(canvas->pixels), std::end(canvas->pixels), 0);
        host_canvas_draw_text(MenuRect{0, 0, 200, static_cast<int16_t>(c.width)}, -1, -1, c.text.c_str(),
                              MENU_WHITE);
        for (size_t line = 0; line < c.line_lefts.size(); ++line) {
            int first = -1;
            // Line n is searched in the 5 rows from 8 * n, the small font's ascent; the rest of
            // the 8 is spacing and descent.
            for (int y = 8 * static_cast<int>(line); y < 8 * static_cast<int>(line) + 5; ++y) {
                for (int x = 0; x < 320; ++x) {
                    if (at(x, y) == MENU_WHITE) {
                        first = first < 0 ? x : std::min(first, x);
                    }
                }
            }
            EXPECT_EQ(first, c.line_lefts[line]) << "line " << line;
        }
        int top, bottom, left, right;
        extent(MENU_WHITE, &top, &bottom, &left, &right);
        EXPECT_LT(bottom, 8 * static_cast<int>(c.line_lefts.size())) << "no further line";
        EXPECT_LT(right, c.width);
    }
}

TEST_F(MenuCanvasTest, FontsKeepTheirMetrics)
{
    struct Case {
        const uint8_t* font;
        int first, last, ascent, descent, max_rows;
    };
    const Case cases[] = {{host_menu_large_font(), 32, 131, 7, 2, 9},
                          {host_menu_small_font(), 32, 126, 5, 2, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.font[0], c.first);
        EXPECT_EQ(c.font[1], c.last);
        EXPECT_EQ(c.font[2], c.ascent);
        EXPECT_EQ(c.font[4], c.descent);
        EXPECT_EQ(c.font[6], 1);
        EXPECT_EQ(c.font[8], 1);
        for (int ch = c.first; ch <= c.last; ++ch) {
            // The offsets start at byte 10, two bytes for each character with the low byte first.
            // For 'A' (65) in a font that begins at 32 they are bytes 10 + 2 * 33 = 76 and 77.
            int offset = c.font[10 + 2 * (ch - c.first)] | (c.font[11 + 2 * (ch - c.first)] << 8);
            // Stops the test here, since an offset of 0 would make the next line read the font's
            // header as a glyph. A glyph's first byte is its row count, at most ascent plus
            // descent.
            ASSERT_NE(offset, 0) << ch;
            EXPECT_LE(c.font[offset], c.max_rows) << ch;
        }
    }
}

} // namespace
