// The planar driver's copies, fills, recolouring, points, lines, spans,
// span copies and the dissolve.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "drivers/egagfx_driver.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "machine/pc/vga.h"
#include "tests/drivers/egagfx_fixture.h"

namespace {

// Exercises the planar driver's copying and drawing entries and checks the pages, the VGA
// registers and the recorded port writes. Rectangle entries take their arguments on the stack,
// while points, lines and spans take them in registers and use a colour and a page or window set
// beforehand. Small helpers paint a known pattern, load those registers and collect the drawn
// pixels. The machine is reset before drawing, so a page holds only what the test put there. The
// closing tests use 80-byte rows, where columns are doubled.
constexpr uint16_t SOURCE = 0x0100;
constexpr uint16_t TARGET = 0x0120;
constexpr uint16_t TABLES = 0x1000;

// Gives colours 0 to 15. A step of 3 per column passes through all 16 colours in 16 pixels, so a
// copy shifted by 1 to 15 columns cannot match.
uint8_t pattern(int x, int y)
{
    return static_cast<uint8_t>((x * 3 + y * 5) & 15);
}

// Assumes 40-byte rows, so it suits the 320-pixel mode only.
void fill_pattern(uint16_t segment)
{
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            ega_set_pixel(segment, x, y, pattern(x, y));
        }
    }
}

// The entry takes the colour in AH: colour 4 is passed as AX = 0400h.
void colour(uint8_t c)
{
    cpu.ax = static_cast<uint16_t>(c << 8);
    ega_call(37);
}

// Passes a page number in AX, not a segment.
void select_page(uint16_t page)
{
    cpu.ax = page;
    ega_call(44);
}

TEST(EgagfxCopies, RectangleCopiesLandPixelExactAlignedOrShifted)
{
    struct Case {
        int sx, dx, width;
        bool latched;
    };
    // The window origins 10 and 18 are equal modulo 8, so source and target line up within a byte
    // just when sx and dx are equal modulo 8. For 3 and 3 the columns are 13 and 21, both at bit
    // position 5; for 3 and 5 they are 13 and 23.
    for (Case c : {Case{3, 3, 40, true}, Case{3, 5, 40, false}, Case{0, 7, 1, false}, Case{9, 2, 12, false},
                   Case{8, 8, 16, true}}) {
        ega_test_machine();
        uint16_t page1 = ega_call(0, {1});
        fill_pattern(page1);
        ega_set_pixel(0xA000, c.dx - 1 + 18, 31, 9); // a neighbour left of the copy
        ega_put_window(SOURCE, 1, 10, 0, 319, 199);
        ega_put_window(TARGET, 0, 18, 1, 319, 199);
        ega_bios.writes.clear();
        ega_call(18, {SOURCE, static_cast<uint16_t>(c.sx), 5, static_cast<uint16_t>(c.width), 4, TARGET,
                      static_cast<uint16_t>(c.dx), 30});
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < c.width; ++x) {
                EXPECT_EQ(ega_pixel(0xA000, c.dx + 18 + x, 31 + y), pattern(c.sx + 10 + x, 5 + y))
                    << c.sx << "->" << c.dx << " at " << x << "," << y;
            }
            EXPECT_EQ(ega_pixel(0xA000, c.dx + 18 + c.width, 31 + y), 0);
        }
        EXPECT_EQ(ega_pixel(0xA000, c.dx - 1 + 18, 31), 9);
        std::vector<uint8_t> masks = ega_register_writes(0x3CE, 8);
        // With a bit mask of 0 a write stores the latches, moving all four planes at once. That
        // needs aligned bytes, so a first mask of 0 marks the latched path.
        EXPECT_EQ(!masks.empty() && masks.front() == 0x00, c.latched) << c.sx << "->" << c.dx;
        EXPECT_EQ(vga_registers.sequencer[2], 0x0F);
    }
}

