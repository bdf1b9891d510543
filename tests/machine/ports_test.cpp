// Port routing: the status port's frame waits, the timer port's advance of
// emulated time, the joystick one-shots, the devices behind the routers and
// the VGA and DAC ports.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "machine/pc/bios.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/pc/pc_facts.h"
#include "machine/pc/pit.h"
#include "machine/pc/ports.h"
#include "machine/pc/time_base.h"
#include "machine/pc/vga.h"
#include "machine/programs/run.h"
#include "tests/support/fake_adlib.h"
#include "tests/support/fake_host.h"
#include "tests/support/machine_fixture.h"

using StatusPort = MachineTest;
using TimerPort = MachineTest;
using JoystickPort = MachineTest;
using OutRouter = MachineTest;
using InRouter = MachineTest;
using OutPorts = MachineTest;
using InPorts = MachineTest;
using FrameWaitCall = MachineTest;

namespace {

// Drives single port accesses through pc_port_in and pc_port_out and reads the effects back from
// global machine state. Tests that skip start_routed see the plain port code, or a hook of their
// own; the others call start_routed first, which puts the routers in as hooks over a fresh fake
// host. From then on emulated_now carries the time: timer and status reads move it, and crossing a
// frame end runs a frame that the host counts. The host pointer is null until new_host or
// start_routed has run, so frames() and the direct uses of host depend on that order.
FakeHost* host = nullptr;

void new_host(uint64_t now_us, bool with_joystick = false)
{
    host = &fake_host_install(now_us, with_joystick);
}

int frames()
{
    return static_cast<int>(host->frames);
}

// The host clock and the time base both begin at 500 us, so no frame is overdue when a test makes
// its first access. Tests with several cases call this once per case to get a new host, a reset
// timer and a frame count of zero.
void start_routed(bool with_joystick = false)
{
    new_host(500, with_joystick);
    joystick_attached = with_joystick ? 1 : 0;
    pit_reset();
    pc_time_base_reset(500);
    pc_ports_reset();
    runtime_hooks.port_in_hook = pc_port_in_router;
    runtime_hooks.port_out_hook = pc_port_out_router;
}

TEST_F(StatusPort, WithoutHookReadsAlternate)
{
    // With no hook and no host to wait for, the answer flips on each read, so a program loop that
    // waits for either state still ends.
    EXPECT_EQ(pc_port_in(0x3DA), 0x09);
    EXPECT_EQ(pc_port_in(0x3DA), 0x00);
    EXPECT_EQ(pc_port_in(0x3DA), 0x09);
    // A port that nothing answers reads as 0.
    EXPECT_EQ(pc_port_in(0x123), 0x00);
}

TEST_F(StatusPort, ReadResetsTheAttributeFlipFlop)
{
    // Index 1, then a status read: the next write is an index again.
    pc_port_out(0x3C0, 0x01);
    // Without this read the 02h below would be taken as data for register 1, which the last check
    // expects to be still 0.
    pc_port_in(0x3DA);
    pc_port_out(0x3C0, 0x02);
    pc_port_out(0x3C0, 0x3F);
    EXPECT_EQ(vga_registers.attribute[0x02], 0x3F);
    EXPECT_EQ(vga_registers.attribute[0x01], 0x00);
}

TEST_F(StatusPort, RetraceReadWaitsOneFrameAndStartsIt)
{
    start_routed();
    // 12000 is inside the first frame, which ends at 17024, so the read has to wait for that end
    // and moves time forward to it.
    emulated_now = 12000;
    EXPECT_EQ(pc_port_in(0x3DA), 0x09);
    EXPECT_EQ(frames(), 1);
    EXPECT_EQ(host->sleep_deadlines.size(), 1u);
    EXPECT_EQ(in_retrace, 1);
    // The frame just begun starts at 17024, before the clamp's half frame.
    EXPECT_EQ(emulated_now, FRAME_TICKS);
    // The clear answer costs no frame. Reads alternate between one that waits and answers 09h and
    // one that answers 00h at once.
    EXPECT_EQ(pc_port_in(0x3DA), 0x00);
    EXPECT_EQ(frames(), 1);
    // The pair of loops "wait for clear, then for set" passes one frame.
    EXPECT_EQ(pc_port_in(0x3DA), 0x09);
    EXPECT_EQ(frames(), 2);
    EXPECT_EQ(emulated_now, 2u * FRAME_TICKS);
}

TEST_F(StatusPort, RetraceReadCanMoveTimeBack)
{
    start_routed();
    pc_frame_tick();
    // One frame has been counted, yet time is at 2 x 17024 + 9000 = 43048. The read begins frame
    // 2, whose start is 34048, so emulated time falls back by 9000 ticks.
    emulated_now = 2 * FRAME_TICKS + 9000; // ran ahead of the frame count
    pc_port_in(0x3DA);
    EXPECT_EQ(frame_index, 2u);
    EXPECT_EQ(emulated_now, 2u * FRAME_TICKS);
}

TEST_F(TimerPort, Mode2ReadsCrossOneFrameIn532)
{
    start_routed();
    // The setup goes straight to the timer at time 0, so it does not pass the router or move
    // emulated time. The control word selects mode 2 with low byte then high byte, hence two count
    // writes.
    pit_port_write(0x43, 0x34, 0);
    pit_port_write(0x40, 0x00, 0);
    pit_port_write(0x40, 0x00, 0);
    for (int i = 0; i < 531; ++i) {
        pc_port_in(0x40);
    }
    EXPECT_EQ(frames(), 0);
    // Each mode 2 read adds 32 ticks: 531 x 32 = 16992, still 32 short of the frame's 17024. Read
    // 532 lands exactly on the end and runs the frame.
    EXPECT_EQ(emulated_now, 531u * 32);
    pc_port_in(0x40);
    EXPECT_EQ(frames(), 1);
    EXPECT_EQ(host->sleep_deadlines.size(), 1u); // the host deadline was still ahead
    EXPECT_EQ(emulated_now, FRAME_TICKS);
}

TEST_F(TimerPort, OtherModesAdvanceOneTick)
{
    // pit_reset leaves channel 0 in mode 3, so these reads take the one-tick path and not the
    // 32-tick one.
    start_routed();
    pc_port_in(0x40);
    pc_port_in(0x40);
    EXPECT_EQ(emulated_now, 2u);
    // Crossing the frame end by single ticks runs the frame as well.
    emulated_now = FRAME_TICKS - 1;
    pc_port_in(0x40);
    EXPECT_EQ(frames(), 1);
}

TEST_F(TimerPort, AnswersTheLatchedCount)
{
    start_routed();
    pit_port_write(0x43, 0x34, 0);
    pit_port_write(0x40, 0x00, 0);
    pit_port_write(0x40, 0x10, 0); // 1000h
    // The latch must be written while emulated time is still 0, since the two reads after it
    // already move time by 32 ticks each although they answer the frozen count.
    pc_port_out(0x43, 0x00);       // latch at time 0: 1000h
    EXPECT_EQ(pc_port_in(0x40), 0x00);
    EXPECT_EQ(pc_port_in(0x40), 0x10);
    // Unlatched, the counter ran 96 ticks in three mode 2 reads.
    EXPECT_EQ(pc_port_in(0x40), static_cast<uint8_t>(0x1000 - 96));
}

TEST_F(TimerPort, FrameEndShowsAWaitingKeyInTheBiosBuffer)
{
    // Variant 0 has no key, variant 1 has one held down, and variant 2 has one queued in the host.
    // Only the last two may move the buffer's tail.
    for (int variant = 0; variant < 3; ++variant) {
        start_routed();
        // Words 1Ah and 1Ch of segment 40h are the BIOS keyboard buffer's head and tail. Equal
        // values mean an empty buffer; one waiting key moves the tail by a two-byte entry, from
        // 1Eh to 20h.
        pc_write16(0x40, 0x1A, 0x1E);
        pc_write16(0x40, 0x1C, 0x1E);
        key_held = variant == 1 ? 1 : 0;
        if (variant == 2) {
            host->keys.push_back(0x1C0D);
        }
        // One tick before the frame end, so that the single read below crosses it and runs the
        // frame's keyboard work.
        emulated_now = FRAME_TICKS - 1;
        pc_port_in(0x40);
        EXPECT_EQ(pc_read16(0x40, 0x1C), variant == 0 ? 0x1E : 0x20) << variant;
        EXPECT_EQ(host->keys.size(), variant == 2 ? 1u : 0u); // the key stays in the host's ring
    }
}

TEST_F(JoystickPort, NoJoystickReadsAllHigh)
{
    start_routed(false);
    // With no joystick attached the write starts no one-shot: the count stays 0 and the port still
    // reads FFh.
    pc_port_out(0x201, 0);
    EXPECT_EQ(pc_port_in(0x201), 0xFF);
    EXPECT_EQ(oneshot_x, 0);
}

// Answers how many reads see bit 0 high after the one-shots are started. The stick is placed
// before the write that starts them, and the limit of 1000 ends the loop should the bit never
// fall.
int oneshot_length(int32_t x)
{
    start_routed(true);
    host->set_joystick({{x, 0, 0}});
    pc_port_out(0x201, 0);
    int reads = 0;
    while ((pc_port_in(0x201) & 0x01) != 0 && reads < 1000) {
        reads += 1;
    }
    return reads;
}

TEST_F(JoystickPort, OneShotLengthFollowsTheStick)
{
    struct Case {
        int32_t x;
        int reads;
    };
    // The expected lengths lie on a line from 20 reads at the left end, rising by 400 over the
    // whole range and rounded down: the centre gives 20 + 200 = 220, and 32767 gives 20 + 399 =
    // 419.
    for (Case c : {Case{-32768, 20}, Case{0, 220}, Case{32767, 419}}) {
        EXPECT_EQ(oneshot_length(c.x), c.reads) << c.x;
    }
}

TEST_F(JoystickPort, ButtonsReadLowWhilePressed)
{
    struct Case {
        int32_t answer;
        uint8_t port;
    };
    // No write to 201h comes first, so bits 0 and 1 of the idle one-shots are low: FCh with no
    // button down. Button bits 1 and 2 of the answer clear port bits 4 and 5, so 3 gives CCh. An
    // answer of -1 reads like a missing joystick, FFh.
    for (Case c : {Case{0, 0xFC}, Case{1, 0xEC}, Case{2, 0xDC}, Case{3, 0xCC}, Case{-1, 0xFF}}) {
        start_routed(true);
        host->set_joystick({{0, 0, c.answer}});
        EXPECT_EQ(pc_port_in(0x201), c.port) << c.answer;
    }
}

TEST_F(JoystickPort, CalibrationAnswersTheCalibrationPosition)
{
    start_routed(true);
    calibrating = 1;
    calibration_x = 32767;
    calibration_y = -32768;
    // The host's stick is centred with both buttons down. Nothing of that may show while
    // calibrating: the lengths come from calibration_x and calibration_y, and the host is not
    // asked at all.
    host->set_joystick({{0, 0, 3}});
    pc_port_out(0x201, 0);
    EXPECT_EQ(oneshot_x, 419);
    EXPECT_EQ(oneshot_y, 20);
    EXPECT_EQ(pc_port_in(0x201), 0xFF); // buttons up, both one-shots running
    EXPECT_EQ(host->joystick_reads, 0u);
}

TEST_F(JoystickPort, ReadCatchesUpFirst)
{
    start_routed(true);
    // The host clock is now two frames ahead of emulated time. The read runs both frames before it
    // answers, and as their deadlines have passed it does not sleep.
    host->now += 2 * FRAME_US;
    pc_port_in(0x201);
    EXPECT_EQ(frames(), 2);
    EXPECT_TRUE(host->sleep_deadlines.empty());
}

struct DeviceWrite {
    char device;
    uint16_t port;
    uint8_t value;
    uint64_t time;
};
std::vector<DeviceWrite> writes;

// Each fake answers 1 for the ports it owns and 0 for others, so the router can go on to the next
// device. The lambdas need no capture because writes is a global, which is cleared here for the
// new test.
void install_fake_devices()
{
    writes.clear();
    entry_points.tandy_port_write = [](uint16_t port, uint8_t value, uint64_t time) {
        if (port != 0xC0) {
            return 0;
        }
        writes.push_back({'T', port, value, time});
        return 1;
    };
    entry_points.opl_port_write = [](uint16_t port, uint8_t value, uint64_t time) {
        if (port != 0x388 && port != 0x389) {
            return 0;
        }
        writes.push_back({'O', port, value, time});
        return 1;
    };
    entry_points.mpu_port_write = [](uint16_t port, uint8_t value, uint64_t time, MidiSink sink) {
        if (port != 0x330 && port != 0x331) {
            return 0;
        }
        writes.push_back({'M', port, value, time});
        // Only the data port 330h feeds the sink; a byte written to 331h is recorded but is no
        // MIDI data.
        if (port == 0x330) {
            sink(value, time);
        }
        return 1;
    };
    entry_points.opl_port_read = [](uint16_t port, uint64_t time, uint8_t* value) {
        if (port != 0x388 && port != 0x389) {
            return 0;
        }
        *value = static_cast<uint8_t>(time);
        return 1;
    };
    entry_points.mpu_port_read = [](uint16_t port, uint8_t* value) {
        if (port != 0x330 && port != 0x331) {
            return 0;
        }
        *value = port == 0x331 ? 0xBF : 0xFE;
        return 1;
    };
}

TEST_F(OutRouter, EachDeviceGetsItsPortsWithTheTime)
{
    start_routed();
    install_fake_devices();
    // Two emulated seconds, a round figure that makes the MIDI time easy to check: it must arrive
    // as 2 x OUTPUT_RATE samples.
    emulated_now = 2 * PIT_HZ;
    pc_port_out(0xC0, 0x9F);
    pc_port_out(0x388, 0x20);
    pc_port_out(0x389, 0x01);
    pc_port_out(0x330, 0x90);
    pc_port_out(0x331, 0x3F);
    // The router is called directly here to see its answer: 1 for the speaker port that the timer
    // takes, 0 for a port nobody owns. Neither adds to the five recorded writes.
    EXPECT_EQ(pc_port_out_router(0x61, 0x03), 1);
    EXPECT_EQ(pc_port_out_router(0x3F8, 0x00), 0);
    ASSERT_EQ(writes.size(), 5u);
    const char devices[] = {'T', 'O', 'O', 'M', 'M'};
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].device, devices[i]);
        EXPECT_EQ(writes[i].time, 2u * PIT_HZ);
    }
    // The MPU's data bytes reach the host's MIDI sink in samples.
    ASSERT_EQ(host->midi.size(), 1u);
    EXPECT_EQ(host->midi[0], std::make_pair(uint8_t{0x90}, uint64_t{2 * OUTPUT_RATE}));
    uint8_t port61 = 0;
    ASSERT_TRUE(pit_port_read(0x61, emulated_now, &port61));
    EXPECT_EQ(port61, 0x03);
}

