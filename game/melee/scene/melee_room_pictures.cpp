// The pictures of a room of the building with floors: its floor by tag and
// floor, a side figure by passage kind, corner posts, its decoration and
// doors; and the walls drawn again over a figure close to them, so that
// walls stay in front of characters and the fallen.
#include <functional>

#include "game/melee/building/melee_building_internal.h"

namespace {

// Turns a room's number, tag, marks and passages into figure numbers and pixel places, then draws
// them on a given page. Rooms are 28 pixels and 7 cells wide and high, and sides are numbered 0
// up, 2 right, 4 down and 6 left. The picture routines return a number in cpu.ax, which the side
// and door drawing use to place a figure. The redraw routines reduce a character or cell to its
// place inside a room and draw again just the sides close to it.
constexpr uint16_t ROOM_PIXELS = 28;
constexpr uint16_t POST_FIGURE = 395;
constexpr uint16_t MARK_FIGURE = 397;
constexpr uint16_t LAST_ROW = MELEE_ROOM_ROWS - 1, LAST_COLUMN = MELEE_ROOM_COLUMNS - 1;

uint8_t row_of(uint8_t r, uint16_t ret)
{
    return static_cast<uint8_t>(melee_call(melee_room_row, ret, {r}));
}

uint8_t column_of(uint8_t r, uint16_t ret)
{
    return static_cast<uint8_t>(melee_call(melee_room_column, ret, {r}));
}

void draw(uint16_t page, uint16_t n, uint16_t x, uint16_t y, uint16_t ret)
{
    melee_call(melee_draw_figure, ret, {page, n, x, y});
}

// Sides within two cells of a place (c, w inside its room) are redrawn.
void redraw_near(uint8_t page, uint8_t c, uint8_t w, const std::function<uint8_t()>& room, uint16_t ret)
{
    if (c < 2) {
        melee_call(melee_redraw_room_side, ret, {page, room(), 6});
    }
    if (c > 4) {
        melee_call(melee_redraw_room_side, static_cast<uint16_t>(ret + 0x10), {page, room(), 2});
    }
    if (w < 2) {
        melee_call(melee_redraw_room_side, static_cast<uint16_t>(ret + 0x20), {page, room(), 0});
    }
    if (w > 4) {
        melee_call(melee_redraw_room_side, static_cast<uint16_t>(ret + 0x30), {page, room(), 4});
    }
}

// Shared body of the two side routines: offset tells them apart, and the numbers given to the
// inner calls are counted from it.
void draw_side(uint16_t offset)
{
    if (melee_enter(melee_id(offset))) {
        return;
    }
    MeleeFrame f;
    uint8_t page = f.arg8(0), r = f.arg8(1), d = f.arg8(2);
    if (offset == 0x63CE) { // looks the place up and does not use it
        row_of(r, 0x63DA);
        column_of(r, 0x63E6);
    }
    // An open passage has no figure, so nothing is drawn on that side.
    if (melee_byte_call(melee_passage_kind, static_cast<uint16_t>(offset + 0x0E), {r, d}) != PASSAGE_OPEN) {
        uint16_t n = melee_call(melee_wall_picture_hooked, static_cast<uint16_t>(offset + 0x1C), {r, d});
        auto x = static_cast<uint16_t>(ROOM_PIXELS * column_of(r, static_cast<uint16_t>(offset + 0x28)));
        auto y = static_cast<uint16_t>(ROOM_PIXELS * row_of(r, static_cast<uint16_t>(offset + 0x34)));
        // Figures for sides 0 and 6 start at the room's own corner; 2 and 4 move one room on. Row
        // 3, column 2, side 2 gives x = 56 + 28 = 84 and y = 84.
        if (d == 2) {
            x = static_cast<uint16_t>(x + ROOM_PIXELS);
        }
        if (d == 4) {
            y = static_cast<uint16_t>(y + ROOM_PIXELS);
        }
        draw(page, n, x, y, static_cast<uint16_t>(offset + 0x5E));
    }
    f.leave();
    melee_return();
}

} // namespace

// Leaves the figure number in cpu.ax. A tag outranks the floor, so a hall looks the same on
// whichever floor it lies.
void melee_room_floor_picture()
{
    if (melee_enter(melee_id(0xC148))) {
        return;
    }
    MeleeFrame f;
    uint8_t r = f.arg8(0);
    uint8_t tag = melee_byte_call(melee_room_tag, 0xC152, {r});
    uint16_t n = 0;
    if (tag != 0) {
        // The low two bits of the tag choose among four figures: tag 5 gives 381 + 1 = 382, and
        // tag 4 gives 381 again.
        n = static_cast<uint16_t>(381 + (tag & 3));
    } else {
        switch (melee_ds8(MELEE_CURRENT_FLOOR)) {
        case 0:
            n = 375;
            break;
        case 1:
            n = 376;
            break;
        default:
            // Floors from 2 up ask whether the room is in the top floor list.
            n = melee_call(melee_room_in_top_floor_list, 0xC186, {r}) == 1 ? 378 : 377;
            break;
        }
    }
    cpu.ax = n;
    f.leave();
    melee_return();
}

