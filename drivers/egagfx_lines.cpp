// The planar driver's copies, fills, points, lines and spans: rectangle
// copies between pages (through the latches where the bytes line up, else
// plane by plane with bit shifts), page fills in write mode 2, recolouring
// through the colour compare, and points, lines and spans in the set/reset
// colour; the span copy and the dissolve move whole bytes through the latches.
#include <utility>

#include "drivers/egagfx_internal.h"
#include "machine/pc/cpu.h"
#include "machine/pc/ports.h"

namespace {

using namespace egagfx_var;

// Mask of the pixels from the left edge of a byte through last_pixel, with bit 7 leftmost. For
// last_pixel 10 the position in the byte is 2, so 0xFF shifted left by 5 and cut to a byte gives
// 0xE0, the three leftmost pixels.
uint8_t right_edge_mask(int last_pixel)
{
    return static_cast<uint8_t>(0xFFu << (7 - (last_pixel & 7)));
}

// Destination byte = (destination AND NOT mask) OR (source bits AND mask)
// in the plane the read map and map mask select.
void merge(uint16_t segment, uint16_t offset, uint8_t bits, uint8_t mask)
{
    // The blend is done on the CPU side, so the bit mask register must be 0xFF when this runs, and
    // the read map and map mask must name the same plane; otherwise one plane's old bits would be
    // written into another.
    uint8_t old = egagfx_read(segment, offset);
    egagfx_write(segment, offset, static_cast<uint8_t>((old & ~mask) | (bits & mask)));
}

// The 8 source pixels from pixel s of the row at row_start (two bytes).
uint8_t source_bits(uint16_t segment, uint16_t row_start, int s)
{
    // The shift rounds down and the AND stays positive, so an s left of the row start still works:
    // s = -3 gives byte -1 and bit 5. For s = 13 the bytes at 1 and 2 form the pair, and moving it
    // left by 5 brings pixel 13 to the top.
    int byte = s >> 3;
    uint16_t at = static_cast<uint16_t>(row_start + byte);
    uint16_t pair = static_cast<uint16_t>((egagfx_read(segment, at) << 8) |
                                          egagfx_read(segment, static_cast<uint16_t>(at + 1)));
    return static_cast<uint8_t>((pair << (s & 7)) >> 8);
}

} // namespace

