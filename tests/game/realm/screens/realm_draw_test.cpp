// The drawing layer and the text layer: fills through the span table,
// lines clipped to their window, texts placed, measured and wrapped, and
// number texts.
#include <gtest/gtest.h>

#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_calls.h"
#include "game/realm/screens/screens_data.h"
#include "machine/pc/memory.h"
#include "tests/game/realm/screens/screens_rig.h"

namespace {

// Calls the line, fill, number and text routines with argument words and reads back what reached
// the driver, the span tables, the text memory or the CPU registers. ScreensRig keeps the driver
// calls: entries(n) gives the register sets that driver entry n received, and drawn_texts gives
// the texts placed. That record is shared by the cases of a test, so the loops that look at driver
// calls clear graphics first; otherwise index 0 would be an older case's call. Coordinates travel
// as 16-bit words, hence the casts back to int16_t before comparing with signed numbers.
constexpr uint16_t MAIN = RealmBuilder::MAIN_SCREEN_RECORD;
constexpr uint16_t TEXT = 20000;

class RealmDrawTest : public ScreensRig {
  protected:
    // Negative coordinates go in as their two's complement word, so -10 is passed as FFF6h. The
    // colour is fixed at 9, which the test looks for later in the high byte of AX at driver entry
    // 37.
    uint16_t line(int x1, int y1, int x2, int y2)
    {
        return call_far(realm_draw_line, {MAIN, static_cast<uint16_t>(x1), static_cast<uint16_t>(y1),
                                          static_cast<uint16_t>(x2), static_cast<uint16_t>(y2), 9});
    }
};

TEST_F(RealmDrawTest, LinesAreClippedToTheirWindow)
{
    // The expected ends are in the order the driver gets them, which can differ from the order
    // given. From (-10,0) to (10,20) the line meets x = 0 at y = 10, and the driver gets (10,20)
    // first and the clipped end (0,10) second. An end cut at x = 319 on a line to (400,3) has y =
    // 319*3/400 = 2.39, so 2; to (400,5) it is 3.99, so 4.
    struct Case {
        int x1, y1, x2, y2;
        bool drawn;
        int dx1, dy1, dx2, dy2;
    };
    const Case cases[] = {
        {10, 10, 50, 60, true, 10, 10, 50, 60},
        {-10, 0, 10, 20, true, 10, 20, 0, 10},
        {0, 0, 400, 3, true, 0, 0, 319, 2},
        {0, 0, 400, 5, true, 0, 0, 319, 4},
        {-20, -20, 400, 300, true, 267, 199, 6, 0},
        {-10, 5, -3, 90, false, 0, 0, 0, 0},           // both left
        {5, 250, 90, 260, false, 0, 0, 0, 0},          // both below
        {-10, 5, 5, -10, false, 0, 0, 0, 0},           // beside the top-left corner
        {-30000, 10, 30000, 20, true, 319, 15, 0, 15}, // differences beyond a word
    };
    for (const Case& c : cases) {
        graphics.clear();
        // Recognisable values in the interrupt 0 vector, offset first and segment second. The
        // clipper puts its own divide handler there while it works, and the checks below prove
        // that the old vector is back even when no line is drawn.
        pc_write16(0, 0, 0x1234);
        pc_write16(0, 2, 0x5678);
        line(c.x1, c.y1, c.x2, c.y2);
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        std::vector<GfxRegisters> drawn = entries(38);
        // Fatal on a mismatch, because the lines below index drawn[0].
        ASSERT_EQ(drawn.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            EXPECT_EQ(static_cast<int16_t>(drawn[0].ax), c.dx1);
            EXPECT_EQ(static_cast<int16_t>(drawn[0].bx), c.dy1);
            EXPECT_EQ(static_cast<int16_t>(drawn[0].cx), c.dx2);
            EXPECT_EQ(static_cast<int16_t>(drawn[0].dx), c.dy2);
        }
        EXPECT_EQ(pc_read16(0, 0), 0x1234) << "vector 0 given back";
        EXPECT_EQ(pc_read16(0, 2), 0x5678);
        EXPECT_EQ(entries(37).at(0).ax >> 8, 9);
        EXPECT_EQ(entries(45).at(0).bx, MAIN);
        EXPECT_EQ(entries(36).size(), 1u);
    }
    EXPECT_GT(count_trace(0x168C0158), 0);
    EXPECT_GT(count_trace(0x168C02E4), 0);
}

TEST_F(RealmDrawTest, ClipQuotientsRoundToTheNearest)
{
    struct Case {
        int32_t p;
        int16_t d, q;
    };
    // The expected values fix a particular rounding, not the mathematical one: 1/3 gives 1 where
    // 5/4 gives 1 and 7/2 gives 4, and with a negative divisor the quotient stays cut towards
    // zero, 7/-2 giving -3 and 2/-3 giving 0. Ordinary nearest rounding would fail here and could
    // shift clipped ends by a pixel.
    const Case cases[] = {{7, 2, 4},   {1, 3, 1},   {5, 4, 1},   {-7, 2, -4},
                          {-1, 3, -1}, {-6, 4, -2}, {7, -2, -3}, {2, -3, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(realm_clip_quotient(c.p, c.d, 0x025E), c.q) << c.p << "/" << c.d;
    }
    // With the clipper's handler in int 00h an overflow gives 7F00h or
    // 8100h by the signs of the dividend's high word and the divisor's
    // word, remainder 0, and then rounds as any quotient.
    pc_write16(0, 0, REALM_CLIP_HANDLER_OFFSET);
    pc_write16(0, 2, REALM_CLIP_HANDLER_SEGMENT);
    // The divisor is stored in the line's difference word as well as passed: REALM_LINE_DX goes
    // with 0x025E, REALM_LINE_DY with 0x0296. The sign of the overflow result depends on that
    // word.
    put16(REALM_LINE_DX, 1);
    // 100000 does not fit a signed word, so the handler gives 7F00h = 32512, and the rounding step
    // adds one. The negative divisor below gives 8100h = -32512 with nothing added.
    EXPECT_EQ(realm_clip_quotient(100000, 1, 0x025E), 32513);
    put16(REALM_LINE_DY, 0xFFFF);
    EXPECT_EQ(realm_clip_quotient(100000, -1, 0x0296), -32512);
    put16(REALM_LINE_DX, 0);
    EXPECT_EQ(realm_clip_quotient(5, 0, 0x025E), 32513);
}

TEST_F(RealmDrawTest, FillsAreClippedToThePage)
{
    struct Case {
        int x, y, w, h;
        int first, last, left, right; // first -1: nothing
    };
    // Sizes become inclusive ends: y 20 with height 17 covers rows 20 to 36. Clipping cuts the
    // part outside and does not move the rest, so x -10 with width 20 leaves columns 0 to 9.
    const Case cases[] = {
        {40, 20, 200, 17, 20, 36, 40, 239}, {0, 0, 320, 200, 0, 199, 0, 319},
        {-10, -5, 20, 10, 0, 4, 0, 9},      {300, 190, 50, 50, 190, 199, 300, 319},
        {10, 10, 0, 5, -1, 0, 0, 0},        {10, 10, 5, 0, -1, 0, 0, 0},
        {10, 10, 5, -3, -1, 0, 0, 0},       {10, 230, 5, 30, -1, 0, 0, 0},
        {400, 10, 5, 5, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        graphics.clear();
        call_far(realm_fill_rect, {MAIN, static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y),
                                   static_cast<uint16_t>(c.w), static_cast<uint16_t>(c.h), 5});
        std::vector<GfxRegisters> fill = entries(35);
        // Driver entry 35 is called once even for an empty or wholly outside rectangle; a first
        // row of -1 then tells it that there is nothing to fill.
        ASSERT_EQ(fill.size(), 1u);
        EXPECT_EQ(static_cast<int16_t>(fill[0].ax), c.first);
        EXPECT_EQ(fill[0].bx, REALM_SPAN_LEFT);
        if (c.first >= 0) {
            EXPECT_EQ(fill[0].cx, c.last);
            EXPECT_EQ(get16(static_cast<uint16_t>(REALM_SPAN_LEFT + 2 * c.first)), c.left);
            EXPECT_EQ(get16(static_cast<uint16_t>(REALM_SPAN_RIGHT + 2 * c.last)), c.right);
        }
        EXPECT_EQ(entries(44).at(0).ax, 0);
        EXPECT_EQ(entries(37).at(0).ax >> 8, 5);
    }
    // The rows the last fill recorded are emptied by the next one; no row
    // past the tables was ever written.
    call_far(realm_fill_rect, {MAIN, 0, 0, 320, 200, 1});
    call_far(realm_fill_rect, {MAIN, 5, 5, 1, 1, 1});
    // Row 100 was 0 to 319 after the full-page fill. An emptied row has left FFFFh and right 0, a
    // span whose left end lies beyond its right.
    EXPECT_EQ(get16(REALM_SPAN_LEFT + 2 * 100), 0xFFFF);
    EXPECT_EQ(get16(REALM_SPAN_RIGHT + 2 * 100), 0);
    EXPECT_EQ(get16(REALM_SPAN_LEFT + 2 * 5), 5);
    // One count per fill: nine cases and the two fills above.
    EXPECT_EQ(count_trace(0x168C068C), 11);
}

TEST_F(RealmDrawTest, NumbersHaveOneThousandsComma)
{
    struct Case {
        int32_t value;
        bool is_long;
        const char* text;
    };
    // Three digits stand after the comma and at most three before it, so the millions are lost:
    // 1234567 becomes 234,567. The smallest values are included because their negation does not
    // fit their own type.
    const Case cases[] = {{0, false, "0"},
                          {999, false, "999"},
                          {1000, false, "1,000"},
                          {-1234, false, "-1,234"},
                          {32767, false, "32,767"},
                          {-32768, false, "-32,768"},
                          {100000, true, "100,000"},
                          {-5, true, "-5"},
                          {1234567, true, "234,567"},
                          {INT32_MIN, true, "-483,648"}};
    for (const Case& c : cases) {
        if (c.is_long) {
            // A long takes two argument words, the low one first.
            call_far(long_to_grouped_text,
                     {static_cast<uint16_t>(c.value), static_cast<uint16_t>(c.value >> 16), TEXT});
        } else {
            call_far(realm_number_to_text, {static_cast<uint16_t>(c.value), TEXT});
        }
        EXPECT_EQ(text_at(TEXT), c.text) << c.value;
    }
}

TEST_F(RealmDrawTest, TextsAreCentredOnTheLine)
{
    put_text(TEXT, std::string(10, 'a'));
    char_width = 10;
    call_far(realm_draw_text_centred, {MAIN, 50, TEXT});
    ASSERT_EQ(drawn_texts().size(), 1u);
    // Ten characters of width 10 take 100 pixels, and (320 - 100) / 2 is 110.
    EXPECT_EQ(drawn_texts()[0].x, 110);
    graphics.clear();
    char_width = 1;
    put_text(TEXT, std::string(321, 'b'));
    call_far(realm_draw_text_centred, {MAIN, 50, TEXT});
    // A text one pixel too wide leaves 320 - 321 = -1, which is halved as an unsigned word: FFFFh
    // / 2 = 32767, not 0 or -1.
    EXPECT_EQ(drawn_texts().at(0).x, 32767);
    // Double resolution: x doubled for the driver, the window as it was.
    graphics.clear();
    double_resolution = 1;
    call_far(realm_draw_text, {MAIN, 10, 4, TEXT});
    EXPECT_EQ(drawn_texts().at(0).x, 20);
    EXPECT_EQ(get16(MAIN + 2), 0);
    EXPECT_EQ(get16(MAIN + 6), 319);
    // Colour switches have no width.
    put_text(TEXT, "\x85"
                   "ab");
    // The two letters count 6 each and the leading 85h nothing, so 12. The literal above is split
    // because a and b would otherwise be read as more hex digits of the escape.
    char_width = 6;
    double_resolution = 0;
    EXPECT_EQ(call_far(realm_string_width, {MAIN, TEXT}), 12);
}

TEST_F(RealmDrawTest, TextsWrapAtSpacesAndHyphens)
{
    struct Case {
        std::string text;
        uint16_t width;
        std::vector<std::string> lines;
        std::vector<uint16_t> ys;
    };
    // Characters are 6 wide here, so "abc" takes 18 of 20. A return moves down 12 where a newline
    // or a wrap moves 10, and a second return in a row adds nothing. The 150 letters need 900 of
    // 2000 pixels and still break, because a line holds 99 characters at most.
    const Case cases[] = {
        {"ab cd", 20, {"ab", "cd"}, {0, 10}},
        {"ab-cd", 20, {"ab-", "cd"}, {0, 10}},
        {"ab cd ef", 30, {"ab", "cd", "ef"}, {0, 10, 20}},
        {"ab\rcd", 100, {"ab", "cd"}, {0, 12}},
        {"ab\ncd", 100, {"ab", "cd"}, {0, 10}},
        {"ab\r\rcd", 100, {"ab", "cd"}, {0, 12}},
        {"abcdefgh", 20, {"abc", "def", "gh"}, {0, 10, 20}}, // a word wider than the line
        {"abc", 5, {"a", "b", "c"}, {0, 10, 20}},            // not even one character fits
        {std::string(150, 'x'), 2000, {std::string(99, 'x'), std::string(51, 'x')}, {0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        graphics.clear();
        put_text(TEXT, c.text);
        call_far(realm_draw_text_wrapped, {MAIN, TEXT, c.width, 0, 0, 10});
        std::vector<Drawn> got = drawn_texts();
        ASSERT_EQ(got.size(), c.lines.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.lines[i]);
            EXPECT_EQ(got[i].y, c.ys[i]);
        }
    }
}

TEST_F(RealmDrawTest, MeasuringGivesTheLastRowAndLineWidth)
{
    put_text(TEXT, "abc");
    call_far(realm_measure_text_wrapped, {MAIN, TEXT, 100, 0, 0, 10});
    // The two results come back in registers: DX is the last pixel row, 0 + 10 - 1, and AX the
    // width of the last line, 3 * 6.
    EXPECT_EQ(cpu.dx, 9);
    EXPECT_EQ(cpu.ax, 18);
    put_text(TEXT, "abc\r");
    call_far(realm_measure_text_wrapped, {MAIN, TEXT, 100, 0, 0, 10});
    // After the return the last line is empty, so its width is 0; it would start at row 12, which
    // makes 11 the last row used.
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_EQ(cpu.dx, 11);
    EXPECT_TRUE(entries(19).empty());
}

TEST_F(RealmDrawTest, StringCopiesStopAtTheirZero)
{
    put_text(TEXT, "");
    // Two marker bytes show the extent of the copy: an empty string must overwrite the first with
    // its zero and leave the second alone.
    pc_write8(0x6000, 0, 0x77);
    pc_write8(0x6000, 1, 0x77);
    call_far(realm_copy_string_to_far, {0, 0x6000, TEXT});
    EXPECT_EQ(pc_read8(0x6000, 0), 0);
    EXPECT_EQ(pc_read8(0x6000, 1), 0x77);
    put_far_text(0x6000, 0, "far");
    call_far(realm_copy_string_from_far, {TEXT, 0, 0x6000});
    EXPECT_EQ(text_at(TEXT), "far");
}

} // namespace
