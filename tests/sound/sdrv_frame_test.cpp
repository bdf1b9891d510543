// The frame shared by the sound drivers: entry indices, the refusal of
// command numbers and modes that no table entry answers, the far return,
// the driver's own stack, and the bounded frame wait.
#include <gtest/gtest.h>

#include "machine/pc/cpu.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "sound/sdrv_frame.h"

namespace {

// Offsets at which the driver body was entered or resumed, in order; SetUp resets only the count,
// so older values stay behind it.
uint16_t entered[16];
int entered_count = 0;

// Stands in for a driver's code. Each far return that lands in the driver's segment yields another
// offset to record; one that leaves the segment ends the loop.
void recording_body(uint16_t offset)
{
    entered[entered_count++] = offset;
    uint16_t next = 0;
    while (sdrv_far_return(&next)) {
        entered[entered_count++] = next;
    }
}

// The two drivers differ in table base (64 or 2043), highest command (86 or 92) and the flag that
// makes odd numbers acceptable by clearing their low bit.
const SoundDriverInterface even_driver = {
    "TEST.MRV", 0xD080, {10, 11, 12, 13, 14, 15, 16}, 64, 86, false, recording_body,
};
const SoundDriverInterface clearing_driver = {
    "TEST.MRV", 0xD14F, {10, 11, 12, 13, 14, 15, 16}, 2043, 92, true, recording_body,
};

class SdrvFrame : public ::testing::Test {
  protected:
    void SetUp() override
    {
        cpu.ss = 0x9000;
        cpu.sp = 0xFFF0;
        entered_count = 0;
    }
};

TEST_F(SdrvFrame, EntryIndexOutsideTheSevenRunsNothing)
{
    // No return address is pushed here, so a refused index must leave the stack pointer alone as
    // well as skip the body.
    for (int index : {7, 8, 100, -1, -7}) {
        uint16_t sp = cpu.sp;
        sdrv_run_entry(even_driver, index);
        EXPECT_EQ(entered_count, 0) << index;
        EXPECT_EQ(cpu.sp, sp);
    }
    // Segment first, then offset, as a far call leaves them; the body's far return pops both and
    // brings SP back to FFF0h.
    pc_push(0x27CC);
    pc_push(0x0100);
    sdrv_run_entry(even_driver, 6);
    ASSERT_EQ(entered_count, 1);
    EXPECT_EQ(entered[0], 16);
    EXPECT_EQ(cpu.sp, 0xFFF0);
}

TEST_F(SdrvFrame, FarReturnIntoTheDriverGoesOnThere)
{
    // The game's return address below a far call from inside the driver.
    pc_push(0x27CC);
    pc_push(0x0100);
    // This pair lies on top, so the first return resumes at 0777h and the second pops 27CC:0100
    // and leaves the driver.
    pc_push(SDRV_CODE_SEGMENT);
    pc_push(0x0777);
    sdrv_run_entry(even_driver, 1);
    ASSERT_EQ(entered_count, 2);
    EXPECT_EQ(entered[0], 11);
    EXPECT_EQ(entered[1], 0x0777);
    EXPECT_EQ(cpu.sp, 0xFFF0);
}

TEST_F(SdrvFrame, CommandNumbersWithoutATableEntryAreRefused)
{
    // The limit applies before the low bit is cleared: 93 would become 92, yet the clearing driver
    // refuses it too.
    struct Case {
        uint16_t n;
        bool even_refused;
        bool clearing_refused;
    } cases[] = {
        {0, false, false},    {2, false, false},    {86, false, false},   {87, true, false},
        {88, true, false},    {92, true, false},    {93, true, true},     {94, true, true},
        {1, true, false},     {0xFFFF, true, true}, {0xFFFE, true, true}, {0x8000, true, true},
        {0x7FFF, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sdrv_command_refused(even_driver, c.n), c.even_refused) << c.n;
        EXPECT_EQ(sdrv_command_refused(clearing_driver, c.n), c.clearing_refused) << c.n;
    }
}

TEST_F(SdrvFrame, CommandTableWordForTheNumber)
{
    // A command number is a byte offset into the table, not an index, so it is added unscaled; 11
    // becomes 10 and reads the same word.
    pc_write16(SDRV_CODE_SEGMENT, 2043 + 10, 0x0521);
    EXPECT_EQ(sdrv_command_handler(clearing_driver, 10), 0x0521);
    EXPECT_EQ(sdrv_command_handler(clearing_driver, 11), 0x0521);
    pc_write16(SDRV_CODE_SEGMENT, 64 + 86, 0x00AB);
    EXPECT_EQ(sdrv_command_handler(even_driver, 86), 0x00AB);
}

TEST_F(SdrvFrame, ModesOutsideZeroToFiveAreRefused)
{
    for (uint16_t m = 0; m <= 5; ++m) {
        EXPECT_FALSE(sdrv_mode_refused(m)) << m;
    }
    for (uint16_t m : {6, 7, 0x7FFF, 0x8000, 0xFFFF, 0xFFFB}) {
        EXPECT_TRUE(sdrv_mode_refused(m)) << m;
    }
}

TEST_F(SdrvFrame, ArgumentFrameReadsTheWordAboveTheReturnAddress)
{
    pc_push(0x1234); // argument
    pc_push(0x27CC);
    pc_push(0x0100);
    cpu.bp = 0x5555;
    EXPECT_EQ(sdrv_enter_arg_frame(), 0x1234);
    EXPECT_EQ(cpu.bp, cpu.sp);
    sdrv_leave_arg_frame();
    EXPECT_EQ(cpu.bp, 0x5555);
    // Leaving the frame removes none of the three pushed words; they remain for the caller.
    EXPECT_EQ(cpu.sp, 0xFFF0 - 6);
}

TEST_F(SdrvFrame, OwnStackKeepsTheCallersInTheCodeSegment)
{
    sdrv_switch_stack(73, 0xD14F, 0x18E8);
    EXPECT_EQ(cpu.ss, 0xD14F);
    EXPECT_EQ(cpu.sp, 0x18E8);
    // The caller's SS is kept at the given offset and its SP in the word after it.
    EXPECT_EQ(pc_read16(SDRV_CODE_SEGMENT, 73), 0x9000);
    EXPECT_EQ(pc_read16(SDRV_CODE_SEGMENT, 75), 0xFFF0);
    // Moves SP on the driver's stack, showing that the restore relies on the saved words.
    pc_push(1);
    sdrv_restore_stack(73);
    EXPECT_EQ(cpu.ss, 0x9000);
    EXPECT_EQ(cpu.sp, 0xFFF0);
}

int frames_waited = 0;
int done_after = 0;
void counting_wait()
{
    ++frames_waited;
}
bool done_when_counted()
{
    return frames_waited >= done_after;
}

TEST_F(SdrvFrame, WaitGoesFrameByFrameUntilDone)
{
    runtime_hooks.wait_hook = counting_wait;
    frames_waited = 0;
    // The condition is checked before each wait, so 12 frames pass in the first call and none in
    // the second.
    done_after = 12;
    EXPECT_TRUE(sdrv_wait_until(done_when_counted));
    EXPECT_EQ(frames_waited, 12);
    EXPECT_TRUE(sdrv_wait_until(done_when_counted));
    EXPECT_EQ(frames_waited, 12) << "no frame passes when already done";
}

TEST_F(SdrvFrame, WaitThatNeverEndsGivesUp)
{
    runtime_hooks.wait_hook = counting_wait;
    frames_waited = 0;
    // Far beyond the frame limit, so only the limit can end the wait.
    done_after = 1 << 30;
    EXPECT_FALSE(sdrv_wait_until(done_when_counted));
    EXPECT_EQ(frames_waited, int(SDRV_WAIT_FRAMES_MAX));
}

TEST_F(SdrvFrame, WaitWithoutAHookReturnsAtOnce)
{
    runtime_hooks.wait_hook = nullptr;
    frames_waited = 0;
    // Keeps the condition false, so the wait can only end because there is no hook.
    done_after = 5;
    EXPECT_FALSE(sdrv_wait_frame());
    EXPECT_FALSE(sdrv_wait_until(done_when_counted));
}

TEST(SdrvFrameDeath, UnknownCodeOffsetIsFatal)
{
    EXPECT_DEATH(sdrv_unknown_offset(0x0ABC), "recode: call to D000:0ABC, which is not known");
}

} // namespace
