// The tiled backgrounds of the full-screen dialogs (cells of 32 by 20
// pixels, each a copy of one tile of the portrait sheet) and the weighted
// score of the final screens.
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_calls.h"
#include "game/realm/screens/screens_data.h"

namespace {

constexpr TraceId ID_TILE_CELLS = realm_trace_id(0x1EAA, 0x11E2);
constexpr TraceId ID_WEIGHTED_SCORE = realm_trace_id(0x2567, 0x0B2E);

void copy_tile(uint16_t sx, uint16_t sy, uint16_t x, uint16_t y, uint16_t ret)
{
    realm_gate(GFX_COPY_RECT, ret,
               {realm_ds16(REALM_PICTURE_SCREEN), sx, sy, 32, 20, realm_ds16(REALM_MAIN_SCREEN), x, y});
}

} // namespace

void realm_tile_cells()
{
    realm_enter(ID_TILE_CELLS);
    RealmFrame f;
    uint16_t tile = f.arg(0), column = f.arg(1), row = f.arg(2), columns = f.arg(3), rows = f.arg(4);
    uint16_t end_column = static_cast<uint16_t>(column + columns),
             end_row = static_cast<uint16_t>(row + rows);
    uint16_t sx = static_cast<uint16_t>(128 + 32 * (tile % 6)),
             sy = static_cast<uint16_t>(100 + 20 * (tile / 6));
    for (uint16_t c = column; c < end_column; ++c) {
        for (uint16_t r = row; r < end_row; ++r) {
            copy_tile(sx, sy, static_cast<uint16_t>(c << 5), static_cast<uint16_t>(20 * r), 0x124A);
        }
        if (rows == 0) {
            copy_tile(sx, sy, static_cast<uint16_t>(c << 5), static_cast<uint16_t>(20 * row), 0x1286);
        }
    }
    if (columns == 0) {
        for (uint16_t r = row; r < end_row; ++r) {
            copy_tile(sx, sy, static_cast<uint16_t>(column << 5), static_cast<uint16_t>(20 * r), 0x12CC);
        }
    }
    f.leave();
    realm_return();
}

// The product is kept to 16 bits, as the game computed it.
void realm_add_weighted_score()
{
    realm_enter(ID_WEIGHTED_SCORE);
    RealmFrame f;
    int16_t p = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(f.arg(0)) * f.arg(1)));
    int16_t q = static_cast<int16_t>(p / 128);
    realm_set_ds16(REALM_SCORE, static_cast<uint16_t>(realm_ds16(REALM_SCORE) + q));
    f.leave();
    realm_return();
}
