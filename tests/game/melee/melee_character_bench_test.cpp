// The characters run pass by pass on a laid-out floor: the hero walks
// through two rooms, bumps a post and pushes at a door until he passes it;
// two guards patrol, and the calm one calms the hostile one it meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/game/melee/melee_character_rig.h"
#include "tests/support/melee_character_bench.h"

namespace {

constexpr uint8_t R = 2, U = 0;

class MeleeCharacterWalk : public MeleeCharacterRig {
  protected:
    MeleeCharacterWalk()
    {
        BrawlCharacterTables tables;
        tables.base_step_delay = 1; // a movement update every pass
        prepare_characters(1, tables);
        stand_pending();
        stand(0xC498); // the route slot
        stand(0xC7A8);
        // The guards' turn is their patrol.
        stand(0x159E, [this] {
            run(melee_patrol_step, {arg(0)});
            return 0;
        });
        put8(MELEE_WALKING_STEP, 2);
        put8(MELEE_SOUND_SETTING, 0);
        put8(MELEE_MISSION_TABLE_B + 0, 1);
        bench.lay_out_floor({{{13, 2}, PASSAGE_DOOR}});
        bench.put(0, 9, 10, R, ALERT_CALM); // room 12
        bench.put(1, 8, 38, R, ALERT_CALM); // room 56
        bench.put(2, 13, 38, 6, ALERT_HOSTILE);
        for (uint8_t k = 3; k < 7; ++k) {
            set_c8(MELEE_ACTIVE, k, 0);
        }
    }
    uint16_t at(uint8_t column, uint8_t row) const { return static_cast<uint16_t>(77 * row + column); }