// The whole-run tests' fake AdLib is asked before the VGA: it must leave
// the adapter's registers and the DAC their writes.
TEST_F(OutRouter, TheFakeAdlibLeavesTheVgaItsPorts)
{
    start_routed();
    fake_adlib_install();
    pc_port_out(0x388, 0x01);
    pc_port_out(0x389, 0x20);
    pc_port_out16(0x3C4, 0x0502); // map mask 5
    pc_port_out16(0x3CE, 0x0308); // bit mask 3
    pc_port_out(0x3C8, 0x07);
    pc_port_out(0x3C9, 0x2A);
    EXPECT_EQ(vga_registers.sequencer[2], 0x05);
    EXPECT_EQ(vga_registers.graphics[8], 0x03);
    EXPECT_EQ(vga_dac[7][0], 0x2A);
}

TEST_F(InRouter, DevicesAnswerTheirPorts)
{
    start_routed();
    install_fake_devices();
    // Only the two OPL reads move time, from 100 to 102; the other reads below leave it there, as
    // the last check shows.
    emulated_now = 100;
    // Each OPL status read is one tick later than the one before.
    EXPECT_EQ(pc_port_in(0x388), 101);
    EXPECT_EQ(pc_port_in(0x389), 102);
    EXPECT_EQ(pc_port_in(0x331), 0xBF);
    EXPECT_EQ(pc_port_in(0x330), 0xFE);
    EXPECT_EQ(pc_port_in(0x21), 0xB8);
    EXPECT_EQ(pc_port_in(0x61), 0x30);
    EXPECT_EQ(pc_port_in(0x2F8), 0x00);
    // Only the two OPL reads moved time; the other ports are read without cost.
    EXPECT_EQ(emulated_now, 102u);
}

