// Following a route: the open exit toward the neighbour with the smallest
// distance of the character's slot, the posted characters' way, the way
// out of a floor (stairs rooms, on floor 0 the hero's start room, in the
// buildings without floors the outer ring) and the deed on arriving at a
// route's target room.
#include "game/melee/characters/melee_characters_internal.h"

namespace {

// Chooses directions for characters on a route and carries out what happens when one arrives.
// melee_route_direction compares the distances behind a room's open exits, and the hero and posted
// variants fall back on it when no more direct rule applies. The way-out tests build on each
// other: melee_in_way_out_room has to hold before melee_way_out_direction means anything.
// melee_at_route_target joins the two halves, as it either performs the mission's deed and sets a
// new route slot or sends the character out of the building.
constexpr uint8_t MISSION_ACTS_A = 15, MISSION_ACTS_B = 16, MISSION_FETCHES_A = 13, MISSION_FETCHES_B = 14;

// Turns a routine's numeric answer into a bool, taking any value but 0 as yes.
bool holds(void (*routine)(), uint16_t ret, uint8_t i)
{
    return melee_call(routine, ret, {i}) != 0;
}

} // namespace

// A distance of 0 (a room the build did not reach) counts as no candidate
// yet; ties keep the earlier side; with no open exit, up.
void melee_route_direction()
{
    melee_char_routine(melee_id(0xAC9A), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        uint8_t room = melee_char8(MELEE_ROOM, i);
        uint16_t best = 0;
        uint8_t best_dir = 0;
        for (uint8_t d = 0; d < 8; d = static_cast<uint8_t>(d + 2)) {
            // Closed sides are skipped before the neighbour's number is worked out, so a distance
            // is looked up only for rooms that can be entered from here.
            if (melee_call(melee_room_exit_open, 0xACB4, {room, d}) == 0) {
                continue;
            }
            auto next = static_cast<uint8_t>(room + melee_room_step(d));
            // The distances are reached in two steps: the character's slot picks a byte in the
            // front table, and that byte names the table to read.
            uint8_t t = melee_ds8(static_cast<uint16_t>(MELEE_ROUTE_FRONT_TABLE +
                                                        melee_call8(melee_route_slot_of, 0xACD0, {i})));
            uint16_t dist = melee_call(melee_route_distance_in_table, 0xACE4, {t, next});
            // The strict comparison keeps the earlier side: distances 5, 3 and 3 on sides 0, 2 and
            // 6 give side 2.
            if (best == 0 || dist < best) {
                best = dist;
                best_dir = d;
            }
        }
        cpu.ax = best_dir;
    });
}

void melee_hero_or_route_direction()
{
    melee_char_routine(melee_id(0xAC64), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_char8(MELEE_NOTICED_HERO, i) == 0) {
            cpu.ax = melee_call(melee_route_direction, 0xAC7A, {i});
        } else {
            // Once the hero is noticed the route and its open exits are not consulted; the result
            // is simply the direction to him.
            cpu.ax = melee_call(melee_direction_between, 0xAC8E, {i, 0});
        }
    });
}

// Outside building kind 1 a posted character on the ring heads out; in
// building kind 3 it moves away from the hero.
void melee_posted_direction()
{
    melee_char_routine(melee_id(0xADD4), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        uint8_t room = melee_char8(MELEE_ROOM, i);
        uint8_t kind = melee_ds8(MELEE_BUILDING_KIND);
        if (kind == 1) {
            // Tested first, so the border rule below never applies in building kind 1.
            cpu.ax = melee_call(melee_route_direction, 0xADE6, {i});
        } else if (melee_call(melee_room_on_border, 0xADF4, {room}) == 1) {
            cpu.ax = melee_call(melee_room_border_side, 0xAE02, {room});
        } else if (kind == 3) {
            // Measured from the hero to the character, which leads away from him; a blocked way is
            // replaced by a turn from that direction.
            uint16_t d = melee_call(melee_direction_between, 0xAE14, {0, i});
            if (melee_call(melee_way_blocked, 0xAE22, {i, d}) != 0) {
                d = melee_call(melee_turn_by_preference, 0xAE30, {i, d});
            }
            cpu.ax = d;
        } else {
            cpu.ax = melee_call(melee_route_direction, 0xAE48, {i});
        }
    });
}

void melee_in_exit_room()
{
    melee_char_routine(melee_id(0x83FA), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        // The floor is checked first, so the same room number on another floor does not count as
        // the exit.
        melee_char_answer(melee_ds8(MELEE_CURRENT_FLOOR) == 0 &&
                          melee_char8(MELEE_ROOM, i) == melee_call8(melee_hero_start_room, 0x840E));
    });
}

