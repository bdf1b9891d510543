// The rules' geometry of contact: overlapping boxes, the collision search
// and its cached contact, the square-on front contact; the terrain and
// occupancy grids; the distance measures.
#include <gtest/gtest.h>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "tests/game/battle/battle_rig.h"

namespace {

class BattleContact : public BattleRig {
  protected:
    static constexpr uint16_t OUT = 32000;
    static uint16_t unit(uint16_t number) { return static_cast<uint16_t>(BATTLE_UNITS + 64 * number); }
    int16_t word(uint16_t offset) { return static_cast<int16_t>(get16(offset)); }
    uint16_t answer(void (*routine)(), std::initializer_list<uint16_t> args)
    {
        call(routine, args);
        return cpu.ax;
    }
    // A one-figure unit (box 10 by 10 pixels) at (x, y) in 1/16 pixel.
    void square(uint16_t number, uint16_t side, uint16_t facing, uint16_t x, uint16_t y, uint16_t state = 5)
    {
        write_unit(number, {.state = state, .kind = side, .men = 1, .facing = facing, .x = x, .y = y});
    }
};

TEST_F(BattleContact, PlusShapedBoxesMeetOnlyThroughTheDiagonal)
{
    // Four figures of one man: 10 pixels deep, 40 across; the second is
    // turned a quarter, so no corner of either lies in the other.
    write_unit(1, {.state = 5, .kind = 0, .men = 4, .facing = 0, .x = 2000, .y = 1600});
    write_unit(2, {.state = 5, .kind = 8, .men = 4, .facing = 0x4000, .x = 2000, .y = 1600});
    EXPECT_EQ(answer(battle_corner_in_box, {unit(1), unit(2), OUT}), 0);
    EXPECT_EQ(answer(battle_corner_in_box, {unit(2), unit(1), OUT}), 0);
    put16(OUT, 0x7777);
    EXPECT_EQ(answer(battle_units_overlap, {unit(1), unit(2), OUT}), 1);
    EXPECT_EQ(get16(OUT), 0) << "the contact is a's centre";
    EXPECT_EQ(get16(OUT + 2), 0);
}

TEST_F(BattleContact, TheSegmentTestClipsTheFirstEndOnce)
{
    // a's box -80..80 both ways.
    put16(BATTLE_PAIR_A_BOX, static_cast<uint16_t>(-80));
    put16(BATTLE_PAIR_A_BOX + 2, static_cast<uint16_t>(-80));
    put16(BATTLE_PAIR_A_BOX + 4, 80);
    put16(BATTLE_PAIR_A_BOX + 6, 80);
    struct Case {
        int16_t pu, pv, qu, qv;
        uint16_t meets;
    } cases[] = {
        {200, 0, -200, 0, 1},     // straight through: one clip lands on the edge
        {200, 100, 200, -100, 0}, // both beyond u-max
        {0, 0, 300, 300, 1},      // an end inside
        // Through the box, but the first clip (on v-max) lands beyond
        // u-max: a second clip would have found it.
        {200, 120, 0, -200, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            answer(battle_segment_meets_box, {static_cast<uint16_t>(c.pu), static_cast<uint16_t>(c.pv),
                                              static_cast<uint16_t>(c.qu), static_cast<uint16_t>(c.qv)}),
            c.meets)
            << c.pu << " " << c.pv << " " << c.qu << " " << c.qv;
    }
}

TEST_F(BattleContact, FrontContactReachesTwoPixelsAndIsOneSided)
{
    struct Case {
        uint16_t b_facing, gap_px;
        uint16_t a_touches_b, b_touches_a;
    } cases[] = {
        {0x8000, 2, 1, 1},                    // face to face
        {0x8000, 3, 0, 0}, {0x0000, 2, 1, 0}, // b's back against a's front: only a's front is met
        {0x4000, 2, 1, 0},                    // at right angles: a stands at b's flank
        {0x1000, 2, 0, 0},                    // 22 degrees off square
    };
    for (const Case& c : cases) {
        square(1, 0, 0, 2000, 1600);
        auto x = static_cast<uint16_t>(2000 + 160 + 16 * c.gap_px);
        square(2, 8, c.b_facing, x, 1600);
        EXPECT_EQ(answer(battle_front_contact, {unit(1), unit(2)}), c.a_touches_b)
            << c.b_facing << " " << c.gap_px;
        EXPECT_EQ(answer(battle_front_contact, {unit(2), unit(1)}), c.b_touches_a)
            << c.b_facing << " " << c.gap_px;
    }
    // The search names the enemy at the front, friends aside.
    put16(BATTLE_UNIT_COUNT, 3);
    square(1, 0, 0, 2000, 1600);
    square(2, 0, 0x8000, 2192, 1600);
    square(3, 8, 0x8000, 2192, 1600);
    EXPECT_EQ(answer(battle_find_front_enemy, {unit(1)}), 3);
}

TEST_F(BattleContact, TheCachedContactIsTestedFirstOnlyForAnEnemyInStatesOneToNine)
{
    // Unit 1 overlaps unit 2 and unit 3; its cache names 3.
    struct Case {
        uint16_t side3, state3;
        uint16_t found;
    } cases[] = {
        {8, 5, 3},              // an enemy cached: tested first
        {8, 9, 3},  {8, 10, 2}, // states 10-14 are searched again like the rest
        {8, 13, 2}, {0, 5, 2},  // a friend cached: the enemies come first
    };
    for (const Case& c : cases) {
        put16(BATTLE_UNIT_COUNT, 3);
        square(1, 0, 0, 2000, 1600);
        square(2, 8, 0, 2100, 1600);
        square(3, c.side3, 0, 2050, 1650, c.state3);
        put16(unit(1) + UNIT_CONTACT_UNIT, 3);
        EXPECT_EQ(answer(battle_find_collision, {unit(1)}), 1);
        EXPECT_EQ(get16(unit(1) + UNIT_CONTACT_UNIT), c.found) << c.side3 << " " << c.state3;
    }
    // Beyond 44 pixels nothing is tested; the cache is cleared.
    square(2, 8, 0, 2000 + 705, 1600);
    square(3, 8, 0, 2000, 1600 - 705);
    put16(unit(1) + UNIT_CONTACT_UNIT, 0);
    EXPECT_EQ(answer(battle_find_collision, {unit(1)}), 0);
    EXPECT_EQ(get16(unit(1) + UNIT_CONTACT_UNIT), 0);
}

TEST_F(BattleContact, AUnitWithoutMenIsAPoint)
{
    square(2, 8, 0, 2000, 1600);
    const struct {
        uint16_t x;
        uint16_t overlap;
    } cases[] = {{2000, 1}, {2080, 1}, {2081, 0}, {1919, 0}};
    for (const auto& c : cases) {
        write_unit(1, {.state = 5, .kind = 1, .men = 0, .x = c.x, .y = 1600});
        EXPECT_EQ(answer(battle_units_overlap, {unit(1), unit(2), OUT}), c.overlap) << c.x;
        EXPECT_EQ(answer(battle_units_overlap, {unit(2), unit(1), OUT}), c.overlap) << c.x;
    }
}

TEST_F(BattleContact, TheGridsCoverTheFieldAndTheirBorder)
{
    write_terrain(0, 0, 5);
    write_terrain(83, 53, 7);
    write_terrain(10, 10, 200);
    write_terrain(11, 10, 255);
    const struct {
        int16_t x, y, read;
    } cases[] = {{-8, -8, 5},    {-9, 0, -1},   {0, -9, -1},  {327, 207, 7}, {328, 207, -1},
                 {327, 208, -1}, {32, 32, -56}, {36, 32, -1}, {35, 35, -56}};
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int16_t>(
                      answer(battle_terrain_at, {static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y)})),
                  c.read)
            << c.x << " " << c.y;
    }
    call(battle_set_terrain, {static_cast<uint16_t>(-9), 5, 9});
    call(battle_set_terrain, {327, 207, 0x1F8});
    EXPECT_EQ(get8(BATTLE_TERRAIN_GRID + 4535), 0xF8) << "the low byte";

    // The occupancy twin, reached through the dispatcher only.
    auto set_occupancy = [] { battle_dispatch(0x21BC); };
    std::vector<uint8_t> before(4536);
    for (uint16_t i = 0; i < 4536; ++i) {
        before[i] = get8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + i));
    }
    call(set_occupancy, {static_cast<uint16_t>(-9), 5, 7});
    call(set_occupancy, {5, 208, 7});
    for (uint16_t i = 0; i < 4536; ++i) {
        ASSERT_EQ(get8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + i)), before[i]) << i;
    }
    // Pixel -1 is in the border's second column.
    call(set_occupancy, {static_cast<uint16_t>(-1), 5, 7});
    EXPECT_EQ(get8(BATTLE_OCCUPANCY_GRID + 84 * 3 + 1), 7);
    EXPECT_EQ(static_cast<int16_t>(answer(battle_occupancy_at, {static_cast<uint16_t>(-4), 4})), 7);
    EXPECT_EQ(static_cast<int16_t>(answer(battle_occupancy_at, {0, static_cast<uint16_t>(-9)})), -1);
}

