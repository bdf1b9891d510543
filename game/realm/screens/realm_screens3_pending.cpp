// The overview scrolls and the Strategic Map, which the next step of the
// screens builds: until then each reports its TraceId and returns.
#include "game/realm/core/realm_entry.h"
#include "game/realm/screens/realm_input.h"

void status_scroll()
{
    realm_enter(realm_trace_id(0x2209, 0x000E));
    realm_return();
}

void realm_strategic_map()
{
    realm_enter(realm_trace_id(0x2339, 0x0000));
    realm_return();
}
