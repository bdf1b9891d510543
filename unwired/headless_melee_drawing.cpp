// The second form's drawing without a display: no graphics entry, display
// start or port is reached, while every word the live drawing keeps in the
// data segment (the windows' pages and limits, the drawables' rectangles
// and figures, out marks, object states, the view top) is kept the same
// way, and every rectangle copy is counted.
#include "unwired/headless_melee_internal.h"

namespace {

// Like the other plain numbers below, an address in the data segment that the hm_ accessors take.
// The byte holds 0, 1 or 2 for the cases set_view_start tells apart.
constexpr int GRAPHICS_KIND = 76;
// One mask byte for each graphics kind, ANDed with the view top. The limits 192 and 198 fit in a
// byte, so the mask can clear low bits without cutting off a high part.
constexpr int VIEW_TOP_MASKS = 9002;
constexpr int PAUSE_SHOWN = 13362;

// The driver's windows: page, origin x and y, limit x and y.
constexpr int CLIP_WINDOW = 13726;
// Byte offsets inside a window record. The fields are 16-bit words, hence the steps of two.
constexpr int WINDOW_PAGE = 0, WINDOW_ORIGIN_X = 2, WINDOW_ORIGIN_Y = 4, WINDOW_LIMIT_X = 6,
              WINDOW_LIMIT_Y = 8;
constexpr int VIEW_EXTRA_LINES = 13780; // byte by graphics_kind
// The rectangle copies made, the driver's work the form leaves out.
constexpr int IMAGE_ENTRIES = 453;
// Figure numbers start at 1; 0 stands for nothing to draw and is refused by figure_image.
constexpr int LAST_FIGURE = 452;
constexpr int POINT_FIGURE = 357;
// The four facings give 353 to 356, so the missile figures end just below the point figure 357.
constexpr int MISSILE_FIGURE = 353; // + facing / 2

// Drawables share one set of slots: characters 0-6, their missiles from 7 and the objects from 14.
// Character 2's missile is therefore slot 9, and object 3 is slot 17.
constexpr int SLOT_COUNT = 26;
constexpr int MISSILE_SLOT = 7;
constexpr int OBJECT_SLOT = 14;
// The rectangle a slot had before its latest drawing. It is kept so that the area a drawable has
// left can be copied to the displayed page as well as the area it now covers.
constexpr int PREV_RECT_X = 34194, PREV_RECT_WIDTH = 40352, PREV_RECT_HEIGHT = 40420;
constexpr int SLOT_RECT_LIMIT = 32;
constexpr int BLINK_PHASE = 39693;
// Tables that choose a character's figure: the first and last are indexed by pose, the middle one
// by facing / 2.
constexpr int POSE_FIGURE_OFFSET = 13794, FACING_FIGURE_OFFSET = 13784, POSE_FRAME_COUNT = 13788;
constexpr int OBJECT_COUNT = 9;
constexpr int FALLEN_LIST_ENTRIES = 300;

// A cell number is row * 77 + column. A room is 7 cells wide and high, so 77 columns are 11 rooms,
// and 14 rows of them make the 154 rooms.
constexpr int MAP_COLUMNS = 77;
constexpr int ROOM_COUNT = 154;
// Seven cells of 4 pixels, the scale draw_item uses to turn a cell row into a pixel row.
constexpr int ROOM_PIXELS = 28;
// A character in state 4 is no longer drawn, and deactivate_gone_character takes it out of play
// once its last rectangle has been copied.
constexpr uint8_t ALERT_NONE = 0, ALERT_GONE = 4;

// Page 4 holds the picture without moving things, page 2 is where a view is put together, and page
// 0 is the displayed one.
constexpr int BACKGROUND = 4, COMPOSITION = 2;

uint8_t graphics_kind()
{
    return hm_u8(GRAPHICS_KIND);
}
// With graphics kind 2, page 0 does not count as displayed and is treated like the other pages:
// figures for it set window words and make no copy from page 2.
bool on_shown_page(int page)
{
    return static_cast<uint16_t>(page) == 0 && graphics_kind() != 2;
}

// RoomRecord byte +field of room k, read through its live routine.
uint8_t room_byte(int k, int field, uint16_t offset)
{
    hm_report(offset);
    return hm_u8(headless_melee_room_record(k, field));
}
uint8_t present(int k)
{
    return static_cast<uint8_t>(headless_melee_room_present(k));
}
uint8_t row_of_room(int k)
{
    return static_cast<uint8_t>(headless_melee_room_row(k));
}
uint8_t column_of_room(int k)
{
    return static_cast<uint8_t>(headless_melee_room_column(k));
}
uint8_t room_at_place(int row, int column)
{
    return static_cast<uint8_t>(headless_melee_room_at(row, column));
}
uint8_t room_of_cell(int cell)
{
    return static_cast<uint8_t>(hm_room_of_cell(cell));
}
uint8_t object_field(int r, int field, uint16_t offset)
{
    hm_report(offset);
    // Object records are 8 bytes long. Here byte 0 is the active flag, byte 1 the floor and byte 4
    // the drawing state; the word at 6 is the figure number.
    return hm_u8(HM_OBJECTS + 8 * static_cast<uint8_t>(r) + field);
}

// The figure's image, none for a figure outside 1-452 or an image the
// start-up did not cut.
bool figure_image(int n, uint16_t& image)
{
    // Cutting to 16 bits turns a negative number into a large one, so -1 becomes 65535 and fails
    // the upper bound.
    auto figure = static_cast<uint16_t>(n);
    if (figure == 0 || figure > LAST_FIGURE) {
        return false;
    }
    // image is written before it is checked, so a caller may use it only when the result is true.
    image = hm_u16_at(HM_FIGURE_PICTURE, figure);
    return image < hm_u16(HM_IMAGE_COUNT) && image < IMAGE_ENTRIES;
}

void count_copy(int from, int to)
{
    // Both page words stay as the latest copy left them, so the order of copies decides what the
    // data segment holds afterwards.
    hm_set_u16(HM_COPY_SOURCE_WINDOW + WINDOW_PAGE, static_cast<uint16_t>(from));
    hm_set_u16(HM_COPY_DEST_WINDOW + WINDOW_PAGE, static_cast<uint16_t>(to));
    hm_set_u16(HM_COPY_COUNT, hm_u16(HM_COPY_COUNT) + 1u);
}

// A copy that is not cut to the view (1000:9168).
void copy_rect_unclipped(int from, int to)
{
    hm_report(0x9168);
    count_copy(from, to);
}

// The band of the page a scroll uncovers (1000:D724).
void copy_view_band()
{
    hm_report(0xD724);
    if (graphics_kind() != 2) {
        copy_rect_unclipped(2, 0);
    }
}

void scroll_view_to_hero()
{
    hm_report(0x0834);
    auto old = static_cast<int16_t>(hm_u16(HM_VIEW_TOP));
    hm_set_u16(HM_VIEW_TOP, static_cast<uint16_t>(headless_melee_view_top_for_y(hm_u16(HM_PIXEL_Y))));
    auto now = static_cast<int16_t>(hm_u16(HM_VIEW_TOP));
    // The order depends on the direction. Moving up, say from 40 to 28, copies the band before the
    // view start is set; moving down sets the start first. An unchanged top does neither.
    if (old > now) {
        hm_report(0xD766);
        copy_view_band();
        headless_melee_set_view_start();
    } else if (old < now) {
        headless_melee_set_view_start();
        hm_report(0xD770);
        copy_view_band();
    }
}

int room_in_top_floor_list(int r)
{
    hm_report(0x2696);
    int found = 0;
    // Only floor 2 of a building with floors can give 1; elsewhere the list is not read.
    if (hm_building_has_floors() && hm_u8(HM_CURRENT_FLOOR) == 2) {
        // Runs from the last entry down to 0 without stopping at a match, so a count of 3 reads
        // entries 2, 1 and 0. An empty list starts at -1 and leaves the result 0.
        for (int n = hm_u8(HM_TOP_FLOOR_ROOM_COUNT) - 1; n >= 0; --n) {
            if (hm_u8(HM_TOP_FLOOR_ROOMS + n) == static_cast<uint8_t>(r)) {
                found = 1;
            }
        }
    }
    return found;
}

// A side of room r drawn again (1000:63CE): the place is looked up first
// and not used.
void redraw_room_side(int page, int r, int d)
{
    hm_report(0x63CE);
    row_of_room(r);
    column_of_room(r);
    // Kind 0 means that this side has no wall or door figure, so nothing is drawn.
    if (headless_melee_passage_kind(static_cast<uint8_t>(r), static_cast<uint8_t>(d)) != 0) {
        int n = headless_melee_wall_picture(static_cast<uint8_t>(r), static_cast<uint8_t>(d));
        column_of_room(r);
        int row = row_of_room(r);
        // Side 4 is the room's lower edge, one room height further down: in row 3 the figure
        // starts from 84 for the other sides and from 112 for side 4.
        headless_melee_draw_figure(static_cast<uint8_t>(page), n,
                                   ROOM_PIXELS * row + (d == 4 ? ROOM_PIXELS : 0));
    }
}

// The sides within two cells of a place (c, w inside its room).
template <typename Room>
void redraw_near(int page, int c, int w, Room room)
{
    if (c < 2) {
        redraw_room_side(page, room(), 6);
    }
    if (c > 4) {
        redraw_room_side(page, room(), 2);
    }
    if (w < 2) {
        redraw_room_side(page, room(), 0);
    }
    if (w > 4) {
        redraw_room_side(page, room(), 4);
    }
}

bool in_present_room(int i)
{
    hm_report(0xA384);
    // The tests stop at the first failure, so the room is not looked up for an inactive slot or in
    // another building kind.
    return hm_u8(HM_BUILDING_KIND) == 1 && hm_u8(HM_ACTIVE + i) != 0 && present(hm_u8(HM_ROOM + i)) != 0;
}

void redraw_walls_near_character(int page, int i)
{
    hm_report(0x6554);
    if (hm_u8(HM_BUILDING_KIND) == 1) {
        uint8_t r = hm_u8(HM_ROOM + i);
        // The room is read once and captured. Column 33 gives 33 % 7 = 5, so the right side is
        // drawn again.
        redraw_near(page, hm_u8(HM_COLUMN + i) % 7, hm_u8(HM_ROW + i) % 7, [r] { return r; });
    }
}

// The cell's room is looked up again for each side drawn.
void redraw_walls_near_cell(int page, uint16_t cell)
{
    hm_report(0x6602);
    if (hm_u8(HM_BUILDING_KIND) == 1) {
        // Cell 775 is map row 10, column 5. Inside its room that is column 5 and row 3, so side 2
        // alone is drawn again.
        redraw_near(page, cell % MAP_COLUMNS % 7, cell / MAP_COLUMNS % 7,
                    [cell] { return room_of_cell(cell); });
    }
}

// A room floor's picture cut to a rectangle (1000:8E5E, 1000:8EA8).
void draw_figure_clipped(int page, int n, int clip_x, int clip_y, int clip_w, int clip_h)
{
    hm_report(0x8E5E);
    uint16_t image = 0;
    if (!figure_image(n, image)) {
        return;
    }
    hm_report(0x8EA8);
    auto cx = static_cast<uint16_t>(clip_x), cy = static_cast<uint16_t>(clip_y);
    auto cw = static_cast<uint16_t>(clip_w), ch = static_cast<uint16_t>(clip_h);
    // Page, x origin and x limit are stored before the view test. A rectangle outside the view
    // therefore still changes these three words, while the two y words keep their earlier values.
    hm_set_u16(CLIP_WINDOW + WINDOW_PAGE, static_cast<uint16_t>(page));
    hm_set_u16(CLIP_WINDOW + WINDOW_ORIGIN_X, cx);
    hm_set_u16(CLIP_WINDOW + WINDOW_LIMIT_X, cw);
    if (on_shown_page(page)) {
        uint16_t top = hm_u16(HM_VIEW_TOP);
        if (static_cast<uint16_t>(cy + ch) <= top || static_cast<uint16_t>(top + 200) <= cy) {
            return;
        }
        // A rectangle that begins above the view is started at the view top instead.
        auto origin = static_cast<uint16_t>(static_cast<int16_t>(top) > static_cast<int16_t>(cy) ? top : cy);
        // The lines left from the origin to the lower end of the view, with the extra lines of the
        // graphics kind. With top 100, cy 280, height 28 and no extra lines this is 20, so the
        // limit becomes 20 instead of 28.
        auto room = static_cast<int16_t>(top + 200 + hm_u8(VIEW_EXTRA_LINES + graphics_kind()) - origin);
        hm_set_u16(CLIP_WINDOW + WINDOW_ORIGIN_Y, origin);
        hm_set_u16(CLIP_WINDOW + WINDOW_LIMIT_Y,
                   static_cast<uint16_t>(static_cast<int16_t>(ch) < room ? static_cast<int16_t>(ch) : room));
    } else {
        // Pages that are not displayed take the rectangle as given, without regard to the view.
        hm_set_u16(CLIP_WINDOW + WINDOW_ORIGIN_Y, cy);
        hm_set_u16(CLIP_WINDOW + WINDOW_LIMIT_Y, ch);
    }
}

void draw_object(int page, int r)
{
    hm_report(0xBCCC);
    int slot = OBJECT_SLOT + r;
    uint16_t n = hm_u16(HM_OBJECTS + 8 * r + 6);
    // Must come before the marking below, which reads the slot's figure to work out the new
    // rectangle.
    hm_set_u16_at(HM_FIGURE, slot, n);
    headless_melee_draw_figure(page, n, hm_u16_at(HM_PIXEL_Y, slot));
    headless_melee_mark_character_rect(slot);
}

// Active, on this floor, in a revealed room and in the shown state.
void draw_object_if_shown(int page, int r)
{
    hm_report(0xBF12);
    // A record that is inactive or on another floor ends here, before its cell and room are looked
    // up.
    if (object_field(r, 0, 0xBE1A) == 0 || object_field(r, 1, 0xBED6) != hm_u8(HM_CURRENT_FLOOR)) {
        return;
    }
    uint8_t room = room_of_cell(hm_object_cell(r));
    // State 2 is the drawn one. State 1 is not drawn, but redraw_view still copies its rectangle
    // to the displayed page once before setting it to 0.
    if (present(room) != 0 && object_field(r, 4, 0xBEC2) == 2) {
        draw_object(page, r);
    }
}

void draw_missiles(int page)
{
    hm_report(0xA21A);
    for (int i = 0; i < 7; ++i) {
        hm_report(0x0ECA);
        // Missile positions are pixels, so dividing by 28 gives the room's place: x 60, y 100 is
        // room column 2, row 3. A missile over a room that is not present is skipped.
        uint8_t room = room_at_place(hm_u16_at(HM_WAYPOINT_Y, i) / ROOM_PIXELS,
                                     hm_u16_at(HM_WAYPOINT_X, i) / ROOM_PIXELS);
        if (present(room) == 0) {
            continue;
        }
        uint8_t phase = hm_action_phase(i);
        if (phase == 3) {
            hm_report(0x92E4);
            hm_report(0x38FA);
            uint8_t facing = hm_u8(HM_WAYPOINT_FACING + i);
            // Facing 5 gives (5 & 7) >> 1 = 2 and so figure 355; the two facings of a pair share
            // one figure.
            headless_melee_draw_action_figure(page, i, MISSILE_FIGURE + ((facing & 7) >> 1));
        } else if (phase == 4) {
            hm_report(0x930C);
            headless_melee_draw_action_figure(page, i, POINT_FIGURE);
        }
    }
}

// The engaged character is drawn last, over the others.
void draw_characters(int page)
{
    hm_report(0xA27E);
    uint8_t engaged = hm_u8(HM_ENGAGED);
    auto draw = [page](int i) {
        if (headless_melee_character_shown(i) != 0) {
            headless_melee_draw_character(page, i);
            // The mark lasts beyond the drawing. If the character is not drawn in the next redraw,
            // the mark drops to 1, its old area is restored and still copied to the displayed
            // page; the redraw after that brings it to 0. A mark of 1 here would leave the last
            // picture on display.
            hm_set_u8(HM_OUT_MARK + i, 2);
        }
    };
    for (int i = 0; i < 7; ++i) {
        if (i != engaged) {
            draw(i);
        }
    }
    // A value of 7 or more means nobody is engaged; the loop above has then drawn the shown
    // characters in slot order.
    if (engaged < 7) {
        draw(engaged);
    }
}

// Has to run after the characters are drawn, so that walls and doors close to them lie over their
// figures.
void redraw_walls_near_characters(int page)
{
    hm_report(0xA3B4);
    for (int i = 0; i < 7; ++i) {
        if (in_present_room(i)) {
            redraw_walls_near_character(page, i);
        }
    }
}

void copy_pending(int from, int to)
{
    int top = hm_u16(HM_PENDING_TOP);
    // The pending area is kept as a top and a bottom line, so the height is their difference.
    headless_melee_copy_rect(from, top, static_cast<uint16_t>(hm_u16(HM_PENDING_BOTTOM) - top), to);
}

void copy_pause_box(int from, int to)
{
    // The box covers 28 lines starting 90 below the view top, so its place is worked out anew from
    // the view at each call.
    headless_melee_copy_rect(from, static_cast<uint16_t>(hm_u16(HM_VIEW_TOP) + 90), 28, to);
}

bool missile_in_play(int i)
{
    // The phase is compared as a signed byte: 2 to 127 are in play, while 128 and above count as
    // negative and are not.
    return static_cast<int8_t>(hm_action_phase(i)) > 1;
}

void copy_slot_prev_rect(int d, int from, int to)
{
    hm_report(0xA170);
    int slot = static_cast<uint8_t>(d);
    hm_report(0xA148);
    headless_melee_copy_rect(static_cast<uint8_t>(from), hm_u16_at(HM_PREV_RECT_Y, slot),
                             hm_u16_at(PREV_RECT_HEIGHT, slot), static_cast<uint8_t>(to));
}

// The union of the drawable's old and new rectangles; for the hero the
// view then follows (1000:8AD0).
void copy_drawable_rects(int k, int from, int to)
{
    hm_report(0x8AD0);
    uint16_t x = hm_u16_at(HM_RECT_X, k), px = hm_u16_at(PREV_RECT_X, k);
    uint16_t y = hm_u16_at(HM_RECT_Y, k), py = hm_u16_at(HM_PREV_RECT_Y, k);
    // The left and right edges go to the driver alone.
    hm_larger(1, hm_smaller(x, px));
    int top = hm_larger(1, hm_smaller(y, py));
    hm_larger(static_cast<uint16_t>(px + hm_u16_at(PREV_RECT_WIDTH, k)),
              static_cast<uint16_t>(x + hm_u16_at(HM_RECT_WIDTH, k)));
    int bottom = hm_larger(static_cast<uint16_t>(py + hm_u16_at(PREV_RECT_HEIGHT, k)),
                           static_cast<uint16_t>(y + hm_u16_at(HM_RECT_HEIGHT, k)));
    headless_melee_copy_rect(from, static_cast<uint16_t>(top), static_cast<uint16_t>(bottom - top), to);
    // Slot 0 is the hero. His rectangle is copied before the view moves, and the view follows only
    // when this routine is reached for him, that is while he is active with an out mark.
    if (k == 0) {
        scroll_view_to_hero();
    }
}

void deactivate_gone_character(int k)
{
    hm_report(0x8BB2);
    // Called after the character's rectangles have been copied. Clearing the active flag earlier
    // would make redraw_view skip them and leave the figure on the displayed page.
    if (hm_u8(HM_ACTIVE + k) != 0 && hm_u8(HM_ALERT_STATE + k) == ALERT_GONE) {
        hm_set_u8(HM_ACTIVE + k, 0);
        // Comes after the flag is cleared, so the check meets the character already out of play.
        headless_melee_check_fight_over();
    }
}

} // namespace

