// The plan of a floor of a building with floors: two templates of the data
// image (the bottom half mirrored top to bottom, either half perhaps left
// to right), random walls and doors, the seam between the halves and the
// rooms' marks; and the passages of the outer ring set at each floor
// build. The order of the random draws is part of the plan.
#include "game/melee/building/melee_building_internal.h"

namespace {

// Builds one floor out of random choices and stores it in the room records of MELEE_CURRENT_FLOOR.
// melee_plan_floor selects that floor, empties its records, fills the top half and then the bottom
// half, and marks the rooms last, because marking tests the tags and passages written before it.
// Passages go through melee_set_passage_kind, which settles a random kind at once, so later
// readers find a wall or a door instead. melee_new_floor_map is a separate entry that prepares the
// map and the outer ring for whichever floor is current.
constexpr uint8_t HALF_TAG_OFFSET = 128;

uint16_t random_below(uint16_t n, uint16_t ret)
{
    return melee_call(melee_random_below, ret, {n});
}

void set_passage(uint8_t r, uint8_t d, uint8_t kind, uint16_t ret)
{
    melee_call(melee_set_passage_kind, ret, {r, d, kind});
}

uint8_t room_tag(uint8_t r, uint16_t ret)
{
    return static_cast<uint8_t>(melee_call(melee_room_tag, ret, {r}));
}

} // namespace

void melee_plan_floor()
{
    if (melee_enter(melee_id(0x25B8))) {
        return;
    }
    MeleeFrame f;
    // The floor has to be selected before anything else, since melee_room_field reads it to find
    // the records that the calls below write.
    melee_set_ds8(MELEE_CURRENT_FLOOR, f.arg8(0));
    melee_call(melee_clear_floor_plan, 0x25C4);
    // Both templates are drawn before either flip, and the second flip is drawn only after the top
    // half has used its own draws for random passages. Reordering these lines gives another floor
    // for the same seed.
    auto a = static_cast<uint8_t>(melee_call(melee_random_floor_template, 0x25C7));
    auto b = static_cast<uint8_t>(melee_call(melee_random_floor_template, 0x25CD));
    auto flip_a = static_cast<uint8_t>(random_below(100, 0x25D8) & 1);
    melee_call(melee_plan_half_floor, 0x25EC, {a, 0, flip_a});
    auto flip_b = static_cast<uint8_t>(random_below(100, 0x25F7) & 1);
    melee_call(melee_plan_half_floor, 0x260B, {b, 1, flip_b});
    melee_call(melee_mark_floor_rooms, 0x260E);
    f.leave();
    melee_return();
}

void melee_clear_floor_plan()
{
    if (melee_enter(melee_id(0x2540))) {
        return;
    }
    for (uint16_t r = 0; r < MELEE_ROOM_COUNT; ++r) {
        melee_call(melee_set_room_present, 0x2550, {r, 0});
        melee_call(melee_set_room_tag, 0x255C, {r, 0});
        melee_call(melee_set_room_stairs, 0x2568, {r, 0});
        melee_call(melee_clear_room_counter, 0x2571, {r});
        // Sides 0 and 2 are enough here, because sides 4 and 6 select the same two passage fields,
        // reached through a neighbouring room.
        set_passage(static_cast<uint8_t>(r), 0, PASSAGE_OPEN, 0x2580);
        set_passage(static_cast<uint8_t>(r), 2, PASSAGE_OPEN, 0x258F);
    }
    melee_return();
}

void melee_random_floor_template()
{
    if (melee_enter(melee_id(0x252A))) {
        return;
    }
    cpu.ax = random_below(MELEE_FLOOR_TEMPLATE_COUNT, 0x2532);
    melee_return();
}

