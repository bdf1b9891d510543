// The battle's frame on the real resident driver: the field or the
// occupancy view, the listed figures, the cursor with its line and its
// blink, the opening's panel, the page shown; the text box and the panel's
// cells; the grid views; the outcome check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "tests/game/battle/presentation_rig.h"

namespace {

// Checks battle drawing through its effects: a test writes the game's words into emulated memory,
// calls one routine, then compares the recorded driver calls, the pixels on a page and the words
// left behind. PresentationRig supplies the memory and the recordings; the fixtures add a battle
// in phase 1 with a cursor at (120, 60), or helpers for the text box. Recordings accumulate across
// calls, so tests that draw repeatedly clear them before the call they measure. The grid view and
// outcome tests loop over tables of cases, resetting the state each case depends on.
class BattleFrameDrawing : public PresentationRig {
  protected:
    BattleFrameDrawing()
    {
        put16(BATTLE_PHASE, 1);
        put16(BATTLE_CURSOR_X, 120);
        put16(BATTLE_CURSOR_Y, 60);
        put16(BATTLE_CURSOR_IMAGE, 3);
    }
    void figures(int16_t count)
    {
        // Only the count follows the argument. The loop below fills one entry more than the list's
        // room, so a count that is too large would still find a drawable figure there and show up
        // as an extra image.
        put16(BATTLE_FIGURE_COUNT, static_cast<uint16_t>(count));
        for (uint16_t i = 0; i < BATTLE_FIGURE_LIST_ROOM + 1; ++i) {
            // Entries are 8 bytes: the image at +0, x at +4 and y at +6. Each entry gets its own
            // position, which lets a test tell the figures and their order apart.
            auto entry = static_cast<uint16_t>(BATTLE_FIGURE_LIST + 8 * i);
            put16(entry, image);
            put16(static_cast<uint16_t>(entry + 4), static_cast<uint16_t>(10 + i));
            put16(static_cast<uint16_t>(entry + 6), static_cast<uint16_t>(20 + i));
        }
    }
    void select(uint16_t state)
    {
        // Field positions are 16 to the pixel, so (1600, 800) is the screen point (100, 50) where
        // the line to the cursor must start.
        write_unit(2, {.state = state, .x = 1600, .y = 800});
        // The selection is held as the address of the unit's record, not its number: records are
        // 64 bytes, so unit 2 lies at +128.
        put16(BATTLE_SELECTED_UNIT, static_cast<uint16_t>(BATTLE_UNITS + 128));
    }
    void frame() { call(battle_draw_frame, {}); }
};

TEST_F(BattleFrameDrawing, AFrameLaysTheFieldTheFiguresTheCursorAndThePanelThenShowsThePage)
{
    figures(2);
    select(UNIT_MOVE);
    put16(BATTLE_CURSOR_COLOUR, 9);
    // Phase 0 is the opening, the phase in which the formation panel is drawn; the constructor's
    // phase 1 keeps the panel out of the other tests' frames.
    put16(BATTLE_PHASE, 0);
    put16(BATTLE_CHOSEN_FORMATION, 5);
    frame();
    std::vector<int> expected{14, 18, 7, 7, 7};
    // One call of entry 5 per character measured: "  Katana  " has ten with its two blanks on
    // either side.
    expected.insert(expected.end(), 10, 5);
    expected.insert(expected.end(), {11, 19, 27});
    // The whole sequence is compared, so an added, dropped or reordered driver call fails here.
    // The fixed indexes into graphics below rely on this order.
    EXPECT_EQ(gates, expected);
    EXPECT_EQ(graphics[0].args[0], 0);
    EXPECT_EQ(std::vector<uint16_t>(graphics[1].args.begin(), graphics[1].args.end()),
              (std::vector<uint16_t>{0x1668, 0, 0, 320, 200, 0x1644, 0, 0}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ((std::vector<uint16_t>{graphics[2 + i].args[0], graphics[2 + i].args[1],
                                         graphics[2 + i].args[2], graphics[2 + i].args[3]}),
                  (std::vector<uint16_t>{0x1656, static_cast<uint16_t>(10 + i), static_cast<uint16_t>(20 + i),
                                         image}));
    }
    EXPECT_EQ((std::vector<uint16_t>{graphics[4].args[0], graphics[4].args[1], graphics[4].args[2]}),
              (std::vector<uint16_t>{0x1644, 113, 53}))
        << "the cursor image 7 pixels up and left of the cursor";
    ASSERT_FALSE(blits.empty());
    EXPECT_EQ(blits[0], (BlitCall{true, 0x1644, 100, 50, 120, 60, 9}))
        << "the line from the unit to the cursor";
    EXPECT_EQ(lines().size(), 1u + 11u) << "the cursor's line and the panel's frame";
    EXPECT_EQ(graphics.back().args[0], 1) << "page 1 shown";
    EXPECT_EQ(get16(BATTLE_FIGURE_WINDOW), 1);
    EXPECT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "  Katana  ");
    EXPECT_EQ(page_pixel(1, 100, 50), 9) << "the line reached page 1";
}

TEST_F(BattleFrameDrawing, AFlippingDriverDrawsAndShowsPages0And1InTurn)
{
    PixelDriverTables tables;
    // With this word set the frames alternate between two pages; the test above, without it, shows
    // page 1.
    tables.driver_info[0] = 1;
    install_driver(tables);
    std::vector<uint16_t> shown, figure_pages;
    for (int i = 0; i < 4; ++i) {
        graphics.clear();
        frame();
        shown.push_back(graphics_of(27)[0].args[0]);
        // The figure window's first word is the page it draws on. It must match the page shown, or
        // the figures would land on the hidden one.
        figure_pages.push_back(get16(BATTLE_FIGURE_WINDOW));
    }
    EXPECT_EQ(shown, (std::vector<uint16_t>{0, 1, 0, 1}));
    EXPECT_EQ(figure_pages, shown);
}

TEST_F(BattleFrameDrawing, TheFigureCountBoundsTheDrawing)
{
    // A negative count draws nothing, and 151 is held to 150, the last entry the list has room
    // for.
    const std::pair<int16_t, size_t> cases[] = {{0, 0}, {-1, 0}, {3, 3}, {150, 150}, {151, 150}};
    for (const auto& [count, drawn] : cases) {
        graphics.clear();
        figures(count);
        frame();
        // Counting only the images sent to the figure window leaves out the cursor, which goes to
        // the drawing window.
        EXPECT_EQ(images_to(BATTLE_FIGURE_WINDOW).size(), drawn) << count;
    }
}

TEST_F(BattleFrameDrawing, TheBlinkingCursorShowsWhenTheCountTakenIsEven)
{
    select(UNIT_MOVE);
    put16(BATTLE_CURSOR_BLINK, 10);
    std::vector<int> shown;
    for (int i = 0; i < 13; ++i) {
        // Read before the frame, because drawing counts the word down.
        uint16_t held = get16(BATTLE_CURSOR_BLINK);
        graphics.clear();
        blits.clear();
        frame();
        if (!images_to(BATTLE_DRAWING_WINDOW).empty()) {
            // The line to the unit blinks together with the cursor image: both are drawn or
            // neither is.
            EXPECT_EQ(lines().size(), 1u);
            shown.push_back(held);
        } else {
            EXPECT_TRUE(lines().empty());
        }
    }
    // The 13 frames hold 10 down to 1, then 0 three times. The count stops at 0, which is even, so
    // the cursor then stays visible.
    EXPECT_EQ(shown, (std::vector<int>{10, 8, 6, 4, 2, 0, 0, 0}));
}

TEST_F(BattleFrameDrawing, AGoneUnitIsDeselectedWithoutItsLineAndTheCursorStillShows)
{
    select(UNIT_OFF_FIELD);
    frame();
    EXPECT_EQ(get16(BATTLE_SELECTED_UNIT), 0);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(images_to(BATTLE_DRAWING_WINDOW).size(), 1u);
    graphics.clear();
    frame();
    EXPECT_EQ(images_to(BATTLE_DRAWING_WINDOW).size(), 1u) << "without a selection";
}

TEST_F(BattleFrameDrawing, TheOccupancyViewTakesThePlaceOfTheField)
{
    put16(BATTLE_OCCUPANCY_VIEW, 1);
    // The grid is stored row by row, 84 cells to a row, one byte each; the byte is painted as the
    // colour.
    put8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + 84 * 12 + 10), 5);
    frame();
    EXPECT_TRUE(graphics_of(18).empty());
    ASSERT_EQ(graphics_of(6).size(), 1u);
    EXPECT_EQ(graphics_of(6)[0].args[0], 1);
    // A cell is a block of 4 by 4 pixels and the grid starts two cells outside the screen: (10 -
    // 2) * 4 = 32 and (12 - 2) * 4 = 40. Pixel 36 already belongs to the empty column 11.
    EXPECT_EQ(page_pixel(1, 33, 41), 5) << "cell (10, 12) is the block at (32, 40)";
    EXPECT_EQ(page_pixel(1, 36, 41), 0);
}

