// The building map of the current floor: 77 by 98 byte cells, wall (0) or
// open (255, or a room pattern's byte), and the writers of a room square's
// wall lines, corner posts and passage openings. Addressing is linear and
// unclipped by column; writes outside the map are dropped.
#include "game/melee/building/melee_building_internal.h"

namespace {

// Turns rooms into cells of the map: each room is a square of 7 by 7 cells, and 14 rows of 11
// rooms fill it. melee_map_wall_side and melee_map_open_passage take a room and a side, find its
// row and column, and pick the line or opening to write; walls also get posts at their two
// corners. All writes end in melee_map_set_cell, which holds the only range test. The last write
// to a cell wins, so an opening has to be written after the wall line it cuts.
uint16_t origin(uint8_t row, uint8_t column, uint16_t ret)
{
    return melee_call(melee_map_square_origin, ret, {row, column});
}

// Seven (a line) or three (an opening) cells from the origin's start cell.
void walk_cells(uint16_t offset, uint16_t start, uint16_t step, uint16_t cells, bool wall)
{
    if (melee_enter(melee_id(offset))) {
        return;
    }
    MeleeFrame f;
    uint16_t base = origin(f.arg8(0), f.arg8(1), static_cast<uint16_t>(offset + 0x0E));
    for (uint16_t n = 0; n < cells; ++n) {
        // A step of 1 walks along a map row, and a step of MELEE_MAP_COLUMNS walks down a column.
        auto c = static_cast<uint16_t>(base + start + n * step);
        if (wall) {
            melee_call(melee_map_wall_at, static_cast<uint16_t>(offset + 0x30), {c, 0, 0});
        } else {
            melee_call(melee_map_open_cell, static_cast<uint16_t>(offset + 0x30), {c});
        }
    }
    f.leave();
    melee_return();
}

void row_and_column(uint8_t k, uint16_t ret, uint8_t& row, uint8_t& column)
{
    row = static_cast<uint8_t>(melee_call(melee_room_row, ret, {k}));
    column = static_cast<uint8_t>(melee_call(melee_room_column, static_cast<uint16_t>(ret + 8), {k}));
}

void post(uint16_t row, uint16_t column, uint16_t ret)
{
    melee_call(melee_map_put_post, ret, {row, column});
}

} // namespace

