// The room kinds of the single-floor buildings: mission kind 27's fixed
// layout and kind 3's growth by hand, and tables of the layouts' rules.
#include <gtest/gtest.h>

#include "game/melee/melee.h"
#include "tests/game/melee/melee_floor_rig.h"

namespace {

class MeleeRoomKinds : public MeleeFloorRig {
  protected:
    uint16_t scene_room(int j) { return get16(static_cast<uint16_t>(MELEE_SCENE_ROOMS + 2 * j)); }
    uint16_t distance(int r) { return get16(static_cast<uint16_t>(MELEE_ROUTE_TABLES + 2 * r)); }
    // The halls placed: a hall tags its rooms from the bottom right up, so
    // each one starts above the last room tagged. Logged until the room of
    // kind 6 is placed.
    std::vector<int> tagged;
    bool logging = true;
    void log_halls()
    {
        stand_ins.before = [this](TraceId id) {
            logging = logging && id != 0x1000D32C;
            if (logging && id == 0x10002298 && pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4)) == 1) {
                tagged.push_back(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2)));
            }
            return 0;
        };
    }
    int halls() const
    {
        int n = 0, last = -1;
        for (int r : tagged) {
            n += r > last ? 1 : 0;
            last = r;
        }
        return n;
    }
};

TEST_F(MeleeRoomKinds, MissionKind27IsAlwaysTheSameBuilding)
{
    prepare_building(2, 27);
    log_halls();
    seed_with(1);
    run(melee_lay_out_kind2_rooms);
    EXPECT_EQ(get8(MELEE_KIND2_ENTRY_ROOM), 147);
    EXPECT_EQ(scene_room(0) | scene_room(1) | scene_room(2), 0);
    std::vector<int> sixes;
    for (int k = 0; k < 154; ++k) {
        if (kind(k) == 6) {
            sixes.push_back(k);
        }
    }
    EXPECT_EQ(sixes, std::vector<int>{39});
    EXPECT_EQ(halls(), 14);
    EXPECT_EQ(std::vector<int>(tagged.begin(), tagged.begin() + 6), (std::vector<int>{23, 22, 12, 11, 1, 0}));
    for (int k : {0, 1, 11, 12, 22, 23}) { // the first hall: rows 0-2, columns 0-1
        EXPECT_EQ(kind(k), 1) << k;
        EXPECT_EQ(record(0, k, MELEE_ROOM_TAG), 1) << k;
    }
    EXPECT_EQ(kind_row(0), "11888888888");
    EXPECT_EQ(kind_row(7), "88888888888");
    EXPECT_EQ(kind_row(13), "88888822888");
    EXPECT_EQ(kind(8 * 11 + 3), 3);
    EXPECT_EQ(kind(8 * 11 + 4), 7);
    EXPECT_EQ(draws(), 446u);
    EXPECT_EQ(run(melee_random_below, {0x8000}), 140);
}

TEST_F(MeleeRoomKinds, GrowthWithoutExitsKeepsTheSeeds)
{
    prepare_building(3, 0, Templates::uniform, [](BrawlBuilder& b) { brawl_kind_exit_masks(b, {}); });
    seed_with(1);
    run(melee_lay_out_kind3_rooms);
    std::vector<int> eights, thirteens;
    for (int k = 0; k < 154; ++k) {
        if (kind(k) == 8) {
            eights.push_back(k);
            EXPECT_EQ(distance(k), 1) << k;
        } else {
            EXPECT_EQ(distance(k), 0) << k;
        }
        if (kind(k) == 13) {
            thirteens.push_back(k);
            EXPECT_EQ(record(0, k, MELEE_ROOM_TAG), 13) << k;
        }
    }
    EXPECT_EQ(eights, (std::vector<int>{38, 124}));
    EXPECT_EQ(std::count(traced.begin(), traced.end(), 0x10003570u), 1); // one wave
    EXPECT_EQ(get16(MELEE_GROWTH_WAVE), 2);
    EXPECT_EQ(thirteens, (std::vector<int>{18, 94, 96, 100, 123, 127, 130}));
    EXPECT_EQ(draws(), 99u);
}

