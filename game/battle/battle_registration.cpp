// The battle program's entries in the machine's entry-point table: its
// main, which the C start-up calls, the dispatcher of its stored near
// routine pointers and the far-call gate of its far ones.
#include "game/battle/battle_registration.h"

#include "game/battle/battle.h"
#include "machine/pc/entry_points.h"

void battle_register_entry_points()
{
    entry_points.battle_main = battle_main;
    entry_points.battle_dispatch = battle_dispatch;
    entry_points.battle_picture_refill = battle_picture_refill;
}
