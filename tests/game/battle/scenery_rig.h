// The battle machine for the field's scenery: the BattleRig with the real
// resident graphics driver behind its recorder, the machine's own DOS
// arena for the pages and the work buffer, pages 0 to 2 as the battle's
// screen set-up gives them, SIGILS.PIC's pixels on page 1, and records of
// the blitters' calls and of the scenery numbers drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/game/battle/battle_rig.h"

struct EnteredCall {
    TraceId id;
    uint16_t arg0, arg1; // the two words above a near return
};

struct BlitCall {
    bool line; // battle_draw_line, else battle_plot_pixel
    uint16_t window;
    int16_t x1, y1, x2, y2; // a pixel's x and y in x1, y1
    uint16_t colour;
    bool operator==(const BlitCall&) const = default;
};

// A cross section the band walk draws: its pen's heading and base, and
// whether the walk itself asked for it (not the lead-in of the branch).
struct PieceCall {
    uint16_t heading, base;
    bool walk;
};

class SceneryRig : public BattleRig {
    friend struct SceneryRigAccess;

  protected:
    SceneryRig();
    ~SceneryRig() override;

    uint16_t page_segment[3] = {0, 0, 0};
    std::vector<BlitCall> blits;
    int randoms = 0; // battle_scenery_random entered
    bool record_blits = true;
    // Routines of segment 1000 entered, when asked.
    bool record_entries = false;
    std::vector<EnteredCall> entered;
    std::vector<EnteredCall> entered_of(uint16_t offset) const;
    // The band's cross sections, when asked.
    bool record_pieces = false;
    std::vector<PieceCall> pieces;

    void seed(uint32_t value);
    uint32_t seed() const;
    // The terrain grid's 4536 bytes and one cell.
    std::vector<uint8_t> grid() const;
    uint8_t cell(int column, int row) const;
    // The pen words at a DS offset.
    void put_pen(uint16_t at, int16_t x, int16_t y, uint16_t heading, uint16_t base);
    std::vector<uint16_t> pen_at(uint16_t at);
    uint8_t page_pixel(int page, int x, int y) const;
};

// A table of the codes a grid holds, by code.
std::vector<int> terrain_counts(const std::vector<uint8_t>& grid);
