// The automation scripts' parsers: the entries each yields, where a
// malformed entry stops the reading, and the bounds of the strict values.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/scripts.h"

namespace {

// Shared by the tests below, so a test that counts messages clears it first.
std::vector<std::string> messages;

// The parsers take a plain function to report to. Storing a std::string copies the text, so it
// does not matter how long the parser keeps its buffer.
void collect(const char* message)
{
    messages.push_back(message);
}

TEST(HostScripts, KeyWords)
{
    // Commas and blanks both separate entries, and the empty place between two commas is skipped.
    // The 200 has no word and gets 0.
    auto keys = host_parse_keys("100:1c0d, 100:011b,,150:3b00  200 300:1", collect);
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0].frame, 100);
    EXPECT_EQ(keys[0].word, 0x1C0D);
    EXPECT_EQ(keys[1].word, 0x011B);
    EXPECT_EQ(keys[2].frame, 150);
    EXPECT_EQ(keys[2].word, 0x3B00);
    EXPECT_EQ(keys[3].frame, 200);
    EXPECT_EQ(keys[3].word, 0);
    EXPECT_EQ(keys[4].word, 1);
    // A null text, as from a variable that is not set, is an empty script.
    EXPECT_TRUE(host_parse_keys(nullptr, collect).empty());
}

TEST(HostScripts, ScanCodes)
{
    // The e follows the sign, and the code is hexadecimal in either case of letters, up to FF.
    auto scans = host_parse_scans("50:+1c 52:-1c 60:+e48 61:-eFF", collect);
    ASSERT_EQ(scans.size(), 4u);
    EXPECT_TRUE(scans[0].make);
    EXPECT_FALSE(scans[0].extended);
    EXPECT_EQ(scans[0].code, 0x1C);
    EXPECT_FALSE(scans[1].make);
    EXPECT_TRUE(scans[2].extended);
    EXPECT_EQ(scans[2].code, 0x48);
    EXPECT_EQ(scans[3].code, 0xFF);
}

TEST(HostScripts, ScreenshotPictureAndTapNumbers)
{
    // A hexadecimal part after the number, as in 7:ff, is accepted and does not change the frame.
    // Blanks may stand before a comma and at the start.
    auto shots = host_parse_frames_list(" 5,7:ff 9 ,12", "TESSARIN_SHOTS", collect);
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_EQ(shots[0].frame, 5);
    EXPECT_EQ(shots[1].frame, 7);
    EXPECT_EQ(shots[3].frame, 12);
    // 63 characters are the longest name accepted, and it has to come back uncut. The test below
    // refuses 64.
    const std::string tap_text = "30:alt+q 31:F4  40:" + std::string(63, 'k');
    auto taps = host_parse_taps(tap_text.c_str(), collect);
    ASSERT_EQ(taps.size(), 3u);
    EXPECT_EQ(taps[0].number, 30);
    EXPECT_STREQ(taps[0].name, "alt+q");
    EXPECT_STREQ(taps[1].name, "F4");
    EXPECT_EQ(std::string(taps[2].name), std::string(63, 'k'));
}