// ---- The text box and the panel -------------------------------------------------

class BattleTextBox : public PresentationRig {
  protected:
    // The order is left, right, top, bottom. The words hold pixels after battle_draw_text, but
    // grid cells after battle_draw_formation_panel.
    std::vector<int16_t> box()
    {
        return {
            static_cast<int16_t>(get16(BATTLE_PANEL_LEFT)), static_cast<int16_t>(get16(BATTLE_PANEL_RIGHT)),
            static_cast<int16_t>(get16(BATTLE_PANEL_TOP)), static_cast<int16_t>(get16(BATTLE_PANEL_BOTTOM))};
    }
    void draw(const std::string& text)
    {
        put_text(0x7000, text);
        call(battle_draw_text, {0x7000});
    }
};

TEST_F(BattleTextBox, TheTextIsCentredInItsFramedBox)
{
    draw("Katana");
    // Ten characters of 6 pixels make 60, centred on x = 160: 130 to 190. The text starts one
    // pixel right of the left edge and four below the top.
    EXPECT_EQ(box(), (std::vector<int16_t>{130, 190, 94, 105}));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ((std::vector<uint16_t>{texts[0].window, texts[0].x, texts[0].y}),
              (std::vector<uint16_t>{0x1644, 131, 98}));
    EXPECT_EQ(get16(0x1650), 14) << "text colour";
    EXPECT_EQ(get16(0x1652), 10) << "back colour";
    const int16_t l = 130, r = 190, t = 94, b = 105;
    // The order counts as well as the coordinates, since later strokes cover earlier ones where
    // they cross.
    const std::vector<BlitCall> frame{
        {true, 0x1644, l + 1, t, r - 1, t, 10},         {true, 0x1644, l + 1, b, r - 1, b, 10},
        {true, 0x1644, l, t + 1, r, t + 1, 10},         {true, 0x1644, l, t + 2, r, t + 2, 10},
        {true, 0x1644, l, t + 3, r, t + 3, 10},         {true, 0x1644, l, b - 2, r, b - 2, 10},
        {true, 0x1644, l, t + 1, l, b - 1, 10},         {true, 0x1644, l + 2, t + 1, r - 2, t + 1, 12},
        {true, 0x1644, l + 2, b - 1, r - 2, b - 1, 12}, {true, 0x1644, l + 1, t + 2, l + 1, b - 2, 12},
        {true, 0x1644, r - 1, t + 2, r - 1, b - 2, 12}};
    EXPECT_EQ(lines(), frame);
    const std::vector<BlitCall> corners{{false, 0x1644, l + 2, t + 2, 0, 0, 12},
                                        {false, 0x1644, l + 2, b - 2, 0, 0, 12},
                                        {false, 0x1644, r - 2, t + 2, 0, 0, 12},
                                        {false, 0x1644, r - 2, b - 2, 0, 0, 12},
                                        {false, 0x1644, r, b, 0, 0, 0}};
    EXPECT_EQ(pixels(), corners);
    EXPECT_EQ(page_pixel(1, 131, 94), 10) << "on the drawing page";
}