TEST(EgagfxCopies, EmptyRectanglesCopyNothing)
{
    ega_test_machine();
    ega_put_window(SOURCE, 1, 0, 0, 319, 199);
    ega_put_window(TARGET, 0, 0, 0, 319, 199);
    ega_call(18, {SOURCE, 0, 0, 0, 5, TARGET, 0, 0});
    ega_call(18, {SOURCE, 0, 0, 5, 0, TARGET, 0, 0});
    EXPECT_TRUE(ega_bios.writes.empty());
}

TEST(EgagfxFills, FillPageOfPageZeroCoversPagesZeroToThree)
{
    ega_test_machine();
    // Filling page 0 runs on to the end of page 3, while the fill of page 4 below leaves page 3
    // alone.
    ega_call(6, {0, 0x0B});
    EXPECT_EQ(ega_pixel(0xA000, 0, 0), 0x0B);
    EXPECT_EQ(ega_pixel(0xA600, 319, 199), 0x0B);
    EXPECT_EQ(ega_pixel(0xA800, 0, 0), 0);
    EXPECT_EQ(vga_registers.graphics[5], 0);
    ega_call(6, {4, 0x03});
    EXPECT_EQ(ega_pixel(0xA800, 5, 5), 0x03);
    EXPECT_EQ(ega_pixel(0xA600, 319, 199), 0x0B);
}

TEST(EgagfxFills, RecolourChangesOnlyTheMatchingPixelsInside)
{
    ega_test_machine();
    fill_pattern(0xA200);
    ega_put_window(SOURCE, 1, 4, 2, 319, 199);
    ega_call(3, {SOURCE, 1, 1, 13, 3, 7, 12});
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 30; ++x) {
            // The origin (4, 2) plus (1, 1) with size 13 by 3 gives columns 5 to 17 and rows 3 to
            // 5.
            bool inside = x >= 5 && x < 18 && y >= 3 && y < 6;
            uint8_t expected = inside && pattern(x, y) == 7 ? 12 : pattern(x, y);
            EXPECT_EQ(ega_pixel(0xA200, x, y), expected) << x << "," << y;
        }
    }
    // Set/reset off, mode 0 and a full bit mask must be back in place, or later plain byte writes
    // would give wrong pixels.
    EXPECT_EQ(vga_registers.graphics[1], 0);
    EXPECT_EQ(vga_registers.graphics[5], 0);
    EXPECT_EQ(vga_registers.graphics[8], 0xFF);
}

TEST(EgagfxFills, RecolourWithTheSameColourOrAnEmptyRectangleLeavesThePage)
{
    struct Case {
        uint16_t width, height, from, to;
    };
    for (Case c : {Case{20, 5, 7, 7}, Case{20, 0, 7, 12}, Case{0, 5, 7, 12}}) {
        ega_test_machine();
        fill_pattern(0xA000);
        ega_put_window(SOURCE, 0, 0, 0, 319, 199);
        ega_call(3, {SOURCE, 3, 3, c.width, c.height, c.from, c.to});
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; x += 7) {
                ASSERT_EQ(ega_pixel(0xA000, x, y), pattern(x, y)) << x << "," << y;
            }
        }
    }
}

TEST(EgagfxPoints, PlotAddsTheOriginAndDoublesXInDoubleWidth)
{
    ega_test_machine();
    ega_put_window(SOURCE, 2, 8, 4, 319, 199);
    cpu.bx = SOURCE;
    ega_call(45);
    colour(6);
    cpu.ax = 3;
    cpu.bx = 1;
    ega_call(34);
    EXPECT_EQ(ega_pixel(0xA400, 11, 5), 6);
    EXPECT_EQ(pc_read16(EGAGFX_DS, egagfx_var::POINT_X_DS), 11);
    // Pixel 11 is the fourth in its byte: 80h >> 3 = 10h.
    EXPECT_EQ(vga_registers.graphics[8], 0x10); // left as set

    ega_test_machine(true, 2);
    ega_put_window(SOURCE, 0, 8, 0, 319, 199);
    cpu.bx = SOURCE;
    ega_call(45);
    colour(6);
    cpu.ax = 3;
    cpu.bx = 0;
    ega_call(34);
    // The plot doubles x before adding the origin: 3 * 2 + 8 = 14.
    EXPECT_EQ(ega_pixel(0xA000, 14, 0, 80), 6);
    cpu.ax = 3;
    cpu.bx = 2;
    cpu.cx = 3;
    cpu.dx = 2;
    ega_call(38);
    // The line doubles the sum instead, (3 + 8) * 2 = 22, so equal arguments land on different
    // columns in the two entries.
    EXPECT_EQ(ega_pixel(0xA000, 22, 2, 80), 6);
}

