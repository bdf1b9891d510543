// The melee's drawing layer under the view: rectangle copies between the
// 320 by 400 pages (those to the displayed page cut to the rows shown),
// the band a scroll moves, figures drawn or shown, figures clipped to a
// rectangle (the rooms' floors), the slots' dirty rectangles and points.
// Figures outside 1-452, images the start-up never cut and image handle 0
// are not drawn; a copy never goes past row 399 or column 319.
#include <algorithm>

#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"

namespace {

int16_t s16(uint16_t offset)
{
    return static_cast<int16_t>(melee_ds16(offset));
}
uint8_t graphics_kind()
{
    return melee_ds8(MELEE_GRAPHICS_KIND);
}
// A byte table indexed by graphics kind gives the rows shown beyond the basic 200.
uint16_t extra_lines()
{
    return melee_ds8(static_cast<uint16_t>(MELEE_VIEW_EXTRA_LINES + graphics_kind()));
}
// Entries are two bytes wide, so index 5 lies 10 bytes into the table. The address wraps at 16
// bits, and the index is not checked here.
uint16_t word_of(uint16_t table, uint16_t index)
{
    return melee_ds16(static_cast<uint16_t>(table + 2 * index));
}
void set_word_of(uint16_t table, uint16_t index, uint16_t value)
{
    melee_set_ds16(static_cast<uint16_t>(table + 2 * index), value);
}
// Page 0 gets the special treatment of the displayed page except in graphics kind 2, where it is
// handled like a hidden page.
bool on_shown_page(uint16_t page)
{
    return page == 0 && graphics_kind() != 2;
}
// The figure's image, or none for a figure outside 1-452 or an image the
// start-up did not cut.
bool figure_image(uint16_t n, uint16_t& image)
{
    if (n == 0 || n > MELEE_LAST_FIGURE) {
        return false;
    }
    image = word_of(MELEE_FIGURE_IMAGE, n);
    // Both limits matter: the count covers the images in use, the constant keeps the index inside
    // the image tables. The image is written even when the answer is false, so callers may use it
    // only after true.
    return image < melee_ds16(MELEE_IMAGE_COUNT) && image < MELEE_IMAGE_ENTRIES;
}

} // namespace

// Arguments are source page, x, y, width, height and destination page. The rectangle lands at the
// same position on the destination page.
void melee_copy_rect()
{
    if (melee_enter(melee_id(0x902E))) {
        return;
    }
    MeleeFrame f;
    uint16_t dst = f.arg(5);
    melee_set_ds16(MELEE_COPY_SOURCE_WINDOW + WINDOW_PAGE, f.arg(0));
    melee_set_ds16(MELEE_COPY_DEST_WINDOW + WINDOW_PAGE, dst);
    int32_t x = f.sarg(1), y = f.sarg(2), width = f.sarg(3), height = f.sarg(4);
    // The start is pulled onto the page first and the size is then cut to what remains. An x of
    // 300 with width 40 leaves 20 columns; a y of 390 with height 20 leaves 399 - 390 = 9 rows.
    int32_t x0 = std::min<int32_t>(319, std::max<int32_t>(0, x));
    int32_t y0 = std::min<int32_t>(399, std::max<int32_t>(0, y));
    int32_t w = std::max<int32_t>(0, std::min<int32_t>(width, 320 - x0));
    int32_t h = std::max<int32_t>(0, std::min<int32_t>(height, 399 - y0));
    // A flag is used instead of an early return because every path past melee_enter has to reach
    // f.leave() and melee_return().
    bool copy = true;
    if (on_shown_page(dst)) {
        // The view's rows, from the y and height as passed.
        int32_t top = melee_ds16(MELEE_VIEW_TOP);
        auto bottom = static_cast<uint16_t>(top + 200 + extra_lines());
        // The second test reads y as an unsigned word: a y of -10 becomes 65526, which lies past
        // the bottom, and nothing is copied.
        if (y + height <= top || bottom <= f.arg(2)) {
            copy = false;
        } else {
            y0 = std::max<int32_t>(y, top);
            // With the view at row 100 and no extra lines, bottom is 300, so a y of 290 with
            // height 30 gives min(30, 10, 110) = 10 rows.
            h = std::min<int32_t>({height, bottom - y0, 400 - y0});
            copy = h > 0;
        }
    }
    // An empty size stops the copy only for the height on the displayed page; in the other cases a
    // width or height of 0 still goes to the graphics call.
    if (copy) {
        auto cx = static_cast<uint16_t>(x0);
        auto cy = static_cast<uint16_t>(y0);
        melee_gate(GFX_COPY_RECT, 0x913A,
                   {MELEE_COPY_SOURCE_WINDOW, cx, cy, static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                    MELEE_COPY_DEST_WINDOW, cx, cy});
    }
    f.leave();
    melee_return();
}