// Each malformed entry refuses its whole script with one message that
// names the entry and its place.
TEST(HostScripts, AMalformedEntryRefusesTheWholeScript)
{
    using Parser = size_t (*)(const char*);
    struct Case {
        const char* variable;
        Parser parse;
        const char* text;
        // Null where the wording is not compared. The number of messages is still checked.
        const char* message;
    };
    // The lambdas give the parsers one common form that returns the number of entries. They
    // capture nothing, so they convert to plain function pointers.
    const Parser keys = [](const char* t) { return host_parse_keys(t, collect).size(); };
    const Parser scans = [](const char* t) { return host_parse_scans(t, collect).size(); };
    const Parser shots = [](const char* t) {
        return host_parse_frames_list(t, "TESSARIN_SHOTS", collect).size();
    };
    const Parser peeks = [](const char* t) { return host_parse_peeks(t, collect).size(); };
    const Parser taps = [](const char* t) { return host_parse_taps(t, collect).size(); };
    const Parser joy = [](const char* t) { return host_parse_joy(t, collect).size(); };
    // One character over the longest key name. The string has to outlive the table, which keeps a
    // pointer into it.
    const std::string long_tap = "1:a 2:" + std::string(64, 'k');
    // A word may be left out together with its colon, but "1:" with nothing after it is refused.
    // Scan codes are separated by blanks alone, so "50:+1c,52:-1c" is a single bad entry.
    const Case cases[] = {
        {"keys", keys, "2:zz 3:1c0d",
         "TESSARIN_KEYS: entry 1, \"2:zz\", is not frame:word (a key word 0 to FFFF)"},
        {"keys", keys, "2:1c0d 3:1c0dx",
         "TESSARIN_KEYS: entry 2, \"3:1c0dx\", is not frame:word (a key word 0 to FFFF)"},
        {"keys", keys, "5:1c0d 6:10000",
         "TESSARIN_KEYS: entry 2, \"6:10000\", is not frame:word (a key word 0 to FFFF)"},
        {"keys", keys, "1:1 x:5",
         "TESSARIN_KEYS: entry 2, \"x:5\", is not frame:word (a key word 0 to FFFF)"},
        {"keys", keys, "1: 2", "TESSARIN_KEYS: entry 1, \"1:\", is not frame:word (a key word 0 to FFFF)"},
        {"keys", keys, "1:-1", "TESSARIN_KEYS: entry 1, \"1:-1\", is not frame:word (a key word 0 to FFFF)"},
        {"scans", scans, "1:+1FF",
         "TESSARIN_SCANS: entry 1, \"1:+1FF\", is not frame:+code or frame:-code (e before an extended code, "
         "0 to FF)"},
        {"scans", scans, "50:+1c,52:-1c",
         "TESSARIN_SCANS: entry 1, \"50:+1c,52:-1c\", is not frame:+code or frame:-code (e before an "
         "extended code, 0 to FF)"},
        {"scans", scans, "50:+1c 52",
         "TESSARIN_SCANS: entry 2, \"52\", is not frame:+code or frame:-code (e before an extended code, 0 "
         "to FF)"},
        {"scans", scans, "50:x1c",
         "TESSARIN_SCANS: entry 1, \"50:x1c\", is not frame:+code or frame:-code (e before an extended code, "
         "0 to FF)"},
        {"scans", scans, "50:+e",
         "TESSARIN_SCANS: entry 1, \"50:+e\", is not frame:+code or frame:-code (e before an extended code, "
         "0 to FF)"},
        {"shots", shots, "5 9:zz",
         "TESSARIN_SHOTS: entry 2, \"9:zz\", is not a frame number (or number:hex)"},
        {"shots", shots, "1 99999999999",
         "TESSARIN_SHOTS: entry 2, \"99999999999\", is not a frame number (or number:hex)"},
        {"shots", shots, "5 -", "TESSARIN_SHOTS: entry 2, \"-\", is not a frame number (or number:hex)"},
        {"peeks", peeks, "1:0:0 2:0:0:1",
         "TESSARIN_PEEK: entry 1, \"1:0:0\", is not frame:segment:offset:count (segment and offset 0 to "
         "FFFF)"},
        {"peeks", peeks, "2:0:0:1 1:10000:0:1",
         "TESSARIN_PEEK: entry 2, \"1:10000:0:1\", is not frame:segment:offset:count (segment and offset 0 "
         "to FFFF)"},
        {"peeks", peeks, "1:2:3:4x",
         "TESSARIN_PEEK: entry 1, \"1:2:3:4x\", is not frame:segment:offset:count (segment and offset 0 to "
         "FFFF)"},
        {"taps", taps, "30:alt+q 41 42:x",
         "TESSARIN_TAPS: entry 2, \"41\", is not number:key name (at most 63 characters)"},
        {"taps", taps, long_tap.c_str(), nullptr},
        {"joy", joy, "0:1,2,1 5:1;2,3", "TESSARIN_JOY: entry 2, \"5:1;2,3\", is not frame:x,y,buttons"},
        {"joy", joy, "0:1,2", "TESSARIN_JOY: entry 1, \"0:1,2\", is not frame:x,y,buttons"},
    };
    for (const Case& c : cases) {
        messages.clear();
        // None of the entries may be kept, not even the good ones before or after the bad one.
        EXPECT_EQ(c.parse(c.text), 0u) << c.text;
        // This has to stop the test on failure, as messages[0] is read next.
        ASSERT_EQ(messages.size(), 1u) << c.text;
        if (c.message) {
            EXPECT_EQ(messages[0], std::string(c.message) + ": the script is not used") << c.text;
        }
    }
}

