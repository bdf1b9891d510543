// The duel program's entries in the machine's entry-point table: its main,
// which the C start-up calls.
#include "game/duel/duel_registration.h"

#include "game/duel/duel.h"
#include "machine/pc/entry_points.h"

void duel_register_entry_points()
{
    entry_points.duel_main_entry = duel_main_entry;
}
