// The OPL2 chip: its tables, the timers and status as the AdLib driver's
// probe sees them, the timed write queue, the envelope and phase generators,
// and register traces rendered to samples whose pitch, level and timing are
// checked against the chip's formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench/opl2_music.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/pc_facts.h"
#include "sound/opl2.h"

namespace {

constexpr uint32_t FRAME_TICKS = 17024;
constexpr int RATE = int{OUTPUT_RATE};

// The driver's way of reaching the chip: index, then data, at a time that
// the test moves on like the port routing does.
struct Bus {
    uint64_t time = 0;
    void write(uint8_t reg, uint8_t value)
    {
        EXPECT_EQ(opl_port_write(OPL_INDEX_PORT, reg, time), 1);
        EXPECT_EQ(opl_port_write(OPL_DATA_PORT, value, time), 1);
    }
    // Every status read lets one tick pass first.
    uint8_t read(uint16_t port = OPL_INDEX_PORT)
    {
        ++time;
        uint8_t value = 0xAA;
        EXPECT_EQ(opl_port_read(port, time, &value), 1);
        return value;
    }
};

class Opl : public ::testing::Test {
  protected:
    void SetUp() override { opl_reset(); }

    // Renders whole frames from the current render position on, as the
    // frame step does, and answers the samples produced.
    std::vector<int16_t> render_frames(int frames)
    {
        std::vector<int16_t> out;
        int16_t block[700];
        for (int i = 0; i < frames; ++i) {
            ++frame_;
            std::fill(std::begin(block), std::end(block), int16_t(0));
            int n = opl_render_samples(uint64_t(frame_) * FRAME_TICKS, RATE, block, 700);
            out.insert(out.end(), block, block + n);
        }
        return out;
    }

    // Channel c as one plain sine on its carrier: the modulator never rises
    // (AR 0), the carrier attacks at once and holds.
    void sine_voice(Bus& bus, int c, uint16_t fnum, uint8_t block, uint8_t mult, uint8_t carrier_tl = 0,
                    uint8_t release = 0, uint8_t carrier_ksl = 0)
    {
        static const uint8_t slot[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
        uint8_t m = slot[c];
        bus.write(0x20 + m, 0x01);
        bus.write(0x40 + m, 0x3F);
        bus.write(0x60 + m, 0x00);
        bus.write(0x80 + m, 0x00);
        bus.write(0x23 + m, uint8_t(0x20 | mult));
        bus.write(0x43 + m, uint8_t((carrier_ksl << 6) | carrier_tl));
        bus.write(0x63 + m, 0xF0);
        bus.write(0x83 + m, release);
        bus.write(0xC0 + c, 0x00);
        bus.write(0xA0 + c, uint8_t(fnum & 0xFF));
        bus.write(0xB0 + c, uint8_t(0x20 | (block << 2) | (fnum >> 8)));
    }

    int frame_ = 0;
};

int positive_crossings(const std::vector<int16_t>& s, size_t from, size_t to)
{
    int n = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            ++n;
        }
    }
    return n;
}

int peak(const std::vector<int16_t>& s, size_t from, size_t to)
{
    int p = 0;
    for (size_t i = from; i < to && i < s.size(); ++i) {
        p = std::max(p, std::abs(int(s[i])));
    }
    return p;
}

// --- Tables -----------------------------------------------------------------

TEST(OplTables, ExponentAndLogSineFollowTheirFormulas)
{
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(opl_exp_table[i], std::lround(std::pow(2.0, (255 - i) / 256.0) * 1024)) << i;
        EXPECT_EQ(opl_logsin_table[i], std::lround(-std::log2(std::sin((i + 0.5) * M_PI / 512)) * 256)) << i;
    }
    EXPECT_EQ(opl_exp_table[0], 2042);
    EXPECT_EQ(opl_exp_table[255], 1024);
    EXPECT_EQ(opl_logsin_table[0], 2137);
    EXPECT_EQ(opl_logsin_table[255], 0);
}

// The machine reaches the chip only through its table of entry points.
TEST(OplEntryPoints, FitTheMachinesSlots)
{
    entry_points.opl_reset = opl_reset;
    entry_points.opl_port_write = opl_port_write;
    entry_points.opl_port_read = opl_port_read;
    entry_points.opl_render = opl_render;
    PC_ENTRY(opl_reset)();
    EXPECT_EQ(PC_ENTRY(opl_port_write)(0x388, 0x04, 0), 1);
    EXPECT_EQ(PC_ENTRY(opl_port_write)(0x389, 0x80, 0), 1);
    uint8_t status = 0xFF;
    EXPECT_EQ(PC_ENTRY(opl_port_read)(0x389, 1, &status), 1);
    EXPECT_EQ(status, 0);
    int16_t block[630] = {};
    PC_ENTRY(opl_render)(FRAME_TICKS, RATE, block, 630);
    EXPECT_GT(opl.render_pos, 17000.0);
}

// --- Ports, timers and status --------------------------------------------------

TEST_F(Opl, OtherPortsAreNotTaken)
{
    uint8_t value = 0x55;
    EXPECT_EQ(opl_port_write(0x387, 1, 0), 0);
    EXPECT_EQ(opl_port_write(0x38A, 1, 0), 0);
    EXPECT_EQ(opl_port_read(0x330, 0, &value), 0);
    EXPECT_EQ(value, 0x55);
    EXPECT_EQ(opl.queue.head, 0);
}

TEST_F(Opl, IndexWriteLatchesWithoutQueueing)
{
    EXPECT_EQ(opl_port_write(OPL_INDEX_PORT, 0xBD, 10), 1);
    EXPECT_EQ(opl.index, 0xBD);
    EXPECT_EQ(opl.queue.head, 0);
    EXPECT_EQ(opl_port_write(OPL_DATA_PORT, 0x20, 12), 1);
    ASSERT_EQ(opl.queue.head, 1);
    EXPECT_EQ(opl.queue.entries[0].reg, 0xBD);
    EXPECT_EQ(opl.queue.entries[0].value, 0x20);
    EXPECT_EQ(opl.queue.entries[0].time, 12u);
}

