// The time base: frame pacing against the host clock, the timer interrupts
// through a module's timer model and the sound driver's timer entries, the
// frame's sound, the link waits and the random sources.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <set>
#include <vector>

#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/fatal.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/pc/pc_facts.h"
#include "machine/pc/pit.h"
#include "machine/pc/ports.h"
#include "machine/pc/time_base.h"
#include "machine/programs/module_records.h"
#include "machine/programs/module_waits.h"
#include "machine/programs/run.h"
#include "tests/support/fake_host.h"
#include "tests/support/machine_fixture.h"

using FramePacing = MachineTest;
using FrameSound = MachineTest;
using TimerInterrupts = MachineTest;
using SoundDriverCalls = MachineTest;
using Midi = MachineTest;
using Random = MachineTest;
using LinkWaits = MachineTest;
using ResidentServices = MachineTest;

namespace {

// Points at the fake that the last new_host() installed. A test has to call start() before it uses
// this, and another start() brings a fake with empty recordings.
FakeHost* host = nullptr;

void new_host(uint64_t now_us, bool with_joystick = false)
{
    host = &fake_host_install(now_us, with_joystick);
}

int frames()
{
    return static_cast<int>(host->frames);
}

// Puts the host clock, the timer chip and the time base on one starting point, so emulated time 0
// matches now_us and the first frame is due at now_us + FRAME_US.
void start(uint64_t now_us = 1000)
{
    new_host(now_us);
    pit_reset();
    pc_time_base_reset(now_us);
}

// The chip takes its count through one 8-bit port, low byte first: 1000 = 3E8h goes out as E8h and
// then 03h. Control 34h picks channel 0, low then high byte, mode 2; 36h is the same in mode 3.
void program_channel0(uint8_t control, uint16_t divisor, uint64_t time)
{
    pit_port_write(0x43, control, time);
    pit_port_write(0x40, static_cast<uint8_t>(divisor), time);
    pit_port_write(0x40, static_cast<uint8_t>(divisor >> 8), time);
}

// A module of our own: its timer block at 5000h:0100h, active while byte
// 5000h:00FFh (the block's active flag) is set.
constexpr uint16_t SEG = 0x5000;
constexpr uint16_t B = 0x0100;
constexpr uint16_t C = 0x00F0;
int ticks = 0;
bool test_active()
{
    return pc_read8(SEG, B - 1) != 0;
}
void test_tick()
{
    ticks += 1;
}
// The 1 lets the model call the driver's service entry; the record quiet further down has 0 there
// and gets no such calls. The two functions tell the model whether the module's timer is active
// and take its tick.
const ModuleTimerRecord test_record{SEG, B, C, 1, test_active, test_tick};

struct Block {
    uint16_t divisor;
    uint16_t interrupts_per_cycle;
    uint16_t sub_rate;
    uint16_t base_period;
    // With 20 cycles to go, a frame of 17 interrupts ends before the reprogramming, so tests of a
    // single frame meet it only when they pass a smaller number.
    uint8_t cycles_to_reprogram = 20;
    uint8_t frame_sync = 0;
};

// Writes the timer block that the model works on. The word at 4 is the divisor asked for, the word
// at 6 the one in force, and a reprogramming brings them together and is counted at 8. The word at
// 20 counts down the interrupts left in the cycle, so it starts equal to the one at 10. The record
// is installed last, once the block is complete.
void set_block(const Block& block)
{
    pc_write8(SEG, B - 1, 1);
    pc_write32(SEG, B, 0);
    pc_write16(SEG, B + 4, block.divisor);
    pc_write16(SEG, B + 6, block.divisor);
    pc_write16(SEG, B + 8, 0);
    pc_write16(SEG, B + 10, block.interrupts_per_cycle);
    pc_write8(SEG, B + 12, block.cycles_to_reprogram);
    pc_write16(SEG, B + 13, block.sub_rate);
    pc_write16(SEG, B + 15, block.base_period);
    pc_write8(SEG, B + 19, block.frame_sync);
    pc_write16(SEG, B + 20, block.interrupts_per_cycle);
    pc_write16(SEG, B + 22, 0);
    // The countdown that skips a driver tick at sub rate 4 starts from 7.
    pc_write8(SEG, C, 7);
    ticks = 0;
    timer_record = &test_record;
}

// The sound driver as the timer sees it: which entries ran, at what time,
// and what its timer tick answers.
std::vector<int> driver_entries;
std::vector<uint64_t> driver_times;
int16_t tick_answer = 0;
bool stack_frame_seen = false;
// Behaves like a far routine: it expects the two words of a return address on the stack and drops
// them, 4 bytes, before it comes back. Entry 2 is the timer tick, whose answer the tests choose.
// The odd values left in ax and bx show whether a caller kept its registers.
void fake_driver(int entry)
{
    driver_entries.push_back(entry);
    driver_times.push_back(emulated_now);
    stack_frame_seen =
        pc_read16(cpu.ss, cpu.sp) == 0x0000 && pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2)) == 0x1234;
    cpu.ax = entry == 2 ? static_cast<uint16_t>(tick_answer) : 0x5555;
    cpu.bx = 0xBAD0;
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
}

