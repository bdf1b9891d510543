// The mission's rooms: the room of the mission's object and, for missions
// whose objective is a room, the objective room, both drawn after a fresh
// seeding from the clock; and the clearing of the marks in the stairs
// halls. The room draws are bounded: a plan with no fitting room still
// ends, with the first fitting room in room order or the last one drawn.
#include "game/melee/building/melee_building_internal.h"

namespace {

uint16_t random_below(uint16_t n, uint16_t ret)
{
    return melee_call(melee_random_below, ret, {n});
}

// r lies in the hall of the room a stairs word names; 255 has no hall.
bool in_hall(uint8_t r, uint16_t word, uint16_t ret)
{
    // The whole word is tested before the cast below cuts it to a byte, which would otherwise let
    // the sentinel pass as a room number.
    if (word == MELEE_NO_STAIRS) {
        return false;
    }
    return melee_call(melee_rooms_same_tag, ret, {r, static_cast<uint8_t>(word)}) == 1;
}

uint16_t stairs_word(uint16_t table, uint8_t floor)
{
    return melee_ds16(static_cast<uint16_t>(table + 2 * floor));
}

uint16_t current_stairs(uint16_t table)
{
    return stairs_word(table, melee_ds8(MELEE_CURRENT_FLOOR));
}

// The map is 77 cells wide, 11 rooms of 7 cells, and a room's centre lies 3 cells down and 3
// across from its first cell. Row 2, column 4 gives 77 * (14 + 3) + 28 + 3 = 1340.
uint16_t centre_cell(uint8_t r, uint16_t ret)
{
    uint16_t row = static_cast<uint8_t>(melee_call(melee_room_row, ret, {r}));
    uint16_t column =
        static_cast<uint8_t>(melee_call(melee_room_column, static_cast<uint16_t>(ret + 8), {r}));
    return static_cast<uint16_t>(77 * (7 * row + 3) + 7 * column + 3);
}

bool fits(void (*test)(), uint8_t r, uint16_t ret)
{
    return melee_call(test, ret, {r}) == 1;
}

} // namespace

// Settles the floor first, then a room on it. melee_place_objective_room reads both from the
// globals set here, so this has to run before it.
void melee_place_mission_object()
{
    if (melee_enter(melee_id(0x6C5C))) {
        return;
    }
    melee_call(melee_seed_random, 0x6C5F);
    uint16_t n = melee_call(melee_floor_count, 0x6C62);
    uint8_t floor = 0;
    // One floor needs no draw. Otherwise a first draw below 10 keeps floor 0; with two floors the
    // rest go to floor 1, and with three a second draw picks between 2 and 1. Evenly spread draws
    // then give 10, 18 and 72 percent for floors 0, 1 and 2.
    if (n != 1) {
        if (random_below(100, 0x6C72) >= 10) {
            if (n == 2) {
                floor = 1;
            } else {
                floor = random_below(100, 0x6C8E) >= 20 ? 2 : 1;
            }
        }
    }
    // A mission with a target overrides the draw with the top floor: a count of 3 gives floor 2.
    // The draws above have still advanced the random sequence.
    if (melee_call(melee_mission_has_target, 0x6CA8) != 0) {
        floor = static_cast<uint8_t>(melee_call(melee_floor_count, 0x6CAF) - 1);
    }
    melee_set_ds8(MELEE_CURRENT_FLOOR, floor);
    // Kind 2 is held to floor 0, whatever was drawn or forced above. The floor must be final
    // before the room draw, which reads MELEE_CURRENT_FLOOR.
    if (melee_ds8(MELEE_BUILDING_KIND) == 2) {
        melee_set_ds8(MELEE_CURRENT_FLOOR, 0);
    }
    melee_set_ds8(MELEE_OBJECT_FLOOR, melee_ds8(MELEE_CURRENT_FLOOR));

    uint8_t r = melee_bounded_room_draw(
        [](uint16_t& limit) {
            // 77 rooms are the upper 7 rows of 11, and 154 are all 14 rows. The range is chosen
            // anew on each draw: when both tests below pass, about one draw in five covers the
            // whole plan on floor 0, and every draw does on a higher floor.
            limit = 77;
            if (melee_byte_call(melee_mission_table_b, 0x6CD0) != 0 &&
                melee_call(melee_building_has_floors, 0x6CD7) != 0) {
                if (melee_ds8(MELEE_CURRENT_FLOOR) == 0) {
                    limit = random_below(5, 0x6CEA) == 0 ? 154 : 77;
                } else {
                    limit = 154;
                }
            }
            return static_cast<uint8_t>(random_below(limit, 0x6D0A));
        },
        [](uint8_t room) { return fits(melee_room_fits_mission, room, 0x6D18); });

    melee_call(melee_clear_room_mark, 0x6D26, {r});
    melee_set_ds8(MELEE_MISSION_ROOM, r);
    melee_set_ds8(MELEE_MISSION_ROOM_TAG, static_cast<uint8_t>(melee_byte_call(melee_room_tag, 0x6D38, {r})));
    melee_set_ds16(MELEE_MISSION_ROOM_CELL, centre_cell(r, 0x6D48));
    uint16_t style = melee_byte_call(melee_mission_style, 0x6D80);
    melee_call(melee_place_object, 0x6DA2,
               {style, melee_ds8(MELEE_CURRENT_FLOOR), melee_ds16(MELEE_MISSION_ROOM_CELL), 2});
    if (melee_call(melee_mission_has_target, 0x6DAA) != 0) {
        melee_call(melee_init_room_fall_weights, 0x6DB1);
    }
    melee_return();
}

