// Drawing GfxImage images (plain and clipped to the window), picture rows
// onto pages, rectangle copies and whole-page copies to the display.
#include <cstring>

#include "drivers/gfx_internal.h"
#include "machine/pc/cpu.h"

namespace {

// Makes a difference that wrapped below 0 testable as negative: 0xFFFE becomes -2.
int16_t s16(uint16_t value)
{
    return static_cast<int16_t>(value);
}

// The routine both draw entries share; the clip amounts are set before.
void draw_image(const GfxWindow& window, uint16_t x, uint16_t y, uint16_t image)
{
    uint16_t segment = gfx_page_segment(window.page);
    x = static_cast<uint16_t>(x + window.x0);
    y = static_cast<uint16_t>(y + window.y0);
    uint16_t clip_top = gfx_cs16(gfx_var::CLIP_TOP);
    uint16_t clip_left = gfx_cs16(gfx_var::CLIP_LEFT);
    // The page offset of image column 0 in the first visible row. It may lie left of the window:
    // with x = -3 and clip_left = 3, adding column 3 below lands on the window's left edge.
    uint16_t row = static_cast<uint16_t>(gfx_row_offset(static_cast<uint16_t>(y + clip_top)) + x);
    // Only the right clip is taken off, so this is an end column counted from image column 0, not
    // the number of visible columns. Width 40 with 5 cut on the right gives 35, whatever the left
    // clip is.
    uint16_t row_bytes = static_cast<uint16_t>(pc_read16(image, 0) - gfx_cs16(gfx_var::CLIP_RIGHT));
    gfx_set_cs16(gfx_var::ROW_BYTES, row_bytes);
    if (s16(row_bytes) <= 0) {
        return;
    }
    uint16_t rows = static_cast<uint16_t>(pc_read16(image, 2) - clip_top - gfx_cs16(gfx_var::CLIP_BOTTOM));
    gfx_set_cs16(gfx_var::ROWS_LEFT, rows);
    if (s16(rows) <= 0) {
        return;
    }
    // Row records follow the width and height words. Each has a byte count, a number of leading
    // columns to skip, and then its pixels. Records differ in length, so the rows clipped at the
    // top must be walked one by one.
    uint16_t record = 4;
    for (uint16_t i = 0; i < clip_top; ++i) {
        record = static_cast<uint16_t>(record + 4 + pc_read16(image, record));
    }
    GfxSegment page(segment);
    for (; rows != 0; --rows) {
        uint16_t n = pc_read16(image, record);
        uint16_t skip = pc_read16(image, static_cast<uint16_t>(record + 2));
        uint16_t next = static_cast<uint16_t>(record + 4 + n);
        if (n != 0) {
            uint16_t read = static_cast<uint16_t>(record + 4);
            // c0 is the first column drawn. With skip 2 and clip_left 5, drawing starts at column
            // 5 and read passes over 3 stored pixels. With skip 8 it starts at column 8 and passes
            // over none.
            uint16_t c0 = skip;
            if (skip <= clip_left) {
                c0 = clip_left;
                read = static_cast<uint16_t>(read + (clip_left - skip));
            }
            // Added in 32 bits so that a large skip cannot wrap to a small end. When the stored
            // pixels end left of the clip, c1 is not above c0 and the row draws nothing.
            uint32_t end = static_cast<uint32_t>(skip) + n;
            uint16_t c1 = end < row_bytes ? static_cast<uint16_t>(end) : row_bytes;
            for (uint16_t c = c0; c < c1; ++c) {
                uint8_t value = pc_read8(image, read);
                read = static_cast<uint16_t>(read + 1);
                // Colour 0 is transparent and leaves the page's pixel as it was.
                if (value != 0) {
                    page.set(static_cast<uint16_t>(row + c), value);
                }
            }
        }
        record = next;
        row = static_cast<uint16_t>(row + 320);
        gfx_set_cs16(gfx_var::ROWS_LEFT, static_cast<uint16_t>(rows - 1));
    }
}

// The clip words live in driver memory and outlast a call, so both draw entries clear them before
// they draw.
void clear_clip()
{
    gfx_set_cs16(gfx_var::CLIP_TOP, 0);
    gfx_set_cs16(gfx_var::CLIP_LEFT, 0);
    gfx_set_cs16(gfx_var::CLIP_BOTTOM, 0);
    gfx_set_cs16(gfx_var::CLIP_RIGHT, 0);
}

// One axis of the clip: the amounts cut before and after, false when
// nothing of the image is visible.
bool clip_axis(int16_t position, uint16_t size, uint16_t limit, uint16_t* before, uint16_t* after)
{
    *before = 0;
    *after = 0;
    if (position < 0) {
        // Position -3 cuts 3 pixels in front. An image of size 3 or less then has nothing left to
        // show.
        uint16_t cut = static_cast<uint16_t>(-position);
        if (cut >= size) {
            return false;
        }
        *before = cut;
    }
    // The limit is the last visible coordinate, so an image starting exactly on it still shows one
    // pixel.
    if (s16(limit) < 0 || position > s16(limit)) {
        return false;
    }
    // Position 310 and size 20 give last = 329. Against a limit of 319, 10 pixels are cut after.
    int32_t last = static_cast<int32_t>(position) + size - 1;
    if (last > s16(limit)) {
        *after = static_cast<uint16_t>(last - s16(limit));
    }
    return true;
}

void copy_page(uint16_t from, uint16_t to)
{
    GfxSegment source(from), target(to);
    // The block copy needs a direct view of both segments. If either lacks one, every byte goes
    // through get and set.
    if (source.base != nullptr && target.base != nullptr) {
        std::memmove(target.base, source.base, GFX_PAGE_BYTES);
        return;
    }
    for (uint32_t i = 0; i < GFX_PAGE_BYTES; ++i) {
        target.set(static_cast<uint16_t>(i), source.get(static_cast<uint16_t>(i)));
    }
}

} // namespace

