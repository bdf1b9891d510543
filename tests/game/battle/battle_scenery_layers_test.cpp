// The scenery layers one at a time on the real driver: the band's start,
// first cross section and first tick of seed 1, the corner picture's cut,
// draw and cells, the cluster items and the gap filling, the refused
// layers, the marks and the frame's pen.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "machine/programs/modules.h"
#include "tests/game/battle/scenery_rig.h"
#include "tests/support/warfield_scenery.h"

namespace {

// Runs the scenery layers singly and then through the composer, and checks the terrain grid, the
// recorded drawing calls and the page pixels they leave. A chosen seed fixes the numbers a layer
// draws, so exact positions can be expected, and the count in randoms shows how many were taken.
// The layers hand colours, pens and widths to each other through words in the data segment, so the
// order of calls inside a test matters. Recordings pile up until a test clears them.
constexpr uint16_t PEN = 9000;

class SceneryLayers : public SceneryRig {
  protected:
    uint16_t word(uint16_t offset) { return get16(offset); }
    // The grid cleared, as the composer leaves it before layer 2.
    void clear_grid() { fill_terrain(0); }
    // The recorded order is kept, so an index into the result is a place in the drawing order once
    // the dots are left out.
    std::vector<BlitCall> lines() const
    {
        std::vector<BlitCall> out;
        std::copy_if(blits.begin(), blits.end(), std::back_inserter(out),
                     [](const BlitCall& c) { return c.line; });
        return out;
    }
    static BlitCall line(int x1, int y1, int x2, int y2, uint16_t colour)
    {
        return {true,
                BATTLE_SCREEN_WINDOW,
                static_cast<int16_t>(x1),
                static_cast<int16_t>(y1),
                static_cast<int16_t>(x2),
                static_cast<int16_t>(y2),
                colour};
    }
    // A dot is recorded with its second point at 0, 0, so the expected value needs those zeros to
    // compare equal.
    static BlitCall dot(int x, int y, uint16_t colour)
    {
        return {false, BATTLE_SCREEN_WINDOW, static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 0, colour};
    }
    // A seed whose next two numbers r1, r2 pass the test.
    static uint32_t seed_giving(bool (*wanted)(uint16_t, uint16_t))
    {
        for (uint32_t s = 0;; ++s) {
            // The generator's state steps modulo 2^32, and the number drawn is bits 16 to 30 of
            // the new state. Seed 0 becomes 2531011, which gives 38; seed 1 becomes 2745024, which
            // gives 41. The search has no upper limit, so a test that no seed passes would hang.
            uint32_t a = s * 214013u + 2531011u, b = a * 214013u + 2531011u;
            if (wanted(static_cast<uint16_t>(a >> 16 & 0x7FFF), static_cast<uint16_t>(b >> 16 & 0x7FFF))) {
                return s;
            }
        }
    }
    int cells_with(uint8_t code) const { return terrain_counts(grid())[code]; }
    // Seed 1 as the dispatcher's case 51A6h stores it.
    void dispatched_seed()
    {
        // Zero goes in first so that a seed of 1 afterwards can only have come from the
        // dispatcher. The two arguments are the seed's words, low word first.
        seed(0);
        call([] { battle_dispatch(0x51A6); }, {1, 0});
    }
};

TEST_F(SceneryLayers, SeedOneStartsTheBandAtTheRightEdge)
{
    dispatched_seed();
    put16(BATTLE_CORNER_PICTURE_MODE, 0);
    call(battle_field_colours_a, {});
    EXPECT_EQ(word(BATTLE_GROUND_COLOUR), 0);
    EXPECT_EQ(word(BATTLE_CURSOR_COLOUR), 15);
    EXPECT_EQ(word(BATTLE_SIDE_LINE_COLOUR), 7);
    EXPECT_EQ(word(BATTLE_BAND_COLOUR), 9);
    EXPECT_EQ(word(BATTLE_BAND_CENTRE_COLOUR), 1);
    clear_grid();
    randoms = 0;
    call(battle_scenery_layer_2, {});
    EXPECT_EQ(randoms, 0) << "mode 0 draws no number";
    EXPECT_EQ(cells_with(0), BATTLE_GRID_BYTES);
    call(battle_scenery_layer_3, {BATTLE_BAND_PEN});
    EXPECT_EQ(word(BATTLE_BAND_HALF_WIDTH), 17);
    // Pen positions are in sixteenths of a pixel: 5104 is x = 319 and 1760 is y = 110. The colours
    // take 41 and the width 18467, so the edge comes from 6334: its bits 8 and 9 are clear, which
    // means the right edge, and 32 + 6334 mod 136 = 110.
    EXPECT_EQ(pen_at(BATTLE_BAND_PEN), (std::vector<uint16_t>{5104, 1760, 0x8000, 0x8000}));
    EXPECT_EQ(word(BATTLE_SIDE_DISTANCE), 320);
    blits.clear();
    call(battle_scenery_layer_4, {BATTLE_BAND_PEN});
    ASSERT_GE(blits.size(), 3u);
    EXPECT_EQ(blits[0], line(319, 108, 319, 111, 9)) << "the first cross section, upright";
    // The second step: its tick on side +1 before its cross section.
    EXPECT_EQ(blits[1], line(318, 90, 318, 98, 7));
    // A pixel lies in cell (x >> 2) + 2, (y >> 2) + 2, so the pen at (319, 110) marks (81, 29).
    // The tick from y = 90 to 98 covers rows 24 to 26: its outer end holds 0xFA and the two cells
    // nearer the band 0xFD.
    EXPECT_EQ(cell(81, 29), 0xFE);
    EXPECT_EQ(cell(81, 24), 0xFA);
    EXPECT_EQ(cell(81, 25), 0xFD);
    EXPECT_EQ(cell(81, 26), 0xFD);
}

// The corner tests tell the corners apart by their pixels. If two of these 32 x 20 blocks were
// alike, a picture cut from the wrong corner could still pass.
TEST_F(SceneryLayers, TheKitsPictureHasFourDifferentCorners)
{
    std::vector<uint8_t> pixels = warfield_sigils_pixels();
    auto corner = [&](int left, int top) {
        std::vector<uint8_t> c;
        for (int y = 0; y < 20; ++y) {
            c.insert(c.end(), pixels.begin() + 320 * (top + y) + left,
                     pixels.begin() + 320 * (top + y) + left + 32);
        }
        return c;
    };
    const std::vector<uint8_t> corners[4] = {corner(0, 0), corner(288, 0), corner(0, 180), corner(288, 180)};
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            EXPECT_NE(corners[i], corners[j]) << i << " " << j;
        }
    }
    std::vector<uint8_t> file = warfield_sigils_picture();
    ASSERT_GE(file.size(), 6u);
    // Width and height are stored as words with the low byte first, at bytes 2 and 4.
    EXPECT_EQ(file[2] | file[3] << 8, 320);
    EXPECT_EQ(file[4] | file[5] << 8, 200);
}

