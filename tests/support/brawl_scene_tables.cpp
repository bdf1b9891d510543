// The scene's tables.
#include "tests/support/brawl_scene_tables.h"

#include "game/melee/melee_data.h"
#include "tests/support/brawl_building_tables.h"

// Writes the melee's tables and floor templates byte by byte through the builder's put8. The scene
// tables take their values from the struct, except the random terms, which follow their column.
// Both template functions write top passages of the same templates, so the later call wins where
// they overlap. The corridor one builds on templates laid down first, while the open one sets its
// cells outright.
void brawl_scene_tables(BrawlBuilder& brawl, const BrawlSceneTables& tables)
{
    for (uint16_t c = 0; c < 64; ++c) {
        brawl.put8(static_cast<uint16_t>(MELEE_PEOPLE_TABLE + c), tables.level);
        // Blocks of 64 bytes lie one behind the other: entry 5 has its level at +5 and its mode at
        // +69, +133 and +197.
        for (uint16_t block = 1; block < 4; ++block) {
            brawl.put8(static_cast<uint16_t>(MELEE_PEOPLE_TABLE + 64 * block + c), tables.mode);
        }
    }
    for (uint16_t m = 0; m < 5; ++m) {
        brawl.put8(static_cast<uint16_t>(MELEE_MODE_DELAY_TERMS + m), tables.mode_term);
    }
    for (uint16_t level = 0; level < 4; ++level) {
        brawl.put8(static_cast<uint16_t>(MELEE_LEVEL_DELAY_TERMS + level), tables.level_term);
    }
    for (uint16_t level = 0; level < 8; ++level) {
        for (uint16_t c = 0; c < 8; ++c) {
            // Rows are 8 bytes long, so level 3, column 5 is byte 29 and holds 5.
            brawl.put8(static_cast<uint16_t>(MELEE_RANDOM_DELAY_TERMS + 8 * level + c),
                       static_cast<uint8_t>(c));
        }
    }
    brawl.put8(MELEE_WOUND_DELAY_TERM, tables.wound_term);
    for (uint16_t level = 0; level < 8; ++level) {
        brawl.put8(static_cast<uint16_t>(MELEE_FLOOR_QUOTA_BASE + level), tables.quota_base);
    }
    brawl.put8(MELEE_SLOT_FLOOR_BY_SPEED, tables.slot_floor[0]);
    brawl.put8(MELEE_SLOT_FLOOR_BY_SPEED + 1, tables.slot_floor[1]);
    brawl.put8(MELEE_PLACING_SWITCH, tables.placing_switch);
}

void brawl_meeting_corridor_templates(BrawlBuilder& brawl)
{
    // Must come first: the loop below changes only four top passages per template, at cells 3, 7,
    // 87 and 91.
    brawl_corridor_templates(brawl);
    for (uint16_t t = 0; t < MELEE_FLOOR_TEMPLATE_COUNT; ++t) {
        for (uint16_t i : {0, 7}) {
            for (uint16_t j : {3, 7}) {
                brawl.put8(static_cast<uint16_t>(MELEE_TEMPLATE_TOP_PASSAGES + MELEE_FLOOR_TEMPLATE_SIZE * t +
                                                 12 * i + j),
                           PASSAGE_OPEN);
            }
        }
    }
}

void brawl_open_templates(BrawlBuilder& brawl)
{
    for (uint16_t t = 0; t < MELEE_FLOOR_TEMPLATE_COUNT; ++t) {
        for (uint16_t i = 0; i < 8; ++i) {
            for (uint16_t j = 0; j < 12; ++j) {
                auto at = static_cast<uint16_t>(MELEE_FLOOR_TEMPLATE_SIZE * t + 12 * i + j);
                brawl.put8(static_cast<uint16_t>(MELEE_TEMPLATE_TAGS + at), 0);
                // Column 11's left side is the right edge of column 10, so it is walled like
                // column 0's.
                brawl.put8(static_cast<uint16_t>(MELEE_TEMPLATE_LEFT_PASSAGES + at),
                           j == 0 || j == 11 ? PASSAGE_WALL : PASSAGE_OPEN);
                brawl.put8(static_cast<uint16_t>(MELEE_TEMPLATE_TOP_PASSAGES + at),
                           i == 0 ? PASSAGE_WALL : PASSAGE_OPEN);
            }
        }
    }
}