// Takes separate source and destination positions and passes them on as they are, so the caller
// must keep both rectangles inside the page. It shares its two windows with melee_copy_rect and
// sets only their page words.
void melee_copy_rect_unclipped()
{
    if (melee_enter(melee_id(0x9168))) {
        return;
    }
    MeleeFrame f;
    melee_set_ds16(MELEE_COPY_SOURCE_WINDOW + WINDOW_PAGE, f.arg(0));
    melee_set_ds16(MELEE_COPY_DEST_WINDOW + WINDOW_PAGE, f.arg(5));
    melee_gate(GFX_COPY_RECT, 0x919E,
               {MELEE_COPY_SOURCE_WINDOW, f.arg(1), f.arg(2), f.arg(3), f.arg(4), MELEE_COPY_DEST_WINDOW,
                f.arg(6), f.arg(7)});
    f.leave();
    melee_return();
}

// The argument is a row counted from the top of the view. The number of lines comes from a table
// by graphics kind; kind 2 copies nothing.
void melee_copy_view_band()
{
    if (melee_enter(melee_id(0xD724))) {
        return;
    }
    MeleeFrame f;
    if (graphics_kind() != 2) {
        auto row = static_cast<uint16_t>(melee_ds16(MELEE_VIEW_TOP) + f.arg(0));
        uint16_t lines = melee_ds8(static_cast<uint16_t>(MELEE_SCROLL_BAND_LINES + graphics_kind()));
        // Full-width copy from page 2 to page 0 at the same row, so page 2 must already hold the
        // new picture of the band.
        melee_call(melee_copy_rect_unclipped, 0xD75E, {2, 0, row, 320, lines, 0, 0, row});
    }
    f.leave();
    melee_return();
}

void melee_view_line_top()
{
    if (melee_enter(melee_id(0xD766))) {
        return;
    }
    melee_call(melee_copy_view_band, 0xD76D, {0});
    melee_return();
}

void melee_view_line_bottom()
{
    if (melee_enter(melee_id(0xD770))) {
        return;
    }
    // Row 200 is the first one below the basic 200 rows of the view, which are numbered 0 to 199.
    melee_call(melee_copy_view_band, 0xD77A, {200});
    melee_return();
}

void melee_draw_figure()
{
    if (melee_enter(melee_id(0x8D3C))) {
        return;
    }
    MeleeFrame f;
    uint16_t page = f.arg(0);
    uint16_t n = f.arg(1);
    uint16_t image = 0;
    if (figure_image(n, image)) {
        // The figure's own offset is added in 16-bit arithmetic, so a stored 0xFFFC acts as -4: an
        // x of 100 becomes 96.
        auto x = static_cast<uint16_t>(f.arg(2) + word_of(MELEE_FIGURE_DX, n));
        auto y = static_cast<uint16_t>(f.arg(3) + word_of(MELEE_FIGURE_DY, n));
        // Nothing is painted on the displayed page here: its rectangle is copied from page 2. A
        // figure must therefore be drawn on page 2 first, or the copy brings up whatever was
        // there.
        if (!on_shown_page(page)) {
            melee_call(melee_draw_picture, 0x8D9A, {page, image, x, y});
        } else {
            // The displayed page shows what the composition page holds.
            melee_call(
                melee_copy_rect, 0x8DD6,
                {2, x, y, word_of(MELEE_IMAGE_WIDTH, image), word_of(MELEE_IMAGE_HEIGHT, image), 0, x, y});
        }
    }
    f.leave();
    melee_return();
}

// Expects a position with the figure offset already added. Only the page and the vertical words of
// the window are set; the horizontal ones keep the values they had.
void melee_draw_picture()
{
    if (melee_enter(melee_id(0x8DDE))) {
        return;
    }
    MeleeFrame f;
    uint16_t page = f.arg(0);
    uint16_t image = f.arg(1);
    uint16_t y = f.arg(3);
    melee_set_ds16(MELEE_FIGURE_WINDOW + WINDOW_PAGE, page);
    if (!on_shown_page(page)) {
        melee_set_ds16(MELEE_FIGURE_WINDOW + WINDOW_ORIGIN_Y, 0);
        melee_set_ds16(MELEE_FIGURE_WINDOW + WINDOW_LIMIT_Y, 399);
    } else {
        uint16_t top = melee_ds16(MELEE_VIEW_TOP);
        melee_set_ds16(MELEE_FIGURE_WINDOW + WINDOW_ORIGIN_Y, top);
        // The limit is the last row counted from the window's origin, so 200 visible rows give
        // 199, just as the 400 rows of a hidden page give 399.
        melee_set_ds16(MELEE_FIGURE_WINDOW + WINDOW_LIMIT_Y, static_cast<uint16_t>(199 + extra_lines()));
        // Positions are relative to the window's origin: with the view at row 100, y 150 becomes
        // 50. A y above the view wraps to a word that reads as negative when signed.
        y = static_cast<uint16_t>(y - top);
    }
    // An index past the handle table is turned into handle 0, so the test below covers both cases
    // without reading outside the table.
    uint16_t handle = image < MELEE_IMAGE_ENTRIES ? word_of(MELEE_IMAGE_HANDLE, image) : 0;
    if (handle != 0) {
        melee_gate(GFX_DRAW_IMAGE_CLIPPED, 0x8E56, {MELEE_FIGURE_WINDOW, f.arg(2), y, handle});
    }
    f.leave();
    melee_return();
}

