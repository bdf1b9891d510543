// Routines of the melee program that are not native yet: the building and
// scene, the characters, and the view, pictures and closing screen. Each
// reports its TraceId and ends the run with its "recode: " line until it
// is built.
#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "machine/pc/fatal.h"

#define MELEE_NOT_NATIVE(name, offset)                                                                       \
    void name()                                                                                              \
    {                                                                                                        \
        if (melee_enter(melee_id(offset))) {                                                                 \
            return;                                                                                          \
        }                                                                                                    \
        pc_fatal("recode: %s is not native yet\n", #name);                                                   \
    }

// Characters, movement, noticing and fights.
MELEE_NOT_NATIVE(melee_reset_mission_state, 0x6A02)
MELEE_NOT_NATIVE(melee_change_border_colour, 0xD6CC)
MELEE_NOT_NATIVE(melee_other_turn, 0x159E)
MELEE_NOT_NATIVE(melee_raise_alarm_all, 0x3D1A)
MELEE_NOT_NATIVE(melee_notice_hero_pass, 0xBA90)
MELEE_NOT_NATIVE(melee_guarded_room_alarm, 0x85E2)
MELEE_NOT_NATIVE(melee_at_route_target, 0x849A)
MELEE_NOT_NATIVE(melee_same_tag_as_remembered_room, 0x82E0)
MELEE_NOT_NATIVE(melee_facing_way_out, 0x8462)
