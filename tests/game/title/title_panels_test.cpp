// The title's panels and menus through their routines: the message box,
// the image columns, the character insertion, the joystick calibration,
// the menu's keys, marker and stick, and the wait for an answer.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "machine/programs/hand_over.h"
#include "rtl/rtl_title.h"
#include "tests/game/title/screen_rig.h"

namespace {

// The tests run the title's panel and menu routines on a rig that records boxes, lines, texts and
// images instead of showing them. Keys, joystick and time are scripted: a test sets when each key
// falls due, by tick or by clock second, and the callbacks for buttons, stick and waiting move the
// ticks on. The routines' answers come back in cpu.ax. Since the recordings pile up, a test with
// several cases clears the ones it checks before each call.
constexpr uint16_t ENTER = 0x1C0D, SPACE = 0x3920, UP = 0x4800, DOWN = 0x5000, ALT_Z = 0x2C00, ALT_V = 0x2F00;

// The menu tests share two helpers: items() has to fill the item table before menu() runs, because
// the menu reads its marker positions from there.
class TitlePanels : public TitleScreenRig {
  protected:
    // Items at (x, 20 + 15i) for the menu; the count, x and width as asked.
    void items(uint16_t count, uint16_t x = 40, uint16_t gap = 15)
    {
        for (uint16_t i = 0; i < count; ++i) {
            // An entry takes six bytes, and only its first two words, x and y, are set. With the
            // usual gap the rows are 20, 35, 50 and 65.
            put16(static_cast<uint16_t>(TITLE_MENU_ITEM_TABLE + 6 * i), x);
            put16(static_cast<uint16_t>(TITLE_MENU_ITEM_TABLE + 6 * i + 2),
                  static_cast<uint16_t>(20 + gap * i));
        }
    }
    uint16_t menu(uint16_t count)
    {
        // Only the count varies between tests. The answer is the index of the chosen item or, for
        // a key such as Alt+J, the key's own code.
        call(title_menu, {count, 64, 200, 2, 11, 0, 10});
        return cpu.ax;
    }
};

TEST_F(TitlePanels, MessageBoxOfAnEmptyText)
{
    put_text(TITLE_TEXT_BUFFER, "");
    call(title_message_box, {});
    ASSERT_EQ(boxes.size(), 1u);
    // An empty text still gets a box ten columns wide, 155 to 164, around the middle of the
    // screen.
    EXPECT_EQ(boxes[0].left, 155);
    EXPECT_EQ(boxes[0].right, 164);
    EXPECT_EQ(boxes[0].first_row, 94);
    EXPECT_EQ(boxes[0].last_row, 106);
    EXPECT_EQ(boxes[0].colour, 15);
    auto l = lines();
    ASSERT_EQ(l.size(), 4u);
    // The frame runs clockwise from the top left corner and closes there. It lies one row above
    // and below the box, at 93 and 107, and its right side is at 165, one column past the box.
    const uint16_t want[4][4] = {
        {155, 93, 165, 93}, {165, 93, 165, 107}, {165, 107, 155, 107}, {155, 107, 155, 93}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ((std::vector<uint16_t>{l[i].x1, l[i].y1, l[i].x2, l[i].y2}),
                  (std::vector<uint16_t>(want[i], want[i] + 4)))
            << "line " << i;
    }
    // The empty text is still drawn. at(0) throws if it was not.
    EXPECT_EQ(texts().at(0).colour, 0);
}

TEST_F(TitlePanels, ImageColumnDrawsAnImageForEverySixteen)
{
    struct Case {
        uint16_t n;
        std::vector<std::vector<uint16_t>> drawn;
    };
    // A started sixteen counts as a whole one: 0 gives none, 16 gives one and 17 gives two, the
    // second ten rows below the first.
    const Case cases[] = {{0, {}}, {16, {{7, 30, 0x5000}}}, {17, {{7, 30, 0x5000}, {7, 40, 0x5000}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        forget_drawing();
        call(title_draw_image_column, {c.n, 7, 30, 0x5000});
        EXPECT_EQ(images(), c.drawn);
    }
}

TEST_F(TitlePanels, InsertCharMovesTheRestRight)
{
    struct Case {
        const char* text;
        uint16_t index;
        const char* result;
    };
    // The index may lie inside the text, at its end or in an empty text. In each case the closing
    // zero has to move along with the characters.
    for (const Case& c : {Case{"ac", 1, "abc"}, Case{"ac", 2, "acb"}, Case{"", 0, "b"}}) {
        put_text(1000, c.text);
        call(title_insert_char, {1000, c.index, 'b'});
        EXPECT_EQ(text_at(1000), c.result) << c.text << " at " << c.index;
    }
}

TEST_F(TitlePanels, CalibrationFollowsTheButtonsAndTheStick)
{
    with_joystick();
    put_text(2637, "CENTRE");
    put_text(2669, "TOP LEFT");
    put_text(2713, "BOTTOM RIGHT");
    // The first button down at ticks 0-1 and after 40, the second after 60.
    buttons = [](uint16_t button, int tick) -> uint16_t {
        return button == 0 ? (tick >= 40 || tick < 1 ? 1 : 0) : (tick >= 60 ? 1 : 0);
    };
    int polls = 0;
    // A wait moves the rig's ticks and the title's own timer byte together, so a loop watching
    // either one comes to its end. The byte wraps after 255.
    wait = [&] {
        ++ticks;
        put8(TITLE_TIMER_COUNTERS, static_cast<uint8_t>(get8(TITLE_TIMER_COUNTERS) + 1));
    };
    stick = [&](int) -> uint16_t {
        ++polls;
        // Loops that only ask for the stick never call wait. Every fourth poll therefore jumps ten
        // ticks, which brings the button times 40 and 60 within reach.
        if (polls % 4 == 0) {
            ticks += 10;
        }
        return 0;
    };
    call(title_calibrate_joystick, {});
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].first_row, 0);
    EXPECT_EQ(boxes[0].last_row, 199);
    EXPECT_EQ(boxes[0].colour, 7);
    std::vector<std::string> shown;
    for (const DrawnText& t : texts()) {
        shown.push_back(t.text);
    }
    // Each instruction appears once and in this order, so no step was skipped or repeated.
    EXPECT_EQ(shown, (std::vector<std::string>{"CENTRE", "TOP LEFT", "BOTTOM RIGHT"}));
    // The centre is taken once, after the first button and 30 ticks.
    EXPECT_EQ(std::count(joystick_calls.begin(), joystick_calls.end(), TITLE_CALL_JOYSTICK_CALIBRATE), 1);
    auto centre = std::find(joystick_calls.begin(), joystick_calls.end(), TITLE_CALL_JOYSTICK_CALIBRATE);
    EXPECT_EQ(joystick_calls.front(), TITLE_CALL_JOYSTICK_BUTTON);
    // The stick's direction is asked for straight after the centre is taken, with no other
    // joystick call between.
    EXPECT_EQ(*(centre + 1), TITLE_CALL_JOYSTICK_DIRECTION);
    EXPECT_EQ(joystick_calls.back(), TITLE_CALL_JOYSTICK_BUTTON);
    // The last instruction is still in the shared text buffer when the routine returns.
    EXPECT_EQ(text_at(TITLE_TEXT_BUFFER), "BOTTOM RIGHT");
}

struct MenuCase {
    const char* name;
    // Each key comes with the tick at which it falls due.
    std::vector<TimedKey> keys;
    int8_t vertical; // the stick's deflection; 0: no joystick
    uint16_t result;
};

TEST_F(TitlePanels, MenuTakesKeysAndTheStick)
{
    // The marker needs time to slide 15 rows to the next item. A second Down at tick 5 falls into
    // the slide and is lost, so Enter answers 1, while one at tick 30 counts and gives 2. The
    // stick must pass 60 to move the marker: 61 does, 60 does not.
    const MenuCase cases[] = {
        {"Down, Enter", {{DOWN, 1}, {ENTER, 40}}, 0, 1},
        {"a second Down while the marker slides is dropped", {{DOWN, 1}, {DOWN, 5}, {ENTER, 40}}, 0, 1},
        {"Down after it arrived moves on", {{DOWN, 1}, {DOWN, 30}, {ENTER, 60}}, 0, 2},
        {"Up at the first item", {{UP, 1}, {ENTER, 10}}, 0, 0},
        {"Space is Enter", {{SPACE, 1}}, 0, 0},
        {"Alt+J", {{TITLE_KEY_JOYSTICK, 1}}, 0, TITLE_KEY_JOYSTICK},
        {"a deflection of 61 moves", {{ENTER, 10}}, 61, 1},
        {"a deflection of 60 does not", {{ENTER, 10}}, 60, 0},
        {"and upward neither", {{ENTER, 10}}, -60, 0},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        items(4);
        ticks = 0;
        joystick_calls.clear();
        keys.assign(c.keys.begin(), c.keys.end());
        // The menu is told of a joystick only in the cases that deflect it, so the key cases run
        // without one.
        pc_write16(HAND_OVER_SEGMENT, hand_over::JOYSTICK_PRESENT, c.vertical != 0 ? 1 : 0);
        // The vertical deflection travels in the high byte with the low one at 0: 61 becomes 3D00h
        // and -60 becomes C400h.
        stick = [&](int) -> uint16_t { return static_cast<uint16_t>(static_cast<uint8_t>(c.vertical) << 8); };
        EXPECT_EQ(menu(4), c.result);
        // The dropped Down must have been read and thrown away, not left waiting for the next
        // screen.
        EXPECT_TRUE(keys.empty());
        // Alt+J is only handed back as the answer. The menu does not calibrate by itself.
        EXPECT_EQ(std::count(joystick_calls.begin(), joystick_calls.end(), TITLE_CALL_JOYSTICK_CALIBRATE), 0);
    }
}

TEST_F(TitlePanels, MarkerGlidesTwoColumnsAPass)
{
    // Item 1 five columns right of item 0 and on its row: 2, 2, 1.
    put16(TITLE_MENU_ITEM_TABLE, 40);
    put16(TITLE_MENU_ITEM_TABLE + 2, 20);
    put16(TITLE_MENU_ITEM_TABLE + 6, 45);
    put16(TITLE_MENU_ITEM_TABLE + 8, 20);
    keys = {{DOWN, 1}, {ENTER, 12}};
    EXPECT_EQ(menu(2), 1);
    std::vector<uint16_t> xs;
    for (const auto& image : images()) {
        // The marker may be drawn more than once at the same place, so repeats in a row count as
        // one position.
        if (xs.empty() || xs.back() != image[0]) {
            xs.push_back(image[0]);
        }
    }
    EXPECT_EQ(xs, (std::vector<uint16_t>{40, 42, 44, 45}));
    // Each step restores the kept background first, then keeps the new one.
    EXPECT_EQ(get16(TITLE_MARKER_OLD_X), 45);
}

struct AnswerCase {
    const char* name;
    std::vector<TimedKey> keys; // by the clock's second
    uint16_t result;
    bool prompt;
};

TEST_F(TitlePanels, WaitAnswerPromptsAfterFifteenSeconds)
{
    // The clock starts at 1000 and the prompt is due 15 seconds later. Keys at 1003 and 1005 fall
    // into the first wait, those at 1030 and 1040 into the second. Each wait takes a different Alt
    // key and drops the other's.
    const AnswerCase cases[] = {
        {"Space", {{SPACE, 1003}}, ENTER, false},
        {"Alt+Z in the first wait", {{ALT_Z, 1005}}, ALT_Z, false},
        {"Alt+V in the first wait is dropped", {{ALT_V, 1005}, {ENTER, 1030}}, ENTER, true},
        {"Alt+V in the second", {{ALT_V, 1030}}, ALT_V, true},
        {"Alt+Z in the second is dropped", {{ALT_Z, 1030}, {SPACE, 1040}}, ENTER, true},
    };
    put_text(TITLE_TEXT_ANSWER_PROMPT, "GO ON");
    keys_by_second = true;
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        forget_drawing();
        clock_seconds = 1000;
        keys.assign(c.keys.begin(), c.keys.end());
        call(title_wait_answer, {});
        EXPECT_EQ(cpu.ax, c.result);
        EXPECT_TRUE(keys.empty());
        // A drawn box is the sign that the prompt came up, so an answer in the first wait must
        // leave none.
        EXPECT_EQ(!boxes.empty(), c.prompt);
        if (c.prompt) {
            // "GO ON" is 30 wide: the box from 140 to 179, rows 190-198.
            EXPECT_EQ(boxes[0].first_row, 190);
            EXPECT_EQ(boxes[0].last_row, 198);
            EXPECT_EQ(boxes[0].left, 140);
            EXPECT_EQ(boxes[0].right, 179);
            auto l = lines();
            ASSERT_EQ(l.size(), 4u);
            // This is one side of the frame. Its ends are sorted, so the check holds whichever way
            // the line is drawn.
            EXPECT_EQ(std::min(l[1].y1, l[1].y2), 189);
            EXPECT_EQ(std::max(l[1].y1, l[1].y2), 199);
            EXPECT_EQ(l[0].x1, 140);
            EXPECT_EQ(l[0].x2, 180);
        }
    }
}

