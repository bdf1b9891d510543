// The title's set-up routines, input polling, quitting, memory and the
// shared waits and random numbers, each on the small title machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "game/title/title_main_steps.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/modules.h"
#include "tests/game/title/title_rig.h"

namespace {

// Runs the title's set-up and input routines one at a time on a small machine whose keys, buttons,
// clock and memory blocks come from the test. Results are read from AX, the data segment, the
// hand-over record and the ordered list of gate calls. Routines that may end the module run inside
// exit_status, which answers -1 when they return normally. The gate list grows through a whole
// test, so tests with several phases clear it in between.
class TitleCore : public TitleRig {};

constexpr uint16_t DRIVER = 0x6000;

struct DriverTableCase {
    uint8_t first;
    uint16_t count;
    bool linked;
};

TEST_F(TitleCore, DriverTableTakesValidHeadersAndRefusesTheRest)
{
    // The table has a fixed end: entries 158 to 164 still fit, while 160 to 166 and entry 255 do
    // not. A count of zero is refused as well, even though it would write nothing.
    const DriverTableCase cases[] = {
        {0, 48, true}, {158, 7, true}, {0, 0, false}, {160, 7, false}, {255, 1, false}};
    for (const DriverTableCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "first " << int{c.first} << " count " << c.count);
        // A refused header leaves the routine through the module's exit and not by its return, so
        // each case sets SP and BP afresh.
        cpu.sp = 0xF000;
        cpu.bp = 0x1111;
        // The driver's header as the test lays it out: the word at 40 is expected as the segment
        // of every jump, the byte at 46 is the first entry, the word at 48 the count, and the
        // entry offsets start at 50.
        pc_write16(DRIVER, 40, 0x1234);
        pc_write8(DRIVER, 46, c.first);
        pc_write16(DRIVER, 48, c.count);
        for (uint16_t k = 0; k < 100; ++k) {
            pc_write16(DRIVER, static_cast<uint16_t>(50 + 2 * k), static_cast<uint16_t>(0x100 + k));
        }
        // Each five-byte entry starts with EAh, the far jump opcode, and everything else up to
        // 8000 is 77h, so a stray write inside or behind the table shows.
        for (uint16_t at = TITLE_DRIVER_JUMP_TABLE; at < 8000; ++at) {
            put8(at, at < TITLE_DRIVER_JUMP_END && (at - TITLE_DRIVER_JUMP_TABLE) % 5 == 0 ? 0xEA : 0x77);
        }
        testing::internal::CaptureStderr();
        int status = exit_status([&] { call_far(title_fill_driver_table, {DRIVER}); });
        std::string err = testing::internal::GetCapturedStderr();
        if (c.linked) {
            EXPECT_EQ(status, -1);
            // The driver's offsets are taken from the start of its list whatever the first entry
            // is: with first 158 and count 7 the last one is entry 164, and it gets offset 106h,
            // not 100h + 164.
            uint16_t last = static_cast<uint16_t>(TITLE_DRIVER_JUMP_TABLE + 5 * (c.first + c.count - 1));
            EXPECT_EQ(get8(last), 0xEA); // the opcode stays
            EXPECT_EQ(get16(last + 1), 0x100 + c.count - 1);
            EXPECT_EQ(get16(last + 3), 0x1234);
            EXPECT_EQ(get16(last + 6), 0x7777); // the next entry is untouched
        } else {
            EXPECT_EQ(status, 99);
            EXPECT_NE(err.find("overture: the driver at segment 6000"), std::string::npos) << err;
            // A refusal must come before the first write: neither the table's first target nor the
            // byte after its end has changed.
            EXPECT_EQ(get8(TITLE_DRIVER_JUMP_END), 0x77);
            EXPECT_EQ(get16(TITLE_DRIVER_JUMP_TABLE + 1), 0x7777);
        }
    }
}