// Arguments are source window, x, y, width, height, then target window, x, y. Whole interior bytes
// go through the latches when both sides share a bit position; the edges, or everything when they
// don't, are merged plane by plane. Nothing is clipped to either window, so the caller must pass a
// rectangle that fits.
void egagfx_copy_rect()
{
    GfxWindow source = egagfx_read_window(egagfx_arg(0));
    int sx = static_cast<int16_t>(egagfx_arg(1));
    int sy = static_cast<int16_t>(egagfx_arg(2));
    int width = egagfx_arg(3);
    int height = egagfx_arg(4);
    GfxWindow target = egagfx_read_window(egagfx_arg(5));
    int dx = static_cast<int16_t>(egagfx_arg(6));
    int dy = static_cast<int16_t>(egagfx_arg(7));
    if (width == 0 || height == 0) {
        return;
    }
    sx += static_cast<int16_t>(source.x0);
    sy += static_cast<int16_t>(source.y0);
    dx += static_cast<int16_t>(target.x0);
    dy += static_cast<int16_t>(target.y0);
    // Window origins are added first because they are in the same undoubled units as the
    // arguments. From here on all horizontal values count screen pixels, while y and height stay
    // as they are.
    if (egagfx_double_width()) {
        sx *= 2;
        dx *= 2;
        width *= 2;
    }
    uint16_t state[6] = {static_cast<uint16_t>(sx),    static_cast<uint16_t>(sy),
                         static_cast<uint16_t>(dx),    static_cast<uint16_t>(dy),
                         static_cast<uint16_t>(width), static_cast<uint16_t>(height)};
    for (int i = 0; i < 6; ++i) {
        egagfx_set_ds16(static_cast<uint16_t>(COPY_STATE_DS + 2 * i), state[i]);
    }
    uint16_t from = egagfx_page(source.page);
    uint16_t to = egagfx_page(target.page);
    egagfx_set_cs16(COPY_SOURCE_PAGE, from);
    egagfx_set_cs16(COPY_DESTINATION_PAGE, to);
    // The masks cover the first and last destination bytes, and extra is the index of the last
    // one. With dx = 3 and width = 10 the last pixel is 12: left_mask is 0x1F, extra is (3 + 9) >>
    // 3 = 1 and right_mask is 0xF8, which is five pixels in each byte.
    uint8_t left_mask = static_cast<uint8_t>(0xFFu >> (dx & 7));
    uint8_t right_mask = right_edge_mask(dx + width - 1);
    int extra = ((dx & 7) + width - 1) >> 3;
    int shift = (dx & 7) - (sx & 7);
    uint16_t row_bytes = egagfx_row_bytes();
    uint16_t source_row = static_cast<uint16_t>(egagfx_row_offset(static_cast<uint16_t>(sy)));
    uint16_t target_row = static_cast<uint16_t>(egagfx_row_offset(static_cast<uint16_t>(dy)));
    uint16_t source_byte = static_cast<uint16_t>(source_row + (static_cast<uint16_t>(sx) >> 3));
    uint16_t target_byte = static_cast<uint16_t>(target_row + (static_cast<uint16_t>(dx) >> 3));

    // Latches move whole bytes without shifting, so the bit positions must agree, and extra must
    // exceed 1 for there to be a byte between the two edges.
    bool latched = shift == 0 && extra > 1;
    if (latched) {
        // A bit mask of 0 makes each write store the latches instead of the CPU byte, moving four
        // planes in one access. This pass counts on the map mask being 0x0F already, the value the
        // end of this function leaves.
        egagfx_bit_mask(0x00);
        for (int r = 0; r < height; ++r) {
            uint16_t s = static_cast<uint16_t>(source_byte + r * row_bytes);
            uint16_t d = static_cast<uint16_t>(target_byte + r * row_bytes);
            for (int i = 1; i < extra; ++i) {
                // The read is needed for its side effect of loading the latches; the value itself
                // is ignored by the write. No other video read may come between the two.
                uint8_t value = egagfx_read(from, static_cast<uint16_t>(s + i));
                egagfx_write(to, static_cast<uint16_t>(d + i), value);
            }
        }
        // merge writes CPU data, which would be ignored if the bit mask stayed at 0.
        egagfx_bit_mask(0xFF);
    }
    for (int plane = 3; plane >= 0; --plane) {
        // Graphics register 4 picks the plane that reads return and the map mask the plane that
        // writes reach. They have to change together for each pass.
        egagfx_graphics(4, static_cast<uint8_t>(plane));
        egagfx_map_mask(egagfx_plane_bit(plane));
        for (int r = 0; r < height; ++r) {
            uint16_t s_row = static_cast<uint16_t>(source_row + r * row_bytes);
            uint16_t d = static_cast<uint16_t>(target_byte + r * row_bytes);
            for (int i = 0; i <= extra; ++i) {
                // These bytes were already copied in all planes by the latch pass, leaving just
                // the two edges.
                if (latched && i != 0 && i != extra) {
                    continue;
                }
                // When the rectangle lies within one byte, both edge masks apply to it: dx = 10
                // and width = 3 give 0x3F AND 0xF8 = 0x38, pixels 10 to 12.
                uint8_t mask = 0xFF;
                if (i == 0) {
                    mask = left_mask;
                }
                if (i == extra) {
                    mask = static_cast<uint8_t>(mask & right_mask);
                }
                // Source pixel of the destination byte's first pixel.
                int s = ((dx >> 3) + i) * 8 - dx + sx;
                // s counts from the start of the source row, which is why s_row is passed and not
                // source_byte. With dx = 10 and sx = 5, byte 0 starts at s = 8 - 10 + 5 = 3, so
                // destination pixel 10 takes source pixel 5; the two pixels before it are masked
                // out.
                merge(to, static_cast<uint16_t>(d + i), source_bits(from, s_row, s), mask);
            }
        }
    }
    // Reopens all planes; a later latch copy or fill would otherwise reach plane 0 alone.
    egagfx_map_mask(0x0F);
}

