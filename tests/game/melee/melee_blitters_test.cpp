// The melee's copy of the drawing module: the same lines, pixels and boxes
// as the battle's on the melee's words, its boxes clipped to the 220 rows
// of its span tables, each routine skipped when the override takes it; and
// the prompt's text width.
#include <gtest/gtest.h>

#include <vector>

#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "tests/game/melee/melee_rig.h"
#include "tests/support/blitter_cases.h"

namespace {

constexpr uint16_t WINDOW = BrawlBuilder::PROMPT_WINDOW; // 320 by 200

// Runs the routines against a recording graphics driver: gates holds the entry numbers called, in
// order, and graphics the registers of the same calls, so one index serves both.
class MeleeBlitters : public MeleeRig {
  protected:
    // Coordinates are signed but go on the stack as words, so -5 is passed as 0xFFFB.
    void fill(uint16_t window, int16_t x, int16_t y, int16_t w, int16_t h, uint16_t colour)
    {
        call_far(melee_fill_rect, {window, static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                                   static_cast<uint16_t>(w), static_cast<uint16_t>(h), colour});
    }
    // The span tables hold one word a row, the first and the last column to fill.
    uint16_t left(int row) { return get16(static_cast<uint16_t>(MELEE_SPAN_LEFT + 2 * row)); }
    uint16_t right(int row) { return get16(static_cast<uint16_t>(MELEE_SPAN_RIGHT + 2 * row)); }
};

TEST_F(MeleeBlitters, LinesAreTheBattlesOnTheMeleesWords)
{
    for (const BlitterLineCase& c : blitter_line_cases()) {
        SCOPED_TRACE(c.name);
        gates.clear();
        graphics.clear();
        call_far(melee_draw_line, {WINDOW, static_cast<uint16_t>(c.x1), static_cast<uint16_t>(c.y1),
                                   static_cast<uint16_t>(c.x2), static_cast<uint16_t>(c.y2), 12});
        // Entry 38 draws the line. One that lies wholly outside still makes the calls around it,
        // 37, 45 and 36.
        std::vector<int> expected = c.drawn ? std::vector<int>{37, 45, 38, 36} : std::vector<int>{37, 45, 36};
        ASSERT_EQ(gates, expected);
        // The colour travels in the high byte of ax, here 12.
        EXPECT_EQ(graphics[0].ax >> 8, 12);
        if (c.drawn) {
            EXPECT_EQ(graphics[2].ax, c.ax);
            EXPECT_EQ(graphics[2].bx, c.bx);
            EXPECT_EQ(graphics[2].cx, c.cx);
            EXPECT_EQ(graphics[2].dx, c.dx);
            // The melee's own words must hold the clipped ends, the same that went to the driver.
            EXPECT_EQ(get16(MELEE_LINE_X1), c.ax);
            EXPECT_EQ(get16(MELEE_LINE_Y2), c.dx);
        }
    }
}

TEST_F(MeleeBlitters, BoxesClipToTheSpanTablesRowsAndColumns)
{
    // Larger than the window on every side. The columns stop at 319, but the rows run on to 219,
    // past the window's 200.
    fill(WINDOW, -5, -5, 400, 300, 4);
    std::vector<MeleeGfxCall> spans = graphics_of(35);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].ax, 0);
    EXPECT_EQ(spans[0].cx, 219);
    EXPECT_EQ(spans[0].bx, MELEE_SPAN_LEFT);
    EXPECT_EQ(left(219), 0);
    EXPECT_EQ(right(219), 319);
    EXPECT_EQ(get16(MELEE_FIRST_SPAN_ROW), 0);
    EXPECT_EQ(get16(MELEE_LAST_SPAN_ROW), 219);
    // The next box empties every row of this one.
    fill(WINDOW, 10, 20, 5, 3, 7);
    // An empty row has its left end beyond its right, 0xFFFF against 0, so nothing is filled in
    // it.
    EXPECT_EQ(left(219), 0xFFFF);
    EXPECT_EQ(right(0), 0);
    EXPECT_EQ(left(21), 10);
    // Five columns from 10 end at 10 + 5 - 1 = 14.
    EXPECT_EQ(right(21), 14);
}

TEST_F(MeleeBlitters, ThePageBoxFillsThroughTheCopyDestinationWindow)
{
    call(melee_fill_page_rect, {2, 10, 20, 5, 3, 7});
    EXPECT_EQ(get16(MELEE_COPY_DEST_WINDOW), 2);
    ASSERT_EQ(gates, (std::vector<int>{44, 37, 35, 36}));
    EXPECT_EQ(graphics[0].ax, 2);
    EXPECT_EQ(graphics[2].ax, 20);
    // The last row, 20 + 3 - 1. The first is in ax above.
    EXPECT_EQ(graphics[2].cx, 22);
}

TEST_F(MeleeBlitters, APixelInsideItsWindowAndTheOverrideSkipsIt)
{
    call_far(melee_plot_pixel, {WINDOW, 319, 199, 3});
    EXPECT_EQ(gates, (std::vector<int>{45, 37, 34, 36}));
    gates.clear();
    // Row 200 is one past the window's last, and the pixel is dropped before the first driver
    // call.
    call_far(melee_plot_pixel, {WINDOW, 319, 200, 3});
    EXPECT_TRUE(gates.empty());
    // The hook is global, so the old one is kept and put back at the end.
    OverrideHook kept = runtime_hooks.melee_override_hook;
    runtime_hooks.melee_override_hook = [](TraceId id) { return id == melee_id(0x0049, 0x1FE7) ? 1 : 0; };
    uint16_t sp = cpu.sp;
    // Called directly, with no arguments or return address pushed, so any change of sp would be
    // the routine's own.
    melee_plot_pixel();
    EXPECT_TRUE(gates.empty());
    EXPECT_EQ(cpu.sp, sp) << "a skipped routine leaves the stack to the hook";
    runtime_hooks.melee_override_hook = kept;
}

TEST_F(MeleeBlitters, TheTextWidthSumsTheFontsWidthsAndHalvesWhenAsked)
{
    put_text(0x5000, "AB");
    // Only A asked for with 3 as first argument gets 7 and all else gets 9, so the sum 7 + 9 = 16
    // also checks that argument.
    answer = [](const MeleeGfxCall& c) -> uint16_t {
        if (c.entry == 5) {
            return static_cast<uint16_t>(c.args[0] == 3 && c.args[1] == 'A' ? 7 : 9);
        }
        return 0;
    };
    call(melee_text_width, {WINDOW, 0x5000});
    EXPECT_EQ(cpu.ax, 16);
    put_text(0x5000, "");
    gates.clear();
    call(melee_text_width, {WINDOW, 0x5000});
    EXPECT_EQ(cpu.ax, 0);
    // An empty text still asks entry 14, whose answer decides the halving, but no character's
    // width.
    EXPECT_EQ(gates, (std::vector<int>{14}));
    // Entry 14 now answers 1, so two widths of 7 are halved to 7.
    answer = [](const MeleeGfxCall& c) -> uint16_t { return c.entry == 5 ? 7 : c.entry == 14 ? 1 : 0; };
    put_text(0x5000, "AB");
    call(melee_text_width, {WINDOW, 0x5000});
    EXPECT_EQ(cpu.ax, 7);
}

} // namespace
