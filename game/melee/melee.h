// The melee program (BRAWL.EXE): its native routines, one per routine of
// the DOS program. Arguments are words on the emulated stack as the
// program pushed them (the first at [BP+4] for a near routine, [BP+6] for
// a far one); results in AX. Each routine reports its TraceId on entry and
// returns at once when the override hook takes the call, so a routine and
// its hooked form are one function; the second segment's timer, keyboard
// and driver routines are tested at their call sites instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/melee/characters/melee_characters.h"

// ---- Entry and start-up ----------------------------------------------------------
[[noreturn]] void melee_main(); // entered through mod_melee_main_entry
void melee_reset_state();
void melee_start();
void melee_read_handover();
void melee_clear_page();
void melee_clear_screen();
void melee_print_fixed_text();
void melee_print_repeat();
constexpr auto melee_reset_state_hooked = melee_reset_state;
constexpr auto melee_start_hooked = melee_start;
constexpr auto melee_read_handover_hooked = melee_read_handover;

// ---- Main loop and per-frame steps -------------------------------------------------
void melee_main_loop();
void melee_update_characters();
void melee_routes_step();
void melee_actions_step();
void melee_redraw_step();
void melee_wait_step();
void melee_tick_timers();
void melee_clear_tick_timers();
void melee_arrivals_step();
void melee_keyboard_commands();
void melee_pause();
constexpr auto melee_main_loop_hooked = melee_main_loop;
constexpr auto melee_clear_tick_timers_hooked = melee_clear_tick_timers;

// ---- Hand-over results and building seeds ------------------------------------------
void melee_clear_handover_results();
void melee_write_results();
void melee_bool_word();
void melee_finish_results();
void melee_stored_seed();
void melee_store_handover_slot();
void melee_seed_is_new();
void melee_new_seed();
void melee_floor_count();
void melee_record_withdrawal();
void melee_fill_seed_ring();
void melee_next_ring_seed();
void melee_objective_room_flag();
void melee_sound_mode_5();
void melee_sound_mode_0();
void melee_closing_sound_mode();
void melee_start_music();
void melee_pick_up_mission_object();
void melee_set_object6_flag();
void melee_settle_results();
void melee_pursuit_remains();
constexpr auto melee_stored_seed_hooked = melee_stored_seed;
constexpr auto melee_new_seed_hooked = melee_new_seed;
constexpr auto melee_fill_seed_ring_hooked = melee_fill_seed_ring;
constexpr auto melee_next_ring_seed_hooked = melee_next_ring_seed;

// ---- Graphics-driver loading ----------------------------------------------------------
void melee_load_driver();
void melee_load_overlay();      // far, 1FE7:0492
void melee_fill_driver_table(); // far, 1FE7:058B

// ---- Dispatcher ---------------------------------------------------------------------------
void melee_dispatch(uint16_t offset);
void melee_noop_h();
// The table's keys in order, for its tests.
size_t melee_dispatch_key_count();
uint16_t melee_dispatch_key(size_t index);

// ---- Timer, keyboard hand-over, speed calibration ----------------------------------------
void melee_calibrate_speed();
void melee_install_handlers();
void melee_remove_handlers();
void melee_timer_hook();            // far, 1FE7:0216
void melee_program_timer();         // far, 1FE7:0254
void melee_measure_frame();         // near, 1FE7:0372
void melee_read_timer_at_retrace(); // near, 1FE7:0407
void melee_hook_keyboard();         // far, 1FE7:0088
void melee_unhook_keyboard();       // far, 1FE7:00E0

// ---- Controls and sound ------------------------------------------------------------------
void melee_read_fire_buttons();
void melee_read_stick_input();
void melee_play_sound();
void melee_play_step_sound();
void melee_set_sound_mode();
void melee_sound_mode_4();
void melee_cycle_sound_setting();
constexpr auto melee_read_stick_input_hooked = melee_read_stick_input;
constexpr auto melee_set_sound_mode_hooked = melee_set_sound_mode;
constexpr auto melee_cycle_sound_setting_hooked = melee_cycle_sound_setting;