TEST(HostScripts, MemoryDumpsAreBounded)
{
    messages.clear();
    // The count is hexadecimal too, so 10 means 16 bytes. A dump that runs past the end of its
    // segment, from FFFE here, is not refused.
    auto peeks = host_parse_peeks("10:1942:0:4 20:A000:FFFE:10", collect);
    ASSERT_EQ(peeks.size(), 2u);
    EXPECT_EQ(peeks[0].frame, 10);
    EXPECT_EQ(peeks[0].segment, 0x1942);
    EXPECT_EQ(peeks[0].offset, 0);
    EXPECT_EQ(peeks[0].count, 4u);
    EXPECT_EQ(peeks[1].offset, 0xFFFE);
    EXPECT_EQ(peeks[1].count, 16u);
    EXPECT_TRUE(messages.empty());
    // A count past the limit is cut, with a message.
    peeks = host_parse_peeks("1:0:0:FFFFFFFFFFFF 2:0:0:1", collect);
    // Unlike a malformed entry, a count that is too large leaves its script in use: both entries
    // are kept and one message is given.
    ASSERT_EQ(peeks.size(), 2u);
    EXPECT_EQ(peeks[0].count, PEEK_COUNT_MAX);
    EXPECT_EQ(messages.size(), 1u);
}

TEST(HostScripts, TheSeed)
{
    struct Case {
        const char* text;
        bool accepted;
        uint64_t seed;
    };
    // The prefix chooses the base as in C: 0x10 is 16 and 010 is 8, so 08 is no number. Blanks
    // around the number are allowed, signs are not, and 2 to the power of 64 is the first value
    // too large.
    const Case cases[] = {
        {"0", true, 0},
        {"0x10", true, 16},
        {"010", true, 8},
        {" 12 ", true, 12},
        {"18446744073709551615", true, UINT64_MAX},
        {"abc", false, 7},
        {"12abc", false, 7},
        {"-1", false, 7},
        {"+1", false, 7},
        {"1e23", false, 7},
        {"18446744073709551616", false, 7},
        {"", false, 7},
        {"08", false, 7},
    };
    for (const Case& c : cases) {
        messages.clear();
        // A refused text has to leave the caller's seed as it was, hence the 7 in the table.
        uint64_t seed = 7;
        EXPECT_EQ(host_parse_seed(c.text, &seed, collect), c.accepted) << c.text;
        EXPECT_EQ(seed, c.seed) << c.text;
        if (c.accepted) {
            EXPECT_TRUE(messages.empty()) << c.text;
        } else {
            ASSERT_EQ(messages.size(), 1u) << c.text;
            EXPECT_EQ(messages[0], std::string("TESSARIN_SEED: \"") + c.text +
                                       "\" is not a seed (a number from 0 to 18446744073709551615, 0x for "
                                       "hexadecimal): not used");
        }
    }
}

