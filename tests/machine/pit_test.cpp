// The interval timer and the speaker: short traces of port writes at
// emulated times, the counts and interrupt times they give, and the
// samples the speaker renders from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/pc/pc_facts.h"
#include "machine/pc/pit.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr uint64_t FRAME = 17024;
constexpr uint64_t SECOND = PIT_HZ;

void write(uint16_t port, uint8_t value, uint64_t time)
{
    ASSERT_TRUE(pit_port_write(port, value, time));
}
uint8_t read(uint16_t port, uint64_t time)
{
    uint8_t value = 0xEE;
    EXPECT_TRUE(pit_port_read(port, time, &value));
    return value;
}

int sign_changes(const std::vector<int16_t>& samples)
{
    int changes = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if ((samples[i - 1] < 0) != (samples[i] < 0)) {
            ++changes;
        }
    }
    return changes;
}

class Pit : public MachineTest {
  protected:
    void SetUp() override { pit_reset(); }

    // Renders frame by frame up to the end time; answers the new samples.
    std::vector<int16_t> render_until(uint64_t end)
    {
        std::vector<int16_t> all;
        int16_t block[4096];
        for (uint64_t t = rendered_ + FRAME; t <= end; t += FRAME) {
            int n = speaker_render(t, int{OUTPUT_RATE}, block, 4096);
            all.insert(all.end(), block, block + n);
            rendered_ = t;
        }
        return all;
    }

  private:
    uint64_t rendered_ = 0;
};

TEST_F(Pit, ResetState)
{
    EXPECT_EQ(read(0x21, 0), 0xB8);
    EXPECT_EQ(read(0x61, 0), 0x30);
    for (const PitChannel& c : pit.channels) {
        EXPECT_EQ(c.mode, 3);
        EXPECT_EQ(c.access, 3);
        EXPECT_EQ(c.running, 1);
        EXPECT_EQ(c.reload, 0u);
    }
    EXPECT_FALSE(pit_ch0_mode2());
    // The reset mask B8h leaves channel 0 unmasked.
    EXPECT_EQ(pit_next_irq0(0), 65536u);
}

TEST_F(Pit, OtherPortsAreNotTaken)
{
    uint8_t value = 0;
    EXPECT_FALSE(pit_port_write(0x44, 0, 0));
    EXPECT_FALSE(pit_port_write(0x60, 0, 0));
    EXPECT_FALSE(pit_port_read(0x43, 0, &value));
    EXPECT_FALSE(pit_port_read(0x3DA, 0, &value));
}

TEST_F(Pit, ModeThreeWithReloadZeroInterruptsEvery65536Ticks)
{
    EXPECT_EQ(pit_next_irq0(0), 65536u);
    EXPECT_EQ(pit_next_irq0(65535), 65536u);
    EXPECT_EQ(pit_next_irq0(65536), 131072u);
    EXPECT_EQ(pit_next_irq0(200000), 262144u);
}

TEST_F(Pit, LatchedCountReadsLowThenHighAndReleasesAfterTheHighByte)
{
    write(0x43, 0x00, 100); // latch channel 0: 65536 - 2 x 100
    EXPECT_EQ(read(0x40, 5000), 0x38);
    EXPECT_EQ(read(0x40, 6000), 0xFF);
    // Released: the live count at 1000 is 65536 - 2000 = F830h.
    EXPECT_EQ(read(0x40, 1000), 0x30);
    EXPECT_EQ(read(0x40, 1000), 0xF8);
}

TEST_F(Pit, LowByteAloneChangesNothingUntilTheHighByte)
{
    write(0x43, 0x34, 10); // channel 0, low then high, mode 2
    EXPECT_TRUE(pit_ch0_mode2());
    EXPECT_EQ(pit_next_irq0(0), UINT64_MAX); // stopped by the control word
    write(0x40, 0x00, 20);
    EXPECT_EQ(pit_next_irq0(0), UINT64_MAX);
    EXPECT_EQ(pit.channels[0].reload, 0u);
    write(0x40, 0x10, 1000);
    EXPECT_EQ(pit_ch0_reload(), 0x1000);
    EXPECT_EQ(pit_next_irq0(1000), 1000u + 4096u);
    EXPECT_EQ(pit_next_irq0(999), 1000u + 4096u);
    // Mode 2 counts down by one a tick.
    EXPECT_EQ(read(0x40, 1100), 0x9C); // 4096 - 100 = 0F9Ch
    EXPECT_EQ(read(0x40, 1100), 0x0F);
    // A channel that is not running reads 0.
    write(0x43, 0x34, 2000);
    EXPECT_EQ(read(0x40, 3000), 0);
}

