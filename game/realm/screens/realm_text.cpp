// Texts and numbers of the strategic program: a text at a place, centred
// on the 320-pixel line, measured, or word-wrapped to a line width, and
// decimal numbers with one thousands comma. With the driver's double
// horizontal resolution the x units are halved pixels.
#include <cstdlib>

#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_calls.h"
#include "game/realm/screens/screens_data.h"

namespace {

constexpr TraceId ID_DRAW_TEXT = realm_trace_id(0x2990, 0x008A);
constexpr TraceId ID_DRAW_TEXT_CENTRED = realm_trace_id(0x2990, 0x00F2);
constexpr TraceId ID_STRING_WIDTH = realm_trace_id(0x2990, 0x0400);
constexpr TraceId ID_DRAW_WRAPPED = realm_trace_id(0x2990, 0x0158);
constexpr TraceId ID_MEASURE_WRAPPED = realm_trace_id(0x2990, 0x02EC);
constexpr TraceId ID_NUMBER_TO_TEXT = realm_trace_id(0x2990, 0x05A6);
constexpr TraceId ID_LONG_TO_TEXT = realm_trace_id(0x2990, 0x0458);

constexpr uint8_t CR = 0x0D, LF = 0x0A, SPACE = 0x20, HYPHEN = 0x2D;
// One less than the line buffer, which leaves a byte for the terminator that lay_out adds.
constexpr int LINE_CHARS = 99;
constexpr uint16_t LINE_BUFFER_BYTES = 100;

// Any answer but zero means doubled x units. Callers keep the answer in a variable, so that
// undoing the doubling follows the same decision as making it.
uint16_t double_resolution(uint16_t ret)
{
    return realm_gate(GFX_LOOKUP_WORD, ret, {REALM_GFX_INFO_PAGES});
}

uint16_t char_width(uint16_t font, uint8_t c, uint16_t ret)
{
    return realm_gate(GFX_CHAR_WIDTH, ret, {font, c});
}

// MAX_X is the last column inside the window, so it doubles to the right half of its pixel pair:
// 319 becomes 639. The window record itself is changed, so each call needs a matching
// narrow_window before returning.
void widen_window(uint16_t window)
{
    uint16_t ox = static_cast<uint16_t>(window + realm_window::ORIGIN_X);
    uint16_t mx = static_cast<uint16_t>(window + realm_window::MAX_X);
    realm_set_ds16(ox, static_cast<uint16_t>(2 * realm_ds16(ox)));
    realm_set_ds16(mx, static_cast<uint16_t>(2 * realm_ds16(mx) + 1));
}

// Halving drops the 1 added by widen_window, so 639 becomes 319 again. The values are read as
// signed so that a negative origin also comes back unchanged.
void narrow_window(uint16_t window)
{
    uint16_t ox = static_cast<uint16_t>(window + realm_window::ORIGIN_X);
    uint16_t mx = static_cast<uint16_t>(window + realm_window::MAX_X);
    realm_set_ds16(ox, static_cast<uint16_t>(realm_ds16s(ox) / 2));
    realm_set_ds16(mx, static_cast<uint16_t>(realm_ds16s(mx) / 2));
}

bool ends_line(uint8_t c)
{
    return c == 0 || c == CR || c == LF;
}

// One laid-out line: its characters from `start`, where the next one
// begins, whether the text goes on, the byte that ended it, and the width
// the scan reached.
struct WrappedLine {
    uint16_t start, length, next;
    bool more;
    // 0 here does not by itself mean the end of the text: a line broken inside a word also leaves
    // it 0, with `more` still true. Loops must test `more`.
    uint8_t end;
    uint16_t scanned_width;
};

// A word wider than the line breaks after its last character that fits
// (one at least), and a line holds at most 99 characters.
WrappedLine next_line(uint16_t start, uint16_t font, uint16_t width, uint16_t ret)
{
    uint16_t p = start;
    uint16_t n = 0, w = 0;
    bool overfull = false;
    // A line has to stay below `width`; the character that reaches it counts as not fitting. With
    // 8-pixel characters and a width of 20 the scan stops after three characters, at 24.
    while (w < width) {
        uint8_t c = realm_ds8(p);
        if (ends_line(c)) {
            break;
        }
        if (n == LINE_CHARS) {
            overfull = true;
            break;
        }
        p = static_cast<uint16_t>(p + 1);
        w = static_cast<uint16_t>(w + char_width(font, c, ret));
        ++n;
    }
    // By default the next line starts after the byte that ended this one. In a CR LF pair the LF
    // therefore forms an empty line of its own, which lay_out passes over without moving down.
    WrappedLine line{start, n, static_cast<uint16_t>(p + 1), true, 0, w};
    bool too_wide = overfull || w >= width;
    if (too_wide && n == 0) {
        // A line width of 0: nothing fits, but the text still moves on.
        uint8_t c = realm_ds8(p);
        too_wide = !ends_line(c);
        if (too_wide) {
            line.length = 1;
            line.next = static_cast<uint16_t>(p + 1);
            return line;
        }
    }
    if (!too_wide) {
        line.end = realm_ds8(p);
        line.more = line.end != 0;
        return line;
    }
    // Takes back the character that reached the width, leaving `n` as its index. After a stop at
    // 99 characters nothing is taken back, as the next one was never counted.
    if (!overfull) {
        p = static_cast<uint16_t>(p - 1);
        --n;
    }
    // The search begins at the first character that did not fit, so a space there still lets the
    // whole word before it stay. "AB CD" with 8-pixel characters and width 20 gives "AB", and the
    // next line starts at "C".
    int back = n;
    while (back >= 0) {
        uint8_t c = realm_ds8(static_cast<uint16_t>(start + back));
        if (c == SPACE || c == HYPHEN) {
            break;
        }
        --back;
    }
    if (back < 0) {
        // At least one character is taken even when it alone is too wide; a length of 0 with an
        // unmoved start would repeat for ever.
        uint16_t fit = n == 0 ? 1 : n;
        line.length = fit;
        line.next = static_cast<uint16_t>(start + fit);
        return line;
    }
    uint8_t c = realm_ds8(static_cast<uint16_t>(start + back));
    line.end = c;
    line.length = static_cast<uint16_t>(back);
    line.next = static_cast<uint16_t>(start + back + 1);
    // A space at the break is dropped, but a hyphen is kept at the end of its line. If the hyphen
    // is the 100th character it has no room in the buffer and opens the next line instead.
    if (c == HYPHEN) {
        if (back + 1 <= LINE_CHARS) {
            line.length = static_cast<uint16_t>(back + 1);
        } else {
            line.next = static_cast<uint16_t>(start + back);
        }
    }
    return line;
}

// Lays out the text; draws each line when `window` is drawn on. Answers
// the y after the last line and the width the last pass scanned.
struct Layout {
    uint16_t y, last_width;
};
Layout lay_out(const RealmFrame& f, bool draw, uint16_t ret)
{
    uint16_t window = f.arg(0), text = f.arg(1), width = f.arg(2), x = f.arg(3), y = f.arg(4),
             step = f.arg(5);
    uint16_t d = double_resolution(ret);
    // Character widths come in the driver's pixels, so the line width is doubled for measuring
    // too. The x position and the window matter only when drawing, and measuring leaves the window
    // record untouched.
    if (d != 0) {
        width = static_cast<uint16_t>(2 * width);
        if (draw) {
            x = static_cast<uint16_t>(2 * x);
            widen_window(window);
        }
    }
    uint16_t font = realm_ds16(static_cast<uint16_t>(window + realm_window::FONT));
    // Only the drawing pass may write here: realm_measure_text_wrapped makes a frame without room
    // for this buffer.
    uint16_t buffer = f.local_offset(LINE_BUFFER_BYTES);
    uint16_t p = text;
    Layout out{y, 0};
    for (;;) {
        WrappedLine line = next_line(p, font, width, static_cast<uint16_t>(ret + 0x20));
        out.last_width = line.scanned_width;
        if (line.length != 0) {
            if (draw) {
                // The line is copied out because the draw call gets no length; the copy can be
                // terminated without changing the text itself.
                for (uint16_t i = 0; i < line.length; ++i) {
                    realm_set_ds8(static_cast<uint16_t>(buffer + i), realm_ds8(static_cast<uint16_t>(p + i)));
                }
                realm_set_ds8(static_cast<uint16_t>(buffer + line.length), 0);
                realm_gate(GFX_DRAW_TEXT, static_cast<uint16_t>(ret + 0x40), {window, x, out.y, buffer});
            }
            // Only a line with characters moves y. From y = 10 with a step of 8 the next line is
            // at 18, or at 20 if this one ended with CR; blank lines add nothing.
            out.y = static_cast<uint16_t>(out.y + step);
            if (line.end == CR) {
                out.y = static_cast<uint16_t>(out.y + 2);
            }
        }
        p = line.next;
        if (!line.more) {
            break;
        }
    }
    if (d != 0) {
        if (draw) {
            narrow_window(window);
        }
        out.last_width = static_cast<uint16_t>(out.last_width >> 1);
    }
    return out;
}

// The decimal digits of a magnitude, with a comma before the hundreds
// once a digit has been written; only the last six digits show.
std::string grouped_digits(uint64_t magnitude, bool negative)
{
    int digits[6];
    for (int& d : digits) {
        d = static_cast<int>(magnitude % 10);
        magnitude /= 10;
    }
    int i = 5;
    // Leading zeros are skipped, but digit 0 is always left, so 0 gives "0". 1005 gives "1,005",
    // 999 gets no comma, and 1234567 gives "234,567".
    while (i >= 1 && digits[i] == 0) {
        --i;
    }
    std::string out = negative ? "-" : "";
    bool written = false;
    for (; i >= 0; --i) {
        if (i == 2 && written) {
            out.push_back(',');
        }
        out.push_back(static_cast<char>('0' + digits[i]));
        written = true;
    }
    return out;
}

} // namespace

