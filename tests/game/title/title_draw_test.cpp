// The title's clipped lines, filled boxes and texts, on the recorder.
#include <gtest/gtest.h>

#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "tests/game/title/draw_rig.h"

namespace {

// Checks the title's lines, boxes and texts by what reaches the graphics driver. Each test calls a
// routine with a window record and then reads the recorded calls, their registers and stack words,
// and for boxes also the span tables in the data segment. Lines and boxes run from tables of
// cases, with coordinates given as signed numbers and passed as 16-bit words. The text tests
// script the driver's character widths and its doubling word.
struct LineCase {
    int x1, y1, x2, y2;
    bool drawn;
    int ax, bx, cx, dx; // entry 38's end points
};

class TitleLines : public TitleDrawRig, public ::testing::WithParamInterface<LineCase> {};

TEST_P(TitleLines, ClipsToTheWindowAndRoundsTheIntersections)
{
    const LineCase& c = GetParam();
    call_far(title_draw_line, {MAIN_RECORD, static_cast<uint16_t>(c.x1), static_cast<uint16_t>(c.y1),
                               static_cast<uint16_t>(c.x2), static_cast<uint16_t>(c.y2), 0x0107});
    auto lines = calls_of(GFX_DRAW_LINE);
    // Stops the test here on a wrong count, so lines[0] is not touched when nothing was recorded.
    ASSERT_EQ(lines.size(), c.drawn ? 1u : 0u);
    if (c.drawn) {
        // The registers hold 16-bit patterns; read as signed, a coordinate left below zero shows
        // as negative and not as a large number.
        EXPECT_EQ(static_cast<int16_t>(lines[0].ax), c.ax);
        EXPECT_EQ(static_cast<int16_t>(lines[0].bx), c.bx);
        EXPECT_EQ(static_cast<int16_t>(lines[0].cx), c.cx);
        EXPECT_EQ(static_cast<int16_t>(lines[0].dx), c.dx);
    }
    // Colour first (low byte of the argument in AH), the window, and the
    // closing entry whether drawn or not.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].entry, GFX_SET_COLOUR);
    EXPECT_EQ(calls[0].ax >> 8, 7);
    EXPECT_EQ(calls[1].entry, GFX_SELECT_PAGE_WINDOW);
    EXPECT_EQ(calls[1].bx, MAIN_RECORD);
    EXPECT_EQ(calls.back().entry, 36);
    // The divide vector is back as it was.
    EXPECT_EQ(pc_read16(0, 0), 0u);
    EXPECT_EQ(pc_read16(0, 2), 0u);
}

// In the third case x = 319 is halfway from 317 to 321, so y is 2.5 and becomes 3; the fourth
// meets x = 0 at 2.5 too but expects 2. From (318, 30) to (328, 7) one of ten steps changes y by
// -2.3, rounded to -2, so 28. The line past the corner has y near 239 at x = 319, below the
// window. Between -30000 and 30000 the difference is 60000, too large for a signed word, while
// half of it fits.
INSTANTIATE_TEST_SUITE_P(Cases, TitleLines,
                         ::testing::Values(
                             // Inside: as given.
                             LineCase{10, 20, 30, 40, true, 10, 20, 30, 40},
                             // Both ends beyond the right edge: the second is clipped first and
                             // becomes the first end point.
                             LineCase{-10, 5, 400, 5, true, 319, 5, 0, 5},
                             // An intersection of 2.5 rounds up.
                             LineCase{317, 0, 321, 5, true, 317, 0, 319, 3},
                             // 2.5 on a line of negative slope rounds down.
                             LineCase{2, 0, -2, 5, true, 2, 0, 0, 2},
                             // The outside first point: the inside one becomes the first.
                             LineCase{-2, 5, 2, 0, true, 2, 0, 0, 2},
                             // -2.5 rounds to -3 and -2.3 to -2 (the y found at x = 319).
                             LineCase{317, 10, 321, 5, true, 317, 10, 319, 7},
                             LineCase{318, 30, 328, 7, true, 318, 30, 319, 28},
                             // Beyond the same side; past the corner.
                             LineCase{-5, 0, -1, 9, false, 0, 0, 0, 0},
                             LineCase{400, 150, 300, 260, false, 0, 0, 0, 0},
                             // Ends far apart: the differences are halved.
                             LineCase{-30000, 100, 30000, 100, true, 319, 100, 0, 100},
                             // A quotient beyond a word: the clipping's own divide handler
                             // answers 7F00h, and the line still misses the window.
                             LineCase{-32448, -20000, 320, 20000, false, 0, 0, 0, 0}));

TEST_F(TitleDrawRig, FilledBoxesFillPageRowsAndEmptyTheLastBoxFirst)
{
    window(MAIN_RECORD, 2, 10, 20, 99, 99);
    // Coordinates count from the window's origin: row 20 + 6 = 26 and column 10 + 5 = 15. With a
    // width and height of 1, first and last are the same.
    call_far(title_fill_rect, {MAIN_RECORD, 5, 6, 1, 1, 0x0309});
    auto fills = calls_of(GFX_FILL_SPANS);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].ax, 26);
    EXPECT_EQ(fills[0].cx, 26);
    // BX gives the driver the address of the left edges, while AX and CX give the first and last
    // row.
    EXPECT_EQ(fills[0].bx, TITLE_SPAN_LEFT);
    EXPECT_EQ(get16(TITLE_SPAN_LEFT + 2 * 26), 15);
    EXPECT_EQ(get16(TITLE_SPAN_RIGHT + 2 * 26), 15);
    EXPECT_EQ(calls[0].entry, GFX_SELECT_PAGE);
    EXPECT_EQ(calls[0].ax, 2);
    EXPECT_EQ(calls[1].entry, GFX_SET_COLOUR);
    EXPECT_EQ(calls[1].ax >> 8, 9);

    // This box covers rows 20 + 30 = 50 and 51, and columns 10 to 10 + 4 - 1 = 13.
    call_far(title_fill_rect, {MAIN_RECORD, 0, 30, 4, 2, 1});
    // An empty row has left FFFFh and right 0. Row 26 belongs to the first box and must be
    // emptied, or its span would stay in the tables.
    EXPECT_EQ(get16(TITLE_SPAN_LEFT + 2 * 26), 0xFFFF);
    EXPECT_EQ(get16(TITLE_SPAN_RIGHT + 2 * 26), 0);
    for (uint16_t row : {50, 51}) {
        EXPECT_EQ(get16(TITLE_SPAN_LEFT + 2 * row), 10);
        EXPECT_EQ(get16(TITLE_SPAN_RIGHT + 2 * row), 13);
    }
    EXPECT_EQ(get16(TITLE_SPAN_FIRST_ROW), 50);
    EXPECT_EQ(get16(TITLE_SPAN_LAST_ROW), 51);
}

