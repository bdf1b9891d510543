// The title's screen pieces on top of its primitives: a column of images
// for a value, a map region filled from its pixel runs and shown without
// flicker, a region's panel, the one-line message box, the joystick
// calibration every menu offers under Alt+J, and a character put into a
// text for the line editor.
#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "game/title/title_entry.h"
#include "game/title/title_screen_kit.h"
#include "rtl/rtl_title.h"

namespace {

// Draws and updates pieces of the title screen for emulated callers: arguments come from the
// emulated stack frame, texts, tables and window handles from the data segment. Painting a region
// goes from title_show_region, which settles the colour, to title_paint_region, which works on the
// back window and has title_fill_region walk the run list there. Those lists and their bounds have
// to be built by title_draw_region_map first. Prompts travel through the shared TITLE_TEXT_BUFFER:
// calibration copies one there, and title_message_box measures and frames what it holds.
constexpr TraceId id(uint16_t offset)
{
    return trace_id(0x1000, offset);
}

// Region numbers start at 1, so 0 and numbers above the count are turned away before they index
// the tables.
bool region_known(uint16_t r)
{
    return r >= 1 && r <= TITLE_REGION_COUNT;
}

uint16_t region_left(uint16_t r)
{
    return title_ds16(static_cast<uint16_t>(TITLE_REGION_LEFT + 2 * r));
}
uint16_t region_right(uint16_t r)
{
    return title_ds16(static_cast<uint16_t>(TITLE_REGION_RIGHT + 2 * r));
}
// Rows fit a byte, so the top and bottom tables step by one per region, while the left and right
// tables hold words and step by two.
uint8_t region_top(uint16_t r)
{
    return title_ds8(static_cast<uint16_t>(TITLE_REGION_TOP + r));
}
uint8_t region_bottom(uint16_t r)
{
    return title_ds8(static_cast<uint16_t>(TITLE_REGION_BOTTOM + r));
}

// The panel's text: the first text and the second behind it, in the
// 40-byte buffer at `buffer` on the stack, cut to fit with its zero.
void join_bounded(uint16_t buffer, uint16_t first, uint16_t second)
{
    // n runs on across both texts and stops at 39, which keeps the last of the 40 bytes for the
    // zero. When the first text fills the buffer, the second is not read at all.
    uint16_t n = 0;
    for (uint16_t text : {first, second}) {
        for (uint16_t at = text; n + 1 < TITLE_REGION_PANEL_TEXT_SIZE; ++at) {
            uint8_t c = title_ds8(at);
            if (c == 0) {
                break;
            }
            pc_title_mem_write8(cpu.ss, static_cast<uint16_t>(buffer + n++), c);
        }
    }
    pc_title_mem_write8(cpu.ss, static_cast<uint16_t>(buffer + n), 0);
}

void frame_line(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t ret)
{
    title_call_far(title_draw_line, ret, {title_main_window(), x1, y1, x2, y2, 0});
}

// Waits for a button of the stick, following the stick meanwhile.
void wait_button(uint16_t button, bool read_stick, uint16_t ret)
{
    // There is no time limit: the loop runs until the gate returns nonzero, and title_check_break
    // gets its turn in each round that finds no press.
    while (title_gate(TITLE_CALL_JOYSTICK_BUTTON, ret, {button}) == 0) {
        if (read_stick) {
            title_gate(TITLE_CALL_JOYSTICK_DIRECTION, static_cast<uint16_t>(ret + 0x0A));
        }
        title_call(title_check_break, static_cast<uint16_t>(ret + 0x0F));
    }
}

// title_message_box takes no argument, so the text has to be in TITLE_TEXT_BUFFER before the call;
// the copy replaces what was there.
void instruction(uint16_t text, uint16_t ret)
{
    title_call(rtl_title_string_copy, ret, {TITLE_TEXT_BUFFER, text});
    title_call(title_message_box, static_cast<uint16_t>(ret + 8));
    title_gate(GFX_NOP_12, static_cast<uint16_t>(ret + 0x0D));
}

} // namespace

// Draws one image for each started 16 of the value, ten rows apart going down. A value of 40
// counts 40, 24, 8 and gives three images at y, y + 10 and y + 20; zero or a negative value draws
// none.
void title_draw_image_column()
{
    title_enter(id(0x1FBC));
    TitleFrame f;
    auto n = static_cast<int16_t>(f.arg(0));
    uint16_t x = f.arg(1), y = f.arg(2), image = f.arg(3);
    while (n > 0) {
        title_draw_image(title_main_window(), x, y, image, 0x1FD5);
        y = static_cast<uint16_t>(y + 10);
        n = static_cast<int16_t>(n - 16);
    }
    f.leave();
    title_return();
}

