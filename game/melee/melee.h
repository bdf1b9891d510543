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

// ---- Not native yet (melee_pending.cpp) -----------------------------------------------------
// Building and scene.
void melee_scene_setup();
void melee_show_view_page();
void melee_random_below();
void melee_seed_random();
void melee_action_phase();
void melee_set_arrival_delay();
void melee_arrival_check();
void melee_object_taken();
void melee_count_alerted_on_floor();
// Characters, movement, noticing and fights.
void melee_update_character();
void melee_update_route_slot();
void melee_action_tick();
void melee_noticing_pass();
void melee_ending_step();
void melee_begin_ending();
void melee_update_music_mode();
void melee_settle_mission_flag();
void melee_mission_table_b();
void melee_mission_has_target();
void melee_mission_style();
void melee_building_has_floors();
void melee_objective_flag();
void melee_tagged_room_left();
void melee_count_active_others();
void melee_tick_arrival_delay();
void melee_set_display_word();
void melee_display_word();
void melee_stick_direction();
// The view, figures and rectangles, pictures and the closing screen.
void melee_redraw_view();
void melee_draw_figure();
void melee_copy_rect();
void melee_view_line_top();
void melee_view_line_bottom();
void melee_load_pictures();
void melee_end();
constexpr auto melee_show_view_page_hooked = melee_show_view_page;
constexpr auto melee_action_phase_hooked = melee_action_phase;
constexpr auto melee_mission_has_target_hooked = melee_mission_has_target;
constexpr auto melee_count_active_others_hooked = melee_count_active_others;
constexpr auto melee_set_display_word_hooked = melee_set_display_word;

// The routines above whose TraceIds no built Part gives ask this slot
// (by name) before their "recode: " line; empty in the program. Test
// stand-ins take them here.
extern int (*melee_pending_override)(const char* name);
