// The melee's view layer: rectangle copies clipped to the page and to the
// rows shown, figures drawn or shown, the slots' rectangles, points, the
// characters' and missiles' figures and the redraw's order of copies.
#include <gtest/gtest.h>

#include <vector>

#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "tests/game/melee/melee_rig.h"

namespace {

class MeleeView : public MeleeRig {
  protected:
    MeleeView()
    {
        // These cases run the view's own drawing code, down to the calls of the graphics driver
        // that the rig records.
        stand_ins.native_view = true;
        put16(MELEE_IMAGE_COUNT, 372);
        // Every image gets its own handle, so a recorded draw tells which image was used.
        for (uint16_t i = 0; i < 372; ++i) {
            image(i, 16, 16, static_cast<uint16_t>(0x100 + i));
        }
        // Figure 452, the pause box, takes this last image, although a low figure n takes image n
        // - 1.
        image(371, 64, 28, 0x1371);
        // The mission's object (record 0) lies in the building: nothing to
        // restore.
        put8(MELEE_OBJECTS, 1);
        // The characters stand in room 0, revealed on floor 0.
        put8(MELEE_ROOM_RECORDS + MELEE_ROOM_PRESENT, 1);
    }
    void image(uint16_t i, uint16_t w, uint16_t h, uint16_t handle)
    {
        put16(static_cast<uint16_t>(MELEE_IMAGE_WIDTH + 2 * i), w);
        put16(static_cast<uint16_t>(MELEE_IMAGE_HEIGHT + 2 * i), h);
        put16(static_cast<uint16_t>(MELEE_IMAGE_HANDLE + 2 * i), handle);
    }
    // Entry 18's source x, y, width, height, or none.
    std::vector<std::vector<uint16_t>> copies() const
    {
        std::vector<std::vector<uint16_t>> out;
        // The first argument is left out, so the expected lists hold only the rectangle.
        for (const MeleeGfxCall& c : graphics_of(18)) {
            out.push_back({c.args[1], c.args[2], c.args[3], c.args[4]});
        }
        return out;
    }
    void copy(uint16_t src, int16_t x, int16_t y, int16_t w, int16_t h, uint16_t dst)
    {
        // Coordinates are signed here but go over as 16-bit words, so -5 arrives as 0xFFFB and the
        // routine has to treat it as negative.
        call(melee_copy_rect, {src, static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                               static_cast<uint16_t>(w), static_cast<uint16_t>(h), dst, 0, 0});
    }
    uint16_t slot_word(uint16_t table, uint16_t slot)
    {
        return get16(static_cast<uint16_t>(table + 2 * slot));
    }
    void character(uint16_t i, uint8_t mode, uint8_t pose, uint8_t frame, uint8_t facing)
    {
        // Being active is set along with the rest, because an inactive character takes no part in
        // the drawing.
        put8(static_cast<uint16_t>(MELEE_ACTIVE + i), 1);
        put8(static_cast<uint16_t>(MELEE_MODE + i), mode);
        put8(static_cast<uint16_t>(MELEE_POSE + i), pose);
        put8(static_cast<uint16_t>(MELEE_WALK_FRAME + i), frame);
        put8(static_cast<uint16_t>(MELEE_FACING + i), facing);
    }
};

TEST_F(MeleeView, CopiesAreClippedToThePageAndToTheRowsShown)
{
    // A left overhang moves x to 0 but keeps the width of 20, while on the right 310 + 20 is cut
    // to 10 columns, up to 320. On page 2 a copy from row 390 gets 399 - 390 = 9 rows. Copies to
    // page 0 are also held to the 200 rows of the view: the one from row 90 starts at 100 and
    // keeps its height, and those at 300 or ending at 100 are dropped. Kind 2 skips the view's
    // limits.
    struct Case {
        const char* name;
        uint8_t kind;
        uint16_t view_top;
        uint16_t src;
        int16_t x, y, w, h;
        uint16_t dst;
        std::vector<std::vector<uint16_t>> expected;
    } cases[] = {
        {"left of the page keeps the width", 0, 0, 2, -5, 10, 20, 8, 4, {{0, 10, 20, 8}}},
        {"right edge", 0, 0, 2, 310, 10, 20, 8, 4, {{310, 10, 10, 8}}},
        {"row 399 is never copied", 0, 0, 4, 0, 390, 16, 20, 2, {{0, 390, 16, 9}}},
        {"straddling the view's top", 0, 100, 2, 0, 90, 16, 20, 0, {{0, 100, 16, 20}}},
        {"below the view", 0, 100, 2, 0, 300, 16, 20, 0, {}},
        {"above the view", 0, 100, 2, 0, 60, 16, 40, 0, {}},
        {"kind 2 copies whole", 2, 100, 2, 0, 90, 16, 20, 0, {{0, 90, 16, 20}}},
        {"the view's rows end at row 399", 1, 250, 2, 0, 380, 16, 30, 0, {{0, 380, 16, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graphics.clear();
        put8(MELEE_GRAPHICS_KIND, c.kind);
        put16(MELEE_VIEW_TOP, c.view_top);
        copy(c.src, c.x, c.y, c.w, c.h, c.dst);
        EXPECT_EQ(copies(), c.expected);
        // Both windows are set even when the clipping leaves nothing to copy, as the empty rows of
        // the table show.
        EXPECT_EQ(get16(MELEE_COPY_SOURCE_WINDOW), c.src);
        EXPECT_EQ(get16(MELEE_COPY_DEST_WINDOW), c.dst);
    }
}

TEST_F(MeleeView, FiguresAreDrawnOnAPageAndShownOnTheDisplayedOne)
{
    put16(MELEE_VIEW_TOP, 100);
    // Figure numbers run from 1 to 452. 0 stands for no figure, and 453 is the first one past the
    // end.
    call(melee_draw_figure, {2, 0, 10, 10});
    call(melee_draw_figure, {2, 453, 10, 10});
    EXPECT_TRUE(graphics.empty()) << "figures 0 and 453";
    call(melee_draw_figure, {2, 452, 128, 190});
    std::vector<MeleeGfxCall> drawn = graphics_of(7);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].args[0], MELEE_FIGURE_WINDOW);
    EXPECT_EQ(drawn[0].args[1], 128);
    EXPECT_EQ(drawn[0].args[2], 190);
    EXPECT_EQ(drawn[0].args[3], 0x1371) << "the pause box";
    // On a page other than the displayed one the figure window reaches down to row 399, whatever
    // rows the view shows.
    EXPECT_EQ(get16(MELEE_FIGURE_WINDOW + WINDOW_LIMIT_Y), 399);
    // On page 0 under kind 0 the composition page's rectangle is shown.
    graphics.clear();
    // The same figure on page 0 makes a copy instead of a draw, with the size of the image: 64 by
    // 28 from 128, 190. That lies wholly within rows 100 to 299, so nothing is clipped.
    call(melee_draw_figure, {0, 452, 128, 190});
    EXPECT_EQ(copies(), (std::vector<std::vector<uint16_t>>{{128, 190, 64, 28}}));
    // Under kind 2 it is drawn on page 0, through the view's rows.
    graphics.clear();
    put8(MELEE_GRAPHICS_KIND, 2);
    call(melee_draw_figure, {0, 1, 5, 150});
    drawn = graphics_of(7);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].args[2], 150);
    // An image never cut, or cut with handle 0, is not drawn.
    graphics.clear();
    // With 100 images cut the last valid index is 99. Figure 101 would need image 100, and figure
    // 6 needs image 5, whose handle is set to 0 below.
    put16(MELEE_IMAGE_COUNT, 100);
    call(melee_draw_figure, {2, 101, 5, 5});
    image(5, 16, 16, 0);
    call(melee_draw_figure, {2, 6, 5, 5});
    EXPECT_TRUE(graphics.empty());
}

