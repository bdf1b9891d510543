// Routes between rooms: the slots' tables and their swap, a whole build by
// the room weights, the hero's lines of view, step 2's few relabellings a
// pass, distances against a reference shortest path, a ring that would
// overflow, the floor's start routes and the hero's start room.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <queue>
#include <random>
#include <vector>

#include "tests/game/melee/melee_character_rig.h"

namespace {

constexpr uint16_t SET_DISTANCE = 0xC45C, SEED = 0xC4E0, RANDOM = 0x170E;

class MeleeRoutes : public MeleeCharacterRig {
  protected:
    MeleeRoutes()
    {
        put8(MELEE_ROUTE_STEP_BUDGET, 7);
        run(melee_init_route_slots);
    }
    uint8_t slot(uint16_t table, uint8_t s) { return get8(static_cast<uint16_t>(table + s)); }
    uint16_t distance(uint8_t t, uint8_t room)
    {
        return get16(static_cast<uint16_t>(MELEE_ROUTE_TABLES + MELEE_ROUTE_TABLE_SIZE * t + 2 * room));
    }
    std::array<uint16_t, MELEE_ROOM_COUNT> front(uint8_t s)
    {
        std::array<uint16_t, MELEE_ROOM_COUNT> d{};
        for (uint8_t r = 0; r < MELEE_ROOM_COUNT; ++r) {
            d[r] = distance(slot(MELEE_ROUTE_FRONT_TABLE, s), r);
        }
        return d;
    }
    // The kind of side d of room r from the records the test laid: the top
    // and left sides are the room's own, the others its neighbour's.
    uint8_t side_kind(uint8_t r, uint8_t d)
    {
        uint8_t holder = d == 2 ? r + 1 : d == 4 ? r + MELEE_ROOM_COLUMNS : r;
        return record(0, holder, d == 0 || d == 4 ? MELEE_ROOM_PASSAGE_TOP : MELEE_ROOM_PASSAGE_LEFT);
    }
    // The room beyond side d on the 11 by 14 grid, -1 off it.
    static int beyond(uint8_t r, uint8_t d)
    {
        int row = r / MELEE_ROOM_COLUMNS, column = r % MELEE_ROOM_COLUMNS;
        if ((d == 0 && row == 0) || (d == 4 && row == MELEE_ROOM_ROWS - 1) || (d == 6 && column == 0) ||
            (d == 2 && column == MELEE_ROOM_COLUMNS - 1)) {
            return -1;
        }
        static const int step[4] = {-MELEE_ROOM_COLUMNS, 1, MELEE_ROOM_COLUMNS, -1};
        return r + step[d / 2];
    }
    // The route weights the rule gives, worked out from what the test laid
    // (building kind 1, no objective): slot 0 costs the hero's view marks
    // (2 along the lines he faces, 1 along the others, a line going on
    // through open sides and gaps) and the rooms' fall weights, the other
    // slots 1 a room; each active other adds 100 to its room.
    std::array<uint32_t, MELEE_ROOM_COUNT> weights(uint8_t s)
    {
        std::array<uint32_t, MELEE_ROOM_COUNT> w{};
        for (uint8_t r = 0; r < MELEE_ROOM_COUNT; ++r) {
            w[r] = s == 0 ? get16(static_cast<uint16_t>(MELEE_ROOM_FALL_WEIGHT + 2 * r)) : 1;
        }
        if (s == 0) {
            uint8_t hero = c8(MELEE_ROOM, 0), facing = c8(MELEE_FACING, 0);
            for (uint8_t d = 0; d < 8; d = static_cast<uint8_t>(d + 2)) {
                int room = hero;
                while (true) {
                    uint8_t kind = side_kind(static_cast<uint8_t>(room), d);
                    int next = beyond(static_cast<uint8_t>(room), d);
                    if ((kind != PASSAGE_OPEN && kind != PASSAGE_GAP) || next < 0) {
                        break;
                    }
                    room = next;
                    w[static_cast<size_t>(room)] += d == facing ? 2 : 1;
                }
            }
        }
        for (uint8_t i = 1; i < MELEE_CHARACTER_COUNT; ++i) {
            if (c8(MELEE_ACTIVE, i) != 0) {
                w[c8(MELEE_ROOM, i)] += 100;
            }
        }
        return w;
    }
    // Dijkstra from the target over the sides a route may take in building
    // kind 1 (any but a wall, none off the grid), entering a room costing
    // its weight; the target is 1, rooms not reached 0.
    std::array<uint16_t, MELEE_ROOM_COUNT> reference(uint8_t target, uint8_t s)
    {
        EXPECT_EQ(get8(MELEE_BUILDING_KIND), 1);
        EXPECT_NE(get8(MELEE_MISSION_KIND), 6) << "character 6 would weigh nothing";
        const std::array<uint32_t, MELEE_ROOM_COUNT> w = weights(s);
        std::array<uint32_t, MELEE_ROOM_COUNT> best{};
        std::priority_queue<std::pair<uint32_t, uint8_t>, std::vector<std::pair<uint32_t, uint8_t>>,
                            std::greater<>>
            open;
        best[target] = 1;
        open.push({1, target});
        while (!open.empty()) {
            auto [d, room] = open.top();
            open.pop();
            if (d != best[room]) {
                continue;
            }
            for (uint8_t side = 0; side < 8; side = static_cast<uint8_t>(side + 2)) {
                int next = beyond(room, side);
                if (next < 0 || side_kind(room, side) == PASSAGE_WALL) {
                    continue;
                }
                uint32_t c = d + w[static_cast<size_t>(next)];
                if (best[static_cast<size_t>(next)] == 0 || c < best[static_cast<size_t>(next)]) {
                    best[static_cast<size_t>(next)] = c;
                    open.push({c, static_cast<uint8_t>(next)});
                }
            }
        }
        std::array<uint16_t, MELEE_ROOM_COUNT> out{};
        std::transform(best.begin(), best.end(), out.begin(),
                       [](uint32_t v) { return static_cast<uint16_t>(v); });
        return out;
    }
};

TEST_F(MeleeRoutes, SlotsStartInvalidAndABuildSwapsTheirTables)
{
    for (uint8_t s = 0; s < 4; ++s) {
        EXPECT_EQ(slot(MELEE_ROUTE_FRONT_TABLE, s), 2 * s + 1);
        EXPECT_EQ(slot(MELEE_ROUTE_BACK_TABLE, s), 2 * s);
        EXPECT_EQ(slot(MELEE_ROUTE_VALID, s), 0);
    }
    // Every weight 1 off slot 0: 1 plus the rooms stepped through.
    run(melee_rebuild_route_slot, {1, 0});
    EXPECT_EQ(slot(MELEE_ROUTE_FRONT_TABLE, 1), 2);
    EXPECT_EQ(slot(MELEE_ROUTE_BACK_TABLE, 1), 3);
    EXPECT_EQ(slot(MELEE_ROUTE_VALID, 1), 1);
    EXPECT_EQ(slot(MELEE_ROUTE_TARGET_ROOM, 1), 0);
    auto d = front(1);
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(d[10], 11);
    EXPECT_EQ(d[143], 14);
    EXPECT_EQ(d[153], 24);
    EXPECT_EQ(slot(MELEE_ROUTE_FAR_ROOM, 1), 153);
    // An occupied room costs 100 more; the way round it is cheaper.
    put_in_room(2, 1);
    run(melee_rebuild_route_slot, {1, 0});
    EXPECT_EQ(slot(MELEE_ROUTE_FRONT_TABLE, 1), 3);
    d = front(1);
    EXPECT_EQ(d[1], 102);
    EXPECT_EQ(d[2], 5);
    // A room shut on every side is never reached.
    for (uint8_t side : {0, 2, 4, 6}) {
        set_side(60, side, PASSAGE_WALL);
    }
    run(melee_rebuild_route_slot, {1, 0});
    EXPECT_EQ(front(1)[60], 0);
    EXPECT_EQ(slot(MELEE_ROUTE_VALID, 0), 0); // the other slots untouched
}

TEST_F(MeleeRoutes, HeroViewMarksHisLinesToTheGridsEdge)
{
    // The outer sides of the rig's rooms are open bytes: a line that did
    // not stop at the edge would go on into the next row.
    struct Case {
        uint8_t building, facing;
        int twos, ones;
    } cases[] = {{1, 2, 5, 18}, {1, 1, 0, 23}, {2, 2, 5, 18}, {3, 2, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.building) << "/" << int(c.facing));
        put8(MELEE_BUILDING_KIND, c.building);
        put_in_room(0, 60, c.facing);
        for (uint16_t r = 0; r < MELEE_ROOM_COUNT; ++r) {
            put8(static_cast<uint16_t>(MELEE_ROOM_VIEW_MARK + r), 9);
        }
        run(melee_mark_hero_view);
        int twos = 0, ones = 0;
        for (uint8_t r = 0; r < MELEE_ROOM_COUNT; ++r) {
            uint8_t m = get8(static_cast<uint16_t>(MELEE_ROOM_VIEW_MARK + r));
            bool line = r != 60 && (r / 11 == 5 || r % 11 == 5);
            EXPECT_EQ(m, line && c.building != 3 ? (c.facing == 2 && r > 60 && r <= 65 ? 2 : 1) : 0)
                << int(r);
            twos += m == 2;
            ones += m == 1;
        }
        EXPECT_EQ(twos, c.twos);
        EXPECT_EQ(ones, c.ones);
    }
    // A closed side ends the line; in building kind 2 so does a hall beyond.
    put8(MELEE_BUILDING_KIND, 1);
    set_side(62, 2, PASSAGE_DOOR);
    set_side(60, 0, PASSAGE_WALL);
    set_side(60, 4, PASSAGE_GAP);
    run(melee_mark_hero_view);
    EXPECT_EQ(get8(MELEE_ROOM_VIEW_MARK + 62), 2);
    EXPECT_EQ(get8(MELEE_ROOM_VIEW_MARK + 63), 0);
    EXPECT_EQ(get8(MELEE_ROOM_VIEW_MARK + 49), 0);
    EXPECT_EQ(get8(MELEE_ROOM_VIEW_MARK + 71), 1);
    put8(MELEE_BUILDING_KIND, 2);
    set_tag(58, 4);
    run(melee_mark_hero_view);
    EXPECT_EQ(get8(MELEE_ROOM_VIEW_MARK + 59), 1);
    EXPECT_EQ(get8(MELEE_ROOM_VIEW_MARK + 58), 0);
}

