// Building one room of the current floor: its 7 by 7 cells into the
// building map and its pictures onto a page. Kind 1 walls the room from its
// passages, kind 2 copies a hall pattern and tags, walls and draws by room
// kind, kind 3 copies a pattern per room kind. Building a room twice gives
// the same cells; only the pictures go to the page the caller names.
#include "game/melee/building/melee_building_internal.h"

namespace {

constexpr uint16_t ROOM_PIXELS = 28;
constexpr uint16_t UP_STAIRS_FIGURE = 380, STAIRS_FIGURE = 379;
constexpr uint16_t BASE_FIGURE = 442;
constexpr uint16_t FALLEN_LIST_ENTRIES = 300; // the list's tables hold no more

uint8_t row_of(uint8_t k, uint16_t ret)
{
    return static_cast<uint8_t>(melee_call(melee_room_row, ret, {k}));
}

uint8_t column_of(uint8_t k, uint16_t ret)
{
    return static_cast<uint8_t>(melee_call(melee_room_column, ret, {k}));
}

uint8_t room_at(uint8_t row, uint8_t column, uint16_t ret)
{
    return static_cast<uint8_t>(melee_call(melee_room_at, ret, {row, column}));
}

// Takes k as a word so that callers can pass k - 11 or k + 1 directly. They check the grid's edge
// first, because the cast would wrap a number below 0.
uint8_t kind_of(uint16_t k, uint16_t ret)
{
    return static_cast<uint8_t>(melee_call(melee_room_kind, ret, {static_cast<uint8_t>(k)}));
}

bool present(uint8_t k, uint16_t ret)
{
    return melee_byte_call(melee_room_present, ret, {k}) != 0;
}

void figure(uint16_t page, uint8_t row, uint8_t column, uint16_t n, uint16_t ret)
{
    melee_call(melee_draw_room_figure, ret, {page, row, column, n});
}

// Copies the 49 bytes of a pattern into the square, column by column.
void copy_pattern(uint16_t origin, uint16_t pattern, uint16_t ret)
{
    for (uint16_t c = 0; c < 7; ++c) {
        for (uint16_t r = 0; r < 7; ++r) {
            // The index call takes the column first, while the pattern is stored row by row:
            // column 2, row 3 comes from byte 7 * 3 + 2 = 23.
            uint16_t offset = melee_call(melee_map_cell_index, ret, {c, r});
            uint8_t v = melee_ds8(static_cast<uint16_t>(pattern + 7 * r + c));
            melee_call(melee_map_set_cell, static_cast<uint16_t>(ret + 0x10),
                       {static_cast<uint16_t>(origin + offset), v});
        }
    }
}

// Whether the room beyond side d of room (row, column) lies on the grid.
bool neighbour_on_grid(uint8_t row, uint8_t column, uint8_t d)
{
    switch (d) {
    case 0:
        return row != 0;
    case 2:
        return column != MELEE_ROOM_COLUMNS - 1;
    case 4:
        return row != MELEE_ROOM_ROWS - 1;
    default:
        return column != 0;
    }
}

// Shared body of the wrappers for kinds 2 and 3. It opens the frame on the wrapper's arguments,
// and also leaves it and calls melee_return, so a wrapper must do nothing after this call. The
// fallen are drawn after the room so that they lie on top of its picture.
void build_by_kind(void (*at)(), uint16_t ret)
{
    MeleeFrame f;
    uint8_t page = f.arg8(0), k = f.arg8(1);
    uint8_t row = row_of(k, ret), column = column_of(k, static_cast<uint16_t>(ret + 0x0C));
    melee_call(at, static_cast<uint16_t>(ret + 0x1A), {page, row, column});
    melee_call(melee_draw_fallen_near_room, static_cast<uint16_t>(ret + 0x28), {page, k});
    f.leave();
    melee_return();
}

} // namespace

