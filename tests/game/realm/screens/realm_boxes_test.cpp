// The message boxes, the menu and the fight-result report in direct mode:
// the words they set and the draws they make, when they draw their scroll
// again, the menu's answer and its hot keys. The scroll is a recorder that
// lays out one row per option word given, unless a case draws the real one.
#include <gtest/gtest.h>

#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/screens/realm_input.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_data.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/game/realm/screens/input_rig.h"
#include "tests/support/realm_screens_kit.h"

namespace {

using namespace keys;

// Runs the box, menu and fight-report routines as far calls, then checks the words they leave in
// memory and the calls the rig has recorded. Drawing goes through a link to recording_scroll,
// which notes its arguments and fills the choice rows that the menu's list then reads. Keys are
// queued beforehand, because a waiting box returns only once it is answered. The vectors at file
// level are shared by the link functions and the tests, so the fixture empties them for every
// test, and loops over cases empty what they count before the next call.
constexpr uint16_t STYLES = 0x3000;
constexpr uint16_t MENU_CHOICE_WORDS = 28402;

// One draw of the scroll. All nine option words are kept, zeros included, so a test can compare
// positions and not just which options were set.
struct Drawn {
    uint16_t style;
    std::vector<uint16_t> options;
};
std::vector<Drawn> drawn;
// What the recorder stores as the scroll's sound result. A box hands it on to the key reader,
// except that 1 makes the box answer Enter without waiting.
uint16_t sound_result = 0;
std::vector<uint16_t> save_modes;
std::vector<uint16_t> restored_options;

// Rows are packed together, while the option's position goes into the third word, which leads from
// a row back to an option number. With options 0, 1, 0, 1 the first row holds 20, 70, 1, the
// second 20, 80, 3, and the count is 2. The y uses n after its increment, so the first row lies at
// 70 and not 60.
void recording_scroll()
{
    realm_enter(ids::DRAW_SCROLL);
    RealmFrame f;
    Drawn d{f.arg(0), {}};
    uint16_t n = 0;
    for (int i = 0; i < 9; ++i) {
        d.options.push_back(f.arg(1 + i));
        if (f.arg(1 + i) != 0) {
            uint16_t row = static_cast<uint16_t>(REALM_CHOICE_ROWS + 6 * n++);
            realm_set_ds16(row, 20);
            realm_set_ds16(static_cast<uint16_t>(row + 2), static_cast<uint16_t>(60 + 10 * n));
            realm_set_ds16(static_cast<uint16_t>(row + 4), static_cast<uint16_t>(i));
        }
    }
    realm_set_ds16(REALM_CHOICE_ROW_COUNT, n);
    realm_set_ds16(REALM_SCROLL_SOUND_RESULT, sound_result);
    drawn.push_back(d);
    f.leave();
    realm_return();
}

// A restore writes the saved nine words where the menu's words are.
void fake_save_restore()
{
    realm_enter(ids::SAVE_RESTORE);
    RealmFrame f;
    save_modes.push_back(f.arg(0));
    // Only mode 1, the one Alt+R passes, rewrites the words, and just when a test has set some.
    // Otherwise the menu's options stay as they were.
    if (f.arg(0) == 1 && !restored_options.empty()) {
        // The address is read at run time, since the words are the menu call's own stack arguments
        // and have no fixed place.
        uint16_t at = realm_ds16(MENU_CHOICE_WORDS);
        for (size_t i = 0; i < restored_options.size(); ++i) {
            realm_set_ds16(static_cast<uint16_t>(at + 2 * i), restored_options[i]);
        }
    }
    cpu.ax = 0;
    f.leave();
    realm_return();
}

class RealmBoxesTest : public InputRig {
  protected:
    RealmBoxesTest()
    {
        drawn.clear();
        save_modes.clear();
        restored_options.clear();
        sound_result = 0;
        realm_screens_register_links();
        // These two are set after the registration, so that it cannot put its own links back over
        // them.
        realm_links.draw_message_scroll = recording_scroll;
        realm_links.realm_save_restore = fake_save_restore;
        ScrollStyle menu;
        menu.x = 44;
        menu.width = 210;
        // The halves reach the choice list as two separate colour words, the low one, 0x0C, first
        // and then 0x09.
        menu.colours = 0x9C;
        menu.sound = 3;
        style(12, menu);
        put_text(1756, "New game?");
        put_text(1806, "Enter: yes");
    }
    // Style n takes 64 bytes at offset 64 * n and a table entry of 4 bytes, offset first and
    // segment second. Style 12 therefore lies at 0x3000:0x0300, with its entry 48 bytes into the
    // table.
    void style(uint16_t n, const ScrollStyle& s)
    {
        std::vector<uint8_t> b = s.bytes();
        for (size_t i = 0; i < b.size(); ++i) {
            pc_write8(STYLES, static_cast<uint16_t>(64 * n + i), b[i]);
        }
        put16(static_cast<uint16_t>(REALM_SCROLL_STYLE_TABLE + 4 * n), static_cast<uint16_t>(64 * n));
        put16(static_cast<uint16_t>(REALM_SCROLL_STYLE_TABLE + 4 * n + 2), STYLES);
    }
    uint16_t menu(std::vector<uint16_t> options)
    {
        // Padding with zeros lets a test name just the leading options, since a zero word gives no
        // row.
        options.resize(9, 0);
        return call_far(realm_menu_choice, {12, 3, 5, options[0], options[1], options[2], options[3],
                                            options[4], options[5], options[6], options[7], options[8]});
    }
    // The first word of each random draw, in call order, which shows both how many draws a box
    // made and the range of each.
    std::vector<uint16_t> random_ns() const
    {
        std::vector<uint16_t> out;
        for (const Call& c : calls_of(ids::RANDOM)) {
            out.push_back(c.words[0]);
        }
        return out;
    }
};

TEST_F(RealmBoxesTest, WordsAndDrawsOfTheWaitingBoxes)
{
    struct Case {
        const char* what;
        void (*box)();
        bool options;
        uint16_t override_word, hot_keys;
    };
    const Case cases[] = {
        {"wait", realm_message_wait, false, 0, 1},
        {"no hot keys", realm_message_wait_no_hotkeys, false, 0, 0},
        {"number", realm_message_box_number, false, 0xFFF9, 1},
        {"options", realm_message_wait_options, true, 0xFFF9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drawn.clear();
        routine_calls.clear();
        random32 = {0x4000'0000, 0x2000'0000};
        // Not 1, which would end the call before a key was read. The 7 must come out again as the
        // second word of the key reader's call.
        sound_result = 7;
        soon(ENTER);
        // 0xFFF9 is -7 as a signed word. The parameter becomes 7, while the sound override keeps
        // the negative word in the number and options boxes and is 0 in the other two. All four
        // boxes get the same thirteen words, so the three without options must draw nine zeros in
        // spite of them.
        EXPECT_EQ(call_far(c.box, {12, 0xFFF9, 4, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9}), ENTER);
        EXPECT_EQ(get16(REALM_MESSAGE_PARAM1), 7);
        EXPECT_EQ(get16(REALM_SCROLL_SOUND_OVERRIDE), c.override_word);
        EXPECT_EQ(get16(REALM_MESSAGE_PARAM2), 4);
        EXPECT_EQ(get16(REALM_MESSAGE_PARAM3), 9);
        EXPECT_EQ(random_ns(), (std::vector<uint16_t>{27, 103}));
        EXPECT_GE(get16(REALM_MESSAGE_RANDOM_TEXT), 1);
        EXPECT_LE(get16(REALM_MESSAGE_RANDOM_TEXT), 27);
        EXPECT_GE(get16(REALM_MESSAGE_RANDOM_NAME), 1);
        EXPECT_LE(get16(REALM_MESSAGE_RANDOM_NAME), 103);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].style, 12);
        EXPECT_EQ(drawn[0].options, c.options ? (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9})
                                              : std::vector<uint16_t>(9, 0));
        auto reads = calls_of(ids::READ_KEY);
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0].words[0], c.hot_keys);
        EXPECT_EQ(reads[0].words[1], 7);
        EXPECT_EQ(reads[0].words[2], 0);
    }
}

