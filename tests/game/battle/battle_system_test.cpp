// The battle's system routines: the drivers' jump table, the frame timer
// measured on the machine's own retrace and interval timer (and on faked
// counts), the tick counter, the screen's pages and colour sets, the video
// BIOS calls and the scenery's random numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "machine/pc/pit.h"
#include "machine/pc/ports.h"
#include "machine/pc/running_records.h"
#include "machine/pc/time_base.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/module_records.h"
#include "tests/game/battle/battle_rig.h"
#include "tests/support/fake_host.h"
#include "tests/support/scripted_ports.h"

namespace {

// Runs the battle's system routines and checks what they leave in the data segment, the interrupt
// table, the ports and the recorded graphics calls. Timer tests choose between two sources of
// counts: fake_ports answers from this shared script, real_time from the machine's own timer
// model. Either must be in place before the frame timer starts, because the start measures the
// frame through the ports. The script outlives a test, so the fixture renews it each time.
ScriptedPorts& ports = scripted_ports;

class BattleSystem : public BattleRig {
  protected:
    BattleSystem() { ports = ScriptedPorts{}; }
    void fake_ports()
    {
        runtime_hooks.port_in_hook = scripted_port_in;
        runtime_hooks.port_out_hook = scripted_port_out;
    }
    // The machine's own display and interval timer, time moving at every
    // look at the host's clock.
    FakeHost& real_time()
    {
        // The host's clock and the time base must start from the same 1000. With now_step each
        // look at the clock moves it on by 50, so loops that poll the ports come to an end without
        // real waiting.
        FakeHost& host = fake_host_install(1000);
        host.now_step = 50;
        pit_reset();
        pc_time_base_reset(1000);
        timer_record = &battle_timer_record;
        runtime_hooks.port_in_hook = pc_port_in_router;
        runtime_hooks.port_out_hook = pc_port_out_router;
        // Channel 0 as the BIOS left it: mode 3, count 65536.
        pc_port_out(0x43, 0x36);
        // The control byte 0x36 asks for the low byte and then the high byte, hence two writes; a
        // count of 0 stands for 65536.
        pc_port_out(0x40, 0);
        pc_port_out(0x40, 0);
        return host;
    }
    // Writes the part of a driver's header that the linking reads: the segment for the jumps at
    // 40, the number of the first entry at 46, the count at 48 and the entries' offsets from 50
    // on. With first 95 and count 3, entry 97 is k = 2 and gets offset 0x102.
    void header(uint16_t segment, uint8_t first, uint16_t count)
    {
        pc_write16(segment, 40, 0x4321);
        pc_write8(segment, 46, first);
        pc_write16(segment, 48, count);
        for (uint16_t k = 0; k < count; ++k) {
            pc_write16(segment, static_cast<uint16_t>(50 + 2 * k), static_cast<uint16_t>(0x100 + k));
        }
    }
};

TEST_F(BattleSystem, TheTimerMeasuresTheMachinesFrameAndHooksInterrupt8)
{
    real_time();
    ticks_per_wait = 0; // only the machine's timer model counts
    // Interrupt 8's vector lies at 8 * 4 = 0x20, offset first and then segment. The marked values
    // let the stop be checked for putting the old handler back.
    pc_write16(0, 0x20, 0x1234);
    pc_write16(0, 0x22, 0xF000);
    call_far(battle_start_frame_timer, {});
    // The timer runs at about 1193182 Hz, so 17024 counts a frame are about 70 frames a second.
    EXPECT_EQ(get16(BATTLE_TIMER_PERIOD), 17024);
    EXPECT_EQ(get16(BATTLE_TIMER_CLASS), 4);
    EXPECT_EQ(get8(BATTLE_TIMER_MEASURED), 1);
    EXPECT_EQ(get16(BATTLE_TIMER_RELOAD), 17024);
    EXPECT_EQ(get16(BATTLE_TIMER_PER_INTERRUPT), 17024);
    EXPECT_EQ(get8(BATTLE_TIMER_INSTALLED), 1);
    EXPECT_EQ(get16(BATTLE_TIMER_INTERRUPTS_LEFT), 1);
    EXPECT_EQ(get16(BATTLE_TIMER_INTERRUPTS_PER_TICK), 1);
    EXPECT_EQ(pc_read16(0, 0x20), BATTLE_TIMER_HANDLER);
    EXPECT_EQ(pc_read16(0, 0x22), BATTLE_TIMER_HANDLER_SEGMENT);
    // The sum needs both words: 16 * 2 * 17024 = 544768. The factor 2 is there because a counter
    // in mode 3 goes down by two at each clock.
    uint32_t total = get16(BATTLE_TIMER_TOTAL) | static_cast<uint32_t>(get16(BATTLE_TIMER_TOTAL + 2)) << 16;
    EXPECT_EQ(total, 16u * 2u * 17024u) << "the calibration sum starts the running total";

    // The handler counts frames while it is hooked; the stop undoes it all.
    call(battle_reset_ticks, {});
    call(battle_ticks, {});
    uint16_t before = cpu.ax;
    // Each read of the retrace status moves the clock on, which lets timer interrupts fall due.
    for (int i = 0; i < 10; ++i) {
        pc_port_in(0x3DA);
    }
    call(battle_ticks, {});
    EXPECT_GT(cpu.ax, before) << "ticks while hooked";
    call_far(battle_stop_frame_timer, {});
    EXPECT_EQ(pc_read16(0, 0x20), 0x1234);
    EXPECT_EQ(pc_read16(0, 0x22), 0xF000);
    EXPECT_EQ(get8(BATTLE_TIMER_INSTALLED), 0);
    // A new starting value is taken after the stop, as frames may have been counted since the last
    // reading.
    call(battle_ticks, {});
    before = cpu.ax;
    for (int i = 0; i < 10; ++i) {
        pc_port_in(0x3DA);
    }
    call(battle_ticks, {});
    EXPECT_EQ(cpu.ax, before) << "the counter stands once unhooked";
}

TEST_F(BattleSystem, AnOddPeriodFallsBackToSixtyFramesAndTheStopSetsTheBiosRate)
{
    fake_ports();
    // One period too long and one too short, about 40 and 85 frames a second; both end in 19886,
    // which is 1193182 / 60.
    const uint16_t periods[] = {30000, 14000};
    for (uint16_t period : periods) {
        ports = ScriptedPorts{};
        // Doubled as mode 3 counts by two: a period of 30000 shows as 60000 counts, which still
        // fits in 16 bits.
        ports.step = static_cast<uint16_t>(2 * period);
        call_far(battle_start_frame_timer, {});
        EXPECT_EQ(get16(BATTLE_TIMER_PERIOD), 19886) << period;
        EXPECT_EQ(get16(BATTLE_TIMER_CLASS), 5);
        EXPECT_EQ(get8(BATTLE_TIMER_MEASURED), 0);
        EXPECT_EQ(get16(BATTLE_TIMER_RELOAD), 19886);
        // A 0 written to port 0x43 latches channel 0, so these pairs count the readings of the
        // timer.
        EXPECT_EQ(std::count(ports.written.begin(), ports.written.end(),
                             std::make_pair(uint16_t{0x43}, uint8_t{0})),
                  17)
            << "the first reading and sixteen intervals, each latched after a retrace";
    }
    // Drops the start's writes, so the comparison holds the stop's three alone, in their order.
    ports.written.clear();
    call_far(battle_stop_frame_timer, {});
    EXPECT_EQ(ports.written, (std::vector<std::pair<uint16_t, uint8_t>>{{0x43, 0x36}, {0x40, 0}, {0x40, 0}}));
}

TEST_F(BattleSystem, TheThreeDriversAreLinkedFromTheHandOverSegments)
{
    // The ranges do not overlap: graphics has entries 0 to 47, sound 100 to 106 and services 95 to
    // 97.
    header(0x5000, 0, 48);
    header(0x5100, 100, 7);
    header(0x5200, 95, 3);
    hand_over(hand_over::GRAPHICS_SEGMENT, 0x5000);
    hand_over(hand_over::SOUND_SEGMENT, 0x5100);
    hand_over(hand_over::SERVICES_SEGMENT, 0x5200);
    call(battle_link_drivers, {});
    // Entry n has five bytes at 5 * n: the far jump's opcode, then the offset at + 1 and the
    // segment at + 3. Linking fills in only the address.
    EXPECT_EQ(get16(BATTLE_DRIVER_JUMP_TABLE + 5 * 47 + 1), 0x100 + 47);
    EXPECT_EQ(get16(BATTLE_DRIVER_JUMP_TABLE + 5 * 48 + 1), 0) << "nothing past the graphics entries";
    EXPECT_EQ(get16(BATTLE_DRIVER_JUMP_TABLE + 5 * 106 + 1), 0x106);
    EXPECT_EQ(get16(BATTLE_DRIVER_JUMP_TABLE + 5 * 97 + 1), 0x102);
    EXPECT_EQ(get16(BATTLE_DRIVER_JUMP_TABLE + 5 * 97 + 3), 0x4321);
    EXPECT_EQ(get8(BATTLE_DRIVER_JUMP_TABLE + 5 * 97), 0xEA) << "the opcode is the data's";
}

TEST_F(BattleSystem, TheScreenTakesItsColourSetModeAndThreeClearedPages)
{
    const std::pair<uint16_t, uint16_t> kinds[] = {{0, 1}, {4, 0}, {1, 0}};
    for (const auto& [display, colour_set] : kinds) {
        graphics.clear();
        hand_over(hand_over::DISPLAY_KIND, display);
        hand_over(hand_over::VIDEO_MODE_FLAGS, 0x80);
        // Entry 0 answers with a page's segment: 0xA000, 0xB000 and 0xC000 for pages 0 to 2. It
        // must not be 0, which the setup takes as a page it could not get.
        answer = [](const BattleGfxCall& c) -> uint16_t {
            return c.entry == 0 ? static_cast<uint16_t>(0xA000 + 0x1000 * c.args[0]) : 0;
        };
        call(battle_setup_screen, {});
        EXPECT_EQ(get16(BATTLE_COLOUR_SET), colour_set) << display;
        std::vector<int> entries;
        for (const BattleGfxCall& c : graphics) {
            entries.push_back(c.entry);
        }
        // Entry 33 takes the mode flags, then each page is obtained (0), set (23) and cleared (6)
        // before the next one; 15 and 4 come last.
        EXPECT_EQ(entries, (std::vector<int>{33, 0, 23, 6, 0, 23, 6, 0, 23, 6, 15, 4}));
        EXPECT_EQ(graphics[0].args[0], 0x80);
        for (uint16_t page = 0; page < 3; ++page) {
            // Two calls come before the first set and each page takes three, so page 1 is set at
            // index 5 and cleared at 6.
            const BattleGfxCall& set = graphics[2 + 3 * page];
            EXPECT_EQ(set.args[0], page);
            EXPECT_EQ(set.args[1], 0xA000 + 0x1000 * page);
            const BattleGfxCall& fill = graphics[3 + 3 * page];
            EXPECT_EQ(fill.args[0], page);
            EXPECT_EQ(fill.args[1], 0) << "cleared to colour 0";
        }
        EXPECT_EQ(graphics[10].args[0], 3);
        EXPECT_EQ(graphics[10].args[1], BATTLE_COLOUR_MAP);
        // Colours 0 and 10 are exchanged in the map.
        EXPECT_EQ(get8(BATTLE_COLOUR_MAP), 10);
        EXPECT_EQ(get8(BATTLE_COLOUR_MAP + 10), 0);
        EXPECT_EQ(graphics[11].args[0], 3);
    }
}

TEST_F(BattleSystem, APageThatCannotBeHadEndsTheBattleIn255)
{
    fake_ports();
    runtime_hooks.interrupt_hook = fake_interrupt;
    // Pages 0 and 1 are granted and page 2 is refused with 0, so the failure comes after part of
    // the work is done.
    answer = [](const BattleGfxCall& c) -> uint16_t { return c.entry == 0 && c.args[0] < 2 ? 0x9000 : 0; };
    // Marks the timer as installed without starting it, so that the way out has something to stop.
    put8(BATTLE_TIMER_INSTALLED, 1);
    testing::internal::CaptureStderr();
    int status = exit_status([&] { call(battle_setup_screen, {}); });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 255);
    EXPECT_NE(err.find("warfield: no memory for page 2"), std::string::npos) << err;
    EXPECT_EQ(get8(BATTLE_TIMER_INSTALLED), 0) << "the timer stopped";
    EXPECT_EQ(graphics_of(23).size(), 2u) << "page 2 neither set nor cleared";
    EXPECT_EQ(graphics_of(15).size(), 0u);
    EXPECT_NE(std::find(dos.interrupts.begin(), dos.interrupts.end(), 0x10), dos.interrupts.end())
        << "text mode through the video BIOS";
}