TEST_F(Opl, DriverTimerProbeSequence)
{
    Bus bus;
    bus.time = 5000;
    bus.write(0x04, 0x60);
    bus.write(0x04, 0x80);
    EXPECT_EQ(bus.read(), 0x00);
    bus.write(0x02, 0xFF);
    bus.write(0x04, 0x21);
    uint64_t start = bus.time;
    uint8_t s = 0;
    while (bus.time < start + 94) {
        s = bus.read();
        if (bus.time < start + OPL_TIMER1_TICKS) {
            EXPECT_EQ(s, 0x00) << bus.time - start;
        }
    }
    EXPECT_EQ(bus.read(), 0xC0); // start + 95
    EXPECT_EQ(bus.read(OPL_DATA_PORT), 0xC0);
    bus.write(0x04, 0x60);
    bus.write(0x04, 0x80);
    EXPECT_EQ(bus.read(), 0x00);
}

TEST_F(Opl, TimerPeriodsFollowTheCounts)
{
    struct Case {
        uint8_t count_reg, count, control;
        uint64_t ticks;
        uint8_t flags;
    };
    const Case cases[] = {
        {0x02, 0xFF, 0x01, 95, 0xC0},        {0x02, 0x00, 0x01, 256 * 95, 0xC0},
        {0x02, 0xF0, 0x01, 16 * 95, 0xC0},   {0x03, 0xFE, 0x02, 2 * 382, 0xA0},
        {0x03, 0x00, 0x02, 256 * 382, 0xA0}, {0x03, 0x80, 0x02, 128 * 382, 0xA0},
    };
    for (const Case& c : cases) {
        opl_reset();
        Bus bus;
        bus.write(c.count_reg, c.count);
        bus.write(0x04, c.control);
        uint8_t before = 0xFF;
        opl_port_read(OPL_INDEX_PORT, c.ticks - 1, &before);
        EXPECT_EQ(before, 0x00) << int(c.count);
        uint8_t after = 0;
        opl_port_read(OPL_INDEX_PORT, c.ticks, &after);
        EXPECT_EQ(after, c.flags) << int(c.count);
    }
}

TEST_F(Opl, MaskedTimersNeverFlag)
{
    Bus bus;
    bus.write(0x02, 0xFF);
    bus.write(0x03, 0xFF);
    bus.write(0x04, 0x60);
    bus.time += 1000000;
    EXPECT_EQ(bus.read(OPL_INDEX_PORT), 0x00);
    EXPECT_EQ(bus.read(OPL_DATA_PORT), 0x00);
    // Started but masked: still nothing.
    bus.write(0x04, 0x63);
    bus.time += 1000000;
    EXPECT_EQ(bus.read(), 0x00);
}

TEST_F(Opl, StatusResetLeavesTimersRunning)
{
    Bus bus;
    bus.write(0x02, 0xFF);
    bus.write(0x03, 0xFF);
    bus.write(0x04, 0x03);
    bus.time += 400;
    EXPECT_EQ(bus.read(), 0xE0);
    bus.write(0x04, 0x80);
    EXPECT_EQ(opl.status, 0x00);
    EXPECT_EQ(opl.timer_control, 0x03);
    // The timers have expired and are still on: the next read flags again.
    EXPECT_EQ(bus.read(), 0xE0);
    // Masking one timer drops its flag and keeps the other's.
    bus.write(0x04, 0x42);
    EXPECT_EQ(opl.status, 0xA0);
    bus.write(0x04, 0x60);
    EXPECT_EQ(opl.status, 0x00);
}

TEST_F(Opl, RunningTimerIsNotRestarted)
{
    Bus bus;
    bus.write(0x02, 0xFF);
    bus.write(0x04, 0x01);
    bus.time = 60;
    bus.write(0x04, 0x01); // again, already running
    uint8_t s = 0;
    opl_port_read(OPL_INDEX_PORT, 95, &s);
    EXPECT_EQ(s, 0xC0);
}

// The frame's time can step back (a retrace read sets it to the frame's
// start) behind the chip's last write; the probe that follows must still see
// its timer expire after the ticks its reads let pass.
TEST_F(Opl, ProbeAfterTimeStepsBackStillFindsTheChip)
{
    Bus bus;
    bus.time = 40000;
    bus.write(0xB0, 0x00);
    bus.time = 40000 - 12000;
    bus.write(0x04, 0x60);
    bus.write(0x04, 0x80);
    uint8_t s1 = bus.read();
    bus.write(0x02, 0xFF);
    bus.write(0x04, 0x21);
    uint8_t s2 = 0;
    for (int i = 0; i < 200; ++i) {
        s2 = bus.read();
    }
    bus.write(0x04, 0x60);
    bus.write(0x04, 0x80);
    EXPECT_EQ(s1 & 0xE0, 0x00);
    EXPECT_EQ(s2 & 0xE0, 0xC0);
    // And the timer still takes its full period, counted from its start.
    bus.write(0x04, 0x21);
    EXPECT_EQ(bus.read() & 0xE0, 0x00);
}

// --- Write queue -------------------------------------------------------------

TEST_F(Opl, QueueKeepsOrderAndNeverGoesBackInTime)
{
    Bus bus;
    bus.time = 1000;
    bus.write(0xB0, 0x20);
    bus.write(0xB0, 0x00);
    bus.time = 500; // an older time than the last write's
    bus.write(0xA0, 0x44);
    ASSERT_EQ(opl.queue.head, 3);
    EXPECT_EQ(opl.queue.entries[0].value, 0x20);
    EXPECT_EQ(opl.queue.entries[1].value, 0x00);
    EXPECT_EQ(opl.queue.entries[2].time, 1000u);
    EXPECT_EQ(opl.last_port_time, 1000u);

    // Key on then off in the same chip sample: applied in order, the
    // operators end released.
    while (opl.chip_time <= 1008) { // 1008: the first chip sample at or after 1000
        opl_chip_sample();
    }
    EXPECT_EQ(opl.queue.tail, 3);
    EXPECT_EQ(opl.operators[0].state, OPL_RELEASE);
    EXPECT_EQ(opl.operators[3].state, OPL_RELEASE);
    EXPECT_EQ(opl.operators[0].key, 0);
    EXPECT_EQ(opl.channels[0].fnum, 0x44);
}