void melee_build_room()
{
    if (melee_enter(melee_id(0xBF7C))) {
        return;
    }
    MeleeFrame f;
    uint8_t page = f.arg8(0), k = f.arg8(1);
    // A k past the last room is ignored: no cell is written and nothing is drawn.
    if (k < MELEE_ROOM_COUNT) {
        switch (melee_ds8(MELEE_BUILDING_KIND)) {
        case 1:
            melee_call(melee_build_walled_room, 0xBF9A, {page, k});
            melee_call(melee_draw_room_mark_hooked, 0xBFA8, {page, k});
            break;
        case 2:
            melee_call(melee_build_hall_room, 0xBFB6, {page, k});
            break;
        case 3:
            melee_call(melee_build_pattern_room, 0xBFC4, {page, k});
            break;
        default:
            break;
        }
    }
    f.leave();
    melee_return();
}

// A room that is not present gets its walls and posts and no picture.
void melee_build_walled_room()
{
    if (melee_enter(melee_id(0xC1AE))) {
        return;
    }
    MeleeFrame f;
    uint8_t page = f.arg8(0), k = f.arg8(1);
    uint8_t row = row_of(k, 0xC1BA), column = column_of(k, 0xC1C6);
    uint16_t picture = melee_call(melee_room_floor_picture_hooked, 0xC1D2, {k});
    bool shown = present(k, 0xC1DE);
    if (shown) {
        // A stairs room gets two pictures: its floor here, then the stairs figure from the shared
        // call below, which goes over it.
        if (melee_byte_call(melee_room_stairs, 0xC1EA, {k}) != 0) {
            figure(page, row, column, picture, 0xC1FC);
            uint16_t up =
                melee_ds16(static_cast<uint16_t>(MELEE_STAIRS_UP_ROOM + 2 * melee_ds8(MELEE_CURRENT_FLOOR)));
            // The table holds one word per floor. A stairs room that is not this floor's way up
            // gets the other figure.
            picture = up == k ? UP_STAIRS_FIGURE : STAIRS_FIGURE;
        }
        figure(page, row, column, picture, 0xC222);
        if (k == melee_ds8(MELEE_OBJECTIVE_ROOM)) {
            melee_call(melee_alarm_objective_check, 0xC232, {0});
        }
        melee_call(melee_draw_fallen_near_room, 0xC240, {page, k});
    }
    // The map and the page follow different rules. Walls and doors become wall cells whether or
    // not the room is present; a picture is drawn for every kind but open, gaps included, and only
    // when the room is present.
    for (uint8_t side = 0; side < 8; side += 2) {
        uint8_t kind = melee_byte_call(melee_passage_kind, 0xC252, {k, side});
        if (kind == PASSAGE_WALL || kind == PASSAGE_DOOR) {
            melee_call(melee_map_wall_line, 0xC270, {row, column, side});
        }
        if (shown && kind != PASSAGE_OPEN) {
            melee_call(melee_draw_room_side_at_hooked, 0xC28C, {page, row, column, side});
        }
    }
    melee_call(melee_map_put_room_posts, 0xC2A6, {row, column});
    if (shown) {
        melee_call(melee_draw_room_posts_hooked, 0xC2B8, {page, row, column});
    }
    f.leave();
    melee_return();
}

void melee_build_hall_room()
{
    if (melee_enter(melee_id(0xC810))) {
        return;
    }
    build_by_kind(melee_build_hall_room_at, 0xC81C);
}

