// The new game's set-up screens through their routines: the line editor
// and the name that reaches the hand-over record, the map of regions and
// the choice of the home province, the difficulty and bonus menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "machine/pc/hooks.h"
#include "machine/programs/hand_over.h"
#include "tests/game/title/screen_rig.h"
#include "tests/support/data_archive.h"
#include "tests/support/title_kit.h"

namespace {

// Runs the new game's entry screens on scripted keys and checks what they leave behind: drawn
// texts, boxes and pictures, words in the title's data segment and fields of the hand-over record.
// The fixture puts in place texts the routines read and records trace ids in `ids`, which times()
// counts. A test lays out its data, fills `keys` where keys are needed, calls the routine and
// reads the results. Tests that draw the map or pick a region call map() first, for the archive
// and neighbour table it writes.
constexpr uint16_t ENTER = 0x1C0D, ESC = 0x011B, BACKSPACE = 0x0E08, CTRL_X = 0x2D18, LEFT = 0x4B00,
                   RIGHT = 0x4D00, DEL = 0x5300, UP = 0x4800, DOWN = 0x5000;

// The character sits in the low byte, so 'x' gives 0x1E78. The cast to uint8_t keeps a negative
// char from filling the high byte with sign bits.
uint16_t letter(char c)
{
    return static_cast<uint16_t>(0x1E00 | static_cast<uint8_t>(c));
}

std::vector<TimedKey> typed(const std::vector<uint16_t>& words)
{
    std::vector<TimedKey> out;
    for (uint16_t w : words) {
        out.push_back({w, 0});
    }
    return out;
}

// A file-level pointer, because the trace hook is a lambda without captures and has no other way
// to the running fixture's ids.
std::vector<TraceId>* entered = nullptr;

class TitleSetupScreens : public TitleScreenRig {
  protected:
    TitleSetupScreens()
    {
        entered = &ids;
        runtime_hooks.title_trace_hook = [](TraceId id) { entered->push_back(id); };
        put_text(TITLE_NAME_INITIAL_TEXT, "");
        put_text(TITLE_DEFAULT_NAME, "NAMELESS");
        put_text(TITLE_EMPTY_TEXT, "");
        put_text(TITLE_CURSOR_MARK, "-");
    }
    ~TitleSetupScreens() override
    {
        runtime_hooks.title_trace_hook = nullptr;
        entered = nullptr;
    }
    // The script must end with Enter or Esc: the editor returns on that key, and the check for
    // empty `keys` shows that it did not stop early. The arguments 20 and 62 are the limits on
    // characters and on width.
    std::string edit(const std::vector<uint16_t>& words)
    {
        std::vector<TimedKey> script = typed(words);
        keys.assign(script.begin(), script.end());
        call(title_line_edit, {MAIN_RECORD, SECOND_RECORD, TITLE_NAME_INITIAL_TEXT, 115, 76, 20, 62, 10});
        EXPECT_TRUE(keys.empty());
        return text_at(TITLE_LINE_EDIT_RESULT);
    }
    std::string name_in_hand_over()
    {
        std::string name;
        for (uint16_t at = hand_over::PLAYER_NAME; pc_read8(HAND_OVER_SEGMENT, at) != 0; ++at) {
            name.push_back(static_cast<char>(pc_read8(HAND_OVER_SEGMENT, at)));
        }
        return name;
    }
    int times(uint16_t offset) const
    {
        return static_cast<int>(std::count(ids.begin(), ids.end(), trace_id(0x1000, offset)));
    }

