// The fighters' drawing: the set-up of both pages, the redraw's page
// alternation, restore and drawing order, each image's anchor and the
// dirty rectangle it grows, the draw heights kept apart, and the marks.
#include <gtest/gtest.h>

#include <vector>

#include "game/duel/duel.h"
#include "game/duel/duel_calls.h"
#include "tests/game/duel/bout_rig.h"

namespace {

// Two corners in page coordinates. For drawn images x1 and y1 lie one past the last pixel, so x1 -
// x0 is the width a restore copies.
struct Rect {
    int16_t x0, y0, x1, y1;
    bool operator==(const Rect&) const = default;
};

// Lets a failed comparison print the corners instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "(" << r.x0 << ", " << r.y0 << ", " << r.x1 << ", " << r.y1 << ")";
}

class DuelFighters : public BoutRig {
  protected:
    // Gives image n the word 6000h + n, so that a draw call can be traced back to its number. With
    // these bases the player's images start at 6 and each fighter's second image is 4 further on:
    // 0 and 4 for the opponent, 6 and 10 for the player.
    DuelFighters()
    {
        for (uint16_t n = 0; n < 192; ++n) {
            put16(static_cast<uint16_t>(DUEL_IMAGE_TABLE + 2 * n), static_cast<uint16_t>(0x6000 + n));
        }
        put16(DUEL_IMAGE_B_BASE, 4);
        put16(DUEL_PLAYER_IMAGE_BASE, 6);
        answer = [this](const DuelGfxCall& c) -> uint16_t {
            // The draw record is passed by its address, so its page has to be read while the call
            // is being made; afterwards it may already hold the other page.
            record_pages.push_back(get16(ClashBuilder::DRAW_RECORD));
            return c.entry == GFX_LOOKUP_WORD ? flips : 0;
        };
    }
    // Each corner is a pair of words, one for each page, so page 1 is read 2 bytes further on. The
    // values are signed.
    Rect dirty(uint16_t page) const
    {
        auto at = [&](uint16_t corner) {
            return static_cast<int16_t>(
                pc_read16(DUEL_DATA_SEGMENT, static_cast<uint16_t>(corner + 2 * page)));
        };
        return {at(DUEL_DIRTY_X0), at(DUEL_DIRTY_Y0), at(DUEL_DIRTY_X1), at(DUEL_DIRTY_Y1)};
    }
    void set_dirty(uint16_t page, const Rect& r)
    {
        put16(static_cast<uint16_t>(DUEL_DIRTY_X0 + 2 * page), static_cast<uint16_t>(r.x0));
        put16(static_cast<uint16_t>(DUEL_DIRTY_Y0 + 2 * page), static_cast<uint16_t>(r.y0));
        put16(static_cast<uint16_t>(DUEL_DIRTY_X1 + 2 * page), static_cast<uint16_t>(r.x1));
        put16(static_cast<uint16_t>(DUEL_DIRTY_Y1 + 2 * page), static_cast<uint16_t>(r.y1));
    }
    // The images drawn: (image word - 6000h, x, y).
    std::vector<std::vector<int>> drawn() const
    {
        std::vector<std::vector<int>> out;
        for (const DuelGfxCall& c : graphics_of(GFX_DRAW_IMAGE)) {
            out.push_back(
                {c.args[3] - 0x6000, static_cast<int16_t>(c.args[1]), static_cast<int16_t>(c.args[2])});
        }
        return out;
    }
    // Both fighters at x 160, the player at y 120 and the opponent at 80, in the same state. At 40
    // rows apart their draw heights need no adjusting.
    void stance()
    {
        place(160, 120, 160, 80);
        set_fighter(DUEL_FIGHTER_STATE, 0, 2);
        set_fighter(DUEL_FIGHTER_STATE, 1, 2);
    }
    std::vector<uint16_t> record_pages;
};

