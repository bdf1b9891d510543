// The opening's paths on the real resident driver: trails of dots from each
// player unit to its target and on to its waypoint, dots kept off the
// units, the panel and the field's edges, the first pass at once and the
// second a dot a tick, and a key that cuts the display and stays pending.
#include <gtest/gtest.h>

#include <vector>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "tests/game/battle/presentation_rig.h"

namespace {

class BattlePaths : public PresentationRig {
  protected:
    BattlePaths() { put16(BATTLE_PATH_WINDOW, BATTLE_SCREEN_WINDOW); }
    void points(int16_t x0, int16_t y0, int16_t x1, int16_t y1)
    {
        put16(0x7000, static_cast<uint16_t>(x0));
        put16(0x7002, static_cast<uint16_t>(y0));
        put16(0x7004, static_cast<uint16_t>(x1));
        put16(0x7006, static_cast<uint16_t>(y1));
    }
    std::vector<std::pair<int, int>> dots() const
    {
        std::vector<std::pair<int, int>> out;
        for (const BlitCall& b : pixels()) {
            EXPECT_EQ(b.colour, 15);
            out.emplace_back(b.x1, b.y1);
        }
        return out;
    }
    // Player units 1 and 2 marching down the field, an enemy unit 3.
    void army(uint16_t formation)
    {
        put16(BATTLE_CHOSEN_FORMATION, formation);
        put16(BATTLE_UNIT_COUNT, 3);
        write_unit(1, {.state = 1, .x = 1600, .y = 800, .target_x = 1600, .target_y = 880});
        put16(static_cast<uint16_t>(BATTLE_UNITS + 64 + UNIT_WAYPOINT_X), 1600);
        put16(static_cast<uint16_t>(BATTLE_UNITS + 64 + UNIT_WAYPOINT_Y), 960);
        write_unit(2, {.state = 1, .x = 3200, .y = 800, .target_x = 3200, .target_y = 880});
        write_unit(3, {.state = 1, .kind = 8, .x = 800, .y = 800, .target_x = 800, .target_y = 880});
    }
};

TEST_F(BattlePaths, ATrailHoldsItsStartAndStopsOneStepShortOfItsEnd)
{
    put16(BATTLE_PATH_TICK, 0xFFFF);
    struct Case {
        int16_t x0, y0, x1, y1;
        std::vector<std::pair<int, int>> dots;
    } cases[] = {
        {1600, 1600, 1648, 1616, {{100, 100}, {101, 100}, {102, 101}}},
        {1600, 1600, 1600, 1648, {{100, 100}, {100, 101}, {100, 102}}},
        {1648, 1616, 1600, 1600, {{103, 101}, {102, 101}, {101, 100}}},
        {1600, 1600, 1615, 1615, {{100, 100}}},
        {1600, 1600, 0, 0, {}},
    };
    for (const Case& c : cases) {
        blits.clear();
        points(c.x0, c.y0, c.x1, c.y1);
        call(battle_plot_path, {0x7000, 0x7004});
        EXPECT_EQ(dots(), c.dots) << c.x1 << " " << c.y1;
    }
    EXPECT_EQ(waits, 0) << "the first pass waits for no tick";
    EXPECT_EQ(page_pixel(0, 100, 100), 15) << "on the screen page";
}

TEST_F(BattlePaths, DotsOffTheFieldOrOnOccupiedCellsAreSkippedAtNoCost)
{
    put16(BATTLE_PATH_TICK, 0);
    put8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + 84 * 27 + 27), 3);
    const std::pair<int16_t, int16_t> skipped[] = {{100, 24}, {100, 176}, {100, 100}};
    for (const auto& [x, y] : skipped) {
        call(battle_plot_path_dot, {static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
    }
    EXPECT_TRUE(blits.empty());
    EXPECT_EQ(waits, 0);
    EXPECT_TRUE(gates.empty()) << "no key test";
    for (int16_t y : {25, 175}) {
        call(battle_plot_path_dot, {100, static_cast<uint16_t>(y)});
    }
    EXPECT_EQ(pixels().size(), 2u);
    EXPECT_EQ(waits, 2) << "a tick a dot";
}

TEST_F(BattlePaths, FormationsBelow3ShowNothing)
{
    for (uint16_t formation : {0, 1, 2}) {
        army(formation);
        put16(BATTLE_PATH_KEY, 1);
        call(battle_show_paths, {});
        EXPECT_EQ(get16(BATTLE_PATH_KEY), 0);
    }
    EXPECT_TRUE(gates.empty());
    EXPECT_EQ(waits, 0);
}

TEST_F(BattlePaths, TheWholeDisplayShowsThePlayersTrailsTwiceTheSecondADotATick)
{
    army(4);
    put16(BATTLE_PHASE, 1); // the panel aside
    call(battle_show_paths, {});
    // Unit 1: 5 dots to its target, 5 to its waypoint; unit 2 has none
    // beyond its target.
    std::vector<std::pair<int, int>> once;
    for (int y = 50; y < 60; ++y) {
        once.emplace_back(100, y);
    }
    for (int y = 50; y < 55; ++y) {
        once.emplace_back(200, y);
    }
    std::vector<std::pair<int, int>> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(dots(), twice);
    // First pass: no wait at a dot, 16 ticks after each unit, 70 after the
    // pass; second pass: one tick a dot, then 70.
    ASSERT_EQ(waits_at_pixel.size(), 30u);
    EXPECT_EQ(waits_at_pixel[9], 0);
    EXPECT_EQ(waits_at_pixel[10], 16);
    EXPECT_EQ(waits_at_pixel[15], 16 + 16 + 70);
    for (size_t i = 16; i < 30; ++i) {
        EXPECT_EQ(waits_at_pixel[i], waits_at_pixel[i - 1] + 1) << i;
    }
    EXPECT_EQ(waits, waits_at_pixel[29] + 1 + 70);
    EXPECT_EQ(graphics_of(27).size(), 1u) << "the frame redrawn once between the passes";
    EXPECT_EQ(gates.front(), 14);
}

TEST_F(BattlePaths, AKeyCutsTheDisplayAndStaysPending)
{
    army(3);
    keys = {0x1C0D};
    call(battle_show_paths, {});
    EXPECT_EQ(dots(), (std::vector<std::pair<int, int>>{{100, 50}, {100, 55}}))
        << "the first dot of each of unit 1's trails";
    EXPECT_EQ(get16(BATTLE_PENDING_KEY), 0x1C0D);
    EXPECT_NE(get16(BATTLE_PATH_KEY), 0);
    EXPECT_TRUE(graphics_of(27).empty()) << "no second pass";
}

TEST_F(BattlePaths, AFlippingDriverTakesTheDrawingWindow)
{
    PixelDriverTables tables;
    tables.driver_info[0] = 1;
    install_driver(tables);
    army(5);
    keys = {0x1C0D};
    call(battle_show_paths, {});
    EXPECT_EQ(get16(BATTLE_PATH_WINDOW), BATTLE_DRAWING_WINDOW);
    ASSERT_FALSE(blits.empty());
    EXPECT_EQ(blits[0].window, BATTLE_DRAWING_WINDOW);
}

} // namespace
