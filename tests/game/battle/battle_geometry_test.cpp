// The battle's geometry: the fixed-point sine, cosine and vector angle,
// points moved between the field and a unit's frame at the four quarter
// facings, the unit's box by its figures, the point-in-unit test with its
// strict edges, and the pair geometry of two units.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "tests/game/battle/battle_rig.h"

namespace {

constexpr uint16_t POINT = 9000, OUT = 9004;

// The sine table as the rule gives it: 32768 sin(2 pi i / 256) to the
// nearest, the quarter turns +-32767, entry 256 a copy of entry 0.
int32_t table_sine(int i)
{
    if (i % 128 == 64) {
        return i == 64 ? 32767 : -32767;
    }
    return static_cast<int32_t>(std::lround(32768.0 * std::sin(2.0 * std::numbers::pi * (i % 256) / 256.0)));
}

// The looked-up sine as the rule gives it: the entry plus the fraction of
// the step to the next one, to the nearest with halves upward (floor of
// the value plus one half).
int32_t model_sine(uint16_t angle)
{
    int i = angle >> 8;
    int32_t d = table_sine(i + 1) - table_sine(i);
    int32_t p = (angle & 0xFF) * d;
    return static_cast<int16_t>(table_sine(i) + static_cast<int32_t>(std::floor((p + 128) / 256.0)));
}

// A length times a sine over 32768, to the nearest with halves toward +inf.
int32_t model_scaled(int16_t length, int32_t value)
{
    return static_cast<int16_t>(std::floor((length * value + 16384) / 32768.0));
}

class BattleGeometry : public BattleRig {
  protected:
    int16_t answer(void (*routine)(), std::initializer_list<uint16_t> args)
    {
        call(routine, args);
        return static_cast<int16_t>(cpu.ax);
    }
    void point(uint16_t at, int16_t x, int16_t y)
    {
        put16(at, static_cast<uint16_t>(x));
        put16(static_cast<uint16_t>(at + 2), static_cast<uint16_t>(y));
    }
    std::pair<int16_t, int16_t> point_at(uint16_t at)
    {
        return {static_cast<int16_t>(get16(at)), static_cast<int16_t>(get16(static_cast<uint16_t>(at + 2)))};
    }
    static uint16_t unit(uint16_t n) { return static_cast<uint16_t>(BATTLE_UNITS + 64 * n); }
    int16_t word(uint16_t offset) { return static_cast<int16_t>(get16(offset)); }
};

TEST_F(BattleGeometry, SineAndCosineInterpolateTheTable)
{
    const std::pair<uint16_t, int16_t> sines[] = {{0, 0},      {1, 3},           {0x80, 402}, {0x4000, 32767},
                                                  {0x8000, 0}, {0xC000, -32767}, {0xFFFF, -3}};
    for (const auto& [angle, value] : sines) {
        EXPECT_EQ(answer(battle_sine, {angle}), value) << angle;
    }
    EXPECT_EQ(answer(battle_cosine, {0}), 32767);
    EXPECT_EQ(answer(battle_cosine, {0x4080}), -402);
    EXPECT_EQ(answer(battle_cosine, {0xC000}), 0) << "C000h + 4000h wraps to the table's entry 0";
    EXPECT_EQ(answer(battle_cosine, {0x8000}), -32767);
    cpu.bx = 0x0100;
    call(battle_sine_lookup, {});
    EXPECT_EQ(cpu.bx, 804) << "BX in, BX out";
}

TEST_F(BattleGeometry, TheLookedUpSineRoundsItsHalvesUpward)
{
    struct Case {
        uint16_t angle;
        int16_t sine;
    };
    // Halfway angles (low byte 80h) between entries an odd step apart give
    // a fraction of exactly one half, which goes up: 0280h lies between
    // 1608 and 2411 (step 803), 1608 + 401.5 = 2009.5 gives 2010; 4080h
    // between 32767 and 32758 (step -9), 32767 - 4.5 = 32762.5 gives
    // 32763; 8280h, half a turn on from 0280h, gives -2009.5, so -2009.
    const Case cases[] = {{0x0280, 2010}, {0x4080, 32763}, {0x8280, -2009}};
    for (const Case& c : cases) {
        EXPECT_EQ(answer(battle_sine, {c.angle}), c.sine) << c.angle;
    }
    EXPECT_EQ(answer(battle_cosine, {0x0080}), 32763) << "the cosine looks up 4080h";
    // Every angle against the rule's own arithmetic; 1,340 of them are
    // exact halves.
    int wrong = 0, halves = 0;
    for (uint32_t a = 0; a < 0x10000; ++a) {
        auto angle = static_cast<uint16_t>(a);
        int32_t step = table_sine((angle >> 8) + 1) - table_sine(angle >> 8);
        halves += ((angle & 0xFF) * step) % 256 == 128 || ((angle & 0xFF) * step) % 256 == -128;
        cpu.bx = angle;
        call(battle_sine_lookup, {});
        wrong += static_cast<int16_t>(cpu.bx) != model_sine(angle);
    }
    EXPECT_EQ(halves, 1340);
    EXPECT_EQ(wrong, 0);
}

TEST_F(BattleGeometry, ScaledValuesRoundTheirHalvesTowardPlusInfinity)
{
    struct Case {
        uint16_t length, angle;
        int16_t sine;
    };
    // sine(1) is 3 (804 / 256 = 3.14) and sine(FFFFh) -3: 16384 * 3 is
    // 1.5 * 32768, up to 2; -1.5 goes up to -1; 5461 * 3 = 16383 is just
    // below one half, so 0, and -16383 just above minus one half, so 0.
    const Case cases[] = {{16384, 1, 2},
                          {16384, 0xFFFF, -1},
                          {5461, 1, 0},
                          {5461, 0xFFFF, 0},
                          {static_cast<uint16_t>(-16384), 1, -1},
                          {static_cast<uint16_t>(-5462), 0xFFFF, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(answer(battle_scaled_sine, {c.length, c.angle}), c.sine) << c.length << " " << c.angle;
        // The cosine a quarter turn back is the same value.
        EXPECT_EQ(answer(battle_scaled_cosine, {c.length, static_cast<uint16_t>(c.angle - 0x4000)}), c.sine)
            << c.length << " " << c.angle;
    }
    // The lengths the scenery walks with, on every 7th angle, against the
    // rule's arithmetic over the rule's sine.
    int wrong = 0;
    for (int16_t length : {14, 64, 16384, -16384, 5461, 320 - 96, 320 + 96}) {
        for (uint32_t a = 0; a < 0x10000; a += 7) {
            auto angle = static_cast<uint16_t>(a);
            wrong += answer(battle_scaled_sine, {static_cast<uint16_t>(length), angle}) !=
                     model_scaled(length, model_sine(angle));
            wrong += answer(battle_scaled_cosine, {static_cast<uint16_t>(length), angle}) !=
                     model_scaled(length, model_sine(static_cast<uint16_t>(angle + 0x4000)));
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(BattleGeometry, ScaledValuesRoundToTheNearestHalvesUp)
{
    const uint16_t cases[][3] = {// length, angle, cosine
                                 {14, 0, 14},
                                 {14, 0x4000, 0},
                                 {64, 0x2000, 45},
                                 {64, 0x1000, 59},
                                 {320, 0x2AAA, 160}};
    for (const auto& c : cases) {
        EXPECT_EQ(answer(battle_scaled_cosine, {c[0], c[1]}), static_cast<int16_t>(c[2]))
            << c[0] << " " << c[1];
        EXPECT_EQ(cpu.dx, cpu.ax);
    }
    EXPECT_EQ(answer(battle_scaled_sine, {64, 0x1000}), 24);
    EXPECT_EQ(answer(battle_scaled_sine, {320, 0x2AAA}), 277);
    EXPECT_EQ(answer(battle_scaled_cosine, {static_cast<uint16_t>(-5), 0x3000}), -2);
    EXPECT_EQ(answer(battle_scaled_cosine, {14, 0x2000}), 10);
}

TEST_F(BattleGeometry, TheVectorAngleByQuadrant)
{
    const int16_t cases[][3] = {
        {1, 0, 0},          {-1, 0, -32768},     {0, 1, 0x4000},       {0, -1, -16384},    {0, 0, -32768},
        {100, 100, 0x204D}, {-100, 100, 0x5FB3}, {-100, -100, -24499}, {100, -100, -8269}, {100, 50, 0x12E6},
        {50, 100, 0x2D1A},  {1000, 1, 9},        {-7, 3, 0x6F77},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(answer(battle_vector_angle, {static_cast<uint16_t>(c[0]), static_cast<uint16_t>(c[1])}),
                  c[2])
            << c[0] << ", " << c[1];
    }
}

TEST_F(BattleGeometry, ClampAndPointAngle)
{
    const int16_t clamps[][4] = {{5, 1, 9, 5},     {0, 1, 9, 1}, {10, 1, 9, 9},
                                 {-3, -2, -1, -2}, {5, 9, 1, 1}, {0, 9, 1, 1}};
    for (const auto& c : clamps) {
        EXPECT_EQ(answer(battle_clamp, {static_cast<uint16_t>(c[0]), static_cast<uint16_t>(c[1]),
                                        static_cast<uint16_t>(c[2])}),
                  c[3])
            << c[0] << " in " << c[1] << ".." << c[2];
    }
    point(POINT, 100, 200);
    point(OUT, 100, 200);
    EXPECT_EQ(answer(battle_point_angle, {POINT, OUT}), -1) << "no direction";
    point(OUT, 200, 300);
    EXPECT_EQ(answer(battle_point_angle, {POINT, OUT}), 0x204D);
    point(OUT, 100, 100);
    EXPECT_EQ(static_cast<uint16_t>(answer(battle_point_angle, {POINT, OUT})), 0xC000);
}

TEST_F(BattleGeometry, PointsMoveBetweenTheFieldAndTheUnitsFrame)
{
    // The local point (16, 32) of a unit at (1000, 2000).
    const int16_t cases[][3] = {// facing, field x, field y
                                {0, 1016, 2032},
                                {0x4000, 968, 2016},
                                {-32768, 984, 1968},
                                {-16384, 1032, 1984}};
    for (const auto& c : cases) {
        write_unit(
            1,
            {.state = 1, .kind = 1, .men = 6, .facing = static_cast<uint16_t>(c[0]), .x = 1000, .y = 2000});
        point(POINT, 16, 32);
        call(battle_unit_to_field, {OUT, POINT, unit(1)});
        EXPECT_EQ(point_at(OUT), std::make_pair(c[1], c[2])) << c[0];
        call(battle_field_to_unit, {POINT, OUT, unit(1)});
        EXPECT_EQ(point_at(POINT), std::make_pair(int16_t{16}, int16_t{32})) << c[0];
    }
}

TEST_F(BattleGeometry, APointIsInsideOnlyStrictlyWithinTheBox)
{
    struct Case {
        uint16_t facing;
        int16_t x, y;
        uint16_t inside;
    };
    // 12 men of kind 1: two figures, u -80..80 and v -160..160.
    const Case cases[] = {
        {0, 1079, 2000, 1},      {0, 1080, 2000, 0},      {0, 921, 2000, 1},       {0, 920, 2000, 0},
        {0, 1000, 2159, 1},      {0, 1000, 2160, 0},      {0, 1000, 1841, 1},      {0, 1000, 1840, 0},
        {0x4000, 1000, 2079, 1}, {0x4000, 1000, 2080, 0}, {0x4000, 1159, 2000, 1}, {0x4000, 1160, 2000, 0},
        {0x8000, 921, 2000, 1},  {0x8000, 1000, 1841, 1}, {0xC000, 1000, 1921, 1}, {0xC000, 1000, 1920, 0},
    };
    for (const Case& c : cases) {
        write_unit(2, {.state = 1, .kind = 1, .men = 12, .facing = c.facing, .x = 1000, .y = 2000});
        point(POINT, c.x, c.y);
        EXPECT_EQ(answer(battle_point_in_unit, {POINT, unit(2)}), c.inside)
            << c.facing << " " << c.x << "," << c.y;
    }
    // No men: no figures and an empty box, not even the centre is inside.
    write_unit(2, {.state = 1, .kind = 1, .men = 0, .x = 1000, .y = 2000});
    point(POINT, 1000, 2000);
    EXPECT_EQ(answer(battle_point_in_unit, {POINT, unit(2)}), 0);
}

TEST_F(BattleGeometry, TheFigureCountIsAtMostEight)
{
    const uint16_t cases[][3] = {// kind, men, figures
                                 {1, 0, 0},   {1, 1, 1},  {1, 6, 1}, {1, 7, 2},     {1, 48, 8}, {1, 49, 8},
                                 {1, 300, 8}, {2, 17, 2}, {0, 8, 8}, {8 | 3, 9, 2}, {5, 1, 1}};
    for (const auto& c : cases) {
        write_unit(3, {.state = 1, .kind = c[0], .men = c[1]});
        EXPECT_EQ(battle_figure_count(unit(3)), c[2]) << c[0] << " " << c[1];
    }
    // 49 men of kind 1 are boxed as 8 figures: 20 by 40 pixels.
    write_unit(3, {.state = 1, .kind = 1, .men = 49, .x = 1000, .y = 2000});
    point(POINT, 1159, 2319);
    EXPECT_EQ(answer(battle_point_in_unit, {POINT, unit(3)}), 1);
    call(battle_pair_geometry, {unit(3), unit(3)});
    EXPECT_EQ(word(9932), -160);
    EXPECT_EQ(word(9934), -320);
    EXPECT_EQ(word(9936), 160);
    EXPECT_EQ(word(9938), 320);
    EXPECT_EQ(get16(BATTLE_UNITS + 64 * 3 + UNIT_MEN), 49) << "the men stay as dealt";
}

TEST_F(BattleGeometry, ThePairGeometryPutsTheSecondUnitInTheFirstsFrame)
{
    // a at the origin facing +x with 2 figures; b 10 pixels ahead, turned a
    // quarter, with one figure (a box of 10 by 10 pixels).
    write_unit(1, {.state = 1, .kind = 1, .men = 12});
    write_unit(2, {.state = 1, .kind = 1, .men = 6, .facing = 0x4000, .x = 160});
    call(battle_pair_geometry, {unit(1), unit(2)});
    EXPECT_EQ(word(9932), -80);
    EXPECT_EQ(word(9934), -160);
    EXPECT_EQ(word(9936), 80);
    EXPECT_EQ(word(9938), 160);
    EXPECT_EQ(word(9924), -80);
    EXPECT_EQ(word(9926), -80);
    EXPECT_EQ(word(9928), 80);
    EXPECT_EQ(word(9930), 80);
    EXPECT_EQ(word(BATTLE_PAIR_B_U), 160);
    EXPECT_EQ(word(BATTLE_PAIR_B_V), 0);
    const int16_t corners[4][2] = {{80, 80}, {240, 80}, {240, -80}, {80, -80}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(word(BATTLE_PAIR_CORNERS[k][0]), corners[k][0]) << "corner " << k + 1 << " u";
        EXPECT_EQ(word(BATTLE_PAIR_CORNERS[k][1]), corners[k][1]) << "corner " << k + 1 << " v";
    }
    EXPECT_EQ(BATTLE_PAIR_CORNERS[0][1], 9912) << "corner 1's v behind corner 2's u";

    // Both facing down the field: b 10 pixels ahead of a along a's facing.
    write_unit(1, {.state = 1, .kind = 1, .men = 12, .facing = 0x4000});
    write_unit(2, {.state = 1, .kind = 1, .men = 6, .facing = 0x4000, .y = 160});
    call(battle_pair_geometry, {unit(1), unit(2)});
    EXPECT_EQ(word(BATTLE_PAIR_B_U), 160);
    EXPECT_EQ(word(BATTLE_PAIR_B_V), 0);
    EXPECT_EQ(word(BATTLE_PAIR_CORNERS[0][0]), 240);
    EXPECT_EQ(word(BATTLE_PAIR_CORNERS[0][1]), 80);
    EXPECT_EQ(word(BATTLE_PAIR_CORNERS[2][0]), 80);
    EXPECT_EQ(word(BATTLE_PAIR_CORNERS[2][1]), -80);
}

TEST_F(BattleGeometry, AUnitPairedWithItselfOrWithoutMen)
{
    for (uint16_t facing : {0x0000, 0x4000, 0x8000, 0xC000, 0x1234}) {
        write_unit(4, {.state = 1, .kind = 2, .men = 40, .facing = facing, .x = 700, .y = 900});
        call(battle_pair_geometry, {unit(4), unit(4)});
        EXPECT_EQ(word(BATTLE_PAIR_B_U), 0) << facing;
        EXPECT_EQ(word(BATTLE_PAIR_B_V), 0);
        // Three figures: u -80..80, v -240..240, corners as a's own box.
        const int16_t corners[4][2] = {{80, 240}, {80, -240}, {-80, -240}, {-80, 240}};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(word(BATTLE_PAIR_CORNERS[k][0]), corners[k][0]) << facing << " corner " << k + 1;
            EXPECT_EQ(word(BATTLE_PAIR_CORNERS[k][1]), corners[k][1]) << facing << " corner " << k + 1;
        }
    }
    // A unit without men: its corners fall on its centre.
    write_unit(1, {.state = 1, .kind = 1, .men = 12});
    write_unit(2, {.state = 1, .kind = 1, .men = 0, .facing = 0x2000, .x = 320, .y = 0xFF60});
    call(battle_pair_geometry, {unit(1), unit(2)});
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(word(BATTLE_PAIR_CORNERS[k][0]), 320);
        EXPECT_EQ(word(BATTLE_PAIR_CORNERS[k][1]), -160);
    }
}

} // namespace