// ---- Screen modes, colours, display start -------------------------------------------------
void melee_set_text_mode();
void melee_set_border_colour();
void melee_set_cga_palette_0();
void melee_set_cga_palette_1();
void melee_set_view_start();
void melee_set_display_start();         // second entry 0776h
void melee_set_display_start_for_row(); // second entry 078Eh
void melee_view_top_extra();
void melee_view_top_for_y();
void melee_scroll_view_to_hero();
constexpr auto melee_set_border_colour_hooked = melee_set_border_colour;
constexpr auto melee_view_top_for_y_hooked = melee_view_top_for_y;

// ---- Building and scene ---------------------------------------------------------------------
void melee_scene_setup();
void melee_random_below();
void melee_seed_random();
void melee_action_phase();
void melee_set_arrival_delay();
void melee_arrival_check();
void melee_count_alerted_on_floor();
// Characters, movement, noticing and fights.
void melee_update_character();
void melee_action_tick();
void melee_noticing_pass();
void melee_ending_step();
void melee_begin_ending();
// Main-loop step 6 and the end's objective test are the characters' own.
void melee_sound_mode_step();
void melee_final_objective_test();
constexpr auto melee_update_music_mode = melee_sound_mode_step;
constexpr auto melee_settle_mission_flag = melee_final_objective_test;
void melee_mission_table_b();
void melee_mission_has_target();
void melee_mission_style();
void melee_building_has_floors();
void melee_objective_flag();
void melee_tagged_room_left();
void melee_count_active_others();
void melee_tick_arrival_delay();
void melee_stick_direction();
// The view, figures and rectangles, pictures and the closing screen.
void melee_redraw_view();
void melee_draw_figure();
void melee_copy_rect();
void melee_view_line_top();
void melee_view_line_bottom();
void melee_load_pictures();
void melee_end();
constexpr auto melee_mission_has_target_hooked = melee_mission_has_target;
constexpr auto melee_count_active_others_hooked = melee_count_active_others;

// ---- The drawing module of segment 1FE7: far (window, x1, y1, x2, y2,
// colour), (window, x, y, colour), (window, x, y, width, height, colour);
// the outcode near with BX = x, BP = y. The text width (window, text) and
// the box on a page (page, x, y, width, height, colour) are near.
void melee_draw_line();
void melee_clip_line();
void melee_line_outcode();
void melee_plot_pixel();
void melee_fill_rect();
void melee_clear_spans();
void melee_text_width();
constexpr auto melee_text_width_hooked = melee_text_width;
void melee_fill_page_rect();
// The prompt's search (far): (name, drive), 0 found, FFFFh not.
void melee_find_file();

// ---- Files and pictures: (name, mode), (name), (handle), (name, buffer),
// (name, offset, segment), (name, offset, segment, count), (text), (mode);
// pictures (page, name), (name, page), (name), (segment, page).
void melee_open_data_item();
void melee_create_file();
void melee_close_file();
void melee_read_file();
void melee_read_file_far();
void melee_write_file();
void melee_fatal_error(); // returns only when the override takes it
void melee_set_video_mode();
void melee_open_archive();
void melee_close_archive();
void melee_file_find_entry();
void melee_file_seek();
void melee_picture_from_file();
void melee_picture_first_block();
void melee_decode_picture_from_memory();
void melee_file_refill_buffer();   // far
void melee_memory_refill_buffer(); // far
void melee_load_picture();
void melee_load_picture_by_name();
void melee_load_picture_page();
void melee_load_picture_to_work();
// The far-call gate: the decoder's refills by far address.
void melee_picture_refill(uint16_t segment, uint16_t offset);
// The start-up pictures and the image table: sets (page), images (page, x,
// y, width, height).
void melee_load_picture_sets();
void melee_load_picture_set_a();
void melee_load_picture_set_b();
void melee_load_picture_set_c();
void melee_load_picture_set_d();
void melee_define_image();

