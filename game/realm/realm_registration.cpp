// The strategic program's entries in the machine's entry-point table: its
// main and its far-call gate. The screens, events and maps register their routines into the
// core's table of links from their own folders.
#include "game/realm/realm_registration.h"

#include "game/realm/core/realm.h"
#include "game/realm/events/realm_events.h"
#include "game/realm/maps/maps.h"
#include "game/realm/screens/realm_screens.h"
#include "machine/pc/entry_points.h"

namespace {

// Every start of the program, the first and each resume after a fight,
// begins with the native state of its screens at rest.
void realm_start_run()
{
    realm_fields_reset();
    realm_main();
}

} // namespace

void realm_register_entry_points()
{
    entry_points.realm_main = realm_start_run;
    realm_screens_register_links();
    realm_events_register_links();
    realm_maps_register_links();
    entry_points.realm_far_call = realm_far_call;
}