void load_fake_driver()
{
    driver_entries.clear();
    driver_times.clear();
    loaded_sound_letter = 'I';
    entry_points.sdrv_speaker_entry = fake_driver;
    cpu.ss = 0x9000;
    cpu.sp = 0xFF00;
}

int count_of(int entry)
{
    int n = 0;
    for (int e : driver_entries) {
        n += e == entry ? 1 : 0;
    }
    return n;
}

bool same_registers(const CpuState& a, const CpuState& b)
{
    return a.ax == b.ax && a.bx == b.bx && a.cx == b.cx && a.dx == b.dx && a.si == b.si && a.di == b.di &&
           a.bp == b.bp && a.sp == b.sp && a.es == b.es && a.ds == b.ds && a.ss == b.ss && a.cs == b.cs &&
           a.cf == b.cf && a.zf == b.zf && a.sf == b.sf && a.of == b.of && a.pf == b.pf && a.af == b.af &&
           a.df == b.df;
}

TEST_F(FramePacing, EarlyWaitSleepsAndRunsOneFrame)
{
    start();
    EXPECT_EQ(frame_deadline_us, 1000u + FRAME_US);
    // The host clock still stands at 1000, one frame before the deadline, so the wait has to
    // sleep; afterwards the deadline lies exactly one frame further on.
    pc_wait_next_frame();
    ASSERT_EQ(host->sleep_deadlines.size(), 1u);
    EXPECT_EQ(host->sleep_deadlines[0], 1000u + FRAME_US);
    EXPECT_EQ(frames(), 1);
    EXPECT_EQ(frame_index, 1u);
    EXPECT_EQ(frame_deadline_us, 1000u + 2 * FRAME_US);
}

TEST_F(FramePacing, LateWaitCatchesUpWithoutSleeping)
{
    start();
    host->now = 1000 + 5 * FRAME_US + 100; // five deadlines passed
    pc_wait_next_frame();
    EXPECT_TRUE(host->sleep_deadlines.empty());
    EXPECT_EQ(frames(), 5);
    EXPECT_GT(frame_deadline_us, host->now);
}

TEST_F(FramePacing, CatchUpNeverSleepsAndClampsTime)
{
    start();
    EXPECT_EQ(pc_catch_up(), HALF_FRAME_TICKS);
    EXPECT_EQ(frames(), 0);
    EXPECT_EQ(emulated_now, HALF_FRAME_TICKS);
    // This is the second deadline exactly, and two frames run, so a deadline equal to the clock
    // counts as passed.
    host->now = 1000 + 2 * FRAME_US;
    uint64_t floor = pc_catch_up();
    EXPECT_TRUE(host->sleep_deadlines.empty());
    EXPECT_EQ(frames(), 2);
    EXPECT_EQ(floor, 2u * FRAME_TICKS + HALF_FRAME_TICKS);
    EXPECT_GE(emulated_now, floor);
    // In the retrace the floor is the frame start itself.
    in_retrace = 1;
    // Set back to the frame start by hand, since the catch-up before left the time in mid-frame;
    // during the retrace it must not be raised there.
    emulated_now = 2u * FRAME_TICKS;
    EXPECT_EQ(pc_catch_up(), 2u * FRAME_TICKS);
    EXPECT_EQ(emulated_now, 2u * FRAME_TICKS);
}

