// The objective and its tests, the hero's fire checks on the mission's
// object, the end of the fight when nobody is left, a character leaving
// the floor, and the ending: a frozen pause of two 60-tick periods after
// an outcome, none after the player's quit, then the end flag.
#include "game/melee/scene/melee_scene_internal.h"

namespace {

constexpr uint8_t ENDING_PERIOD = 60, END_FLAG_VALUE = 5, GONE_MARK = 2, NEAR_CELLS = 3;

// The value is worked out before melee_enter runs; both users pass plain reads of the melee's
// data.
void answer_byte(uint16_t offset, uint8_t value)
{
    if (melee_enter(melee_id(offset))) {
        return;
    }
    cpu.ax = value;
    melee_return();
}

bool has_target(uint16_t ret)
{
    return melee_call(melee_mission_has_target, ret) == 1;
}

bool on_object_floor()
{
    return melee_ds8(MELEE_OBJECT_FLOOR) == melee_ds8(MELEE_CURRENT_FLOOR);
}

// The room beside the hero's in direction d belongs to the objective's
// hall and the side between is open; a neighbour off the grid is none.
bool objective_beside(uint8_t h, uint8_t d, uint16_t ret)
{
    // The mask drops the lowest bit, so directions 2 and 3 both look at the room in direction 2.
    // The byte cast turns a step below room 0 into a high number, which the range test is there to
    // catch.
    auto n = static_cast<uint8_t>(h + melee_room_step(static_cast<uint8_t>(d & 6)));
    if (n >= MELEE_ROOM_COUNT) {
        return false;
    }
    // The second call returns 0x10 bytes after the first, for example 0xD80A and 0xD81A. The
    // passage test gets d with its lowest bit still in place.
    return melee_call(melee_rooms_same_tag, ret, {n, melee_ds8(MELEE_OBJECTIVE_ROOM)}) == 1 &&
           melee_call(melee_passage_open, static_cast<uint16_t>(ret + 0x10), {h, d}) == 1;
}

bool objective_met()
{
    // When the mission has a target, closeness to character 6 alone decides, and the room tests
    // are not reached.
    if (has_target(0xD794)) {
        return melee_call(melee_hero_within_8, 0xD7A4, {0, 6}) != 0;
    }
    // A room objective counts only while it is armed, and in mission 1 no longer once the deed is
    // done.
    if (melee_ds8(MELEE_OBJECTIVE_ROOM_ARMED) == 0 ||
        (melee_scene_mission() == 1 && melee_ds8(MELEE_DEED_DONE) != 0)) {
        return false;
    }
    uint8_t h = melee_char8(MELEE_ROOM, 0);
    if (melee_call(melee_rooms_same_tag, 0xD7DA, {h, melee_ds8(MELEE_OBJECTIVE_ROOM)}) == 1) {
        return true;
    }
    // Facing and moving direction can differ, so the neighbour is tried both ways; the second test
    // runs only if the first fails.
    return objective_beside(h, melee_char8(MELEE_FACING, 0), 0xD80A) ||
           objective_beside(h, melee_char8(MELEE_MOVE_DIR, 0), 0xD83A);
}

// Splits each cell number into column and row and compares them separately. A difference of 3 is
// still near and 4 is not, so the area is a square of 7 by 7 cells around a. The rows are not
// compared when the columns already fail.
bool cells_near(uint16_t a, uint16_t b, uint16_t ret)
{
    auto difference = [ret](uint16_t x, uint16_t y) { return melee_call(melee_abs_difference, ret, {x, y}); };
    if (difference(a % MELEE_MAP_COLUMNS, b % MELEE_MAP_COLUMNS) > NEAR_CELLS) {
        return false;
    }
    return difference(a / MELEE_MAP_COLUMNS, b / MELEE_MAP_COLUMNS) <= NEAR_CELLS;
}

uint8_t count_active_others()
{
    uint8_t n = 0;
    // Starts at 1 so that the hero is not counted.
    for (uint8_t i = 1; i < MELEE_CHARACTER_COUNT; ++i) {
        n = static_cast<uint8_t>(n + (melee_char8(MELEE_ACTIVE, i) != 0 ? 1 : 0));
    }
    return n;
}

} // namespace

