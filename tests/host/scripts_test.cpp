// The automation scripts' parsers: the entries each yields, where a
// malformed entry stops the reading, and the bounds of the strict values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/scripts.h"

namespace {

std::vector<std::string> messages;

void collect(const char* message)
{
    messages.push_back(message);
}

TEST(HostScripts, KeyWords)
{
    auto keys = host_parse_keys("100:1c0d, 100:011b,,150:3b00  200 x:5 300:1", collect);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].frame, 100);
    EXPECT_EQ(keys[0].word, 0x1C0D);
    EXPECT_EQ(keys[1].word, 0x011B);
    EXPECT_EQ(keys[2].frame, 150);
    EXPECT_EQ(keys[2].word, 0x3B00);
    EXPECT_EQ(keys[3].frame, 200);
    EXPECT_EQ(keys[3].word, 0);
    messages.clear();
    keys = host_parse_keys("5:1c0d 6:10000 7:1", collect);
    EXPECT_EQ(keys.size(), 1u);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(host_parse_keys(nullptr, collect).empty());
}

TEST(HostScripts, ScanCodes)
{
    auto scans = host_parse_scans("50:+1c 52:-1c 60:+e48 61:-e148", collect);
    ASSERT_EQ(scans.size(), 4u);
    EXPECT_TRUE(scans[0].make);
    EXPECT_FALSE(scans[0].extended);
    EXPECT_EQ(scans[0].code, 0x1C);
    EXPECT_FALSE(scans[1].make);
    EXPECT_TRUE(scans[2].extended);
    EXPECT_EQ(scans[2].code, 0x48);
    EXPECT_EQ(scans[3].code, 0x48); // the low 8 bits
    EXPECT_EQ(host_parse_scans("50:+1c,52:-1c", collect).size(), 1u);
    EXPECT_EQ(host_parse_scans("50:+1c 52 60:+1", collect).size(), 1u);
}

TEST(HostScripts, ScreenshotAndPictureNumbers)
{
    auto shots = host_parse_frames_list(" 5,7:ff 9:zz 12 -", "TESSARIN_SHOTS", collect);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(shots[0].frame, 5);
    EXPECT_EQ(shots[1].frame, 7);
    EXPECT_EQ(shots[2].frame, 9);
    // 99999999999 does not fit the frame counter: the reading ends.
    EXPECT_EQ(host_parse_frames_list("1 99999999999 3", "TESSARIN_SHOTS", collect).size(), 1u);
}

TEST(HostScripts, MemoryDumpsAreBounded)
{
    messages.clear();
    auto peeks = host_parse_peeks("10:1942:0:4 20:A000:FFFE:10", collect);
    ASSERT_EQ(peeks.size(), 2u);
    EXPECT_EQ(peeks[0].frame, 10);
    EXPECT_EQ(peeks[0].segment, 0x1942);
    EXPECT_EQ(peeks[0].offset, 0);
    EXPECT_EQ(peeks[0].count, 4u);
    EXPECT_EQ(peeks[1].offset, 0xFFFE);
    EXPECT_EQ(peeks[1].count, 16u);
    EXPECT_TRUE(messages.empty());

    struct Case {
        const char* text;
        size_t entries;
        uint32_t last_count;
        size_t messages;
    };
    const Case cases[] = {
        {"1:10000:0:1 2:0:0:1", 0, 0, 1},
        {"1:0:12345:1", 0, 0, 1},
        {"1:0:0:-1", 0, 0, 0},
        {"1:0:0:FFFFFFFFFFFF 2:0:0:1", 2, 1, 1},
        {"1:0:0:1001", 1, PEEK_COUNT_MAX, 1},
        {"1:0:0 2:0:0:1", 0, 0, 0},
        {"1:2:3:4x 2:0:0:5", 2, 5, 0},
    };
    for (const Case& c : cases) {
        messages.clear();
        peeks = host_parse_peeks(c.text, collect);
        EXPECT_EQ(peeks.size(), c.entries) << c.text;
        if (!peeks.empty()) {
            EXPECT_EQ(peeks.back().count, c.last_count) << c.text;
        }
        EXPECT_EQ(messages.size(), c.messages) << c.text;
    }
}