// ---- Rectangles -------------------------------------------------------------------

void headless_melee_copy_rect(int from, int, int, int to)
{
    hm_report(0x902E);
    count_copy(from, to);
}

void headless_melee_copy_character_rect(int d, int from, int to)
{
    hm_report(0xA19E);
    // d may be any drawable's slot, not just a character's; redraw_view adds 7 for missiles and 14
    // for objects.
    int slot = static_cast<uint8_t>(d);
    hm_report(0xA148);
    headless_melee_copy_rect(static_cast<uint8_t>(from), hm_u16_at(HM_RECT_Y, slot),
                             hm_u16_at(HM_RECT_HEIGHT, slot), static_cast<uint8_t>(to));
}

// The drawable's rectangle from what was just drawn in it: figure 357 is
// a 2 by 2 point, a figure without an image an empty rectangle.
void headless_melee_mark_character_rect(int d)
{
    hm_report(0x8F64);
    auto slot = static_cast<uint16_t>(d);
    // Slots from 26 up are refused. A negative d becomes a large number through the cut to 16 bits
    // and is refused too.
    if (slot >= SLOT_COUNT) {
        return;
    }
    hm_report(0x3A88);
    // While the pause word is set, neither the old nor the new rectangle changes.
    if (hm_u16(HM_REDRAW_PAUSE) != 0) {
        return;
    }
    // The current rectangle moves to the previous one before it is overwritten below. In the other
    // order both would hold the new place, and the area just left would not be copied.
    hm_set_u16_at(PREV_RECT_X, slot, hm_u16_at(HM_RECT_X, slot));
    hm_set_u16_at(PREV_RECT_WIDTH, slot, hm_u16_at(HM_RECT_WIDTH, slot));
    hm_set_u16_at(HM_PREV_RECT_Y, slot, hm_u16_at(HM_RECT_Y, slot));
    hm_set_u16_at(PREV_RECT_HEIGHT, slot, hm_u16_at(HM_RECT_HEIGHT, slot));
    uint16_t figure = hm_u16_at(HM_FIGURE, slot);
    uint16_t x = hm_u16_at(HM_PIXEL_X, slot);
    uint16_t y = hm_u16_at(HM_PIXEL_Y, slot);
    uint16_t width = 0, height = 0;
    uint16_t image = 0;
    // Tested before the image lookup: the point has a fixed size and sits at the pixel position
    // itself, without the figure's offsets.
    if (figure == POINT_FIGURE) {
        width = height = 2;
    } else if (figure_image(figure, image)) {
        x = static_cast<uint16_t>(x + hm_u16_at(HM_FIGURE_DX, figure));
        y = static_cast<uint16_t>(y + hm_u16_at(HM_FIGURE_DY, figure));
        // Sizes are held to 32 in each direction, so a 40 by 20 image gives a rectangle of 32 by
        // 20.
        width = hm_u16_at(HM_IMAGE_WIDTH, image) < SLOT_RECT_LIMIT ? hm_u16_at(HM_IMAGE_WIDTH, image)
                                                                   : SLOT_RECT_LIMIT;
        height = hm_u16_at(HM_IMAGE_HEIGHT, image) < SLOT_RECT_LIMIT ? hm_u16_at(HM_IMAGE_HEIGHT, image)
                                                                     : SLOT_RECT_LIMIT;
    }
    hm_set_u16_at(HM_RECT_X, slot, x);
    hm_set_u16_at(HM_RECT_WIDTH, slot, width);
    hm_set_u16_at(HM_RECT_Y, slot, y);
    hm_set_u16_at(HM_RECT_HEIGHT, slot, height);
}