TEST_F(SceneryLayers, TheCornerComesFromTheLoadedSigilsPicture)
{
    runtime_hooks.interrupt_hook = mod_battle_interrupt_hook;
    folder.write("SIGILS.PIC", warfield_sigils_picture());
    // Page 1 is blanked first, so a match below must come from the load and not from pixels that
    // were already there.
    for (uint32_t i = 0; i < 64000; ++i) {
        pc_write8(page_segment[1], static_cast<uint16_t>(i), 0);
    }
    call(battle_load_sigils_picture, {});
    std::vector<uint8_t> pixels = warfield_sigils_pixels();
    // Counting the differences gives one failure with a total instead of up to 64000 separate
    // messages.
    int differing = 0;
    for (int i = 0; i < 64000; ++i) {
        differing += page_pixel(1, i % 320, i / 320) != pixels[static_cast<size_t>(i)];
    }
    ASSERT_EQ(differing, 0);
    // Seed 73's corner number has bit 11 clear: the top right corner.
    seed(73);
    // Mode 2 makes layer 2 cut the corner from page 1 before drawing it. The colour pass takes the
    // seed's first number, 277, so the corner is chosen by the second, 5921 (0x1721).
    put16(BATTLE_CORNER_PICTURE_MODE, 2);
    put16(BATTLE_CORNER_IMAGE, 0);
    call(battle_field_colours_a, {});
    clear_grid();
    call(battle_scenery_layer_2, {});
    for (int y = 0; y < 20; ++y) {
        for (int x = 288; x < 320; ++x) {
            ASSERT_EQ(page_pixel(0, x, y), pixels[static_cast<size_t>(320 * y + x)]) << x << ", " << y;
        }
    }
}