TEST_F(FramePacing, FrameEndMovesTimeAndClearsRetrace)
{
    start();
    in_retrace = 1;
    emulated_now = 100;
    pc_frame_tick();
    EXPECT_EQ(emulated_now, FRAME_TICKS);
    EXPECT_EQ(in_retrace, 0);
    // Time that ran past the frame end stays where it was.
    emulated_now = 3 * FRAME_TICKS;
    pc_frame_tick();
    EXPECT_EQ(emulated_now, 3u * FRAME_TICKS);
    EXPECT_EQ(frame_index, 2u);
}

TEST_F(FrameSound, SpeakerBlockOfEveryFrameReachesTheHost)
{
    start();
    for (int i = 0; i < 200; ++i) {
        pc_frame_tick();
    }
    ASSERT_EQ(host->sample_blocks.size(), 200u);
    long total = 0;
    for (const std::vector<int16_t>& block : host->sample_blocks) {
        int count = static_cast<int>(block.size());
        // A frame makes about 629.2 samples, so the fraction has to be carried from block to
        // block, and about one block in five has 630. Dropping it would lose some 41 samples in
        // 200 frames.
        EXPECT_TRUE(count == 629 || count == 630) << count;
        total += count;
    }
    // 200 frames of 17024 ticks at 44100 Hz.
    EXPECT_NEAR(total, 200.0 * FRAME_TICKS * OUTPUT_RATE / PIT_HZ, 1.0);
}

TEST_F(FrameSound, SpeakerToneReachesTheHost)
{
    start();
    runtime_hooks.port_out_hook = pc_port_out_router;
    pc_port_out(0x43, 0xB6); // channel 2, low then high byte, mode 3
    // The timer runs at about 1193182 Hz, and 1193182 / 2712 is about 440. 2712 = 0A98h goes out
    // as 98h and then 0Ah.
    pc_port_out(0x42, 2712 & 0xFF);
    pc_port_out(0x42, 2712 >> 8);
    pc_port_out(0x61, 0x33); // gate open, speaker on
    for (int i = 0; i < 10; ++i) {
        pc_frame_tick();
    }
    ASSERT_EQ(host->sample_blocks.size(), 10u);
    int crossings = 0;
    const std::vector<int16_t>& block = host->sample_blocks[9];
    for (size_t i = 1; i < block.size(); ++i) {
        // The sign changes twice a period, so 440 / 70 * 2 gives about 12.6 changes; the bounds
        // leave room for where the block cuts the wave.
        crossings += (block[i - 1] < 0) != (block[i] < 0) ? 1 : 0;
    }
    // 440 Hz: about six whole periods in a 70th of a second.
    EXPECT_GE(crossings, 10);
    EXPECT_LE(crossings, 14);
}

int rendered = 0;
uint64_t render_end = 0;
// The chip has to work in the same sample_block that holds the speaker's sound, which is why the
// pointer itself is compared.
void fake_render(uint64_t end_time, int rate, int16_t* samples, int count)
{
    EXPECT_EQ(rate, int{OUTPUT_RATE});
    EXPECT_EQ(samples, sample_block);
    rendered = count;
    render_end = end_time;
}

TEST_F(FrameSound, ChipOfTheLoadedLetterAddsIntoTheBlock)
{
    struct Case {
        char letter;
        bool tandy;
        bool opl;
    };
    for (Case c :
         {Case{'T', true, false}, Case{'A', false, true}, Case{'I', false, false}, Case{0, false, false}}) {
        // A fresh start in each round brings a new fake, so at(0) below is this round's own first
        // block.
        start();
        loaded_sound_letter = c.letter;
        entry_points.tandy_render = c.tandy ? fake_render : nullptr;
        entry_points.opl_render = c.opl ? fake_render : nullptr;
        rendered = 0;
        pc_frame_tick();
        if (c.tandy || c.opl) {
            EXPECT_EQ(rendered, static_cast<int>(host->sample_blocks.at(0).size())) << c.letter;
            EXPECT_EQ(render_end, FRAME_TICKS);
        } else {
            EXPECT_EQ(rendered, 0);
        }
    }
}

TEST_F(TimerInterrupts, MaskedOrStoppedChannelDeliversNone)
{
    for (int variant = 0; variant < 2; ++variant) {
        start();
        program_channel0(0x34, 1000, 0);
        if (variant == 0) {
            // Bit 0 of the interrupt mask at port 21h blocks the timer's interrupt line, while the
            // channel itself keeps its count.
            pit_port_write(0x21, 0x01, 0);
        } else {
            pit_port_write(0x43, 0x34, 0); // a control word stops the channel until a count comes
        }
        set_block({1000, 1, 0, 1000});
        pc_frame_tick();
        EXPECT_EQ(ticks, 0);
        EXPECT_EQ(emulated_now, FRAME_TICKS);
    }
}