TEST_F(Opl, WritesWaitForTheirChipSample)
{
    Bus bus;
    bus.time = 100;
    bus.write(0x63, 0xF0);
    bus.write(0xB0, 0x20);
    // Chip samples at 0, 24, ..., 96 come before the writes; 120 applies them.
    for (int i = 0; i < 5; ++i) {
        opl_chip_sample();
        EXPECT_EQ(opl.operators[3].state, OPL_RELEASE) << i;
    }
    opl_chip_sample();
    EXPECT_EQ(opl.operators[3].state, OPL_DECAY);
    EXPECT_EQ(opl.operators[3].level, 0);
}

TEST_F(Opl, FullQueueDropsTheWriteButTheTimerStillStarts)
{
    Bus bus;
    for (int i = 0; i < OPL_QUEUE_SIZE - 1; ++i) {
        bus.write(0xA0, uint8_t(i));
    }
    EXPECT_EQ(opl.queue.head, OPL_QUEUE_SIZE - 1);
    bus.write(0x02, 0xFF);
    bus.write(0x04, 0x01);
    EXPECT_EQ(opl.queue.head, OPL_QUEUE_SIZE - 1);
    EXPECT_EQ(opl.queue.entries[OPL_QUEUE_SIZE - 2].value, uint8_t(OPL_QUEUE_SIZE - 2));
    EXPECT_EQ(opl.timer1_count, 0xFF);
    uint8_t s = 0;
    opl_port_read(OPL_INDEX_PORT, 95, &s);
    EXPECT_EQ(s, 0xC0);
    // Draining makes room again.
    opl_chip_sample();
    EXPECT_EQ(opl.queue.tail, opl.queue.head);
    bus.write(0xA0, 0x12);
    EXPECT_EQ(opl.queue.head, 0);
}

// --- Operator output -----------------------------------------------------------

TEST_F(Opl, SineOperatorValues)
{
    struct Case {
        uint16_t phase;
        int32_t modulation;
        int32_t level;
        int32_t out;
    };
    const Case cases[] = {
        {0, 0, 0, 12},    {128, 0, 0, 2896},  {255, 0, 0, 4084},  {256, 0, 0, 4084},   {511, 0, 0, 12},
        {512, 0, 0, -13}, {768, 0, 0, -4085}, {0, 256, 0, 4084},  {0, -256, 0, -4085}, {600, 0, 511, -1},
        {100, 0, 511, 0}, {256, 0, 8, 3434},  {256, 0, 32, 2042}, {256, 0, 64, 1021},
    };
    opl.operators[3].channel = 0;
    for (const Case& c : cases) {
        opl.operators[3].phase = c.phase;
        opl.operators[3].level = c.level;
        EXPECT_EQ(opl_operator_output(3, c.modulation), c.out) << c.phase << " " << c.modulation;
    }
}

TEST_F(Opl, WaveformsNeedTheSelectEnable)
{
    struct Case {
        uint8_t reg01, waveform;
        uint16_t phase;
        int32_t out;
    };
    const Case cases[] = {
        {0x00, 1, 768, -4085}, {0x00, 3, 256, 4084}, // select off: every operator a sine
        {0x20, 0, 768, -4085}, {0x20, 1, 256, 4084}, {0x20, 1, 768, 0}, {0x20, 2, 768, 4084},
        {0x20, 2, 640, 2896},  {0x20, 3, 128, 2896}, {0x20, 3, 256, 0}, {0x20, 3, 384, 0},
        {0x20, 3, 640, 2896},  {0x20, 3, 896, 0},
    };
    for (const Case& c : cases) {
        opl.reg01 = c.reg01;
        opl.operators[0].waveform = c.waveform;
        opl.operators[0].level = 0;
        opl.operators[0].phase = c.phase;
        opl_update_derived();
        EXPECT_EQ(opl_operator_output(0, 0), c.out)
            << int(c.reg01) << " " << int(c.waveform) << " " << c.phase;
    }
}

TEST_F(Opl, TotalLevelAndKeyScaleAttenuate)
{
    // At the sine's peak (phase 256) an attenuation a gives
    // (exp[8a & FFh] x 2) >> (8a >> 8): 32 steps halve the output.
    struct Case {
        uint8_t tl, ksl;
        uint16_t fnum;
        uint8_t block;
        int32_t out;
    };
    const Case cases[] = {
        {8, 0, 0x3FF, 7, 2042},  // a = 32: 6 dB
        {16, 0, 0x3FF, 7, 1021}, // a = 64: 12 dB
        {0, 0, 0x3FF, 7, 4084},  // KSL 0: 224 >> 8 = 0
        {0, 3, 0x3FF, 7, 31},    // 64 x 4 - (8 - 7) x 32 = 224
        {0, 1, 0x3FF, 7, 361},   // 224 >> 1 = 112
        {0, 2, 0x3FF, 7, 1214},  // 224 >> 2 = 56
        {0, 3, 0x0FF, 7, 165},   // 45 x 4 - 32 = 148
        {0, 3, 0x3FF, 0, 4084},  // 256 - 256 = 0
        {0, 3, 0x03F, 7, 4084},  // table entry 0: never below 0
    };
    for (const Case& c : cases) {
        opl.channels[0].fnum = c.fnum;
        opl.channels[0].block = c.block;
        OplOperator& o = opl.operators[3];
        o.level = 0;
        o.tl = c.tl;
        o.ksl = c.ksl;
        o.phase = 256;
        opl_update_derived();
        EXPECT_EQ(opl_operator_output(3, 0), c.out) << int(c.tl) << " " << int(c.ksl) << " " << c.fnum;
    }
}

