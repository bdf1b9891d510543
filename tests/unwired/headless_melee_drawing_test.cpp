// The melee form's drawing without a display: the copy count, the figures
// that are not drawn, the drawables' rectangles and the one-shot object
// states on a zeroed image, and every routine against the live one on
// scrambled data segments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "game/melee/melee.h"
#include "game/melee/melee_data.h"
#include "tests/unwired/headless_melee_leaf_rig.h"
#include "tests/unwired/headless_melee_room_scene.h"
#include "unwired/headless_melee_internal.h"

namespace {

using Reports = std::vector<uint16_t>;

// Counts how often an offset occurs in one batch of reports, as size_t so that it compares with
// unsigned counts without a sign warning. An offset that is absent gives 0, which the tests use to
// show that a branch was not taken.
size_t times(const Reports& r, uint16_t offset)
{
    return static_cast<size_t>(std::count(r.begin(), r.end(), offset));
}

// The constructor sets the image count to 453, so a picture number counts as cut when it is below
// 453. A test that wants a missing image lowers the count or gives a figure a picture at or past
// it.
class HeadlessMeleeDrawing : public HeadlessMeleeImage {
  protected:
    HeadlessMeleeDrawing()
    {
        lay_out_grid();
        put16(HM_IMAGE_COUNT, 453);
    }
    // Figure n shows image g, w by h pixels.
    void figure(int n, int g, int w = 20, int h = 24)
    {
        // The picture number is stored per figure, but the size is stored per picture. Two figures
        // given the same g therefore share one width and height, and the later call wins.
        put16(HM_FIGURE_PICTURE + 2 * n, static_cast<uint16_t>(g));
        put16(HM_IMAGE_WIDTH + 2 * g, static_cast<uint16_t>(w));
        put16(HM_IMAGE_HEIGHT + 2 * g, static_cast<uint16_t>(h));
    }
    // Character i shown in present room 0 of floor 0.
    void shown(int i)
    {
        // The character's room and floor are not written: they stay 0 from the zeroed image, which
        // is why marking room record 0 as present is enough. A test that moves the character must
        // also mark the new room's record.
        put8(HM_ACTIVE + i, 1);
        put8(HM_ALERT_STATE + i, 1);
        put8(HM_ROOM_RECORDS, 1);
        put16(HM_PIXEL_Y + 2 * i, 40);
    }
};

// Each case runs one routine and compares two independent traces of a copy: the counter in the
// image and the number of 0x902E reports. Both have to agree with the expected number, so a copy
// that is counted but not reported, or the reverse, fails.
TEST_F(HeadlessMeleeDrawing, EveryRectangleCopyIsCountedOnce)
{
    struct Case {
        const char* what;
        void (*run)();
        int copies;
    };
    const Case cases[] = {
        {"a copy", [] { headless_melee_copy_rect(4, 10, 20, 2); }, 1},
        {"a drawable's copy", [] { headless_melee_copy_character_rect(3, 4, 2); }, 1},
        {"the displayed page shown", [] { headless_melee_show_page(0); }, 1},
        {"another page cleared", [] { headless_melee_show_page(4); }, 0},
        {"a figure for the displayed page", [] { headless_melee_draw_figure(0, 5, 0); }, 1},
        {"a figure for page 2", [] { headless_melee_draw_figure(2, 5, 0); }, 0},
    };
    figure(5, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter is put back to 1000 for each case, so 1001 means one copy and 1000 none,
        // whatever the earlier cases did. The report list needs no such reset, because
        // take_reports empties it.
        put16(HM_COPY_COUNT, 1000);
        c.run();
        Reports r = take_reports();
        EXPECT_EQ(get16(HM_COPY_COUNT), 1000 + c.copies);
        EXPECT_EQ(times(r, 0x902E), static_cast<size_t>(c.copies));
    }
    // Read after the loop, these words hold what the cases left behind: page 2 as the source and
    // page 0, the displayed one, as the destination.
    EXPECT_EQ(get16(HM_COPY_SOURCE_WINDOW), 2);
    EXPECT_EQ(get16(HM_COPY_DEST_WINDOW), 0);
}

// The hero's copy moves the view: the uncovered band is one more copy.
TEST_F(HeadlessMeleeDrawing, TheViewFollowingTheHeroCountsItsBandCopy)
{
    put8(9002, 0xFF); // the view top's mask of graphics kind 0
    shown(0);
    put8(HM_OUT_MARK, 1);
    // The view top lies 100 lines above the hero's pixel row: 250 gives 150 here, and 110 gives 10
    // in the second half. Word 80, the view top, starts at 0 so that the redraw has a move to
    // make.
    put16(HM_PIXEL_Y, 250); // view top 150
    put16(80, 0);
    headless_melee_redraw_view();
    Reports r = take_reports();
    EXPECT_EQ(get16(80), 150);
    EXPECT_EQ(times(r, 0x9168), 1u);
    // The counter started at 0 in the zeroed image, so it must equal the rectangle copies plus the
    // one band copy. The band has its own report, 0x9168, and would be missed by counting 0x902E
    // alone.
    EXPECT_EQ(get16(HM_COPY_COUNT), times(r, 0x902E) + times(r, 0x9168));
    // Graphics kind 2 scrolls without a band copy.
    put8(76, 2);
    // The mask is one byte per graphics kind counted from 9002, so kind 2 reads 9004. It needs its
    // own 0xFF, since the one set above serves kind 0 only.
    put8(9004, 0xFF);
    put16(HM_PIXEL_Y, 110);
    put8(HM_OUT_MARK, 1);
    // The counter runs on from the first redraw, so the second is measured as a difference. With
    // no band copy in this kind, the rectangle copies alone have to explain it.
    uint16_t before = get16(HM_COPY_COUNT);
    headless_melee_redraw_view();
    r = take_reports();
    EXPECT_EQ(get16(80), 10);
    EXPECT_EQ(times(r, 0x9168), 0u);
    EXPECT_EQ(get16(HM_COPY_COUNT), before + times(r, 0x902E));
}

// Nothing is drawn above figure 452, nor for an image past the cut ones.
TEST_F(HeadlessMeleeDrawing, FiguresWithoutAnImageChangeNothing)
{
    // Figure 452 is the last number that can be drawn. Its picture 9 stays below the count of 40
    // set here, while figure 5 points past the count and figure 6 exactly at it, which tests that
    // the limit itself is excluded.
    figure(452, 9);
    figure(5, 453);
    figure(6, 40);
    put16(HM_IMAGE_COUNT, 40); // image 40 not cut
    const int figures[] = {0, 453, 5, 6, 0xFFFF};
    for (int n : figures) {
        SCOPED_TRACE(n);
        // The whole image is compared, not just the window words, so a refused figure may not
        // touch the copy counter or anything else in the segment.
        std::vector<uint8_t> before = image;
        headless_melee_draw_figure(2, n, 8);
        headless_melee_draw_figure(0, n, 8);
        EXPECT_TRUE(image == before);
        // One 0x8D3C per call and nothing more: the routine is entered and gives up before 0x8DDE,
        // the report that follows for the drawable figure 452 below.
        EXPECT_EQ(take_reports(), (Reports{0x8D3C, 0x8D3C}));
    }
    headless_melee_draw_figure(4, 452, 8);
    EXPECT_EQ(take_reports(), (Reports{0x8D3C, 0x8DDE}));
    // Page 4 is not displayed, so the window keeps the full range of rows, 0 to 399, instead of
    // being cut to the view.
    EXPECT_EQ(get16(HM_FIGURE_WINDOW), 4);
    EXPECT_EQ(get16(HM_FIGURE_WINDOW + 4), 0);
    EXPECT_EQ(get16(HM_FIGURE_WINDOW + 8), 399);
}

// The expected rectangle is the pixel place plus the figure's offsets, with the size taken from
// the picture. For figure 20 that is x = 100 - 3 = 97 and y = 50 + 5 = 55; the picture is 40 wide
// but the rectangle stops at 32, and the height of 12 is kept.
TEST_F(HeadlessMeleeDrawing, ADrawablesRectangleFollowsItsFigure)
{
    figure(20, 11, 40, 12);
    // Offsets are words, so figure 20 is at byte 40. The cast stores -3 as 0xFFFD, and the sum
    // only comes out as 97 if it wraps at 16 bits or reads the word as signed.
    put16(HM_FIGURE_DX + 40, static_cast<uint16_t>(-3));
    put16(HM_FIGURE_DY + 40, 5);
    struct Case {
        int figure;
        int x, width, y, height;
    };
    const Case cases[] = {
        {20, 97, 32, 55, 12}, // the width held to 32
        {357, 100, 2, 50, 2}, // a point
        {453, 100, 0, 50, 0}, // no image: empty at the pixel place
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.figure);
        put16(HM_FIGURE + 2 * 17, static_cast<uint16_t>(c.figure));
        put16(HM_PIXEL_X + 2 * 17, 100);
        put16(HM_PIXEL_Y + 2 * 17, 50);
        // A recognisable old value: the routine has to save the current y as the previous one
        // before it writes the new y. In the opposite order the last check of the loop would find
        // the new y instead of 77.
        put16(HM_RECT_Y + 2 * 17, 77);
        headless_melee_mark_character_rect(17);
        EXPECT_EQ(get16(HM_RECT_X + 2 * 17), c.x);
        EXPECT_EQ(get16(HM_RECT_WIDTH + 2 * 17), c.width);
        EXPECT_EQ(get16(HM_RECT_Y + 2 * 17), c.y);
        EXPECT_EQ(get16(HM_RECT_HEIGHT + 2 * 17), c.height);
        EXPECT_EQ(get16(HM_PREV_RECT_Y + 2 * 17), 77);
    }
    EXPECT_EQ(take_reports(), (Reports{0x8F64, 0x3A88, 0x8F64, 0x3A88, 0x8F64, 0x3A88}));
    // Held while the redraw pauses; no drawable past 25.
    put16(HM_REDRAW_PAUSE, 1);
    put16(HM_RECT_Y + 2 * 17, 77);
    headless_melee_mark_character_rect(17);
    EXPECT_EQ(get16(HM_RECT_Y + 2 * 17), 77);
    std::vector<uint8_t> before = image;
    headless_melee_mark_character_rect(26);
    EXPECT_TRUE(image == before);
    // The paused call still makes both reports, while drawable 26 makes only the first. As the
    // pause is still on, the unchanged image could not tell the two refusals apart; the absent
    // 0x3A88 shows that the number itself was refused.
    EXPECT_EQ(take_reports(), (Reports{0x8F64, 0x3A88, 0x8F64}));
}

