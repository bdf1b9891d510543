// The melee form's room tests, routes, alarm, placing and floor change:
// tables of cases alone on a zeroed image with the offsets reported, and
// the routines against the live ones on scrambled data segments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "game/melee/characters/melee_characters.h"
#include "game/melee/melee.h"
#include "game/melee/melee_data.h"
#include "machine/programs/hand_over.h"
#include "tests/unwired/headless_melee_leaf_rig.h"
#include "tests/unwired/headless_melee_room_scene.h"
#include "unwired/headless_melee_internal.h"

namespace {

using Reports = std::vector<uint16_t>;

size_t count(const Reports& reports, uint16_t offset)
{
    size_t n = 0;
    for (uint16_t r : reports) {
        n += r == offset ? 1 : 0;
    }
    return n;
}

// The corridor 56 - 57 - 58 of row 5 on floor 0, everything else walled,
// slot 0 to be rebuilt toward room 56 one room an advance; room 57 weighs
// FFFFh beside room 58 of weight 0, so the word sums wrap and every round
// between them lowers both distances: the queue never empties.
void put_wrapping_corridor(std::vector<uint8_t>& s)
{
    headless_melee_put_grid_tables(s);
    s[HM_BUILDING_KIND] = 1;
    s[HM_CURRENT_FLOOR] = 0;
    for (int k = 0; k < 154; ++k) {
        s[HM_ROOM_RECORDS + 7 * k + 1] = 1;
        s[HM_ROOM_RECORDS + 7 * k + 2] = k == 57 || k == 58 ? 0 : 1;
        s[HM_FALL_WEIGHT + 2 * k] = k == 57 ? 0xFF : 0;
        s[HM_FALL_WEIGHT + 2 * k + 1] = k == 57 ? 0xFF : 0;
    }
    s[HM_ROUTE_BACK_TABLE] = 0;
    s[HM_ROUTE_FRONT_TABLE] = 1;
    s[HM_ROUTE_VALID] = 0;
    s[HM_ROUTE_BUDGET] = 0;
}

class HeadlessMeleeRooms : public HeadlessMeleeImage {
  protected:
    HeadlessMeleeRooms() { headless_melee_put_grid_tables(image); }
    int field(int room, int f) const
    {
        return HM_ROOM_RECORDS + 7 * (180 * get8(HM_CURRENT_FLOOR) + room) + f;
    }
    void record(int room, int f, uint8_t v) { put8(field(room, f), v); }
    // Every passage of the current floor walled.
    void wall_everything()
    {
        for (int k = 0; k < 154; ++k) {
            record(k, 1, 1);
            record(k, 2, 1);
        }
    }
    void character(int i, int room, uint8_t alert, uint8_t active = 1)
    {
        put8(HM_ROOM + i, static_cast<uint8_t>(room));
        put8(HM_ALERT_STATE + i, alert);
        put8(HM_ACTIVE + i, active);
    }
    uint16_t distance(int t, int room) const { return get16(HM_ROUTE_TABLES + 308 * t + 2 * room); }
};

// ---- Routes ------------------------------------------------------------------------

// The corridor 56 - 57 - 58 of row 5, everything else walled; slot 1
// builds table 2 toward room 56. The budget is looked at after a whole
// room, and the empty queue publishes the table.
TEST_F(HeadlessMeleeRooms, RouteBuildAdvanceRelabelsACorridorWithinItsBudget)
{
    struct Case {
        uint8_t budget;
        int calls;
    };
    const Case cases[] = {{7, 1}, {2, 2}, {1, 3}, {0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "budget " << int{c.budget});
        std::fill(image.begin(), image.end(), 0);
        headless_melee_put_grid_tables(image);
        put8(HM_BUILDING_KIND, 1);
        wall_everything();
        record(57, 2, 0);
        record(58, 2, 0);
        for (int k = 0; k < 154; ++k) {
            put16(HM_ROUTE_WEIGHT + 2 * k, 1);
        }
        put16(HM_ROUTE_WEIGHT + 2 * 58, 5);
        put8(HM_ROUTE_BUILD_SLOT, 1);
        put8(HM_ROUTE_BACK_TABLE + 1, 2);
        put8(HM_ROUTE_FRONT_TABLE + 1, 3);
        put8(HM_ROUTE_QUEUE + 256, 56);
        put8(HM_ROUTE_QUEUE_TAIL + 1, 1);
        put16(HM_ROUTE_TABLES + 308 * 2 + 2 * 56, 1);
        put8(HM_ROUTE_BUDGET, c.budget);
        take_reports();
        int calls = 0;
        while (get8(HM_ROUTE_VALID + 1) == 0 && calls < 10) {
            headless_melee_route_build_advance();
            ++calls;
        }
        Reports reports = take_reports();
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(distance(2, 56), 1);
        EXPECT_EQ(distance(2, 57), 2);
        EXPECT_EQ(distance(2, 58), 7);
        EXPECT_EQ(distance(2, 59), 0);
        EXPECT_EQ(distance(2, 45), 0);
        EXPECT_EQ(get8(HM_ROUTE_FRONT_TABLE + 1), 2);
        EXPECT_EQ(get8(HM_ROUTE_BACK_TABLE + 1), 3);
        EXPECT_EQ(get8(HM_ROUTE_FAR_ROOM + 1), 58);
        EXPECT_EQ(get8(HM_ROUTE_QUEUE_HEAD + 1), 3);
        EXPECT_EQ(get8(HM_ROUTE_QUEUE_TAIL + 1), 3);
        // Twelve exits looked at, two relabelled, one publication, last.
        EXPECT_EQ(count(reports, 0xC5D8), static_cast<size_t>(c.calls));
        EXPECT_EQ(count(reports, 0x3740), 12u);
        EXPECT_EQ(count(reports, 0x7122), 12u);
        EXPECT_EQ(count(reports, 0x32FC), 4u);
        EXPECT_EQ(count(reports, 0xC45C), 2u);
        EXPECT_EQ(reports.back(), 0xC410);
    }
}

// The rebuild gives up after its bound, the slot left as it was.
TEST_F(HeadlessMeleeRooms, RebuildOnWrappingWeightsGivesUpAfterItsBound)
{
    put_wrapping_corridor(image);
    put16(HM_ROUTE_TABLES + 308 * 1 + 2 * 56, 9);
    take_reports();
    hm_rebuild_route_slot(0, 56);
    Reports reports = take_reports();
    EXPECT_EQ(count(reports, 0xC5D8), 10000u);
    EXPECT_EQ(count(reports, 0xC410), 0u);
    EXPECT_EQ(get8(HM_ROUTE_VALID), 0);
    EXPECT_EQ(get8(HM_ROUTE_FRONT_TABLE), 1);
    EXPECT_EQ(distance(1, 56), 9);
}

// The exit test of each building kind, with its reports.
TEST_F(HeadlessMeleeRooms, RoomExitOpenByBuildingKind)
{
    const Reports looked = {0x3740, 0xC380, 0xC390, 0x20F2, 0x21DE};
    auto with = [&](Reports tail) {
        Reports r = looked;
        r.insert(r.end(), tail.begin(), tail.end());
        return r;
    };
    struct Case {
        const char* what;
        uint8_t building, passage, next_kind;
        int answer;
        Reports reports;
    };
    const Case cases[] = {
        {"kind 1 open", 1, 0, 0, 1, with({0x7122})},
        {"kind 1 door", 1, 2, 0, 1, with({0x7122})},
        {"kind 1 wall", 1, 1, 0, 0, with({0x7122})},
        {"kind 2 open into a yard", 2, 0, 5, 1, with({0x3334})},
        {"kind 2 open into a hall", 2, 0, 1, 0, with({0x3334})},
        {"kind 2 door", 2, 2, 5, 0, looked},
        {"kind 3 open", 3, 0, 1, 1, with({0x3334})},
        {"kind 3 open into kind 13", 3, 0, 13, 0, with({0x3334})},
        {"kind 3 gap", 3, 3, 1, 0, with({0x3334})},
        {"another kind answers the passage", 4, 3, 0, 3, looked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put8(HM_BUILDING_KIND, c.building);
        record(57, 2, c.passage); // the left side of 57 is the right side of 56
        put8(35646 + 57, c.next_kind);
        take_reports();
        EXPECT_EQ(headless_melee_room_exit_open(56, 2), c.answer);
        EXPECT_EQ(take_reports(), c.reports);
    }
    // An outer side, and the bottom row going down, answer 0 at once.
    EXPECT_EQ(headless_melee_room_exit_open(10, 2), 0);
    EXPECT_EQ(take_reports(), (Reports{0x3740, 0xC380, 0xC390}));
    EXPECT_EQ(headless_melee_room_exit_open(150, 4), 0);
    EXPECT_EQ(take_reports(), (Reports{0x3740, 0xC380, 0xC390}));
}

// ---- The alarm ---------------------------------------------------------------------

TEST_F(HeadlessMeleeRooms, TheAlarmIsRaisedOnce)
{
    struct Case {
        uint8_t display_kind;
        Reports signal;
    };
    const Case cases[] = {{0, {0x081A}}, {3, {0xD6CC, 0x0808}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "display kind " << int{c.display_kind});
        std::fill(image.begin(), image.end(), 0);
        put8(HM_DISPLAY_KIND, c.display_kind);
        // The objective room is present, on another floor: checked, no effect.
        put8(HM_OBJECTIVE_ROOM, 20);
        put8(HM_OBJECTIVE_FLOOR, 1);
        record(20, 0, 1);
        character(1, 30, 1);
        character(2, 31, 3); // posted
        character(3, 32, 1, 0);
        character(5, 33, 1);
        take_reports();
        headless_melee_raise_alarm_all();
        Reports first = {0x3D1A, 0x3CCE, 0x221C, 0x6FE0, 0x08C4};
        first.insert(first.end(), c.signal.begin(), c.signal.end());
        first.insert(first.end(), {0xAA12, 0xAA12});
        EXPECT_EQ(take_reports(), first);
        EXPECT_EQ(get8(HM_ALARM_RAISED), 1);
        EXPECT_EQ(get8(HM_ALARM_FLASH_PENDING), c.display_kind == 0 ? 1 : 0);
        EXPECT_EQ(get16(HM_ALARM_FLASH_TIMER), c.display_kind == 0 ? 30 : 0);
        EXPECT_EQ(get8(HM_BORDER_COLOUR), c.display_kind == 0 ? 0 : 4);
        EXPECT_EQ(get8(HM_ALERT_STATE + 1), 2);
        EXPECT_EQ(get8(HM_ALERT_STATE + 2), 3);
        EXPECT_EQ(get8(HM_ALERT_STATE + 3), 1);
        EXPECT_EQ(get8(HM_ALERT_STATE + 5), 2);

        // Again: only the calm turn hostile; no signal, no objective check.
        put16(HM_ALARM_FLASH_TIMER, 7);
        put8(HM_BORDER_COLOUR, 9);
        character(4, 34, 1);
        headless_melee_raise_alarm_all();
        EXPECT_EQ(take_reports(), (Reports{0x3D1A, 0x3CCE, 0xAA12}));
        EXPECT_EQ(get8(HM_ALERT_STATE + 4), 2);
        EXPECT_EQ(get16(HM_ALARM_FLASH_TIMER), 7);
        EXPECT_EQ(get8(HM_BORDER_COLOUR), 9);
    }
}

// ---- Placing -----------------------------------------------------------------------

TEST_F(HeadlessMeleeRooms, PlaceOtherWithEveryoneActiveOnlyReports)
{
    for (int i = 1; i < 7; ++i) {
        character(i, 10 + i, 1);
    }
    std::vector<uint8_t> before = image;
    headless_melee_place_other();
    EXPECT_EQ(take_reports(), (Reports{0x4E9A}));
    EXPECT_EQ(image, before);
}

// Characters 5 and 6 active: character 4 gets the one untagged, empty
// room the draws below 77 find (floor 0), calm without the alarm.
TEST_F(HeadlessMeleeRooms, PlaceOtherTakesTheHighestFreeSlot)
{
    put8(HM_BUILDING_KIND, 1);
    put8(HM_MISSION_TABLE_B, 1);
    put16(HM_RANDOM_SEED, 5);
    for (int k = 0; k < 154; ++k) {
        record(k, 3, k == 40 || k == 41 ? 0 : 1);
        put16(HM_ROUTE_TABLES + 2 * k, 1);
    }
    character(5, 40, 1); // the other untagged room is taken
    character(6, 60, 1);
    take_reports();
    headless_melee_place_other();
    Reports reports = take_reports();
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ((Reports(reports.begin(), reports.begin() + 4)), (Reports{0x4E9A, 0x7108, 0x5382, 0x170E}));
    EXPECT_EQ(get8(HM_ACTIVE + 4), 1);
    EXPECT_EQ(get8(HM_ROOM + 4), 41);
    EXPECT_EQ(get8(HM_ALERT_STATE + 4), 1);
    EXPECT_EQ(get8(HM_ACTIVE + 3), 0);
    EXPECT_EQ(count(reports, 0x54B8), 1u);
    EXPECT_EQ(reports.back(), 0xAA24);
}

// No room fits: the search stops after 10,000 draws, finds none in room
// order, and offers the last room drawn, which the placing accepts here.
TEST_F(HeadlessMeleeRooms, PlaceOtherGivesUpOnTheLastRoomDrawn)
{
    put8(HM_BUILDING_KIND, 1);
    put8(HM_MISSION_TABLE_B, 1);
    for (int k = 0; k < 154; ++k) {
        record(k, 3, 1);
        put16(HM_ROUTE_TABLES + 2 * k, 1);
    }
    put16(HM_RANDOM_SEED, 1234);
    std::vector<uint8_t> replay = image;
    headless_melee_init(replay.data(), nullptr);
    int last = 0;
    for (int n = 0; n < 10000; ++n) {
        last = hm_random_below(77);
    }
    headless_melee_init(image.data(), nullptr);
    take_reports();
    headless_melee_place_other();
    Reports reports = take_reports();
    Reports drawn(reports.begin(), std::find(reports.begin(), reports.end(), 0x475E));
    EXPECT_EQ(count(drawn, 0x170E), 10000u);
    EXPECT_EQ(drawn.size(), 3u + 10000u); // 4E9A, 7108, 5382 and the draws
    EXPECT_EQ(get8(HM_ACTIVE + 6), 1);
    EXPECT_EQ(get8(HM_ROOM + 6), last);
}

// ---- The floor change ----------------------------------------------------------------

class HeadlessMeleeFloors : public HeadlessMeleeRooms {
  protected:
    HeadlessMeleeFloors() { std::memset(pc_hand_over_block(), 0, HAND_OVER_SIZE); }
    ~HeadlessMeleeFloors() override { std::memset(pc_hand_over_block(), 0, HAND_OVER_SIZE); }
};

// With character 6 as the objective the stairs end the melee: the hero's
// withdrawal is noted and the new floor is neither built nor shown.
TEST_F(HeadlessMeleeFloors, WithCharacterSixAsTheObjectiveTheStairsEndTheMelee)
{
    struct Case {
        int i;
        uint16_t result_word;
        Reports reports;
        uint8_t stage, counter;
    };
    const Case cases[] = {
        {0, 3, {0x3E14, 0x7130, 0x05BA, 0xA864, 0x3AA4}, 2, 60},
        {0, 0, {0x3E14, 0x7130, 0x05BA, 0xA864}, 0, 0},
        {4, 3, {0x3E14, 0x7130, 0xA864, 0x3AA4}, 2, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i);
        std::fill(image.begin(), image.end(), 0);
        std::memset(pc_hand_over_block(), 0, HAND_OVER_SIZE);
        put8(HM_BUILDING_KIND, 1);
        put16(74, c.result_word);
        put8(HM_CURRENT_FLOOR, 1);
        put8(HM_ENDING_STAGE, 9);
        headless_melee_enter_floor(c.i);
        // Everyone is frozen when the ending has a result to show.
        Reports reports = take_reports();
        if (c.stage == 2) {
            ASSERT_GT(reports.size(), c.reports.size());
            reports.resize(c.reports.size());
            EXPECT_EQ(get8(29533), 1);
        }
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(get8(HM_ENDING_STARTED), 1);
        EXPECT_EQ(get8(HM_ENDING_STAGE), c.stage);
        EXPECT_EQ(get8(HM_ENDING_COUNTER), c.counter);
        EXPECT_EQ(pc_hand_over_block()[hand_over::FIGHT_WITHDREW], c.i == 0 ? 1 : 0);
        EXPECT_EQ(get16(HM_CELL), 0); // the hero stays where he was
    }
}

// Up to floor 1 for the first time and back: the people of floor 1 are
// placed anew, those of floor 0 come back at their saved cells and
// states, idle, and calm ones turn hostile when the alarm has been raised.
TEST_F(HeadlessMeleeFloors, AFloorChangeUpAndBack)
{
    constexpr int SUB_STEP = HM_SUB_STEP, FIGHT_STATE = HM_FIGHT_STATE;
    put8(HM_BUILDING_KIND, 1);
    put8(HM_MISSION_TABLE_B, 1);
    put8(13366, 1); // placing switch
    put16(HM_RANDOM_SEED, 77);
    put16(HM_STAIRS_DOWN_ROOM + 2, 60);
    put16(HM_STAIRS_UP_ROOM, 65);
    for (int f = 0; f < 3; ++f) {
        put8(HM_CURRENT_FLOOR, static_cast<uint8_t>(f));
        for (int k = 0; k < 154; ++k) {
            record(k, 3, k % 3 == 0 ? 1 : 0);
        }
    }
    put8(HM_CURRENT_FLOOR, 0);
    for (int k = 0; k < 154; ++k) {
        put16(HM_ROUTE_TABLES + 2 * k, 1);
    }
    character(0, 65, 2);
    put16(HM_CELL, 3000);
    put8(HM_MOVE_DIR, 4);
    character(1, 31, 1);
    put16(HM_CELL + 2, 2500);
    put8(HM_FACING + 1, 6);
    put8(HM_MODE + 1, 1);
    put8(SUB_STEP + 1, 3);
    put8(FIGHT_STATE + 1, 5);
    character(2, 32, 1, 0);

    // Up.
    headless_melee_save_floor();
    put8(HM_CURRENT_FLOOR, 1);
    put8(HM_ROOM, 60);
    take_reports();
    headless_melee_enter_floor(0);
    Reports up = take_reports();
    const Reports placed = {0x3E14, 0x7130, 0x7464, 0x8A88, 0xC380, 0xC390,
                            0x87E8, 0x8824, 0x4CA6, 0x45CA, 0x170E};
    ASSERT_GE(up.size(), placed.size());
    EXPECT_EQ(Reports(up.begin(), up.begin() + static_cast<long>(placed.size())), placed);
    EXPECT_EQ(get16(HM_CELL), 5 * 539 + 5 * 7 + 234);
    EXPECT_EQ(get8(HM_ROW), 38);
    EXPECT_EQ(get8(HM_COLUMN), 38);
    int placed_count = 0;
    for (int k = 1; k < 7; ++k) {
        placed_count += get8(HM_ACTIVE + k);
    }
    EXPECT_GE(placed_count, 1);
    EXPECT_EQ(get16(13368 + 2), static_cast<uint16_t>(placed_count)); // floor 1's people placed
    EXPECT_EQ(count(up, 0xC7A8), 1u);
    EXPECT_GE(count(up, 0xA0BA), 7546u); // the map cleared cell by cell
    EXPECT_EQ(count(up, 0x2B38), 1u);
    EXPECT_EQ(count(up, 0x44A4), 1u);
    EXPECT_EQ(get8(HM_ROUTE_VALID), 1);

    // Back, with the alarm raised in the meantime.
    put8(HM_ALARM_RAISED, 1);
    headless_melee_save_floor();
    put8(HM_CURRENT_FLOOR, 0);
    put8(HM_ROOM, 65);
    take_reports();
    headless_melee_enter_floor(0);
    Reports back = take_reports();
    const Reports restored = {0x3E14, 0x7130, 0x7464, 0x87E8, 0x8824, 0x4CA6, 0x7238, 0x734A,
                              0x725C, 0x87E8, 0x8824, 0x734A, 0x725C, 0x734A, 0x725C};
    ASSERT_GE(back.size(), restored.size());
    EXPECT_EQ(Reports(back.begin(), back.begin() + static_cast<long>(restored.size())), restored);
    EXPECT_EQ(get16(HM_CELL), 3000 + 77); // one step on from where he left
    EXPECT_EQ(get8(HM_ACTIVE + 1), 1);
    EXPECT_EQ(get16(HM_CELL + 2), 2500);
    EXPECT_EQ(get8(HM_ROOM + 1), 31);
    EXPECT_EQ(get8(HM_FACING + 1), 6);
    EXPECT_EQ(get8(HM_MODE + 1), 1);
    EXPECT_EQ(get8(HM_ALERT_STATE + 1), 2); // calm when saved, the alarm is up
    EXPECT_EQ(get8(SUB_STEP + 1), 0);
    EXPECT_EQ(get8(FIGHT_STATE + 1), 0);
    EXPECT_EQ(get8(HM_ROW + 1), 2500 / 77);
    EXPECT_EQ(get8(HM_COLUMN + 1), 2500 % 77);
    for (int k = 2; k < 7; ++k) {
        EXPECT_EQ(get8(HM_ACTIVE + k), 0) << k;
    }
    EXPECT_EQ(count(back, 0x45CA), 0u);
    EXPECT_EQ(count(back, 0x3D1A), 1u);
}

// ---- Against the live routines -------------------------------------------------------

class HeadlessMeleeRoomsLive : public HeadlessMeleeRoomScene {
  protected:
    // The room scene as a building of any kind on any floor: passages,
    // tags, kinds, people, falls, route tables and a build in progress,
    // all drawn.
    std::vector<uint8_t> rooms_scene(uint32_t seed)
    {
        std::vector<uint8_t> s = scrambled(seed);
        s[HM_BUILDING_KIND] = static_cast<uint8_t>(below(5));
        s[HM_MISSION_KIND] = static_cast<uint8_t>(below(28));
        for (int m = 0; m < 28; ++m) {
            s[HM_MISSION_TABLE_B + m] = static_cast<uint8_t>(below(2));
            s[13598 + m] = static_cast<uint8_t>(below(2));
        }
        s[72] = static_cast<uint8_t>(below(2));
        s[HM_CURRENT_FLOOR] = static_cast<uint8_t>(below(3));
        s[HM_OBJECTIVE_FLOOR] = static_cast<uint8_t>(below(3));
        s[44659] = static_cast<uint8_t>(below(4));
        s[HM_DISPLAY_KIND] = static_cast<uint8_t>(below(2) * 3);
        s[HM_ALARM_RAISED] = static_cast<uint8_t>(below(3) == 0);
        for (int b = 0; b < 4; ++b) {
            s[HM_RANDOM_SEED + b] = static_cast<uint8_t>(next());
        }
        int f = s[HM_CURRENT_FLOOR];
        for (int k = 0; k < 154; ++k) {
            uint8_t* rec = &s[static_cast<uint16_t>(HM_ROOM_RECORDS + 7 * (180 * f + k))];
            rec[0] = static_cast<uint8_t>(below(2));
            rec[1] = static_cast<uint8_t>(below(4));
            rec[2] = static_cast<uint8_t>(below(4));
            rec[3] = below(2) == 0 ? 0 : static_cast<uint8_t>(below(4));
            s[35646 + k] = static_cast<uint8_t>(below(16));
            s[HM_ROUTE_WEIGHT + 2 * k] = static_cast<uint8_t>(1 + below(9));
            s[HM_ROUTE_WEIGHT + 2 * k + 1] = 0;
        }
        for (int w = 0; w < 8 * 154; ++w) {
            s[HM_ROUTE_TABLES + 2 * w] = static_cast<uint8_t>(below(3) == 0 ? 0 : below(40));
            s[HM_ROUTE_TABLES + 2 * w + 1] = 0;
        }
        for (int t = 0; t < 15; ++t) {
            s[HM_DISTANCE_TERMS + t] = static_cast<uint8_t>(t * t);
        }
        for (int i = 0; i < 7; ++i) {
            s[HM_ROOM + i] = static_cast<uint8_t>(below(8) == 0 ? below(256) : below(154));
            s[HM_ACTIVE + i] = static_cast<uint8_t>(below(4) != 0);
            s[HM_ALERT_STATE + i] = static_cast<uint8_t>(below(5));
            s[HM_NOTICED_HERO + i] = static_cast<uint8_t>(below(3) == 0);
            s[HM_HIDER + i] = static_cast<uint8_t>(below(2));
            s[HM_WITNESS + i] = static_cast<uint8_t>(below(3) == 0);
            s[HM_MODE + i] = static_cast<uint8_t>(below(5));
            s[HM_ROUTE_SLOT + i] = static_cast<uint8_t>(below(4));
            s[30582 + i] = static_cast<uint8_t>(below(77));
            s[31214 + i] = static_cast<uint8_t>(below(98));
        }
        int falls = below(6);
        s[HM_FALL_COUNT] = static_cast<uint8_t>(falls);
        s[HM_FALL_COUNT + 1] = 0;
        for (int n = 0; n < falls; ++n) {
            uint16_t cell = static_cast<uint16_t>(below(7546));
            s[HM_FALL_CELL + 2 * n] = static_cast<uint8_t>(cell);
            s[HM_FALL_CELL + 2 * n + 1] = static_cast<uint8_t>(cell >> 8);
            s[HM_FALL_FLOOR + n] = static_cast<uint8_t>(below(3));
        }
        for (int slot = 0; slot < 4; ++slot) {
            s[HM_ROUTE_FRONT_TABLE + slot] = static_cast<uint8_t>(below(8));
            s[HM_ROUTE_BACK_TABLE + slot] = static_cast<uint8_t>(below(8));
            s[HM_ROUTE_VALID + slot] = 0;
            uint8_t head = static_cast<uint8_t>(next());
            s[HM_ROUTE_QUEUE_HEAD + slot] = head;
            s[HM_ROUTE_QUEUE_TAIL + slot] = static_cast<uint8_t>(head + 1 + below(4));
            for (int p = 0; p < 256; ++p) {
                s[HM_ROUTE_QUEUE + 256 * slot + p] = static_cast<uint8_t>(below(154));
            }
        }
        s[HM_ROUTE_BUILD_SLOT] = static_cast<uint8_t>(below(4));
        s[HM_ROUTE_BUDGET] = static_cast<uint8_t>(below(2) == 0 ? below(8) : 255);
        return s;
    }

    // The scene's comparison for routines without an answer.
    void expect_alike(const std::vector<uint8_t>& start, void (*routine)(),
                      std::initializer_list<uint16_t> args, const std::function<void()>& form_routine)
    {
        agree(start, routine, args, [&] { return form_routine(), 0; });
    }
};

TEST_F(HeadlessMeleeRoomsLive, RoomTestsAgreeWithTheLiveRoutines)
{
    for (uint32_t seed = 1; seed <= 80; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> s = rooms_scene(seed);
        uint16_t k = static_cast<uint16_t>(room());
        expect_same(s, melee_room_has_marked_tag, {k}, [=] { return headless_melee_room_has_marked_tag(k); });
        for (uint16_t d = 0; d < 8; ++d) {
            expect_same(s, melee_room_exit_open, {k, d}, [=] { return headless_melee_room_exit_open(k, d); });
            uint16_t i = static_cast<uint16_t>(below(7));
            expect_same(s, melee_way_blocked, {i, d}, [=] { return headless_melee_way_blocked(i, d); });
        }
        uint16_t i = static_cast<uint16_t>(below(7));
        expect_same(s, melee_route_direction, {i}, [=] { return headless_melee_route_direction(i); });
    }
}

TEST_F(HeadlessMeleeRoomsLive, RouteBuildAndAlarmAgreeWithTheLiveRoutines)
{
    for (uint32_t seed = 200; seed < 260; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> s = rooms_scene(seed);
        expect_alike(s, melee_route_build_advance, {}, [] { headless_melee_route_build_advance(); });
        // Half of the time the objective room is there to be armed.
        uint8_t objective = static_cast<uint8_t>(below(154));
        s[HM_OBJECTIVE_ROOM] = objective;
        if (below(2) == 0) {
            s[HM_BUILDING_KIND] = 1;
            s[HM_ALARM_RAISED] = 0;
            s[HM_OBJECTIVE_FLOOR] = s[HM_CURRENT_FLOOR];
            s[72] = 1;
            s[HM_MISSION_TABLE_B + s[HM_MISSION_KIND]] = 1;
            s[static_cast<uint16_t>(HM_ROOM_RECORDS + 7 * (180 * s[HM_CURRENT_FLOOR] + objective))] = 1;
        }
        expect_alike(s, melee_raise_alarm_all, {}, [] { headless_melee_raise_alarm_all(); });
    }
}

TEST_F(HeadlessMeleeRoomsLive, ABoundedRebuildAgreesWithTheLiveRoutine)
{
    std::vector<uint8_t> s = segment();
    std::fill(s.begin(), s.begin() + 0xE000, 0);
    put_wrapping_corridor(s);
    expect_alike(s, melee_rebuild_route_slot, {0, 56}, [] { hm_rebuild_route_slot(0, 56); });
}

TEST_F(HeadlessMeleeRoomsLive, LookingAroundAgreesWithTheLiveRoutine)
{
    for (uint32_t seed = 300; seed < 380; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> s = rooms_scene(seed);
        uint16_t i = static_cast<uint16_t>(below(7)), r = static_cast<uint16_t>(room());
        // Mostly a fall on this floor in the room looked at, unseen yet.
        if (below(4) != 0) {
            s[HM_BUILDING_KIND] = 1;
            s[HM_ALARM_RAISED] = 0;
            s[HM_WITNESS + i] = 0;
            s[HM_FALL_FLOOR] = s[HM_CURRENT_FLOOR];
            s[HM_FALL_COUNT] = static_cast<uint8_t>(1 + below(3));
            if (below(2) == 0) { // nobody sees the hero: the hunters' route is rebuilt
                for (int j = 0; j < 7; ++j) {
                    s[HM_NOTICED_HERO + j] = 0;
                }
                uint8_t hero_room = s[HM_ROOM];
                s[static_cast<uint16_t>(HM_ROOM_RECORDS + 7 * (180 * s[HM_CURRENT_FLOOR] + hero_room) + 3)] =
                    0;
            }
        }
        if (r < 154) {
            uint16_t cell = static_cast<uint16_t>(539 * (r / 11) + 7 * (r % 11) + 234);
            s[HM_FALL_CELL] = static_cast<uint8_t>(cell);
            s[HM_FALL_CELL + 1] = static_cast<uint8_t>(cell >> 8);
        }
        expect_alike(s, melee_look_around, {i, r}, [=] { headless_melee_look_around(i, r); });
        expect_alike(s, melee_spread_alert, {i, r}, [=] {
            hm_report(0x2EB6);
            headless_melee_spread_alert(i, r);
        });
    }
}

TEST_F(HeadlessMeleeRoomsLive, PlacingAgreesWithTheLiveRoutines)
{
    for (uint32_t seed = 400; seed < 460; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> s = rooms_scene(seed);
        // Now and then every slot taken, or a mission with rules of its own.
        const uint8_t missions[] = {6, 19, 5, 27, s[HM_MISSION_KIND]};
        s[HM_MISSION_KIND] = missions[below(5)];
        s[HM_ACTIVE + 6] = static_cast<uint8_t>(below(2));
        expect_alike(s, melee_place_one_other, {}, [] { headless_melee_place_other(); });
        uint16_t i = static_cast<uint16_t>(1 + below(6)), r = static_cast<uint16_t>(room());
        expect_alike(s, melee_place_guard, {i, r}, [=] { headless_melee_place_hostile_in_room(i, r); });
    }
}

// The hero arriving on a floor of any building, fresh or visited, with
// the alarm or without, or with character 6 as the objective.
TEST_F(HeadlessMeleeRoomsLive, EnteringAFloorAgreesWithTheLiveRoutine)
{
    for (uint32_t seed = 500; seed < 530; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> s = rooms_scene(seed);
        s[HM_BUILDING_KIND] = static_cast<uint8_t>(1 + below(3));
        s[13366] = static_cast<uint8_t>(below(4) != 0); // placing switch
        s[13354] = static_cast<uint8_t>(below(2));      // a slow machine places fewer
        s[76] = static_cast<uint8_t>(below(3));         // graphics kind
        const uint8_t missions[] = {6, 27, 5, 13, s[HM_MISSION_KIND]};
        s[HM_MISSION_KIND] = missions[below(5)];
        if (below(4) != 0) {
            s[HM_MISSION_TABLE_B + s[HM_MISSION_KIND]] = 1; // the floor is built
        }
        if (below(6) == 0) {
            s[HM_CURRENT_FLOOR] = static_cast<uint8_t>(37 + below(3)); // a damaged floor byte
        }
        int f = s[HM_CURRENT_FLOOR];
        s[40169 + f] = static_cast<uint8_t>(below(2)); // visited
        for (int slot = 0; slot < 21; ++slot) {
            s[29541 + slot] = static_cast<uint8_t>(below(2));
            s[30513 + slot] = static_cast<uint8_t>(below(154));
            s[39773 + slot] = static_cast<uint8_t>(below(4));
            uint16_t cell = static_cast<uint16_t>(below(7546));
            s[34152 + 2 * slot] = static_cast<uint8_t>(cell);
            s[34152 + 2 * slot + 1] = static_cast<uint8_t>(cell >> 8);
        }
        s[HM_ROOM] = static_cast<uint8_t>(below(154));
        s[HM_MOVE_DIR] = static_cast<uint8_t>(below(8));
        uint16_t cell = static_cast<uint16_t>(below(7000) + 100);
        s[34310 + 2 * f] = static_cast<uint8_t>(cell);
        s[34310 + 2 * f + 1] = static_cast<uint8_t>(cell >> 8);
        expect_alike(s, melee_enter_floor, {0}, [] { headless_melee_enter_floor(0); });
    }
}

} // namespace
