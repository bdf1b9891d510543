// The duel's scene: each sprite sheet loaded onto page 2 in the order its
// kind first appears in the image records, every frame's inside cut into
// the driver's work buffers, and the eight wound marks cut from the last
// sheet.
#include "game/duel/duel.h"
#include "game/duel/duel_entry.h"

namespace {

uint16_t kind_of(uint16_t n)
{
    return duel_ds16(static_cast<uint16_t>(DUEL_IMAGE_RECORDS + DUEL_IMAGE_RECORD_SIZE * n));
}

int16_t rect_word(uint16_t n, uint16_t field)
{
    return duel_ds16s(static_cast<uint16_t>(DUEL_IMAGE_RECORDS + DUEL_IMAGE_RECORD_SIZE * n + 2 + 2 * field));
}

uint16_t sheet_name(uint16_t kind)
{
    switch (kind) {
    case 2:
        return DUEL_SHEET_NAME_KIND2;
    case 3:
        return DUEL_SHEET_NAME_KIND3;
    case 4:
        return DUEL_SHEET_NAME_KIND4;
    default:
        return DUEL_SHEET_NAME_KIND5;
    }
}

void recolour_sheet(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t from, uint16_t to, uint16_t ret)
{
    duel_gate(GFX_RECOLOUR_RECT, ret, {duel_ds16(DUEL_SHEET_PAGE_RECORD), x, y, w, h, from, to});
}

} // namespace

void duel_setup_scene()
{
    if (duel_enter(duel_id(0x1BE2))) {
        return;
    }
    DuelFrame f(4);
    duel_set_ds16(DUEL_PLAYER_IMAGE_BASE, 0xFFFF);
    duel_gate(GFX_ALLOC_WORK_BUFFER, 0x1BF1);
    uint16_t last = 0xFFFF;
    uint16_t n = 0;
    // The first record is always cut; a table without its end stops where
    // the image table's room for the records ends.
    do {
        uint16_t kind = kind_of(n);
        if (kind != last) {
            last = kind;
            if (kind >= 2 && kind <= 5) {
                duel_gate(GFX_RELEASE_WORK_BUFFER, 0x1C1B);
                duel_gate(GFX_ALLOC_WORK_BUFFER, 0x1C20);
                if (kind == 5) {
                    duel_set_ds16(DUEL_IMAGE_B_BASE, n);
                }
                duel_call(duel_load_picture, 0x1C4A, {sheet_name(kind), 2});
                recolour_sheet(0, 0, 320, 200, 14, 0, 0x1C68);
            }
        }
        int16_t x0 = rect_word(n, 0), y0 = rect_word(n, 1), x1 = rect_word(n, 2), y1 = rect_word(n, 3);
        uint16_t image = duel_gate(GFX_GRAB_IMAGE, 0x1CA9,
                                   {2, static_cast<uint16_t>(x0 + 1), static_cast<uint16_t>(y0 + 1),
                                    static_cast<uint16_t>(x1 - x0 - 1), static_cast<uint16_t>(y1 - y0 - 1)});
        duel_set_ds16(static_cast<uint16_t>(DUEL_IMAGE_TABLE + 2 * n), image);
        ++n;
        if (n < DUEL_IMAGE_RECORDS_MAX && kind_of(n) == 2 && duel_ds16(DUEL_PLAYER_IMAGE_BASE) == 0xFFFF) {
            duel_set_ds16(DUEL_PLAYER_IMAGE_BASE, n);
        }
    } while (n < DUEL_IMAGE_RECORDS_MAX && kind_of(n) != 0xFFFF);

    recolour_sheet(122, 162, 197, 37, 15, 14, 0x1D0A);
    for (uint16_t k = 0; k < 4; ++k) {
        uint16_t image =
            duel_gate(GFX_GRAB_IMAGE, 0x1D33, {2, static_cast<uint16_t>(122 + 46 * k), 162, 45, 37});
        duel_set_ds16(static_cast<uint16_t>(DUEL_OPPONENT_WOUND_IMAGES + 2 * k), image);
    }
    recolour_sheet(122, 162, 197, 37, 4, 5, 0x1D5A);
    for (uint16_t k = 0; k < 4; ++k) {
        uint16_t image =
            duel_gate(GFX_GRAB_IMAGE, 0x1D83, {2, static_cast<uint16_t>(122 + 46 * k), 162, 45, 37});
        duel_set_ds16(static_cast<uint16_t>(DUEL_PLAYER_WOUND_IMAGES + 2 * k), image);
    }
    duel_gate(GFX_RELEASE_WORK_BUFFER, 0x1DA4);
    f.leave();
    duel_return();
}
