// The room kinds of the single-floor buildings: each room's kind selects
// its pattern, its pictures and how routes and the placing treat it. Kind
// 2's layout puts halls, a scene row, a room of kind 6 and inner rooms
// into a building of kind 8; the order of its draws is the result (mission
// kind 27 seeds 1 and always gets the same building).
#include "game/melee/building/melee_building_internal.h"

namespace {

// The fill value of the layout. Halls, the kind 6 room and inner rooms are placed only on rooms
// that still hold it.
constexpr uint8_t PLAIN_KIND = 8;
constexpr uint8_t SCENE_ROW_KIND = 4;
constexpr uint8_t SCENE_ROOM_KIND = 5;
constexpr uint8_t KIND6_ROOM = 6;
constexpr uint8_t INNER_ROOM = 7;
constexpr uint8_t INNER_ROOM_B = 3;
constexpr uint8_t FIXED_MISSION = 27;
constexpr uint8_t COLUMN_MISSION = 23;
constexpr uint8_t COLUMN_KIND = 15;
constexpr uint16_t KIND6_TRIES = 500;

// Only the low byte of the room number is used, and the kind is read straight from memory; writes
// go through melee_set_room_kind.
uint8_t kind_of(uint16_t k)
{
    return melee_ds8(static_cast<uint16_t>(MELEE_ROOM_KIND + static_cast<uint8_t>(k)));
}

void set_kind(uint16_t k, uint8_t v, uint16_t ret)
{
    melee_call(melee_set_room_kind, ret, {static_cast<uint8_t>(k), v});
}

uint8_t room_at(uint8_t row, uint8_t column, uint16_t ret)
{
    return static_cast<uint8_t>(melee_call(melee_room_at, ret, {row, column}));
}

uint16_t below(uint16_t n, uint16_t ret)
{
    return melee_call(melee_random_below, ret, {n});
}

void set_tag(uint8_t k, uint8_t v, uint16_t ret)
{
    melee_call(melee_set_room_tag, ret, {k, v});
}

// The body shared by the two tests of the room at (row, column): not the
// entry room, and of a kind that passes.
void other_room_test(uint16_t offset, bool or_4)
{
    if (melee_enter(melee_id(offset))) {
        return;
    }
    MeleeFrame f;
    uint8_t r = room_at(f.arg8(0), f.arg8(1), static_cast<uint16_t>(offset + 0x0E));
    uint16_t result = 0;
    // The entry room fails both tests whatever its kind. As the block scan also tests the ring, no
    // hall covers the entry room or touches it, even at a corner.
    if (r != melee_ds8(MELEE_KIND2_ENTRY_ROOM)) {
        uint8_t kind = kind_of(r);
        result = kind == PLAIN_KIND || (or_4 && kind == SCENE_ROW_KIND) ? 1 : 0;
    }
    cpu.ax = result;
    f.leave();
    melee_return();
}

} // namespace

// Takes the room and then the kind, and stores the byte with no check on either.
void melee_set_room_kind()
{
    if (melee_enter(melee_id(0x3344))) {
        return;
    }
    MeleeFrame f;
    melee_set_ds8(static_cast<uint16_t>(MELEE_ROOM_KIND + f.arg8(0)), f.arg8(1));
    f.leave();
    melee_return();
}

// These are the kinds that count as neighbours in melee_room_neighbour_test. A room turned into
// kind 3 therefore goes on counting for the rooms around it, while one turned into 5, 6 or 7
// stops.
void melee_room_kind_is_348()
{
    if (melee_enter(melee_id(0xCE2A))) {
        return;
    }
    MeleeFrame f;
    uint8_t kind = f.arg8(0);
    cpu.ax = kind == 3 || kind == 4 || kind == 8 ? 1 : 0;
    f.leave();
    melee_return();
}