    // The map's names and the region item in MAP.DAT.
    void map(const std::vector<uint8_t>& spans = kit_region_spans())
    {
        put16(8196, 20);
        put_text(TITLE_REGION_MEMORY_NAME, "REGION MAP");
        put_text(TITLE_REGION_ARCHIVE_NAME, "MAP.DAT");
        put_text(TITLE_REGION_ITEM_NAME, "REGIONS");
        folder.write("MAP.DAT", DataArchiveWriter().item("REGIONS", kit_region_item(spans)).build());
        // The 48 regions form 6 rows of 8, and d runs clockwise from up: 2 is right, 4 down, 6
        // left. Region 1 gets 2 at its right, 9 below and 0 above, where 0 means no neighbour.
        // Rows of the table are indexed by region number, so the first 8 bytes are not written.
        for (uint16_t r = 1; r <= 48; ++r) {
            for (uint16_t d = 0; d < 8; ++d) {
                static const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1}, dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
                int col = (r - 1) % 8 + dx[d], row = (r - 1) / 8 + dy[d];
                bool inside = col >= 0 && col < 8 && row >= 0 && row < 6;
                put8(static_cast<uint16_t>(TITLE_REGION_NEIGHBOURS + 8 * r + d),
                     inside ? static_cast<uint8_t>(1 + 8 * row + col) : 0);
            }
        }
    }
    // Column bounds are words and take 2 * r, as columns on the 320-wide screen pass 255; the row
    // bounds below are bytes and take r itself.
    uint16_t left(uint16_t r) { return get16(static_cast<uint16_t>(TITLE_REGION_LEFT + 2 * r)); }
    uint16_t right(uint16_t r) { return get16(static_cast<uint16_t>(TITLE_REGION_RIGHT + 2 * r)); }
    uint8_t top(uint16_t r) { return get8(static_cast<uint16_t>(TITLE_REGION_TOP + r)); }
    uint8_t bottom(uint16_t r) { return get8(static_cast<uint16_t>(TITLE_REGION_BOTTOM + r)); }

    std::vector<TraceId> ids;
};

TEST_F(TitleSetupScreens, LineEditorKeys)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        std::string result;
    };
    // In the first case Left puts the cursor between A and b, and c goes in there. In the Del case
    // two Lefts stop before b, so Del takes b; in the Backspace case one Left stops after a, so
    // Backspace takes a. The refused keys have the low bytes 09h, 81h, 00h and 7Fh.
    const Case cases[] = {
        {"insert before the cursor", {0x1E41, 0x3062, LEFT, 0x2E63, ENTER}, "Acb"},
        {"nothing to remove or pass at the ends", {LEFT, BACKSPACE, letter('x'), RIGHT, DEL, ENTER}, "x"},
        {"Del in the middle", {letter('a'), letter('b'), letter('c'), LEFT, LEFT, DEL, ENTER}, "ac"},
        {"Backspace in the middle", {letter('a'), letter('b'), LEFT, BACKSPACE, ENTER}, "b"},
        {"Ctrl-X empties the field", {letter('a'), letter('b'), CTRL_X, letter('z'), ENTER}, "z"},
        {"keys outside the printable ones", {0x0F09, 0x1A81, 0x3B00, 0x0E7F, letter('k'), ENTER}, "k"},
        {"Esc", {letter('a'), ESC}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(edit(c.keys), c.result);
    }
}

TEST_F(TitleSetupScreens, LineEditorKeepsToTheWidthAndTheCount)
{
    // At 8 wide, seven letters take 56 of the 62 allowed and an eighth would make 64, so it is
    // refused. At 1 wide, 21 letters would fit, so there the count of 20 stops the last one.
    char_width = 8;
    std::vector<uint16_t> eight(8, letter('A'));
    eight.push_back(ENTER);
    EXPECT_EQ(edit(eight), "AAAAAAA");
    for (const DrawnText& t : texts()) {
        EXPECT_LT(t.text.size(), 8u) << "the eighth character was drawn";
    }
    char_width = 1;
    std::vector<uint16_t> many(21, letter('B'));
    many.push_back(ENTER);
    EXPECT_EQ(edit(many), std::string(20, 'B'));
}

TEST_F(TitleSetupScreens, LineEditorClearsTheWidestTextShown)
{
    char_width = 10;
    edit({letter('a'), letter('b'), letter('c'), BACKSPACE, BACKSPACE, ENTER});
    std::vector<uint16_t> widths;
    for (const DrawnBox& b : boxes) {
        widths.push_back(static_cast<uint16_t>(b.right - b.left + 1));
    }
    // Each box is 3 wider than its text: 3 when empty, then 13, 23 and 33 for one to three
    // letters. After the two Backspaces it stays at 33, because clearing only the shorter text
    // would leave removed letters on the screen.
    EXPECT_EQ(widths, (std::vector<uint16_t>{3, 13, 23, 33, 33, 33}));
    EXPECT_EQ(boxes.back().last_row - boxes.back().first_row + 1, 14);
}