// In write mode 2 the low four bits of the CPU byte are spread over the planes, so each write
// paints eight pixels in that colour. It relies on the bit mask being 0xFF and the map mask 0x0F,
// neither of which is set here.
void egagfx_fill_page()
{
    uint16_t segment = egagfx_page(egagfx_arg(0));
    uint8_t colour = static_cast<uint8_t>(egagfx_arg(1));
    // The count needs 32 bits because 0x10000 would become 0 in a 16-bit counter and fill nothing.
    uint32_t bytes = egagfx_double_width() ? 0x10000u : 0x8000u;
    egagfx_graphics(5, 0x02);
    for (uint32_t i = 0; i < bytes; ++i) {
        egagfx_write(segment, static_cast<uint16_t>(i), colour);
    }
    egagfx_graphics(5, 0x00);
}

// Lets the hardware find the pixels: in read mode 1 a read returns a 1 bit for each pixel equal to
// the compare colour, and that byte then serves as the bit mask for writing the new colour. The
// planes compared are those chosen in the colour don't care register, which is not touched here.
void egagfx_recolour_rect()
{
    GfxWindow window = egagfx_read_window(egagfx_arg(0));
    int x = static_cast<int16_t>(egagfx_arg(1)) + static_cast<int16_t>(window.x0);
    int y = static_cast<int16_t>(egagfx_arg(2)) + static_cast<int16_t>(window.y0);
    int width = egagfx_arg(3);
    uint16_t height = egagfx_arg(4);
    uint8_t from = static_cast<uint8_t>(egagfx_arg(5));
    uint8_t to = static_cast<uint8_t>(egagfx_arg(6));
    // An empty rectangle recolours nothing (a row count of 0 would run
    // 65536 rows down the page).
    if (width == 0 || height == 0) {
        return;
    }
    if (egagfx_double_width()) {
        x *= 2;
        width *= 2;
    }
    uint16_t segment = egagfx_page(window.page);
    uint8_t left_mask = static_cast<uint8_t>(0xFFu >> (x & 7));
    uint8_t right_mask = right_edge_mask(x + width - 1);
    // Counts the bytes touched, including partial ones: x = 5 and width = 6 end at pixel 10,
    // giving 1 - 0 + 1 = 2.
    int bytes = ((x + width - 1) >> 3) - (x >> 3) + 1;
    egagfx_map_mask(0x0F);
    egagfx_graphics(2, from);
    egagfx_graphics(0, to);
    egagfx_graphics(1, 0xFF);
    egagfx_graphics(5, 0x08);
    uint16_t row_bytes = egagfx_row_bytes();
    uint16_t offset =
        static_cast<uint16_t>(egagfx_row_offset(static_cast<uint16_t>(y)) + (static_cast<uint16_t>(x) >> 3));
    for (uint16_t r = height; r > 0; --r) {
        for (int i = 0; i < bytes; ++i) {
            uint16_t at = static_cast<uint16_t>(offset + i);
            uint8_t match = egagfx_read(segment, at);
            // Matches outside the rectangle are dropped at both ends; a one-byte-wide rectangle
            // gets both masks.
            if (i == 0) {
                match = static_cast<uint8_t>(match & left_mask);
            }
            if (i == bytes - 1) {
                match = static_cast<uint8_t>(match & right_mask);
            }
            egagfx_bit_mask(match);
            // The value written doesn't matter, since set/reset supplies the colour in all planes.
            // The read above also loaded the latches, which give the unmatched pixels back
            // unchanged.
            egagfx_write(segment, at, match);
        }
        offset = static_cast<uint16_t>(offset + row_bytes);
    }
    // Later plane reads need read mode 0 and CPU writes need set/reset disabled. Register 0 is not
    // restored and still holds the new colour.
    egagfx_graphics(1, 0x00);
    egagfx_graphics(5, 0x00);
    egagfx_bit_mask(0xFF);
}