void melee_clear_objective_flag()
{
    if (melee_enter(melee_id(0xD77C))) {
        return;
    }
    melee_set_ds8(MELEE_OBJECTIVE_REACHED, 0);
    melee_return();
}

void melee_objective_flag()
{
    answer_byte(0xD782, melee_ds8(MELEE_OBJECTIVE_REACHED));
}

void melee_set_objective_flag()
{
    if (melee_enter(melee_id(0xD788))) {
        return;
    }
    melee_set_ds8(MELEE_OBJECTIVE_REACHED, 1);
    melee_return();
}

void melee_objective_test()
{
    if (melee_enter(melee_id(0xD78E))) {
        return;
    }
    cpu.ax = objective_met() ? 1 : 0;
    melee_return();
}

// A room objective is met on its own floor only; character 6 on any.
void melee_check_objective()
{
    if (melee_enter(melee_id(0xD858))) {
        return;
    }
    // The cheap conditions come first, so the objective test runs only in a building with floors
    // and on a floor that can count. The flag is set before the ending begins.
    if (melee_call8(melee_building_has_floors, 0xD85B) != 0 &&
        (melee_ds8(MELEE_CURRENT_FLOOR) == melee_ds8(MELEE_OBJECTIVE_FLOOR) || has_target(0xD870)) &&
        melee_call(melee_objective_test, 0xD876) == 1) {
        melee_call(melee_set_objective_flag, 0xD87B);
        melee_call(melee_begin_ending, 0xD87E);
    }
    melee_return();
}

void melee_cells_near()
{
    melee_char_routine(melee_id(0x67CE),
                       [](MeleeFrame& f) { melee_char_answer(cells_near(f.arg(0), f.arg(1), 0x67F0)); });
}

void melee_hero_reaches_target_check()
{
    melee_char_routine(melee_id(0x6766), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        // Any one of these refuses: the hero with his near mark set, the hero in a mission with a
        // target, anyone else when the mission table says so, an item already held, or the wrong
        // floor. The order also fixes which calls are made, since the tests stop at the first that
        // holds.
        bool refused = (i == 0 && melee_char8(MELEE_NEAR_HERO, 0) != 0) || (has_target(0x6780) && i == 0) ||
                       (melee_call8(melee_mission_table_b, 0x678E) != 0 && i != 0) ||
                       melee_char8(MELEE_ITEM, i) != 0 || !on_object_floor();
        uint8_t r = 0;
        if (!refused) {
            r = melee_call8(melee_mission_style, 0x67B0);
            // The distance is measured from the hero's cell, whichever character was asked about.
            refused =
                !cells_near(melee_char16(MELEE_CELL, 0), melee_call(melee_object_cell, 0x67BC, {r}), 0x67C0);
        }
        // A success answers with the style's table entry and not simply 1, and that entry may
        // itself be 0.
        cpu.ax = refused ? 0 : melee_call8(melee_style_table_a, 0x67C8, {r});
    });
}

// Three cells ahead of the hero, the way he faces, near the object.
void melee_hero_reaches_object_check()
{
    if (melee_enter(melee_id(0x687E))) {
        return;
    }
    uint8_t r = melee_call8(melee_mission_style, 0x6881);
    bool reaches = false;
    if (melee_call8(melee_style_table_b, 0x688A, {r}) != 0 && melee_ds8(MELEE_DEED_DONE) == 0 &&
        on_object_floor()) {
        // Straight ahead, the three cells here and the three allowed by cells_near add up: an
        // object 6 cells in front still counts, one 7 cells away does not.
        auto p = static_cast<uint16_t>(melee_char16(MELEE_CELL, 0) +
                                       3 * melee_cell_step(melee_char8(MELEE_FACING, 0)));
        reaches = cells_near(p, melee_call(melee_object_cell, 0x68BC, {r}), 0x68C0);
    }
    cpu.ax = reaches ? 1 : 0;
    melee_return();
}