// The tremolo is a triangle over 210 positions, up to 26 (deep) or 6 steps
// of attenuation; an operator with AM sounds like one without at that level.
TEST_F(Opl, TremoloDepth)
{
    struct Case {
        uint8_t pos, bd;
        int32_t added;
    };
    const Case cases[] = {{0, 0x80, 0},   {52, 0x80, 13}, {104, 0x80, 26}, {105, 0x80, 26}, {106, 0x80, 26},
                          {209, 0x80, 0}, {105, 0, 6},    {52, 0, 3},      {15, 0, 0},      {16, 0, 1}};
    for (const Case& c : cases) {
        opl.tremolo_pos = c.pos;
        opl.reg_bd = c.bd;
        OplOperator& o = opl.operators[3];
        o.phase = 256;
        o.am = 1;
        o.level = 0;
        opl_update_derived();
        int32_t with_am = opl_operator_output(3, 0);
        o.am = 0;
        o.level = c.added;
        opl_update_derived();
        EXPECT_EQ(with_am, opl_operator_output(3, 0)) << int(c.pos) << " " << int(c.bd);
    }
}

// --- Phase generator -------------------------------------------------------------

TEST_F(Opl, PhaseIncrementFromFnumBlockAndMultiple)
{
    // (((f << block) >> 1) x mult2) >> 1 per chip sample.
    struct Case {
        uint16_t fnum;
        uint8_t block, mult;
        uint32_t step;
    };
    const Case cases[] = {
        {580, 4, 1, 4640}, {580, 5, 0, 4640},     {580, 0, 1, 290},      {581, 0, 1, 290},   {581, 0, 0, 145},
        {512, 2, 3, 3072}, {1023, 7, 15, 982080}, {1023, 7, 11, 654720}, {100, 1, 10, 1000},
    };
    for (const Case& c : cases) {
        opl_reset();
        opl.channels[0].fnum = c.fnum;
        opl.channels[0].block = c.block;
        opl.operators[0].mult = c.mult;
        opl_update_derived();
        opl_chip_sample();
        opl_chip_sample();
        EXPECT_EQ(opl.operators[0].phase_acc, 2 * c.step)
            << c.fnum << " " << int(c.block) << " " << int(c.mult);
        EXPECT_EQ(opl.operators[0].phase, ((2 * c.step) >> 9) & 0x3FF);
    }
}

TEST_F(Opl, VibratoMovesTheFnum)
{
    // Block 1 and MULT 1 make the per-sample step the F-number itself.
    const uint32_t deep[8] = {0x200, 0x202, 0x204, 0x202, 0x200, 0x1FE, 0x1FC, 0x1FE};
    const uint32_t shallow[8] = {0x200, 0x201, 0x202, 0x201, 0x200, 0x1FF, 0x1FE, 0x1FF};
    for (int bd = 0; bd < 2; ++bd) {
        for (uint8_t pos = 0; pos < 8; ++pos) {
            opl_reset();
            opl.reg_bd = bd ? 0x40 : 0x00;
            opl.channels[0].fnum = 0x200;
            opl.channels[0].block = 1;
            opl.operators[0].mult = 1;
            opl.operators[0].vib = 1;
            opl.operators[1].mult = 1; // channel 1: no vibrato
            opl.channels[1].fnum = 0x200;
            opl.channels[1].block = 1;
            opl.vibrato_pos = pos;
            opl_update_derived();
            opl_chip_sample();
            EXPECT_EQ(opl.operators[0].phase_acc, bd ? deep[pos] : shallow[pos]) << int(pos);
            EXPECT_EQ(opl.operators[1].phase_acc, 0x200u);
        }
    }
}

TEST_F(Opl, LfoPositionsAndNoiseAdvance)
{
    for (int i = 0; i < 1024; ++i) {
        opl_chip_sample();
    }
    EXPECT_EQ(opl.tremolo_pos, 16);
    EXPECT_EQ(opl.vibrato_pos, 1);
    EXPECT_EQ(opl.envelope_counter, 1024u);
    for (int i = 0; i < 210 * 64 - 1024; ++i) {
        opl_chip_sample();
    }
    EXPECT_EQ(opl.tremolo_pos, 0); // wrapped after 210 steps

    // The noise register: bit 22 takes bit 0 XOR bit 14 as it shifts.
    opl_reset();
    opl_chip_sample();
    EXPECT_EQ(opl.noise, 1u << 22); // 1 >> 1 with the new bit 22 = 1 XOR 0
}

// --- Envelope generator -----------------------------------------------------------

int samples_until_state(int op, uint8_t state, int limit = 200000)
{
    for (int n = 1; n <= limit; ++n) {
        opl_chip_sample();
        if (opl.operators[op].state == state) {
            return n;
        }
    }
    return -1;
}

TEST_F(Opl, AttackStepCounts)
{
    // From 511, level += (~level x i) >> 3: 35 steps with an increment of 1
    // (rate 52: every sample; rate 48: odd counter values only), 19 with 2
    // (rate 56), one at a rate of 60 or more.
    struct Case {
        uint8_t ar, ksr, block;
        int samples;
    };
    const Case cases[] = {
        {15, 0, 0, 1}, {15, 1, 7, 1}, {13, 0, 0, 35}, {12, 0, 0, 70}, {14, 0, 0, 19}, {12, 1, 4, 19},
    };
    for (const Case& c : cases) {
        opl_reset();
        Bus bus;
        bus.write(0x23, uint8_t(c.ksr << 4));
        bus.write(0x63, uint8_t(c.ar << 4));
        bus.write(0xB0, uint8_t(0x20 | (c.block << 2)));
        EXPECT_EQ(samples_until_state(3, OPL_DECAY), c.samples) << int(c.ar) << " " << int(c.ksr);
        EXPECT_EQ(opl.operators[3].level, 0);
    }
}