TEST_F(DuelFighters, SetUpCopiesTheBackgroundToBothPages)
{
    // A known start for the alternation: the copies then go to page 0 and page 1, in that order,
    // and page 1 stays current.
    put16(DUEL_DRAW_PAGE, 0);
    duel_drawing_setup();
    std::vector<DuelGfxCall> copies = graphics_of(GFX_COPY_RECT);
    ASSERT_EQ(copies.size(), 2u);
    for (const DuelGfxCall& c : copies) {
        EXPECT_EQ(c.args, (std::vector<uint16_t>{ClashBuilder::BACKGROUND_RECORD, 0, 0, 320, 200,
                                                 ClashBuilder::DRAW_RECORD, 0, 0}));
    }
    // The two copies have equal arguments; the page noted during each call is what tells them
    // apart.
    EXPECT_EQ(record_pages, (std::vector<uint16_t>{0, 1}));
    EXPECT_EQ(get16(DUEL_DRAW_PAGE), 1);
    EXPECT_EQ(dirty(0), (Rect{0, 0, 319, 199}));
    EXPECT_EQ(dirty(1), (Rect{0, 0, 319, 199}));
}

TEST_F(DuelFighters, RedrawAlternatesRestoresAndDrawsTheOpponentFirst)
{
    duel_drawing_setup();
    stance();
    set_fighter(DUEL_FIGHTER_WOUNDS, 0, 1);
    set_fighter(DUEL_FIGHTER_WOUNDS, 1, 2);
    graphics.clear();
    duel_redraw();
    EXPECT_EQ(get16(DUEL_DRAW_PAGE), 0);
    EXPECT_EQ(get16(ClashBuilder::DRAW_RECORD), 0);
    std::vector<DuelGfxCall> copies = graphics_of(GFX_COPY_RECT);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].args, (std::vector<uint16_t>{ClashBuilder::BACKGROUND_RECORD, 0, 0, 319, 199,
                                                     ClashBuilder::DRAW_RECORD, 0, 0}))
        << "the starting rectangle, 319 by 199";
    // The marks come first, then the opponent's second image and body, then the player's body and
    // second image. A body's top left is 13 left of and 41 above the fighter's point, a second
    // image's 13 left and 13 above: the opponent at (160, 80) gives (147, 39) and (147, 67).
    EXPECT_EQ(drawn(),
              (std::vector<std::vector<int>>{
                  {185, 270, 2}, {188, 2, 2}, {4, 147, 67}, {0, 147, 39}, {6, 147, 79}, {10, 147, 107}}));
    EXPECT_EQ(stand_in_args(SHOW_PAGE), (std::vector<uint16_t>{0}));
    // From the top of the opponent's body, 80 - 41 = 39, down to one past the player's row, 120 +
    // 1 = 121.
    EXPECT_EQ(dirty(0), (Rect{147, 39, 173, 121})) << "the marks are in no rectangle";
    EXPECT_EQ(dirty(1), (Rect{0, 0, 319, 199}));

    // The next redraw restores page 1's whole start, the one after only
    // what was drawn on page 0.
    duel_redraw();
    duel_redraw();
    copies = graphics_of(GFX_COPY_RECT);
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[1].args[3], 319);
    // The size comes from the rectangle left by the first redraw: 173 - 147 = 26 and 121 - 39 =
    // 82.
    EXPECT_EQ(copies[2].args, (std::vector<uint16_t>{ClashBuilder::BACKGROUND_RECORD, 147, 39, 26, 82,
                                                     ClashBuilder::DRAW_RECORD, 147, 39}));
    EXPECT_EQ(stand_in_args(SHOW_PAGE), (std::vector<uint16_t>{0, 1, 0}));
}

TEST_F(DuelFighters, WithoutAlternationTheSamePageIsRedrawn)
{
    // The driver's word lookup now answers 0, and the redraw keeps to the page that set-up left
    // current.
    flips = 0;
    duel_drawing_setup();
    stance();
    duel_redraw();
    duel_redraw();
    EXPECT_EQ(get16(DUEL_DRAW_PAGE), 1);
    EXPECT_EQ(stand_in_args(SHOW_PAGE), (std::vector<uint16_t>{1, 1}));
    std::vector<DuelGfxCall> copies = graphics_of(GFX_COPY_RECT);
    // Two copies from the set-up and two restores. The first restore still takes the page's whole
    // start, and the second begins at the 147 of the images just drawn.
    ASSERT_EQ(copies.size(), 4u);
    EXPECT_EQ(copies[3].args[1], 147);
}

// The image number asked for, the side (0 the player, 1 the opponent) and the fighter's point;
// then the image expected after the side's offset, its top left, and the dirty rectangle grown
// from an empty one.
struct ImageCase {
    const char* what;
    uint16_t n, side;
    int16_t x, y;
    int image;
    int16_t left, top;
    Rect grown;
};