TEST_F(MeleeRoomKinds, KindTestsAndTheGridBounds)
{
    struct Kind {
        uint16_t kind, is_348, plain, special2, special3;
    } kinds[] = {{0, 0, 1, 1, 0}, {1, 0, 1, 1, 0},  {2, 0, 1, 1, 0},  {3, 1, 0, 0, 0},
                 {4, 1, 0, 0, 0}, {5, 0, 0, 0, 0},  {6, 0, 1, 1, 0},  {7, 0, 1, 1, 0},
                 {8, 1, 0, 0, 0}, {13, 0, 1, 0, 1}, {15, 0, 1, 0, 0}, {200, 0, 1, 1, 0}};
    prepare_building(2, 0);
    for (const Kind& k : kinds) {
        EXPECT_EQ(run(melee_room_kind_is_348, {k.kind}), k.is_348) << k.kind;
        EXPECT_EQ(run(melee_room_kind_is_plain, {k.kind}), k.plain) << k.kind;
        set_kind(40, static_cast<uint8_t>(k.kind));
        for (uint8_t building : {1, 2, 3}) {
            put8(MELEE_BUILDING_KIND, building);
            uint16_t expected = building == 2 ? k.special2 : building == 3 ? k.special3 : 0;
            EXPECT_EQ(run(melee_room_is_special, {40}), expected) << k.kind << " in " << int{building};
        }
    }
    struct Grid {
        uint16_t row, column, inside;
    } grid[] = {{0xFF, 3, 0}, {14, 3, 0}, {3, 0xFF, 0}, {3, 11, 0}, {0, 0, 1}, {13, 10, 1}};
    for (const Grid& g : grid) {
        EXPECT_EQ(run(melee_room_in_grid, {g.row, g.column}), g.inside) << g.row << "," << g.column;
    }
    // Seven of the eight neighbours of kinds 3, 4 or 8, diagonals counted.
    for (int k = 0; k < 154; ++k) {
        set_kind(k, 8);
    }
    set_kind(28, 1);
    EXPECT_EQ(run(melee_room_neighbour_test, {40, 7}), 1);
    EXPECT_EQ(run(melee_room_neighbour_test, {40, 8}), 0);
    set_kind(52, 3);
    set_kind(50, 5);
    EXPECT_EQ(run(melee_room_neighbour_test, {40, 7}), 0);
    EXPECT_EQ(run(melee_room_neighbour_test, {40, 6}), 1);
    set_kind(40, 7);
    EXPECT_EQ(run(melee_room_neighbour_test, {40, 0}), 0); // only a room of kind 8
}

