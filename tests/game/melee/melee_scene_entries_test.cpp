// The dispatcher finds the scene set-up's, the placing's, the arrivals',
// the revealing's and the ending's routines by their offsets, and each
// reports that TraceId first.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/melee/melee.h"
#include "tests/game/melee/melee_scene_rig.h"

namespace {

// One table pairs each routine with its offset, and the test checks each pair in three ways. The
// offset must occur once among the dispatcher's keys, a direct call must report it first, and a
// dispatch by number must report it first too. A hook takes the routines at their first report, so
// none does its work and no building has to be prepared.
class MeleeSceneEntries : public MeleeSceneRig {};

// Kept at namespace scope so that the dispatching lambda can read it without a capture. A lambda
// with a capture does not convert to a plain function pointer such as the table holds.
uint16_t dispatched = 0;

TEST_F(MeleeSceneEntries, EveryRoutineUnderItsOffset)
{
    // A routine is covered only if it has a row here; the dispatcher may hold keys that the table
    // does not name.
    struct Entry {
        uint16_t offset;
        void (*routine)();
    } entries[] = {
        {0x1802, melee_mode_delay},
        {0x1836, melee_action_delay},
        {0x2B38, melee_reveal_room},
        {0x2DC6, melee_look_into_room},
        {0x2F72, melee_choose_doorless_room},
        {0x36EA, melee_init_room_fall_weights},
        {0x3B2E, melee_ending_countdown},
        {0x3B7C, melee_ending_step},
        {0x3BFA, melee_clear_timers_for_scene},
        {0x3CA8, melee_init_alarm_flag},
        {0x435E, melee_scene_setup},
        {0x437C, melee_build_scene},
        {0x45CA, melee_place_others},
        {0x4712, melee_check_fight_over},
        {0x475E, melee_try_place_in_room},
        {0x4794, melee_place_in_room},
        {0x48AA, melee_place_guard},
        {0x48E2, melee_place_character_in_room},
        {0x49A4, melee_pick_mode},
        {0x4A1A, melee_pick_level},
        {0x4A80, melee_set_alarm_delay},
        {0x4AA6, melee_reset_character_timers},
        {0x4AE6, melee_place_hero},
        {0x4BA4, melee_hero_target_room},
        {0x4CA6, melee_clear_active_others},
        {0x4CC6, melee_floor_quota},
        {0x4D14, melee_arrival_check},
        {0x4D4E, melee_tagged_room_left},
        {0x4DBE, melee_noop_g},
        {0x4DC0, melee_count_active_others},
        {0x4E32, melee_tick_arrival_delay},
        {0x4E3E, melee_set_arrival_delay},
        {0x4E9A, melee_place_one_other},
        {0x4FAC, melee_bring_in_at_room},
        {0x500C, melee_bring_in_at_border},
        {0x50C6, melee_bring_in_character},
        {0x512E, melee_pick_border_room},
        {0x5222, melee_pick_free_room},
        {0x52B8, melee_put_in_unseen_room},
        {0x5308, melee_put_in_untagged_room},
        {0x5348, melee_pick_doorless_room},
        {0x5382, melee_pick_guard_room},
        {0x5400, melee_pick_target_room},
        {0x54B8, melee_set_alert_by_alarm},
        {0x6006, melee_open_door},
        {0x66F4, melee_clear_item_bytes},
        {0x6766, melee_hero_reaches_target_check},
        {0x67CE, melee_cells_near},
        {0x6836, melee_hero_fire_check},
        {0x687E, melee_hero_reaches_object_check},
        {0x71DC, melee_clear_floor_entry_bytes},
        {0x8014, melee_character_leaves},
        {0x87E8, melee_row_column_from_cell},
        {0x8BB2, melee_deactivate_gone_character},
        {0x8BD4, melee_out_mark},
        {0x9784, melee_clear_out_marks},
        {0x9F42, melee_clear_control_state},
        {0xA58C, melee_set_action_delay},
        {0xA864, melee_begin_ending},
        {0xB86C, melee_reveal_view_from_room},
        {0xB8DA, melee_look_along},
        {0xBBD0, melee_clear_floor_bytes_a},
        {0xBC26, melee_init_character_flag},
        {0xCB74, melee_furnish_room_kind8},
        {0xD702, melee_copy_full_view},
        {0xD77C, melee_clear_objective_flag},
        {0xD782, melee_objective_flag},
        {0xD788, melee_set_objective_flag},
        {0xD78E, melee_objective_test},
        {0xD858, melee_check_objective},
    };
    std::vector<uint16_t> keys;
    for (size_t i = 0; i < melee_building_dispatch_key_count(); ++i) {
        keys.push_back(melee_building_dispatch_key(i));
    }
    // The upper half of a TraceId selects the group: 0x10001802 >> 16 is 0x1000. For that group
    // the hook pops one word and answers 1, which takes the routine; other ids get 0 and run on.
    stand_ins.before = [](TraceId id) { return (id >> 16) == 0x1000 ? (pc_pop(), 1) : 0; };
    for (const Entry& e : entries) {
        // A count of 0 means the dispatcher lacks the offset, 2 that it lists the offset twice.
        EXPECT_EQ(std::count(keys.begin(), keys.end(), e.offset), 1) << std::hex << e.offset;
        traced.clear();
        run(e.routine);
        // An assertion, not an expectation: it ends the test before traced[0] would read an empty
        // vector.
        ASSERT_FALSE(traced.empty()) << std::hex << e.offset;
        EXPECT_EQ(traced[0], 0x10000000u | e.offset) << std::hex << e.offset;
        // Without this clear the direct call's entry would still be first and the dispatch check
        // would pass by itself.
        traced.clear();
        dispatched = e.offset;
        run([] { melee_dispatch(dispatched); });
        ASSERT_FALSE(traced.empty()) << std::hex << e.offset;
        EXPECT_EQ(traced[0], 0x10000000u | e.offset) << std::hex << e.offset;
    }
}

} // namespace