// Hall rooms of kinds 0-2 wall their neighbours' facing sides too, except
// beyond the grid's outer ring, where no room lies (a row of rooms does not
// wrap into the next).
void melee_build_hall_room_at()
{
    if (melee_enter(melee_id(0xC856))) {
        return;
    }
    MeleeFrame f;
    uint8_t page = f.arg8(0), row = f.arg8(1), column = f.arg8(2);
    uint16_t origin = melee_call(melee_map_square_origin, 0xC866, {row, column});
    uint8_t k = room_at(row, column, 0xC874);
    uint8_t kind = kind_of(k, 0xC880);
    uint8_t p = melee_ds8(static_cast<uint16_t>(MELEE_HALL_PATTERN_INDEX + kind));
    // The pattern has to go in before any wall, since it overwrites all 49 cells of the square.
    copy_pattern(origin, static_cast<uint16_t>(MELEE_HALL_PATTERNS + MELEE_ROOM_PATTERN_SIZE * p), 0xC8B4);
    if (kind == 8 || kind == 5) {
        melee_call(melee_set_room_tag_hooked, 0xC8F4, {k, 0});
        figure(page, row, column, BASE_FIGURE, 0xC908);
        for (uint8_t side = 0; side < 8; side += 2) {
            if (melee_byte_call(melee_passage_kind, 0xC91A, {k, side}) != PASSAGE_OPEN) {
                melee_call(melee_map_wall_side, 0xC92C, {k, side});
            }
        }
    } else if (kind < 3) {
        melee_call(melee_set_room_tag_hooked, 0xC94A, {k, 1});
        for (uint8_t side = 0; side < 8; side += 2) {
            // The wall is recorded as the passage kind too. If the neighbour is of kind 5 or 8 and
            // is built later, its pattern wipes the facing wall set from here, and its own loop
            // puts the wall back because the side no longer reads as open.
            melee_call(melee_set_passage_kind_hooked, 0xC962, {k, side, PASSAGE_WALL});
            melee_call(melee_map_wall_side, 0xC970, {k, side});
            if (neighbour_on_grid(row, column, side)) {
                auto step = static_cast<int8_t>(melee_ds8(static_cast<uint16_t>(MELEE_ROOM_STEP + side / 2)));
                auto next = static_cast<uint8_t>(k + step);
                // The neighbour is walled on the side that faces this room: side 2 of room 24 is
                // side 6 of room 25.
                uint16_t opposite = melee_call(melee_opposite_direction, 0xC98C, {side});
                melee_call(melee_map_wall_side, 0xC99C, {next, static_cast<uint8_t>(opposite)});
            }
        }
    } else {
        // Kinds 3, 4, 6 and 7 arrive here; 6 and 7 replace this tag further down with their own
        // number.
        melee_call(melee_set_room_tag_hooked, 0xC9B4, {k, 0});
    }
    if (kind == 3) {
        figure(page, row, column, BASE_FIGURE, 0xC9CE);
        figure(page, row, column, 449, 0xC9E0);
    }
    if (kind == 6) {
        figure(page, row, column, BASE_FIGURE, 0xC9FA);
        figure(page, row, column, 451, 0xCA0C);
        melee_call(melee_set_room_tag_hooked, 0xCA18, {k, 6});
    }
    if (kind == 7) {
        figure(page, row, column, BASE_FIGURE, 0xCA32);
        figure(page, row, column, 450, 0xCA44);
        melee_call(melee_set_room_tag_hooked, 0xCA50, {k, 7});
    }
    if (kind == 4) {
        figure(page, row, column, 446, 0xCA6A);
    }
    // Kind 5 is handled a second time: its base figure is already down, and now the corridor is
    // drawn over it and closed on the right and left, which leaves only up and down as ways
    // through.
    if (kind == 5) {
        melee_call(melee_draw_corridor_figure, 0xCA82, {page, row, column});
        // The loop above walled only the sides that were already closed, so the two sides changed
        // here need their own wall cells.
        melee_call(melee_set_passage_kind_hooked, 0xCA92, {k, 2, PASSAGE_WALL});
        melee_call(melee_map_wall_side, 0xCAA0, {k, 2});
        melee_call(melee_set_passage_kind_hooked, 0xCAB0, {k, 6, PASSAGE_WALL});
        melee_call(melee_map_wall_side, 0xCABE, {k, 6});
    }
    // Each of these halls has nine tiles in a row, 433 to 441 for kind 1 and 424 to 432 for kind
    // 2. Kind 0 gets walls and a tag but no figure.
    if (kind == 1) {
        melee_call(melee_draw_hall_figure, 0xCADA, {page, row, column, 1, 433});
    }
    if (kind == 2) {
        melee_call(melee_draw_hall_figure, 0xCAF6, {page, row, column, 2, 424});
    }
    f.leave();
    melee_return();
}

