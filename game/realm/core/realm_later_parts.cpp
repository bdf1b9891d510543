// Routines of the strategic program that the later steps of its core
// build: until then each reports its TraceId and returns to its caller.
#include "game/realm/core/realm.h"
#include "game/realm/core/realm_entry.h"

namespace {
void report_and_return(TraceId id)
{
    realm_enter(id);
    realm_return();
}
} // namespace

void realm_tell_army_ranking()
{
    report_and_return(realm_trace_id(0x1568, 0x1172));
}