// ---- The view: rectangle copies, figures, slots' rectangles and points
// (page, x, y, width, height, page, x, y / page, figure, x, y / slot ...).
void melee_copy_rect_unclipped();
void melee_copy_view_band();
void melee_draw_picture();
void melee_draw_figure_clipped();
void melee_draw_picture_clipped();
void melee_draw_room_floor();
void melee_mark_character_rect();
void melee_plot_view_point();
// The characters' and missiles' figures.
void melee_draw_actors();
void melee_draw_characters();
void melee_draw_character();
void melee_character_figure();
void melee_figure_base_by_mode();
void melee_character_frame();
void melee_figure_base();
void melee_draw_missiles();
void melee_draw_missile_by_facing();
void melee_draw_missile_point();
void melee_draw_missile();
void melee_draw_blinking_point();
void melee_plot_lit_point();
void melee_character_is_gone();
// The redraw's erase and show steps.
void melee_erase_characters();
void melee_erase_character();
void melee_erase_objects();
void melee_erase_object();
void melee_show_objects();
void melee_show_object();
void melee_show_characters();
void melee_copy_slot_rect();
void melee_copy_slot_prev_rect();
void melee_copy_slot_both_rects();
// The characters' services the view uses.
void melee_deactivate_gone_character();
void melee_waypoint_room();
void melee_waypoint_x();
void melee_waypoint_y();
void melee_waypoint_facing();