// Walks the run records up to the end mark: a row byte, then a column word and a length word,
// filled as a rectangle one row high. It has no length limit of its own, so the list must be
// closed; parse_region writes the mark where the data breaks off.
void title_fill_region()
{
    title_enter(id(0x1FE6));
    TitleFrame f;
    uint16_t window = f.arg(0), offset = f.arg(1), segment = f.arg(2), colour = f.arg(3);
    for (;;) {
        uint8_t row = pc_title_mem_read8(segment, offset);
        if (row == TITLE_REGION_SPANS_END) {
            break;
        }
        uint16_t column = pc_title_mem_read16(segment, static_cast<uint16_t>(offset + 1));
        uint16_t length = pc_title_mem_read16(segment, static_cast<uint16_t>(offset + 3));
        title_call_far(title_fill_rect, 0x2015, {window, column, row, length, 1, colour});
        offset = static_cast<uint16_t>(offset + TITLE_REGION_SPAN_SIZE);
    }
    f.leave();
    title_return();
}

void title_show_region()
{
    title_enter(id(0x1D8B));
    TitleFrame f;
    uint16_t region = f.arg(0), colour = f.arg(1);
    // A nonzero third argument swaps the colour for its entry in the highlight table, which is
    // indexed by the plain colour. The caller can thus pass the same colour each time and blink by
    // changing this flag alone.
    if (f.arg(2) != 0) {
        colour = title_ds16(static_cast<uint16_t>(TITLE_HIGHLIGHT_COLOURS + 2 * colour));
    }
    title_call(title_paint_region, 0x1DA8, {region, colour});
    f.leave();
    title_return();
}

// Painted on the back window and copied back in one piece. A region the
// map does not have, or one without runs, paints nothing.
void title_paint_region()
{
    title_enter(id(0x1DAF));
    TitleFrame f;
    uint16_t r = f.arg(0), colour = f.arg(1);
    // The bounds start out inverted, top 0xFF and bottom 0, so a region that got no run fails
    // here, and the unsigned subtractions below cannot wrap.
    if (region_known(r) && region_top(r) <= region_bottom(r) && region_left(r) < region_right(r)) {
        uint16_t left = region_left(r), top = region_top(r);
        auto width = static_cast<uint16_t>(region_right(r) - left);
        // right is one past the last column but bottom is the last row itself, hence the + 1 here
        // alone: rows 10 to 12 give a height of 3, while left 20 and right 30 give a width of 10.
        auto height = static_cast<uint16_t>(region_bottom(r) - top + 1);
        uint16_t main = title_main_window(), back = title_ds16(TITLE_BACK_WINDOW);
        // The rectangle can also hold pixels of neighbouring regions. They go to the back window
        // first so that the copy back returns them unchanged; without this step, old contents of
        // the back window would appear around the region.
        title_gate(GFX_COPY_RECT, 0x1DF0, {main, left, top, width, height, back, left, top});
        uint16_t pointer = static_cast<uint16_t>(TITLE_REGION_SPAN_TABLE + 4 * r);
        title_call(title_fill_region, 0x1E10,
                   {back, title_ds16(pointer), title_ds16(static_cast<uint16_t>(pointer + 2)), colour});
        title_gate(GFX_COPY_RECT, 0x1E43, {back, left, top, width, height, main, left, top});
    }
    f.leave();
    title_return();
}

void title_region_panel()
{
    title_enter(id(0x1E4A));
    TitleFrame f(TITLE_REGION_PANEL_TEXT_SIZE + 2);
    uint16_t r = f.arg(0);
    if (region_known(r)) {
        uint16_t main = title_main_window();
        uint16_t buffer = f.local_offset(TITLE_REGION_PANEL_TEXT_SIZE);
        // Two overlapping rectangles clear an L shape: a strip 260 wide and 50 high for the texts
        // and the picture, and a block 85 wide down to row 89 for the image columns. Without this,
        // a longer text of the previous region would still show at its ends.
        title_call_far(title_fill_rect, 0x1E63, {main, 0, 0, 260, 50, 0});
        title_call_far(title_fill_rect, 0x1E7B, {main, 0, 0, 85, 90, 0});

        join_bounded(buffer, title_ds16(static_cast<uint16_t>(TITLE_REGION_NAME_TEXTS + 2 * r)),
                     TITLE_REGION_NAME_TAIL);
        // The width is kept in the frame word just below the 40-byte buffer. A text 100 pixels
        // wide starts at (320 - 100) >> 1 = 110.
        f.set_local(TITLE_REGION_PANEL_TEXT_SIZE + 2, title_width_of(main, buffer, 0x1EAB));
        title_set_main_colour(15);
        auto x = static_cast<uint16_t>(
            static_cast<uint16_t>(320 - f.local(TITLE_REGION_PANEL_TEXT_SIZE + 2)) >> 1);
        title_call(title_draw_text, 0x1ECA, {main, x, 20, buffer});

        // The same buffer is filled again here, so the first line has to be drawn before this.
        join_bounded(buffer, TITLE_REGION_SECOND_HEAD,
                     title_ds16(static_cast<uint16_t>(TITLE_REGION_SECOND_TEXTS + 2 * r)));
        f.set_local(TITLE_REGION_PANEL_TEXT_SIZE + 2, title_width_of(main, buffer, 0x1EFA));
        x = static_cast<uint16_t>(static_cast<uint16_t>(320 - f.local(TITLE_REGION_PANEL_TEXT_SIZE + 2)) >>
                                  1);
        title_call(title_draw_text, 0x1F18, {main, x, 30, buffer});

        struct Column {
            uint16_t values, x, image;
        };
        // values is the base of a byte table indexed by region; image is the address of a word
        // that holds the image, read as the column is drawn.
        const Column columns[] = {{TITLE_REGION_VALUES_C, 10, TITLE_BAR_IMAGE_0},
                                  {TITLE_REGION_VALUES_B, 31, TITLE_BAR_IMAGE_2},
                                  {TITLE_REGION_VALUES_A, 46, TITLE_BAR_IMAGE_1},
                                  {TITLE_REGION_VALUES_D, 68, TITLE_BAR_IMAGE_3}};
        for (const Column& c : columns) {
            title_call(title_draw_image_column, 0x1F3B,
                       {title_ds8(static_cast<uint16_t>(c.values + r)), c.x, 10, title_ds16(c.image)});
        }
        title_draw_image(main, 215, 10, title_ds16(static_cast<uint16_t>(TITLE_IMAGE_SHEET_CELLS + 2 * r)),
                         0x1FAF);
        title_gate(GFX_NOP_12, 0x1FB4);
    }
    f.leave();
    title_return();
}

