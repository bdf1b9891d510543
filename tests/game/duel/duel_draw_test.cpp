// The duel's boxes, lines and texts: its span tables and clip words, the
// clipper's divide through the machine's handler 2CFFh:083Fh, the box
// between two corners, and the text width halved by the driver's word 8.
#include <gtest/gtest.h>

#include "game/duel/duel.h"
#include "game/duel/duel_entry.h"
#include "tests/game/duel/duel_rig.h"

namespace {

class DuelDraw : public DuelRig {
  protected:
    // For the routines that take a record as an argument; the box by corners and the text drawing
    // take none and work on DRAW_RECORD.
    static constexpr uint16_t RECORD = ClashBuilder::PROMPT_RECORD;
};

// The ends as passed, then the registers expected at the driver: ax and bx hold one end's x and y,
// cx and dx the other's. They are not looked at when drawn is false.
struct LineCase {
    int x0, y0, x1, y1;
    bool drawn;
    int ax, bx, cx, dx;
};

TEST_F(DuelDraw, LinesAreClippedToTheRecordsPageAndTheVectorComesBack)
{
    // The second line crosses the page on both sides and reaches the driver from right to left,
    // 319 to 0. The third has both ends left of x 0, so nothing of it can be seen.
    const LineCase cases[] = {
        {10, 20, 30, 40, true, 10, 20, 30, 40},
        {-10, 100, 330, 100, true, 319, 100, 0, 100},
        {-5, 0, -1, 9, false, 0, 0, 0, 0},
        // A quotient beyond a word: the duel's own handler answers, and
        // the line still misses the page.
        {-32448, -20000, 320, 20000, false, 0, 0, 0, 0},
    };
    for (const LineCase& c : cases) {
        graphics.clear();
        // Arguments travel as words, so a negative coordinate goes in two's complement: -10 is
        // passed as FFF6h.
        call_far(duel_draw_line, {RECORD, static_cast<uint16_t>(c.x0), static_cast<uint16_t>(c.y0),
                                  static_cast<uint16_t>(c.x1), static_cast<uint16_t>(c.y1), 12});
        auto lines = graphics_of(GFX_DRAW_LINE);
        ASSERT_EQ(lines.size(), c.drawn ? 1u : 0u) << c.x0;
        if (c.drawn) {
            EXPECT_EQ(lines[0].ax, static_cast<uint16_t>(c.ax));
            EXPECT_EQ(lines[0].bx, static_cast<uint16_t>(c.bx));
            EXPECT_EQ(lines[0].cx, static_cast<uint16_t>(c.cx));
            EXPECT_EQ(lines[0].dx, static_cast<uint16_t>(c.dx));
        }
        // The colour, the page window and the closing call are expected for rejected lines too;
        // clipping leaves out nothing but the line itself.
        EXPECT_EQ(graphics[0].entry, GFX_SET_COLOUR);
        EXPECT_EQ(graphics[0].ax >> 8, 12);
        EXPECT_EQ(graphics[1].entry, GFX_SELECT_PAGE_WINDOW);
        EXPECT_EQ(graphics[1].bx, RECORD);
        EXPECT_EQ(graphics.back().entry, GFX_NOP_36);
        EXPECT_EQ(get16(DUEL_CLIP_MAX_X), 319);
        // Interrupt 0, the divide error, has its offset at 0:0 and its segment at 0:2. Both must
        // be back at zero, or a later divide error would still reach the duel's handler.
        EXPECT_EQ(pc_read16(0, 0), 0u);
        EXPECT_EQ(pc_read16(0, 2), 0u);
    }
}

// The box as passed, then the rows and columns expected in the span tables, both ends included.
struct BoxCase {
    int x, y, width, height;
    bool filled;
    int first, last, left, right;
};

TEST_F(DuelDraw, BoxesFillSpanRowsClippedToThePageAndAnEmptyBoxDrawsNothing)
{
    // The far edge is start + size - 1: x 10 with width 5 ends at 14. The second box covers x -5
    // to 4 and y 195 to 204, cut to 0 to 4 and 195 to 199; the third would end at 339 and stops at
    // 319. The last two are empty, one by its width and one by lying below row 199.
    const BoxCase cases[] = {
        {10, 20, 5, 3, true, 20, 22, 10, 14},     {-5, 195, 10, 10, true, 195, 199, 0, 4},
        {300, 10, 40, 1, true, 10, 10, 300, 319}, {10, 20, 0, 5, false, 0, 0, 0, 0},
        {10, 230, 5, 5, false, 0, 0, 0, 0},
    };
    for (const BoxCase& c : cases) {
        graphics.clear();
        call_far(duel_fill_box, {RECORD, static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y),
                                 static_cast<uint16_t>(c.width), static_cast<uint16_t>(c.height), 0x0104});
        auto fills = graphics_of(GFX_FILL_SPANS);
        ASSERT_EQ(fills.size(), c.filled ? 1u : 0u) << c.x << "," << c.y;
        EXPECT_EQ(graphics[0].entry, GFX_SELECT_PAGE);
        EXPECT_EQ(graphics[1].ax >> 8, 4) << "the colour's low byte";
        if (c.filled) {
            EXPECT_EQ(fills[0].ax, c.first);
            EXPECT_EQ(fills[0].cx, c.last);
            EXPECT_EQ(fills[0].bx, DUEL_SPAN_LEFT);
            // The span tables hold one word for each row, so row r is at 2 * r. The left edge is
            // read at the first row and the right edge at the last, which catches a box filled at
            // one end only.
            EXPECT_EQ(get16(static_cast<uint16_t>(DUEL_SPAN_LEFT + 2 * c.first)), c.left);
            EXPECT_EQ(get16(static_cast<uint16_t>(DUEL_SPAN_RIGHT + 2 * c.last)), c.right);
            EXPECT_EQ(get16(DUEL_SPAN_FIRST_ROW), c.first);
            EXPECT_EQ(get16(DUEL_SPAN_LAST_ROW), c.last);
        } else {
            // FFFFh as first and last row stands for no rows. Row 20 was written by the first case
            // and must not linger.
            EXPECT_EQ(get16(DUEL_SPAN_FIRST_ROW), 0xFFFF);
            EXPECT_EQ(get16(static_cast<uint16_t>(DUEL_SPAN_LEFT + 2 * 20)), 0xFFFF)
                << "the last box cleared";
        }
    }
}

