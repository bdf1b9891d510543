// The melee's main loop: the wait step's ticks, the TickTimers, the redraw
// pause, the keyboard commands, the pause, the arrivals and the end.
#include <gtest/gtest.h>

#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "machine/programs/hand_over.h"
#include "tests/game/melee/melee_rig.h"

namespace {

// The trace collects calls until a test clears it, so a count covers everything since the last
// clear and not just the latest call.
class MeleeLoop : public MeleeRig {
  protected:
    int traced_count(TraceId id) const
    {
        return static_cast<int>(std::count(traced.begin(), traced.end(), id));
    }
};

TEST_F(MeleeLoop, TheWaitStepCountsTheEightBitTicksSinceTheLastPass)
{
    // The last count lies just below the 16-bit wrap, so the difference must be taken modulo
    // 10000h.
    put16(MELEE_LAST_TICK_COUNT, 0xFFF0);
    put16(MELEE_TICK_TOTAL, 100);
    put16(MELEE_FRAME_COUNT, 0xFFFF);
    put16(0x0058, 50);
    put16(MELEE_ALARM_FLASH_TIMER, 30);
    put16(0x005A, 0);
    put8(MELEE_ENDING_STAGE, 1);
    put8(MELEE_ENDING_COUNTER, 200);
    // 011Ch - FFF0h is 012Ch (300) ticks: 44 in the low byte.
    wait_answer = [](uint16_t) { return uint16_t{0x011C}; };
    call(melee_wait_step, {});
    EXPECT_EQ(wait_sites, std::vector<uint16_t>{0x3BC2});
    EXPECT_EQ(get16(MELEE_LAST_TICK_COUNT), 0x011C);
    // With 44 ticks, 50 falls to 6, while 30 stops at 0 instead of wrapping below it, and a timer
    // at 0 stays there. The total goes from 100 to 144, the frame count wraps from FFFFh to 0 and
    // the ending counter falls from 200 to 156.
    EXPECT_EQ(get16(0x0058), 6);
    EXPECT_EQ(get16(MELEE_ALARM_FLASH_TIMER), 0);
    EXPECT_EQ(get16(0x005A), 0);
    EXPECT_EQ(get16(MELEE_TICK_TOTAL), 144);
    EXPECT_EQ(get16(MELEE_FRAME_COUNT), 0);
    EXPECT_EQ(get8(MELEE_ENDING_COUNTER), 156);
    // The timers are run once for each tick, not once with the sum.
    EXPECT_EQ(traced_count(0x100007C2), 44);

    // No tick elapsed: no countdown.
    traced.clear();
    // The wait answers 011Ch again, which is now the stored count, so the difference is 0.
    call(melee_wait_step, {});
    EXPECT_EQ(traced_count(0x100007C2), 0);
}

TEST_F(MeleeLoop, TheTickTimersKeepTheCallersRegistersAndTheClearSetsAll)
{
    // Timer 76 is the last of the 77 words that start at 0058h.
    put16(0x0058 + 2 * 76, 2);
    cpu.ax = 0x1111;
    cpu.cx = 0x2222;
    cpu.si = 0x3333;
    // A foreign DS shows that the routine finds the timers by its own means and gives the caller's
    // segment back.
    cpu.ds = 0x1234;
    call(melee_tick_timers, {});
    EXPECT_EQ(get16(0x0058 + 2 * 76), 1);
    EXPECT_EQ(cpu.ax, 0x1111);
    EXPECT_EQ(cpu.cx, 0x2222);
    EXPECT_EQ(cpu.si, 0x3333);
    EXPECT_EQ(cpu.ds, 0x1234);
    // The clear is called with the data segment in DS again.
    cpu.ds = MELEE_DATA_SEGMENT;
    put16(0x0058, 9);
    // A clear that ran one word too far would wipe this one.
    put16(0x0058 + 2 * 77, 9); // behind the 77
    call(melee_clear_tick_timers, {});
    EXPECT_EQ(get16(0x0058), 0);
    EXPECT_EQ(get16(0x0058 + 2 * 76), 0);
    EXPECT_EQ(get16(0x0058 + 2 * 77), 9);
}

TEST_F(MeleeLoop, ARedrawPauseOfThreeSkipsThreePasses)
{
    // Passes 1 to 3 count the pause down to 0 without drawing; the fourth finds 0 and redraws.
    put16(MELEE_REDRAW_PAUSE, 3);
    for (int pass = 0; pass < 4; ++pass) {
        call(melee_redraw_step, {});
    }
    EXPECT_EQ(traced_count(0x100039B4), 1);
    EXPECT_EQ(get16(MELEE_REDRAW_PAUSE), 0);
}

TEST_F(MeleeLoop, OnlyTheFirstKeyOfAFrameIsACommand)
{
    struct Case {
        std::vector<uint16_t> keys;
        uint8_t stick;
        uint16_t result_word;
        std::vector<uint16_t> sounds;
        int calibrations;
    };
    const Case cases[] = {
        {{0x1000, 0x2F00}, 0, 0, {0}, 0}, // Alt-Q; the Alt-V behind it is lost
        {{0x2400}, 0, 3, {}, 0},          // Alt-J without a joystick
        {{0x2400}, 1, 3, {}, 1},          //
        {{0x2F00, 0x1000}, 0, 3, {2}, 0}, // Alt-V from setting 0
        {{0x1E61}, 0, 3, {}, 0},          // any other key
    };
    // The command words are set anew for each case, because an earlier case may have changed them.
    for (const Case& c : cases) {
        sounds.clear();
        gates.clear();
        keys.assign(c.keys.begin(), c.keys.end());
        put16(MELEE_RESULT_WORD, 3);
        put8(MELEE_SOUND_SETTING, 0);
        put8(MELEE_STICK_PRESENT, c.stick);
        put8(MELEE_ENDING_STARTED, 0);
        call(melee_keyboard_commands, {});
        // The queue must be empty even when only its first key was used, or the second would act
        // as a command on the next frame.
        EXPECT_TRUE(keys.empty());
        EXPECT_EQ(get16(MELEE_RESULT_WORD), c.result_word) << std::hex << c.keys[0];
        EXPECT_EQ(sound_args(101), c.sounds) << std::hex << c.keys[0];
        EXPECT_EQ(count(96), c.calibrations);
    }
    // No key: one question, nothing read.
    gates.clear();
    call(melee_keyboard_commands, {});
    EXPECT_EQ(gates, std::vector<int>{90});
}

TEST_F(MeleeLoop, AltQEndsTheLoopAtTheTopOfThePassAfterTheNext)
{
    // The only key in the queue: the second pass finds none, and the end must come from what the
    // first pass left behind.
    keys = {0x1000};
    put16(MELEE_RESULT_WORD, 3);
    put8(MELEE_ENDING_STAGE, 1);
    call(melee_main_loop, {});
    EXPECT_EQ(get8(MELEE_TICK_COUNTING), 1);
    EXPECT_EQ(get8(MELEE_END_FLAG), 5);
    EXPECT_EQ(get16(MELEE_RESULT_WORD), 0);
    // Pass 1 reads Alt-Q, pass 2's wait sets the end flag and finishes.
    EXPECT_EQ(get16(MELEE_FRAME_COUNT), 2);
    EXPECT_EQ(traced_count(0x1000BC52), 2);
}

TEST_F(MeleeLoop, ThePauseStopsTheClockReadsToASpaceAndRedraws)
{
    // An ordinary key and Alt-V are read and dropped; only the space, the last of the three, ends
    // the pause.
    later_keys = {0x1E61, 0x2F00, 0x3920};
    put16(MELEE_VIEW_TOP, 10);
    put8(MELEE_SOUND_SETTING, 0);
    std::vector<uint8_t> counting;
    // Looks at the clock flag at the moment a figure is drawn. The single 0 expected below means
    // one figure, drawn after the clock was stopped.
    stand_ins.before = [&counting](TraceId id) {
        if (id == 0x10008D3C) {
            counting.push_back(pc_read8(MELEE_DATA_SEGMENT, MELEE_TICK_COUNTING));
        }
        return 0;
    };
    put8(MELEE_TICK_COUNTING, 1);
    call(melee_pause, {});
    EXPECT_EQ(counting, std::vector<uint8_t>{0});
    // The clock runs again after the pause.
    EXPECT_EQ(get8(MELEE_TICK_COUNTING), 1);
    EXPECT_EQ(get8(MELEE_PAUSE_SHOWN), 1);
    EXPECT_EQ(sound_args(101), (std::vector<uint16_t>{0, 82}));
    EXPECT_EQ(get8(MELEE_SOUND_SETTING), 0); // the Alt-V was ignored
    EXPECT_EQ(traced_count(0x100039B4), 1);
    EXPECT_TRUE(keys.empty() && later_keys.empty());
}

TEST_F(MeleeLoop, TheAlarmFlashEndsOnlyOnACgaDisplay)
{
    for (uint8_t display : {0, 4}) {
        traced.clear();
        // Alt-Q makes the loop return. The end flag and the ending flag are cleared because the
        // round before has left them set.
        keys = {0x1000};
        put8(MELEE_END_FLAG, 0);
        put8(MELEE_ENDING_STARTED, 0);
        put8(MELEE_ENDING_STAGE, 1);
        put8(MELEE_DISPLAY_KIND, display);
        put8(MELEE_ALARM_FLASH_PENDING, 1);
        put16(MELEE_ALARM_FLASH_TIMER, 0);
        call(melee_main_loop, {});
        // Display kind 0 ends the flash and clears its flag; with kind 4 the flag stays set
        // although the timer is at 0.
        EXPECT_EQ(get8(MELEE_ALARM_FLASH_PENDING), display == 0 ? 0 : 1);
        EXPECT_EQ(traced_count(0x10000827), display == 0 ? 1 : 0);
    }
}

TEST_F(MeleeLoop, ARunningArrivalDelayIsCutShortOnlyWithoutFloorsAndOthers)
{
    struct Case {
        uint8_t mission, table_b, building_kind, active_other;
        uint16_t delay;
        bool tagged_left;
        bool arrival;
    };
    const Case cases[] = {
        {1, 0, 3, 0, 0, true, false},  // no arrivals in this mission
        {19, 0, 3, 0, 0, true, true},  // mission 19 has them
        {1, 1, 3, 0, 0, false, false}, // no room left
        {1, 1, 3, 0, 5, true, true},   // cut short
        {1, 1, 1, 0, 5, true, false},  // floors
        {1, 1, 3, 1, 5, true, false},  // another is active
    };
    for (const Case& c : cases) {
        traced.clear();
        load(BrawlBuilder().mission_table_b(c.mission, c.table_b));
        put8(MELEE_MISSION_KIND, c.mission);
        put8(MELEE_BUILDING_KIND, c.building_kind);
        put8(MELEE_ACTIVE + 1, c.active_other);
        // The step counts the delay down by one first, so a delay of 5 after the call starts as 6,
        // and 0 starts as 1. In the case that is cut short the arrival comes although the word
        // still shows 5.
        put16(MELEE_ARRIVAL_DELAY, static_cast<uint16_t>(c.delay + 1));
        bool left = c.tagged_left;
        // Stands in for the search for a room that is left: it puts the answer in AX, takes the
        // return address off the stack and returns 1, so the real routine does not run.
        stand_ins.before = [left](TraceId id) {
            if (id == 0x10004D4E) {
                cpu.ax = left ? 1 : 0;
                pc_pop();
                return 1;
            }
            return 0;
        };
        call(melee_arrivals_step, {});
        EXPECT_EQ(get16(MELEE_ARRIVAL_DELAY), c.delay);
        EXPECT_EQ(traced_count(0x10004D14), c.arrival ? 1 : 0) << int(c.mission) << " " << c.delay;
    }
}

} // namespace
