// Text in the fonts of GLYPHS.MRV: measuring, replacing a font, and
// drawing a text into a window with the clips each entry asks for.
#include "drivers/gfx_internal.h"
#include "machine/pc/cpu.h"

namespace {

namespace text_var {
// Measures and draws text in bitmap fonts kept in the driver's data segment. A font is reached by
// its anchor: header bytes lie just below it, the width table below those, and the glyph rows
// start at the anchor itself. The drawing entries differ in where their arguments come from and
// which clip flags they pass; all of them end in gfx_text, which trims characters, columns and
// rows first and then walks the text. The offsets declared here are where it leaves its working
// values.
constexpr uint16_t COLOUR = 0x0442;
constexpr uint16_t BACKGROUND = 0x0443;
constexpr uint16_t MODE = 0x0444;
constexpr uint16_t COLUMNS = 0x0445;
constexpr uint16_t WIDTHS = 0x0446;
constexpr uint16_t FIRST = 0x0448;
constexpr uint16_t SPACING = 0x0449;
constexpr uint16_t GLYPHS = 0x044A;
constexpr uint16_t SHIFT = 0x044C;
constexpr uint16_t FIXED_ADVANCE = 0x044D;
// Columns of the first drawn character that lie left of the window.
constexpr uint16_t SKIP_BITS = 0x044E;
// Offset of the text byte replaced by a 0 for the right clip; 0 means no cut.
constexpr uint16_t CUT_AT = 0x044F;
constexpr uint16_t CUT_BYTE = 0x0451;
// Columns the last character loses at the right edge.
constexpr uint16_t OVERFLOW = 0x0452;
constexpr uint16_t ROWS = 0x0453;
constexpr uint16_t STRIDE = 0x0455;
constexpr uint16_t PEN_X = 0x0457;
constexpr uint16_t PEN_Y = 0x0459;
} // namespace text_var

uint16_t font_count()
{
    return gfx_ds16(gfx_var::FONT_SET_DS);
}

// Fonts count from 1, because word 0 of the font set holds their number.
bool font_known(uint16_t font)
{
    return font != 0 && font <= font_count();
}

// The anchor of font n as an offset of the driver's data segment.
uint16_t anchor(uint16_t font)
{
    return static_cast<uint16_t>(gfx_var::FONT_SET_DS +
                                 gfx_ds16(static_cast<uint16_t>(gfx_var::FONT_SET_DS + 2 * font)));
}

// Distances below the anchor: 8 first character, 7 last character, 6 bytes per glyph row, 5 fixed
// width or 0 for a proportional font, 4 height, 3 spacing, 2 extra rows between lines.
uint8_t header(uint16_t a, int back)
{
    return gfx_ds8(static_cast<uint16_t>(a - back));
}

int16_t s16(uint16_t value)
{
    return static_cast<int16_t>(value);
}

// Draws one character's columns; the glyph strip row at glyph.
void draw_character(const GfxSegment& page, uint16_t p, uint16_t glyph, uint16_t rows, uint16_t stride,
                    uint8_t skip, int columns, bool opaque, uint8_t ink, uint8_t background)
{
    for (uint16_t r = 0; r < rows; ++r) {
        // The first byte goes into the high half, so bit 15 is the leftmost column.
        uint32_t bits =
            static_cast<uint32_t>(gfx_ds8(glyph)) << 8 | gfx_ds8(static_cast<uint16_t>(glyph + 1));
        // A 16-bit shift by 16 or more leaves nothing, as on the 8086.
        bits = skip < 16 ? (bits << skip) & 0xFFFF : 0;
        for (int c = 0; c < columns; ++c) {
            bool set = (bits & 0x8000) != 0;
            if (set) {
                page.set(static_cast<uint16_t>(p + c), ink);
            } else if (opaque) {
                page.set(static_cast<uint16_t>(p + c), background);
            }
            bits = (bits << 1) & 0xFFFF;
        }
        p = static_cast<uint16_t>(p + 320);
        // Row r of all glyphs lies side by side, so the same glyph's next row is one stride
        // further.
        glyph = static_cast<uint16_t>(glyph + stride);
    }
}

} // namespace

