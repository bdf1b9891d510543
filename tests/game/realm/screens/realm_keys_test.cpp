// The key reader and the hot-key handlers in direct mode: which keys end
// the wait and what each then does, the idle prompt after 15 seconds, and
// the option boxes of Alt+Z, Alt+V, Alt+J and Alt+N.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/screens/realm_input.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_data.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/game/realm/screens/input_rig.h"

namespace {

using namespace keys;

// Feeds scripted keys, joystick answers and time to the key reader, then checks its answer
// together with the routines, gate calls and waits it caused. InputRig holds the script: press
// puts a key in before the call, press_at and soon deliver keys later, and button and stick supply
// the joystick's answers. Routine calls are recorded with their argument words, so a test can tell
// which handler ran and what it drew. A handler that waits takes the next scripted key itself, so
// the order of keys decides who gets which. These records last through a test, and a second round
// must clear them or allow for the earlier calls.
constexpr uint16_t MAIN = RealmBuilder::MAIN_SCREEN_RECORD;

std::vector<uint16_t> save_modes;

// Stands in for the save and restore screen, which the reader calls through realm_links. It keeps
// the calling convention: enter under the routine's id, read the argument through the frame, put
// the answer in AX, leave the frame, then return. Leaving out a step would upset the stack or
// registers of the caller.
void fake_save_restore()
{
    realm_enter(ids::SAVE_RESTORE);
    RealmFrame f;
    save_modes.push_back(f.arg(0));
    cpu.ax = 0;
    f.leave();
    realm_return();
}

class RealmKeysTest : public InputRig {
  protected:
    RealmKeysTest()
    {
        save_modes.clear();
        realm_screens_register_links();
        realm_links.realm_save_restore = fake_save_restore;
        put_text(1729, "ABCDE");
        put_text(1845, "Graphics ");
        put_text(1860, "on");
        put_text(1863, "off");
        put_text(1867, "Centre");
        put_text(1899, "Button 0");
        put_text(1943, "Button 1");
        put_text(1756, "New game?");
        put_text(1806, "Enter: yes, any other key: no");
        put_text(21000, "Sound on");
        put_text(21020, "Music only");
        put_text(21040, "Silent");
        // Three consecutive words hold the offsets of the sound mode texts, in mode order 0, 1, 2.
        // The Alt+V test relies on this order.
        put16(2068, 21000);
        put16(2070, 21020);
        put16(2072, 21040);
    }
    uint16_t read(uint16_t hot_keys, uint16_t no_wait, uint16_t escape_returns)
    {
        return call_far(realm_read_key, {hot_keys, no_wait, escape_returns});
    }
    void joystick(bool present)
    {
        pc_write16(HAND_OVER_SEGMENT, hand_over::JOYSTICK_PRESENT, present ? 1 : 0);
    }
    // The words of the routine's calls: the first n of each.
    std::vector<std::vector<uint16_t>> words_of(TraceId id, size_t n) const
    {
        // Callers must ask for no more words than were recorded for a call, since the range is
        // copied without a length check. Taking a prefix lets a test ignore later words that are
        // not arguments.
        std::vector<std::vector<uint16_t>> out;
        for (const Call& c : calls_of(id)) {
            out.emplace_back(c.words.begin(), c.words.begin() + static_cast<long>(n));
        }
        return out;
    }
    using Words = std::vector<std::vector<uint16_t>>;
};

TEST_F(RealmKeysTest, KeysThatEndTheWaitAndWhatTheyDo)
{
    // Where a key is dropped, a second key is needed to end the wait, and the answer is that
    // second key. Where a key opens a scroll or the map, the second key closes that screen and the
    // answer stays the first: F3 then Enter shows scroll 52 and answers F3. Space is answered as
    // Enter.
    struct Case {
        const char* what;
        uint16_t hot_keys, escape_returns;
        std::vector<uint16_t> keys;
        uint16_t answer;
        TraceId action;    // 0: none of the actions
        uint16_t argument; // its first word
    };
    const Case cases[] = {
        {"Space", 1, 0, {SPACE}, ENTER, 0, 0},
        {"hot keys off: F1 dropped, Esc returned", 0, 1, {F1, ESC}, ESC, 0, 0},
        {"F3 returned without the scroll", 0, 1, {F3}, F3, 0, 0},
        {"F3 is the Summary Scroll", 1, 0, {F3, ENTER}, F3, ids::STATUS_SCROLL, 52},
        {"F1 is the Status Scroll", 1, 0, {F1, ENTER}, F1, ids::STATUS_SCROLL, 50},
        {"F2 is the map", 1, 0, {F2, ENTER}, F2, ids::STRATEGIC_MAP, 50},
        {"Esc dropped without escape_returns", 1, 0, {ESC, ENTER}, ENTER, 0, 0},
        {"Alt+S dropped with the hot keys off", 0, 0, {ALT_S, ENTER}, ENTER, 0, 0},
        {"Alt+S saves", 1, 0, {ALT_S}, ALT_S, ids::SAVE_RESTORE, 0},
        {"Alt+R restores", 1, 0, {ALT_R}, ALT_R, ids::SAVE_RESTORE, 1},
        {"Alt+J without a joystick", 1, 0, {ALT_J}, ALT_J, 0, 0},
        {"an unknown key dropped", 1, 1, {0x1E61, ENTER}, ENTER, 0, 0},
    };
    const std::vector<TraceId> actions = {ids::STATUS_SCROLL, ids::STRATEGIC_MAP, ids::SAVE_RESTORE,
                                          ids::CALIBRATE,     ids::NEW_GAME,      ids::MUSIC_EFFECTS,
                                          ids::FULL_GRAPHICS};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        routine_calls.clear();
        save_modes.clear();
        for (uint16_t k : c.keys) {
            soon(k);
        }
        EXPECT_EQ(read(c.hot_keys, 0, c.escape_returns), c.answer);
        // A key left over would mean that the reader or a handler ended too early, even if the
        // answer happened to be right.
        EXPECT_TRUE(timed_keys.empty());
        std::vector<TraceId> done = order_of(actions);
        if (c.action == 0) {
            EXPECT_TRUE(done.empty());
        } else {
            // Fatal on a mismatch, because the next line takes the first recorded call.
            ASSERT_EQ(done, std::vector<TraceId>{c.action});
            EXPECT_EQ(calls_of(c.action)[0].words[0], c.argument);
        }
    }
}

