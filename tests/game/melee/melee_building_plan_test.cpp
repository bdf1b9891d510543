// The melee's random numbers and the plan of a building with floors: the
// generator's first values, the floor plan and stairs of the hand values,
// the hand-over's building seeds and the bounds on the room draws.
#include <gtest/gtest.h>

#include "game/melee/melee.h"
#include "machine/programs/hand_over.h"
#include "tests/game/melee/melee_building_rig.h"
#include "tests/game/melee/melee_watchdog.h"
#include "tests/support/melee_floor_check.h"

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

// Templates whose row 6 puts halls against corridors at the seam when the
// halves' flips differ: tags H H H C H C H C C C C (H the template's hall
// t + 1, C untagged), every other row a hall. The top sides of template
// passage rows 6 and 7 are (column + t) % 4: open, wall, door, gap in turn,
// so that the seam's left-hand neighbour meets every kind; nothing random.
class MeleeSeam : public MeleePlan {
  protected:
    static constexpr bool ROW6_HALL[11] = {true, true,  true,  false, true, false,
                                           true, false, false, false, false};
    static uint8_t top_kind(int t, int column) { return static_cast<uint8_t>((column + t) % 4); }
    void seam_templates()
    {
        for (int t = 0; t < MELEE_FLOOR_TEMPLATE_COUNT; ++t) {
            for (int i = 0; i < 8; ++i) {
                for (int j = 0; j < 12; ++j) {
                    auto at = static_cast<uint16_t>(MELEE_FLOOR_TEMPLATE_SIZE * t + 12 * i + j);
                    bool hall = j < 11 && (i != 6 || ROW6_HALL[j]);
                    put8(static_cast<uint16_t>(MELEE_TEMPLATE_TAGS + at),
                         hall ? static_cast<uint8_t>(t + 1) : 0);
                    put8(static_cast<uint16_t>(MELEE_TEMPLATE_LEFT_PASSAGES + at), PASSAGE_OPEN);
                    put8(static_cast<uint16_t>(MELEE_TEMPLATE_TOP_PASSAGES + at),
                         (i == 6 || i == 7) && j < 11 ? top_kind(t, j) : PASSAGE_OPEN);
                }
            }
        }
    }
};

TEST_F(MeleeSeam, HallsAgainstCorridorsAlternateFromTheLeftNeighbour)
{
    // Each row-7 top worked by hand (W wall, D door, O open, G gap). With
    // flip A 0 and flip B 1, row 6 holds H H H C H C H C C C C and row 7
    // its mirror C C C C H C H C H H H: columns 0-2 are corridors under
    // halls, 8-10 halls under corridors, 3-7 keep template B's top of
    // column 10 - j. Column 0's neighbour is room 76, template A's top of
    // row 6, column 10 (column 0 under flip A 1).
    struct Case {
        uint8_t a, flip_a, b, flip_b;
        const char* tops; // row 7, columns 0-10
    } cases[] = {
        // 76 a door (10 % 4): W D W, then (10 - j) % 4 = G D W O G, the
        // gap before 8 gives W D W.
        {0, 0, 0, 1, "WDWGDWOGWDW"},
        // 76 a wall ((10 + 3) % 4): D W D; 3-7 keep (11 - j) % 4 =
        // O G D W O, so 8 follows an open side.
        {3, 0, 1, 1, "DWDOGDWOWDW"},
        // Flips 1 and 0: halls under corridors at 0-2 (76 is (0 + 2) % 4,
        // a door), corridors under halls at 8-10; the tops of 3-7 are
        // (j + 5) % 4 = O W D G O, so 8 follows an open side.
        {2, 1, 5, 0, "WDWOWDGOWDW"},
        // The same flips: no seam, every top template B's own, (16 - j) % 4.
        {4, 1, 6, 1, "OGDWOGDWOGD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "templates " << int{c.a} << "/" << int{c.flip_a} << " and "
                                        << int{c.b} << "/" << int{c.flip_b});
        seam_templates();
        put8(MELEE_CURRENT_FLOOR, 0);
        run(melee_clear_floor_plan);
        seed_with(1);
        run(melee_plan_half_floor, {c.a, 0, c.flip_a});
        run(melee_plan_half_floor, {c.b, 1, c.flip_b});
        EXPECT_EQ(draws(), 0u);
        std::string tops;
        for (int j = 0; j < 11; ++j) {
            uint8_t top = record(0, 77 + j, MELEE_ROOM_PASSAGE_TOP);
            tops += top < 4 ? "OWDG"[top] : '?';
            int tc = c.flip_b ? 10 - j : j;
            EXPECT_EQ(record(0, 77 + j, MELEE_ROOM_TAG), ROW6_HALL[tc] ? c.b + 1 + 128 : 0) << j;
        }
        EXPECT_EQ(tops, c.tops);
    }
}

TEST_F(MeleeSeam, DrawnFloorsHoldThePlanRule)
{
    // The floors' own draws of templates and flips: the plan rule's check
    // meets seam rooms wherever the flips differ.
    seam_templates();
    run(melee_reset_stairs_rooms);
    int seams = 0;
    for (uint16_t seed : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(seed);
        seed_with(seed);
        run(melee_plan_floor, {0});
        expect_melee_plan_from_templates(1);
        for (int r = 77; r < 88; ++r) {
            seams += (record(0, r, MELEE_ROOM_TAG) == 0) != (record(0, r - 11, MELEE_ROOM_TAG) == 0) ? 1 : 0;
        }
    }
    EXPECT_GE(seams, 12);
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
    MeleeWatchdog watchdog(120);
    prepare(Templates::doors, 0, 3, true);
    seed_with(9);
    random_word = 9; // the placing reseeds with the same byte
    run(melee_plan_floors, {3});
    watchdog.stop();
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
