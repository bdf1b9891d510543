// Marking a room present on the current floor, which the floor plan, the
// floor build and revealing share; it keeps the count of rooms not yet
// present.
#include "game/melee/building/melee_building_internal.h"

// The count drops whenever the room was not present, whatever v is.
void melee_set_room_present()
{
    if (melee_enter(melee_id(0x223E))) {
        return;
    }
    MeleeFrame f;
    uint8_t k = f.arg8(0);
    if (melee_byte_call(melee_room_present, 0x2248, {k}) == 0) {
        melee_set_ds8(MELEE_UNREVEALED_COUNT, static_cast<uint8_t>(melee_ds8(MELEE_UNREVEALED_COUNT) - 1));
    }
    melee_set_ds8(melee_room_field(k, MELEE_ROOM_PRESENT), f.arg8(1));
    f.leave();
    melee_return();
}
