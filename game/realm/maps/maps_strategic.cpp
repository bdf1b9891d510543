// The Strategic Map's shapes: the 48 provinces' RunLists loaded into their
// block with each province's bounding box, a province repainted in its
// owner's colour (or highlighted) through the work page, the run filler the
// province maps share, and the reach of the player's land. A list cut by
// the end of the decoded data gets its end mark there.
#include "game/realm/core/realm.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/maps/maps.h"
#include "game/realm/maps/maps_data.h"
#include "game/realm/maps/maps_words.h"

namespace {

constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x2339, offset);
}

// The tables count provinces from 1 and take the number as it is, so word entry p lies 2 * p bytes
// in and entry 0 is not filled by the loader.
constexpr uint16_t province_word(uint16_t table, int p)
{
    return static_cast<uint16_t>(table + 2 * p);
}
constexpr uint16_t province_byte(uint16_t table, int p)
{
    return static_cast<uint16_t>(table + p);
}

} // namespace

// One cursor runs through the whole decoded block, list after list, so the provinces must lie in
// the file in number order. The offsets, the segment and the boxes stored here are what
// realm_repaint_province works from later, so the load has to come first.
void realm_load_strategic_map_data()
{
    realm_enter(id(0x03A8));
    RealmFrame f(4);
    uint16_t segment = realm_call_far(realm_alloc_paragraphs, 0x03BA,
                                      {REALM_STRATEGIC_MAP_BYTES, 0, REALM_STRATEGIC_MAP_LABEL});
    realm_call_far(realm_open_data_file, 0x03C8, {REALM_STRATEGIC_MAP_ARCHIVE});
    uint16_t length =
        realm_call_far(realm_load_file_to_buffer, 0x03D8, {0, segment, REALM_STRATEGIC_MAP_FILE});
    realm_call_far(realm_close_data_file, 0x03E0);
    // The last value is the room in the block, the byte count rounded up to whole paragraphs of
    // 16: 33 bytes would give 48.
    RunCursor cursor{segment, 0, length, static_cast<uint16_t>(16 * ((REALM_STRATEGIC_MAP_BYTES + 15) / 16))};
    for (int p = 1; p <= REALM_PROVINCE_COUNT; ++p) {
        // Start values that any run on the screen replaces. An empty list keeps 999 and 0, a box
        // whose end lies before its start, by which the repaint knows it.
        uint16_t min_x = 999, end_x = 0;
        uint8_t min_y = 0xFF, max_y = 0;
        // The start has to be noted before the loop below moves the cursor through the list.
        realm_set_ds16(static_cast<uint16_t>(REALM_PROVINCE_RUNS + 4 * p), cursor.at);
        realm_set_ds16(static_cast<uint16_t>(REALM_PROVINCE_RUNS + 4 * p + 2), segment);
        MapRun run;
        while (cursor.next(&run)) {
            auto y = static_cast<uint8_t>(run.y);
            if (min_y >= y) {
                min_y = y;
            }
            if (y >= max_y) {
                max_y = y;
            }
            if (min_x >= run.x) {
                min_x = run.x;
            }
            // The right edge is exclusive while the bottom row is inclusive: a run at x 10 of
            // width 5 ends at 15.
            auto end = static_cast<uint16_t>(run.x + run.width);
            if (end >= end_x) {
                end_x = end;
            }
        }
        // Past the end mark the cursor stands on the next province's first run; without this step
        // the next list would begin on the mark.
        cursor.skip_end();
        realm_set_ds16(province_word(REALM_PROVINCE_MIN_X, p), min_x);
        realm_set_ds16(province_word(REALM_PROVINCE_END_X, p), end_x);
        realm_set_ds8(province_byte(REALM_PROVINCE_MIN_Y, p), min_y);
        realm_set_ds8(province_byte(REALM_PROVINCE_MAX_Y, p), max_y);
    }
    f.leave();
    realm_return();
}