TEST_F(SceneryLayers, TheCornerPictureIsCutOnceAndMarked)
{
    seed(1);
    put16(BATTLE_CORNER_PICTURE_MODE, 2);
    call(battle_field_colours_a, {});
    clear_grid();
    randoms = 0;
    graphics.clear();
    call(battle_scenery_layer_2, {});
    // The colour pass has already used the seed's first number, 41, so 18467 (0x4823) is the
    // second.
    EXPECT_EQ(randoms, 1) << "18467, bit 11 set: the left corner";
    ASSERT_EQ(graphics.size(), 4u);
    EXPECT_EQ(graphics[0].entry, 16);
    EXPECT_EQ(graphics[1].entry, 2);
    // The cut is taken from page 1 at (0, 0), 32 pixels wide and 20 high.
    EXPECT_EQ(std::vector<uint16_t>(graphics[1].args.begin(), graphics[1].args.begin() + 5),
              (std::vector<uint16_t>{1, 0, 0, 32, 20}));
    EXPECT_EQ(graphics[2].entry, 8);
    EXPECT_EQ(graphics[3].entry, 7);
    uint16_t handle = word(BATTLE_CORNER_IMAGE);
    EXPECT_NE(handle, 0);
    EXPECT_EQ(std::vector<uint16_t>(graphics[3].args.begin(), graphics[3].args.begin() + 4),
              (std::vector<uint16_t>{BATTLE_SCREEN_WINDOW, 0, 0, handle}));
    for (int row = 0; row < 54; ++row) {
        for (int column = 0; column < 84; ++column) {
            // The picture covers 8 x 5 cells, columns 2 to 9 and rows 2 to 6. One more column and
            // row on the outer side, in the grid's border, are marked as well, which makes 9 x 6 =
            // 54 cells.
            bool inside = row >= 1 && row <= 6 && column >= 1 && column <= 9;
            EXPECT_EQ(cell(column, row), inside ? 0xF5 : 0) << column << ", " << row;
        }
    }
    // Page 0 holds page 1's top left corner now.
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(page_pixel(0, x, y), page_pixel(1, x, y)) << x << ", " << y;
        }
    }
    call(battle_scenery_layer_3, {BATTLE_BAND_PEN});
    EXPECT_EQ(word(BATTLE_BAND_HALF_WIDTH), 21);
    // The corner used up one number, so the band starts from later ones than in mode 0. The edge
    // comes from 26500: bits 8 and 9 are both set, which means the top edge, and x = 32 + 26500
    // mod 256 = 164, stored as 164 * 16 = 2624.
    EXPECT_EQ(pen_at(BATTLE_BAND_PEN), (std::vector<uint16_t>{2624, 0, 0x4000, 0x4000}));

    // A later field draws the kept image only; seed 0's 38 has bit 11 clear.
    seed(0);
    // No colour pass runs here, so layer 2 takes the seed's first number itself. Mode 1 reuses the
    // image handle from the cut above, which is why that part has to run first.
    put16(BATTLE_CORNER_PICTURE_MODE, 1);
    clear_grid();
    graphics.clear();
    call(battle_scenery_layer_2, {});
    ASSERT_EQ(graphics.size(), 1u);
    EXPECT_EQ(graphics[0].entry, 7);
    EXPECT_EQ(std::vector<uint16_t>(graphics[0].args.begin(), graphics[0].args.begin() + 4),
              (std::vector<uint16_t>{BATTLE_SCREEN_WINDOW, 288, 180, handle}));
    EXPECT_EQ(cells_with(0xF5), 54);
    // Mirrored to the bottom right, the picture's cells are columns 74 to 81 and rows 47 to 51,
    // and the extra column 82 and row 52 again lie on the outer side.
    for (int row = 47; row <= 52; ++row) {
        for (int column = 74; column <= 82; ++column) {
            EXPECT_EQ(cell(column, row), 0xF5) << column << ", " << row;
        }
    }
    // The kept image is page 1's top left corner, drawn at the bottom right.
    EXPECT_EQ(page_pixel(0, 288 + 5, 180 + 3), page_pixel(1, 5, 3));
}

