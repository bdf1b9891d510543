// The melee form's way-out rooms, route seed, newcomers and reveals alone,
// on a zeroed data image with the room grid and the fields each case needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/melee/characters/melee_characters.h"
#include "game/melee/melee.h"
#include "tests/unwired/headless_melee_leaf_rig.h"
#include "tests/unwired/headless_melee_room_scene.h"
#include "unwired/headless_melee_internal.h"

namespace {
constexpr uint32_t RANDOM = 0x170E;

class HeadlessMeleeNewcomers : public HeadlessMeleeImage {
  protected:
    HeadlessMeleeNewcomers()
    {
        lay_out_grid();
        put16(HM_RANDOM_SEED, 0x2468);
    }
};

// ---- Way out -----------------------------------------------------------------------------

TEST_F(HeadlessMeleeNewcomers, TheExitRoomByBuildingKind)
{
    struct Case {
        uint8_t kind, mission;
        int tagged_up_to; // rooms 143 .. 143 + n - 1 of the bottom row are tagged
        bool all_shut;    // every bottom-row room of kind 7
        int room;
        int draws;
    } cases[] = {
        {1, 0, 0, false, 143, 0},  {1, 0, 4, false, 147, 0},
        {1, 0, 11, false, 143, 0},                          // none untagged: the row's first room
        {3, 23, 0, false, 148, 0}, {3, 0, 0, true, -1, 20}, // twenty draws, the last taken
        {0, 0, 0, false, 148, 0},  {4, 0, 0, false, 148, 0},
    };
    for (const Case& c : cases) {
        put8(HM_BUILDING_KIND, c.kind);
        put8(HM_MISSION_KIND, c.mission);
        for (int k = 0; k < 11; ++k) {
            set_record(0, 143 + k, 3, k < c.tagged_up_to ? 2 : 0);
            put8(HM_ROOM_KIND + 143 + k, c.all_shut ? 7 : 1);
        }
        trace();
        int room = headless_melee_exit_room();
        if (c.room >= 0) {
            EXPECT_EQ(room, c.room) << int(c.kind) << " " << c.tagged_up_to;
        } else {
            EXPECT_GE(room, 143);
            EXPECT_LE(room, 153);
        }
        EXPECT_EQ(count_of(RANDOM), c.draws);
        EXPECT_EQ(reports[0], 0x4BDCu);
    }
    put8(HM_BUILDING_KIND, 2);
    put8(44658, 77);
    EXPECT_EQ(headless_melee_exit_room(), 77);
}

TEST_F(HeadlessMeleeNewcomers, WayOutRoomsAreTheStairsAndOnTheGroundFloorTheExit)
{
    put8(HM_BUILDING_KIND, 1);
    for (int f = 1; f < 3; ++f) {
        put16(HM_STAIRS_UP_ROOM + 2 * f, static_cast<uint16_t>(20 + f));
        put16(HM_STAIRS_DOWN_ROOM + 2 * f, static_cast<uint16_t>(30 + f));
    }
    put16(HM_STAIRS_UP_ROOM, 50); // floor 0's stairs words count for nothing
    put16(HM_STAIRS_DOWN_ROOM, 51);
    struct Case {
        uint8_t floor, room;
        int in_way_out, direction;
    } cases[] = {
        {0, 143, 1, 4}, {0, 50, 0, 0}, {0, 51, 0, 0}, {1, 21, 1, 4}, {1, 31, 1, 0},
        {1, 143, 0, 0}, {2, 22, 1, 4}, {2, 21, 0, 0}, {2, 32, 1, 0},
    };
    for (const Case& c : cases) {
        put8(HM_CURRENT_FLOOR, c.floor);
        put8(HM_ROOM + 3, c.room);
        EXPECT_EQ(headless_melee_in_way_out_room(3), c.in_way_out) << int(c.floor) << " " << int(c.room);
        EXPECT_EQ(headless_melee_way_out_direction(3), c.direction) << int(c.floor) << " " << int(c.room);
    }
    // Without floors no room is a way out, though the direction still answers.
    put8(HM_BUILDING_KIND, 2);
    put8(HM_CURRENT_FLOOR, 0);
    put8(44658, 143);
    put8(HM_ROOM + 3, 143);
    EXPECT_EQ(headless_melee_in_way_out_room(3), 0);
    EXPECT_EQ(headless_melee_way_out_direction(3), 4);
}

// ---- Route seed --------------------------------------------------------------------------

// Needs the passage test (the hero's view marks): enabled with it.
TEST_F(HeadlessMeleeNewcomers, ASeedWeighsRoomsByTheHerosViewTheFallenAndTheOccupied)
{
    put8(HM_BUILDING_KIND, 1);
    put8(HM_MISSION_KIND, 6);
    put8(HM_ROOM, 60); // row 5, column 5, facing right
    put8(30102, 2);
    set_record(0, 63, 2, 1);  // a wall between rooms 62 and 63
    put16(35326 + 2 * 61, 7); // fallen weight
    for (int i : {0, 2, 6}) {
        put8(HM_ACTIVE + i, 1);
    }
    put8(HM_ROOM + 2, 62);
    put8(HM_ROOM + 6, 61); // mission 6's own character weighs nothing extra
    put8(39682, 3);        // slot 0 builds table 3
    put8(30590, 1);
    put16(HM_ROUTE_TABLES + 308 * 3 + 2 * 9, 44);
    put16(HM_ROUTE_TABLES + 308 * 2 + 2 * 9, 45); // the front table stays
    put8(35808, 9);
    headless_melee_route_build_seed(130);
    EXPECT_EQ(u8(30590), 0);
    auto weight = [this](int k) { return u16(35822 + 2 * k); };
    EXPECT_EQ(weight(61), 2 + 7);
    EXPECT_EQ(weight(62), 2 + 100);
    EXPECT_EQ(weight(63), 0);  // behind the wall: unseen, and nobody fell
    EXPECT_EQ(weight(49), 1);  // aside
    EXPECT_EQ(weight(148), 1); // eight rooms down reach the bottom row
    EXPECT_EQ(weight(0), 0);
    EXPECT_EQ(u16(HM_ROUTE_TABLES + 308 * 3 + 2 * 9), 0);
    EXPECT_EQ(u16(HM_ROUTE_TABLES + 308 * 2 + 2 * 9), 45);
    EXPECT_EQ(u16(HM_ROUTE_TABLES + 308 * 3 + 2 * 130), 1);
    EXPECT_EQ(u8(40480), 130);
    EXPECT_EQ(u8(33120), 130);
    EXPECT_EQ(u8(30594), 0);
    EXPECT_EQ(u8(35808), 1);

    // Another slot weighs every room 1, the occupied 100 more.
    put8(30550, 2);
    put8(39682 + 2, 5);
    headless_melee_route_build_seed(10);
    EXPECT_EQ(weight(61), 1);
    EXPECT_EQ(weight(62), 101);
    EXPECT_EQ(weight(0), 1);
    EXPECT_EQ(u8(40480 + 2), 10);
    EXPECT_EQ(u8(33120 + 512), 10);
    EXPECT_EQ(u8(35808 + 2), 1);
}

// ---- Newcomers ---------------------------------------------------------------------------

TEST_F(HeadlessMeleeNewcomers, PlacingRefusesAnOccupiedOrUnreachableRoom)
{
    put8(32136, 4); // slot 0 reads table 4
    put16(HM_ROUTE_TABLES + 308 * 4 + 2 * 30, 3);
    put8(HM_ACTIVE + 5, 1);
    put8(HM_ROOM + 5, 30);
    std::vector<uint8_t> before = image;
    trace();
    headless_melee_place_in_room(2, 30); // someone stands there
    headless_melee_place_in_room(2, 31); // the route never reached it
    EXPECT_EQ(image, before);
    EXPECT_EQ(reports, (std::vector<uint16_t>{0x475E, 0x15E0, 0x475E, 0x15E0, 0xC776, 0xC43E}));
}

// Needs the view slot, the action delay and the placing of a character: enabled with them.
TEST_F(HeadlessMeleeNewcomers, ANewcomersAlarmDelayFlagAndPlace)
{
    struct Case {
        uint8_t building, mission, table_b;
        uint16_t delay;
        uint32_t delay_report;
        uint8_t flag;
        int room;
        uint16_t cell;
    } cases[] = {
        {1, 3, 0, 270, 0xBB6A, 1, 25, 2 * 539 + 21 + 234},    // a target: the alarm rule
        {1, 3, 1, 390, 0xBB7E, 0, 25, 2 * 539 + 21 + 234},    // none: the calm one
        {1, 5, 1, 270, 0xBB6A, 1, 25, 2 * 539 + 21 + 234},    // mission kind 5 is alarmed
        {2, 3, 1, 390, 0xBB7E, 1, 22, 2 * 539 + 0 + 234 - 2}, // column 0 stands further out
        {2, 3, 1, 390, 0xBB7E, 1, 32, 2 * 539 + 70 + 234 + 2},
        {3, 3, 1, 390, 0xBB7E, 1, 5, 0 * 539 + 35 + 234 - 154},
    };
    for (const Case& c : cases) {
        put8(HM_BUILDING_KIND, c.building);
        put8(HM_MISSION_KIND, c.mission);
        put8(HM_MISSION_TABLE_B + c.mission, c.table_b);
        put8(HM_CURRENT_FLOOR, 1);
        put16(13368 + 2, 4);
        set_record(1, c.room, 5, 9);
        put16(HM_STEP_TIMER + 2 * 4, 11);
        put16(HM_BUMP_TIMER + 2 * 4, 11);
        put8(HM_NOTICED_HERO + 4, 1);
        trace();
        headless_melee_set_up_character(4, c.room);
        EXPECT_EQ(u16(HM_ALARM_TIMER + 2 * 4), c.delay) << int(c.building) << " " << int(c.mission);
        EXPECT_EQ(count_of(c.delay_report), 1);
        EXPECT_EQ(u8(HM_ALARM_GIVEN + 4), c.flag);
        EXPECT_EQ(u16(HM_CELL + 2 * 4), c.cell);
        EXPECT_EQ(u8(31214 + 4), c.cell / 77);
        EXPECT_EQ(u8(30582 + 4), c.cell % 77);
        EXPECT_EQ(u8(HM_ROOM + 4), c.room);
        EXPECT_EQ(u8(HM_ACTIVE + 4), 1);
        EXPECT_EQ(u8(HM_ALERT_STATE + 4), 1);
        EXPECT_EQ(u8(30543 + 4), 2);
        EXPECT_EQ(u8(HM_NOTICED_HERO + 4), 0);
        EXPECT_EQ(u16(HM_STEP_TIMER + 2 * 4), 0);
        EXPECT_EQ(u16(HM_BUMP_TIMER + 2 * 4), 0);
        EXPECT_EQ(u8(HM_ROOM_RECORDS + 7 * (180 + c.room) + 5), 0);
        EXPECT_EQ(u16(13368 + 2), 5);
        EXPECT_EQ(reports[0], 0x4794u);
        EXPECT_EQ(reports[1], RANDOM); // the move direction is drawn first
    }
}

// ---- Reveals -----------------------------------------------------------------------------

class HeadlessMeleeReveal : public HeadlessMeleeNewcomers {
  protected:
    // A hall of tag 5 in rooms 1, 2 and 12 (rows 0-1, columns 1-2); the hero
    // stands in room 100, outside it; no building kind, so nothing is drawn.
    HeadlessMeleeReveal()
    {
        for (int k : {1, 2, 12}) {
            set_record(0, k, 3, 5);
        }
        put8(HM_ROOM, 100);
        put8(HM_ACTIVE, 1);
        put8(HM_LEVEL, 9); // a chance above 100: someone always comes
        put8(HM_MISSION_KIND, 3);
        put8(HM_MISSION_TABLE_B + 3, 1);
        put16(13374, 1); // a tagged room left to fill
        put8(9136, 50);
        put8(HM_ENDING_STARTED, 1); // the fight-over check changes nothing
    }
};

// Needs the fight-over check: enabled with it.
TEST_F(HeadlessMeleeReveal, ASecondRevealInAPassOnlyChecksTheFightOver)
{
    put8(HM_REVEALED_THIS_PASS, 1);
    std::vector<uint8_t> before = image;
    trace();
    headless_melee_reveal_room(1);
    EXPECT_EQ(image, before);
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports[0], 0x2B38u);
    EXPECT_EQ(reports[1], 0x4712u);
    EXPECT_EQ(count_of(0x2276), 0);
}

