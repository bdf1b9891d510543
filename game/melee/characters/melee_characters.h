// The characters' routines: movement on the grid, state, actions and
// timers, sight, noticing and the alarm. Each is a routine of segment 1000
// that reports its own TraceId; a `_hooked` name is the same routine.
#pragma once

#include <cstddef>
#include <cstdint>

// Movement on the grid.
void melee_place_character();
void melee_room_changed();
void melee_move_hero_to_cell();
void melee_hero_trail_cell();
void melee_cell_is_zero();
void melee_middle_ahead();
void melee_turn_right();
void melee_turn_left();
void melee_turn_by_preference();
// Melee_blow_strength keeps just the lowest bit of the answer: when it is clear, strength is 0 and
// melee_wound_amount draws over all 8 columns.
void melee_is_facing_b();
void melee_faces_hero();
void melee_wander_in_direction();
void melee_columns_adjacent();
void melee_rows_adjacent();
void melee_rows_between();
void melee_columns_between();
void melee_room_has_character();
void melee_room_has_other();
void melee_wander_step();
// An alias is a constant pointer to the function declared above it, so either name reaches one
// body and a change to it affects callers of both.
constexpr auto melee_turn_right_hooked = melee_turn_right;
constexpr auto melee_turn_left_hooked = melee_turn_left;

// State, actions and timers.
void melee_is_frozen();
void melee_freeze();
void melee_unfreeze();
void melee_freeze_all();
void melee_unfreeze_all();
void melee_freeze_everyone();
void melee_mode_of();
void melee_mode_at_least_2();
void melee_mode_at_most_1();
void melee_alert_state_is_3();
void melee_set_pending_flag();
void melee_clear_fight_bytes();
void melee_mark_route_map_stale();
void melee_word_table_a();
void melee_word_table_b();
void melee_word_table_c();
void melee_stick_direction();
void melee_action_phase();
// Takes the character, then the phase. An action in flight is set to 2 when it ends and back to 0
// by a later tick.
void melee_set_action_phase();
void melee_action_phase_2_if_1();
void melee_action_phase_byte();
void melee_action_phase_byte2();
void melee_waypoint_cell();
void melee_set_waypoint_cell();
void melee_waypoint_x();
void melee_set_waypoint_x();
void melee_waypoint_y();
void melee_set_waypoint_y();
void melee_waypoint_facing();
void melee_set_waypoint_facing();
// The action code calls this right after it writes a new waypoint cell, on a hit as well as on a
// plain advance; keep that order.
void melee_destination_pixels();
void melee_waypoint_room();
void melee_set_destination_here();
void melee_start_action_1();
void melee_start_action_3();
void melee_start_action_4();
void melee_start_action_by_mode();
// For an action in flight a nonzero answer means it goes no further: melee_action_advance then
// sets phase 2 and leaves the waypoint cell alone.
void melee_advance_destination();
void melee_destination_back_passage();
void melee_action_scan();
void melee_step_delay();
void melee_set_action_timer();
void melee_tick_wait_count();
void melee_alarm_delay_alarmed();
void melee_alarm_delay_calm();
void melee_start_alarm_delay();
void melee_noop_d();
void melee_noop_f();
constexpr auto melee_freeze_hooked = melee_freeze;
constexpr auto melee_unfreeze_hooked = melee_unfreeze;
constexpr auto melee_freeze_all_hooked = melee_freeze_all;
constexpr auto melee_stick_direction_hooked = melee_stick_direction;
constexpr auto melee_action_phase_hooked = melee_action_phase;
constexpr auto melee_set_action_phase_hooked = melee_set_action_phase;
constexpr auto melee_destination_pixels_hooked = melee_destination_pixels;
constexpr auto melee_waypoint_room_hooked = melee_waypoint_room;
constexpr auto melee_set_destination_here_hooked = melee_set_destination_here;
constexpr auto melee_start_action_by_mode_hooked = melee_start_action_by_mode;
constexpr auto melee_advance_destination_hooked = melee_advance_destination;

// Sight, noticing and the alarm.
void melee_distance_term();
void melee_distance_sum();
void melee_distance_to_hero();
void melee_hero_within_8();
void melee_within_radius();
void melee_near_hero_trail();
void melee_pursuer_near_trail();
void melee_sight_test();
void melee_hero_noticed();
void melee_sees_character();
void melee_sees_character_2();
void melee_sees_character_1();
void melee_sees_hero_in_room_ahead();
void melee_hero_seen_in_line();
void melee_way_to_hero_clear();
void melee_hero_attackable();
void melee_set_alert_state();
void melee_set_alert_state_2();
void melee_alert_character();
void melee_noticing_scan();
void melee_noticing_pass();
void melee_count_alerted();
void melee_count_alerted_on_floor();
void melee_watchers_pass();
constexpr auto melee_set_alert_state_hooked = melee_set_alert_state;
constexpr auto melee_set_alert_state_hooked2 = melee_set_alert_state_2;

