// The battle program's entries in the machine's entry-point table: its
// main, which the C start-up calls, and the dispatcher of its stored near
// routine pointers.
#include "game/battle/battle_registration.h"

#include "game/battle/battle.h"
#include "machine/pc/entry_points.h"

void battle_register_entry_points()
{
    entry_points.battle_main = battle_main;
    entry_points.battle_dispatch = battle_dispatch;
}
