// The planar driver's images and picture rows: PlanarImage building in the
// work buffer (from a page or from rows of one-byte pixels), the clipped
// and unclipped draws that merge an image's opaque pixels plane by plane,
// and the row store that turns a decoded picture row into planes.
#include "drivers/egagfx_internal.h"
#include "machine/pc/cpu.h"
#include "machine/pc/fatal.h"

namespace {

using namespace egagfx_var;

// Eight pixels as one byte per plane, the unit in which images are built, stored and drawn. An
// image is a width word and a height word, then one record per row: the count of stored groups,
// the count of empty groups skipped before them, and the groups. Building runs from begin through
// the added rows to end, with fetch_group supplying groups from memory or from a page. The draws
// walk the same records and merge the pixels into a page, while egagfx_put_row converts a row
// straight to the screen without making an image.
struct Group {
    uint8_t plane[4];
};

// Eight one-byte pixels to the group's plane bytes (colour bit k to plane
// k, pixel i to bit 7 - i); also the row store's conversion.
void pixel_into_group(Group& g, uint8_t colour, int pixel)
{
    // Bits are only ever added, so the group must start cleared. Colour 5 at pixel 2 sets 20h in
    // planes 0 and 2.
    uint8_t bit = static_cast<uint8_t>(0x80u >> pixel);
    for (int p = 0; p < 4; ++p) {
        if (colour & (1u << p)) {
            g.plane[p] = static_cast<uint8_t>(g.plane[p] | bit);
        }
    }
}

// The table has two bytes per source colour, one for each parity: source 5 with parity 1 reads
// byte 11. The index wraps at 256, so source 130 reads the same bytes as source 2. The low nibble
// of the answer is the left screen pixel, the high nibble the right one.
uint8_t dither_pair(uint8_t source, uint8_t parity)
{
    return egagfx_ds8(static_cast<uint16_t>(DITHER_DS + ((2u * source + parity) & 0xFFu)));
}

// The memory-row fetch: the group at DS:SI of a row of one-byte pixels,
// colour in the low 4 bits. In the double-width form each source pixel
// makes the two screen pixels of its dither pair, chosen by the row parity.
Group memory_row_fetch(bool wide)
{
    Group g{};
    if (!wide) {
        for (int i = 0; i < 8; ++i) {
            pixel_into_group(g, pc_egagfx_mem_read8(cpu.ds, static_cast<uint16_t>(cpu.si + i)), i);
        }
        cpu.si = static_cast<uint16_t>(cpu.si + 8);
    } else {
        uint8_t parity = egagfx_cs8(BUILD_PARITY);
        for (int i = 0; i < 4; ++i) {
            uint8_t pair =
                dither_pair(pc_egagfx_mem_read8(cpu.ds, static_cast<uint16_t>(cpu.si + i)), parity);
            pixel_into_group(g, pair & 0x0F, 2 * i);
            pixel_into_group(g, pair >> 4, 2 * i + 1);
        }
        // Four source pixels fill a group here, since each makes two screen pixels; SI therefore
        // moves by 4 and not 8.
        cpu.si = static_cast<uint16_t>(cpu.si + 4);
    }
    return g;
}

// The page row fetch: the 8 pixels from the source pixel on, plane by plane.
Group page_row_fetch()
{
    Group g{};
    uint8_t shift = egagfx_cs8(SHIFT) & 7;
    for (int p = 0; p < 4; ++p) {
        // Reads return one plane at a time, so the read map has to be selected before the two
        // bytes are fetched.
        egagfx_graphics(4, static_cast<uint8_t>(p));
        uint8_t low = egagfx_read(cpu.ds, cpu.si);
        uint8_t high = egagfx_read(cpu.ds, static_cast<uint16_t>(cpu.si + 1));
        uint16_t word = static_cast<uint16_t>(low | (high << 8));
        // After the rotation the low byte holds the end of the first screen byte followed by the
        // start of the second. With shift 3, bytes 1Fh and E0h give F8h | 07h = FFh.
        uint16_t rotated =
            shift == 0 ? word : static_cast<uint16_t>((word << shift) | (word >> (16 - shift)));
        g.plane[p] = static_cast<uint8_t>(rotated);
    }
    // One address covers eight pixels in all four planes, so the next group is one byte on.
    cpu.si = static_cast<uint16_t>(cpu.si + 1);
    return g;
}

// The near call through the stored routine offset; the last group of a row
// keeps only the bits inside the image's width. Answers the zero flag.
bool fetch_group(Group& g)
{
    uint16_t routine = egagfx_cs16(ROW_FETCH);
    switch (routine) {
    case EGAGFX_MEMORY_ROW_FETCH:
        g = memory_row_fetch(false);
        break;
    case EGAGFX_MEMORY_ROW_FETCH_DOUBLE:
        g = memory_row_fetch(true);
        break;
    case EGAGFX_PAGE_ROW_FETCH:
        g = page_row_fetch();
        break;
    default:
        pc_fatal_unknown_call(EGAGFX_CS, routine);
    }
    // GROUPS_LEFT counts down to 1 at the row's last group, where pixels beyond the image's width
    // would otherwise be stored as part of it.
    if (egagfx_cs16(GROUPS_LEFT) == 1) {
        uint8_t mask = egagfx_cs8(BUILD_RIGHT_MASK);
        for (uint8_t& b : g.plane) {
            b = static_cast<uint8_t>(b & mask);
        }
    }
    bool zero = (g.plane[0] | g.plane[1] | g.plane[2] | g.plane[3]) == 0;
    // The registers mirror the group: planes 0 and 1 in BL and BH, planes 2 and 3 in CL and CH.
    cpu.bx = static_cast<uint16_t>(g.plane[0] | (g.plane[1] << 8));
    cpu.cx = static_cast<uint16_t>(g.plane[2] | (g.plane[3] << 8));
    cpu.zf = zero ? 1 : 0;
    return zero;
}

// Amounts cut from the sides, in image pixels and rows; draw doubles left and right itself in the
// double-width mode, so callers pass them undoubled.
struct Clip {
    int top, left, bottom, right;
};

// Merges the image's rows into the window's page from (x, y) relative to
// the window origin, with the clip amounts taken off.
void draw(const GfxWindow& window, int16_t x, int16_t y, uint16_t image, Clip clip)
{
    uint16_t es = egagfx_page(window.page);
    int width = static_cast<int16_t>(pc_egagfx_mem_read16(image, 0));
    int height = static_cast<int16_t>(pc_egagfx_mem_read16(image, 2));
    int screen_x = x + static_cast<int16_t>(window.x0);
    int row = y + static_cast<int16_t>(window.y0) + clip.top;
    if (egagfx_double_width()) {
        screen_x *= 2;
        width *= 2;
        clip.left *= 2;
        clip.right *= 2;
    }
    // Holds for negative positions too: at screen_x -3 the shift is 5 and the byte -1, and -8 + 5
    // is -3 again.
    int shift = screen_x & 7;
    int first = screen_x + clip.left;
    int last = screen_x + width - 1 - clip.right;
    // The masks open the visible pixels of the first and last screen bytes. For pixels 10 to 20
    // they are 3Fh and F8h, and count is 2.
    uint8_t left_mask = static_cast<uint8_t>(0xFFu >> (first & 7));
    uint8_t right_mask = static_cast<uint8_t>(0xFFu << (7 - (last & 7)));
    int first_byte = first >> 3;
    int count = (last >> 3) - first_byte + 1;
    egagfx_set_cs8(DRAW_LEFT_MASK, left_mask);
    egagfx_set_cs8(DRAW_RIGHT_MASK, right_mask);
    egagfx_set_cs8(SHIFT, static_cast<uint8_t>(shift));
    egagfx_set_cs8(GROUPS_PER_ROW, static_cast<uint8_t>(count));
    // Leaves before a port is touched, though the masks, shift and count above have already been
    // stored.
    int visible = height - clip.top - clip.bottom;
    if (visible <= 0) {
        return;
    }
    uint16_t record = 4;
    // Records vary in length, so clipped rows must be walked one by one: a row with 3 stored
    // groups takes 4 + 12 = 16 bytes.
    for (int i = 0; i < clip.top; ++i) {
        record = static_cast<uint16_t>(record + 4 + 4 * pc_egagfx_mem_read16(image, record));
    }
    // The row counter is a byte.
    int rows = visible & 0xFF;
    // A byte counter that starts at 0 runs 256 times, so 256 visible rows are all drawn.
    if (rows == 0) {
        rows = 256;
    }
    int base_byte = screen_x >> 3; // the screen byte of image group 0
    uint8_t plane_bits[4];
    for (int p = 0; p < 4; ++p) {
        plane_bits[p] = egagfx_plane_bit(p);
    }
    for (int r = 0; r < rows; ++r) {
        int stored = pc_egagfx_mem_read16(image, record);
        int skip = pc_egagfx_mem_read16(image, static_cast<uint16_t>(record + 2));
        uint16_t groups = static_cast<uint16_t>(record + 4);
        // Gives byte p of group g, or 0 where the record stores nothing. With skip 2 and 3 stored
        // groups, groups 2 to 4 come from the image while 1 and 5 read as empty.
        auto group_byte = [&](int g, int p) -> uint8_t {
            int k = g - skip;
            if (k < 0 || k >= stored) {
                return 0;
            }
            return pc_egagfx_mem_read8(image, static_cast<uint16_t>(groups + 4 * k + p));
        };
        uint16_t row_start = egagfx_row_offset(static_cast<uint16_t>(row + r));
        for (int b = 0; b < count; ++b) {
            int screen_byte = first_byte + b;
            int j = screen_byte - base_byte;
            uint8_t planes[4];
            uint8_t mask = 0;
            for (int p = 0; p < 4; ++p) {
                // A screen byte joins two neighbouring groups when the image is not byte-aligned.
                // With shift 3 it takes the top five bits of group j, moved right, and the low
                // three bits of group j - 1 as its leftmost pixels.
                uint32_t bits = group_byte(j, p) >> shift;
                if (shift != 0) {
                    bits |= static_cast<uint32_t>(group_byte(j - 1, p)) << (8 - shift);
                }
                planes[p] = static_cast<uint8_t>(bits);
                // A pixel is opaque if it has a bit in at least one plane, so colour 0 is
                // transparent and leaves the screen as it was.
                mask = static_cast<uint8_t>(mask | planes[p]);
            }
            // Both edge masks apply when the visible part lies within a single byte.
            if (b == 0) {
                mask = static_cast<uint8_t>(mask & left_mask);
            }
            if (b == count - 1) {
                mask = static_cast<uint8_t>(mask & right_mask);
            }
            if (mask == 0) {
                continue;
            }
            uint16_t offset = static_cast<uint16_t>(row_start + screen_byte);
            egagfx_bit_mask(mask);
            // The value is dropped; the read is there to load the latches, from which the bits
            // closed by the bit mask are written back. It must come before the writes, or old
            // latch contents would land in those pixels.
            egagfx_read(es, offset);
            for (int p = 0; p < 4; ++p) {
                // The planes need different bytes, so they are written one by one. Planes whose
                // byte is 0 are written too, to clear the old colour under opaque pixels.
                egagfx_map_mask(plane_bits[p]);
                egagfx_write(es, offset, planes[p]);
            }
        }
        record = static_cast<uint16_t>(groups + 4 * stored);
    }
    egagfx_set_cs8(ROWS, 0);
    // Later drawing expects all bits and all planes open, so both registers are put back.
    egagfx_bit_mask(0xFF);
    egagfx_map_mask(0x0F);
}

} // namespace