TEST_F(RealmKeysTest, KeysTypedAheadAreDroppedAndNoWaitAnswersAtOnce)
{
    press(ENTER);
    // Space is also answered as Enter, so the answer alone cannot show which key ended the wait.
    // The clock can: the early Enter would have ended it before two seconds.
    press_at(2, SPACE);
    EXPECT_EQ(read(1, 0, 0), ENTER);
    EXPECT_GE(tick, 2 * TICKS_PER_SECOND) << "the early Enter did not end the wait";

    press(F1);
    button = {1};
    joystick(true);
    // With no_wait set, a held button gives Enter at once. The F1 typed before is taken out of the
    // buffer by the flush but opens no scroll, although the hot keys are on.
    EXPECT_EQ(read(1, 1, 0), ENTER);
    EXPECT_TRUE(timed_keys.empty()) << "the flush reads the key";
    EXPECT_EQ(calls(ids::STATUS_SCROLL), 0);
}

TEST_F(RealmKeysTest, JoystickButtonAnswersEnter)
{
    joystick(true);
    stick = 0x1234;
    // The idle wait releases the button first; then two polls without it.
    button = {0, 0, 0, 1};
    EXPECT_EQ(read(1, 0, 0), ENTER);
    // The stick's word is stored during the wait, even though the button is what ends it.
    EXPECT_EQ(get16(REALM_JOYSTICK_STATE_MAP), 0x1234);
    EXPECT_EQ(get16(REALM_HOTKEY_STATE), 1);
}

TEST_F(RealmKeysTest, AltQEndsTheGame)
{
    // The hot keys are off in this call: Alt+Q still ends the game, unlike Alt+S, which is dropped
    // then.
    soon(ALT_Q);
    EXPECT_EQ(exit_status([&] { read(0, 0, 0); }), 0);
    EXPECT_EQ(calls(ids::EXIT), 1);
}

// Kept at namespace scope so that the interrupt hook, a lambda without captures, can reach it.
std::vector<uint16_t> video_calls;

TEST_F(RealmKeysTest, AltF5SetsTheVideoModeOnlyAtDisplayKindTwo)
{
    video_calls.clear();
    runtime_hooks.interrupt_hook = [](uint8_t n) {
        if (n == 0x10) {
            video_calls.push_back(cpu.ax);
        }
        return 1;
    };
    // The answer is Alt+F5 for all three display kinds, so only the recorded int 10h calls show
    // the difference: one call, from kind 2.
    for (uint16_t kind : {2, 4, 0}) {
        pc_write16(HAND_OVER_SEGMENT, hand_over::DISPLAY_KIND, kind);
        soon(ALT_F5);
        EXPECT_EQ(read(1, 0, 0), ALT_F5);
    }
    // The hook is shared by the whole process and must be taken out before the test ends. The
    // checks above do not return early, so this line is reached even when one fails.
    runtime_hooks.interrupt_hook = nullptr;
    EXPECT_EQ(video_calls, std::vector<uint16_t>{0x008E});
}