TEST_F(HeadlessMeleeDrawing, AnObjectInStateOneIsCopiedOnceThenHoldsStateZero)
{
    put8(HM_OBJECTS, 1); // the mission's object (record 0) not taken
    // An object record is 8 bytes with its state in byte 4. Record 3 gets the one-shot state 1,
    // and record 5 gets state 2, which must survive the redraw and be drawn again.
    put8(HM_OBJECTS + 8 * 3 + 4, 1);
    put8(HM_OBJECTS + 8 * 5 + 4, 2);
    headless_melee_redraw_view();
    Reports first = take_reports();
    EXPECT_EQ(get8(HM_OBJECTS + 8 * 3 + 4), 0);
    EXPECT_EQ(get8(HM_OBJECTS + 8 * 5 + 4), 2);
    EXPECT_EQ(times(first, 0xBEFC), 1u);
    EXPECT_EQ(times(first, 0xA19E), 2u); // records 3 and 5 to the displayed page
    headless_melee_redraw_view();
    Reports second = take_reports();
    // Record 5 is drawn in both redraws, so the differences belong to record 3: 0xBEFC goes from
    // one to none and 0xA19E from two to one.
    EXPECT_EQ(times(second, 0xBEFC), 0u);
    EXPECT_EQ(times(second, 0xA19E), 1u);
}