TEST_F(BattleTextBox, ADescenderMakesTheBoxOnePixelTallerAndLongTextsAreCut)
{
    draw("Engetsu");
    // Seven letters and four blanks are 66 pixels, 33 on either side of 160; the g moves the
    // bottom from 105 to 106.
    EXPECT_EQ(box(), (std::vector<int16_t>{127, 193, 94, 106}));
    draw("");
    EXPECT_EQ(box(), (std::vector<int16_t>{148, 172, 94, 105})) << "the four blanks";
    texts.clear();
    draw(std::string(100, 'A'));
    ASSERT_EQ(texts.size(), 1u);
    // The text is cut to 75 characters before the four blanks are added, so at most 79 are drawn.
    EXPECT_EQ(texts[0].text, "  " + std::string(75, 'A') + "  ");
}

TEST_F(BattleTextBox, TheOpeningsPanelMarksItsCellsAndTheBattleHasNone)
{
    put16(BATTLE_CHOSEN_FORMATION, 5);
    call(battle_draw_formation_panel, {});
    // The pixel box 130, 190, 94, 105 turned into cells by (pixel >> 2) + 2: 34, 49, 25, 28. Both
    // ends are included, giving 16 columns by 4 rows, the 64 cells counted below.
    EXPECT_EQ(box(), (std::vector<int16_t>{34, 49, 25, 28}));
    int marked = 0;
    for (int row = 0; row < 54; ++row) {
        for (int column = 0; column < 84; ++column) {
            if (occupancy(column, row) != 0) {
                ++marked;
                EXPECT_EQ(occupancy(column, row), 0x7F);
                EXPECT_TRUE(row >= 25 && row <= 28 && column >= 34 && column <= 49) << column << " " << row;
            }
        }
    }
    EXPECT_EQ(marked, 64);
    // Clearing one marked cell first makes a second marking visible: it would turn back to 0x7F.
    put8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + 84 * 25 + 34), 0);
    gates.clear();
    put16(BATTLE_PHASE, 1);
    call(battle_draw_formation_panel, {});
    EXPECT_TRUE(gates.empty());
    EXPECT_EQ(occupancy(34, 25), 0);
}