TEST_F(BattleContact, TheGroundSlowsByKind)
{
    const struct {
        uint16_t kind;
        uint8_t code;
        uint16_t divisor;
    } cases[] = {{2, 249, 8}, {1, 249, 4}, {0, 247, 1}, {2, 247, 2}, {5, 249, 1}, {6, 254, 1},
                 {3, 254, 2}, {4, 253, 2}, {1, 245, 1}, {2, 0, 1},   {1, 255, 1}};
    for (const auto& c : cases) {
        write_terrain(42, 27, c.code);
        EXPECT_EQ(answer(battle_terrain_slowdown, {c.kind, 160, 100}), c.divisor)
            << c.kind << " " << int(c.code);
    }
    write_terrain(42, 27, 249);
    EXPECT_EQ(answer(battle_terrain_slowdown, {2, static_cast<uint16_t>(-9), 100}), 1) << "off the grid";
}

TEST_F(BattleContact, ThePassClearsTheOccupancyAndEveryFootprintValue)
{
    for (uint16_t i = 0; i < 4536; i = static_cast<uint16_t>(i + 97)) {
        put8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + i), 3);
    }
    put8(BATTLE_OCCUPANCY_GRID + 4535, 3);
    put16(BATTLE_UNIT_COUNT, 2);
    for (uint16_t n = 1; n <= 3; ++n) {
        write_unit(n, {.state = static_cast<uint16_t>(n == 2 ? 0 : 5)});
        put16(unit(n) + UNIT_FOOTPRINT, static_cast<uint16_t>(-8));
    }
    call(battle_clear_pass, {});
    for (uint16_t i = 0; i < 4536; ++i) {
        ASSERT_EQ(get8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + i)), 0) << i;
    }
    EXPECT_EQ(word(unit(1) + UNIT_FOOTPRINT), 0);
    EXPECT_EQ(word(unit(2) + UNIT_FOOTPRINT), 0) << "removed units too";
    EXPECT_EQ(word(unit(3) + UNIT_FOOTPRINT), -8) << "beyond n";
}