// ---- Figures ----------------------------------------------------------------------

// The displayed page shows what the composition page holds: a figure for
// it is a copy from page 2.
void headless_melee_draw_figure(int page, int n, int y)
{
    hm_report(0x8D3C);
    uint16_t image = 0;
    // A figure without an image leaves the windows alone and counts no copy.
    if (!figure_image(n, image)) {
        return;
    }
    // The sum wraps at 16 bits, which lets an offset stored as 65533 act as -3.
    auto top = static_cast<uint16_t>(y + hm_u16_at(HM_FIGURE_DY, static_cast<uint16_t>(n)));
    if (on_shown_page(page)) {
        // Page 2 must already hold the figure when this is called for the displayed page, because
        // the copy is taken from there.
        headless_melee_copy_rect(2, top, hm_u16_at(HM_IMAGE_HEIGHT, image), 0);
        return;
    }
    hm_report(0x8DDE);
    hm_set_u16(HM_FIGURE_WINDOW + WINDOW_PAGE, static_cast<uint16_t>(page));
    hm_set_u16(HM_FIGURE_WINDOW + WINDOW_ORIGIN_Y, 0);
    hm_set_u16(HM_FIGURE_WINDOW + WINDOW_LIMIT_Y, 399);
}

// Figures 424-441 sit 3 pixels higher in building kind 2.
void headless_melee_draw_room_figure(int page, int row, int n)
{
    hm_report(0x9584);
    int y = ROOM_PIXELS * static_cast<uint8_t>(row);
    if (hm_u8(HM_BUILDING_KIND) == 2) {
        hm_report(0xC7F6);
        auto figure = static_cast<uint16_t>(n);
        if (figure >= 424 && figure <= 441) {
            // Row 3 starts at 84, so figure 430 goes to 81. In row 0 the result is -3, passed on
            // as 65533 and brought back by the 16-bit sum in draw_figure.
            y -= 3;
        }
    }
    headless_melee_draw_figure(page, n, static_cast<uint16_t>(y));
}

