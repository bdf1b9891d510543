// Twenty seconds of nine-voice OPL2 music at 44100 Hz, rendered in
// frame-sized blocks as the frame step does, with the note changes written
// through the ports inside each frame. Reports the real-time factor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "bench/opl2_music.h"
#include "sound/opl2.h"

namespace {

void BM_Opl2NineVoices(benchmark::State& state)
{
    opl2_music::Player player;
    int16_t block[opl2_music::BLOCK_MAX];
    double wall = 0;
    uint64_t samples = 0;
    int peak = 0;
    for (auto _ : state) {
        player.start();
        samples = 0;
        auto begin = std::chrono::steady_clock::now();
        for (uint64_t f = 0; f < opl2_music::Player::frames(); ++f) {
            int n = player.frame(f, block);
            samples += uint64_t(n);
            for (int i = 0; i < n; ++i) {
                peak = std::max(peak, block[i] < 0 ? -int(block[i]) : int(block[i]));
            }
            benchmark::DoNotOptimize(block);
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    double audio = double(samples) / opl2_music::RATE;
    state.counters["audio_s"] = audio;
    state.counters["peak"] = peak;
    state.counters["realtime_factor"] = audio * double(state.iterations()) / wall;
}
BENCHMARK(BM_Opl2NineVoices)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
