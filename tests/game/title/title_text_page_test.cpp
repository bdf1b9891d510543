// The title's text page: what it places where, and how long it stays.
#include <gtest/gtest.h>

#include <deque>

#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/modules.h"
#include "rtl/rtl_title.h"
#include "tests/game/title/draw_rig.h"

namespace {

// The DOS clock the page reads: a fixed date, the seconds of the day.
uint32_t clock_seconds = 0;

int clock_interrupt(uint8_t number)
{
    if (number == 0x21 && cpu.ax >> 8 == 0x2A) {
        cpu.cx = 1990;
        cpu.dx = 0x0101;
        cpu.cf = 0;
        return 1;
    }
    if (number == 0x21 && cpu.ax >> 8 == 0x2C) {
        cpu.cx = static_cast<uint16_t>(((clock_seconds / 3600) << 8) | (clock_seconds / 60 % 60));
        cpu.dx = static_cast<uint16_t>((clock_seconds % 60) << 8);
        cpu.cf = 0;
        return 1;
    }
    return mod_title_interrupt_hook(number);
}

class TitleTextPage : public TitleDrawRig {
  protected:
    static constexpr uint16_t HEADING_WIDTH = 40, TEXT_WIDTH = 20;

    TitleTextPage()
    {
        runtime_hooks.interrupt_hook = clock_interrupt;
        put16(TITLE_HAND_OVER_POINTER, 0);
        put16(TITLE_HAND_OVER_POINTER + 2, HAND_OVER_SEGMENT);
        clock_seconds = 0;
        put_text(TITLE_TEXT_PAGE_HEADING, "abcd");
        for (uint16_t at : {1266, 1289, 1301, 1317, 1332, 1346, 1360, 1371, 1384, 1402, 1418, 1430, 1444,
                            1457, 1472, 1487, 1500, 1510, 1553}) {
            put_text(at, "ab");
        }
        put16(TITLE_START_CORNER_PICTURE, 0x7100);
        put16(TITLE_TEXT_PAGE_PICTURE, 0x7200);
        answer = [](const GfxCall& c) -> uint16_t { return c.entry == GFX_CHAR_WIDTH ? 10 : 0; };
        // Every look for a key is one second on the clock.
        key = [this](int request) -> uint32_t {
            if (request == 90) {
                ++clock_seconds;
                ++looks;
                if (!keys.empty() && keys.front().first <= looks) {
                    return 0;
                }
                return 0xFFFF;
            }
            if (request == 91 && !keys.empty()) {
                uint16_t k = keys.front().second;
                keys.pop_front();
                return k;
            }
            return 0;
        };
    }

    // The seconds of the day at which time()'s low word is `low`.
    uint32_t seconds_for_low_word(uint16_t low)
    {
        clock_seconds = 0;
        call(rtl_title_current_time, {0});
        return static_cast<uint16_t>(low - cpu.ax);
    }

