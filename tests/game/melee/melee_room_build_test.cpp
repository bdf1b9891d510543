// Room construction and the floor build: the hand values of the walled,
// hall and pattern rooms, the figures each room kind draws, presence and
// the unrevealed count after a build.
#include <gtest/gtest.h>

#include "game/melee/melee.h"
#include "tests/game/melee/melee_floor_rig.h"

namespace {

class MeleeRoomBuild : public MeleeFloorRig {
  protected:
    // The sides of room k on floor 0: top, right, bottom, left.
    void sides(int k, uint8_t top, uint8_t right, uint8_t bottom, uint8_t left)
    {
        set_record(0, k, MELEE_ROOM_PASSAGE_TOP, top);
        set_record(0, k + 1, MELEE_ROOM_PASSAGE_LEFT, right);
        set_record(0, k + 11, MELEE_ROOM_PASSAGE_TOP, bottom);
        set_record(0, k, MELEE_ROOM_PASSAGE_LEFT, left);
    }
};

TEST_F(MeleeRoomBuild, WalledRoomNotPresentGetsWallsAndPostsOnly)
{
    sides(12, PASSAGE_WALL, PASSAGE_DOOR, PASSAGE_OPEN, PASSAGE_GAP);
    run(melee_map_clear);
    run(melee_build_room, {4, 12});
    for (uint16_t c = 623; c <= 629; ++c) {
        EXPECT_EQ(cell(c), 0) << c;
    }
    for (uint16_t c : {782, 932, 937}) {
        EXPECT_EQ(cell(c), 0) << c;
    }
    for (uint16_t c : {778, 934, 700, 702, 703, 704}) {
        EXPECT_EQ(cell(c), 255) << c;
    }
    EXPECT_TRUE(figures.empty());
    // Built again: the same cells.
    std::vector<uint8_t> once = melee_map_bytes();
    run(melee_build_room, {2, 12});
    EXPECT_EQ(melee_map_bytes(), once);
}

TEST_F(MeleeRoomBuild, PresentWalledRoomDrawsFloorSidesPostsAndMark)
{
    sides(12, PASSAGE_WALL, PASSAGE_DOOR, PASSAGE_OPEN, PASSAGE_GAP);
    set_record(0, 12, MELEE_ROOM_PRESENT, 1);
    set_record(0, 12, MELEE_ROOM_MARK, 14);
    run(melee_build_room, {4, 12});
    std::vector<FigureCall> expected = {
        {4, 375, 28, 28},                                                       // the floor
        {4, 389, 28, 28}, {4, 386, 56, 28}, {4, 387, 28, 28},                   // top, right, left
        {4, 395, 28, 28}, {4, 395, 56, 28}, {4, 395, 28, 56}, {4, 395, 56, 56}, // posts
        {4, 397, 42, 42}};                                                      // mark 14 repeats 1
    EXPECT_EQ(figures, expected);

    // A stairs room: its floor, then 380 for the floor's up-stairs room, 379 for another.
    for (uint16_t up : {12, 13}) {
        figures.clear();
        set_record(0, 12, MELEE_ROOM_STAIRS, 123);
        put16(MELEE_STAIRS_UP_ROOM, up);
        run(melee_build_walled_room, {4, 12});
        ASSERT_GE(figures.size(), 2u);
        EXPECT_EQ(figures[0].figure, 375);
        EXPECT_EQ(figures[1].figure, up == 12 ? 380 : 379);
    }
}

TEST_F(MeleeRoomBuild, BuildingKindsAndRoomsThatBuildNothing)
{
    for (uint8_t building : {0, 4}) {
        put8(MELEE_BUILDING_KIND, building);
        fill_map(7);
        run(melee_build_room, {4, 12});
        EXPECT_EQ(cell(623), 7);
    }
    put8(MELEE_BUILDING_KIND, 1);
    for (uint16_t k : {154, 255}) {
        traced.clear();
        run(melee_build_room, {4, k});
        EXPECT_EQ(traced.size(), 1u) << k;
    }
    EXPECT_EQ(cell(623), 7);
}

TEST_F(MeleeRoomBuild, PatternRoomOfKindOne)
{
    prepare_building(3, 0, Templates::uniform, [](BrawlBuilder& b) {
        brawl_room_patterns(b, [](int k, int r, int c) { return static_cast<uint8_t>(10 * r + c + k); });
    });
    set_kind(12, 1);
    run(melee_build_room, {4, 12});
    EXPECT_EQ(cell(625), 13);
    EXPECT_EQ(cell(701), 22);
    EXPECT_EQ(figures, (std::vector<FigureCall>{{4, 410, 28, 28}}));
    struct Case {
        uint8_t kind;
        std::vector<uint16_t> drawn;
    } cases[] = {{13, {422, 416, 422}}, {14, {423}}, {15, {423}}, {2, {411}}};
    for (const Case& c : cases) {
        figures.clear();
        set_kind(12, c.kind);
        run(melee_build_pattern_room_at, {4, 1, 1});
        EXPECT_EQ(figures_on(4), c.drawn) << int{c.kind};
    }
}

TEST_F(MeleeRoomBuild, HallRoomsOfBuildingKind2)
{
    prepare_building(2, 0);
    for (int k = 0; k < 154; ++k) {
        set_kind(k, 8);
    }
    // A 3 by 3 hall of kind 1 at rows 2-4, columns 2-4; a run of kind 5 in
    // column 8, rows 3-5; kinds 3, 4, 6, 7 at row 8.
    for (int r = 2; r <= 4; ++r) {
        for (int c = 2; c <= 4; ++c) {
            set_kind(11 * r + c, 1);
        }
    }
    for (int r = 3; r <= 5; ++r) {
        set_kind(11 * r + 8, 5);
    }
    set_kind(11 * 8 + 1, 3);
    set_kind(11 * 8 + 3, 4);
    set_kind(11 * 8 + 5, 6);
    set_kind(11 * 8 + 7, 7);
    struct Case {
        int row, column;
        std::vector<uint16_t> drawn;
        uint8_t tag;
    } cases[] = {
        {2, 2, {433}, 1},      {3, 3, {437}, 1},      {4, 4, {441}, 1},      {2, 4, {435}, 1},
        {3, 8, {442, 443}, 0}, {4, 8, {442, 444}, 0}, {5, 8, {442, 445}, 0}, {0, 0, {442}, 0},
        {8, 1, {442, 449}, 0}, {8, 3, {446}, 0},      {8, 5, {442, 451}, 6}, {8, 7, {442, 450}, 7},
    };
    for (const Case& c : cases) {
        figures.clear();
        run(melee_build_hall_room_at, {4, static_cast<uint16_t>(c.row), static_cast<uint16_t>(c.column)});
        EXPECT_EQ(figures_on(4), c.drawn) << c.row << "," << c.column;
        EXPECT_EQ(record(0, 11 * c.row + c.column, MELEE_ROOM_TAG), c.tag) << c.row << "," << c.column;
    }
    // The hall tiles stand 3 pixels right of and above the corner.
    figures.clear();
    run(melee_build_hall_room_at, {4, 2, 2});
    EXPECT_EQ(figures, (std::vector<FigureCall>{{4, 433, 59, 53}}));
    // A corridor room is walled left and right whatever its passages.
    EXPECT_EQ(record(0, 11 * 4 + 8, MELEE_ROOM_PASSAGE_LEFT), PASSAGE_WALL);
    EXPECT_EQ(record(0, 11 * 4 + 9, MELEE_ROOM_PASSAGE_LEFT), PASSAGE_WALL);
}

// The outer ring's hall rooms wall only their on-grid neighbours' sides,
// never a room of another row or what lies beyond the grid's rows; a
// corridor room at row 0 or 13 takes its end figures.
TEST_F(MeleeRoomBuild, OuterRingHallRoomsWallOnlyNeighboursOnTheGrid)
{
    prepare_building(2, 0, Templates::uniform, [](BrawlBuilder& b) {
        brawl_hall_patterns(b, [](int, int, int) { return uint8_t{255}; });
    });
    for (int k = 0; k < 154; ++k) {
        set_kind(k, 1);
    }
    struct Case {
        uint16_t row, column;
        std::vector<int> neighbour_sides; // on the grid: top, right, bottom, left
    } cases[] = {{0, 10, {4, 6}}, {1, 0, {0, 2, 4}}, {13, 0, {0, 2}}, {0, 0, {2, 4}}, {13, 10, {0, 6}}};
    const int step[8] = {-11, 0, 1, 0, 11, 0, -1, 0};
    for (const Case& c : cases) {
        uint16_t k = 11 * c.row + c.column;
        fill_map(255);
        for (uint16_t d = 0; d < 8; d += 2) {
            run(melee_map_wall_side, {k, d});
        }
        for (int d : c.neighbour_sides) {
            run(melee_map_wall_side,
                {static_cast<uint16_t>(k + step[d]), static_cast<uint16_t>((d + 4) & 7)});
        }
        std::vector<uint8_t> expected = melee_map_bytes();
        fill_map(255);
        run(melee_build_hall_room_at, {4, c.row, c.column});
        EXPECT_EQ(melee_map_bytes(), expected) << k;
    }
    for (int k = 0; k < 154; ++k) {
        set_kind(k, 8);
    }
    set_kind(5, 5);
    set_kind(137, 5);
    set_kind(148, 5);
    put8(static_cast<uint16_t>(MELEE_ROOM_KIND - 6), 5);   // what lies above room 5
    put8(static_cast<uint16_t>(MELEE_ROOM_KIND + 159), 5); // and below room 148
    figures.clear();
    run(melee_build_hall_room_at, {4, 0, 5});
    run(melee_build_hall_room_at, {4, 13, 5});
    EXPECT_EQ(figures_on(4), (std::vector<uint16_t>{442, 443, 442, 445}));
}

TEST_F(MeleeRoomBuild, FallenNearARoomAndTheListBound)
{
    // Entries in room 12, next to it (13), diagonal (24) and on floor 1.
    uint16_t cells[] = {626 + 77, 626 + 7 + 77, 626 + 7 + 539, 626 + 77};
    uint8_t floors[] = {0, 0, 0, 1};
    for (int j = 0; j < 4; ++j) {
        put16(static_cast<uint16_t>(MELEE_FALLEN_CELL + 2 * j), cells[j]);
        put8(static_cast<uint16_t>(MELEE_FALLEN_FLOOR + j), floors[j]);
    }
    put16(MELEE_FALLEN_COUNT, 4);
    std::vector<uint16_t> drawn;
    stand_ins.before = [&drawn](TraceId id) {
        if (id == 0x1000961C) {
            drawn.push_back(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4)));
            pc_pop();
            return 1;
        }
        return 0;
    };
    run(melee_draw_fallen_near_room, {4, 12});
    EXPECT_EQ(drawn, (std::vector<uint16_t>{0, 1}));
    // A count beyond the list's 300 entries reads no further, whatever the
    // fields behind the list hold.
    drawn.clear();
    for (uint16_t j = 0; j < 320; ++j) {
        put8(static_cast<uint16_t>(MELEE_FALLEN_FLOOR + j), 0);
        put16(static_cast<uint16_t>(MELEE_FALLEN_CELL + 2 * j), 626 + 77);
    }
    put16(MELEE_FALLEN_COUNT, 0xFFFF);
    run(melee_draw_fallen_near_room, {4, 12});
    EXPECT_EQ(drawn.size(), 300u);
}

TEST_F(MeleeRoomBuild, RoomIsOrAdjoins)
{
    struct Case {
        uint16_t a, b, result;
    } cases[] = {{12, 12, 1}, {12, 1, 1},  {12, 23, 1}, {12, 11, 1},  {12, 13, 1},
                 {12, 24, 0}, {0, 255, 0}, {5, 250, 0}, {153, 154, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(run(melee_room_is_or_adjoins, {c.a, c.b}), c.result) << c.a << " " << c.b;
    }
    EXPECT_EQ(run(melee_is_figure_424_441, {423}), 0);
    EXPECT_EQ(run(melee_is_figure_424_441, {424}), 1);
    EXPECT_EQ(run(melee_is_figure_424_441, {441}), 1);
    EXPECT_EQ(run(melee_is_figure_424_441, {442}), 0);
}

} // namespace