// The engaged character (byte 13681) is drawn after the others, even the
// hero, here a hider whose test alone looks at the top floor's rooms.
TEST_F(HeadlessMeleeDrawing, TheEngagedCharacterIsDrawnLast)
{
    for (int i = 0; i < 7; ++i) {
        shown(i);
    }
    put8(HM_HIDER, 1);
    put8(HM_SHOWN, 1);
    struct Case {
        int engaged;
        size_t hero_place;
    };
    // With the hero engaged, six others are tested first, so his place is 6. With character 4
    // engaged he comes first, at place 0. Number 7 is past the last character, 6, so nobody is
    // held back and he is first again.
    for (const Case c : {Case{0, 6}, Case{4, 0}, Case{7, 0}}) {
        SCOPED_TRACE(c.engaged);
        put8(HM_ENGAGED, static_cast<uint8_t>(c.engaged));
        headless_melee_redraw_view();
        Reports r = take_reports();
        std::vector<size_t> hero;
        size_t tests = 0;
        for (size_t k = 0; k < r.size(); ++k) {
            // 0xA2F2 opens the test of one character. The reports carry no character number, so
            // the hero is recognised by 0x2696 three reports later, which comes from the hider's
            // test and he is the only hider. The number of tests already seen is his place in the
            // order.
            if (r[k] == 0xA2F2) {
                if (k + 3 < r.size() && r[k + 3] == 0x2696) {
                    hero.push_back(tests);
                }
                ++tests;
            }
        }
        // Seven tests and seven draws show that the engaged character is moved to the end, neither
        // dropped nor handled twice.
        EXPECT_EQ(tests, 7u);
        EXPECT_EQ(hero, (std::vector<size_t>{c.hero_place}));
        EXPECT_EQ(times(r, 0x929C), 7u);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(get8(HM_OUT_MARK + i), 2) << i;
        }
    }
}

