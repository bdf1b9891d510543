// The floor rig.
#include "tests/game/melee/melee_floor_rig.h"

#include "game/melee/melee.h"

// The hook sees the figure routine before it runs and takes its four arguments from the stack. SP
// points at the return address, so they stand at SP + 2, 4, 6 and 8. Returning 0 lets the routine
// itself go on.
MeleeFloorRig::MeleeFloorRig()
{
    stand_ins.before = [this](TraceId id) {
        if (id == 0x10008D3C) {
            auto arg = [](int i) { return pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2 + 2 * i)); };
            figures.push_back({arg(0), arg(1), arg(2), arg(3)});
        }
        return 0;
    };
}

void MeleeFloorRig::prepare_building(uint8_t building, uint8_t mission, Templates templates,
                                     const std::function<void(BrawlBuilder&)>& adjust)
{
    prepare(templates, mission);
    BrawlBuilder brawl;
    add_templates(brawl, templates);
    // All 28 missions get the same building kind, so the tables agree with it whatever mission is
    // chosen.
    for (uint8_t m = 0; m < 28; ++m) {
        brawl.building_kind(m, building);
        brawl.mission_table_b(m, 0);
    }
    brawl_hall_patterns(brawl, brawl_walled_pattern_byte, {0, 3, 5, 1, 7, 2, 6, 9, 15});
    brawl_room_patterns(brawl, brawl_walled_pattern_byte);
    brawl_kind_exit_masks(brawl, BRAWL_EXIT_MASKS);
    brawl_grown_kinds(brawl, BRAWL_GROWN_KINDS);
    brawl_building_figures(brawl);
    // The caller's changes come after all the defaults, so they win, and before the load, so they
    // reach the loaded image.
    if (adjust) {
        adjust(brawl);
    }
    load(brawl);
    put8(MELEE_MISSION_KIND, mission);
    put8(MELEE_BUILDING_KIND, building);
    put8(MELEE_FLOOR_INFO, 3);
    run(melee_init_room_index_tables);
    // Slot s gets 2s and 2s + 1, so the eight start values 0 to 7 are all different.
    for (uint8_t s = 0; s < 4; ++s) { // the route slots' start tables
        put8(static_cast<uint16_t>(MELEE_ROUTE_BACK_TABLE + s), static_cast<uint8_t>(2 * s));
        put8(static_cast<uint16_t>(MELEE_ROUTE_FRONT_TABLE + s), static_cast<uint8_t>(2 * s + 1));
    }
    // A test's log starts empty, whatever the preparation drew.
    figures.clear();
}

void MeleeFloorRig::fill_map(uint8_t v)
{
    for (uint16_t c = 0; c < MELEE_MAP_CELLS; ++c) {
        put8(static_cast<uint16_t>(MELEE_BUILDING_MAP + c), v);
    }
}

std::string MeleeFloorRig::kind_row(int r)
{
    std::string out;
    for (int c = 0; c < 11; ++c) {
        uint8_t k = kind(11 * r + c);
        // Kind 9 gives '9', kind 10 'A' and kind 15 'F', so every room takes one character.
        out += static_cast<char>(k < 10 ? '0' + k : 'A' + (k - 10));
    }
    return out;
}

std::vector<uint16_t> MeleeFloorRig::figures_on(uint16_t page) const
{
    std::vector<uint16_t> out;
    for (const FigureCall& f : figures) {
        if (f.page == page) {
            out.push_back(f.figure);
        }
    }
    return out;
}

// One line for each figure in drawing order: page, figure, x and y.
std::string MeleeFloorRig::figure_log() const
{
    std::string out;
    for (const FigureCall& f : figures) {
        out += std::to_string(f.page) + " " + std::to_string(f.figure) + " " + std::to_string(f.x) + " " +
               std::to_string(f.y) + "\n";
    }
    return out;
}