// Gives 1 for kinds other than 3, 4, 5 and 8. Kind 6 gives 1 - 0 = 1, while the layout's fill kind
// 8 gives 1 - 1 = 0, so don't take this as a test for PLAIN_KIND.
void melee_room_kind_is_plain()
{
    if (melee_enter(melee_id(0xCE56))) {
        return;
    }
    MeleeFrame f;
    uint8_t kind = f.arg8(0);
    uint16_t result = 0;
    if (kind != SCENE_ROOM_KIND) {
        result = static_cast<uint16_t>(1 - melee_call(melee_room_kind_is_348, 0xCE6B, {kind}));
    }
    cpu.ax = result;
    f.leave();
    melee_return();
}

// Kinds 128-255 count as below 3 (a signed compare).
void melee_room_is_special()
{
    if (melee_enter(melee_id(0x2A10))) {
        return;
    }
    MeleeFrame f;
    auto kind = static_cast<int8_t>(kind_of(f.arg8(0)));
    uint16_t result = 0;
    // Which kinds are special depends on the building: 0, 1, 2, 6 and 7 in kind 2, only 13 in kind
    // 3. In other buildings no room is special.
    switch (melee_ds8(MELEE_BUILDING_KIND)) {
    case 2:
        result = kind == KIND6_ROOM || kind == INNER_ROOM || kind < 3 ? 1 : 0;
        break;
    case 3:
        result = kind == 13 ? 1 : 0;
        break;
    default:
        break;
    }
    cpu.ax = result;
    f.leave();
    melee_return();
}

// No bounds test: the callers pass rooms of rows 1-12, columns 1-9.
void melee_room_neighbour_test()
{
    if (melee_enter(melee_id(0xD3AC))) {
        return;
    }
    MeleeFrame f;
    uint8_t k = f.arg8(0), need = f.arg8(1);
    uint16_t result = 0;
    // A room that is no longer kind 8 fails whatever need is, so a placed room isn't picked a
    // second time.
    if (kind_of(k) == PLAIN_KIND) {
        uint8_t count = 0;
        for (uint16_t d = 0; d < 8; ++d) {
            auto step = melee_ds16(static_cast<uint16_t>(MELEE_ROOM_STEP_WORDS + 2 * d));
            // The steps are words and the sum wraps at 16 bits, so a step of 65525 acts as -11 and
            // leads from room 12 to room 1.
            auto next = static_cast<uint16_t>(k + step);
            uint8_t kind = melee_ds8(static_cast<uint16_t>(MELEE_ROOM_KIND + next));
            if (melee_call(melee_room_kind_is_348, 0xD3E4, {kind}) == 1) {
                ++count;
            }
        }
        // All eight neighbours are looked at, diagonals included. With need 7, one of them may be
        // of another kind.
        result = count >= need ? 1 : 0;
    }
    cpu.ax = result;
    f.leave();
    melee_return();
}

void melee_room_in_grid()
{
    if (melee_enter(melee_id(0xD306))) {
        return;
    }
    MeleeFrame f;
    uint8_t row = f.arg8(0), column = f.arg8(1);
    // Only values one step outside the grid are caught: 255 stands for -1, and the row or column
    // count for one past the end. That is as far as the ring of melee_scan_room_block reaches; a
    // row of 20 would pass.
    cpu.ax = row == 0xFF || row == MELEE_ROOM_ROWS || column == 0xFF || column == MELEE_ROOM_COLUMNS ? 0 : 1;
    f.leave();
    melee_return();
}

void melee_other_room_kind8()
{
    other_room_test(0xD274, false);
}

void melee_other_room_kind8_or_4()
{
    other_room_test(0xD2B4, true);
}

