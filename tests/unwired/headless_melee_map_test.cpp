// The melee form's building map alone, on a zeroed data image with the room
// grid: the cell writers' cells and reports (a cell off the map is reported,
// not written), the room leaves, and rooms shown by building kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "game/melee/melee.h"
#include "tests/unwired/headless_melee_leaf_rig.h"
#include "tests/unwired/headless_melee_room_scene.h"
#include "unwired/headless_melee_internal.h"

namespace {
// Checks the functions that store walls, openings, posts and the outer border in a byte map of 77
// by 98 cells, where each room of an 11 by 14 grid owns a square of 7 by 7. Tests on the map
// fixture mostly prepare the image, copy it, call trace() so that reports holds only what follows,
// run one function, then compare the changed bytes and the reported ids. Their expected cells are
// worked out from the grid arithmetic. The last two tests give the same scrambled image to a live
// routine and its counterpart here through agree().
constexpr int CELLS = 7546;
// Report ids looked up with count_of: the first is expected once per cell off the map, the second
// once per figure drawn.
constexpr uint32_t BAD_CELL = 0xA146, FIGURE_DRAWN = 0x8DDE;

class HeadlessMeleeMap : public HeadlessMeleeImage {
  protected:
    HeadlessMeleeMap() { lay_out_grid(); }
    uint8_t cell(int c) const { return get8(HM_BUILDING_MAP + c); }
    // Fill with a value the function under test does not store. Walls and posts store 0 and
    // openings 255, so a map already holding those would hide the writes from changed_cells.
    void fill_map(uint8_t v)
    {
        std::fill(image.begin() + HM_BUILDING_MAP, image.begin() + HM_BUILDING_MAP + CELLS, v);
    }
    // The offsets of the image that differ from a copy taken before.
    std::set<int> changed_cells(const std::vector<uint8_t>& before) const
    {
        // The whole image is scanned, not only the map, so a stray write shows up too: as a
        // negative number before the map, or as 7546 and above after it. A byte rewritten with its
        // old value does not show.
        std::set<int> out;
        for (size_t k = 0; k < image.size(); ++k) {
            if (image[k] != before[k]) {
                out.insert(static_cast<int>(k) - HM_BUILDING_MAP);
            }
        }
        return out;
    }
};

// ---- The cell writers ---------------------------------------------------------------

TEST_F(HeadlessMeleeMap, PostsWriteTheirSixteenCellsAndReportThoseOffTheMap)
{
    struct Case {
        // These name a corner between squares, not a room, so they run one past the last room: row
        // 14 and column 11 are the bottom right corner of the grid.
        int row, column;
        std::set<int> written;
        int off_map;
    } cases[] = {
        // Left of column 0 is the end of the row above; above row 0 is off the map.
        {0, 0, {0, 1, 75, 76, 77, 78}, 10},
        {14, 11, {7467, 7468, 7469, 7470, 7544, 7545}, 10},
        {2, 3, {}, 0},
    };
    for (const Case& c : cases) {
        fill_map(0xEE);
        std::vector<uint8_t> before = image;
        trace();
        headless_melee_map_put_post(c.row, c.column);
        std::set<int> expected = c.written;
        if (c.off_map == 0) {
            // A post is a 4 by 4 block centred on the corner, starting two map rows up and two
            // cells left: 2 * 77 + 2 = 156. Corner (2, 3) is cell 1099, so its block starts at
            // 943.
            int base = c.row * 539 + c.column * 7 - 156;
            for (int k = 0; k < 4; ++k) {
                for (int j = 0; j < 4; ++j) {
                    expected.insert(base + 77 * k + j);
                }
            }
        }
        EXPECT_EQ(changed_cells(before), expected) << c.row << "," << c.column;
        for (int w : expected) {
            EXPECT_EQ(cell(w), 0) << w;
        }
        // For corner (0, 0) the block starts at -156 and its four rows begin at -156, -79, -2 and
        // 75. Only 0, 1 and 75 to 78 are on the map, which leaves ten reports.
        EXPECT_EQ(count_of(BAD_CELL), c.off_map);
        // Each cell goes through the wall writer, the wall cell and the setter.
        EXPECT_EQ(reports.size(), static_cast<size_t>(1 + 16 * 3 + c.off_map));
        ASSERT_GE(reports.size(), 5u);
        EXPECT_EQ(reports[0], 0x5CAEu);
        EXPECT_EQ((std::vector<uint16_t>(reports.begin() + 1, reports.begin() + 4)),
                  (std::vector<uint16_t>{0xA0FC, 0xA0EA, 0xA0BA}));
    }
}

TEST_F(HeadlessMeleeMap, WallLinesAndOpeningsTakeTheirSideOfTheSquare)
{
    // Room 25 is row 2, column 3: its square starts at cell 2 * 539 + 3 * 7.
    constexpr int e = 1099;
    // Offsets count from the square's first cell, and a step of 77 moves down one map row. So
    // line(5, 77, 7) is column 5 of the square from top to bottom, and line(385, 1, 7) is its row
    // 5.
    auto line = [](int start, int step, int n) {
        std::set<int> s;
        for (int k = 0; k < n; ++k) {
            s.insert(e + start + k * step);
        }
        return s;
    };
    struct Case {
        // Sides are even numbers: 0 up, 2 right, 4 down, 6 left. An odd side such as 3 must change
        // no cell and stop after the first reports.
        int side;
        uint32_t wall_report, open_report;
        // The wall runs the full seven cells, while the opening takes only the middle three of the
        // same line, offsets 2 to 4, so wall remains at both ends.
        std::set<int> wall, opening;
    } cases[] = {
        {0, 0x5D0A, 0x5E44, line(77, 1, 7), {e + 79, e + 80, e + 81}},
        {2, 0x5DF4, 0x5F32, line(5, 77, 7), {e + 159, e + 236, e + 313}},
        {4, 0x5D58, 0x5E94, line(385, 1, 7), {e + 387, e + 388, e + 389}},
        {6, 0x5DA6, 0x5EE2, line(1, 77, 7), {e + 155, e + 232, e + 309}},
        {3, 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        fill_map(0x55);
        std::vector<uint8_t> before = image;
        trace();
        headless_melee_map_wall_side(2, 3, c.side);
        EXPECT_EQ(changed_cells(before), c.wall) << c.side;
        if (c.wall_report != 0) {
            ASSERT_GE(reports.size(), 3u);
            EXPECT_EQ(reports[1], c.wall_report);
            EXPECT_EQ(reports[2], 0xA122u);
        } else {
            EXPECT_EQ(reports, std::vector<uint16_t>{0x6408});
        }

        // A fresh copy is needed because the opening is cut into the wall just built. Compared
        // with the older copy, the wall cells would count as changed too.
        before = image;
        trace();
        headless_melee_map_open_side(25, c.side);
        EXPECT_EQ(changed_cells(before), c.opening) << c.side;
        for (int o : c.opening) {
            EXPECT_EQ(cell(o), 255) << o;
        }
        std::vector<uint16_t> head = {0x5F82, 0xC380, 0xC390};
        // For an odd side the list stays at the three reports made before the side is chosen. Only
        // the start of the reports is compared, since the cell writes that follow add their own.
        if (c.open_report != 0) {
            head.push_back(c.open_report);
            head.push_back(0xA122);
            head.push_back(0xA0A8);
        }
        ASSERT_GE(reports.size(), head.size());
        EXPECT_EQ(std::vector<uint16_t>(reports.begin(), reports.begin() + static_cast<long>(head.size())),
                  head);
    }
}

TEST_F(HeadlessMeleeMap, ClosingASideWallsItsLineThenPutsItsTwoCornerPosts)
{
    fill_map(0x55);
    std::vector<uint8_t> before = image;
    trace();
    headless_melee_map_close_side(25, 2);
    std::set<int> expected;
    for (int k = 0; k < 7; ++k) {
        expected.insert(1099 + 5 + 77 * k);
    }
    // The right side of room (2, 3) ends at the corners it shares with column 4. Each post
    // overlaps two cells of the wall line, and the set counts those once.
    for (int corner : {2 * 539 + 4 * 7, 3 * 539 + 4 * 7}) { // (2, 4) and (3, 4)
        for (int k = 0; k < 4; ++k) {
            for (int j = 0; j < 4; ++j) {
                expected.insert(corner - 156 + 77 * k + j);
            }
        }
    }
    EXPECT_EQ(changed_cells(before), expected);
    std::vector<uint16_t> calls;
    // The three ids repeated for every cell are dropped, leaving the order of the larger steps:
    // the wall line first, then the two posts.
    for (uint16_t o : reports) {
        if (o != 0xA0FC && o != 0xA0EA && o != 0xA0BA) {
            calls.push_back(o);
        }
    }
    EXPECT_EQ(calls, (std::vector<uint16_t>{0x6468, 0xC380, 0xC390, 0x6408, 0x5DF4, 0xA122, 0x64B6, 0x5CAE,
                                            0x5CAE}));
}

TEST_F(HeadlessMeleeMap, TheBorderWallsTheOuterCellsOnly)
{
    fill_map(0x55);
    std::vector<uint8_t> before = image;
    trace();
    headless_melee_map_put_border();
    std::set<int> expected;
    for (int c = 0; c < 77; ++c) {
        expected.insert(c);
        // 7469 is 97 * 77, the first cell of the bottom map row.
        expected.insert(7469 + c);
    }
    for (int r = 0; r < 98; ++r) {
        expected.insert(77 * r);
        expected.insert(77 * r + 76);
    }
    EXPECT_EQ(changed_cells(before), expected);
    EXPECT_EQ(count_of(BAD_CELL), 0);
    // The rows and columns are each written in full, so the four corner cells are written twice:
    // 350 writes for 346 different cells.
    EXPECT_EQ(count_of(0xA0EA), 2 * 77 + 2 * 98);
}

// ---- Room leaves ----------------------------------------------------------------------

TEST_F(HeadlessMeleeMap, RoomLeavesReadTheCurrentFloorsRecords)
{
    put8(HM_CURRENT_FLOOR, 2);
    int k = 40;
    // Records are 7 bytes long with 180 to a floor, so floor 2 starts at record 360. Byte 0 marks
    // a room present, byte 3 is its tag and byte 4 its stairs.
    int at = HM_ROOM_RECORDS + 7 * (360 + k);
    put8(at + 3, 9);
    put8(at + 4, 1);
    put8(9136, 5);
    EXPECT_EQ(headless_melee_room_tag(k), 9);
    EXPECT_EQ(headless_melee_room_stairs(k), 1);
    headless_melee_set_room_tag(k, 4);
    EXPECT_EQ(image[static_cast<size_t>(at + 3)], 4);
    EXPECT_EQ(image[static_cast<size_t>(HM_ROOM_RECORDS + 7 * k + 3)], 0); // floor 0 untouched
    // Making a room present counts it off once, whatever the value.
    headless_melee_set_room_present(k, 1);
    // The repeated call must leave the counter at 9136 alone: it goes from 5 to 4 on the first
    // call and stays there.
    headless_melee_set_room_present(k, 1);
    EXPECT_EQ(image[static_cast<size_t>(at)], 1);
    EXPECT_EQ(image[9136], 4);
    EXPECT_EQ(headless_melee_room_at(13, 2), 145);
    EXPECT_EQ(headless_melee_room_row(145), 13);
    EXPECT_EQ(headless_melee_room_column(145), 2);
}

TEST_F(HeadlessMeleeMap, BuildingARoomAboveTheGridOrOfAnUnknownKindDoesNothing)
{
    put8(HM_BUILDING_KIND, 1);
    std::vector<uint8_t> before = image;
    trace();
    // Rooms run from 0 to 153, so 154 is the first number past the grid.
    headless_melee_build_room(4, 154);
    put8(HM_BUILDING_KIND, 0);
    headless_melee_build_room(4, 3);
    EXPECT_EQ(reports, (std::vector<uint16_t>{0xBF7C, 0xBF7C}));
    // The copy was taken with kind 1, so the kind has to be put back before the whole images are
    // compared.
    put8(HM_BUILDING_KIND, 1);
    EXPECT_EQ(image, before);
}

// ---- Rooms by building kind -------------------------------------------------------------

// Needs the drawing leaves (floor picture, figures, walls, passages): enabled with them.
TEST_F(HeadlessMeleeMap, AnAbsentRoomIsWalledAndPostedButNotDrawn)
{
    put8(HM_BUILDING_KIND, 1);
    int k = 25;                  // row 2, column 3
    // A record holds only the upper side (byte 1) and the left side (byte 2) of its room. The
    // right side of room 25 is therefore byte 2 of room 26, and its lower side is byte 1 of room
    // 36.
    set_record(0, k, 1, 1);      // up: wall
    set_record(0, k + 1, 2, 0);  // right: open
    set_record(0, k + 11, 1, 2); // down: door
    set_record(0, k, 2, 3);      // left: gap
    fill_map(0x55);
    trace();
    headless_melee_show_room(4, k);
    constexpr int e = 1099;
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(cell(e + 77 + j), 0) << j;  // square row 1
        // The door below is walled along its whole line as well, because the room is not present.
        EXPECT_EQ(cell(e + 385 + j), 0) << j; // square row 5
    }
    // Row 3 of the square is looked at because the corner posts reach only rows 0, 1, 5 and 6, so
    // a changed cell here could only come from a side wall.
    EXPECT_EQ(cell(e + 5 + 77 * 3), 0x55); // column 5 stays open
    EXPECT_EQ(cell(e + 1 + 77 * 3), 0x55); // so does column 1
    EXPECT_EQ(count_of(0x5CAE), 4);
    for (uint32_t drawing : {0x8D3Cu, 0x6148u, 0xC054u, 0x96BCu, FIGURE_DRAWN}) {
        EXPECT_EQ(count_of(drawing), 0) << std::hex << drawing;
    }
}

// Needs the drawing leaves (figures, the passage setters): enabled with them.
TEST_F(HeadlessMeleeMap, ACorridorYardRoomShowsItsPictureByTheCorridorsAboveAndBelow)
{
    put8(HM_BUILDING_KIND, 2);
    put16(13664, 1); // one picture loaded: figures of picture index 0 are drawn, one report each
    int k = 60;      // row 5, column 5
    put8(35646 + k, 5);
    struct Case {
        uint8_t above, below;
        int picture;
    } cases[] = {{5, 5, 444}, {5, 0, 445}, {0, 5, 443}, {0, 0, 443}};
    for (const Case& c : cases) {
        // The rooms above and below are 11 numbers away, one grid row. Picture 444 needs corridors
        // on both sides and 445 one above only; without one above it is 443.
        put8(35646 + k - 11, c.above);
        put8(35646 + k + 11, c.below);
        // Only the expected picture has a drawable picture index.
        for (int n : {442, 443, 444, 445}) {
            // Index 0 is drawable here and 453 is not, so choosing a wrong picture would give no
            // figure report at all.
            put16(HM_FIGURE_PICTURE + 2 * n, n == c.picture ? 0 : 453);
        }
        trace();
        headless_melee_show_yard_room(4, k);
        EXPECT_EQ(count_of(0xCC6A), 1);
        EXPECT_EQ(count_of(FIGURE_DRAWN), 1) << c.picture;
        // Its left and right passages become walls.
        EXPECT_EQ(image[static_cast<size_t>(HM_ROOM_RECORDS + 7 * (k + 1) + 2)], 1);
        EXPECT_EQ(image[static_cast<size_t>(HM_ROOM_RECORDS + 7 * k + 2)], 1);
        EXPECT_EQ(image[static_cast<size_t>(HM_ROOM_RECORDS + 7 * k + 3)], 0);
    }
}

} // namespace