void gfx_char_width()
{
    uint16_t font = gfx_arg(0);
    uint8_t character = static_cast<uint8_t>(gfx_arg(1));
    cpu.ax = 0;
    // Bytes from 0x80 up change the colour in gfx_text and take no width.
    if (character >= 0x80 || !font_known(font)) {
        return;
    }
    uint16_t a = anchor(font);
    uint8_t first = header(a, 8), last = header(a, 7);
    if (character < first || character > last) {
        return;
    }
    uint8_t fixed = header(a, 5), spacing = header(a, 3);
    uint8_t width = fixed;
    if (fixed == 0) {
        uint16_t count = static_cast<uint16_t>(last - first + 1);
        // The table ends right below the header. With characters 32 to 126 the count is 95, and
        // character 65 is read at a - 8 - 95 + 33 = a - 70.
        width = gfx_ds8(static_cast<uint16_t>(a - 8 - count + (character - first)));
    }
    // The sum wraps in 8 bits and is then sign-extended, so a spacing of 0xFF acts as -1: width 6
    // gives 5.
    cpu.ax = static_cast<uint16_t>(
        static_cast<int16_t>(static_cast<int8_t>(static_cast<uint8_t>(width + spacing))));
}

void gfx_font_height()
{
    uint16_t font = gfx_arg(0);
    cpu.ax = 0;
    if (!font_known(font)) {
        return;
    }
    uint16_t a = anchor(font);
    cpu.ax = static_cast<uint8_t>(header(a, 4) + header(a, 2));
}

void gfx_load_font()
{
    uint16_t font = gfx_arg(0);
    uint16_t data = gfx_arg(1);
    if (!font_known(font)) {
        return;
    }
    uint8_t first = pc_read8(cpu.ds, static_cast<uint16_t>(data - 8));
    uint8_t last = pc_read8(cpu.ds, static_cast<uint16_t>(data - 7));
    uint8_t row_bytes = pc_read8(cpu.ds, static_cast<uint16_t>(data - 6));
    uint8_t height = pc_read8(cpu.ds, static_cast<uint16_t>(data - 4));
    uint8_t gap = pc_read8(cpu.ds, static_cast<uint16_t>(data - 2));
    uint16_t count = static_cast<uint16_t>(static_cast<uint8_t>(last - first + 1));
    // Widths, header and glyph rows, the gap rows included: 96 characters of 8 rows at one byte
    // each take 96 + 8 + 768 = 872 bytes.
    uint32_t bytes =
        count + 8u + static_cast<uint32_t>(count) * static_cast<uint8_t>(height + gap) * row_bytes;
    uint16_t from = static_cast<uint16_t>(data - 8 - count);
    // The slot's anchor stays fixed, so a font with more characters starts lower, by one width
    // byte for each.
    uint16_t to = static_cast<uint16_t>(anchor(font) - 8 - count);
    // The driver's own tables lie below the font set and, past the end of
    // the segment, where the copy would wrap to: a slot that reaches into
    // them gets nothing there.
    if (to < gfx_var::FONT_SET_DS) {
        return;
    }
    for (uint32_t i = 0; i < bytes && to + i < 0x10000; ++i) {
        gfx_set_ds8(static_cast<uint16_t>(to + i), pc_read8(cpu.ds, static_cast<uint16_t>(from + i)));
    }
}

