// The OPL2 chip of the AdLib card. Port writes are timed: the timers answer
// at once, but register writes wait in a queue until the renderer reaches
// their emulated time, so music keeps its timing inside a frame. The chip
// model works in integers on the log-sine and exponent tables; only the
// resampling to the output rate uses floating point. What changes only on
// writes is computed when a write is applied, so that a chip sample is a
// few additions and table lookups per operator; the samples between two
// writes run together, on copies of what changes from sample to sample.
#include "sound/opl2.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

OplDevice opl;

namespace {

// Low five bits of an operator register to the operator, -1 for none.
constexpr int8_t SLOT_OPERATOR[32] = {0,  1,  2,  3,  4,  5,  -1, -1, 6,  7,  8,  9,  10, 11, -1, -1,
                                      12, 13, 14, 15, 16, 17, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

constexpr int OP_BASS_MODULATOR = 12;
constexpr int OP_HIHAT = 13;
constexpr int OP_TOM = 14;
constexpr int OP_BASS_CARRIER = 15;
constexpr int OP_SNARE = 16;
constexpr int OP_CYMBAL = 17;

constexpr uint8_t BD_DEEP_TREMOLO = 0x80;
constexpr uint8_t BD_DEEP_VIBRATO = 0x40;
constexpr uint8_t BD_RHYTHM = 0x20;

// How an effective rate turns the envelope counter into an increment: no
// step while the counter has one of the mask bits set, else the row's
// column (counter >> shift) & 7. OPL_RATE_NONE has a row of zeros.
struct RateStep {
    uint32_t mask;
    uint8_t shift;
    uint8_t row;
};
constexpr uint8_t ZERO_ROW = 13;

constexpr RateStep rate_step(int rate)
{
    if (rate >= OPL_RATE_NONE) {
        return {0, 0, ZERO_ROW};
    }
    if (rate <= 51) {
        uint8_t s = uint8_t(12 - rate / 4);
        return {(1u << s) - 1, s, uint8_t(rate & 3)};
    }
    if (rate <= 59) {
        return {0, 0, uint8_t((rate <= 55 ? 4 : 8) + (rate & 3))};
    }
    return {0, 0, 12};
}

constexpr std::array<RateStep, OPL_RATE_NONE + 1> make_rate_steps()
{
    std::array<RateStep, OPL_RATE_NONE + 1> steps{};
    for (int r = 0; r <= OPL_RATE_NONE; ++r) {
        steps[size_t(r)] = rate_step(r);
    }
    return steps;
}
constexpr std::array<RateStep, OPL_RATE_NONE + 1> RATE_STEPS = make_rate_steps();
constexpr uint8_t NO_INCREMENTS[8] = {};

// The timers' clock follows the port times but never goes back: when a
// frame's time steps back behind an earlier access, the difference becomes
// a lasting skew, so the timers keep counting the ticks that pass.
uint64_t timer_clock(uint64_t time)
{
    uint64_t t = time + opl.timer_skew;
    if (t < opl.timer_time) {
        opl.timer_skew += opl.timer_time - t;
        t = opl.timer_time;
    }
    opl.timer_time = t;
    return t;
}

void timer_update(uint64_t t)
{
    if ((opl.timer_control & 0x01) && !(opl.timer_control & 0x40) &&
        t >= opl.timer1_start + uint64_t(256 - opl.timer1_count) * OPL_TIMER1_TICKS) {
        opl.status |= OPL_STATUS_TIMER1 | OPL_STATUS_IRQ;
    }
    if ((opl.timer_control & 0x02) && !(opl.timer_control & 0x20) &&
        t >= opl.timer2_start + uint64_t(256 - opl.timer2_count) * OPL_TIMER2_TICKS) {
        opl.status |= OPL_STATUS_TIMER2 | OPL_STATUS_IRQ;
    }
}

void timer_write_control(uint8_t value, uint64_t t)
{
    timer_update(t);
    if (value & 0x80) {
        opl.status = 0;
        return;
    }
    // A timer already running is not restarted.
    if (!(opl.timer_control & 0x01) && (value & 0x01)) {
        opl.timer1_start = t;
    }
    if (!(opl.timer_control & 0x02) && (value & 0x02)) {
        opl.timer2_start = t;
    }
    opl.timer_control = value;
    if (value & 0x40) {
        opl.status &= uint8_t(~OPL_STATUS_TIMER1);
    }
    if (value & 0x20) {
        opl.status &= uint8_t(~OPL_STATUS_TIMER2);
    }
    if (!(opl.status & (OPL_STATUS_TIMER1 | OPL_STATUS_TIMER2))) {
        opl.status = 0;
    }
}

// The effective rate of an envelope register, OPL_RATE_NONE when it is 0.
uint8_t envelope_rate(const OplOperator& o, const OplChannel& ch, uint8_t r)
{
    if (r == 0) {
        return OPL_RATE_NONE;
    }
    int note_bit = (opl.reg08 & 0x40) ? (ch.fnum >> 8) & 1 : (ch.fnum >> 9) & 1;
    int key_scale = ch.block * 2 + note_bit;
    if (!o.ksr) {
        key_scale >>= 2;
    }
    int rate = r * 4 + key_scale;
    return uint8_t(rate > 63 ? 63 : rate);
}

// Points the operator's increment step at the rate of its state; a held
// sustain steps with no rate.
void set_envelope_step(OplOperator& o)
{
    uint8_t rate = OPL_RATE_NONE;
    switch (o.state) {
    case OPL_ATTACK:
        rate = o.rate_ar;
        break;
    case OPL_DECAY:
        rate = o.rate_dr;
        break;
    case OPL_SUSTAIN:
        rate = o.egt ? OPL_RATE_NONE : o.rate_rr;
        break;
    default:
        rate = o.rate_rr;
        break;
    }
    const RateStep& step = RATE_STEPS[rate];
    o.env_limit = o.state == OPL_DECAY ? o.sustain : OPL_LEVEL_SILENT + 1;
    // Without a check pending a step has nothing to do while the counter
    // has a mask bit set, or ever on a row of zeros (the counter is 0 once
    // in 2^32 samples; that step finds nothing either).
    o.env_idle = step.row == ZERO_ROW ? ~0u : step.mask;
    // The next step checks the level even without an increment.
    o.env_skip = 0;
    o.env_mask = step.mask;
    o.env_shift = step.shift;
    o.env_row = step.row == ZERO_ROW ? NO_INCREMENTS : opl_envelope_increments[step.row];
}

inline void set_state(OplOperator& o, uint8_t state)
{
    o.state = state;
    set_envelope_step(o);
}

// The attack, and the decay or release reaching its limit.
void envelope_attack(OplOperator& o, int32_t i)
{
    // Rates of 60 and more attack at once.
    if (o.rate_ar >= 60 && o.rate_ar != OPL_RATE_NONE) {
        o.level = 0;
    } else if (i != 0) {
        o.level += (~o.level * i) >> 3;
    }
    if (o.level <= 0) {
        o.level = 0;
        set_state(o, OPL_DECAY);
    }
}

void envelope_limit(OplOperator& o)
{
    if (o.state == OPL_DECAY) {
        o.level = o.sustain;
        set_state(o, OPL_SUSTAIN);
    } else {
        o.level = OPL_LEVEL_SILENT;
    }
}

inline void envelope_step(OplOperator& o, uint32_t k)
{
    // Most samples bring no increment, and then nothing can change.
    if (k & o.env_skip) {
        return;
    }
    int32_t i = (k & o.env_mask) ? 0 : o.env_row[(k >> o.env_shift) & 7];
    if (i == 0 && o.env_skip != 0) {
        return;
    }
    o.env_skip = o.env_idle;
    if (o.state == OPL_ATTACK) {
        envelope_attack(o, i);
        return;
    }
    // Decay, sustain and release add their increment (a held sustain has
    // none) up to their limit.
    o.level += i;
    if (o.level >= o.env_limit) {
        envelope_limit(o);
    }
}

uint32_t phase_increment(const OplOperator& o, const OplChannel& ch)
{
    uint32_t f = ch.fnum;
    if (o.vib) {
        uint32_t pos = opl.vibrato_pos;
        uint32_t d = 0;
        if ((pos & 3) == 2) {
            d = (f >> 7) & 7;
        } else if (pos & 1) {
            d = (f >> 8) & 3;
        }
        if (!(opl.reg_bd & BD_DEEP_VIBRATO)) {
            d >>= 1;
        }
        f = pos >= 4 ? f - d : f + d;
    }
    return (((f << ch.block) >> 1) * opl_mult_table[o.mult]) >> 1;
}

void update_operator(int op)
{
    OplOperator& o = opl.operators[op];
    const OplChannel& ch = opl.channels[o.channel];
    int32_t ksl = opl_ksl_table[ch.fnum >> 6] * 4 - (8 - ch.block) * 32;
    if (ksl < 0) {
        ksl = 0;
    }
    o.base_atten = o.tl * 4 + (ksl >> opl_ksl_shift[o.ksl]);
    o.sustain = o.sl == 15 ? 496 : o.sl * 16;
    o.rate_ar = envelope_rate(o, ch, o.ar);
    o.rate_dr = envelope_rate(o, ch, o.dr);
    o.rate_rr = envelope_rate(o, ch, o.rr);
    o.wave = (opl.reg01 & 0x20) ? o.waveform : 0;
    o.wave_table = opl_wave_tables.entries[o.wave];
    o.am_mask = o.am ? -1 : 0;
    o.atten = o.base_atten + (opl.tremolo & o.am_mask);
    o.phase_inc = phase_increment(o, ch);
    set_envelope_step(o);
}

void update_channel(int c)
{
    update_operator(opl_channel_operator[c]);
    update_operator(opl_channel_operator[c] + 3);
}

void update_channel_sum(int c)
{
    OplChannel& ch = opl.channels[c];
    bool rhythm = (opl.reg_bd & BD_RHYTHM) != 0;
    bool drums = rhythm && c >= 7;
    ch.feedback_shift = uint8_t(9 - ch.feedback);
    ch.feedback_mask = (ch.feedback != 0 && !drums) ? -1 : 0;
    ch.carrier_mod_mask = (ch.connection || drums) ? 0 : -1;
    if (drums) {
        ch.modulator_weight = 2;
        ch.carrier_weight = 2;
    } else if (rhythm && c == 6) {
        // The bass drum gives twice its carrier whatever its connection.
        ch.modulator_weight = 0;
        ch.carrier_weight = 2;
    } else {
        ch.modulator_weight = ch.connection;
        ch.carrier_weight = 1;
    }
}

void update_tremolo()
{
    int32_t p = opl.tremolo_pos;
    int32_t depth = p <= 104 ? p : 210 - p;
    opl.tremolo = depth >> ((opl.reg_bd & BD_DEEP_TREMOLO) ? 2 : 4);
    for (OplOperator& o : opl.operators) {
        o.atten = o.base_atten + (opl.tremolo & o.am_mask);
    }
}

void update_vibrato()
{
    for (OplOperator& o : opl.operators) {
        if (o.vib) {
            o.phase_inc = phase_increment(o, opl.channels[o.channel]);
        }
    }
}

// A note starts only when the first key bit comes on; a second key (the
// channel's and a drum's) neither restarts nor, going off alone, ends it.
void set_key(int op, uint8_t bit, bool on)
{
    OplOperator& o = opl.operators[op];
    uint8_t key = on ? uint8_t(o.key | bit) : uint8_t(o.key & ~bit);
    if (o.key == 0 && key != 0) {
        set_state(o, OPL_ATTACK);
        o.phase_acc = 0;
    } else if (o.key != 0 && key == 0) {
        set_state(o, OPL_RELEASE);
    }
    o.key = key;
}

void apply_operator_write(uint8_t reg, uint8_t value)
{
    int op = SLOT_OPERATOR[reg & 0x1F];
    if (op < 0) {
        return;
    }
    OplOperator& o = opl.operators[op];
    switch (reg & 0xE0) {
    case 0x20:
        o.am = (value >> 7) & 1;
        o.vib = (value >> 6) & 1;
        o.egt = (value >> 5) & 1;
        o.ksr = (value >> 4) & 1;
        o.mult = value & 0x0F;
        break;
    case 0x40:
        o.ksl = value >> 6;
        o.tl = value & 0x3F;
        break;
    case 0x60:
        o.ar = value >> 4;
        o.dr = value & 0x0F;
        break;
    case 0x80:
        o.sl = value >> 4;
        o.rr = value & 0x0F;
        break;
    case 0xE0:
        o.waveform = value & 3;
        break;
    default:
        break;
    }
    update_operator(op);
}

void apply_write(uint8_t reg, uint8_t value)
{
    if (reg == 0x01) {
        opl.reg01 = value;
        opl_update_derived();
    } else if (reg == 0x08) {
        opl.reg08 = value;
        opl_update_derived();
    } else if (reg == 0xBD) {
        opl.reg_bd = value;
        opl_update_derived();
        bool rhythm = (value & BD_RHYTHM) != 0;
        set_key(OP_BASS_MODULATOR, OPL_KEY_DRUM, rhythm && (value & 0x10));
        set_key(OP_BASS_CARRIER, OPL_KEY_DRUM, rhythm && (value & 0x10));
        set_key(OP_SNARE, OPL_KEY_DRUM, rhythm && (value & 0x08));
        set_key(OP_TOM, OPL_KEY_DRUM, rhythm && (value & 0x04));
        set_key(OP_CYMBAL, OPL_KEY_DRUM, rhythm && (value & 0x02));
        set_key(OP_HIHAT, OPL_KEY_DRUM, rhythm && (value & 0x01));
    } else if ((reg >= 0x20 && reg <= 0x95) || (reg >= 0xE0 && reg <= 0xF5)) {
        apply_operator_write(reg, value);
    } else if (reg >= 0xA0 && reg <= 0xA8) {
        OplChannel& ch = opl.channels[reg - 0xA0];
        ch.fnum = uint16_t((ch.fnum & 0x300) | value);
        update_channel(reg - 0xA0);
    } else if (reg >= 0xB0 && reg <= 0xB8) {
        int c = reg - 0xB0;
        OplChannel& ch = opl.channels[c];
        ch.fnum = uint16_t((ch.fnum & 0xFF) | ((value & 3) << 8));
        ch.block = (value >> 2) & 7;
        update_channel(c);
        bool on = (value & 0x20) != 0;
        set_key(opl_channel_operator[c], OPL_KEY_CHANNEL, on);
        set_key(opl_channel_operator[c] + 3, OPL_KEY_CHANNEL, on);
    } else if (reg >= 0xC0 && reg <= 0xC8) {
        OplChannel& ch = opl.channels[reg - 0xC0];
        ch.connection = value & 1;
        ch.feedback = (value >> 1) & 7;
        update_channel_sum(reg - 0xC0);
    }
}

// The longest run of chip samples on unchanging registers: the tremolo
// moves every 64 samples, and every operator's attenuation with it.
constexpr int RUN_MAX = 64;

// Past 511 the output is already 0 (or -1 inverted), so the attenuation
// needs no limit of its own.
inline const int16_t* out_row(const OplOperator& o)
{
    return opl_exp_out.out + uint32_t(o.level + o.atten) * 8;
}

// An operator's output at a 10-bit phase, modulated.
inline int32_t operator_value(const int16_t* row, const uint16_t* wave_table, uint32_t phase,
                              int32_t modulation)
{
    return row[wave_table[(phase + uint32_t(modulation)) & 0x3FF]];
}

// What of an operator changes from one chip sample to the next, for a run
// of samples. The output row is the output table from the operator's
// attenuation on; the level itself stays in the record, where the rare
// envelope steps that change it work.
struct OperatorRun {
    uint32_t phase_acc;
    uint32_t phase_inc;
    uint32_t env_skip;
    int32_t output;
    int32_t prev_output;
    const int16_t* out_row;
    const uint16_t* wave_table;
    OplOperator* o;
};

// A channel's two operators and how it sums, side by side.
struct ChannelRun {
    OperatorRun op[2];
    uint32_t feedback_shift;
    int32_t feedback_mask;
    int32_t carrier_mod_mask;
    int32_t modulator_weight;
    int32_t carrier_weight;
};

void run_load(ChannelRun* run)
{
    for (int c = 0; c < OPL_CHANNELS; ++c) {
        ChannelRun& r = run[c];
        const OplChannel& ch = opl.channels[c];
        for (int m = 0; m < 2; ++m) {
            OplOperator& o = opl.operators[opl_channel_operator[c] + 3 * m];
            r.op[m] = {o.phase_acc,   o.phase_inc, o.env_skip,   o.output,
                       o.prev_output, out_row(o),  o.wave_table, &o};
        }
        r.feedback_shift = ch.feedback_shift;
        r.feedback_mask = ch.feedback_mask;
        r.carrier_mod_mask = ch.carrier_mod_mask;
        r.modulator_weight = ch.modulator_weight;
        r.carrier_weight = ch.carrier_weight;
    }
}

void run_store(const ChannelRun* run)
{
    for (int c = 0; c < OPL_CHANNELS; ++c) {
        for (const OperatorRun& r : run[c].op) {
            r.o->phase_acc = r.phase_acc;
            r.o->phase = uint16_t((r.phase_acc >> 9) & 0x3FF);
            r.o->output = r.output;
            r.o->prev_output = r.prev_output;
        }
    }
}

void envelope_run_step(OperatorRun& r, uint32_t k)
{
    envelope_step(*r.o, k);
    r.env_skip = r.o->env_skip;
    r.out_row = out_row(*r.o);
}

inline void operator_step(OperatorRun& r, uint32_t k)
{
    if ((k & r.env_skip) == 0) {
        envelope_run_step(r, k);
    }
    r.phase_acc += r.phase_inc;
}

inline uint32_t own_phase(const OperatorRun& r)
{
    return r.phase_acc >> 9;
}

inline int32_t operator_output(OperatorRun& r, uint32_t phase, int32_t modulation)
{
    r.prev_output = r.output;
    r.output = operator_value(r.out_row, r.wave_table, phase, modulation);
    return r.output;
}

inline int32_t channel_output(ChannelRun& r, uint32_t modulator_phase, uint32_t carrier_phase)
{
    OperatorRun& mo = r.op[0];
    int32_t feedback = ((mo.prev_output + mo.output) >> r.feedback_shift) & r.feedback_mask;
    int32_t modulator = operator_output(mo, modulator_phase, feedback);
    int32_t carrier = operator_output(r.op[1], carrier_phase, modulator & r.carrier_mod_mask);
    return carrier * r.carrier_weight + modulator * r.modulator_weight;
}

// Hi-hat, snare and top cymbal take phases made from the hi-hat's and the
// cymbal's phases and the noise, in place of their own.
struct DrumPhases {
    uint32_t hihat, snare, cymbal;
};

DrumPhases drum_phases(uint32_t hh, uint32_t tc, uint32_t noise)
{
    uint32_t x = (((hh >> 2) ^ (hh >> 7)) | ((hh >> 3) ^ (tc >> 5)) | ((tc >> 3) ^ (tc >> 5))) & 1;
    uint32_t hh8 = (hh >> 8) & 1;
    return {(x << 9) + (x != noise ? 0xD0 : 0x34), (hh8 << 9) + ((hh8 ^ noise) << 8), (x << 9) + 0x80};
}

inline void noise_step()
{
    uint32_t bit = (opl.noise ^ (opl.noise >> 14)) & 1;
    opl.noise = (opl.noise >> 1) | (bit << 22);
}

// n chip samples from envelope counter k. The channels are independent
// chains, but for the drums on channels 7 and 8 in rhythm mode, which take
// the phases made from the hi-hat and the cymbal.
template <bool RHYTHM>
void run_samples(ChannelRun* run, int n, int32_t* out)
{
    constexpr int TONE_CHANNELS = RHYTHM ? 7 : OPL_CHANNELS;
    const uint32_t k0 = opl.envelope_counter;
    DrumPhases drums{};
    for (int i = 0; i < n; ++i) {
        const uint32_t k = k0 + uint32_t(i);
        int32_t sum = 0;
        for (int c = 0; c < TONE_CHANNELS; ++c) {
            ChannelRun& r = run[c];
            operator_step(r.op[0], k);
            operator_step(r.op[1], k);
            sum += channel_output(r, own_phase(r.op[0]), own_phase(r.op[1]));
        }
        if constexpr (RHYTHM) {
            ChannelRun& hh_sd = run[7];
            ChannelRun& tom_tc = run[8];
            for (OperatorRun* r : {&hh_sd.op[0], &hh_sd.op[1], &tom_tc.op[0], &tom_tc.op[1]}) {
                operator_step(*r, k);
            }
            drums =
                drum_phases(own_phase(hh_sd.op[0]) & 0x3FF, own_phase(tom_tc.op[1]) & 0x3FF, opl.noise & 1);
            sum += channel_output(hh_sd, drums.hihat, drums.snare);
            sum += channel_output(tom_tc, own_phase(tom_tc.op[0]), drums.cymbal);
        }
        noise_step();
        out[i] = sum * 25 / 16;
    }
    run_store(run);
    if constexpr (RHYTHM) {
        opl.operators[OP_HIHAT].phase = uint16_t(drums.hihat);
        opl.operators[OP_SNARE].phase = uint16_t(drums.snare);
        opl.operators[OP_CYMBAL].phase = uint16_t(drums.cymbal);
    }
}

void apply_due_writes()
{
    OplWriteQueue& q = opl.queue;
    while (q.tail != q.head && q.entries[q.tail].time <= opl.chip_time) {
        apply_write(q.entries[q.tail].reg, q.entries[q.tail].value);
        q.tail = uint16_t(q.tail + 1);
    }
}

// How many of the next n chip samples run on the registers as they are:
// up to the sample that applies the next queued write, and to the next
// tremolo step.
int run_length(int n)
{
    int len = std::min(n, RUN_MAX - int(opl.lfo_counter % RUN_MAX));
    const OplWriteQueue& q = opl.queue;
    if (q.tail != q.head) {
        uint64_t due = (q.entries[q.tail].time - opl.chip_time + OPL_TICKS_PER_CHIP_SAMPLE - 1) /
                       OPL_TICKS_PER_CHIP_SAMPLE;
        len = int(std::min(uint64_t(len), due));
    }
    return len;
}

// Runs n chip samples (n at most RUN_MAX) on unchanging registers; out[i]
// gets each one's output.
void chip_run(int n, int32_t* out)
{
    ChannelRun run[OPL_CHANNELS];
    run_load(run);
    if (opl.reg_bd & BD_RHYTHM) {
        run_samples<true>(run, n, out);
    } else {
        run_samples<false>(run, n, out);
    }
    opl.envelope_counter += uint32_t(n);
    opl.lfo_counter += uint32_t(n);
    if (opl.lfo_counter % 64 == 0) {
        opl.tremolo_pos = uint8_t((opl.tremolo_pos + 1) % 210);
        update_tremolo();
    }
    if (opl.lfo_counter % 1024 == 0) {
        opl.vibrato_pos = uint8_t((opl.vibrato_pos + 1) % 8);
        update_vibrato();
    }
    opl.prev_output = n > 1 ? out[n - 2] : opl.last_output;
    opl.last_output = out[n - 1];
    opl.chip_time += uint64_t(n) * OPL_TICKS_PER_CHIP_SAMPLE;
}

// Runs n chip samples, each applying the writes due at its time first;
// out[i] gets each one's output.
void chip_samples(int n, int32_t* out)
{
    while (n > 0) {
        apply_due_writes();
        int len = run_length(n);
        chip_run(len, out);
        out += len;
        n -= len;
    }
}

} // namespace

void opl_reset()
{
    std::memset(&opl, 0, sizeof opl);
    for (int c = 0; c < OPL_CHANNELS; ++c) {
        opl.operators[opl_channel_operator[c]].channel = uint8_t(c);
        opl.operators[opl_channel_operator[c] + 3].channel = uint8_t(c);
    }
    for (OplOperator& o : opl.operators) {
        o.level = OPL_LEVEL_SILENT;
        o.state = OPL_RELEASE;
    }
    opl.noise = 1;
    opl_update_derived();
}

int opl_port_write(uint16_t port, uint8_t value, uint64_t time)
{
    if (port != OPL_INDEX_PORT && port != OPL_DATA_PORT) {
        return 0;
    }
    uint64_t t = timer_clock(time);
    if (time < opl.last_port_time) {
        time = opl.last_port_time;
    }
    opl.last_port_time = time;
    if (port == OPL_INDEX_PORT) {
        opl.index = value;
        return 1;
    }
    switch (opl.index) {
    case 0x02:
        opl.timer1_count = value;
        break;
    case 0x03:
        opl.timer2_count = value;
        break;
    case 0x04:
        timer_write_control(value, t);
        break;
    default:
        break;
    }
    OplWriteQueue& q = opl.queue;
    if (uint16_t(q.head + 1) != q.tail) {
        q.entries[q.head] = OplQueuedWrite{time, opl.index, value};
        q.head = uint16_t(q.head + 1);
    }
    return 1;
}

int opl_port_read(uint16_t port, uint64_t time, uint8_t* value)
{
    if (port != OPL_INDEX_PORT && port != OPL_DATA_PORT) {
        return 0;
    }
    timer_update(timer_clock(time));
    if (value != nullptr) {
        *value = opl.status;
    }
    return 1;
}

int32_t opl_operator_output(int op, int32_t modulation)
{
    OplOperator& o = opl.operators[op];
    o.prev_output = o.output;
    o.output = operator_value(out_row(o), o.wave_table, o.phase, modulation);
    return o.output;
}

void opl_update_derived()
{
    for (int op = 0; op < OPL_OPERATORS; ++op) {
        update_operator(op);
    }
    for (int c = 0; c < OPL_CHANNELS; ++c) {
        update_channel_sum(c);
    }
    update_tremolo();
}

void opl_chip_sample()
{
    int32_t out;
    chip_samples(1, &out);
}

int opl_render_samples(uint64_t now, int rate, int16_t* samples, int n)
{
    // Never more than half a second of catching up after a silence.
    if (now > OPL_MAX_CATCH_UP && opl.render_pos < double(now - OPL_MAX_CATCH_UP)) {
        opl.render_pos = double(now - OPL_MAX_CATCH_UP);
    }
    // After a frame the chip time may trail the position by up to one
    // output step; only a chip left further behind jumps, or each frame
    // start would now and then skip a chip sample and the chip run slow.
    double lag = OPL_TICKS_PER_CHIP_SAMPLE;
    if (rate > 0) {
        lag = std::max(lag, double(OPL_TICK_RATE) / rate);
    }
    if (double(opl.chip_time) + lag < opl.render_pos) {
        uint64_t pos = uint64_t(opl.render_pos);
        opl.chip_time = pos - pos % OPL_TICKS_PER_CHIP_SAMPLE;
    }
    if (rate <= 0 || samples == nullptr) {
        return 0;
    }
    const double step = double(OPL_TICK_RATE) / rate;
    const double end = double(now);
    // The samples this call gives, and the chip samples they need: every
    // one up to the last sample's position. Only those run, so the chip
    // never runs ahead of writes still to come.
    int count = 0;
    double last = opl.render_pos;
    for (double pos = opl.render_pos; count < n && pos + step <= end; pos += step) {
        last = pos;
        ++count;
    }
    uint64_t chip_due = 0;
    if (count > 0 && double(opl.chip_time) <= last) {
        chip_due = (uint64_t(last) - opl.chip_time) / OPL_TICKS_PER_CHIP_SAMPLE + 1;
    }
    // The chip's outputs in runs, each read as the position passes its time.
    int32_t chip_out[RUN_MAX];
    int run = 0;
    int taken = 0;
    double h = double(opl.chip_time);
    double f = opl.last_output;
    double g = opl.prev_output;
    double pos = opl.render_pos;
    for (int i = 0; i < count; ++i) {
        while (h <= pos) {
            if (taken == run) {
                run = int(std::min(chip_due, uint64_t(RUN_MAX)));
                chip_due -= uint64_t(run);
                chip_samples(run, chip_out);
                taken = 0;
            }
            g = f;
            f = chip_out[taken++];
            h += OPL_TICKS_PER_CHIP_SAMPLE;
        }
        int32_t out = int32_t(g + (f - g) * (1.0 - (h - pos) / OPL_TICKS_PER_CHIP_SAMPLE));
        int32_t mixed = std::clamp(samples[i] + out, -32768, 32767);
        samples[i] = int16_t(mixed);
        pos += step;
    }
    opl.render_pos = pos;
    return count;
}

void opl_render(uint64_t now, int rate, int16_t* samples, int n)
{
    opl_render_samples(now, rate, samples, n);
}