void headless_melee_draw_character(int page, int i)
{
    hm_report(0x929C);
    i = static_cast<uint8_t>(i);
    hm_report(0x9258);
    hm_report(0x9486);
    uint8_t mode = hm_u8(HM_MODE + i);
    uint16_t base = 0;
    // Bit 3 of the hurt timer switches the hero to the others' figure sets, so he flickers while
    // it runs: in mode 0 a timer of 7 gives base 1 and a timer of 8 gives base 89.
    if (i == 0 && (hm_u16(HM_HURT_TIMER) & 8u) == 0) {
        base = mode == 0 ? 1 : mode == 2 ? 45 : 0;
    } else {
        // Indexed by mode 0 to 3. The bases lie 44 apart or a multiple of it, room for four
        // facings of 11 figures each.
        static constexpr uint16_t BASES[] = {89, 177, 133, 221};
        base = mode < 4 ? BASES[mode] : 0;
        // A hider's own sets replace the choice above in each mode, including modes from 4 up,
        // which otherwise give no figure.
        if (hm_u8(HM_HIDER + i) != 0) {
            base = mode == 0 ? 265 : 309;
        }
    }
    uint16_t figure = 0;
    // Without a base the figure stays 0. Nothing is drawn, but the marking below still runs and
    // gives an empty rectangle, with the old one kept as the previous.
    if (base != 0) {
        uint8_t pose = hm_u8(HM_POSE + i);
        hm_report(0x922A);
        // The frame count less one serves as a mask, which wraps the walk frame when the count is
        // a power of two: count 4 and walk frame 6 give 3 & 6 = 2.
        auto mask = static_cast<uint8_t>(hm_u8(POSE_FRAME_COUNT + pose) - 1u);
        auto frame = static_cast<uint8_t>(mask & hm_u8(HM_WALK_FRAME + i));
        uint8_t facing = hm_u8(HM_FACING + i) & 7u;
        figure = static_cast<uint16_t>(base + hm_u8(POSE_FIGURE_OFFSET + pose) + frame +
                                       hm_u8(FACING_FIGURE_OFFSET + facing / 2));
    }
    // Stored before the marking, which takes its size and offsets from this word.
    hm_set_u16_at(HM_FIGURE, i, figure);
    headless_melee_draw_figure(page, figure, hm_u16_at(HM_PIXEL_Y, i));
    headless_melee_mark_character_rect(i);
}

