// The melee scene's tables for BrawlBuilder with test values: the people
// table (every level `level`, every mode `mode`), the reaction terms (mode
// and level terms, the wound term, random rows 0-7 for every level), the
// floors' quota bases, the newcomers' slot floors and the placing switch.
#pragma once

#include <cstdint>

#include "tests/support/brawl_builder.h"

struct BrawlSceneTables {
    uint8_t level = 2;
    uint8_t mode = 3;
    uint8_t mode_term = 5;
    uint8_t level_term = 4;
    uint8_t wound_term = 6;
    uint8_t quota_base = 5;
    uint8_t slot_floor[2] = {0, 2};
    uint8_t placing_switch = 1;
};

void brawl_scene_tables(BrawlBuilder& brawl, const BrawlSceneTables& tables = {});

// The corridor templates of brawl_building_tables.h with the corridors'
// ends open at the templates' top and bottom, so that the two halves of a
// floor meet and every corridor room is reachable.
void brawl_meeting_corridor_templates(BrawlBuilder& brawl);

// Templates without halls whose every inner side is open: every room is
// untagged and reachable from every other.
void brawl_open_templates(BrawlBuilder& brawl);
