// The second form's building map and room construction: the cell writers
// of the 77 by 98 map (wall lines, openings, corner posts), the room leaves
// every group reads, and the building of a room by building kind. Each
// routine reports the live routines it stands for in the live order, also
// the cell setters: the map's writes are where a room's reports come from.
#include "unwired/headless_melee_internal.h"

namespace {
constexpr int MAP_CELLS = 7546;
constexpr int MAP_COLUMNS = 77;
constexpr int SQUARE_ROW = 539; // 7 rows of cells
constexpr uint8_t WALL = 0, OPEN = 255;
constexpr int ROOM_ROWS = 14, ROOM_COLUMNS = 11;
constexpr int ROOM_PIXELS = 28;

constexpr int HALL_PATTERN_INDEX = 18660; // pattern by room kind
constexpr int HALL_PATTERNS = 16910;
constexpr int ROOM_PATTERNS = 17352; // room kinds 1-15
constexpr int PATTERN_BYTES = 49;
constexpr int ROOM_ROW_TABLE = 40172;
constexpr int ROOM_COLUMN_TABLE = 35164;
constexpr int UNREVEALED_COUNT = 9136; // rooms not yet present

constexpr uint8_t PASSAGE_WALL = 1, PASSAGE_DOOR = 2;

// The live cell setter: a cell outside the map is reported, not written.
void set_cell(uint16_t cell, uint8_t v)
{
    hm_report(0xA0BA);
    if (cell < MAP_CELLS) {
        hm_set_u8(HM_BUILDING_MAP + cell, v);
    } else {
        hm_report(0xA146);
    }
}

void wall_cell(uint16_t cell)
{
    hm_report(0xA0EA);
    set_cell(cell, WALL);
}

void open_cell(uint16_t cell)
{
    hm_report(0xA0A8);
    set_cell(cell, OPEN);
}

// The live wall writer's cell: row steps of 77 from a base and a column.
void wall_at(uint16_t base, uint16_t column, uint16_t row)
{
    hm_report(0xA0FC);
    wall_cell(static_cast<uint16_t>(row * MAP_COLUMNS + base + column));
}

uint16_t square_origin(int row, int column)
{
    hm_report(0xA122);
    return static_cast<uint16_t>(static_cast<uint8_t>(row) * SQUARE_ROW + static_cast<uint8_t>(column) * 7);
}

// Seven cells of a wall line or three of an opening from the square's origin.
void walk_cells(uint16_t offset, int row, int column, int start, int step, int cells, bool wall)
{
    hm_report(offset);
    uint16_t base = square_origin(row, column);
    for (int n = 0; n < cells; ++n) {
        auto c = static_cast<uint16_t>(base + start + n * step);
        if (wall) {
            wall_at(c, 0, 0);
        } else {
            open_cell(c);
        }
    }
}

void put_room_posts(int row, int column)
{
    hm_report(0x5C70);
    headless_melee_map_put_post(row, column);
    headless_melee_map_put_post(row + 1, column);
    headless_melee_map_put_post(row, column + 1);
    headless_melee_map_put_post(row + 1, column + 1);
}

void put_side_posts(int row, int column, int side)
{
    hm_report(0x64B6);
    int r1 = row + 1, c1 = column + 1;
    switch (side) {
    case 0:
        headless_melee_map_put_post(row, column);
        headless_melee_map_put_post(row, c1);
        break;
    case 2:
        headless_melee_map_put_post(row, c1);
        headless_melee_map_put_post(r1, c1);
        break;
    case 4:
        headless_melee_map_put_post(r1, column);
        headless_melee_map_put_post(r1, c1);
        break;
    case 6:
        headless_melee_map_put_post(row, column);
        headless_melee_map_put_post(r1, column);
        break;
    default:
        break;
    }
}

// The live melee_draw_fallen_near_room: its list walk is the drawing's.
void draw_fallen_near_room(int page, int r)
{
    hm_report(0x96BC);
    headless_melee_draw_room_items(page, r);
}

// The objective's things appear when its room is first shown on its floor.
void alarm_objective_check()
{
    hm_report(0x6FE0);
    if (hm_u8(HM_OBJECTIVE_FLOOR) != hm_u8(HM_CURRENT_FLOOR)) {
        return;
    }
    if (hm_objective_room_flag() != 0) {
        headless_melee_objective_room_effect();
    }
}

// Copies a 7 by 7 pattern into the square, column by column.
void copy_pattern(uint16_t origin, int pattern)
{
    for (int c = 0; c < 7; ++c) {
        for (int r = 0; r < 7; ++r) {
            hm_report(0xA114);
            auto offset = static_cast<uint16_t>(r * MAP_COLUMNS + c);
            uint8_t v = hm_u8(pattern + 7 * r + c);
            set_cell(static_cast<uint16_t>(origin + offset), v);
        }
    }
}

// Whether the room beyond side d of room (row, column) lies on the grid.
bool neighbour_on_grid(int row, int column, int d)
{
    switch (d) {
    case 0:
        return row != 0;
    case 2:
        return column != ROOM_COLUMNS - 1;
    case 4:
        return row != ROOM_ROWS - 1;
    default:
        return column != 0;
    }
}

// The live melee_draw_corridor_figure: 444 between two corridors, 445 below one.
void draw_corridor_figure(int page, int row, int column)
{
    hm_report(0xCC6A);
    int k = headless_melee_room_at(row, column);
    int n = 443;
    if (row != 0 && headless_melee_room_kind(static_cast<uint8_t>(k - 11)) == 5) {
        n = row != ROOM_ROWS - 1 && headless_melee_room_kind(static_cast<uint8_t>(k + 11)) == 5 ? 444 : 445;
    }
    headless_melee_draw_room_figure(page, row, n);
}

void yard_room_at(int page, int row, int column)
{
    hm_report(0xC856);
    uint16_t origin = square_origin(row, column);
    int k = headless_melee_room_at(row, column);
    int kind = headless_melee_room_kind(k);
    int p = hm_u8(HALL_PATTERN_INDEX + kind);
    copy_pattern(origin, HALL_PATTERNS + PATTERN_BYTES * p);
    if (kind == 8 || kind == 5) {
        headless_melee_set_room_tag(k, 0);
        headless_melee_draw_room_figure(page, row, 442);
        for (int side = 0; side < 8; side += 2) {
            if (headless_melee_passage_kind(k, side) != 0) {
                headless_melee_map_close_side(k, side);
            }
        }
    } else if (kind < 3) {
        headless_melee_set_room_tag(k, 1);
        for (int side = 0; side < 8; side += 2) {
            headless_melee_close_passage(k, side);
            headless_melee_map_close_side(k, side);
            // No room lies beyond the grid's outer ring (a row does not wrap).
            if (neighbour_on_grid(row, column, side)) {
                auto next = static_cast<uint8_t>(k + hm_s8(HM_ROOM_STEP + side / 2));
                hm_report(0x1C36);
                headless_melee_map_close_side(next, (side + 4) & 7);
            }
        }
    } else {
        headless_melee_set_room_tag(k, 0);
    }
    if (kind == 3) {
        headless_melee_draw_room_figure(page, row, 442);
        headless_melee_draw_room_figure(page, row, 449);
    }
    if (kind == 6) {
        headless_melee_draw_room_figure(page, row, 442);
        headless_melee_draw_room_figure(page, row, 451);
        headless_melee_set_room_tag(k, 6);
    }
    if (kind == 7) {
        headless_melee_draw_room_figure(page, row, 442);
        headless_melee_draw_room_figure(page, row, 450);
        headless_melee_set_room_tag(k, 7);
    }
    if (kind == 4) {
        headless_melee_draw_room_figure(page, row, 446);
    }
    if (kind == 5) {
        draw_corridor_figure(page, row, column);
        headless_melee_set_passage_right(k, PASSAGE_WALL);
        headless_melee_map_close_side(k, 2);
        headless_melee_set_passage_left(k, PASSAGE_WALL);
        headless_melee_map_close_side(k, 6);
    }
    if (kind == 1) {
        headless_melee_draw_edge_piece(page, row, column, 1, 433);
    }
    if (kind == 2) {
        headless_melee_draw_edge_piece(page, row, column, 2, 424);
    }
}

void hall_room_at(int page, int row, int column)
{
    hm_report(0xD4B6);
    uint16_t origin = square_origin(row, column);
    int k = headless_melee_room_at(row, column);
    auto b = static_cast<uint8_t>(headless_melee_room_kind(k) - 1);
    copy_pattern(origin, ROOM_PATTERNS + PATTERN_BYTES * b);
    int n = headless_melee_room_kind(headless_melee_room_at(row, column)) == 15 ? 423 : b + 410;
    headless_melee_draw_room_figure(page, row, n);
    if (headless_melee_room_kind(headless_melee_room_at(row, column)) == 13) {
        headless_melee_draw_room_figure(page, row, 416);
        headless_melee_draw_room_figure(page, row, 422);
    }
}

} // namespace

