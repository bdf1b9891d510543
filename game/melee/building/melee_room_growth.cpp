// The room kinds of building kind 3, grown wave by wave from two seed rooms
// over route slot 0's back table (readers of routes read only the front
// tables, and the next build of slot 0 clears it). The kinds' exit masks
// and the grown-kind table come with the data image.
#include "game/melee/building/melee_building_internal.h"

namespace {

// Filled into all rooms before growth; the closing pass takes a room that still holds it as one no
// wave reached.
constexpr uint8_t UNREACHED_KIND = 7;
constexpr uint8_t SEED_KIND = 8;
constexpr uint8_t SPECIAL_KIND = 13;
// Every wave but the last reaches a room, so 154 waves end any growth.
constexpr uint16_t MAX_WAVES = 154;

// The table number is read from memory on each use, at offset 0, so it belongs to slot 0, the slot
// the layout also passes to melee_clear_back_route_table.
uint8_t back_table()
{
    return melee_ds8(MELEE_ROUTE_BACK_TABLE);
}

// Distance 0 means not reached yet. A room with distance w is expanded in wave w, so the seeds
// carry 1.
uint16_t distance(uint8_t r, uint16_t ret)
{
    return melee_call(melee_route_distance_in_table, ret, {back_table(), r});
}

void set_distance(uint8_t r, uint16_t v, uint16_t ret)
{
    melee_call(melee_set_route_distance_in_table, ret, {back_table(), r, v});
}

uint8_t kind_of(uint8_t k, uint16_t ret)
{
    return static_cast<uint8_t>(melee_call(melee_room_kind, ret, {k}));
}

uint16_t below(uint16_t n, uint16_t ret)
{
    return melee_call(melee_random_below, ret, {n});
}

// Shared body of the two seed pickers. The row is drawn before the column, and swapping the draws
// would change which rooms come out of a given random sequence.
uint8_t pick_seed_room(uint16_t offset, uint8_t first_row)
{
    if (melee_enter(melee_id(offset))) {
        return 0;
    }
    auto row = static_cast<uint8_t>(first_row + below(4, static_cast<uint16_t>(offset + 0x07)));
    auto column = static_cast<uint8_t>(3 + below(5, static_cast<uint16_t>(offset + 0x14)));
    // The room number goes back in cpu.ax; both wrappers drop the C++ return value.
    cpu.ax = melee_call(melee_room_at, static_cast<uint16_t>(offset + 0x20), {row, column});
    melee_return();
    return 1;
}

} // namespace

// Clearing the table and filling the kinds must come first, since either one would wipe the seeds.
// The upper seed lies in rows 2-5 and the lower in rows 9-12, so the two never fall on the same
// room.
void melee_lay_out_kind3_rooms()
{
    if (melee_enter(melee_id(0x3434))) {
        return;
    }
    melee_call(melee_clear_back_route_table, 0x343C, {0});
    melee_call(melee_fill_room_kinds_7, 0x343F);
    melee_set_ds8(MELEE_GROWTH_DONE, 0);
    auto a = static_cast<uint8_t>(melee_call(melee_pick_upper_seed_room, 0x3447));
    set_distance(a, 1, 0x345A);
    melee_call(melee_set_room_kind, 0x3466, {a, SEED_KIND});
    auto b = static_cast<uint8_t>(melee_call(melee_pick_lower_seed_room, 0x346E));
    set_distance(b, 1, 0x3481);
    melee_call(melee_set_room_kind, 0x348D, {b, SEED_KIND});
    // Matches the distance 1 just given to both seeds, so the first step expands exactly those
    // two.
    melee_set_ds16(MELEE_GROWTH_WAVE, 1);
    uint16_t waves = 0;
    do {
        melee_call(melee_grow_room_kinds_step, 0x349B);
    } while (melee_ds8(MELEE_GROWTH_DONE) == 0 && ++waves < MAX_WAVES);
    for (uint8_t row = 1; row <= 12; ++row) {
        for (uint8_t column = 1; column <= 9; ++column) {
            // The skip comes before any draw, so column 5 uses up no random numbers and gets no
            // room of kind 13 here.
            if (column == 5) {
                continue;
            }
            auto r = static_cast<uint8_t>(melee_call(melee_room_at, 0x34C4, {row, column}));
            // The draw is made only for unreached rooms, each with 1 chance in 16; reached rooms
            // leave the random sequence alone.
            if (kind_of(r, 0x34D0) == UNREACHED_KIND && below(16, 0x34DC) == 0) {
                melee_call(melee_set_room_kind, 0x34EC, {r, SPECIAL_KIND});
                melee_call(melee_set_room_tag, 0x34F8, {r, SPECIAL_KIND});
            }
        }
    }
    melee_return();
}

void melee_clear_back_route_table()
{
    if (melee_enter(melee_id(0x33DC))) {
        return;
    }
    MeleeFrame f;
    // The argument is the slot, and the byte found there is the number of the table to clear.
    uint8_t table = melee_ds8(static_cast<uint16_t>(MELEE_ROUTE_BACK_TABLE + f.arg8(0)));
    for (uint8_t r = 0; r < MELEE_ROOM_COUNT; ++r) {
        melee_call(melee_set_route_distance_in_table, 0x33FA, {table, r, 0});
    }
    f.leave();
    melee_return();
}