TEST_F(TitleCore, StartVideoSeedsFromTheClockAndSetsTheMode)
{
    // The seed is the DX the title's interrupt hook answers for int 1Ah.
    runtime_hooks.interrupt_hook = mod_title_interrupt_hook;
    // The low word, 4441h, becomes the seed; 1234h must not reach the state's high word, which
    // ends as 0.
    clock = 0x12344441;
    // Words 84 and 104 hold the addresses of two records; the routine is expected to write 3 and 4
    // into their words at 16.
    put16(84, 300);
    put16(104, 330);
    put8(TITLE_VIDEO_MODE_FLAGS, 0x80);
    put8(TITLE_VIDEO_MODE_EXTRA, 0x01);
    call(title_start_video, {});
    EXPECT_EQ(get16(TITLE_RANDOM_STATE), 0x4441);
    EXPECT_EQ(get16(TITLE_RANDOM_STATE + 2), 0);
    EXPECT_EQ(gates, (std::vector<int>{GFX_SET_MODE_13H, GFX_ALLOC_PAGE}));
    EXPECT_EQ(get16(300 + 16), 3);
    EXPECT_EQ(get16(330 + 16), 4);
}

TEST_F(TitleCore, BackPageThatCannotBeHadEndsAsAFailure)
{
    // A page segment of 0 stands for a failed allocation; the run must then end before any segment
    // is handed to the driver.
    answer = [](const RigGfxCall&) -> uint16_t { return 0; };
    testing::internal::CaptureStderr();
    int status = exit_status([&] { call(title_setup_back_page, {}); });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 255);
    EXPECT_NE(err.find("overture: no memory for the back page"), std::string::npos);
    EXPECT_EQ(count(GFX_SET_PAGE_SEGMENT), 0);

    gates.clear();
    // Now a page is had, and its segment is set after the allocation.
    answer = [](const RigGfxCall&) -> uint16_t { return 0x5000; };
    call(title_setup_back_page, {});
    EXPECT_EQ(gates, (std::vector<int>{GFX_ALLOC_PAGE, GFX_SET_PAGE_SEGMENT}));
}

TEST_F(TitleCore, RandomDrawsFollowTheRunTimesGenerator)
{
    put16(TITLE_RANDOM_STATE, 1);
    put16(TITLE_RANDOM_STATE + 2, 0);
    std::vector<uint16_t> drawn;
    for (int i = 0; i < 5; ++i) {
        call(title_random, {3});
        drawn.push_back(cpu.ax);
    }
    // These fit the familiar C run-time generator, whose first draws from seed 1 are 41, 18467,
    // 6334, 26500 and 19169, scaled as draw * 3 / 32768. 18467 gives 1 that way, where a remainder
    // by 3 would give 2.
    EXPECT_EQ(drawn, (std::vector<uint16_t>{0, 1, 0, 2, 1}));
    // With a range of 1 the answer is 0 whatever was drawn.
    for (int i = 0; i < 20; ++i) {
        call(title_random, {1});
        EXPECT_EQ(cpu.ax, 0);
    }
}

TEST_F(TitleCore, WaitTicksCountsTheTickByte)
{
    struct Case {
        uint16_t n;
        uint8_t per_wait;
        int waits;
    };
    // 0 and negative return at once; 256 takes only the low byte, so a
    // counter that stands still ends at the first look.
    const Case cases[] = {{0, 1, 0}, {0xFFFF, 1, 0}, {256, 0, 1}, {3, 1, 3}, {0x0102, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        waits = 0;
        ticks_per_wait = c.per_wait;
        // Starting at FEh makes the three-tick case pass FFh, 00h and 01h, so the count must hold
        // across the byte's wrap.
        put8(TITLE_TIMER_COUNTERS, 0xFE);
        call(title_wait_ticks, {c.n});
        EXPECT_EQ(waits, c.waits);
    }
}

TEST_F(TitleCore, AllocationRoundsUpToParagraphs)
{
    put_text(2000, "ITEM");
    // Bytes asked for and paragraphs expected: 7100 / 16 is 443.75, so 444. The last size has a
    // low word of 0 and fails if the high word is dropped.
    const uint32_t sizes[][2] = {{16, 1}, {17, 2}, {7100, 444}, {0x10000, 0x1000}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s[0]);
        dos.next_block = 0x6000;
        call(title_alloc_or_exit, {static_cast<uint16_t>(s[0]), static_cast<uint16_t>(s[0] >> 16), 2000});
        EXPECT_EQ(cpu.ax, 0x6000);
        // The next free block moves on by exactly the paragraphs that were granted.
        EXPECT_EQ(dos.next_block, 0x6000 + s[1]);
    }
}

