// The cost of one emulated frame: with nothing to do (no module timer, the
// channel at its power-on period), with a module's timer model running a
// fast timer and a sound driver that only answers, and with the AdLib driver
// playing a three-voice tune through the title's timer model, its port
// accesses routed to the OPL2 and the chip rendered at every frame end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/hooks.h"
#include "machine/pc/host_interface.h"
#include "machine/pc/memory.h"
#include "machine/pc/pit.h"
#include "machine/pc/ports.h"
#include "machine/pc/time_base.h"
#include "machine/programs/module_records.h"
#include "machine/programs/run.h"
#include "sound/adlib_driver.h"
#include "sound/opl2.h"
#include "tests/support/mrv_builder.h"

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

void adlib_gate(int index)
{
    runtime_hooks.sound_driver_hook(index);
}

int loudest_sample = 0;

void BM_FrameWithAdlibTune(benchmark::State& state)
{
    static HostInterface host = quiet_host();
    // The loudest sample shows that the tune sounds.
    host.sound_out = [](void*, const int16_t* samples, int count) {
        for (int i = 0; i < count; ++i) {
            loudest_sample = std::max(loudest_sample, std::abs(int(samples[i])));
        }
    };
    host_interface = &host;
    loaded_sound_letter = 'A';
    pit_reset();
    opl_reset();
    pc_time_base_reset(0);
    entry_points.opl_port_write = opl_port_write;
    entry_points.opl_port_read = opl_port_read;
    entry_points.opl_render = opl_render;
    entry_points.sdrv_adlib_entry = sdrv_adlib_entry;
    runtime_hooks.port_in_hook = pc_port_in_router;
    runtime_hooks.port_out_hook = pc_port_out_router;
    runtime_hooks.wait_hook = pc_wait_hook_frame;
    runtime_hooks.sound_driver_hook = mod_sound_timer_call;
    cpu.ss = 0x9000;
    cpu.sp = 0xFFF0;
    // The title's timer block: 60 interrupts a second, one a cycle.
    constexpr uint16_t DS = 0x2F4F;
    constexpr uint16_t B = 0x1BB0;
    constexpr uint16_t PERIOD = 19886;
    cpu.ds = DS;
    pc_write8(DS, B - 1, 1);
    pc_write16(DS, B + 4, PERIOD);
    pc_write16(DS, B + 6, PERIOD);
    pc_write16(DS, B + 10, 1);
    pc_write8(DS, B + 12, 20);
    pc_write16(DS, B + 13, 2);
    pc_write16(DS, B + 15, PERIOD);
    pc_write16(DS, B + 20, 1);
    timer_record = &title_timer_record;
    pit_port_write(0x43, 0x34, 0);
    pit_port_write(0x40, PERIOD & 0xFF, 0);
    pit_port_write(0x40, PERIOD >> 8, 0);

    // Tune 1 with its three records looping for ever.
    AdlibMrvBuilder image;
    image.sequence(4526,
                   {0xFC, 0x00, 0xF9, 0x3F, 20, ADLIB_NOTE_A4, 20, ADLIB_NOTE_C5, 20, ADLIB_NOTE_E5, 0xFD});
    image.sequence(4552, {0xFC, 0x00, 0xF9, 0x30, 30, ADLIB_NOTE_C5, 30, ADLIB_NOTE_E5, 0xFD});
    image.sequence(4596, {0xFC, 0x00, 0xF9, 0x30, 15, ADLIB_NOTE_E5, 15, ADLIB_NOTE_A4, 0xFD});
    image.load();
    sdrv_game_call(adlib_gate, SDRV_INIT);
    sdrv_game_call(adlib_gate, SDRV_COMMAND, AdlibMrvBuilder::command_for(1457));
    for (auto _ : state) {
        pc_frame_tick();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["peak"] = loudest_sample;
    entry_points = MachineEntryPoints{};
    runtime_hooks = RuntimeHooks{};
}
BENCHMARK(BM_FrameWithAdlibTune);

} // namespace

BENCHMARK_MAIN();