// Needs the fight-over check: enabled with it.
TEST_F(HeadlessMeleeReveal, APickedRoomWithStairsShowsNobody)
{
    for (int k : {1, 2, 12}) {
        set_record(0, k, 4, 1);
    }
    trace();
    headless_melee_reveal_room(2);
    EXPECT_EQ(count_of(RANDOM), 1); // the pick, and no chance drawn
    EXPECT_EQ(count_of(0x4FAC), 0);
    for (int i = 1; i < 7; ++i) {
        EXPECT_EQ(u8(HM_ACTIVE + i), 0);
    }
    // The hall is present and counted off, its rectangle pending.
    for (int k : {1, 2, 12}) {
        EXPECT_EQ(u8(HM_ROOM_RECORDS + 7 * k), 1);
    }
    EXPECT_EQ(u8(9136), 47);
    EXPECT_EQ(u16(35820), 20);
    EXPECT_EQ(u16(39660), 0);
    EXPECT_EQ(u16(36130), 100);
    EXPECT_EQ(u16(39662), 72);
    EXPECT_EQ(u8(13659), 1);
    EXPECT_EQ(u8(HM_REVEALED_THIS_PASS), 1);
}

// Needs the tagged-room test and the fight-over check: enabled with them.
TEST_F(HeadlessMeleeReveal, WithEveryOtherActiveARevealPlacesNobody)
{
    for (int i = 1; i < 7; ++i) {
        put8(HM_ACTIVE + i, 1);
        put8(HM_ROOM + i, 120);
        put8(HM_ALERT_STATE + i, 1);
    }
    trace();
    headless_melee_reveal_room(12);
    EXPECT_EQ(count_of(RANDOM), 2);
    EXPECT_EQ(count_of(0x4FAC), 1);
    EXPECT_EQ(count_of(0x475E), 0);
    EXPECT_EQ(count_of(0xAA24), 0);
    for (int i = 1; i < 7; ++i) {
        EXPECT_EQ(u8(HM_ROOM + i), 120);
        EXPECT_EQ(u8(HM_ALERT_STATE + i), 1);
    }
}

