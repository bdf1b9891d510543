// Movement on the grid: a character's place from its cell and sub-step, the
// hero's trail, the turns, the facing tests, adjacency and lying between,
// and who stands in a room.
#include "game/melee/characters/melee_characters_internal.h"

namespace {

// AX = 1 when the test holds, else 0.
} // namespace

// Places, turns and tests are worked out from the per-character tables, and the tests and turns
// answer in AX. melee_place_character derives row, column and pixels from a cell; the adjacency,
// between and middle tests read that row and column, so they rely on both being up to date.
// melee_move_hero_to_cell and melee_hero_trail_cell share a ring of eight cells. The helpers
// adjacent, between and room_holds open the frame and return by themselves, so their callers do
// melee_enter first and nothing after.
void melee_place_character()
{
    if (melee_enter(melee_id(0x8824))) {
        return;
    }
    MeleeFrame f;
    uint8_t i = f.arg8(0);
    uint16_t cell = melee_char16(MELEE_CELL, i);
    auto row = static_cast<uint8_t>(cell / MELEE_MAP_COLUMNS);
    auto column = static_cast<uint8_t>(cell % MELEE_MAP_COLUMNS);
    melee_set_char8(MELEE_ROW, i, row);
    melee_set_char8(MELEE_COLUMN, i, column);
    auto x = static_cast<uint16_t>(4 * column);
    auto y = static_cast<uint16_t>(4 * row);
    uint8_t s = melee_char8(MELEE_SUB_STEP, i);
    // Drawn s pixels short of the cell it walks into.
    static constexpr int8_t DX[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    static constexpr int8_t DY[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    uint8_t d = melee_char8(MELEE_MOVE_DIR, i);
    // A direction of 8 or more has no offset and leaves the figure square on its cell. Column 10
    // with direction 2 and sub-step 3 gives x = 40 - 3 = 37.
    if (d < 8) {
        x = static_cast<uint16_t>(x + DX[d] * s);
        y = static_cast<uint16_t>(y + DY[d] * s);
    }
    melee_set_char16(MELEE_PIXEL_X, i, x);
    melee_set_char16(MELEE_PIXEL_Y, i, y);
    f.leave();
    melee_return();
}

void melee_room_changed()
{
    if (melee_enter(melee_id(0x82BE))) {
        return;
    }
    MeleeFrame f;
    uint8_t i = f.arg8(0);
    melee_char_answer(melee_char8(MELEE_ROOM, i) != melee_char8(MELEE_REMEMBERED_ROOM, i));
    f.leave();
    melee_return();
}

void melee_move_hero_to_cell()
{
    if (melee_enter(melee_id(0x7C16))) {
        return;
    }
    MeleeFrame f;
    uint16_t c = f.arg(0);
    melee_set_char16(MELEE_CELL, 0, c);
    // The slot names the entry to write next, so in a full ring it holds the oldest cell.
    // melee_hero_turn writes here whether or not he has moved, so the ring counts turns, not
    // distinct cells.
    uint8_t slot = melee_ds8(MELEE_HERO_TRAIL_SLOT) & 7;
    melee_set_char16(MELEE_HERO_TRAIL, slot, c);
    melee_set_ds8(MELEE_HERO_TRAIL_SLOT, static_cast<uint8_t>((slot + 1) & 7));
    f.leave();
    melee_return();
}

// The lag behind the hero grows as the melee's level falls.
void melee_hero_trail_cell()
{
    if (melee_enter(melee_id(0x7C38))) {
        return;
    }
    // The newest entry is at slot - 1. With slot 3, level 5 reads entry 1, two writes back, and
    // level 1 gives -3, masked to 5, six writes back.
    auto k = static_cast<uint8_t>((melee_ds8(MELEE_HERO_TRAIL_SLOT) + melee_ds8(MELEE_LEVEL) - 7) & 7);
    cpu.ax = melee_char16(MELEE_HERO_TRAIL, k);
    melee_return();
}

void melee_cell_is_zero()
{
    if (melee_enter(melee_id(0x7EB6))) {
        return;
    }
    MeleeFrame f;
    // A cell off the map counts as a wall, so the answer for it is 1.
    melee_char_answer(melee_map_cell_or_wall(f.arg(0), 0x7EC4) == MELEE_MAP_WALL);
    f.leave();
    melee_return();
}

void melee_middle_ahead()
{
    if (melee_enter(melee_id(0x7DCE))) {
        return;
    }
    MeleeFrame f;
    uint8_t i = f.arg8(0);
    // The remainder is the place within a block of seven cells, with 3 as the middle. Facing 2 in
    // column 16 leaves 2 and holds, while column 17 leaves 3 and does not; odd facings answer 0.
    uint8_t cr = melee_char8(MELEE_COLUMN, i) % 7;
    uint8_t rr = melee_char8(MELEE_ROW, i) % 7;
    uint8_t facing = melee_char8(MELEE_FACING, i);
    melee_char_answer((facing == 0 && rr != 0) || (facing == 2 && cr < 3) || (facing == 4 && rr < 3) ||
                      (facing == 6 && cr > 3));
    f.leave();
    melee_return();
}

void melee_turn_right()
{
    if (melee_enter(melee_id(0x1C56))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = static_cast<uint16_t>((f.arg8(0) + 2) & 7);
    f.leave();
    melee_return();
}

void melee_turn_left()
{
    if (melee_enter(melee_id(0x1C46))) {
        return;
    }
    MeleeFrame f;
    // The mask brings a turn from 0 round to 6 instead of -2.
    cpu.ax = static_cast<uint16_t>((f.arg8(0) - 2) & 7);
    f.leave();
    melee_return();
}

void melee_turn_by_preference()
{
    if (melee_enter(melee_id(0x7C84))) {
        return;
    }
    MeleeFrame f;
    uint8_t i = f.arg8(0), d = f.arg8(1);
    if (melee_char8(MELEE_TURN_SIDE, i) == 0) {
        cpu.ax = melee_call8(melee_turn_left, 0x7C9C, {d});
    } else {
        cpu.ax = melee_call8(melee_turn_right, 0x7CA8, {d});
    }
    f.leave();
    melee_return();
}

// On an exact diagonal, or in the same cell, melee_direction_between answers with a's own facing &
// 6, so an a with an even facing counts as facing b there.
void melee_is_facing_b()
{
    if (melee_enter(melee_id(0x190C))) {
        return;
    }
    MeleeFrame f;
    uint8_t a = f.arg8(0);
    uint16_t d = melee_call(melee_direction_between, 0x191A, {a, f.arg8(1)});
    melee_char_answer(d == melee_char8(MELEE_FACING, a));
    f.leave();
    melee_return();
}

void melee_faces_hero()
{
    if (melee_enter(melee_id(0x7942))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = melee_call(melee_is_facing, 0x794E, {f.arg8(0), 0});
    f.leave();
    melee_return();
}

void melee_wander_in_direction()
{
    if (melee_enter(melee_id(0xAAF6))) {
        return;
    }
    MeleeFrame f;
    uint8_t i = f.arg8(0);
    // Stored first, because melee_wander_step is given only the index.
    melee_set_char8(MELEE_MOVE_DIR, i, f.arg8(1));
    melee_call(melee_wander_step, 0xAB0A, {i});
    f.leave();
    melee_return();
}

namespace {

// 1 when the fields of a and b differ by less than 2.
void adjacent(uint16_t table, uint16_t ret)
{
    MeleeFrame f;
    uint8_t a = f.arg8(0), b = f.arg8(1);
    uint16_t d = melee_call(melee_abs_difference, ret, {melee_char8(table, a), melee_char8(table, b)});
    // Equal fields pass too: 9 and 10 differ by 1 and hold, 9 and 11 do not.
    melee_char_answer(d < 2);
    f.leave();
    melee_return();
}

// 1 when b's field lies strictly between a's and c's.
void between(uint16_t table)
{
    MeleeFrame f;
    uint8_t a = melee_char8(table, f.arg8(0)), b = melee_char8(table, f.arg8(1));
    uint8_t c = melee_char8(table, f.arg8(2));
    // The ends may come in either order: 3, 5, 9 and 9, 5, 3 both hold, while 3, 3, 9 does not.
    melee_char_answer((a < b && c > b) || (c < b && a > b));
    f.leave();
    melee_return();
}

// 1 when any active character from `first` on stands in room r.
void room_holds(uint8_t first)
{
    MeleeFrame f;
    uint8_t r = f.arg8(0);
    bool found = false;
    for (uint8_t j = first; j < MELEE_CHARACTER_COUNT; ++j) {
        if (melee_char8(MELEE_ACTIVE, j) != 0 && melee_char8(MELEE_ROOM, j) == r) {
            found = true;
        }
    }
    melee_char_answer(found);
    f.leave();
    melee_return();
}

} // namespace

void melee_columns_adjacent()
{
    if (melee_enter(melee_id(0x0EFC))) {
        return;
    }
    adjacent(MELEE_COLUMN, 0x0F14);
}

void melee_rows_adjacent()
{
    if (melee_enter(melee_id(0x0F28))) {
        return;
    }
    adjacent(MELEE_ROW, 0x0F40);
}

void melee_rows_between()
{
    if (melee_enter(melee_id(0x0FA4))) {
        return;
    }
    between(MELEE_ROW);
}

void melee_columns_between()
{
    if (melee_enter(melee_id(0x0F54))) {
        return;
    }
    between(MELEE_COLUMN);
}

void melee_room_has_character()
{
    if (melee_enter(melee_id(0x15E0))) {
        return;
    }
    room_holds(0);
}

// The scan starts at 1, so the hero's own presence does not count.
void melee_room_has_other()
{
    if (melee_enter(melee_id(0x161C))) {
        return;
    }
    room_holds(1);
}
