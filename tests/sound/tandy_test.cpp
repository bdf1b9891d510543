// The Tandy tone chip: register traces, chip-tick behaviour of the voices
// and the noise, and the rendered pitch, levels and timing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "machine/pc/entry_points.h"
#include "machine/pc/pc_facts.h"
#include "sound/tandy.h"

namespace {

constexpr double PIT_RATE = double(PIT_HZ);
constexpr double SPAN = PIT_RATE / double(OUTPUT_RATE); // interval-timer ticks per sample
constexpr double CHIP_RATE = 3579545.0 / 16.0;
constexpr uint64_t FRAME = 17024;

// Samples the render produced so far: it ends each one on a span boundary.
int rendered_so_far()
{
    return static_cast<int>(std::lround(tandy_render_pos / SPAN));
}

// Renders one block ending at end, the block starting out at fill; appends
// the rendered samples.
int render_block(uint64_t end, std::vector<int16_t>& out, int16_t fill = 0)
{
    std::vector<int16_t> block(4096, fill);
    int before = rendered_so_far();
    tandy_render(end, int{OUTPUT_RATE}, block.data(), static_cast<int>(block.size()));
    int n = rendered_so_far() - before;
    out.insert(out.end(), block.begin(), block.begin() + n);
    return n;
}

// Frame-sized blocks from time 0 up to end.
std::vector<int16_t> render_until(uint64_t end)
{
    std::vector<int16_t> out;
    for (uint64_t t = FRAME; t <= end; t += FRAME) {
        render_block(t, out);
    }
    return out;
}

void write_all(std::initializer_list<uint8_t> bytes, uint64_t time = 0)
{
    for (uint8_t b : bytes) {
        EXPECT_EQ(tandy_port_write(0xC0, b, time), 1);
    }
}

int sign_changes(const std::vector<int16_t>& s)
{
    int changes = 0;
    int last = 0;
    for (int16_t v : s) {
        int sign = v > 0 ? 1 : (v < 0 ? -1 : 0);
        if (sign != 0) {
            if (last != 0 && sign != last) {
                ++changes;
            }
            last = sign;
        }
    }
    return changes;
}

TEST(TandyChip, FitsTheMachineSlots)
{
    entry_points.tandy_reset = tandy_reset;
    entry_points.tandy_port_write = tandy_port_write;
    entry_points.tandy_render = tandy_render;
    EXPECT_EQ(entry_points.tandy_port_write(0x61, 0, 0), 0);
}

TEST(TandyChip, ResetStateIsSilent)
{
    tandy_reset();
    for (const TandyChannel& c : tandy_channels) {
        EXPECT_EQ(c.attenuation, 15);
        EXPECT_EQ(c.polarity, 1);
    }
    EXPECT_EQ(tandy_lfsr, 0x4000);
    std::vector<int16_t> out;
    EXPECT_EQ(render_block(FRAME, out, 1234), 629);
    for (int16_t v : out) {
        ASSERT_EQ(v, 1234);
    }
}

struct DecodeCase {
    std::vector<uint8_t> bytes;
    int channel;
    uint16_t period;
    uint8_t attenuation;
    int latched;
};

TEST(TandyChip, RegisterDecoding)
{
    const DecodeCase cases[] = {
        {{0x9F}, 0, 0, 15, 1},
        // The latched register stays the attenuation for data bytes.
        {{0x9F, 0x05}, 0, 0, 5, 1},
        {{0x80, 0x10}, 0, 256, 15, 0},
        {{0xA5, 0x3F}, 1, 0x3F5, 15, 2},
        // A latch byte changes the low bits only, a data byte the high ones.
        {{0xCA, 0x3F, 0xC3}, 2, 0x3F3, 15, 4},
        {{0xCA, 0x3F, 0x07}, 2, 0x07A, 15, 4},
        {{0xD8}, 2, 0, 8, 5},
        {{0xF4}, 3, 0, 4, 7},
        {{0xE6}, 3, 6, 15, 6},
        {{0xE1, 0x0F}, 3, 7, 15, 6},
        {{0xF4, 0x09}, 3, 0, 9, 7},
    };
    for (const DecodeCase& c : cases) {
        tandy_reset();
        for (uint8_t b : c.bytes) {
            tandy_apply_write(b);
        }
        SCOPED_TRACE(testing::Message() << "first byte " << int(c.bytes[0]) << " count " << c.bytes.size());
        EXPECT_EQ(tandy_channels[c.channel].period, c.period);
        EXPECT_EQ(tandy_channels[c.channel].attenuation, c.attenuation);
        EXPECT_EQ(tandy_latched, c.latched);
    }
}

TEST(TandyChip, NoiseControlWritesRestartTheShiftRegister)
{
    tandy_reset();
    tandy_lfsr = 0x1234;
    tandy_apply_write(0xE4);
    EXPECT_EQ(tandy_lfsr, 0x4000);
    tandy_lfsr = 0x1234;
    tandy_apply_write(0x05);
    EXPECT_EQ(tandy_lfsr, 0x4000);
    EXPECT_EQ(tandy_channels[3].period, 5);
    tandy_lfsr = 0x1234;
    tandy_apply_write(0xF0);
    tandy_apply_write(0x02);
    EXPECT_EQ(tandy_lfsr, 0x1234);
    EXPECT_EQ(tandy_channels[3].attenuation, 2);
}

// A tone's level toggles every period chip ticks, the first toggle at the
// first tick after reset.
TEST(TandyChip, ToneTogglesEveryPeriod)
{
    struct Case {
        uint8_t low, high;
        int period;
    };
    const Case cases[] = {{0x80, 0x10, 256}, {0x85, 0x00, 5}, {0x80, 0x00, 1024}, {0x8F, 0x3F, 1023}};
    for (const Case& c : cases) {
        tandy_reset();
        tandy_apply_write(c.low);
        tandy_apply_write(c.high);
        tandy_apply_write(0x90);
        SCOPED_TRACE(c.period);
        for (int tick = 1; tick <= 3 * c.period; ++tick) {
            double expected = ((tick - 1) / c.period) % 2 == 0 ? -1.0 : 1.0;
            ASSERT_EQ(tandy_chip_tick(), expected) << "tick " << tick;
        }
    }
}

TEST(TandyChip, PeriodOneIsAConstantLevel)
{
    tandy_reset();
    tandy_apply_write(0x81);
    tandy_apply_write(0x92);
    for (int tick = 0; tick < 100; ++tick) {
        ASSERT_DOUBLE_EQ(tandy_chip_tick(), 0.630957);
    }
}

// The shift register steps at every second toggle of the noise counter,
// the first step at tick reload + 1; it is back at 4000h after 15 steps
// (periodic) or 32767 steps (white).
TEST(TandyChip, NoiseKindsAndRates)
{
    struct Case {
        uint8_t control;
        int reload;
        int steps;
    };
    const Case cases[] = {
        {0, 16, 15},    {1, 32, 15},    {2, 64, 15},    {3, 100, 15},
        {4, 16, 32767}, {5, 32, 32767}, {6, 64, 32767}, {7, 100, 32767},
    };
    for (const Case& c : cases) {
        tandy_reset();
        // Tone 2 at period 100 gives the rate of controls 3 and 7; it stays silent.
        tandy_apply_write(0xC4);
        tandy_apply_write(0x06);
        tandy_apply_write(static_cast<uint8_t>(0xE0 | c.control));
        SCOPED_TRACE(int(c.control));
        int64_t tick = 0;
        int64_t first_change = 0;
        int64_t back = 0;
        while (back == 0 && tick < 10'000'000) {
            ++tick;
            tandy_chip_tick();
            ASSERT_NE(tandy_lfsr, 0);
            if (first_change == 0 && tandy_lfsr != 0x4000) {
                first_change = tick;
            } else if (first_change != 0 && tandy_lfsr == 0x4000) {
                back = tick;
            }
        }
        EXPECT_EQ(first_change, c.reload + 1);
        EXPECT_EQ(back, c.reload + 1 + int64_t{2} * c.reload * (c.steps - 1));
    }
}

// Periodic noise is high for one step of fifteen: after the 14th step,
// for 2 * reload ticks, then low again.
TEST(TandyChip, PeriodicNoiseLevel)
{
    for (int control = 0; control < 3; ++control) {
        int reload = 16 << control;
        tandy_reset();
        tandy_apply_write(static_cast<uint8_t>(0xE0 | control));
        tandy_apply_write(0xF0);
        SCOPED_TRACE(control);
        for (int tick = 1; tick <= 60 * reload + 1; ++tick) {
            int phase = (tick - 1 - 27 * reload) % (30 * reload);
            bool high = tick > 27 * reload && phase < 2 * reload;
            ASSERT_EQ(tandy_chip_tick(), high ? 1.0 : -1.0) << "tick " << tick;
        }
    }
}

TEST(TandyChip, WhiteNoiseFirstSteps)
{
    tandy_reset();
    tandy_apply_write(0xE4);
    std::vector<uint16_t> seen;
    for (int tick = 0; tick < 17 * 32 + 1; ++tick) {
        uint16_t before = tandy_lfsr;
        tandy_chip_tick();
        if (tandy_lfsr != before) {
            seen.push_back(tandy_lfsr);
        }
    }
    // Shifting 4000h down feeds zeros until bit 1 is reached.
    const std::vector<uint16_t> expected = {0x2000, 0x1000, 0x0800, 0x0400, 0x0200, 0x0100,
                                            0x0080, 0x0040, 0x0020, 0x0010, 0x0008, 0x0004,
                                            0x0002, 0x4001, 0x6000, 0x3000, 0x1800};
    EXPECT_EQ(seen, expected);
}

TEST(TandyChip, PeriodicNoiseFollowsToneTwoAtTheNextReload)
{
    tandy_reset();
    tandy_apply_write(0xC4);
    tandy_apply_write(0x06); // tone 2 period 100
    tandy_apply_write(0xE3);
    tandy_chip_tick(); // first reload, from 100
    EXPECT_EQ(tandy_channels[3].counter, 100);
    for (int tick = 2; tick <= 30; ++tick) {
        tandy_chip_tick();
    }
    tandy_apply_write(0xC2);
    tandy_apply_write(0x03); // period 50
    tandy_chip_tick();
    EXPECT_EQ(tandy_channels[3].counter, 70); // the running count is kept
    for (int tick = 32; tick <= 100; ++tick) {
        tandy_chip_tick();
    }
    EXPECT_EQ(tandy_channels[3].counter, 1);
    tandy_chip_tick();
    EXPECT_EQ(tandy_channels[3].counter, 50);
}

// Zero crossings over one second of audio: a tone of period p is
// 3579545 / 16 / (2p) Hz and crosses zero twice a cycle.
TEST(TandyRender, MeasuredPitch)
{
    for (int period : {16, 100, 256, 1000, 1024}) {
        tandy_reset();
        int p = period & 0x3FF;
        write_all({static_cast<uint8_t>(0x80 | (p & 0x0F)), static_cast<uint8_t>(p >> 4), 0x90});
        std::vector<int16_t> s = render_until(FRAME * 75);
        // From frame 2 on: exactly 44100 samples.
        std::vector<int16_t> second(s.begin() + 1259, s.begin() + 1259 + int{OUTPUT_RATE});
        double expected = 2.0 * CHIP_RATE / (2.0 * period);
        SCOPED_TRACE(period);
        EXPECT_NEAR(sign_changes(second), expected, expected * 0.002 + 2.0);
    }
}

// The DC blocker's step response: a constant level a gives the samples
// trunc(5000 a 0.995^n).
TEST(TandyRender, AttenuationLevels)
{
    const double table[16] = {1.0,      0.794328, 0.630957, 0.501187, 0.398107, 0.316228, 0.251189, 0.199526,
                              0.158489, 0.125893, 0.1,      0.079433, 0.063096, 0.050119, 0.039811, 0.0};
    for (int k = 0; k < 16; ++k) {
        tandy_reset();
        write_all({0x81, static_cast<uint8_t>(0x90 | k)});
        std::vector<int16_t> out;
        render_block(FRAME, out);
        SCOPED_TRACE(k);
        for (int n : {0, 1, 2, 100, 600}) {
            EXPECT_NEAR(out[n], 5000.0 * table[k] * std::pow(0.995, n), 1.0) << "sample " << n;
        }
    }
    tandy_reset();
    write_all({0x81, 0x90});
    std::vector<int16_t> out;
    render_block(FRAME, out);
    EXPECT_EQ(out[0], 5000);
    EXPECT_NEAR(out[1], 4975, 1);
    EXPECT_NEAR(out[2], 4950, 1);
}

TEST(TandyRender, VoicesAddUpAndTheBlockClamps)
{
    tandy_reset();
    // Three constant voices at 0, 4 and 8 dB: 1 + 0.630957 + 0.398107.
    write_all({0x81, 0x90, 0xA1, 0xB2, 0xC1, 0xD4});
    std::vector<int16_t> out;
    render_block(FRAME, out, 100);
    EXPECT_EQ(out[0], 100 + 10145);

    tandy_reset();
    write_all({0x81, 0x90, 0xA1, 0xB0, 0xC1, 0xD0});
    out.clear();
    render_block(FRAME, out, 30000);
    EXPECT_EQ(out[0], 32767);
    write_all({0x9F, 0xBF, 0xDF}, FRAME);
    out.clear();
    render_block(2 * FRAME, out, -25000);
    EXPECT_EQ(out[0], -32768);
}

// A write takes effect at the chip tick its time reaches: time 5000 is chip
// tick 937.5, so tick 938, the last of the five ticks of sample 184.
TEST(TandyRender, WritesTakeEffectAtTheirTime)
{
    tandy_reset();
    write_all({0x81}, 0);
    write_all({0x90}, 5000);
    std::vector<int16_t> out;
    render_block(FRAME, out);
    for (int i = 0; i < 184; ++i) {
        ASSERT_EQ(out[i], 0) << i;
    }
    EXPECT_EQ(out[184], 1000);
    EXPECT_NEAR(out[185], 4995, 1);
}

TEST(TandyRender, LateWritesApplyAtTheNextRender)
{
    tandy_reset();
    std::vector<int16_t> out;
    render_block(FRAME, out);
    write_all({0x81, 0x90}, 100);
    out.clear();
    render_block(2 * FRAME, out);
    EXPECT_EQ(out[0], 5000);
}

TEST(TandyQueue, TimesNeverStepBack)
{
    tandy_reset();
    write_all({0x90}, 5000);
    write_all({0x9F}, 100);
    write_all({0x95}, 6000);
    ASSERT_EQ(tandy_queue_write, 3);
    EXPECT_EQ(tandy_queue[0].time, 5000u);
    EXPECT_EQ(tandy_queue[1].time, 5000u);
    EXPECT_EQ(tandy_queue[2].time, 6000u);
    EXPECT_EQ(tandy_latest_time, 6000u);
}

TEST(TandyQueue, OtherPortsAreNotTaken)
{
    tandy_reset();
    for (uint16_t port : {0x00C1, 0x01C0, 0x0061, 0x0388}) {
        EXPECT_EQ(tandy_port_write(port, 0x90, 10), 0);
    }
    EXPECT_EQ(tandy_queue_write, 0);
    EXPECT_EQ(tandy_latest_time, 0u);
}

TEST(TandyQueue, TheWriteBeyondCapacityIsDropped)
{
    tandy_reset();
    write_all({0x81});
    for (int i = 1; i < TANDY_QUEUE_SIZE - 1; ++i) {
        write_all({0x9F});
    }
    EXPECT_EQ(tandy_queue_write, TANDY_QUEUE_SIZE - 1);
    // The 16384th waiting write would turn voice 0 on: dropped, yet taken.
    EXPECT_EQ(tandy_port_write(0xC0, 0x90, 0), 1);
    EXPECT_EQ(tandy_queue_write, TANDY_QUEUE_SIZE - 1);
    std::vector<int16_t> out;
    render_block(FRAME, out);
    for (int16_t v : out) {
        ASSERT_EQ(v, 0);
    }
    // Drained, the ring takes writes again across its end.
    EXPECT_EQ(tandy_queue_read, tandy_queue_write);
    write_all({0x90, 0x9F}, FRAME);
    EXPECT_EQ(tandy_queue_write, 1);
}

TEST(TandyRender, BlockBoundsAndLag)
{
    tandy_reset();
    // Frame blocks of 629 or 630 samples add up to the elapsed time.
    std::vector<int16_t> out;
    int total = 0;
    for (uint64_t f = 1; f <= 10; ++f) {
        int n = render_block(f * FRAME, out);
        EXPECT_TRUE(n == 629 || n == 630) << n;
        total += n;
    }
    EXPECT_EQ(total, static_cast<int>(10 * FRAME / SPAN));

    // The count limits the block; samples past it are untouched.
    std::vector<int16_t> block(20, 7);
    double before = tandy_render_pos;
    write_all({0x81, 0x90}, 11 * FRAME - 20000);
    tandy_render(11 * FRAME, int{OUTPUT_RATE}, block.data(), 10);
    EXPECT_NEAR(tandy_render_pos - before, 10 * SPAN, 1e-6);
    EXPECT_NE(block[9], 7);
    EXPECT_EQ(block[10], 7);

    // Far behind, the render skips to half a second before the end.
    uint64_t end = 100 * FRAME;
    tandy_render(end, int{OUTPUT_RATE}, block.data(), 1);
    EXPECT_NEAR(tandy_render_pos, double(end - 596591) + SPAN, 1e-6);
    EXPECT_GE(tandy_chip_pos, 0.1875 * tandy_render_pos);
    EXPECT_LT(tandy_chip_pos, 0.1875 * tandy_render_pos + 1.0);
}

// The skipped half-second is not run through the chip either: a tone that
// started at the first tick has counted down only one sample's ticks.
TEST(TandyRender, TheSkippedSpanIsNotRun)
{
    tandy_reset();
    write_all({0x8F, 0x3F});
    int16_t sample = 0;
    tandy_render(100 * FRAME, int{OUTPUT_RATE}, &sample, 1);
    EXPECT_GE(tandy_channels[0].counter, 1023 - 6);
}

} // namespace