// Needs the drawing and the fight-over check: enabled with them.
TEST_F(HeadlessMeleeReveal, TheHerosLookAlertsTheOthersInTheRoomsHeSees)
{
    // Room 100 (row 9, column 1) looks right along open rooms 101-104; a
    // wall stands between 104 and 105.
    set_record(0, 105, 2, 1);
    put8(HM_ACTIVE + 2, 1);
    put8(HM_ROOM + 2, 103);
    put8(HM_ALERT_STATE + 2, 1);
    put16(29452 + 4, 300); // pixel y in view
    put16(80, 200);
    put8(HM_ACTIVE + 3, 1);
    put8(HM_ROOM + 3, 105); // behind the wall
    put8(HM_ALERT_STATE + 3, 1);
    put16(29452 + 6, 300);
    put8(HM_NOTICED_HERO + 3, 1); // forgotten by the new look
    headless_melee_reveal_view_from_room(0, 100);
    EXPECT_EQ(u8(HM_ALERT_STATE + 2), 2);
    EXPECT_EQ(u8(HM_NOTICED_HERO + 2), 1);
    EXPECT_EQ(u8(HM_ALERT_STATE + 3), 1);
    EXPECT_EQ(u8(HM_NOTICED_HERO + 3), 0);
    EXPECT_EQ(u8(HM_ROUTE_MAP_STALE), 1);
    EXPECT_EQ(u8(14788), 0);
    for (int k = 100; k <= 104; ++k) {
        EXPECT_EQ(u8(HM_ROOM_RECORDS + 7 * k), 1) << k;
    }
    EXPECT_EQ(u8(HM_ROOM_RECORDS + 7 * 105), 0);
}