TEST_F(MeleeRoutes, StepTwoRelabelsAFewRoomsAPassAndPublishesWhenDone)
{
    put_in_room(0, 20);
    run(melee_rebuild_route_slot, {0, 20});
    auto old = front(0);
    EXPECT_EQ(old[20], 1);

    // Noticed, the hero in the same room: nothing starts, the flag stays.
    put8(MELEE_ROUTE_MAP_STALE, 1);
    put8(MELEE_ROUTE_MAP_ROOM, 20);
    traced.clear();
    run(melee_update_route_slot, {0, 20, 7});
    EXPECT_EQ(reported(SEED), 0);
    EXPECT_EQ(get8(MELEE_ROUTE_MAP_STALE), 1);

    // He moves: a build toward room 100 starts; its steps relabel 7 to 10
    // rooms each while readers keep the old table.
    put_in_room(0, 100);
    traced.clear();
    run(melee_update_route_slot, {0, 100, 7});
    EXPECT_EQ(reported(SEED), 1);
    EXPECT_EQ(get8(MELEE_ROUTE_MAP_STALE), 0);
    EXPECT_EQ(get8(MELEE_ROUTE_MAP_ROOM), 100);
    EXPECT_EQ(slot(MELEE_ROUTE_VALID, 0), 0);
    std::vector<int> relabels;
    while (slot(MELEE_ROUTE_VALID, 0) == 0) {
        EXPECT_EQ(front(0), old);
        traced.clear();
        run(melee_update_route_slot, {0, 100, 7});
        relabels.push_back(reported(SET_DISTANCE));
    }
    ASSERT_GT(relabels.size(), 10u);
    for (size_t k = 0; k + 1 < relabels.size(); ++k) {
        EXPECT_GE(relabels[k], 7) << k;
        EXPECT_LE(relabels[k], 10) << k;
    }
    EXPECT_LE(relabels.back(), 10);
    auto now = front(0);
    EXPECT_EQ(now[100], 1);
    EXPECT_EQ(now, reference(100, 0));
}

