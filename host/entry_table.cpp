// Joins the machine to the code built above it: each library registers its
// own entries, the host adds its cheat appliers.
#include "host/entry_table.h"

#include "drivers/drivers.h"
#include "game/battle/battle_registration.h"
#include "game/duel/duel_registration.h"
#include "game/melee/melee_registration.h"
#include "game/realm/realm_registration.h"
#include "game/title/title_registration.h"
#include "host/cheats.h"
#include "machine/pc/entry_points.h"
#include "rtl/rtl_entry_points.h"
#include "sound/sound_entry_points.h"

// Fills the shared entry_points table: drivers, the five game modules, the runtime and the sound
// code register first, then the host sets six cheat pointers. Four of these watch routines by
// TraceId, and two serve the strategic game's frame end and idle wait.
void host_register_entry_points()
{
    drivers_register_entry_points();
    title_register_entry_points();
    realm_register_entry_points();
    duel_register_entry_points();
    battle_register_entry_points();
    melee_register_entry_points();
    rtl_register_entry_points();
    sound_register_entry_points();
    // Set after the registrations, so these assignments win over an earlier value. A hook returns
    // 0 to let the routine run.
    entry_points.realm_cheat_override = strategic_cheat_hook;
    entry_points.duel_cheat_override = duel_cheat_hook;
    entry_points.battle_cheat_override = battle_cheat_hook;
    entry_points.melee_cheat_override = melee_cheat_hook;
    entry_points.realm_frame_cheats = host_apply_stat_cheats;
    entry_points.realm_idle_cheat = host_walk_map_cheat;
}