void melee_room_fits_mission()
{
    if (melee_enter(melee_id(0x6ED4))) {
        return;
    }
    MeleeFrame f;
    uint8_t r = f.arg8(0);
    uint16_t answer = 1;
    if (melee_ds8(MELEE_BUILDING_KIND) == 2) {
        // Tag 0 has opposite effects in this chain: kind 2 accepts only rooms tagged 0 and tests
        // nothing more, while in the other kinds a room tagged 0 is refused.
        answer = melee_byte_call(melee_room_tag, 0x6EE8, {r}) == 0 ? 1 : 0;
    } else if (melee_call(melee_mission_has_target, 0x6EF4) != 0 && r > 77) {
        answer = 0;
    } else if (melee_byte_call(melee_room_tag, 0x6F08, {r}) == 0) {
        answer = 0;
    } else if (in_hall(r, current_stairs(MELEE_STAIRS_DOWN_ROOM), 0x6F20)) {
        answer = 0;
    } else if (melee_call(melee_count_doors, 0x6F32, {r}) != 0) {
        answer = 0;
    }
    cpu.ax = answer;
    f.leave();
    melee_return();
}

void melee_place_objective_room()
{
    if (melee_enter(melee_id(0x6DE8))) {
        return;
    }
    melee_call(melee_seed_random, 0x6DEB);
    uint8_t floor = melee_ds8(MELEE_OBJECT_FLOOR);
    if (melee_ds8(MELEE_MISSION_KIND) == 5) {
        floor = 2;
    }
    melee_set_ds8(MELEE_OBJECTIVE_FLOOR, floor);
    melee_set_ds8(MELEE_CURRENT_FLOOR, floor);
    uint8_t r = melee_ds8(MELEE_MISSION_ROOM);
    // Mission kind 1 takes the mission's room as its objective room, so no draw is made and the
    // fitting test is not applied.
    if (melee_ds8(MELEE_MISSION_KIND) != 1) {
        r = melee_bounded_room_draw(
            [](uint16_t& limit) {
                limit = MELEE_ROOM_COUNT;
                return static_cast<uint8_t>(random_below(MELEE_ROOM_COUNT, 0x6E1E));
            },
            [](uint8_t room) { return fits(melee_room_fits_objective, room, 0x6E2C); });
    }
    melee_call(melee_clear_room_mark, 0x6E3A, {r});
    melee_set_ds8(MELEE_OBJECTIVE_ROOM, r);
    melee_set_ds8(MELEE_OBJECTIVE_TAG, static_cast<uint8_t>(melee_byte_call(melee_room_tag, 0x6E4C, {r})));
    melee_set_ds16(MELEE_OBJECTIVE_CELL, centre_cell(r, 0x6E5C));
    melee_set_ds8(MELEE_OBJECTIVE_ROOM_ARMED, 0);
    // The loop starts at 1, so character 0 keeps its active byte whatever room it is in.
    for (uint8_t i = 1; i < MELEE_CHARACTER_COUNT; ++i) {
        if (melee_call(melee_in_marked_tag_room, 0x6EA8, {i}) != 0) {
            melee_set_ds8(static_cast<uint16_t>(MELEE_ACTIVE + i), 0);
        }
    }
    melee_return();
}