// ---- Building and scene: random numbers, mission tables, the room grid and
// records, passages, the building map, the floor plan, floors and stairs, the
// mission's rooms (game/melee/building/, game/melee/scene/, and the room
// setters of game/melee/characters/). melee_random_below, melee_seed_random,
// melee_mission_table_b, melee_mission_has_target, melee_mission_style and
// melee_building_has_floors, declared above, are among them.
// Random numbers.
void melee_chance_percent();
void melee_seed_random_with();
void melee_byte_to_word();
constexpr auto melee_random_below_hooked = melee_random_below;
// Mission kinds and tables.
void melee_style_table_a();
void melee_style_table_b();
void melee_mission_table_c();
void melee_mission_table_d();
void melee_mission_table_e();
void melee_mission_target_alerted();
void melee_kind6_target_test();
void melee_kind6_target_test_b();
void melee_is_kind12_target();
void melee_is_mission_character();
void melee_special_character_test();
void melee_noop_b();
void melee_noop_c();
constexpr auto melee_kind6_target_test_b_hooked = melee_kind6_target_test_b;
constexpr auto melee_special_character_test_hooked = melee_special_character_test;
// Room grid and room records.
void melee_init_room_index_tables();
void melee_room_at();
void melee_room_row();
void melee_room_column();
void melee_room_of_cell();
void melee_room_of_character();
void melee_room_centre_cell();
void melee_room_on_border();
void melee_room_border_side();
void melee_floor_entry_room();
void melee_floor_entry_cell();
void melee_room_in_top_floor_list();
void melee_at_stairs_up();
void melee_at_stairs_down();
void melee_in_stairs_up_room();
void melee_in_stairs_down_room();
void melee_room_present();
void melee_room_tag();
void melee_rooms_same_tag();
void melee_room_tag_changed();
void melee_room_stairs();
void melee_room_mark();
void melee_clear_room_mark();
void melee_room_counter();
void melee_increment_room_counter();
void melee_room_fall_weight();
void melee_set_room_fall_weight();
void melee_add_room_fall_weight();
void melee_room_route_weight();
void melee_set_room_route_weight();
void melee_add_room_route_weight();
void melee_reset_row_list();
constexpr auto melee_room_present_hooked = melee_room_present;
constexpr auto melee_room_tag_hooked = melee_room_tag;
// Passages and doors.
void melee_neighbour_room();
void melee_passage_kind();
void melee_passage_open();
void melee_passage_closed();
void melee_count_doors();
void melee_count_closed_sides();
void melee_door_toward();
void melee_door_ahead();
void melee_passage_from_character();
void melee_room_has_marked_tag();
void melee_room_exit_open();
void melee_way_blocked();
constexpr auto melee_count_doors_hooked = melee_count_doors;
// Building map.
void melee_map_cell_index();
void melee_map_square_origin();
void melee_map_get_cell();
void melee_map_set_cell();
void melee_map_bad_cell();
void melee_map_open_cell();
void melee_map_wall_cell();
void melee_map_wall_at();
void melee_map_put_border();
void melee_map_clear();
void melee_map_open_room();
void melee_map_put_post();
void melee_map_put_room_posts();
void melee_map_put_posts();
void melee_map_wall_line();
void melee_map_wall_side();
void melee_map_open_passage();
void melee_map_wall_top();
void melee_map_wall_bottom();
void melee_map_wall_left();
void melee_map_wall_right();
void melee_map_open_passage_top();
void melee_map_open_passage_bottom();
void melee_map_open_passage_left();
void melee_map_open_passage_right();
// Floor plan: templates and passages.
void melee_plan_floor();
void melee_clear_floor_plan();
void melee_random_floor_template();
void melee_plan_half_floor();
void melee_set_passage_kind();
void melee_clear_room_counter();
void melee_mark_floor_rooms();
void melee_mark_room();
void melee_set_random_room_mark();
void melee_new_floor_map();
void melee_set_border_passages();
void melee_wall_room_sides();
void melee_noop_e();
void melee_is_stairs_room();
constexpr auto melee_plan_floor_hooked = melee_plan_floor;
constexpr auto melee_clear_floor_plan_hooked = melee_clear_floor_plan;
constexpr auto melee_plan_half_floor_hooked = melee_plan_half_floor;
constexpr auto melee_set_passage_kind_hooked = melee_set_passage_kind;
constexpr auto melee_clear_room_counter_hooked = melee_clear_room_counter;
constexpr auto melee_mark_floor_rooms_hooked = melee_mark_floor_rooms;
constexpr auto melee_set_border_passages_hooked = melee_set_border_passages;
constexpr auto melee_wall_room_sides_hooked = melee_wall_room_sides;
// Floors and stairs.
void melee_plan_building();
void melee_plan_building_with_floors();
void melee_plan_floors();
void melee_reset_stairs_rooms();
void melee_place_up_stairs();
void melee_place_down_stairs();
void melee_up_stairs_room_fits();
void melee_down_stairs_room_fits();
void melee_make_up_stairs_room();
void melee_make_down_stairs_room();
void melee_room_along_direction();
void melee_list_top_floor_rooms();
constexpr auto melee_plan_building_with_floors_hooked = melee_plan_building_with_floors;
constexpr auto melee_plan_floors_hooked = melee_plan_floors;
constexpr auto melee_reset_stairs_rooms_hooked = melee_reset_stairs_rooms;
constexpr auto melee_place_up_stairs_hooked = melee_place_up_stairs;
constexpr auto melee_place_down_stairs_hooked = melee_place_down_stairs;
constexpr auto melee_make_up_stairs_room_hooked = melee_make_up_stairs_room;
constexpr auto melee_make_down_stairs_room_hooked = melee_make_down_stairs_room;
constexpr auto melee_room_along_direction_hooked = melee_room_along_direction;
constexpr auto melee_list_top_floor_rooms_hooked = melee_list_top_floor_rooms;
// Room kinds and scene rooms of building kind 2, mission kind 23's column.
void melee_lay_out_kind2_rooms();
void melee_kind23_mark_column();
void melee_set_room_kind();
void melee_room_kind_is_348();
void melee_room_kind_is_plain();
void melee_room_is_special();
void melee_room_neighbour_test();
void melee_room_in_grid();
void melee_other_room_kind8();
void melee_other_room_kind8_or_4();
void melee_scan_room_block();
void melee_fill_room_kinds_8();
void melee_pick_kind2_entry_room();
void melee_clear_scene_rooms();
void melee_maybe_place_scene_rooms();
void melee_place_scene_rooms();
void melee_place_halls();
void melee_try_hall();
void melee_place_kind6_room();
void melee_mark_inner_rooms();
void melee_mark_scene_room_neighbours();
void melee_any_alert_passed();
constexpr auto melee_lay_out_kind2_rooms_hooked = melee_lay_out_kind2_rooms;
constexpr auto melee_kind23_mark_column_hooked = melee_kind23_mark_column;
// Room kind growth of building kind 3.
void melee_lay_out_kind3_rooms();
void melee_clear_back_route_table();
void melee_fill_room_kinds_7();
void melee_pick_upper_seed_room();
void melee_pick_lower_seed_room();
void melee_grow_room_kinds_step();
void melee_direction_bit();
void melee_choose_grown_kind();
void melee_random_grown_kind();
void melee_random_kind_choice();
constexpr auto melee_lay_out_kind3_rooms_hooked = melee_lay_out_kind3_rooms;
// Room construction.
void melee_build_room();
void melee_build_walled_room();
void melee_build_hall_room();
void melee_build_hall_room_at();
void melee_build_pattern_room();
void melee_build_pattern_room_at();
void melee_draw_room_figure();
void melee_is_figure_424_441();
void melee_draw_hall_figure();
void melee_draw_corridor_figure();
void melee_draw_fallen_near_room();
void melee_room_is_or_adjoins();
// Floor build and view page.
void melee_build_floor();
void melee_build_floor_rooms();
void melee_draw_room_ornament();
void melee_view_to_hero();
void melee_show_view_page();
constexpr auto melee_show_view_page_hooked = melee_show_view_page;
// Room pictures.
void melee_room_floor_picture();
void melee_wall_picture();
void melee_draw_room_side();
void melee_draw_room_side_at();
void melee_redraw_room_side();
void melee_draw_room_posts();
void melee_draw_room_mark();
void melee_draw_door();
void melee_redraw_walls_near_character();
void melee_redraw_walls_near_characters();
void melee_redraw_walls_near_cell();
constexpr auto melee_room_floor_picture_hooked = melee_room_floor_picture;
constexpr auto melee_wall_picture_hooked = melee_wall_picture;
constexpr auto melee_draw_room_side_hooked = melee_draw_room_side;
constexpr auto melee_draw_room_side_at_hooked = melee_draw_room_side_at;
constexpr auto melee_draw_room_posts_hooked = melee_draw_room_posts;
constexpr auto melee_draw_room_mark_hooked = melee_draw_room_mark;
constexpr auto melee_redraw_walls_near_character_hooked = melee_redraw_walls_near_character;
constexpr auto melee_redraw_walls_near_characters_hooked = melee_redraw_walls_near_characters;
constexpr auto melee_redraw_walls_near_cell_hooked = melee_redraw_walls_near_cell;
// Objects and the fallen.
void melee_reset_objects();
void melee_object_active();
void melee_object_floor();
void melee_object_cell();
void melee_object_state();
void melee_set_object_state();
void melee_deactivate_object();
void melee_object_taken();
void melee_draw_object();
void melee_draw_object_if_shown();
void melee_draw_objects();
void melee_draw_fallen();
constexpr auto melee_reset_objects_hooked = melee_reset_objects;
constexpr auto melee_deactivate_object_hooked = melee_deactivate_object;
constexpr auto melee_object_taken_hooked = melee_object_taken;
constexpr auto melee_draw_object_hooked = melee_draw_object;
constexpr auto melee_draw_object_if_shown_hooked = melee_draw_object_if_shown;
constexpr auto melee_draw_objects_hooked = melee_draw_objects;
constexpr auto melee_draw_fallen_hooked = melee_draw_fallen;
// View membership and redraw rectangles.
void melee_character_in_view();
void melee_character_fully_in_view();
void melee_character_in_present_room();
void melee_character_shown();
void melee_noticer_in_view();
void melee_copy_pending_rect();
void melee_copy_pending_rect_to();
void melee_copy_rect_in_place();
void melee_copy_drawable_rects();
void melee_redraw_pause();
void melee_redraw_due();
void melee_set_ending_stage_2();
void melee_set_display_word();
void melee_display_word();
void melee_is_active_hostile();
void melee_count_active_hostile();
void melee_floor_slot();
void melee_sum_below();
void melee_sum_grade();
constexpr auto melee_noticer_in_view_hooked = melee_noticer_in_view;
constexpr auto melee_copy_pending_rect_hooked = melee_copy_pending_rect;
constexpr auto melee_copy_pending_rect_to_hooked = melee_copy_pending_rect_to;
constexpr auto melee_copy_rect_in_place_hooked = melee_copy_rect_in_place;
constexpr auto melee_copy_drawable_rects_hooked = melee_copy_drawable_rects;
constexpr auto melee_set_display_word_hooked = melee_set_display_word;
constexpr auto melee_count_active_hostile_hooked = melee_count_active_hostile;
// What the building uses of the characters' code: directions, the small
// arithmetic, the route tables' words and the alarm's effect on the mission.
void melee_opposite_direction();
void melee_larger();
void melee_smaller();
void melee_abs_difference();
void melee_direction_between();
void melee_is_facing();
void melee_hero_faces();
void melee_noop_a();
void melee_route_distance_in_table();
void melee_set_route_distance_in_table();
void melee_alarm_objective_check();
void melee_alarm_objective_effect();
constexpr auto melee_route_distance_in_table_hooked = melee_route_distance_in_table;
constexpr auto melee_set_route_distance_in_table_hooked = melee_set_route_distance_in_table;
constexpr auto melee_figure_base_hooked = melee_figure_base;
// The mission's rooms and the stairs-hall marks.
void melee_place_mission_object();
void melee_room_fits_mission();
void melee_place_objective_room();
void melee_room_fits_objective();
void melee_mark_rooms();
void melee_room_mark_test();
constexpr auto melee_place_mission_object_hooked = melee_place_mission_object;
constexpr auto melee_place_objective_room_hooked = melee_place_objective_room;
constexpr auto melee_mark_rooms_hooked = melee_mark_rooms;
// What the plan calls of the floor build, the room kinds, the objects and
// the scene set-up.
void melee_set_room_present();
void melee_room_kind();
void melee_place_object();
void melee_clear_floor_bytes_a();
void melee_clear_floor_entry_bytes();
void melee_init_room_fall_weights();
constexpr auto melee_init_room_fall_weights_hooked = melee_init_room_fall_weights;
// The room setters and the objective-hall test of the characters' code.
void melee_set_room_tag();
void melee_set_room_stairs();
void melee_in_marked_tag_room();
constexpr auto melee_set_room_tag_hooked = melee_set_room_tag;