// The whole ring is scanned even after a position failed.
void melee_scan_room_block()
{
    if (melee_enter(melee_id(0xD19E))) {
        return;
    }
    MeleeFrame f;
    auto row = static_cast<int8_t>(f.arg8(0)), column = static_cast<int8_t>(f.arg8(1));
    auto rows = static_cast<int8_t>(f.arg8(2)), columns = static_cast<int8_t>(f.arg8(3));
    uint16_t ok = 0;
    // The block itself must fit in the grid: 3 rows from row 12 would end at 15, over the 14 rows,
    // so the result stays 0 and nothing is scanned.
    if (row + rows <= MELEE_ROOM_ROWS && column + columns <= MELEE_ROOM_COLUMNS) {
        ok = 1;
        for (int i = rows + 1; i >= 0; --i) {
            for (int j = columns + 1; j >= 0; --j) {
                // Indexes 0 and rows + 1 are the ring, 1 to rows the block. For 2 rows from row 4
                // the scan visits rows 6, 5, 4 and 3.
                auto r = static_cast<uint8_t>(row + i - 1), c = static_cast<uint8_t>(column + j - 1);
                // Ring positions outside the grid are skipped rather than failed, so a block may
                // lie against the border.
                if (melee_call(melee_room_in_grid, 0xD1F6, {r, c}) == 0) {
                    continue;
                }
                // Rooms of the block must be kind 8, while those of the ring may also be kind 4. A
                // hall can thus lie beside a scene row but not on it, and halls never touch each
                // other or a room of kind 5.
                bool inside = i >= 1 && i <= rows && j >= 1 && j <= columns;
                void (*test)() = inside ? melee_other_room_kind8 : melee_other_room_kind8_or_4;
                if (melee_call(test, inside ? 0xD230 : 0xD24A, {r, c}) == 0) {
                    ok = 0;
                }
            }
        }
    }
    cpu.ax = ok;
    f.leave();
    melee_return();
}

// Each pass reads what earlier ones left. The fill wipes kinds and tags, so it goes first; the
// entry room and the scene rooms must be set before the halls are scanned against them, and the
// kind 6 and inner rooms count neighbours after the halls have used up theirs.
void melee_lay_out_kind2_rooms()
{
    if (melee_enter(melee_id(0xCE7C))) {
        return;
    }
    bool fixed = melee_ds8(MELEE_MISSION_KIND) == FIXED_MISSION;
    if (fixed) {
        melee_call(melee_seed_random_with, 0xCE8A, {1});
    }
    melee_call(melee_fill_room_kinds_8, 0xCE8F);
    melee_call(melee_pick_kind2_entry_room, 0xCE92);
    melee_call(melee_clear_scene_rooms, 0xCE95);
    melee_call(melee_maybe_place_scene_rooms, 0xCE98);
    melee_call(melee_place_halls, 0xCE9B);
    melee_call(melee_place_kind6_room, 0xCE9E);
    melee_call(melee_mark_inner_rooms, 0xCEA1);
    melee_call(melee_noop_a, 0xCEA4);
    melee_call(melee_mark_scene_room_neighbours, 0xCEA7);
    if (melee_call(melee_mission_table_e, 0xCEAA) != 0) {
        melee_call(melee_place_mission_object_hooked, 0xCEB1);
    }
    // These fixed kinds go over whatever the passes above placed, so they have to come last. Row 7
    // (rooms 77-87) becomes kind 8, room 91 kind 3 and room 92 kind 7; only kinds are written, the
    // tags stay as they were.
    if (fixed) {
        for (uint8_t column = 0; column < MELEE_ROOM_COLUMNS; ++column) {
            set_kind(room_at(7, column, 0xCEC4), PLAIN_KIND, 0xCECE);
        }
        set_kind(room_at(8, 3, 0xCEE2), INNER_ROOM_B, 0xCEEC);
        set_kind(room_at(8, 4, 0xCEFA), INNER_ROOM, 0xCF04);
    }
    melee_return();
}

void melee_fill_room_kinds_8()
{
    if (melee_enter(melee_id(0xCF22))) {
        return;
    }
    for (uint8_t k = 0; k < MELEE_ROOM_COUNT; ++k) {
        set_kind(k, PLAIN_KIND, 0xCF34);
        set_tag(k, 0, 0xCF40);
    }
    melee_return();
}

void melee_pick_kind2_entry_room()
{
    if (melee_enter(melee_id(0xCF58))) {
        return;
    }
    uint16_t r = below(5, 0xCF5F);
    // Rooms 146-150 are columns 3-7 of the bottom row, as 13 * 11 + 3 = 146.
    melee_set_ds8(MELEE_KIND2_ENTRY_ROOM, static_cast<uint8_t>(146 + r));
    melee_return();
}