// ---- Room leaves --------------------------------------------------------------------

int headless_melee_room_record(int k, int field)
{
    return HM_ROOM_RECORDS + 7 * (180 * hm_u8(HM_CURRENT_FLOOR) + static_cast<uint8_t>(k)) + field;
}

int headless_melee_room_row(int k)
{
    hm_report(0xC380);
    return hm_u8(ROOM_ROW_TABLE + static_cast<uint8_t>(k));
}

int headless_melee_room_column(int k)
{
    hm_report(0xC390);
    return hm_u8(ROOM_COLUMN_TABLE + static_cast<uint8_t>(k));
}

int headless_melee_room_at(int row, int column)
{
    hm_report(0xC3A0);
    return hm_u8(HM_ROOM_INDEX_TABLE + ROOM_COLUMNS * static_cast<uint8_t>(row) +
                 static_cast<uint8_t>(column));
}

int headless_melee_room_present(int k)
{
    hm_report(0x221C);
    return hm_u8(headless_melee_room_record(k, 0));
}

int headless_melee_room_tag(int k)
{
    hm_report(0x2276);
    return hm_u8(headless_melee_room_record(k, 3));
}

void headless_melee_set_room_tag(int k, int tag)
{
    hm_report(0x2298);
    hm_set_u8(headless_melee_room_record(k, 3), static_cast<uint32_t>(tag));
}

