// The duel program (CLASH.EXE): its native routines, one per routine of
// the DOS program. Arguments are words on the emulated stack as the
// program pushed them (the first at [BP+4] for a near routine, [BP+6] for
// a far one); results in AX.
#pragma once

#include <cstdint>

// ---- Program flow ------------------------------------------------------------
void duel_main_entry();
[[noreturn]] void duel_main();
void duel_open_archive();
void duel_seed_random();

// ---- Frame timer, keyboard hook, joystick buttons, driver table -----------
void duel_fill_driver_table();
void duel_start_frame_timer();
void duel_calibrate_frame_timer();
void duel_read_pit_counter();
void duel_stop_frame_timer();
void duel_hook_keyboard();
void duel_unhook_keyboard();
void duel_read_joystick_button();
void duel_wait_retraces();

// ---- Sound ---------------------------------------------------------------------
void duel_play_sound();
void duel_toggle_sound();

// ---- Files and pictures ----------------------------------------------------------
void duel_open_game_file();
void duel_seek_file();
void duel_find_archive_member();
void duel_load_picture();
void duel_open_picture();
void duel_set_picture_source();
void duel_close_game_file();
void duel_close_archive();
void duel_fatal_file_error(); // returns only when the override hook took the call
void duel_set_video_mode();

// ---- Scene and pages ------------------------------------------------------------
void duel_setup_scene();
// How many image records the scene set-up cuts: up to the first record of
// kind FFFFh behind record 0, at most 184. Images from this number on were
// never cut.
uint16_t duel_images_cut();
void duel_show_page();
void duel_draw_text();

// ---- Boxes and lines -------------------------------------------------------------
void duel_fill_box();
void duel_clear_spans();
void duel_fill_corners();
void duel_draw_line();
void duel_clip_line();
void duel_clip_outcode();

// ---- Game-disk prompt ------------------------------------------------------------
void find_game_disk();
void duel_find_file();
void duel_text_width();

// ---- The bout --------------------------------------------------------------------
void duel_bout();
void duel_clamp();
void duel_sign();
void duel_random();
void duel_reset_ticks();
void duel_read_ticks();

// ---- Fighter drawing ---------------------------------------------------------------
void duel_draw_image();
void duel_draw_fighter_image();
void duel_draw_wound_marks();

// ---- Player control --------------------------------------------------------------
void duel_joystick_position();

// ---- Blows, parries and wounds ----------------------------------------------------
void wound_fighter();
void duel_clash_sound();
