// The dispatcher's table for the characters' routines: each offset, called
// through melee_dispatch, runs the routine of the direct call, which
// reports that TraceId first and, skipped, leaves AX as the hook set it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/game/melee/melee_character_rig.h"

namespace {

// Checks a hand-written list of offsets and routines against the dispatcher in two ways. First the
// dispatcher's own keys are collected and compared with the list, so that neither holds an offset
// the other lacks. Then each routine is run twice, directly and through `dispatch_offset`, and the
// two traces and AX values must agree. A hook skips the routines at their entries, so the test
// shows which routine an offset reaches and not what that routine does. The offset travels in
// `dispatched_offset`, which has to be set before the second run.
class MeleeCharactersDispatch : public MeleeCharacterRig {};

// Kept outside the test because `run` takes a plain function without parameters, and the argument
// list it is given belongs to the routine under test. Passing the offset there would make the two
// calls differ.
uint16_t dispatched_offset = 0;

// Gives the dispatcher the same shape as a routine in the table, so both calls go through `run`
// with the same arguments and their results can be compared directly.
void dispatch_offset()
{
    melee_dispatch(dispatched_offset);
}

// A routine added to the dispatcher needs a line in this table too, and one taken out must leave
// it, or the size check fails. A wrong pairing shows up in the trace: the dispatched run reports
// the routine it really reached, the direct run the one named here.
TEST_F(MeleeCharactersDispatch, EveryRoutineUnderItsOffset)
{
    // The offset is the low half of the TraceId that the routine must report, and the same number
    // is the key the dispatcher is asked for.
    struct Entry {
        uint16_t offset;
        void (*routine)();
    } entries[] = {
        {0x0A62, melee_action_tick},
        {0x0ABA, melee_action_advance},
        {0x0B46, melee_action_hits},
        {0x0B92, melee_action_scan_vertical},
        {0x0C4C, melee_action_scan_horizontal},
        {0x0D04, melee_action_hit_test},
        {0x0DF4, melee_action_phase_2_if_1},
        {0x0E14, melee_set_destination_here},
        {0x0E64, melee_start_action_3},
        {0x0E86, melee_start_action_1},
        {0x0EA8, melee_start_action_4},
        {0x0ECA, melee_waypoint_room},
        {0x0EFC, melee_columns_adjacent},
        {0x0F28, melee_rows_adjacent},
        {0x0F54, melee_columns_between},
        {0x0FA4, melee_rows_between},
        {0x0FF4, melee_way_to_hero_clear},
        {0x1096, melee_destination_pixels},
        {0x10E2, melee_action_scan},
        {0x1132, melee_advance_destination},
        {0x11A4, melee_destination_back_passage},
        {0x1230, melee_update_character},
        {0x1392, melee_character_turn},
        {0x13B8, melee_character_falls},
        {0x1542, melee_hero_turn},
        {0x159E, melee_other_turn},
        {0x15E0, melee_room_has_character},
        {0x161C, melee_room_has_other},
        {0x1658, melee_room_occupied},
        {0x1792, melee_step_delay},
        {0x18B0, melee_set_action_timer},
        {0x18C2, melee_wound_amount},
        {0x190C, melee_is_facing_b},
        {0x1938, melee_blow_strength},
        {0x19A0, melee_reaction_choice},
        {0x19F8, melee_post_wait_count},
        {0x1A26, melee_distance_term},
        {0x1A36, melee_distance_sum},
        {0x1B80, melee_pursuer_chance_percent},
        {0x1C46, melee_turn_left},
        {0x1C56, melee_turn_right},
        {0x1C66, melee_tick_wait_count},
        {0x1CA2, melee_react_to_fall},
        {0x1CE4, melee_post_character},
        {0x1D36, melee_other_turn_to_hero},
        {0x1D9C, melee_hero_seen_in_line},
        {0x1E7C, melee_meeting_at_cell},
        {0x1FB4, melee_alert_state_is_3},
        {0x1FCC, melee_noop_d},
        {0x1FCE, melee_meeting},
        {0x23CE, melee_word_table_c},
        {0x23DE, melee_word_table_b},
        {0x23EE, melee_word_table_a},
        {0x2AE0, melee_view_passes},
        {0x2EB6, melee_spread_alert},
        {0x2F8E, melee_sees_hero_in_room_ahead},
        {0x3356, melee_room_view_mark},
        {0x3366, melee_set_room_view_mark},
        {0x3830, melee_clear_room_view_marks},
        {0x3856, melee_mark_hero_view},
        {0x38D0, melee_action_phase_byte},
        {0x38EA, melee_action_phase},
        {0x38FA, melee_waypoint_facing},
        {0x390A, melee_waypoint_cell},
        {0x391A, melee_waypoint_x},
        {0x392A, melee_waypoint_y},
        {0x393A, melee_set_action_phase},
        {0x394C, melee_set_waypoint_facing},
        {0x395E, melee_set_waypoint_cell},
        {0x3972, melee_set_waypoint_x},
        {0x3986, melee_set_waypoint_y},
        {0x399A, melee_action_phase_byte2},
        {0x3AA4, melee_freeze_everyone},
        {0x3AB2, melee_unfreeze_all},
        {0x3AD6, melee_freeze_all},
        {0x3AFA, melee_is_frozen},
        {0x3B0A, melee_freeze},
        {0x3B1A, melee_unfreeze},
        {0x3CCE, melee_raise_alarm},
        {0x3D1A, melee_raise_alarm_all},
        {0x3DAC, melee_go_upstairs},
        {0x3DE0, melee_go_downstairs},
        {0x3E14, melee_enter_floor},
        {0x3EFE, melee_take_stairs},
        {0x44A4, melee_build_start_routes},
        {0x44DA, melee_build_route_slot2},
        {0x4BDC, melee_hero_start_room},
        {0x4C12, melee_start_room_kind3},
        {0x4C70, melee_start_room_floors},
        {0x54DA, melee_line_up_with_trail},
        {0x5562, melee_sidestep},
        {0x55FC, melee_step_off_trail_line},
        {0x573E, melee_line_up_with_room_ahead},
        {0x57EA, melee_step_off_room_ahead_line},
        {0x5950, melee_step_closed},
        {0x599A, melee_step_meets_someone},
        {0x5ACA, melee_direction_closed},
        {0x5B78, melee_route_towards_hero},
        {0x68D0, melee_hero_objective_step},
        {0x6988, melee_target_engages},
        {0x6A02, melee_reset_mission_state},
        {0x6A30, melee_count_standing_others},
        {0x6A64, melee_character_standing},
        {0x6A82, melee_noticing_scan},
        {0x6AC8, melee_hero_noticed},
        {0x6AF2, melee_sight_test},
        {0x6BC2, melee_final_objective_test},
        {0x6DA6, melee_build_route_slot3},
        {0x707E, melee_drop_object},
        {0x71B4, melee_sound_mode_step},
        {0x71FC, melee_save_floor},
        {0x7238, melee_restore_floor},
        {0x727A, melee_save_character},
        {0x734A, melee_restore_character},
        {0x7496, melee_watchers_pass},
        {0x75C4, melee_distance_to_hero},
        {0x7788, melee_hero_within_8},
        {0x7816, melee_near_hero_trail},
        {0x78B4, melee_within_radius},
        {0x7942, melee_faces_hero},
        {0x796A, melee_update_view_slot},
        {0x7990, melee_choose_pose},
        {0x7A66, melee_fight_sequence_step},
        {0x7AE0, melee_fight_sequence_begin},
        {0x7B32, melee_mode_of},
        {0x7B4E, melee_start_action_by_mode},
        {0x7BD4, melee_fight_sequence_end},
        {0x7C16, melee_move_hero_to_cell},
        {0x7C38, melee_hero_trail_cell},
        {0x7C54, melee_flip_turn_side},
        {0x7C84, melee_turn_by_preference},
        {0x7CAC, melee_patrol_step},
        {0x7CE2, melee_turn_to_open_side},
        {0x7D0E, melee_turn_open_from_right},
        {0x7D6E, melee_turn_open_from_left},
        {0x7DCE, melee_middle_ahead},
        {0x7E44, melee_maybe_flip_turn_side},
        {0x7EB6, melee_cell_is_zero},
        {0x7ECE, melee_step_possible},
        {0x7F28, melee_at_map_edge},
        {0x7F78, melee_try_step},
        {0x8040, melee_wall_ahead},
        {0x81A2, melee_turn_if_open},
        {0x8250, melee_take_step},
        {0x82BE, melee_room_changed},
        {0x831A, melee_entered_room},
        {0x83AC, melee_check_route_target},
        {0x83CE, melee_way_out_direction},
        {0x83FA, melee_in_exit_room},
        {0x841E, melee_in_way_out_room},
        {0x8462, melee_facing_way_out},
        {0x849A, melee_at_route_target},
        {0x8580, melee_head_for_way_out},
        {0x85E2, melee_guarded_room_alarm},
        {0x8654, melee_step_if_clear},
        {0x869E, melee_walk_must_turn},
        {0x876E, melee_walk_step},
        {0x879E, melee_walk_advance},
        {0x8824, melee_place_character},
        {0x9FDA, melee_stick_direction},
        {0xA424, melee_pending_engage},
        {0xA440, melee_set_pending_flag},
        {0xA450, melee_engage_by_side},
        {0xA476, melee_other_engage_check},
        {0xA4D0, melee_engage},
        {0xA50E, melee_hero_engage},
        {0xA5AA, melee_clear_fight_bytes},
        {0xA5C6, melee_attack_step},
        {0xA65C, melee_sees_character},
        {0xA6FC, melee_sees_character_2},
        {0xA716, melee_sees_character_1},
        {0xA730, melee_exchange_blows},
        {0xA7CC, melee_blow_lands},
        {0xA8B2, melee_other_choose_step},
        {0xA8E2, melee_other_step_by_alert},
        {0xA970, melee_kind6_target_step},
        {0xA998, melee_kind6_target_move},
        {0xAA12, melee_set_alert_state},
        {0xAA24, melee_set_alert_state_2},
        {0xAA36, melee_calm_step},
        {0xAAAC, melee_noop_f},
        {0xAAAE, melee_take_out_fallen},
        {0xAAF6, melee_wander_in_direction},
        {0xAB12, melee_walk_unless_vetoed},
        {0xAB3C, melee_walk_direction},
        {0xABEE, melee_wander_step},
        {0xAC36, melee_wander_turn},
        {0xAC64, melee_hero_or_route_direction},
        {0xAC9A, melee_route_direction},
        {0xADD4, melee_posted_direction},
        {0xAE62, melee_hero_or_route_step},
        {0xAE80, melee_step_or_sidestep},
        {0xAF0C, melee_pursuer_near_trail},
        {0xAF30, melee_mode1_near_trail},
        {0xAF4E, melee_other_close_in},
        {0xB084, melee_hero_attackable},
        {0xB0EA, melee_mode_at_least_2},
        {0xB102, melee_mode_at_most_1},
        {0xB11A, melee_hostile_step},
        {0xB1C0, melee_other_chase},
        {0xB2AE, melee_other_engage},
        {0xB334, melee_pursuer_move},
        {0xB490, melee_approach_step},
        {0xB526, melee_back_off_or_sidestep},
        {0xB5EC, melee_posted_step},
        {0xB68A, melee_chance_test},
        {0xB742, melee_pursuer_chance},
        {0xB84C, melee_set_route_slot},
        {0xB85E, melee_route_slot_of},
        {0xB91E, melee_look_around},
        {0xB9BC, melee_look_along_corridor},
        {0xBA00, melee_noticing_pass},
        {0xBA4C, melee_alert_character},
        {0xBA90, melee_notice_hero_pass},
        {0xBB46, melee_start_alarm_delay},
        {0xBB6A, melee_alarm_delay_alarmed},
        {0xBB7E, melee_alarm_delay_calm},
        {0xBB92, melee_count_alerted},
        {0xBBF0, melee_count_alerted_on_floor},
        {0xC3C2, melee_init_route_slot},
        {0xC3EC, melee_init_route_slots},
        {0xC410, melee_publish_route_table},
        {0xC492, melee_mark_route_map_stale},
        {0xC498, melee_update_route_slot},
        {0xC4E0, melee_route_build_seed},
        {0xC5D8, melee_route_build_advance},
        {0xC722, melee_rebuild_route_slot},
        {0xC74C, melee_route_target_reached},
        {0xC776, melee_route0_distance},
        {0xD6CC, melee_change_border_colour},
    };
    // The keys come from the dispatcher itself, through its count and index functions, so they are
    // independent of the list above.
    std::vector<uint16_t> keys;
    for (size_t i = 0; i < melee_characters_dispatch_key_count(); ++i) {
        keys.push_back(melee_characters_dispatch_key(i));
    }
    // Needed besides the count in the loop, which only looks for offsets from this list. A key
    // known to the dispatcher alone would leave those counts at 1 but make this size one larger.
    // It does not stop the test, so the loop still names the offsets that are wrong.
    EXPECT_EQ(keys.size(), std::size(entries));
    // Takes the place of the hook the rig installed, so `stands` and `calls` play no part in this
    // test. Skipping at the entry also means that no routine needs characters, rooms or a map set
    // up for it.
    stand_ins.before = [](TraceId id) {
        // Ids of other segments are left to run; the offsets in the table all belong to segment
        // 1000.
        if ((id >> 16) != 0x1000) {
            return 0;
        }
        // The answer depends on the offset, so two different routines cannot give the same AX. The
        // cast drops the segment half of the id: for 0x10000A62 the low half 0x0A62 gives 0x5038.
        cpu.ax = static_cast<uint16_t>(id ^ 0x5A5A);
        // The skipped routine does not return by itself, so its return word is taken off the stack
        // here. Left there, sp would be one word too low after the call.
        pc_pop();
        return 1;
    };
    for (const Entry& e : entries) {
        // Exactly one, so a missing key gives 0 and a doubled key 2. That also catches a doubled
        // key hiding a missing one, where the sizes would still match.
        EXPECT_EQ(std::count(keys.begin(), keys.end(), e.offset), 1) << std::hex << e.offset;
        // `traced` keeps growing from call to call. Without clearing it, the first id would be
        // that of an earlier run.
        traced.clear();
        // The values 1, 2 and 3 have no meaning for the routines, which are skipped; what matters
        // is that both runs get the same ones.
        uint16_t direct = run(e.routine, {1, 2, 3});
        // A copy, because `traced` is cleared again for the dispatched run.
        std::vector<TraceId> direct_trace = traced;
        traced.clear();
        dispatched_offset = e.offset;
        uint16_t through = run(dispatch_offset, {1, 2, 3});
        // An assertion that ends the test, unlike the checks around it, because the next line
        // reads the first element and an empty trace has none.
        ASSERT_FALSE(traced.empty()) << std::hex << e.offset;
        // For offset 0x0A62 the first id has to be 0x10000A62. This ties the run to the number in
        // the table, where the comparison of the two traces only ties it to the direct call.
        EXPECT_EQ(traced[0], 0x10000000u | e.offset) << std::hex << e.offset;
        // The whole sequence counts, so a further routine reported on the way through the
        // dispatcher fails here even when the first id is right.
        EXPECT_EQ(traced, direct_trace) << std::hex << e.offset;
        EXPECT_EQ(through, direct) << std::hex << e.offset;
        // Equal results alone would not be enough: a routine that overwrote AX after being skipped
        // would do so in both runs. Comparing with the hook's own value catches that.
        EXPECT_EQ(through, static_cast<uint16_t>(e.offset ^ 0x5A5A)) << std::hex << e.offset;
    }
}

} // namespace
