// The numbers the field rests on: the trigonometry's values at its edges, the vector angle against the true
// angle, the scenery numbers, the seed set through the dispatcher and from the clock, and the two colour
// sets.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "tests/game/battle/scenery_rig.h"

namespace {

// Checks the number routines beneath the battle field by calling them with word arguments and
// comparing the AX register or memory words with known results. `answer` hands back AX as signed,
// so a test that expects a value above 7FFFh must bring both sides to one signedness. The scenery
// tests fix the generator's seed first, then look at what one colour routine drew, stored and sent
// to graphics. The `randoms` count and the `graphics` record build up across calls, so they are
// reset before a single call is measured.
class SceneryNumbers : public SceneryRig {
  protected:
    int16_t answer(void (*routine)(), std::initializer_list<uint16_t> args)
    {
        call(routine, args);
        return static_cast<int16_t>(cpu.ax);
    }
    uint16_t word(uint16_t offset) { return get16(offset); }
};

TEST_F(SceneryNumbers, TheListedValuesAtTheEdges)
{
    EXPECT_EQ(answer(battle_cosine, {0xC000}), 0) << "C000h + 4000h looks up angle 0";
    // The true angle of (3, -7) is about -12161 units, at 65536 to the turn. D089h is -12151, so
    // this pins the routine's own approximation and not the rounded true angle.
    EXPECT_EQ(answer(battle_vector_angle, {3, static_cast<uint16_t>(-7)}), static_cast<int16_t>(0xD089));
    // -32768 is taken as 32767 long.
    const uint16_t extremes[][3] = {{0x8000, 1, 0x8000},
                                    {1, 0x8000, 0xC000},
                                    {0x8000, 0x8000, 0xA04D},
                                    {0x7FFF, 0x8000, 0xDFB3},
                                    {0x8000, 0x7FFF, 0x5FB3}};
    for (const auto& e : extremes) {
        EXPECT_EQ(static_cast<uint16_t>(answer(battle_vector_angle, {e[0], e[1]})), e[2])
            << e[0] << ", " << e[1];
    }
}

// 82 units is about 0.45 degrees. The diagonals come close to that bound: (-32768, -32768) gives
// A04Dh, 77 units past the true A000h.
TEST_F(SceneryNumbers, TheVectorAngleStaysWithin82UnitsOfTheTrueAngle)
{
    int worst = 0;
    for (int dx = -32767; dx <= 32767; dx += 1337) {
        for (int dy = -32767; dy <= 32767; dy += 1291) {
            // Dividing by 97 keeps roughly the same directions but leaves components of at most
            // 337, so short vectors are measured as well as long ones.
            for (int scale : {1, 97}) {
                int x = dx / scale, y = dy / scale;
                // A zero vector has no direction to compare with.
                if (x == 0 && y == 0) {
                    continue;
                }
                double truth = std::atan2(y, x) * 32768.0 / std::numbers::pi;
                auto got = static_cast<uint16_t>(
                    answer(battle_vector_angle, {static_cast<uint16_t>(x), static_cast<uint16_t>(y)}));
                // `got` runs from 0 to 65535 and `truth` from -32768 to 32768, so the plain
                // difference can be a whole turn out. For (3, -7) it is 53385 + 12161 = 65546,
                // which folds to 10.
                double diff = std::remainder(got - truth, 65536.0);
                worst = std::max(worst, static_cast<int>(std::ceil(std::fabs(diff))));
            }
        }
    }
    EXPECT_LE(worst, 82);
}

TEST_F(SceneryNumbers, TheSceneryNumbersGoOnFromTheSeed)
{
    // One step makes seed * 214013 + 2531011 and answers bits 16 to 30 of it. From 1 the new seed
    // is 2745024, or 0029E2C0h, whose upper word 29h is the 41 expected first.
    seed(1);
    const uint16_t expected[] = {41, 18467, 6334, 26500};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(static_cast<uint16_t>(answer(battle_scenery_random, {})), expected[i]) << i;
        if (i == 0) {
            EXPECT_EQ(seed(), 0x0029E2C0u);
        }
    }
    // From seed 0 only the addend is left: 2531011 becomes the seed, and its upper word is 38.
    seed(0);
    EXPECT_EQ(answer(battle_scenery_random, {}), 38);
    EXPECT_EQ(seed(), 2531011u);
}

// The dispatcher's case 51A6h takes (low, high) as the seed.
uint16_t dispatched_offset = 0;
// `call` takes a routine without parameters, so the offset travels in a global and the argument
// list stays free for the words of the routine dispatched to.
void dispatch_it()
{
    battle_dispatch(dispatched_offset);
}

TEST_F(SceneryNumbers, TheSeedIsSetThroughTheDispatcher)
{
    dispatched_offset = 0x51A6;
    call(dispatch_it, {0x5678, 0x1234});
    EXPECT_EQ(seed(), 0x12345678u);
}