TEST(HostScripts, JoystickStatesAreClamped)
{
    auto joy = host_parse_joy("0:0,0,0 100:-32768,0,1 200:0,0,0", collect);
    ASSERT_EQ(joy.size(), 3u);
    int32_t x = 7, y = 7;
    struct Reading {
        int32_t frame, x, y, buttons;
    };
    // A state holds until the next entry's frame: 199 still reads the one set at 100, and 5000 the
    // last one. Before the first entry the stick is centred with no button down.
    for (Reading r : {Reading{-5, 0, 0, 0}, Reading{99, 0, 0, 0}, Reading{100, -32768, 0, 1},
                      Reading{199, -32768, 0, 1}, Reading{200, 0, 0, 0}, Reading{5000, 0, 0, 0}}) {
        EXPECT_EQ(host_joy_script_read(joy, r.frame, &x, &y), r.buttons) << r.frame;
        EXPECT_EQ(x, r.x);
        EXPECT_EQ(y, r.y);
    }
    messages.clear();
    // Buttons are held between 0 and 3 by clamping and not by masking: 7 gives 3, while -1 gives
    // 0, where a mask would give 3. The number too long for an integer becomes 32767.
    joy = host_parse_joy("1:-99999,40000,7 2:99999999999999999999,0,-1", collect);
    ASSERT_EQ(joy.size(), 2u);
    EXPECT_EQ(joy[0].x, -32768);
    EXPECT_EQ(joy[0].y, 32767);
    EXPECT_EQ(joy[0].buttons, 3);
    EXPECT_EQ(joy[1].x, 32767);
    EXPECT_EQ(joy[1].buttons, 0);
    // One message for each entry, although three values of the first one were clamped.
    EXPECT_EQ(messages.size(), 2u);
}

TEST(HostScripts, TheFrameLimit)
{
    struct Case {
        const char* text;
        int32_t limit;
        bool message;
    };
    // Text that is no number gives -1 with a message. A number too large is cut to INT32_MAX with
    // a message, while one far below zero becomes -1 silently.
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
    // The result counts the refused entries: the unknown name and the one without a number. The
    // clamped walk_melee is reported but still applied, so it is not counted.
    EXPECT_EQ(host_parse_cheats("walk_map=8, max_honor max_honorx,,walk_melee=-1 no_encounters=3 "
                                "faster_troops=x stealth=-2",
                                &flags, collect),
              2);
    EXPECT_EQ(flags.walk_map, 8);
    // A name without a value switches its cheat on with 1.
    EXPECT_EQ(flags.max_honor, 1);
    EXPECT_EQ(flags.walk_melee, 1); // clamped
    EXPECT_EQ(flags.no_encounters, 3);
    EXPECT_EQ(flags.faster_troops, 0);
    // Negative values are not clamped for this cheat, unlike for walk_melee.
    EXPECT_EQ(flags.stealth, -2);
    const std::vector<std::string> expected = {
        "TESSARIN_CHEATS: no cheat \"max_honorx\"",
        "TESSARIN_CHEATS: walk_melee=-1 is clamped to 1 (1 to 8)",
        "TESSARIN_CHEATS: \"faster_troops=x\" has no number after '='",
    };
    // The messages have to come in the order of the entries.
    EXPECT_EQ(messages, expected);

    CheatMenuBlock block{};
    host_cheats_to_menu(&flags, &block);
    EXPECT_EQ(block.values[6], 3);
    EXPECT_EQ(block.values[8], 0);
    EXPECT_EQ(block.values[7], 3);
    // The menu keeps a multiplier as a power of two, so 2 here comes back as faster_troops 4. The
    // block was filled from the flags first, so the other cheats return unchanged.
    block.values[5] = 2;
    host_cheats_from_menu(&block, &flags);
    EXPECT_EQ(flags.faster_troops, 4);
    EXPECT_EQ(flags.walk_map, 8);
    EXPECT_EQ(flags.walk_melee, 1);

    // 0 is a plain "off", for a multiplier too.
    messages.clear();
    flags = CheatFlags{};
    // Starting from 4 shows that the 0 is really stored and does not just find a flag that was
    // already off.
    flags.walk_map = 4;
    // Nothing is refused or clamped: 0 is not raised to the lower bound of 1, as -1 was above.
    EXPECT_EQ(host_parse_cheats("walk_map=0 faster_troops=0 stealth=0", &flags, collect), 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(flags.walk_map, 0);
    EXPECT_EQ(flags.faster_troops, 0);
}

} // namespace
