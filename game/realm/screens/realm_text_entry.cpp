// The text entry field: one line edited in an 80-byte buffer of the field
// with a cursor mark under it, printable characters up to a count and a
// pixel width; Enter leaves the text in `name_text`, Esc an empty one. The
// buffer holds 79 characters and its terminator whatever the caller's
// count or initial text.
#include "game/realm/core/realm.h"
#include "game/realm/screens/realm_input.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_calls.h"
#include "game/realm/screens/screens_data.h"

using namespace realm_key;

namespace {

constexpr TraceId ID_EDIT_TEXT = realm_trace_id(0x1CEC, 0x0476);
constexpr TraceId ID_INSERT_CHAR = realm_trace_id(0x1CEC, 0x06DC);
constexpr TraceId ID_DELETE_CHAR = realm_trace_id(0x1CEC, 0x06B4);

// Both are data segment offsets of texts, not character codes: the first replaces the field's text
// on Ctrl-X, the second is drawn as the cursor mark.
constexpr uint16_t TEXT_CLEARED = 1638, TEXT_CURSOR = 1639;
constexpr uint16_t BUFFER_BYTES = 80;
constexpr size_t MAX_CHARS = BUFFER_BYTES - 1;

uint16_t text_length(uint16_t text)
{
    uint16_t n = 0;
    // The count stops at 79 even if no zero has been found, so the scan stays inside an 80-byte
    // buffer.
    while (n < MAX_CHARS && realm_ds8(static_cast<uint16_t>(text + n)) != 0) {
        ++n;
    }
    return n;
}

} // namespace

void realm_insert_char()
{
    realm_enter(ID_INSERT_CHAR);
    RealmFrame f;
    uint16_t text = f.arg(0), at = f.arg(1);
    uint16_t end = text_length(text);
    // Runs from the end down so that no byte is overwritten before it has moved, and starts one
    // past the end so that the terminator moves too. The caller must make sure there is room for
    // one more character.
    for (uint16_t i = static_cast<uint16_t>(end + 1); i > at; --i) {
        realm_set_ds8(static_cast<uint16_t>(text + i), realm_ds8(static_cast<uint16_t>(text + i - 1)));
    }
    realm_set_ds8(static_cast<uint16_t>(text + at), f.arg8(2));
    f.leave();
    realm_return();
}

void realm_delete_char()
{
    realm_enter(ID_DELETE_CHAR);
    RealmFrame f;
    uint16_t text = f.arg(0), at = f.arg(1);
    uint16_t end = text_length(text);
    // Runs upwards and pulls the terminator in with the last step. With `at` at the end of the
    // text nothing changes.
    for (uint16_t i = at; i < end; ++i) {
        realm_set_ds8(static_cast<uint16_t>(text + i), realm_ds8(static_cast<uint16_t>(text + i + 1)));
    }
    f.leave();
    realm_return();
}