TEST_F(RealmKeysTest, IdlePromptAfterFifteenSeconds)
{
    put16(MAIN + realm_window::TEXT_COLOUR, 9);
    press_at(20, ENTER);
    EXPECT_EQ(read(1, 0, 0), ENTER);
    ASSERT_EQ(calls(ids::FILL_RECT), 1);
    // The box fits its text: five letters of 6 pixels plus 10 make 40, and 160 - 20 gives the left
    // edge 140. The text starts 5 pixels in, and the four lines run round the fill one row above
    // it, corner to corner.
    EXPECT_EQ(words_of(ids::FILL_RECT, 6), (Words{{MAIN, 140, 190, 40, 9, 15}}));
    EXPECT_EQ(words_of(ids::DRAW_TEXT, 4), (Words{{MAIN, 145, 191, REALM_TEXT_BUFFER}}));
    EXPECT_EQ(words_of(ids::DRAW_LINE, 6), (Words{{MAIN, 140, 189, 180, 189, 0},
                                                  {MAIN, 180, 189, 180, 199, 0},
                                                  {MAIN, 180, 199, 140, 199, 0},
                                                  {MAIN, 140, 199, 140, 189, 0}}));
    EXPECT_EQ(text_at(REALM_TEXT_BUFFER), "ABCDE");
    // The prompt leaves the window's text colour at 0; the 9 set before the call is not put back.
    EXPECT_EQ(get16(MAIN + realm_window::TEXT_COLOUR), 0);
    // Drawn once 15 seconds had passed, before the key came.
    auto fill = std::find_if(routine_calls.begin(), routine_calls.end(),
                             [](const Call& c) { return c.id == ids::FILL_RECT; });
    // call_ticks runs parallel to routine_calls, so the position of the fill in one gives its time
    // in the other. The check for one fill above makes sure that the search found something.
    uint32_t at = call_ticks[static_cast<size_t>(fill - routine_calls.begin())];
    EXPECT_EQ(at, 15 * TICKS_PER_SECOND);
}

TEST_F(RealmKeysTest, AltZTwiceGivesTheFirstStateBack)
{
    pc_write16(HAND_OVER_SEGMENT, hand_over::FULL_GRAPHICS, 0);
    std::vector<std::string> shown;
    for (int i = 0; i < 2; ++i) {
        soon(ALT_Z);
        EXPECT_EQ(read(1, 0, 0), ALT_Z);
        shown.push_back(text_at(REALM_TEXT_BUFFER));
        // The flag starts at 0, so the first press must store 1 and the second 0; the text shown
        // names the new state, not the old.
        EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::FULL_GRAPHICS), i == 0 ? 1 : 0);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Graphics on", "Graphics off"}));
    // The handler's screen: tile 3 over the whole screen, border 3.
    EXPECT_EQ(words_of(ids::TILE_CELLS, 5)[0], (std::vector<uint16_t>{3, 0, 0, 10, 10}));
    EXPECT_EQ(calls_of(ids::BORDER)[0].words[0], 3);
    EXPECT_EQ(waits, (std::vector<uint16_t>{100, 100}));
}

TEST_F(RealmKeysTest, AltVCyclesTheSoundModes)
{
    // A start value outside the three modes shows that anything past the last one wraps to 0: 5
    // gives 0, then 1, 2 and 0 again.
    pc_write16(HAND_OVER_SEGMENT, hand_over::SOUND_EFFECTS_MODE, 5);
    std::vector<uint16_t> modes;
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) {
        soon(ALT_V);
        EXPECT_EQ(read(1, 0, 0), ALT_V);
        modes.push_back(pc_read16(HAND_OVER_SEGMENT, hand_over::SOUND_EFFECTS_MODE));
        shown.push_back(text_at(REALM_TEXT_BUFFER));
    }
    EXPECT_EQ(modes, (std::vector<uint16_t>{0, 1, 2, 0}));
    EXPECT_EQ(shown, (std::vector<std::string>{"Sound on", "Music only", "Silent", "Sound on"}));
}