TEST(HostScripts, KeyTaps)
{
    std::string text = "30:alt+q 31:F4  40:" + std::string(100, 'k') + " 41 42:x";
    auto taps = host_parse_taps(text.c_str(), collect);
    ASSERT_EQ(taps.size(), 3u);
    EXPECT_EQ(taps[0].number, 30);
    EXPECT_STREQ(taps[0].name, "alt+q");
    EXPECT_STREQ(taps[1].name, "F4");
    EXPECT_EQ(std::string(taps[2].name), std::string(63, 'k'));
}

TEST(HostScripts, JoystickStatesAreClamped)
{
    auto joy = host_parse_joy("0:0,0,0 100:-32768,0,1 200:0,0,0", collect);
    ASSERT_EQ(joy.size(), 3u);
    int32_t x = 7, y = 7;
    struct Reading {
        int32_t frame, x, y, buttons;
    };
    for (Reading r : {Reading{-5, 0, 0, 0}, Reading{99, 0, 0, 0}, Reading{100, -32768, 0, 1},
                      Reading{199, -32768, 0, 1}, Reading{200, 0, 0, 0}, Reading{5000, 0, 0, 0}}) {
        EXPECT_EQ(host_joy_script_read(joy, r.frame, &x, &y), r.buttons) << r.frame;
        EXPECT_EQ(x, r.x);
        EXPECT_EQ(y, r.y);
    }
    EXPECT_EQ(host_parse_joy("0:1,2,1 5:1;2,3 9:0,0,0", collect).size(), 1u);
    messages.clear();
    joy = host_parse_joy("1:-99999,40000,7 2:99999999999999999999,0,-1", collect);
    ASSERT_EQ(joy.size(), 2u);
    EXPECT_EQ(joy[0].x, -32768);
    EXPECT_EQ(joy[0].y, 32767);
    EXPECT_EQ(joy[0].buttons, 3);
    EXPECT_EQ(joy[1].x, 32767);
    EXPECT_EQ(joy[1].buttons, 0);
    EXPECT_EQ(messages.size(), 2u);
}

TEST(HostScripts, TheFrameLimit)
{
    struct Case {
        const char* text;
        int32_t limit;
        bool message;
    };
    const Case cases[] = {
        {"0", 0, false},
        {"250", 250, false},
        {"-1", -1, false},
        {" 12 ", 12, false},
        {"12x", -1, true},
        {"", -1, true},
        {"ten", -1, true},
        {"99999999999", INT32_MAX, true},
        {"-99999999999", -1, false},
    };
    for (const Case& c : cases) {
        messages.clear();
        EXPECT_EQ(host_parse_frame_limit(c.text, collect), c.limit) << c.text;
        EXPECT_EQ(messages.size(), c.message ? 1u : 0u) << c.text;
    }
}

TEST(HostScripts, CheatsByName)
{
    CheatFlags flags{};
    messages.clear();
    EXPECT_EQ(host_parse_cheats("walk_map=8, max_honor max_honorx,,walk_melee=0 no_encounters=3 "
                                "faster_troops=x stealth=-2",
                                &flags, collect),
              2);
    EXPECT_EQ(flags.walk_map, 8);
    EXPECT_EQ(flags.max_honor, 1);
    EXPECT_EQ(flags.walk_melee, 1); // clamped
    EXPECT_EQ(flags.no_encounters, 3);
    EXPECT_EQ(flags.faster_troops, 0);
    EXPECT_EQ(flags.stealth, -2);
    const std::vector<std::string> expected = {
        "TESSARIN_CHEATS: no cheat \"max_honorx\"",
        "TESSARIN_CHEATS: walk_melee=0 is clamped to 1 (1 to 8)",
        "TESSARIN_CHEATS: \"faster_troops=x\" has no number after '='",
    };
    EXPECT_EQ(messages, expected);

    CheatMenuBlock block{};
    host_cheats_to_menu(&flags, &block);
    EXPECT_EQ(block.values[6], 3);
    EXPECT_EQ(block.values[8], 0);
    EXPECT_EQ(block.values[7], 3);
    block.values[5] = 2;
    host_cheats_from_menu(&block, &flags);
    EXPECT_EQ(flags.faster_troops, 4);
    EXPECT_EQ(flags.walk_map, 8);
    EXPECT_EQ(flags.walk_melee, 1);
}

} // namespace