TEST_F(MeleeRoomKinds, HallBlocksTheirBoundsTheirRingAndTheEntryRoom)
{
    prepare_building(2, 0);
    for (int k = 0; k < 154; ++k) {
        set_kind(k, 8);
    }
    put8(MELEE_KIND2_ENTRY_ROOM, 148);
    struct Case {
        uint16_t row, column, rows, columns, fits;
    } cases[] = {{0, 0, 2, 2, 1},  {12, 0, 3, 2, 0}, {11, 0, 3, 2, 1}, {0, 9, 2, 3, 0}, {0, 8, 2, 3, 1},
                 {12, 0, 2, 2, 1}, {12, 3, 2, 2, 0}, {11, 5, 2, 2, 0}, {10, 5, 2, 2, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(run(melee_scan_room_block, {c.row, c.column, c.rows, c.columns}), c.fits)
            << c.row << "," << c.column << " " << c.rows << "x" << c.columns;
    }
    set_kind(11 * 3 + 4, 4); // a ring of kind 4 is allowed, a hall room of it not
    EXPECT_EQ(run(melee_scan_room_block, {1, 3, 2, 2}), 1);
    EXPECT_EQ(run(melee_scan_room_block, {2, 3, 2, 2}), 0);
    set_kind(11 * 3 + 4, 1); // another hall in the ring
    EXPECT_EQ(run(melee_scan_room_block, {1, 5, 2, 2}), 0);
    // A hall tried beyond the bounds has drawn its shape, and no kind.
    seed_with(3);
    run(melee_try_hall, {12, 9});
    EXPECT_EQ(draws(), 1u);
}

TEST_F(MeleeRoomKinds, SceneRoomsAndTheirNeighbours)
{
    prepare_building(2, 0);
    run(melee_fill_room_kinds_8);
    run(melee_clear_scene_rooms);
    run(melee_mark_scene_room_neighbours); // none: nothing changes
    EXPECT_EQ(kind_row(1), "88888888888");
    seed_with(4);
    run(melee_place_scene_rooms, {3});
    uint16_t c = scene_room(0) % 11;
    EXPECT_GE(c, 4);
    EXPECT_LE(c, 8);
    EXPECT_EQ(scene_room(0), 2 * 11 + c);
    EXPECT_EQ(scene_room(1), 3 * 11 + c);
    EXPECT_EQ(scene_room(2), 4 * 11 + c);
    for (int col = 0; col < 11; ++col) {
        EXPECT_EQ(kind(3 * 11 + col), col == c ? 5 : 4) << col;
    }
    set_kind(1 * 11 + c, 7);
    set_kind(5 * 11 + c, 6);
    run(melee_mark_scene_room_neighbours);
    EXPECT_EQ(kind(1 * 11 + c), 8);
    EXPECT_EQ(kind(5 * 11 + c), 8);
    EXPECT_EQ(kind(2 * 11 + c), 5);
}

// Kinds 8 hand on 1 up and down, 2 sideways; 0-2 a kind of the table; a
// room reached twice in a wave keeps the kind of the lower-numbered room;
// a step sideways off the grid continues on the next row, one up or down
// off the grid is not taken; a closed side stops the growth.
TEST_F(MeleeRoomKinds, OneWaveOfTheGrowth)
{
    prepare_building(3, 0);
    for (int k = 0; k < 154; ++k) {
        set_kind(k, 7);
    }
    run(melee_clear_back_route_table, {0});
    auto seed_room = [this](int k, uint8_t kind) {
        set_kind(k, kind);
        put16(static_cast<uint16_t>(MELEE_ROUTE_TABLES + 2 * k), 1);
    };
    seed_room(40, 8); // all four ways
    seed_room(30, 8); // 41 from above, before 52
    seed_room(52, 0); // up: a table kind, but 41 is taken by then
    seed_room(43, 8); // right of column 10: room 44, row 4 column 0
    seed_room(5, 8);  // up from row 0: nothing
    seed_room(100, 8);
    set_record(0, 100, MELEE_ROOM_PASSAGE_LEFT, PASSAGE_WALL); // closed on the left
    put16(MELEE_GROWTH_WAVE, 1);
    seed_with(6);
    run(melee_grow_room_kinds_step);
    EXPECT_EQ(get8(MELEE_GROWTH_DONE), 0);
    EXPECT_EQ(get16(MELEE_GROWTH_WAVE), 2);
    struct Reached {
        int room;
        uint8_t kind;
    } reached[] = {{29, 2}, {39, 2}, {51, 1}, {41, 1}, {31, 2}, {19, 1}, {44, 2},  {32, 1},
                   {42, 2}, {54, 1}, {4, 2},  {6, 2},  {16, 1}, {89, 1}, {101, 2}, {111, 1}};
    for (const Reached& r : reached) {
        EXPECT_EQ(distance(r.room), 2) << r.room;
        EXPECT_EQ(kind(r.room), r.kind) << r.room;
    }
    EXPECT_EQ(distance(99), 0);
    EXPECT_EQ(kind(99), 7);
    // Room 52 (kind 0) reached 53, 51 was taken by 40, 63 below: the table's kinds.
    EXPECT_EQ(distance(53), 2);
    EXPECT_EQ(distance(63), 2);
    EXPECT_EQ(draws(), 2u); // one choice for each of 53 and 63
}

TEST_F(MeleeRoomKinds, TheGrowthStopsAfter154Waves)
{
    prepare_building(3, 0);
    int waves = 0;
    stand_ins.before = [&waves](TraceId id) {
        if (id == 0x10003570) { // a wave that always reaches something
            ++waves;
            pc_pop();
            return 1;
        }
        return 0;
    };
    seed_with(1);
    run(melee_lay_out_kind3_rooms);
    EXPECT_EQ(waves, 154);
}

} // namespace