TEST_F(BattleSystem, TicksRunTheDueFramesAndTheResetClearsTheCounter)
{
    put16(BATTLE_TICK_COUNTER, 40);
    ticks_per_wait = 3;
    call(battle_ticks, {});
    EXPECT_EQ(cpu.ax, 43);
    call(battle_reset_ticks, {});
    EXPECT_EQ(get16(BATTLE_TICK_COUNTER), 0);
    call(battle_ticks, {});
    EXPECT_EQ(cpu.ax, 3);
    call(battle_ticks, {});
    EXPECT_EQ(cpu.ax, 6) << "the waits' interrupts add up";
    // Three calls of battle_ticks made one wait each; the reset made none.
    EXPECT_EQ(waits, 3);
}

TEST_F(BattleSystem, TheSceneryNumbersFollowTheirOwnSeed)
{
    // From seed 1 the run-time's generator gives its well-known first
    // numbers 41, 18467, 6334, 26500, each the high word of the new seed
    // without its top bit.
    put16(BATTLE_SCENERY_SEED, 1);
    // The seed is 32 bits, low word first. The first step is 1 * 214013 + 2531011 = 2745024, whose
    // high word is 41.
    put16(BATTLE_SCENERY_SEED + 2, 0);
    for (uint16_t expected : {41, 18467, 6334, 26500}) {
        call(battle_scenery_random, {});
        EXPECT_EQ(cpu.ax, expected);
    }
    // The stored high word may have its top bit set, which the returned number never has, hence
    // the mask.
    EXPECT_EQ(get16(BATTLE_SCENERY_SEED + 2) & 0x7FFF, 26500) << "the number is the seed's high word";
}

} // namespace

