// The route tables' words: eight tables of 154 room distances, which the
// route builders fill and the growth of building kind 3 borrows.
#include "game/melee/building/melee_building_internal.h"

namespace {

uint16_t distance_place(uint8_t table, uint8_t room)
{
    return static_cast<uint16_t>(MELEE_ROUTE_TABLES + MELEE_ROUTE_TABLE_SIZE * table + 2 * room);
}

} // namespace

void melee_route_distance_in_table()
{
    if (melee_enter(melee_id(0xC43E))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = melee_ds16(distance_place(f.arg8(0), f.arg8(1)));
    f.leave();
    melee_return();
}

void melee_set_route_distance_in_table()
{
    if (melee_enter(melee_id(0xC45C))) {
        return;
    }
    MeleeFrame f;
    melee_set_ds16(distance_place(f.arg8(0), f.arg8(1)), f.arg(2));
    f.leave();
    melee_return();
}