// A hider's missile is a blinking point whose lit piece steps on.
void headless_melee_draw_action_figure(int page, int i, int n)
{
    hm_report(0x9328);
    i = static_cast<uint8_t>(i);
    int slot = i + MISSILE_SLOT;
    hm_set_u16_at(HM_FIGURE, slot, static_cast<uint16_t>(n));
    hm_report(0x391A);
    uint16_t x = hm_u16_at(HM_WAYPOINT_X, i);
    // The missile's position is copied into its slot because the marking at the end reads it
    // there, not from the waypoint.
    hm_set_u16_at(HM_PIXEL_X, slot, x);
    hm_report(0x392A);
    uint16_t y = hm_u16_at(HM_WAYPOINT_Y, i);
    hm_set_u16_at(HM_PIXEL_Y, slot, y);
    if (hm_u8(HM_HIDER + i) == 0) {
        headless_melee_draw_figure(page, n, y);
    } else {
        hm_report(0x93BA);
        for (int j = 0; j < 4; ++j) {
            hm_report(0x944E);
            hm_set_u16(HM_COPY_SOURCE_WINDOW + WINDOW_PAGE, static_cast<uint16_t>(page));
        }
        // Steps 0, 1, 2, 3 and back to 0, one step for each drawing.
        hm_set_u8(BLINK_PHASE + i, (hm_u8(BLINK_PHASE + i) + 1u) & 3u);
    }
    headless_melee_mark_character_rect(slot);
}