// ---- Against the live routines --------------------------------------------------

// A form routine without an answer, for the comparer.
std::function<int()> no_answer(std::function<void()> run)
{
    // The comparer wants an int from the form's side, so a constant 0 stands for the answer. Calls
    // that use this pass false as the last argument, while calls with a real answer leave that
    // argument out.
    return [run] {
        run();
        return 0;
    };
}

class HeadlessMeleeDrawingLive : public HeadlessMeleeRoomScene {
  protected:
    // The room scene with the drawing's fields shaped so that both sides of
    // its tests meet.
    std::vector<uint8_t> drawing_scene(uint32_t seed)
    {
        // Everything not set below keeps its scrambled bytes. The draws are taken in sequence, so
        // adding, removing or reordering one changes the later fields, and with them the scene
        // that a seed stands for.
        std::vector<uint8_t> s = scrambled(seed);
        auto w16 = [&s](int offset, int v) {
            // Offsets are cut to 16 bits, so a write past the end of the segment wraps to its
            // start instead of leaving the vector. Words are stored low byte first.
            s[static_cast<uint16_t>(offset)] = static_cast<uint8_t>(v);
            s[static_cast<uint16_t>(offset + 1)] = static_cast<uint8_t>(v >> 8);
        };
        s[76] = static_cast<uint8_t>(below(4));
        w16(80, below(3) == 0 ? static_cast<int>(next()) : below(200));
        s[HM_BUILDING_KIND] = static_cast<uint8_t>(1 + below(3));
        s[HM_CURRENT_FLOOR] = static_cast<uint8_t>(below(3));
        // The count falls between 300 and 499 and the pictures between 0 and 479, so many scenes
        // hold figures whose picture is not cut. With a count of 300, for example, pictures 300 to
        // 479 have no image.
        w16(HM_IMAGE_COUNT, 300 + below(200));
        for (int n = 0; n < 453; ++n) {
            w16(HM_FIGURE_PICTURE + 2 * n, below(480));
        }
        w16(HM_REDRAW_PAUSE, below(5) == 0 ? 1 : 0);
        s[13362] = static_cast<uint8_t>(below(3) == 0);
        s[13659] = static_cast<uint8_t>(below(3) == 0);
        // Values 0 to 6 name a character; 7 and 8 leave nobody engaged.
        s[HM_ENGAGED] = static_cast<uint8_t>(below(9));
        s[13261] = static_cast<uint8_t>(below(4));
        w16(30204, below(4) == 0 ? static_cast<int>(next()) : below(12));
        for (int i = 0; i < 7; ++i) {
            s[HM_ACTIVE + i] = static_cast<uint8_t>(below(4) != 0);
            s[HM_ALERT_STATE + i] = static_cast<uint8_t>(below(4));
            s[HM_OUT_MARK + i] = static_cast<uint8_t>(below(3));
            s[39664 + i] = static_cast<uint8_t>(below(6));
            s[HM_HIDER + i] = static_cast<uint8_t>(below(3) == 0);
            s[HM_MODE + i] = static_cast<uint8_t>(below(6));
            s[HM_POSE + i] = static_cast<uint8_t>(below(6));
            s[HM_ROOM + i] = static_cast<uint8_t>(below(160));
            w16(HM_PIXEL_Y + 2 * i, below(400));
            w16(39830 + 2 * i, below(308));
            w16(39844 + 2 * i, below(392));
        }
        for (int r = 0; r < 9; ++r) {
            s[HM_OBJECTS + 8 * r] = static_cast<uint8_t>(below(2));
            s[HM_OBJECTS + 8 * r + 1] = static_cast<uint8_t>(below(3));
            w16(HM_OBJECTS + 8 * r + 2, below(7546));
            s[HM_OBJECTS + 8 * r + 4] = static_cast<uint8_t>(below(3));
        }
        s[13392] = static_cast<uint8_t>(below(28));
        int f = s[HM_CURRENT_FLOOR];
        for (int k = 0; k < 154; ++k) {
            // Records are 7 bytes and each floor takes 180 of them, though the grid has only 14 by
            // 11 = 154 rooms. On floor 2, room 153 is record 513, at byte 3591 of the table. Only
            // the current floor is shaped; the other floors keep scrambled records.
            uint8_t* rec = &s[static_cast<uint16_t>(HM_ROOM_RECORDS + 7 * (180 * f + k))];
            rec[0] = static_cast<uint8_t>(below(3) != 0);
            for (int side = 1; side <= 2; ++side) {
                rec[side] = static_cast<uint8_t>(below(4));
            }
            rec[3] = static_cast<uint8_t>(below(2) == 0 ? 0 : below(8));
            rec[5] = static_cast<uint8_t>(below(2) == 0 ? 0 : next());
        }
        return s;
    }
};

