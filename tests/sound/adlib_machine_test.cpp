// The AdLib driver inside the machine: a synthetic AAUDIO.MRV driven by the
// time base's frame step through a module's timer model, its port accesses
// going through the machine's port routing to the OPL2, the frames' sound
// recorded by a fake host. The rendered audio is measured for the pitch and
// length of the tune's notes, for the slide and for the effect voice under
// the fast timer rate.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "machine/pc/entry_points.h"
#include "machine/pc/pc_facts.h"
#include "machine/pc/pit.h"
#include "machine/pc/ports.h"
#include "machine/programs/module_records.h"
#include "machine/programs/run.h"
#include "tests/sound/adlib_test_rig.h"
#include "tests/support/fake_host.h"
#include "tests/support/mrv_builder_drivers.h"

namespace {

// The title's timer block at 2F4F:1BB0: a base period of 60 Hz and a fast
// rate of twice that (a sub-rate of 4 would skip every seventh tick).
constexpr uint16_t TITLE_DATA = 0x2F4F;
constexpr uint16_t B = 0x1BB0;
constexpr uint16_t BASE_PERIOD = 19886;
constexpr uint16_t SUB_RATE = 2;

void gate(int index)
{
    EXPECT_EQ(runtime_hooks.sound_driver_hook(index), 1);
}

class AdlibMachine : public ::testing::Test {
  protected:
    void SetUp() override
    {
        host.emplace();
        host_interface = host->host();
        pit_reset();
        opl_reset();
        pc_time_base_reset(host->now);
        entry_points.opl_port_write = opl_port_write;
        entry_points.opl_port_read = opl_port_read;
        entry_points.opl_render = opl_render;
        entry_points.sdrv_adlib_entry = sdrv_adlib_entry;
        loaded_sound_letter = 'A';
        runtime_hooks.port_in_hook = pc_port_in_router;
        runtime_hooks.port_out_hook = pc_port_out_router;
        runtime_hooks.wait_hook = pc_wait_hook_frame;
        runtime_hooks.sound_driver_hook = mod_sound_timer_call;
        cpu.ss = 0x9000;
        cpu.sp = 0xFFF0;
        cpu.ds = TITLE_DATA;

        // The module's timer block: normal rate, one interrupt a cycle.
        pc_write8(TITLE_DATA, B - 1, 1);
        pc_write16(TITLE_DATA, B + 4, BASE_PERIOD);
        pc_write16(TITLE_DATA, B + 6, BASE_PERIOD);
        pc_write16(TITLE_DATA, B + 10, 1);
        pc_write8(TITLE_DATA, B + 12, 20);
        pc_write16(TITLE_DATA, B + 13, SUB_RATE);
        pc_write16(TITLE_DATA, B + 15, BASE_PERIOD);
        pc_write16(TITLE_DATA, B + 20, 1);
        timer_record = &title_timer_record;
        pit_port_write(0x43, 0x34, 0);
        pit_port_write(0x40, static_cast<uint8_t>(BASE_PERIOD), 0);
        pit_port_write(0x40, static_cast<uint8_t>(BASE_PERIOD >> 8), 0);
    }

    uint16_t call(int index, uint16_t argument = 0) { return sdrv_game_call(gate, index, argument); }

    std::vector<int16_t> run_frames(int frames)
    {
        size_t first = host->sample_blocks.size();
        for (int i = 0; i < frames; ++i) {
            pc_frame_tick();
        }
        return recorded(first);
    }
    std::vector<int16_t> recorded(size_t first = 0)
    {
        std::vector<int16_t> out;
        for (size_t b = first; b < host->sample_blocks.size(); ++b) {
            out.insert(out.end(), host->sample_blocks[b].begin(), host->sample_blocks[b].end());
        }
        return out;
    }
    uint16_t interrupts_per_cycle() { return pc_read16(TITLE_DATA, B + 10); }

    static size_t at_tick(double ticks) { return size_t(ticks * BASE_PERIOD * double(OUTPUT_RATE) / PIT_HZ); }