TEST_F(Opl, AttackRateZeroHolds)
{
    Bus bus;
    bus.write(0x63, 0x0F);
    bus.write(0xB0, 0x20);
    for (int i = 0; i < 5000; ++i) {
        opl_chip_sample();
    }
    EXPECT_EQ(opl.operators[3].state, OPL_ATTACK);
    EXPECT_EQ(opl.operators[3].level, 511);
}

// A state reached without any increment still ends where its level is:
// the decay with DR 0 at SL 0 becomes sustain at the next sample, and a
// sustain level written below the decaying level ends the decay.
TEST_F(Opl, StatesEndWithoutAnIncrement)
{
    Bus bus;
    bus.write(0x63, 0xF0);
    bus.write(0x83, 0x00);
    bus.write(0xB0, 0x20);
    EXPECT_EQ(samples_until_state(3, OPL_SUSTAIN), 2);
    EXPECT_EQ(opl.operators[3].level, 0);

    opl_reset();
    Bus again;
    again.write(0x63, 0xF1); // DR 1: a step every 4096 samples
    again.write(0x83, 0xF0);
    again.write(0xB0, 0x20);
    EXPECT_EQ(samples_until_state(3, OPL_DECAY), 1);
    for (int i = 0; i < 100; ++i) {
        opl_chip_sample();
    }
    EXPECT_EQ(opl.operators[3].state, OPL_DECAY);
    again.time = opl.chip_time;
    again.write(0x83, 0x00);
    EXPECT_EQ(samples_until_state(3, OPL_SUSTAIN), 1);
    EXPECT_EQ(opl.operators[3].level, 0);
}

TEST_F(Opl, DecayStepCountsPerRate)
{
    // From level 0 to the sustain level 16 (SL 1), the counter from 0. Rates
    // up to 51 step once every 2^(12 - rate / 4) samples at the table's odd
    // columns (row 0): the 16th step comes at counter 31 x 2^s.
    struct Case {
        uint8_t dr, ksr, block;
        uint16_t fnum;
        uint8_t reg08;
        int samples;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 0, 31 * 2048 + 1},
        {4, 0, 0, 0, 0, 31 * 256 + 1},
        {8, 0, 0, 0, 0, 31 * 16 + 1},
        {11, 0, 0, 0, 0, 63},
        {12, 0, 0, 0, 0, 32},
        {13, 0, 0, 0, 0, 16}, // rate 52: 1 each sample
        {14, 0, 0, 0, 0, 8},  // rate 56: 2 each sample
        {15, 0, 0, 0, 0, 4},  // rate 60: 4 each sample
        // Key scaling: block 1 and F-number bit 9 add 3: rate 51, row 3.
        {12, 1, 1, 0x200, 0, 19},
        // Note select takes bit 8 instead: rate 50, row 2.
        {12, 1, 1, 0x200, 0x40, 22},
        {12, 1, 1, 0x100, 0x40, 19},
        // Without KSR the key scale is divided by 4: block 7, bit 9 -> 3.
        {12, 0, 7, 0x200, 0, 19},
    };
    for (const Case& c : cases) {
        opl_reset();
        opl.reg08 = c.reg08;
        opl.channels[0].fnum = c.fnum;
        opl.channels[0].block = c.block;
        OplOperator& o = opl.operators[3];
        o.dr = c.dr;
        o.ksr = c.ksr;
        o.sl = 1;
        o.state = OPL_DECAY;
        o.level = 0;
        opl_update_derived();
        EXPECT_EQ(samples_until_state(3, OPL_SUSTAIN), c.samples) << int(c.dr) << " " << c.fnum;
        EXPECT_EQ(o.level, 16);
    }
}

TEST_F(Opl, SustainAndRelease)
{
    struct Case {
        uint8_t sl, egt, rr, state;
        int samples;
        int32_t level;
    };
    const Case cases[] = {
        {15, 0, 0, OPL_DECAY, 4 * 124, 496}, // SL 15 is 496, reached at DR 15 in 124 samples
        {2, 1, 15, OPL_SUSTAIN, 1000, 32},   // EGT: sustain holds
        {2, 0, 15, OPL_SUSTAIN, 10, 72},     // no EGT: sustain falls at RR
        {2, 0, 15, OPL_SUSTAIN, 1000, 511},  // at most 511
        {0, 0, 12, OPL_RELEASE, 64, 32},     // RR 12: one step every 2 samples
        {0, 0, 0, OPL_RELEASE, 1000, 0},     // RR 0 never moves
    };
    for (const Case& c : cases) {
        opl_reset();
        OplOperator& o = opl.operators[3];
        o.sl = c.sl;
        o.egt = c.egt;
        o.rr = c.rr;
        o.dr = 15;
        o.state = c.state;
        o.level = c.state == OPL_DECAY ? 0 : c.sl * 16;
        opl_update_derived();
        for (int i = 0; i < c.samples; ++i) {
            opl_chip_sample();
        }
        EXPECT_EQ(o.level, c.level) << int(c.sl) << " " << int(c.rr);
    }
}

// --- Keys and rhythm -----------------------------------------------------------

TEST_F(Opl, DrumAndChannelKeysShareTheOperator)
{
    Bus bus;
    bus.write(0x70, 0xF0); // operators 12 and 15: AR 15
    bus.write(0x73, 0xF0);
    bus.write(0xA6, 0x40);
    bus.write(0xBD, 0x30); // rhythm, bass drum
    for (int i = 0; i < 10; ++i) {
        opl_chip_sample();
    }
    OplOperator& carrier = opl.operators[15];
    EXPECT_EQ(carrier.key, OPL_KEY_DRUM);
    EXPECT_EQ(carrier.state, OPL_SUSTAIN);
    uint32_t acc = carrier.phase_acc;
    EXPECT_NE(acc, 0u);

    bus.time = opl.chip_time;
    bus.write(0xB6, 0x20); // channel key on: no restart
    opl_chip_sample();
    EXPECT_EQ(carrier.key, OPL_KEY_DRUM | OPL_KEY_CHANNEL);
    EXPECT_EQ(carrier.state, OPL_SUSTAIN);
    EXPECT_GT(carrier.phase_acc, acc);

    bus.time = opl.chip_time;
    bus.write(0xB6, 0x00); // channel key off: the drum key holds
    opl_chip_sample();
    EXPECT_EQ(carrier.state, OPL_SUSTAIN);
    EXPECT_EQ(opl.operators[12].state, OPL_SUSTAIN);

    bus.time = opl.chip_time;
    bus.write(0xBD, 0x10); // rhythm off releases every drum key
    opl_chip_sample();
    EXPECT_EQ(carrier.key, 0);
    EXPECT_EQ(carrier.state, OPL_RELEASE);
    EXPECT_EQ(opl.operators[12].state, OPL_RELEASE);
}