// The window is widened only around the draw call and put back afterwards, so other users of the
// record keep finding it in 320-pixel units.
void realm_draw_text()
{
    realm_enter(ID_DRAW_TEXT);
    RealmFrame f;
    uint16_t window = f.arg(0), x = f.arg(1), y = f.arg(2), text = f.arg(3);
    uint16_t d = double_resolution(0x0096);
    if (d != 0) {
        x = static_cast<uint16_t>(2 * x);
        widen_window(window);
    }
    realm_gate(GFX_DRAW_TEXT, 0x00D0, {window, x, y, text});
    if (d != 0) {
        narrow_window(window);
    }
    f.leave();
    realm_return();
}

void realm_string_width()
{
    realm_enter(ID_STRING_WIDTH);
    RealmFrame f;
    uint16_t window = f.arg(0), text = f.arg(1);
    uint16_t font = realm_ds16(static_cast<uint16_t>(window + realm_window::FONT));
    uint16_t sum = 0;
    for (uint16_t p = text;; p = static_cast<uint16_t>(p + 1)) {
        uint8_t c = realm_ds8(p);
        if (c == 0) {
            break;
        }
        sum = static_cast<uint16_t>(sum + char_width(font, c, 0x042A));
    }
    // The sum is in the driver's pixels; halving it, rounded down, gives callers the same units in
    // either resolution.
    if (double_resolution(0x0440) != 0) {
        sum = static_cast<uint16_t>(sum >> 1);
    }
    f.leave();
    cpu.ax = sum;
    realm_return();
}