// A zero in the first word later tells melee_mark_scene_room_neighbours that no scene rooms were
// placed, so this must run before the placing, even when nothing gets placed.
void melee_clear_scene_rooms()
{
    if (melee_enter(melee_id(0xCFAA))) {
        return;
    }
    for (uint16_t j = 0; j < 3; ++j) {
        melee_set_ds16(static_cast<uint16_t>(MELEE_SCENE_ROOMS + 2 * j), 0);
    }
    melee_return();
}

// Rows 3-5 with 8 chances in 64, rows 9-11 with 7, none with 49.
void melee_maybe_place_scene_rooms()
{
    if (melee_enter(melee_id(0xCF68))) {
        return;
    }
    uint16_t row = 0;
    if (below(8, 0xCF6F) == 0) {
        row = static_cast<uint16_t>(3 + below(3, 0xCF7C));
    } else {
        // This second draw is made only when the first fails, giving 7/8 * 1/8 = 7 chances in 64.
        if (below(8, 0xCF88) != 0) {
            melee_return();
            return;
        }
        row = static_cast<uint16_t>(9 + below(3, 0xCF95));
    }
    melee_call(melee_place_scene_rooms, 0xCFA3, {row});
    melee_return();
}

void melee_place_scene_rooms()
{
    if (melee_enter(melee_id(0xCFCE))) {
        return;
    }
    MeleeFrame f;
    uint8_t row = f.arg8(0);
    // The whole row gets kind 4 first. The middle one of the three rooms below lies in this row
    // and has to overwrite it with kind 5.
    for (uint8_t column = 0; column < MELEE_ROOM_COLUMNS; ++column) {
        set_kind(room_at(row, column, 0xCFE2), SCENE_ROW_KIND, 0xCFEC);
    }
    auto c = static_cast<uint8_t>(4 + below(5, 0xD000));
    for (uint8_t j = 0; j < 3; ++j) {
        // The three rooms stand one above the other, in rows row - 1 to row + 1. Row 4 with column
        // 6 gives rooms 39, 50 and 61, stored from top to bottom.
        uint8_t r = room_at(static_cast<uint8_t>(row - 1 + j), c, 0xD01E);
        melee_set_ds16(static_cast<uint16_t>(MELEE_SCENE_ROOMS + 2 * j), r);
        set_kind(r, SCENE_ROOM_KIND, 0xD036);
    }
    f.leave();
    melee_return();
}

void melee_place_halls()
{
    if (melee_enter(melee_id(0xD07E))) {
        return;
    }
    // Each position is the upper left corner of a possible hall. The ranges stop one short of the
    // last row and column, because the smallest hall is 2 by 2.
    for (uint8_t row = 0; row <= 12; ++row) {
        for (uint8_t column = 0; column <= 9; ++column) {
            // Half the positions are tried. The draw is made at every position, even on rooms
            // already taken, and that keeps the random sequence in step.
            if (below(2, 0xD08E) == 0) {
                melee_call(melee_try_hall, 0xD0A0, {row, column});
            }
        }
    }
    melee_return();
}

void melee_try_hall()
{
    if (melee_enter(melee_id(0xD0C8))) {
        return;
    }
    MeleeFrame f;
    uint8_t row = f.arg8(0), column = f.arg8(1);
    uint8_t rows = 2, columns = 2;
    // The size is drawn before the fit is tested, so a rejected hall still uses one draw. 0 gives
    // 2 rows by 3 columns, 1-3 give 3 by 2, and the other 12 values 2 by 2.
    uint16_t r = below(16, 0xD0DC);
    if (r == 0) {
        columns = 3;
    } else if (r <= 3) {
        rows = 3;
    }
    if (melee_call(melee_scan_room_block, 0xD100, {row, column, rows, columns}) != 0) {
        // One draw for the whole hall, so all its rooms share kind 1 or 2. It is made only once
        // the block has passed the scan.
        auto kind = static_cast<uint8_t>(1 + below(2, 0xD110));
        for (int i = rows - 1; i >= 0; --i) {
            for (int j = columns - 1; j >= 0; --j) {
                uint8_t room =
                    room_at(static_cast<uint8_t>(row + i), static_cast<uint8_t>(column + j), 0xD134);
                set_kind(room, kind, 0xD140);
                set_tag(room, 1, 0xD14C);
            }
        }
    }
    f.leave();
    melee_return();
}