// A box as asked for, and the rows and columns expected after clipping; the last four are not
// looked at when nothing is filled.
struct BoxCase {
    int x, y, width, height;
    bool filled;
    int first, last, left, right;
};

class TitleBoxes : public TitleDrawRig, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(TitleBoxes, ClipToTheScreenAndDrawNothingWhenEmpty)
{
    const BoxCase& c = GetParam();
    call_far(title_fill_rect, {MAIN_RECORD, static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y),
                               static_cast<uint16_t>(c.width), static_cast<uint16_t>(c.height), 1});
    auto fills = calls_of(GFX_FILL_SPANS);
    ASSERT_EQ(fills.size(), c.filled ? 1u : 0u);
    if (c.filled) {
        EXPECT_EQ(fills[0].ax, c.first);
        EXPECT_EQ(fills[0].cx, c.last);
        // The left edge is checked on the first row and the right edge on the last, so both ends
        // of the filled range are covered.
        EXPECT_EQ(get16(static_cast<uint16_t>(TITLE_SPAN_LEFT + 2 * c.first)), c.left);
        EXPECT_EQ(get16(static_cast<uint16_t>(TITLE_SPAN_RIGHT + 2 * c.last)), c.right);
    } else {
        // A first row of FFFFh marks that no box is held in the tables.
        EXPECT_EQ(get16(TITLE_SPAN_FIRST_ROW), 0xFFFF);
    }
    // Rows from 200 on lie below the screen and must stay empty; a box clipped too late would have
    // written there.
    for (int row = 200; row < TITLE_SPAN_ROWS; ++row) {
        EXPECT_EQ(get16(static_cast<uint16_t>(TITLE_SPAN_LEFT + 2 * row)), 0xFFFF) << row;
    }
    // The closing entry comes even when the box was empty.
    EXPECT_EQ(calls.back().entry, 36);
}