namespace {

// One pixel of the set/reset colour at page coordinates (bit mask left set).
void put_pixel(uint16_t x, uint16_t y)
{
    uint16_t segment = egagfx_cs16(CURRENT_PAGE);
    uint16_t offset = static_cast<uint16_t>(egagfx_row_offset(y) + (x >> 3));
    // The mask leaves one pixel open, and the read inside egagfx_touch fills the latches so that
    // its seven neighbours are written back as they were.
    egagfx_bit_mask(egagfx_ds8(static_cast<uint16_t>(PIXEL_BITS_DS + (x & 7))));
    egagfx_touch(segment, offset);
}

} // namespace

// Takes x in AX and y in BX, relative to the current window, and records the resulting page
// position before drawing. There is no clipping.
void egagfx_plot()
{
    uint16_t x = cpu.ax;
    if (egagfx_double_width()) {
        x = static_cast<uint16_t>(x * 2);
    }
    x = static_cast<uint16_t>(x + egagfx_cs16(WINDOW_X));
    uint16_t y = static_cast<uint16_t>(cpu.bx + egagfx_cs16(WINDOW_Y));
    egagfx_set_ds16(POINT_X_DS, x);
    egagfx_set_ds16(POINT_Y_DS, y);
    put_pixel(x, y);
}

// Draws from (AX, BX) to (CX, DX), both ends included, with an integer error term. Shallow lines
// collect neighbouring pixels into one mask per byte and row; steep lines write one pixel per row.
void egagfx_draw_line()
{
    uint16_t wx = egagfx_cs16(WINDOW_X);
    uint16_t wy = egagfx_cs16(WINDOW_Y);
    uint16_t x1 = static_cast<uint16_t>(cpu.ax + wx);
    uint16_t y1 = static_cast<uint16_t>(cpu.bx + wy);
    uint16_t x2 = static_cast<uint16_t>(cpu.cx + wx);
    uint16_t y2 = static_cast<uint16_t>(cpu.dx + wy);
    if (egagfx_double_width()) {
        x1 = static_cast<uint16_t>(x1 * 2);
        x2 = static_cast<uint16_t>(x2 * 2);
    }
    // With the left end first, the loops only ever move right; the sign of the row step handles
    // lines going up. Both coordinates must swap together.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    egagfx_set_ds16(POINT_X_DS, x1);
    egagfx_set_ds16(POINT_Y_DS, y1);
    egagfx_set_ds16(LINE_X2_DS, x2);
    egagfx_set_ds16(LINE_Y2_DS, y2);
    if (x1 == x2 && y1 == y2) {
        put_pixel(x1, y1);
        return;
    }
    int dxl = x2 - x1;
    int dy = static_cast<int16_t>(static_cast<uint16_t>(y2 - y1));
    int dyl = dy < 0 ? -dy : dy;
    egagfx_set_ds16(LINE_DX_DS, static_cast<uint16_t>(dxl));
    egagfx_set_ds16(LINE_DY_DS, static_cast<uint16_t>(dyl));
    uint16_t row_bytes = egagfx_row_bytes();
    // The negated row length wraps in 16 bits, so adding it to the offset moves one row up.
    uint16_t step = dy < 0 ? static_cast<uint16_t>(-row_bytes) : row_bytes;
    uint16_t segment = egagfx_cs16(CURRENT_PAGE);
    uint16_t offset = static_cast<uint16_t>(egagfx_row_offset(y1) + (x1 >> 3));
    uint8_t bit = egagfx_ds8(static_cast<uint16_t>(PIXEL_BITS_DS + (x1 & 7)));
    auto write_mask = [&](uint8_t mask) {
        if (mask != 0) {
            egagfx_bit_mask(mask);
            egagfx_touch(segment, offset);
        }
    };
    if (dyl <= dxl) {
        // With dxl = 4 and dyl = 2 the error starts at -2 and reaches 0 at pixels 0, 2 and 4.
        // Pixel 0 therefore lies on the first row, 1 and 2 on the second, 3 and 4 on the third.
        int error = -((dxl + 1) >> 1);
        uint8_t mask = 0;
        for (int i = 0; i <= dxl; ++i) {
            mask = static_cast<uint8_t>(mask | bit);
            error += dyl;
            if (error >= 0) {
                // Collected pixels belong to the old row, so they must be written before offset
                // moves. The same holds at the byte boundary below.
                write_mask(mask);
                mask = 0;
                offset = static_cast<uint16_t>(offset + step);
                error -= dxl;
            }
            bit = static_cast<uint8_t>(bit >> 1);
            if (bit == 0) {
                write_mask(mask);
                mask = 0;
                offset = static_cast<uint16_t>(offset + 1);
                bit = 0x80;
            }
        }
        write_mask(mask);
    } else {
        // Here x moves when the error overflows: dyl = 4 and dxl = 1 put two pixels in the first
        // column and three in the second.
        int error = -((dyl + 1) >> 1);
        for (int i = 0; i <= dyl; ++i) {
            write_mask(bit);
            offset = static_cast<uint16_t>(offset + step);
            error += dxl;
            if (error >= 0) {
                error -= dyl;
                bit = static_cast<uint8_t>(bit >> 1);
                if (bit == 0) {
                    bit = 0x80;
                    offset = static_cast<uint16_t>(offset + 1);
                }
            }
        }
    }
}

