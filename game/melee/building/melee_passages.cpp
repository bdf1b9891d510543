// Passages and doors: where a room side is stored (each inner side once),
// its kind, and whether sight, walkers and route searches cross it. An odd
// direction reads the side d & 6, the side counter-clockwise of it.
#include "game/melee/building/melee_building_internal.h"

namespace {

uint8_t side_of(uint8_t d)
{
    return static_cast<uint8_t>(d & 6);
}

int8_t room_step(uint8_t side)
{
    return static_cast<int8_t>(melee_ds8(static_cast<uint16_t>(MELEE_ROOM_STEP + side / 2)));
}

// The room beyond side d of room k, in 8 bits.
uint8_t beyond(uint8_t k, uint8_t d)
{
    return static_cast<uint8_t>(k + room_step(side_of(d)));
}

uint8_t kind_of(uint8_t r, uint8_t d, uint16_t ret)
{
    return static_cast<uint8_t>(melee_call(melee_passage_kind, ret, {r, d}));
}

// Side d of room k lies on the building's outer ring: nothing is beyond it.
bool outer_side(uint8_t k, uint8_t d, uint16_t ret)
{
    auto row = static_cast<uint8_t>(melee_call(melee_room_row, ret, {k}));
    auto column = static_cast<uint8_t>(melee_call(melee_room_column, static_cast<uint16_t>(ret + 8), {k}));
    // Directions run clockwise from 0 at the top: 2 is right, 4 down and 6 left, with the odd ones
    // between.
    switch (side_of(d)) {
    case 0:
        return row == 0;
    case 2:
        return column == MELEE_ROOM_COLUMNS - 1;
    case 4:
        return row == MELEE_ROOM_ROWS - 1;
    default:
        return column == 0;
    }
}

uint8_t room_of(uint8_t i)
{
    return melee_ds8(static_cast<uint16_t>(MELEE_ROOM + i));
}

// The sides 0, 2, 4, 6 of room r whose kind passes the test.
template <typename Test>
uint16_t count_sides(uint8_t r, uint16_t ret, Test test)
{
    uint16_t n = 0;
    for (uint8_t d = 0; d < 8; d = static_cast<uint8_t>(d + 2)) {
        if (test(kind_of(r, d, static_cast<uint16_t>(ret + 3 * d)))) {
            ++n;
        }
    }
    return n;
}

} // namespace

// Gives the room whose record holds the side, which is not always the neighbour: sides 0 and 6 are
// kept by r itself, sides 2 and 4 by the room to the right or below. With 11 rooms to a row, room
// 24 answers 25 for side 2 and 35 for side 4.
void melee_neighbour_room()
{
    if (melee_enter(melee_id(0x21DE))) {
        return;
    }
    MeleeFrame f;
    uint8_t r = f.arg8(0), side = side_of(f.arg8(1));
    cpu.ax = side == 2 || side == 4 ? beyond(r, side) : r;
    f.leave();
    melee_return();
}

// The left field serves sides 2 and 6, the top field sides 0 and 4. Room 24's right side and room
// 25's left side are therefore the same byte, and a change to one changes both.
void melee_passage_kind()
{
    if (melee_enter(melee_id(0x20F2))) {
        return;
    }
    MeleeFrame f;
    uint8_t side = side_of(f.arg8(1));
    auto q = static_cast<uint8_t>(melee_call(melee_neighbour_room, 0x2104, {f.arg8(0), side}));
    cpu.ax =
        melee_ds8(melee_room_field(q, (side & 2) != 0 ? MELEE_ROOM_PASSAGE_LEFT : MELEE_ROOM_PASSAGE_TOP));
    f.leave();
    melee_return();
}

// A gap counts as open here, while melee_count_closed_sides counts it among the closed sides.
void melee_passage_open()
{
    if (melee_enter(melee_id(0x212E))) {
        return;
    }
    MeleeFrame f;
    uint8_t kind = kind_of(f.arg8(0), f.arg8(1), 0x213E);
    cpu.ax = kind == PASSAGE_OPEN || kind == PASSAGE_GAP ? 1 : 0;
    f.leave();
    melee_return();
}

void melee_passage_closed()
{
    if (melee_enter(melee_id(0x5B42))) {
        return;
    }
    MeleeFrame f;
    uint8_t kind = kind_of(f.arg8(0), side_of(f.arg8(1)), 0x5B55);
    cpu.ax = kind == PASSAGE_WALL || kind == PASSAGE_DOOR ? 1 : 0;
    f.leave();
    melee_return();
}