void realm_draw_province()
{
    realm_enter(id(0x0522));
    RealmFrame f;
    int p = f.arg(0);
    uint8_t owner = realm_ds8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p));
    uint16_t colour = realm_ds16(static_cast<uint16_t>(REALM_OWNER_COLOURS + 2 * owner));
    if (f.arg(1) != 0) {
        // The highlight table is indexed by the owner's colour, not by the owner.
        colour = realm_ds16(static_cast<uint16_t>(REALM_HIGHLIGHT_COLOURS + 2 * colour));
    }
    realm_call_far(realm_repaint_province, 0x054E, {static_cast<uint16_t>(p), colour});
    f.leave();
    realm_return();
}

// A province without runs has no box and is left as it is.
void realm_repaint_province()
{
    realm_enter(id(0x0558));
    RealmFrame f;
    int p = f.arg(0);
    uint16_t colour = f.arg(1);
    uint16_t x = realm_ds16(province_word(REALM_PROVINCE_MIN_X, p));
    uint16_t end = realm_ds16(province_word(REALM_PROVINCE_END_X, p));
    uint8_t top = realm_ds8(province_byte(REALM_PROVINCE_MIN_Y, p));
    uint8_t bottom = realm_ds8(province_byte(REALM_PROVINCE_MAX_Y, p));
    // With x 10 to 15 and rows 20 to 24 the box is 5 wide and 5 high; the height needs the added 1
    // because the bottom row belongs to it.
    if (end > x && bottom >= top) {
        auto w = static_cast<uint16_t>(end - x);
        auto h = static_cast<uint16_t>(bottom - top + 1);
        uint16_t main = realm_ds16(REALM_MAIN_SCREEN), work = realm_ds16(REALM_BACKGROUND_SCREEN);
        // The box also covers parts of the neighbours, so the screen's present pixels go to the
        // work page first. The runs are filled there, and one copy back shows the finished
        // province.
        realm_gate(GFX_COPY_RECT, 0x05A0, {main, x, top, w, h, work, x, top});
        uint16_t runs = static_cast<uint16_t>(REALM_PROVINCE_RUNS + 4 * p);
        realm_call_far(realm_fill_runs, 0x05C4, {work, realm_ds16(runs), realm_ds16(runs + 2), colour});
        realm_gate(GFX_COPY_RECT, 0x05F0, {work, x, top, w, h, main, x, top});
    }
    f.leave();
    realm_return();
}

void realm_fill_runs()
{
    realm_enter(id(0x070C));
    RealmFrame f;
    uint16_t screen = f.arg(0), segment = f.arg(2), colour = f.arg(3);
    RunCursor cursor{segment, f.arg(1), 0};
    MapRun run;
    while (cursor.next(&run)) {
        realm_link_call(&RealmLinks::realm_fill_rect, 0x0752, {screen, run.x, run.y, run.width, 1, colour});
    }
    f.leave();
    realm_return();
}

// Takes a province, a list of provinces and its length, and gives AX 1 when the province or one of
// its eight neighbour entries has owner 0, or when a listed province has it as a neighbour.
void realm_province_reachable()
{
    realm_enter(id(0x076E));
    RealmFrame f;
    uint16_t p = f.arg(0), list = f.arg(1);
    int16_t count = f.sarg(2);
    auto owner = [](uint16_t province) {
        return realm_ds8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + province));
    };
    // Eight neighbour bytes for each province: direction 2 of province 3 is byte 26.
    auto neighbour = [](uint16_t province, int d) {
        return realm_ds8(static_cast<uint16_t>(REALM_NEIGHBOUR_TABLE + 8 * province + d));
    };
    uint16_t result = owner(p) == 0 ? 1 : 0;
    for (int d = 0; d < 8 && result == 0; ++d) {
        if (owner(neighbour(p, d)) == 0) {
            result = 1;
        }
    }
    // The table is read the other way round here, from each listed province towards p. A count of
    // 0 or less skips the loop, and the break leaves just the inner one, which does no harm as the
    // result is not set back to 0.
    if (result == 0) {
        for (int16_t k = 0; k < count; ++k) {
            uint16_t e = realm_ds16(static_cast<uint16_t>(list + 2 * k));
            for (int d = 0; d < 8; ++d) {
                if (neighbour(e, d) == p) {
                    result = 1;
                    break;
                }
            }
        }
    }
    cpu.ax = result;
    f.leave();
    realm_return();
}
