// The melee rig for building floors: a building of any kind with the room
// tables of brawl_room_tables.h (walled patterns, a synthetic exit mask and
// grown-kind table), the map's bytes, and a log of the figures drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/melee/melee_building_rig.h"
#include "tests/support/brawl_room_tables.h"
#include "tests/support/melee_page_picture.h"

using FigureCall = MeleeFigureCall;

class MeleeFloorRig : public MeleeBuildingRig {
  protected:
    MeleeFloorRig();
    // Building kind `building` for mission kind `mission` (kind 1 with the
    // uniform or corridor templates); `adjust` changes the image first.
    void prepare_building(uint8_t building, uint8_t mission, Templates templates = Templates::uniform,
                          const std::function<void(BrawlBuilder&)>& adjust = {});
    uint8_t cell(uint16_t c) { return get8(static_cast<uint16_t>(MELEE_BUILDING_MAP + c)); }
    void fill_map(uint8_t v);
    uint8_t kind(int k) { return get8(static_cast<uint16_t>(MELEE_ROOM_KIND + k)); }
    void set_kind(int k, uint8_t v) { put8(static_cast<uint16_t>(MELEE_ROOM_KIND + k), v); }
    // The kinds of room row r as digits (kinds above 9 as letters).
    std::string kind_row(int r);
    // The figures drawn since the last clear, and those drawn on a page.
    std::vector<FigureCall> figures;
    std::vector<uint16_t> figures_on(uint16_t page) const;
    std::string figure_log() const;
};
