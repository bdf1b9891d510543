// Floors and stairs of a building with floors: the building seed the
// hand-over record keeps for the place (the same floors at every visit),
// the floors one after the other, the stairs rooms between them searched
// outward from the middle of the grid, the top floor's list, then the
// mission's rooms and the stairs halls' marks.
#include "game/melee/building/melee_building_internal.h"
#include "machine/programs/hand_over.h"

namespace {

// Chooses a seed, plans up to three floors from it and links them with stairs. melee_plan_building
// picks the layout by building kind, and kind 1 runs through melee_plan_building_with_floors into
// melee_plan_floors. The up and down stairs words, one of each per floor, are the state that the
// searches, the fitting tests and the room marking share. Stairs are searched and built through
// MELEE_CURRENT_FLOOR, so a floor's stairs must be placed while that floor is current, before the
// next one is planned.
constexpr uint16_t MISSION_KIND_26_SEED = 2;
// With 11 rooms to a row, 71 is row 6, column 5, and the room 82 below is row 7, column 5: the
// middle column on either side of the seam between the halves.
constexpr uint8_t UP_STAIRS_SEARCH_ROOM = 71;
constexpr uint8_t DOWN_STAIRS_SEARCH_ROOM = 82;
// Five steps sideways from column 5 just reach columns 0 and 10, so a larger distance would run
// over into other rows.
constexpr uint8_t STAIRS_SEARCH_DISTANCES = 5;
// Bounds the random search on a floor that has few or no untagged rooms.
constexpr uint16_t TOP_FLOOR_LIST_TRIES = 500;

uint16_t floor_word(uint16_t table, uint8_t floor)
{
    return melee_ds16(static_cast<uint16_t>(table + 2 * floor));
}

void set_floor_word(uint16_t table, uint8_t floor, uint16_t value)
{
    melee_set_ds16(static_cast<uint16_t>(table + 2 * floor), value);
}

void set_current_floor(uint8_t floor)
{
    melee_set_ds8(MELEE_CURRENT_FLOOR, floor);
}

// The common test of both stairs rooms: a doorless hall room whose side
// `open_side` is open, outside the hall of the floor's other stairs room
// (a word of 255 has no hall).
uint16_t stairs_room_fits(uint8_t r, uint8_t open_side, uint16_t other_table, uint16_t ret)
{
    if (melee_byte_call(melee_room_tag, ret, {r}) == 0) {
        return 0;
    }
    if (melee_call(melee_count_doors, static_cast<uint16_t>(ret + 0x0C), {r}) != 0) {
        return 0;
    }
    if (melee_byte_call(melee_passage_kind, static_cast<uint16_t>(ret + 0x1A), {r, open_side}) !=
        PASSAGE_OPEN) {
        return 0;
    }
    // The two stairs of a floor must not share a hall. On floor 1 the down stairs are placed first
    // and find 255 in the up word; the up stairs placed next are tested against them.
    uint16_t other = floor_word(other_table, melee_ds8(MELEE_CURRENT_FLOOR));
    if (other == MELEE_NO_STAIRS) {
        return 1;
    }
    return melee_call(melee_rooms_same_tag, static_cast<uint16_t>(ret + 0x30),
                      {r, static_cast<uint8_t>(other)}) == 0
               ? 1
               : 0;
}

// The last fitting direction of the nearest distance wins.
void search_stairs(uint16_t offset, uint8_t from, void (*fits)(), void (*make)())
{
    if (melee_enter(melee_id(offset))) {
        return;
    }
    MeleeFrame f;
    bool found = false;
    uint8_t chosen = 0;
    // The found flag is checked only between distances, so all eight directions are tried. If
    // directions 2 and 5 both fit at distance 1, direction 5 is taken and distance 2 is not
    // searched. The starting room itself is not tested.
    for (uint8_t n = 1; n <= STAIRS_SEARCH_DISTANCES && !found; ++n) {
        for (uint8_t d = 0; d < 8; ++d) {
            uint16_t q =
                melee_call(melee_room_along_direction, static_cast<uint16_t>(offset + 0x1E), {from, n, d});
            if (melee_call(fits, static_cast<uint16_t>(offset + 0x2A), {static_cast<uint8_t>(q)}) != 0) {
                found = true;
                chosen = static_cast<uint8_t>(q);
            }
        }
    }
    // If nothing fits, no stairs are made and the floor's word keeps the 255 from
    // melee_reset_stairs_rooms.
    if (found) {
        melee_call(make, static_cast<uint16_t>(offset + 0x6A), {f.arg8(0), chosen});
    }
    f.leave();
    melee_return();
}

// Records room r as the floor's stairs and walls three of its sides, leaving open the side that
// the fitting test required: side 0 for up stairs, side 4 for down stairs. The floor argument must
// be the current floor, as the word is stored by argument but the room's fields by current floor.
void make_stairs_room(uint16_t offset, uint16_t table, uint8_t last_wall)
{
    if (melee_enter(melee_id(offset))) {
        return;
    }
    MeleeFrame f;
    uint8_t floor = f.arg8(0), r = f.arg8(1);
    set_floor_word(table, floor, r);
    for (uint8_t side : {uint8_t{6}, uint8_t{2}, last_wall}) {
        melee_call(melee_set_passage_kind, static_cast<uint16_t>(offset + 0x20 + side),
                   {r, side, PASSAGE_WALL});
    }
    melee_call(melee_set_room_stairs, static_cast<uint16_t>(offset + 0x50), {r, MELEE_STAIRS_BYTE});
    // Must follow the store of the floor word: melee_mark_room then sees a stairs room and clears
    // any mark it was given when the floor was planned.
    melee_call(melee_mark_room, static_cast<uint16_t>(offset + 0x5A), {r});
    f.leave();
    melee_return();
}

} // namespace

