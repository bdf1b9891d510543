// The kit's own measure of a sound, which stands in for sox where sox
// cannot run (Windows): on signals whose figures follow from their
// definition, and on Linux against sox itself on the same samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/pc/pc_facts.h"
#include "os/os.h"
#include "tests/support/mrv_builder_drivers.h"

namespace {

constexpr double RATE = OUTPUT_RATE;
// One bin of sox's spectrum: 4096 samples.
constexpr double BIN = RATE / 4096;

std::vector<int16_t> sine(double hz, double amplitude, double seconds)
{
    std::vector<int16_t> out(static_cast<size_t>(seconds * RATE));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / RATE)));
    return out;
}

std::vector<int16_t> square(double hz, int16_t amplitude, double seconds)
{
    std::vector<int16_t> out(static_cast<size_t>(seconds * RATE));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = std::fmod(hz * i / RATE, 1.0) < 0.5 ? amplitude : static_cast<int16_t>(-amplitude);
    return out;
}

struct Signal {
    const char* label;
    std::vector<int16_t> samples;
    double from_s, length_s;
};

// Half a second of silence, then a tone: measured from its start, and
// whole.
std::vector<Signal> signals()
{
    std::vector<int16_t> late(static_cast<size_t>(RATE / 2), 0);
    std::vector<int16_t> tone = sine(300, 8000, 1);
    late.insert(late.end(), tone.begin(), tone.end());
    return {
        {"a sine of 440 Hz", sine(440, 10000, 1), 0, 0},
        {"a square of 1000 Hz", square(1000, 6000, 0.5), 0, 0},
        {"a late sine, its tone", late, 0.5, 0.8},
        {"a late sine, whole", late, 0, 0},
        {"a sine of 2500 Hz, a stretch", sine(2500, 3000, 1.2), 0.25, 0.3},
    };
}

TEST(SoundMeasure, FiguresFollowFromTheSignal)
{
    SoxStat sine_stat = native_stat(sine(440, 10000, 1));
    EXPECT_NEAR(sine_stat.rms, 10000 / std::sqrt(2.0), 2);
    EXPECT_NEAR(sine_stat.rough_hz, 440, 2);
    EXPECT_NEAR(sine_stat.peak_hz, 440, BIN / 2);
    EXPECT_DOUBLE_EQ(sine_stat.seconds, 1);

    // A square wave's RMS is its amplitude; its strongest partial is the
    // fundamental.
    SoxStat square_stat = native_stat(square(1000, 6000, 0.5));
    EXPECT_NEAR(square_stat.rms, 6000, 1);
    EXPECT_NEAR(square_stat.peak_hz, 1000, BIN / 2);
    EXPECT_DOUBLE_EQ(square_stat.seconds, 0.5);

    // The stretch alone: the tone's figures, not the silence before it;
    // the length is the whole file's.
    std::vector<Signal> all = signals();
    SoxStat tone = native_stat(all[2].samples, all[2].from_s, all[2].length_s);
    EXPECT_NEAR(tone.rms, 8000 / std::sqrt(2.0), 2);
    EXPECT_NEAR(tone.peak_hz, 300, BIN / 2);
    EXPECT_DOUBLE_EQ(tone.seconds, 1.5);
    SoxStat whole = native_stat(all[3].samples);
    EXPECT_NEAR(whole.rms, 8000 / std::sqrt(3.0), 2);
    EXPECT_NEAR(whole.rough_hz, 300, 2);

    SoxStat silence = native_stat(std::vector<int16_t>(4410, 0));
    EXPECT_EQ(silence.rms, 0);
    EXPECT_EQ(silence.rough_hz, 0);
}

TEST(SoundMeasure, TheKitsMeasureAgreesWithSox)
{
    if (OS_WINDOWS)
        GTEST_SKIP() << "sox cannot run on Windows: there the kit's measure stands alone, on the figures "
                        "the signals give";
    for (const Signal& s : signals()) {
        SCOPED_TRACE(s.label);
        SoxStat mine = native_stat(s.samples, s.from_s, s.length_s);
        SoxStat sox = sox_stat(s.samples, "measure", s.from_s, s.length_s);
        EXPECT_NEAR(mine.seconds, sox.seconds, 1e-6);
        EXPECT_NEAR(mine.rms, sox.rms, 0.01 * sox.rms + 1);
        EXPECT_NEAR(mine.rough_hz, sox.rough_hz, 1);
        EXPECT_NEAR(mine.peak_hz, sox.peak_hz, 0.01);
    }
}

} // namespace