// Two neighbouring rooms weighing FFFFh and 0 wrap the word sums: every
// round between them lowers both distances, so the queue never empties.
// The rebuild gives up after its bound with the slot as it was, and step 2
// goes on with the build a budget at a time.
TEST_F(MeleeRoutes, ARebuildOnWrappingWeightsGivesUpAfterItsBound)
{
    constexpr uint16_t ADVANCE = 0xC5D8;
    put_in_room(0, 20);
    put16(static_cast<uint16_t>(MELEE_ROOM_FALL_WEIGHT + 2 * 140), 0xFFFF);
    put16(static_cast<uint16_t>(MELEE_ROOM_FALL_WEIGHT + 2 * 141), 0);
    auto old = front(0);
    traced.clear();
    run(melee_rebuild_route_slot, {0, 20});
    EXPECT_EQ(reported(ADVANCE), 10000);
    EXPECT_EQ(slot(MELEE_ROUTE_VALID, 0), 0);
    EXPECT_EQ(slot(MELEE_ROUTE_FRONT_TABLE, 0), 1);
    EXPECT_EQ(front(0), old);

    put8(MELEE_ROUTE_MAP_STALE, 1);
    traced.clear();
    run(melee_update_route_slot, {0, 100, 7});
    EXPECT_EQ(reported(ADVANCE), 1);
    EXPECT_EQ(reported(SEED), 0);
    EXPECT_EQ(slot(MELEE_ROUTE_VALID, 0), 0);
}

