// The dispatcher's table for the room kinds, the growth, the room
// construction, the floor build, the pictures, objects and rectangles, and
// the characters' services: each offset is found and its routine reports
// that TraceId first.
#include <gtest/gtest.h>

#include "game/melee/melee.h"
#include "tests/game/melee/melee_floor_rig.h"

namespace {

class MeleeSceneDispatch : public MeleeFloorRig {};

// The routines are called through their own pointers, not through the dispatcher, so a row ties
// the two together only by its offset: the key count covers the table and the trace covers the
// routine.
TEST_F(MeleeSceneDispatch, EveryRoutineUnderItsOffset)
{
    // Each routine takes no arguments and returns nothing, so one pointer type fits every row. The
    // checks do not depend on row order, but a routine is covered only if it has a row here.
    struct Entry {
        uint16_t offset;
        void (*routine)();
    } entries[] = {
        {0x3344, melee_set_room_kind},
        {0xCE2A, melee_room_kind_is_348},
        {0xCE56, melee_room_kind_is_plain},
        {0x2A10, melee_room_is_special},
        {0xD3AC, melee_room_neighbour_test},
        {0xD306, melee_room_in_grid},
        {0xD274, melee_other_room_kind8},
        {0xD2B4, melee_other_room_kind8_or_4},
        {0xD19E, melee_scan_room_block},
        {0xCF22, melee_fill_room_kinds_8},
        {0xCF58, melee_pick_kind2_entry_room},
        {0xCFAA, melee_clear_scene_rooms},
        {0xCF68, melee_maybe_place_scene_rooms},
        {0xCFCE, melee_place_scene_rooms},
        {0xD07E, melee_place_halls},
        {0xD0C8, melee_try_hall},
        {0xD32C, melee_place_kind6_room},
        {0xD410, melee_mark_inner_rooms},
        {0xD054, melee_mark_scene_room_neighbours},
        {0x2F42, melee_any_alert_passed},
        {0x33DC, melee_clear_back_route_table},
        {0x340C, melee_fill_room_kinds_7},
        {0x3378, melee_pick_upper_seed_room},
        {0x33AA, melee_pick_lower_seed_room},
        {0x3570, melee_grow_room_kinds_step},
        {0x363C, melee_direction_bit},
        {0x365A, melee_choose_grown_kind},
        {0x36C8, melee_random_grown_kind},
        {0x369C, melee_random_kind_choice},
        {0xBF7C, melee_build_room},
        {0xC1AE, melee_build_walled_room},
        {0xC810, melee_build_hall_room},
        {0xC856, melee_build_hall_room_at},
        {0xD5DC, melee_build_pattern_room},
        {0xD4B6, melee_build_pattern_room_at},
        {0x9584, melee_draw_room_figure},
        {0xC7F6, melee_is_figure_424_441},
        {0xCCD6, melee_draw_hall_figure},
        {0xCC6A, melee_draw_corridor_figure},
        {0x96BC, melee_draw_fallen_near_room},
        {0x9720, melee_room_is_or_adjoins},
        {0xC7A8, melee_build_floor},
        {0x2898, melee_build_floor_rooms},
        {0x2986, melee_draw_room_ornament},
        {0xD6F0, melee_view_to_hero},
        {0xD620, melee_show_view_page},
        {0xC148, melee_room_floor_picture},
        {0x6320, melee_wall_picture},
        {0x6176, melee_draw_room_side},
        {0x6148, melee_draw_room_side_at},
        {0x63CE, melee_redraw_room_side},
        {0xC054, melee_draw_room_posts},
        {0xBFE0, melee_draw_room_mark},
        {0x61F6, melee_draw_door},
        {0x6554, melee_redraw_walls_near_character},
        {0xA3B4, melee_redraw_walls_near_characters},
        {0x6602, melee_redraw_walls_near_cell},
        {0xBDBE, melee_reset_objects},
        {0xBE1A, melee_object_active},
        {0xBED6, melee_object_floor},
        {0xBEEA, melee_object_cell},
        {0xBEC2, melee_object_state},
        {0xBEFC, melee_set_object_state},
        {0xBEAE, melee_deactivate_object},
        {0x69B6, melee_object_taken},
        {0xBCCC, melee_draw_object},
        {0xBF12, melee_draw_object_if_shown},
        {0x6714, melee_draw_objects},
        {0x961C, melee_draw_fallen},
        {0xB6CC, melee_character_in_view},
        {0xB706, melee_character_fully_in_view},
        {0xA384, melee_character_in_present_room},
        {0xA2F2, melee_character_shown},
        {0x79F0, melee_noticer_in_view},
        {0x8BE6, melee_copy_pending_rect},
        {0xA3EA, melee_copy_pending_rect_to},
        {0xA148, melee_copy_rect_in_place},
        {0x8AD0, melee_copy_drawable_rects},
        {0x3A88, melee_redraw_pause},
        {0x3A8C, melee_redraw_due},
        {0x3B28, melee_set_ending_stage_2},
        {0xD6AA, melee_set_display_word},
        {0xD6C2, melee_display_word},
        {0x6B70, melee_is_active_hostile},
        {0x6B8E, melee_count_active_hostile},
        {0x725C, melee_floor_slot},
        {0x1A5A, melee_sum_below},
        {0x1A88, melee_sum_grade},
        {0x1C36, melee_opposite_direction},
        {0x1746, melee_larger},
        {0x1756, melee_smaller},
        {0x1766, melee_abs_difference},
        {0x8986, melee_direction_between},
        {0x775C, melee_is_facing},
        {0x7956, melee_hero_faces},
        {0xD4B4, melee_noop_a},
        {0xC43E, melee_route_distance_in_table},
        {0xC45C, melee_set_route_distance_in_table},
        {0x6FE0, melee_alarm_objective_check},
        {0x7004, melee_alarm_objective_effect},
    };
    // The keys are reached by index, so they are copied into a vector that std::count can search
    // for every row.
    std::vector<uint16_t> keys;
    for (size_t i = 0; i < melee_building_dispatch_key_count(); ++i) {
        keys.push_back(melee_building_dispatch_key(i));
    }
    // Matches ids whose upper half is 0x1000, whatever the offset: 0x10003344 >> 16 is 0x1000. The
    // comma expression calls pc_pop() first and then yields 1; any other id yields 0 and pops
    // nothing.
    stand_ins.before = [](TraceId id) { return (id >> 16) == 0x1000 ? (pc_pop(), 1) : 0; };
    for (const Entry& e : entries) {
        // A missing key counts 0 and a duplicated one 2 or more, and both fail. As an EXPECT it
        // lets the remaining rows run, and the offset is streamed in hex to match the table.
        EXPECT_EQ(std::count(keys.begin(), keys.end(), e.offset), 1) << std::hex << e.offset;
        // Without this, traced[0] would still be the id left by the first row's routine.
        traced.clear();
        run(e.routine);
        // This must stop the test, because indexing an empty trace below would be undefined.
        ASSERT_FALSE(traced.empty()) << std::hex << e.offset;
        // The offset fills only the low 16 bits, so the OR cannot disturb the prefix: 0xCE2A gives
        // 0x1000CE2A. Only the first entry is compared, so later ones may be anything.
        EXPECT_EQ(traced[0], 0x10000000u | e.offset) << std::hex << e.offset;
    }
}

} // namespace
