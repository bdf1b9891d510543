// The field battle program (WARFIELD.EXE): its native routines, one per
// routine of the DOS program. Arguments are words on the emulated stack as
// the program pushed them (the first at [BP+4] for a near routine, [BP+6]
// for a far one); results in AX.
#pragma once

#include <cstdint>

// ---- Program flow ------------------------------------------------------------
[[noreturn]] void battle_main();
void battle_for_each_unit();
void battle_run_unit_state();
[[noreturn]] void battle_shut_down();
void battle_clear_figure_list();
void battle_load_sigils_picture();
// The indirect calls by code offset of segment 1000 (the caller pushed the
// arguments and the return offset).
void battle_dispatch(uint16_t offset);

// ---- Set-up and results ----------------------------------------------------------
void battle_setup();
void battle_pick_army_layout();
void battle_side_men();
void battle_hand_over_results();
void battle_count_side_men();
void battle_side_troops_left();

// ---- Frame timer, screen and drivers -------------------------------------------------
void battle_start_frame_timer();
void battle_calibrate_frame_timer();
void battle_stop_frame_timer();
void battle_read_pit_counter();
void battle_fill_driver_table();
void battle_link_drivers();
void battle_setup_screen();
void battle_ticks();
void battle_reset_ticks();
void battle_bios_video_mode();
void battle_set_border_colour();
void battle_install_divide_handler();

// ---- Music and sound effects ------------------------------------------------------------
void battle_sound_start();
void battle_toggle_music();
void battle_pause_music();
void battle_volley_sound();
void battle_music_mood();
void battle_music_ending();

// ---- Unit frames and boxes -----------------------------------------------------------------
void battle_clamp();
void battle_point_angle();
void battle_unit_to_field();
void battle_field_to_unit();
void battle_point_in_unit();
void battle_pair_geometry();
// The unit's figures, (men + men per figure - 1) / men per figure, at most
// 8: the box tables and the figure pass hold no more.
uint16_t battle_figure_count(uint16_t unit);

// ---- Trigonometry and scenery numbers ---------------------------------------------------------
void battle_sine_lookup(); // BX in, BX out
void battle_cosine();
void battle_sine();
void battle_scaled_cosine();
void battle_scaled_sine();
void battle_vector_angle();
void battle_scenery_random();

// ---- Blitters (segment 1883) -----------------------------------------------------------
// Far: (window, x1, y1, x2, y2, colour), (window, x, y, colour) and
// (window, x, y, width, height, colour); the outcode near with BX = x,
// BP = y, AL the code.
void battle_draw_line();
void battle_clip_line();
void battle_line_outcode();
void battle_plot_pixel();
void battle_fill_rect();
void battle_clear_spans();

// ---- The rules, and a few of the presentation's routines --------------------------------------------------
void battle_melee_step();
void battle_firing_step();
void battle_strike_value();
void battle_apply_losses();
void battle_try_turn();
void battle_draw_text();
void battle_draw_formation_panel();
void battle_show_paths();
void battle_plot_path_dot();
void battle_plot_path();
void battle_check_outcome();
void battle_print();
void battle_box_outcode();
void battle_segment_meets_box();
void battle_diagonals_meet_box();
void battle_corner_in_box();
void battle_units_overlap();
void battle_find_collision();
void battle_front_contact();
void battle_find_front_enemy();
void battle_keys_reset();
void battle_key_waiting();
void battle_get_key();
void battle_read_input();
void battle_show_paused();
void battle_distance_within();
void battle_distance();
void battle_clear_pass();
void battle_occupancy_at();
void battle_terrain_at();
void battle_set_terrain();
void battle_terrain_slowdown();
void battle_off_course();
void battle_adjust_morale();
void battle_check_rout();
void battle_update_group_pace();
void battle_step_toward_target();
void battle_move_unit();
void battle_step_forward();
void battle_step_back();
void battle_turn_and_move();
void battle_next_waypoint();
void battle_state_move();
void battle_state_direct_move();
void battle_yields_to_friend();
void battle_state_wheel();
void battle_halt_unit();
void battle_remove_unit();
void battle_align_to_contact();
void battle_ray_distance();
void battle_find_enemy_in_fan();
void battle_aim_missiles();
void battle_cast_feelers();
void battle_choose_charge();
void battle_check_engagement();
void battle_formed_unit_step();
void battle_charge_step();
void battle_back_away();
void battle_march_ahead();
void battle_meet_attacker();
void battle_withdraw_army();
void battle_seek_nearest_enemy();
void battle_order_input();
void battle_move_cursor();
void battle_nearest_player_unit();
void battle_order_refused();
void battle_heading_to_point();
void battle_formation_keys();
void battle_choose_enemy_formation();
void battle_deploy_armies();
void battle_deploy_side();
void battle_place_unit();
void battle_attach_missile_record();
void battle_distribute_men();
void battle_clip_advance_path();
void battle_score_deployment();
void battle_load_unit_images();
void battle_unit_figure_pass();

// ---- Presentation and system --------------------------------------------------------------
void battle_draw_frame();
void battle_draw_cursor();
void battle_show_grids();
void battle_draw_occupancy();
void battle_new_field();
void battle_compose_field();
void battle_field_colours_a();
void battle_field_colours_b();
void battle_scenery_layer_2();
void battle_scenery_layer_3();
void battle_scenery_layer_4();
void battle_scenery_curve_pass();
void battle_scenery_curve_piece();
void battle_scenery_curve_step();
void battle_scenery_curve_terrain();
void battle_scenery_curve_random();
void battle_scenery_curve_draw();
void battle_scenery_layer_5();
void battle_scenery_cluster_a();
void battle_scenery_item_a();
void battle_scenery_item_c();
void battle_scenery_layer_6();
void battle_scenery_cluster_b();
void battle_scenery_item_b();
void battle_scenery_layer_7();
void battle_scenery_cluster_edge();
void battle_scenery_layer_1();
void battle_scenery_branch();
void battle_scenery_layer_8();
void battle_await_realm_disk();
// Far (segment 1883): (name, drive), 0 found, FFFFh not.
void battle_find_file();
void battle_text_width();
void battle_divide_error_handler();
void battle_print_hex_word();
void battle_print_hex_byte();
void battle_print_hex_digit();
void battle_print_char();
void battle_print_newline();
void battle_print_space();
void rtl_battle_divide_error_skip();
void battle_open_data_item();
void battle_create_file();
void battle_close_file();
void battle_read_file();
void battle_read_file_sized();
void battle_write_file();
void battle_load_picture();
void battle_load_picture_to_buffer();
void battle_load_picture_to_work();
void battle_load_picture_default();
void battle_load_picture_page();
void battle_decode_picture_from_memory();
void battle_picture_from_file();
void battle_picture_first_block();
void battle_file_fatal_error();
void battle_set_video_mode();
void battle_file_find_entry();
void battle_file_seek();
void battle_file_refill_buffer();   // far
void battle_memory_refill_buffer(); // far
// The far-call gate: the decoder's refills by far address.
void battle_picture_refill(uint16_t segment, uint16_t offset);
