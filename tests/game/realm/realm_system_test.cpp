// The strategic program's system routines: the random number in a range,
// the clamp, the delay, memory blocks, the input waits and the ways out.
#include <gtest/gtest.h>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_data.h"
#include "game/realm/core/realm_links.h"
#include "machine/pc/arena.h"
#include "machine/pc/callback_stack.h"
#include "machine/programs/hand_over.h"
#include "tests/support/realm_rig.h"

namespace {

// The routines are called by call_far with 16-bit words, and the tests look at the answer and at
// what the rig recorded: waits, gate calls, traces and keys left. These lists grow through a test,
// so one that makes several calls clears a list before counting again.
class RealmSystemTest : public RealmRig {
  protected:
    // The state is 32 bits wide and lies in memory as two words, the low one first.
    void seed(uint32_t value)
    {
        put16(REALM_RANDOM_STATE, static_cast<uint16_t>(value));
        put16(REALM_RANDOM_STATE + 2, static_cast<uint16_t>(value >> 16));
    }
    int16_t below(int16_t n)
    {
        return static_cast<int16_t>(call_far(realm_random_below, {static_cast<uint16_t>(n)}));
    }
};

TEST_F(RealmSystemTest, RandomBelowFollowsTheRunTimeGenerator)
{
    seed(1);
    std::vector<int16_t> got;
    for (int i = 0; i < 10; ++i) {
        got.push_back(below(64));
    }
    // Each number is the generator's value times 64 over 32768, not a remainder: 41 gives 2624 /
    // 32768 = 0, and 18467 gives 36.
    EXPECT_EQ(got, (std::vector<int16_t>{0, 36, 12, 51, 37, 30, 22, 57, 52, 47}));
    EXPECT_EQ(count_trace(0x29F7000E), 10);
}

TEST_F(RealmSystemTest, RandomBelowKeepsTheSignAndTheEdges)
{
    seed(1);
    // 41 times -4 is -164, and scaling by 32768 rounds it down to -1; a division that cuts toward
    // zero would give 0.
    EXPECT_EQ(below(-4), -1);
    seed(1);
    EXPECT_EQ(below(0), 0);
    // Seed 1 gives the generator's values 41, then 18467 (16384 or more).
    seed(1);
    EXPECT_EQ(below(2), 0);
    EXPECT_EQ(below(2), 1);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(below(1), 0);
    }
}

TEST_F(RealmSystemTest, ClampTestsTheLowBoundFirst)
{
    struct Case {
        int16_t x, lo, hi, want;
    };
    // The last two cases have crossed bounds. 5 is below 10 and gives 10 at once, although the
    // high bound is 3; a routine that tested the high bound first would give 3.
    const Case cases[] = {{0, 1, 128, 1}, {200, 1, 128, 128}, {-5, 1, 128, 1}, {64, 1, 128, 64},
                          {1, 1, 128, 1}, {128, 1, 128, 128}, {5, 10, 3, 10},  {12, 10, 3, 3}};
    for (const Case& c : cases) {
        uint16_t got = call_far(realm_clamp, {static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.lo),
                                              static_cast<uint16_t>(c.hi)});
        EXPECT_EQ(static_cast<int16_t>(got), c.want) << c.x << " in " << c.lo << ".." << c.hi;
    }
}

TEST_F(RealmSystemTest, DelayWaitsOnlyForAPositiveCount)
{
    // Taken as signed words, 0xFFFF is -1 and 0x8000 is -32768, so neither may turn into a long
    // wait.
    for (uint16_t n : {0, 0xFFFF, 0x8000, 3}) {
        EXPECT_EQ(call_far(realm_delay_ticks, {n}), 0);
    }
    EXPECT_EQ(waits, (std::vector<uint16_t>{3}));
}

TEST_F(RealmSystemTest, AllocRoundsUpToParagraphs)
{
    struct Case {
        uint16_t low, high, paragraphs;
    };
    // The size comes as a low and a high word. For 0xFFF1 the rounding adds 15 and carries out of
    // the low word: 0x10000 bytes are 0x1000 paragraphs, and a lost carry would leave 0.
    const Case cases[] = {{1, 0, 1}, {16, 0, 1}, {17, 0, 2}, {0, 1, 0x1000}, {0xFFF1, 0, 0x1000}};
    for (const Case& c : cases) {
        dos_arena_reset(0x5000, 0x9000);
        uint16_t free_before = dos_arena_largest_free();
        uint16_t segment = call_far(realm_alloc_paragraphs, {c.low, c.high, 0});
        EXPECT_GT(segment, 15);
        // The arena spends one paragraph more on the block's header, so 17 bytes take 2 + 1 = 3.
        EXPECT_EQ(free_before - dos_arena_largest_free(), c.paragraphs + 1) << c.low << ", " << c.high;
        EXPECT_EQ(call_far(realm_free_paragraphs, {segment}), 0);
        dos_arena_merge_free();
        EXPECT_EQ(dos_arena_largest_free(), free_before);
    }
}

TEST_F(RealmSystemTest, FailedAllocEndsAsAFailure)
{
    // Two paragraphs of arena cannot hold the 0x1000 bytes asked for. The third word, 100, is the
    // offset of the name that goes into the message.
    dos_arena_reset(0x5000, 0x5002);
    put_text(100, "pages");
    put_text(REALM_ALLOC_FAILURE_TEXT, "!");
    testing::internal::CaptureStderr();
    int status = exit_status([&] { call_far(realm_alloc_paragraphs, {0x1000, 0, 100}); });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, MODULE_EXIT_FAILURE);
    EXPECT_EQ(err, "Insufficient system memory - pages!\n");
}

