// The duel's system routines and its sound switch: the drivers' jump table,
// the frame measurement on scripted retraces and interval-timer counts, the
// timer and keyboard hooks, the joystick buttons and the retrace waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "game/duel/duel.h"
#include "game/duel/duel_entry.h"
#include "machine/programs/hand_over.h"
#include "tests/game/duel/duel_rig.h"
#include "tests/support/scripted_ports.h"

namespace {

// The port hooks work on this shared object, so the fixture resets it before each test and tests
// script it through the short name.
ScriptedPorts& ports = scripted_ports;

class DuelSystem : public DuelRig {
  protected:
    DuelSystem()
    {
        ports = ScriptedPorts{};
        runtime_hooks.port_in_hook = scripted_port_in;
        runtime_hooks.port_out_hook = scripted_port_out;
    }
    // A resident driver's header at the segment.
    void header(uint16_t segment, uint8_t first, uint16_t count)
    {
        // The word at 40 is the segment of the driver's entries, the byte at 46 the number of the
        // first and the word at 48 their count. Their offsets follow from 50, one word each.
        pc_write16(segment, 40, 0x4321);
        pc_write8(segment, 46, first);
        pc_write16(segment, 48, count);
        for (uint16_t k = 0; k < count; ++k) {
            pc_write16(segment, static_cast<uint16_t>(50 + 2 * k), static_cast<uint16_t>(0x100 + k));
        }
    }
};

TEST_F(DuelSystem, TheDriverTableTakesEachHeadersEntriesFromItsFirstNumber)
{
    // Entry n has a five-byte slot at 5 * n: the far jump opcode EAh, the offset and then the
    // segment. Seven entries from 100 fill slots 100 to 106.
    header(0x5000, 100, 7);
    call_far(duel_fill_driver_table, {0x5000});
    for (uint16_t k = 0; k < 7; ++k) {
        auto entry = static_cast<uint16_t>(DUEL_DRIVER_JUMP_TABLE + 5 * (100 + k));
        EXPECT_EQ(get8(entry), 0xEA) << "the opcode is the data's";
        EXPECT_EQ(get16(static_cast<uint16_t>(entry + 1)), 0x100 + k);
        EXPECT_EQ(get16(static_cast<uint16_t>(entry + 3)), 0x4321);
    }
    EXPECT_EQ(DUEL_DRIVER_JUMP_TABLE + 5 * 106, 8574);
    EXPECT_EQ(get16(DUEL_DRIVER_JUMP_TABLE + 5 * 99 + 1), 0) << "other entries as they were";
}

TEST_F(DuelSystem, AHeaderWithoutEntriesOrPastTheTableEndsWith99NamingTheSegment)
{
    // The first header has no entries. The second would reach 100 + 8 - 1 = 107, one past the last
    // slot, and the third starts beyond the table.
    const std::pair<uint8_t, uint16_t> headers[] = {{0, 0}, {100, 8}, {200, 1}};
    for (const auto& [first, count] : headers) {
        header(0x5000, first, count);
        testing::internal::CaptureStderr();
        EXPECT_EQ(exit_status([&] { call_far(duel_fill_driver_table, {0x5000}); }), MODULE_EXIT_FILE_ERROR);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("clash: the driver at segment 5000"), std::string::npos) << err;
        // Slot 106 is within the range of the 100, 8 header, so a zero here shows that the count
        // is checked before anything is written, not when the loop runs over.
        EXPECT_EQ(get16(DUEL_DRIVER_JUMP_TABLE + 5 * 106 + 1), 0) << "nothing linked";
        cpu.sp = 0xF000;
        cpu.bp = 0x1111;
    }
}

// `aligned` is the expected DUEL_TIMER_MEASURED: 1 when the measured period was taken, 0 when the
// fallback was.
struct MeasureCase {
    uint16_t measured_period; // interval-timer ticks between two retraces
    uint16_t period, klass;
    uint8_t aligned;
};