// A hider is seen only near the hero, unless it is unaware, stands in a
// listed room of the top floor or fights in mode 4.
int headless_melee_character_shown(int i)
{
    hm_report(0xA2F2);
    i = static_cast<uint8_t>(i);
    uint8_t room = hm_u8(HM_ROOM + i);
    uint8_t alert = hm_u8(HM_ALERT_STATE + i);
    if (hm_u8(HM_ACTIVE + i) == 0 || alert == ALERT_GONE || present(room) == 0) {
        return 0;
    }
    // Applies to everyone, so even an unaware hider is left out when this test fails.
    if (!hm_character_in_view(i)) {
        return 0;
    }
    if (hm_u8(HM_HIDER + i) == 0 || room_in_top_floor_list(room) == 1 ||
        (hm_u8(HM_FIGHT_STATE + i) > 1 && hm_u8(HM_MODE + i) == 4) || alert == ALERT_NONE) {
        return 1;
    }
    // For an alerted hider outside the exceptions above, the stored shown byte decides.
    return hm_u8(HM_SHOWN + i);
}

// ---- Room pictures ----------------------------------------------------------------

int headless_melee_room_floor_picture(int r)
{
    hm_report(0xC148);
    auto tag = static_cast<uint8_t>(headless_melee_room_tag(r));
    if (tag != 0) {
        // A tagged room ignores the floor. The low two bits choose among 381 to 384: tag 4 gives
        // 381 and tag 6 gives 383.
        return 381 + (tag & 3);
    }
    switch (hm_u8(HM_CURRENT_FLOOR)) {
    case 0:
        return 375;
    case 1:
        return 376;
    default:
        // Floors from 2 up come here, but the list matches on floor 2 alone, so higher floors get
        // 377.
        return room_in_top_floor_list(static_cast<uint8_t>(r)) == 1 ? 378 : 377;
    }
}

// The room's floor in a rectangle, through its picture (1000:95C8).
void headless_melee_draw_floor_picture(int page, int r, int x, int y, int w, int h)
{
    hm_report(0x95C8);
    // Also catches neighbours that lie off the map: draw_passage passes on a room number such as
    // 161 or 250 without checking it, and no floor is drawn for it.
    if (static_cast<uint16_t>(r) >= ROOM_COUNT) {
        return;
    }
    int figure = headless_melee_room_floor_picture(r);
    column_of_room(r);
    row_of_room(r);
    draw_figure_clipped(page, figure, x, y, w, h);
}

// + 3 on the building's outer edge; an odd side matches no edge.
int headless_melee_wall_picture(int k, int d)
{
    hm_report(0x6320);
    auto r = static_cast<uint8_t>(k);
    auto side_d = static_cast<uint8_t>(d);
    int kind = static_cast<uint8_t>(headless_melee_passage_kind(r, side_d));
    uint8_t row = row_of_room(r);
    uint8_t column = column_of_room(r);
    if ((side_d == 0 && row == 0) || (side_d == 4 && row == 13) || (side_d == 6 && column == 0) ||
        (side_d == 2 && column == 10)) {
        kind += 3;
    }
    int side = side_d & 6;
    // Upper and lower sides count from 388, left and right from 384. An upper side of kind 1
    // inside the building gives 389, and in row 0 it gives 392.
    return static_cast<uint16_t>((side == 0 || side == 4 ? 388 : 384) + kind);
}

void headless_melee_draw_wall(int page, int r, int d)
{
    hm_report(0x6176);
    if (headless_melee_passage_kind(static_cast<uint8_t>(r), static_cast<uint8_t>(d)) == 0) {
        // A side of kind 0 has no figure, so the wall picture is not asked for.
        return;
    }
    int n = headless_melee_wall_picture(static_cast<uint8_t>(r), static_cast<uint8_t>(d));
    column_of_room(r);
    int row = row_of_room(r);
    headless_melee_draw_figure(
        static_cast<uint8_t>(page), n,
        static_cast<uint16_t>(ROOM_PIXELS * row + (static_cast<uint8_t>(d) == 4 ? 28 : 0)));
}

// The door's area is wiped with both rooms' floors, then the side's
// figure drawn on it; an odd side is taken as d & 6.
void headless_melee_draw_passage(int page, int r, int d)
{
    hm_report(0x61F6);
    page = static_cast<uint8_t>(page);
    r = static_cast<uint8_t>(r);
    d = static_cast<uint8_t>(d);
    auto x = static_cast<uint16_t>(ROOM_PIXELS * column_of_room(r));
    auto y = static_cast<uint16_t>(ROOM_PIXELS * row_of_room(r));
    auto n = static_cast<uint16_t>(headless_melee_wall_picture(r, d));
    // Size of the wiped area: 24 by 5 for upper and lower sides, 4 by 23 for left and right ones.
    uint16_t width = 24, height = 5;
    switch (d & 6) {
    case 2:
        x = static_cast<uint16_t>(x + ROOM_PIXELS);
        width = 4;
        height = 23;
        break;
    case 4:
        y = static_cast<uint16_t>(y + ROOM_PIXELS);
        break;
    case 6:
        width = 4;
        height = 23;
        break;
    default:
        break;
    }
    // Sides 0, 2, 4 and 6 become entries 0 to 3 of the step table. The sum is cut to a byte, so a
    // step stored as 245 works as -11.
    auto next = static_cast<uint8_t>(r + hm_u8(HM_ROOM_STEP + (d & 6) / 2));
    auto fx = static_cast<uint16_t>(x + hm_u16_at(HM_FIGURE_DX, n));
    auto fy = static_cast<uint16_t>(y + hm_u16_at(HM_FIGURE_DY, n));
    // Both floors get the same rectangle, and draw_floor_picture cuts each to it. They must come
    // before the figure, which they would otherwise cover.
    headless_melee_draw_floor_picture(page, r, fx, fy, width, height);
    headless_melee_draw_floor_picture(page, next, fx, fy, width, height);
    // Takes y and not fy, since draw_figure adds the figure's own vertical offset; fy would add it
    // twice.
    headless_melee_draw_figure(page, n, y);
}