// + 3 on the building's outer edge; an odd side matches no edge.
void melee_wall_picture()
{
    if (melee_enter(melee_id(0x6320))) {
        return;
    }
    MeleeFrame f;
    uint8_t r = f.arg8(0), d = f.arg8(1);
    auto kind = static_cast<uint16_t>(melee_byte_call(melee_passage_kind, 0x632C, {r, d}));
    uint8_t row = row_of(r, 0x6338), column = column_of(r, 0x6344);
    if ((d == 0 && row == 0) || (d == 4 && row == LAST_ROW) || (d == 6 && column == 0) ||
        (d == 2 && column == LAST_COLUMN)) {
        kind = static_cast<uint16_t>(kind + 3);
    }
    // Dropping the low bit makes side 5 count as side 4 for the base figure, although the edge
    // test above used the full d.
    uint8_t side = d & 6;
    // Sides 0 and 4 count from 388, sides 2 and 6 from 384. Kind 1 on side 0 of the top row gives
    // 388 + 1 + 3 = 392; kind 1 on side 6 of an inner room gives 385.
    cpu.ax = static_cast<uint16_t>((side == 0 || side == 4 ? 388 : 384) + kind);
    f.leave();
    melee_return();
}

void melee_draw_room_side()
{
    draw_side(0x6176);
}

void melee_redraw_room_side()
{
    draw_side(0x63CE);
}

// Looks the room up from two place numbers, then hands over to the side drawing, for a caller that
// has no room number.
void melee_draw_room_side_at()
{
    if (melee_enter(melee_id(0x6148))) {
        return;
    }
    MeleeFrame f;
    uint8_t r = static_cast<uint8_t>(melee_call(melee_room_at, 0x6156, {f.arg8(1), f.arg8(2)}));
    melee_call(melee_draw_room_side_hooked, 0x616A, {f.arg8(0), r, f.arg8(3)});
    f.leave();
    melee_return();
}

// 396 where the corner touches the building's outer edge.
void melee_draw_room_posts()
{
    if (melee_enter(melee_id(0xC054))) {
        return;
    }
    MeleeFrame f;
    uint8_t page = f.arg8(0), row = f.arg8(1), column = f.arg8(2);
    bool top = row == 0, bottom = row == LAST_ROW, left = column == 0, right = column == LAST_COLUMN;
    auto x = static_cast<uint16_t>(ROOM_PIXELS * column), y = static_cast<uint16_t>(ROOM_PIXELS * row);
    auto x2 = static_cast<uint16_t>(x + ROOM_PIXELS), y2 = static_cast<uint16_t>(y + ROOM_PIXELS);
    // Each corner tests the two edges it could touch. For row 0, column 0 the first three posts
    // are 396 and only the lower right one is 395. Rooms that share a corner pick the same figure
    // for it.
    draw(page, POST_FIGURE + (top || left ? 1 : 0), x, y, 0xC0AA);
    draw(page, POST_FIGURE + (top || right ? 1 : 0), x2, y, 0xC0E0);
    draw(page, POST_FIGURE + (bottom || left ? 1 : 0), x, y2, 0xC116);
    draw(page, POST_FIGURE + (bottom || right ? 1 : 0), x2, y2, 0xC142);
    f.leave();
    melee_return();
}

// Marks above 13 repeat the thirteen decorations.
void melee_draw_room_mark()
{
    if (melee_enter(melee_id(0xBFE0))) {
        return;
    }
    MeleeFrame f;
    uint8_t page = f.arg8(0), r = f.arg8(1);
    // A room not yet revealed shows no decoration, and mark 0 means it has none.
    if (melee_byte_call(melee_room_present, 0xBFEC, {r}) != 0) {
        uint8_t m = melee_byte_call(melee_room_mark, 0xBFFA, {r});
        if (m != 0) {
            // 14 is half of 28, so the place passed is the middle of the room.
            auto x = static_cast<uint16_t>(ROOM_PIXELS * column_of(r, 0xC012) + 14);
            auto y = static_cast<uint16_t>(ROOM_PIXELS * row_of(r, 0xC024) + 14);
            // Mark 1 gives 397, mark 13 gives 409 and mark 14 starts over at 397.
            draw(page, static_cast<uint16_t>(MARK_FIGURE + (m - 1) % 13), x, y, 0xC04C);
        }
    }
    f.leave();
    melee_return();
}