TEST_F(MeleeView, ASlotsRectangleFollowsItsLastDrawing)
{
    // Figure 357 is a point and counts as 2 by 2 whatever its image says. Other figures take the
    // size of their image, but no more than 32 each way, so 40 by 50 becomes 32 by 32. Figure 0
    // leaves an empty rectangle at the same place.
    struct Case {
        uint16_t figure;
        uint16_t w, h; // of its image
        std::vector<uint16_t> rect;
    } cases[] = {{357, 16, 16, {40, 50, 2, 2}},
                 {10, 40, 50, {40, 50, 32, 32}},
                 {11, 8, 4, {40, 50, 8, 4}},
                 {0, 16, 16, {40, 50, 0, 0}}};
    for (const Case& c : cases) {
        // Figure n uses image n - 1, so figure 0 has no image to set up, and its index would wrap
        // around.
        if (c.figure != 0) {
            image(static_cast<uint16_t>(c.figure - 1), c.w, c.h, 1);
        }
        put16(MELEE_FIGURE + 2 * 3, c.figure);
        put16(MELEE_PIXEL_X + 2 * 3, 40);
        put16(MELEE_PIXEL_Y + 2 * 3, 50);
        // Marking moves the current rectangle to the previous one before it writes the new one.
        // The redraw needs both: the old place to restore and the new one to show.
        std::vector<uint16_t> before = {slot_word(MELEE_RECT_X, 3), slot_word(MELEE_RECT_Y, 3),
                                        slot_word(MELEE_RECT_WIDTH, 3), slot_word(MELEE_RECT_HEIGHT, 3)};
        call(melee_mark_character_rect, {3});
        EXPECT_EQ((std::vector<uint16_t>{slot_word(MELEE_RECT_X, 3), slot_word(MELEE_RECT_Y, 3),
                                         slot_word(MELEE_RECT_WIDTH, 3), slot_word(MELEE_RECT_HEIGHT, 3)}),
                  c.rect)
            << c.figure;
        EXPECT_EQ((std::vector<uint16_t>{slot_word(MELEE_PREV_RECT_X, 3), slot_word(MELEE_PREV_RECT_Y, 3),
                                         slot_word(MELEE_PREV_RECT_WIDTH, 3),
                                         slot_word(MELEE_PREV_RECT_HEIGHT, 3)}),
                  before);
    }
    // While the redraw pauses nothing changes.
    put16(MELEE_REDRAW_PAUSE, 5);
    // The slot has moved to 90, but its rectangle must keep the 40 of the last marking until the
    // pause is over.
    put16(MELEE_PIXEL_X + 2 * 3, 90);
    call(melee_mark_character_rect, {3});
    EXPECT_EQ(slot_word(MELEE_RECT_X, 3), 40);
}

