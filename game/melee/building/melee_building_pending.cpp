// The shell's figure routines that the building's pictures draw with, not
// native yet: each reports its TraceId and ends the run with its "recode: "
// line.
#include "game/melee/building/melee_building_internal.h"
#include "machine/pc/fatal.h"

#define MELEE_BUILDING_NOT_NATIVE(name, offset)                                                              \
    void name()                                                                                              \
    {                                                                                                        \
        if (melee_enter(melee_id(offset))) {                                                                 \
            return;                                                                                          \
        }                                                                                                    \
        pc_fatal("recode: %s is not native yet\n", #name);                                                   \
    }

MELEE_BUILDING_NOT_NATIVE(melee_mark_character_rect, 0x8F64)
MELEE_BUILDING_NOT_NATIVE(melee_figure_base, 0x952C)
MELEE_BUILDING_NOT_NATIVE(melee_draw_room_floor, 0x95C8)
