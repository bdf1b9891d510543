// The band's rules one step at a time: the start on each kind of edge, the
// branch's conditions, the look-ahead over the band's own marks up to the
// corner picture, the obstacle test, the side lines' ticks, dots and
// wavering, and the watchdog of an endless walk.
#include <gtest/gtest.h>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "game/battle/battle_scenery.h"
#include "machine/pc/fatal.h"
#include "tests/game/battle/scenery_rig.h"

namespace {

constexpr uint16_t PEN = 9000;

class SceneryBand : public SceneryRig {
  protected:
    uint16_t word(uint16_t offset) { return get16(offset); }
    int16_t sword(uint16_t offset) { return static_cast<int16_t>(get16(offset)); }
    // A seed whose second number passes the test.
    static uint32_t seed_for_second(bool (*wanted)(uint16_t))
    {
        for (uint32_t s = 0;; ++s) {
            uint32_t b = (s * 214013u + 2531011u) * 214013u + 2531011u;
            if (wanted(static_cast<uint16_t>(b >> 16 & 0x7FFF))) {
                return s;
            }
        }
    }
    // A terrain code at a pixel.
    static void mark(int x, int y, uint8_t code)
    {
        write_terrain(static_cast<uint16_t>((x >> 2) + 2), static_cast<uint16_t>((y >> 2) + 2), code);
    }
};

TEST_F(SceneryBand, TheBandStartsOnAnEdgeHeadingInward)
{
    struct Case {
        bool (*r2)(uint16_t);
        std::vector<uint16_t> pen;
    };
    const Case cases[] = {
        {[](uint16_t r) { return (r & 0x300) == 0x300 && r % 256 == 100; }, {132 * 16, 0, 0x4000, 0x4000}},
        {[](uint16_t r) { return (r & 0x300) == 0x200 && r % 256 == 7; },
         {39 * 16, 199 * 16, 0xC000, 0xC000}},
        {[](uint16_t r) { return (r & 0x300) == 0x100 && r % 136 == 135; }, {0, 167 * 16, 0, 0}},
        {[](uint16_t r) { return (r & 0x300) == 0 && r % 136 == 0; }, {319 * 16, 32 * 16, 0x8000, 0x8000}},
    };
    for (const Case& c : cases) {
        seed(seed_for_second(c.r2));
        for (uint16_t field :
             {BATTLE_BAND_STEP_COUNT, BATTLE_SIDE_LINE_LEFT, BATTLE_SIDE_OFFSET, BATTLE_BAND_BRANCH_COUNT}) {
            put16(field, 5);
        }
        randoms = 0;
        call(battle_scenery_layer_3, {PEN});
        EXPECT_EQ(randoms, 2);
        EXPECT_EQ(pen_at(PEN), c.pen);
        EXPECT_GE(sword(BATTLE_BAND_HALF_WIDTH), 16);
        EXPECT_LE(sword(BATTLE_BAND_HALF_WIDTH), 31);
        for (uint16_t field :
             {BATTLE_BAND_STEP_COUNT, BATTLE_SIDE_LINE_LEFT, BATTLE_SIDE_OFFSET, BATTLE_BAND_BRANCH_COUNT}) {
            EXPECT_EQ(word(field), 0) << field;
        }
        EXPECT_EQ(word(BATTLE_SIDE_DISTANCE), 320);
    }
}

TEST_F(SceneryBand, OneBranchAFieldUnderItsConditions)
{
    struct Case {
        int16_t branches, k, width;
        uint16_t heading; // base 4000h
        bool branch;
    };
    const Case cases[] = {
        {0, 60, 16, 0x4000, true},  {0, 63, 31, 0x5FFF, true},  {0, 59, 16, 0x4000, false},
        {0, 60, 15, 0x4000, false}, {0, 60, 16, 0x6000, false}, {0, 60, 16, 0x2000, false},
        {1, 63, 31, 0x4000, false},
    };
    for (const Case& c : cases) {
        fill_terrain(0);
        put16(BATTLE_BAND_BRANCH_COUNT, static_cast<uint16_t>(c.branches));
        put16(BATTLE_BAND_HALF_WIDTH, static_cast<uint16_t>(c.width));
        put16(BATTLE_SIDE_OFFSET, 7);
        put16(BATTLE_SUPPRESSED_SIDE, 0);
        put16(BATTLE_SIDE_LINE_LEFT, 0);
        put16(BATTLE_SIDE_LINE_RIGHT, 0);
        put_pen(PEN, 160 * 16, 10 * 16, c.heading, 0x4000);
        seed(3);
        record_entries = true;
        entered.clear();
        call(battle_scenery_curve_pass, {PEN, static_cast<uint16_t>(c.k), static_cast<uint16_t>(-30)});
        record_entries = false;
        EXPECT_EQ(!entered_of(0x5516).empty(), c.branch) << c.k << " " << c.width << " " << c.heading;
        if (c.branch) {
            EXPECT_EQ(word(BATTLE_BAND_BRANCH_COUNT), 1);
            EXPECT_EQ(word(BATTLE_BAND_HALF_WIDTH), c.width) << "restored";
            EXPECT_EQ(word(BATTLE_SIDE_OFFSET), 7) << "restored";
            EXPECT_EQ(sword(BATTLE_SUPPRESSED_SIDE), 1) << "t2 = -30 + 400 turns the other way";
            EXPECT_EQ(pen_at(PEN)[2], c.heading) << "the main band's pen is left";
        } else {
            EXPECT_EQ(word(BATTLE_BAND_BRANCH_COUNT), static_cast<uint16_t>(c.branches));
        }
    }
}

TEST_F(SceneryBand, TheLookAheadSeesOnlyTheBandsMarksAndTheCorner)
{
    struct Case {
        std::vector<std::pair<int, uint8_t>> marks; // (x, code) on row y = 100
        int16_t distance;
    };
    // The pen at x = 40 heading right, 4 pixels a probe.
    const Case cases[] = {
        {{}, 999},
        {{{60, 0xF5}}, 20},
        {{{60, 0xFE}}, 20},
        {{{60, 0xF7}}, 999},
        {{{40, 0xFE}, {44, 0xFE}, {80, 0xFE}}, 40},
        // The pass over the marks steps over one cell more.
        {{{40, 0xFE}, {44, 0xFE}, {48, 0xF7}, {100, 0xF5}}, 60},
        {{{40, 0xFE}, {48, 0xF7}, {52, 0xF7}, {100, 0xF5}}, 999},
        {{{200, 0xF5}}, 999},
        // The free way is probed while n <= 99: the last probe, n = 96, sees
        // a mark 96 pixels ahead; one at 100 pixels is out of reach.
        {{{136, 0xF5}}, 96},
        {{{136, 0xFE}}, 96},
        {{{140, 0xF5}}, 999},
        // Over marks up to 48, then free: still the probe at n = 96.
        {{{40, 0xFE}, {44, 0xFE}, {48, 0xFE}, {136, 0xF5}}, 96},
    };
    for (const Case& c : cases) {
        fill_terrain(0);
        for (const auto& [x, code] : c.marks) {
            mark(x, 100, code);
        }
        put_pen(PEN, 40 * 16, 100 * 16, 0, 0);
        call(battle_scenery_curve_terrain, {PEN});
        EXPECT_EQ(static_cast<int16_t>(cpu.ax), c.distance) << c.marks.size();
    }
    // A corner within 40 pixels ends the band before its cross section.
    fill_terrain(0);
    mark(70, 100, 0xF5);
    put16(BATTLE_BAND_HALF_WIDTH, 17);
    call(battle_scenery_curve_piece, {PEN});
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_EQ(terrain_counts(grid())[0xFE], 0);
    // Beyond 40 pixels it goes on; off the grid it ends.
    fill_terrain(0);
    mark(84, 100, 0xF5);
    call(battle_scenery_curve_piece, {PEN});
    EXPECT_EQ(cpu.ax, 1);
    put_pen(PEN, 400 * 16, 100 * 16, 0, 0);
    call(battle_scenery_curve_piece, {PEN});
    EXPECT_EQ(cpu.ax, 0);
    // No width left: the pen is handed back in band_pen.
    put16(BATTLE_BAND_HALF_WIDTH, 0);
    put_pen(PEN, 1234, 567, 0x1111, 0x2222);
    call(battle_scenery_curve_piece, {PEN});
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_EQ(pen_at(BATTLE_BAND_PEN), (std::vector<uint16_t>{1234, 567, 0x1111, 0x2222}));
}

TEST_F(SceneryBand, ATurnTowardTheObstacleIsReversedOnceBranched)
{
    fill_terrain(0);
    // An obstacle ahead and to the right (down the screen) of the pen.
    for (int x = 60; x < 120; x += 4) {
        mark(x, 108, 0xFE);
        mark(x, 112, 0xFE);
    }
    mark(100, 100, 0xFE);
    put_pen(PEN, 40 * 16, 100 * 16, 0, 0);
    put16(BATTLE_BAND_BRANCH_COUNT, 0);
    call(battle_scenery_curve_step, {PEN, 100});
    EXPECT_EQ(cpu.ax, 0) << "no test before the branch";
    put16(BATTLE_BAND_BRANCH_COUNT, 1);
    call(battle_scenery_curve_step, {PEN, 100});
    EXPECT_EQ(cpu.ax, 1) << "turning right brings the marks nearer";
    EXPECT_EQ(pen_at(PEN)[2], 0) << "the heading put back";
    call(battle_scenery_curve_step, {PEN, static_cast<uint16_t>(-100)});
    EXPECT_EQ(cpu.ax, 0);
}

TEST_F(SceneryBand, SideLinePointsTicksAndDots)
{
    fill_terrain(0);
    put16(BATTLE_SIDE_DISTANCE, 320);
    put16(BATTLE_SIDE_LINE_COLOUR, 7);
    for (uint16_t field : {BATTLE_SIDE_OFFSET, BATTLE_SIDE_OFFSET_TARGET, BATTLE_SIDE_OFFSET_STEP,
                           BATTLE_SIDE_STEP_COUNT, BATTLE_SUPPRESSED_SIDE}) {
        put16(field, 0);
    }
    // Heading right: side +1 lies below the band.
    put_pen(PEN, 100 * 16, 100 * 16, 0, 0);
    // The seed's low word 1: (1 << 3) mod 7 = 1, the target 16.
    seed(0x12340001);
    call(battle_scenery_curve_draw, {PEN, 1});
    EXPECT_EQ(blits, (std::vector<BlitCall>{{true, BATTLE_SCREEN_WINDOW, 100, 120, 100, 112, 7}}));
    EXPECT_EQ(word(BATTLE_SIDE_OFFSET_TARGET), 16);
    EXPECT_EQ(word(BATTLE_SIDE_OFFSET_STEP), 1);
    EXPECT_EQ(cell(27, 32), 0xFA);
    EXPECT_EQ(cell(27, 31), 0xFD);
    EXPECT_EQ(cell(27, 30), 0xFD);
    EXPECT_EQ(seed(), 0x12340001u) << "read, not advanced";
    blits.clear();
    // The next points are dots, wavering outward by 1/16 a point.
    call(battle_scenery_curve_draw, {PEN, static_cast<uint16_t>(-1)});
    EXPECT_EQ(word(BATTLE_SIDE_OFFSET), 1);
    EXPECT_EQ(blits, (std::vector<BlitCall>{{false, BATTLE_SCREEN_WINDOW, 100, 79, 0, 0, 7}}));
    EXPECT_EQ(cell(27, 21), 0xFA);
    // A corner cell is skipped, but the count and the wavering go on.
    mark(100, 120, 0xF5);
    blits.clear();
    call(battle_scenery_curve_draw, {PEN, 1});
    EXPECT_TRUE(blits.empty());
    EXPECT_EQ(cell(27, 32), 0xF5);
    EXPECT_EQ(word(BATTLE_SIDE_STEP_COUNT), 3);
    EXPECT_EQ(word(BATTLE_SIDE_OFFSET), 2);
    // The suppressed side draws nothing and counts nothing.
    put16(BATTLE_SUPPRESSED_SIDE, 0xFFFF);
    call(battle_scenery_curve_draw, {PEN, static_cast<uint16_t>(-1)});
    EXPECT_EQ(word(BATTLE_SIDE_STEP_COUNT), 3);
    // A seed whose low word shifted by 3 is a multiple of 7 keeps 20 pixels.
    put16(BATTLE_SUPPRESSED_SIDE, 0);
    put16(BATTLE_SIDE_STEP_COUNT, 5);
    put16(BATTLE_SIDE_OFFSET, 0);
    put16(BATTLE_SIDE_OFFSET_TARGET, 0);
    seed(0x00010000);
    call(battle_scenery_curve_draw, {PEN, 1});
    EXPECT_EQ(word(BATTLE_SIDE_OFFSET_TARGET), 0);
}

TEST_F(SceneryBand, BothLinesShareTheTickCount)
{
    fill_terrain(0);
    put16(BATTLE_SIDE_DISTANCE, 320);
    for (uint16_t field : {BATTLE_SIDE_OFFSET, BATTLE_SIDE_OFFSET_TARGET, BATTLE_SIDE_OFFSET_STEP,
                           BATTLE_SIDE_STEP_COUNT, BATTLE_SUPPRESSED_SIDE, BATTLE_BAND_STEP_COUNT}) {
        put16(field, 0);
    }
    put16(BATTLE_SIDE_LINE_RIGHT, 1);
    put16(BATTLE_SIDE_LINE_LEFT, 1);
    put16(BATTLE_BAND_STEP_COUNT, 1); // no toggles
    seed(0);
    put_pen(PEN, 100 * 16, 100 * 16, 0, 0);
    std::vector<int> tick_sides;
    for (int step = 0; step < 10; ++step) {
        blits.clear();
        call(battle_scenery_curve_random, {PEN});
        for (const BlitCall& b : blits) {
            if (b.line) {
                tick_sides.push_back(b.y1 > 100 ? 1 : -1);
            }
        }
    }
    EXPECT_EQ(tick_sides, (std::vector<int>{1, -1, 1, -1}));
    EXPECT_EQ(word(BATTLE_SIDE_STEP_COUNT), 20);
    EXPECT_EQ(randoms, 0) << "steps 1 to 10 toggle nothing";
}

TEST_F(SceneryBand, TheFirstStepMayToggleTheLines)
{
    // Step 0 draws r: (r >> 8) mod 10 of 3 switches the right line, 7 the left.
    for (uint16_t d : {3, 7, 5}) {
        uint32_t s = 0;
        for (;; ++s) {
            uint32_t next = s * 214013u + 2531011u;
            if (((next >> 16 & 0x7FFF) >> 8) % 10 == d) {
                break;
            }
        }
        seed(s);
        put16(BATTLE_SIDE_LINE_RIGHT, 0);
        put16(BATTLE_SIDE_LINE_LEFT, 1);
        put16(BATTLE_BAND_STEP_COUNT, 32);
        put_pen(PEN, 100 * 16, 100 * 16, 0, 0);
        put16(BATTLE_SUPPRESSED_SIDE, 0xFFFF);
        call(battle_scenery_curve_random, {PEN});
        EXPECT_EQ(word(BATTLE_SIDE_LINE_RIGHT), d == 3 ? 1 : 0) << d;
        EXPECT_EQ(word(BATTLE_SIDE_LINE_LEFT), d == 7 ? 0 : 1) << d;
        EXPECT_EQ(word(BATTLE_BAND_STEP_COUNT), 33);
    }
}

// The first number of a seed, as the scenery's generator draws it.
uint16_t first_number(uint32_t s)
{
    return static_cast<uint16_t>((s * 214013u + 2531011u) >> 16 & 0x7FFF);
}

TEST_F(SceneryBand, TheTurnSwingsBackAtAQuarterTurnFromTheBase)
{
    // A stretch of k + 1 steps turning by t: a seed whose first number r
    // has k = r >> 9 = 4 and its 9 low bits, read as a signed number,
    // 80..200 (t = bits + 20) or -200..-80 (t = bits - 20).
    auto seed_turning = [](bool right) {
        for (uint32_t s = 0;; ++s) {
            uint16_t r = first_number(s);
            int bits = (r & 0x100) != 0 ? (r & 0x1FF) - 512 : r & 0x1FF;
            if ((r >> 9) == 4 && (right ? bits : -bits) >= 80 && (right ? bits : -bits) <= 200) {
                return std::make_pair(s, static_cast<uint16_t>(bits > 0 ? bits + 20 : bits - 20));
            }
        }
    };
    const auto [right_seed, t] = seed_turning(true);
    const auto [left_seed, minus_u] = seed_turning(false);
    auto u = static_cast<uint16_t>(0u - minus_u);
    auto h = [](int v) { return static_cast<uint16_t>(v); };
    struct Case {
        uint32_t seed;
        uint16_t start;             // the heading, base 0
        std::vector<uint16_t> next; // the headings of the next three sections
    };
    // The reversal is tested after each turn: a heading exactly 4000h (or
    // C000h) from the base turns back at once; 3FFFh goes one turn further
    // and turns back from there.
    const Case cases[] = {
        {right_seed, h(0x4000 - t), {0x4000, h(0x4000 - t), h(0x4000 - 2 * t)}},
        {right_seed, h(0x3FFF - t), {0x3FFF, h(0x3FFF + t), 0x3FFF}},
        {left_seed, h(0xC000 + u), {0xC000, h(0xC000 + u), h(0xC000 + 2 * u)}},
        {left_seed, h(0xC001 + u), {0xC001, h(0xC001 - u), 0xC001}},
    };
    record_pieces = true;
    for (const Case& c : cases) {
        fill_terrain(0);
        seed(c.seed);
        put16(BATTLE_BAND_HALF_WIDTH, 4); // two stretches, then no width
        put16(BATTLE_BAND_BRANCH_COUNT, 0);
        put16(BATTLE_BAND_STEP_COUNT, 1); // no toggles of the side lines
        put16(BATTLE_SIDE_LINE_LEFT, 0);
        put16(BATTLE_SIDE_LINE_RIGHT, 0);
        put_pen(PEN, 160 * 16, 100 * 16, c.start, 0);
        pieces.clear();
        call(battle_scenery_layer_4, {PEN});
        ASSERT_GE(pieces.size(), 4u) << c.start;
        EXPECT_EQ(pieces[0].heading, c.start);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(pieces[i + 1].heading, c.next[i]) << c.start << " section " << i + 1;
        }
    }
}

class SceneryBandDeathTest : public SceneryBand {};

TEST_F(SceneryBandDeathTest, AnEndlessWalkEndsOnTheWatchdog)
{
    // With every sine 0 the pen never moves: width 1 walks on its own
    // marks for ever.
    WarfieldBuilder still;
    for (uint16_t i = 0; i <= 256; ++i) {
        still.put16(static_cast<uint16_t>(BATTLE_SINE_TABLE + 2 * i), 0);
    }
    load(still);
    fill_terrain(0);
    put16(BATTLE_BAND_HALF_WIDTH, 1);
    put16(BATTLE_BAND_BRANCH_COUNT, 0);
    put_pen(PEN, 160 * 16, 100 * 16, 0, 0);
    EXPECT_DEATH(
        {
            battle_band_watchdog = 500;
            call(battle_scenery_layer_4, {PEN});
        },
        "recode: the band walk passed 500 steps");
}

} // namespace
