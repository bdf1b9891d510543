// The planar driver's text, palette and screen entries: the driver file's
// fonts drawn through set/reset with per-byte bit masks, the 16-colour
// palette registers, the display switched off and on, the shown page, and
// the flicker and shake effects.
#include "drivers/egagfx_internal.h"
#include "machine/pc/cpu.h"
#include "machine/pc/ports.h"
#include "machine/pc/traps.h"

namespace {

using namespace egagfx_var;

// Glyph-data offset of font f (1..n), or 0 for a font that does not exist.
uint16_t font_data(uint16_t font)
{
    uint16_t count = egagfx_ds16(FONTS_DS);
    // The word at FONTS_DS is the count itself, so font 0 would otherwise return it as an offset.
    if (font == 0 || font > count) {
        return 0;
    }
    return egagfx_ds16(static_cast<uint16_t>(FONTS_DS + 2 * font));
}

// A font's header lies below its glyph data and is addressed backwards: 8 and 7 are the first and
// last character, 6 the bytes per glyph row, 5 the fixed width or 0, 4 the rows, 3 the spacing and
// 2 the additional rows.
uint8_t font_byte(uint16_t data, int back)
{
    return egagfx_ds8(static_cast<uint16_t>(data - back));
}

// Code offsets of the text entries' divide, for the divide-error trap.
constexpr uint16_t LEFT_CLIP_DIVIDE = 0x14E0;

} // namespace

// Answers in AX how far the pen moves for a character. The answer is 0 for a font that does not
// exist, for bytes from 0x80 up, which the text run takes as colour changes, and for characters
// the font lacks.
void egagfx_char_width()
{
    uint16_t data = font_data(egagfx_arg(0));
    uint8_t c = static_cast<uint8_t>(egagfx_arg(1));
    cpu.ax = 0;
    if (data == 0 || c >= 0x80) {
        return;
    }
    uint8_t first = font_byte(data, 8);
    uint8_t last = font_byte(data, 7);
    if (c < first || c > last) {
        return;
    }
    uint8_t width = font_byte(data, 5);
    if (width == 0) {
        // The width table ends at data - 9 with the last character. For a font from 32 to 126 the
        // first width is at data - 103, and character 65 is at data - 70.
        width = egagfx_ds8(static_cast<uint16_t>(data - 9 - (last - first) + (c - first)));
    }
    // The sum is cut to a byte and sign-extended, so a spacing of 0xFF acts as -1: width 6 gives
    // an advance of 5.
    int8_t advance = static_cast<int8_t>(width + font_byte(data, 3));
    cpu.ax = static_cast<uint16_t>(static_cast<int16_t>(advance));
}

void egagfx_font_height()
{
    uint16_t data = font_data(egagfx_arg(0));
    cpu.ax = data == 0 ? 0 : static_cast<uint16_t>(font_byte(data, 4) + font_byte(data, 2));
}

// Replaces a font slot with the font at SS:source, where source points at the glyph data just as
// the slot's own offset does. Header and widths are copied from below that point and glyphs from
// above it. The slot must have room for both.
void egagfx_load_font()
{
    uint16_t data = font_data(egagfx_arg(0));
    if (data == 0) {
        return;
    }
    uint16_t source = egagfx_arg(1);
    uint8_t first = pc_egagfx_mem_read8(cpu.ss, static_cast<uint16_t>(source - 8));
    uint8_t last = pc_egagfx_mem_read8(cpu.ss, static_cast<uint16_t>(source - 7));
    uint32_t characters = static_cast<uint8_t>(last - first) + 1u;
    // Eight header bytes plus one width per character. A font of 96 characters with one byte per
    // row and 8 rows in all takes 104 bytes below and 768 above.
    uint32_t below = characters + 8;
    uint32_t rows = static_cast<uint32_t>(pc_egagfx_mem_read8(cpu.ss, static_cast<uint16_t>(source - 4))) +
                    pc_egagfx_mem_read8(cpu.ss, static_cast<uint16_t>(source - 2));
    uint32_t above = rows * pc_egagfx_mem_read8(cpu.ss, static_cast<uint16_t>(source - 6)) * characters;
    for (uint32_t i = 0; i < below + above; ++i) {
        uint16_t from = static_cast<uint16_t>(source - below + i);
        uint16_t to = static_cast<uint16_t>(data - below + i);
        egagfx_set_ds8(to, pc_egagfx_mem_read8(cpu.ss, from));
    }
}

