// Routines of the duel program that are not native yet: each ends the run
// with its "recode: " line until it is built.
#include "game/duel/duel.h"
#include "machine/pc/fatal.h"

#define DUEL_NOT_NATIVE(name)                                                                                \
    void name()                                                                                              \
    {                                                                                                        \
        pc_fatal("recode: %s is not native yet\n", #name);                                                   \
    }

DUEL_NOT_NATIVE(duel_main)
DUEL_NOT_NATIVE(duel_open_archive)
DUEL_NOT_NATIVE(duel_seed_random)
DUEL_NOT_NATIVE(duel_fill_driver_table)
DUEL_NOT_NATIVE(duel_start_frame_timer)
DUEL_NOT_NATIVE(duel_calibrate_frame_timer)
DUEL_NOT_NATIVE(duel_read_pit_counter)
DUEL_NOT_NATIVE(duel_stop_frame_timer)
DUEL_NOT_NATIVE(duel_hook_keyboard)
DUEL_NOT_NATIVE(duel_unhook_keyboard)
DUEL_NOT_NATIVE(duel_read_joystick_button)
DUEL_NOT_NATIVE(duel_wait_retraces)
DUEL_NOT_NATIVE(duel_play_sound)
DUEL_NOT_NATIVE(duel_toggle_sound)
DUEL_NOT_NATIVE(duel_open_game_file)
DUEL_NOT_NATIVE(duel_seek_file)
DUEL_NOT_NATIVE(duel_find_archive_member)
DUEL_NOT_NATIVE(duel_load_picture)
DUEL_NOT_NATIVE(duel_open_picture)
DUEL_NOT_NATIVE(duel_set_picture_source)
DUEL_NOT_NATIVE(duel_close_game_file)
DUEL_NOT_NATIVE(duel_close_archive)
DUEL_NOT_NATIVE(duel_fatal_file_error)
DUEL_NOT_NATIVE(duel_set_video_mode)
DUEL_NOT_NATIVE(duel_setup_scene)
DUEL_NOT_NATIVE(duel_show_page)
DUEL_NOT_NATIVE(duel_draw_text)
DUEL_NOT_NATIVE(duel_fill_box)
DUEL_NOT_NATIVE(duel_clear_spans)
DUEL_NOT_NATIVE(duel_fill_corners)
DUEL_NOT_NATIVE(duel_draw_line)
DUEL_NOT_NATIVE(duel_clip_line)
DUEL_NOT_NATIVE(duel_clip_outcode)
DUEL_NOT_NATIVE(find_game_disk)
DUEL_NOT_NATIVE(duel_find_file)
DUEL_NOT_NATIVE(duel_text_width)