// Draws text from cpu.ds at x, y relative to the window. After drawing it answers the window
// column behind the last character, where a following text can go on.
uint16_t gfx_text(uint16_t window_offset, uint16_t text, uint16_t x, uint16_t y, int clips)
{
    using namespace text_var;
    GfxWindow window = gfx_read_window(window_offset);
    uint16_t pen_x = x, pen_y = y;
    uint16_t cut_at = 0;
    uint8_t cut_byte = 0, skip_bits = 0, overflow = 0;
    uint16_t ds = cpu.ds;
    // A text ends at the end of its segment: it does not go on at offset 0
    // (a text drawn over itself would never meet its 0 again).
    auto text_byte = [&](uint32_t at) {
        return at > 0xFFFF ? uint8_t{0} : pc_read8(ds, static_cast<uint16_t>(at));
    };

    // Every exit must pass through here: once the right clip has put a 0 into the caller's text,
    // this is what restores the byte.
    auto finish = [&]() {
        gfx_set_ds16(PEN_X, pen_x);
        gfx_set_ds16(PEN_Y, pen_y);
        gfx_set_ds16(CUT_AT, cut_at);
        gfx_set_ds8(SKIP_BITS, skip_bits);
        gfx_set_ds8(OVERFLOW, overflow);
        gfx_set_ds8(CUT_BYTE, cut_byte);
        if (cut_at != 0) {
            pc_write8(ds, cut_at, cut_byte);
        }
        return static_cast<uint16_t>(pen_x - window.x0);
    };

    if (text_byte(text) == 0 || !font_known(window.font)) {
        return finish();
    }
    uint16_t a = anchor(window.font);
    uint8_t first = header(a, 8), last = header(a, 7), row_bytes = header(a, 6), fixed = header(a, 5);
    uint8_t height = header(a, 4), spacing = header(a, 3), gap = header(a, 2);
    uint16_t rows = height;
    // Mode bit 0 draws the gap rows as well, so an opaque background also covers the space between
    // lines.
    if ((window.mode & 1) != 0) {
        rows = static_cast<uint16_t>(rows + gap);
    }
    uint8_t fixed_advance = fixed != 0 ? static_cast<uint8_t>(fixed + spacing) : 0;
    uint8_t shift = static_cast<uint8_t>(row_bytes - 1);
    // The same place as in gfx_char_width: characters 32 to 127 give a - 9 - 95 = a - 104, which
    // is a - 8 - 96.
    uint16_t widths = static_cast<uint16_t>(a - 9 - static_cast<uint8_t>(last - first));
    uint16_t count = static_cast<uint16_t>(static_cast<uint8_t>(last - first) + 1);
    // A shift stands in for multiplying by the row bytes: 96 characters of 2 bytes have shift 1
    // and stride 192.
    uint16_t stride = static_cast<uint16_t>(count << (shift & 15));
    uint16_t glyphs = a;
    gfx_set_ds8(SPACING, spacing);
    gfx_set_ds8(FIXED_ADVANCE, fixed_advance);
    gfx_set_ds8(FIRST, first);
    gfx_set_ds8(SHIFT, shift);
    gfx_set_ds16(WIDTHS, widths);
    gfx_set_ds16(STRIDE, stride);

    // Both horizontal clips count in equal advances, so they leave proportional fonts untouched.
    if ((clips & GFX_CLIP_RIGHT) != 0 && fixed != 0) {
        if (s16(window.xmax) < 0 || s16(pen_x) > s16(window.xmax)) {
            return finish();
        }
        // c is the last column of the character reached. With pen 0, advance 8 and xmax 20 it runs
        // 7, 15, 23; the third character overflows by 3 and keeps columns 16 to 20.
        int32_t c = s16(pen_x) - 1;
        for (uint32_t at = text;; ++at) {
            uint8_t b = text_byte(at);
            if (b == 0) {
                break;
            }
            if (b >= 0x80) {
                continue;
            }
            c = static_cast<int16_t>(static_cast<uint16_t>(c + fixed_advance));
            if (c >= s16(window.xmax)) {
                overflow = static_cast<uint8_t>(c - s16(window.xmax));
                if (at < 0xFFFF) {
                    // Ending the text here lets the drawing loop stop by itself; the saved byte
                    // may already be the closing 0.
                    cut_at = static_cast<uint16_t>(at + 1);
                    cut_byte = text_byte(cut_at);
                    pc_write8(ds, cut_at, 0);
                }
                break;
            }
        }
    }
    // Must follow the right clip, which counts from the original pen; here the pen moves to 0.
    if ((clips & GFX_CLIP_LEFT) != 0 && fixed != 0) {
        if (s16(window.xmax) < 0) {
            return finish();
        }
        if (s16(pen_x) < 0) {
            if (fixed_advance == 0) {
                return finish();
            }
            // The driver divided in 8 bits, which faults for a text more
            // than 255 advances left of the window; such a text is wholly
            // outside and simply draws nothing.
            uint16_t d = static_cast<uint16_t>(-pen_x);
            pen_x = 0;
            // With pen -19 and advance 8, two characters are skipped whole and the third loses its
            // first 3 columns.
            uint16_t q = static_cast<uint16_t>(d / fixed_advance);
            skip_bits = static_cast<uint8_t>(d % fixed_advance);
            while (q != 0) {
                uint8_t b = text_byte(text);
                // The text ran out before reaching the window, so nothing of it is visible.
                if (b == 0 || text == 0xFFFF) {
                    return finish();
                }
                text = static_cast<uint16_t>(text + 1);
                if (b < 0x80) {
                    --q;
                }
            }
        }
    }
    if ((clips & GFX_CLIP_VERTICAL) != 0) {
        if (s16(window.ymax) < 0) {
            return finish();
        }
        if (s16(pen_y) < 0) {
            uint16_t k = static_cast<uint16_t>(-pen_y);
            if (k >= rows) {
                return finish();
            }
            // With y -3 and 8 rows, 5 remain and the glyphs start 3 strides down.
            rows = static_cast<uint16_t>(rows - k);
            pen_y = 0;
            glyphs = static_cast<uint16_t>(glyphs + k * stride);
        }
        if (pen_y > window.ymax) {
            return finish();
        }
        uint32_t bottom = static_cast<uint32_t>(pen_y) + rows - 1;
        // ymax is the last visible row: y 195 with 8 rows ends at 202, so with ymax 199 three rows
        // go. With 0 rows the bottom may have wrapped and must not be used.
        if (rows != 0 && bottom > window.ymax) {
            rows = static_cast<uint16_t>(rows - (bottom - window.ymax));
        }
    }
    gfx_set_ds16(ROWS, rows);
    gfx_set_ds16(GLYPHS, glyphs);

    // Clipping worked in window coordinates; from here on the pen is in page coordinates.
    pen_x = static_cast<uint16_t>(pen_x + window.x0);
    pen_y = static_cast<uint16_t>(pen_y + window.y0);
    uint8_t ink = static_cast<uint8_t>(window.colour);
    uint8_t background = static_cast<uint8_t>(window.background);
    uint8_t mode = static_cast<uint8_t>(window.mode);
    gfx_set_ds8(BACKGROUND, background);
    gfx_set_ds8(MODE, mode);
    GfxSegment page(gfx_page_segment(window.page));
    uint16_t p = static_cast<uint16_t>(gfx_row_offset(pen_y) + pen_x);
    for (uint32_t at = text;; ++at) {
        uint8_t b = text_byte(at);
        if (b == 0) {
            break;
        }
        if (b >= 0x80) {
            // 0x8F selects ink 15 for the characters that follow.
            ink = static_cast<uint8_t>(b - 0x80);
            continue;
        }
        // The right clip puts its 0 directly behind the cut character, so the overflow comes off
        // that one.
        bool last_character = text_byte(at + 1) == 0;
        uint8_t i = static_cast<uint8_t>(b - first);
        uint8_t advance = fixed_advance != 0
                              ? fixed_advance
                              : static_cast<uint8_t>(gfx_ds8(static_cast<uint16_t>(widths + i)) + spacing);
        if (last_character) {
            advance = static_cast<uint8_t>(advance - overflow);
        }
        advance = static_cast<uint8_t>(advance - skip_bits);
        gfx_set_ds8(COLUMNS, advance);
        uint16_t glyph = static_cast<uint16_t>(glyphs + (static_cast<uint16_t>(i) << (shift & 15)));
        // Only mode 1 paints the background; mode 3 takes in the gap rows but stays transparent.
        bool opaque = mode == 1;
        int columns = advance;
        if (!opaque && !last_character) {
            // Transparent text leaves out the spacing columns: advance 8 with spacing 1 draws 7. A
            // clipped first character may have fewer columns than the spacing, hence the floor of
            // 0.
            columns = advance > spacing ? advance - spacing : 0;
        }
        draw_character(page, p, glyph, rows, stride, skip_bits, columns, opaque, ink, background);
        // Only the first drawn character is cut on the left.
        skip_bits = 0;
        p = static_cast<uint16_t>(p + advance);
        pen_x = static_cast<uint16_t>(pen_x + advance);
    }
    gfx_set_ds8(COLOUR, ink);
    // The last ink is also stored in the window record; the early exits leave both copies alone.
    pc_write8(ds, static_cast<uint16_t>(window_offset + 12), ink);
    return finish();
}

namespace {
// Takes the window in BP, the text in BX, x in CX and y in DX, and answers in AX.
void register_text(int clips)
{
    cpu.ax = gfx_text(cpu.bp, cpu.bx, cpu.cx, cpu.dx, clips);
}
} // namespace

void gfx_text_clip_all()
{
    register_text(GFX_CLIP_RIGHT | GFX_CLIP_LEFT | GFX_CLIP_VERTICAL);
}
void gfx_text_clip_left()
{
    register_text(GFX_CLIP_LEFT);
}
// Nothing is trimmed here, so the caller has to choose a position where the text fits.
void gfx_text_unclipped()
{
    register_text(0);
}
void gfx_text_clip_right()
{
    register_text(GFX_CLIP_RIGHT);
}
void gfx_text_clip_vertical()
{
    register_text(GFX_CLIP_VERTICAL);
}

void gfx_draw_text()
{
    // The arguments come as window, x, y, text, while gfx_text wants the text second.
    cpu.ax = gfx_text(gfx_arg(0), gfx_arg(3), gfx_arg(1), gfx_arg(2),
                      GFX_CLIP_RIGHT | GFX_CLIP_LEFT | GFX_CLIP_VERTICAL);
}