TEST_F(TitleCore, AllocationFailureLeavesGraphicsAndEndsAsAFailure)
{
    // A name longer than the message buffer holds is cut, not written past it.
    const std::string names[] = {"ITEM", std::string(40, 'N')};
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        put_text(2000, name);
        // The pieces end in '$', the end mark of DOS's print-string call, and so must the message
        // put together from them.
        put_text(TITLE_TEXT_NO_MEMORY, " -$");
        put_text(TITLE_TEXT_NO_MEMORY_END, "LOW$");
        dos.next_block = 8; // DOS's code for no memory
        gates.clear();
        // The exit abandons the routine's frame, so SP is kept here and put back with BP before
        // the next name.
        uint16_t sp = cpu.sp;
        testing::internal::CaptureStderr();
        int status = exit_status([&] { call(title_alloc_or_exit, {100, 0, 2000}); });
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 255);
        // The error stream gets the name in full, even where the message on the stack is cut.
        EXPECT_NE(err.find("overture: not enough memory for " + name), std::string::npos) << err;
        EXPECT_EQ(gates, (std::vector<int>{SDRV_COMMAND})); // no sdrv_stop on this path
        // The frame: return offset at SP - 8, saved BP below it, the buffer under that.
        uint16_t bp = static_cast<uint16_t>(sp - 6 - 2 - 2);
        EXPECT_EQ(get16(bp), 0x1111) << "saved BP";
        // The buffer starts 34 bytes below the saved BP: 33 characters and the closing zero. A
        // longer text would overwrite the saved BP, which is why that is checked too.
        std::string shown = text_at(static_cast<uint16_t>(bp - 34));
        EXPECT_LE(shown.size(), 33u);
        EXPECT_EQ(shown.back(), '$');
        EXPECT_EQ(shown.substr(0, 4), name.substr(0, 4));
        cpu.sp = sp;
        cpu.bp = 0x1111;
    }
}

TEST_F(TitleCore, FlushKeysReadsEveryWaitingKey)
{
    keys = {0x1E61, 0x3062, 0x2E63};
    call(title_flush_keys, {});
    EXPECT_TRUE(keys.empty());
    // Call 90 looks and 91 reads. Each key costs one pair, and a last look that finds nothing ends
    // the loop, so three keys make seven calls.
    EXPECT_EQ(gates, (std::vector<int>{90, 91, 90, 91, 90, 91, 90}));
    gates.clear();
    call(title_flush_keys, {});
    EXPECT_EQ(gates, (std::vector<int>{90}));
}

TEST_F(TitleCore, PollInputTakesAKeyOrTheButton)
{
    struct Case {
        std::deque<uint16_t> keys;
        uint16_t joystick;
        std::deque<uint16_t> button;
        uint16_t result;
        size_t keys_left;
    };
    // One poll takes at most one key: with two waiting and the button down the answer is still 1
    // and the second key stays. A joystick word of 2 does not count as a joystick, so its pressed
    // button is ignored.
    const Case cases[] = {{{}, 0, {}, 0, 0},
                          {{0x1E61}, 0, {}, 1, 0},
                          {{}, 1, {1}, 1, 0},
                          {{0x1E61, 0x3062}, 1, {1}, 1, 1},
                          {{}, 2, {1}, 0, 0}};
    for (const Case& c : cases) {
        keys = c.keys;
        button = c.button;
        pc_write16(HAND_OVER_SEGMENT, hand_over::JOYSTICK_PRESENT, c.joystick);
        call(title_poll_input, {});
        EXPECT_EQ(cpu.ax, c.result);
        EXPECT_EQ(keys.size(), c.keys_left);
    }
}

TEST_F(TitleCore, QuitKeyAndBreakRequestEndTheModule)
{
    put8(TITLE_TIMER_INSTALLED, 1);
    keys = {TITLE_KEY_QUIT};
    EXPECT_EQ(exit_status([&] { call(title_poll_input, {}); }), 0);
    EXPECT_EQ(sounds.front().second, 0);
    // The key is looked for and read before the shutdown calls begin.
    EXPECT_EQ(gates, (std::vector<int>{90, 91, SDRV_COMMAND, SDRV_STOP}));
    EXPECT_EQ(get8(TITLE_TIMER_INSTALLED), 0);
    EXPECT_NE(std::find(dos.interrupts.begin(), dos.interrupts.end(), 0x10), dos.interrupts.end());

    gates.clear();
    put8(TITLE_BREAK_REQUESTED, 0);
    // Without a request the routine returns and makes no gate call.
    EXPECT_EQ(exit_status([&] { call(title_check_break, {}); }), -1);
    EXPECT_TRUE(gates.empty());
    put8(TITLE_BREAK_REQUESTED, 1);
    put16(TITLE_SAVED_BREAK_SEGMENT, 0xF000);
    put16(TITLE_SAVED_BREAK_OFFSET, 0xD1A0);
    EXPECT_EQ(exit_status([&] { call(title_check_break, {}); }), 0);
    EXPECT_EQ(gates, (std::vector<int>{SDRV_COMMAND, SDRV_STOP}));
    // Vector 1Bh, the keyboard break interrupt, lies at 1Bh * 4 = 6Ch, offset first and segment
    // after it.
    EXPECT_EQ(pc_read16(0, 0x6C), 0xD1A0);
    EXPECT_EQ(pc_read16(0, 0x6E), 0xF000);
}