// Of the window, only the page and origin count here. xmax and ymax do not limit the drawing, so
// the caller must keep the image on the page.
void gfx_draw_image()
{
    clear_clip();
    draw_image(gfx_read_window(gfx_arg(0)), gfx_arg(1), gfx_arg(2), gfx_arg(3));
}

// Answers in DX:AX the address of four words: x, y, width and height of the visible part, relative
// to the window's origin. All four are 0 when nothing is visible.
void gfx_draw_image_clipped()
{
    GfxWindow window = gfx_read_window(gfx_arg(0));
    int16_t x = s16(gfx_arg(1)), y = s16(gfx_arg(2));
    uint16_t image = gfx_arg(3);
    clear_clip();
    for (int i = 0; i < 4; ++i) {
        gfx_set_cs16(static_cast<uint16_t>(gfx_var::DRAWN_RECT + 2 * i), 0);
    }
    // Set before the clip tests because an invisible image returns early and must still answer
    // with the address.
    cpu.dx = GFX_CS;
    cpu.ax = gfx_var::DRAWN_RECT;
    uint16_t width = pc_read16(image, 0), height = pc_read16(image, 2);
    uint16_t top, bottom, left, right;
    // If the vertical test fails, the horizontal one is not run and left and right stay unset.
    // That is why no clip word is stored until both have passed.
    if (!clip_axis(y, height, window.ymax, &top, &bottom) ||
        !clip_axis(x, width, window.xmax, &left, &right)) {
        return;
    }
    gfx_set_cs16(gfx_var::CLIP_TOP, top);
    gfx_set_cs16(gfx_var::CLIP_BOTTOM, bottom);
    gfx_set_cs16(gfx_var::CLIP_LEFT, left);
    gfx_set_cs16(gfx_var::CLIP_RIGHT, right);
    gfx_set_cs16(gfx_var::DRAWN_RECT, static_cast<uint16_t>(x + left));
    gfx_set_cs16(gfx_var::DRAWN_RECT + 2, static_cast<uint16_t>(y + top));
    gfx_set_cs16(gfx_var::DRAWN_RECT + 4, static_cast<uint16_t>(width - left - right));
    gfx_set_cs16(gfx_var::DRAWN_RECT + 6, static_cast<uint16_t>(height - top - bottom));
    draw_image(window, static_cast<uint16_t>(x), static_cast<uint16_t>(y), image);
    cpu.dx = GFX_CS;
    cpu.ax = gfx_var::DRAWN_RECT;
}

void gfx_put_row()
{
    uint16_t buffer = gfx_arg(0), target = gfx_arg(1), y = gfx_arg(2), count = gfx_arg(3);
    // A target with a nonzero high byte is itself a segment; anything smaller is a page number.
    // 0xA000 is used as it stands, while 3 is looked up in the page table.
    uint16_t segment = (target & 0xFF00) != 0 ? target : gfx_page_segment(target);
    uint16_t out = gfx_row_offset(y);
    // The count is rounded down to whole words: 7 copies 6 pixels.
    uint16_t bytes = static_cast<uint16_t>(count & 0xFFFE);
    GfxSegment page(segment);
    for (uint16_t i = 0; i < bytes; ++i) {
        page.set(static_cast<uint16_t>(out + i), pc_read8(cpu.ds, static_cast<uint16_t>(buffer + i)));
    }
}

// The windows supply only their pages and origins. Neither clips the copy, so the rectangle must
// fit both pages.
void gfx_copy_rect()
{
    GfxWindow source = gfx_read_window(gfx_arg(0));
    uint16_t sx = gfx_arg(1), sy = gfx_arg(2), width = gfx_arg(3), height = gfx_arg(4);
    GfxWindow target = gfx_read_window(gfx_arg(5));
    uint16_t dx = gfx_arg(6), dy = gfx_arg(7);
    if (width == 0 || height == 0) {
        return;
    }
    GfxSegment from(gfx_page_segment(source.page));
    GfxSegment to(gfx_page_segment(target.page));
    uint16_t in =
        static_cast<uint16_t>(gfx_row_offset(static_cast<uint16_t>(sy + source.y0)) + sx + source.x0);
    uint16_t out =
        static_cast<uint16_t>(gfx_row_offset(static_cast<uint16_t>(dy + target.y0)) + dx + target.x0);
    // Pixels go top to bottom and left to right. Within one page, this order suits moving an area
    // up or left, where each pixel is read before it is overwritten.
    for (uint16_t r = 0; r < height; ++r) {
        for (uint16_t c = 0; c < width; ++c) {
            to.set(static_cast<uint16_t>(out + c), from.get(static_cast<uint16_t>(in + c)));
        }
        in = static_cast<uint16_t>(in + 320);
        out = static_cast<uint16_t>(out + 320);
    }
}

void gfx_show_page()
{
    uint16_t page = gfx_arg(0);
    // Page 0 is the target of the copy, so there is nothing to do for it.
    if (page == 0) {
        return;
    }
    copy_page(gfx_page_segment(page), gfx_page_segment(0));
}

void gfx_swap_page()
{
    uint16_t page = gfx_arg(0);
    if (page == 0) {
        return;
    }
    // The exchange goes byte by byte with one byte held aside, so it needs no spare page.
    GfxSegment a(gfx_page_segment(page));
    GfxSegment b(gfx_page_segment(0));
    for (uint32_t i = 0; i < GFX_PAGE_BYTES; ++i) {
        uint16_t at = static_cast<uint16_t>(i);
        uint8_t kept = a.get(at);
        a.set(at, b.get(at));
        b.set(at, kept);
    }
}