// Building images.

void egagfx_image_begin_with(uint16_t width, uint16_t height)
{
    work_begin(EGAGFX_WORK_BUFFER, width, height);
    uint16_t pixels = width;
    if (egagfx_double_width()) {
        egagfx_set_cs16(ROW_FETCH, EGAGFX_MEMORY_ROW_FETCH_DOUBLE);
        pixels = static_cast<uint16_t>(width * 2);
    } else {
        egagfx_set_cs16(ROW_FETCH, EGAGFX_MEMORY_ROW_FETCH);
    }
    // egagfx_image_add_row_from flips the parity before it fetches, so the first row is built with
    // parity 0.
    egagfx_set_cs8(BUILD_PARITY, 1);
    // Rounds up to whole groups: 10 pixels take 2.
    egagfx_set_cs16(GROUPS_PER_ROW, static_cast<uint16_t>((pixels + 7u) >> 3));
    // 80h shifted right arithmetically: the leftmost pixels of the last group.
    int8_t mask = static_cast<int8_t>(0x80);
    // With 10 pixels the shift is 1 and the mask C0h, two pixels; with 16 it is 7 and the mask
    // FFh, a full group.
    mask = static_cast<int8_t>(mask >> ((pixels - 1u) & 7u));
    egagfx_set_cs8(BUILD_RIGHT_MASK, static_cast<uint8_t>(mask));
    egagfx_set_cs16(ROWS, height);
}