// Lists pixels with a colour other than 0 from the top row down, left to right. The order does not
// depend on the drawing direction, so a line and its reverse can be compared directly.
std::vector<std::pair<int, int>> drawn(uint16_t segment)
{
    std::vector<std::pair<int, int>> points;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (ega_pixel(segment, x, y) != 0) {
                points.emplace_back(x, y);
            }
        }
    }
    return points;
}

// Resets the machine on each call, so the result holds this line alone.
std::vector<std::pair<int, int>> line(int x1, int y1, int x2, int y2)
{
    ega_test_machine();
    select_page(0);
    colour(4);
    cpu.ax = static_cast<uint16_t>(x1);
    cpu.bx = static_cast<uint16_t>(y1);
    cpu.cx = static_cast<uint16_t>(x2);
    cpu.dx = static_cast<uint16_t>(y2);
    ega_call(38);
    return drawn(0xA000);
}

TEST(EgagfxLines, LinesDrawOnePixelPerStepOfTheMajorAxis)
{
    EXPECT_EQ(line(10, 10, 10, 10), (std::vector<std::pair<int, int>>{{10, 10}}));
    std::vector<std::pair<int, int>> flat = line(10, 5, 20, 5);
    EXPECT_EQ(flat.size(), 11u);
    EXPECT_EQ(line(20, 5, 10, 5), flat);
    std::vector<std::pair<int, int>> shallow = line(3, 40, 40, 30);
    // Both ends count: 40 - 3 + 1 = 38 here, and 60 - 10 + 1 = 51 for the steep line.
    EXPECT_EQ(shallow.size(), 38u);
    EXPECT_NE(std::find(shallow.begin(), shallow.end(), std::make_pair(3, 40)), shallow.end());
    EXPECT_NE(std::find(shallow.begin(), shallow.end(), std::make_pair(40, 30)), shallow.end());
    std::vector<std::pair<int, int>> steep = line(100, 10, 104, 60);
    EXPECT_EQ(steep.size(), 51u);
    // Each row one pixel, x never moving back.
    for (size_t i = 1; i < steep.size(); ++i) {
        EXPECT_EQ(steep[i].second, steep[i - 1].second + 1);
        EXPECT_GE(steep[i].first, steep[i - 1].first);
    }
    EXPECT_EQ(steep.front(), std::make_pair(100, 10));
    EXPECT_EQ(steep.back(), std::make_pair(104, 60));
    // These describe the last line drawn, so read them before the next call of line().
    EXPECT_EQ(pc_read16(EGAGFX_DS, egagfx_var::LINE_DX_DS), 4);
    EXPECT_EQ(pc_read16(EGAGFX_DS, egagfx_var::LINE_DY_DS), 50);
    // Upwards, x-major: every column once, rows from 40 to 30.
    std::set<int> columns;
    for (auto p : shallow) {
        columns.insert(p.first);
        EXPECT_GE(p.second, 30);
        EXPECT_LE(p.second, 40);
    }
    EXPECT_EQ(columns.size(), 38u);
}