// The per-character update, the fight sequence and the pose.
void melee_update_character();
void melee_character_turn();
void melee_fight_sequence_step();
void melee_fight_sequence_begin();
void melee_fight_sequence_end();
void melee_update_view_slot();
void melee_choose_pose();
constexpr auto melee_update_view_slot_hooked = melee_update_view_slot;

// The hero's turn, the stairs and the change of floor.
void melee_hero_turn();
void melee_take_stairs();
void melee_go_upstairs();
void melee_go_downstairs();
void melee_enter_floor();
void melee_save_floor();
void melee_save_character();
void melee_restore_floor();
void melee_restore_character();
constexpr auto melee_leave_floor = melee_save_floor;

// Walking from cell to cell, walking on, wandering and doors.
void melee_take_step();
void melee_walk_step();
void melee_walk_advance();
void melee_step_possible();
void melee_room_occupied();
void melee_entered_room();
void melee_check_route_target();
void melee_patrol_step();
void melee_walk_unless_vetoed();
void melee_walk_direction();
void melee_try_step();
void melee_wall_ahead();
void melee_at_map_edge();
constexpr auto melee_take_step_hooked = melee_take_step;
constexpr auto melee_room_occupied_hooked = melee_room_occupied;
constexpr auto melee_entered_room_hooked = melee_entered_room;
constexpr auto melee_patrol_step_hooked = melee_patrol_step;
constexpr auto melee_walk_direction_hooked = melee_walk_direction;

// Steering, meetings and open directions.
void melee_step_if_clear();
void melee_sidestep();
void melee_line_up_with_trail();
void melee_step_off_trail_line();
void melee_line_up_with_room_ahead();
void melee_step_off_room_ahead_line();
void melee_wander_turn();
void melee_turn_if_open();
void melee_step_meets_someone();
void melee_meeting_at_cell();
void melee_meeting();
void melee_direction_closed();
void melee_step_closed();
void melee_turn_open_from_right();
void melee_turn_open_from_left();
void melee_turn_to_open_side();
void melee_walk_must_turn();
void melee_flip_turn_side();
void melee_maybe_flip_turn_side();
constexpr auto melee_meeting_at_cell_hooked = melee_meeting_at_cell;
constexpr auto melee_turn_open_from_right_hooked = melee_turn_open_from_right;
constexpr auto melee_turn_open_from_left_hooked = melee_turn_open_from_left;
constexpr auto melee_maybe_flip_turn_side_hooked = melee_maybe_flip_turn_side;

// Routes between rooms, the hero's view and his start room.
void melee_route_slot_of();
void melee_set_route_slot();
void melee_route_target_reached();
void melee_route0_distance();
void melee_init_route_slot();
void melee_init_route_slots();
void melee_publish_route_table();
void melee_route_build_seed();
void melee_route_build_advance();
void melee_update_route_slot();
// Takes the slot, then the room to lead to. The alarm code passes slot 0 with the room of a fall
// or of the hero.
void melee_rebuild_route_slot();
void melee_build_route_slot2();
void melee_build_route_slot3();
void melee_build_start_routes();
void melee_start_room_floors();
void melee_start_room_kind3();
void melee_hero_start_room();
void melee_room_view_mark();
void melee_set_room_view_mark();
void melee_clear_room_view_marks();
void melee_view_passes();
void melee_mark_hero_view();
void melee_route_towards_hero();
constexpr auto melee_hero_start_room_hooked = melee_hero_start_room;
// The scene set-up builds a floor's routes through it.
constexpr auto melee_set_up_floor_routes = melee_build_start_routes;
constexpr auto melee_start_room_floors_hooked = melee_start_room_floors;

