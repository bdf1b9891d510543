// The cheat values and their two forms.
#include "host/cheat_flags.h"

// Keeps the current cheat settings and converts them between the appliers' form, where three
// entries are multipliers, and the menu's, where those three are levels. Both conversions walk the
// same sixteen indices, so an entry has one place in either form.
CheatFlags cheat_flags;
CheatMenuBlock cheat_menu_block;

const CheatName CHEAT_NAMES[16] = {
    {"invulnerable_melee", 0, false},  {"invulnerable_duel", 1, false},
    {"one_blow_kills", 2, false},      {"no_encounters", 7, false},
    {"invulnerable_troops", 3, false}, {"never_rout", 4, false},
    {"faster_troops", 5, true},        {"walk_map", 6, true},
    {"walk_melee", 8, true},           {"stealth", 9, false},
    {"stop_ageing", 10, false},        {"max_honor", 11, false},
    {"max_troops", 12, false},         {"max_land", 13, false},
    {"max_swordsmanship", 14, false},  {"max_generalship", 15, false},
};

// Reads the struct as an array, so the field order of CheatFlags is the numbering; index must be 0
// to 15.
int32_t* host_cheat_value(CheatFlags* flags, int index)
{
    return &reinterpret_cast<int32_t*>(flags)[index];
}

int32_t host_cheat_level(int32_t multiplier)
{
    if (multiplier > 7)
        return 3;
    if (multiplier > 3)
        return 2;
    if (multiplier > 1)
        return 1;
    return 0;
}

namespace {

bool is_multiplier(int index)
{
    return index == 5 || index == 6 || index == 8;
}

} // namespace

void host_cheats_to_menu(const CheatFlags* flags, CheatMenuBlock* block)
{
    const auto* values = reinterpret_cast<const int32_t*>(flags);
    for (int i = 0; i < 16; ++i)
        block->values[i] = is_multiplier(i) ? host_cheat_level(values[i]) : values[i];
}

void host_cheats_from_menu(const CheatMenuBlock* block, CheatFlags* flags)
{
    for (int i = 0; i < 16; ++i) {
        int32_t value = block->values[i];
        // Level 3 becomes 1 << 3 = 8; a level outside 0 to 3 becomes 1, which speeds nothing up.
        if (is_multiplier(i))
            value = (value >= 0 && value <= 3) ? (1 << value) : 1;
        *host_cheat_value(flags, i) = value;
    }
}
