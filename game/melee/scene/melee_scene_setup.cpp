// The scene set-up: the scene's state reset, the building planned and
// built, the hero placed and his first view revealed, the floors' people
// quotas, the arrival countdown, the routes, the alarm state, the others
// placed, and the first view drawn. The order is relied on: the generator
// is seeded before the plan and again after the first view; route slot 0
// exists before the others are placed.
#include "game/melee/scene/melee_scene_internal.h"
#include "machine/programs/hand_over.h"

namespace {

// Brings a scene from nothing to its first visible picture. The outer routine prepares tables and
// walking speed, then the long one resets state, plans and builds, places the hero, reveals his
// view and fills in the others. The small routines supply values along the way: the quota draw
// feeds the floor limits, and the alarm state is settled before the others are placed. Results
// pass through shared melee memory and cpu.ax, so a step moved earlier would read what has not
// been set yet.
constexpr uint8_t FLOORS_BUILDING = 1, PLANAR_GRAPHICS = 2;
constexpr uint16_t FIRST_FLOOR_LIMIT = 60, UPPER_FLOOR_LIMIT = 120, PERIODS = 1200;

uint8_t saturating_byte(unsigned v)
{
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// Stores the smaller of the two values as the floor's word, two bytes a floor.
void set_limit(uint8_t floor, uint16_t limit, uint16_t quota, uint16_t ret)
{
    melee_set_ds16(static_cast<uint16_t>(MELEE_FLOOR_PEOPLE_LIMIT + 2 * floor),
                   melee_call(melee_smaller, ret, {limit, quota}));
}

// A mission target starts in the floor's entry room, facing down.
void move_target_to_entry()
{
    uint8_t room = melee_call8(melee_floor_entry_room, 0x44F0);
    melee_set_char8(MELEE_ROOM, 6, room);
    melee_set_char8(MELEE_FACING, 6, 4);
    melee_set_char8(MELEE_MOVE_DIR, 6, 4);
    // The cell has to be set first: the row and column are worked out from it, and the placing
    // follows both.
    melee_set_char16(MELEE_CELL, 6, melee_call(melee_room_centre_cell, 0x4510, {room}));
    melee_call(melee_row_column_from_cell, 0x4520, {6});
    melee_call(melee_place_character, 0x4529, {6});
    if (melee_call(melee_mission_target_alerted, 0x452E) != 0) {
        melee_call(melee_set_route_slot, 0x453C, {6, 1});
    }
}

} // namespace

void melee_scene_setup()
{
    if (melee_enter(melee_id(0x435E))) {
        return;
    }
    melee_call(melee_init_room_index_tables, 0x4361);
    melee_call(melee_clear_control_state, 0x4364);
    // A slow machine walks with step 2, others with step 1.
    melee_set_ds8(MELEE_WALKING_STEP, melee_ds8(MELEE_SLOW_MACHINE) != 0 ? 2 : 1);
    melee_call(melee_build_scene, 0x437A);
    melee_return();
}

void melee_build_scene()
{
    if (melee_enter(melee_id(0x437C))) {
        return;
    }
    melee_set_ds8(MELEE_KIND27_ACTION_COUNT, 1);
    melee_set_ds8(MELEE_ENDING_STARTED, 0);
    for (uint8_t floor = 0; floor < 3; ++floor) {
        melee_set_ds16(static_cast<uint16_t>(MELEE_FLOOR_PEOPLE_PLACED + 2 * floor), 0);
    }
    melee_call(melee_clear_item_bytes, 0x43A2);
    melee_call(melee_clear_out_marks, 0x43A5);
    melee_call(melee_clear_objective_flag, 0x43A8);
    melee_call(melee_set_ending_stage_2, 0x43AB);
    melee_call(melee_reset_mission_state, 0x43AE);
    melee_call(melee_reset_objects, 0x43B1);
    melee_call(melee_clear_timers_for_scene, 0x43B4);
    melee_call(melee_change_border_colour, 0x43BB, {0});
    melee_call(melee_seed_random, 0x43BF);
    melee_call(melee_init_route_slots, 0x43C2);
    melee_call(melee_plan_building, 0x43C5);
    melee_call(melee_place_hero, 0x43CC, {0});
    melee_call(melee_build_floor, 0x43D0);
    // Needs the room that melee_place_hero chose and the floor already built, as the look marks
    // rooms present and draws them.
    melee_call(melee_reveal_view_from_room, 0x43DE, {0, melee_char8(MELEE_ROOM, 0)});
    melee_call(melee_seed_random, 0x43E2);
    melee_call(melee_set_arrival_delay, 0x43E5);
    // The quota is asked for afresh for each floor, so the three limits can differ.
    uint16_t q0 = melee_call(melee_floor_quota, 0x43E8);
    set_limit(0, FIRST_FLOOR_LIMIT, q0, 0x43F2);
    uint16_t q1 = melee_call(melee_floor_quota, 0x43FA);
    // Upper floors take twice the quota: 40 gives 80, and 70 gives 140, which is held at 120.
    // Floor 0 would take 40 as it is and hold 70 at 60.
    set_limit(1, UPPER_FLOOR_LIMIT, static_cast<uint16_t>(2 * q1), 0x4408);
    uint16_t q2 = melee_call(melee_floor_quota, 0x4410);
    set_limit(2, UPPER_FLOOR_LIMIT, static_cast<uint16_t>(2 * q2), 0x441E);
    melee_call(melee_init_room_fall_weights, 0x4426);
    melee_call(melee_mark_hero_view, 0x4429);
    melee_call(melee_build_start_routes, 0x442C);
    melee_call(melee_init_alarm_flag, 0x442F);
    melee_call(melee_place_others, 0x4432);
    // Comes after melee_place_others, so the entry room is the place that stands for character 6.
    if (melee_call(melee_mission_has_target, 0x4435) != 0) {
        move_target_to_entry();
    }
    melee_set_ds16(MELEE_PERIOD_COUNT, PERIODS);
    melee_set_ds8(MELEE_BYTE_004D, 1);
    if (melee_ds8(MELEE_GRAPHICS_KIND) != PLANAR_GRAPHICS) {
        melee_call(melee_copy_full_view, 0x4480);
    }
    melee_call(melee_redraw_view, 0x4483);
    melee_call(melee_redraw_view, 0x4486);
    melee_gate(GFX_SCREEN_ON, 0x448E);
    melee_return();
}

// The draw and its doubling above level 5 stop at 255 rather than wrap.
void melee_floor_quota()
{
    if (melee_enter(melee_id(0x4CC6))) {
        return;
    }
    uint8_t level = melee_ds8(MELEE_LEVEL);
    uint8_t q = 9;
    if (melee_scene_mission() != 27) {
        uint8_t draw = melee_scene_draw(7, 0x4CDA);
        // The mask keeps the index within eight entries, so level 9 reads entry 1, while the
        // doubling below still tests the full level.
        q = saturating_byte(draw + melee_ds8(static_cast<uint16_t>(MELEE_FLOOR_QUOTA_BASE + (level & 7))));
    }
    if (level > 5) {
        // At level 6 mission 27's 9 becomes 18; 130 would double to 260 and is held at 255.
        q = saturating_byte(2u * q);
    }
    melee_set_hand_over16(hand_over::MELEE_FLOOR_RESULT, q);
    cpu.ax = q;
    melee_return();
}

void melee_init_alarm_flag()
{
    if (melee_enter(melee_id(0x3CA8))) {
        return;
    }
    // The alarm starts lowered only in building 1, on a mission that has no target and is not 5.
    uint8_t raised = melee_scene_building() != FLOORS_BUILDING ? 1 : 0;
    if (melee_call(melee_mission_has_target, 0x3CBA) != 0 || melee_scene_mission() == 5) {
        raised = 1;
    }
    melee_set_ds8(MELEE_ALARM_RAISED, raised);
    melee_return();
}

void melee_copy_full_view()
{
    if (melee_enter(melee_id(0xD702))) {
        return;
    }
    uint16_t top = melee_ds16(MELEE_VIEW_TOP);
    // Copies 320 by 200 pixels from page 2 to the same place on page 0, starting at the row where
    // the view begins.
    melee_call(melee_copy_rect, 0xD71E, {2, 0, top, 320, 200, 0, 0, top});
    melee_return();
}