    MeleeCharacterBench bench{
        [this](void (*routine)(), std::initializer_list<uint16_t> args) { return run(routine, args); },
        traced};
};

TEST_F(MeleeCharacterWalk, HeroWalksBumpsAndPushesAtTheDoor)
{
    // The map the walk meets: the corner posts of room 13 and its door wall.
    EXPECT_EQ(get8(static_cast<uint16_t>(MELEE_BUILDING_MAP + at(14, 8))), MELEE_MAP_WALL);
    EXPECT_EQ(get8(static_cast<uint16_t>(MELEE_BUILDING_MAP + at(19, 9))), MELEE_MAP_WALL);
    EXPECT_EQ(get8(static_cast<uint16_t>(MELEE_BUILDING_MAP + at(14, 10))), MELEE_MAP_OPEN);
    for (int p = 0; p < 10; ++p) {
        bench.directions.push_back(R);
    }
    for (int p = 0; p < 3; ++p) {
        bench.directions.push_back(U);
    }
    bench.directions.push_back(R);
    for (int p = 0; p < 60 && calls[0x6006] == 0; ++p) {
        bench.pass();
    }
    struct Hero {
        uint16_t cell;
        uint8_t sub_step, walk_frame, facing, room, wall_bump;
    } expected[] = {
        {at(10, 10), 4, 0, R, 12, 0}, {at(10, 10), 2, 0, R, 12, 0}, {at(11, 10), 4, 1, R, 12, 0},
        {at(11, 10), 2, 1, R, 12, 0}, {at(12, 10), 4, 2, R, 12, 0}, {at(12, 10), 2, 2, R, 12, 0},
        {at(13, 10), 4, 3, R, 12, 0}, {at(13, 10), 2, 3, R, 12, 0}, {at(14, 10), 4, 0, R, 13, 0},
        {at(14, 10), 2, 0, R, 13, 0}, {at(14, 9), 4, 1, U, 13, 0},  {at(14, 9), 2, 1, U, 13, 0},
        {at(14, 9), 0, 2, U, 13, 1},  {at(15, 9), 4, 2, R, 13, 0},  {at(15, 9), 2, 2, R, 13, 0},
        {at(16, 9), 4, 3, R, 13, 0},  {at(16, 9), 2, 3, R, 13, 0},  {at(17, 9), 4, 0, R, 13, 0},
        {at(17, 9), 2, 0, R, 13, 0},  {at(18, 9), 4, 1, R, 13, 0},  {at(18, 9), 2, 1, R, 13, 0},
        {at(18, 9), 0, 2, R, 13, 1},
    };
    ASSERT_GE(bench.passes.size(), std::size(expected));
    for (size_t p = 0; p < std::size(expected); ++p) {
        const auto& s = bench.passes[p].characters[0];
        const Hero& e = expected[p];
        EXPECT_EQ(s.cell, e.cell) << "pass " << p + 1;
        EXPECT_EQ(s.sub_step, e.sub_step) << "pass " << p + 1;
        EXPECT_EQ(s.walk_frame, e.walk_frame) << "pass " << p + 1;
        EXPECT_EQ(s.facing, e.facing) << "pass " << p + 1;
        EXPECT_EQ(s.room, e.room) << "pass " << p + 1;
        EXPECT_EQ(s.wall_bump, e.wall_bump) << "pass " << p + 1;
        EXPECT_EQ(s.pose, 0) << "pass " << p + 1;
    }
    // His trail: the cell of each of his turns, the newest before the slot.
    const std::array<uint16_t, 8> trail_after_9 = {at(10, 10), at(11, 10), at(12, 10), at(13, 10),
                                                   at(14, 10), 0,          0,          0};
    EXPECT_EQ(bench.passes[8].hero_trail, trail_after_9);
    // Turns at passes 1-13 (odd), 14, 16, 18, 20 and 22 wrote slots 0-7,
    // then 0-3 again.
    const std::array<uint16_t, 8> trail_after_22 = {at(16, 9),  at(17, 9), at(18, 9), at(18, 9),
                                                    at(14, 10), at(14, 9), at(14, 9), at(15, 9)};
    EXPECT_EQ(bench.passes[21].hero_trail, trail_after_22);
    // Pushing at the door: the bump timer set at pass 22 runs 30 ticks; the
    // door is passed at pass 52 with its sound.
    EXPECT_EQ(bench.passes.size(), 52u);
    EXPECT_EQ(calls[0x6006], 1);
    EXPECT_EQ(sound_args(101), std::vector<uint16_t>{4});
    EXPECT_EQ(bench.passes.back().characters[0].cell, at(18, 9));
}

TEST_F(MeleeCharacterWalk, GuardsPatrolAndTheCalmOneCalmsTheHostile)
{
    for (int p = 0; p < 3; ++p) {
        bench.pass();
    }
    struct Guard {
        uint16_t cell;
        uint8_t sub_step, walk_frame, facing, alert;
    } expected[3][2] = {
        {{at(9, 38), 4, 0, R, ALERT_CALM}, {at(12, 38), 4, 0, 6, ALERT_HOSTILE}},
        {{at(9, 38), 2, 0, R, ALERT_CALM}, {at(12, 38), 2, 0, 6, ALERT_HOSTILE}},
        {{at(9, 37), 4, 1, U, ALERT_CALM}, {at(12, 39), 4, 1, 4, ALERT_CALM}},
    };
    for (int p = 0; p < 3; ++p) {
        for (int g = 0; g < 2; ++g) {
            const auto& s = bench.passes[static_cast<size_t>(p)].characters[static_cast<size_t>(g + 1)];
            const Guard& e = expected[p][g];
            EXPECT_EQ(s.cell, e.cell) << "pass " << p + 1 << " guard " << g + 1;
            EXPECT_EQ(s.sub_step, e.sub_step) << "pass " << p + 1 << " guard " << g + 1;
            EXPECT_EQ(s.walk_frame, e.walk_frame) << "pass " << p + 1 << " guard " << g + 1;
            EXPECT_EQ(s.facing, e.facing) << "pass " << p + 1 << " guard " << g + 1;
            EXPECT_EQ(s.alert, e.alert) << "pass " << p + 1 << " guard " << g + 1;
            EXPECT_EQ(s.pose, 0);
            EXPECT_EQ(s.room, 56);
        }
    }
}

// One pass in the order of the update, the turn, the walk and the steps.
TEST_F(MeleeCharacterWalk, OnePassFollowsTheUpdatesOrder)
{
    bench.directions.push_back(R);
    bench.pass();
    const uint16_t order[] = {0x11EA, 0x1230, 0x13B8, 0x9F4E, 0xA424, 0x1792, 0x1392, 0x1542, 0xD858, 0x3EFE,
                              0xB86C, 0x9F8A, 0x7F78, 0x7EB6, 0x81A2, 0x59C2, 0x8654, 0x599A, 0x1E7C, 0x7ECE,
                              0x8250, 0x831A, 0x7C16, 0x7496, 0xBA90, 0x796A, 0x7990, 0x8824, 0x1230, 0x13B8,
                              0x1792, 0x1392, 0x159E, 0x7CAC, 0x869E, 0xAB12, 0xAB3C, 0xABEE, 0x8250, 0x796A,
                              0x1230, 0x1230, 0x1230, 0x1230, 0x1230, 0xC47E, 0x0A2E, 0xBA00, 0x07C2};
    std::vector<TraceId> pass = bench.traces_of(0);
    auto at_trace = pass.begin();
    for (uint16_t offset : order) {
        at_trace = std::find(at_trace, pass.end(), 0x10000000u | offset);
        ASSERT_NE(at_trace, pass.end()) << std::hex << offset;
        ++at_trace;
    }
    // Characters 3-6 are not active: their updates go no further.
    EXPECT_EQ(std::count(pass.begin(), pass.end(), 0x100013B8u), 3);
}

} // namespace