TEST_F(SceneryLayers, TheCellItemsDrawTheirTextureAndMarkTheCell)
{
    put16(BATTLE_LAYER5_COLOUR, 2);
    put16(BATTLE_LAYER6_COLOUR, 9);
    clear_grid();
    call(battle_scenery_item_c, {0, 0});
    EXPECT_EQ(blits, (std::vector<BlitCall>{dot(0, 0, 2), dot(2, 0, 2), dot(1, 1, 2), dot(1, 2, 2),
                                            dot(2, 2, 2), dot(3, 2, 2), dot(0, 3, 2), dot(1, 3, 2)}));
    // This byte is cell (2, 2), which holds the screen's pixels (0, 0) to (3, 3).
    EXPECT_EQ(get8(0x4B0A), 0xF7);
    EXPECT_EQ(cells_with(0xF7), 1);
    blits.clear();
    clear_grid();
    // Point (3, 2) is still inside the first 4 x 4 cell, so both dots fall within it and the same
    // grid byte is marked.
    call(battle_scenery_item_b, {3, 2});
    EXPECT_EQ(blits, (std::vector<BlitCall>{dot(1, 2, 9), dot(2, 3, 9)}));
    EXPECT_EQ(get8(0x4B0A), 0xF9);
    blits.clear();
    clear_grid();
    // Point (9, 9) belongs to the cell that starts at (8, 8). With one cell more on each side the
    // blob spans pixels 4 to 15 both ways, which is the range checked below.
    call(battle_scenery_item_a, {9, 9});
    EXPECT_EQ(cells_with(0xF7), 9) << "the 3 x 3 cells around (8, 8)";
    for (const BlitCall& b : blits) {
        EXPECT_TRUE(b.x1 >= 4 && b.x1 <= 15 && b.y1 >= 4 && b.y1 <= 15) << b.x1 << ", " << b.y1;
    }
    EXPECT_FALSE(std::any_of(blits.begin(), blits.end(), [](const BlitCall& b) {
        return b.x1 == 4 && b.y1 == 4;
    })) << "the blob's corners are cut";
}