TEST_F(TitleSetupScreens, TheNameThatReachesTheHandOverRecord)
{
    struct Case {
        const char* name;
        std::string default_name;
        std::vector<uint16_t> keys;
        std::string result;
    };
    const Case cases[] = {
        {"typed", "NAMELESS", {0x1E41, 0x3062, ENTER}, "Ab"},
        {"Esc takes the default name", "NAMELESS", {letter('q'), ESC}, "NAMELESS"},
        {"an empty field too", "NAMELESS", {letter('q'), BACKSPACE, ENTER}, "NAMELESS"},
        {"a default name cut to 29", std::string(40, 'D'), {ENTER}, std::string(29, 'D')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The filler makes two errors visible: a name without its zero runs on into 77h bytes, and
        // one that is too long overwrites ORIGIN_TEXT_A. The 40-letter default is cut to 29
        // letters plus the zero, 30 bytes.
        for (uint16_t at = hand_over::PLAYER_NAME; at < hand_over::PLAYER_NAME + 40; ++at) {
            pc_write8(HAND_OVER_SEGMENT, at, 0x77);
        }
        put_text(TITLE_DEFAULT_NAME, c.default_name);
        std::vector<TimedKey> script = typed(c.keys);
        keys.assign(script.begin(), script.end());
        call(title_name_screen, {});
        EXPECT_EQ(name_in_hand_over(), c.result);
        EXPECT_EQ(pc_read8(HAND_OVER_SEGMENT, hand_over::ORIGIN_TEXT_A), 0x77) << "the next field is kept";
    }
}

TEST_F(TitleSetupScreens, MapColoursAndBoundsOfTheRegions)
{
    map();
    call(title_draw_region_map, {});
    struct Case {
        uint16_t r;
        uint8_t colour;
    };
    // The regions chosen lie where the colour sequence jumps: 5 has 7 and 6 has 9, passing over 8;
    // 11 has 14 and 12 has 1, passing over 15 and 0. Region 14 is back at region 1's colour, a
    // cycle of 13.
    for (const Case& c :
         {Case{1, 3}, Case{5, 7}, Case{6, 9}, Case{11, 14}, Case{12, 1}, Case{13, 2}, Case{14, 3}}) {
        EXPECT_EQ(get8(static_cast<uint16_t>(TITLE_REGION_COLOURS + c.r)), c.colour) << "region " << c.r;
    }
    KitRegionRun run = kit_region_run(2);
    EXPECT_EQ(top(2), run.row);
    EXPECT_EQ(bottom(2), run.row + 1);
    EXPECT_EQ(left(2), run.column);
    // The right bound is one past the last column, while the bottom bound is the last row itself:
    // region 2 has two rows, so its bottom is its top plus 1.
    EXPECT_EQ(right(2), run.column + run.length);
    EXPECT_EQ(top(1), bottom(1));
    // Drawn again, the bounds stay as they were.
    call(title_draw_region_map, {});
    EXPECT_EQ(left(2), run.column);
    EXPECT_EQ(right(2), run.column + run.length);
    EXPECT_EQ(top(2), run.row);
    // The runs: one box a run, after the two clearing ones.
    int runs = 0;
    // A run is one row high, which tells its box from the clearing ones. The list still holds both
    // drawings, 72 runs each.
    for (const DrawnBox& b : boxes) {
        runs += b.first_row == b.last_row ? 1 : 0;
    }
    EXPECT_EQ(runs, 2 * 72);
}

TEST_F(TitleSetupScreens, RegionDataEndsAtItsLength)
{
    // Region 1 whole, region 2 a run and half of another with no end mark.
    std::vector<uint8_t> spans{100, 4, 0, 32, 0, 0xFF, 120, 10, 0, 20, 0, 121, 10};
    // Each run is a row byte, then column and length as words, low byte first: row 120, column 10,
    // length 20 gives bounds 10 and 30. FFh ends a region. The last run breaks off inside its
    // column.
    map(spans);
    call(title_draw_region_map, {});
    EXPECT_EQ(left(2), 10);
    EXPECT_EQ(right(2), 30);
    EXPECT_EQ(bottom(2), 120) << "the cut run is not taken";
    for (uint16_t r = 3; r <= 48; ++r) {
        ASSERT_GT(left(r), right(r)) << "region " << r << " is empty";
    }
    int runs = 0;
    for (const DrawnBox& b : boxes) {
        runs += b.first_row == b.last_row ? 1 : 0;
    }
    EXPECT_EQ(runs, 2);
    // Painting an empty region, or one the map does not have, draws nothing.
    forget_drawing();
    // Region 3 exists but has no runs in this data; 0, 49 and FFFFh lie outside the range 1 to 48.
    for (uint16_t r : {3, 0, 49, 0xFFFF}) {
        call(title_show_region, {r, 5, 1});
        if (r != 3) {
            call(title_region_panel, {r});
        }
    }
    EXPECT_TRUE(calls.empty());
}

TEST_F(TitleSetupScreens, ShowRegionCopiesItsBoundsOnce)
{
    map();
    call(title_draw_region_map, {});
    // Entry 4 of the highlight table: state 0 paints in the colour passed, 4, and state 1 in the
    // colour the table gives for it, 15.
    put16(TITLE_HIGHLIGHT_COLOURS + 2 * 4, 15);
    for (uint16_t state : {0, 1}) {
        SCOPED_TRACE(state);
        forget_drawing();
        call(title_show_region, {2, 4, state});
        auto copies = calls_of(GFX_COPY_RECT);
        ASSERT_EQ(copies.size(), 2u);
        KitRegionRun run = kit_region_run(2);
        // Screen to back, then back to screen: left, top, width, height.
        EXPECT_EQ((std::vector<uint16_t>(copies[0].args.begin() + 1, copies[0].args.begin() + 5)),
                  (std::vector<uint16_t>{run.column, run.row, run.length, 2}));
        EXPECT_EQ(copies[0].args[5], BACK_RECORD);
        EXPECT_EQ(copies[1].args[0], BACK_RECORD);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].colour, state == 0 ? 4 : 15);
    }
}