void egagfx_image_begin()
{
    egagfx_image_begin_with(egagfx_arg(0), egagfx_arg(1));
}

// Appends one row record at WORK_OFFSET and answers 1, or answers 0 if it might not fit. SI is
// left changed, so callers that need it must save it.
uint16_t egagfx_image_add_row_from(uint16_t row)
{
    egagfx_set_cs16(BUILD_LEADING, 0);
    egagfx_set_cs16(BUILD_TRAILING, 0);
    egagfx_set_cs16(BUILD_STORED, 0);
    egagfx_set_cs8(BUILD_PARITY, static_cast<uint8_t>(egagfx_cs8(BUILD_PARITY) ^ 1));
    uint16_t current = egagfx_cs16(WORK_SEGMENT);
    uint16_t offset = egagfx_cs16(WORK_OFFSET);
    uint16_t groups = egagfx_cs16(GROUPS_PER_ROW);
    // Reckons with the worst case, all groups stored: 40 groups need 164 bytes, even if the row
    // turns out empty. The sum is 32-bit and cannot wrap past the limit.
    uint32_t needed = offset + 4u + 4u * groups;
    if (needed > egagfx_cs16(WORK_LIMIT)) {
        // Takes the missing row off the height in the image's header, so that a draw does not look
        // for a record that was never written.
        pc_egagfx_mem_write16(current, 2, static_cast<uint16_t>(pc_egagfx_mem_read16(current, 2) - 1));
        return 0;
    }
    // The record's two counts are known only after the row has been scanned, so their four bytes
    // are left open here and filled in at the end.
    uint16_t header = offset;
    offset = static_cast<uint16_t>(offset + 4);
    uint16_t leading = 0;
    uint16_t trailing = 0;
    uint16_t stored = 0;
    cpu.si = row;
    for (uint16_t left = groups; left > 0; --left) {
        egagfx_set_cs16(GROUPS_LEFT, left);
        Group g{};
        bool zero = fetch_group(g);
        // Empty groups before the first stored one are only counted. Once something is stored,
        // later empty groups are written as well, because a record has no way to express a gap.
        if (zero && stored == 0) {
            ++leading;
            continue;
        }
        for (int p = 0; p < 4; ++p) {
            pc_egagfx_mem_write8(current, static_cast<uint16_t>(offset + p), g.plane[p]);
        }
        offset = static_cast<uint16_t>(offset + 4);
        ++stored;
        trailing = zero ? static_cast<uint16_t>(trailing + 1) : 0;
    }
    egagfx_set_cs16(GROUPS_LEFT, 0);
    // Takes back the empty groups at the end of the row. For empty, empty, A, empty, B, empty,
    // leading is 2 and stored falls from 4 to 3; a wholly empty row leaves just its four-byte
    // header.
    offset = static_cast<uint16_t>(offset - 4 * trailing);
    stored = static_cast<uint16_t>(stored - trailing);
    pc_egagfx_mem_write16(current, header, stored);
    pc_egagfx_mem_write16(current, static_cast<uint16_t>(header + 2), leading);
    egagfx_set_cs16(WORK_OFFSET, offset);
    egagfx_set_cs16(BUILD_LEADING, leading);
    egagfx_set_cs16(BUILD_TRAILING, trailing);
    egagfx_set_cs16(BUILD_STORED, stored);
    return 1;
}

