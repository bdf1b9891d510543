// Sight lines through the occupancy grid, the missile troops' fan and the
// feelers, on cells written straight into the grid or filled by the
// figure pass.
#include <gtest/gtest.h>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "tests/game/battle/battle_rig.h"

namespace {

class BattleSight : public BattleRig {
  protected:
    BattleSight() { clear_grid(); }
    void clear_grid()
    {
        for (uint16_t i = 0; i < BATTLE_GRID_BYTES; ++i) {
            put8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + i), 0);
        }
    }
    static uint16_t unit(uint16_t number) { return static_cast<uint16_t>(BATTLE_UNITS + 64 * number); }
    uint16_t w(uint16_t number, uint16_t field) { return get16(static_cast<uint16_t>(unit(number) + field)); }
    // The cell of pixel (x, y).
    void occupy(int x, int y, uint8_t number)
    {
        put8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + 84 * ((y >> 2) + 2) + (x >> 2) + 2), number);
    }
    static constexpr uint16_t RESULT = 0xE000;
    // A line from pixel (x, y) along the angle, looking for unit `own`.
    uint16_t look(int x, int y, uint16_t angle, uint8_t own)
    {
        put8(RESULT, own);
        call(battle_ray_distance,
             {static_cast<uint16_t>(16 * x), static_cast<uint16_t>(16 * y), angle, RESULT});
        return cpu.ax;
    }
    // The grids of one pass for units 1..n.
    void figure_pass(uint16_t n)
    {
        call(battle_clear_pass, {});
        for (uint16_t i = 1; i <= n; ++i) {
            call(battle_unit_figure_pass, {unit(i)});
        }
    }
};

TEST_F(BattleSight, ALineCountsFreeCellsOnly)
{
    // Three steps in its own cells, two free, then unit 2.
    for (int x : {104, 108, 112}) {
        occupy(x, 100, 1);
    }
    occupy(124, 100, 2);
    EXPECT_EQ(look(100, 100, 0, 1), 8);
    EXPECT_EQ(get8(RESULT), 2);
    // The first step on another unit: 0.
    EXPECT_EQ(look(120, 100, 0, 1), 0);
    // A friend in front hides what is behind it.
    occupy(120, 100, 3);
    EXPECT_EQ(look(100, 100, 0, 1), 4);
    EXPECT_EQ(get8(RESULT), 3);
}

TEST_F(BattleSight, TwentyTwoFreeStepsAreTheReach)
{
    const struct {
        int cell_x;
        uint16_t distance;
        uint8_t result;
    } cases[] = {{100 + 4 * 23, 88, 2}, {100 + 4 * 24, 999, 0}};
    for (const auto& c : cases) {
        occupy(c.cell_x, 100, 2);
        EXPECT_EQ(look(100, 100, 0, 1), c.distance) << c.cell_x;
        EXPECT_EQ(get8(RESULT), c.result);
        occupy(c.cell_x, 100, 0);
    }
    // The grid's edge: 999 and 255, left and up.
    EXPECT_EQ(look(6, 100, 0x8000, 1), 999);
    EXPECT_EQ(get8(RESULT), 255);
    EXPECT_EQ(look(100, 3, 0xC000, 1), 999);
    EXPECT_EQ(get8(RESULT), 255);
}

// Unit 1 at pixel (100, 100) facing along +x; enemies placed on the
// fan's lines by their centre distance.
class BattleFan : public BattleSight {
  protected:
    static constexpr uint16_t BEARING = 0xE010, NUMBER = 0xE012;
    uint16_t fan()
    {
        call(battle_find_enemy_in_fan, {unit(1), BEARING, NUMBER});
        return cpu.ax;
    }
    uint16_t estimate(uint16_t dx, uint16_t dy)
    {
        call(battle_distance_within, {dx, dy, 0});
        return static_cast<uint16_t>(static_cast<int16_t>(cpu.ax) >> 4);
    }
    // An enemy on the fan's line i whose centre estimate is `pixels`.
    void enemy_on_line(uint16_t number, int i, uint16_t pixels)
    {
        auto a = static_cast<uint16_t>(-8192 + 2048 * i);
        for (uint16_t len = 16; len < 2000; ++len) {
            call(battle_scaled_cosine, {len, a});
            uint16_t dx = cpu.ax;
            call(battle_scaled_sine, {len, a});
            uint16_t dy = cpu.ax;
            if (estimate(dx, dy) == pixels) {
                uint16_t x = static_cast<uint16_t>(1600 + dx), y = static_cast<uint16_t>(1600 + dy);
                write_unit(number, {.state = 2, .kind = 9, .men = 6, .x = x, .y = y});
                // A strip of cells along the line itself.
                for (int t = -3; t <= 3; ++t) {
                    call(battle_scaled_cosine, {static_cast<uint16_t>(16 * t), a});
                    auto sx = static_cast<int16_t>(x + cpu.ax);
                    call(battle_scaled_sine, {static_cast<uint16_t>(16 * t), a});
                    auto sy = static_cast<int16_t>(y + cpu.ax);
                    occupy(sx >> 4, sy >> 4, static_cast<uint8_t>(number));
                }
                return;
            }
        }
        FAIL() << "no place at " << pixels;
    }
};