TEST_F(DuelDraw, TheCornersBoxIsInclusiveOnTheBoutsRecord)
{
    // The record's first word is its page, which the fill has to pass on to the driver.
    put16(ClashBuilder::DRAW_RECORD, 1);
    // Both corners belong to the box: 100 to 219 is 120 columns, 90 to 109 is 20 rows.
    call(duel_fill_corners, {100, 90, 219, 109, 15});
    auto fills = graphics_of(GFX_FILL_SPANS);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(graphics[0].ax, 1) << "the bout's page";
    EXPECT_EQ(fills[0].ax, 90);
    EXPECT_EQ(fills[0].cx, 109);
    EXPECT_EQ(get16(DUEL_SPAN_LEFT + 2 * 90), 100);
    EXPECT_EQ(get16(DUEL_SPAN_RIGHT + 2 * 109), 219);
}

TEST_F(DuelDraw, TextWidthsSumTheFontsAdvancesAndHalveWhenTheDriverSays)
{
    put_text(3000, "ABC");
    put16(RECORD + DUEL_RECORD_FONT, 4);
    for (uint16_t halved : {0, 1}) {
        graphics.clear();
        // The loop variable is taken by reference, so the lambda must not outlive the pass that
        // set it; each pass installs a new one.
        answer = [&](const DuelGfxCall& c) -> uint16_t {
            if (c.entry == GFX_CHAR_WIDTH) {
                return static_cast<uint16_t>(c.args[1] - 'A' + 5); // 5, 6, 7
            }
            return c.entry == GFX_LOOKUP_WORD && c.args[0] == DUEL_GFX_INFO_HALF_WIDTHS ? halved : 0;
        };
        call(duel_text_width, {RECORD, 3000});
        // 5 + 6 + 7 = 18, halved 9. Halving each advance first would give 2 + 3 + 3 = 8, so the 9
        // shows that the sum is what gets halved.
        EXPECT_EQ(cpu.ax, halved ? 9 : 18);
        auto chars = graphics_of(GFX_CHAR_WIDTH);
        ASSERT_EQ(chars.size(), 3u);
        EXPECT_EQ(chars[0].args[0], 4) << "the record's font";
    }
}

TEST_F(DuelDraw, PagesAreShownAndTextsDrawnInTheirColourOnTheBoutsRecord)
{
    call(duel_show_page, {1});
    ASSERT_EQ(graphics_of(GFX_SHOW_PAGE).size(), 1u);
    EXPECT_EQ(graphics_of(GFX_SHOW_PAGE)[0].args[0], 1);
    call(duel_draw_text, {DUEL_PAUSE_TEXT, 140, 96, 0});
    // The colour is no argument of the driver's text call; it goes into the record beforehand.
    EXPECT_EQ(get16(ClashBuilder::DRAW_RECORD + DUEL_RECORD_COLOUR), 0);
    auto texts = graphics_of(GFX_DRAW_TEXT);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].args[0], ClashBuilder::DRAW_RECORD);
    EXPECT_EQ(texts[0].args[1], 140);
    EXPECT_EQ(texts[0].args[2], 96);
    EXPECT_EQ(texts[0].args[3], DUEL_PAUSE_TEXT);
}

} // namespace
