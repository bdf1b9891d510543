// The melee building's tables for the tests.
#include "tests/support/brawl_building_tables.h"

#include <map>
#include <stdexcept>

namespace {

// Places the melee building's tables in a builder's data image, each writer looking up its base
// offset by name in one map. The floor-set functions fill the same three template tables
// completely, so the one called last decides the floors, whichever ran before it.
constexpr uint16_t TEMPLATE_SIZE = 96, TEMPLATES = 14;

// Cells lie row by row, 12 to a row and 8 rows to a template: t 2, i 3, j 4 is 192 + 36 + 4 = 232
// bytes in. The template tables lie 1344 bytes apart, exactly 14 templates, so t 14 would land in
// the next table.
void put_template(BrawlBuilder& brawl, uint16_t table, int t, int i, int j, uint8_t v)
{
    brawl.put8(static_cast<uint16_t>(table + TEMPLATE_SIZE * t + 12 * i + j), v);
}

} // namespace

// An unknown name throws, so a misspelt table never yields an offset to write at.
uint16_t brawl_table(const std::string& name)
{
    static const std::map<std::string, uint16_t> tables{
        {"room_step", 16644},
        {"room_step_words", 18676},
        {"cell_step", 13682},
        {"template_tags", 9210},
        {"template_left_passages", 10554},
        {"template_top_passages", 11898},
        {"mission_building_table", 13394},
        {"mission_object_table", 13422},
        {"style_table_a", 13450},
        {"style_table_b", 13470},
        {"mission_table_b", 13486},
        {"mission_table_c", 13514},
        {"mission_table_d", 13542},
        {"mission_table_e", 13570},
        {"mission_alerted_table", 13598},
    };
    auto found = tables.find(name);
    if (found == tables.end()) {
        throw std::invalid_argument("no melee table " + name);
    }
    return found->second;
}

void brawl_step_tables(BrawlBuilder& brawl)
{
    const int8_t room_step[4] = {-11, 1, 11, -1};
    const int16_t room_step_words[8] = {-11, -10, 1, 12, 11, 10, -1, -12};
    // Steps on a grid 77 cells wide: 78 is one row down and one right. The casts below keep the
    // two's complement, so -77 is stored as B3h.
    const int8_t cell_step[8] = {-77, -76, 1, 78, 77, 76, -1, -78};
    for (int d = 0; d < 4; ++d) {
        brawl.put8(static_cast<uint16_t>(brawl_table("room_step") + d), static_cast<uint8_t>(room_step[d]));
    }
    for (int d = 0; d < 8; ++d) {
        brawl.put16(static_cast<uint16_t>(brawl_table("room_step_words") + 2 * d),
                    static_cast<uint16_t>(room_step_words[d]));
        brawl.put8(static_cast<uint16_t>(brawl_table("cell_step") + d), static_cast<uint8_t>(cell_step[d]));
    }
}

void brawl_uniform_templates(BrawlBuilder& brawl)
{
    for (int t = 0; t < TEMPLATES; ++t) {
        for (int i = 0; i < 8; ++i) {
            for (int j = 0; j < 12; ++j) {
                put_template(brawl, brawl_table("template_tags"), t, i, j, static_cast<uint8_t>(t + 1));
                put_template(brawl, brawl_table("template_left_passages"), t, i, j, j == 11 ? 1 : 4);
                put_template(brawl, brawl_table("template_top_passages"), t, i, j, 0);
            }
        }
    }
}

void brawl_corridor_templates(BrawlBuilder& brawl)
{
    auto corridor = [](int i, int j) { return i == 3 || j == 3 || j == 7; };
    for (int t = 0; t < TEMPLATES; ++t) {
        for (int i = 0; i < 8; ++i) {
            for (int j = 0; j < 12; ++j) {
                bool here = i < 7 && j < 11 && corridor(i, j);
                // Halls above row 3 are blocks 0-2, those below it 3-5: i 5, j 9 is block 5, which
                // template 2 tags 2 + 1 + 70 = 73. Steps of 14 keep the templates' tags apart.
                int block = (i > 3 ? 3 : 0) + (j > 7 ? 2 : j > 3 ? 1 : 0);
                put_template(brawl, brawl_table("template_tags"), t, i, j,
                             i < 7 && j < 11 && !here ? static_cast<uint8_t>(t + 1 + 14 * block) : 0);
                uint8_t left = 1;
                if (j > 0 && j < 11 && i < 7) {
                    // Cells of the same sort are open to each other: on row 0, j 4 borders
                    // corridor column 3 and gets 4, j 5 gets 0.
                    left = here != corridor(i, j - 1) ? 4 : 0;
                }
                put_template(brawl, brawl_table("template_left_passages"), t, i, j, left);
                uint8_t top = 1;
                if (i > 0 && i < 7 && j < 11) {
                    top = here != corridor(i - 1, j) ? 4 : 0;
                }
                put_template(brawl, brawl_table("template_top_passages"), t, i, j, top);
            }
        }
    }
}

void brawl_door_templates(BrawlBuilder& brawl)
{
    // Must come first: it writes left passages too, which the loop then replaces, column 11
    // included.
    brawl_uniform_templates(brawl);
    for (int t = 0; t < TEMPLATES; ++t) {
        for (int i = 0; i < 8; ++i) {
            for (int j = 0; j < 12; ++j) {
                put_template(brawl, brawl_table("template_left_passages"), t, i, j, 2);
            }
        }
    }
}

void brawl_open_hall_templates(BrawlBuilder& brawl)
{
    for (int t = 0; t < TEMPLATES; ++t) {
        for (int i = 0; i < 8; ++i) {
            for (int j = 0; j < 12; ++j) {
                put_template(brawl, brawl_table("template_tags"), t, i, j, static_cast<uint8_t>(t + 1));
                put_template(brawl, brawl_table("template_left_passages"), t, i, j, j == 11 ? 1 : 0);
                put_template(brawl, brawl_table("template_top_passages"), t, i, j, 0);
            }
        }
    }
}

// The mission must be 0-27: 28 in mission_building_table would hit the first byte of
// mission_object_table.
void brawl_mission_entry(BrawlBuilder& brawl, const std::string& table, uint8_t mission, uint8_t value)
{
    brawl.put8(static_cast<uint16_t>(brawl_table(table) + mission), value);
}