// The room is the hero's, whoever i is.
void melee_hero_fire_check()
{
    melee_char_routine(melee_id(0x6836), [](MeleeFrame& f) {
        uint8_t item = melee_char8(MELEE_ITEM, f.arg8(0));
        // Item 4 passes anywhere. Item 1 passes only on the object's floor and in a room with the
        // mission's tag; other items fail.
        bool fires = item == 4;
        if (!fires && item == 1 && on_object_floor()) {
            uint8_t room = melee_call8(melee_room_of_cell, 0x6862, {melee_char16(MELEE_CELL, 0)});
            fires = melee_call8(melee_room_tag, 0x686A, {room}) == melee_ds8(MELEE_MISSION_ROOM_TAG);
        }
        melee_char_answer(fires);
    });
}

void melee_count_active_others()
{
    answer_byte(0x4DC0, count_active_others());
}

void melee_noop_g()
{
    if (melee_enter(melee_id(0x4DBE))) {
        return;
    }
    melee_return();
}

void melee_tagged_room_left()
{
    if (melee_enter(melee_id(0x4D4E))) {
        return;
    }
    // Outside mission 21 the rooms do not matter and only the people limit below decides. In
    // mission 21 at least one tagged room must also still be absent.
    bool left = true;
    if (melee_scene_mission() == 21) {
        bool found = false;
        // Runs through all rooms without stopping at the first hit, so melee_noop_g is called once
        // for each matching room.
        for (uint16_t r = 0; r < MELEE_ROOM_COUNT; ++r) {
            if (melee_call8(melee_room_tag, 0x4D6E, {r}) != 0 &&
                melee_call8(melee_room_present, 0x4D7C, {r}) == 0) {
                melee_call(melee_noop_g, 0x4D86);
                found = true;
            }
        }
        left = found;
    }
    // The limit itself is excluded: with 5 people placed and a limit of 5 the answer is 0.
    cpu.ax = left && melee_ds16(melee_people_field(MELEE_FLOOR_PEOPLE_PLACED)) <
                         melee_ds16(melee_people_field(MELEE_FLOOR_PEOPLE_LIMIT))
                 ? 1
                 : 0;
    melee_return();
}

// With floors and a room objective (outside mission 21) only the hero's
// fall ends the fight.
void melee_check_fight_over()
{
    if (melee_enter(melee_id(0x4712))) {
        return;
    }
    bool over = false;
    if (melee_call8(melee_building_has_floors, 0x4718) == 0 || has_target(0x4722) ||
        melee_scene_mission() == 21) {
        // Two things must hold together: nobody more can arrive and no character besides the hero
        // is active. An empty floor alone does not end the fight while newcomers are due.
        over = melee_call8(melee_tagged_room_left, 0x4734) == 0 &&
               melee_call8(melee_count_active_others, 0x473C) == 0;
    }
    if (over || melee_char8(MELEE_ACTIVE, 0) == 0) {
        melee_call(melee_begin_ending, 0x4758);
    }
    melee_return();
}

void melee_deactivate_gone_character()
{
    melee_char_routine(melee_id(0x8BB2), [](MeleeFrame& f) {
        uint8_t k = f.arg8(0);
        if (melee_char8(MELEE_ACTIVE, k) != 0 && melee_char8(MELEE_ALERT_STATE, k) == ALERT_GONE) {
            // Has to be cleared before the check below, which counts active characters and would
            // otherwise still include this one.
            melee_set_char8(MELEE_ACTIVE, k, 0);
            melee_call(melee_check_fight_over, 0x8BD0);
        }
    });
}