TEST_F(BattleContact, DistancesExactAndApproximate)
{
    const struct {
        int16_t dx, dy;
        uint16_t root;
    } exact[] = {{3, 4, 5}, {0, 0, 0}, {-3, -4, 5},        {-32768, 0, 32768},    {-32768, -32768, 0},
                 {1, 0, 1}, {2, 2, 2}, {1600, 1200, 2000}, {32767, 32767, 46339}, {-23170, 23170, 32767}};
    auto distance = [] { battle_dispatch(0x20D0); };
    for (const auto& c : exact) {
        EXPECT_EQ(answer(distance, {static_cast<uint16_t>(c.dx), static_cast<uint16_t>(c.dy)}), c.root)
            << c.dx << " " << c.dy;
    }
    const struct {
        int16_t dx, dy;
        uint16_t below, length;
    } approximate[] = {{3, 4, 0, 4},        {3, 4, 10, 5},         {100, 0, 0, 97},
                       {100, 100, 0, 139},  {1600, 1200, 0, 1986}, {1600, 0, 0, 1550},
                       {800, 800, 0, 1115}, {-32768, 0, 0, 31744}, {-800, 800, 1116, 1131},
                       {0, -100, 97, 97}};
    for (const auto& c : approximate) {
        EXPECT_EQ(answer(battle_distance_within,
                         {static_cast<uint16_t>(c.dx), static_cast<uint16_t>(c.dy), c.below}),
                  c.length)
            << c.dx << " " << c.dy << " " << c.below;
    }
}

} // namespace
