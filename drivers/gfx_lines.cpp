// Points, lines, span fills and copies, and the recolouring of a rectangle.
#include <utility>

#include "drivers/gfx_internal.h"
#include "machine/pc/cpu.h"

namespace {

// Reads driver memory on each call, so the drawing loops fetch it once beforehand.
uint8_t colour()
{
    return gfx_cs8(gfx_var::DRAW_COLOUR);
}

// The spans of rows first..last (the first always), with the edge tables
// at table (left) and table + right_table (right) in segment tables. A last
// row the tables cannot hold (negative, or past the right_table / 2 rows)
// draws nothing: its doubled compare would run through the whole segment.
// Nor does one past the page: the row table ends at row 199, and the words
// behind it are the page table.
template <typename Span>
void for_each_span(uint16_t first, uint16_t last, uint16_t tables_segment, uint16_t table,
                   uint16_t right_table, Span span)
{
    constexpr uint16_t PAGE_ROWS = 200;
    // right_table is a distance in bytes between tables of words: 400 leaves room for 200 rows and
    // 440 for 220, where the page limit is the tighter one.
    if ((first & 0x8000) != 0 || last >= right_table / 2 || last >= PAGE_ROWS || first >= PAGE_ROWS) {
        return;
    }
    uint16_t r = first;
    // The test comes after the row, so first = 10 with last = 5 still handles row 10 and then
    // stops.
    do {
        uint16_t left = pc_read16(tables_segment, static_cast<uint16_t>(table + 2 * r));
        uint16_t right = pc_read16(tables_segment, static_cast<uint16_t>(table + right_table + 2 * r));
        span(r, left, right);
        r = static_cast<uint16_t>(r + 1);
    } while (static_cast<uint16_t>(2 * r) <= static_cast<uint16_t>(2 * last));
}

} // namespace

void gfx_set_colour()
{
    // The colour arrives in AH, not AL, and stays set for later points, lines and span fills.
    gfx_set_cs8(gfx_var::DRAW_COLOUR, pc_hi(cpu.ax));
}

void gfx_plot()
{
    // AX and BX are relative to the window's origin. The sums are not checked against the window,
    // so the caller must keep the point on the page.
    uint16_t x = static_cast<uint16_t>(cpu.ax + gfx_cs16(gfx_var::WINDOW_X));
    uint16_t y = static_cast<uint16_t>(cpu.bx + gfx_cs16(gfx_var::WINDOW_Y));
    gfx_set_ds16(gfx_var::LINE_X1_DS, x);
    gfx_set_ds16(gfx_var::LINE_Y1_DS, y);
    uint16_t offset = static_cast<uint16_t>(gfx_row_offset(y) + x);
    GfxSegment(gfx_cs16(gfx_var::CURRENT_PAGE_SEGMENT)).set(offset, colour());
    // These registers are results for the caller: the colour in AL, the page row in BX and the
    // offset just after the pixel in DI.
    pc_set_lo(cpu.ax, colour());
    cpu.bx = y;
    cpu.di = static_cast<uint16_t>(offset + 1);
}

void gfx_draw_line()
{
    uint16_t x1 = static_cast<uint16_t>(cpu.ax + gfx_cs16(gfx_var::WINDOW_X));
    uint16_t y1 = static_cast<uint16_t>(cpu.bx + gfx_cs16(gfx_var::WINDOW_Y));
    uint16_t x2 = static_cast<uint16_t>(cpu.cx + gfx_cs16(gfx_var::WINDOW_X));
    uint16_t y2 = static_cast<uint16_t>(cpu.dx + gfx_cs16(gfx_var::WINDOW_Y));
    // With the ends ordered by x, the column step is always +1 and only the row step needs a sign.
    // Both coordinates must be swapped together.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    gfx_set_ds16(gfx_var::LINE_X1_DS, x1);
    gfx_set_ds16(gfx_var::LINE_Y1_DS, y1);
    gfx_set_ds16(gfx_var::LINE_X2_DS, x2);
    gfx_set_ds16(gfx_var::LINE_Y2_DS, y2);
    GfxSegment page(gfx_cs16(gfx_var::CURRENT_PAGE_SEGMENT));
    uint16_t p = static_cast<uint16_t>(gfx_row_offset(y1) + x1);
    // A single point returns before the major and minor lengths are stored, so those two words
    // keep their earlier values.
    if (x1 == x2 && y1 == y2) {
        page.set(p, colour());
        return;
    }
    uint16_t dx = static_cast<uint16_t>(x2 - x1);
    uint16_t dy = static_cast<uint16_t>(y2 - y1);
    uint16_t row_step = 320;
    // Bit 15 marks a line going up. The row step is then 0xFEC0, and adding it wraps the 16-bit
    // offset back by one row.
    if ((dy & 0x8000) != 0) {
        dy = static_cast<uint16_t>(-dy);
        row_step = static_cast<uint16_t>(-320);
    }
    uint16_t major_step = 1, minor_step = row_step;
    uint16_t major = dx, minor = dy;
    // The major axis is the longer one and advances on each pixel. On a tie it stays horizontal.
    if (dx < dy) {
        major = dy;
        minor = dx;
        major_step = row_step;
        minor_step = 1;
    }
    gfx_set_ds16(gfx_var::LINE_MAJOR_DS, major);
    gfx_set_ds16(gfx_var::LINE_MINOR_DS, minor);
    // Starts at minus half the major length, rounded up. For major 5 and minor 2 it starts at -3
    // and goes to -1, then 1, which triggers a minor step and leaves -4. Then come -2 and 0, which
    // trigger the second step, so the six pixels climb two rows.
    uint16_t error = static_cast<uint16_t>(-static_cast<uint16_t>((static_cast<uint32_t>(major) + 1) / 2));
    uint8_t c = colour();
    // Runs major + 1 times so that both end points are drawn.
    for (uint32_t i = 0; i <= major; ++i) {
        page.set(p, c);
        p = static_cast<uint16_t>(p + major_step);
        error = static_cast<uint16_t>(error + minor);
        if ((error & 0x8000) == 0) {
            error = static_cast<uint16_t>(error - major);
            p = static_cast<uint16_t>(p + minor_step);
        }
    }
}