TEST_F(TitleSetupScreens, RegionPanelTextsColumnsAndPicture)
{
    put16(TITLE_REGION_NAME_TEXTS + 2 * 12, 3000);
    put16(TITLE_REGION_SECOND_TEXTS + 2 * 12, 3100);
    put_text(TITLE_REGION_NAME_TAIL, " LAND");
    put_text(TITLE_REGION_SECOND_HEAD, "HOUSE OF ");
    put_text(3100, "CLAN");
    put8(TITLE_REGION_VALUES_C + 12, 16);
    put8(TITLE_REGION_VALUES_B + 12, 0);
    put8(TITLE_REGION_VALUES_A + 12, 33);
    put8(TITLE_REGION_VALUES_D + 12, 1);
    put16(TITLE_BAR_IMAGE_0, 0x5300);
    put16(TITLE_BAR_IMAGE_1, 0x5301);
    put16(TITLE_BAR_IMAGE_2, 0x5302);
    put16(TITLE_BAR_IMAGE_3, 0x5303);
    put16(TITLE_IMAGE_SHEET_CELLS + 2 * 12, 0x5400);
    struct Case {
        std::string name, first;
    };
    // Texts are centred at 6 a character: NORTH LAND is 60 wide and starts at x 130. The 45-letter
    // name is cut to 39 characters, 234 wide from x 43, and its tail is lost with the cut.
    for (const Case& c : {Case{"NORTH", "NORTH LAND"}, Case{std::string(45, 'L'), std::string(39, 'L')}}) {
        SCOPED_TRACE(c.first);
        forget_drawing();
        put_text(3000, c.name);
        call(title_region_panel, {12});
        auto t = texts();
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].text, c.first);
        EXPECT_EQ(t[0].y, 20);
        EXPECT_EQ(t[0].x, (320 - 6 * c.first.size()) / 2);
        EXPECT_EQ(t[1].text, "HOUSE OF CLAN");
        EXPECT_EQ(t[1].y, 30);
        EXPECT_EQ(t[0].colour, 15);
        EXPECT_EQ(images(), (std::vector<std::vector<uint16_t>>{{10, 10, 0x5300},
                                                                {46, 10, 0x5301},
                                                                {46, 20, 0x5301},
                                                                {46, 30, 0x5301},
                                                                {68, 10, 0x5303},
                                                                {215, 10, 0x5400}}));
    }
}

