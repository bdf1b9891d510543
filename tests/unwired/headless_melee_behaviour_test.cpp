// The melee form's steering alone, on a zeroed data image laid out as a
// grid of rooms with the cells each case opens: bumps and the door step out
// of the buildings without floors, sidesteps, blocked steps, meetings and
// the open directions, with the offsets they report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "machine/programs/hand_over.h"
#include "tests/unwired/headless_melee_leaf_rig.h"
#include "unwired/headless_melee_internal.h"

namespace {
constexpr int MAP_COLUMNS = 77;

class HeadlessMeleeBehaviour : public HeadlessMeleeImage {
  protected:
    HeadlessMeleeBehaviour() { lay_out_grid(); }
    // A zeroed image with the step tables and the room grid.
    void lay_out()
    {
        std::fill(image.begin(), image.end(), 0);
        lay_out_grid();
    }
    static int cell_at(int row, int column) { return row * MAP_COLUMNS + column; }
    // Character i active on the cell, in the room that holds it.
    void place(int i, int row, int column, uint8_t alert, uint8_t facing)
    {
        headless_melee_put_character(image, i, row, column, alert, facing);
    }
    // The cells of room k walkable, its border included.
    void open_room(int k)
    {
        for (int r = 0; r < 7; ++r) {
            for (int c = 0; c < 7; ++c) {
                put8(HM_BUILDING_MAP + cell_at(7 * (k / 11) + r, 7 * (k % 11) + c), 1);
            }
        }
    }
    int room_field(int k, int field) const { return HM_ROOM_RECORDS + 7 * k + field; }
    // The offsets reported up to and including the first `last`.
    std::vector<uint16_t> reports_through(uint16_t last) const
    {
        auto end = std::find(reports.begin(), reports.end(), last);
        return {reports.begin(), end == reports.end() ? end : end + 1};
    }
    bool reported_after(uint16_t first, uint16_t then) const
    {
        auto at = std::find(reports.begin(), reports.end(), first);
        return at != reports.end() && std::find(at, reports.end(), then) != reports.end();
    }
};

// ---- Bumps and doors -------------------------------------------------------------

// A first bump only starts the bump timer; a cell beyond the map's last is a
// wall that is not read.
TEST_F(HeadlessMeleeBehaviour, FirstBumpStartsTheBumpTimerAndTheMapsEndReadsAsWall)
{
    struct Case {
        int i, building, row, column, dir;
        std::vector<uint16_t> reports;
    };
    const Case cases[] = {
        {0, 2, 38, 38, 0, {0x7F78, 0x7EB6, 0xA0DC}},
        {3, 1, 38, 38, 2, {0x7F78, 0x7EB6, 0xA0DC}},
        {0, 3, 97, 20, 4, {0x7F78, 0x7EB6}},
    };
    for (const Case& c : cases) {
        std::fill(image.begin() + HM_BUILDING_MAP, image.begin() + HM_BUILDING_MAP + 7546, 0);
        put8(HM_BUILDING_KIND, static_cast<uint8_t>(c.building));
        place(c.i, c.row, c.column, 1, static_cast<uint8_t>(c.dir));
        put8(HM_WALL_BUMP + c.i, 0);
        put16(HM_BUMP_TIMER + 2 * c.i, 0);
        trace();
        headless_melee_try_step(c.i, c.dir);
        EXPECT_EQ(reports, c.reports) << c.i;
        EXPECT_EQ(u16(HM_BUMP_TIMER + 2 * c.i), 30) << c.i;
        EXPECT_EQ(u8(HM_WALL_BUMP + c.i), 1) << c.i;
        EXPECT_EQ(u16(HM_CELL + 2 * c.i), cell_at(c.row, c.column)) << c.i;
    }
}

// The hero's second bump against a door of a building without floors leaves
// it: the hand-over word +98 is set, nothing else of the record, and the
// ending begins (at once, or frozen for 60 ticks when a result is pending).
TEST_F(HeadlessMeleeBehaviour, DoorStepOutOfBuildingKinds2And3Withdraws)
{
    struct Case {
        int building;
        uint16_t result;
        uint8_t stage, counter, frozen;
    };
    const Case cases[] = {{2, 0, 0, 0, 0}, {3, 0, 0, 0, 0}, {2, 1, 2, 60, 1}, {3, 7, 2, 60, 1}};
    for (const Case& c : cases) {
        lay_out();
        std::memset(pc_hand_over_block(), 0, HAND_OVER_SIZE);
        put8(HM_BUILDING_KIND, static_cast<uint8_t>(c.building));
        put16(HM_RESULT_WORD, c.result);
        place(0, 38, 38, 1, 0); // room 60, its top wall ahead
        put8(HM_WALL_BUMP, 1);
        put8(room_field(60, 1), 2); // a door on its upper side
        trace();
        headless_melee_try_step(0, 0);

        const std::vector<uint16_t> door = {0x7F78, 0x7EB6, 0xA0DC, 0x8040, 0x1766, 0x1746, 0x1756,
                                            0x3064, 0x20F2, 0x21DE, 0x4E22, 0x6006, 0x05BA, 0xA864};
        EXPECT_EQ(reports_through(0xA864), door) << c.building;
        EXPECT_TRUE(reported_after(0xA864, 0x81A2)) << c.building;
        const uint8_t* block = pc_hand_over_block();
        EXPECT_EQ(block[hand_over::FIGHT_WITHDREW], 1);
        for (uint32_t k = 0; k < HAND_OVER_SIZE; ++k) {
            if (k != hand_over::FIGHT_WITHDREW) {
                EXPECT_EQ(block[k], 0) << k;
            }
        }
        EXPECT_EQ(u8(HM_ENDING_STARTED), 1);
        EXPECT_EQ(u8(HM_ENDING_STAGE), c.stage);
        EXPECT_EQ(u8(HM_ENDING_COUNTER), c.counter);
        EXPECT_EQ(u8(HM_FROZEN), c.frozen);
        EXPECT_EQ(u8(HM_FACING), 0);
        EXPECT_EQ(u8(room_field(60, 1)), 2) << "the doorway is not opened";
    }
}

// While the bump timer runs the hero stays at the door; others outside the
// building of floors leave only at the map's edge.
TEST_F(HeadlessMeleeBehaviour, NoDoorStepWhileTheBumpTimerRuns)
{
    put8(HM_BUILDING_KIND, 2);
    place(0, 38, 38, 1, 0);
    put8(HM_WALL_BUMP, 1);
    put16(HM_BUMP_TIMER, 5);
    put8(room_field(60, 1), 2);
    trace();
    headless_melee_try_step(0, 0);
    EXPECT_EQ(pc_hand_over_block()[hand_over::FIGHT_WITHDREW], 0);
    EXPECT_EQ(u8(HM_ENDING_STARTED), 0);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), 0x6006u), 0);
}