// Kinds outside 1 to 3 are left without a layout.
void melee_plan_building()
{
    if (melee_enter(melee_id(0x4526))) {
        return;
    }
    switch (melee_ds8(MELEE_BUILDING_KIND)) {
    case 1:
        melee_call(melee_plan_building_with_floors, 0x4536);
        break;
    case 2:
        melee_call(melee_lay_out_kind2_rooms, 0x453B);
        break;
    case 3:
        melee_call(melee_lay_out_kind3_rooms, 0x4540);
        melee_call(melee_kind23_mark_column, 0x4543);
        break;
    default:
        break;
    }
    melee_return();
}

// A target mission reads its seed from word 62; a new one goes there too,
// so the place seed of the mission's selector is never overwritten.
void melee_plan_building_with_floors()
{
    if (melee_enter(melee_id(0x454A))) {
        return;
    }
    melee_call(melee_seed_random, 0x454D);
    uint8_t mission = melee_ds8(MELEE_MISSION_KIND);
    uint16_t seed = 0;
    // Mission 26 uses a fixed seed, and missions 21, 22 and 25 take the next one of a ring.
    // Neither path stores the seed here; only the last branch does, when no seed has been kept
    // yet.
    if (mission == 26) {
        seed = MISSION_KIND_26_SEED;
    } else if (mission == 21 || mission == 22 || mission == 25) {
        seed = melee_call(melee_next_ring_seed, 0x456C);
    } else {
        seed = melee_call(melee_stored_seed, 0x4574);
        if (seed == hand_over::MELEE_NO_SEED) {
            seed = melee_call(melee_new_seed, 0x457E);
            if (melee_call(melee_mission_has_target, 0x4584) != 0) {
                melee_set_hand_over16(hand_over::MELEE_PLACE_SEEDS[0], seed);
            } else {
                melee_call(melee_store_handover_slot, 0x4592, {seed});
            }
        }
    }
    // From here the floors follow from the seed alone, so an extra random draw before or during
    // planning changes every choice after it.
    melee_call(melee_seed_random_with, 0x459C, {seed});
    uint16_t floors = melee_call(melee_floor_count, 0x45A2);
    melee_call(melee_plan_floors, 0x45A9, {static_cast<uint8_t>(floors)});
    uint8_t start = 0;
    if (melee_call(melee_mission_has_target, 0x45AF) != 0) {
        start = melee_ds8(MELEE_OBJECT_FLOOR);
    }
    // Planning moves the current floor; with three floors its marking pass ends on floor 2. The
    // starting floor is therefore set afterwards.
    set_current_floor(start);
    melee_call(melee_clear_floor_bytes_a, 0x45C4);
    melee_call(melee_clear_floor_entry_bytes, 0x45C7);
    melee_return();
}