int headless_melee_room_stairs(int k)
{
    hm_report(0x23AC);
    return hm_u8(headless_melee_room_record(k, 4));
}

int headless_melee_room_kind(int k)
{
    hm_report(0x3334);
    return hm_u8(HM_ROOM_KIND + static_cast<uint8_t>(k));
}

// The count of rooms not yet present drops whenever the room was not, whatever v is.
void headless_melee_set_room_present(int k, int v)
{
    hm_report(0x223E);
    if (headless_melee_room_present(k) == 0) {
        hm_set_u8(UNREVEALED_COUNT, hm_u8(UNREVEALED_COUNT) - 1u);
    }
    hm_set_u8(headless_melee_room_record(k, 0), static_cast<uint32_t>(v));
}

void headless_melee_build_room(int page, int k)
{
    hm_report(0xBF7C);
    if (static_cast<uint8_t>(k) >= 154) {
        return;
    }
    switch (hm_u8(HM_BUILDING_KIND)) {
    case 1:
        headless_melee_show_room(page, k);
        headless_melee_draw_room_mark(page, k);
        break;
    case 2:
        headless_melee_show_yard_room(page, k);
        break;
    case 3:
        headless_melee_show_hall_room(page, k);
        break;
    default:
        break;
    }
}

// ---- The map's writers -----------------------------------------------------------------

void headless_melee_map_put_border()
{
    hm_report(0xA054);
    for (int i = 0; i < MAP_COLUMNS; ++i) {
        wall_cell(static_cast<uint16_t>(i));
        wall_cell(static_cast<uint16_t>(7469 + i));
    }
    for (int i = 0; i < MAP_CELLS; i += MAP_COLUMNS) {
        wall_cell(static_cast<uint16_t>(i));
        wall_cell(static_cast<uint16_t>(i + 76));
    }
}

// The 4 by 4 cells around the room's top-left cell; the map is addressed
// linearly, so a cell left of column 0 is the end of the row above.
void headless_melee_map_put_post(int row, int column)
{
    hm_report(0x5CAE);
    auto base = static_cast<uint16_t>(row * SQUARE_ROW + column * 7 - 156);
    for (uint16_t j = 0; j < 4; ++j) {
        for (uint16_t i = 0; i < 4; ++i) {
            wall_at(base, j, i);
        }
    }
}