TEST_F(TimerInterrupts, EachInterruptOfTheFrameRunsTheModel)
{
    start();
    program_channel0(0x34, 1000, 0);
    set_block({1000, 1, 0, 1000});
    pc_frame_tick();
    EXPECT_EQ(ticks, 17); // 1000, 2000, ... 17000
    // The accumulator gains the divisor at each interrupt: 17 * 1000. The 24 ticks left in the
    // frame are not lost, so the next frame's first interrupt comes at 18000 and its last at
    // 34000.
    EXPECT_EQ(pc_read32(SEG, B), 17000u);
    EXPECT_EQ(last_timer_interrupt, 17000u);
    // The next frame continues the channel's period.
    pc_frame_tick();
    EXPECT_EQ(ticks, 34);
    // An inactive module lets the interrupts pass.
    pc_write8(SEG, B - 1, 0);
    pc_frame_tick();
    EXPECT_EQ(ticks, 34);
    EXPECT_EQ(emulated_now, 3u * FRAME_TICKS);
}

TEST_F(TimerInterrupts, ModuleTicksOncePerCycle)
{
    start();
    program_channel0(0x34, 1000, 0);
    set_block({1000, 4, 0, 1000});
    pc_frame_tick();
    EXPECT_EQ(ticks, 4); // cycles end at 4000, 8000, 12000, 16000
    // 17 interrupts fill four cycles of 4; the seventeenth opens a fifth and leaves 3 to go.
    EXPECT_EQ(pc_read16(SEG, B + 20), 3);
}

TEST_F(TimerInterrupts, SlowRateRunsOneInterruptPerBasePeriod)
{
    start();
    load_fake_driver();
    // With this answer the slow rate stays: one interrupt per 4000 ticks, four in a frame, and no
    // service call.
    tick_answer = -1;
    program_channel0(0x34, 4000, 0);
    set_block({4000, 1, 2, 4000, 1});
    pc_frame_tick();
    EXPECT_EQ(count_of(2), 4);
    EXPECT_EQ(count_of(3), 0);
    EXPECT_EQ(driver_times, (std::vector<uint64_t>{4000, 8000, 12000, 16000}));
    EXPECT_EQ(pc_read16(SEG, B + 4), 4000);
}

TEST_F(TimerInterrupts, FastRequestSwitchesAtTheNextCycleEnd)
{
    start();
    load_fake_driver();
    // This answer asks for the fast rate, where the base period is split by the sub rate: 4000 / 2
    // = 2000 ticks, with two interrupts to a cycle. The module's own tick stays at one per 4000.
    tick_answer = 1;
    program_channel0(0x34, 4000, 0);
    set_block({4000, 1, 2, 4000, 1});
    pc_frame_tick();
    // 4000: the request; 8000: the reprogramming to 2000 ticks; from then on
    // two interrupts a cycle, the service at each one.
    EXPECT_EQ(pc_read16(SEG, B + 6), 2000);
    EXPECT_EQ(pc_read16(SEG, B + 10), 2);
    std::vector<uint64_t> tick_times;
    std::vector<uint64_t> service_times;
    for (size_t i = 0; i < driver_entries.size(); ++i) {
        (driver_entries[i] == 2 ? tick_times : service_times).push_back(driver_times[i]);
    }
    EXPECT_EQ(tick_times, (std::vector<uint64_t>{4000, 8000, 12000, 16000}));
    EXPECT_EQ(service_times, (std::vector<uint64_t>{4000, 8000, 10000, 12000, 14000, 16000}));
    EXPECT_EQ(ticks, 4);
}

TEST_F(TimerInterrupts, FastRequestWithoutSubRateChangesNothing)
{
    start();
    load_fake_driver();
    tick_answer = 1;
    program_channel0(0x34, 4000, 0);
    set_block({4000, 1, 0, 4000, 1});
    pc_frame_tick(); // a division by the zero sub rate would end the process
    EXPECT_EQ(pc_read16(SEG, B + 10), 1);
    EXPECT_EQ(pc_read16(SEG, B + 4), 4000);
    EXPECT_EQ(count_of(2), 4);
    EXPECT_EQ(count_of(3), 0);
}