TEST_F(RealmBoxesTest, BoxesDrawAgainOnlyAfterTheKeysThatCoverThem)
{
    struct Case {
        std::vector<uint16_t> keys;
        // Counts the first draw too: in the last case F1 and F2 add one each and Alt+V none, which
        // makes 3. The Enter after F1, F2 or F3 is used up by what that key opened.
        size_t draws;
    };
    // F1, F2, Alt+S and Alt+Z redraw; F3, Alt+V, Alt+J, Alt+R, Alt+F5 and a
    // declined Alt+N leave the screen as the key left it.
    const Case cases[] = {
        {{F1, ENTER}, 2}, {{F2, ENTER}, 2},    {{ALT_S}, 2}, {{ALT_Z}, 2},
        {{F3, ENTER}, 1}, {{ALT_V}, 1},        {{ALT_J}, 1}, {{ALT_R}, 1},
        {{ALT_F5}, 1},    {{ALT_N, SPACE}, 1}, {{ESC}, 1},   {{F1, ENTER, ALT_V, F2, ENTER}, 3},
    };
    pc_write16(HAND_OVER_SEGMENT, hand_over::DISPLAY_KIND, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.keys[0]);
        drawn.clear();
        for (uint16_t k : c.keys) {
            soon(k);
        }
        soon(ENTER);
        EXPECT_EQ(call_far(realm_message_wait, {12, 1, 0, 0}), ENTER);
        EXPECT_EQ(drawn.size(), c.draws);
        // A key left over would mean that the box closed early, on the Enter meant for the screen
        // a hot key had opened.
        EXPECT_TRUE(timed_keys.empty());
    }
    // A redraw keeps the call's random words: two draws in all.
    routine_calls.clear();
    soon(F1);
    soon(ENTER);
    soon(ENTER);
    call_far(realm_message_wait, {12, 1, 0, 0});
    EXPECT_EQ(random_ns().size(), 2u);
}

