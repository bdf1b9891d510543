// The cost of linearising a full planar frame, run once per presented frame
// while the melee's planar mode is on.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "machine/pc/vga.h"

namespace {

void fill_planes()
{
    uint32_t x = 0x12345678;
    for (auto& plane : vga_planes) {
        for (uint8_t& byte : plane) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            byte = static_cast<uint8_t>(x);
        }
    }
}

void BM_FrameToIndexed(benchmark::State& state)
{
    vga_reset();
    vga_set_mode(0x0D);
    fill_planes();
    std::vector<uint8_t> frame(64000);
    for (auto _ : state) {
        vga_frame_to_indexed(frame.data());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_FrameToIndexed);

} // namespace
BENCHMARK_MAIN();
