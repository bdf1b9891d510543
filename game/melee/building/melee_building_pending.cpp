// The room-kind plans of the single-floor buildings, not native yet: each
// reports its TraceId and ends the run with its "recode: " line.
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

MELEE_BUILDING_NOT_NATIVE(melee_lay_out_kind2_rooms, 0xCE7C)
MELEE_BUILDING_NOT_NATIVE(melee_lay_out_kind3_rooms, 0x3434)
MELEE_BUILDING_NOT_NATIVE(melee_kind23_mark_column, 0x352A)