void melee_character_leaves()
{
    melee_char_routine(melee_id(0x8014), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_call(melee_kind6_target_test, 0x8020, {i}) != 0) {
            return;
        }
        // The character is only marked here and stays active until melee_deactivate_gone_character
        // sees the gone state. There is no test for an earlier mark, so a second call would count
        // the same character again.
        melee_call(melee_set_alert_state, 0x8032, {i, ALERT_GONE});
        melee_set_ds8(MELEE_OUT_COUNT, static_cast<uint8_t>(melee_ds8(MELEE_OUT_COUNT) + 1));
        melee_set_char8(MELEE_OUT_MARK, i, GONE_MARK);
    });
}

void melee_out_mark()
{
    melee_char_routine(melee_id(0x8BD4),
                       [](MeleeFrame& f) { cpu.ax = melee_char8(MELEE_OUT_MARK, f.arg8(0)); });
}

void melee_begin_ending()
{
    if (melee_enter(melee_id(0xA864))) {
        return;
    }
    // Several checks can ask for the ending; only the first takes effect, so later calls cannot
    // restart the pause.
    if (melee_ds8(MELEE_ENDING_STARTED) == 0) {
        melee_set_ds8(MELEE_ENDING_STARTED, 1);
        if (melee_ds16(MELEE_RESULT_WORD) != 0) {
            // Two stages of 60 ticks make 120 ticks of pause. A result of 0 takes the other
            // branch, where stage 0 lets the next melee_ending_step raise the end flag at once.
            melee_set_ds8(MELEE_ENDING_STAGE, 2);
            melee_set_ds8(MELEE_ENDING_COUNTER, ENDING_PERIOD);
            melee_call(melee_freeze_everyone, 0xA888);
        } else {
            melee_set_ds8(MELEE_ENDING_STAGE, 0);
            melee_set_ds8(MELEE_ENDING_COUNTER, 0);
        }
    }
    melee_return();
}

// Ticks beyond the counter's rest are dropped, not carried over.
void melee_ending_step()
{
    melee_char_routine(melee_id(0x3B7C), [](MeleeFrame& f) {
        // Stage 0 is tested on entry, so the end flag is raised on the call after the one that
        // finished the last period.
        if (melee_ds8(MELEE_ENDING_STAGE) == 0) {
            melee_set_ds8(MELEE_END_FLAG, END_FLAG_VALUE);
            return;
        }
        melee_call(melee_ending_countdown, 0x3B96, {f.arg8(0)});
        if (melee_ds8(MELEE_ENDING_COUNTER) == 0) {
            // The counter is reloaded and the period count lowered at the end of each period,
            // whether or not an ending is under way; only the stage waits for the started flag.
            melee_set_ds8(MELEE_ENDING_COUNTER, ENDING_PERIOD);
            melee_set_ds16(MELEE_PERIOD_COUNT, static_cast<uint16_t>(melee_ds16(MELEE_PERIOD_COUNT) - 1));
            if (melee_ds8(MELEE_ENDING_STARTED) != 0) {
                melee_set_ds8(MELEE_ENDING_STAGE, static_cast<uint8_t>(melee_ds8(MELEE_ENDING_STAGE) - 1));
            }
        }
    });
}

void melee_ending_countdown()
{
    melee_char_routine(melee_id(0x3B2E), [](MeleeFrame& f) {
        uint8_t n = f.arg8(0);
        uint8_t counter = melee_ds8(MELEE_ENDING_COUNTER);
        // Takes away the ticks passed in but stops at 0: a counter of 60 with 4 ticks gives 56,
        // and a counter of 3 with 5 ticks gives 0 instead of wrapping.
        while (counter != 0 && n != 0) {
            --counter;
            --n;
        }
        melee_set_ds8(MELEE_ENDING_COUNTER, counter);
    });
}