// Row r has its left end in one word table and its right end in a second, 440 bytes later for
// fills and 400 for span copies. The wrong distance would pair left ends with unrelated words.
void put_span(int row, uint16_t left, uint16_t right, int right_table = 440)
{
    pc_write16(EGA_TEST_DS, static_cast<uint16_t>(TABLES + 2 * row), left);
    pc_write16(EGA_TEST_DS, static_cast<uint16_t>(TABLES + right_table + 2 * row), right);
}

TEST(EgagfxSpans, SpansFillInclusiveColumnsAndSkipTheDegenerateOnes)
{
    ega_test_machine();
    ega_put_window(SOURCE, 0, 0, 0, 300, 199);
    cpu.bx = SOURCE;
    ega_call(45);
    colour(13);
    put_span(0, 5, 4);     // right < left
    put_span(1, 0, 0);     // one pixel at x = 0
    put_span(2, 7, 7);     // one pixel
    put_span(3, 300, 300); // one pixel at xmax
    put_span(4, 3, 40);    // across words
    put_span(5, 17, 30);   // inside one word
    // AX and CX are the first and last rows, both included; BX is the left table.
    cpu.ax = 0;
    cpu.cx = 5;
    cpu.bx = TABLES;
    ega_call(35);
    auto count = [](int y) {
        int n = 0;
        for (int x = 0; x < 320; ++x) {
            n += ega_pixel(0xA000, x, y) == 13;
        }
        return n;
    };
    EXPECT_EQ(count(0), 0);
    EXPECT_EQ(count(1), 0);
    EXPECT_EQ(count(2), 1);
    EXPECT_EQ(ega_pixel(0xA000, 7, 2), 13);
    // One-pixel spans at column 0 and at xmax are dropped, although the one at column 7 is drawn.
    EXPECT_EQ(count(3), 0);
    EXPECT_EQ(count(4), 38);
    EXPECT_EQ(ega_pixel(0xA000, 3, 4), 13);
    EXPECT_EQ(ega_pixel(0xA000, 40, 4), 13);
    EXPECT_EQ(count(5), 14);
    EXPECT_EQ(ega_pixel(0xA000, 17, 5), 13);
    EXPECT_EQ(ega_pixel(0xA000, 30, 5), 13);
    // A negative first row does nothing.
    put_span(6, 0, 100);
    // Row 6 has a drawable span, so its staying empty shows that a negative start drops the whole
    // call rather than starting at row 0.
    cpu.ax = static_cast<uint16_t>(-1);
    cpu.cx = 6;
    ega_call(35);
    EXPECT_EQ(count(6), 0);
}

TEST(EgagfxSpans, SpanCopiesMoveWholeBytesOfAllPlanes)
{
    ega_test_machine();
    fill_pattern(0xA400);
    put_span(10, 13, 30, 400);
    put_span(11, 30, 13, 400);
    put_span(12, 8, 8, 400);
    cpu.ax = 10;
    cpu.cx = 12;
    cpu.bx = TABLES;
    // SI is the source page and DI the target. Columns 13 to 30 widen to bytes 1 to 3, which are
    // pixels 8 to 31.
    cpu.si = 2;
    cpu.di = 0;
    ega_call(46);
    for (int x = 0; x < 48; ++x) {
        EXPECT_EQ(ega_pixel(0xA000, x, 10), x >= 8 && x < 32 ? pattern(x, 10) : 0) << x;
        EXPECT_EQ(ega_pixel(0xA000, x, 11), 0);
        EXPECT_EQ(ega_pixel(0xA000, x, 12), x >= 8 && x < 16 ? pattern(x, 12) : 0) << x;
    }
    EXPECT_EQ(cpu.si, 2);
    EXPECT_EQ(vga_registers.graphics[8], 0xFF);
}