// Fills rows AX to CX from two word tables at SS:BX, left ends first and right ends 440 bytes
// further on, both indexed by the row number itself. A negative first row ends the call.
void egagfx_fill_spans()
{
    int first = static_cast<int16_t>(cpu.ax);
    int last = static_cast<int16_t>(cpu.cx);
    uint16_t tables = cpu.bx;
    if (first < 0) {
        return;
    }
    egagfx_set_ds16(SPAN_TABLES_DS, tables);
    uint16_t segment = egagfx_cs16(CURRENT_PAGE);
    uint16_t xmax = egagfx_cs16(WINDOW_XMAX);
    bool wide = egagfx_double_width();
    auto masked = [&](uint16_t at, uint8_t mask) {
        egagfx_bit_mask(mask);
        egagfx_touch(segment, at);
    };
    for (int r = first; r <= last; ++r) {
        egagfx_set_ds16(SPAN_ROW_DS, static_cast<uint16_t>(2 * r));
        uint16_t left = pc_egagfx_mem_read16(cpu.ss, static_cast<uint16_t>(tables + 2 * r));
        uint16_t right = pc_egagfx_mem_read16(cpu.ss, static_cast<uint16_t>(tables + 440 + 2 * r));
        // Besides reversed spans, a one-pixel span lying on column 0 or on the window's last
        // column is skipped; one elsewhere is drawn. The comparison with xmax has to precede the
        // doubling.
        if (right < left || (right == left && (left == 0 || left == xmax))) {
            continue;
        }
        if (wide) {
            left = static_cast<uint16_t>(left * 2);
            // The right end takes both of its screen pixels: 5 to 7 becomes 10 to 15.
            right = static_cast<uint16_t>(right * 2 + 1);
        }
        uint16_t row = egagfx_row_offset(static_cast<uint16_t>(r));
        // Work goes in 16-pixel words, with the low mask byte for the left eight pixels. A span
        // from 20 to 70 has edge words 1 and 4, and words 2 and 3 are filled whole.
        uint16_t first_word = left >> 4;
        uint16_t last_word = right >> 4;
        uint16_t left_mask = egagfx_ds16(static_cast<uint16_t>(LEFT_MASKS_DS + 2 * (left & 15)));
        uint16_t right_mask = egagfx_ds16(static_cast<uint16_t>(RIGHT_MASKS_DS + 2 * (right & 15)));
        egagfx_set_ds16(SPAN_RIGHT_MASK_DS, right_mask);
        uint16_t at = static_cast<uint16_t>(row + 2 * first_word);
        if (first_word == last_word) {
            uint16_t mask = static_cast<uint16_t>(left_mask & right_mask);
            masked(at, static_cast<uint8_t>(mask));
            masked(static_cast<uint16_t>(at + 1), static_cast<uint8_t>(mask >> 8));
            continue;
        }
        masked(at, static_cast<uint8_t>(left_mask));
        masked(static_cast<uint16_t>(at + 1), static_cast<uint8_t>(left_mask >> 8));
        egagfx_bit_mask(0xFF);
        for (uint16_t w = static_cast<uint16_t>(first_word + 1); w < last_word; ++w) {
            uint16_t word_at = static_cast<uint16_t>(row + 2 * w);
            // With every bit open nothing is kept from the latches, so the read before the write
            // can be left out.
            egagfx_write(segment, word_at, 0xFF);
            egagfx_write(segment, static_cast<uint16_t>(word_at + 1), 0xFF);
        }
        at = static_cast<uint16_t>(row + 2 * last_word);
        masked(at, static_cast<uint8_t>(right_mask));
        masked(static_cast<uint16_t>(at + 1), static_cast<uint8_t>(right_mask >> 8));
    }
}