TEST_F(HeadlessMeleeDrawingLive, FiguresAndRectanglesAgreeWithTheLiveRoutines)
{
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> s = drawing_scene(seed);
        uint16_t page = static_cast<uint16_t>(below(5)), d = static_cast<uint16_t>(below(26));
        // One draw in eight reaches up to 599, so about 3 in 100 figures lie past 452 and take the
        // refusing path; the rest stay in the valid range.
        uint16_t n = static_cast<uint16_t>(below(8) == 0 ? below(600) : below(453));
        uint16_t y = static_cast<uint16_t>(below(400)), i = static_cast<uint16_t>(below(7));
        expect_same(s, melee_copy_rect, {page, 0, y, 30, 30, 0, 0, y},
                    no_answer([=] { headless_melee_copy_rect(page, y, 30, 0); }), false);
        expect_same(s, melee_copy_slot_rect, {d, 4, page},
                    no_answer([=] { headless_melee_copy_character_rect(d, 4, page); }), false);
        expect_same(
            s, melee_mark_character_rect, {d}, [=] { return headless_melee_mark_character_rect(d), 0; },
            false);
        // The live routine takes a word that the form leaves out, here the 0 between figure and y,
        // and the 3 in the room figure's list below. When arguments change, both lists must still
        // describe the same call.
        expect_same(s, melee_draw_figure, {page, n, 0, y},
                    no_answer([=] { headless_melee_draw_figure(page, n, y); }), false);
        uint16_t row = static_cast<uint16_t>(below(14));
        expect_same(s, melee_draw_room_figure, {page, row, 3, n},
                    no_answer([=] { headless_melee_draw_room_figure(page, row, n); }), false);
        expect_same(s, melee_draw_character, {page, i},
                    no_answer([=] { headless_melee_draw_character(page, i); }), false);
        expect_same(s, melee_draw_missile, {page, i, n},
                    no_answer([=] { headless_melee_draw_action_figure(page, i, n); }), false);
        expect_same(s, melee_character_shown, {i}, [=] { return headless_melee_character_shown(i); });
        expect_same(s, melee_view_top_for_y, {y}, [=] { return headless_melee_view_top_for_y(y); });
        expect_same(s, melee_clear_page, {page}, no_answer([=] { headless_melee_show_page(page); }), false);
        expect_same(
            s, melee_set_view_start, {}, [] { return headless_melee_set_view_start(), 0; }, false);
    }
}

