// The room setters the building code calls and the test whether a
// character stands in the objective's hall; always on the current floor.
#include "game/melee/building/melee_building_internal.h"

void melee_set_room_tag()
{
    if (melee_enter(melee_id(0x2298))) {
        return;
    }
    MeleeFrame f;
    melee_set_ds8(melee_room_field(f.arg8(0), MELEE_ROOM_TAG), f.arg8(1));
    f.leave();
    melee_return();
}

void melee_set_room_stairs()
{
    if (melee_enter(melee_id(0x2388))) {
        return;
    }
    MeleeFrame f;
    melee_set_ds8(melee_room_field(f.arg8(0), MELEE_ROOM_STAIRS), f.arg8(1));
    f.leave();
    melee_return();
}

void melee_in_marked_tag_room()
{
    if (melee_enter(melee_id(0x5460))) {
        return;
    }
    MeleeFrame f;
    uint8_t room = melee_ds8(static_cast<uint16_t>(MELEE_ROOM + f.arg8(0)));
    cpu.ax = melee_call(melee_room_has_marked_tag, 0x5472, {room});
    f.leave();
    melee_return();
}