TEST_F(BattleFan, TheStraighterOfTwoNearlyEqualWins)
{
    put16(BATTLE_UNIT_COUNT, 3);
    write_unit(1, {.state = 5, .kind = 4, .men = 8, .facing = 0, .x = 1600, .y = 1600});
    enemy_on_line(2, 2, 40);
    enemy_on_line(3, 4, 37);
    EXPECT_EQ(fan(), 37) << "scores 46 and 37";
    EXPECT_EQ(get8(NUMBER), 3);
    EXPECT_EQ(get16(BEARING), 0);
    // Equal scores: the line searched first (from the left).
    clear_grid();
    enemy_on_line(2, 2, 40);
    enemy_on_line(3, 4, 46);
    EXPECT_EQ(fan(), 40);
    EXPECT_EQ(get8(NUMBER), 2);
    EXPECT_EQ(get16(BEARING), static_cast<uint16_t>(-4096));
}

TEST_F(BattleFan, FriendsAndNothingGiveNoTarget)
{
    put16(BATTLE_UNIT_COUNT, 2);
    write_unit(1, {.state = 5, .kind = 4, .men = 8, .facing = 0, .x = 1600, .y = 1600});
    EXPECT_EQ(fan(), 999);
    EXPECT_EQ(get8(NUMBER), 0);
    enemy_on_line(2, 4, 30);
    put16(unit(2) + UNIT_KIND, 1);
    EXPECT_EQ(fan(), 999) << "a friend";
    EXPECT_EQ(get8(NUMBER), 0);
}

TEST_F(BattleFan, AHaltedUnitLooksWhereItsStepCounterSays)
{
    put16(BATTLE_UNIT_COUNT, 2);
    // The enemy lies 90 degrees to the right of the facing.
    write_unit(1, {.state = 2, .kind = 4, .men = 8, .facing = 0xC000, .x = 1600, .y = 1600});
    put16(unit(1) + UNIT_STEP_COUNTER, 6);
    enemy_on_line(2, 4, 30);
    EXPECT_EQ(fan(), 30);
    EXPECT_EQ(get16(BEARING), 0);
    put16(unit(1) + UNIT_STATE, 5);
    EXPECT_EQ(fan(), 999) << "state 5 looks ahead";
}

TEST_F(BattleSight, FeelersFromTheEdgeLookedFrom)
{
    put16(BATTLE_UNIT_COUNT, 2);
    write_unit(1, {.state = 5, .kind = 1, .men = 6, .facing = 0, .x = 1600, .y = 1600});
    write_unit(2, {.state = 2, .kind = 9, .men = 6, .x = 1600 + 30 * 16, .y = 1600});
    figure_pass(2);
    call(battle_cast_feelers, {unit(1)});
    // From the front edge 2 pixels ahead, the three straight lines meet
    // unit 2's footprint; the outward ones find nothing.
    for (uint16_t i : {1, 2, 3}) {
        EXPECT_EQ(get8(BATTLE_FEELER_RESULTS + i), 2) << i;
        EXPECT_LT(get16(BATTLE_FEELER_DISTANCES + 2 * i), 30) << i;
    }
    EXPECT_EQ(get8(BATTLE_FEELER_RESULTS), 0);
    EXPECT_EQ(get16(BATTLE_FEELER_DISTANCES), 999);
    EXPECT_EQ(get8(BATTLE_FEELER_RESULTS + 4), 0);
    // Holding, with +38 = 3: behind, where nothing stands.
    put16(unit(1) + UNIT_STATE, 1);
    put16(unit(1) + UNIT_STEP_COUNTER, 3);
    call(battle_cast_feelers, {unit(1)});
    for (uint16_t i = 0; i < 5; ++i) {
        EXPECT_EQ(get16(BATTLE_FEELER_DISTANCES + 2 * i), 999) << i;
    }
}

} // namespace
