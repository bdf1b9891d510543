// The routines that belong to the persons' data itself: the copy between
// the live and the kept person area, the count of an owner's provinces and
// the random unowned neighbour of a province.
#include "game/realm/core/realm.h"
#include "game/realm/core/realm_entry.h"
#include "rtl/rtl_realm.h"

namespace {

constexpr int FREE_NEIGHBOUR_TRIES = 20;
constexpr uint16_t NEIGHBOURS_PER_PROVINCE = 8;

uint8_t province_owner(uint16_t province)
{
    return realm_ds8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + province));
}

} // namespace

void realm_copy_person_area()
{
    realm_enter(realm_trace_id(0x133F, 0x2268));
    RealmFrame f;
    uint16_t source = f.arg(0), destination = f.arg(1);
    realm_call_far(rtl_realm_memory_copy, 0x227A, {destination, source, REALM_PERSON_AREA_SIZE});
    f.leave();
    realm_return();
}

void provinces_owned()
{
    realm_enter(realm_trace_id(0x1568, 0x0BAC));
    RealmFrame f(4);
    uint16_t owner = f.arg(0);
    uint16_t count = 0;
    for (uint16_t p = 1; p <= REALM_PROVINCES; ++p) {
        if (province_owner(p) == owner) {
            ++count;
        }
    }
    cpu.ax = count;
    f.leave();
    realm_return();
}

void realm_random_free_neighbour()
{
    realm_enter(realm_trace_id(0x1568, 0x0A14));
    RealmFrame f(4);
    uint16_t province = f.arg(0);
    uint16_t result = 0xFFFF;
    for (int tries = 0; tries < FREE_NEIGHBOUR_TRIES; ++tries) {
        uint16_t r = realm_call_far(realm_random_below, 0x0A2C, {NEIGHBOURS_PER_PROVINCE});
        uint16_t row = static_cast<uint16_t>(REALM_NEIGHBOUR_TABLE + NEIGHBOURS_PER_PROVINCE * province);
        uint8_t neighbour = realm_ds8(static_cast<uint16_t>(row + r));
        // A byte above the last province names no province: the owners'
        // table would be read past its end.
        if (neighbour != 0 && neighbour <= REALM_PROVINCES && province_owner(neighbour) == PROVINCE_UNOWNED) {
            result = neighbour;
            break;
        }
    }
    cpu.ax = result;
    f.leave();
    realm_return();
}