TEST_F(SceneryNumbers, ColourSetsTakeOneNumberEach)
{
    struct Case {
        uint32_t seed;
        uint16_t ground, cursor, side;
    };
    // Seeds whose first number r has: bit 1 clear; r & 15 = 15; r & 15 = 2.
    auto seed_giving = [](auto wanted) {
        // Works one generator step by hand for each seed from 0 upwards and keeps the first that
        // fits. There is no other way out of the loop, so `wanted` must be a condition some 15-bit
        // number meets.
        for (uint32_t s = 0;; ++s) {
            uint32_t next = s * 214013u + 2531011u;
            if (wanted(static_cast<uint16_t>((next >> 16) & 0x7FFF))) {
                return s;
            }
        }
    };
    // The first search passes over seed 0, whose number 38 has bit 1 set, and stops at seed 1 with
    // 41. The low four bits of 41 are 9, yet the ground must be 0: they become the ground only
    // when bit 1 is set.
    const Case cases[] = {
        {seed_giving([](uint16_t r) { return (r & 2) == 0; }), 0, 15, 7},
        {seed_giving([](uint16_t r) { return (r & 15) == 15; }), 15, 8, 7},
        {seed_giving([](uint16_t r) { return (r & 15) == 2; }), 2, 15, 8},
    };
    for (const Case& c : cases) {
        seed(c.seed);
        randoms = 0;
        call(battle_field_colours_a, {});
        EXPECT_EQ(randoms, 1);
        EXPECT_EQ(word(BATTLE_GROUND_COLOUR), c.ground) << c.seed;
        EXPECT_EQ(word(BATTLE_CURSOR_COLOUR), c.cursor) << c.seed;
        EXPECT_EQ(word(BATTLE_SIDE_LINE_COLOUR), c.side) << c.seed;
        const std::pair<uint16_t, uint16_t> fixed[] = {
            {BATTLE_FILL_COLOUR, 0},   {BATTLE_BAND_COLOUR, 9},   {BATTLE_BAND_CENTRE_COLOUR, 1},
            {BATTLE_LAYER5_COLOUR, 2}, {BATTLE_LAYER6_COLOUR, 9}, {BATTLE_LAYER7_COLOUR, 2}};
        for (const auto& [field, value] : fixed) {
            EXPECT_EQ(word(field), value) << field;
        }
    }
    // Colour set A makes no graphics call in any of the cases, whereas set B below makes exactly
    // one.
    EXPECT_TRUE(graphics.empty());

    // Indexed by the low two bits of the number drawn; 2 and 3 share a ground.
    const uint16_t grounds[4] = {0, 11, 13, 13};
    for (uint16_t low = 0; low < 4; ++low) {
        uint32_t s = seed_giving([low](uint16_t r) { return (r & 3) == low; });
        seed(s);
        randoms = 0;
        graphics.clear();
        call(battle_field_colours_b, {});
        EXPECT_EQ(randoms, 1);
        EXPECT_EQ(word(BATTLE_GROUND_COLOUR), grounds[low]);
        // This stops the test on a wrong count, because the lines below index the first record.
        ASSERT_EQ(graphics.size(), 1u);
        EXPECT_EQ(graphics[0].entry, 25);
        EXPECT_EQ(graphics[0].args[0], BATTLE_SCENERY_PALETTE);
        EXPECT_EQ(graphics[0].args[1], 0);
        const std::pair<uint16_t, uint16_t> fixed[] = {
            {BATTLE_CURSOR_COLOUR, 15}, {BATTLE_SIDE_LINE_COLOUR, 15},   {BATTLE_FILL_COLOUR, 0},
            {BATTLE_BAND_COLOUR, 11},   {BATTLE_BAND_CENTRE_COLOUR, 11}, {BATTLE_LAYER5_COLOUR, 11},
            {BATTLE_LAYER6_COLOUR, 15}, {BATTLE_LAYER7_COLOUR, 0}};
        for (const auto& [field, value] : fixed) {
            EXPECT_EQ(word(field), value) << field;
        }
    }
    const uint8_t palette[16] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 0, 1, 1, 2, 3, 3};
    for (uint16_t i = 0; i < 16; ++i) {
        EXPECT_EQ(get8(static_cast<uint16_t>(BATTLE_SCENERY_PALETTE + i)), palette[i]);
    }
}

uint32_t clock_value = 0;

TEST_F(SceneryNumbers, ANewFieldIsSeededFromTheClock)
{
    clock_value = 0x0029E2C0;
    link_random([](void*) { return clock_value; });
    call(battle_new_field, {});
    // Unlinked before the checks, since a failing ASSERT returns at once and would leave the
    // test's clock linked.
    link_random(nullptr);
    EXPECT_EQ(pc_read16(0x40, 0xFC), 0xE2C0);
    EXPECT_EQ(pc_read16(0x40, 0xFE), 0x0029);
    // The field composed from it: colour set A's first number is the
    // second of seed 1, 18467 (bit 1 set, ground 3).
    EXPECT_EQ(get16(BATTLE_GROUND_COLOUR), 3);
    ASSERT_FALSE(graphics.empty());
    EXPECT_EQ(graphics.back().entry, 18);
}

} // namespace