// ---- Sidesteps and blocked steps -----------------------------------------------------

// A sidestep out of the map's rows and columns 0 and 6 turns back; any other
// is stepped as asked.
TEST_F(HeadlessMeleeBehaviour, SidestepTurnsBackOnlyAtTheEdgeLines)
{
    struct Case {
        int dir, row, column, stepped;
    };
    const Case cases[] = {
        {0, 0, 3, 4}, {4, 6, 3, 0}, {6, 3, 0, 2}, {2, 3, 6, 6}, {0, 3, 3, 0}, {2, 3, 3, 2}, {4, 5, 2, 4},
    };
    put8(HM_BUILDING_KIND, 2);
    open_room(0);
    for (const Case& c : cases) {
        place(1, c.row, c.column, 1, 0);
        put8(HM_SUB_STEP + 1, 0);
        trace();
        headless_melee_sidestep(1, c.dir);
        const int steps[8] = {-77, -76, 1, 78, 77, 76, -1, -78};
        EXPECT_EQ(u8(HM_MOVE_DIR + 1), c.stepped) << c.dir << " at " << c.row << "," << c.column;
        EXPECT_EQ(u16(HM_CELL + 2), cell_at(c.row, c.column) + steps[c.stepped]) << c.dir;
        EXPECT_EQ(u8(HM_SUB_STEP + 1), 4) << c.dir;
        EXPECT_EQ(u8(HM_FACING + 1), 0) << "the facing stays";
        bool turned = c.stepped != c.dir;
        std::vector<uint16_t> head = {0x5562};
        if (turned) {
            head.push_back(0x1C36);
        }
        head.push_back(0x8654);
        EXPECT_EQ(std::vector<uint16_t>(reports.begin(), reports.begin() + static_cast<long>(head.size())),
                  head);
        EXPECT_TRUE(reported_after(0x8654, 0x8250)) << c.dir;
        EXPECT_EQ(reports.back(), 0x82BEu) << "the same room: no room entry";
    }
}