TEST_F(Opl, DrumKeysByBit)
{
    struct Case {
        uint8_t bd;
        int keyed[6]; // operators 12..17
    };
    const Case cases[] = {
        {0x30, {1, 0, 0, 1, 0, 0}}, {0x28, {0, 0, 0, 0, 1, 0}}, {0x24, {0, 0, 1, 0, 0, 0}},
        {0x22, {0, 0, 0, 0, 0, 1}}, {0x21, {0, 1, 0, 0, 0, 0}}, {0x1F, {0, 0, 0, 0, 0, 0}},
        {0x3F, {1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        opl_reset();
        Bus bus;
        bus.write(0xBD, c.bd);
        opl_chip_sample();
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(opl.operators[12 + i].key, c.keyed[i] ? OPL_KEY_DRUM : 0) << int(c.bd) << " " << i;
            EXPECT_EQ(opl.operators[12 + i].state, c.keyed[i] ? OPL_ATTACK : OPL_RELEASE);
        }
    }
}

TEST_F(Opl, RhythmPhases)
{
    // Channels 7 and 8 at F-number 0 keep the phases set here; the noise bit
    // is 1 after a reset.
    struct Case {
        uint16_t hh, tc, hh_out, tc_out, sd_out;
    };
    const Case cases[] = {
        {0x000, 0x000, 0x0D0, 0x080, 0x100}, {0x100, 0x000, 0x0D0, 0x080, 0x200},
        {0x080, 0x000, 0x234, 0x280, 0x100}, {0x000, 0x020, 0x234, 0x280, 0x100},
        {0x008, 0x028, 0x0D0, 0x080, 0x100}, {0x004, 0x000, 0x234, 0x280, 0x100},
    };
    for (const Case& c : cases) {
        opl_reset();
        Bus bus;
        bus.write(0xBD, 0x20);
        opl.operators[13].phase_acc = uint32_t(c.hh) << 9;
        opl.operators[17].phase_acc = uint32_t(c.tc) << 9;
        opl_chip_sample();
        EXPECT_EQ(opl.operators[13].phase, c.hh_out) << c.hh << " " << c.tc;
        EXPECT_EQ(opl.operators[17].phase, c.tc_out) << c.hh << " " << c.tc;
        EXPECT_EQ(opl.operators[16].phase, c.sd_out) << c.hh << " " << c.tc;
    }
}

// A carrier at phase 0 (F-number 0) gives 12, a modulator at level 511
// gives 0: small constant chip outputs that show how channels combine.
TEST_F(Opl, ChannelCombinations)
{
    struct Case {
        uint8_t bd, connection;
        bool key_modulator;
        int channel;
        int32_t chip_output;
    };
    const Case cases[] = {
        {0x00, 0, false, 0, 12 * 25 / 16}, // FM, modulator silent
        {0x00, 1, true, 0, 24 * 25 / 16},  // additive: carrier + modulator
        {0x00, 1, true, 8, 24 * 25 / 16},  // channel 8 is a normal channel outside rhythm mode
        {0x20, 0, false, 6, 24 * 25 / 16}, // bass drum: twice the carrier
        {0x20, 1, true, 6, 24 * 25 / 16},  // ... whatever the connection
        // Tom (at phase 0) and cymbal (its phase set to 80h): twice both, unmodulated.
        {0x20, 0, true, 8, 2 * (12 + 2896) * 25 / 16},
    };
    static const uint8_t slot[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
    for (const Case& c : cases) {
        opl_reset();
        Bus bus;
        uint8_t m = slot[c.channel];
        bus.write(0x60 + m, c.key_modulator ? 0xF0 : 0x00);
        bus.write(0x63 + m, 0xF0);
        bus.write(0x23 + m, 0x20);
        bus.write(0x20 + m, 0x20);
        bus.write(0xC0 + c.channel, c.connection);
        bus.write(0xBD, c.bd);
        bus.write(0xB0 + c.channel, 0x20);
        opl_chip_sample();
        EXPECT_EQ(opl.last_output, c.chip_output) << int(c.bd) << " " << c.channel;
    }
}

// Feedback modulates the modulator by its last two outputs, shifted by
// 9 - feedback: at phase 0 with feedback 7, 12 -> (0 + 12) >> 2 = 3 gives 87,
// (12 + 87) >> 2 = 24 gives 612, (87 + 612) >> 2 = 174 gives 3588.
TEST_F(Opl, FeedbackUsesTheModulatorsLastTwoOutputs)
{
    struct Case {
        uint8_t feedback;
        int32_t outputs[4];
    };
    const Case cases[] = {{7, {12, 87, 612, 3588}}, {4, {12, 12, 12, 12}}, {0, {12, 12, 12, 12}}};
    for (const Case& c : cases) {
        opl_reset();
        Bus bus;
        bus.write(0x60, 0xF0);
        bus.write(0xC0, uint8_t(c.feedback << 1 | 1)); // additive: the modulator is heard
        bus.write(0xB0, 0x20);
        for (int i = 0; i < 4; ++i) {
            opl_chip_sample();
            EXPECT_EQ(opl.operators[0].output, c.outputs[i]) << int(c.feedback) << " " << i;
        }
        EXPECT_EQ(opl.last_output, c.outputs[3] * 25 / 16); // the carrier never rose (AR 0)
    }
}

// --- Rendering -----------------------------------------------------------------

TEST_F(Opl, KeyOnInsideAFrameRampsBetweenChipSamples)
{
    // A constant chip output of 18 from the chip sample at 2400 on; output
    // sample at position p interpolates from the chip sample before.
    Bus bus;
    bus.write(0x63, 0xF0);
    bus.time = 2390;
    bus.write(0xB0, 0x20);
    std::vector<int16_t> s = render_frames(1);
    ASSERT_EQ(s.size(), 629u);
    const double step = double(PIT_HZ) / int{OUTPUT_RATE};
    double p = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        int expected = p < 2400 ? 0 : p >= 2424 ? 18 : int(18 * (1.0 - (2424 - p) / 24));
        EXPECT_EQ(s[i], expected) << i;
        p += step;
    }
}

TEST_F(Opl, FramesGiveTheirSamplesAndNoMore)
{
    int16_t block[700] = {};
    uint64_t total = 0;
    for (uint64_t f = 1; f <= 140; ++f) {
        int n = opl_render_samples(f * FRAME_TICKS, RATE, block, 700);
        EXPECT_TRUE(n == 629 || n == 630) << f;
        total += uint64_t(n);
    }
    // Two seconds of frames: every sample up to the last frame's end.
    EXPECT_NEAR(double(total), 140.0 * FRAME_TICKS * int{OUTPUT_RATE} / PIT_HZ, 1.0);

    // A block shorter than the frame stops at its end; the rest follows.
    int n = opl_render_samples(141 * FRAME_TICKS, RATE, block, 100);
    EXPECT_EQ(n, 100);
    n = opl_render_samples(142 * FRAME_TICKS, RATE, block, 700);
    EXPECT_EQ(n, 700);
}

TEST_F(Opl, ZeroCountAndCatchUpAfterSilence)
{
    const uint64_t now = 10ull * OPL_TICK_RATE;
    int16_t block[4] = {1, 2, 3, 4};
    EXPECT_EQ(opl_render_samples(now, RATE, block, 0), 0);
    EXPECT_EQ(opl.render_pos, double(now - OPL_MAX_CATCH_UP));
    EXPECT_EQ(opl.chip_time, (now - OPL_MAX_CATCH_UP) / 24 * 24);
    EXPECT_EQ(opl.envelope_counter, 0u); // nothing computed for the skipped time
    EXPECT_EQ(block[0], 1);

    // The next render covers the last half second only.
    std::vector<int16_t> buf(30000, 0);
    int n = opl_render_samples(now, RATE, buf.data(), int(buf.size()));
    EXPECT_NEAR(n, 22050, 1);
    EXPECT_NEAR(double(opl.envelope_counter), double(OPL_MAX_CATCH_UP) / 24, 2);
}

TEST_F(Opl, RenderAddsAndSaturates)
{
    Bus bus;
    sine_voice(bus, 0, 580, 4, 1);
    std::vector<int16_t> block(629, 0);
    for (size_t i = 0; i < block.size(); ++i) {
        block[i] = int16_t(i % 2 ? 30000 : -30000);
    }
    std::vector<int16_t> alone(629, 0);
    opl_render_samples(FRAME_TICKS, RATE, block.data(), 629);
    opl_reset();
    Bus again;
    sine_voice(again, 0, 580, 4, 1);
    opl_render_samples(FRAME_TICKS, RATE, alone.data(), 629);
    bool saturated = false;
    for (size_t i = 0; i < block.size(); ++i) {
        int base = i % 2 ? 30000 : -30000;
        int sum = std::clamp(base + alone[i], -32768, 32767);
        EXPECT_EQ(block[i], sum) << i;
        saturated = saturated || sum == 32767 || sum == -32768;
    }
    EXPECT_TRUE(saturated);
}

TEST_F(Opl, RenderedPitchFollowsFnumBlockAndMultiple)
{
    // f = 1193182 / 24 x step / 2^19, step = (((fnum << block) >> 1) x mult2) >> 1.
    struct Case {
        uint16_t fnum;
        uint8_t block, mult;
        double hz;
    };
    const Case cases[] = {
        {580, 4, 1, 440.0},  // 4640
        {580, 1, 8, 440.0},  // 580 x 16 / 2
        {345, 5, 1, 523.4},  // 5520
        {512, 2, 3, 291.3},  // 3072
        {458, 6, 2, 2779.6}, // 29312
        {580, 5, 0, 440.0},  // the half multiple
        {100, 3, 1, 37.9},   // 400
    };
    for (const Case& c : cases) {
        opl_reset();
        frame_ = 0;
        Bus bus;
        sine_voice(bus, 0, c.fnum, c.block, c.mult);
        std::vector<int16_t> s = render_frames(75);
        ASSERT_GE(s.size(), OUTPUT_RATE + 1000);
        int crossings = positive_crossings(s, 1000, 1000 + int{OUTPUT_RATE});
        EXPECT_NEAR(crossings, c.hz, 1.5) << c.fnum << " " << int(c.block) << " " << int(c.mult);
    }
}

// Over two seconds of whole frames the chip keeps its own clock: a chip
// sample skipped at a frame start would make every note flat.
TEST_F(Opl, HeldNoteKeepsThePitchOfItsPhaseStep)
{
    struct Case {
        uint16_t fnum;
        uint8_t block, mult;
    };
    for (const Case& c : {Case{580, 4, 1}, Case{345, 5, 2}, Case{458, 3, 1}}) {
        opl_reset();
        frame_ = 0;
        Bus bus;
        sine_voice(bus, 0, c.fnum, c.block, c.mult);
        std::vector<int16_t> s = render_frames(160);
        const uint32_t step = (((uint32_t(c.fnum) << c.block) >> 1) * opl_mult_table[c.mult]) >> 1;
        const double expected = double(OPL_TICK_RATE) / OPL_TICKS_PER_CHIP_SAMPLE * step / 524288.0;
        // Rising zero crossings, placed between their samples.
        double first = -1, last = -1;
        int periods = -1;
        for (size_t i = 1001; i < 1000 + 2 * 44100; ++i) {
            if (s[i - 1] < 0 && s[i] >= 0) {
                double t = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
                first = first < 0 ? t : first;
                last = t;
                ++periods;
            }
        }
        ASSERT_GT(periods, 100);
        const double measured = periods * double(RATE) / (last - first);
        EXPECT_NEAR(measured / expected, 1.0, 0.00002) << c.fnum << " " << measured << " " << expected;
    }
}

// The benchmark's twenty seconds of nine-voice music, sample for sample:
// a faster chip must give the same output.
// A render's samples: their count, the loudest and an FNV-1a hash of
// their bytes.
struct RenderDigest {
    uint64_t hash = 0xCBF29CE484222325ull;
    uint64_t samples = 0;
    int loudest = 0;

    void add(const int16_t* block, int n)
    {
        for (int i = 0; i < n; ++i) {
            loudest = std::max(loudest, std::abs(int(block[i])));
            for (uint8_t byte : {uint8_t(uint16_t(block[i]) & 0xFF), uint8_t(uint16_t(block[i]) >> 8)}) {
                hash = (hash ^ byte) * 0x100000001B3ull;
            }
        }
        samples += uint64_t(n);
    }
};

TEST_F(Opl, BenchmarkMusicRendersTheSameSamples)
{
    opl2_music::Player player;
    player.start();
    int16_t block[opl2_music::BLOCK_MAX];
    RenderDigest digest;
    for (uint64_t f = 0; f < opl2_music::Player::frames(); ++f) {
        digest.add(block, player.frame(f, block));
    }
    EXPECT_EQ(digest.samples, 882148u);
    EXPECT_GT(digest.loudest, 4000);
    EXPECT_LT(digest.loudest, 32767);
    EXPECT_EQ(digest.hash, 0x8A7E730F9D6D7DCBull) << std::hex << digest.hash;
}

// Rhythm mode over the same voices: the five drums keyed in turn by BDh
// while the chords also key channels 6 to 8, sample for sample. The drum
// phases come from the hi-hat's, the cymbal's and the noise's.
TEST_F(Opl, DrumMusicRendersTheSameSamples)
{
    opl2_music::Player player;
    player.start();
    const uint8_t drums[] = {0x10, 0x01, 0x08, 0x03, 0x04, 0x00, 0x1F, 0x02};
    int16_t block[opl2_music::BLOCK_MAX];
    RenderDigest digest;
    for (uint64_t f = 0; f < 280; ++f) {
        if (f % 3 == 0) {
            player.bus_time = std::max(player.bus_time, f * opl2_music::FRAME_TICKS + 9000);
            player.write(0xBD, uint8_t(0xE0 | drums[(f / 3) % 8]));
        }
        digest.add(block, player.frame(f, block));
    }
    // 280 frames of 17024 ticks at 44100 Hz.
    EXPECT_EQ(digest.samples, 280ull * 17024 * 44100 / PIT_HZ);
    EXPECT_GT(digest.loudest, 2000);
    EXPECT_LT(digest.loudest, 32767);
    EXPECT_EQ(digest.hash, 0x8F0AA04DC7F8F09Bull) << std::hex << digest.hash;
}

TEST_F(Opl, RenderedLevelFollowsTotalLevel)
{
    // Peak = 4084 x 25 / 16 = 6381 at TL 0, halved every 8 steps of TL.
    struct Case {
        uint8_t tl;
        int peak;
    };
    const Case cases[] = {{0, 6381}, {8, 3190}, {16, 1595}, {32, 398}};
    for (const Case& c : cases) {
        opl_reset();
        frame_ = 0;
        Bus bus;
        sine_voice(bus, 0, 580, 4, 1, c.tl);
        std::vector<int16_t> s = render_frames(10);
        EXPECT_NEAR(peak(s, 100, s.size()), c.peak, c.peak * 0.01 + 2) << int(c.tl);
    }
    // Nine voices add.
    opl_reset();
    frame_ = 0;
    Bus bus;
    for (int ch = 0; ch < 9; ++ch) {
        sine_voice(bus, ch, 580, 4, 1, 16);
    }
    std::vector<int16_t> s = render_frames(10);
    EXPECT_NEAR(peak(s, 100, s.size()), 9 * 1595, 9 * 1595 * 0.01);
}

TEST_F(Opl, RenderedReleaseFollowsTheRate)
{
    // RR 8 at block 1 (no key scale): rate 32, one step every 32 chip
    // samples; the level halves every 32 steps = 1024 chip samples = 24576
    // ticks (908 output samples), a quarter after 1817.
    Bus bus;
    sine_voice(bus, 0, 580, 1, 8, 0, 0x08);
    const uint64_t key_off = 20 * FRAME_TICKS;
    bus.time = key_off;
    bus.write(0xB0, 0x06); // block 1, F-number high bits, key off
    std::vector<int16_t> s = render_frames(50);
    size_t off = size_t(key_off * int{OUTPUT_RATE} / PIT_HZ);
    int sustain = peak(s, off - 2000, off);
    EXPECT_NEAR(sustain, 6381, 70);

    // The first 101-sample window (about a period) whose peak is below the
    // level expected.
    auto fall_time = [&](double fraction) {
        for (size_t i = off; i + 101 < s.size(); i += 10) {
            if (peak(s, i, i + 101) < sustain * fraction) {
                return int(i - off);
            }
        }
        return -1;
    };
    EXPECT_NEAR(fall_time(0.5), 908, 60);
    EXPECT_NEAR(fall_time(0.25), 1817, 60);
    // Silent from level 511 on: 0, or -1 on the negative half.
    EXPECT_LE(peak(s, off + size_t(16352ull * 24 * int{OUTPUT_RATE} / PIT_HZ) + 200, s.size()), 1);
}

} // namespace
