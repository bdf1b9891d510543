// The battle's blitters: lines clipped to their window with exact
// crossings, a pixel inside its window, boxes through the span tables
// clipped to the page.
#include <gtest/gtest.h>

#include <vector>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "tests/game/battle/battle_rig.h"
#include "tests/support/blitter_cases.h"

namespace {

class BattleBlitters : public BattleRig {
  protected:
    // Coordinates are signed here and passed as words, so -50 goes over as FFCEh and the routine
    // has to compare it as signed.
    void line(uint16_t window, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t colour)
    {
        call_far(battle_draw_line, {window, static_cast<uint16_t>(x1), static_cast<uint16_t>(y1),
                                    static_cast<uint16_t>(x2), static_cast<uint16_t>(y2), colour});
    }
    void fill(int16_t x, int16_t y, int16_t w, int16_t h, uint16_t colour)
    {
        call_far(battle_fill_rect, {BATTLE_SCREEN_WINDOW, static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                                    static_cast<uint16_t>(w), static_cast<uint16_t>(h), colour});
    }
    // The span tables hold one word a row: row 20 lies 40 bytes into each.
    uint16_t left(int row) { return get16(static_cast<uint16_t>(BATTLE_SPAN_LEFT + 2 * row)); }
    uint16_t right(int row) { return get16(static_cast<uint16_t>(BATTLE_SPAN_RIGHT + 2 * row)); }
};

TEST_F(BattleBlitters, LinesAreClippedToTheWindowAndDrawnByEntry38)
{
    for (const BlitterLineCase& c : blitter_line_cases()) {
        SCOPED_TRACE(c.name);
        // Both logs grow with each call; cleared here, their indexes count from this line's first
        // gate.
        gates.clear();
        graphics.clear();
        // Marker values in the vector of interrupt 0, to be found again after the call.
        pc_write16(0, 0, 0x1234);
        pc_write16(0, 2, 0x5678);
        line(BATTLE_DRAWING_WINDOW, c.x1, c.y1, c.x2, c.y2, 5);
        // A line that misses the window still makes the calls around the drawing: 37 and 45
        // before, 36 after. The missing 38 is the sole difference.
        std::vector<int> expected = c.drawn ? std::vector<int>{37, 45, 38, 36} : std::vector<int>{37, 45, 36};
        EXPECT_EQ(gates, expected);
        EXPECT_EQ(graphics[0].ax >> 8, 5);
        EXPECT_EQ(graphics[1].bx, BATTLE_DRAWING_WINDOW);
        if (c.drawn) {
            EXPECT_EQ(graphics[2].ax, c.ax);
            EXPECT_EQ(graphics[2].bx, c.bx);
            EXPECT_EQ(graphics[2].cx, c.cx);
            EXPECT_EQ(graphics[2].dx, c.dx);
        }
        EXPECT_EQ(pc_read16(0, 0), 0x1234) << "the divide vector is put back";
        EXPECT_EQ(pc_read16(0, 2), 0x5678);
    }
}

// An outside first end and an inside second one exchange; the deltas are
// the new line's, not those the last line left.
TEST_F(BattleBlitters, TheExchangeTakesItsOwnDeltas)
{
    // This line leaves deltas other than 0 behind; an exchange that used them would spoil the
    // upright line that follows.
    line(BATTLE_DRAWING_WINDOW, 0, 0, 400, 150, 1);
    graphics.clear();
    line(BATTLE_DRAWING_WINDOW, 100, -50, 100, 50, 1);
    std::vector<BattleGfxCall> drawn = graphics_of(38);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].ax, 100);
    // The end inside comes first after the exchange: the line runs from (100, 50) up to the
    // crossing with the top row at (100, 0).
    EXPECT_EQ(drawn[0].bx, 50);
    EXPECT_EQ(drawn[0].cx, 100);
    EXPECT_EQ(drawn[0].dx, 0);
    EXPECT_EQ(get16(BATTLE_LINE_DX), 0);
    // The deltas are those of the whole line before clipping: -50 - 50 is -100, though just the
    // part from 50 to 0 is drawn.
    EXPECT_EQ(static_cast<int16_t>(get16(BATTLE_LINE_DY)), -100);
}

