// Whole fields: the composer for seeds 1, 73 and 80 with each corner mode,
// each grid by its hash and its picture, the numbers each field draws and
// its code counts; the field page of one in both colour sets; a sweep of
// 2,000 seeds in every mode that keeps to the grid and its codes; and the
// sweep's fields whose walk meets a quarter turn from its base.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "tests/game/battle/scenery_rig.h"
#include "tests/support/reference_image.h"
#include "tests/support/sha256.h"
#include "tests/support/warfield_scenery.h"

namespace {

// The sweep's seeds, each in the three corner modes.
constexpr uint32_t SWEEP_SEEDS = 2000;

class BattleField : public SceneryRig {
  protected:
    BattleField() { record_blits = false; }
    // Composes the field of the seed in the mode and colour set.
    void compose(uint32_t field_seed, uint16_t mode, uint16_t colour_set = 0)
    {
        seed(field_seed);
        put16(BATTLE_CORNER_PICTURE_MODE, mode);
        put16(BATTLE_COLOUR_SET, colour_set);
        randoms = 0;
        call(battle_compose_field, {});
    }
};

struct Golden {
    uint32_t seed;
    uint16_t mode;
    int numbers;              // drawn by the field
    uint32_t after;           // the seed after the field
    std::map<int, int> codes; // the cells of each code but 0
    const char* sha;          // of the grid's 4536 bytes
};

// The numbers, seeds and counts of seed 1 (modes 0 and 2), 73 (mode 2)
// and 80 (mode 0) agree with an independent model of the generator.
const Golden GOLDEN[] = {
    {1,
     0,
     117,
     0x68994074,
     {{250, 36}, {253, 55}, {254, 55}},
     "5e668fc6e45cbc36f950d0d4c891577a343b9a8f2c5e1cba6f70bf1bc7d873ea"},
    {1,
     1,
     131,
     0x6AD66FBA,
     {{245, 54}, {250, 3}, {253, 4}, {254, 102}},
     "d16fdcf61e2994fba063678999fec564625715db4664884ea2a4abe652445edf"},
    {1,
     2,
     131,
     0x6AD66FBA,
     {{245, 54}, {250, 3}, {253, 4}, {254, 102}},
     "6247371385f29b8288758b551fd86fa1850f905dcbe831095644f9f507bd9d86"},
    {73,
     0,
     355,
     0xBE9B3302,
     {{247, 364}, {250, 99}, {253, 129}, {254, 114}},
     "e6ab18a266cb3313d7b9833a4b79980b30bfc441450779b7cbae7040907737ac"},
    {73,
     1,
     802,
     0xCF7B90AB,
     {{245, 54}, {247, 252}, {249, 158}, {250, 57}, {253, 89}, {254, 139}},
     "e687d9e55088c76b330a8ed5f772f9bbe015e68563ca6d303a946b32023587c7"},
    {73,
     2,
     802,
     0xCF7B90AB,
     {{245, 54}, {247, 252}, {249, 158}, {250, 57}, {253, 89}, {254, 139}},
     "7b6c8485629c7bafdc3b0f6830cd0d63e7ad6c2c17e5fd52c926f2ffe23fad9a"},
    {80,
     0,
     865,
     0xAF8252B3,
     {{247, 588}, {249, 124}, {250, 48}, {253, 64}, {254, 164}},
     "9f38976490a6e0fd9ce2de1e08f745202916357ea3bef72a04ed42d081eb3c0f"},
    {80,
     1,
     128,
     0xC6AC64D0,
     {{245, 54}, {250, 93}, {253, 129}, {254, 156}},
     "57915f6c7851c525acb85a97460595b8490f42d1160c404f56df1f050704e8d0"},
    {80,
     2,
     128,
     0xC6AC64D0,
     {{245, 54}, {250, 85}, {253, 119}, {254, 156}},
     "10ffd71c819ed836d5643d9a1bfac6bf7faa287713cae3475d6f13790e9eeaa6"},
};

TEST_F(BattleField, GoldenFields)
{
    for (const Golden& g : GOLDEN) {
        std::string name = "seed " + std::to_string(g.seed) + " mode " + std::to_string(g.mode);
        compose(g.seed, g.mode);
        std::vector<uint8_t> first = grid();
        EXPECT_EQ(randoms, g.numbers) << name;
        EXPECT_EQ(seed(), g.after) << name;
        std::vector<int> counts = terrain_counts(first);
        std::map<int, int> codes;
        for (int c = 1; c < 256; ++c) {
            if (counts[c] != 0) {
                codes[c] = counts[c];
            }
        }
        EXPECT_EQ(codes, g.codes) << name;
        EXPECT_EQ(sha256_hex(first), g.sha) << name;
        expect_reference_image("tests/game/battle/reference/field_" + std::to_string(g.seed) + "_mode_" +
                                   std::to_string(g.mode) + ".ppm",
                               terrain_grid_ppm(first));
        // Again from the same seed (the corner image now kept): the same
        // bytes, and the same in the other colour set.
        compose(g.seed, g.mode);
        EXPECT_EQ(grid(), first) << name;
        compose(g.seed, g.mode, 1);
        EXPECT_EQ(grid(), first) << name << ", colour set B";
    }
}

TEST_F(BattleField, TheFieldPageInBothColourSets)
{
    for (uint16_t colour_set : {0, 1}) {
        compose(73, 2, colour_set);
        EXPECT_EQ(get16(BATTLE_BAND_BRANCH_COUNT), 1) << "seed 73 branches";
        std::vector<uint8_t> page = page_ppm(page_segment[2]);
        EXPECT_EQ(page_ppm(page_segment[0]), page) << "page 0 copied whole";
        expect_reference_image(colour_set == 0 ? "tests/game/battle/reference/field_73_mode_2_page_a.ppm"
                                               : "tests/game/battle/reference/field_73_mode_2_page_b.ppm",
                               page);
        compose(73, 2, colour_set);
        EXPECT_EQ(page_ppm(page_segment[2]), page) << colour_set;
    }
}

// The driver's stand-in for the sweep, which looks at the terrain only:
// it draws nothing, answers 1 and pops the far return.
void no_drawing(int)
{
    cpu.ax = 1;
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
}

class FieldSweep : public BattleField, public testing::WithParamInterface<uint16_t> {};

TEST_P(FieldSweep, KeepsToTheGridAndItsCodes)
{
    uint16_t mode = GetParam();
    entry_points.gfx_entry = no_drawing;
    runtime_hooks.battle_trace_hook = nullptr;
    // Sentinels around the terrain grid, a pattern in the occupancy grid.
    constexpr uint16_t GUARD = 64;
    auto guard_byte = [](uint16_t i) { return static_cast<uint8_t>(0xA5 ^ i); };
    auto occupancy_byte = [](uint16_t i) { return static_cast<uint8_t>(i * 7 + 3); };
    for (uint16_t i = 0; i < GUARD; ++i) {
        put8(static_cast<uint16_t>(BATTLE_TERRAIN_GRID - GUARD + i), guard_byte(i));
        put8(static_cast<uint16_t>(BATTLE_TERRAIN_GRID + BATTLE_GRID_BYTES + i), guard_byte(i));
    }
    for (uint16_t i = 0; i < BATTLE_GRID_BYTES; ++i) {
        put8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + i), occupancy_byte(i));
    }
    bool allowed[256] = {};
    for (int code : {0, 245, 247, 249, 250, 253, 254}) {
        allowed[code] = true;
    }
    int bad_codes = 0;
    for (uint32_t s = 0; s < SWEEP_SEEDS; ++s) {
        compose(s * 2654435761u, mode);
        const uint8_t* cells = pc_mem(BATTLE_DATA_SEGMENT, BATTLE_TERRAIN_GRID);
        for (uint16_t i = 0; i < BATTLE_GRID_BYTES; ++i) {
            bad_codes += allowed[cells[i]] ? 0 : 1;
        }
    }
    int bad_guards = 0, bad_occupancy = 0;
    for (uint16_t i = 0; i < GUARD; ++i) {
        bad_guards += get8(static_cast<uint16_t>(BATTLE_TERRAIN_GRID - GUARD + i)) != guard_byte(i);
        bad_guards +=
            get8(static_cast<uint16_t>(BATTLE_TERRAIN_GRID + BATTLE_GRID_BYTES + i)) != guard_byte(i);
    }
    for (uint16_t i = 0; i < BATTLE_GRID_BYTES; ++i) {
        bad_occupancy += get8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + i)) != occupancy_byte(i);
    }
    EXPECT_EQ(bad_codes, 0);
    EXPECT_EQ(bad_guards, 0);
    EXPECT_EQ(bad_occupancy, 0);
}