// ---- Against the live routines --------------------------------------------------------

namespace {

TEST_F(HeadlessMeleeRoomScene, MapWritersAgreeWithTheLiveRoutines)
{
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> s = scrambled(seed);
        // The ranges go past the last corner, row 14 and column 11, and the sides include odd
        // numbers and 8, so refused input is compared as well.
        auto row = static_cast<uint16_t>(below(16)), column = static_cast<uint16_t>(below(13));
        auto r = static_cast<uint16_t>(room()), side = static_cast<uint16_t>(below(9));
        agree(s, melee_map_put_post, {row, column},
              [=] { return headless_melee_map_put_post(row, column), 0; });
        agree(s, melee_map_open_passage, {r, side}, [=] { return headless_melee_map_open_side(r, side), 0; });
        // The names cross over: the live wall_line matches wall_side here, and the live wall_side
        // matches close_side. Pair them by their arguments, row and column or room number, not by
        // name.
        agree(s, melee_map_wall_line, {row, column, side},
              [=] { return headless_melee_map_wall_side(row, column, side), 0; });
        agree(s, melee_map_wall_side, {r, side}, [=] { return headless_melee_map_close_side(r, side), 0; });
    }
    std::vector<uint8_t> s = scrambled(99);
    agree(s, melee_map_put_border, {}, [] { return headless_melee_map_put_border(), 0; });
}

TEST_F(HeadlessMeleeRoomScene, RoomsOfEachBuildingKindAgreeWithTheLiveRoutines)
{
    for (uint32_t seed = 1; seed <= 120; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> s = scrambled(seed);
        auto page = static_cast<uint16_t>(2 * below(3)), r = static_cast<uint16_t>(below(154));
        agree(s, melee_build_room, {page, r}, [=] { return headless_melee_build_room(page, r), 0; });
        agree(s, melee_build_walled_room, {page, r}, [=] { return headless_melee_show_room(page, r), 0; });
        // Here too the names differ: the live hall room is the yard room of the form, and the live
        // pattern room below is its hall room.
        agree(s, melee_build_hall_room, {page, r}, [=] { return headless_melee_show_yard_room(page, r), 0; });
        // Hall rooms have kinds 1-15.
        s[static_cast<size_t>(35646 + r)] = static_cast<uint8_t>(1 + below(15));
        agree(s, melee_build_pattern_room, {page, r},
              [=] { return headless_melee_show_hall_room(page, r), 0; });
    }
}

} // namespace