void realm_draw_text_centred()
{
    realm_enter(ID_DRAW_TEXT_CENTRED);
    RealmFrame f;
    uint16_t window = f.arg(0), y = f.arg(1), text = f.arg(2);
    uint16_t w = realm_screens_call(realm_string_width, 0x0106, {window, text});
    // A width of 100 gives x = 110. The subtraction is unsigned, so the formula holds for widths
    // up to 320.
    uint16_t x = static_cast<uint16_t>(static_cast<uint16_t>(320 - w) >> 1);
    realm_screens_call(realm_draw_text, 0x0126, {window, x, y, text});
    f.leave();
    realm_return();
}

void realm_draw_text_wrapped()
{
    realm_enter(ID_DRAW_WRAPPED);
    RealmFrame f(LINE_BUFFER_BYTES + 16);
    lay_out(f, true, 0x0160);
    f.leave();
    realm_return();
}

void realm_measure_text_wrapped()
{
    realm_enter(ID_MEASURE_WRAPPED);
    RealmFrame f(16);
    Layout l = lay_out(f, false, 0x02F4);
    f.leave();
    // DX gets the last row the text takes up: two lines from y = 10 with a step of 8 end at 26, so
    // 25 is answered. AX is the width scanned for the last line, not that of the widest.
    cpu.dx = static_cast<uint16_t>(l.y - 1);
    cpu.ax = l.last_width;
    realm_return();
}

void realm_number_to_text()
{
    realm_enter(ID_NUMBER_TO_TEXT);
    RealmFrame f(8);
    int32_t value = f.sarg(0);
    std::string text = grouped_digits(static_cast<uint64_t>(std::llabs(value)), value < 0);
    // 7 is the length of the longest result a signed 16-bit value can give, "-32,768".
    realm_set_ds_text(f.arg(1), text, 7);
    f.leave();
    realm_return();
}

void long_to_grouped_text()
{
    realm_enter(ID_LONG_TO_TEXT);
    RealmFrame f(8);
    // The low word comes first. The cast to 32 bits restores the sign, and the wider type lets
    // even the most negative value be negated. The longest result, "-999,999", has 8 characters.
    int64_t value = static_cast<int32_t>(f.arg(0) | static_cast<uint32_t>(f.arg(1)) << 16);
    std::string text = grouped_digits(static_cast<uint64_t>(std::llabs(value)), value < 0);
    realm_set_ds_text(f.arg(2), text, 8);
    f.leave();
    realm_return();
}