TEST_F(MeleeRoutes, DistancesAreShortestPathsOnSeededGrids)
{
    const uint8_t kinds[] = {PASSAGE_OPEN, PASSAGE_OPEN, PASSAGE_WALL, PASSAGE_DOOR, PASSAGE_GAP};
    for (unsigned grid = 0; grid < 50; ++grid) {
        SCOPED_TRACE(grid);
        std::mt19937 rng(grid);
        for (uint8_t r = 0; r < MELEE_ROOM_COUNT; ++r) {
            set_passage(r, MELEE_ROOM_PASSAGE_TOP, kinds[rng() % 5]);
            set_passage(r, MELEE_ROOM_PASSAGE_LEFT, kinds[rng() % 5]);
            put16(static_cast<uint16_t>(MELEE_ROOM_FALL_WEIGHT + 2 * r),
                  static_cast<uint16_t>(10 * (rng() % 4)));
        }
        for (uint8_t i = 0; i < MELEE_CHARACTER_COUNT; ++i) {
            put_in_room(i, static_cast<uint8_t>(rng() % MELEE_ROOM_COUNT), static_cast<uint8_t>(rng() % 8));
            set_c8(MELEE_ACTIVE, i, static_cast<uint8_t>(i == 0 || rng() % 2 == 0));
        }
        auto s = static_cast<uint8_t>(grid % 2 == 0 ? 0 : 2);
        auto target = static_cast<uint8_t>(rng() % MELEE_ROOM_COUNT);
        const auto expected = reference(target, s);
        run(melee_rebuild_route_slot, {s, target});
        EXPECT_EQ(front(s), expected);
    }
}

// A ring with 255 rooms waiting keeps the rooms that enter it: the waiting
// copies are folded to one per room. On a cross of dead-end corridors a
// lost entry would leave a whole arm unreached.
TEST_F(MeleeRoutes, FullRingLosesNoRoom)
{
    for (uint8_t r = 0; r < MELEE_ROOM_COUNT; ++r) {
        set_passage(r, MELEE_ROOM_PASSAGE_TOP, PASSAGE_WALL);
        set_passage(r, MELEE_ROOM_PASSAGE_LEFT, PASSAGE_WALL);
    }
    for (uint8_t c = 1; c < 11; ++c) {
        set_passage(static_cast<uint8_t>(55 + c), MELEE_ROOM_PASSAGE_LEFT, PASSAGE_OPEN);
    }
    for (uint8_t row = 1; row < 14; ++row) {
        set_passage(static_cast<uint8_t>(11 * row + 5), MELEE_ROOM_PASSAGE_TOP, PASSAGE_OPEN);
    }
    put8(MELEE_ROUTE_BUILD_SLOT, 1);
    run(melee_route_build_seed, {60});
    const uint16_t ring = MELEE_ROUTE_QUEUE + 256;
    for (uint16_t k = 1; k < 255; ++k) {
        put8(static_cast<uint16_t>(ring + k), 60);
    }
    put8(MELEE_ROUTE_QUEUE_TAIL + 1, 255);
    int calls = 0;
    while (slot(MELEE_ROUTE_VALID, 1) == 0 && calls < 1000) {
        run(melee_route_build_advance);
        ++calls;
    }
    auto d = front(1);
    EXPECT_EQ(d, reference(60, 1));
    EXPECT_EQ(d[5], 6);
    EXPECT_EQ(d[65], 6);
    EXPECT_EQ(d[148], 9);
    EXPECT_EQ(d[55], 6);
    EXPECT_EQ(d[0], 0);
}

