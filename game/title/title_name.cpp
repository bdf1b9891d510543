// The name screen: a framed page with its texts and a one-line editor with
// a cursor; the settled name (or the default one) goes to the hand-over
// record for the strategic game.
#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "game/title/title_entry.h"
#include "game/title/title_screen_kit.h"
#include "machine/programs/hand_over.h"
#include "rtl/rtl_title.h"

namespace {

constexpr TraceId id(uint16_t offset)
{
    return trace_id(0x1000, offset);
}

constexpr uint16_t KEY_ENTER = 0x1C0D, KEY_ESC = 0x011B, KEY_BACKSPACE = 0x0E08, KEY_CTRL_X = 0x2D18;
constexpr uint16_t KEY_LEFT = 0x4B00, KEY_RIGHT = 0x4D00, KEY_DEL = 0x5300;
// A key word whose character byte is 0: the first pass only draws.
constexpr uint16_t KEY_NONE = 0x3B00;
// Counts the closing zero. TEXT and COPY below are placed 80 bytes apart to match, so another size
// needs new frame offsets as well.
constexpr uint16_t EDIT_TEXT_SIZE = 80;

// title_line_edit's locals at [BP - n]: the text, the measuring copy, then
// words.
constexpr uint16_t TEXT = 80, COPY = 160, LENGTH = 162, CURSOR = 164, CLEAR_WIDTH = 166, KEY = 168,
                   ESCAPED = 170;

uint16_t ss8(uint16_t offset)
{
    return pc_title_mem_read8(cpu.ss, offset);
}

// A text of the stack into the data segment and back (the program's
// buffers are both in its one segment; the stack lies in it too).
void copy_text(uint16_t to, uint16_t from, uint16_t size)
{
    // Stops after the zero has been copied, leaving the rest of the target as it was.
    for (uint16_t i = 0; i < size; ++i) {
        uint8_t c = ss8(static_cast<uint16_t>(from + i));
        pc_title_mem_write8(cpu.ss, static_cast<uint16_t>(to + i), c);
        if (c == 0) {
            return;
        }
    }
    // Reached only when no zero turned up within size bytes; the last byte copied gives way to the
    // terminator. With size 80, at most 79 characters survive.
    pc_title_mem_write8(cpu.ss, static_cast<uint16_t>(to + size - 1), 0);
}

uint16_t length_of(uint16_t text)
{
    title_call(rtl_title_string_length, 0x3B10, {text});
    return cpu.ax;
}

} // namespace

void title_name_screen()
{
    title_enter(id(0x3862));
    TitleFrame f;
    uint16_t main = title_main_window();
    title_gate(GFX_PICTURE_PALETTE, 0x386F, {TITLE_NAME_PALETTE_WORD, TITLE_NAME_PALETTE_WORD_2});
    title_call_far(title_fill_rect, 0x3888, {main, 0, 0, 320, 200, 0});
    uint16_t corner = title_ds16(TITLE_NAME_CORNER_PICTURE);
    title_draw_image(main, 0, 0, corner, 0x38A1);
    title_draw_image(main, 0, 182, corner, 0x38BA);
    title_draw_image(main, 299, 0, corner, 0x38D3);
    title_draw_image(main, 299, 182, corner, 0x38EC);
    for (uint16_t y : {0, 2, 197, 199}) {
        title_call_far(title_draw_line, 0x3912, {main, 0, y, 319, y, 14});
    }
    for (uint16_t x : {0, 2, 317, 319}) {
        title_call_far(title_draw_line, 0x399E, {main, x, 0, x, 199, 14});
    }
    title_draw_image(main, 107, 97, title_ds16(TITLE_NAME_SCREEN_PICTURE), 0x3A0F);
    title_set_main_colour(11);
    title_call(title_draw_text_centred, 0x3A24, {main, 30, TITLE_NAME_TEXTS[0]});
    title_call(title_draw_text_centred, 0x3A34, {main, 43, TITLE_NAME_TEXTS[1]});
    title_call(title_draw_text_centred, 0x3A44, {main, 56, TITLE_NAME_TEXTS[2]});
    title_set_main_colour(3);
    title_call(title_draw_text_centred, 0x3A5E, {main, 185, TITLE_NAME_TEXTS[3]});
    title_set_main_colour(1);
    title_gate(GFX_NOP_12, 0x3A70);
    // Comes after the page is drawn: title_main switched the screen off before this call, so the
    // player doesn't see it being built.
    title_gate(GFX_SCREEN_ON, 0x3A75);
    title_set_main_colour(15);
    // The editor works at column 115, row 76, takes at most 20 characters and a text width of 62,
    // and uses a line height of 10.
    title_call(title_line_edit, 0x3A9E,
               {main, title_ds16(TITLE_SECOND_WINDOW), TITLE_NAME_INITIAL_TEXT, 115, 76, 20, 62, 10});
    title_call(rtl_title_string_copy, 0x3AAC, {TITLE_TEXT_BUFFER, TITLE_LINE_EDIT_RESULT});
    // An empty result, from Escape or from a text deleted completely, is replaced by the default
    // name, so the hand-over record gets that instead.
    if (length_of(TITLE_TEXT_BUFFER) == 0) {
        title_call(rtl_title_string_copy, 0x3AC4, {TITLE_TEXT_BUFFER, TITLE_DEFAULT_NAME});
    }
    // The target is a far pointer, offset before segment, in the order title_far_string_copy takes
    // its arguments.
    title_call_far(title_far_string_copy, 0x3ACE,
                   {static_cast<uint16_t>(title_ds16(TITLE_HAND_OVER_POINTER) + hand_over::PLAYER_NAME),
                    title_ds16(TITLE_HAND_OVER_POINTER + 2), TITLE_TEXT_BUFFER});
    f.leave();
    title_return();
}