TEST_F(RealmBoxesTest, ScrollSoundAnsweringOneMeansNoWait)
{
    sound_result = 1;
    // No key is queued, so the Enter comes from the box itself.
    EXPECT_EQ(call_far(realm_message_wait, {12, 1, 0, 0}), ENTER);
    EXPECT_EQ(tick, 1u) << "one look at the keyboard by the flush, no wait";
}

TEST_F(RealmBoxesTest, NegativeSecondWordChoosesTheSoundOnlyInTheOptionsBox)
{
    // The real scroll is needed here, since the recorder plays no sound.
    realm_links.draw_message_scroll = draw_message_scroll;
    using Box = void (*)();
    for (auto [box, sound] : {std::pair<Box, uint16_t>{realm_message_wait_options, 5},
                              std::pair<Box, uint16_t>{realm_message_wait, 3}}) {
        routine_calls.clear();
        soon(ENTER);
        // 0xFFFB is -5. The options box plays sound 5, the plain box keeps style 12's own sound 3,
        // and the parameter is 5 in both.
        call_far(box, {12, 0xFFFB, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
        auto played = calls_of(ids::PLAY_SOUND);
        ASSERT_FALSE(played.empty());
        EXPECT_EQ(played[0].words[0], sound);
        EXPECT_EQ(get16(REALM_MESSAGE_PARAM1), 5);
    }
}

TEST_F(RealmBoxesTest, MenuAnswersTheChosenRowsOptionNumber)
{
    soon(ENTER);
    // Options 1 and 3 make the two rows. Enter on the first row answers 1, and after Down it
    // answers 3: the option's position, not the row's.
    EXPECT_EQ(menu({0, 1, 0, 1}), 1);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].options, (std::vector<uint16_t>{0, 1, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(get16(REALM_MESSAGE_PARAM1), 3);
    EXPECT_EQ(get16(REALM_MESSAGE_PARAM3), 5);
    EXPECT_EQ(get16(REALM_SCROLL_SOUND_OVERRIDE), 0);
    EXPECT_TRUE(random_ns().empty());
    // The list: two rows, the style's box and colours, the hot keys on.
    auto list = calls_of(ids::CHOICE_LIST);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].words, (std::vector<uint16_t>{2, 44, 210, 1, 0x0C, 0x09, 0, 0, 0, 0, 0, 0}));
    // menu_choice_words pointed at the call's option words.
    EXPECT_EQ(get16(MENU_CHOICE_WORDS), STACK - 2 * 12 + 2 * 3);

    soon(DOWN);
    soon(ENTER);
    EXPECT_EQ(menu({0, 1, 0, 1}), 3);
}

TEST_F(RealmBoxesTest, MenuCarriesOutTheHotKeysAndDrawsAgain)
{
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        uint16_t joystick, display_kind;
        TraceId action; // 0: none
        uint16_t argument;
        size_t draws;
        bool key_is_video_at_two() const { return keys[0] == ALT_F5 && display_kind == 2; }
    };
    const Case cases[] = {
        {"F1", {F1, ENTER}, 0, 4, ids::STATUS_SCROLL, 50, 2},
        {"F2", {F2, ENTER}, 0, 4, ids::STRATEGIC_MAP, 50, 2},
        {"F3", {F3, ENTER}, 0, 4, ids::STATUS_SCROLL, 52, 2},
        {"Alt+S", {ALT_S}, 0, 4, ids::SAVE_RESTORE, 0, 2},
        {"Alt+R", {ALT_R}, 0, 4, ids::SAVE_RESTORE, 1, 2},
        {"Alt+N declined", {ALT_N, SPACE}, 0, 4, ids::NEW_GAME, 0, 2},
        {"Alt+V", {ALT_V}, 0, 4, ids::MUSIC_EFFECTS, 0, 2},
        {"Alt+Z", {ALT_Z}, 0, 4, ids::FULL_GRAPHICS, 0, 2},
        {"Alt+J without a joystick", {ALT_J}, 0, 4, 0, 0, 2},
        {"Alt+F5 at kind 4", {ALT_F5}, 0, 4, 0, 0, 2},
        {"Alt+F5 at kind 2", {ALT_F5}, 0, 2, 0, 0, 2},
        {"Esc is no key of a menu", {ESC}, 0, 4, 0, 0, 1},
    };
    // CALIBRATE is in the list though no case expects it, so that Alt+J without a joystick is
    // shown not to start it.
    const std::vector<TraceId> actions = {ids::STATUS_SCROLL, ids::STRATEGIC_MAP, ids::SAVE_RESTORE,
                                          ids::CALIBRATE,     ids::NEW_GAME,      ids::MUSIC_EFFECTS,
                                          ids::FULL_GRAPHICS};
    // Static because the hook is a lambda without captures, which could not reach an ordinary
    // local. It counts interrupt 0x10 with 0x008E in ax and nothing else.
    static int video_calls;
    runtime_hooks.interrupt_hook = [](uint8_t n) {
        video_calls += n == 0x10 && cpu.ax == 0x008E ? 1 : 0;
        return 1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drawn.clear();
        routine_calls.clear();
        video_calls = 0;
        pc_write16(HAND_OVER_SEGMENT, hand_over::JOYSTICK_PRESENT, c.joystick);
        pc_write16(HAND_OVER_SEGMENT, hand_over::DISPLAY_KIND, c.display_kind);
        for (uint16_t k : c.keys) {
            soon(k);
        }
        soon(ENTER);
        EXPECT_EQ(menu({1, 1}), 0);
        EXPECT_EQ(drawn.size(), c.draws);
        EXPECT_EQ(video_calls, c.key_is_video_at_two() ? 1 : 0);
        std::vector<TraceId> done = order_of(actions);
        if (c.action == 0) {
            EXPECT_TRUE(done.empty());
        } else {
            ASSERT_EQ(done, std::vector<TraceId>{c.action});
            // A zero in the table means that the argument is not compared.
            if (c.argument != 0) {
                EXPECT_EQ(calls_of(c.action)[0].words[0], c.argument);
            }
        }
    }
    // The hook is global and would otherwise outlive this test.
    runtime_hooks.interrupt_hook = nullptr;
}