// The text steps shared by the five register entries: BP = window,
// BX = text, CX = x, DX = y (relative to the window). Answers the pen x
// relative to the window.
uint16_t egagfx_text_run(bool right_clip, bool left_clip, bool vertical_clip)
{
    GfxWindow window = egagfx_read_window(cpu.bp);
    uint16_t text = cpu.bx;
    int pen_x = static_cast<int16_t>(cpu.cx);
    int pen_y = static_cast<int16_t>(cpu.dx);
    int xmax = static_cast<int16_t>(window.xmax);
    int ymax = static_cast<int16_t>(window.ymax);
    // Right clipping shortens the caller's string by writing a 0 into it. cut and cut_byte
    // remember the place, and each return after that must put the byte back.
    uint16_t cut = 0;
    uint8_t cut_byte = 0;
    int left_cut = 0;
    int right_cut = 0;
    // Leaves without drawing. It may be used only while pen_x is still relative to the window,
    // before the origin is added further down.
    auto dropped = [&]() {
        if (cut != 0) {
            pc_egagfx_mem_write8(cpu.ss, cut, cut_byte);
        }
        return static_cast<uint16_t>(pen_x);
    };
    auto byte_at = [&](uint16_t at) { return pc_egagfx_mem_read8(cpu.ss, at); };

    uint16_t data = font_data(window.font);
    if (byte_at(text) == 0 || data == 0) {
        return dropped();
    }
    uint8_t first = font_byte(data, 8);
    uint8_t last = font_byte(data, 7);
    // The shift stands in for a multiplication by the bytes per glyph row, which works for rows of
    // one byte (shift 0) or two (shift 1).
    uint8_t row_shift = static_cast<uint8_t>(font_byte(data, 6) - 1);
    uint8_t fixed_width = font_byte(data, 5);
    int rows = font_byte(data, 4);
    uint8_t spacing = font_byte(data, 3);
    if (window.mode & 1) {
        rows += font_byte(data, 2);
    }
    // Stays 0 for a proportional font, which also switches off the left and right clipping below.
    uint8_t advance = fixed_width == 0 ? 0 : static_cast<uint8_t>(fixed_width + spacing);
    uint16_t widths = static_cast<uint16_t>(data - 9 - static_cast<uint8_t>(last - first));
    // Glyphs are stored row by row across the whole font, so the next row of a character lies one
    // full row of all characters further on.
    uint16_t stride = static_cast<uint16_t>((static_cast<uint8_t>(last - first) + 1u) * font_byte(data, 6));
    uint16_t glyphs = data;

    if (right_clip && advance != 0) {
        if (xmax < 0 || pen_x > xmax) {
            return dropped();
        }
        // position is the last column a character covers. With the pen at 300, advance 8 and xmax
        // 319 it runs 307, 315, 323: the third character is cut by 4 and fills 316 to 319. This
        // must precede the left clip, which resets the pen to 0.
        int position = pen_x - 1;
        for (uint16_t at = text; byte_at(at) != 0; at = static_cast<uint16_t>(at + 1)) {
            if (byte_at(at) < 0x80) {
                position += advance;
            }
            if (position >= xmax) {
                right_cut = position - xmax;
                cut = static_cast<uint16_t>(at + 1);
                cut_byte = byte_at(cut);
                pc_egagfx_mem_write8(cpu.ss, cut, 0);
                break;
            }
        }
    }
    if (left_clip && advance != 0) {
        if (xmax < 0) {
            return dropped();
        }
        if (pen_x < 0) {
            // With the pen at -19 and advance 8, two characters are skipped and left_cut is 3, so
            // the third starts at 0 with its first three columns removed. Colour bytes take no
            // width and don't count as skipped characters.
            uint32_t distance = static_cast<uint16_t>(-pen_x);
            pen_x = 0;
            // An 8-bit quotient can't hold more than 0xFF, so a pen 2048 or more to the left at
            // advance 8 raises the divide error.
            if (distance / advance > 0xFF) {
                pc_divide_error(LEFT_CLIP_DIVIDE);
                return dropped();
            }
            uint32_t skip = distance / advance;
            left_cut = static_cast<int>(distance % advance);
            while (skip > 0) {
                uint8_t c = byte_at(text);
                if (c == 0) {
                    return dropped();
                }
                if (c < 0x80) {
                    --skip;
                }
                text = static_cast<uint16_t>(text + 1);
            }
        }
    }
    if (vertical_clip) {
        if (ymax < 0) {
            return dropped();
        }
        if (pen_y < 0) {
            // Text wholly above the window is dropped. Otherwise a pen at -3 with 8 rows moves the
            // glyph start down three rows and leaves 5 to draw.
            if (rows <= -pen_y) {
                return dropped();
            }
            rows -= -pen_y;
            glyphs = static_cast<uint16_t>(glyphs + (-pen_y) * stride);
            pen_y = 0;
        }
        if (static_cast<uint16_t>(pen_y) > static_cast<uint16_t>(ymax)) {
            return dropped();
        }
        // With the pen at 195, 8 rows and ymax 199 the last row would be 202, so rows becomes 5.
        if (pen_y + rows - 1 > ymax) {
            rows = ymax - pen_y + 1;
        }
    }

    int x0 = static_cast<int16_t>(window.x0);
    pen_x += x0;
    pen_y += static_cast<int16_t>(window.y0);
    uint8_t colour = static_cast<uint8_t>(window.colour);
    uint8_t background = static_cast<uint8_t>(window.background);
    // Any nonzero low byte of the mode paints the background, while bit 0 alone adds the
    // additional rows above.
    bool opaque = static_cast<uint8_t>(window.mode) != 0;
    egagfx_set_ds8(TEXT_BACKGROUND_DS, background);
    egagfx_set_ds8(TEXT_BACKGROUND_FLAG_DS, opaque ? 1 : 0);
    egagfx_colour(colour);
    uint16_t es = egagfx_page(window.page);
    egagfx_map_mask(0x0F);

    for (uint16_t at = text; byte_at(at) != 0; at = static_cast<uint16_t>(at + 1)) {
        uint8_t c = byte_at(at);
        if (c & 0x80) {
            // A byte with the top bit set changes the colour without moving the pen: 0x85 selects
            // 5. The value is kept because opaque drawing has to return to it and the window
            // receives it at the end.
            colour = c & 0x7F;
            egagfx_graphics(0, colour);
            continue;
        }
        int width = advance;
        if (width == 0) {
            width = static_cast<uint8_t>(
                egagfx_ds8(static_cast<uint16_t>(widths + static_cast<uint8_t>(c - first))) + spacing);
        }
        // Only the character before the terminator can be cut on the right, and the temporary 0
        // was placed directly after it. Without a cut, right_cut is 0.
        if (byte_at(static_cast<uint16_t>(at + 1)) == 0) {
            width -= right_cut;
        }
        width -= left_cut;
        // One leading bit per visible column: width 5 gives 0xF800.
        uint16_t cell = width >= 16 ? 0xFFFF : width <= 0 ? 0 : static_cast<uint16_t>(0xFFFF0000u >> width);
        uint16_t glyph = static_cast<uint16_t>(glyphs + (static_cast<uint8_t>(c - first) << row_shift));
        int bit = pen_x & 7;
        uint16_t column = static_cast<uint16_t>(static_cast<uint16_t>(pen_x) >> 3);
        // A cell of up to 16 pixels at any bit position spans at most three bytes. Cell 0xF800 at
        // bit 6 becomes 0x03E000, so columns 0 and 1 get 0x03 and 0xE0 and the third is skipped.
        uint32_t cell_bits = (static_cast<uint32_t>(cell) << 8) >> bit;
        for (int b = 2; b >= 0 && width > 0; --b) {
            uint8_t cell_byte = static_cast<uint8_t>(cell_bits >> (8 * b));
            if (cell_byte == 0) {
                continue;
            }
            uint16_t byte_column = static_cast<uint16_t>(column + (2 - b));
            // The whole cell is painted in the background first and the glyph then goes over it,
            // so the text colour must be back in set/reset before the second loop.
            if (opaque) {
                egagfx_graphics(0, background);
                egagfx_bit_mask(cell_byte);
                for (int r = 0; r < rows; ++r) {
                    egagfx_touch(es, static_cast<uint16_t>(
                                         egagfx_row_offset(static_cast<uint16_t>(pen_y + r)) + byte_column));
                }
                egagfx_graphics(0, colour);
            }
            for (int r = 0; r < rows; ++r) {
                uint16_t at_row = static_cast<uint16_t>(glyph + r * stride);
                uint16_t word = static_cast<uint16_t>((egagfx_ds8(at_row) << 8) |
                                                      egagfx_ds8(static_cast<uint16_t>(at_row + 1)));
                // Moves the columns hidden at the left out of the word. The AND with cell then
                // removes what lies past the width, including a neighbouring glyph's byte in fonts
                // with one byte per row.
                word = static_cast<uint16_t>(word << left_cut);
                uint32_t bits = (static_cast<uint32_t>(word & cell) << 8) >> bit;
                egagfx_bit_mask(static_cast<uint8_t>((bits >> (8 * b)) & cell_byte));
                egagfx_touch(es, static_cast<uint16_t>(egagfx_row_offset(static_cast<uint16_t>(pen_y + r)) +
                                                       byte_column));
            }
        }
        pen_x += width;
        // Only the first character drawn can be cut on the left.
        left_cut = 0;
    }
    // With set/reset disabled and the bit mask full, CPU bytes reach memory as data again.
    egagfx_graphics(1, 0x00);
    egagfx_bit_mask(0xFF);
    egagfx_set_ds8(TEXT_COLOUR_DS, colour);
    egagfx_set_ds16(TEXT_PEN_X_DS, static_cast<uint16_t>(pen_x));
    egagfx_set_ds16(TEXT_PEN_Y_DS, static_cast<uint16_t>(pen_y));
    // The last colour goes back into the caller's window, so a later text call continues with it.
    // Dropped text leaves the window as it was.
    pc_egagfx_mem_write8(cpu.ss, static_cast<uint16_t>(cpu.bp + 12), colour);
    if (cut != 0) {
        pc_egagfx_mem_write8(cpu.ss, cut, cut_byte);
    }
    return static_cast<uint16_t>(pen_x - x0);
}

