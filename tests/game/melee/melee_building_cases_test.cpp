// Tables of the building map's, the room grid's and the passages' edge
// cases, and the golden plans: hashes of the plan bytes and pictures, and
// beside them, independent of the references, each plan held to its
// templates by the plan rule (melee_floor_check).
#include <gtest/gtest.h>

#include <string>

#include "game/melee/melee.h"
#include "tests/game/melee/melee_building_rig.h"
#include "tests/support/melee_floor_check.h"
#include "tests/support/melee_plan_picture.h"
#include "tests/support/reference_image.h"
#include "tests/support/sha256.h"

namespace {

// Runs the routines for the map cells, the room grid and the passages on small hand-worked inputs,
// then compares whole plans with stored references. The tests write the bytes a case needs into
// the loaded image, call a routine through the rig, and read back its answer or the bytes it
// changed. The map is 98 rows of 77 cells, where 0 is a wall and 255 is open, and a room is 7 by 7
// cells, so 11 columns and 14 rows of rooms cover it. The golden plans reseed the generator before
// planning, so their bytes repeat from run to run.
class MeleeMapCases : public MeleeBuildingRig {
  protected:
    uint8_t cell(uint16_t c) { return get8(static_cast<uint16_t>(MELEE_BUILDING_MAP + c)); }
    void fill(uint8_t v)
    {
        for (uint16_t c = 0; c < MELEE_MAP_CELLS; ++c) {
            put8(static_cast<uint16_t>(MELEE_BUILDING_MAP + c), v);
        }
    }
    int walls()
    {
        int n = 0;
        for (uint16_t c = 0; c < MELEE_MAP_CELLS; ++c) {
            n += cell(c) == 0 ? 1 : 0;
        }
        return n;
    }
};

TEST_F(MeleeMapCases, SetCellBoundsAndClear)
{
    put8(static_cast<uint16_t>(MELEE_BUILDING_MAP - 1), 9);
    put8(static_cast<uint16_t>(MELEE_BUILDING_MAP + MELEE_MAP_CELLS), 9);
    // In 16-bit addressing cell 0xFFFF would fall on the byte just before the map and 7546 on the
    // byte just after it. Both guard bytes must keep their 9, and each refused cell must reach the
    // traced routine exactly once; the trace is cleared first so that only this call is counted.
    for (uint16_t c : {0xFFFF, 7546}) {
        traced.clear();
        run(melee_map_set_cell, {c, 1});
        EXPECT_EQ(std::count(traced.begin(), traced.end(), 0x1000A146u), 1);
    }
    EXPECT_EQ(get8(static_cast<uint16_t>(MELEE_BUILDING_MAP - 1)), 9);
    EXPECT_EQ(get8(static_cast<uint16_t>(MELEE_BUILDING_MAP + MELEE_MAP_CELLS)), 9);
    run(melee_map_set_cell, {7545, 4});
    EXPECT_EQ(run(melee_map_get_cell, {7545}), 4); // the pattern byte as it is
    run(melee_map_clear);
    // Clearing leaves a ring of wall one cell wide: the ends of the first and last rows, and 77
    // and 153, the two ends of row 1.
    for (uint16_t c : {0, 76, 7469, 7545, 77, 153}) {
        EXPECT_EQ(cell(c), 0) << c;
    }
    // The innermost corners of that ring: 78 is row 1, column 1, and 7467 is row 96, column 75.
    for (uint16_t c : {78, 7467}) {
        EXPECT_EQ(cell(c), 255) << c;
    }
}

TEST_F(MeleeMapCases, PostsLinesAndOpenings)
{
    fill(255);
    // A post is a block of 4 by 4 cells starting two rows above and two columns left of the room
    // corner. At corner 0, 0 the columns -2 and -1 of row 1 wrap to 75 and 76 of row 0, and what
    // falls before cell 0 is dropped, which leaves 6 of the 16 cells.
    run(melee_map_put_post, {0, 0});
    for (uint16_t c : {0, 1, 75, 76, 77, 78}) {
        EXPECT_EQ(cell(c), 0) << c;
    }
    EXPECT_EQ(walls(), 6);
    fill(255);
    run(melee_map_put_post, {2, 0}); // columns 75-76 of rows 11-14 and 0-1 of rows 12-15
    EXPECT_EQ(walls(), 16);
    // The first and the last cell of the block: the wrap to the row above moves its left half up
    // by one row.
    EXPECT_EQ(cell(11 * 77 + 75), 0);
    EXPECT_EQ(cell(15 * 77 + 1), 0);
    fill(255);
    // Corner row 14 is cell row 98, just below the map, so the post may touch only rows 96 and 97;
    // the rows before them must stay open.
    run(melee_map_put_post, {14, 3});
    for (uint16_t c = 0; c < 96 * 77; ++c) {
        ASSERT_EQ(cell(c), 255) << c;
    }
    // Only the even sides 0 to 6 name a wall. For an odd side or 8 nothing may be drawn on an open
    // map, and nothing may be opened in a solid one.
    for (uint8_t side : {1, 3, 5, 7, 8}) {
        fill(255);
        run(melee_map_wall_line, {2, 2, side});
        run(melee_map_put_posts, {2, 2, side});
        EXPECT_EQ(walls(), 0) << int{side};
        fill(0);
        run(melee_map_open_passage, {24, side});
        EXPECT_EQ(walls(), MELEE_MAP_CELLS) << int{side};
    }
    // Top line then its opening: cells 0, 1, 5, 6 walled, 2-4 open.
    fill(255);
    run(melee_map_wall_side, {24, 0}); // room 24: row 2, column 2
    run(melee_map_open_passage, {24, 0});
    // The top line lies one cell row below the room's first: 1078 + 14 + 77 = 1169, which is row
    // 15, column 14.
    uint16_t line = 2 * 539 + 2 * 7 + 77;
    for (uint16_t c = 0; c < 7; ++c) {
        EXPECT_EQ(cell(static_cast<uint16_t>(line + c)), c >= 2 && c <= 4 ? 255 : 0) << c;
    }
}

class MeleeGridCases : public MeleeBuildingRig {};

TEST_F(MeleeGridCases, CellsCentresAndBorderSides)
{
    struct {
        uint16_t cell;
        uint16_t room;
    } rooms[] = {{0, 0}, {7545, 153}, {539, 11}, {76, 10}};
    // Room = cell row / 7 * 11 + cell column / 7, both divisions rounded down: cell 7545 is row
    // 97, column 76, so 13 * 11 + 10 = 153.
    for (auto c : rooms) {
        EXPECT_EQ(run(melee_room_of_cell, {c.cell}), c.room) << c.cell;
    }
    struct {
        uint16_t room, centre;
    } centres[] = {{0, 234}, {71, 3503}, {153, 7311}};
    // The centre is three rows and three columns into the room, 3 * 77 + 3 = 234. Room 71 is row
    // 6, column 5: 6 * 539 + 5 * 7 + 234 = 3503.
    for (auto c : centres) {
        EXPECT_EQ(run(melee_room_centre_cell, {c.room}), c.centre) << c.room;
    }
    struct {
        uint16_t room, side;
    } sides[] = {{0, 0}, {10, 0}, {143, 4}, {153, 4}, {11, 6}, {21, 2}};
    // Corner rooms lie on two borders, and the top or bottom wins: room 10 answers 0 and not 2,
    // room 143 answers 4 and not 6.
    for (auto c : sides) {
        EXPECT_EQ(run(melee_room_border_side, {c.room}), c.side) << c.room;
        EXPECT_EQ(run(melee_room_on_border, {c.room}), 1) << c.room;
    }
    EXPECT_EQ(run(melee_room_on_border, {60}), 0);
}

TEST_F(MeleeGridCases, StairsTestsCountersAndTheTopFloorList)
{
    put8(MELEE_CURRENT_FLOOR, 0);
    put16(MELEE_STAIRS_UP_ROOM, 60);
    put16(MELEE_STAIRS_DOWN_ROOM, 60);
    put8(MELEE_ROOM + 1, 60);
    // Room 60 is in room row 5, which starts at cell row 35. Cell row 38 is not yet at the up
    // stairs, and row 39 is.
    put8(MELEE_ROW + 1, 5 * 7 + 3);
    EXPECT_EQ(run(melee_at_stairs_up, {1}), 0);
    EXPECT_EQ(run(melee_at_stairs_down, {1}), 0);
    put8(MELEE_ROW + 1, 5 * 7 + 4);
    EXPECT_EQ(run(melee_at_stairs_up, {1}), 1);
    EXPECT_EQ(run(melee_in_stairs_down_room, {1}), 0); // floor 0
    // 255 stands for no stairs, and a room byte of 255 must not pass for a match with it.
    put16(MELEE_STAIRS_DOWN_ROOM, 255);
    put8(MELEE_ROOM + 1, 255);
    EXPECT_EQ(run(melee_at_stairs_down, {1}), 0);
    // The counter is one byte, so 255 wraps to 0.
    set_record(0, 9, MELEE_ROOM_COUNTER, 255);
    run(melee_increment_room_counter, {9});
    EXPECT_EQ(record(0, 9, MELEE_ROOM_COUNTER), 0);
    put8(MELEE_TOP_FLOOR_ROOMS, 17);
    put8(MELEE_TOP_FLOOR_ROOM_COUNT, 1);
    for (uint8_t floor : {0, 1, 2}) {
        put8(MELEE_CURRENT_FLOOR, floor);
        EXPECT_EQ(run(melee_room_in_top_floor_list, {17}), floor == 2 ? 1 : 0);
    }
    // The loop has left the floor at 2, where room 17 was just found in the list, so only the
    // building kind can change the answer.
    put8(MELEE_BUILDING_KIND, 2);
    EXPECT_EQ(run(melee_room_in_top_floor_list, {17}), 0);
}

TEST_F(MeleeGridCases, PresenceLowersTheCountOnlyForRoomsNotPresent)
{
    put8(MELEE_UNREVEALED_COUNT, 10);
    put8(MELEE_CURRENT_FLOOR, 1);
    // Storing 0 leaves the room not present, so the next call lowers the count again, from 9 to 8.
    // The third call finds the room present and leaves the count alone.
    run(melee_set_room_present, {5, 0});
    EXPECT_EQ(get8(MELEE_UNREVEALED_COUNT), 9); // also with v = 0
    run(melee_set_room_present, {5, 1});
    run(melee_set_room_present, {5, 1});
    EXPECT_EQ(get8(MELEE_UNREVEALED_COUNT), 8);
    EXPECT_EQ(record(1, 5, MELEE_ROOM_PRESENT), 1);
}

class MeleePassageCases : public MeleeBuildingRig {};

TEST_F(MeleePassageCases, WhereSidesAreStored)
{
    put8(MELEE_CURRENT_FLOOR, 0);
    struct {
        uint16_t room, d, place;
    } cases[] = {
        {10, 2, 40779}, {11, 6, 40779}, {150, 4, 41828}, {153, 2, 40700 + 7 * 154 + 2}, {30, 0, 40700 + 211}};
    for (auto c : cases) {
        run(melee_set_passage_kind, {c.room, c.d, PASSAGE_GAP});
        EXPECT_EQ(get8(c.place), PASSAGE_GAP) << c.room;
        put8(c.place, PASSAGE_DOOR);
        EXPECT_EQ(run(melee_passage_kind, {c.room, c.d}), PASSAGE_DOOR) << c.room;
        // An odd direction reads the even side just below it.
        EXPECT_EQ(run(melee_passage_kind, {c.room, static_cast<uint16_t>(c.d + 1)}), PASSAGE_DOOR) << c.room;
        put8(c.place, 0);
    }
}

TEST_F(MeleePassageCases, CountsAndTests)
{
    put8(MELEE_CURRENT_FLOOR, 0);
    for (uint16_t d : {0, 2, 4, 6}) {
        run(melee_set_passage_kind, {60, d, PASSAGE_DOOR});
    }
    EXPECT_EQ(run(melee_count_doors, {60}), 4);
    EXPECT_EQ(run(melee_count_closed_sides, {60}), 4);
    run(melee_set_passage_kind, {60, 0, PASSAGE_GAP});
    run(melee_set_passage_kind, {60, 2, PASSAGE_GAP});
    run(melee_set_passage_kind, {60, 4, PASSAGE_OPEN});
    run(melee_set_passage_kind, {60, 6, PASSAGE_OPEN});
    EXPECT_EQ(run(melee_count_doors, {60}), 0);
    // Two gaps and two open sides give 2 here, although melee_passage_closed answers 0 for both
    // kinds, so the two tests cannot stand in for each other.
    EXPECT_EQ(run(melee_count_closed_sides, {60}), 2);
    for (uint8_t kind = 0; kind < 4; ++kind) {
        run(melee_set_passage_kind, {60, 2, kind});
        EXPECT_EQ(run(melee_passage_open, {60, 2}), kind == 0 || kind == 3 ? 1 : 0);
        EXPECT_EQ(run(melee_passage_closed, {60, 3}), kind == 1 || kind == 2 ? 1 : 0);
    }
    put8(MELEE_ROOM + 2, 60);
    run(melee_set_passage_kind, {60, 2, PASSAGE_DOOR});
    // With direction 3 and a door on side 2, only melee_door_toward takes the odd direction as
    // that side.
    EXPECT_EQ(run(melee_door_ahead, {2, 3}), 0);
    EXPECT_EQ(run(melee_door_toward, {2, 3}), 1);
}

TEST_F(MeleePassageCases, ExitsAndWaysByBuildingKind)
{
    put8(MELEE_CURRENT_FLOOR, 0);
    // Every side open, also the outer ones: an outer side answers 0.
    for (uint8_t k : {1, 2, 3}) {
        put8(MELEE_BUILDING_KIND, k);
        for (int r = 0; r < 154; ++r) {
            put8(static_cast<uint16_t>(MELEE_ROOM_KIND + r), 8);
        }
        EXPECT_EQ(run(melee_room_exit_open, {5, 0}), 0) << int{k};
        EXPECT_EQ(run(melee_room_exit_open, {21, 2}), 0) << int{k};
        EXPECT_EQ(run(melee_room_exit_open, {11, 6}), 0) << int{k};
        EXPECT_EQ(run(melee_room_exit_open, {148, 4}), 0) << int{k};
        EXPECT_EQ(run(melee_room_exit_open, {60, 2}), 1) << int{k};
    }
    put8(MELEE_BUILDING_KIND, 1);
    run(melee_set_passage_kind, {60, 2, PASSAGE_DOOR});
    EXPECT_EQ(run(melee_room_exit_open, {60, 2}), 1); // a door lets routes through
    // Building kind 2: the hero in row 0 moving up meets no room beyond the
    // grid; the wall test decides.
    put8(MELEE_BUILDING_KIND, 2);
    put8(MELEE_ROOM, 5);
    set_record(0, 5, MELEE_ROOM_PASSAGE_TOP, PASSAGE_DOOR);
    // The rig checks no room bound, so this byte lies in floor 1's records, at room 250 - 180 =
    // 70.
    set_record(0, 250, MELEE_ROOM_TAG, 1); // 5 - 11 in 8 bits: not on the grid
    EXPECT_EQ(run(melee_way_blocked, {0, 0}), 0);
    set_record(0, 5, MELEE_ROOM_PASSAGE_TOP, PASSAGE_WALL);
    EXPECT_EQ(run(melee_way_blocked, {0, 1}), 1);
    // A ring room outside row 0: never blocked for the hero.
    put8(MELEE_ROOM, 143);
    set_record(0, 143, MELEE_ROOM_PASSAGE_LEFT, PASSAGE_WALL);
    EXPECT_EQ(run(melee_way_blocked, {0, 6}), 0);
    put8(MELEE_ROOM + 1, 148);
    // The exemption is the hero's alone: fighter 1 is stopped at the bottom border.
    EXPECT_EQ(run(melee_way_blocked, {1, 4}), 1);
}

class MeleeGoldenPlans : public MeleeBuildingRig {};

TEST_F(MeleeGoldenPlans, HashesAndPictures)
{
    struct Case {
        Templates templates;
        const char* name;
    } sets[] = {{Templates::uniform, "uniform"}, {Templates::corridors, "corridors"}};
    std::string all;
    for (const Case& set : sets) {
        for (uint16_t seed : {0, 2, 77, 255}) {
            for (uint8_t floors = 1; floors <= 3; ++floors) {
                // Each of the 24 plans (2 sets, 4 seeds, 3 floor counts) starts from a newly
                // loaded image, so none depends on the one before.
                prepare(set.templates, 0, floors, true);
                runtime_hooks.melee_trace_hook = nullptr;
                seed_with(seed);
                // Planning seeds the generator again from this word when it places the mission's
                // rooms, so it has to be fixed as well.
                random_word = seed;
                run(melee_plan_floors, {floors});
                std::string id =
                    std::string(set.name) + "_" + std::to_string(seed) + "_" + std::to_string(floors);
                SCOPED_TRACE(id);
                expect_melee_plan_from_templates(floors);
                // The loop order sets the order of the lines in plan_hashes.txt; reordering sets
                // or seeds changes that reference.
                all += id + " " + sha256_hex(plan_bytes(floors)) + "\n";
                expect_reference_image("tests/game/melee/reference/plan_" + id + ".ppm",
                                       melee_plan_picture(floors));
            }
        }
    }
    // The comparison takes bytes, so the hash text goes through the same helper as the pictures.
    std::vector<uint8_t> text(all.begin(), all.end());
    expect_reference_image("tests/game/melee/reference/plan_hashes.txt", text);
}

} // namespace