TEST_F(RealmBoxesTest, RestoreInsideAMenuShowsTheSavedOptions)
{
    // The restore overwrites the call's own option words, so the rows for options 0 and 1 become
    // rows for 2 and 3. Down and Enter then answer 3, where the old words would have given 1.
    restored_options = {0, 0, 1, 1, 0, 0, 0, 0, 0};
    soon(ALT_R);
    soon(DOWN);
    soon(ENTER);
    EXPECT_EQ(menu({1, 1}), 3);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].options, restored_options);
}

TEST_F(RealmBoxesTest, FightResultPicksTheOutcomesBox)
{
    struct Case {
        uint16_t kind, won, lost, withdrew;
        int style; // -1: no box
    };
    // The styles fit 298 + 3 * kind + outcome, with won as 0, lost as 1 and withdrew as 2: kind 2
    // lost is 298 + 6 + 1 = 305. A win goes before a loss when both flags are set. Kind 1 without
    // a flag and kind 3 show no box.
    const Case cases[] = {
        {0, 1, 0, 0, 298}, {0, 0, 1, 0, 299}, {0, 0, 0, 1, 300}, {1, 1, 0, 0, 301}, {1, 0, 0, 1, 303},
        {2, 0, 1, 0, 305}, {2, 0, 0, 1, 306}, {0, 1, 1, 0, 298}, {1, 0, 0, 0, -1},  {3, 1, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.won << c.lost << c.withdrew);
        routine_calls.clear();
        pc_write16(HAND_OVER_SEGMENT, hand_over::FIGHT_WON, c.won);
        pc_write16(HAND_OVER_SEGMENT, hand_over::FIGHT_LOST, c.lost);
        pc_write16(HAND_OVER_SEGMENT, hand_over::FIGHT_WITHDREW, c.withdrew);
        if (c.style >= 0) {
            // With no box to take it, an Enter would stay queued for the next case.
            soon(ENTER);
        }
        call_far(realm_report_fight_result, {c.kind});
        auto boxes = calls_of(ids::WAIT_NO_HOTKEYS);
        if (c.style < 0) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(std::vector<uint16_t>(boxes[0].words.begin(), boxes[0].words.begin() + 4),
                      (std::vector<uint16_t>{static_cast<uint16_t>(c.style), 0, 0, 0}));
        }
    }
}

} // namespace