TEST_F(HeadlessMeleeDrawingLive, RoomPicturesAgreeWithTheLiveRoutines)
{
    // The seed ranges of the live tests do not overlap (1 to 60, 100 to 159, 200 to 299, 300 to
    // 329), so each test compares scenes of its own.
    for (uint32_t seed = 100; seed < 160; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> s = drawing_scene(seed);
        uint16_t page = static_cast<uint16_t>(below(5)), r = static_cast<uint16_t>(room());
        // All eight directions are drawn, so the odd, diagonal ones are compared too, although
        // doors lie only on the even sides.
        uint16_t d = static_cast<uint16_t>(below(8));
        expect_same(s, melee_room_floor_picture, {r}, [=] { return headless_melee_room_floor_picture(r); });
        uint16_t x = static_cast<uint16_t>(below(320)), y = static_cast<uint16_t>(below(400));
        // Width and height can be 0, and x + w can reach 319 + 29 = 348, so empty and overhanging
        // areas are compared as well.
        uint16_t w = static_cast<uint16_t>(below(30)), h = static_cast<uint16_t>(below(30));
        expect_same(s, melee_draw_room_floor, {page, r, x, y, w, h},
                    no_answer([=] { headless_melee_draw_floor_picture(page, r, x, y, w, h); }), false);
        expect_same(s, melee_wall_picture, {r, d}, [=] { return headless_melee_wall_picture(r, d); });
        expect_same(s, melee_draw_room_side, {page, r, d},
                    no_answer([=] { headless_melee_draw_wall(page, r, d); }), false);
        expect_same(s, melee_draw_door, {page, r, d},
                    no_answer([=] { headless_melee_draw_passage(page, r, d); }), false);
        expect_same(s, melee_draw_room_mark, {page, r},
                    no_answer([=] { headless_melee_draw_room_mark(page, r); }), false);
        uint16_t row = static_cast<uint16_t>(below(14)), column = static_cast<uint16_t>(below(11));
        uint16_t kind = static_cast<uint16_t>(below(4)), base = static_cast<uint16_t>(400 + below(40));
        expect_same(s, melee_draw_hall_figure, {page, row, column, kind, base},
                    no_answer([=] { headless_melee_draw_edge_piece(page, row, column, kind, base); }), false);
        uint16_t j = static_cast<uint16_t>(below(12));
        expect_same(s, melee_draw_fallen, {page, j}, no_answer([=] { headless_melee_draw_item(page, j); }),
                    false);
        // The caller reports the live routine of the room's fallen.
        expect_same(s, melee_draw_fallen_near_room, {page, r}, no_answer([=] {
                        hm_report(0x96BC);
                        headless_melee_draw_room_items(page, r);
                    }),
                    false);
    }
}