TEST_F(MeleeView, PointsOnTheDisplayedPageStayInsideTheView)
{
    // On the displayed page a point must lie inside the border of the view: x from 1 to 318 and y
    // from 101 to 299 with the view's top at 100. Page 2 has no such border, so x 0 in row 100 is
    // plotted there.
    put16(MELEE_VIEW_TOP, 100);
    struct Case {
        uint16_t page;
        uint16_t x, y;
        bool plotted;
    } cases[] = {{0, 0, 150, false},  {0, 319, 150, false}, {0, 10, 100, false}, {0, 10, 101, true},
                 {0, 318, 299, true}, {0, 10, 300, false},  {2, 0, 100, true}};
    for (const Case& c : cases) {
        gates.clear();
        call(melee_plot_view_point, {c.page, c.x, c.y, 9});
        EXPECT_EQ(count(34), c.plotted ? 1 : 0) << c.page << ":" << c.x << "," << c.y;
        // The page is recorded as the source window even when the point itself is refused.
        EXPECT_EQ(get16(MELEE_COPY_SOURCE_WINDOW), c.page);
    }
}

TEST_F(MeleeView, ACharactersFigureComesFromModePoseFrameAndFacing)
{
    // A figure is the base of its set, plus the offset of the pose, the walk frame and 11 for
    // every two facings. The first row is 133 + 4 + 1 + 22 = 160: facing 5 halves to 2, and 2 * 11
    // is 22. Of the fall timers, 44 is 101100 in binary and has bit 3 set, while 39 is 100111 and
    // has not.
    struct Case {
        uint16_t i;
        uint8_t mode, pose, frame, facing;
        uint16_t fall_timer;
        uint8_t alt;
        uint16_t figure;
    } cases[] = {
        {2, 2, 1, 3, 5, 0, 0, 133 + 4 + 1 + 22}, // two frames: 3 masked to 1
        {0, 0, 0, 2, 0, 0, 0, 1 + 0 + 2 + 0},
        {0, 2, 0, 0, 7, 0, 0, 45 + 33},
        {0, 0, 0, 0, 0, 44, 0, 89}, // bit 3 of the fall timer
        {0, 0, 0, 0, 0, 39, 0, 1},  // and not
        {0, 1, 0, 0, 0, 0, 0, 0},   // the hero has no set for mode 1
        {4, 4, 0, 0, 0, 0, 0, 0},   // nor anyone for mode 4
        {4, 4, 0, 0, 0, 0, 1, 309}, // but the alternative sets
        {5, 0, 2, 1, 2, 0, 1, 265 + 6 + 1 + 11},
        {6, 3, 0, 0, 0, 0, 0, 221},
        {6, 1, 0, 0, 0, 0, 0, 177},
    };
    for (const Case& c : cases) {
        // Several rows use the same character, so every input is written again for each row, the
        // fall timer and the alternative flag too. A value left over would change the next figure.
        character(c.i, c.mode, c.pose, c.frame, c.facing);
        put16(static_cast<uint16_t>(MELEE_FALL_TIMER + 2 * c.i), c.fall_timer);
        put8(static_cast<uint16_t>(MELEE_ALT_FIGURES + c.i), c.alt);
        call(melee_character_figure, {c.i});
        // The figure comes back in AX and is also stored in the character's slot, where the
        // rectangle and drawing code finds it.
        EXPECT_EQ(cpu.ax, c.figure) << c.i << " mode " << int{c.mode};
        EXPECT_EQ(get16(static_cast<uint16_t>(MELEE_FIGURE + 2 * c.i)), c.figure);
    }
    // By kind.
    const uint16_t by_kind[] = {89, 177, 133, 221, 0, 265, 0};
    for (uint8_t kind = 0; kind < 7; ++kind) {
        put8(MELEE_KIND + 1, kind);
        call(melee_figure_base, {1});
        EXPECT_EQ(cpu.ax, by_kind[kind]) << int{kind};
    }
}