// At most 500 tries of two draws; none passing leaves no room of kind 6.
void melee_place_kind6_room()
{
    if (melee_enter(melee_id(0xD32C))) {
        return;
    }
    uint16_t tries = KIND6_TRIES;
    do {
        --tries;
        // Rows 1-12 and columns 1-9 leave out the border, so all eight neighbours of the room
        // exist.
        auto row = static_cast<uint8_t>(1 + below(12, 0xD33E));
        auto column = static_cast<uint8_t>(1 + below(9, 0xD34C));
        uint8_t r = room_at(row, column, 0xD35A);
        if (melee_call(melee_room_neighbour_test, 0xD366, {r, 7}) == 1) {
            set_kind(r, KIND6_ROOM, 0xD374);
            set_tag(r, 1, 0xD380);
            // Ends the loop after the first room that passes, so at most one room gets kind 6.
            tries = 0;
        }
    } while (tries != 0);
    melee_return();
}

// Row by row: a room made kind 7 no longer counts for the later ones.
void melee_mark_inner_rooms()
{
    if (melee_enter(melee_id(0xD410))) {
        return;
    }
    for (uint8_t row = 1; row <= 12; ++row) {
        for (uint8_t column = 1; column <= 9; ++column) {
            uint8_t r = room_at(row, column, 0xD428);
            if (melee_call(melee_room_neighbour_test, 0xD436, {r, 7}) == 1) {
                set_kind(r, INNER_ROOM, 0xD446);
                set_tag(r, 1, 0xD452);
            } else if (melee_call(melee_room_neighbour_test, 0xD462, {r, 6}) == 1 && below(2, 0xD470) == 0) {
                set_kind(r, INNER_ROOM_B, 0xD480);
            }
        }
    }
    melee_return();
}

void melee_mark_scene_room_neighbours()
{
    if (melee_enter(melee_id(0xD054))) {
        return;
    }
    uint16_t top = melee_ds16(MELEE_SCENE_ROOMS);
    // The scene rooms lie in columns 4-8, so room 0 can't be one of them and 0 can stand for none.
    if (top != 0) {
        // The rooms just above and just below the three go back to kind 8, whatever the hall and
        // inner room passes made of them. With scene rooms 39, 50 and 61 these are 28 and 72.
        set_kind(static_cast<uint16_t>(top - 11), PLAIN_KIND, 0xD066);
        set_kind(static_cast<uint16_t>(melee_ds16(MELEE_SCENE_ROOMS + 4) + 11), PLAIN_KIND, 0xD078);
    }
    melee_return();
}

// Turns column 5 into kind 15 from the top row to the bottom one, whatever was there before; other
// missions are left alone.
void melee_kind23_mark_column()
{
    if (melee_enter(melee_id(0x352A))) {
        return;
    }
    if (melee_ds8(MELEE_MISSION_KIND) == COLUMN_MISSION) {
        for (uint8_t row = 0; row < MELEE_ROOM_ROWS; ++row) {
            set_kind(room_at(row, 5, 0x3544), COLUMN_KIND, 0x354E);
        }
    }
    melee_return();
}

void melee_any_alert_passed()
{
    if (melee_enter(melee_id(0x2F42))) {
        return;
    }
    uint16_t result = 0;
    // Character 0 is left out. The loop runs on after a hit, which doesn't change the result.
    for (uint16_t i = 1; i < MELEE_CHARACTER_COUNT; ++i) {
        if (melee_ds8(static_cast<uint16_t>(MELEE_ALERT_PASSED + i)) != 0) {
            result = 1;
        }
    }
    cpu.ax = result;
    melee_return();
}

// Returns the stored byte as 0-255, not the signed reading that melee_room_is_special uses.
void melee_room_kind()
{
    if (melee_enter(melee_id(0x3334))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = kind_of(f.arg8(0));
    f.leave();
    melee_return();
}