void egagfx_image_add_row()
{
    uint16_t saved_si = cpu.si;
    cpu.ax = egagfx_image_add_row_from(egagfx_arg(0));
    cpu.si = saved_si;
}

void egagfx_image_end()
{
    cpu.ax = work_end(EGAGFX_WORK_BUFFER);
}

void egagfx_grab_image()
{
    uint16_t page = egagfx_arg(0);
    uint16_t x = egagfx_arg(1);
    uint16_t y = egagfx_arg(2);
    uint16_t width = egagfx_arg(3);
    uint16_t height = egagfx_arg(4);
    uint16_t saved_ds = cpu.ds;
    uint16_t saved_si = cpu.si;
    // The page row fetch reads through DS, so DS points at the page during the build and is
    // restored afterwards.
    cpu.ds = egagfx_page(page);
    if (egagfx_double_width()) {
        x = static_cast<uint16_t>(x * 2);
    }
    // The byte that holds pixel x; the rest of x becomes the shift. For x = 19 that is byte 2 and
    // shift 3.
    uint16_t si = static_cast<uint16_t>(egagfx_row_offset(y) + (x >> 3));
    egagfx_set_cs8(SHIFT, static_cast<uint8_t>(x & 7));
    egagfx_image_begin_with(width, height);
    // Must follow egagfx_image_begin_with, which stores a memory fetch routine here.
    egagfx_set_cs16(ROW_FETCH, EGAGFX_PAGE_ROW_FETCH);
    uint16_t rows = egagfx_cs16(ROWS);
    if (rows != 0 && egagfx_cs16(GROUPS_PER_ROW) != 0) {
        for (uint16_t r = 0; r < rows; ++r) {
            // The answer can be ignored: rows of equal group count need equal room, so after one
            // fails the rest fail too, and the height ends up as the number of rows stored.
            egagfx_image_add_row_from(si);
            si = static_cast<uint16_t>(si + egagfx_row_bytes());
        }
    }
    cpu.ax = work_end(EGAGFX_WORK_BUFFER);
    cpu.ds = saved_ds;
    cpu.si = saved_si;
}