TEST_F(HeadlessMeleeDrawingLive, TheViewsRedrawAgreesWithTheLiveRoutine)
{
    for (uint32_t seed = 200; seed < 300; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> s = drawing_scene(seed);
        expect_same(s, melee_redraw_view, {}, no_answer(headless_melee_redraw_view), false);
    }
}

// The fight's end is tested as each gone character leaves.
TEST_F(HeadlessMeleeDrawingLive, AGoneCharacterLeavesWithTheRedraw)
{
    for (uint32_t seed = 300; seed < 330; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> s = drawing_scene(seed);
        for (int i = 0; i < 7; ++i) {
            if (below(2) == 0) {
                // Alert state 4 is never drawn by drawing_scene, which stops at 3, so it has to be
                // set here. About half the characters get it; the others keep their random state,
                // which mixes leaving and staying characters in one redraw.
                s[HM_ACTIVE + i] = 1;
                s[HM_OUT_MARK + i] = 1;
                s[HM_ALERT_STATE + i] = 4;
            }
        }
        expect_same(s, melee_redraw_view, {}, no_answer(headless_melee_redraw_view), false);
    }
}

// A door's area on its side of the room (a leaf both forms keep a copy of):
// the floors behind it are drawn clipped to a strip 24 by 5 pixels along the
// top or the bottom side, 4 by 23 along the left or the right, at the room's
// corner (28 pixels a room) moved a room right or down for sides 2 and 4.
// Worked out here from the rule; the clip window's words after the second
// floor (page 4, not shown, so no clipping to the view) hold the strip.
class HeadlessMeleeDoorStrip : public HeadlessMeleeLeafLive {};

TEST_F(HeadlessMeleeDoorStrip, BothFormsWipeTheStripOfTheSideTheDoorIsOn)
{
    constexpr int CLIP_WINDOW = 13726, FLOOR_0_FIGURE = 375;
    // Room 0 is the first and 153 the last of the grid, at row 13, column 10. Rooms 12 and 60 lie
    // inside it, at row 1, column 1 and row 5, column 5.
    for (int room : {0, 12, 60, 153}) {
        for (int d = 0; d < 8; d += 2) {
            SCOPED_TRACE(testing::Message() << "room " << room << " side " << d);
            std::vector<uint8_t> start(HEADLESS_MELEE_IMAGE_BYTES, 0);
            headless_melee_put_grid_tables(start);
            start[HM_BUILDING_KIND] = 1;
            start[HM_IMAGE_COUNT] = 10;
            // The floor figure needs a picture below the image count, here 1 of 10, or drawing
            // would stop before the clip window is written.
            start[HM_FIGURE_PICTURE + 2 * FLOOR_0_FIGURE] = 1;
            const int x = 28 * (room % 11) + (d == 2 ? 28 : 0), y = 28 * (room / 11) + (d == 4 ? 28 : 0);
            const bool across = d == 2 || d == 6;
            // The order is page, x, y, width, height. Room 60 starts at 28 * 5 = 140 both ways, so
            // side 2 gives {4, 168, 140, 4, 23} and side 4 gives {4, 140, 168, 24, 5}.
            const std::vector<int> expected = {4, x, y, across ? 4 : 24, across ? 23 : 5};
            auto window = [](const std::vector<uint8_t>& image) {
                std::vector<int> w;
                for (int k = 0; k < 10; k += 2) {
                    w.push_back(image[CLIP_WINDOW + k] | image[CLIP_WINDOW + k + 1] << 8);
                }
                return w;
            };
            EXPECT_EQ(window(live(start, melee_draw_door,
                                  {4, static_cast<uint16_t>(room), static_cast<uint16_t>(d)})
                                 .image),
                      expected);
            EXPECT_EQ(window(form(start,
                                  [room, d] {
                                      headless_melee_draw_passage(4, room, d);
                                      return 0;
                                  })
                                 .image),
                      expected);
        }
    }
}