TEST_F(TimerInterrupts, SubRateFourSkipsEverySeventhDriverTick)
{
    start();
    load_fake_driver();
    tick_answer = 0;
    program_channel0(0x34, 1000, 0);
    set_block({1000, 1, 4, 4000});
    pc_frame_tick();
    // 17 cycles: the countdown from 7 skips the 7th and the 14th.
    EXPECT_EQ(ticks, 17);
    // 17 cycles less the two skipped ones. 17 = 7 + 7 + 3, so the countdown, reloaded twice,
    // stands at 7 - 3 = 4.
    EXPECT_EQ(count_of(2), 15);
    EXPECT_EQ(pc_read8(SEG, C), 4);
}

TEST_F(TimerInterrupts, ServiceCallsFollowTheRecordsFlag)
{
    start();
    load_fake_driver();
    tick_answer = 0;
    program_channel0(0x34, 1000, 0);
    set_block({1000, 2, 0, 1000});
    // Static, because timer_record still points at it when the test returns.
    static const ModuleTimerRecord quiet{SEG, B, C, 0, test_active, test_tick};
    timer_record = &quiet;
    pc_frame_tick();
    EXPECT_EQ(count_of(3), 0);
    EXPECT_EQ(count_of(2), 8);
}

TEST_F(TimerInterrupts, NoDriverNoDriverCalls)
{
    start();
    loaded_sound_letter = 0;
    program_channel0(0x34, 1000, 0);
    set_block({1000, 2, 0, 1000});
    pc_frame_tick();
    EXPECT_EQ(ticks, 8); // the module still counts; the driver slots stay unused
}

TEST_F(TimerInterrupts, ReprogrammingAlignsToTheFrameStart)
{
    start();
    program_channel0(0x34, 1000, 0);
    set_block({1000, 1, 0, 1000, 1, 1});
    // set_block() makes the divisor asked for equal to the one in force, so the request for 1500
    // is put in afterwards.
    pc_write16(SEG, B + 4, 1500);
    pc_frame_tick();
    // The reprogramming at 1000 moved to the next frame start, one extra
    // interrupt counted for the part of the frame that was skipped.
    EXPECT_EQ(ticks, 1);
    // By integer division 898 * 16024 / 17024 is 845, and the + 1 makes it 846.
    EXPECT_EQ(pc_read16(SEG, B + 22), 898u * (FRAME_TICKS - 1000) / FRAME_TICKS + 1);
    EXPECT_EQ(pc_read16(SEG, B + 20), 2);
    EXPECT_EQ(pc_read16(SEG, B + 6), 1500);
    EXPECT_EQ(pc_read16(SEG, B + 8), 1);
    EXPECT_EQ(emulated_now, FRAME_TICKS);
    EXPECT_EQ(pit_next_irq0(emulated_now), FRAME_TICKS + 1500u);
}

// A timer of one interrupt a frame, synchronised on the frame start, stays
// there though the program runs each frame from its middle and writes a
// port there before the frame's interrupt runs: every frame holds one tick
// over several reprogrammings.
TEST_F(TimerInterrupts, AFrameSyncedTimerKeepsOneTickAFrameThroughItsReprogrammings)
{
    start();
    program_channel0(0x36, FRAME_TICKS, 0);
    set_block({static_cast<uint16_t>(FRAME_TICKS), 1, 0, static_cast<uint16_t>(FRAME_TICKS), 1, 1});
    pc_frame_tick();
    pc_frame_tick(); // the first reprogramming at FRAME_TICKS sets the phase
    std::vector<int> per_frame;
    for (int f = 0; f < 70; ++f) {
        int before = ticks;
        // Writing the mask back unchanged does not alter it. What matters is the time of the
        // write, in the middle of the frame that the next call completes.
        pit_port_write(0x21, pit.pic_mask, frame_index * FRAME_TICKS + HALF_FRAME_TICKS);
        pc_frame_tick();
        per_frame.push_back(ticks - before);
    }
    EXPECT_EQ(per_frame, std::vector<int>(70, 1));
    // The word at 8 counts the reprogrammings; without this check the test could pass with none
    // taking place.
    EXPECT_GE(pc_read16(SEG, B + 8), 4);
}