void headless_melee_map_open_side(int r, int side)
{
    hm_report(0x5F82);
    int row = headless_melee_room_row(r);
    int column = headless_melee_room_column(r);
    switch (static_cast<uint8_t>(side)) {
    case 0:
        walk_cells(0x5E44, row, column, 79, 1, 3, false);
        break;
    case 2:
        walk_cells(0x5F32, row, column, 159, MAP_COLUMNS, 3, false);
        break;
    case 4:
        walk_cells(0x5E94, row, column, 387, 1, 3, false);
        break;
    case 6:
        walk_cells(0x5EE2, row, column, 155, MAP_COLUMNS, 3, false);
        break;
    default:
        break;
    }
}

void headless_melee_map_wall_side(int row, int column, int side)
{
    hm_report(0x6408);
    switch (static_cast<uint8_t>(side)) {
    case 0:
        walk_cells(0x5D0A, row, column, 77, 1, 7, true);
        break;
    case 2:
        walk_cells(0x5DF4, row, column, 5, MAP_COLUMNS, 7, true);
        break;
    case 4:
        walk_cells(0x5D58, row, column, 385, 1, 7, true);
        break;
    case 6:
        walk_cells(0x5DA6, row, column, 1, MAP_COLUMNS, 7, true);
        break;
    default:
        break;
    }
}

void headless_melee_map_close_side(int r, int side)
{
    hm_report(0x6468);
    int row = headless_melee_room_row(r);
    int column = headless_melee_room_column(r);
    headless_melee_map_wall_side(row, column, side);
    put_side_posts(row, column, static_cast<uint8_t>(side));
}

// ---- Rooms by building kind -------------------------------------------------------------

// A room that is not present gets its walls and posts and no picture.
void headless_melee_show_room(int page, int r)
{
    hm_report(0xC1AE);
    int row = headless_melee_room_row(r);
    int column = headless_melee_room_column(r);
    int picture = headless_melee_room_floor_picture(r);
    bool shown = headless_melee_room_present(r) != 0;
    if (shown) {
        if (headless_melee_room_stairs(r) != 0) {
            headless_melee_draw_room_figure(page, row, picture);
            int up = hm_u16(HM_STAIRS_UP_ROOM + 2 * hm_u8(HM_CURRENT_FLOOR));
            picture = up == static_cast<uint8_t>(r) ? 380 : 379;
        }
        headless_melee_draw_room_figure(page, row, picture);
        if (static_cast<uint8_t>(r) == hm_u8(HM_OBJECTIVE_ROOM)) {
            alarm_objective_check();
        }
        draw_fallen_near_room(page, r);
    }
    for (int side = 0; side < 8; side += 2) {
        int kind = headless_melee_passage_kind(r, side);
        if (kind == PASSAGE_WALL || kind == PASSAGE_DOOR) {
            headless_melee_map_wall_side(row, column, side);
        }
        if (shown && kind != 0) {
            hm_report(0x6148); // the side drawn through the room at (row, column)
            headless_melee_draw_wall(page, headless_melee_room_at(row, column), side);
        }
    }
    put_room_posts(row, column);
    if (shown) {
        // 396 where the corner touches the building's outer edge.
        hm_report(0xC054);
        bool top = row == 0, bottom = row == ROOM_ROWS - 1, left = column == 0,
             right = column == ROOM_COLUMNS - 1;
        int y = ROOM_PIXELS * row;
        headless_melee_draw_figure(page, 395 + (top || left ? 1 : 0), y);
        headless_melee_draw_figure(page, 395 + (top || right ? 1 : 0), y);
        headless_melee_draw_figure(page, 395 + (bottom || left ? 1 : 0), y + ROOM_PIXELS);
        headless_melee_draw_figure(page, 395 + (bottom || right ? 1 : 0), y + ROOM_PIXELS);
    }
}

void headless_melee_show_yard_room(int page, int r)
{
    hm_report(0xC810);
    int row = headless_melee_room_row(r);
    int column = headless_melee_room_column(r);
    yard_room_at(page, row, column);
    draw_fallen_near_room(page, r);
}

void headless_melee_show_hall_room(int page, int r)
{
    hm_report(0xD5DC);
    int row = headless_melee_room_row(r);
    int column = headless_melee_room_column(r);
    hall_room_at(page, row, column);
    draw_fallen_near_room(page, r);
}