void melee_build_pattern_room()
{
    if (melee_enter(melee_id(0xD5DC))) {
        return;
    }
    build_by_kind(melee_build_pattern_room_at, 0xD5E8);
}

void melee_build_pattern_room_at()
{
    if (melee_enter(melee_id(0xD4B6))) {
        return;
    }
    MeleeFrame f;
    uint8_t page = f.arg8(0), row = f.arg8(1), column = f.arg8(2);
    uint16_t origin = melee_call(melee_map_square_origin, 0xD4C6, {row, column});
    uint8_t k = room_at(row, column, 0xD4D4);
    // Patterns are stored from kind 1 on, so kind 1 uses the first one.
    auto b = static_cast<uint8_t>(kind_of(k, 0xD4DC) - 1);
    copy_pattern(origin, static_cast<uint16_t>(MELEE_ROOM_PATTERNS + MELEE_ROOM_PATTERN_SIZE * b), 0xD510);
    // Figures run from 410 for kind 1 to 423 for kind 14. Kind 15 would come to 424, where the
    // hall tiles begin, so it shares 423.
    uint16_t n = kind_of(room_at(row, column, 0xD55A), 0xD562) == 15 ? 423 : static_cast<uint16_t>(b + 410);
    figure(page, row, column, n, 0xD58A);
    // Kind 13 has already drawn 422 as its own figure (12 + 410). 416 now goes over it, so 422 is
    // drawn again on top.
    if (kind_of(room_at(row, column, 0xD598), 0xD5A0) == 13) {
        figure(page, row, column, 416, 0xD5BA);
        figure(page, row, column, 422, 0xD5CC);
    }
    f.leave();
    melee_return();
}

// Kind 2's hall tiles stand 3 pixels right of and above the corner.
void melee_draw_room_figure()
{
    if (melee_enter(melee_id(0x9584))) {
        return;
    }
    MeleeFrame f;
    uint16_t page = f.arg(0), n = f.arg(3);
    // Row 2, column 4 starts at x = 112, y = 56; a hall tile there moves to 115, 53.
    auto x = static_cast<uint16_t>(ROOM_PIXELS * f.arg8(2));
    auto y = static_cast<uint16_t>(ROOM_PIXELS * f.arg8(1));
    if (melee_ds8(MELEE_BUILDING_KIND) == 2 && melee_call(melee_is_figure_424_441, 0x95A4, {n}) != 0) {
        x = static_cast<uint16_t>(x + 3);
        y = static_cast<uint16_t>(y - 3);
    }
    melee_call(melee_draw_figure, 0x95BC, {page, n, x, y});
    f.leave();
    melee_return();
}

void melee_is_figure_424_441()
{
    if (melee_enter(melee_id(0xC7F6))) {
        return;
    }
    MeleeFrame f;
    uint16_t n = f.arg(0);
    // The range spans the two sets of nine tiles that melee_draw_hall_figure is given.
    cpu.ax = n >= 424 && n <= 441 ? 1 : 0;
    f.leave();
    melee_return();
}