TEST_F(SceneryLayers, GapFillingClosesSingleFreeCells)
{
    record_entries = true;
    struct Case {
        std::vector<std::pair<int, uint8_t>> row; // (x, code) on row y = 0
        int items;
    };
    // Marks at x = 0 and 8 leave one free cell between them, and it is filled. Marks at 0 and 12
    // leave two, and neither is. In the last row the single cell between already holds a band
    // code, so it is not free.
    const Case cases[] = {
        {{{0, 0xF7}, {8, 0xF7}}, 1},
        {{{0, 0xF7}, {12, 0xF7}}, 0},
        {{{0, 0xF7}, {4, 0xFE}, {8, 0xF7}}, 0},
    };
    for (const Case& c : cases) {
        clear_grid();
        entered.clear();
        for (const auto& [x, code] : c.row) {
            write_terrain(static_cast<uint16_t>(x / 4 + 2), 2, code);
        }
        call(battle_scenery_cluster_edge, {SCENERY_BLOB_CODE});
        std::vector<EnteredCall> items = entered_of(0x5DDE);
        ASSERT_EQ(static_cast<int>(items.size()), c.items);
        if (c.items == 1) {
            // The item gets pixel coordinates, not cells: x = 4, y = 0 is cell (3, 2).
            EXPECT_EQ(items[0].arg0, 4);
            EXPECT_EQ(items[0].arg1, 0);
            EXPECT_EQ(cell(3, 2), 0xF7);
        }
        EXPECT_TRUE(entered_of(0x5F4A).empty());
    }
    // A column of 249 with one gap; the item of layer 6.
    clear_grid();
    entered.clear();
    write_terrain(10, 10, 0xF9);
    write_terrain(10, 12, 0xF9);
    call(battle_scenery_cluster_edge, {SCENERY_CELL_CODE});
    std::vector<EnteredCall> items = entered_of(0x5F4A);
    ASSERT_EQ(items.size(), 1u);
    // The gap is cell (10, 11), so the pixel position is (10 - 2) * 4 = 32 and (11 - 2) * 4 = 36.
    EXPECT_EQ(items[0].arg0, 32);
    EXPECT_EQ(items[0].arg1, 36);
}

TEST_F(SceneryLayers, RefusedLayersDrawNothing)
{
    // The first cluster's own number is odd: refused at depth 0.
    for (uint32_t s = 0;; ++s) {
        uint32_t a = s, r3 = 0;
        // Two numbers are drawn before the cluster's own, so the generator is stepped three times
        // and the third number is tested.
        for (int i = 0; i < 3; ++i) {
            a = a * 214013u + 2531011u;
            r3 = a >> 16 & 0x7FFF;
        }
        if ((r3 & 1) != 0) {
            seed(s);
            break;
        }
    }
    clear_grid();
    randoms = 0;
    call(battle_scenery_layer_5, {});
    EXPECT_EQ(randoms, 3);
    EXPECT_EQ(cells_with(0), BATTLE_GRID_BYTES);
    EXPECT_TRUE(blits.empty());

    // Heading and base heading are equal here, and layer 6 then stops before drawing a number. The
    // next test puts the same pen 0x100 off its base, and the layer grows.
    put_pen(PEN, 1600, 1600, 0x4000, 0x4000);
    randoms = 0;
    call(battle_scenery_layer_6, {PEN});
    EXPECT_EQ(randoms, 0);
    EXPECT_EQ(cells_with(0), BATTLE_GRID_BYTES);
    EXPECT_TRUE(blits.empty());
}

TEST_F(SceneryLayers, LayerSixGrowsFromThePenOverAnyFirstCell)
{
    put16(BATTLE_LAYER6_COLOUR, 9);
    clear_grid();
    // The pen's cell holds a band edge; the first cell is placed anyway.
    write_terrain(27, 27, 0xFE);
    // Position 100 * 16 is pixel 100, and 100 / 4 + 2 = 27, the cell marked above.
    put_pen(PEN, 100 * 16, 100 * 16, 0x4100, 0x4000);
    seed(5);
    call(battle_scenery_layer_6, {PEN});
    EXPECT_EQ(cell(27, 27), 0xF9);
    EXPECT_GE(cells_with(0xF9), 5) << "depths 1 to 4 grow without a number";
}

