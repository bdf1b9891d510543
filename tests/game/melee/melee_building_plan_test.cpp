// The melee's random numbers and the plan of a building with floors: the
// generator's first values, the floor plan and stairs of the hand values,
// the hand-over's building seeds and the bounds on the room draws.
#include <gtest/gtest.h>
#include <unistd.h>

#include "game/melee/melee.h"
#include "machine/programs/hand_over.h"
#include "tests/game/melee/melee_building_rig.h"

namespace {

class MeleeRandom : public MeleeBuildingRig {};

TEST_F(MeleeRandom, FirstValuesOfASeedByte)
{
    // A divisor of -32768 leaves every value as it is (a signed remainder).
    struct Case {
        uint16_t seed;
        uint16_t values[4];
    } cases[] = {
        {0, {38, 7719, 21238, 2437}}, {1, {41, 18467, 6334, 26500}}, {257, {41, 18467, 6334, 26500}}};
    for (const Case& c : cases) {
        seed_with(c.seed);
        for (uint16_t v : c.values) {
            EXPECT_EQ(run(melee_random_below, {0x8000}), v) << c.seed;
        }
        EXPECT_EQ(draws(), 4u);
    }
}

TEST_F(MeleeRandom, BelowNegativeAndOneAndChances)
{
    seed_with(0);
    EXPECT_EQ(run(melee_random_below, {1}), 0);
    EXPECT_EQ(draws(), 1u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_LT(run(melee_random_below, {static_cast<uint16_t>(-3)}), 3);
    }
    seed_with(0);
    EXPECT_EQ(run(melee_chance_percent, {0}), 0);
    EXPECT_EQ(run(melee_chance_percent, {255}), 1);
    EXPECT_EQ(draws(), 2u);
}

TEST_F(MeleeRandom, TheLinkAnswerSeedsWhateverTheClock)
{
    random_word = 990;
    for (uint8_t hundredths : {0, 37, 99}) {
        dos.hundredths = hundredths;
        run(melee_seed_random);
        EXPECT_EQ(get16(20908), 222);
        EXPECT_EQ(get16(20910), 0);
    }
}

class MeleePlan : public MeleeBuildingRig {};

TEST_F(MeleePlan, FloorOfSeedTwo)
{
    run(melee_reset_stairs_rooms);
    seed_with(2);
    run(melee_plan_floor, {0});
    EXPECT_EQ(record(0, 0, MELEE_ROOM_TAG), 4);    // template 3
    EXPECT_EQ(record(0, 77, MELEE_ROOM_TAG), 141); // template 12, + 128
    for (int r = 77; r <= 143; r += 11) {
        EXPECT_EQ(record(0, r, MELEE_ROOM_PASSAGE_LEFT), PASSAGE_WALL) << r; // flip 1: column 11
    }
    EXPECT_NE(record(0, 0, MELEE_ROOM_PASSAGE_LEFT), PASSAGE_OPEN); // flip 0: a drawn passage
    EXPECT_EQ(draws(), 209u);

    for (uint16_t r : {60, 72, 59}) {
        EXPECT_EQ(run(melee_up_stairs_room_fits, {r}), 1) << r;
    }
    run(melee_place_up_stairs, {0});
    EXPECT_EQ(stairs_up(0), 59);
    EXPECT_EQ(record(0, 59, MELEE_ROOM_STAIRS), 123);
    EXPECT_EQ(record(0, 59, MELEE_ROOM_MARK), 0);
    EXPECT_EQ(record(0, 59, MELEE_ROOM_PASSAGE_TOP), PASSAGE_OPEN);
    EXPECT_EQ(record(0, 59, MELEE_ROOM_PASSAGE_LEFT), PASSAGE_WALL);
    EXPECT_EQ(record(0, 60, MELEE_ROOM_PASSAGE_LEFT), PASSAGE_WALL);
    EXPECT_EQ(record(0, 70, MELEE_ROOM_PASSAGE_TOP), PASSAGE_WALL);
    EXPECT_EQ(draws(), 209u); // the stairs draw nothing
}

TEST_F(MeleePlan, ThreeFloorsOfSeedTwo)
{
    take({0x6C5C, 0x6DE8});
    seed_with(2);
    run(melee_plan_floors, {3});
    EXPECT_EQ(stairs_up(0), 59);
    EXPECT_EQ(stairs_up(1), 59);
    EXPECT_EQ(stairs_up(2), 255);
    EXPECT_EQ(stairs_down(0), 255);
    EXPECT_EQ(stairs_down(1), 93);
    EXPECT_EQ(stairs_down(2), 92);
    EXPECT_EQ(get8(MELEE_TOP_FLOOR_ROOM_COUNT), 0); // every room a hall room: 500 draws
    EXPECT_EQ(draws(), 1100u);
}

TEST_F(MeleePlan, SeamAlternatesAndHalfTags)
{
    // Row 7 under the corridors' row 3 (template row 6 mirrored): the
    // corridor columns 3 and 7 meet halls above and below.
    prepare(Templates::corridors);
    seed_with(5);
    run(melee_plan_floor, {0});
    for (int j = 0; j < 11; ++j) {
        int r = 77 + j;
        bool here = record(0, r, MELEE_ROOM_TAG) == 0, above = record(0, r - 11, MELEE_ROOM_TAG) == 0;
        if (here != above) {
            uint8_t left = record(0, r - 1, MELEE_ROOM_PASSAGE_TOP);
            EXPECT_EQ(record(0, r, MELEE_ROOM_PASSAGE_TOP),
                      left == PASSAGE_WALL ? PASSAGE_DOOR : PASSAGE_WALL)
                << r;
        }
        uint8_t tag = record(0, r, MELEE_ROOM_TAG);
        EXPECT_TRUE(tag == 0 || tag > 128) << r;
    }
}

TEST_F(MeleePlan, BorderPassagesByBuildingKind)
{
    struct Case {
        uint8_t building;
        uint8_t ring;
    } cases[] = {
        {1, PASSAGE_WALL}, {2, PASSAGE_DOOR}, {3, PASSAGE_DOOR}, {0, PASSAGE_WALL}, {9, PASSAGE_WALL}};
    for (const Case& c : cases) {
        put8(MELEE_BUILDING_KIND, c.building);
        put8(MELEE_CURRENT_FLOOR, 0);
        put8(MELEE_ACTIVE, 1);
        put8(MELEE_ENTRY_ROOM, 148);
        set_record(0, 60, MELEE_ROOM_PASSAGE_TOP, PASSAGE_GAP);
        put8(MELEE_MAP_PASS_BYTE, 7);
        run(melee_new_floor_map);
        EXPECT_EQ(get8(MELEE_MAP_PASS_BYTE), 0);
        EXPECT_EQ(record(0, 5, MELEE_ROOM_PASSAGE_TOP), c.ring);
        EXPECT_EQ(record(0, 11 + 148, MELEE_ROOM_PASSAGE_TOP), PASSAGE_DOOR); // the entry door below 148
        EXPECT_EQ(record(0, 150 + 11, MELEE_ROOM_PASSAGE_TOP), c.ring);       // bottom of room 150
        EXPECT_EQ(record(0, 44, MELEE_ROOM_PASSAGE_LEFT), c.ring);
        EXPECT_EQ(record(0, 44 + 11, MELEE_ROOM_PASSAGE_LEFT), c.ring); // right of room 54
        EXPECT_EQ(record(0, 60, MELEE_ROOM_PASSAGE_TOP), c.building == 1 ? PASSAGE_GAP : PASSAGE_OPEN);
    }
}

class MeleeSeeds : public MeleeBuildingRig {
  protected:
    std::vector<uint8_t> plan_with_floors()
    {
        run(melee_plan_building_with_floors);
        return plan_bytes(3);
    }
};

TEST_F(MeleeSeeds, MissionKind26PlansWithSeedTwo)
{
    prepare(Templates::uniform, 26);
    std::vector<uint8_t> kind26 = plan_with_floors();
    EXPECT_EQ(stairs_down(1), 93);
    EXPECT_EQ(stairs_down(2), 92);
    prepare(Templates::uniform, 0, 3);
    hand_over(62, 2);
    EXPECT_EQ(plan_with_floors(), kind26);
    EXPECT_EQ(hand_over(62), 2);
}

TEST_F(MeleeSeeds, AnEmptySlotDrawsStoresAndPlansAlikeNextTime)
{
    prepare(Templates::corridors, 0, 3, true);
    hand_over(hand_over::MELEE_PLACE_SELECTOR, 3);
    std::vector<uint8_t> first = plan_with_floors();
    uint16_t seed = hand_over(72);
    EXPECT_LT(seed, 30000);
    for (uint16_t slot : {62, 64, 68, 70, 74}) {
        EXPECT_EQ(hand_over(slot), 0xFFFF) << slot;
    }
    std::vector<uint8_t> second = plan_with_floors();
    EXPECT_EQ(hand_over(72), seed);
    EXPECT_EQ(second, first);
}

TEST_F(MeleeSeeds, ATargetMissionKeepsItsNewSeedInWordSixtyTwo)
{
    prepare(Templates::uniform, 0, 3, false); // mission_table_b 0: a target
    hand_over(hand_over::MELEE_PLACE_SELECTOR, 3);
    hand_over(72, 1234);
    plan_with_floors();
    EXPECT_EQ(hand_over(72), 1234); // the place's own seed survives
    EXPECT_LT(hand_over(62), 30000);
    EXPECT_EQ(get8(MELEE_CURRENT_FLOOR), 2); // the melee starts on the object's floor
    EXPECT_EQ(get8(MELEE_OBJECT_FLOOR), 2);
}

TEST_F(MeleeSeeds, RingMissionsTakeTheRing)
{
    for (uint8_t mission : {21, 22, 25}) {
        prepare(Templates::uniform, mission, 3, true);
        plan_with_floors();
        EXPECT_EQ(hand_over8(hand_over::MELEE_SEED_RING_INDEX), 1) << int{mission};
        for (uint16_t slot : hand_over::MELEE_PLACE_SEEDS) {
            EXPECT_EQ(hand_over(slot), 0xFFFF) << int{mission};
        }
        EXPECT_EQ(get8(MELEE_PLAN_FLOOR_COUNT), mission == 21 ? 1 : mission == 22 ? 2 : 3);
    }
}

class MeleeBounds : public MeleeBuildingRig {};

TEST_F(MeleeBounds, NoFittingRoomEndsWithinTheBounds)
{
    alarm(120);
    prepare(Templates::doors, 0, 3, true);
    seed_with(9);
    random_word = 9; // the placing reseeds with the same byte
    run(melee_plan_floors, {3});
    alarm(0);
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(stairs_up(f), 255);
        EXPECT_EQ(stairs_down(f), 255);
    }
    // The plans, then 10,000 draws of the mission room (each with its floor
    // draw) and 10,000 of the objective room after fresh seedings.
    EXPECT_LT(get8(MELEE_MISSION_ROOM), 154);
    EXPECT_LT(get8(MELEE_OBJECTIVE_ROOM), 154);
}

} // namespace
