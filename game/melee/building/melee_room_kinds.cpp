// The room kinds of the single-floor buildings: each room's kind selects
// its pattern, its pictures and how routes and the placing treat it.
#include "game/melee/building/melee_building_internal.h"

void melee_room_kind()
{
    if (melee_enter(melee_id(0x3334))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = melee_ds8(static_cast<uint16_t>(MELEE_ROOM_KIND + f.arg8(0)));
    f.leave();
    melee_return();
}
