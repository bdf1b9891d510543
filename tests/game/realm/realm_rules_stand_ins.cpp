// Test-only forms of the few person rules the start and the hand-over call,
// until the rules themselves are native: the attribute changes clamp to 1 to
// 128, the area copy copies, the emblem panel only reports itself.
#include "game/realm/core/realm.h"
#include "game/realm/core/realm_entry.h"

namespace {

void change(TraceId id, uint16_t field)
{
    realm_enter(id);
    RealmFrame f;
    uint16_t at = realm_person_field(f.arg(0), field);
    int v = static_cast<int16_t>(realm_ds16(at)) + static_cast<int16_t>(f.arg(1));
    v = v < 1 ? 1 : v > 128 ? 128 : v;
    realm_set_ds16(at, static_cast<uint16_t>(v));
    cpu.ax = static_cast<uint16_t>(v);
    f.leave();
    realm_return();
}

} // namespace

void realm_change_swordsmanship()
{
    change(realm_trace_id(0x1568, 0x05E8), REALM_PERSON_SWORDSMANSHIP);
}

void realm_change_generalship()
{
    change(realm_trace_id(0x1568, 0x0614), REALM_PERSON_GENERALSHIP);
}

void realm_change_land()
{
    change(realm_trace_id(0x1568, 0x0590), REALM_PERSON_LAND);
}

void realm_copy_person_area()
{
    realm_enter(realm_trace_id(0x133F, 0x2268));
    RealmFrame f;
    for (uint16_t i = 0; i < REALM_PERSON_AREA_SIZE; ++i) {
        realm_set_ds8(static_cast<uint16_t>(f.arg(1) + i), realm_ds8(static_cast<uint16_t>(f.arg(0) + i)));
    }
    f.leave();
    realm_return();
}

void realm_show_emblem_panel()
{
    realm_enter(realm_trace_id(0x1568, 0x100E));
    realm_return();
}
