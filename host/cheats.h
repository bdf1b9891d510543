// The cheats' appliers: they watch the game's routines through the modules'
// override hooks and write the game's data at fixed offsets of the modules'
// data segments, as the flags of cheat_flags.h say.
#pragma once

#include <cstdint>

#include "host/cheat_flags.h"
#include "machine/pc/hooks.h"

// Applier state (and the flags) to their start values.
void host_cheats_reset();

// The strategic game's frame-end applier (the attribute cheats).
void host_apply_stat_cheats();
// The strategic game's idle wait: 1 when it cut the wait short.
int host_walk_map_cheat();

// The override hooks of the strategic, duel, battle and melee modules.
int strategic_cheat_hook(TraceId id);
int duel_cheat_hook(TraceId id);
int battle_cheat_hook(TraceId id);
int melee_cheat_hook(TraceId id);
