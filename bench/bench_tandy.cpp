// Rendering the Tandy chip: 20 seconds of three voices and noise in
// frame-sized blocks, as the frame end renders them, with the driver's
// note changes queued inside each frame. Reports the real-time factor.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "machine/pc/pc_facts.h"
#include "sound/tandy.h"

namespace {

constexpr uint64_t FRAME = 17024;
constexpr uint64_t SECONDS = 20;
constexpr uint64_t PIT = PIT_HZ;

void write_note(int voice, uint16_t period, uint8_t attenuation, uint64_t time)
{
    uint8_t reg = static_cast<uint8_t>(voice << 5);
    tandy_port_write(0xC0, static_cast<uint8_t>(0x80 | reg | (period & 0x0F)), time);
    tandy_port_write(0xC0, static_cast<uint8_t>((period >> 4) & 0x3F), time);
    tandy_port_write(0xC0, static_cast<uint8_t>(0x90 | reg | attenuation), time);
}

void BM_TandyRender20Seconds(benchmark::State& state)
{
    std::vector<int16_t> block(4096);
    int64_t samples = 0;
    for (auto _ : state) {
        tandy_reset();
        tandy_port_write(0xC0, 0xE5, 0); // white noise, rate 32
        tandy_port_write(0xC0, 0xF6, 0);
        uint64_t end = 0;
        uint64_t frame = 0;
        while (end < SECONDS * PIT) {
            end += FRAME;
            ++frame;
            // A new chord every few frames, its notes spread over the frame.
            if (frame % 4 == 0) {
                uint16_t base = static_cast<uint16_t>(100 + (frame * 37) % 800);
                write_note(0, base, 2, end - FRAME + 1000);
                write_note(1, static_cast<uint16_t>(base * 4 / 5), 4, end - FRAME + 6000);
                write_note(2, static_cast<uint16_t>(base * 2 / 3), 6, end - FRAME + 11000);
            }
            tandy_render(end, static_cast<int>(OUTPUT_RATE), block.data(), 630);
            benchmark::DoNotOptimize(block.data());
        }
        samples += static_cast<int64_t>(end * OUTPUT_RATE / PIT);
    }
    // Seconds of audio per second of wall time.
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(SECONDS) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["samples"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_TandyRender20Seconds)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