// Nine tiles: corners, edges and the middle of a hall of one kind.
void melee_draw_hall_figure()
{
    if (melee_enter(melee_id(0xCCD6))) {
        return;
    }
    MeleeFrame f;
    uint8_t page = f.arg8(0), row = f.arg8(1), column = f.arg8(2), kind = f.arg8(3);
    uint16_t first = f.arg(4);
    uint8_t k = room_at(row, column, 0xCCEA);
    // The edge test comes first, so the kind of a room outside the grid is not asked for and a
    // hall ends at the grid's edge.
    bool up = row != 0 && kind_of(static_cast<uint16_t>(k - 11), 0xCD00) == kind;
    bool down = row != MELEE_ROOM_ROWS - 1 && kind_of(static_cast<uint16_t>(k + 11), 0xCD1E) == kind;
    bool left = column != 0 && kind_of(static_cast<uint16_t>(k - 1), 0xCD3C) == kind;
    bool right = column != MELEE_ROOM_COLUMNS - 1 && kind_of(static_cast<uint16_t>(k + 1), 0xCD5A) == kind;
    // 0 stands for the first row or column of the hall, 1 for the middle and 2 for the last. A
    // room with its hall above, below and to the left but not to the right gives 3 * 1 + 2 = 5, so
    // figure 438 when first is 433. A hall one room high uses 0.
    uint16_t vertical = !up ? 0 : down ? 1 : 2;
    uint16_t horizontal = !left ? 0 : right ? 1 : 2;
    figure(page, row, column, static_cast<uint16_t>(first + 3 * vertical + horizontal), 0xCDB6);
    f.leave();
    melee_return();
}

// A room above row 0 or below row 13 does not exist, so it is not of kind 5.
void melee_draw_corridor_figure()
{
    if (melee_enter(melee_id(0xCC6A))) {
        return;
    }
    MeleeFrame f;
    uint8_t page = f.arg8(0), row = f.arg8(1), column = f.arg8(2);
    uint8_t k = room_at(row, column, 0xCC7E);
    // 443 is the top end or a corridor room standing alone, 444 a middle room and 445 the bottom
    // end.
    uint16_t n = 443;
    if (row != 0 && kind_of(static_cast<uint16_t>(k - 11), 0xCC8E) == 5) {
        n = row != MELEE_ROOM_ROWS - 1 && kind_of(static_cast<uint16_t>(k + 11), 0xCCA6) == 5 ? 444 : 445;
    }
    figure(page, row, column, n, 0xCCCA);
    f.leave();
    melee_return();
}

// The fallen in the room and in the four rooms next to it, of this floor.
void melee_draw_fallen_near_room()
{
    if (melee_enter(melee_id(0x96BC))) {
        return;
    }
    MeleeFrame f;
    uint8_t page = f.arg8(0), k = f.arg8(1);
    uint16_t count = melee_ds16(MELEE_FALLEN_COUNT);
    // The second bound keeps the loop inside the tables even if the count is larger.
    for (uint16_t j = 0; j < count && j < FALLEN_LIST_ENTRIES; ++j) {
        if (melee_ds8(static_cast<uint16_t>(MELEE_FALLEN_FLOOR + j)) != melee_ds8(MELEE_CURRENT_FLOOR)) {
            continue;
        }
        uint16_t cell = melee_ds16(static_cast<uint16_t>(MELEE_FALLEN_CELL + 2 * j));
        uint16_t room = melee_call(melee_room_of_cell, 0x96F2, {cell});
        if (melee_call(melee_room_is_or_adjoins, 0x9700, {k, static_cast<uint8_t>(room)}) != 0) {
            melee_call(melee_draw_fallen_hooked, 0x970E, {page, static_cast<uint8_t>(j)});
        }
    }
    f.leave();
    melee_return();
}

void melee_room_is_or_adjoins()
{
    if (melee_enter(melee_id(0x9720))) {
        return;
    }
    MeleeFrame f;
    uint16_t a = f.arg8(0), b = f.arg8(1);
    uint16_t result = b == a ? 1 : 0;
    for (uint16_t j = 0; j < 4 && result == 0; ++j) {
        auto step = static_cast<int8_t>(melee_ds8(static_cast<uint16_t>(MELEE_ROOM_STEP + j)));
        // The sum is compared as 16 bits, so a step off the top matches no room: 5 - 11 becomes
        // 65530, while b is at most 255.
        result = b == static_cast<uint16_t>(a + step) ? 1 : 0;
    }
    cpu.ax = result;
    f.leave();
    melee_return();
}
