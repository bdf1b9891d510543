// The choice list and the text entry field in direct mode: the pointer's
// travel, the keys and joystick moves it honours, what ends it for each
// caller, the hint after 45 seconds, edit mode, and the field's editing.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "drivers/gfx_driver.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/screens/realm_input.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_data.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/game/realm/screens/input_rig.h"
#include "tests/support/glyphs_builder.h"
#include "tests/support/realm_screens_kit.h"
#include "tests/support/reference_image.h"

namespace {

using namespace keys;

// Drives the choice list and the text field by queuing keys or holding the stick, calling the
// routine, and reading back its answer, the text buffer and the recorded driver calls. The
// fixtures write the rows, texts and tables that the routines read, so no scroll has to be drawn
// first. Time is the rig's tick count, which runs on from one call to the next, so later keys in a
// test are set relative to it. The last fixture lets the driver paint real pages and compares one
// moment with a stored picture.
constexpr uint16_t MAIN = RealmBuilder::MAIN_SCREEN_RECORD;
constexpr uint16_t BACKGROUND = RealmBuilder::BACKGROUND_SCREEN_RECORD;
constexpr uint16_t POINTER_X = 14934, POINTER_Y = 14936;

// The flags of one list call and its starting row. edit turns a choice into an open text field,
// sideways makes Left and Right move the pointer, and first is the index of the row it starts on.
struct Args {
    uint16_t hot_keys = 0, edit = 0, dialog = 0, sideways = 0, escape = 0, first = 0;
};
// Esc ends the list for all but MENU, though only STATUS sets escape; for SAVE and RESTORE the
// edit and dialog flags are enough. first is left out in all four and so is 0.
constexpr Args MENU{1, 0, 0, 0, 0}, STATUS{0, 0, 0, 1, 1}, SAVE{0, 1, 0, 0, 0}, RESTORE{0, 0, 1, 0, 0};

class RealmChoiceTest : public InputRig {
  protected:
    RealmChoiceTest()
    {
        realm_screens_register_links();
        put16(REALM_BACKGROUND_SCREEN, BACKGROUND);
        // Three rows, each a little to the right of the one above.
        for (uint16_t k = 0; k < 3; ++k) {
            // A row is x, y and the number answered when it is chosen: 20, 40, 10, then 25, 52,
            // 11, then 30, 64, 12. Numbers from 10 up keep an answer apart from a row index.
            uint16_t row = static_cast<uint16_t>(REALM_CHOICE_ROWS + 6 * k);
            put16(row, static_cast<uint16_t>(20 + 5 * k));
            put16(static_cast<uint16_t>(row + 2), static_cast<uint16_t>(40 + 12 * k));
            put16(static_cast<uint16_t>(row + 4), static_cast<uint16_t>(10 + k));
        }
        put_text(1659, "LIST HINT");
        put_text(1693, "MENU HINT");
        put_text(1721, "");
        put_text(1722, "J");
        put_text(1638, "");
        put_text(1639, "^");
        // The persons' table for the Status Scroll's rows.
        put16(23000, 0);
        put16(23002, 1);
        put16(23004, 2);
        put16(REALM_GAME_STAGE, 3);
    }
    uint16_t list(const Args& a, uint16_t count = 3)
    {
        // 30 and 200 are the list's x and width. The lit band lies 4 pixels in on each side, at x
        // 34 and 192 wide. 1 and 9 are the colours of a row unlit and lit, and 23000 is the
        // persons' table.
        return call_far(realm_choice_list, {count, 30, 200, a.hot_keys, 1, 9, a.first, 23000, a.edit,
                                            a.dialog, a.sideways, a.escape});
    }
    void key_at(uint32_t at, uint16_t key) { timed_keys.push_back({at, key}); }
    // The pointer's positions, one per step, from the saves behind it.
    std::vector<std::pair<uint16_t, uint16_t>> pointer_path() const
    {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        for (const GfxRegisters& r : entries(18)) {
            // Words 6 and 7 pick out the copies that go to 290, 180, where the screen behind the
            // pointer is kept. Words 1 and 2 are then the pointer's own place.
            if (r.words[0] == MAIN && r.words[6] == 290 && r.words[7] == 180) {
                out.emplace_back(r.words[1], r.words[2]);
            }
        }
        return out;
    }
    // The bands recoloured: y, from, to.
    std::vector<std::vector<uint16_t>> bands() const
    {
        std::vector<std::vector<uint16_t>> out;
        for (const GfxRegisters& r : entries(3)) {
            out.push_back({r.words[2], r.words[5], r.words[6]});
        }
        return out;
    }
    // The direction packs two signed bytes, y high and x low: 0x5000 is 80 down, 0xB000 is 80 up
    // and 0x0050 is 80 to the right.
    void joystick(uint16_t direction)
    {
        pc_write16(HAND_OVER_SEGMENT, hand_over::JOYSTICK_PRESENT, 1);
        stick = direction;
    }
    std::vector<std::string> hints() const
    {
        std::vector<std::string> out;
        for (const Drawn& d : drawn_texts()) {
            // This y picks out the hint, whose text stands one pixel below the top of its box at
            // 190.
            if (d.y == 191) {
                out.push_back(d.text);
            }
        }
        return out;
    }
};

TEST_F(RealmChoiceTest, PointerSlidesToTheNextRowAndTheListDoesNotWrap)
{
    // Up on the first row must do nothing. In a list that wrapped, Up would go to row 2 and Down
    // back to row 0, and the answer would be 10.
    soon(UP);
    soon(DOWN);
    soon(ENTER);
    EXPECT_EQ(list(MENU), 11);
    std::vector<std::pair<uint16_t, uint16_t>> path = pointer_path();
    // Saved at the start, then one step a tick: y by 1, x by 2, then 1.
    std::vector<std::pair<uint16_t, uint16_t>> expected = {{20, 40}, {20, 40}};
    for (uint16_t y = 41; y <= 52; ++y) {
        // x covers its 5 pixels as 2, 2 and 1, then stays at 25 while y goes on to the end of its
        // 12 steps.
        uint16_t x = y == 41 ? 22 : y == 42 ? 24 : 25;
        expected.emplace_back(x, y);
    }
    EXPECT_EQ(path, expected);
    // Row 0 lit at the start; the move takes it off and lights row 1.
    EXPECT_EQ(bands(), (std::vector<std::vector<uint16_t>>{{40, 1, 9}, {40, 9, 1}, {52, 1, 9}}));
    EXPECT_EQ(entries(3)[0].words[1], 34);
    EXPECT_EQ(entries(3)[0].words[3], 192);

    graphics.clear();
    soon(DOWN);
    soon(DOWN);
    soon(ENTER);
    // The pointer starts on row 2, so two Downs in a list that wrapped would end on row 1 and
    // answer 11.
    EXPECT_EQ(list(Args{1, 0, 0, 0, 0, 2}), 12) << "Down on the last row";
}

TEST_F(RealmChoiceTest, CursorKeyWhileThePointerTravelsIsDropped)
{
    key_at(18, DOWN);
    key_at(22, DOWN); // y has 8 of its 12 pixels to go
    key_at(60, ENTER);
    // Had the second Down been kept until the pointer arrived, the answer would be 12. The empty
    // queue shows that it was read and thrown away.
    EXPECT_EQ(list(MENU), 11);
    EXPECT_TRUE(timed_keys.empty());
    // Once y has arrived, while x still travels, a key is honoured.
    graphics.clear();
    // Row 1 moves to x 60, y 41, which is one step for y but 20 ticks for x at 2 pixels a tick.
    // The second Down comes 2 ticks after the first, when y is done and x is not.
    put16(static_cast<uint16_t>(REALM_CHOICE_ROWS + 6), 60);
    put16(static_cast<uint16_t>(REALM_CHOICE_ROWS + 8), 41);
    uint32_t t = tick;
    key_at(t + 18, DOWN);
    key_at(t + 20, DOWN);
    key_at(t + 80, ENTER);
    EXPECT_EQ(list(MENU), 12);
}

TEST_F(RealmChoiceTest, KeysThatEndTheListForEachCaller)
{
    struct Case {
        const char* what;
        Args args;
        std::vector<uint16_t> keys;
        // Either the word of the key that ended the list or the number of the chosen row. A
        // dropped key is followed by Enter, which must then choose row 0 as if nothing had been
        // pressed. In the save case the first Enter opens the field, k fills it and the second
        // Enter closes it.
        uint16_t answer;
    };
    const Case cases[] = {
        {"menu: F1", MENU, {F1}, F1},
        {"menu: Esc dropped", MENU, {ESC, ENTER}, 10},
        {"menu: Alt+S", MENU, {ALT_S}, ALT_S},
        {"menu: F3", MENU, {F3}, F3},
        {"menu: Alt+J", MENU, {ALT_J}, ALT_J},
        {"Status Scroll: F1", STATUS, {F1}, F1},
        {"Status Scroll: Esc", STATUS, {ESC}, ESC},
        {"Status Scroll: Alt+S dropped", STATUS, {ALT_S, ENTER}, 10},
        {"save: Esc", SAVE, {ESC}, ESC},
        {"save: F1 dropped", SAVE, {F1, ENTER, of('k'), ENTER}, 10},
        {"restore: Esc", RESTORE, {ESC}, ESC},
        {"restore: F1 dropped", RESTORE, {F1, ENTER}, 10},
        {"restore: Space chooses", RESTORE, {SPACE}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (uint16_t k : c.keys) {
            soon(k);
        }
        EXPECT_EQ(list(c.args), c.answer);
        EXPECT_TRUE(timed_keys.empty());
    }
}

TEST_F(RealmChoiceTest, SidewaysMovesWithLeftAndRight)
{
    // With sideways on, Right goes one row down the list and Left one row up.
    soon(RIGHT);
    soon(ENTER);
    EXPECT_EQ(list(STATUS), 11);
    soon(RIGHT);
    soon(ENTER);
    EXPECT_EQ(list(MENU), 10) << "Right is no move without sideways";
    soon(DOWN);
    soon(LEFT);
    soon(ENTER);
    EXPECT_EQ(list(STATUS), 10);
}

TEST_F(RealmChoiceTest, JoystickMovesOnlyFromRest)
{
    struct Case {
        const char* what;
        uint16_t direction;
        Args args;
        uint16_t answer;
    };
    const Case cases[] = {
        {"down: to the last row", 0x5000, MENU, 12},
        {"60 is still at rest", 0x3C00, MENU, 10},
        {"up from row 2", 0xB000, Args{1, 0, 0, 0, 0, 2}, 10},
        {"x without sideways", 0x0050, MENU, 10},
        {"x sideways", 0x0050, STATUS, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        graphics.clear();
        waits.clear();
        joystick(c.direction);
        // The stick is held for the whole call, so the pointer goes on until the first or last row
        // stops it. Enter is put late enough for both moves and the pause between them.
        key_at(tick + 200, ENTER);
        EXPECT_EQ(list(c.args), c.answer);
        // Each move waited a tick to check the stick, then took the band
        // off at once; the next one came only after the pause at rest.
        int moves = c.answer == 12 || (c.answer == 10 && c.args.first == 2) ? 2 : 0;
        EXPECT_EQ(std::count(waits.begin(), waits.end(), 1), moves);
    }
}

TEST_F(RealmChoiceTest, JoystickButtonChooses)
{
    joystick(0);
    button = {0, 0, 0, 0, 1};
    // No key is queued, so the button alone ends the list.
    EXPECT_EQ(list(MENU), 10);
    button = {0, 0, 0, 0, 1};
    // In a save the button opens the field instead of ending the list, and the Enter closes it
    // with its text unchanged.
    key_at(tick + 10, ENTER);
    EXPECT_EQ(list(SAVE), 10);
    EXPECT_EQ(text_at(REALM_TEXT_BUFFER), "J") << "the field opened with the text at 1722";
}

TEST_F(RealmChoiceTest, EditModeOpensTheFieldOnTheRow)
{
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        // The address of the text the field opens with. 0 leaves it unchecked, as where a typed
        // character opens the field.
        uint16_t initial, answer;
        std::string text;
    };
    const Case cases[] = {
        {"Space opens it with the text at 1721", {SPACE, of('Q'), ENTER}, 1721, 10, "Q"},
        {"a character opens it with itself", {DOWN, of('A'), of('b'), ENTER}, 0, 11, "Ab"},
        {"the tilde too", {of('~'), ENTER}, 0, 10, "~"},
        {"an empty text is Esc", {SPACE, ENTER}, 1721, ESC, ""},
        {"Esc in the field", {of('x'), ESC}, 0, ESC, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        routine_calls.clear();
        graphics.clear();
        for (uint16_t k : c.keys) {
            soon(k);
        }
        EXPECT_EQ(list(SAVE), c.answer);
        EXPECT_EQ(text_at(REALM_TEXT_BUFFER), c.text);
        auto edits = calls_of(ids::EDIT_TEXT);
        ASSERT_EQ(edits.size(), 1u);
        // Row 1 lies at y 52. Both Esc answers come from a field opened on row 0, so they share y
        // 40 with the answer 10.
        uint16_t y = c.answer == 11 ? 52 : 40;
        // These are the field's x and y, its limits of 30 characters and 252 pixels, and the
        // distance of the cursor mark below the line. The field is 252 wide although this list's
        // band is only 192.
        EXPECT_EQ(std::vector<uint16_t>(edits[0].words.begin() + 3, edits[0].words.begin() + 8),
                  (std::vector<uint16_t>{34, y, 30, 252, 10}));
        EXPECT_EQ(edits[0].words[0], MAIN);
        EXPECT_EQ(edits[0].words[1], MAIN);
        if (c.initial != 0) {
            EXPECT_EQ(edits[0].words[2], c.initial);
        }
        auto fills = calls_of(ids::FILL_RECT);
        ASSERT_FALSE(fills.empty());
        EXPECT_EQ(std::vector<uint16_t>(fills[0].words.begin(), fills[0].words.begin() + 6),
                  (std::vector<uint16_t>{MAIN, 34, y, 252, 14, 7}));
    }
}

TEST_F(RealmChoiceTest, HintAfterFortyFiveQuietSeconds)
{
    struct Case {
        const char* what;
        Args args;
        std::vector<std::string> hints;
    };
    const Case cases[] = {
        {"menu", MENU, {"MENU HINT"}},
        {"Status Scroll", STATUS, {"LIST HINT"}},
        {"editing", SAVE, {}},
        {"restoring", RESTORE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        graphics.clear();
        routine_calls.clear();
        uint32_t start = tick;
        // 120 seconds is more than twice 45, so a hint that came again would be counted twice. The
        // editing list is ended with Esc, because Enter would open the field instead.
        key_at(start + 120 * TICKS_PER_SECOND, c.args.edit == 1 ? ESC : ENTER);
        list(c.args);
        EXPECT_EQ(hints(), c.hints) << "once per call";
        auto fills = calls_of(ids::FILL_RECT);
        if (!c.hints.empty()) {
            ASSERT_EQ(fills.size(), 1u);
            // 9 characters of 6 pixels, centred.
            EXPECT_EQ(std::vector<uint16_t>(fills[0].words.begin(), fills[0].words.begin() + 6),
                      (std::vector<uint16_t>{MAIN, 128, 190, 64, 9, 15}));
        }
    }
    // A key puts the hint off for another 45 seconds.
    graphics.clear();
    uint32_t start = tick;
    // This key starts the count again and Enter comes 40 seconds after it, so neither quiet
    // stretch reaches 45. Without it the hint would be up long before the Enter at 80.
    key_at(start + 40 * TICKS_PER_SECOND, 0x1E61);
    key_at(start + 80 * TICKS_PER_SECOND, ENTER);
    list(MENU);
    EXPECT_TRUE(hints().empty());
}

TEST_F(RealmChoiceTest, PointedPersonsNamesOnTheStatusScroll)
{
    put16(REALM_GAME_STAGE, 3);
    // Row 1 leads to word 1 of the persons' table, which is person 1, whose province is 4. Entry 4
    // of the name table, two bytes an entry, then leads to Vale, and the text at 1723 is joined
    // on.
    put16(REALM_PROVINCE_NAME_TEXTS + 2 * 4, 21500);
    put_text(21500, "Vale");
    put_text(1723, " lands");
    put16(realm_person_field(1, REALM_PERSON_PROVINCE), 4);
    soon(DOWN);
    soon(ENTER);
    EXPECT_EQ(list(STATUS), 11);
    // The top line, in capitals, centred on x 64 to 319.
    std::vector<Drawn> texts = drawn_texts();
    ASSERT_FALSE(texts.empty());
    // The last text is the one for row 1, since the list looks up a person for the starting row as
    // well as for the row moved to.
    EXPECT_EQ(texts.back().text, "VALE LANDS");
    // Ten characters of 6 pixels take 60, so x is 98 + 64 = 162.
    EXPECT_EQ(texts.back().x, (256 - 60) / 2 + 64);
    EXPECT_EQ(texts.back().y, 20);
    EXPECT_EQ(calls(ids::POINTED_PERSON), 2);
    // Not for the menu.
    graphics.clear();
    soon(ENTER);
    list(MENU);
    EXPECT_TRUE(drawn_texts().empty());
}

// Calls the field's editor directly, with no list around it, so that each case can set its own
// limits on characters and width.
class RealmTextEntryTest : public InputRig {
  protected:
    RealmTextEntryTest()
    {
        realm_screens_register_links();
        put_text(1638, "");
        put_text(1639, "^");
    }
    // Returns the text the editor left behind. The keys are all due at the current tick and are
    // taken one after another in the order given. A key left over fails the check, so each call is
    // shown to end on its last key and no sooner.
    std::string edit(const std::string& initial, uint16_t max_chars, uint16_t max_width,
                     const std::vector<uint16_t>& typed)
    {
        put_text(24000, initial);
        for (uint16_t k : typed) {
            key_at(tick, k);
        }
        // The last word puts the cursor mark 9 below the line's y, at 105 + 9 = 114.
        call_far(realm_edit_text, {MAIN, MAIN, 24000, 154, 105, max_chars, max_width, 9});
        EXPECT_TRUE(timed_keys.empty());
        return text_at(REALM_NAME_ENTRY_TEXT);
    }
    void key_at(uint32_t at, uint16_t key) { timed_keys.push_back({at, key}); }
};

TEST_F(RealmTextEntryTest, EditsTheLine)
{
    struct Case {
        const char* what;
        std::string initial;
        uint16_t max_chars, max_width;
        std::vector<uint16_t> keys;
        std::string result;
    };
    // The high byte is the scan code and the low byte the character. Delete has a low byte of 0,
    // so only its scan code tells it apart, while the other two carry control codes below the
    // space.
    const uint16_t BACK = 0x0E08, DEL = 0x5300, CTRL_X = 0x2D18;
    // The cursor starts after the last character. In the first case Left puts it before B, C goes
    // in to make ACB, and D is refused because the limit of 3 is reached. In the width case AB
    // takes 12 of the 15 pixels and ABC would need 18.
    const Case cases[] = {
        {"insert before the cursor, count kept", "AB", 3, 200, {LEFT, of('C'), of('D'), ENTER}, "ACB"},
        {"Esc empties", "AB", 20, 200, {of('C'), ESC}, ""},
        {"an empty start", "", 20, 200, {ENTER}, ""},
        {"refused by width", "AB", 20, 15, {of('C'), ENTER}, "AB"},
        {"space is a character", "A", 20, 200, {of(' '), of('B'), ENTER}, "A B"},
        {"Backspace and Delete", "ABC", 20, 200, {LEFT, BACK, DEL, ENTER}, "A"},
        {"Backspace at the start", "AB", 20, 200, {LEFT, LEFT, LEFT, BACK, ENTER}, "AB"},
        {"Delete at the end", "AB", 20, 200, {DEL, RIGHT, ENTER}, "AB"},
        {"Ctrl+X empties the line", "AB", 20, 200, {RIGHT, CTRL_X, of('Z'), ENTER}, "Z"},
        {"keys without a character", "AB", 20, 200, {F1, 0x0F09, UP, ENTER}, "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        routine_calls.clear();
        EXPECT_EQ(edit(c.initial, c.max_chars, c.max_width, c.keys), c.result);
    }
}

TEST_F(RealmTextEntryTest, WidthRefusalInsertsAndTakesBack)
{
    EXPECT_EQ(edit("AB", 20, 15, {of('C'), ENTER}), "AB");
    // One insert and one delete show that the character goes into the line before the width is
    // tested, and comes out again when the line is too wide.
    EXPECT_EQ(calls(ids::INSERT_CHAR), 1);
    EXPECT_EQ(calls(ids::DELETE_CHAR), 1);
}

TEST_F(RealmTextEntryTest, ClearedAreaKeepsTheWidestAndTheCursorMarkFollows)
{
    graphics.clear();
    // The line is drawn four times: at the start, after each Backspace and after Left. Enter adds
    // no drawing.
    edit("ABC", 20, 200, {0x0E08, 0x0E08, LEFT, ENTER});
    std::vector<uint16_t> widths;
    for (const Call& c : calls_of(ids::FILL_RECT)) {
        widths.push_back(c.words[3]);
        EXPECT_EQ(c.words[4], 13);
    }
    // ABC is 18 pixels wide and 3 more are cleared, which makes 21. The width stays at 21 while
    // the text shrinks to A, since a narrower fill would leave the removed letters on the screen.
    EXPECT_EQ(widths, (std::vector<uint16_t>{21, 21, 21, 21}));
    std::vector<Drawn> marks;
    for (const Drawn& d : drawn_texts()) {
        if (d.text == "^") {
            marks.push_back(d);
        }
    }
    ASSERT_EQ(marks.size(), 4u);
    // The mark goes back 6 pixels with each of the three keys, from 172 to 154.
    EXPECT_EQ(marks[0].x, 154 + 18);
    EXPECT_EQ(marks[3].x, 154);
    EXPECT_EQ(marks[3].y, 114);
}

TEST_F(RealmTextEntryTest, BufferHoldsSeventyNineCharactersWhateverTheCaller)
{
    std::string long_text(100, 'a');
    // The caller's limit of 120 would let all 100 characters in, yet the line is cut to 79 and the
    // x finds no room. In the next call 78 characters leave room for one more, so x goes in and y
    // does not. The width of 30000 keeps the pixel limit out of both.
    EXPECT_EQ(edit(long_text, 120, 30000, {of('x'), ENTER}), std::string(79, 'a'));
    EXPECT_EQ(edit(std::string(78, 'b'), 200, 30000, {of('x'), of('y'), ENTER}), std::string(78, 'b') + "x");
}

} // namespace

namespace {

// The save dialog's list drawn by the resident graphics driver: three slot
// rows, the pointer on the second, its field open with "Ab" typed.
class RealmSaveListPicture : public InputRig {
  protected:
    static constexpr uint16_t PAGE1 = 0x6000, PAGE2 = 0x7000;

    RealmSaveListPicture()
    {
        realm_screens_register_links();
        pixeldrv_install(glyphs_font_set({glyphs_pattern_font(0x20, 0x7E, 1, 5, 7, 1, 1)}));
        entry_points.gfx_entry = gfx_entry;
        // Page 0 is the visible screen; the other two lie in ordinary memory. They need their
        // segments before anything is drawn or copied below.
        realm_gate(GFX_SET_PAGE_SEGMENT, 0x1000, {0, 0xA000});
        realm_gate(GFX_SET_PAGE_SEGMENT, 0x1000, {1, PAGE1});
        realm_gate(GFX_SET_PAGE_SEGMENT, 0x1000, {2, PAGE2});
        // The pointer's five frames: wedges of colours 40 to 44, drawn in
        // place of the driver's images.
        entry_points.gfx_entry = [](int entry) {
            // Only entry 28 is replaced. The other entries go on to the driver, so the rest of the
            // picture is its own work.
            if (entry != 28) {
                gfx_entry(entry);
                return;
            }
            // The far return address takes the top 4 bytes of the stack, so the caller's word i is
            // at sp + 4 + 2 * i.
            auto word = [](int i) { return pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4 + 2 * i)); };
            uint16_t x = word(1), y = word(2), colour = word(3);
            for (uint16_t dy = 0; dy < 7; ++dy) {
                // The rows shrink by 3 pixels, from 22 at the top to 4 in the seventh.
                for (uint16_t dx = 0; dx < 22 - 3 * dy; ++dx) {
                    // The word that would name an image is used as the colour, so the frame shown
                    // can be told from the picture.
                    pc_write8(0xA000, static_cast<uint16_t>(320 * (y + dy) + x + dx),
                              static_cast<uint8_t>(colour));
                }
            }
            // Takes the far return address off, as a far return would, and leaves the argument
            // words for the caller to drop.
            cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
        };
        for (uint16_t f = 0; f < 5; ++f) {
            put16(static_cast<uint16_t>(REALM_POINTER_IMAGES + 2 * f), static_cast<uint16_t>(40 + f));
        }
        for (uint32_t i = 0; i < 64000; ++i) {
            pc_write8(0xA000, static_cast<uint16_t>(i), 7);
        }
        put16(MAIN + realm_window::TEXT_COLOUR, 1);
        const char* slots[3] = {"First save", "Second save", "Third save"};
        for (uint16_t k = 0; k < 3; ++k) {
            uint16_t row = static_cast<uint16_t>(REALM_CHOICE_ROWS + 6 * k);
            put16(row, 8);
            put16(static_cast<uint16_t>(row + 2), static_cast<uint16_t>(60 + 14 * k));
            put16(static_cast<uint16_t>(row + 4), static_cast<uint16_t>(k));
            // One address serves all three names, because each is drawn before the next overwrites
            // it.
            put_text(24000, slots[k]);
            call_far(realm_draw_text, {MAIN, 34, static_cast<uint16_t>(60 + 14 * k), 24000});
        }
        // The background holds the clean screen.
        realm_gate(GFX_COPY_RECT, 0x1000, {MAIN, 0, 0, 320, 200, BACKGROUND, 0, 0});
        put_text(1721, "");
        put_text(1639, "_");
    }
};

TEST_F(RealmSaveListPicture, FieldOpenOnTheSecondSlot)
{
    soon(DOWN);
    soon(of('A'));
    soon(of('b'));
    soon(ENTER);
    std::vector<uint8_t> shown;
    // The page is taken at the moment Enter is read, with the field still open. After the call has
    // returned it would be too late.
    on_read = [&shown](uint16_t key) {
        if (key == ENTER) {
            shown = kit_page_ppm(0xA000);
        }
    };
    // Rows are numbered from 0 here, so the second slot answers 1. A list width of 260 makes the
    // band 252 wide, the same as the field.
    EXPECT_EQ(call_far(realm_choice_list, {3, 30, 260, 0, 1, 9, 0, 0, 1, 0, 0, 0}), 1);
    EXPECT_EQ(text_at(REALM_TEXT_BUFFER), "Ab");
    ASSERT_FALSE(shown.empty());
    expect_reference_image("tests/game/realm/screens/reference/save_list_edit.ppm", shown);
}

} // namespace