TEST_F(RealmKeysTest, AltJCalibratesWithTheButtons)
{
    joystick(true);
    // Button 0 on the second look, on the second look again, button 1 on
    // the third.
    button = {0, 1, 0, 1, 0, 0, 1};
    call_far(calibrate_joystick);
    std::vector<int> services;
    for (const RealmGateCall& c : gate_calls) {
        if (c.number >= 95 && c.number <= 97) {
            // Packs gate number and button into one number: 950 is gate 95 asked for button 0, 951
            // for button 1, while 96 and 97 become 960 and 970.
            services.push_back(c.number * 10 + (c.number == 95 ? c.words[0] : 0));
        }
    }
    // The seven entries 950 and 951 use up the seven button answers in order. Gate 96 comes once,
    // after the first press; in the two later waits gate 97 comes before each look at a button.
    EXPECT_EQ(services, (std::vector<int>{950, 950, 960, 970, 950, 970, 950, 970, 951, 970, 951, 970, 951}));
    // Four of the seven answers are zero, and each such look leads to one abort check.
    EXPECT_EQ(calls(ids::ABORT_CHECK), 4) << "every pass of the waits looks at the abort flag";
    EXPECT_EQ(calls(ids::OPTION_BOX), 3);
    EXPECT_EQ(text_at(REALM_TEXT_BUFFER), "Button 1");
    EXPECT_EQ(waits, (std::vector<uint16_t>{30}));

    // From the reader only with a joystick.
    routine_calls.clear();
    // The key comes on the first poll, before the button is looked at.
    button = {0, 0, 1, 1, 1};
    timed_keys.push_back({tick + 2, ALT_J});
    // The calibration has three waits, so the script needs its three ones; with fewer the last
    // wait would not end.
    EXPECT_EQ(read(1, 0, 0), ALT_J);
    EXPECT_EQ(calls(ids::CALIBRATE), 1);
}

TEST_F(RealmKeysTest, AltNEnterEndsForTheTitleAndSpaceDeclines)
{
    soon(ALT_N);
    soon(SPACE);
    // Alt+N goes to the reader and Space to the question it opens. Declining returns to the caller
    // with Alt+N as the answer and leaves TITLE_SEEN at 0.
    EXPECT_EQ(read(1, 0, 0), ALT_N);
    EXPECT_EQ(calls(ids::NEW_GAME), 1);
    // The box follows the first text; the second is centred inside it.
    EXPECT_EQ(words_of(ids::FILL_RECT, 6).back(), (std::vector<uint16_t>{MAIN, 128, 94, 64, 23, 15}));
    EXPECT_EQ(words_of(ids::DRAW_TEXT_CENTRED, 2)[0], (std::vector<uint16_t>{MAIN, 106}));
    EXPECT_EQ(words_of(ids::DRAW_LINE, 5).back(), (std::vector<uint16_t>{MAIN, 128, 117, 128, 93}));
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::TITLE_SEEN), 0);

    soon(ALT_N);
    soon(ENTER);
    // Accepting does not return to the reader's caller: the program ends with status 4, where
    // Alt+Q gives 0. TITLE_SEEN is set before that, and the single shutdown counted below belongs
    // to this round, not to the declined one.
    EXPECT_EQ(exit_status([&] { read(1, 0, 0); }), 4);
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::TITLE_SEEN), 1);
    EXPECT_EQ(calls_of(ids::CHECK_DISK).at(0).words[0], 1);
    EXPECT_EQ(calls(ids::SHUTDOWN), 1);
}

TEST_F(RealmKeysTest, EmptyOptionBox)
{
    put8(REALM_TEXT_BUFFER, 0);
    call_far(realm_option_box);
    // With no text the width is the 10 pixels of margin alone, so the box runs from 160 - 5 = 155
    // to 165. The fill starts at row 94 and is 13 high, which puts the lower line at 107.
    EXPECT_EQ(words_of(ids::FILL_RECT, 6), (Words{{MAIN, 155, 94, 10, 13, 15}}));
    EXPECT_EQ(words_of(ids::DRAW_TEXT, 3), (Words{{MAIN, 160, 96}}));
    EXPECT_EQ(words_of(ids::DRAW_LINE, 6), (Words{{MAIN, 155, 93, 165, 93, 0},
                                                  {MAIN, 165, 93, 165, 107, 0},
                                                  {MAIN, 165, 107, 155, 107, 0},
                                                  {MAIN, 155, 107, 155, 93, 0}}));
}

} // namespace
