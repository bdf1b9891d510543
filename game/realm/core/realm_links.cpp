// The table of the screens', events' and maps' routines the core calls.
#include "game/realm/core/realm_links.h"

#include "game/realm/core/realm_entry.h"
#include "machine/pc/fatal.h"

// Keeps the routine pointers the core calls through and a constant list giving each slot its name
// and address. A call goes straight through its slot; the list is searched only when a slot is
// empty, to name it in the fatal message.
RealmLinks realm_links{};

// Expanded from the same macro list that declares the fields of RealmLinks, so a routine added
// there gets its slot and its row together.
constinit const RealmLinkInfo realm_link_info[] = {
#define REALM_LINK_INFO(name, segment, offset) {#name, trace_id(segment, offset), &RealmLinks::name},
    REALM_LINK_ROUTINES(REALM_LINK_INFO)
#undef REALM_LINK_INFO
};
const size_t realm_link_count = sizeof realm_link_info / sizeof realm_link_info[0];

const RealmLinkInfo& realm_link_info_of(RealmLinkSlot slot)
{
    for (size_t i = 0; i < realm_link_count; ++i) {
        if (realm_link_info[i].slot == slot) {
            return realm_link_info[i];
        }
    }
    pc_fatal("recode: a routine of the strategic program that has no slot\n");
}

void realm_links_reset()
{
    realm_links = RealmLinks{};
}

uint16_t realm_link_call(RealmLinkSlot slot, uint16_t ret, std::initializer_list<uint16_t> args)
{
    RealmRoutine routine = realm_links.*slot;
    if (routine == nullptr) {
        const RealmLinkInfo& info = realm_link_info_of(slot);
        // The id holds the segment in its high 16 bits and the offset in its low 16.
        pc_fatal("recode: %s (%04X:%04X) has no routine: no part filled its link\n", info.name,
                 static_cast<unsigned>(info.id >> 16), static_cast<unsigned>(info.id & 0xFFFF));
    }
    return realm_call_far(routine, ret, args);
}
