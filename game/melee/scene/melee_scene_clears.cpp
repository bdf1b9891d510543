// Small routines of the scene set-up that the floor plan also calls: the
// per-floor clears and the rooms' standing route costs.
#include "game/melee/building/melee_building_internal.h"

// Resets small tables to zero before a scene or floor is used and gives each room its fall weight.
// Most of the routines stand alone; four of them share clear_bytes, which zeroes part of a byte
// table.
void melee_clear_floor_bytes_a()
{
    if (melee_enter(melee_id(0xBBD0))) {
        return;
    }
    for (uint16_t floor = 0; floor < 3; ++floor) {
        melee_set_ds8(static_cast<uint16_t>(MELEE_ALERTED_COUNT + floor), 0);
    }
    melee_return();
}

void melee_clear_floor_entry_bytes()
{
    if (melee_enter(melee_id(0x71DC))) {
        return;
    }
    for (uint16_t floor = 0; floor < 3; ++floor) {
        melee_set_ds8(static_cast<uint16_t>(MELEE_FLOOR_RETURN_FLAG + floor), 0);
    }
    melee_return();
}

// Kind 2's rooms, and kind 3's rooms of room kind 7, cost 4; the others 1.
void melee_init_room_fall_weights()
{
    if (melee_enter(melee_id(0x36EA))) {
        return;
    }
    uint8_t building = melee_ds8(MELEE_BUILDING_KIND);
    for (uint16_t k = 0; k < MELEE_ROOM_COUNT; ++k) {
        uint16_t w = 1;
        // The room kind is asked for only in building 3; building 2 is decided without the call.
        if (building == 2 || (building == 3 && melee_byte_call(melee_room_kind, 0x3708, {k}) == 7)) {
            w = 4;
        }
        melee_call(melee_set_room_fall_weight, 0x3724, {k, w});
    }
    melee_return();
}

namespace {

// Clears entries from up to, but not including, to. The offset must be each caller's own, since
// melee_enter decides by it whether the clear runs here.
void clear_bytes(uint16_t offset, uint16_t table, uint8_t from, uint8_t to)
{
    if (melee_enter(melee_id(offset))) {
        return;
    }
    for (uint8_t i = from; i < to; ++i) {
        melee_set_ds8(static_cast<uint16_t>(table + i), 0);
    }
    melee_return();
}

} // namespace

void melee_clear_control_state()
{
    clear_bytes(0x9F42, MELEE_CONTROL_STATE, 0, 2);
}

void melee_clear_item_bytes()
{
    clear_bytes(0x66F4, MELEE_ITEM, 0, MELEE_CHARACTER_COUNT);
}

void melee_clear_out_marks()
{
    clear_bytes(0x9784, MELEE_OUT_MARK, 0, MELEE_CHARACTER_COUNT);
}

void melee_clear_active_others()
{
    // Starts at 1, so the hero in entry 0 keeps his active mark.
    clear_bytes(0x4CA6, MELEE_ACTIVE, 1, MELEE_CHARACTER_COUNT);
}

void melee_clear_timers_for_scene()
{
    if (melee_enter(melee_id(0x3BFA))) {
        return;
    }
    melee_call(melee_clear_tick_timers, 0x3BFD);
    melee_return();
}