TEST_F(RealmSystemTest, AMegabyteOrMoreIsOutOfMemoryNotATinyBlock)
{
    // 0x10FFF8 bytes round up to 0x11000 paragraphs. Cut to 16 bits that would be 0x1000, which
    // this arena could supply, so the size has to be refused before it is cut.
    dos_arena_reset(0x5000, 0x9000);
    for (uint16_t high : {0x0010, 0xFFFF}) {
        testing::internal::CaptureStderr();
        int status = exit_status([&] { call_far(realm_alloc_paragraphs, {0xFFF8, high, 0}); });
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, MODULE_EXIT_FAILURE) << high;
    }
}

TEST_F(RealmSystemTest, FlushKeyboardReadsEveryWaitingKey)
{
    call_far(realm_flush_keyboard);
    EXPECT_EQ(count_trace(0x100005BF), 1);
    // Two waiting keys make three checks: two that find a key and the one that finds none.
    keys = {0x1C0D, 0x3920};
    traces.clear();
    call_far(realm_flush_keyboard);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(count_trace(0x100005BF), 3);
}

TEST_F(RealmSystemTest, JoystickIdleWaitsTwiceAroundTheDelay)
{
    call_far(realm_wait_joystick_idle);
    EXPECT_TRUE(gate_calls.empty());
    pc_write16(HAND_OVER_SEGMENT, hand_over::JOYSTICK_PRESENT, 1);
    // The first wait reads 1, 1, 0 and the second 1, 0, which makes the five polls.
    button = {1, 1, 0, 1, 0};
    call_far(realm_wait_joystick_idle);
    EXPECT_EQ(gates(), (std::vector<int>{95, 95, 95, 95, 95}));
    EXPECT_EQ(waits, (std::vector<uint16_t>{3}));
    EXPECT_EQ(count_trace(0x29F70048), 1);
}

TEST_F(RealmSystemTest, ShutdownSilencesRestoresTheTimerAndGoesToTextMode)
{
    put8(REALM_TIMER_RUNNING, 1);
    call_far(realm_shutdown);
    EXPECT_EQ(gates(), (std::vector<int>{101}));
    EXPECT_EQ(gate_calls[0].words[0], 0);
    EXPECT_EQ(get8(REALM_TIMER_RUNNING), 0);
}

TEST_F(RealmSystemTest, ExitAndAbortEndWithQuit)
{
    EXPECT_EQ(exit_status([&] { call_far(realm_exit); }), MODULE_EXIT_QUIT);
    EXPECT_EQ(gates(), (std::vector<int>{101, 106}));
    gate_calls.clear();
    // exit_status gives -1 when the routine simply returns, as it does here while the abort flag
    // is down.
    EXPECT_EQ(exit_status([&] { call_far(realm_abort_check); }), -1);
    EXPECT_TRUE(gate_calls.empty());
    put8(REALM_ABORT_FLAG, 1);
    EXPECT_EQ(exit_status([&] { call_far(realm_abort_check); }), MODULE_EXIT_QUIT);
    EXPECT_EQ(gates(), (std::vector<int>{101, 106}));
}

// These two stand outside the fixture because menu_stand_in takes no arguments and has no other
// way to reach them.
uint16_t menu_answer = 0;
std::vector<uint16_t> menu_words;

void menu_stand_in()
{
    for (int i = 0; i < 5; ++i) {
        // The far return address fills the first four bytes at sp, so the arguments begin at sp +
        // 4.
        menu_words.push_back(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4 + 2 * i)));
    }
    cpu.ax = menu_answer;
    // The two pops remove the return address, as a far return would; the argument words stay on
    // the stack for the caller.
    pc_pop();
    pc_pop();
}

TEST_F(RealmSystemTest, EndOfGameQuitsOnOneElseGoesBackToTheTitle)
{
    realm_links.realm_menu_choice = menu_stand_in;
    realm_links.realm_check_disk = [] { cpu.sp = static_cast<uint16_t>(cpu.sp + 4); };
    menu_answer = 1;
    menu_words.clear();
    EXPECT_EQ(exit_status([&] { call_far(realm_end_of_game); }), MODULE_EXIT_QUIT);
    EXPECT_EQ(menu_words, (std::vector<uint16_t>{263, 0, 0, 1, 1}));
    // The first 101 comes from the end of the game itself, the other two calls from the same way
    // out as realm_exit. Going back to the title makes the first one only.
    EXPECT_EQ(gates(), (std::vector<int>{101, 101, 106}));
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::TITLE_SEEN), 0);
    for (uint16_t answer : {0, 2}) {
        gate_calls.clear();
        menu_answer = answer;
        EXPECT_EQ(exit_status([&] { call_far(realm_end_of_game); }), MODULE_EXIT_TITLE);
        EXPECT_EQ(gates(), (std::vector<int>{101}));
        EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::TITLE_SEEN), 1);
    }
}

TEST_F(RealmSystemTest, AnEmptyLinkSlotIsFatal)
{
    EXPECT_DEATH(realm_link_call(&RealmLinks::realm_menu_choice, 0, {263}),
                 "recode: realm_menu_choice \\(1CEC:02B8\\) has no routine: no part filled its link");
}

TEST_F(RealmSystemTest, ThePalettesThunkHandsItsWordToGraphicsEntry25)
{
    // The thunk is called straight from C++ and not by call_far, so the top of its stack is set by
    // hand.
    callback_stack_top = 0x9000;
    pic_realm_palette_thunk(0x1234);
    ASSERT_EQ(gates(), (std::vector<int>{25}));
    EXPECT_EQ((std::vector<uint16_t>{gate_calls[0].words[0], gate_calls[0].words[1]}),
              (std::vector<uint16_t>{0, 0x1234}));
}

} // namespace