void egagfx_text_clip_all()
{
    cpu.ax = egagfx_text_run(true, true, true);
}
void egagfx_text_clip_left()
{
    cpu.ax = egagfx_text_run(false, true, false);
}
void egagfx_text_unclipped()
{
    cpu.ax = egagfx_text_run(false, false, false);
}
void egagfx_text_clip_right()
{
    cpu.ax = egagfx_text_run(true, false, false);
}
void egagfx_text_clip_vertical()
{
    cpu.ax = egagfx_text_run(false, false, true);
}

// Stack-argument form of the fully clipped run: window, x, y, text. BP is restored afterwards; BX,
// CX and DX keep the loaded values and AX holds the new pen x.
void egagfx_draw_text()
{
    uint16_t saved_bp = cpu.bp;
    cpu.bp = egagfx_arg(0);
    cpu.cx = egagfx_arg(1);
    cpu.dx = egagfx_arg(2);
    cpu.bx = egagfx_arg(3);
    cpu.ax = egagfx_text_run(true, true, true);
    cpu.bp = saved_bp;
}

// Palette.

void egagfx_set_page_palette()
{
    // Only fills the page's 17-byte block in the driver; the screen changes when
    // egagfx_apply_page_palette hands that block to the BIOS. Colours from 8 up are converted, for
    // example 9 to 0x11.
    uint16_t block = egagfx_ds16(static_cast<uint16_t>(PALETTE_BLOCKS_DS + 2 * egagfx_arg(0)));
    uint16_t record = egagfx_arg(1);
    for (uint16_t i = 0; i < 17; ++i) {
        uint8_t colour = pc_egagfx_mem_read8(cpu.ss, static_cast<uint16_t>(record + i));
        egagfx_set_ds8(static_cast<uint16_t>(block + i), egagfx_ega_value(colour));
    }
}