namespace {

uint16_t video_calls[2][2];
int video_count = 0;
// Records AX and BX of the first two video calls; the bound keeps further ones from writing past
// the array. Other interrupts are answered with 1 too, but leave no record.
int video_bios(uint8_t number)
{
    if (number == 0x10 && video_count < 2) {
        video_calls[video_count][0] = cpu.ax;
        video_calls[video_count][1] = cpu.bx;
        ++video_count;
    }
    return 1;
}

int overrides = 0;
int skip_everything(TraceId)
{
    ++overrides;
    return 1;
}

TEST_F(BattleSystem, TheVideoBiosSetsTheModeAndTheBorder)
{
    runtime_hooks.interrupt_hook = video_bios;
    call(battle_bios_video_mode, {0x1203});
    // BH is 0 beforehand, so the 0x0C found there must come from the routine's argument.
    cpu.bx = 0x0055;
    call(battle_set_border_colour, {0x0C});
    EXPECT_EQ(video_count, 2);
    EXPECT_EQ(video_calls[0][0], 0x0003) << "AH 0, AL the mode's low byte";
    // AH 0x10 with AL 1 is the video BIOS call for the border colour, which it takes from BH.
    EXPECT_EQ(video_calls[1][0], 0x1001);
    EXPECT_EQ(video_calls[1][1] >> 8, 0x0C) << "BH the colour";
}

TEST_F(BattleSystem, TheOverridesAnswerIsIgnored)
{
    runtime_hooks.battle_override_hook = skip_everything;
    // 0 lies below the range 1 to 9, so a result of 1 shows that the clamp itself ran although the
    // hook answered 1.
    call(battle_clamp, {0, 1, 9});
    EXPECT_EQ(cpu.ax, 1);
    call_far(battle_read_pit_counter, {});
    // The hook was asked once for each of the two routines, the near and the far one.
    EXPECT_EQ(overrides, 2);
}

} // namespace