TEST_F(MeleeView, TheEngagedCharacterIsDrawnLast)
{
    std::vector<uint16_t> order;
    // The hook takes the place of the routine that draws one character and notes whom it was
    // called for. On entry the return address is on top of the stack, with the page above it and
    // the character at sp + 4.
    stand_ins.before = [&order](TraceId id) {
        if (id == melee_id(0x929C)) {
            order.push_back(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4)));
            pc_pop();
            return 1;
        }
        return 0;
    };
    for (uint16_t i = 0; i < 7; ++i) {
        character(i, 0, 0, 0, 0);
    }
    put8(MELEE_ALERT_STATE + 5, MELEE_ALERT_GONE); // not shown
    put8(MELEE_ENGAGED_CHARACTER, 3);
    call(melee_draw_characters, {2});
    // The others keep their order, the gone character 5 is left out, and the engaged 3 moves from
    // its place to the end, so that it lies over the rest.
    EXPECT_EQ(order, (std::vector<uint16_t>{0, 1, 2, 4, 6, 3}));
    // Drawing sets the mark to 2, while a character that was skipped keeps 0.
    EXPECT_EQ(get8(MELEE_OUT_MARK + 3), 2);
    EXPECT_EQ(get8(MELEE_OUT_MARK + 5), 0);
    // The second pass has nobody gone and the hero engaged, which shows that even slot 0 can move
    // to the end.
    order.clear();
    put8(MELEE_ALERT_STATE + 5, 0);
    put8(MELEE_ENGAGED_CHARACTER, 0);
    call(melee_draw_characters, {2});
    EXPECT_EQ(order, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 0}));
    // The hook holds a reference to the local list, so it must go before the test returns.
    stand_ins.before = nullptr;
}