// Copies template t into half h, top half 0 or bottom half 1, optionally flipped left to right.
// The top half must be planned first, as the seam step reads the tags of the row above it.
void melee_plan_half_floor()
{
    if (melee_enter(melee_id(0x30C4))) {
        return;
    }
    MeleeFrame f;
    uint8_t t = f.arg8(0), h = f.arg8(1);
    bool flip = f.arg8(2) != 0;
    for (uint8_t i = 0; i < 7; ++i) {
        for (uint8_t j = 0; j < MELEE_ROOM_COLUMNS; ++j) {
            auto r = static_cast<uint8_t>(
                melee_call(melee_room_at, 0x30E4, {static_cast<uint16_t>(7 * h + i), j}));
            // Template row for this room: the bottom half reads rows 6 down to 0, so its first
            // row, grid row 7, takes template row 6.
            auto tr = static_cast<uint8_t>(h == 0 ? i : 6 - i);
            auto tc = static_cast<uint8_t>(flip ? 10 - j : j);
            uint8_t tag = melee_template_byte(MELEE_TEMPLATE_TAGS, t, tr, tc);
            // Keeps the halls of the two halves apart when both use the same tag number: tag 3
            // becomes 131 in the bottom half. Tag 0 is left alone because other routines test for
            // it.
            if (h == 1 && tag != 0) {
                tag = static_cast<uint8_t>(tag + HALF_TAG_OFFSET);
            }
            melee_call(melee_set_room_tag, 0x313A, {r, tag});
            // Passage rows are edges, one more than the room rows. In the mirrored half a room's
            // top edge is the bottom edge of its template row: for i = 2 that is template row 4,
            // whose lower edge is row 5.
            auto pr = static_cast<uint8_t>(h == 0 ? i : 7 - i);
            set_passage(r, 0, melee_template_byte(MELEE_TEMPLATE_TOP_PASSAGES, t, pr, tc), 0x3170);
            // The same holds for columns: flipped column j shows template column 10 - j, whose
            // right edge is left edge 11 - j.
            auto pc = static_cast<uint8_t>(flip ? 11 - j : j);
            set_passage(r, 6, melee_template_byte(MELEE_TEMPLATE_LEFT_PASSAGES, t, tr, pc), 0x31A8);
            // On the first row below the seam, a tagged room facing an untagged one must not keep
            // the template's passage. The kind alternates with that of the room before it: a wall
            // there gives a door here, anything else gives a wall. The template byte was written
            // first, so a random one has already used its draw.
            if (h == 1 && i == 0) {
                bool here = room_tag(r, 0x31B8) == 0;
                bool above = room_tag(static_cast<uint8_t>(r - 11), 0x31C6) == 0;
                if (here != above) {
                    auto k = static_cast<uint8_t>(
                        melee_call(melee_passage_kind, 0x31DA, {static_cast<uint8_t>(r - 1), 0}));
                    set_passage(r, 0, k == PASSAGE_WALL ? PASSAGE_DOOR : PASSAGE_WALL, 0x31F4);
                }
            }
        }
    }
    f.leave();
    melee_return();
}

// A passage belongs to two rooms but is stored once, in the record that melee_neighbour_room names
// for the room and side. Sides 0 and 4 use field 1, sides 2 and 6 use field 2; for example d = 6
// gives 1 + (3 & 1) = 2.
void melee_set_passage_kind()
{
    if (melee_enter(melee_id(0x215C))) {
        return;
    }
    MeleeFrame f;
    uint8_t r = f.arg8(0), d = f.arg8(1), kind = f.arg8(2);
    if (r == 32 && d == 0 && kind != 0) {
        melee_call(melee_noop_e, 0x2174);
    }
    // Draws of 50 to 99 make a wall and 0 to 49 a door. Only this kind uses up a random number.
    if (kind == PASSAGE_RANDOM) {
        kind = random_below(100, 0x2184) >= 50 ? PASSAGE_WALL : PASSAGE_DOOR;
    }
    auto q = static_cast<uint8_t>(melee_call(melee_neighbour_room, 0x21A4, {r, d}));
    melee_set_ds8(melee_room_field(q, static_cast<uint16_t>(1 + ((d >> 1) & 1))), kind);
    f.leave();
    melee_return();
}

void melee_clear_room_counter()
{
    if (melee_enter(melee_id(0x23FE))) {
        return;
    }
    MeleeFrame f;
    melee_set_ds8(melee_room_field(f.arg8(0), MELEE_ROOM_COUNTER), 0);
    f.leave();
    melee_return();
}

void melee_mark_floor_rooms()
{
    if (melee_enter(melee_id(0x2622))) {
        return;
    }
    for (uint16_t r = 0; r < MELEE_ROOM_COUNT; ++r) {
        melee_call(melee_mark_room, 0x2633, {r});
    }
    melee_return();
}

// Only tagged rooms without doors that are no stairs rooms draw.
void melee_mark_room()
{
    if (melee_enter(melee_id(0x22BC))) {
        return;
    }
    MeleeFrame f;
    uint8_t r = f.arg8(0);
    bool marked = false;
    if (room_tag(r, 0x22C6) != 0 && melee_call(melee_count_doors, 0x22D4, {r}) == 0 &&
        melee_call(melee_is_stairs_room, 0x22E2, {r}) == 0 && random_below(4, 0x22EE) == 0) {
        melee_call(melee_set_random_room_mark, 0x22FA, {r});
        marked = true;
    }
    // Every room that misses a condition is cleared, so calling this again on a room that has
    // become a stairs room removes a mark it got earlier.
    if (!marked) {
        melee_call(melee_clear_room_mark, 0x2310, {r});
    }
    f.leave();
    melee_return();
}

void melee_set_random_room_mark()
{
    if (melee_enter(melee_id(0x231A))) {
        return;
    }
    MeleeFrame f;
    // The draw is 0 to 12, so the mark is 1 to 13.
    auto mark = static_cast<uint8_t>(1 + random_below(13, 0x2324));
    melee_set_ds8(melee_room_field(f.arg8(0), MELEE_ROOM_MARK), mark);
    f.leave();
    melee_return();
}