TEST_F(BattleTextBox, APanelWiderThanTheGridMarksOnlyTheGridsCells)
{
    // Entry 5 answers 6 for each of 79 characters: 474 pixels.
    put16(BATTLE_CHOSEN_FORMATION, 0);
    put_text(0x7000, std::string(75, 'W'));
    put16(BATTLE_FORMATION_NAMES, 0x7000);
    call(battle_draw_formation_panel, {});
    // The stored box is not clipped: its columns run from -18 to 101, while only 0 to 83 may be
    // marked.
    EXPECT_EQ(box(), (std::vector<int16_t>{(-77 >> 2) + 2, ((-77 + 474) >> 2) + 2, 25, 28}));
    EXPECT_EQ(occupancy(0, 25), 0x7F);
    EXPECT_EQ(occupancy(83, 28), 0x7F);
    // In the row-by-row grid, column 84 of row 28 would be cell (0, 29), and column -1 of row 25
    // would be cell (83, 24), so these two cells catch a missing clip.
    EXPECT_EQ(occupancy(0, 29), 0) << "nothing past the row's end";
    EXPECT_EQ(occupancy(83, 24), 0);
}

TEST_F(BattleTextBox, TheWidthIsTheSumOfTheCharactersHalvedWhenTheDriverAsks)
{
    put_text(0x7000, "Press any");
    call(battle_text_width, {BATTLE_DRAWING_WINDOW, 0x7000});
    // Nine characters of 6 pixels; the driver's word set below halves the 54 to 27.
    EXPECT_EQ(cpu.ax, 54);
    PixelDriverTables tables;
    tables.driver_info[4] = 1;
    install_driver(tables);
    call(battle_text_width, {BATTLE_DRAWING_WINDOW, 0x7000});
    EXPECT_EQ(cpu.ax, 27);
    EXPECT_TRUE(blits.empty()) << "nothing drawn";
}

// ---- Grid views --------------------------------------------------------------------