TEST_F(TitleSetupScreens, ThePickerFollowsKeysNeighboursAndTheStick)
{
    struct Case {
        const char* name;
        std::vector<TimedKey> keys;
        // The stick's (x, y) for each input pass (18 ticks), then centred;
        // the button from the pass after them.
        std::vector<std::pair<int8_t, int8_t>> stick;
        uint16_t region;
    };
    // The diagonal case goes from region 1 to 10, 17, 10, 19 and back to 10. A deflection must
    // exceed 60 to count, so 61 moves and 60 does not.
    const Case cases[] = {
        {"Right to a neighbour", {{RIGHT, 1}, {ENTER, 20}}, {}, 2},
        {"Up has no neighbour", {{UP, 1}, {ENTER, 20}}, {}, 1},
        {"Down, Down, Space", {{DOWN, 1}, {DOWN, 20}, {0x3920, 40}}, {}, 17},
        {"the stick's diagonals", {}, {{61, 61}, {-61, 61}, {61, -61}, {61, 61}, {-61, -61}}, 10},
        {"a deflection of 60 is centred", {}, {{60, 60}, {60, -60}}, 1},
        {"a neighbour the map does not have is none", {{LEFT, 1}, {ENTER, 20}}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map();
        // Put in after map(), which writes the whole neighbour table anew; 49 is past the last
        // region and must count as none.
        put8(TITLE_REGION_NEIGHBOURS + 8 * 1 + 6, 49); // left of region 1
        ticks = 0;
        keys.assign(c.keys.begin(), c.keys.end());
        pc_write16(HAND_OVER_SEGMENT, hand_over::JOYSTICK_PRESENT, c.keys.empty() ? 1 : 0);
        const auto& moves = c.stick;
        stick = [&moves](int tick) -> uint16_t {
            // Ticks 1 to 18 fall in pass 0, 19 to 36 in pass 1. X goes in the low byte and y in
            // the high one, so (-61, 61) gives 0x3DC3.
            size_t pass = static_cast<size_t>((tick - 1) / 18);
            if (pass >= moves.size()) {
                return 0;
            }
            return static_cast<uint16_t>(static_cast<uint8_t>(moves[pass].first) |
                                         static_cast<uint8_t>(moves[pass].second) << 8);
        };
        // With no stick moves the button would read as down from tick 1, but those cases set
        // JOYSTICK_PRESENT to 0, and the picker must go on to use their keys.
        buttons = [&moves](uint16_t, int tick) -> uint16_t {
            return tick > 18 * static_cast<int>(moves.size()) ? 1 : 0;
        };
        call(title_pick_region, {});
        EXPECT_EQ(cpu.ax, c.region);
        EXPECT_TRUE(keys.empty());
    }
}

TEST_F(TitleSetupScreens, PickerTakesKeysEveryEighteenTicksAndRedrawsOnAltJ)
{
    map();
    // The keys fall due at ticks 1, 2 and 3, but one is taken per pass of 18 ticks: at 18, 36 and
    // 54.
    keys = {{TITLE_KEY_JOYSTICK, 1}, {RIGHT, 2}, {ENTER, 3}};
    call(title_pick_region, {});
    EXPECT_EQ(cpu.ax, 2);
    EXPECT_EQ(ticks, 3 * 18);
    EXPECT_EQ(times(0x1BFD), 2) << "the map drawn again after Alt+J";
    EXPECT_EQ(times(0x36A6), 0) << "no calibration without a joystick";
}

TEST_F(TitleSetupScreens, DifficultyRowsPicturesAndChoice)
{
    for (uint16_t i = 0; i < 4; ++i) {
        put16(static_cast<uint16_t>(TITLE_DIFFICULTY_FIRST_TEXTS + 2 * i), 3000);
        put16(static_cast<uint16_t>(TITLE_DIFFICULTY_SECOND_TEXTS + 2 * i), 3010);
        put16(static_cast<uint16_t>(TITLE_DIFFICULTY_IMAGES + 2 * i), static_cast<uint16_t>(0x5100 + i));
    }
    put_text(3000, "W"); // 6 wide: x 157, its marker at 133
    put_text(3010, "");
    put_text(TITLE_DIFFICULTY_HEADING, "H");
    keys = {{TITLE_KEY_JOYSTICK, 1}, {DOWN, 3}, {ENTER, 10}};
    pc_write16(HAND_OVER_SEGMENT, hand_over::DIFFICULTY, 9);
    call(title_difficulty_menu, {});
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::DIFFICULTY), 1);
    EXPECT_EQ(times(0x240C), 2) << "Alt+J drew the page anew";
    std::vector<uint16_t> rows;
    for (const DrawnText& t : texts()) {
        if (t.colour == 15 || t.colour == 11) {
            rows.push_back(t.y);
        }
    }
    // The page is drawn twice because of Alt+J, so just the first drawing's four pairs of lines
    // are compared.
    rows.resize(8);
    EXPECT_EQ(rows, (std::vector<uint16_t>{25, 35, 57, 67, 94, 104, 138, 148}));
    std::vector<std::vector<uint16_t>> pictures;
    for (const auto& image : images()) {
        if ((image[2] & 0xFF00) == 0x5100 && pictures.size() < 4) {
            pictures.push_back(image);
        }
    }
    EXPECT_EQ(pictures, (std::vector<std::vector<uint16_t>>{
                            {125, 45, 0x5103}, {110, 77, 0x5102}, {89, 118, 0x5101}, {69, 154, 0x5100}}));
    EXPECT_EQ(get16(TITLE_MENU_ITEM_TABLE + 6 * 3), 133);
    EXPECT_EQ(get16(TITLE_MENU_ITEM_TABLE + 6 * 3 + 2), 138);
}