TEST_F(SceneryLayers, LayerSevenMarksFreeGroundOnly)
{
    seed(seed_giving([](uint16_t r1, uint16_t r2) { return r1 % 320 == 101 && r2 % 200 == 57; }));
    put16(BATTLE_LAYER7_COLOUR, 2);
    clear_grid();
    randoms = 0;
    call(battle_scenery_layer_7, {});
    // Fifty marks take two numbers each, for x and y. Each mark is three dots, at (x, y - 1), (x +
    // 1, y) and (x + 2, y - 1), hence 150 blits on free ground.
    EXPECT_EQ(randoms, 100);
    ASSERT_GE(blits.size(), 3u);
    EXPECT_EQ(blits[0], dot(101, 56, 2));
    EXPECT_EQ(blits[1], dot(102, 57, 2));
    EXPECT_EQ(blits[2], dot(103, 56, 2));
    EXPECT_EQ(blits.size(), 150u) << "all ground free";
    EXPECT_EQ(cells_with(0), BATTLE_GRID_BYTES);

    // Nothing on cells that hold a code.
    seed(seed_giving([](uint16_t r1, uint16_t r2) { return r1 % 320 == 101 && r2 % 200 == 57; }));
    fill_terrain(0xFA);
    blits.clear();
    randoms = 0;
    call(battle_scenery_layer_7, {});
    // The numbers are drawn even where the ground refuses the mark, so the seed moves on by the
    // same amount whatever the grid holds.
    EXPECT_EQ(randoms, 100);
    EXPECT_TRUE(blits.empty());
}

TEST_F(SceneryLayers, TheFrameRunsItsCornerProgram)
{
    call(battle_scenery_layer_8, {});
    const std::vector<BlitCall> all = lines();
    // Four sides of eight lines each: one long edge, then seven short strokes that form the corner
    // and leave the pen ready for the next side.
    ASSERT_EQ(all.size(), 32u);
    const BlitCall first[8] = {line(2, 0, 317, 0, 12),   line(317, 0, 317, 4, 12), line(317, 4, 315, 4, 12),
                               line(315, 4, 315, 2, 12), line(315, 2, 319, 2, 12), line(319, 1, 319, 0, 10),
                               line(318, 0, 318, 1, 10), line(316, 3, 316, 3, 0)};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(all[static_cast<size_t>(i)], first[i]) << i;
    }
    // Each side starts where the last corner left the pen, heading a
    // quarter turn further.
    const int16_t sides[4][4] = {{2, 0, 317, 0}, {319, 2, 319, 197}, {317, 199, 2, 199}, {0, 197, 0, 2}};
    for (int side = 0; side < 4; ++side) {
        const BlitCall& s = all[static_cast<size_t>(8 * side)];
        EXPECT_EQ(s, line(sides[side][0], sides[side][1], sides[side][2], sides[side][3], 12)) << side;
    }
    // After four quarter turns the pen is back at its start: 4 * 0x4000 = 0x10000, which wraps to
    // 0 in a 16-bit heading.
    EXPECT_EQ(word(BATTLE_FRAME_PEN_X), 2);
    EXPECT_EQ(word(BATTLE_FRAME_PEN_Y), 0);
    EXPECT_EQ(word(BATTLE_FRAME_PEN_HEADING), 0);
    EXPECT_EQ(word(BATTLE_FRAME_PEN_COLOUR), 12);
    EXPECT_EQ(cells_with(0), BATTLE_GRID_BYTES);
}

TEST_F(SceneryLayers, PenCommands)
{
    put16(BATTLE_FRAME_PEN_COLOUR, 5);
    // Operand -2 keeps the current colour, 5, and -1 brings it back later. A value that is not
    // negative, such as 9, becomes the colour itself.
    call(battle_scenery_branch, {1, static_cast<uint16_t>(-2), 0});
    call(battle_scenery_branch, {1, 9, 0});
    EXPECT_EQ(word(BATTLE_FRAME_PEN_COLOUR), 9);
    call(battle_scenery_branch, {1, static_cast<uint16_t>(-3), 0});
    EXPECT_EQ(word(BATTLE_FRAME_PEN_COLOUR), 9) << "another negative operand does nothing";
    call(battle_scenery_branch, {1, static_cast<uint16_t>(-1), 0});
    EXPECT_EQ(word(BATTLE_FRAME_PEN_COLOUR), 5);
    call(battle_scenery_branch, {2, 40, 50});
    call(battle_scenery_branch, {3, 0x4000, 0});
    call(battle_scenery_branch, {6, 0, 0});
    EXPECT_EQ(lines(), (std::vector<BlitCall>{line(40, 50, 40, 50, 5)})) << "draw 0 is one point";
    // Command 4 adds to the heading: 0x4000 + 0xC000 wraps to 0, which points right. Command 5
    // then moves 10 pixels without drawing, from (40, 50) to (50, 50).
    call(battle_scenery_branch, {4, 0xC000, 0});
    call(battle_scenery_branch, {5, 10, 0});
    EXPECT_EQ(word(BATTLE_FRAME_PEN_X), 50);
    EXPECT_EQ(word(BATTLE_FRAME_PEN_Y), 50);
    EXPECT_EQ(word(BATTLE_FRAME_PEN_HEADING), 0);
    // A command number past the known ones leaves the pen where it was.
    call(battle_scenery_branch, {7, 1, 1});
    EXPECT_EQ(word(BATTLE_FRAME_PEN_X), 50);
}