// Unlike melee_room_fits_mission, this refuses the hall of the stairs up as well as that of the
// stairs down, and has no special case for building kind 2.
void melee_room_fits_objective()
{
    if (melee_enter(melee_id(0x6F54))) {
        return;
    }
    MeleeFrame f;
    uint8_t r = f.arg8(0);
    uint16_t answer = 1;
    if (melee_byte_call(melee_room_tag, 0x6F5E, {r}) == 0) {
        answer = 0;
    } else if (in_hall(r, current_stairs(MELEE_STAIRS_DOWN_ROOM), 0x6F76)) {
        answer = 0;
    } else if (in_hall(r, current_stairs(MELEE_STAIRS_UP_ROOM), 0x6F92)) {
        answer = 0;
    } else if (melee_call(melee_count_doors, 0x6FA4, {r}) != 0) {
        answer = 0;
    } else if (melee_call(melee_rooms_same_tag, 0x6FBA, {r, melee_ds8(MELEE_MISSION_ROOM)}) == 1) {
        answer = 0;
    }
    cpu.ax = answer;
    f.leave();
    melee_return();
}

// Sets no mark: it clears the marks of those rooms for which melee_room_mark_test answers 1 on the
// current floor, and leaves the others alone.
void melee_mark_rooms()
{
    if (melee_enter(melee_id(0x432A))) {
        return;
    }
    for (uint16_t r = 0; r < MELEE_ROOM_COUNT; ++r) {
        if (melee_call(melee_room_mark_test, 0x433A, {r}) == 1) {
            melee_call(melee_clear_room_mark, 0x4346, {r});
        }
    }
    melee_return();
}

void melee_room_mark_test()
{
    if (melee_enter(melee_id(0x427C))) {
        return;
    }
    MeleeFrame f;
    uint8_t r = f.arg8(0);
    bool in_stairs_hall = false;
    if (melee_call(melee_building_has_floors, 0x4282) != 0 && melee_call(melee_floor_count, 0x428B) != 1) {
        // Floor 0 is tested only for stairs up and floor 2 only for stairs down. Floor 1 is tested
        // for both when the count exceeds 2; with two floors its word for stairs up is not read.
        switch (melee_ds8(MELEE_CURRENT_FLOOR)) {
        case 0:
            in_stairs_hall = in_hall(r, stairs_word(MELEE_STAIRS_UP_ROOM, 0), 0x42A4);
            break;
        case 1:
            in_stairs_hall = in_hall(r, stairs_word(MELEE_STAIRS_DOWN_ROOM, 1), 0x42BC) ||
                             (melee_call(melee_floor_count, 0x42C8) > 2 &&
                              in_hall(r, stairs_word(MELEE_STAIRS_UP_ROOM, 1), 0x42DC));
            break;
        case 2:
            in_stairs_hall = in_hall(r, stairs_word(MELEE_STAIRS_DOWN_ROOM, 2), 0x42F4);
            break;
        default:
            break;
        }
    }
    cpu.ax = in_stairs_hall ? 1 : 0;
    f.leave();
    melee_return();
}
