// The title and new-game program (OVERTURE.EXE): its native routines, one
// per routine of the DOS program. Arguments are words on the emulated
// stack as the program pushed them (the first at [BP+4] for a near routine,
// [BP+6] for a far one); results in AX or DX:AX.
#pragma once

#include <cstdint>

// ---- Main flow and system set-up ----------------------------------------
void title_main();
void title_fill_driver_table();
void title_start_video();
void title_bios_ticks();
void title_setup_back_page();
[[noreturn]] void title_sound_device_failure();
void title_install_break_handler();
void title_read_vector();
void title_restore_break_handler();
void title_install_timer();
void title_measure_frame();
void title_retrace_timer_count();
void title_restore_timer();

// ---- Files and pictures --------------------------------------------------
[[noreturn]] void title_file_fatal_error();
void title_set_video_mode();
void title_open_data_item();
void title_file_find_entry();
void title_close_file();
void title_open_archive();
void title_close_archive();
void title_file_seek();
void title_picture_from_file();
// The far-call gate of the picture decoder's refill routine.
void title_picture_refill(uint16_t segment, uint16_t offset);
void title_file_refill_buffer();
void title_load_picture();
void title_load_picture_to_page();
void title_load_picture_to_work();
// The caller names the bytes its block holds; a larger block ends the run.
void title_load_picture_to_buffer(uint32_t capacity);

// ---- Lines, filled boxes and text ----------------------------------------
// The driver's information words that entry 14 reads: pages shown by
// flipping, and x coordinates doubled.
constexpr uint16_t TITLE_GFX_INFO_FLIPS_PAGES = 0;
constexpr uint16_t TITLE_GFX_INFO_DOUBLED_X = 6;
void title_draw_line();
void title_clip_line();
void title_line_outcode();
void title_fill_rect();
void title_clear_spans();
void title_text_width();
void title_draw_text();
void title_draw_text_centred();

// ---- Sequence ------------------------------------------------------------
void title_sequence();
void title_wait_or_abort();
void title_wait_ticks();
void title_random();

// ---- Image sheets and display steps --------------------------------------
void title_prepare_images();
void title_show_window();
void title_dissolve_window();
void title_wait_retraces();

// ---- Text page -----------------------------------------------------------
void title_text_page();

// ---- Input polling, quitting and memory ----------------------------------
void title_flush_keys();
void title_wait_button_release();
void title_poll_input();
void title_leave_graphics();
[[noreturn]] void title_quit();
void title_check_break();
void title_alloc_or_exit();
void title_dos_alloc();
void title_dos_print();

// ---- Panels, regions and message box -------------------------------------
void title_draw_image_column();
void title_fill_region();
void title_show_region();
void title_paint_region();
void title_region_panel();
void title_message_box();
void title_calibrate_joystick();
void title_insert_char();

// ---- Menus ---------------------------------------------------------------
void title_menu();
void title_move_marker();
void title_wait_answer();

// ---- New game or restore, and the table of ended lives -------------------
void title_start_menu();
void title_show_end_table();
// The value is a long (low word first), so that 10v + 950 of every v fits.
void title_format_number();

// ---- Name entry ----------------------------------------------------------
void title_name_screen();
void title_line_edit();
void title_delete_char();
void title_far_string_copy();

// ---- Home province selection ---------------------------------------------
void title_draw_region_map();
void title_pick_region();
// The kept length of the region data forgotten: a run starts with none loaded.
void title_region_reset();

// ---- Difficulty and attribute bonus --------------------------------------
void title_difficulty_menu();
void title_attribute_bonus_menu();