void gfx_fill_spans()
{
    GfxSegment page(gfx_cs16(gfx_var::CURRENT_PAGE_SEGMENT));
    uint16_t xmax = gfx_cs16(gfx_var::WINDOW_XMAX);
    uint8_t c = colour();
    // AX and CX hold the first and last row, and DS:BX the left edges, with the right edges 440
    // bytes further on. Edges are page columns: no window origin is added.
    for_each_span(cpu.ax, cpu.cx, cpu.ds, cpu.bx, 440, [&](uint16_t r, uint16_t left, uint16_t right) {
        // Drops rows whose edges cross, and one-pixel spans lying on column 0 or on xmax. A
        // one-pixel span anywhere between is drawn.
        if (right < left || (right == left && (left == 0 || left == xmax))) {
            return;
        }
        uint16_t out = static_cast<uint16_t>(gfx_row_offset(r) + left);
        for (uint32_t i = 0; i <= static_cast<uint32_t>(right - left); ++i) {
            page.set(static_cast<uint16_t>(out + i), c);
        }
    });
}

void gfx_copy_spans()
{
    GfxSegment from(gfx_page_segment(cpu.si));
    GfxSegment to(gfx_page_segment(cpu.di));
    // SI and DI are page numbers, not segments. The edge tables are read through SS here, with the
    // right edges 400 bytes after the left. Unlike the fill, a one-pixel span at the border is
    // copied too.
    for_each_span(cpu.ax, cpu.cx, cpu.ss, cpu.bx, 400, [&](uint16_t r, uint16_t left, uint16_t right) {
        if (right < left) {
            return;
        }
        // One offset serves both pages, so a span lands at the same place it came from.
        uint16_t at = static_cast<uint16_t>(gfx_row_offset(r) + left);
        for (uint32_t i = 0; i <= static_cast<uint32_t>(right - left); ++i) {
            to.set(static_cast<uint16_t>(at + i), from.get(static_cast<uint16_t>(at + i)));
        }
    });
}

// The window gives only the page and origin and does not clip the rectangle. Colours are the low
// bytes of arguments 5 and 6: the one to find, then its replacement.
void gfx_recolour_rect()
{
    GfxWindow window = gfx_read_window(gfx_arg(0));
    uint16_t x = gfx_arg(1), y = gfx_arg(2), width = gfx_arg(3), height = gfx_arg(4);
    uint8_t from = static_cast<uint8_t>(gfx_arg(5)), to = static_cast<uint8_t>(gfx_arg(6));
    // A height or width of 0 draws nothing (the driver's loop would run
    // 65536 times).
    if (width == 0 || height == 0) {
        return;
    }
    GfxSegment page(gfx_page_segment(window.page));
    uint16_t p = static_cast<uint16_t>(gfx_row_offset(static_cast<uint16_t>(y + window.y0)) + x + window.x0);
    for (uint16_t r = 0; r < height; ++r) {
        for (uint16_t c = 0; c < width; ++c) {
            uint16_t at = static_cast<uint16_t>(p + c);
            if (page.get(at) == from) {
                page.set(at, to);
            }
        }
        // Moves down one page row whatever the rectangle's width, as p marks the row's left edge.
        p = static_cast<uint16_t>(p + 320);
    }
}