TEST_F(TimerInterrupts, AccumulatorHighWordIsLoweredEachInterrupt)
{
    start();
    program_channel0(0x34, 1000, 0);
    set_block({1000, 1, 0, 1000});
    // The high word is 5 and goes down by one at an interrupt until it is 0. Meanwhile the low
    // word gathers 17 * 1000, which stays below 65536, so no carry raises the high word again.
    pc_write32(SEG, B, 0x00050000);
    pc_frame_tick();
    EXPECT_EQ(pc_read32(SEG, B), 17000u); // five lowerings used up the high word
}

TEST_F(TimerInterrupts, EveryModulesTimerModelIsReached)
{
    struct Case {
        const ModuleTimerRecord* record;
        void (*activate)();
        uint32_t (*counter)();
    };
    // The programs show in two ways that their timer is in place: title, strategic program and
    // melee by flag bytes, duel and battle by the int 8 vector at 0:20h, which must point to their
    // own handler.
    const Case cases[] = {
        {&title_timer_record, [] { pc_write8(0x2F4F, 0x1BAF, 1); },
         []() -> uint32_t { return pc_read8(0x2F4F, 0x1BAB); }},
        {&realm_timer_record, [] { pc_write8(0x41E2, 0x303F, 1); },
         []() -> uint32_t { return pc_read8(0x41E2, 0x3038); }},
        {&duel_timer_record,
         [] {
             pc_write16(0, 0x20, 0x01FD);
             pc_write16(0, 0x22, 0x2CFF);
         },
         []() -> uint32_t { return pc_read16(0x2DF6, 0x22C2); }},
        {&battle_timer_record,
         [] {
             pc_write16(0, 0x20, 0x015F);
             pc_write16(0, 0x22, 0x304F);
         },
         []() -> uint32_t { return pc_read16(0x3109, 0x1B44); }},
        {&melee_timer_record,
         [] {
             pc_write8(0x3886, 0x46AB, 1);
             pc_write8(0x3886, 0x0057, 1);
         },
         []() -> uint32_t { return pc_read16(0x3886, 0x0053); }},
    };
    for (const Case& c : cases) {
        start();
        program_channel0(0x34, 5000, 0);
        const ModuleTimerRecord& r = *c.record;
        pc_write16(r.data_segment, static_cast<uint16_t>(r.block_base + 6), 5000);
        pc_write16(r.data_segment, static_cast<uint16_t>(r.block_base + 10), 1);
        pc_write16(r.data_segment, static_cast<uint16_t>(r.block_base + 20), 1);
        pc_write8(r.data_segment, static_cast<uint16_t>(r.block_base + 12), 20);
        timer_record = c.record;
        pc_frame_tick();
        EXPECT_EQ(c.counter(), 0u) << std::hex << r.data_segment; // not installed yet
        c.activate();
        pc_frame_tick();
        EXPECT_EQ(c.counter(), 3u) << std::hex << r.data_segment; // 20000, 25000, 30000
        // Three interrupts of 5000 since the activation; those of the frame before were not added.
        EXPECT_EQ(pc_read32(r.data_segment, r.block_base), 15000u) << std::hex << r.data_segment;
    }
}

TEST_F(TimerInterrupts, RealmFrameCheatsRunOnlyForTheStrategicGame)
{
    static int cheat_calls = 0;
    start();
    entry_points.realm_frame_cheats = [] { cheat_calls += 1; };
    timer_record = &title_timer_record;
    pc_frame_tick();
    EXPECT_EQ(cheat_calls, 0);
    timer_record = &realm_timer_record;
    pc_frame_tick();
    EXPECT_EQ(cheat_calls, 1);
}

TEST_F(SoundDriverCalls, TimerCallKeepsTheCpuState)
{
    start();
    load_fake_driver();
    tick_answer = -3;
    cpu.ax = 0x1111;
    cpu.bx = 0x2222;
    cpu.cf = 1;
    CpuState before = cpu;
    // -3 comes back as the 16-bit value FFFDh. The driver overwrites ax and bx and moves sp, so
    // equal registers afterwards show that the call put the old state back.
    EXPECT_EQ(mod_sound_driver_call(2), 0xFFFD);
    EXPECT_TRUE(stack_frame_seen);
    EXPECT_TRUE(same_registers(cpu, before));
}