TEST_F(Pit, ModesSixAndSevenCountAsTwoAndThree)
{
    write(0x43, 0x3C, 0); // mode 6
    EXPECT_EQ(pit.channels[0].mode, 2);
    write(0x43, 0x3E, 0); // mode 7
    EXPECT_EQ(pit.channels[0].mode, 3);
    write(0x43, 0xF6, 0); // read-back: ignored
    EXPECT_EQ(pit.channels[0].mode, 3);
}

TEST_F(Pit, SingleByteAccessModes)
{
    write(0x43, 0x50, 0); // channel 1, low byte only, mode 0
    write(0x41, 0x80, 100);
    EXPECT_EQ(pit.channels[1].reload, 0x80u);
    EXPECT_EQ(read(0x41, 110), 0x76);
    write(0x43, 0x60, 200); // high byte only
    write(0x41, 0x12, 300);
    EXPECT_EQ(pit.channels[1].reload, 0x1200u);
    EXPECT_EQ(read(0x41, 300 + 0x100), 0x11);
    // A latch in access 2 is released by the one read.
    write(0x43, 0x40, 300 + 0x200);
    EXPECT_EQ(read(0x41, 9000), 0x10);
    EXPECT_EQ(read(0x41, 300 + 0x300), 0x0F);
}

TEST_F(Pit, MaskedOrStoppedChannelGivesNoInterrupt)
{
    write(0x21, 0xB9, 0);
    EXPECT_EQ(read(0x21, 0), 0xB9);
    EXPECT_EQ(pit_next_irq0(0), UINT64_MAX);
    write(0x21, 0xB8, 0);
    write(0x43, 0x36, 0);
    EXPECT_EQ(pit_next_irq0(0), UINT64_MAX);
}

TEST_F(Pit, WritesNeverGoBackInTime)
{
    write(0x43, 0x36, 5000);
    write(0x40, 0x00, 5000);
    write(0x40, 0x01, 100); // carries the latest time instead
    EXPECT_EQ(pit.channels[0].start, 5000u);
    EXPECT_EQ(pit.latest_time, 5000u);
    EXPECT_EQ(pit_next_irq0(5000), 5256u);
}

TEST_F(Pit, GateRiseRestartsChannelTwo)
{
    write(0x43, 0xB6, 0);
    write(0x42, 0x00, 10);
    write(0x42, 0x01, 20);
    EXPECT_EQ(pit.channels[2].start, 20u);
    write(0x61, 0x31, 500);
    EXPECT_EQ(pit.channels[2].start, 500u);
    write(0x61, 0x31, 900); // already open: no restart
    EXPECT_EQ(pit.channels[2].start, 500u);
    EXPECT_EQ(read(0x61, 900), 0x31);
}

TEST_F(Pit, ToneOfChannelTwoIs440HzSquareWave)
{
    write(0x43, 0xB6, 0);
    write(0x42, 0x98, 0); // 2712 = 0A98h
    write(0x42, 0x0A, 0);
    write(0x61, 0x33, 0);
    EXPECT_EQ(speaker_last_state().tone, 1);
    EXPECT_EQ(speaker_last_state().period, 2712u);

    std::vector<int16_t> samples = render_until(70 * FRAME); // one second
    ASSERT_GE(samples.size(), 44000u);
    // 440 periods: two sign changes each.
    int changes = sign_changes(std::vector<int16_t>(samples.begin() + 441, samples.end()));
    EXPECT_NEAR(changes, 2 * 440 * (samples.size() - 441) / double(OUTPUT_RATE), 4);
    auto [low, high] = std::minmax_element(samples.begin() + 4410, samples.end());
    EXPECT_GT(*high, 4000);
    EXPECT_LT(*high, 9500);
    EXPECT_LT(*low, -4000);
    EXPECT_GT(*low, -9500);
}

TEST_F(Pit, OddCountToneIsHighForTheLongerHalf)
{
    // One sample per tick: the filter's input level is read back from each
    // sample and the one before it.
    struct Case {
        uint8_t count;
        const char* wave; // one period, tick by tick
    };
    for (const Case& c : {Case{3, "110"}, Case{5, "11100"}}) {
        SCOPED_TRACE(int{c.count});
        pit_reset();
        write(0x43, 0xB6, 0);
        write(0x42, c.count, 0);
        write(0x42, 0x00, 0);
        write(0x61, 0x33, 0);
        const std::string wave = std::string(c.wave) + c.wave + c.wave;
        int16_t samples[16];
        ASSERT_EQ(speaker_render(wave.size(), int{PIT_HZ}, samples, 16), int(wave.size()));
        std::string levels;
        int level = 0;
        double before = 0;
        for (size_t i = 0; i < wave.size(); ++i) {
            double step = samples[i] - 0.995 * before;
            level += step > 4500 ? 1 : step < -4500 ? -1 : 0;
            levels += char('0' + level);
            before = samples[i];
        }
        EXPECT_EQ(levels, wave);
    }
}