TEST_F(SceneryLayers, BlobClustersGrowOverTheBandButNotTheCorner)
{
    put16(BATTLE_LAYER5_COLOUR, 2);
    // Depth 1: no number, the centre on a band edge is grown over.
    clear_grid();
    write_terrain(27, 27, 0xFE);
    // Starting at depth 1 skips the odd or even test that depth 0 makes, so the first centre does
    // not depend on the seed.
    put16(BATTLE_SCENERY_CLUSTER_DEPTH, 1);
    seed(0);
    randoms = 0;
    record_entries = true;
    call(battle_scenery_cluster_a, {100, 100});
    EXPECT_EQ(cell(27, 27), 0xF7);
    EXPECT_EQ(word(BATTLE_SCENERY_CLUSTER_DEPTH), 1) << "back where it started";
    // Every centre once: items never repeat a centre cell.
    std::vector<std::pair<int, int>> centres;
    for (const EnteredCall& c : entered_of(0x5D28)) {
        // The casts to a signed type keep centres left of or above the screen negative, so the
        // shift puts them in cells of their own. Sorting comes next because adjacent_find sees
        // equal neighbours and nothing else.
        centres.emplace_back(static_cast<int16_t>(c.arg0) >> 2, static_cast<int16_t>(c.arg1) >> 2);
    }
    std::sort(centres.begin(), centres.end());
    EXPECT_EQ(std::adjacent_find(centres.begin(), centres.end()), centres.end());
    EXPECT_GE(centres.size(), 4u);
    // A corner cell or a point off the grid refuses the centre; the number
    // of depth 0 is taken first.
    for (uint16_t x : {static_cast<uint16_t>(100), static_cast<uint16_t>(400)}) {
        clear_grid();
        write_terrain(27, 27, 0xF5);
        put16(BATTLE_SCENERY_CLUSTER_DEPTH, 0);
        // An even first number passes the test of depth 0, so a refusal here must come from the
        // corner cell at x = 100 or from x = 400 being off the grid.
        seed(seed_giving([](uint16_t r1, uint16_t) { return (r1 & 1) == 0; }));
        randoms = 0;
        call(battle_scenery_cluster_a, {x, 100});
        EXPECT_EQ(randoms, 1);
        EXPECT_EQ(cells_with(0xF7), 0);
    }
    // A blob at the corner of the screen marks the border cells too.
    clear_grid();
    blits.clear();
    // The centre is cell (2, 2), so the 3 x 3 block runs from 1 to 3, and its first row and column
    // lie in the border outside the screen.
    call(battle_scenery_item_a, {0, 0});
    EXPECT_EQ(cell(1, 1), 0xF7);
    EXPECT_EQ(cell(3, 3), 0xF7);
    EXPECT_EQ(cells_with(0xF7), 9);
    EXPECT_EQ(page_pixel(0, 319, 199), 0) << "nothing wraps onto the page";
}

