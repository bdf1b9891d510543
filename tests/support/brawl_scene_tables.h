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