TEST_F(TitlePanels, WaitAnswerCountsTheSecondsGoneBy)
{
    // Low words of time() near the sign and the wrap: the answer that
    // comes three seconds later ends the first wait, without the prompt.
    keys_by_second = true;
    // Fifteen seconds on, 32760 becomes 32775, which is negative as a signed word, and 65530 wraps
    // to 9. Comparing with a stored end time would go wrong at either, but the difference from the
    // start stays right.
    for (uint16_t low : {32760, 65530}) {
        SCOPED_TRACE(low);
        forget_drawing();
        clock_seconds = 0;
        call(rtl_title_current_time, {0});
        // The call at clock 0 gave the low word that time() starts from. Subtracting it sets the
        // clock so that the low word becomes exactly the wanted one: for a start of 100 and 32760
        // the clock is 32660.
        clock_seconds = static_cast<uint16_t>(low - cpu.ax);
        keys = {{SPACE, static_cast<int>(clock_seconds + 3)}};
        call(title_wait_answer, {});
        EXPECT_EQ(cpu.ax, ENTER);
        EXPECT_TRUE(boxes.empty());
    }
}

TEST_F(TitlePanels, WaitAnswerCalibratesOnAltJOnlyWithAJoystick)
{
    keys_by_second = true;
    for (bool joystick : {false, true}) {
        SCOPED_TRACE(joystick);
        joystick_calls.clear();
        pc_write16(HAND_OVER_SEGMENT, hand_over::JOYSTICK_PRESENT, joystick ? 1 : 0);
        // After the flush of the keys that wait; the calibration's button
        // waits pass at once once the key is read.
        clock_seconds = 1000;
        keys = {{TITLE_KEY_JOYSTICK, 1002}};
        buttons = [&](uint16_t, int) -> uint16_t { return keys.empty() ? 1 : 0; };
        call(title_wait_answer, {});
        // Alt+J ends the wait with its own code whether or not there is a joystick. Only the
        // calibration depends on one.
        EXPECT_EQ(cpu.ax, TITLE_KEY_JOYSTICK);
        EXPECT_EQ(std::count(joystick_calls.begin(), joystick_calls.end(), TITLE_CALL_JOYSTICK_CALIBRATE),
                  joystick ? 1 : 0);
    }
}

} // namespace