// Marks above 13 repeat the thirteen decorations.
void headless_melee_draw_room_mark(int page, int r)
{
    hm_report(0xBFE0);
    if (present(r) == 0) {
        return;
    }
    uint8_t m = room_byte(r, 5, 0x2366);
    if (m == 0) {
        return;
    }
    column_of_room(r);
    int row = row_of_room(r);
    // Mark 1 gives 397, 13 gives 409 and 14 is 397 again. The extra 14 pixels are half a room
    // height.
    headless_melee_draw_figure(static_cast<uint8_t>(page), 397 + (m - 1) % 13,
                               static_cast<uint16_t>(ROOM_PIXELS * row + 14));
}

// Nine tiles: the corners, edges and middle of a hall of one kind.
void headless_melee_draw_edge_piece(int page, int row, int column, int kind, int base)
{
    hm_report(0xCCD6);
    auto rw = static_cast<uint8_t>(row), col = static_cast<uint8_t>(column), kd = static_cast<uint8_t>(kind);
    uint8_t k = room_at_place(rw, col);
    // The edge test comes first so that no room beyond the map is asked for. For the left and
    // right sides it also keeps the end of a neighbouring row from counting as adjacent.
    bool up = rw != 0 && headless_melee_room_kind(k - 11) == kd;
    bool down = rw != 13 && headless_melee_room_kind(k + 11) == kd;
    bool left = col != 0 && headless_melee_room_kind(k - 1) == kd;
    bool right = col != 10 && headless_melee_room_kind(k + 1) == kd;
    // 0 is the first row of tiles, 1 the middle and 2 the last. A room with no like room above
    // takes 0 whether or not one lies below.
    int vertical = !up ? 0 : down ? 1 : 2;
    int horizontal = !left ? 0 : right ? 1 : 2;
    // With like rooms above and to the left but none below or to the right, both parts are 2 and
    // the figure is base + 8, the last of the nine.
    headless_melee_draw_room_figure(static_cast<uint8_t>(page), rw,
                                    static_cast<uint16_t>(base + 3 * vertical + horizontal));
}

// Figure 8 of the facing's group of 11 in the fallen's figure set; the
// walls near it are drawn again over it.
void headless_melee_draw_item(int page, int k)
{
    hm_report(0x961C);
    page = static_cast<uint8_t>(page);
    auto j = static_cast<uint16_t>(k);
    hm_report(0x952C);
    uint16_t base = 0;
    switch (hm_u8(HM_FALL_KIND + static_cast<uint8_t>(j))) {
    case 0:
        base = 89;
        break;
    case 1:
        base = 177;
        break;
    case 2:
        base = 133;
        break;
    case 3:
        base = 221;
        break;
    case 5:
        base = 265;
        break;
    default:
        break;
    }
    uint8_t facing = hm_u8(HM_FALL_FACING + j);
    // Kind 0 with facing 2 gives 89 + 11 + 8 = 108.
    auto n = static_cast<uint16_t>(base + 11 * (facing / 2) + 8);
    uint16_t cell = hm_u16_at(HM_FALL_CELL, j);
    // Cell 775 lies in map row 10, so the figure starts from pixel row 40.
    headless_melee_draw_figure(page, n, static_cast<uint16_t>(4 * static_cast<uint8_t>(cell / MAP_COLUMNS)));
    redraw_walls_near_cell(page, cell);
}

void headless_melee_draw_room_items(int page, int r)
{
    page = static_cast<uint8_t>(page);
    auto k = static_cast<uint8_t>(r);
    uint16_t count = hm_u16(HM_FALL_COUNT);
    // Stops at the stored count or at the list's 300 entries, whichever comes first. Entries are
    // drawn in list order, so a later one lies over an earlier one.
    for (int j = 0; j < count && j < FALLEN_LIST_ENTRIES; ++j) {
        if (hm_u8(HM_FALL_FLOOR + j) != hm_u8(HM_CURRENT_FLOOR)) {
            continue;
        }
        uint8_t room = room_of_cell(hm_u16_at(HM_FALL_CELL, j));
        hm_report(0x9720);
        bool near = room == k;
        for (int s = 0; s < 4 && !near; ++s) {
            // The step is signed. For room 5 a step of -11 gives -6, which becomes 65530 and
            // matches no room, so rooms at the map's edge need no test of their own.
            near = room == static_cast<uint16_t>(k + hm_s8(HM_ROOM_STEP + s));
        }
        if (near) {
            headless_melee_draw_item(page, static_cast<uint8_t>(j));
        }
    }
}

// ---- The view ---------------------------------------------------------------------

// The hero's row 100 of the view; the top stops at 192 (198 with floors).
int headless_melee_view_top_for_y(int y)
{
    hm_report(0x0870);
    auto row = static_cast<uint16_t>(y);
    // Compared before subtracting, because the unsigned difference would wrap for rows under 100.
    // Row 150 gives 50.
    uint16_t t = row <= 100 ? 0 : static_cast<uint16_t>(row - 100);
    hm_report(0x08B4);
    uint16_t limit = 192 + (hm_building_has_floors() ? 6 : 0);
    if (limit <= t) {
        hm_report(0x08B4);
        t = static_cast<uint16_t>(192 + (hm_building_has_floors() ? 6 : 0));
    }
    // The mask is applied after the limit, so the result may lie below the limit but not above it.
    return static_cast<uint16_t>(t & hm_u8(VIEW_TOP_MASKS + graphics_kind()));
}

