// The melee characters' tables for BrawlBuilder with test values: the step
// tables (brawl_step_tables), distance_terms k * k, sight_range 3 and 5, a
// base step delay, the action phases' steps and the three word tables.
#pragma once

#include <cstdint>

#include "tests/support/brawl_builder.h"

struct BrawlCharacterTables {
    uint8_t base_step_delay = 10;
    uint8_t sight_range[2] = {3, 5};
    uint8_t action_phase_step[6] = {0, 2, 0, 1, 3, 0};
};

// The stick's table (7 0 1 / 6 8 2 / 5 4 3) is the builder's own default.
void brawl_character_tables(BrawlBuilder& brawl, const BrawlCharacterTables& tables = {});