void melee_count_doors()
{
    if (melee_enter(melee_id(0x2A6E))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = count_sides(f.arg8(0), 0x2A80, [](uint8_t k) { return k == PASSAGE_DOOR; });
    f.leave();
    melee_return();
}

void melee_count_closed_sides()
{
    if (melee_enter(melee_id(0x2AA8))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = count_sides(f.arg8(0), 0x2ABA, [](uint8_t k) { return k != PASSAGE_OPEN; });
    f.leave();
    melee_return();
}

void melee_door_toward()
{
    if (melee_enter(melee_id(0x5A9E))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = kind_of(room_of(f.arg8(0)), side_of(f.arg8(1)), 0x5AB6) == PASSAGE_DOOR ? 1 : 0;
    f.leave();
    melee_return();
}

void melee_door_ahead()
{
    if (melee_enter(melee_id(0x3064))) {
        return;
    }
    MeleeFrame f;
    uint8_t d = f.arg8(1);
    // An odd direction answers 0 without a lookup, whereas melee_door_toward rounds it down: for d
    // = 3 it tests side 2.
    cpu.ax = (d & 1) == 0 && kind_of(room_of(f.arg8(0)), d, 0x3080) == PASSAGE_DOOR ? 1 : 0;
    f.leave();
    melee_return();
}

// The answer is 1 when the passage is anything but open, so a gap or a door gives 1 too. The room
// comes from a call, not from the stored byte that room_of reads.
void melee_passage_from_character()
{
    if (melee_enter(melee_id(0x303A))) {
        return;
    }
    MeleeFrame f;
    auto room = static_cast<uint8_t>(melee_call(melee_room_of_character, 0x3044, {f.arg8(0)}));
    cpu.ax = kind_of(room, side_of(f.arg8(1)), 0x3054) != PASSAGE_OPEN ? 1 : 0;
    f.leave();
    melee_return();
}

// Compares tags, not room numbers, so each room of the objective's hall answers 1. That needs
// building kind 1, the objective's floor, the room flag set and a mission without a target;
// otherwise the answer is 0.
void melee_room_has_marked_tag()
{
    if (melee_enter(melee_id(0x5478))) {
        return;
    }
    MeleeFrame f;
    uint16_t answer = 0;
    if (melee_ds8(MELEE_BUILDING_KIND) == 1 && melee_call(melee_mission_has_target, 0x5488) == 0 &&
        melee_byte_call(melee_objective_room_flag, 0x548F) != 0 &&
        melee_ds8(MELEE_OBJECTIVE_FLOOR) == melee_ds8(MELEE_CURRENT_FLOOR)) {
        answer =
            melee_byte_call(melee_room_tag, 0x54A6, {f.arg8(0)}) == melee_ds8(MELEE_OBJECTIVE_TAG) ? 1 : 0;
    }
    cpu.ax = answer;
    f.leave();
    melee_return();
}

// An outer side answers 0 without looking beyond the grid: it is a wall or
// a door, and no route leaves the building.
void melee_room_exit_open()
{
    if (melee_enter(melee_id(0x3740))) {
        return;
    }
    MeleeFrame f;
    uint8_t k = f.arg8(0), d = f.arg8(1);
    uint16_t answer = 0;
    if (!outer_side(k, d, 0x3750) && !(d == 4 && melee_byte_call(melee_room_row, 0x3760, {k}) >= 13)) {
        uint8_t kind = kind_of(k, d, 0x3770);
        uint8_t next = beyond(k, d);
        uint8_t building = melee_ds8(MELEE_BUILDING_KIND);
        if (building == 1) {
            bool shut = melee_byte_call(melee_mission_table_b, 0x3780) != 0 &&
                        melee_byte_call(melee_objective_room_flag, 0x3787) != 0 &&
                        melee_call(melee_room_has_marked_tag, 0x3790, {next}) == 1;
            // In kind 1 doors and gaps count as exits and only a wall stops the route, unless all
            // three tests above hold: then the objective's hall is shut.
            answer = !shut && kind != PASSAGE_WALL ? 1 : 0;
        } else if (building == 2) {
            if (kind == PASSAGE_OPEN) {
                uint8_t next_kind = melee_byte_call(melee_room_kind, 0x37A0, {next});
                // These four kinds are the ones melee_build_hall_room_at leaves with tag 0; it
                // gives kinds 0 to 2, 6 and 7 a non-zero tag, and they are not entered.
                answer = next_kind == 8 || next_kind == 5 || next_kind == 3 || next_kind == 4 ? 1 : 0;
            }
        } else if (building == 3) {
            answer = melee_byte_call(melee_room_kind, 0x37B0, {next}) != 13 && kind == PASSAGE_OPEN ? 1 : 0;
        } else {
            // Here the answer is the passage kind itself and need not be 1, so compare it with 0,
            // as melee_way_blocked does.
            answer = kind;
        }
    }
    cpu.ax = answer;
    f.leave();
    melee_return();
}

// In building kind 2 a room beyond the grid counts as untagged, so the wall
// test decides and the outer doors stay reachable.
void melee_way_blocked()
{
    if (melee_enter(melee_id(0x59C2))) {
        return;
    }
    MeleeFrame f;
    uint8_t i = f.arg8(0), d = f.arg8(1);
    uint8_t room = room_of(i);
    uint16_t answer = 0;
    bool decided = false;
    // Character 0 skips this test, so a shut objective hall stops the others but not this one.
    if (i != 0 && melee_call(melee_room_exit_open, 0x59D8, {room, d}) == 0) {
        answer = 1;
        decided = true;
    }
    if (!decided && melee_ds8(MELEE_BUILDING_KIND) == 2) {
        if (melee_call(melee_room_on_border, 0x59F0, {room}) != 0 &&
            melee_call(melee_room_border_side, 0x59FA, {room}) != 0) {
            // This settles on answer 0 and skips the wall test at the end, which is why decided is
            // kept apart from answer.
            decided = true;
        } else if (!outer_side(room, d, 0x5A08) &&
                   melee_byte_call(melee_room_tag, 0x5A1A, {beyond(room, d)}) != 0) {
            // outer_side is asked first because beyond does no grid check of its own and would
            // name a wrong room.
            answer = 1;
            decided = true;
        }
    }
    if (!decided) {
        // Only a wall blocks here; doors and gaps do not.
        answer = kind_of(room, side_of(d), 0x5A40) == PASSAGE_WALL ? 1 : 0;
    }
    cpu.ax = answer;
    f.leave();
    melee_return();
}