TEST_F(SoundDriverCalls, GateCallRunsOnTheCpuStateAndEmptiesTheKeyBuffer)
{
    start();
    loaded_sound_letter = 0;
    EXPECT_EQ(mod_sound_timer_call(1), 0);
    load_fake_driver();
    // The keyboard buffer is empty when its tail at 40:1Ch equals its head at 40:1Ah, so the call
    // has to move the tail back to 24h, which drops the waiting key.
    pc_write16(0x40, 0x1A, 0x0024);
    pc_write16(0x40, 0x1C, 0x0026);
    cpu.ax = 0;
    EXPECT_EQ(mod_sound_timer_call(4), 1);
    EXPECT_EQ(driver_entries, std::vector<int>{4});
    EXPECT_EQ(cpu.ax, 0x5555);
    EXPECT_EQ(cpu.bx, 0xBAD0);
    EXPECT_EQ(pc_read16(0x40, 0x1C), 0x0024);
}

TEST_F(SoundDriverCalls, MissingDriverEntryIsFatalAfterTheRecordingsFinish)
{
    loaded_sound_letter = 'A';
    entry_points.sdrv_adlib_entry = nullptr;
    // EXPECT_DEATH runs the call in a child process and matches its stderr against the pattern, so
    // the order is checked too: first the message, then the callback's line.
    pc_set_fatal_callback([] { std::fputs("recordings finished\n", stderr); });
    EXPECT_DEATH(mod_sound_driver_call(2), "recode: no native code is registered for sdrv_adlib_entry\n"
                                           "recordings finished");
}

TEST_F(SoundDriverCalls, LetterChoosesTheDriverTable)
{
    static char called = 0;
    entry_points.sdrv_speaker_entry = [](int) { called = 'I'; };
    entry_points.sdrv_tandy_entry = [](int) { called = 'T'; };
    entry_points.sdrv_adlib_entry = [](int) { called = 'A'; };
    entry_points.sdrv_mt32_entry = [](int) { called = 'R'; };
    for (char letter : {'I', 'T', 'A', 'R'}) {
        loaded_sound_letter = letter;
        called = 0;
        mod_sound_timer_call(0);
        EXPECT_EQ(called, letter);
    }
}

TEST_F(Midi, TimesAreSamplesAndNeverGoBack)
{
    start();
    mod_midi_out(0x90, PIT_HZ);
    mod_midi_out(0x3C, 2 * PIT_HZ + 100);
    mod_midi_out(0x40, PIT_HZ); // after a retrace read moved time back
    ASSERT_EQ(host->midi.size(), 3u);
    EXPECT_EQ(host->midi[0], std::make_pair(uint8_t{0x90}, uint64_t{OUTPUT_RATE}));
    // Two seconds and 100 ticks make 2 * 44100 + 3 = 88203 samples, the fraction cut off. The
    // third byte carries an earlier time and is given the same 88203, so the times the host
    // receives do not decrease.
    EXPECT_EQ(host->midi[1].second, (2ull * PIT_HZ + 100) * OUTPUT_RATE / PIT_HZ);
    EXPECT_EQ(host->midi[2].second, host->midi[1].second);
    host->host()->midi_out = nullptr;
    mod_midi_out(0x80, 0); // dropped
    EXPECT_EQ(host->midi.size(), 3u);
}

TEST_F(Random, SplitMixAndTheReductions)
{
    start();
    generator_state = 0;
    EXPECT_EQ(mod_title_random(nullptr), 0xE220A839u); // SplitMix64's first output from 0
    generator_state = 0;
    // The same first output with bit 15 cleared: A839h becomes 2839h. The state is set back to 0
    // before each of these calls, as a draw advances it.
    EXPECT_EQ(mod_duel_random(nullptr), 0xE2202839u);
    generator_state = 0;
    EXPECT_EQ(mod_realm_random(nullptr), 0xE220A839u);
    for (int i = 0; i < 2000; ++i) {
        EXPECT_LT(mod_battle_random_ticks(nullptr), 1573040u);
        uint32_t tens = mod_melee_random_tens(nullptr);
        EXPECT_EQ(tens % 10, 0u);
        EXPECT_LE(tens, 990u);
    }
}