TEST_F(BattleFrameDrawing, TheGridViewPaintsTheChosenGridsPrintsTheSeedAndAnswersTheKey)
{
    // The seed is a double word, low half first, printed in decimal as one unsigned number.
    pc_write16(0x40, 0xFC, 0x5678);
    pc_write16(0x40, 0xFE, 0x1234);
    put8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + 84 * 12 + 10), 127);
    put8(static_cast<uint16_t>(BATTLE_TERRAIN_GRID + 84 * 12 + 10), 247);
    put8(static_cast<uint16_t>(BATTLE_TERRAIN_GRID + 84 * 12 + 11), 249);
    struct Case {
        uint16_t mask;
        uint8_t at_cell, at_next;
    } cases[] = {{0, 0, 0}, {1, 247, 249}, {2, 127, 0}, {3, 127, 249}};
    // Bit 0 of the mask chooses the terrain and bit 1 the occupancy. With both, a non-zero
    // occupancy covers the terrain: 127 hides 247, but the empty neighbour still shows 249.
    for (const Case& c : cases) {
        texts.clear();
        graphics.clear();
        keys = {0x1F73};
        call(battle_show_grids, {c.mask});
        // The answer is the low byte of the key word 0x1F73.
        EXPECT_EQ(cpu.ax & 0xFF, 0x73) << c.mask;
        EXPECT_EQ(page_pixel(1, 33, 41), c.at_cell) << c.mask;
        EXPECT_EQ(page_pixel(1, 37, 41), c.at_next) << c.mask;
        EXPECT_EQ(page_pixel(1, 200, 150), 0);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, std::to_string(0x12345678u));
        EXPECT_EQ(texts[0].font, 4) << "one font up";
        EXPECT_EQ(get16(BATTLE_DRAWING_WINDOW + 16), 3) << "and back";
        EXPECT_EQ(graphics_of(27)[0].args[0], 1);
    }
}

// ---- The outcome -------------------------------------------------------------------------

class BattleOutcome : public PresentationRig {};

TEST_F(BattleOutcome, TheBattleEndsWhenASideHasNoUnitLeft)
{
    struct Unit {
        uint16_t state, kind;
    };
    struct Case {
        std::vector<Unit> units;
        uint16_t player, enemy;
        // In the cases below a unit in state 0 no longer counts; kinds 0 and 1 belong to the
        // player, 8 and 9 to the enemy. An empty list leaves neither side a unit and so ends the
        // battle too.
        bool ends;
    } cases[] = {
        {{}, 0, 0, true},
        {{{5, 0}, {0, 8}, {7, 0}}, 1, 0, true},
        {{{0, 0}, {0, 8}}, 0, 0, true},
        {{{0, 1}, {3, 9}}, 0, 2, true},
        {{{5, 0}, {9, 8}}, 0, 0, false},
    };
    for (const Case& c : cases) {
        put16(BATTLE_END_FLAG, 0);
        // A marker value no case expects as a result, which shows that both words stay untouched
        // while the battle goes on.
        put16(BATTLE_PLAYER_REMAINS, 0x5555);
        put16(BATTLE_ENEMY_REMAINS, 0x5555);
        // Units are numbered from 1. Records of a longer earlier case stay in memory beyond this
        // count.
        put16(BATTLE_UNIT_COUNT, static_cast<uint16_t>(c.units.size()));
        for (uint16_t i = 0; i < c.units.size(); ++i) {
            write_unit(static_cast<uint16_t>(i + 1), {.state = c.units[i].state, .kind = c.units[i].kind});
        }
        call(battle_check_outcome, {});
        // The pass that finds the end only sets the flag and still answers 0; the answer 1 comes
        // from the following call, which sees the flag.
        EXPECT_EQ(cpu.ax, 0);
        EXPECT_EQ(get16(BATTLE_END_FLAG), c.ends ? 1 : 0);
        EXPECT_EQ(get16(BATTLE_PLAYER_REMAINS), c.ends ? c.player : 0x5555);
        EXPECT_EQ(get16(BATTLE_ENEMY_REMAINS), c.ends ? c.enemy : 0x5555);
        // Differs from every expected count, so a second call that wrote the result again would be
        // noticed.
        put16(BATTLE_PLAYER_REMAINS, 7);
        call(battle_check_outcome, {});
        EXPECT_EQ(cpu.ax, c.ends ? 1 : 0) << "the next pass ends the loop";
        EXPECT_EQ(get16(BATTLE_PLAYER_REMAINS), 7) << "and changes nothing";
    }
}

} // namespace
