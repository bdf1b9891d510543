// Twenty seconds of nine-voice OPL2 music at 44100 Hz, rendered in
// frame-sized blocks as the frame step does, with the note changes written
// through the ports inside each frame. Reports the real-time factor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "machine/pc/pc_facts.h"
#include "sound/opl2.h"

namespace {

constexpr uint64_t FRAME_TICKS = 17024;
constexpr int RATE = static_cast<int>(OUTPUT_RATE);
constexpr double SECONDS = 20.0;

const uint8_t SLOT[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
// F-numbers of a scale at block 4.
const uint16_t NOTES[8] = {0x157, 0x16B, 0x181, 0x198, 0x1B0, 0x1CA, 0x1E5, 0x202};

uint64_t bus_time = 0;

void write(uint8_t reg, uint8_t value)
{
    opl_port_write(OPL_INDEX_PORT, reg, bus_time);
    bus_time += 30;
    opl_port_write(OPL_DATA_PORT, value, bus_time);
    bus_time += 5;
}

// A plucked FM voice on every channel: feedback, a bright modulator with
// vibrato, a decaying carrier with tremolo.
void program_voices()
{
    write(0x01, 0x20);
    write(0xBD, 0xC0);
    for (int c = 0; c < 9; ++c) {
        uint8_t m = SLOT[c];
        write(0x20 + m, 0x61);
        write(0x40 + m, 0x18);
        write(0x60 + m, 0xF3);
        write(0x80 + m, 0x54);
        write(0xE0 + m, uint8_t(c % 4));
        write(0x23 + m, 0xA1);
        write(0x43 + m, 0x0C); // 9 dB down: nine voices fit the range
        write(0x63 + m, 0xD4);
        write(0x83 + m, 0x36);
        write(0xE3 + m, 0x00);
        write(0xC0 + c, 0x0A);
    }
}

void note(int c, int step)
{
    uint16_t f = NOTES[(step + c * 3) % 8];
    uint8_t block = uint8_t(3 + c % 3);
    write(0xB0 + c, 0x00);
    write(0xA0 + c, uint8_t(f & 0xFF));
    write(0xB0 + c, uint8_t(0x20 | (block << 2) | (f >> 8)));
}

void BM_Opl2NineVoices(benchmark::State& state)
{
    const uint64_t total_ticks = uint64_t(SECONDS * OPL_TICK_RATE);
    const uint64_t frames = (total_ticks + FRAME_TICKS - 1) / FRAME_TICKS;
    int16_t block[700];
    double wall = 0;
    uint64_t samples = 0;
    int peak = 0;
    for (auto _ : state) {
        opl_reset();
        bus_time = 0;
        program_voices();
        samples = 0;
        auto begin = std::chrono::steady_clock::now();
        for (uint64_t f = 0; f < frames; ++f) {
            // Every eighth frame a new chord, one channel after another.
            if (f % 8 == 0) {
                bus_time = std::max(bus_time, f * FRAME_TICKS + 200);
                for (int c = 0; c < 9; ++c) {
                    note(c, int(f / 8));
                }
            }
            uint64_t end = (f + 1) * FRAME_TICKS;
            int n = int(end * RATE / OPL_TICK_RATE - f * FRAME_TICKS * RATE / OPL_TICK_RATE);
            for (int i = 0; i < n; ++i) {
                block[i] = 0;
            }
            opl_render(end, RATE, block, n);
            samples += uint64_t(n);
            for (int i = 0; i < n; ++i) {
                peak = std::max(peak, block[i] < 0 ? -int(block[i]) : int(block[i]));
            }
            benchmark::DoNotOptimize(block);
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    double audio = double(samples) / RATE;
    state.counters["audio_s"] = audio;
    state.counters["peak"] = peak;
    state.counters["realtime_factor"] = audio * double(state.iterations()) / wall;
}
BENCHMARK(BM_Opl2NineVoices)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
