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
void melee_destination_pixels();
void melee_waypoint_room();
void melee_set_destination_here();
void melee_start_action_1();
void melee_start_action_3();
void melee_start_action_4();
void melee_start_action_by_mode();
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

// The third table the dispatcher consults: true when it holds the offset
// (the routine has then run).
bool melee_characters_dispatch(uint16_t offset);
size_t melee_characters_dispatch_key_count();
uint16_t melee_characters_dispatch_key(size_t index);