// The door's area is wiped with both rooms' floors, then the side's figure
// drawn on it. An odd side is taken as side d & 6, as the passages read it.
void melee_draw_door()
{
    if (melee_enter(melee_id(0x61F6))) {
        return;
    }
    MeleeFrame f;
    uint8_t page = f.arg8(0), r = f.arg8(1), d = f.arg8(2);
    auto x = static_cast<uint16_t>(ROOM_PIXELS * column_of(r, 0x6202));
    auto y = static_cast<uint16_t>(ROOM_PIXELS * row_of(r, 0x620E));
    // The figure follows the passage as it is now, so a caller must change the kind first, as
    // melee_open_door does.
    uint16_t n = melee_call(melee_wall_picture_hooked, 0x621C, {r, d});
    // Size for the level sides 0 and 4; the upright sides 2 and 6 swap to a narrow, tall area.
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
    // Sides 0, 2, 4, 6 read table entries 0 to 3. The sum is cut to a byte, so a backward step can
    // be stored as its wrapped value; no grid test is made here.
    auto step = melee_ds8(static_cast<uint16_t>(MELEE_ROOM_STEP + (d & 6) / 2));
    auto next = static_cast<uint8_t>(r + step);
    // The wiped area is shifted by the figure's own offsets, read as words at 2 * n, while the
    // figure itself is passed the unshifted x and y.
    auto fx = static_cast<uint16_t>(x + melee_ds16(static_cast<uint16_t>(MELEE_FIGURE_DX + 2 * n)));
    auto fy = static_cast<uint16_t>(y + melee_ds16(static_cast<uint16_t>(MELEE_FIGURE_DY + 2 * n)));
    // Both floors go down before the figure, which they would otherwise cover.
    melee_call(melee_draw_room_floor, 0x62D6, {page, r, fx, fy, width, height});
    melee_call(melee_draw_room_floor, 0x62F6, {page, next, fx, fy, width, height});
    draw(page, n, x, y, 0x6312);
    f.leave();
    melee_return();
}

void melee_redraw_walls_near_character()
{
    if (melee_enter(melee_id(0x6554))) {
        return;
    }
    MeleeFrame f;
    uint8_t page = f.arg8(0), i = f.arg8(1);
    if (melee_ds8(MELEE_BUILDING_KIND) == 1) {
        uint8_t r = melee_ds8(static_cast<uint16_t>(MELEE_ROOM + i));
        // The remainder by 7 gives the place inside the room: column 15 gives 1, so the left side
        // is redrawn. The room comes from the character's own field, not from its row and column.
        auto c = static_cast<uint8_t>(melee_ds8(static_cast<uint16_t>(MELEE_COLUMN + i)) % 7);
        auto w = static_cast<uint8_t>(melee_ds8(static_cast<uint16_t>(MELEE_ROW + i)) % 7);
        redraw_near(
            page, c, w, [r] { return r; }, 0x65A0);
    }
    f.leave();
    melee_return();
}

void melee_redraw_walls_near_characters()
{
    if (melee_enter(melee_id(0xA3B4))) {
        return;
    }
    MeleeFrame f;
    uint8_t page = f.arg8(0);
    for (uint8_t i = 0; i < MELEE_CHARACTER_COUNT; ++i) {
        // This test also fails outside building kind 1, for inactive characters and for those in
        // rooms not present, so their walls are left alone.
        if (melee_call(melee_character_in_present_room, 0xA3C6, {i}) == 1) {
            melee_call(melee_redraw_walls_near_character_hooked, 0xA3D6, {page, i});
        }
    }
    f.leave();
    melee_return();
}

// The cell's room is looked up again for each side that is redrawn.
void melee_redraw_walls_near_cell()
{
    if (melee_enter(melee_id(0x6602))) {
        return;
    }
    MeleeFrame f;
    uint8_t page = f.arg8(0);
    uint16_t cell = f.arg(1);
    if (melee_ds8(MELEE_BUILDING_KIND) == 1) {
        // Cells are numbered row by row. The one in column 8 of row 2 gives c = 1 and w = 2, so
        // only side 6 is redrawn.
        auto c = static_cast<uint8_t>((cell % MELEE_MAP_COLUMNS) % 7);
        auto w = static_cast<uint8_t>((cell / MELEE_MAP_COLUMNS) % 7);
        redraw_near(
            page, c, w,
            [cell] { return static_cast<uint8_t>(melee_call(melee_room_of_cell, 0x6640, {cell})); }, 0x6660);
    }
    f.leave();
    melee_return();
}
