// The room grid (11 columns by 14 rows of 7 by 7 map cells), the floor and
// stairs fields, the RoomRecord accessors of the current floor and the two
// per-room weight tables. Leaves that call nothing but each other.
#include "game/melee/building/melee_building_internal.h"

namespace {

// Looks the row up in the table built by melee_init_room_index_tables, so that has to run first.
uint8_t row_of(uint8_t k)
{
    return static_cast<uint8_t>(melee_call(melee_room_row, 0xC3B0, {k}));
}
uint8_t column_of(uint8_t k)
{
    return static_cast<uint8_t>(melee_call(melee_room_column, 0xC3B8, {k}));
}

// The stairs tables hold one word per floor, so floor 2 is read at byte offset 4.
uint16_t stairs_word(uint16_t table)
{
    return melee_ds16(static_cast<uint16_t>(table + 2 * melee_ds8(MELEE_CURRENT_FLOOR)));
}

// A byte field of room k's record on the current floor, one argument.
void read_field(uint16_t offset, uint16_t field)
{
    if (melee_enter(melee_id(offset))) {
        return;
    }
    MeleeFrame f;
    // The room argument is a byte, and the record is the one of the current floor; the same room
    // number gives other data after a floor change.
    cpu.ax = melee_ds8(melee_room_field(f.arg8(0), field));
    f.leave();
    melee_return();
}

// Weights are words, so room k lies 2 * k bytes into its table.
uint16_t weight_place(uint16_t table, uint8_t k)
{
    return static_cast<uint16_t>(table + 2 * k);
}

void read_weight(uint16_t offset, uint16_t table)
{
    if (melee_enter(melee_id(offset))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = melee_ds16(weight_place(table, f.arg8(0)));
    f.leave();
    melee_return();
}

void set_weight(uint16_t offset, uint16_t table)
{
    if (melee_enter(melee_id(offset))) {
        return;
    }
    MeleeFrame f;
    // Stores the full second argument word and, unlike add_weight, puts no result in cpu.ax.
    melee_set_ds16(weight_place(table, f.arg8(0)), f.arg(1));
    f.leave();
    melee_return();
}

void add_weight(uint16_t offset, uint16_t table)
{
    if (melee_enter(melee_id(offset))) {
        return;
    }
    MeleeFrame f;
    uint16_t place = weight_place(table, f.arg8(0));
    // The sum wraps at 65536: 65530 plus 10 is stored, and returned, as 4.
    auto v = static_cast<uint16_t>(melee_ds16(place) + f.arg(1));
    melee_set_ds16(place, v);
    cpu.ax = v;
    f.leave();
    melee_return();
}

// Character i's room equals the stairs word of the current floor.
bool in_stairs_room(uint8_t i, uint16_t table)
{
    // A byte is compared with a word, so a stairs word above 255 matches no character's room.
    return melee_ds8(static_cast<uint16_t>(MELEE_ROOM + i)) == stairs_word(table);
}

} // namespace

// ---- Room grid --------------------------------------------------------------------

void melee_init_room_index_tables()
{
    if (melee_enter(melee_id(0xC324))) {
        return;
    }
    for (uint16_t k = 0; k < MELEE_ROOM_COUNT; ++k) {
        auto row = static_cast<uint8_t>(k / MELEE_ROOM_COLUMNS);
        auto column = static_cast<uint8_t>(k % MELEE_ROOM_COLUMNS);
        melee_set_ds8(static_cast<uint16_t>(MELEE_ROOM_ROW_TABLE + k), row);
        melee_set_ds8(static_cast<uint16_t>(MELEE_ROOM_COLUMN_TABLE + k), column);
        melee_set_ds8(static_cast<uint16_t>(MELEE_ROOM_INDEX_TABLE + MELEE_ROOM_COLUMNS * row + column),
                      static_cast<uint8_t>(k));
    }
    melee_return();
}

// Neither argument is checked. The table is read row after row, so (2, 11) would reach the same
// entry as (3, 0); callers must keep to rows 0-13 and columns 0-10.
void melee_room_at()
{
    if (melee_enter(melee_id(0xC3A0))) {
        return;
    }
    MeleeFrame f;
    cpu.ax =
        melee_ds8(static_cast<uint16_t>(MELEE_ROOM_INDEX_TABLE + MELEE_ROOM_COLUMNS * f.arg8(0) + f.arg8(1)));
    f.leave();
    melee_return();
}

void melee_room_row()
{
    if (melee_enter(melee_id(0xC380))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = melee_ds8(static_cast<uint16_t>(MELEE_ROOM_ROW_TABLE + f.arg8(0)));
    f.leave();
    melee_return();
}

void melee_room_column()
{
    if (melee_enter(melee_id(0xC390))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = melee_ds8(static_cast<uint16_t>(MELEE_ROOM_COLUMN_TABLE + f.arg8(0)));
    f.leave();
    melee_return();
}

void melee_room_of_cell()
{
    if (melee_enter(melee_id(0x8A34))) {
        return;
    }
    MeleeFrame f;
    uint16_t c = f.arg(0);
    // The first division gives the map row and the second the room row, 7 cells high. The
    // remainder gives the map column, divided by 7 in the same way.
    auto row = static_cast<uint8_t>(c / MELEE_MAP_COLUMNS / 7);
    auto column = static_cast<uint8_t>(c % MELEE_MAP_COLUMNS / 7);
    cpu.ax = static_cast<uint8_t>(melee_call(melee_room_at, 0x8A68, {row, column}));
    f.leave();
    melee_return();
}

void melee_room_of_character()
{
    if (melee_enter(melee_id(0x8A72))) {
        return;
    }
    MeleeFrame f;
    // Cells are stored as one word per character, so the index is doubled.
    uint16_t cell = melee_ds16(static_cast<uint16_t>(MELEE_CELL + 2 * f.arg8(0)));
    cpu.ax = static_cast<uint8_t>(melee_call(melee_room_of_cell, 0x8A84, {cell}));
    f.leave();
    melee_return();
}

void melee_room_centre_cell()
{
    if (melee_enter(melee_id(0x8A88))) {
        return;
    }
    MeleeFrame f;
    uint8_t k = f.arg8(0);
    uint16_t row = row_of(k), column = column_of(k);
    // A room row is 7 map rows of 77 cells, or 539, and 234 = 3 * 77 + 3 leads from a room's
    // corner cell to its middle one. Room 40 (row 3, column 7) gives 1617 + 49 + 234 = 1900, which
    // is map row 24, column 52.
    cpu.ax = static_cast<uint16_t>(row * 539 + column * 7 + 234);
    f.leave();
    melee_return();
}

void melee_room_on_border()
{
    if (melee_enter(melee_id(0xAD2C))) {
        return;
    }
    MeleeFrame f;
    uint8_t k = f.arg8(0);
    uint8_t row = row_of(k), column = column_of(k);
    // 13 and 10 are the last row and column of the grid.
    cpu.ax = row == 0 || row == 13 || column == 0 || column == 10 ? 1 : 0;
    f.leave();
    melee_return();
}

void melee_room_border_side()
{
    if (melee_enter(melee_id(0xAD7A))) {
        return;
    }
    MeleeFrame f;
    uint8_t k = f.arg8(0);
    uint8_t row = row_of(k), column = column_of(k);
    // An inner room gets its own column number back, which can look like a side: room 40 gives 7,
    // but one in column 4 gives 4. The result means a side only for a room that
    // melee_room_on_border accepts.
    uint16_t side = column;
    // Rows are tested before columns, so a corner counts as top or bottom: room 0 gives 0 and room
    // 153 gives 4.
    if (row == 0) {
        side = 0;
    } else if (row == 13) {
        side = 4;
    } else if (column == 0) {
        side = 6;
    } else if (column == 10) {
        side = 2;
    }
    cpu.ax = side;
    f.leave();
    melee_return();
}

// ---- Floors and stairs --------------------------------------------------------------

void melee_building_has_floors()
{
    if (melee_enter(melee_id(0x4E22))) {
        return;
    }
    // Only buildings of kind 1 have floors; the others give 0.
    cpu.ax = melee_ds8(MELEE_BUILDING_KIND) == 1 ? 1 : 0;
    melee_return();
}

void melee_floor_entry_room()
{
    if (melee_enter(melee_id(0x3D90))) {
        return;
    }
    // On floor 0 the entry room comes from its own byte, on the floors above from the room of the
    // stairs leading down.
    cpu.ax = melee_ds8(MELEE_CURRENT_FLOOR) == 0 ? melee_ds8(MELEE_ENTRY_ROOM)
                                                 : stairs_word(MELEE_STAIRS_DOWN_ROOM);
    melee_return();
}

// The hero's start cell: his room's centre the first time, else one cell
// past where he left the floor, the way he was moving.
void melee_floor_entry_cell()
{
    if (melee_enter(melee_id(0x7464))) {
        return;
    }
    uint8_t floor = melee_ds8(MELEE_CURRENT_FLOOR);
    // The flag is kept per floor, so a floor not left before still starts at the room's centre
    // after others have been visited.
    if (melee_ds8(static_cast<uint16_t>(MELEE_FLOOR_RETURN_FLAG + floor)) == 0) {
        cpu.ax = melee_call(melee_room_centre_cell, 0x7478, {melee_ds8(MELEE_ROOM)});
    } else {
        // The step is a signed byte: 255 moves one cell back and 179, as -77, one map row up.
        auto step = static_cast<int8_t>(
            melee_ds8(static_cast<uint16_t>(MELEE_CELL_STEP + (melee_ds8(MELEE_MOVE_DIR)))));
        cpu.ax = static_cast<uint16_t>(
            melee_ds16(static_cast<uint16_t>(MELEE_FLOOR_RETURN_CELL + 2 * floor)) + step);
    }
    melee_return();
}

void melee_room_in_top_floor_list()
{
    if (melee_enter(melee_id(0x2696))) {
        return;
    }
    MeleeFrame f;
    uint8_t r = f.arg8(0);
    uint16_t found = 0;
    // The list counts only on floor 2 of a building with floors; anywhere else the result is 0
    // without reading it.
    if (melee_call(melee_building_has_floors, 0x269C) != 0 && melee_ds8(MELEE_CURRENT_FLOOR) == 2) {
        // Counting down in an int lets an empty list start at -1 and skip the loop.
        for (int n = melee_ds8(MELEE_TOP_FLOOR_ROOM_COUNT) - 1; n >= 0; --n) {
            if (melee_ds8(static_cast<uint16_t>(MELEE_TOP_FLOOR_ROOMS + n)) == r) {
                found = 1;
            }
        }
    }
    cpu.ax = found;
    f.leave();
    melee_return();
}

void melee_at_stairs_up()
{
    if (melee_enter(melee_id(0x3E92))) {
        return;
    }
    MeleeFrame f;
    uint8_t i = f.arg8(0);
    // The character must also stand in the lowest three of the room's seven cell rows: map row 25
    // gives 25 % 7 = 4 and passes, row 24 gives 3 and doesn't.
    cpu.ax =
        in_stairs_room(i, MELEE_STAIRS_UP_ROOM) && melee_ds8(static_cast<uint16_t>(MELEE_ROW + i)) % 7 >= 4
            ? 1
            : 0;
    f.leave();
    melee_return();
}

void melee_at_stairs_down()
{
    if (melee_enter(melee_id(0x3EC8))) {
        return;
    }
    MeleeFrame f;
    uint8_t i = f.arg8(0);
    // The mirror of the stairs up test: here the upper three cell rows, 0-2, pass. The middle row
    // 3 belongs to neither.
    cpu.ax =
        in_stairs_room(i, MELEE_STAIRS_DOWN_ROOM) && melee_ds8(static_cast<uint16_t>(MELEE_ROW + i)) % 7 <= 2
            ? 1
            : 0;
    f.leave();
    melee_return();
}

void melee_in_stairs_up_room()
{
    if (melee_enter(melee_id(0x4252))) {
        return;
    }
    MeleeFrame f;
    // On floor 0 this gives 0 even when the room matches. melee_at_stairs_up has no such floor
    // test, so the two can disagree there.
    cpu.ax = melee_ds8(MELEE_CURRENT_FLOOR) != 0 && in_stairs_room(f.arg8(0), MELEE_STAIRS_UP_ROOM) ? 1 : 0;
    f.leave();
    melee_return();
}

void melee_in_stairs_down_room()
{
    if (melee_enter(melee_id(0x4228))) {
        return;
    }
    MeleeFrame f;
    // The same floor 0 rule as for the stairs up, against the other table.
    cpu.ax = melee_ds8(MELEE_CURRENT_FLOOR) != 0 && in_stairs_room(f.arg8(0), MELEE_STAIRS_DOWN_ROOM) ? 1 : 0;
    f.leave();
    melee_return();
}

// ---- RoomRecord accessors ----------------------------------------------------------

void melee_room_present()
{
    read_field(0x221C, MELEE_ROOM_PRESENT);
}

void melee_room_tag()
{
    read_field(0x2276, MELEE_ROOM_TAG);
}

// Compares the tags only, so two rooms that lie far apart count as the same when their tags are
// equal.
void melee_rooms_same_tag()
{
    if (melee_enter(melee_id(0x6B42))) {
        return;
    }
    MeleeFrame f;
    uint16_t a = melee_byte_call(melee_room_tag, 0x6B4B, {f.arg8(0)});
    uint16_t b = melee_byte_call(melee_room_tag, 0x6B56, {f.arg8(1)});
    cpu.ax = a == b ? 1 : 0;
    f.leave();
    melee_return();
}

// Compares the tag of character i's room with that of his remembered room. A move between two
// rooms with equal tags gives 0, and the remembered room is not updated here.
void melee_room_tag_changed()
{
    if (melee_enter(melee_id(0x82E0))) {
        return;
    }
    MeleeFrame f;
    uint8_t i = f.arg8(0);
    uint16_t now =
        melee_byte_call(melee_room_tag, 0x82EE, {melee_ds8(static_cast<uint16_t>(MELEE_ROOM + i))});
    uint16_t before = melee_byte_call(melee_room_tag, 0x82FC,
                                      {melee_ds8(static_cast<uint16_t>(MELEE_REMEMBERED_ROOM + i))});
    cpu.ax = now != before ? 1 : 0;
    f.leave();
    melee_return();
}

void melee_room_stairs()
{
    read_field(0x23AC, MELEE_ROOM_STAIRS);
}

void melee_room_mark()
{
    read_field(0x2366, MELEE_ROOM_MARK);
}

void melee_clear_room_mark()
{
    if (melee_enter(melee_id(0x2346))) {
        return;
    }
    MeleeFrame f;
    // Writes the same field that melee_room_mark reads, for the current floor only.
    melee_set_ds8(melee_room_field(f.arg8(0), MELEE_ROOM_MARK), 0);
    f.leave();
    melee_return();
}

void melee_room_counter()
{
    read_field(0x2440, MELEE_ROOM_COUNTER);
}

void melee_increment_room_counter()
{
    if (melee_enter(melee_id(0x2420))) {
        return;
    }
    MeleeFrame f;
    uint16_t place = melee_room_field(f.arg8(0), MELEE_ROOM_COUNTER);
    // The counter is a byte and wraps from 255 to 0.
    melee_set_ds8(place, static_cast<uint8_t>(melee_ds8(place) + 1));
    f.leave();
    melee_return();
}

// ---- Weight tables ----------------------------------------------------------------

void melee_room_fall_weight()
{
    read_weight(0x32C4, MELEE_ROOM_FALL_WEIGHT);
}

void melee_set_room_fall_weight()
{
    set_weight(0x32D4, MELEE_ROOM_FALL_WEIGHT);
}

// Returns the new sum in cpu.ax, so a caller needs no second read.
void melee_add_room_fall_weight()
{
    add_weight(0x32E8, MELEE_ROOM_FALL_WEIGHT);
}

void melee_room_route_weight()
{
    read_weight(0x32FC, MELEE_ROOM_ROUTE_WEIGHT);
}

void melee_set_room_route_weight()
{
    set_weight(0x330C, MELEE_ROOM_ROUTE_WEIGHT);
}

// Works like the fall weight version, on a table of its own; a change to one leaves the other as
// it is.
void melee_add_room_route_weight()
{
    add_weight(0x3320, MELEE_ROOM_ROUTE_WEIGHT);
}

void melee_reset_row_list()
{
    if (melee_enter(melee_id(0x2504))) {
        return;
    }
    for (uint16_t i = 0; i < MELEE_ROOM_ROWS; ++i) {
        melee_set_ds8(static_cast<uint16_t>(MELEE_ROW_LIST + i), 0);
    }
    // The size is set to the row count, so the result is a full list of 14 zeros and not an empty
    // one.
    melee_set_ds8(MELEE_ROW_LIST_SIZE, MELEE_ROOM_ROWS);
    melee_return();
}
