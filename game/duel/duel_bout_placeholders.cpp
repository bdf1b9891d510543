// Routines of the duel's bout that are not native yet: each ends the run
// with its "recode: " line until it is built.
#include "game/duel/duel.h"
#include "machine/pc/fatal.h"

#define DUEL_NOT_NATIVE(name)                                                                                \
    void name()                                                                                              \
    {                                                                                                        \
        pc_fatal("recode: %s is not native yet\n", #name);                                                   \
    }

DUEL_NOT_NATIVE(duel_bout)
DUEL_NOT_NATIVE(duel_clamp)
DUEL_NOT_NATIVE(duel_sign)
DUEL_NOT_NATIVE(duel_random)
DUEL_NOT_NATIVE(duel_reset_ticks)
DUEL_NOT_NATIVE(duel_read_ticks)
DUEL_NOT_NATIVE(duel_draw_image)
DUEL_NOT_NATIVE(duel_draw_fighter_image)
DUEL_NOT_NATIVE(duel_draw_wound_marks)
DUEL_NOT_NATIVE(duel_joystick_position)
DUEL_NOT_NATIVE(wound_fighter)
DUEL_NOT_NATIVE(duel_clash_sound)