// Takes the column first and the row second, the reverse of melee_map_square_origin.
void melee_map_cell_index()
{
    if (melee_enter(melee_id(0xA114))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = static_cast<uint16_t>(f.arg(1) * MELEE_MAP_COLUMNS + f.arg(0));
    f.leave();
    melee_return();
}

// The top left cell of a room square. A row of rooms is 7 * 77 = 539 cells, so row 1, column 2
// starts at 539 + 14 = 553.
void melee_map_square_origin()
{
    if (melee_enter(melee_id(0xA122))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = static_cast<uint16_t>(f.arg8(0) * 539 + f.arg8(1) * 7);
    f.leave();
    melee_return();
}

// The index is not tested here, so callers must keep it below MELEE_MAP_CELLS.
void melee_map_get_cell()
{
    if (melee_enter(melee_id(0xA0DC))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = melee_ds8(static_cast<uint16_t>(MELEE_BUILDING_MAP + f.arg(0)));
    f.leave();
    melee_return();
}

void melee_map_set_cell()
{
    if (melee_enter(melee_id(0xA0BA))) {
        return;
    }
    MeleeFrame f;
    // Read as signed so that an index which wrapped below zero, such as 65535 for -1, fails the
    // test and is dropped. Posts on the top edge of the map rely on this.
    int16_t c = f.sarg(0);
    if (c >= 0 && c < static_cast<int16_t>(MELEE_MAP_CELLS)) {
        melee_set_ds8(static_cast<uint16_t>(MELEE_BUILDING_MAP + c), f.arg8(1));
    } else {
        melee_call(melee_map_bad_cell, 0xA0D6);
    }
    f.leave();
    melee_return();
}

void melee_map_bad_cell()
{
    if (melee_enter(melee_id(0xA146))) {
        return;
    }
    melee_return();
}

void melee_map_open_cell()
{
    if (melee_enter(melee_id(0xA0A8))) {
        return;
    }
    MeleeFrame f;
    melee_call(melee_map_set_cell, 0xA0B4, {f.arg(0), MELEE_MAP_OPEN});
    f.leave();
    melee_return();
}

void melee_map_wall_cell()
{
    if (melee_enter(melee_id(0xA0EA))) {
        return;
    }
    MeleeFrame f;
    melee_call(melee_map_set_cell, 0xA0F6, {f.arg(0), MELEE_MAP_WALL});
    f.leave();
    melee_return();
}

// Adds a base cell, a column offset and a row offset, in that order of arguments; the sum wraps at
// 16 bits.
void melee_map_wall_at()
{
    if (melee_enter(melee_id(0xA0FC))) {
        return;
    }
    MeleeFrame f;
    auto c = static_cast<uint16_t>(f.arg(2) * MELEE_MAP_COLUMNS + f.arg(0) + f.arg(1));
    melee_call(melee_map_wall_cell, 0xA10F, {c});
    f.leave();
    melee_return();
}

void melee_map_put_border()
{
    if (melee_enter(melee_id(0xA054))) {
        return;
    }
    for (uint16_t i = 0; i < MELEE_MAP_COLUMNS; ++i) {
        melee_call(melee_map_wall_cell, 0xA064, {i});
        // The last map row starts at 97 * 77 = 7469.
        melee_call(melee_map_wall_cell, 0xA073, {static_cast<uint16_t>(7469 + i)});
    }
    for (uint16_t i = 0; i < MELEE_MAP_CELLS; i = static_cast<uint16_t>(i + MELEE_MAP_COLUMNS)) {
        melee_call(melee_map_wall_cell, 0xA08E, {i});
        melee_call(melee_map_wall_cell, 0xA09D, {static_cast<uint16_t>(i + 76)});
    }
    melee_return();
}

// Opens every cell and then walls the edge, so the border must come second.
void melee_map_clear()
{
    if (melee_enter(melee_id(0xA02A))) {
        return;
    }
    for (uint16_t c = 0; c < MELEE_MAP_CELLS; ++c) {
        melee_call(melee_map_set_cell, 0xA03E, {c, MELEE_MAP_OPEN});
    }
    melee_call(melee_map_put_border, 0xA04F);
    melee_return();
}

// Opens all 49 cells of the square, including its wall lines and the parts of posts inside it, so
// walls have to be written afterwards. For an outer room this also opens edge cells, which
// melee_map_put_border walls again.
void melee_map_open_room()
{
    if (melee_enter(melee_id(0x5BF2))) {
        return;
    }
    MeleeFrame f;
    uint8_t row = 0, column = 0;
    row_and_column(f.arg8(0), 0x5BFE, row, column);
    uint16_t base = origin(row, column, 0x5C18);
    for (uint16_t r = 0; r < 7; ++r) {
        for (uint16_t c = 0; c < 7; ++c) {
            melee_call(melee_map_open_cell, 0x5C50,
                       {static_cast<uint16_t>(base + r * MELEE_MAP_COLUMNS + c)});
        }
    }
    f.leave();
    melee_return();
}

// Writes a block of 4 by 4 wall cells centred on a corner where squares meet. The 156 is 2 * 77 +
// 2, two rows up and two columns left: corner (1, 1) is cell 546, so its block starts at 390, row
// 5, column 5. At corner (0, 0) the base is -156; the rows above the map are dropped, while the
// cells left of column 0 in row 1 land on 75 and 76, the end of row 0.
void melee_map_put_post()
{
    if (melee_enter(melee_id(0x5CAE))) {
        return;
    }
    MeleeFrame f;
    auto base = static_cast<uint16_t>(f.arg(0) * 539 + f.arg(1) * 7 - 156);
    for (uint16_t j = 0; j < 4; ++j) {
        for (uint16_t i = 0; i < 4; ++i) {
            melee_call(melee_map_wall_at, 0x5CF0, {base, j, i});
        }
    }
    f.leave();
    melee_return();
}

void melee_map_put_room_posts()
{
    if (melee_enter(melee_id(0x5C70))) {
        return;
    }
    MeleeFrame f;
    uint16_t r = f.arg(0), c = f.arg(1);
    post(r, c, 0x5C7E);
    post(static_cast<uint16_t>(r + 1), c, 0x5C8A);
    post(r, static_cast<uint16_t>(c + 1), 0x5C96);
    post(static_cast<uint16_t>(r + 1), static_cast<uint16_t>(c + 1), 0x5CA4);
    f.leave();
    melee_return();
}

// Posts the two corners at the ends of one side. The corner numbers go one past the room's own, up
// to row 14 and column 11; odd sides write nothing.
void melee_map_put_posts()
{
    if (melee_enter(melee_id(0x64B6))) {
        return;
    }
    MeleeFrame f;
    uint16_t r = f.arg8(0), c = f.arg8(1);
    auto r1 = static_cast<uint16_t>(r + 1), c1 = static_cast<uint16_t>(c + 1);
    switch (f.arg8(2)) {
    case 0:
        post(r, c, 0x64D0);
        post(r, c1, 0x64DE);
        break;
    case 2:
        post(r, c1, 0x64F0);
        post(r1, c1, 0x6500);
        break;
    case 4:
        post(r1, c, 0x6512);
        post(r1, c1, 0x6522);
        break;
    case 6:
        post(r, c, 0x6532);
        post(r1, c, 0x6540);
        break;
    default:
        break;
    }
    f.leave();
    melee_return();
}

void melee_map_wall_line()
{
    if (melee_enter(melee_id(0x6408))) {
        return;
    }
    MeleeFrame f;
    uint8_t r = f.arg8(0), c = f.arg8(1);
    void (*line)() = nullptr;
    switch (f.arg8(2)) {
    case 0:
        line = melee_map_wall_top;
        break;
    case 2:
        line = melee_map_wall_right;
        break;
    case 4:
        line = melee_map_wall_bottom;
        break;
    case 6:
        line = melee_map_wall_left;
        break;
    default:
        break;
    }
    // An odd side number has no line, and the call is skipped.
    if (line != nullptr) {
        melee_call(line, 0x6450, {r, c});
    }
    f.leave();
    melee_return();
}

void melee_map_wall_side()
{
    if (melee_enter(melee_id(0x6468))) {
        return;
    }
    MeleeFrame f;
    uint8_t row = 0, column = 0;
    row_and_column(f.arg8(0), 0x6474, row, column);
    melee_call(melee_map_wall_line, 0x649A, {row, column, f.arg8(1)});
    melee_call(melee_map_put_posts, 0x64AE, {row, column, f.arg8(1)});
    f.leave();
    melee_return();
}

// Opens three cells in this room's own line only. The neighbour has its own line along the same
// edge, so a passage between two walled rooms needs the facing side opened as well.
void melee_map_open_passage()
{
    if (melee_enter(melee_id(0x5F82))) {
        return;
    }
    MeleeFrame f;
    uint8_t row = 0, column = 0;
    row_and_column(f.arg8(0), 0x5F8E, row, column);
    void (*opening)() = nullptr;
    switch (f.arg8(1)) {
    case 0:
        opening = melee_map_open_passage_top;
        break;
    case 2:
        opening = melee_map_open_passage_right;
        break;
    case 4:
        opening = melee_map_open_passage_bottom;
        break;
    case 6:
        opening = melee_map_open_passage_left;
        break;
    default:
        break;
    }
    if (opening != nullptr) {
        melee_call(opening, 0x5FE0, {row, column});
    }
    f.leave();
    melee_return();
}

void melee_map_wall_top()
{
    // Wall lines lie one cell inside the square: the top line starts at 77, row 1, and the bottom
    // one at 385 = 5 * 77, row 5. The left and right lines use columns 1 and 5 in the same way.
    walk_cells(0x5D0A, 77, 1, 7, true);
}

void melee_map_wall_bottom()
{
    walk_cells(0x5D58, 385, 1, 7, true);
}

void melee_map_wall_left()
{
    walk_cells(0x5DA6, 1, MELEE_MAP_COLUMNS, 7, true);
}

void melee_map_wall_right()
{
    walk_cells(0x5DF4, 5, MELEE_MAP_COLUMNS, 7, true);
}

void melee_map_open_passage_top()
{
    // 79 is row 1, column 2, so columns 2 to 4 are opened. The corner posts cover columns up to 1
    // and from 5 on, so the opening fits between them untouched.
    walk_cells(0x5E44, 79, 1, 3, false);
}

void melee_map_open_passage_bottom()
{
    walk_cells(0x5E94, 387, 1, 3, false);
}

void melee_map_open_passage_left()
{
    // 155 = 2 * 77 + 1 is row 2, column 1, and the opening runs down rows 2 to 4; the right side
    // uses 159, the same row in column 5.
    walk_cells(0x5EE2, 155, MELEE_MAP_COLUMNS, 3, false);
}

void melee_map_open_passage_right()
{
    walk_cells(0x5F32, 159, MELEE_MAP_COLUMNS, 3, false);
}