// Drawing images.

void egagfx_draw_image_clipped()
{
    GfxWindow window = egagfx_read_window(egagfx_arg(0));
    int x = static_cast<int16_t>(egagfx_arg(1));
    int y = static_cast<int16_t>(egagfx_arg(2));
    uint16_t image = egagfx_arg(3);
    // Clears the clip amounts and the drawn rectangle before the early returns, so that an image
    // wholly outside the window reports an empty rectangle at DX:AX.
    for (uint16_t o = CLIP_TOP; o <= CLIP_RIGHT; o = static_cast<uint16_t>(o + 2)) {
        egagfx_set_cs16(o, 0);
    }
    for (int i = 0; i < 4; ++i) {
        egagfx_set_cs16(static_cast<uint16_t>(DRAWN_RECT + 2 * i), 0);
    }
    cpu.dx = EGAGFX_CS;
    cpu.ax = DRAWN_RECT;
    int w = static_cast<int16_t>(pc_egagfx_mem_read16(image, 0));
    int h = static_cast<int16_t>(pc_egagfx_mem_read16(image, 2));
    int ymax = static_cast<int16_t>(window.ymax);
    int xmax = static_cast<int16_t>(window.xmax);
    Clip clip{};
    if (y < 0) {
        // The image ends above the window's top row; with y = -8, a height of 8 shows nothing and
        // a height of 9 shows one row.
        if (-y >= h) {
            return;
        }
        clip.top = -y;
    }
    if (ymax < 0 || y > ymax) {
        return;
    }
    // ymax is the last visible row, not a height: y = 190 with 20 rows and ymax 199 cuts 10.
    clip.bottom = y + h - 1 - ymax > 0 ? y + h - 1 - ymax : 0;
    if (x < 0) {
        if (-x >= w) {
            return;
        }
        clip.left = -x;
    }
    if (xmax < 0 || x > xmax) {
        return;
    }
    clip.right = x + w - 1 - xmax > 0 ? x + w - 1 - xmax : 0;
    egagfx_set_cs16(CLIP_TOP, static_cast<uint16_t>(clip.top));
    egagfx_set_cs16(CLIP_LEFT, static_cast<uint16_t>(clip.left));
    egagfx_set_cs16(CLIP_BOTTOM, static_cast<uint16_t>(clip.bottom));
    egagfx_set_cs16(CLIP_RIGHT, static_cast<uint16_t>(clip.right));
    // The rectangle is x, y, width and height of the visible part, relative to the window's origin
    // and not doubled in the double-width mode.
    egagfx_set_cs16(DRAWN_RECT, static_cast<uint16_t>(x + clip.left));
    egagfx_set_cs16(DRAWN_RECT + 2, static_cast<uint16_t>(y + clip.top));
    egagfx_set_cs16(DRAWN_RECT + 4, static_cast<uint16_t>(w - clip.left - clip.right));
    egagfx_set_cs16(DRAWN_RECT + 6, static_cast<uint16_t>(h - clip.top - clip.bottom));
    draw(window, static_cast<int16_t>(x), static_cast<int16_t>(y), image, clip);
    cpu.dx = EGAGFX_CS;
    cpu.ax = DRAWN_RECT;
}

