// Synthetic tables for the strategic program's overview screens and map:
// provinces on an 8 by 6 grid (neighbours by direction, a rectangle each),
// owner and highlight colours, the province and name-part texts, portrait
// places, the action texts of the Summary Scroll, the texts of the Status
// Scroll and the status page (each within the room its offset leaves), and
// the player's family names. Written through a RealmTableWriter after
// write_realm_tables, whose neighbour ring the grid replaces.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/realm_tables.h"

// Where the overview's own texts are laid out.
constexpr uint16_t REALM_OVERVIEW_TEXTS = 10320;

struct ProvinceRect {
    uint16_t x, y, w, h;
};
// Province p (1 to 48) at column (p - 1) mod 8 and row (p - 1) / 8.
ProvinceRect overview_province_rect(uint16_t p);
// The neighbour of p in direction d (0 up, clockwise), 0 off the grid.
uint16_t overview_neighbour(uint16_t p, int d);
// The texts the tables give: province p's two panel texts, family name j.
std::string overview_province_text(uint16_t p);
std::string overview_name_part_text(uint16_t p);

void write_overview_tables(const RealmTableWriter& w);