void realm_edit_text()
{
    realm_enter(ID_EDIT_TEXT);
    RealmFrame f(2 * BUFFER_BYTES);
    uint16_t screen = f.arg(0), measure = f.arg(1), initial = f.arg(2), x = f.arg(3), y = f.arg(4);
    int16_t max_chars = f.sarg(5), max_width = f.sarg(6);
    uint16_t line_height = f.arg(7);
    if (max_chars > static_cast<int16_t>(MAX_CHARS)) {
        max_chars = static_cast<int16_t>(MAX_CHARS);
    }
    // The frame holds two buffers: the edited text, and a copy of the part before the cursor that
    // is used only to find where the mark goes.
    uint16_t text = f.local_offset(BUFFER_BYTES), head = f.local_offset(2 * BUFFER_BYTES);
    auto width = [&](uint16_t window, uint16_t of, uint16_t ret) {
        return realm_screens_call(realm_string_width, ret, {window, of});
    };
    // `length` must be at least 1; the key cases make sure of it by testing the cursor first.
    auto shorten = [&](uint16_t& length) {
        --length;
        realm_set_ds8(static_cast<uint16_t>(text + length), 0);
    };
    bool cancelled = false;
    realm_set_ds_text(text, realm_ds_text(initial, MAX_CHARS), MAX_CHARS);
    uint16_t length = text_length(text);
    uint16_t erase_width = static_cast<uint16_t>(width(screen, text, 0x049A) + 3);
    uint16_t cursor = length;
    // A starting key that stands for no edit sends the first pass straight to the drawing, so the
    // field is visible before any key is read.
    uint16_t key = F1;
    for (;;) {
        switch (key) {
        case ALT_Q:
            realm_call_far(realm_exit, 0x04F0);
            break;
        case CTRL_X:
            realm_set_ds_text(text, realm_ds_text(TEXT_CLEARED, MAX_CHARS), MAX_CHARS);
            length = text_length(text);
            cursor = 0;
            break;
        case LEFT:
            if (cursor > 0) {
                --cursor;
            }
            break;
        case RIGHT:
            if (cursor < length) {
                ++cursor;
            }
            break;
        case DELETE:
            if (cursor < length) {
                realm_screens_call(realm_delete_char, 0x0540, {text, cursor});
                shorten(length);
            }
            break;
        case ESC:
            cancelled = true;
            break;
        case BACKSPACE:
            if (cursor > 0) {
                --cursor;
                realm_screens_call(realm_delete_char, 0x0570, {text, cursor});
                shorten(length);
            }
            break;
        default: {
            uint8_t c = static_cast<uint8_t>(key);
            if (c >= 32 && c <= 126 && static_cast<int16_t>(length) < max_chars) {
                realm_screens_call(realm_insert_char, 0x05A0, {text, cursor, c});
                ++cursor;
                ++length;
                // The character is put in first and measured afterwards, then taken out again if
                // the text has become too wide; a width equal to `max_width` is allowed. The limit
                // uses the `measure` window, while drawing uses `screen`.
                if (static_cast<int16_t>(width(measure, text, 0x05C0)) > max_width) {
                    --cursor;
                    realm_screens_call(realm_delete_char, 0x05E0, {text, cursor});
                    shorten(length);
                }
            }
            break;
        }
        }
        uint16_t w = static_cast<uint16_t>(width(screen, text, 0x0600) + 3);
        // The erase width only grows, so after deletions the fill still covers the widest text
        // drawn so far, with 3 pixels to spare for the mark.
        if (erase_width < w) {
            erase_width = w;
        }
        realm_screens_call(realm_fill_rect, 0x0620,
                           {screen, x, y, erase_width, static_cast<uint16_t>(line_height + 4), 7});
        // The field has already been erased at this point, so Esc leaves it blank on the screen
        // and hands back an empty text.
        if (cancelled) {
            realm_set_ds8(text, 0);
            break;
        }
        realm_screens_call(realm_draw_text, 0x0640, {screen, x, y, text});
        // The width of the text before the cursor gives the mark's x: three 8-pixel characters put
        // it 24 pixels right of the field's start, one line height down.
        realm_set_ds_text(head, realm_ds_text(text, cursor), MAX_CHARS);
        uint16_t cx = width(screen, head, 0x0660);
        realm_screens_call(
            realm_draw_text, 0x0680,
            {screen, static_cast<uint16_t>(x + cx), static_cast<uint16_t>(y + line_height), TEXT_CURSOR});
        key = realm_gate(REALM_CALL_READ_KEY, 0x0690);
        if (key == ENTER) {
            break;
        }
    }
    // Enter and Esc both end here, so the result is written on either way out; a caller cannot
    // tell Esc from an empty text by it.
    realm_set_ds_text(REALM_NAME_ENTRY_TEXT, realm_ds_text(text, MAX_CHARS), MAX_CHARS);
    f.leave();
    realm_return();
}
