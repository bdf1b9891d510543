// Routines of the strategic program that the next step of its core builds
// (the ageing, the season events, new rivals, the clans' campaigns, the
// succession, the final screens and two branches of the dispatcher): until
// then each reports its TraceId and returns to its caller.
#include "game/realm/core/realm.h"
#include "game/realm/core/realm_entry.h"

namespace {

void report_and_return(TraceId id)
{
    realm_enter(id);
    realm_return();
}

} // namespace

void yearly_ageing()
{
    report_and_return(realm_trace_id(0x1568, 0x013E));
}

void season_event()
{
    report_and_return(realm_trace_id(0x23F7, 0x0000));
}

void realm_raise_new_rivals()
{
    report_and_return(realm_trace_id(0x133F, 0x0EBA));
}

void clan_turn()
{
    report_and_return(realm_trace_id(0x1B28, 0x0EF6));
}

void realm_succession()
{
    report_and_return(realm_trace_id(0x24E2, 0x0004));
}

void realm_install_successor()
{
    report_and_return(realm_trace_id(0x24E2, 0x0720));
}

void final_screens()
{
    realm_enter(realm_trace_id(0x2567, 0x0000));
    RealmFrame f;
    pc_push(cpu.cs);
    pc_push(0x0010);
    realm_end_of_game();
}

// Branches of event_dispatch: they report the dispatcher's TraceId again.
void realm_battle_against_all(uint16_t, uint16_t)
{
    realm_enter(realm_trace_id(0x1B28, 0x0000));
}

void realm_melee_against_person(uint16_t, uint16_t)
{
    realm_enter(realm_trace_id(0x1B28, 0x0000));
}