void title_line_edit()
{
    title_enter(id(0x3AD2));
    TitleFrame f(ESCAPED);
    uint16_t window = f.arg(0), initial = f.arg(2), x = f.arg(3), y = f.arg(4);
    // Signed, like the lengths and widths they are compared with.
    auto max_chars = static_cast<int16_t>(f.arg(5));
    auto max_width = static_cast<int16_t>(f.arg(6));
    uint16_t line_height = f.arg(7);
    uint16_t text = f.local_offset(TEXT), copy = f.local_offset(COPY);
    auto width = [&](uint16_t of) { return title_width_of(window, of, 0x3B2A); };
    auto set_text8 = [](uint16_t at, uint8_t c) { pc_title_mem_write8(cpu.ss, at, c); };

    f.set_local(ESCAPED, 0);
    copy_text(text, initial, EDIT_TEXT_SIZE);
    f.set_local(LENGTH, length_of(text));
    // The widest the field has been so far, plus three columns. It only grows, so clearing by it
    // also removes what a longer, earlier text left behind.
    f.set_local(CLEAR_WIDTH, static_cast<uint16_t>(width(text) + 3));
    f.set_local(CURSOR, f.local(LENGTH));
    f.set_local(KEY, KEY_NONE);

    // Needs a character at the cursor; each caller makes sure of that. "ABC" with the cursor at 1
    // becomes "AC" with a length of 2, and the cursor stays.
    auto delete_at_cursor = [&] {
        title_call(title_delete_char, 0x3C08, {text, f.local(CURSOR)});
        f.set_local(LENGTH, static_cast<uint16_t>(f.local(LENGTH) - 1));
        set_text8(static_cast<uint16_t>(text + f.local(LENGTH)), 0);
    };
    auto character = [&](uint16_t key) {
        auto c = static_cast<uint8_t>(key & 0xFF);
        // Takes printable ASCII only, and nothing once the text is full. KEY_NONE has character 0
        // and is turned away here, which lets the first pass draw without editing.
        if (c < 32 || c > 126 || static_cast<int16_t>(f.local(LENGTH)) >= max_chars) {
            return;
        }
        title_call(title_insert_char, 0x3BC6, {text, f.local(CURSOR), c});
        f.set_local(CURSOR, static_cast<uint16_t>(f.local(CURSOR) + 1));
        f.set_local(LENGTH, static_cast<uint16_t>(f.local(LENGTH) + 1));
        // Width depends on which letters are used, so it can be judged only after the insertion.
        // If the text is now too wide, the cursor steps back onto the new character and deletes
        // it, restoring text, length and cursor.
        if (static_cast<int16_t>(width(text)) > max_width) {
            f.set_local(CURSOR, static_cast<uint16_t>(f.local(CURSOR) - 1));
            delete_at_cursor();
        }
    };

    // Each pass applies the key read by the one before, redraws the field and then waits for the
    // next key.
    for (;;) {
        uint16_t key = f.local(KEY);
        if (key == TITLE_KEY_QUIT) {
            title_call(title_quit, 0x3B4C);
        } else if (key < TITLE_KEY_QUIT) {
            if (key == KEY_ESC) {
                f.set_local(ESCAPED, 1);
            } else if (key == KEY_BACKSPACE) {
                // Backspace is a step left followed by a delete, so at the start of the text it
                // does nothing.
                if (f.local(CURSOR) > 0) {
                    f.set_local(CURSOR, static_cast<uint16_t>(f.local(CURSOR) - 1));
                    delete_at_cursor();
                }
            } else {
                character(key);
            }
        } else if (key == KEY_CTRL_X) {
            copy_text(text, TITLE_EMPTY_TEXT, EDIT_TEXT_SIZE);
            f.set_local(LENGTH, length_of(text));
            f.set_local(CURSOR, 0);
        } else if (key == KEY_LEFT) {
            if (f.local(CURSOR) > 0) {
                f.set_local(CURSOR, static_cast<uint16_t>(f.local(CURSOR) - 1));
            }
        } else if (key == KEY_RIGHT) {
            // The cursor may stand on the closing zero but not beyond it, which keeps insertion at
            // the end possible.
            if (f.local(CURSOR) < f.local(LENGTH)) {
                f.set_local(CURSOR, static_cast<uint16_t>(f.local(CURSOR) + 1));
            }
        } else if (key == KEY_DEL) {
            // At the end of the text the cursor is on the zero, and Delete has nothing to remove.
            if (ss8(static_cast<uint16_t>(text + f.local(CURSOR))) != 0) {
                delete_at_cursor();
            }
        } else {
            character(key);
        }

        auto w = static_cast<uint16_t>(width(text) + 3);
        if (w > f.local(CLEAR_WIDTH)) {
            f.set_local(CLEAR_WIDTH, w);
        }
        // The four extra rows take in the cursor mark, drawn one line height below the text: with
        // the name screen's values, rows 76 to 89 are cleared and the mark starts at 86.
        title_call_far(title_fill_rect, 0x3C6A,
                       {window, x, y, f.local(CLEAR_WIDTH), static_cast<uint16_t>(line_height + 4), 0});
        // Escape empties the text and leaves after the field has been cleared but before anything
        // is drawn again.
        if (f.local(ESCAPED) == 1) {
            set_text8(text, 0);
            break;
        }
        title_call(title_draw_text, 0x3C8C, {window, x, y, text});
        copy_text(copy, text, EDIT_TEXT_SIZE);
        // Cutting the copy at the cursor gives the width of the text to its left. For "ABCD" with
        // the cursor at 2, "AB" is measured and the mark goes under the "C".
        set_text8(static_cast<uint16_t>(copy + f.local(CURSOR)), 0);
        uint16_t cw = width(copy);
        title_call(title_draw_text, 0x3CC4,
                   {window, static_cast<uint16_t>(x + cw), static_cast<uint16_t>(y + line_height),
                    TITLE_CURSOR_MARK});
        title_gate(GFX_NOP_12, 0x3CCB);
        f.set_local(KEY, title_gate(TITLE_CALL_READ_KEY, 0x3CD3));
        // Tested before the next pass, so Enter never reaches the editing code and the settled
        // text stays on the screen.
        if (f.local(KEY) == KEY_ENTER) {
            break;
        }
    }
    // The text lives in this frame and is gone after the return, so it is copied to where
    // title_name_screen picks it up.
    copy_text(TITLE_LINE_EDIT_RESULT, text, EDIT_TEXT_SIZE);
    f.leave();
    title_return();
}