// A wall ahead stops the step without a trace of it; so does someone met,
// and the meeting settles the two alert states.
TEST_F(HeadlessMeleeBehaviour, BlockedStepAndMeetings)
{
    struct Case {
        const char* what;
        int mover;
        uint8_t mover_state;
        int other_row, other_column;
        uint8_t other_state, open;
        uint8_t mover_after, other_after;
        bool met;
    };
    const Case cases[] = {
        {"wall", 1, 2, 0, 0, 0, 0, 2, 0, false},
        {"hero meets a calm one", 0, 1, 3, 4, 1, 1, 1, 2, true},
        {"calm meets hostile", 1, 1, 3, 4, 2, 1, 1, 1, true},
        {"hostile meets calm", 1, 2, 3, 4, 1, 1, 1, 1, true},
        {"hostile meets hostile", 1, 2, 3, 4, 2, 1, 2, 2, true},
        {"two cells off still met", 1, 2, 3, 6, 1, 1, 1, 1, true},
        {"three cells off not met", 1, 2, 3, 7, 1, 1, 2, 1, false},
    };
    put8(HM_BUILDING_KIND, 2);
    for (const Case& c : cases) {
        std::fill(image.begin() + HM_BUILDING_MAP, image.begin() + HM_BUILDING_MAP + 7546, 0);
        if (c.open != 0) {
            open_room(0);
        }
        for (int j = 0; j < 7; ++j) {
            put8(HM_ACTIVE + j, 0);
        }
        place(c.mover, 3, 3, c.mover_state, 2);
        int other = c.mover == 0 ? 1 : 2;
        if (c.other_state != 0) {
            place(other, c.other_row, c.other_column, c.other_state, 6);
        }
        trace();
        headless_melee_step_if_clear(c.mover, 2);
        bool stepped = u16(HM_CELL + 2 * c.mover) != cell_at(3, 3);
        EXPECT_EQ(stepped, c.open != 0 && !c.met) << c.what;
        EXPECT_EQ(u8(HM_ALERT_STATE + c.mover), c.mover_after) << c.what;
        if (c.other_state != 0) {
            EXPECT_EQ(u8(HM_ALERT_STATE + other), c.other_after) << c.what;
        }
        EXPECT_EQ((std::vector<uint16_t>(reports.begin(), reports.begin() + 3)),
                  (std::vector<uint16_t>{0x8654, 0x599A, 0x1E7C}))
            << c.what;
        EXPECT_EQ(std::count(reports.begin(), reports.end(), 0x1FCEu), c.met ? 1 : 0) << c.what;
        if (c.met) {
            EXPECT_EQ(std::count(reports.begin(), reports.end(), 0x7ECEu), 0) << c.what << ": no step test";
        }
    }
}

// ---- Open directions -----------------------------------------------------------------

// A door is open on a draw of 8; a neighbour room that holds someone is
// closed; one off the grid holds nobody (only the hero's way leads there).
TEST_F(HeadlessMeleeBehaviour, DirectionClosedByDoorNeighbourAndGrid)
{
    put8(HM_BUILDING_KIND, 1);
    open_room(60);
    place(1, 38, 38, 1, 0);
    put8(room_field(60, 1), 2); // a door above room 60
    trace();
    int door = headless_melee_direction_closed(1, 0);
    EXPECT_GE(door, 0);
    EXPECT_LT(door, 8);
    EXPECT_TRUE(reported_after(0x5A9E, 0x170E));

    place(2, 38, 45, 1, 0); // room 61, to the right
    trace();
    EXPECT_EQ(headless_melee_direction_closed(1, 2), 1);
    EXPECT_EQ(reports.back(), 0x161Cu);

    put8(HM_ACTIVE + 1, 0);
    put8(HM_ACTIVE + 2, 0);
    place(0, 3, 3, 1, 0); // the hero in room 0, open above: nothing beyond the grid
    trace();
    EXPECT_EQ(headless_melee_direction_closed(0, 0), 0);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), 0x161Cu), 0);
}

} // namespace