// A drawable's rectangle (a leaf both forms keep a copy of): the point
// figure 357 is 2 by 2 at the pixel place; any other figure is its picture's
// size, each side at most 32, moved by the figure's offsets; a redraw pause
// leaves every word alone. Worked out here from the rule.
class HeadlessMeleeSlotRect : public HeadlessMeleeLeafLive {};

TEST_F(HeadlessMeleeSlotRect, BothFormsSizeTheRectangleByTheFigure)
{
    constexpr int SLOT = 3, FIGURE = 100, PICTURE = 2;
    struct Case {
        int figure, width, height, dx, dy, pause;
        std::vector<int> rect; // x, width, y, height
    } cases[] = {
        {357, 40, 40, 5, 5, 0, {60, 2, 80, 2}},      {FIGURE, 20, 10, 3, -2, 0, {63, 20, 78, 10}},
        {FIGURE, 40, 32, 0, 0, 0, {60, 32, 80, 32}}, {FIGURE, 33, 31, 0, 0, 0, {60, 32, 80, 31}},
        {FIGURE, 20, 10, 3, 3, 1, {7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.figure << " " << c.width << "x" << c.height << " pause " << c.pause);
        std::vector<uint8_t> start(HEADLESS_MELEE_IMAGE_BYTES, 0);
        auto put16 = [&start](int o, int v) {
            start[static_cast<size_t>(o)] = static_cast<uint8_t>(v);
            start[static_cast<size_t>(o + 1)] = static_cast<uint8_t>(v >> 8);
        };
        put16(HM_REDRAW_PAUSE, c.pause);
        put16(HM_IMAGE_COUNT, 10);
        put16(HM_FIGURE + 2 * SLOT, c.figure);
        put16(HM_PIXEL_X + 2 * SLOT, 60);
        put16(HM_PIXEL_Y + 2 * SLOT, 80);
        put16(HM_FIGURE_PICTURE + 2 * FIGURE, PICTURE);
        put16(HM_FIGURE_DX + 2 * FIGURE, c.dx);
        put16(HM_FIGURE_DY + 2 * FIGURE, c.dy);
        put16(HM_IMAGE_WIDTH + 2 * PICTURE, c.width);
        put16(HM_IMAGE_HEIGHT + 2 * PICTURE, c.height);
        const int rect[4] = {HM_RECT_X, HM_RECT_WIDTH, HM_RECT_Y, HM_RECT_HEIGHT};
        for (int k = 0; k < 4; ++k) {
            // The four words start as 7, 8, 9 and 10, so one that is never written is noticed. The
            // paused case expects exactly these values back.
            put16(rect[k] + 2 * SLOT, 7 + k);
        }
        auto words = [&rect](const std::vector<uint8_t>& image) {
            std::vector<int> w;
            for (int o : rect) {
                w.push_back(image[static_cast<size_t>(o + 2 * SLOT)] |
                            image[static_cast<size_t>(o + 2 * SLOT + 1)] << 8);
            }
            return w;
        };
        // Each side is held against the worked-out rectangle instead of against the other side, so
        // an error that both copies share still fails.
        EXPECT_EQ(words(live(start, melee_mark_character_rect, {SLOT}).image), c.rect);
        EXPECT_EQ(words(form(start,
                             [] {
                                 headless_melee_mark_character_rect(SLOT);
                                 return 0;
                             })
                            .image),
                  c.rect);
    }
}

} // namespace