TEST_F(DuelFighters, FighterImageIsAnchoredAndGrowsTheDirtyRectangle)
{
    // Image 2 one pixel wide: its frame's x0 = x1.
    put16(static_cast<uint16_t>(DUEL_IMAGE_RECORDS + DUEL_IMAGE_RECORD_SIZE * 2 + 2), 90);
    put16(static_cast<uint16_t>(DUEL_IMAGE_RECORDS + DUEL_IMAGE_RECORD_SIZE * 2 + 6), 90);
    // The anchor column equals the frame's left edge, so the image starts at the fighter's x
    // itself, 100, and its rectangle ends one further, at 101.
    put16(static_cast<uint16_t>(DUEL_IMAGE_RECORDS + DUEL_IMAGE_RECORD_SIZE * 2 + 10), 90);
    const ImageCase cases[] = {
        {"opponent body", 0, 1, 100, 60, 0, 87, 19, {87, 19, 113, 61}},
        {"player body", 0, 0, 100, 60, 6, 87, 19, {87, 19, 113, 61}},
        {"player second", 4, 0, 100, 60, 10, 87, 47, {87, 47, 113, 61}},
        {"one pixel wide", 2, 1, 100, 60, 2, 100, 19, {100, 19, 101, 61}},
    };
    for (const ImageCase& c : cases) {
        graphics.clear();
        put16(DUEL_DRAW_PAGE, 1);
        // The empty rectangle has its near corner far out and its far corner at 0, so the first
        // image sets all four values by plain minimum and maximum.
        set_dirty(1, {9999, 9999, 0, 0});
        // Four different values on the other page would show a write that used the wrong page.
        set_dirty(0, {1, 2, 3, 4});
        call(duel_draw_fighter_image, {c.n, static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y), c.side});
        EXPECT_EQ(drawn(), (std::vector<std::vector<int>>{{c.image, c.left, c.top}})) << c.what;
        EXPECT_EQ(dirty(1), c.grown) << c.what;
        EXPECT_EQ(dirty(0), (Rect{1, 2, 3, 4})) << c.what;
    }
    // A rectangle only grows.
    set_dirty(1, {50, 10, 200, 150});
    call(duel_draw_fighter_image, {0, 100, 60, 1});
    EXPECT_EQ(dirty(1), (Rect{50, 10, 200, 150}));
}

TEST_F(DuelFighters, ImagesThatWereNeverCutAreNotDrawn)
{
    // The kit cuts 12 images; the player's offset moves 6 to 12.
    EXPECT_EQ(duel_images_cut(), 12);
    put16(DUEL_DRAW_PAGE, 0);
    set_dirty(0, {9999, 9999, 0, 0});
    // Numbers 0 to 11 exist. 12 is the first one past the end, 6 becomes 12 with the player's
    // offset, and FFFFh must not slip through as -1.
    const std::pair<uint16_t, uint16_t> beyond[] = {{12, 1}, {6, 0}, {183, 1}, {0xFFFF, 1}};
    for (const auto& [n, side] : beyond) {
        call(duel_draw_fighter_image, {n, 100, 60, side});
    }
    // A refused image must leave the rectangle alone as well, or the next restore would copy an
    // area where nothing was drawn.
    EXPECT_TRUE(drawn().empty());
    EXPECT_EQ(dirty(0), (Rect{9999, 9999, 0, 0}));
    call(duel_draw_fighter_image, {11, 100, 60, 1});
    EXPECT_EQ(drawn().size(), 1u);

    // A table without an end stops at 184.
    for (uint16_t n = 12; n < 190; ++n) {
        put16(static_cast<uint16_t>(DUEL_IMAGE_RECORDS + DUEL_IMAGE_RECORD_SIZE * n), 3);
    }
    // The records are filled up to 189, yet the count stops at 184, the number of the first wound
    // mark.
    EXPECT_EQ(duel_images_cut(), 184);
}

