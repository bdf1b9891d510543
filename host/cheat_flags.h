// The sixteen cheat values the appliers read, and the menu's view of them
// (the three multipliers as levels 0-3). Free of SDL.
#pragma once

#include <cstddef>
#include <cstdint>

struct CheatFlags {
    int32_t invulnerable_melee;
    int32_t invulnerable_duel;
    int32_t one_blow_kills;
    int32_t invulnerable_troops;
    int32_t never_rout;
    int32_t faster_troops; // multiplier 1, 2, 4, 8
    int32_t walk_map;      // multiplier
    int32_t no_encounters;
    int32_t walk_melee; // multiplier
    int32_t stealth;
    int32_t stop_ageing;
    int32_t max_honor;
    int32_t max_troops;
    int32_t max_land;
    int32_t max_swordsmanship;
    int32_t max_generalship;
};

// The same sixteen values, the multipliers as levels.
struct CheatMenuBlock {
    int32_t values[16];
};

struct CheatName {
    const char* name;
    int index; // the value's place in CheatFlags and CheatMenuBlock
    bool multiplier;
};

// In the order TESSARIN_CHEATS matches them.
extern const CheatName CHEAT_NAMES[16];

extern CheatFlags cheat_flags;
extern CheatMenuBlock cheat_menu_block;

int32_t* host_cheat_value(CheatFlags* flags, int index);
// Multiplier to level: above 7 gives 3, above 3 gives 2, above 1 gives 1.
int32_t host_cheat_level(int32_t multiplier);
void host_cheats_to_menu(const CheatFlags* flags, CheatMenuBlock* block);
void host_cheats_from_menu(const CheatMenuBlock* block, CheatFlags* flags);