// Adds the figure's offset to the position only; the clip rectangle in the last four arguments
// goes through unchanged. Unlike melee_draw_figure, it draws the image on the displayed page too
// and copies nothing from page 2.
void melee_draw_figure_clipped()
{
    if (melee_enter(melee_id(0x8E5E))) {
        return;
    }
    MeleeFrame f;
    uint16_t n = f.arg(1);
    uint16_t image = 0;
    if (figure_image(n, image)) {
        melee_call(melee_draw_picture_clipped, 0x8E9E,
                   {f.arg(0), image, static_cast<uint16_t>(f.arg(2) + word_of(MELEE_FIGURE_DX, n)),
                    static_cast<uint16_t>(f.arg(3) + word_of(MELEE_FIGURE_DY, n)), f.arg(4), f.arg(5),
                    f.arg(6), f.arg(7)});
    }
    f.leave();
    melee_return();
}

void melee_draw_picture_clipped()
{
    if (melee_enter(melee_id(0x8EA8))) {
        return;
    }
    MeleeFrame f;
    uint16_t page = f.arg(0);
    uint16_t image = f.arg(1);
    uint16_t clip_x = f.arg(4), clip_y = f.arg(5), clip_w = f.arg(6), clip_h = f.arg(7);
    melee_set_ds16(MELEE_CLIP_WINDOW + WINDOW_PAGE, page);
    melee_set_ds16(MELEE_CLIP_WINDOW + WINDOW_ORIGIN_X, clip_x);
    melee_set_ds16(MELEE_CLIP_WINDOW + WINDOW_LIMIT_X, clip_w);
    bool draw = true;
    if (on_shown_page(page)) {
        uint16_t top = melee_ds16(MELEE_VIEW_TOP);
        // With the view at row 100, a rectangle that ends at or above row 100 or starts at row 300
        // or lower is skipped. The window's vertical words then keep their old values, which does
        // no harm because nothing is drawn.
        if (static_cast<uint16_t>(clip_y + clip_h) <= top || static_cast<uint16_t>(top + 200) <= clip_y) {
            draw = false;
        } else {
            auto origin = static_cast<uint16_t>(
                std::max<int16_t>(static_cast<int16_t>(top), static_cast<int16_t>(clip_y)));
            // Rows left between the origin and the end of the view. With top 100, no extra lines,
            // clip_y 250 and clip_h 80, the origin is 250, room is 50 and the limit becomes 50.
            auto room = static_cast<int16_t>(top + 200 + extra_lines() - origin);
            melee_set_ds16(MELEE_CLIP_WINDOW + WINDOW_ORIGIN_Y, origin);
            melee_set_ds16(MELEE_CLIP_WINDOW + WINDOW_LIMIT_Y,
                           static_cast<uint16_t>(std::min<int16_t>(static_cast<int16_t>(clip_h), room)));
        }
    } else {
        melee_set_ds16(MELEE_CLIP_WINDOW + WINDOW_ORIGIN_Y, clip_y);
        melee_set_ds16(MELEE_CLIP_WINDOW + WINDOW_LIMIT_Y, clip_h);
    }
    uint16_t handle = image < MELEE_IMAGE_ENTRIES ? word_of(MELEE_IMAGE_HANDLE, image) : 0;
    if (draw && handle != 0) {
        melee_gate(GFX_DRAW_IMAGE_CLIPPED, 0x8F5C,
                   {MELEE_CLIP_WINDOW, static_cast<uint16_t>(f.arg(2) - clip_x),
                    static_cast<uint16_t>(f.arg(3) - clip_y), handle});
    }
    f.leave();
    melee_return();
}