TEST_F(DuelSystem, TheFramePeriodIsMeasuredOrFallsBackToSixtyFrames)
{
    // The interval timer runs at about 1193182 Hz, so 17024 ticks are some 70 frames a second and
    // 19886 are 60. Periods of 14000 and 30000 are refused, and both give 19886 with the flag at
    // 0.
    const MeasureCase cases[] = {
        {17024, 17024, 4, 1}, {19886, 19886, 5, 1}, {14000, 19886, 5, 0}, {30000, 19886, 5, 0}};
    for (const MeasureCase& c : cases) {
        ports = ScriptedPorts{};
        // The counter moves two counts for each tick of the period. For 17024, sixteen intervals
        // of 34048 add up to 544768, and dividing by 32 gives the period back.
        ports.step = static_cast<uint16_t>(2 * c.measured_period);
        put16(DUEL_TIMER_TOTAL, 0);
        put16(DUEL_TIMER_TOTAL + 2, 0);
        put16(DUEL_TIMER_INTERRUPTS_PER_TICK, 1);
        // Carry is set beforehand so that a routine which fails to preserve the flags is noticed.
        cpu.cf = 1;
        call(duel_calibrate_frame_timer, {});
        EXPECT_EQ(cpu.cf, 1) << "the caller's flags";
        EXPECT_EQ(get16(DUEL_TIMER_PERIOD), c.period) << c.measured_period;
        EXPECT_EQ(get16(DUEL_TIMER_CLASS), c.klass);
        EXPECT_EQ(get8(DUEL_TIMER_MEASURED), c.aligned);
        EXPECT_EQ(get16(DUEL_TIMER_RELOAD), c.period);
        EXPECT_EQ(get16(DUEL_TIMER_PER_INTERRUPT), c.period);
        EXPECT_EQ(get8(DUEL_TIMER_TICKS_TO_RELOAD), 1);
        uint32_t total = get16(DUEL_TIMER_TOTAL) | static_cast<uint32_t>(get16(DUEL_TIMER_TOTAL + 2)) << 16;
        EXPECT_EQ(total, 16u * 2u * c.measured_period) << "the sum starts the running total";
        // Sixteen intervals and the first reading, each latched after a retrace.
        EXPECT_EQ(std::count(ports.written.begin(), ports.written.end(),
                             std::make_pair(uint16_t{0x43}, uint8_t{0})),
                  17);
    }
}

TEST_F(DuelSystem, TheTimerHookIsInstalledAndUndoneWithTheBiosRate)
{
    // Offset 20h is 4 * 8, the vector of the timer interrupt. A recognisable address is put there
    // so that the stop routine can be seen to restore it.
    pc_write16(0, 0x20, 0x1234);
    pc_write16(0, 0x22, 0xF000);
    ports.step = 2 * 17024;
    call_far(duel_start_frame_timer, {});
    EXPECT_EQ(pc_read16(0, 0x20), DUEL_TIMER_HANDLER);
    EXPECT_EQ(pc_read16(0, 0x22), DUEL_TIMER_HANDLER_SEGMENT);
    EXPECT_EQ(get8(DUEL_TIMER_INSTALLED), 1);
    EXPECT_EQ(get16(DUEL_TIMER_INTERRUPTS_LEFT), 1);
    EXPECT_EQ(get16(DUEL_TIMER_PERIOD), 17024);
    // The writes made by the start are dropped, leaving those of the stop to compare.
    ports.written.clear();
    call_far(duel_stop_frame_timer, {});
    // Command 36h selects counter 0, low byte then high byte, in mode 3. A reload of 0 counts as
    // 65536, which is the BIOS rate of about 18.2 interrupts a second.
    EXPECT_EQ(ports.written, (std::vector<std::pair<uint16_t, uint8_t>>{{0x43, 0x36}, {0x40, 0}, {0x40, 0}}));
    EXPECT_EQ(pc_read16(0, 0x20), 0x1234);
    EXPECT_EQ(pc_read16(0, 0x22), 0xF000);
    EXPECT_EQ(get8(DUEL_TIMER_INSTALLED), 0);
}