TEST_F(BattleBlitters, APixelIsPlottedOnlyInsideItsWindow)
{
    // The window takes in 0 to 319 across and 0 to 199 down, so 320 and -1 are the first values
    // outside.
    struct Case {
        int16_t x, y;
        bool plotted;
    } cases[] = {{319, 199, true}, {0, 0, true}, {320, 10, false}, {10, -1, false}, {-1, 5, false}};
    for (const Case& c : cases) {
        gates.clear();
        graphics.clear();
        call_far(battle_plot_pixel,
                 {BATTLE_DRAWING_WINDOW, static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y), 9});
        if (!c.plotted) {
            // A pixel outside returns before any gate, unlike a clipped-away line, which still
            // selects its window and colour.
            EXPECT_TRUE(gates.empty()) << c.x << "," << c.y;
            continue;
        }
        // The window (45) comes before the colour (37) here, the reverse of the line routine, and
        // the indexes into graphics follow that order.
        ASSERT_EQ(gates, (std::vector<int>{45, 37, 34, 36}));
        EXPECT_EQ(graphics[0].bx, BATTLE_DRAWING_WINDOW);
        EXPECT_EQ(graphics[1].ax >> 8, 9);
        EXPECT_EQ(graphics[2].ax, static_cast<uint16_t>(c.x));
        EXPECT_EQ(graphics[2].bx, static_cast<uint16_t>(c.y));
    }
}

TEST_F(BattleBlitters, ABoxSetsItsSpansAndTheNextEmptiesThem)
{
    fill(10, 20, 5, 3, 7);
    ASSERT_EQ(gates, (std::vector<int>{44, 37, 35, 36}));
    EXPECT_EQ(graphics[0].ax, 0);
    EXPECT_EQ(graphics[1].ax >> 8, 7);
    EXPECT_EQ(graphics[2].ax, 20);
    // The last row is included: 20 + 3 - 1 = 22, and in the same way the right edge is 10 + 5 - 1
    // = 14.
    EXPECT_EQ(graphics[2].cx, 22);
    EXPECT_EQ(graphics[2].bx, BATTLE_SPAN_LEFT);
    for (int row = 20; row <= 22; ++row) {
        EXPECT_EQ(left(row), 10);
        EXPECT_EQ(right(row), 14);
    }
    // The row below the box is not written and keeps its 0.
    EXPECT_EQ(left(23), 0);
    fill(0, 100, 4, 1, 1);
    for (int row = 20; row <= 22; ++row) {
        // An emptied row has its left edge at FFFFh and its right at 0, so left lies beyond right
        // and the row holds no pixels. Without this the old box would still be in the tables.
        EXPECT_EQ(left(row), 0xFFFF);
        EXPECT_EQ(right(row), 0);
    }
    EXPECT_EQ(left(100), 0);
    EXPECT_EQ(right(100), 3);
}

TEST_F(BattleBlitters, ABoxIsClippedToThePage)
{
    // The first box ends at column -5 + 10 - 1 = 4 and row -5 + 306 - 1 = 300, cut to 199. The
    // second starts below the page and must not reach entry 35. The third would end at column 339
    // and row 204, cut to 319 and 199.
    struct Case {
        int16_t x, y, w, h;
        bool filled;
        uint16_t first, last, l, r;
    } cases[] = {{-5, -5, 10, 306, true, 0, 199, 0, 4},
                 {310, 300, 20, 5, false, 0, 0, 0, 0},
                 {300, 195, 40, 10, true, 195, 199, 300, 319}};
    for (const Case& c : cases) {
        graphics.clear();
        fill(c.x, c.y, c.w, c.h, 2);
        std::vector<BattleGfxCall> spans = graphics_of(35);
        ASSERT_EQ(spans.size(), c.filled ? 1u : 0u) << c.x << "," << c.y;
        if (c.filled) {
            EXPECT_EQ(spans[0].ax, c.first);
            EXPECT_EQ(spans[0].cx, c.last);
            EXPECT_EQ(left(c.first), c.l);
            EXPECT_EQ(right(c.last), c.r);
        }
    }
}

// An empty box still hands entry 35 its rows: the last the row above the
// first, so the driver fills nothing; no span is set.
TEST_F(BattleBlitters, ABoxOfHeightZeroPassesTheRowAboveItsFirst)
{
    // Leaves spans in rows 20 to 22, to show that an empty box still clears those of the box
    // before it.
    fill(10, 20, 5, 3, 7);
    graphics.clear();
    gates.clear();
    fill(4, 50, 10, 0, 7);
    ASSERT_EQ(gates, (std::vector<int>{44, 37, 35, 36}));
    EXPECT_EQ(graphics[2].ax, 50);
    // 50 + 0 - 1 = 49, a last row above the first.
    EXPECT_EQ(graphics[2].cx, 49);
    EXPECT_EQ(graphics[2].bx, BATTLE_SPAN_LEFT);
    EXPECT_EQ(get16(BATTLE_FIRST_SPAN_ROW), 50);
    EXPECT_EQ(get16(BATTLE_LAST_SPAN_ROW), 49);
    for (int row = 20; row <= 22; ++row) {
        EXPECT_EQ(left(row), 0xFFFF) << row;
    }
    // Row 50 was neither filled nor emptied, so both its words are still 0.
    EXPECT_EQ(left(50), 0);
    EXPECT_EQ(right(50), 0);
}

} // namespace