void title_delete_char()
{
    title_enter(id(0x3CEC));
    TitleFrame f;
    // Moves each later byte down by one, the closing zero included. The position must lie before
    // that zero, or the loop would read on past the end of the text. Access is through DS, which
    // works for the editor's stack buffer because both segments are the same.
    uint16_t at = static_cast<uint16_t>(f.arg(0) + f.arg(1));
    for (;;) {
        uint8_t next = title_ds8(static_cast<uint16_t>(at + 1));
        title_set_ds8(at, next);
        if (next == 0) {
            break;
        }
        at = static_cast<uint16_t>(at + 1);
    }
    f.leave();
    title_return();
}

// Into the name field of the hand-over record: 29 characters at most and
// the zero, so the words behind the field stay as they are.
void title_far_string_copy()
{
    title_enter(trace_id(0x1694, 0x0702));
    TitleFrame f(0, true);
    uint16_t si = cpu.si, di = cpu.di;
    uint16_t offset = f.arg(0), segment = f.arg(1), source = f.arg(2);
    uint16_t n = 0;
    // The n + 1 keeps one byte back for the terminator: in a field of 30 bytes, n stops at 29 and
    // the zero goes into the last byte. A shorter name ends at its own zero, and the rest of the
    // field is left untouched.
    for (; n + 1 < TITLE_PLAYER_NAME_SIZE; ++n) {
        uint8_t c = title_ds8(static_cast<uint16_t>(source + n));
        if (c == 0) {
            break;
        }
        pc_title_mem_write8(segment, static_cast<uint16_t>(offset + n), c);
    }
    pc_title_mem_write8(segment, static_cast<uint16_t>(offset + n), 0);
    cpu.si = si;
    cpu.di = di;
    f.leave();
    title_far_return();
}