void egagfx_draw_image()
{
    // Draws without clipping and leaves the clip variables and drawn rectangle alone, so the
    // caller must know that the image fits.
    GfxWindow window = egagfx_read_window(egagfx_arg(0));
    draw(window, static_cast<int16_t>(egagfx_arg(1)), static_cast<int16_t>(egagfx_arg(2)), egagfx_arg(3),
         Clip{});
}

// Picture rows.

void egagfx_put_row()
{
    uint16_t buffer = egagfx_arg(0);
    uint16_t destination = egagfx_arg(1);
    uint16_t y = egagfx_arg(2);
    // A high byte of 0 marks a page number to look up; otherwise the argument is the segment
    // itself.
    uint16_t segment = (destination >> 8) == 0 ? egagfx_page(destination) : destination;
    uint16_t row = egagfx_row_offset(y);
    uint16_t row_bytes = egagfx_row_bytes();
    bool wide = egagfx_double_width();
    // Even rows take parity 1 and odd rows 0, so neighbouring rows use different halves of the
    // dither table.
    uint8_t parity = (y & 1) == 0 ? 1 : 0;
    if (wide) {
        egagfx_set_ds8(ROW_PARITY_DS, parity);
    }
    uint16_t groups = wide ? 80 : 40;
    for (uint16_t g = 0; g < groups; ++g) {
        Group group{};
        if (!wide) {
            for (int i = 0; i < 8; ++i) {
                uint8_t colour = pc_egagfx_mem_read8(cpu.ds, static_cast<uint16_t>(buffer + 8 * g + i));
                pixel_into_group(group, colour & 0x0F, i);
            }
        } else {
            for (int i = 0; i < 4; ++i) {
                uint8_t source = pc_egagfx_mem_read8(cpu.ds, static_cast<uint16_t>(buffer + 4 * g + i));
                uint8_t pair = dither_pair(source, parity);
                pixel_into_group(group, pair & 0x0F, 2 * i);
                pixel_into_group(group, pair >> 4, 2 * i + 1);
            }
        }
        for (int p = 0; p < 4; ++p) {
            // The planes lie one after another, row_bytes apart. At 80 bytes they fill 320, ending
            // exactly where DITHER_DS begins.
            egagfx_set_ds8(static_cast<uint16_t>(ROW_BUFFER_DS + p * row_bytes + g), group.plane[p]);
        }
    }
    // Converting the whole row first lets the map mask change once per plane and not for each
    // byte. The bytes replace the screen's, so colour 0 is drawn here, unlike in an image.
    for (int p = 0; p < 4; ++p) {
        egagfx_map_mask(egagfx_plane_bit(p));
        for (uint16_t i = 0; i < row_bytes; ++i) {
            egagfx_write(segment, static_cast<uint16_t>(row + i),
                         egagfx_ds8(static_cast<uint16_t>(ROW_BUFFER_DS + p * row_bytes + i)));
        }
    }
    egagfx_map_mask(0x0F);
}