TEST_F(Pit, SpeakerBitToggledByTheProgramFollowsTheToggling)
{
    // 200 Hz of the program's own making: bit 1 flipped every 2983 ticks.
    const uint64_t half = SECOND / 400;
    for (uint64_t k = 0; k < 200; ++k) {
        write(0x61, (k & 1) ? 0x30 : 0x32, k * half);
    }
    EXPECT_EQ(speaker_last_state().tone, 0);
    std::vector<int16_t> samples = render_until(28 * FRAME); // 0.4 s, 80 periods
    EXPECT_NEAR(sign_changes(samples), 160, 3);
    EXPECT_GT(samples[10], 7000);   // high from the first write on
    EXPECT_LT(samples[130], -3000); // the first low half
}

TEST_F(Pit, ConstantLevelDecaysTowardZero)
{
    write(0x61, 0x32, 0);
    std::vector<int16_t> samples = render_until(20 * FRAME);
    ASSERT_GT(samples.size(), 1200u);
    EXPECT_EQ(samples[0], 9000);
    EXPECT_EQ(samples[1], 8955);
    EXPECT_TRUE(std::is_sorted(samples.rbegin(), samples.rend()));
    EXPECT_LT(samples[1200], 30);
    EXPECT_GE(samples[1200], 0);
}

TEST_F(Pit, SilenceRendersZeros)
{
    std::vector<int16_t> samples = render_until(5 * FRAME);
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(Pit, FramesGive629Or630Samples)
{
    int16_t block[4096];
    int total = 0;
    for (uint64_t k = 1; k <= 100; ++k) {
        int n = speaker_render(k * FRAME, int{OUTPUT_RATE}, block, 4096);
        EXPECT_TRUE(n == 629 || n == 630) << n;
        total += n;
    }
    EXPECT_NEAR(total, 100.0 * FRAME * OUTPUT_RATE / SECOND, 1.0);
    EXPECT_EQ(speaker_render(101 * FRAME, int{OUTPUT_RATE}, block, 0), 0);
    EXPECT_EQ(speaker_render(101 * FRAME, int{OUTPUT_RATE}, block, 10), 10);
}

TEST_F(Pit, RendererCatchesUpAtMostHalfASecond)
{
    int16_t block[4096];
    // Ten seconds behind: only the last half second is rendered.
    int total = 0;
    int n;
    while ((n = speaker_render(10 * SECOND, int{OUTPUT_RATE}, block, 4096)) > 0) {
        total += n;
    }
    EXPECT_NEAR(total, 22050, 1);
}

TEST_F(Pit, PeriodChangeKeepsThePhaseFraction)
{
    write(0x43, 0xB6, 0);
    write(0x42, 0x98, 0);
    write(0x42, 0x0A, 0);
    write(0x61, 0x33, 0);
    EXPECT_EQ(speaker_last_state().phase_ref, 0u);
    // At 3000 the wave is 288 ticks into a 2712-tick period; at the double
    // period it is 576 ticks in.
    write(0x42, 0x30, 3000);
    write(0x42, 0x15, 3000);
    EXPECT_EQ(speaker_last_state().period, 5424u);
    EXPECT_EQ(speaker_last_state().phase_ref, 3000u - 576u);
    EXPECT_EQ(speaker_last_state().tone, 1);
    // Closing the gate and opening it again starts a new wave.
    write(0x61, 0x32, 4000);
    EXPECT_EQ(speaker_last_state().tone, 0);
    write(0x61, 0x33, 5000);
    EXPECT_EQ(speaker_last_state().phase_ref, 5000u);
}

TEST_F(Pit, UnchangedStateIsNotQueued)
{
    write(0x61, 0x32, 10);
    uint32_t queued = speaker_queued();
    write(0x61, 0x32, 20);
    write(0x61, 0xF2, 30); // bits above 1 are not the speaker's
    EXPECT_EQ(speaker_queued(), queued);
    EXPECT_EQ(speaker_last_state().time, 10u);
}

TEST_F(Pit, FullQueueDropsTheNewestStates)
{
    for (uint64_t k = 0; k < 70000; ++k) {
        write(0x61, (k & 1) ? 0x30 : 0x32, k);
    }
    EXPECT_EQ(speaker_queued(), 65535u);
    EXPECT_EQ(speaker_last_state().time, 69999u);
    EXPECT_EQ(speaker_last_state().bits, 0);
    // Rendering frees the entries it passes.
    render_until(2 * FRAME);
    EXPECT_LT(speaker_queued(), 65535u - 30000u);
}

} // namespace