// Sizes the box from the text in TITLE_TEXT_BUFFER, which must be complete before the call. The
// main window's text colour is left at 0.
void title_message_box()
{
    title_enter(id(0x376E));
    TitleFrame f(4);
    uint16_t main = title_main_window();
    uint16_t w = title_width_of(main, TITLE_TEXT_BUFFER, 0x3780);
    f.set_local(2, w);
    auto x = static_cast<uint16_t>((320 - static_cast<int16_t>(w)) / 2);
    f.set_local(4, x);
    // The box has a margin of five pixels: a width of 100 gives x = 110 and a fill over columns
    // 105 to 214 and rows 94 to 106. The frame then runs along columns 105 and 215 and rows 93 and
    // 107.
    title_call_far(title_fill_rect, 0x37AE,
                   {main, static_cast<uint16_t>(x - 5), 94, static_cast<uint16_t>(w + 10), 13, 15});
    title_set_main_colour(0);
    title_call(title_draw_text, 0x37C9, {main, x, 96, TITLE_TEXT_BUFFER});
    auto left = static_cast<uint16_t>(x - 5), right = static_cast<uint16_t>(x + w + 5);
    frame_line(left, 93, right, 93, 0x37EA);
    frame_line(right, 93, right, 107, 0x3810);
    frame_line(right, 107, left, 107, 0x3836);
    frame_line(left, 107, left, 93, 0x385C);
    f.leave();
    title_return();
}

// Paints over the whole window and does not put the old screen back, so the caller has to draw its
// own again, as title_pick_region does with redraw_map.
void title_calibrate_joystick()
{
    title_enter(id(0x36A6));
    TitleFrame f;
    title_call_far(title_fill_rect, 0x36BE, {title_main_window(), 0, 0, 320, 200, 7});
    instruction(TITLE_TEXT_CALIBRATE_CENTRE, 0x36CC);
    wait_button(0, false, 0x36E0);
    title_gate(TITLE_CALL_JOYSTICK_CALIBRATE, 0x36F4);
    // The next prompt waits for button 0 again, so these 30 ticks give time to let go of it before
    // it is read anew.
    title_call(title_wait_ticks, 0x36FC, {30});
    instruction(TITLE_TEXT_CALIBRATE_FIRST, 0x3707);
    title_gate(TITLE_CALL_JOYSTICK_DIRECTION, 0x371A);
    wait_button(0, true, 0x3726);
    instruction(TITLE_TEXT_CALIBRATE_SECOND, 0x3740);
    title_gate(TITLE_CALL_JOYSTICK_DIRECTION, 0x3753);
    // This prompt is left by button 1; button 0 does not end it.
    wait_button(1, true, 0x375A);
    f.leave();
    title_return();
}

// Pushes the rest of the text one place on, carrying each replaced byte to the next position.
// Inserting X at 1 in ABC writes X over B, B over C and C over the zero, then a new zero, giving
// AXBC. An index at the zero appends. The index must not lie past the zero, and the buffer needs
// room for one more byte, as nothing here checks its size.
void title_insert_char()
{
    title_enter(id(0x3D13));
    TitleFrame f;
    uint16_t text = f.arg(0), i = f.arg(1);
    auto carry = static_cast<uint8_t>(f.arg(2));
    for (uint8_t c; (c = title_ds8(static_cast<uint16_t>(text + i))) != 0; ++i) {
        title_set_ds8(static_cast<uint16_t>(text + i), carry);
        carry = c;
    }
    title_set_ds8(static_cast<uint16_t>(text + i), carry);
    title_set_ds8(static_cast<uint16_t>(text + i + 1), 0);
    f.leave();
    title_return();
}