TEST_F(TitleCore, ButtonReleaseWaitsOnlyWithAJoystick)
{
    pc_write16(HAND_OVER_SEGMENT, hand_over::JOYSTICK_PRESENT, 0);
    call(title_wait_button_release, {});
    EXPECT_TRUE(gates.empty());
    pc_write16(HAND_OVER_SEGMENT, hand_over::JOYSTICK_PRESENT, 1);
    // The first released answer does not end the routine: all five are read, and the three waits
    // match the three pressed ones.
    button = {1, 1, 0, 1, 0};
    ticks_per_wait = 1;
    call(title_wait_button_release, {});
    EXPECT_EQ(count(95), 5);
    EXPECT_EQ(waits, 3);
}

TEST_F(TitleCore, HomeRegionBandsPickTheOriginTables)
{
    for (uint16_t t = 0; t < 9; ++t) {
        put16(static_cast<uint16_t>(TITLE_ORIGIN_TEXT_TABLE_A + 2 * t), static_cast<uint16_t>(0xA00 + t));
    }
    struct Case {
        uint16_t v, first_table, second_table;
    };
    // The values stand on both sides of the band's edges: 12 to 34 takes table A first, while 11
    // and 35 take table B.
    const Case cases[] = {{11, TITLE_ORIGIN_TEXT_TABLE_B, TITLE_ORIGIN_TEXT_TABLE_C},
                          {12, TITLE_ORIGIN_TEXT_TABLE_A, TITLE_ORIGIN_TEXT_TABLE_C},
                          {34, TITLE_ORIGIN_TEXT_TABLE_A, TITLE_ORIGIN_TEXT_TABLE_C},
                          {35, TITLE_ORIGIN_TEXT_TABLE_B, TITLE_ORIGIN_TEXT_TABLE_A}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        // Seed 1 draws 0, then 1.
        put16(TITLE_RANDOM_STATE, 1);
        put16(TITLE_RANDOM_STATE + 2, 0);
        title_main_set_home_region(c.v);
        // The value goes into six records 96 bytes apart, from 176 up to 656.
        for (uint16_t i = 0; i < 6; ++i) {
            EXPECT_EQ(get16(static_cast<uint16_t>(176 + 96 * i)), c.v);
        }
        EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::ORIGIN_TEXT_A), get16(c.first_table));
        // The second draw is 1, hence the second word of its table, two bytes on.
        EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::ORIGIN_TEXT_B), get16(c.second_table + 2));
    }
}

TEST_F(TitleCore, MainEndsWithTheHandOverFieldsAndTheSetUpUndone)
{
    put16(84, 300);
    put8(TITLE_TIMER_INSTALLED, 1);
    put16(TITLE_SAVED_BREAK_SEGMENT, 0xF000);
    put16(TITLE_SAVED_BREAK_OFFSET, 0xD1A0);
    // Both words start with values other than the expected ones, so the test shows that they were
    // written.
    pc_write16(HAND_OVER_SEGMENT, hand_over::WORD_118, 0);
    pc_write16(HAND_OVER_SEGMENT, hand_over::WORD_116, 7);
    // A finished title ends with status 1, unlike the 0 of the quit key and the break request.
    EXPECT_EQ(exit_status([] { title_main_finish(); }), 1);
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::WORD_116), 0);
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::WORD_118), 1);
    EXPECT_EQ(get8(TITLE_TIMER_INSTALLED), 0);
    EXPECT_EQ(pc_read16(0, 0x6C), 0xD1A0);
    EXPECT_EQ(sounds.front().second, 0);
    EXPECT_EQ(gates.front(), SDRV_COMMAND);
    EXPECT_EQ(gates[1], GFX_SCREEN_OFF);
}

} // namespace
