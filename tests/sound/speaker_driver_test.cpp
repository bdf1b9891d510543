// The PC-speaker driver: effects stepped by its timer entries at the fast
// rate and tunes played in the foreground on the speaker bit, both heard
// through the time base and measured with sox; the effect rules and the
// refused commands on the driver's own state.
#include <gtest/gtest.h>

#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "machine/pc/pc_facts.h"
#include "machine/pc/pit.h"
#include "machine/pc/time_base.h"
#include "sound/speaker_driver.h"
#include "tests/support/mrv_builder_drivers.h"

namespace {

uint16_t d16(uint16_t offset)
{
    return pc_read16(SPK_DATA_SEGMENT, offset);
}

struct SpeakerRig {
    DriverMachine machine{'I'};
    SpeakerMrvBuilder image;

    void start()
    {
        image.load();
        machine.call(SDRV_INIT);
    }
    uint16_t handler(uint16_t offset)
    {
        return machine.call(SDRV_COMMAND, SpeakerMrvBuilder::command_for(offset));
    }
    uint16_t tick() { return mod_sound_driver_call(SDRV_TIMER_TICK); }
};

TEST(SpeakerDriver, ToneEffectPlaysThroughTheTimeBaseAndEnds)
{
    SpeakerRig rig;
    // Handler 523's effect: a plain 440 Hz tone for 60 ticks, then the end.
    rig.image.segment(232, 5, 60, 0, 2712, 0);
    rig.start();
    EXPECT_EQ(pc_read8(SDRV_CODE_SEGMENT, SPK_PROBE_MARK), SPK_PROBE_DONE);
    EXPECT_EQ(rig.handler(523), 0);
    EXPECT_EQ(d16(SPK_RATE_REQUEST), SDRV_RATE_FAST);
    rig.machine.frames(90);
    SoxStat tone = sox_stat(rig.machine.samples(), "speaker_effect", 0.1, 0.7);
    EXPECT_NEAR(tone.peak_hz, double(PIT_HZ) / 2712, 11);
    EXPECT_GT(tone.rms, 1000);
    EXPECT_NEAR(tone.seconds, 90 * FRAME_TICKS / double(PIT_HZ), 0.02);
    // Ended: idle, speaker off, the timer back at its normal rate.
    EXPECT_EQ(d16(SPK_PRIORITY), 0);
    EXPECT_EQ(pit.port61 & 3, 0);
    EXPECT_EQ(pc_read8(SDRV_CODE_SEGMENT, SPK_RATE_STATE), 0xFF);
    EXPECT_EQ(pc_read16(RIG_TIMER_SEGMENT, 0x100 + 10), 1);
    // The last second's tail is silence.
    std::vector<int16_t> s = rig.machine.samples();
    std::vector<int16_t> tail(s.end() - 4410, s.end());
    EXPECT_LT(sox_stat(tail, "speaker_effect_tail").rms, 50);
}

TEST(SpeakerDriver, TunePlaysThreePulseVoicesAndRestoresTheTimer)
{
    SpeakerRig rig;
    // Handler 619's tune: 200 firings of voice C every 20 periods of 126
    // ticks (about 473 Hz), then a rest of 3 firings, then the end.
    rig.image.note(2294, 200, 20, 20, 20);
    rig.image.note(2300, 3, 7, 7, 0);
    rig.start();
    uint8_t imr = pit.pic_mask;
    uint64_t before = emulated_now;
    EXPECT_EQ(rig.handler(619), 0);
    double seconds = double(emulated_now - before) / PIT_HZ;
    EXPECT_NEAR(seconds, (200 * 20 + 201) * 126.0 / PIT_HZ, 0.01);
    SoxStat tune = sox_stat(rig.machine.samples(), "speaker_tune", 0.05, 0.3);
    EXPECT_NEAR(tune.peak_hz, PIT_HZ / 126.0 / 20, 11);
    EXPECT_GT(tune.rms, 300);
    EXPECT_EQ(pit.channels[0].mode, 3);
    EXPECT_EQ(pit.channels[0].reload, 19600u);
    EXPECT_EQ(pit.pic_mask, imr);
    EXPECT_EQ(pit.port61 & 3, 0);
    EXPECT_EQ(pc_read8(0, 0x0440), 1);
}

TEST(SpeakerDriver, KeyStopsTheTuneBeforeTheNextNote)
{
    SpeakerRig rig;
    for (uint16_t k = 0; k < 100; ++k) {
        rig.image.note(static_cast<uint16_t>(1322 + 6 * k), 20, 10, 10, 10);
    }
    rig.start();
    rig.machine.host.push_key(0x1C0D);
    uint64_t before = emulated_now;
    EXPECT_EQ(rig.handler(694), 1);
    // A note lasts 20 x 10 periods (about 21 ms): the key seen at the first
    // frame end stops the tune within a note of it.
    EXPECT_LT(emulated_now - before, FRAME_TICKS + 200 * 126 + 1000);
    EXPECT_EQ(pc_read16(0x40, 0x1A), pc_read16(0x40, 0x1C)) << "the driver call empties the key buffer";
}

TEST(SpeakerDriver, PriorityKeysAndRepeats)
{
    SpeakerRig rig;
    rig.image.segment(232, 5, 3, 0, 1000, 0); // 523
    rig.image.segment(196, 5, 3, 0, 2000, 0); // 540, equal priority
    rig.image.segment(92, 9, 3, 0, 3000, 0);  // 547, higher
    rig.image.segment(882, 2, 2, 0, 500, 0);  // keyed 12 (781)
    rig.image.segment(850, 2, 2, 0, 600, 0);  // keyed 123 (800)
    rig.image.segment(114, 4, 2, 0, 700, 0);  // 530: five repeats
    rig.image.segment(124, 4, 1, 0, 800, 0);
    rig.start();

    rig.handler(523);
    rig.handler(540);
    EXPECT_EQ(d16(SPK_EFFECT), 232) << "equal priority does not replace";
    rig.handler(547);
    EXPECT_EQ(d16(SPK_EFFECT), 92) << "higher priority replaces at once";
    for (int i = 0; i < 10; ++i) {
        rig.tick();
    }
    EXPECT_EQ(d16(SPK_PRIORITY), 0);

    rig.handler(781);
    EXPECT_EQ(d16(SPK_EFFECT), 882);
    for (int i = 0; i < 5; ++i) {
        rig.tick();
    }
    rig.handler(781);
    EXPECT_EQ(d16(SPK_PRIORITY), 0) << "the same key starts once, even after its end";
    rig.handler(800);
    for (int i = 0; i < 5; ++i) {
        rig.tick();
    }
    rig.handler(781);
    EXPECT_EQ(d16(SPK_EFFECT), 882) << "another key in between lets it start again";
    for (int i = 0; i < 5; ++i) {
        rig.tick();
    }

    // Five restarts of the two-tick first segment, each restart tick
    // writing no divisor, then the second segment.
    rig.handler(530);
    int restarts = 0;
    while (d16(SPK_REPEATS) != 0 || d16(SPK_NEXT_SEGMENT) == 124) {
        uint16_t repeats = d16(SPK_REPEATS);
        rig.tick();
        restarts += d16(SPK_REPEATS) != repeats ? 1 : 0;
        ASSERT_LT(restarts, 6);
    }
    EXPECT_EQ(restarts, 5);
    EXPECT_EQ(d16(SPK_NEXT_SEGMENT), 134);
}

TEST(SpeakerDriver, SweepAndTheNoiseOfTheLastTick)
{
    SpeakerRig rig;
    rig.image.segment(232, 5, 3, 0, 1000, 10);
    rig.image.segment(242, 5, 0, 0, 3000, 0); // zero ticks: left at the next tick
    rig.start();
    rig.handler(523);
    EXPECT_EQ(rig.tick(), SDRV_RATE_FAST);
    EXPECT_EQ(pit.channels[2].reload, 1010u);
    rig.tick(); // ticks become 1: base FFFFh, mask FFFFh, a fresh seed
    EXPECT_EQ(pit.channels[2].reload, 0x1248u);
    rig.tick();
    EXPECT_EQ(pit.channels[2].reload, 0x1248u) << "no divisor once the segment's ticks are 0";
    rig.tick(); // loads the zero-tick segment: no divisor written
    EXPECT_EQ(d16(SPK_DIVISOR), 3000);
    EXPECT_EQ(pit.channels[2].reload, 0x1248u);
    EXPECT_EQ(rig.tick(), SDRV_RATE_NORMAL);
    EXPECT_EQ(d16(SPK_PRIORITY), 0);
}

TEST(SpeakerDriver, RefusedCommandsChangeNothing)
{
    SpeakerRig rig;
    rig.image.segment(232, 5, 3, 0, 1000, 0);
    rig.start();
    // 88 is above the table, 3 is odd, FFFEh is negative.
    for (uint16_t n : {uint16_t{88}, uint16_t{3}, uint16_t{0xFFFE}, uint16_t{0x8000}}) {
        cpu.ax = 0x4242;
        EXPECT_EQ(rig.machine.call(SDRV_COMMAND, n), 0x4242) << n;
        EXPECT_EQ(d16(SPK_PRIORITY), 0) << n;
    }
    // The even number naming handler 523 does play.
    rig.handler(523);
    EXPECT_EQ(d16(SPK_PRIORITY), 5);
    EXPECT_EQ(rig.machine.call(SDRV_QUERY), 0);
    // Entry 7 does nothing.
    cpu.ax = 0x1111;
    EXPECT_EQ(rig.machine.call(7), 0x1111);
}

} // namespace
