// The objects that lie on the floor (the mission's object among them):
// placing one puts its record and its drawable slot on the cell.
#include "game/melee/building/melee_building_internal.h"

namespace {

constexpr uint8_t PAIRED_RECORD = 2, PAIR_SECOND = 7;

} // namespace

// Records 2 and 7 are one object in two figures: placing 2 places 7.
void melee_place_object()
{
    if (melee_enter(melee_id(0xBE2E))) {
        return;
    }
    MeleeFrame f;
    uint8_t r = f.arg8(0), floor = f.arg8(1), state = f.arg8(3);
    uint16_t cell = f.arg(2);
    auto record = static_cast<uint16_t>(MELEE_OBJECTS + 8 * r);
    melee_set_ds8(record, 1);
    melee_set_ds8(static_cast<uint16_t>(record + 1), floor);
    melee_set_ds16(static_cast<uint16_t>(record + 2), cell);
    auto slot = static_cast<uint16_t>(MELEE_OBJECT_SLOT + r);
    melee_set_ds16(static_cast<uint16_t>(MELEE_PIXEL_X + 2 * slot), static_cast<uint16_t>(4 * (cell % 77)));
    melee_set_ds16(static_cast<uint16_t>(MELEE_PIXEL_Y + 2 * slot), static_cast<uint16_t>(4 * (cell / 77)));
    melee_set_ds8(static_cast<uint16_t>(record + 4), state);
    if (r == PAIRED_RECORD) {
        melee_call(melee_place_object, 0xBEA4, {PAIR_SECOND, floor, cell, state});
    }
    f.leave();
    melee_return();
}