TEST_F(MeleeView, MissilesFlyByFacingOrShowAsPoints)
{
    // Room 0 present on floor 0: every waypoint's room.
    put8(MELEE_ROOM_RECORDS, 1);
    // The missile of character i lives in slot 7 + i, after the seven characters, so character 1
    // has slot 8. In phase 3 the figure follows the facing, here 7 for figure 356, and in phase 4
    // it is the point, figure 357.
    put8(MELEE_ACTION_PHASE + 1, 3);
    put8(MELEE_WAYPOINT_FACING + 1, 7);
    put16(MELEE_WAYPOINT_X + 2, 60);
    put16(MELEE_WAYPOINT_Y + 2, 70);
    put8(MELEE_ACTION_PHASE + 2, 4);
    put16(MELEE_WAYPOINT_X + 4, 80);
    put16(MELEE_WAYPOINT_Y + 4, 90);
    // Character 4 is in a phase without a missile in the air, so its slot 11 must end up with
    // figure 0.
    put8(MELEE_ACTION_PHASE + 4, 2);
    call(melee_draw_missiles, {2});
    EXPECT_EQ(get16(MELEE_FIGURE + 2 * 8), 356);
    EXPECT_EQ(get16(MELEE_PIXEL_X + 2 * 8), 60);
    EXPECT_EQ(get16(MELEE_FIGURE + 2 * 9), 357);
    EXPECT_EQ(slot_word(MELEE_RECT_WIDTH, 9), 2);
    EXPECT_EQ(slot_word(MELEE_RECT_HEIGHT, 9), 2);
    EXPECT_EQ(get16(MELEE_FIGURE + 2 * 11), 0) << "phase 2 draws nothing";
    EXPECT_EQ(graphics_of(7).size(), 2u);
    // Not present: nothing in any phase.
    graphics.clear();
    put8(MELEE_ROOM_RECORDS, 0);
    call(melee_draw_missiles, {2});
    EXPECT_TRUE(graphics.empty());
}

TEST_F(MeleeView, ABlinkingPointIsPlottedFourTimesItsLitPlotTurning)
{
    // With the alternative figures on, the point is plotted in colours instead of being drawn as
    // an image.
    put8(MELEE_ALT_FIGURES + 2, 1);
    // Five drawings go once round the four plots and start again: plots 0, 1, 2, 3 and then 0 are
    // lit.
    for (int drawing = 0; drawing < 5; ++drawing) {
        graphics.clear();
        call(melee_draw_missile, {2, 2, 357});
        std::vector<MeleeGfxCall> colours = graphics_of(37);
        ASSERT_EQ(colours.size(), 4u);
        for (int j = 0; j < 4; ++j) {
            // The colour is in the high byte of AX: 15 for the lit plot and 8 for the other three.
            EXPECT_EQ(colours[static_cast<size_t>(j)].ax >> 8, j == drawing % 4 ? 15 : 8)
                << drawing << "," << j;
        }
    }
    // The phase is kept per character between drawings. After five of them it stands at 5 modulo
    // 4, which is 1.
    EXPECT_EQ(get8(MELEE_BLINK_PHASE + 2), 1);
}

TEST_F(MeleeView, ATakenMissionObjectIsRestoredInEveryRedrawAndShownOnce)
{
    // Byte 0 is cleared to say that the object is no longer in the building, the reverse of the
    // fixture's setting. Byte 4 asks for its place to be shown, and the redraw clears it once that
    // is done.
    put8(MELEE_OBJECTS, 0);
    put8(MELEE_OBJECTS + 4, 1);
    put16(MELEE_RECT_X + 2 * 14, 30);
    put16(MELEE_RECT_Y + 2 * 14, 40);
    put16(MELEE_RECT_WIDTH + 2 * 14, 16);
    put16(MELEE_RECT_HEIGHT + 2 * 14, 16);
    call(melee_redraw_view, {});
    // The first copy restores the background on page 2 and the second shows it on page 0. The next
    // redraw makes only the restoring copy.
    EXPECT_EQ(copies(), (std::vector<std::vector<uint16_t>>{{30, 40, 16, 16}, {30, 40, 16, 16}}));
    EXPECT_EQ(get8(MELEE_OBJECTS + 4), 0);
    graphics.clear();
    call(melee_redraw_view, {});
    EXPECT_EQ(copies(), (std::vector<std::vector<uint16_t>>{{30, 40, 16, 16}}));
}

TEST_F(MeleeView, TheGoneTest)
{
    // Gone takes both the alert state and being active. Once the slot is inactive the answer is 0,
    // even though the alert state still says gone.
    character(3, 0, 0, 0, 0);
    put8(MELEE_ALERT_STATE + 3, MELEE_ALERT_GONE);
    call(melee_character_is_gone, {3});
    EXPECT_EQ(cpu.ax, 1);
    put8(MELEE_ACTIVE + 3, 0);
    call(melee_character_is_gone, {3});
    EXPECT_EQ(cpu.ax, 0);
}

