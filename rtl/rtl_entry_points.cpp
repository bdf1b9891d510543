// The run-time's part of the entry-point table: each program's C start-up
// and the duel's picture refill.
#include "rtl/rtl_entry_points.h"

#include "machine/pc/entry_points.h"
#include "rtl/rtl_battle.h"
#include "rtl/rtl_duel.h"
#include "rtl/rtl_melee.h"
#include "rtl/rtl_title.h"

void rtl_register_entry_points()
{
    entry_points.rtl_battle_startup = rtl_battle_startup;
    entry_points.rtl_duel_startup = rtl_duel_startup;
    entry_points.rtl_melee_startup = rtl_melee_startup;
    entry_points.rtl_title_startup = rtl_title_startup;
    entry_points.duel_picture_refill = duel_picture_refill;
}