void egagfx_apply_page_palette()
{
    uint16_t saved_es = cpu.es;
    // The BIOS call takes the table at ES:DX, 16 palette registers and the border, so ES must
    // point at the driver's data meanwhile.
    cpu.es = EGAGFX_DS;
    cpu.dx = egagfx_ds16(static_cast<uint16_t>(PALETTE_BLOCKS_DS + 2 * egagfx_arg(0)));
    egagfx_interrupt(0x10, 0x1002);
    cpu.es = saved_es;
}

void egagfx_set_palette_register()
{
    uint8_t reg = static_cast<uint8_t>(egagfx_arg(0));
    uint8_t colour = static_cast<uint8_t>(egagfx_arg(1));
    // The BIOS expects the register in BL and the value in BH: register 3 with colour 12 gives
    // 0x1403.
    cpu.bx = static_cast<uint16_t>(reg | (egagfx_ega_value(colour) << 8));
    egagfx_interrupt(0x10, 0x1000);
}

// The display.

namespace {

// Port 0x3C0 takes index and value in turn, so the port must be waiting for an index on entry; a
// read of 0x3DA puts it there. An index without bit 0x20 also blanks the display until 0x20 is
// written.
void attribute(uint8_t index, uint8_t value)
{
    pc_port_out(0x3C0, index);
    pc_port_out(0x3C0, value);
}

} // namespace

