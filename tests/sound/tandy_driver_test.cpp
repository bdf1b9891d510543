// The Tandy driver: streams played through the time base into the chip and
// measured with sox, the bytes it writes to port C0h, the music modes and
// their bounded wait, and the refusals and bounds that keep a bad command
// or stream from freezing the timer interrupt.
#include <gtest/gtest.h>

#include <vector>

#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "machine/pc/time_base.h"
#include "sound/tandy.h"
#include "sound/tandy_driver.h"
#include "tests/support/mrv_builder_drivers.h"

namespace {

struct TandyRig {
    DriverMachine machine{'T'};
    TandyMrvBuilder image;

    void start()
    {
        image.load();
        machine.call(SDRV_INIT);
    }
    uint16_t handler(uint16_t offset)
    {
        return machine.call(SDRV_COMMAND, TandyMrvBuilder::command_for(offset));
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(mod_sound_driver_call(SDRV_TIMER_TICK), 0);
        }
    }
    static uint8_t voice8(int v, uint16_t field)
    {
        return pc_read8(TANDYDRV_DATA_SEGMENT, tandy_voice(v) + field);
    }
    // The bytes written to port C0h since the chip's reset.
    static std::vector<uint8_t> chip_bytes()
    {
        std::vector<uint8_t> out;
        for (int i = 0; i < tandy_queue_write; ++i) {
            out.push_back(tandy_queue[i].value);
        }
        return out;
    }
};