TEST_F(Random, ClockedSourcesCatchUpFirst)
{
    start();
    host->now = 1000 + 3 * FRAME_US;
    mod_title_random(nullptr);
    EXPECT_EQ(frames(), 3);
    mod_duel_random(nullptr);
    mod_battle_random_ticks(nullptr);
    mod_melee_random_tens(nullptr);
    host->now += 3 * FRAME_US;
    // Three frames are due at this point, and the duel's source leaves them waiting. The strategic
    // program's source then runs them, which gives 6.
    mod_duel_random(nullptr);
    EXPECT_EQ(frames(), 3);
    mod_realm_random(nullptr);
    EXPECT_EQ(frames(), 6);
}

TEST_F(LinkWaits, CountersAndHints)
{
    start();
    pc_write16(0x3109, 0x1B44, 77);
    pc_write16(0x3886, 0x0053, 88);
    // One frame is due exactly now. It runs in the first wait without a sleep, which is why the
    // end shows four frames but three sleeps.
    host->now = 1000 + FRAME_US;
    EXPECT_EQ(mod_battle_wait(nullptr), 77);
    EXPECT_EQ(frames(), 1);
    EXPECT_EQ(mod_melee_wait(nullptr, 0x072B), 88);
    EXPECT_EQ(host->poll_hints, std::vector<int>{0x072B});
    mod_title_wait(nullptr, 5);
    mod_duel_wait(nullptr);
    pc_wait_hook_frame();
    EXPECT_EQ(frames(), 4);
    EXPECT_EQ(host->sleep_deadlines.size(), 3u);
}

TEST_F(LinkWaits, RealmWaitTicksStopsWhenTheTimerIsOff)
{
    start();
    pc_write8(0x41E2, 0x3038, 250);
    pc_write8(0x41E2, 0x303F, 0);
    mod_realm_wait_ticks(nullptr, 3);
    EXPECT_EQ(frames(), 0);
    // With the strategic timer running the byte counts three or four ticks a
    // frame (5000-tick periods): after the third frame it has passed the
    // target 250 + 9 (mod 256) = 3 without resting on it, and the wait ends
    // there rather than 256 ticks later.
    program_channel0(0x34, 5000, 0);
    timer_record = &realm_timer_record;
    pc_write8(0x41E2, 0x303F, 1);
    pc_write16(0x41E2, 0x3040 + 6, 5000);
    pc_write16(0x41E2, 0x3040 + 10, 1);
    pc_write16(0x41E2, 0x3040 + 20, 1);
    pc_write8(0x41E2, 0x3040 + 12, 20);
    mod_realm_wait_ticks(nullptr, 9);
    // Traced from 250: the interrupts at 5000, 10000 and 15000 give 253, the next three wrap it to
    // 0, and the four from 35000 to 50000 give 4. The target 3 is stepped over, so a test for
    // equality would run on.
    EXPECT_EQ(pc_read8(0x41E2, 0x3038), 4);
    EXPECT_EQ(frames(), 3);
    // A count of a whole 256 asks for nothing, as the target equals the start.
    mod_realm_wait_ticks(nullptr, 256);
    EXPECT_EQ(frames(), 3);
}

TEST_F(LinkWaits, RealmIdleWaitLetsTheCheatCutItShort)
{
    static int answer = 0;
    start();
    mod_realm_idle_wait(nullptr, 0);
    EXPECT_EQ(frames(), 1);
    entry_points.realm_idle_cheat = [] { return answer; };
    // An answer of 1 ends the wait before a frame runs; 0 lets the frame go ahead, as does having
    // no cheat registered.
    answer = 1;
    mod_realm_idle_wait(nullptr, 0);
    EXPECT_EQ(frames(), 1);
    answer = 0;
    mod_realm_idle_wait(nullptr, 0);
    EXPECT_EQ(frames(), 2);
}

TEST_F(ResidentServices, JoystickNumbersRunTheServiceInterrupts)
{
    static std::vector<int> interrupts;
    entry_points.svc_entry = [](uint8_t n) { interrupts.push_back(n); };
    // The service numbers are the interrupt numbers in decimal: 95 = 5Fh, 96 = 60h and 97 = 61h.
    // The neighbours 94 and 98 return 0 and run nothing.
    EXPECT_EQ(mod_resident_services_call(95), 1);
    EXPECT_EQ(mod_resident_services_call(96), 1);
    EXPECT_EQ(mod_resident_services_call(97), 1);
    EXPECT_EQ(mod_resident_services_call(94), 0);
    EXPECT_EQ(mod_resident_services_call(98), 0);
    EXPECT_EQ(interrupts, (std::vector<int>{0x5F, 0x60, 0x61}));
}

} // namespace