TEST_F(DuelFighters, RestoreOfAPageWithNothingDrawnCopiesNothing)
{
    duel_drawing_setup();
    stance();
    // Every image beyond the cut: the rectangle stays empty.
    for (uint16_t s : {2}) {
        // The row's first two words are the numbers of the fighter's two images; 100 is far beyond
        // the 12 that were cut.
        put16(static_cast<uint16_t>(DUEL_STATE_TABLE + DUEL_STATE_ROW_SIZE * s), 100);
        put16(static_cast<uint16_t>(DUEL_STATE_TABLE + DUEL_STATE_ROW_SIZE * s + 2), 100);
    }
    // The first two redraws use up the whole-page rectangles from the set-up, one for each page.
    // Only the third meets a rectangle that a redraw without images left behind.
    duel_redraw(); // page 0
    duel_redraw(); // page 1
    graphics.clear();
    duel_redraw(); // page 0 again, with its empty rectangle
    EXPECT_TRUE(graphics_of(GFX_COPY_RECT).empty());
    EXPECT_EQ(dirty(0), (Rect{9999, 9999, 0, 0}));
    EXPECT_EQ(stand_in_args(SHOW_PAGE).back(), 0);
}

// The fighters' y, the offset in the player's state row, and the heights at which the bodies must
// be drawn.
struct HeightCase {
    int16_t player_y, opponent_y, player_offset;
    int16_t player_top, opponent_top;
};

TEST_F(DuelFighters, DrawHeightsAreKeptEightApart)
{
    // The offset is taken off the player's y first: 90 - 7 = 83. If the gap to the opponent is
    // under 8, both move by (8 - gap) / 2 with the remainder dropped: 83 and 80 have a gap of 3, 5
    // / 2 = 2, giving 85 and 78. A negative gap counts in full, so 75 and 80 move by 6.
    const HeightCase cases[] = {
        {120, 80, 0, 120, 80}, // far apart
        {88, 80, 0, 88, 80},   // exactly 8
        {83, 80, 0, 85, 78},   // 3: player 2 lower, opponent 2 higher
        {90, 80, 7, 85, 78},   // the row's offset counts
        {80, 80, 0, 84, 76},   // level: 4 each
        {75, 80, 0, 81, 74},   // behind: (8 + 5) / 2 = 6
    };
    for (const HeightCase& c : cases) {
        graphics.clear();
        put16(static_cast<uint16_t>(DUEL_STATE_TABLE + DUEL_STATE_ROW_SIZE * 2 + DUEL_ROW_Y_OFFSET),
              static_cast<uint16_t>(c.player_offset));
        place(160, c.player_y, 160, 80);
        set_fighter(DUEL_FIGHTER_STATE, 0, 2);
        set_fighter(DUEL_FIGHTER_STATE, 1, 50); // a default row: no offset
        duel_redraw();
        std::vector<std::vector<int>> images = drawn();
        // Without wounds there are no marks in front, so the bodies are at index 1 for the
        // opponent and 2 for the player.
        ASSERT_EQ(images.size(), 4u);
        // Body anchors are 41 below the image's top.
        EXPECT_EQ(images[1][2] + 41, c.opponent_top) << c.player_y;
        EXPECT_EQ(images[2][2] + 41, c.player_top) << c.player_y;
    }
}

TEST_F(DuelFighters, HorizontalOffsetsAreMirrored)
{
    // Both fighters are in state 2 and share this row, so the one offset of 10 must show with
    // opposite signs.
    put16(static_cast<uint16_t>(DUEL_STATE_TABLE + DUEL_STATE_ROW_SIZE * 2 + DUEL_ROW_X_OFFSET), 10);
    stance();
    duel_redraw();
    std::vector<std::vector<int>> images = drawn();
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[0][1], 170 - 13) << "the opponent's x + offset";
    EXPECT_EQ(images[2][1], 150 - 13) << "the player's x - offset";
}

TEST_F(DuelFighters, WoundMarksOpponentFirstNoneWithoutWounds)
{
    // The opponent's mark is image 183 + wounds at x 270, the player's 187 + wounds at x 2: four
    // wounds for the player give 191, one for the opponent 184.
    const struct {
        int16_t player, opponent;
        std::vector<std::vector<int>> marks;
    } cases[] = {
        {0, 0, {}},
        {3, 0, {{190, 2, 2}}},
        {0, 4, {{187, 270, 2}}},
        {4, 1, {{184, 270, 2}, {191, 2, 2}}},
    };
    for (const auto& c : cases) {
        graphics.clear();
        set_fighter(DUEL_FIGHTER_WOUNDS, 0, c.player);
        set_fighter(DUEL_FIGHTER_WOUNDS, 1, c.opponent);
        call(duel_draw_wound_marks, {});
        EXPECT_EQ(drawn(), c.marks) << c.player << "/" << c.opponent;
    }
}

} // namespace