void melee_way_out_direction()
{
    melee_char_routine(melee_id(0x83CE), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        // Down for the exit room and the stairs up, up for everything else. That includes rooms
        // with no way out at all, so callers test melee_in_way_out_room first.
        cpu.ax = holds(melee_in_exit_room, 0x83DA, i) || holds(melee_in_stairs_up_room, 0x83E6, i) ? 4 : 0;
    });
}

void melee_in_way_out_room()
{
    melee_char_routine(melee_id(0x841E), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        // Outside building kind 1 the answer is no without a look at the room;
        // melee_head_for_way_out uses the border there instead.
        melee_char_answer(melee_ds8(MELEE_BUILDING_KIND) == 1 &&
                          (melee_call(melee_in_stairs_up_room, 0x8432, {i}) == 1 ||
                           melee_call(melee_in_stairs_down_room, 0x8442, {i}) == 1 ||
                           melee_call(melee_in_exit_room, 0x8452, {i}) == 1));
    });
}

void melee_facing_way_out()
{
    melee_char_routine(melee_id(0x8462), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        // The room test guards the comparison: in an ordinary room the direction would be 0 and a
        // character facing up would pass.
        melee_char_answer(melee_call(melee_in_way_out_room, 0x846E, {i}) == 1 &&
                          melee_char8(MELEE_FACING, i) == melee_call(melee_way_out_direction, 0x8480, {i}));
    });
}

void melee_head_for_way_out()
{
    melee_char_routine(melee_id(0x8580), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        uint8_t room = melee_char8(MELEE_ROOM, i);
        // Slot 0, the hero, is not walked out through stairs or exit. In building kind 1 a
        // character in any other room gets no step from this method.
        if (i != 0 && melee_call(melee_in_way_out_room, 0x8592, {i}) == 1) {
            uint16_t d = melee_call(melee_way_out_direction, 0x85A0, {i});
            melee_call(melee_walk_unless_vetoed, 0x85AC, {i, d});
        } else if (melee_ds8(MELEE_BUILDING_KIND) != 1 &&
                   melee_call(melee_room_on_border, 0x85BE, {room}) == 1) {
            uint16_t d = melee_call(melee_room_border_side, 0x85CC, {room});
            melee_call(melee_walk_unless_vetoed, 0x85D8, {i, d});
        }
    });
}

// The kind-6 target calms down and then goes on like anyone else.
void melee_at_route_target()
{
    melee_char_routine(melee_id(0x849A), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_call(melee_kind6_target_test, 0x84A6, {i}) == 1) {
            melee_call(melee_set_route_slot, 0x84B6, {i, 0});
            melee_call(melee_set_alert_state, 0x84C4, {i, ALERT_CALM});
        }
        if (melee_call(melee_is_mission_character, 0x84D0, {i}) == 1) {
            uint8_t mission = melee_ds8(MELEE_MISSION_KIND);
            // The way out comes before the deeds, so a mission character standing there starts the
            // ending whatever the mission kind.
            if (melee_call(melee_in_way_out_room, 0x84DC, {i}) == 1) {
                melee_set_ds8(MELEE_WITHDRAWAL_BLOCK, 1);
                melee_call(melee_begin_ending, 0x84EB);
            } else if (mission == MISSION_ACTS_A || mission == MISSION_ACTS_B) {
                // The deed is done first and then slot 3 is set, the slot that
                // melee_kind6_target_move calls POSTED_SLOT, so the next route leads elsewhere.
                melee_call(melee_hero_objective_step, 0x8508, {i});
                melee_call(melee_set_route_slot, 0x8516, {i, 3});
            } else if (mission == MISSION_FETCHES_A || mission == MISSION_FETCHES_B) {
                melee_call(melee_pick_up_mission_object, 0x8534, {i});
                melee_call(melee_set_route_slot, 0x8542, {i, 3});
            }
        } else if (melee_char8(MELEE_ALERT_STATE, i) == ALERT_HOSTILE) {
            // A hostile character that has noticed the hero is left as it is; arriving changes
            // nothing for it.
            if (melee_char8(MELEE_NOTICED_HERO, i) == 0) {
                melee_call(melee_set_alert_state, 0x8560, {i, ALERT_CALM});
            }
        } else {
            melee_call(melee_head_for_way_out, 0x8576, {i});
        }
    });
}