// Arguments are page, room and then the clip rectangle. A room number outside the grid draws
// nothing, which keeps the three room lookups within range.
void melee_draw_room_floor()
{
    if (melee_enter(melee_id(0x95C8))) {
        return;
    }
    MeleeFrame f;
    uint16_t room = f.arg(1);
    if (room < MELEE_ROOM_COUNT) {
        uint16_t figure = melee_call(melee_room_floor_picture, 0x95DC, {room});
        // Column and row are kept as bytes and scaled by 28 pixels: column 3, row 2 puts the floor
        // at x 84, y 56, before the figure's own offset is added.
        auto column = static_cast<uint8_t>(melee_call(melee_room_column, 0x95EA, {room}));
        auto row = static_cast<uint8_t>(melee_call(melee_room_row, 0x95F8, {room}));
        melee_call(melee_draw_figure_clipped, 0x9620,
                   {f.arg(0), figure, static_cast<uint16_t>(28 * column), static_cast<uint16_t>(28 * row),
                    f.arg(2), f.arg(3), f.arg(4), f.arg(5)});
    }
    f.leave();
    melee_return();
}

// The slot's rectangle from what was just drawn in it; figure 357 is a
// 2 by 2 point, a figure without an image an empty rectangle.
void melee_mark_character_rect()
{
    if (melee_enter(melee_id(0x8F64))) {
        return;
    }
    MeleeFrame f;
    uint16_t slot = f.arg(0);
    // The pause is asked about only for a valid slot. When it answers nonzero, both the current
    // and the previous rectangle stay as they were.
    if (slot < MELEE_SLOT_COUNT && melee_call(melee_redraw_pause, 0x8F70) == 0) {
        // The current rectangle has to move to the previous one before it is overwritten below, so
        // that the area covered last time is still known.
        set_word_of(MELEE_PREV_RECT_X, slot, word_of(MELEE_RECT_X, slot));
        set_word_of(MELEE_PREV_RECT_WIDTH, slot, word_of(MELEE_RECT_WIDTH, slot));
        set_word_of(MELEE_PREV_RECT_Y, slot, word_of(MELEE_RECT_Y, slot));
        set_word_of(MELEE_PREV_RECT_HEIGHT, slot, word_of(MELEE_RECT_HEIGHT, slot));
        uint16_t figure = word_of(MELEE_FIGURE, slot);
        uint16_t x = word_of(MELEE_PIXEL_X, slot);
        uint16_t y = word_of(MELEE_PIXEL_Y, slot);
        // The zero size stays for a figure that has no usable image; its rectangle then sits at
        // the plain pixel position.
        uint16_t width = 0, height = 0;
        uint16_t image = 0;
        if (figure == MELEE_POINT_FIGURE) {
            width = height = 2;
        } else if (figure_image(figure, image)) {
            x = static_cast<uint16_t>(x + word_of(MELEE_FIGURE_DX, figure));
            y = static_cast<uint16_t>(y + word_of(MELEE_FIGURE_DY, figure));
            // Each side is capped separately, so a large image gets a rectangle smaller than
            // itself.
            width = std::min<uint16_t>(word_of(MELEE_IMAGE_WIDTH, image), MELEE_SLOT_RECT_LIMIT);
            height = std::min<uint16_t>(word_of(MELEE_IMAGE_HEIGHT, image), MELEE_SLOT_RECT_LIMIT);
        }
        set_word_of(MELEE_RECT_X, slot, x);
        set_word_of(MELEE_RECT_WIDTH, slot, width);
        set_word_of(MELEE_RECT_Y, slot, y);
        set_word_of(MELEE_RECT_HEIGHT, slot, height);
    }
    f.leave();
    melee_return();
}

// (page, x, y, colour): on the displayed page only strictly inside the
// view's rows and columns.
void melee_plot_view_point()
{
    if (melee_enter(melee_id(0x91D8))) {
        return;
    }
    MeleeFrame f;
    uint16_t page = f.arg(0);
    int16_t x = f.sarg(1), y = f.sarg(2);
    // This window also serves as the source of the rectangle copies, so its page word changes even
    // when the point is then refused.
    melee_set_ds16(MELEE_COPY_SOURCE_WINDOW + WINDOW_PAGE, page);
    int32_t top = s16(MELEE_VIEW_TOP);
    // With top at 100, a point passes on rows 101 to 299 and columns 1 to 318; the extra lines are
    // not counted. On a hidden page no range is tested here, so the caller must give a valid
    // position.
    if (!on_shown_page(page) || (top < y && y < top + 200 && 0 < x && x < 319)) {
        melee_call_far(melee_plot_pixel, 0x9220, {MELEE_COPY_SOURCE_WINDOW, f.arg(1), f.arg(2), f.arg(3)});
    }
    f.leave();
    melee_return();
}
