// Checks over every seed byte, and tables of the map's, grid's and
// passages' edge cases.
#include <gtest/gtest.h>

#include "game/melee/melee.h"
#include "tests/game/melee/melee_building_rig.h"

namespace {

// Plans three floors for all 256 seed bytes and checks rules that must hold whatever was drawn:
// where stairs, mission and objective rooms may lie, and which sides they have. The image is
// prepared once and planned over again and again, so a plan must not depend on what the last one
// left. Each seed is then planned a second time with 256 added, which must give the same bytes,
// since only the low byte counts.
class MeleeEverySeed : public MeleeBuildingRig {
  protected:
    void plan(uint16_t seed)
    {
        traced.clear();
        seed_with(seed);
        random_word = seed; // the mission's rooms follow the same byte
        run(melee_plan_floors, {3});
    }
    bool in_hall(int f, int r, uint16_t word)
    {
        // Rooms of one hall share a tag. Without the test for 255 (no stairs) the record read
        // would lie in the next floor's range, as a floor has 180 records.
        return word != 255 && record(f, r, MELEE_ROOM_TAG) == record(f, word, MELEE_ROOM_TAG);
    }
    uint8_t side(int f, int r, int d)
    {
        // Right and bottom sides are kept by the neighbour, at r + 1 and r + 11; for room 153
        // these are records 154 and 164, past the last room but still part of the plan.
        switch (d) {
        case 0:
            return record(f, r, MELEE_ROOM_PASSAGE_TOP);
        case 2:
            return record(f, r + 1, MELEE_ROOM_PASSAGE_LEFT);
        case 4:
            return record(f, r + 11, MELEE_ROOM_PASSAGE_TOP);
        default:
            return record(f, r, MELEE_ROOM_PASSAGE_LEFT);
        }
    }
    void check_stairs(uint16_t seed, int f, uint16_t room, int open, uint16_t other)
    {
        if (room == 255) {
            return;
        }
        SCOPED_TRACE(testing::Message() << "seed " << seed << " floor " << f << " stairs " << room);
        EXPECT_NE(record(f, room, MELEE_ROOM_TAG), 0);
        EXPECT_EQ(record(f, room, MELEE_ROOM_STAIRS), 123);
        EXPECT_EQ(record(f, room, MELEE_ROOM_MARK), 0);
        for (int d = 0; d < 8; d += 2) {
            // Stairs are entered from one side only, the top for up stairs and the bottom for down
            // stairs.
            EXPECT_EQ(side(f, room, d), d == open ? PASSAGE_OPEN : PASSAGE_WALL) << d;
        }
        EXPECT_FALSE(in_hall(f, room, other));
    }
};

TEST_F(MeleeEverySeed, StairsMissionAndObjectiveRoomsHoldForEverySeedByte)
{
    prepare(Templates::corridors, 0, 3, true);
    runtime_hooks.melee_trace_hook = nullptr; // millions of calls: keep the loop fast
    int with_objective = 0;
    for (uint16_t seed = 0; seed < 256; ++seed) {
        plan(seed);
        for (int f = 0; f < 3; ++f) {
            check_stairs(seed, f, stairs_up(f), 0, stairs_down(f));
            check_stairs(seed, f, stairs_down(f), 4, stairs_up(f));
        }
        EXPECT_NE(stairs_up(0), 255) << seed;
        int of = get8(MELEE_OBJECT_FLOOR), mr = get8(MELEE_MISSION_ROOM);
        EXPECT_NE(record(of, mr, MELEE_ROOM_TAG), 0) << seed;
        for (int d = 0; d < 8; d += 2) {
            EXPECT_NE(side(of, mr, d), PASSAGE_DOOR) << seed;
        }
        EXPECT_FALSE(in_hall(of, mr, stairs_down(of))) << seed;
        EXPECT_EQ(record(of, mr, MELEE_ROOM_MARK), 0) << seed;
        int jf = get8(MELEE_OBJECTIVE_FLOOR), jr = get8(MELEE_OBJECTIVE_ROOM);
        EXPECT_EQ(record(jf, jr, MELEE_ROOM_MARK), 0) << seed;
        EXPECT_FALSE(in_hall(jf, jr, stairs_down(jf)) || in_hall(jf, jr, stairs_up(jf))) << seed;
        // Counted here and compared once after the loop, so a shortfall shows how many seeds gave
        // an untagged objective room.
        with_objective += record(jf, jr, MELEE_ROOM_TAG) != 0 ? 1 : 0;

        std::vector<uint8_t> low = plan_bytes(3);
        plan(static_cast<uint16_t>(seed + 256));
        ASSERT_EQ(plan_bytes(3), low) << seed;
    }
    EXPECT_EQ(with_objective, 256);
}

} // namespace