TEST(EgagfxDissolve, DissolveBringsEveryByteOfThePageToTheDisplay)
{
    ega_test_machine();
    fill_pattern(0xA600);
    // The dissolve writes to the displayed page, so entry 27 must come first; page 3 then arrives
    // in page 1 at A200h.
    ega_call(27, {1});
    ega_call(10, {3});
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(ega_pixel(0xA200, x, y), pattern(x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(vga_registers.graphics[8], 0xFF);
}

TEST(EgagfxDissolve, DissolveOfTheDisplayedPageDoesNothing)
{
    ega_test_machine();
    ega_call(27, {2});
    // Cleared after entry 27 so that only the dissolve's own writes are counted.
    ega_bios.writes.clear();
    ega_call(10, {2});
    EXPECT_TRUE(ega_register_writes(0x3CE, 8).empty());
}

} // namespace

namespace {

TEST(EgagfxDoubleWidth, SpansCopiesAndRecolouringDoubleTheirColumns)
{
    ega_test_machine(true, 2);
    select_page(0);
    colour(9);
    put_span(3, 5, 6);
    cpu.ax = 3;
    cpu.cx = 3;
    cpu.bx = TABLES;
    ega_call(35);
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(ega_pixel(0xA000, x, 3, 80), x >= 10 && x <= 13 ? 9 : 0) << x;
    }
    ega_call(36);

    // Span copy: columns >> 2, so x 8..11 are the bytes 2..2 (pixels 16-23).
    for (int x = 0; x < 64; ++x) {
        // An 80-byte row makes a page 16000 bytes, so pages lie 400h paragraphs apart and page 1
        // is at A400h.
        ega_set_pixel(0xA400, x, 7, static_cast<uint8_t>(1 + x % 15), 80);
    }
    put_span(7, 8, 11, 400);
    cpu.ax = 7;
    cpu.cx = 7;
    cpu.bx = TABLES;
    cpu.si = 1;
    cpu.di = 0;
    ega_call(46);
    for (int x = 0; x < 32; ++x) {
        EXPECT_EQ(ega_pixel(0xA000, x, 7, 80), x >= 16 && x < 24 ? 1 + x % 15 : 0) << x;
    }

    // Recolour and copy: x and width doubled.
    ega_put_window(SOURCE, 1, 0, 0, 319, 199);
    ega_call(3, {SOURCE, 2, 7, 3, 1, 5, 12});
    for (int x = 0; x < 16; ++x) {
        uint8_t original = static_cast<uint8_t>(1 + x % 15);
        // Doubling gives columns 4 to 9, where only pixel 4 has colour 5.
        EXPECT_EQ(ega_pixel(0xA400, x, 7, 80), (x >= 4 && x < 10 && original == 5) ? 12 : original) << x;
    }
    ega_put_window(TARGET, 0, 0, 0, 319, 199);
    ega_call(18, {SOURCE, 1, 7, 5, 1, TARGET, 20, 50});
    for (int x = 0; x < 10; ++x) {
        // Read after the recolouring, so the copy must carry the changed pixel too.
        EXPECT_EQ(ega_pixel(0xA000, 40 + x, 50, 80), ega_pixel(0xA400, 2 + x, 7, 80)) << x;
    }
    EXPECT_EQ(ega_pixel(0xA000, 50, 50, 80), 0);
}

TEST(EgagfxDoubleWidth, ImagesDoubleTheirXAndWidth)
{
    ega_test_machine(true, 2);
    ASSERT_NE(ega_call(16), 0);
    for (int x = 0; x < 12; ++x) {
        ega_set_pixel(0xA400, 20 + x, 3, 7, 80);
    }
    // Grab 6 game pixels from x 10 (screen 20): 12 screen pixels.
    uint16_t image = ega_call(2, {1, 10, 3, 6, 1});
    // The header keeps the width in game pixels, not the 12 screen pixels grabbed.
    EXPECT_EQ(pc_read16(image, 0), 6);
    ega_put_window(SOURCE, 0, 1, 0, 319, 199);
    // The window's origin is doubled as well: (1 + 2) * 2 = 6, and 12 pixels reach column 17.
    ega_call(28, {SOURCE, 2, 9, image});
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(ega_pixel(0xA000, x, 9, 80), x >= 6 && x < 18 ? 7 : 0) << x;
    }
}

} // namespace