TEST_F(OutPorts, VgaRegistersAndTheDac)
{
    pc_port_out(0x3C4, 0x02);
    pc_port_out(0x3C5, 0x0F);
    EXPECT_EQ(vga_registers.sequencer[2], 0x0F);
    EXPECT_EQ(pc_port_in(0x3C5), 0x0F);
    pc_port_out16(0x3D4, 0x340C); // index 0Ch, then 34h to 3D5h
    EXPECT_EQ(vga_registers.crtc[0x0C], 0x34);
    EXPECT_EQ(pc_port_in(0x3D5), 0x34);

    pc_port_out(0x3C8, 0xFF);
    // Seven values fill entry FFh, then entry 00h, and leave entry 01h with only its red set. 41h
    // is cut to its low six bits, 01h. The half-written entry also prepares the check that a new
    // index starts at red again.
    for (uint8_t v : {0x41, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}) {
        pc_port_out(0x3C9, v);
    }
    EXPECT_EQ(vga_dac[0xFF][0], 0x01); // 6 bits kept
    EXPECT_EQ(vga_dac[0xFF][2], 0x03);
    EXPECT_EQ(vga_dac[0x00][0], 0x04); // the index wraps
    EXPECT_EQ(vga_dac[0x00][2], 0x06);
    EXPECT_EQ(vga_dac[0x01][0], 0x07);
    // A new index starts at the red component.
    pc_port_out(0x3C8, 0x10);
    pc_port_out(0x3C9, 0x11);
    EXPECT_EQ(vga_dac[0x10][0], 0x11);
}