// The page cleared; for the displayed page the composition page is
// cleared and shown whole.
void headless_melee_show_page(int page)
{
    hm_report(0xD648);
    // Showing page 0 counts as one copy of 400 lines from page 2; for other pages no copy is
    // counted.
    if (static_cast<uint8_t>(page) == 0 && graphics_kind() != 2) {
        hm_report(0xD6C2);
        hm_report(0xD620);
        headless_melee_copy_rect(2, 0, 400, 0);
    }
}

// The view top word is not touched here: scroll_view_to_hero stores it beforehand, and this part
// just reports the steps for the graphics kind.
void headless_melee_set_view_start()
{
    hm_report(0x075A);
    switch (graphics_kind()) {
    case 0:
    case 1:
        hm_report(0x0776);
        break;
    case 2:
        hm_report(0x078E);
        hm_report(0x0776);
        break;
    default:
        break;
    }
}

// Dirty rectangles: page 4's background comes back over what moved on the
// composition page, the objects, missiles and characters are drawn anew,
// then each changed rectangle goes to the displayed page.
void headless_melee_redraw_view()
{
    hm_report(0x39B4);
    // The pause box is wiped on page 2 now and shown further down, after the drawing, so the
    // things behind it are back in place when it disappears.
    if (hm_u8(PAUSE_SHOWN) != 0) {
        copy_pause_box(BACKGROUND, COMPOSITION);
    }
    hm_report(0xA3EA);
    // The pending area works the same way: background first, then a copy to the displayed page,
    // after which its flag is cleared.
    if (hm_u8(HM_PENDING_RECT_FLAG) != 0) {
        copy_pending(BACKGROUND, COMPOSITION);
    }
    hm_report(0x8C2A);
    for (int i = 0; i < 7; ++i) {
        hm_report(0x8C52);
        if (hm_u8(HM_ACTIVE + i) != 0 && hm_u8(HM_OUT_MARK + i) != 0) {
            // Must run before the drawing below: the slot's rectangle still tells where the
            // character was last drawn, and marking it anew would lose that place for the restore.
            headless_melee_copy_character_rect(i, BACKGROUND, COMPOSITION);
            hm_set_u8(HM_OUT_MARK + i, hm_u8(HM_OUT_MARK + i) - 1u);
        }
        if (missile_in_play(i)) {
            headless_melee_copy_character_rect(i + MISSILE_SLOT, BACKGROUND, COMPOSITION);
        }
    }
    // The mission's object, once taken, is restored from the background.
    hm_report(0xBD96);
    for (int r = 0; r < OBJECT_COUNT; ++r) {
        hm_report(0xBD5C);
        // An inactive record is no longer drawn by the loop below, so restoring its rectangle is
        // enough to remove it from page 2.
        if (static_cast<uint8_t>(hm_mission_style()) == r && object_field(r, 0, 0xBE1A) == 0) {
            headless_melee_copy_character_rect(OBJECT_SLOT + r, BACKGROUND, COMPOSITION);
        }
    }
    // From record 8 down: a lower record lies over a higher one.
    hm_report(0x6714);
    for (int r = OBJECT_COUNT - 1; r >= 0; --r) {
        draw_object_if_shown(COMPOSITION, r);
    }
    hm_report(0xA1FA);
    // The order sets what lies on top: missiles over objects, characters over missiles, and nearby
    // walls over them all.
    draw_missiles(COMPOSITION);
    draw_characters(COMPOSITION);
    redraw_walls_near_characters(COMPOSITION);
    if (hm_u8(PAUSE_SHOWN) != 0) {
        copy_pause_box(COMPOSITION, 0);
        hm_set_u8(PAUSE_SHOWN, 0);
    }
    hm_report(0x8BE6);
    if (hm_u8(HM_PENDING_RECT_FLAG) != 0) {
        copy_pending(COMPOSITION, 0);
        hm_set_u8(HM_PENDING_RECT_FLAG, 0);
    }
    hm_report(0x673A);
    for (int r = 0; r < OBJECT_COUNT; ++r) {
        hm_report(0xBD10);
        if (object_field(r, 4, 0xBEC2) != 0) {
            headless_melee_copy_character_rect(OBJECT_SLOT + r, COMPOSITION, 0);
        }
        // State 1 asks for one last copy, which shows the restored background where the object
        // was. State 2 stays and is copied again at the next redraw.
        if (object_field(r, 4, 0xBEC2) == 1) {
            hm_report(0xBEFC);
            hm_set_u8(HM_OBJECTS + 8 * r + 4, 0);
        }
    }
    hm_report(0x8CCC);
    for (int i = 0; i < 7; ++i) {
        // The mark was lowered above and set to 2 again if the character was drawn. A mark that
        // fell to 0 means the cleared area was already shown in the redraw before.
        if (hm_u8(HM_ACTIVE + i) != 0 && hm_u8(HM_OUT_MARK + i) != 0) {
            // The hero comes first, so the view has already moved when the others' rectangles are
            // copied.
            copy_drawable_rects(i, COMPOSITION, 0);
            deactivate_gone_character(i);
        }
        if (missile_in_play(i)) {
            hm_report(0xA1CC);
            // A missile's old and new rectangles go as two copies, unlike a character's, which are
            // joined into one.
            copy_slot_prev_rect(i + MISSILE_SLOT, COMPOSITION, 0);
            headless_melee_copy_character_rect(i + MISSILE_SLOT, COMPOSITION, 0);
        }
    }
}
