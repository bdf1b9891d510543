// The sixteen cheats: their flags, the menu's view of them, and the appliers
// that watch the game's routines through the modules' override hooks and
// write the game's data at fixed offsets of the modules' data segments.
#pragma once

#include <cstdint>

#include "machine/hooks.h"

// The values the appliers read; the order is the menu's and TESSARIN_CHEATS's.
// A switch is on when not 0; a multiplier of 1 or less is off.
struct CheatFlags {
    int32_t invulnerable_melee;
    int32_t invulnerable_duel;
    int32_t one_blow_kills;
    int32_t invulnerable_troops;
    int32_t never_rout;
    int32_t faster_troops;
    int32_t walk_map;
    int32_t no_encounters;
    int32_t walk_melee;
    int32_t stealth;
    int32_t stop_ageing;
    int32_t max_honor;
    int32_t max_troops;
    int32_t max_land;
    int32_t max_swordsmanship;
    int32_t max_generalship;
};

constexpr int CHEAT_COUNT = 16;

// The same sixteen values as the menu shows them: the multipliers as levels
// 0-3 (1x, 2x, 4x, 8x).
struct CheatMenuBlock {
    int32_t values[CHEAT_COUNT];
};

extern CheatFlags cheat_flags;
extern const char* const CHEAT_NAMES[CHEAT_COUNT];

// Flags and applier state to their start values.
void host_cheats_reset();

int32_t* host_cheat_slot(CheatFlags* flags, int index);
bool host_cheat_is_multiplier(int index);

// TESSARIN_CHEATS: names or name=number separated by blanks and commas.
// Unknown entries are reported on standard error and skipped.
void host_cheats_parse_list(CheatFlags* flags, const char* text);

// Between the flags and the menu's levels.
void host_cheats_to_menu(const CheatFlags* flags, CheatMenuBlock* block);
void host_cheats_from_menu(const CheatMenuBlock* block, CheatFlags* flags);

// The strategic game's frame-end applier (the attribute cheats).
void host_apply_stat_cheats();
// The strategic game's idle wait: 1 when it cut the wait short.
int host_walk_map_cheat();

// The override hooks of the strategic, duel, battle and melee modules.
int strategic_cheat_hook(TraceId id);
int duel_cheat_hook(TraceId id);
int battle_cheat_hook(TraceId id);
int melee_cheat_hook(TraceId id);