// Plans floor 0, and floors 1 and 2 if n is above 1 and above 2; a larger n still gives three.
// Each pair of floors is joined by up stairs on the lower one, placed before the upper one is
// planned, and down stairs on the upper one.
void melee_plan_floors()
{
    if (melee_enter(melee_id(0x2462))) {
        return;
    }
    MeleeFrame f;
    uint8_t n = f.arg8(0);
    melee_set_ds8(MELEE_PLAN_FLOOR_COUNT, n);
    melee_call(melee_reset_stairs_rooms, 0x2470);
    melee_call(melee_plan_floor, 0x2477, {0});
    if (melee_ds8(MELEE_PLAN_FLOOR_COUNT) > 1) {
        melee_call(melee_place_up_stairs, 0x2487, {0});
        melee_call(melee_plan_floor, 0x248F, {1});
        melee_call(melee_place_down_stairs, 0x2497, {1});
    }
    if (melee_ds8(MELEE_PLAN_FLOOR_COUNT) > 2) {
        melee_call(melee_place_up_stairs, 0x24A7, {1});
        melee_call(melee_plan_floor, 0x24AF, {2});
        melee_call(melee_place_down_stairs, 0x24B7, {2});
        // Runs while floor 2 is still current, because it tests the tags of the current floor.
        melee_call(melee_list_top_floor_rooms, 0x24BC);
    }
    melee_call(melee_place_mission_object, 0x24BF);
    if (melee_byte_call(melee_mission_table_b, 0x24C2) != 0 &&
        melee_byte_call(melee_objective_room_flag, 0x24C9) != 0) {
        melee_call(melee_place_objective_room, 0x24D0);
    }
    // Marks each floor by making it current in turn. A building of one floor skips this.
    if (melee_ds8(MELEE_PLAN_FLOOR_COUNT) > 1) {
        set_current_floor(0);
        melee_call(melee_mark_rooms, 0x24E0);
        set_current_floor(1);
        melee_call(melee_mark_rooms, 0x24E8);
    }
    if (melee_ds8(MELEE_PLAN_FLOOR_COUNT) > 2) {
        set_current_floor(2);
        melee_call(melee_mark_rooms, 0x24F8);
    }
    f.leave();
    melee_return();
}

// Sets all six words, since some get no stairs at all, such as the down word of floor 0, and must
// read as 255.
void melee_reset_stairs_rooms()
{
    if (melee_enter(melee_id(0x3F42))) {
        return;
    }
    for (uint8_t floor = 0; floor < 3; ++floor) {
        set_floor_word(MELEE_STAIRS_UP_ROOM, floor, MELEE_NO_STAIRS);
        set_floor_word(MELEE_STAIRS_DOWN_ROOM, floor, MELEE_NO_STAIRS);
    }
    melee_return();
}

void melee_place_up_stairs()
{
    search_stairs(0x4124, UP_STAIRS_SEARCH_ROOM, melee_up_stairs_room_fits, melee_make_up_stairs_room);
}

void melee_place_down_stairs()
{
    search_stairs(0x41A6, DOWN_STAIRS_SEARCH_ROOM, melee_down_stairs_room_fits, melee_make_down_stairs_room);
}

void melee_up_stairs_room_fits()
{
    if (melee_enter(melee_id(0x4048))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = stairs_room_fits(f.arg8(0), 0, MELEE_STAIRS_DOWN_ROOM, 0x4052);
    f.leave();
    melee_return();
}

void melee_down_stairs_room_fits()
{
    if (melee_enter(melee_id(0x40A4))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = stairs_room_fits(f.arg8(0), 4, MELEE_STAIRS_UP_ROOM, 0x40AE);
    f.leave();
    melee_return();
}

void melee_make_up_stairs_room()
{
    make_stairs_room(0x3F70, MELEE_STAIRS_UP_ROOM, 4);
}

void melee_make_down_stairs_room()
{
    make_stairs_room(0x3FDC, MELEE_STAIRS_DOWN_ROOM, 0);
}

void melee_room_along_direction()
{
    if (melee_enter(melee_id(0x4102))) {
        return;
    }
    MeleeFrame f;
    // The sum wraps at 16 bits, so negative steps work as unsigned words: a step of -11 is held as
    // 65525, and 71 + 2 * 65525 wraps to 49, two rows up. No grid edge is tested.
    uint16_t step = melee_ds16(static_cast<uint16_t>(MELEE_ROOM_STEP_WORDS + 2 * (f.arg8(2) & 7)));
    cpu.ax = static_cast<uint16_t>(f.arg8(0) + f.arg8(1) * step);
    f.leave();
    melee_return();
}

// Collects up to three rooms with tag 0 by random draws. A room can be listed more than once, and
// after 500 draws the list may be shorter than three, so readers must go by the count.
void melee_list_top_floor_rooms()
{
    if (melee_enter(melee_id(0x2646))) {
        return;
    }
    melee_set_ds8(MELEE_TOP_FLOOR_ROOM_COUNT, 0);
    for (uint16_t tries = 0; tries < TOP_FLOOR_LIST_TRIES && melee_ds8(MELEE_TOP_FLOOR_ROOM_COUNT) < 3;
         ++tries) {
        auto r = static_cast<uint8_t>(melee_call(melee_random_below, 0x2660, {MELEE_ROOM_COUNT}));
        if (melee_byte_call(melee_room_tag, 0x266C, {r}) == 0) {
            uint8_t count = melee_ds8(MELEE_TOP_FLOOR_ROOM_COUNT);
            melee_set_ds8(static_cast<uint16_t>(MELEE_TOP_FLOOR_ROOMS + count), r);
            melee_set_ds8(MELEE_TOP_FLOOR_ROOM_COUNT, static_cast<uint8_t>(count + 1));
        }
    }
    melee_return();
}