    std::optional<FakeHost> host;
    AdlibMrvBuilder image;
};

TEST_F(AdlibMachine, TunePlaysItsNotesAtTheirPitchAndLength)
{
    image.load();
    EXPECT_EQ(call(SDRV_QUERY), 0);
    EXPECT_EQ(call(SDRV_INIT), 0);
    run_frames(2);
    call(SDRV_COMMAND, AdlibMrvBuilder::command_for(1457)); // tune 1
    std::vector<int16_t> s = run_frames(100);

    // One stretch of sound: three notes of 20 ticks, 60 ticks at 60 Hz.
    auto stretches = sounding(s);
    ASSERT_EQ(stretches.size(), 1u);
    double seconds = double(stretches[0].second - stretches[0].first) / int{OUTPUT_RATE};
    EXPECT_NEAR(seconds, 60.0 * BASE_PERIOD / PIT_HZ, 0.03);

    const uint8_t notes[3] = {ADLIB_NOTE_A4, ADLIB_NOTE_C5, ADLIB_NOTE_E5};
    size_t onset = stretches[0].first;
    for (int k = 0; k < 3; ++k) {
        size_t from = onset + at_tick(20.0 * k + 5);
        size_t to = onset + at_tick(20.0 * k + 15);
        Tone t = measure(s, from, to);
        EXPECT_NEAR(t.hz, adlib_note_hz(notes[k]), adlib_note_hz(notes[k]) * 0.01) << k;
        EXPECT_GT(t.rms, 2000) << k;
    }
    EXPECT_LT(measure(s, stretches[0].second + 441, s.size()).rms, 50) << "silent after the end";
}

// The same tune as a WAV file measured by sox: the file is as long as the
// emulated time rendered, each note has its pitch, and the tune's end is
// silent.
TEST_F(AdlibMachine, TuneWavMeasuredBySox)
{
    image.load();
    call(SDRV_INIT);
    call(SDRV_COMMAND, AdlibMrvBuilder::command_for(1457)); // tune 1
    const int frames = 100;
    std::vector<int16_t> s = run_frames(frames);
    SoxStat whole = sox_stat(s, "adlib_tune_whole");
    EXPECT_NEAR(whole.seconds, double(frames) * FRAME_TICKS / PIT_HZ, 0.001);

    auto stretches = sounding(s);
    ASSERT_EQ(stretches.size(), 1u);
    const double onset = double(stretches[0].first) / 44100;
    const double tick = double(BASE_PERIOD) / PIT_HZ;
    const uint8_t notes[3] = {ADLIB_NOTE_A4, ADLIB_NOTE_C5, ADLIB_NOTE_E5};
    for (int k = 0; k < 3; ++k) {
        SoxStat note =
            sox_stat(s, "adlib_tune_note" + std::to_string(k), onset + tick * (20.0 * k + 3), tick * 14);
        const double hz = adlib_note_hz(notes[k]);
        EXPECT_NEAR(note.peak_hz, hz, 12) << k;
        EXPECT_NEAR(note.rough_hz, hz, hz * 0.03) << k;
        EXPECT_GT(note.rms, 1000) << k;
    }
    // Sixty ticks after the onset the tune has ended.
    SoxStat after = sox_stat(s, "adlib_tune_after", onset + tick * 61);
    EXPECT_LT(after.rms, 50);
    SoxStat before_end = sox_stat(s, "adlib_tune_last", onset + tick * 58, tick * 1.5);
    EXPECT_GT(before_end.rms, 1000);
}

TEST_F(AdlibMachine, SlideRaisesThePitchTickByTick)
{
    // Tune 1's record 0: a slide of +2 a tick under one long A4.
    image.sequence(4526, {0xFC, 0x00, 0xF9, 0x3F, 0xFA, 0x02, 120, ADLIB_NOTE_A4, 0x00, 0x00});
    image.load();
    call(SDRV_INIT);
    call(SDRV_COMMAND, AdlibMrvBuilder::command_for(1457));
    std::vector<int16_t> s = run_frames(140);
    auto stretches = sounding(s);
    ASSERT_FALSE(stretches.empty());
    size_t onset = stretches[0].first;
    // F-number 241h plus 2 a tick, block 4.
    for (double tick : {10.0, 60.0, 110.0}) {
        Tone t = measure(s, onset + at_tick(tick - 2), onset + at_tick(tick + 2));
        double expected = (0x241 + 2 * (tick + 1)) * (3579545.0 / 72.0) / 65536.0;
        EXPECT_NEAR(t.hz, expected, expected * 0.015) << tick;
    }
}

TEST_F(AdlibMachine, EffectVoiceAsksForTheFastRateAndGivesItBack)
{
    // Record 3 through handler 1752: the effect instrument, one note.
    image.sequence(5376, {0xFC, 0x01, 30, ADLIB_NOTE_A4, 0x00, 0x00});
    image.load();
    call(SDRV_INIT);
    run_frames(3);
    EXPECT_EQ(interrupts_per_cycle(), 1);
    call(SDRV_COMMAND, AdlibMrvBuilder::command_for(1752));
    std::vector<int16_t> s = run_frames(3);
    EXPECT_EQ(interrupts_per_cycle(), SUB_RATE) << "fast rate while the effect plays";
    s = run_frames(30);
    EXPECT_EQ(interrupts_per_cycle(), 1) << "normal rate once the effect voices are idle";
    std::vector<int16_t> all = recorded();
    auto stretches = sounding(all);
    ASSERT_EQ(stretches.size(), 1u);
    // Ten ticks of the effect count at 60 Hz.
    double seconds = double(stretches[0].second - stretches[0].first) / int{OUTPUT_RATE};
    EXPECT_NEAR(seconds, 10.0 * BASE_PERIOD / PIT_HZ, 0.04);
    // Block 4, F-number 100h and up (the random part and the step): above
    // the base pitch, below the top of the mask.
    Tone t = measure(all, stretches[0].first + 441, stretches[0].second - 441);
    EXPECT_GT(t.hz, 0x100 * (3579545.0 / 72.0) / 65536.0 * 0.9);
    EXPECT_LT(t.hz, (0x100 + 0x3F + 40) * (3579545.0 / 72.0) / 65536.0 * 1.1);
}

TEST_F(AdlibMachine, ClosingModeWaitsWhileFramesAndSoundGoOn)
{
    // Handler 1215 chooses mode table 6395 (mode 0 in force); mode 5 hands
    // the two records a closing phrase each and waits until both ended.
    image.sequence(3284, {0xFC, 0x00, 0xF9, 0x3F, 0xFF, 0x00, 10, ADLIB_NOTE_A4, 0xFF, 0x7F, 0x00, 0x00});
    image.sequence(3338, {0xFF, 0x00, 10, 0x00, 0xFF, 0x7F, 0x00, 0x00});
    image.sequence(3400, {30, ADLIB_NOTE_E5, 0x00, 0x00});
    image.sequence(3410, {20, 0x00, 0x00, 0x00});
    image.mode(6395, 5, 3400, 3410);
    image.load();
    call(SDRV_INIT);
    call(SDRV_COMMAND, AdlibMrvBuilder::command_for(1215));
    run_frames(20);
    uint64_t frames_before = host->frames;
    size_t blocks_before = host->sample_blocks.size();
    call(SDRV_SET_MODE, 5);
    EXPECT_EQ(AdlibRig::rec8(0, ADLIB_REC_WAIT), 0);
    EXPECT_EQ(AdlibRig::rec8(1, ADLIB_REC_WAIT), 0);
    uint64_t waited = host->frames - frames_before;
    // At most 10 ticks to the loop's end, then 30: at 60 Hz under 35 frames
    // of 70 Hz each side.
    EXPECT_GE(waited, 30u * 70 / 60);
    EXPECT_LE(waited, 41u * 70 / 60 + 2);
    std::vector<int16_t> s = recorded(blocks_before);
    auto stretches = sounding(s);
    ASSERT_FALSE(stretches.empty());
    Tone t = measure(s, stretches.back().second - at_tick(20), stretches.back().second - at_tick(5));
    EXPECT_NEAR(t.hz, adlib_note_hz(ADLIB_NOTE_E5), adlib_note_hz(ADLIB_NOTE_E5) * 0.01)
        << "the closing phrase played during the wait";
}

TEST_F(AdlibMachine, GateCallsEmptyTheKeyBufferAndTimerCallsKeepTheRegisters)
{
    image.load();
    pc_write16(0x0040, 0x001A, 0x0030);
    pc_write16(0x0040, 0x001C, 0x0034);
    call(SDRV_INIT);
    EXPECT_EQ(pc_read16(0x0040, 0x001C), 0x0030);
    CpuState before = cpu;
    cpu.ax = 0x1111;
    before = cpu;
    run_frames(3);
    EXPECT_EQ(cpu.ax, before.ax);
    EXPECT_EQ(cpu.sp, before.sp);
    EXPECT_EQ(cpu.ds, before.ds);
    EXPECT_EQ(cpu.cs, before.cs);
    EXPECT_GT(AdlibRig::data16(ADLIB_TICK_COUNT), 0);
}

} // namespace