TEST_F(SceneryLayers, TheComposerDrawsTheLayersInOrder)
{
    seed(1);
    put16(BATTLE_CORNER_PICTURE_MODE, 2);
    // Filler values show who writes where: 0x77 must be gone from the terrain grid afterwards,
    // while 0x33 must survive in the occupancy grid.
    fill_terrain(0x77);
    for (uint16_t i = 0; i < BATTLE_GRID_BYTES; ++i) {
        put8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + i), 0x33);
    }
    record_entries = true;
    call(battle_compose_field, {});
    std::vector<uint16_t> layers;
    for (const EnteredCall& c : entered) {
        for (uint16_t offset :
             {0x528A, 0x5306, 0x6150, 0x538E, 0x545C, 0x5516, 0x5C18, 0x5E82, 0x5FEE, 0x62A2}) {
            // Repeated entries in a row count once, but going back to an earlier layer would add a
            // second entry. Offset 0x5306 is watched though it is missing from the expected list,
            // so a call to it would fail the test.
            if (c.id == trace_id(0x1000, offset) && (layers.empty() || layers.back() != offset)) {
                layers.push_back(offset);
            }
        }
    }
    // Layer 4 walks again inside its branch, if the field has one.
    layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
    EXPECT_EQ(layers, (std::vector<uint16_t>{0x528A, 0x6150, 0x538E, 0x545C, 0x5516, 0x5C18, 0x5E82, 0x5FEE,
                                             0x62A2}));
    for (uint16_t offset : {0x545C, 0x5516, 0x5E82}) {
        // The band's start, its walk and layer 6 are given the same pen, so each carries on from
        // what the one before left in it.
        EXPECT_EQ(entered_of(offset).front().arg0, BATTLE_BAND_PEN) << offset;
    }
    EXPECT_EQ(entered_of(0x6150).front().arg1, get16(BATTLE_GROUND_COLOUR));
    // The fill first, the copy of page 0 onto page 2 last.
    ASSERT_GE(graphics.size(), 2u);
    EXPECT_EQ(graphics.front().entry, 6);
    EXPECT_EQ(std::vector<uint16_t>(graphics.front().args.begin(), graphics.front().args.begin() + 2),
              (std::vector<uint16_t>{0, 0}));
    EXPECT_EQ(graphics.back().entry, 18);
    EXPECT_EQ(graphics.back().args,
              (std::vector<uint16_t>{BATTLE_SCREEN_WINDOW, 0, 0, 320, 200, BATTLE_FIELD_WINDOW, 0, 0}));
    EXPECT_EQ(terrain_counts(grid())[0x77], 0) << "the grid cleared before layer 2";
    for (uint16_t i = 0; i < BATTLE_GRID_BYTES; ++i) {
        ASSERT_EQ(get8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + i)), 0x33) << i;
    }
    // Sampling each seventh row and third column compares 29 * 107 = 3103 pixels instead of 64000.
    for (int y = 0; y < 200; y += 7) {
        for (int x = 0; x < 320; x += 3) {
            ASSERT_EQ(page_pixel(2, x, y), page_pixel(0, x, y)) << x << ", " << y;
        }
    }
}

TEST_F(SceneryLayers, TheGroundDitherColoursEveryEvenDiagonal)
{
    // The page is filled with colour 4 first, so pixels that the dither skips can be told from
    // those it sets to 14.
    battle_gate(GFX_FILL_PAGE, 0x0100, {0, 4});
    fill_terrain(0x77);
    call(battle_scenery_layer_1, {0x5555, 14});
    // On even diagonals x + y runs 0, 2, ... 518, the last being (319, 199), which makes 518 / 2 +
    // 1 = 260 lines.
    EXPECT_EQ(lines().size(), 260u);
    EXPECT_EQ(lines().front(), line(0, 0, 0, 0, 14));
    EXPECT_EQ(lines().back(), line(319, 199, 319, 199, 14));
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            wrong += page_pixel(0, x, y) != ((x + y) % 2 == 0 ? 14 : 4);
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(cells_with(0x77), BATTLE_GRID_BYTES) << "no terrain";
}

} // namespace