TEST_F(TitleSetupScreens, BonusPicturesCentredOnTheirWidths)
{
    for (uint16_t i = 0; i < 4; ++i) {
        put16(static_cast<uint16_t>(TITLE_BONUS_TEXTS + 2 * i), 3000);
    }
    put_text(3000, "W");
    put16(TITLE_BAR_IMAGE_1, 0x5201);
    put16(TITLE_BAR_IMAGE_2, 0x5202);
    put16(TITLE_BAR_IMAGE_0, 0x5200);
    put16(TITLE_BAR_IMAGE_3, 0x5203);
    keys = {{DOWN, 1}, {DOWN, 30}, {ENTER, 60}};
    call(title_attribute_bonus_menu, {});
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::ATTRIBUTE_BONUS), 2);
    std::vector<uint16_t> first, second;
    for (const auto& image : images()) {
        if (image[2] == 0x5201) {
            first.push_back(image[0]);
            EXPECT_EQ(image[1], 67);
        } else if (image[2] == 0x5202) {
            second.push_back(image[0]);
            EXPECT_EQ(image[1], 92);
        }
    }
    // Each row is centred on 161: four pictures 23 apart from 115, with 4 * 23 / 2 = 46 to the
    // middle, and four 16 apart from 129, with 32. Just four of each are expected, so the Down
    // keys must not draw them again.
    EXPECT_EQ(first, (std::vector<uint16_t>{115, 138, 161, 184}));
    EXPECT_EQ(second, (std::vector<uint16_t>{129, 145, 161, 177}));
    EXPECT_EQ(get8(TITLE_BONUS_PALETTE_BYTE), 2);
}

} // namespace
