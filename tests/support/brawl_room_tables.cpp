// The single-floor buildings' tables for the tests.
#include "tests/support/brawl_room_tables.h"

#include <string>

#include "game/melee/melee_data.h"
#include "machine/pc/memory.h"

// Writes the single-floor buildings' tables into a builder's image before a run, and reads the
// building's map back from the emulated memory afterwards. Patterns are 7 by 7 bytes stored row by
// row, so hall pattern 2, row 3, column 4 lies 98 + 21 + 4 = 123 bytes in. Their bytes come from a
// callback asked once for each cell, for which brawl_walled_pattern_byte has the right signature.
void brawl_hall_patterns(BrawlBuilder& brawl, const BrawlPatternByte& byte,
                         const std::array<uint8_t, 9>& index)
{
    for (int p = 0; p < 9; ++p) {
        for (int r = 0; r < 7; ++r) {
            for (int c = 0; c < 7; ++c) {
                brawl.put8(static_cast<uint16_t>(MELEE_HALL_PATTERNS + 49 * p + 7 * r + c), byte(p, r, c));
            }
        }
        brawl.put8(static_cast<uint16_t>(MELEE_HALL_PATTERN_INDEX + p), index[static_cast<size_t>(p)]);
    }
}

void brawl_room_patterns(BrawlBuilder& brawl, const BrawlPatternByte& byte)
{
    // Kinds count from 1 but the table starts with kind 1's pattern, hence k - 1 in the offset.
    for (int k = 1; k <= 15; ++k) {
        for (int r = 0; r < 7; ++r) {
            for (int c = 0; c < 7; ++c) {
                brawl.put8(static_cast<uint16_t>(MELEE_ROOM_PATTERNS + 49 * (k - 1) + 7 * r + c),
                           byte(k, r, c));
            }
        }
    }
}

// With number 5, cell (1, 3) is 255 as bit 1 is set, (3, 5) is 0 as bit 2 is not, and (3, 3) is
// 38. Rows are tested before columns, and the corners of the wall lines stay 0 for any number. The
// other cells reach at most 81 for numbers up to 15, so they never look like an opening.
uint8_t brawl_walled_pattern_byte(int number, int r, int c)
{
    bool middle_r = r >= 2 && r <= 4, middle_c = c >= 2 && c <= 4;
    if (r == 1 || r == 5) {
        int bit = r == 1 ? 1 : 4;
        return middle_c && (number & bit) != 0 ? 255 : 0;
    }
    if (c == 1 || c == 5) {
        int bit = c == 5 ? 2 : 8;
        return middle_r && (number & bit) != 0 ? 255 : 0;
    }
    return static_cast<uint8_t>(10 * r + c + number);
}

void brawl_kind_exit_masks(BrawlBuilder& brawl, const std::array<uint16_t, 14>& masks)
{
    for (size_t k = 0; k < masks.size(); ++k) {
        brawl.put16(static_cast<uint16_t>(MELEE_KIND_EXIT_MASK + 2 * k), masks[k]);
    }
}

void brawl_grown_kinds(BrawlBuilder& brawl, const std::array<uint16_t, 28>& kinds)
{
    for (size_t i = 0; i < kinds.size(); ++i) {
        brawl.put16(static_cast<uint16_t>(MELEE_GROWN_KIND_TABLE + 2 * i), kinds[i]);
    }
}

void brawl_building_figures(BrawlBuilder& brawl)
{
    // The tests run upwards, so each range starts just after the previous bound: 376 gives 212 + 1
    // = 213, and 390 takes across[2], 257.
    auto image_of = [](uint16_t n) -> uint16_t {
        if (n <= 374) {
            return static_cast<uint16_t>(113 + n - 373);
        }
        if (n <= 383) {
            return static_cast<uint16_t>(212 + n - 375);
        }
        if (n <= 387) {
            return static_cast<uint16_t>(260 + n - 384);
        }
        if (n <= 394) {
            const uint16_t across[7] = {255, 256, 257, 258, 259, 264, 255};
            return across[n - 388];
        }
        if (n <= 396) {
            return static_cast<uint16_t>(195 + n - 395);
        }
        if (n <= 409) {
            return static_cast<uint16_t>(100 + n - 397);
        }
        if (n <= 441) {
            return static_cast<uint16_t>(265 + n - 410);
        }
        return static_cast<uint16_t>(240 + n - 442);
    };
    for (uint16_t n = 373; n <= 451; ++n) {
        brawl.put16(static_cast<uint16_t>(MELEE_FIGURE_IMAGE + 2 * n), image_of(n));
    }
}

// Reads the machine's memory, not a builder, so the result is the map as it stands at the call.
std::vector<uint8_t> melee_map_bytes()
{
    std::vector<uint8_t> out(MELEE_MAP_CELLS);
    for (uint16_t c = 0; c < MELEE_MAP_CELLS; ++c) {
        out[c] = pc_read8(MELEE_DATA_SEGMENT, static_cast<uint16_t>(MELEE_BUILDING_MAP + c));
    }
    return out;
}

std::vector<uint8_t> melee_map_picture()
{
    // The size must match the map: 77 * 98 = 7546 pixels, one for each cell.
    std::string header = "P6 77 98 255\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    for (uint8_t v : melee_map_bytes()) {
        // Other values give 64 to 191, so they cannot be mistaken for a wall's black or an open
        // cell's white.
        uint8_t grey = v == MELEE_MAP_WALL ? 0 : v == MELEE_MAP_OPEN ? 255 : static_cast<uint8_t>(64 + v / 2);
        out.insert(out.end(), {grey, grey, grey});
    }
    return out;
}