TEST_F(DuelSystem, TheKeyboardHookTurnsNumLockOffAndCentresTheStick)
{
    // Bit 20h is Num Lock and 01h is the right Shift key. The second must survive, so clearing the
    // whole byte would fail.
    pc_write8(0x40, 0x17, 0x20 | 0x01);
    pc_write16(0, 0x24, 0x0E987);
    pc_write16(0, 0x26, 0xF000);
    // The key state starts away from its resting values, so the 128s and zeros below must come
    // from the hook.
    put8(DUEL_KEY_HORIZONTAL, 7);
    put8(DUEL_KEY_ENTER, 0xFF);
    put8(DUEL_KEY_HELD_DIRECTION, 4);
    call_far(duel_hook_keyboard, {});
    EXPECT_EQ(pc_read8(0x40, 0x17), 0x01);
    EXPECT_EQ(get8(DUEL_KEY_HORIZONTAL), 128);
    EXPECT_EQ(get8(DUEL_KEY_VERTICAL), 128);
    EXPECT_EQ(get8(DUEL_KEY_ENTER), 0);
    EXPECT_EQ(get8(DUEL_KEY_HELD_DIRECTION), 0);
    EXPECT_EQ(pc_read16(0, 0x24), DUEL_KEYBOARD_HANDLER);
    EXPECT_EQ(pc_read16(0, 0x26), DUEL_KEYBOARD_HANDLER_SEGMENT);
    call_far(duel_unhook_keyboard, {});
    EXPECT_EQ(pc_read16(0, 0x24), 0xE987);
    EXPECT_EQ(pc_read16(0, 0x26), 0xF000);
}

TEST_F(DuelSystem, JoystickButtonsReadBits4And5OfTheGamePortLowWhilePressed)
{
    const struct {
        uint16_t button;
        uint8_t port;
        uint16_t pressed;
    } cases[] = {{0, 0xEF, 1}, {0, 0xDF, 0}, {1, 0xDF, 1}, {1, 0xEF, 0}, {0, 0xFF, 0}, {1, 0x00, 1}};
    // A pressed button reads as 0. EFh has bit 4 clear, so button 0 is down and button 1 is not,
    // and DFh with bit 5 clear is the reverse.
    for (const auto& c : cases) {
        ports.game_port = c.port;
        call(duel_read_joystick_button, {c.button});
        EXPECT_EQ(cpu.ax, c.pressed) << c.button << " " << int{c.port};
    }
}

TEST_F(DuelSystem, RetraceWaitsCountWholeRetraces)
{
    // A count of 0 must return without reading the status port at all, since even one read would
    // mean waiting on a retrace.
    call(duel_wait_retraces, {0});
    EXPECT_EQ(ports.status_reads, 0);
    call(duel_wait_retraces, {3});
    EXPECT_EQ(ports.status_reads, 6) << "into each retrace and out of it";
}

TEST_F(DuelSystem, SoundsPlayUnlessTheSwitchIsOff)
{
    // Mode 2 alone is silent. The out-of-range 5 still plays, so the test is for equality with 2
    // and not for a value below it.
    for (uint16_t mode : {0, 1, 2, 5}) {
        sounds.clear();
        hand_over(hand_over::SOUND_EFFECTS_MODE, mode);
        call(duel_play_sound, {300});
        EXPECT_EQ(sound_args(101), mode == 2 ? std::vector<uint16_t>{} : std::vector<uint16_t>{300}) << mode;
    }
}

TEST_F(DuelSystem, AltVStepsTheSwitchZeroOneTwoAndBack)
{
    // From 2, and also from the out-of-range 5, the switch goes to 0 and makes two driver calls.
    // From 0 it goes to 1 with one call, and from 1 to 2, the silent mode, with none.
    const struct {
        uint16_t before, after;
        std::vector<std::pair<int, uint16_t>> calls;
    } cases[] = {
        {2, 0, {{101, 78}, {104, 2}}},
        {0, 1, {{101, 2}}},
        {1, 2, {}},
        {5, 0, {{101, 78}, {104, 2}}},
    };
    for (const auto& c : cases) {
        sounds.clear();
        hand_over(hand_over::SOUND_EFFECTS_MODE, c.before);
        call(duel_toggle_sound, {});
        EXPECT_EQ(hand_over(hand_over::SOUND_EFFECTS_MODE), c.after) << c.before;
        EXPECT_EQ(sounds, c.calls) << c.before;
    }
}

} // namespace