void egagfx_screen_off()
{
    egagfx_wait_retrace();
    // Disabling all four planes makes every pixel read as colour 0, and palette register 0 is set
    // to black. Video memory is untouched, so the picture returns with egagfx_screen_on.
    attribute(0x12, 0x00);
    attribute(0x00, 0x00);
    attribute(0x03, 0x03);
    pc_port_out(0x3C0, 0x20);
}

void egagfx_screen_on()
{
    egagfx_wait_retrace();
    attribute(0x12, 0x0F);
    // Registers 0 and 3 get fixed values here, not those of a page's palette block.
    attribute(0x00, 0x03);
    attribute(0x03, 0x00);
    pc_port_out(0x3C0, 0x20);
}

void egagfx_show_page()
{
    uint16_t segment = egagfx_page(egagfx_arg(0));
    pc_port_out(0x3D4, 0x0C);
    // Only the high byte of the start address is written: segment 0xA800 shifts to 0x8000 and
    // gives 0x80. egagfx_dissolve_page reads this register back to find the displayed page.
    pc_port_out(0x3D5, static_cast<uint8_t>(static_cast<uint16_t>(segment << 4) >> 8));
}

void egagfx_set_shake()
{
    egagfx_set_cs8(SHAKE_COUNT, static_cast<uint8_t>(egagfx_arg(0)));
}

void egagfx_flicker_step()
{
    // The low four bits pass through all 16 values in 16 steps, so each colour entry comes up once
    // per round. The generator moves on even when the step ends outside the retrace.
    uint16_t x = static_cast<uint16_t>(egagfx_cs16(FLICKER_GENERATOR) * 5u + 1u);
    egagfx_set_cs16(FLICKER_GENERATOR, x);
    uint8_t colour = egagfx_cs8(static_cast<uint16_t>(FLICKER_COLOURS + (x & 15)));
    // Besides testing for vertical retrace, this read readies port 0x3C0 for an index, which the
    // attribute writes below need.
    if ((pc_port_in(0x3DA) & 0x08) == 0) {
        return;
    }
    attribute(0x0D, colour);
    uint8_t shake = egagfx_cs8(SHAKE_COUNT);
    if (shake != 0) {
        --shake;
        egagfx_set_cs8(SHAKE_COUNT, shake);
        // Register 0x13 shifts the picture sideways by 0 to 7 pixels. The step that brings the
        // count to 0 writes 0, so the shake ends with the picture in place.
        attribute(0x13, shake != 0 ? static_cast<uint8_t>(x & 7) : 0);
    }
    // Turns the display back on after the attribute writes; the read that follows leaves the port
    // expecting an index for whoever writes next.
    pc_port_out(0x3C0, 0x20);
    pc_port_in(0x3DA);
}
