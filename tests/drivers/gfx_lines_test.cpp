// Points, lines, spans and recolouring.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "drivers/gfx_driver.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "tests/drivers/gfx_fixture.h"

namespace {

// Calls the driver's point, line, span and recolour entries by number and checks which bytes of a
// 320 by 200 page changed. Each test begins with setup(), which clears page 1 and selects a
// full-page window and colour 12; arguments then go into the cpu registers or an argument list.
// Span tests first lay out their row tables with edge(), and lit() turns the page back into a set
// of points. Registers and emulated memory are shared state, so a test that skipped setup() would
// see what earlier drawing left.
constexpr uint16_t PAGE = 0x6000;

// Entry 23 has to put the segment in slot 1 before entry 45 selects a window that names page 1.
// Entry 37 takes the colour from AH, so 0x0C00 selects colour 12.
void setup()
{
    gfx_test_machine();
    gfx_call(23, {1, PAGE});
    pc_fill(PAGE, 0, 0, 64000);
    gfx_put_window(0x100, 1, 0, 0, 319, 199);
    cpu.bx = 0x100;
    gfx_call(45);
    cpu.ax = 0x0C00;
    gfx_call(37);
}

// Converts the offset of each non-zero byte to a column and row: 17383 gives (103, 54). Colour 0
// counts as unlit and the colours themselves are not compared.
std::set<std::pair<int, int>> lit()
{
    std::set<std::pair<int, int>> points;
    for (uint32_t i = 0; i < 64000; ++i) {
        if (pc_read8(PAGE, static_cast<uint16_t>(i)) != 0) {
            points.insert({static_cast<int>(i % 320), static_cast<int>(i / 320)});
        }
    }
    return points;
}

TEST(GfxLines, PlotInTheWindow)
{
    setup();
    gfx_put_window(0x100, 1, 100, 50, 319, 199);
    cpu.bx = 0x100;
    gfx_call(45);
    // Window position (3, 4) plus the origin (100, 50) gives page pixel (103, 54). BX comes back
    // as the page row and DI as the offset just after the pixel, 17384.
    cpu.ax = 3;
    cpu.bx = 4;
    gfx_call(34);
    EXPECT_EQ(gfx_pixel(PAGE, 103, 54), 12);
    EXPECT_EQ(pc_lo(cpu.ax), 12);
    EXPECT_EQ(cpu.bx, 54);
    EXPECT_EQ(cpu.di, 54 * 320 + 103 + 1);
}

TEST(GfxLines, LinesPlotTheirPixels)
{
    struct Case {
        int x1, y1, x2, y2;
        std::set<std::pair<int, int>> points;
    };
    // The last case climbs three rows over two columns, so it has one pixel per row: columns 0, 1,
    // 1, 2 for rows 3 down to 0. It must stay last, because the checks after the loop read its
    // ends.
    const Case cases[] = {
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}}, {5, 5, 2, 2, {{2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {4, 9, 4, 6, {{4, 6}, {4, 7}, {4, 8}, {4, 9}}}, {7, 7, 7, 7, {{7, 7}}},
        {0, 3, 2, 0, {{0, 3}, {1, 2}, {1, 1}, {2, 0}}},
    };
    for (const Case& c : cases) {
        setup();
        cpu.ax = static_cast<uint16_t>(c.x1);
        cpu.bx = static_cast<uint16_t>(c.y1);
        cpu.cx = static_cast<uint16_t>(c.x2);
        cpu.dx = static_cast<uint16_t>(c.y2);
        gfx_call(38);
        EXPECT_EQ(lit(), c.points) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
    // The last line's ends, in page coordinates and drawing order.
    EXPECT_EQ(pc_read16(0x1A92, 0x0436), 0);
    EXPECT_EQ(pc_read16(0x1A92, 0x0438), 3);
    EXPECT_EQ(pc_read16(0x1A92, 0x043A), 2);
    EXPECT_EQ(pc_read16(0x1A92, 0x043C), 0);
}

constexpr uint16_t TABLES = 0x800;

// Left and right columns sit in two word tables, the right one starting `distance` bytes after the
// left. With 440, row 5 uses 0x80A and 0x9C2 and the left table has room for 220 rows; with 400 it
// has room for 200.
void edge(int row, uint16_t left, uint16_t right, uint16_t distance)
{
    pc_write16(TEST_DS, static_cast<uint16_t>(TABLES + 2 * row), left);
    pc_write16(TEST_DS, static_cast<uint16_t>(TABLES + distance + 2 * row), right);
}

TEST(GfxLines, FillSpans)
{
    struct Case {
        uint16_t first, last;
        std::set<std::pair<int, int>> points;
    };
    const Case cases[] = {
        {5, 5, {{3, 5}, {4, 5}, {5, 5}}},
        {5, 3, {{3, 5}, {4, 5}, {5, 5}}},
        {4, 8, {{3, 5}, {4, 5}, {5, 5}, {7, 6}}},
        {0xFFFF, 8, {}},
        {5, 0xFFFF, {}}, // a last row the tables cannot hold draws nothing
        {5, 220, {}},
        // Rows past the page: the row table has 200 words, what follows
        // it is no row offset.
        {5, 200, {}},
        {199, 219, {}},
        {210, 5, {}}, // the first row is drawn also when the last is below it
    };
    for (const Case& c : cases) {
        setup();
        edge(4, 0, 0, 440);     // one pixel at column 0: passed over
        edge(5, 3, 5, 440);     // three pixels
        edge(6, 7, 7, 440);     // one pixel at 7
        edge(7, 10, 9, 440);    // right below left
        edge(8, 319, 319, 440); // one pixel at window_xmax: passed over
        // These rows hold a drawable span, so an empty result for the cases reaching past row 198
        // comes from the row range and not from missing spans.
        for (uint16_t row = 199; row < 220; ++row) {
            edge(row, 3, 5, 440);
        }
        cpu.ax = c.first;
        cpu.cx = c.last;
        cpu.bx = TABLES;
        gfx_call(35);
        EXPECT_EQ(cpu.bx, TABLES);
        EXPECT_EQ(lit(), c.points) << c.first << ".." << c.last;
    }
}

TEST(GfxLines, CopySpans)
{
    setup();
    uint16_t other = 0x7000;
    gfx_call(23, {2, other});
    for (uint32_t i = 0; i < 64000; ++i) {
        pc_write8(other, static_cast<uint16_t>(i), 9);
    }
    // The copy takes the single pixel at column 0, a span that the fill passes over.
    edge(1, 0, 0, 400);
    edge(2, 2, 4, 400);
    cpu.ax = 1;
    cpu.cx = 2;
    cpu.bx = TABLES;
    // SI names the source page and DI the destination; the first and last row go in AX and CX as
    // for the fill.
    cpu.si = 2;
    cpu.di = 1;
    gfx_call(46);
    EXPECT_EQ(lit(), (std::set<std::pair<int, int>>{{0, 1}, {2, 2}, {3, 2}, {4, 2}}));
}

TEST(GfxLines, Recolour)
{
    setup();
    for (int x = 0; x < 6; ++x) {
        pc_write8(PAGE, static_cast<uint16_t>(320 * 11 + 21 + x), static_cast<uint8_t>(x % 2 ? 4 : 5));
        pc_write8(PAGE, static_cast<uint16_t>(320 * 12 + 21 + x), 4);
    }
    gfx_put_window(0x120, 1, 20, 10, 100, 100);
    // The area starts at (1, 1) in a window at (20, 10) and is 4 by 1, so it covers columns 21 to
    // 24 of row 11. Only its 4s, at columns 22 and 24, become 8.
    gfx_call(3, {0x120, 1, 1, 4, 1, 4, 8});
    EXPECT_EQ(gfx_pixel(PAGE, 21, 11), 5);
    EXPECT_EQ(gfx_pixel(PAGE, 22, 11), 8);
    EXPECT_EQ(gfx_pixel(PAGE, 24, 11), 8);
    EXPECT_EQ(gfx_pixel(PAGE, 26, 11), 4);  // outside the width
    EXPECT_EQ(gfx_pixel(PAGE, 22, 12), 4);  // outside the height
    gfx_call(3, {0x120, 1, 2, 4, 0, 4, 8}); // height 0: nothing
    gfx_call(3, {0x120, 1, 2, 0, 3, 4, 8}); // width 0: nothing
    EXPECT_EQ(gfx_pixel(PAGE, 22, 12), 4);
    gfx_call(3, {0x120, 1, 1, 6, 2, 4, 4}); // from = to
    EXPECT_EQ(gfx_pixel(PAGE, 22, 12), 4);
}

} // namespace