// A character walking right: its old rectangle restored on page 2, drawn
// anew, the union shown on page 0; then, gone, erased twice and shown once.
TEST_F(MeleeView, TheRedrawRestoresDrawsAndShowsTheUnion)
{
    put16(MELEE_VIEW_TOP, 0);
    character(1, 0, 0, 0, 0);
    put16(MELEE_PIXEL_X + 2, 40);
    put16(MELEE_PIXEL_Y + 2, 50);
    // The first redraw only puts the character on the page and gives it an old rectangle. Its
    // calls are thrown away, since the case is about the second one.
    call(melee_redraw_view, {});
    EXPECT_EQ(get8(MELEE_OUT_MARK + 1), 2);
    graphics.clear();
    put16(MELEE_PIXEL_X + 2, 44);
    call(melee_redraw_view, {});
    // Restore (page 4 to 2), draw, then the union (page 2 to 0).
    std::vector<int> entries;
    for (const MeleeGfxCall& c : graphics) {
        entries.push_back(c.entry);
    }
    EXPECT_EQ(entries, (std::vector<int>{18, 7, 18}));
    // The union of the old and new places runs from 40 to 44 + 16 = 60, so 20 columns are shown in
    // one copy. Showing only the new place would leave the first 4 columns of the old figure on
    // the screen.
    EXPECT_EQ(copies(), (std::vector<std::vector<uint16_t>>{{40, 50, 16, 16}, {40, 50, 20, 16}}));
    // Gone: erased and shown, then made inactive, out_mark left at 1.
    put8(MELEE_ALERT_STATE + 1, MELEE_ALERT_GONE);
    graphics.clear();
    call(melee_redraw_view, {});
    EXPECT_TRUE(graphics_of(7).empty());
    EXPECT_EQ(copies().size(), 2u);
    // The slot is freed by the redraw that erases the figure and not earlier, because an inactive
    // character would no longer be erased.
    EXPECT_EQ(get8(MELEE_ACTIVE + 1), 0);
    EXPECT_EQ(get8(MELEE_OUT_MARK + 1), 1);
}

TEST_F(MeleeView, ThePauseBoxIsTakenAwayByTheNextRedrawOnly)
{
    // The box stands at a fixed place within the view, 90 rows below its top, so a view at 8 gives
    // the row 98 expected below.
    put16(MELEE_VIEW_TOP, 8);
    put8(MELEE_PAUSE_SHOWN, 1);
    call(melee_redraw_view, {});
    std::vector<MeleeGfxCall> c = graphics_of(18);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(get16(MELEE_COPY_SOURCE_WINDOW), 2);
    EXPECT_EQ((std::vector<uint16_t>{c[0].args[1], c[0].args[2], c[0].args[3], c[0].args[4]}),
              (std::vector<uint16_t>{128, 98, 64, 28}));
    // The flag is cleared by the redraw, which is why the second one finds nothing to copy.
    EXPECT_EQ(get8(MELEE_PAUSE_SHOWN), 0);
    graphics.clear();
    call(melee_redraw_view, {});
    EXPECT_TRUE(graphics.empty());
}

TEST_F(MeleeView, TheBandsOfAScroll)
{
    // The view shows rows 40 to 239. The band for the bottom starts at row 240, just below them,
    // and the one for the top at row 40, each 8 rows high and the full 320 wide.
    put16(MELEE_VIEW_TOP, 40);
    put8(MELEE_GRAPHICS_KIND, 1);
    call(melee_view_line_bottom, {});
    EXPECT_EQ(copies(), (std::vector<std::vector<uint16_t>>{{0, 240, 320, 8}}));
    graphics.clear();
    call(melee_view_line_top, {});
    EXPECT_EQ(copies(), (std::vector<std::vector<uint16_t>>{{0, 40, 320, 8}}));
    graphics.clear();
    // Kind 2 makes no band copy for the top line.
    put8(MELEE_GRAPHICS_KIND, 2);
    call(melee_view_line_top, {});
    EXPECT_TRUE(graphics.empty());
}

} // namespace