INSTANTIATE_TEST_SUITE_P(CornerModes, FieldSweep, testing::Values(0, 1, 2));

// Fields of the sweep whose main walk meets a heading exactly a quarter
// turn from its base, where the turn must reverse at once: the rule says
// the next section is nearer the base again, which the test checks beside
// the grid's hash (made by the code, it only pins the field).
struct QuarterField {
    uint32_t sweep_index; // the sweep's seed index * 2654435761
    uint16_t mode;
    const char* sha;
};

const QuarterField QUARTER_FIELDS[] = {
    {92, 0, "d66e25ba8325d081ff95a854ad7a24f87a111f326bcb06b0c0689b06d1e6d555"},
    {6, 1, "363c6c78d3bf08dd927458e3383435554f9b6e68291aaedb5584b7166999a43e"},
    {6, 2, "d1e78328933a9c6d0958a62c7f38e7a755f65c248d3e29e6271906f5bdb09ca2"},
};

TEST_F(BattleField, AtAQuarterTurnFromItsBaseTheWalkTurnsBack)
{
    entry_points.gfx_entry = no_drawing;
    record_pieces = true;
    for (const QuarterField& q : QUARTER_FIELDS) {
        SCOPED_TRACE(testing::Message() << "sweep seed " << q.sweep_index << " mode " << q.mode);
        pieces.clear();
        compose(q.sweep_index * 2654435761u, q.mode);
        int quarters = 0;
        for (size_t i = 0; i + 1 < pieces.size(); ++i) {
            auto off = [](const PieceCall& p) {
                auto d = static_cast<int16_t>(static_cast<uint16_t>(p.heading - p.base));
                return d < 0 ? -static_cast<int32_t>(d) : d;
            };
            if (pieces[i].walk && pieces[i + 1].walk && off(pieces[i]) == 0x4000) {
                ++quarters;
                EXPECT_LT(off(pieces[i + 1]), 0x4000) << "section " << i;
            }
        }
        EXPECT_EQ(quarters, 1);
        EXPECT_EQ(sha256_hex(grid()), q.sha);
    }
}

} // namespace
