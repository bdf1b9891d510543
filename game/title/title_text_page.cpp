// The title's framed text page: a shadowed heading, a top line, the
// picture in the middle, two columns of paired lines and two closing
// lines, shown for ten seconds or until a key or the joystick button.
#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "game/title/title_entry.h"
#include "game/title/title_members.h"
#include "rtl/rtl_title.h"

namespace {

constexpr uint16_t DS = TITLE_DATA_SEGMENT;

// The data segment's words, through the title's one pair of accessors.
constexpr auto word = title_ds16;
constexpr auto set_word = title_set_ds16;

uint16_t main_window()
{
    return word(TITLE_MAIN_WINDOW);
}
uint16_t second_window()
{
    return word(TITLE_SECOND_WINDOW);
}
void set_colour(uint16_t window, uint16_t colour)
{
    set_word(static_cast<uint16_t>(window + TITLE_WINDOW_TEXT_COLOUR), colour);
}
void set_font(uint16_t window, uint16_t font)
{
    set_word(static_cast<uint16_t>(window + TITLE_WINDOW_FONT), font);
}

void line(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2)
{
    title_call_far(title_draw_line, 0x1330, {main_window(), x1, y1, x2, y2, 4});
}

// (C - w) / 2, signed and truncated toward zero.
uint16_t centred(int16_t c, uint16_t width)
{
    return static_cast<uint16_t>((c - static_cast<int16_t>(width)) / 2);
}

// Copies the text into the buffer; answers its width on the window.
uint16_t measure(uint16_t window, uint16_t text)
{
    title_call(rtl_title_string_copy, 0x13A2, {TITLE_TEXT_BUFFER, text});
    title_call(title_text_width, 0x13B1, {window, TITLE_TEXT_BUFFER});
    return cpu.ax;
}

struct Row {
    uint16_t text;
    bool second; // drawn through second_window
    int16_t column;
    uint16_t advance;
};

constexpr Row LEFT_COLUMN[] = {
    {1289, true, 115, 10}, {1301, false, 115, 20}, {1317, true, 115, 10},  {1332, false, 115, 20},
    {1346, true, 115, 10}, {1360, false, 115, 10}, {1371, false, 115, 10}, {1384, false, 115, 0},
};
constexpr Row RIGHT_COLUMN[] = {
    {1402, true, 115, 10}, {1418, false, 115, 20}, {1430, true, 115, 10}, {1444, false, 110, 20},
    {1457, true, 115, 10}, {1472, false, 110, 20}, {1487, true, 115, 10}, {1500, false, 115, 0},
};
constexpr uint16_t RIGHT_COLUMN_OFFSET = 210;

void column(const Row (&rows)[8], uint16_t offset)
{
    uint16_t y = 50;
    for (const Row& row : rows) {
        uint16_t window = row.second ? second_window() : main_window();
        uint16_t width = measure(window, row.text);
        auto x = static_cast<uint16_t>(centred(row.column, width) + offset);
        title_call(title_draw_text, 0x1420, {window, x, y, TITLE_TEXT_BUFFER});
        y = static_cast<uint16_t>(y + row.advance);
    }
}

uint16_t seconds()
{
    title_call(rtl_title_current_time, 0x1B0A, {0});
    return cpu.ax;
}

} // namespace

void title_text_page()
{
    title_enter(trace_id(0x1000, 0x1269));
    TitleFrame f(6);
    title_gate(GFX_PICTURE_PALETTE, 0x1277, {TITLE_SHEET_PALETTE_WORD, TITLE_SHEET_PALETTE_WORD_3});
    title_call_far(title_fill_rect, 0x1290, {main_window(), 0, 0, 320, 200, 0});
    title_gate(GFX_SHOW_PAGE, 0x129B, {0});
    uint16_t corner = word(TITLE_START_CORNER_PICTURE);
    title_draw_image(main_window(), 0, 0, corner, 0x12B4);
    title_draw_image(main_window(), 0, 182, corner, 0x12CD);
    title_draw_image(main_window(), 299, 0, corner, 0x12E6);
    title_draw_image(main_window(), 299, 182, corner, 0x12FF);
    line(0, 0, 319, 0);
    line(0, 2, 319, 2);
    line(0, 197, 319, 197);
    line(0, 199, 319, 199);
    line(0, 0, 0, 199);
    line(2, 0, 2, 199);
    line(317, 0, 317, 199);
    line(319, 0, 319, 199);
    title_draw_image(main_window(), 118, 63, word(TITLE_TEXT_PAGE_PICTURE), 0x13E8);
    set_colour(second_window(), 14);
    set_font(main_window(), 1);
    set_font(second_window(), 4);
    set_colour(main_window(), 5);

    // The heading in 14 over a copy in 5 one pixel lower and to the left.
    uint16_t width = measure(main_window(), TITLE_TEXT_PAGE_HEADING);
    f.set_local(6, width);
    uint16_t x = centred(320, width);
    title_call(title_draw_text, 0x1449, {main_window(), x, 28, TITLE_TEXT_BUFFER});
    set_colour(main_window(), 14);
    title_call(title_draw_text, 0x1466, {main_window(), static_cast<uint16_t>(x + 1), 27, TITLE_TEXT_BUFFER});
    set_font(main_window(), 3);
    set_colour(main_window(), 5);
    title_call(title_draw_text_centred, 0x1489, {main_window(), 7, TITLE_TEXT_PAGE_TOP_LINE});

    set_colour(second_window(), 4);
    set_colour(main_window(), 11);
    column(LEFT_COLUMN, 0);
    column(RIGHT_COLUMN, RIGHT_COLUMN_OFFSET);

    set_colour(second_window(), 5);
    title_call(title_draw_text_centred, 0x1AD0, {second_window(), 175, TITLE_TEXT_PAGE_CLOSING});
    title_call(title_draw_text_centred, 0x1AE1, {second_window(), 183, TITLE_TEXT_PAGE_CLOSING_2});
    title_gate(GFX_NOP_12, 0x1AE8);
    title_gate(GFX_SCREEN_ON, 0x1AEF);

    // Elapsed seconds, so that a wrap of the clock's low word does not end
    // the page at once.
    uint16_t start = seconds();
    f.set_local(2, start);
    title_call(title_flush_keys, 0x1B1A);
    title_call(title_wait_button_release, 0x1B1D);
    for (;;) {
        if (static_cast<uint16_t>(seconds() - f.local(2)) >= TITLE_TEXT_PAGE_SECONDS) {
            break;
        }
        title_call(title_poll_input, 0x1B34);
        if (cpu.ax == 1) {
            break;
        }
    }
    f.leave();
    title_return();
}
