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

void realm_setup_stage()
{
    report_and_return(realm_trace_id(0x133F, 0x1B40));
}

void realm_turn_loop()
{
    report_and_return(realm_trace_id(0x106A, 0x0000));
}

void realm_tell_army_ranking()
{
    report_and_return(realm_trace_id(0x1568, 0x1172));
}