// Blows, engaging, falls, actions in flight and the mission's deed.
void melee_blow_strength();
// Arguments are the one hit, then the striker. The victim's strength s is capped at 7 so that the
// bound 8 - s stays above zero: s = 3 draws from columns 0 to 4, s = 7 from column 0 alone.
void melee_wound_amount();
// The hurt timer starts only if the total, new wounds included, is below 2. For a kind 6 target at
// 2 or more, everyone is frozen first and the victim released afterwards; the order matters.
void melee_blow_lands();
// The one attacked comes first, the striker second. The striker's mode is recorded before the
// parry test, so a parried blow leaves it too. A parry also needs the victim's fight state to be
// nonzero.
void melee_exchange_blows();
void melee_engage();
void melee_hero_engage();
void melee_other_engage_check();
void melee_engage_by_side();
void melee_post_wait_count();
void melee_reaction_choice();
void melee_react_to_fall();
// Not a pure test: a hit deals the blow and moves the waypoint to the victim's distance. The
// chance is 80 + 20 * (level - 2 * across), so level 1 at one cell aside gives 60 and draws 0 to
// 59 hit.
void melee_action_hit_test();
// Rows count as the distance along the flight and columns as the distance across: a character 3
// rows and 1 column away is tested with along 3, across 1.
void melee_action_scan_vertical();
void melee_action_scan_horizontal();
// Facings 0 and 4 scan vertically, 2 and 6 horizontally; another facing answers 0 without a scan.
void melee_action_hits();
// Hits are tested before the move, over the cells about to be crossed. After a hit the passage is
// not checked; with neither hit nor obstacle the waypoint moves by the phase's speed in cells.
void melee_action_advance();
void melee_drop_object();
void melee_target_engages();
void melee_character_standing();
void melee_count_standing_others();
// The others' turn, pursuit and the chance to engage, following a route
// and the way out, noticing the hero, the alarm and looking around.
void melee_other_turn();
void melee_other_choose_step();
void melee_other_step_by_alert();
void melee_kind6_target_step();
void melee_kind6_target_move();
void melee_other_turn_to_hero();
void melee_hero_or_route_step();
void melee_calm_step();
void melee_posted_step();
void melee_hostile_step();
void melee_other_engage();
void melee_other_close_in();
void melee_other_chase();
void melee_pursuer_move();
void melee_approach_step();
void melee_back_off_or_sidestep();
void melee_step_or_sidestep();
void melee_pursuer_chance();
void melee_chance_test();
void melee_pursuer_chance_percent();
void melee_mode1_near_trail();
void melee_route_direction();
void melee_hero_or_route_direction();
void melee_posted_direction();
void melee_in_exit_room();
void melee_way_out_direction();
void melee_in_way_out_room();
void melee_facing_way_out();
void melee_head_for_way_out();
void melee_at_route_target();
// Before the alarm, noticing turns just that character hostile; the alarm follows once its delay
// is 0 and it becomes a pursuer. A witness that does not notice the hero raises it when its own
// delay is 0.
void melee_notice_hero_pass();
// Repeated calls still matter: the loop turns active characters hostile that are calm now, even if
// the alarm was raised earlier.
void melee_raise_alarm_all();
// The flag must be set before the objective check, because in mission kind 1 without the deed the
// alarm's object is placed only if the flag is already up.
void melee_raise_alarm();
// Only the low four bits count, so 20 becomes 4; the stored colour and the one passed on are the
// same.
void melee_change_border_colour();
// The alarm flag takes the answer of melee_mission_has_target. If that is nonzero the mission
// starts with the alarm up, and melee_raise_alarm then gives no sound or flash.
void melee_reset_mission_state();
// For a marked character that has noticed the hero, distance 14 hides it and below 9 shows it;
// from 9 to 13 mode and view state stay as they were.
void melee_look_around();
// The starting room is not examined here; melee_look_around does that first. Each passage is
// tested from the last room reached, so a closed one ends the look.
void melee_look_along_corridor();
// Floors are bytes and cells words, so fall 3 is read at offsets 3 and 6. Marking the witness
// makes later falls skip it, which limits it to one new route.
void melee_spread_alert();
// The two sounds have separate conditions: the hero needs a room objective, anyone else a mission
// with a target. A room outside the list does nothing.
void melee_guarded_room_alarm();
constexpr auto melee_route_direction_hooked = melee_route_direction;
constexpr auto melee_pursuer_chance_hooked = melee_pursuer_chance;
constexpr auto melee_raise_alarm_all_hooked = melee_raise_alarm_all;

// What these call of the fights, falls, routes, noticing, objectives and
// the scene, built in files of their own.
void melee_character_falls();
void melee_take_out_fallen();
void melee_hero_fire_check();
void melee_hero_reaches_object_check();
void melee_hero_reaches_target_check();
void melee_hero_objective_step();
void melee_pending_engage();
// Later matches overwrite earlier ones: if the hero sees 2 and 5, 5 is chosen. The mission's
// character is ruled out after the choice, so choosing it means no blow, even with another in
// reach.
void melee_attack_step();
void melee_set_action_delay();
void melee_check_objective();
void melee_row_column_from_cell();
void melee_clear_active_others();
void melee_reveal_view_from_room();
void melee_place_others();
void melee_reveal_room();
void melee_post_character();
void melee_character_leaves();
void melee_open_door();
// Opening a door and moving into a room are one routine here, so a change to melee_open_door
// changes both.
constexpr auto melee_move_into_room = melee_open_door;
constexpr auto melee_set_action_delay_hooked = melee_set_action_delay;
constexpr auto melee_character_falls_hooked = melee_character_falls;

// The third table the dispatcher consults: true when it holds the offset
// (the routine has then run).
bool melee_characters_dispatch(uint16_t offset);
size_t melee_characters_dispatch_key_count();
uint16_t melee_characters_dispatch_key(size_t index);
