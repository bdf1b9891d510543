// The Strategic Map's shapes: bounds by province, the repaint through the
// work page, the run filler and the reach test.
#include <gtest/gtest.h>

#include <vector>

#include "machine/pc/memory.h"
#include "tests/support/picture_encoder.h"
#include "tests/support/realm_maps_rig.h"

namespace {

// Checks how the Strategic Map data is loaded, painted and searched, by calling the program's
// routines and reading the results from its data segment. A test describes the runs of each
// province in strategic_map, then calls load(), which writes the files and has the program build
// its bounds and list pointers. The drawing tests read those pointers and bounds back, and the
// fills and screen copies are taken from recorded calls. The records pile up, so a test clears
// them before the call it wants to judge.
class RealmStrategicMap : public RealmMapsRig {
  protected:
    RealmStrategicMap() { load_image(); }
    // Fill strategic_map first: later changes don't reach the files. A failed ASSERT leaves only
    // this helper, not the test that called it.
    void load()
    {
        write_files();
        ASSERT_EQ(exit_status([&] { call_far(realm_load_strategic_map_data); }), -1);
    }
    uint16_t min_x(int p) const { return ds16(static_cast<uint16_t>(REALM_PROVINCE_MIN_X + 2 * p)); }
    uint16_t end_x(int p) const { return ds16(static_cast<uint16_t>(REALM_PROVINCE_END_X + 2 * p)); }
    uint8_t min_y(int p) const { return ds8(static_cast<uint16_t>(REALM_PROVINCE_MIN_Y + p)); }
    uint8_t max_y(int p) const { return ds8(static_cast<uint16_t>(REALM_PROVINCE_MAX_Y + p)); }
    std::vector<std::vector<uint16_t>> fills() const
    {
        std::vector<std::vector<uint16_t>> out;
        for (const RealmStandInCall& c : stand_ins.calls_of("realm_fill_rect")) {
            // The first six words are screen, x, y, width, height and colour.
            out.push_back({c.words.begin(), c.words.begin() + 6});
        }
        return out;
    }
};

TEST_F(RealmStrategicMap, BoundsByProvince)
{
    // A run is {y, x, length}. The x end is exclusive, max(20 + 5, 18 + 10) = 28, while the
    // largest y, 12, is itself a row of the province.
    strategic_map.runs[3] = {{10, 20, 5}, {12, 18, 10}};
    strategic_map.runs[4] = {};
    strategic_map.runs[5] = {{7, 100, 1}};
    load();
    EXPECT_EQ(min_x(3), 18);
    EXPECT_EQ(end_x(3), 28);
    EXPECT_EQ(min_y(3), 10);
    EXPECT_EQ(max_y(3), 12);
    // An empty list leaves the starting values, with each minimum above its maximum.
    EXPECT_EQ(min_x(4), 999);
    EXPECT_EQ(end_x(4), 0);
    EXPECT_EQ(min_y(4), 0xFF);
    EXPECT_EQ(max_y(4), 0);
    EXPECT_EQ(min_y(5), 7);
    EXPECT_EQ(max_y(5), 7);
    // Each province's list starts behind the one before.
    uint16_t segment = ds16(REALM_PROVINCE_RUNS + 4 * 3 + 2);
    // A run takes 5 bytes (y, then x and length as words), so two runs and the closing FFh make
    // 11. An empty list is the FFh alone.
    EXPECT_EQ(ds16(REALM_PROVINCE_RUNS + 4 * 4) - ds16(REALM_PROVINCE_RUNS + 4 * 3), 11);
    EXPECT_EQ(ds16(REALM_PROVINCE_RUNS + 4 * 5) - ds16(REALM_PROVINCE_RUNS + 4 * 4), 1);
    EXPECT_EQ(pc_read8(segment, ds16(REALM_PROVINCE_RUNS + 4 * 4)), 0xFF);
}

// A list without its FFh at the end of the data: the cut run is not taken,
// the later provinces are empty and every list ends in the block.
TEST_F(RealmStrategicMap, AListCutByTheEndOfTheData)
{
    StrategicMapBuilder cut;
    cut.runs[1] = {{5, 10, 4}};
    std::vector<uint8_t> bytes = cut.bytes();
    bytes.resize(6);                             // province 1 whole, then nothing
    bytes.insert(bytes.end(), {9, 50, 0, 7, 0}); // province 2: one run, no end
    bytes.insert(bytes.end(), {11, 60, 0});      // and a run cut short
    folder.write(RealmBuilder::STRATEGIC_MAP_ARCHIVE, {});
    folder.write(RealmBuilder::STRATEGIC_MAP_FILE,
                 pic_encode_short(0, static_cast<uint16_t>(bytes.size()), bytes));
    ASSERT_EQ(exit_status([&] { call_far(realm_load_strategic_map_data); }), -1);
    // Province 2 keeps its whole run, 50 + 7 = 57. The cut run at row 11 would have raised max_y
    // from 9.
    EXPECT_EQ(end_x(1), 14);
    EXPECT_EQ(min_x(2), 50);
    EXPECT_EQ(end_x(2), 57);
    EXPECT_EQ(max_y(2), 9);
    for (int p = 3; p <= 48; ++p) {
        EXPECT_EQ(end_x(p), 0) << p;
    }
    stand_ins.calls.clear();
    // Each list pointer is an offset word, then a segment word. Province 2 gives the one fill
    // expected below, province 48 none.
    call_far(realm_fill_runs,
             {ds16(REALM_MAIN_SCREEN), ds16(REALM_PROVINCE_RUNS + 8), ds16(REALM_PROVINCE_RUNS + 10), 3});
    call_far(realm_fill_runs, {ds16(REALM_MAIN_SCREEN), ds16(REALM_PROVINCE_RUNS + 4 * 48),
                               ds16(REALM_PROVINCE_RUNS + 4 * 48 + 2), 3});
    EXPECT_EQ(fills().size(), 1u);
}

TEST_F(RealmStrategicMap, RepaintsThroughTheWorkPage)
{
    strategic_map.runs[3] = {{10, 20, 5}, {12, 18, 10}};
    strategic_map.runs[4] = {};
    load();
    pc_write8(REALM_DATA_SEGMENT, REALM_PROVINCE_OWNERS + 3, 2);
    uint16_t main = ds16(REALM_MAIN_SCREEN), work = ds16(REALM_BACKGROUND_SCREEN);
    struct Case {
        uint16_t highlighted, colour;
    };
    for (const Case& c : {Case{0, RealmBuilder::owner_colour(2)},
                          Case{7, RealmBuilder::highlight_colour(RealmBuilder::owner_colour(2))}}) {
        SCOPED_TRACE(c.highlighted);
        gate_calls.clear();
        stand_ins.calls.clear();
        call_far(realm_draw_province, {3, c.highlighted});
        auto copies = gate_words(GFX_COPY_RECT);
        ASSERT_EQ(copies.size(), 2u);
        // The box comes from the bounds: width 28 - 18 = 10, height 12 - 10 + 1 = 3. It is copied
        // to the work page, filled there and copied back.
        EXPECT_EQ(copies[0], (std::vector<uint16_t>{main, 18, 10, 10, 3, work, 18, 10}));
        EXPECT_EQ(copies[1], (std::vector<uint16_t>{work, 18, 10, 10, 3, main, 18, 10}));
        EXPECT_EQ(fills(), (std::vector<std::vector<uint16_t>>{{work, 20, 10, 5, 1, c.colour},
                                                               {work, 18, 12, 10, 1, c.colour}}));
    }
    // A province without runs has no box to repaint.
    gate_calls.clear();
    stand_ins.calls.clear();
    // The empty bounds must be caught before any width is taken, since 0 - 999 wraps to 64537 in a
    // word.
    call_far(realm_draw_province, {4, 0});
    EXPECT_TRUE(gate_calls.empty());
    EXPECT_TRUE(fills().empty());
}

TEST_F(RealmStrategicMap, Reach)
{
    for (int p = 0; p <= 48; ++p) {
        // Province 0 gets an owner that is neither the player's 0 nor the 8 of the others.
        pc_write8(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), p == 0 ? 0xFF : 8);
    }
    pc_write8(REALM_DATA_SEGMENT, REALM_PROVINCE_OWNERS + 10, 0); // the player's
    const uint16_t list = 14200;
    set_ds16(list, 30);
    set_ds16(list + 2, 47);
    struct Case {
        uint16_t p;
        int16_t count;
        uint16_t reachable;
    };
    // Grid of 8 columns: 10's neighbours are 1-3, 9, 11, 17-19; 30's are
    // 21-23, 29, 31, 37-39; 47's are 38-40, 46, 48.
    const Case cases[] = {{10, 0, 1}, {11, 0, 1}, {19, 0, 1}, {20, 0, 0}, {20, 2, 0},
                          {31, 2, 1}, {39, 2, 1}, {48, 1, 0}, {48, 2, 1}, {39, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        EXPECT_EQ(call_far(realm_province_reachable, {c.p, list, static_cast<uint16_t>(c.count)}),
                  c.reachable);
    }
}

} // namespace
