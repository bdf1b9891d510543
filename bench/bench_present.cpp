// The presentation's conversion of one 320x200 indexed frame through the
// DAC to ARGB, which runs for every picture shown, about 70 times a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "host/host.h"
#include "machine/pc/vga.h"

namespace {

void BM_PresentFrameToArgb(benchmark::State& state)
{
    std::vector<uint8_t> indexed(FRAME_PIXELS);
    for (int i = 0; i < FRAME_PIXELS; ++i)
        indexed[i] = static_cast<uint8_t>((i * 7 + i / 320) & 0xFF);
    for (int i = 0; i < 256; ++i) {
        vga_dac[i][0] = static_cast<uint8_t>(i & 63);
        vga_dac[i][1] = static_cast<uint8_t>((i * 3) & 63);
        vga_dac[i][2] = static_cast<uint8_t>((255 - i) & 63);
    }
    std::vector<uint32_t> argb(FRAME_PIXELS);
    for (auto _ : state) {
        host_frame_to_argb(indexed.data(), argb.data());
        benchmark::DoNotOptimize(argb.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * FRAME_PIXELS);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PresentFrameToArgb);

} // namespace

BENCHMARK_MAIN();