// Copies rows AX to CX from page SI to page DI through the latches. The right ends lie 400 bytes
// after the left ones here, not 440 as in egagfx_fill_spans.
void egagfx_copy_spans()
{
    int first = static_cast<int16_t>(cpu.ax);
    int last = static_cast<int16_t>(cpu.cx);
    uint16_t tables = cpu.bx;
    if (first < 0) {
        return;
    }
    uint16_t from = egagfx_page(cpu.si);
    uint16_t to = egagfx_page(cpu.di);
    int column_shift = egagfx_double_width() ? 2 : 3;
    egagfx_bit_mask(0x00);
    for (int r = first; r <= last; ++r) {
        uint16_t left = pc_egagfx_mem_read16(cpu.ss, static_cast<uint16_t>(tables + 2 * r));
        uint16_t right = pc_egagfx_mem_read16(cpu.ss, static_cast<uint16_t>(tables + 400 + 2 * r));
        // Ends are widened to whole bytes: 13 to 21 gives columns 1 to 2, so pixels 8 to 23 are
        // copied. In double width a byte holds four units, hence the shift of 2.
        uint16_t left_column = static_cast<uint16_t>(left >> column_shift);
        uint16_t right_column = static_cast<uint16_t>(right >> column_shift);
        if (right_column < left_column) {
            continue;
        }
        uint16_t row = egagfx_row_offset(static_cast<uint16_t>(r));
        for (uint32_t c = left_column; c <= right_column; ++c) {
            uint16_t at = static_cast<uint16_t>(row + c);
            egagfx_write(to, at, egagfx_read(from, at));
        }
    }
    egagfx_bit_mask(0xFF);
}

// Copies the given page onto the one being displayed, byte by byte in a scattered order, so the
// new picture appears gradually.
void egagfx_dissolve_page()
{
    pc_port_out(0x3D4, 0x0C);
    uint8_t high = pc_port_in(0x3D5);
    // The start address high byte counts 256-byte steps, which is 16 paragraphs each; shifting by
    // 4 turns it into a segment distance from page 0.
    uint16_t displayed = static_cast<uint16_t>((high << 4) + egagfx_page(0));
    uint16_t segment = egagfx_page(egagfx_arg(0));
    if (displayed == segment) {
        return;
    }
    egagfx_bit_mask(0x00);
    uint16_t x = 1;
    for (uint32_t copied = 0; copied < 0x4000;) {
        bool out = (x & 1) != 0;
        // A shift register supplies the order: 1 becomes 0x1B00, then 0x0D80, giving offsets
        // 0x1AFF and 0x0D7F. It never becomes 0, because only 1 shifts down to 0 and the XOR then
        // applies, so x - 1 cannot wrap.
        x = static_cast<uint16_t>(x >> 1);
        if (out) {
            x = static_cast<uint16_t>(x ^ 0x1B00);
        }
        if (x <= 0x4000) {
            uint16_t at = static_cast<uint16_t>(x - 1);
            egagfx_write(displayed, at, egagfx_read(segment, at));
            ++copied;
        }
    }
    egagfx_bit_mask(0xFF);
}