    int looks = 0;
    std::deque<std::pair<int, uint16_t>> keys; // (from which look on, key word)
};

TEST_F(TitleTextPage, PlacesTheFrameThePictureAndTheTexts)
{
    call(title_text_page, {});
    std::vector<std::vector<uint16_t>> images;
    for (const GfxCall& c : calls_of(GFX_DRAW_IMAGE)) {
        images.push_back({c.args[0], c.args[1], c.args[2], c.args[3]});
    }
    EXPECT_EQ(images, (std::vector<std::vector<uint16_t>>{{MAIN_RECORD, 0, 0, 0x7100},
                                                          {MAIN_RECORD, 0, 182, 0x7100},
                                                          {MAIN_RECORD, 299, 0, 0x7100},
                                                          {MAIN_RECORD, 299, 182, 0x7100},
                                                          {MAIN_RECORD, 118, 63, 0x7200}}));
    EXPECT_EQ(calls_of(GFX_DRAW_LINE).size(), 8u);
    // Window, x, y of each text: the heading's two copies, the top line,
    // the columns at (115 - w) / 2 and 210 further, the closing lines.
    std::vector<std::vector<uint16_t>> texts;
    for (const GfxCall& c : calls_of(GFX_DRAW_TEXT)) {
        texts.push_back({c.args[0], c.args[1], c.args[2]});
    }
    const uint16_t M = MAIN_RECORD, S = SECOND_RECORD;
    std::vector<std::vector<uint16_t>> want = {{M, 140, 28}, {M, 141, 27}, {M, 150, 7}};
    const uint16_t left_y[] = {50, 60, 80, 90, 110, 120, 130, 140};
    const uint16_t right_y[] = {50, 60, 80, 90, 110, 120, 140, 150};
    for (int i = 0; i < 8; ++i) {
        want.push_back({i % 2 == 0 && i < 6 ? S : M, 47, left_y[i]});
    }
    for (int i = 0; i < 8; ++i) {
        uint16_t x = i == 3 || i == 5 ? 255 : 257;
        want.push_back({i % 2 == 0 ? S : M, x, right_y[i]});
    }
    want.push_back({S, 150, 175});
    want.push_back({S, 150, 183});
    EXPECT_EQ(texts, want);
    EXPECT_EQ(get16(MAIN_RECORD + TITLE_WINDOW_TEXT_COLOUR), 11);
    EXPECT_EQ(get16(MAIN_RECORD + TITLE_WINDOW_FONT), 3);
    EXPECT_EQ(get16(SECOND_RECORD + TITLE_WINDOW_TEXT_COLOUR), 5);
    EXPECT_EQ(get16(SECOND_RECORD + TITLE_WINDOW_FONT), 4);
    EXPECT_EQ(calls.back().entry, GFX_SCREEN_ON);
}

TEST_F(TitleTextPage, AnImageNeverCutIsNotDrawn)
{
    put16(TITLE_START_CORNER_PICTURE, 0);
    put16(TITLE_TEXT_PAGE_PICTURE, 0);
    call(title_text_page, {});
    EXPECT_TRUE(calls_of(GFX_DRAW_IMAGE).empty());
    EXPECT_EQ(calls_of(GFX_DRAW_LINE).size(), 8u);
}

struct StayCase {
    const char* what;
    uint16_t low_word;              // time()'s low word when the page begins
    std::vector<int> key_from_look; // looks from which a key waits
    int looks;                      // looks for a key until the page ends
    int keys_left;
};

class TitleTextPageStay : public TitleTextPage, public ::testing::WithParamInterface<StayCase> {};

TEST_P(TitleTextPageStay, StaysTenSecondsOrUntilAKey)
{
    const StayCase& c = GetParam();
    uint32_t start = seconds_for_low_word(c.low_word);
    clock_seconds = start;
    call(rtl_title_current_time, {0});
    ASSERT_EQ(cpu.ax, c.low_word);
    for (int from : c.key_from_look) {
        keys.emplace_back(from, 0x1C0D);
    }
    clock_seconds = start;
    call(title_text_page, {});
    EXPECT_EQ(looks, c.looks) << c.what;
    EXPECT_EQ(static_cast<int>(keys.size()), c.keys_left) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, TitleTextPageStay,
                         ::testing::Values(
                             // One look empties the keys, nine polls pass before ten seconds.
                             StayCase{"no key", 1000, {}, 10, 0},
                             // A key that waits while the page is drawn is dropped.
                             StayCase{"a key before", 1000, {1}, 10, 0},
                             // A key that comes at the third poll ends the page.
                             StayCase{"a key after", 1000, {4}, 4, 0},
                             // The deadline of a clock near 32767 would read as negative.
                             StayCase{"the low word near its sign", 32760, {}, 10, 0},
                             StayCase{"the low word wrapping", 65530, {}, 10, 0}),
                         [](const ::testing::TestParamInfo<StayCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

} // namespace