TEST_F(OutPorts, HookTakesTheWriteFirst)
{
    static std::vector<uint16_t> seen;
    runtime_hooks.port_out_hook = [](uint16_t port, uint8_t) {
        seen.push_back(port);
        // Answering 1 ends the write here, so the DAC index stays 5. The 3C9h write is answered 0
        // and goes on to colour entry 5.
        return port == 0x3C8 ? 1 : 0;
    };
    dac_write_index = 5;
    pc_port_out(0x3C8, 0x20);
    EXPECT_EQ(dac_write_index, 5);
    pc_port_out(0x3C9, 0x01);
    EXPECT_EQ(vga_dac[5][0], 0x01);
    EXPECT_EQ(seen, (std::vector<uint16_t>{0x3C8, 0x3C9}));
}

// The in hook answers every port, the VGA's registers too; the run's router
// then answers them from the VGA.
TEST_F(InPorts, HookIsAskedFirstForEveryRead)
{
    static std::vector<uint16_t> seen;
    seen.clear();
    // The registers are loaded before the hook goes in, so that 5Ah can come only from the hook,
    // and the same registers can show their real values once the router replaces it.
    pc_port_out(0x3C4, 0x02);
    pc_port_out(0x3C5, 0x0F);
    pc_port_out(0x3CE, 0x05);
    pc_port_out(0x3CF, 0x02);
    pc_port_out16(0x3D4, 0x340C);
    runtime_hooks.port_in_hook = [](uint16_t port) {
        seen.push_back(port);
        return uint8_t{0x5A};
    };
    for (uint16_t port : {0x3C5, 0x3CF, 0x3D5, 0x3DA}) {
        EXPECT_EQ(pc_port_in(port), 0x5A) << std::hex << port;
    }
    EXPECT_EQ(seen, (std::vector<uint16_t>{0x3C5, 0x3CF, 0x3D5, 0x3DA}));

    start_routed();
    EXPECT_EQ(pc_port_in(0x3C5), 0x0F);
    EXPECT_EQ(pc_port_in(0x3CF), 0x02);
    EXPECT_EQ(pc_port_in(0x3D5), 0x34);
}

TEST_F(FrameWaitCall, UsesTheWaitHook)
{
    static int waits = 0;
    pc_wait_frame_call(); // no hook: nothing
    runtime_hooks.wait_hook = [] { waits += 1; };
    pc_wait_frame_call();
    EXPECT_EQ(waits, 1);
}

} // namespace
