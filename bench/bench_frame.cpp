// The cost of one emulated frame: with nothing to do (no module timer, the
// channel at its power-on period), and with a module's timer model running
// a fast timer and a sound driver that only answers.
#include <benchmark/benchmark.h>

#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/host_interface.h"
#include "machine/pc/memory.h"
#include "machine/pc/pit.h"
#include "machine/pc/time_base.h"
#include "machine/programs/module_records.h"
#include "machine/programs/run.h"

namespace {

HostInterface quiet_host()
{
    HostInterface host{};
    host.present_frame = [](void*) {};
    host.now_us = [](void*) -> uint64_t { return 0; };
    host.sleep_until = [](void*, uint64_t) {};
    host.sound_out = [](void*, const int16_t* samples, int count) {
        benchmark::DoNotOptimize(samples[count - 1]);
    };
    return host;
}

void BM_IdleFrame(benchmark::State& state)
{
    static HostInterface host = quiet_host();
    host_interface = &host;
    loaded_sound_letter = 0;
    timer_record = nullptr;
    pit_reset();
    pc_time_base_reset(0);
    for (auto _ : state) {
        pc_frame_tick();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdleFrame);

void BM_FrameWithTimerModel(benchmark::State& state)
{
    static HostInterface host = quiet_host();
    host_interface = &host;
    loaded_sound_letter = 'I';
    entry_points.sdrv_speaker_entry = [](int) { cpu.ax = 0; };
    cpu.ss = 0x9000;
    cpu.sp = 0xFF00;
    pit_reset();
    pc_time_base_reset(0);
    // The strategic game's timer at 16 interrupts a frame, four a cycle.
    constexpr uint16_t B = 0x3040;
    pc_write8(0x41E2, B - 1, 1);
    pc_write16(0x41E2, B + 4, 1064);
    pc_write16(0x41E2, B + 6, 1064);
    pc_write16(0x41E2, B + 10, 4);
    pc_write8(0x41E2, B + 12, 20);
    pc_write16(0x41E2, B + 13, 4);
    pc_write16(0x41E2, B + 15, 4256);
    pc_write16(0x41E2, B + 20, 4);
    pit_port_write(0x43, 0x36, 0);
    pit_port_write(0x40, 1064 & 0xFF, 0);
    pit_port_write(0x40, 1064 >> 8, 0);
    timer_record = &realm_timer_record;
    for (auto _ : state) {
        pc_frame_tick();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameWithTimerModel);

} // namespace

BENCHMARK_MAIN();
