// The terrain and occupancy grids (84 by 54 cells of 4 by 4 pixels with a
// two-cell border) and their accessors, the per-pass clearing and the
// terrain's slow-down of a unit. The presentation reads the grids through
// the same accessors.
#include "game/battle/battle.h"
#include "game/battle/battle_rules.h"

namespace {

// The cell's offset in a grid, or -1 for a point off the grid.
int32_t cell_of(int16_t x, int16_t y)
{
    auto column = static_cast<uint16_t>((x >> 2) + 2);
    auto row = static_cast<uint16_t>((y >> 2) + 2);
    if (column >= BATTLE_GRID_COLUMNS || row >= BATTLE_GRID_ROWS) {
        return -1;
    }
    return row * BATTLE_GRID_COLUMNS + column;
}

// (x, y): the grid's byte sign-extended, -1 off the grid.
void grid_read(uint16_t grid)
{
    BattleFrame f;
    int32_t cell = cell_of(f.sarg(0), f.sarg(1));
    cpu.ax = cell < 0
                 ? 0xFFFF
                 : static_cast<uint16_t>(static_cast<int8_t>(battle_ds8(static_cast<uint16_t>(grid + cell))));
    f.leave();
    battle_return();
}

} // namespace

void battle_occupancy_at()
{
    battle_enter(battle_id(0x2172));
    grid_read(BATTLE_OCCUPANCY_GRID);
}

void battle_terrain_at()
{
    battle_enter(battle_id(0x2200));
    grid_read(BATTLE_TERRAIN_GRID);
}

// (x, y, code): a point off the grid writes nothing.
void battle_set_terrain()
{
    battle_enter(battle_id(0x224A));
    BattleFrame f;
    int32_t cell = cell_of(f.sarg(0), f.sarg(1));
    if (cell >= 0) {
        battle_set_ds8(static_cast<uint16_t>(BATTLE_TERRAIN_GRID + cell), static_cast<uint8_t>(f.arg(2)));
    }
    f.leave();
    battle_return();
}

// The occupancy empties each pass, and every unit's footprint value with
// it, removed units too.
void battle_clear_pass()
{
    battle_enter(battle_id(0x2134));
    for (uint16_t i = 0; i < BATTLE_GRID_BYTES; ++i) {
        battle_set_ds8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + i), 0);
    }
    auto n = battle_ds16s(BATTLE_UNIT_COUNT);
    for (int16_t i = 1; i <= n; ++i) {
        battle_set_unit16(battle_unit(static_cast<uint16_t>(i)), UNIT_FOOTPRINT, 0);
    }
    battle_return();
}

// (kind, x, y): the divisor of the kind's speed on the ground at the
// point; missiles fly over everything.
void battle_terrain_slowdown()
{
    battle_enter(battle_id(0x228E));
    BattleFrame f;
    uint16_t kind = f.arg(0);
    uint16_t divisor = 1;
    if (kind != 5 && kind != 6) {
        auto code = static_cast<int16_t>(battle_call(battle_terrain_at, 0x22AC, {f.arg(1), f.arg(2)}));
        if (code == static_cast<int8_t>(TERRAIN_FIELD)) {
            divisor = kind == 2 ? 2 : 1;
        } else if (code == static_cast<int8_t>(TERRAIN_MARSH)) {
            divisor = kind == 2 ? 8 : 4;
        } else if (code == static_cast<int8_t>(TERRAIN_ROUGH) || code == static_cast<int8_t>(TERRAIN_254)) {
            divisor = 2;
        }
    }
    cpu.ax = divisor;
    f.leave();
    battle_return();
}