// A box at x = -5, 20 wide, covers columns -5 to 14 and keeps 0 to 14; its rows 190 to 219 are cut
// at 199. One at y = -3, 5 high, keeps rows 0 and 1. Zero and negative sizes draw nothing, nor do
// boxes that start at 320 or 200, one past the last column and row.
INSTANTIATE_TEST_SUITE_P(Cases, TitleBoxes,
                         ::testing::Values(BoxCase{0, 0, 320, 200, true, 0, 199, 0, 319},
                                           BoxCase{-5, 190, 20, 30, true, 190, 199, 0, 14},
                                           BoxCase{300, -3, 50, 5, true, 0, 1, 300, 319},
                                           BoxCase{10, 10, 0, 5, false, 0, 0, 0, 0},
                                           BoxCase{10, 10, 5, -2, false, 0, 0, 0, 0},
                                           BoxCase{320, 10, 5, 5, false, 0, 0, 0, 0},
                                           BoxCase{10, 200, 5, 5, false, 0, 0, 0, 0}));

class TitleTexts : public TitleDrawRig {
  protected:
    // Ten pixels a character in font 1; the driver's doubling word.
    void driver(uint16_t doubled)
    {
        // The word is captured by value, because the answer is called long after this function has
        // returned. Other fonts get a width of 0, so asking for the wrong font makes the sums
        // fail.
        answer = [doubled](const GfxCall& c) -> uint16_t {
            if (c.entry == GFX_CHAR_WIDTH) {
                return c.args[0] == 1 ? 10 : 0;
            }
            if (c.entry == GFX_LOOKUP_WORD) {
                return c.args[0] == 6 ? doubled : 0;
            }
            return 0;
        };
    }
};

TEST_F(TitleTexts, WidthIsTheSumOfTheAdvancesHalvedWhenDoubled)
{
    put_text(2000, "0123456789");
    put_text(2020, "");
    // A byte above 7Fh: taken as a signed character, E9h would reach the driver as FFE9h.
    put_text(2030, "\xE9");
    driver(0);
    call(title_text_width, {MAIN_RECORD, 2000});
    EXPECT_EQ(cpu.ax, 100);
    call(title_text_width, {MAIN_RECORD, 2020});
    EXPECT_EQ(cpu.ax, 0);
    call(title_text_width, {MAIN_RECORD, 2030});
    EXPECT_EQ(cpu.ax, 10);
    EXPECT_EQ(calls_of(GFX_CHAR_WIDTH).back().args[1], 0xE9) << "characters count 0 to 255";
    driver(1);
    call(title_text_width, {MAIN_RECORD, 2000});
    // Ten characters of 10 pixels are 100, and the doubling driver halves that to 50.
    EXPECT_EQ(cpu.ax, 50);
}

TEST_F(TitleTexts, CentredTextOfAHundredPixelsStandsAt110)
{
    put_text(2000, "0123456789");
    driver(0);
    call(title_draw_text_centred, {MAIN_RECORD, 40, 2000});
    auto texts = calls_of(GFX_DRAW_TEXT);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].args[0], MAIN_RECORD);
    // The 100 pixels leave 220 of the screen's 320, half of them on the left.
    EXPECT_EQ(texts[0].args[1], 110);
    EXPECT_EQ(texts[0].args[2], 40);
    EXPECT_EQ(texts[0].args[3], 2000);
}

TEST_F(TitleTexts, ADoublingDriverDrawsInAWindowTwiceAsWideAndGetsItBack)
{
    window(MAIN_RECORD, 0, 7, 3, 100, 50);
    put_text(2000, "0123456789");
    driver(1);
    uint16_t origin_seen = 0, max_seen = 0;
    // Wraps the scripted answer, copied into inner before it is replaced, to look at the window
    // record while the text call is running. The record is wider just for that call, so a look
    // afterwards would miss it.
    answer = [&, inner = answer](const GfxCall& c) -> uint16_t {
        if (c.entry == GFX_DRAW_TEXT) {
            origin_seen = get16(MAIN_RECORD + 2);
            max_seen = get16(MAIN_RECORD + 6);
        }
        return inner(c);
    };
    call(title_draw_text_centred, {MAIN_RECORD, 40, 2000});
    auto texts = calls_of(GFX_DRAW_TEXT);
    ASSERT_EQ(texts.size(), 1u);
    // The text is centred on the 320-pixel screen and not in this window, which ends at column
    // 100.
    EXPECT_EQ(texts[0].args[1], 270) << "(320 - 50) / 2, doubled";
    EXPECT_EQ(origin_seen, 14);
    // Column 100 becomes columns 200 and 201 when doubled, so the largest x is 2 * 100 + 1.
    EXPECT_EQ(max_seen, 201);
    // After the call the record has its own values again; the origin's y is still 3, since the
    // doubling concerns x.
    EXPECT_EQ(get16(MAIN_RECORD + 2), 7);
    EXPECT_EQ(get16(MAIN_RECORD + 6), 100);
    EXPECT_EQ(get16(MAIN_RECORD + 4), 3);
}

} // namespace