void melee_fill_room_kinds_7()
{
    if (melee_enter(melee_id(0x340C))) {
        return;
    }
    for (uint8_t k = 0; k < MELEE_ROOM_COUNT; ++k) {
        melee_call(melee_set_room_kind, 0x341C, {k, UNREACHED_KIND});
    }
    melee_return();
}

void melee_pick_upper_seed_room()
{
    // Rows 2-5, columns 3-7.
    pick_seed_room(0x3378, 2);
}

void melee_pick_lower_seed_room()
{
    // Rows 9-12, columns 3-7.
    pick_seed_room(0x33AA, 9);
}

// Rooms reached in a wave are expanded only by the next one; the first
// expansion to reach a room decides its kind.
void melee_grow_room_kinds_step()
{
    if (melee_enter(melee_id(0x3570))) {
        return;
    }
    // Growth counts as finished until this wave reaches a room, which sets the flag back to 0.
    melee_set_ds8(MELEE_GROWTH_DONE, 1);
    uint16_t wave = melee_ds16(MELEE_GROWTH_WAVE);
    for (uint8_t k = 0; k < MELEE_ROOM_COUNT; ++k) {
        // New rooms get wave + 1, so they fail this test even when the scan comes to them later in
        // the same wave.
        if (distance(k, 0x358E) != wave) {
            continue;
        }
        for (uint8_t d = 0; d < 8; d += 2) {
            // Two conditions let growth out of room k: the passage in direction d is open, and the
            // mask of k's kind has the bit for d.
            if (melee_call(melee_passage_open, 0x35AA, {k, d}) == 0) {
                continue;
            }
            if (melee_call(melee_direction_bit, 0x35BE, {kind_of(k, 0x35B6), d}) == 0) {
                continue;
            }
            auto step = melee_ds8(static_cast<uint16_t>(MELEE_ROOM_STEP + d / 2));
            // The sum is kept to a byte, so a step byte of 245 acts as -11: from room 40 it gives
            // 285, kept as 29. From room 5 it gives 250, which the bounds test below rejects.
            auto n = static_cast<uint8_t>(k + step);
            if (n >= MELEE_ROOM_COUNT) {
                continue;
            }
            if (distance(n, 0x35E8) != 0) {
                continue;
            }
            melee_set_ds8(MELEE_GROWTH_DONE, 0);
            set_distance(n, static_cast<uint16_t>(wave + 1), 0x3606);
            melee_call(melee_choose_grown_kind, 0x3614, {n, k, d});
        }
    }
    // Advanced once per step, after the scan, so the next call expands the rooms marked here.
    melee_set_ds16(MELEE_GROWTH_WAVE, static_cast<uint16_t>(melee_ds16(MELEE_GROWTH_WAVE) + 1));
    melee_return();
}

// Any kind's mask word is read (DS:13262 + 2 * kind stays in the segment),
// so the game's data gives the game's layouts.
void melee_direction_bit()
{
    if (melee_enter(melee_id(0x363C))) {
        return;
    }
    MeleeFrame f;
    uint16_t mask = melee_ds16(static_cast<uint16_t>(MELEE_KIND_EXIT_MASK + 2 * f.arg8(0)));
    unsigned shift = f.arg8(1) / 2u; // a count of 16 or more shifts the bit out
    // The result is the bit itself, not 1: direction 6 tests bit 3 and gives 8 or 0. Callers
    // should compare with 0 only.
    cpu.ax = shift < 16 ? static_cast<uint16_t>(mask & (1u << shift)) : 0;
    f.leave();
    melee_return();
}

void melee_choose_grown_kind()
{
    if (melee_enter(melee_id(0x365A))) {
        return;
    }
    MeleeFrame f;
    uint8_t n = f.arg8(0), k = f.arg8(1), d = f.arg8(2);
    uint8_t kind = 0;
    // The kind of the room grown from decides. Kinds 0-2 lead to a random draw; others, the seeds'
    // kind 8 among them, give 2 for directions 2 and 6 and 1 for the rest, without a draw.
    if (kind_of(k, 0x3668) < 3) {
        kind = static_cast<uint8_t>(melee_call(melee_random_grown_kind, 0x367A, {d}));
    } else {
        kind = d == 2 || d == 6 ? 2 : 1;
    }
    melee_call(melee_set_room_kind, 0x3694, {n, kind});
    f.leave();
    melee_return();
}

void melee_random_grown_kind()
{
    if (melee_enter(melee_id(0x36C8))) {
        return;
    }
    MeleeFrame f;
    uint16_t c = melee_call(melee_random_kind_choice, 0x36D0);
    // The table holds 7 words per even direction: direction 4 with choice 3 gives index 7 * 2 + 3
    // = 17, at byte offset 34.
    auto index = static_cast<uint16_t>(7 * (f.arg8(0) / 2) + c);
    cpu.ax = melee_ds16(static_cast<uint16_t>(MELEE_GROWN_KIND_TABLE + 2 * index));
    f.leave();
    melee_return();
}

void melee_random_kind_choice()
{
    if (melee_enter(melee_id(0x369C))) {
        return;
    }
    uint16_t r = below(16, 0x36A3);
    // Draws 0-8 give 0 and 9-15 give 0-6, so choice 0 has 10 chances in 16 and choices 1 to 6 have
    // one each; a draw of 12 gives 3.
    cpu.ax = r < 9 ? 0 : static_cast<uint16_t>(r - 9);
    melee_return();
}
