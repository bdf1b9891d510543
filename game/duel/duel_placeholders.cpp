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
DUEL_NOT_NATIVE(duel_setup_scene)
DUEL_NOT_NATIVE(find_game_disk)
DUEL_NOT_NATIVE(duel_find_file)