void melee_new_floor_map()
{
    if (melee_enter(melee_id(0xC798))) {
        return;
    }
    melee_set_ds8(MELEE_MAP_PASS_BYTE, 0);
    melee_call(melee_map_clear, 0xC79E);
    melee_call(melee_set_border_passages, 0xC7A1);
    melee_call(melee_map_put_border, 0xC7A4);
    melee_return();
}

// A building kind outside 1-3 gets a ring of walls.
void melee_set_border_passages()
{
    if (melee_enter(melee_id(0x26E8))) {
        return;
    }
    uint8_t building = melee_ds8(MELEE_BUILDING_KIND);
    uint8_t e = building == 2 || building == 3 ? PASSAGE_DOOR : PASSAGE_WALL;
    // Kind 1 keeps the inner passages of its plan. Other kinds start with every passage open,
    // which must happen before the ring is written or it would be opened again.
    if (building != 1) {
        for (uint16_t r = 0; r < MELEE_ROOM_COUNT; ++r) {
            for (uint8_t d = 0; d < 8; d = static_cast<uint8_t>(d + 2)) {
                set_passage(static_cast<uint8_t>(r), d, PASSAGE_OPEN, 0x2712);
            }
        }
    }
    // The first loop does the top row, rooms 0 to 10, and the bottom row, rooms 143 to 153. The
    // second steps by a row of 11 rooms and sets the left side of the first column and the right
    // side of the last.
    for (uint8_t j = 0; j < MELEE_ROOM_COLUMNS; ++j) {
        set_passage(j, 0, e, 0x2738);
        set_passage(static_cast<uint8_t>(143 + j), 4, e, 0x274C);
    }
    for (uint8_t r = 0; r <= 143; r = static_cast<uint8_t>(r + 11)) {
        set_passage(r, 6, e, 0x2766);
        set_passage(static_cast<uint8_t>(r + 10), 2, e, 0x277A);
    }
    // The way in on the ground floor. It comes after the ring, which would otherwise overwrite the
    // door.
    if (melee_ds8(MELEE_ACTIVE) != 0 && melee_ds8(MELEE_CURRENT_FLOOR) == 0) {
        set_passage(melee_ds8(MELEE_ENTRY_ROOM), 4, PASSAGE_DOOR, 0x27A0);
    }
    if (building == 3) {
        // The outer rows and columns are left out, so each room walled here has a neighbour on all
        // four sides.
        for (uint8_t row = 1; row <= 12; ++row) {
            for (uint8_t column = 1; column <= 9; ++column) {
                auto r = static_cast<uint8_t>(melee_call(melee_room_at, 0x27C0, {row, column}));
                if (static_cast<uint8_t>(melee_call(melee_room_kind, 0x27CC, {r})) == 13) {
                    melee_call(melee_wall_room_sides, 0x27DA, {r});
                }
            }
        }
    }
    melee_return();
}

// Walls each side twice, once from the room and once from the neighbour's facing side, (d + 4) &
// 7; side 6 faces side 2. The step is read as signed, since some neighbours have lower room
// numbers.
void melee_wall_room_sides()
{
    if (melee_enter(melee_id(0x2840))) {
        return;
    }
    MeleeFrame f;
    uint8_t r = f.arg8(0);
    for (uint8_t d = 0; d < 8; d = static_cast<uint8_t>(d + 2)) {
        set_passage(r, d, PASSAGE_WALL, 0x2856);
        auto step = static_cast<int8_t>(melee_ds8(static_cast<uint16_t>(MELEE_ROOM_STEP + d / 2)));
        set_passage(static_cast<uint8_t>(r + step), static_cast<uint8_t>((d + 4) & 7), PASSAGE_WALL, 0x287A);
    }
    f.leave();
    melee_return();
}

void melee_noop_e()
{
    if (melee_enter(melee_id(0x21DC))) {
        return;
    }
    melee_return();
}

void melee_is_stairs_room()
{
    if (melee_enter(melee_id(0x3D56))) {
        return;
    }
    MeleeFrame f;
    uint16_t r = f.arg8(0);
    uint16_t floor = melee_ds8(MELEE_CURRENT_FLOOR);
    // Each table holds one 16-bit word per floor. A floor without such stairs holds 255, which no
    // room number from 0 to 153 equals.
    cpu.ax = r == melee_ds16(static_cast<uint16_t>(MELEE_STAIRS_UP_ROOM + 2 * floor)) ||
                     r == melee_ds16(static_cast<uint16_t>(MELEE_STAIRS_DOWN_ROOM + 2 * floor))
                 ? 1
                 : 0;
    f.leave();
    melee_return();
}