TEST_F(HeadlessMeleeReveal, SomeoneComesWhenTheChanceDrawIsAtMostTenTimesTheLevelPlus19)
{
    // A seed whose second draw (the chance, after the pick) is 49 modulo 100.
    auto draw = [](uint32_t& seed) {
        seed = seed * 214013u + 2531011u;
        return static_cast<int>((seed >> 16) & 0x7FFF);
    };
    uint32_t found = 0;
    for (uint32_t start = 1; start < 100000 && found == 0; ++start) {
        uint32_t seed = start;
        draw(seed);
        if (draw(seed) % 100 == 49) {
            found = start;
        }
    }
    ASSERT_NE(found, 0u);
    struct Case {
        uint8_t level;
        int comes;
    } cases[] = {{3, 1}, {2, 0}};
    for (const Case& c : cases) {
        put16(HM_RANDOM_SEED, static_cast<uint16_t>(found));
        put16(HM_RANDOM_SEED + 2, static_cast<uint16_t>(found >> 16));
        put8(HM_LEVEL, c.level);
        put8(HM_REVEALED_THIS_PASS, 0);
        trace();
        headless_melee_reveal_room(1);
        EXPECT_EQ(count_of(RANDOM), 2);
        EXPECT_EQ(count_of(0x4FAC), c.comes) << int(c.level);
    }
}

// ---- Against the live routines ---------------------------------------------------------