// Scene set-up, placing, the characters' start state, arrivals, revealing
// rooms, objectives and the ending (game/melee/scene/).
void melee_build_scene();
void melee_clear_control_state();
void melee_clear_item_bytes();
void melee_clear_out_marks();
void melee_clear_timers_for_scene();
void melee_init_alarm_flag();
void melee_floor_quota();
void melee_copy_full_view();
void melee_place_hero();
void melee_hero_target_room();
void melee_pick_free_room();
void melee_put_in_untagged_room();
void melee_place_one_other();
void melee_pick_target_room();
void melee_pick_guard_room();
void melee_put_in_unseen_room();
void melee_pick_doorless_room();
void melee_choose_doorless_room();
void melee_furnish_room_kind8();
void melee_place_in_room();
void melee_pick_level();
void melee_pick_mode();
void melee_init_character_flag();
void melee_reset_character_timers();
void melee_set_alarm_delay();
void melee_action_delay();
void melee_mode_delay();
void melee_place_character_in_room();
void melee_set_alert_by_alarm();
void melee_try_place_in_room();
void melee_place_guard();
void melee_bring_in_character();
void melee_bring_in_at_border();
void melee_pick_border_room();
void melee_bring_in_at_room();
void melee_look_into_room();
void melee_look_along();
void melee_clear_objective_flag();
void melee_set_objective_flag();
void melee_objective_test();
void melee_cells_near();
void melee_check_fight_over();
void melee_out_mark();
void melee_ending_countdown();
void melee_noop_g();
constexpr auto melee_build_scene_hooked = melee_build_scene;
constexpr auto melee_floor_quota_hooked = melee_floor_quota;
constexpr auto melee_place_hero_hooked = melee_place_hero;
constexpr auto melee_put_in_untagged_room_hooked = melee_put_in_untagged_room;
constexpr auto melee_place_one_other_hooked = melee_place_one_other;
constexpr auto melee_pick_target_room_hooked = melee_pick_target_room;
constexpr auto melee_pick_guard_room_hooked = melee_pick_guard_room;
constexpr auto melee_pick_doorless_room_hooked = melee_pick_doorless_room;
constexpr auto melee_place_in_room_hooked = melee_place_in_room;
constexpr auto melee_set_alarm_delay_hooked = melee_set_alarm_delay;
constexpr auto melee_action_delay_hooked = melee_action_delay;
constexpr auto melee_mode_delay_hooked = melee_mode_delay;
constexpr auto melee_try_place_in_room_hooked = melee_try_place_in_room;
constexpr auto melee_bring_in_character_hooked = melee_bring_in_character;
constexpr auto melee_bring_in_at_border_hooked = melee_bring_in_at_border;
constexpr auto melee_look_into_room_hooked = melee_look_into_room;
constexpr auto melee_look_along_hooked = melee_look_along;
constexpr auto melee_check_objective_hooked = melee_check_objective;
constexpr auto melee_check_fight_over_hooked = melee_check_fight_over;
constexpr auto melee_deactivate_gone_character_hooked = melee_deactivate_gone_character;

// The second table the dispatcher consults: true when it holds the offset
// (the routine has then run).
bool melee_building_dispatch(uint16_t offset);
size_t melee_building_dispatch_key_count();
uint16_t melee_building_dispatch_key(size_t index);