TEST_F(MeleeRoutes, HeroStartRoomByBuildingKind)
{
    for (uint8_t c = 0; c < 3; ++c) {
        set_tag(static_cast<uint8_t>(143 + c), 5);
    }
    EXPECT_EQ(run(melee_hero_start_room), 146u);
    for (uint8_t c = 3; c < 11; ++c) {
        set_tag(static_cast<uint8_t>(143 + c), 5);
    }
    EXPECT_EQ(run(melee_hero_start_room), 143u); // all tagged: the row's first room

    put8(MELEE_BUILDING_KIND, 2);
    put8(MELEE_KIND2_ENTRY_ROOM, 148);
    EXPECT_EQ(run(melee_hero_start_room), 148u);

    put8(MELEE_BUILDING_KIND, 3);
    for (uint8_t c = 0; c < 11; ++c) {
        put8(static_cast<uint16_t>(MELEE_ROOM_KIND + 143 + c), 7);
    }
    put8(static_cast<uint16_t>(MELEE_ROOM_KIND + 147), 2);
    int draw = 0;
    const uint16_t columns[] = {1, 2, 4};
    stand(RANDOM, [&] { return columns[draw++]; });
    EXPECT_EQ(run(melee_hero_start_room), 147u);
    EXPECT_EQ(calls[RANDOM], 3);
    put8(static_cast<uint16_t>(MELEE_ROOM_KIND + 147), 7);
    draw = 0;
    calls.clear();
    stand(RANDOM, [&] { return static_cast<uint16_t>(draw++ % 11); });
    EXPECT_EQ(run(melee_hero_start_room), 143u + 19 % 11); // the 20th draw, kind 7 or not
    EXPECT_EQ(calls[RANDOM], 20);
    calls.clear();
    put8(MELEE_MISSION_KIND, 23);
    EXPECT_EQ(run(melee_hero_start_room), 148u);
    EXPECT_EQ(calls[RANDOM], 0);

    for (uint8_t kind : {0, 4}) {
        put8(MELEE_BUILDING_KIND, kind);
        EXPECT_EQ(run(melee_hero_start_room), 148u) << int(kind);
    }
}

