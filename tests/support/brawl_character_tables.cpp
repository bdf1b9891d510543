// The characters' tables.
#include "tests/support/brawl_character_tables.h"

#include "game/melee/melee_data.h"
#include "tests/support/brawl_building_tables.h"

// Fills the characters' tables in the builder's image, partly from the caller's values and partly
// from formulas, after the shared step tables. The squares fit a byte because k stops at 14 (196).
// The word tables hold A00h + k and C00h + k, so a value read back tells its table and index.
void brawl_character_tables(BrawlBuilder& brawl, const BrawlCharacterTables& tables)
{
    brawl_step_tables(brawl);
    brawl.put8(MELEE_BASE_STEP_DELAY, tables.base_step_delay);
    for (uint16_t k = 0; k < 15; ++k) {
        brawl.put8(static_cast<uint16_t>(MELEE_DISTANCE_TERMS + k), static_cast<uint8_t>(k * k));
    }
    for (uint16_t m = 0; m < 2; ++m) {
        brawl.put8(static_cast<uint16_t>(MELEE_SIGHT_RANGE + m), tables.sight_range[m]);
    }
    for (uint16_t p = 0; p < 6; ++p) {
        brawl.put8(static_cast<uint16_t>(MELEE_ACTION_PHASE_STEP + p), tables.action_phase_step[p]);
    }
    for (uint16_t k = 0; k < 12; ++k) {
        brawl.put16(static_cast<uint16_t>(MELEE_WORD_TABLE_A + 2 * k), static_cast<uint16_t>(0xA00 + k));
        brawl.put16(static_cast<uint16_t>(MELEE_WORD_TABLE_C + 2 * k), static_cast<uint16_t>(0xC00 + k));
    }
}