TEST_F(HeadlessMeleeRoomScene, WayOutAndRouteSeedAgreeWithTheLiveRoutines)
{
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> s = scrambled(seed);
        auto i = static_cast<uint16_t>(below(7)), r = static_cast<uint16_t>(below(154));
        if (below(2) == 0) { // the bottom row all shut or all tagged now and then
            for (int k = 143; k < 154; ++k) {
                s[static_cast<size_t>(35646 + k)] = 7;
                s[static_cast<size_t>(HM_ROOM_RECORDS + 7 * (180 * s[HM_CURRENT_FLOOR] + k) + 3)] = 1;
            }
        }
        agree(
            s, melee_hero_start_room, {}, [] { return headless_melee_exit_room(); }, true);
        agree(
            s, melee_in_way_out_room, {i}, [=] { return headless_melee_in_way_out_room(i); }, true);
        agree(
            s, melee_way_out_direction, {i}, [=] { return headless_melee_way_out_direction(i); }, true);
        agree(s, melee_route_build_seed, {r}, [=] { return headless_melee_route_build_seed(r), 0; });
    }
}

TEST_F(HeadlessMeleeRoomScene, NewcomersAgreeWithTheLiveRoutines)
{
    for (uint32_t seed = 1; seed <= 80; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> s = scrambled(seed);
        auto i = static_cast<uint16_t>(1 + below(6)), r = static_cast<uint16_t>(below(154));
        if (below(3) == 0) {
            s[HM_MISSION_KIND] = below(2) == 0 ? 6 : 5;
        }
        agree(s, melee_place_in_room, {i, r}, [=] { return headless_melee_set_up_character(i, r), 0; });
        agree(s, melee_try_place_in_room, {i, r}, [=] { return headless_melee_place_in_room(i, r), 0; });
    }
}

TEST_F(HeadlessMeleeRoomScene, RevealsAgreeWithTheLiveRoutines)
{
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> s = scrambled(seed);
        auto n = static_cast<uint16_t>(below(3) == 0 ? below(7) : 0), b = static_cast<uint16_t>(below(154));
        agree(s, melee_reveal_room, {b}, [=] { return headless_melee_reveal_room(b), 0; });
        agree(s, melee_look_into_room, {n, b}, [=] { return headless_melee_reveal_and_alert(n, b), 0; });
        agree(s, melee_reveal_view_from_room, {n, b},
              [=] { return headless_melee_reveal_view_from_room(n, b), 0; });
    }
}

// ---- Both forms' lines of view ---------------------------------------------------

// The room across a side (a leaf both forms keep a copy of) seen through the
// hero's lines of view, live (melee_mark_hero_view) and in the form (the
// route seed's marks): each line goes room by room through open sides to
// the grid's edge, 2 on the line he faces and 1 on the others; a step byte
// that does not lead to the room beside ends its line at once. Worked out
// here from the rule, not from either form.
class HeadlessMeleeViewLines : public HeadlessMeleeLeafLive {};

TEST_F(HeadlessMeleeViewLines, BothFormsEndEachLineAtTheGridsEdgeAndAtADamagedStep)
{
    struct Case {
        int room, facing, damaged; // damaged: the direction whose step byte is wrong, -1 none
    } cases[] = {{0, 2, -1}, {10, 4, -1}, {143, 0, -1}, {153, 6, -1}, {60, 2, -1}, {60, 6, 0}, {72, 4, 2}};
    const int steps[4] = {-11, 1, 11, -1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room * 10 + c.facing);
        std::vector<uint8_t> start(HEADLESS_MELEE_IMAGE_BYTES, 0);
        headless_melee_put_grid_tables(start);
        start[HM_BUILDING_KIND] = 1;
        headless_melee_put_character(start, 0, 7 * (c.room / 11) + 3, 7 * (c.room % 11) + 3, 1,
                                     static_cast<uint8_t>(c.facing));
        if (c.damaged >= 0) {
            start[static_cast<size_t>(HM_ROOM_STEP + c.damaged / 2)] = 22;
        }
        std::vector<uint8_t> expected(154, 0);
        for (int d = 0; d < 8; d += 2) {
            if (d == c.damaged) {
                continue;
            }
            for (int r = c.room;;) {
                int row = r / 11, column = r % 11;
                if ((d == 0 && row == 0) || (d == 4 && row == 13) || (d == 6 && column == 0) ||
                    (d == 2 && column == 10)) {
                    break;
                }
                r += steps[d / 2];
                expected[static_cast<size_t>(r)] = d == c.facing ? 2 : 1;
            }
        }
        auto marks = [](const std::vector<uint8_t>& image) {
            return std::vector<uint8_t>(image.begin() + HM_ROOM_VIEW_MARK,
                                        image.begin() + HM_ROOM_VIEW_MARK + 154);
        };
        EXPECT_EQ(marks(live(start, melee_mark_hero_view, {}).image), expected);
        EXPECT_EQ(marks(form(start,
                             [&c] {
                                 headless_melee_route_build_seed(c.room);
                                 return 0;
                             })
                            .image),
                  expected);
    }
}

} // namespace