std::vector<uint8_t> cat(std::vector<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

TEST(TandyDriver, StreamPlaysThroughTheTimeBaseIntoTheChip)
{
    TandyRig rig;
    // Handler 1969: voice 0 plays period 254 (440 Hz) for 60 ticks, rests
    // 30 ticks and ends; voice 1's stream is empty and does not start.
    rig.image.stream(5691, cat({tandy_event(60, 254), tandy_event(30, 0xFFFF), {0x00}}));
    rig.start();
    EXPECT_EQ(rig.handler(1969), 0);
    EXPECT_EQ(rig.voice8(1, TV_TICKS_LEFT), 0);
    rig.machine.frames(140);
    std::vector<int16_t> s = rig.machine.samples();
    SoxStat tone = sox_stat(s, "tandy_stream", 0.1, 0.7);
    EXPECT_NEAR(tone.peak_hz, 3579545.0 / 16 / (2 * 254), 11);
    EXPECT_GT(tone.rms, 1000);
    SoxStat rest = sox_stat(s, "tandy_stream_rest", 1.1, 0.3);
    EXPECT_LT(rest.rms, 50);
    EXPECT_EQ(rig.voice8(0, TV_TICKS_LEFT), 0) << "the voice ended with its stream";
    EXPECT_EQ(tandy_channels[0].attenuation, 15);
}

TEST(TandyDriver, BytesOfInitNotesNoiseAndTheEnd)
{
    TandyRig rig;
    // Handler 1180: voice 2 a note of period 123h for 3 ticks, the noise
    // control 4 for 2 ticks.
    rig.image.stream(659, cat({tandy_event(3, 0x123), {0x00}}));
    rig.image.stream(673, cat({tandy_event(2, 0x0004), {0x00}}));
    rig.start();
    rig.handler(1180);
    rig.ticks(5);
    std::vector<uint8_t> expected = {
        0x82, 0x00, 0xA3, 0x00, 0xC4, 0x00, 0xE3, 0x9F, 0xBF, 0xDF, 0xFF, // init: all silent
        0xD5, 0xC3, 0x12, 0xF5, 0xE4,                                     // tick 1: the first events
        0xD5, 0xF5,                                                       // tick 2: attenuation only
        0xD5, 0xFF,                                                       // tick 3: noise ends
        0xDF,                                                             // tick 4: voice 2 ends
    };
    EXPECT_EQ(rig.chip_bytes(), expected);
}

TEST(TandyDriver, ModeSwitchWaitsForThePieceToEndButNotForEver)
{
    TandyRig rig;
    // Piece 1983: both voices loop on their restart point.
    rig.image.stream(3685, cat({tandy_event(10, 300), {0xF0}}));
    rig.image.stream(3742, cat({tandy_event(10, 400), {0xF0}}));
    rig.image.stream(4000, cat({tandy_event(5, 200), {0x00}}));
    rig.image.stream(4010, cat({tandy_event(7, 250), {0x00}}));
    rig.image.mode(213, 5, 4000, 4010);
    rig.image.mode(213, 1, 3685, 3742);
    rig.image.mode(213, 0, 3685, 3742);
    rig.start();
    rig.handler(1983);
    rig.machine.frames(3);
    uint64_t before = frame_index;
    rig.machine.call(SDRV_SET_MODE, 5);
    EXPECT_EQ(rig.voice8(0, TV_TICKS_LEFT), 0);
    EXPECT_EQ(rig.voice8(1, TV_TICKS_LEFT), 0);
    EXPECT_LT(frame_index - before, 40u) << "both voices ended after their next restart";

    // The mode in force again, 6 and a negative mode: nothing at all.
    uint64_t at = frame_index;
    for (uint16_t m : {uint16_t{5}, uint16_t{6}, uint16_t{0xFFFF}}) {
        rig.machine.call(SDRV_SET_MODE, m);
        EXPECT_EQ(pc_read16(TANDYDRV_DATA_SEGMENT, TANDYDRV_MODE_REQUEST), 5) << m;
    }
    EXPECT_EQ(frame_index, at);

    // Streams that loop for ever: mode 0 gives up after the bounded wait.
    rig.handler(1983);
    rig.machine.call(SDRV_SET_MODE, 1);
    before = frame_index;
    rig.machine.call(SDRV_SET_MODE, 0);
    EXPECT_EQ(frame_index - before, uint64_t{SDRV_WAIT_FRAMES_MAX});
    EXPECT_NE(rig.voice8(0, TV_TICKS_LEFT), 0);
}

TEST(TandyDriver, KeyedCommandsAndQueuedStreams)
{
    TandyRig rig;
    rig.image.stream(1709, cat({tandy_event(50, 300), {0x00}}));
    rig.image.stream(374, cat({tandy_event(5, 100), {0x00}}));
    rig.image.stream(350, cat({tandy_event(2, 120), {0xF3, 0x00}, tandy_event(40, 121), {0x00}}));
    rig.start();
    rig.handler(1400);
    rig.ticks(3);
    uint8_t left = rig.voice8(0, TV_TICKS_LEFT);
    rig.handler(1400);
    EXPECT_EQ(rig.voice8(0, TV_TICKS_LEFT), left) << "a keyed piece asked twice starts once";

    // Handler 1294 starts voice 2 at 350; 1272 then queues 374 for its next F3h.
    rig.handler(1294);
    rig.handler(1272);
    rig.ticks(3);
    EXPECT_EQ(pc_read16(TANDYDRV_DATA_SEGMENT, tandy_voice(2) + TV_PERIOD), 100);
}

TEST(TandyDriver, RefusalsAndBoundsKeepTheTickShort)
{
    TandyRig rig;
    // Handler 1173's noise stream only jumps back to its own start.
    rig.image.stream(344, {0xF0});
    rig.image.stream(5691, cat({tandy_event(60, 254), {0x00}}));
    rig.start();
    for (uint16_t n : {uint16_t{3}, uint16_t{88}, uint16_t{0xFFFE}}) {
        cpu.ax = 0x4242;
        EXPECT_EQ(rig.machine.call(SDRV_COMMAND, n), 0x4242) << n;
    }
    EXPECT_EQ(rig.voice8(0, TV_TICKS_LEFT), 0);
    rig.handler(1173);
    rig.ticks(1);
    EXPECT_EQ(rig.voice8(3, TV_TICKS_LEFT), 0) << "a stream of commands without a note stops its voice";
    EXPECT_EQ(rig.machine.call(SDRV_QUERY), 0);
}

} // namespace