TEST_F(MeleeRoutes, StartRoutesAimEachSlot)
{
    put_in_room(0, 30);
    set_tag(143, 5);
    // The draws for slot 2: a tagged room, a room with a door, then one
    // that fits.
    set_tag(40, 2);
    set_side(41, 2, PASSAGE_DOOR);
    int draw = 0;
    const uint16_t rooms[] = {40, 41, 77};
    stand(RANDOM, [&] { return rooms[std::min(draw++, 2)]; });
    put8(static_cast<uint16_t>(MELEE_MISSION_ALERTED_TABLE + get8(MELEE_MISSION_KIND)), 1);
    put8(MELEE_MISSION_ROOM, 99);
    run(melee_build_start_routes);
    EXPECT_EQ(slot(MELEE_ROUTE_TARGET_ROOM, 0), 30);
    EXPECT_EQ(slot(MELEE_ROUTE_TARGET_ROOM, 1), 99);
    EXPECT_EQ(slot(MELEE_ROUTE_TARGET_ROOM, 2), 77);
    EXPECT_EQ(slot(MELEE_ROUTE_TARGET_ROOM, 3), 144);
    for (uint8_t s = 0; s < 4; ++s) {
        EXPECT_EQ(slot(MELEE_ROUTE_VALID, s), 1) << int(s);
    }

    // Floor 1: slot 3 leads to its stairs down; the objects elsewhere
    // leave slot 1 alone.
    put8(MELEE_CURRENT_FLOOR, 1);
    for (int r = 0; r < MELEE_ROOM_COUNT; ++r) {
        set_record(1, r, MELEE_ROOM_PRESENT, 1);
    }
    put16(MELEE_STAIRS_DOWN_ROOM + 2, 120);
    put8(MELEE_MISSION_ROOM, 98);
    run(melee_build_start_routes);
    EXPECT_EQ(slot(MELEE_ROUTE_TARGET_ROOM, 3), 120);
    EXPECT_EQ(slot(MELEE_ROUTE_TARGET_ROOM, 1), 99);

    // Building kind 2: slot 3 to the room slot 0 reached last; no slot 2.
    put8(MELEE_CURRENT_FLOOR, 0);
    put8(MELEE_BUILDING_KIND, 2);
    for (uint8_t r = 0; r < MELEE_ROOM_COUNT; ++r) {
        put8(static_cast<uint16_t>(MELEE_ROOM_KIND + r), 8);
    }
    put8(static_cast<uint16_t>(MELEE_ROUTE_TARGET_ROOM + 2), 0);
    draw = 0;
    run(melee_build_start_routes);
    EXPECT_EQ(slot(MELEE_ROUTE_TARGET_ROOM, 3), slot(MELEE_ROUTE_FAR_ROOM, 0));
    EXPECT_NE(slot(MELEE_ROUTE_FAR_ROOM, 0), 30);
    EXPECT_EQ(slot(MELEE_ROUTE_TARGET_ROOM, 2), 0);
    EXPECT_EQ(draw, 0);
}

TEST_F(MeleeRoutes, HunterStepsTowardFallsOnlyIntoTheHerosView)
{
    auto mark = [this](uint8_t room, uint8_t v) {
        put8(static_cast<uint16_t>(MELEE_ROOM_VIEW_MARK + room), v);
    };
    auto counter = [this](uint8_t room, uint8_t v) { set_record(0, room, MELEE_ROOM_COUNTER, v); };
    struct Case {
        uint8_t room, d, alert, own_mark, next_mark, counter;
        uint16_t answer;
    } cases[] = {
        {60, 2, ALERT_HOSTILE, 0, 1, 5, 1},
        {60, 2, ALERT_HOSTILE, 0, 1, 4, 0},
        {60, 2, ALERT_CALM, 0, 1, 5, 0},
        {60, 2, ALERT_HOSTILE, 1, 1, 5, 0},
        {60, 2, ALERT_HOSTILE, 0, 0, 5, 0},
        {60, 6, ALERT_HOSTILE, 0, 2, 9, 1},
        // Off the grid: room 65's right side and room 5's top read no mark.
        {65, 2, ALERT_HOSTILE, 0, 1, 9, 0},
        {5, 0, ALERT_HOSTILE, 0, 1, 9, 0},
    };
    for (const Case& c : cases) {
        for (uint16_t r = 0; r < 256; ++r) {
            mark(static_cast<uint8_t>(r), 0);
            counter(static_cast<uint8_t>(r % MELEE_ROOM_COUNT), 0);
        }
        put_in_room(1, c.room, c.d, c.alert);
        mark(c.room, c.own_mark);
        const int step[4] = {-11, 1, 11, -1};
        auto next = static_cast<uint8_t>(c.room + step[c.d / 2]);
        mark(next, c.next_mark);
        // The cell a step on, from the room's edge.
        put(1,
            static_cast<uint8_t>(7 * (c.room % 11) + (c.d == 2   ? 6
                                                      : c.d == 6 ? 0
                                                                 : 3)),
            static_cast<uint8_t>(7 * (c.room / 11) + (c.d == 0 ? 0 : 3)), c.d, c.alert);
        const int cell_step[8] = {-77, -76, 1, 78, 77, 76, -1, -78};
        auto ahead = static_cast<uint8_t>(
            run(melee_room_of_cell, {static_cast<uint16_t>(c16(MELEE_CELL, 1) + cell_step[c.d])}));
        counter(static_cast<uint8_t>(ahead % MELEE_ROOM_COUNT), c.counter);
        EXPECT_EQ(run(melee_route_towards_hero, {1, c.d}), c.answer) << int(c.room) << "/" << int(c.d);
    }
}

} // namespace
