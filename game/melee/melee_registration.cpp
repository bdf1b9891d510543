// The melee program's entries in the machine's entry-point table: its main,
// which the C start-up calls through its hooked entry, its dispatcher and
// the far-call gate of the picture decoder's refills.
#include "game/melee/melee_registration.h"

#include "game/melee/melee.h"
#include "machine/pc/entry_points.h"

void melee_register_entry_points()
{
    entry_points.melee_main = melee_main;
    entry_points.melee_dispatch = melee_dispatch;
    entry_points.melee_picture_refill = melee_picture_refill;
}
