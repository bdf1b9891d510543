// The AdLib card's OPL2 FM chip behind ports 388h (index) and 389h (data):
// two one-shot timers with their status byte, a write queue stamped with
// emulated time, and a renderer that plays the queued writes at the chip's
// own sample rate (one chip sample every 24 timer ticks) and adds the result,
// resampled, into the frame's sample block.
#pragma once

#include <cstdint>

#include "machine/pc/time_base.h"

constexpr uint16_t OPL_INDEX_PORT = 0x388;
constexpr uint16_t OPL_DATA_PORT = 0x389;

// Emulated time runs in interval-timer ticks.
constexpr uint32_t OPL_TICK_RATE = PIT_HZ;
constexpr uint32_t OPL_TICKS_PER_CHIP_SAMPLE = 24;
// Half a second: a render never catches up more than this.
constexpr uint64_t OPL_MAX_CATCH_UP = 596591;
constexpr uint32_t OPL_TIMER1_TICKS = 95;  // 80 microseconds a count
constexpr uint32_t OPL_TIMER2_TICKS = 382; // 320 microseconds a count

constexpr uint8_t OPL_STATUS_IRQ = 0x80;
constexpr uint8_t OPL_STATUS_TIMER1 = 0x40;
constexpr uint8_t OPL_STATUS_TIMER2 = 0x20;

constexpr int OPL_QUEUE_SIZE = 65536;
constexpr int OPL_CHANNELS = 9;
constexpr int OPL_OPERATORS = 18;
constexpr int32_t OPL_LEVEL_SILENT = 511;

enum OplEnvelopeState : uint8_t {
    OPL_ATTACK = 0,
    OPL_DECAY = 1,
    OPL_SUSTAIN = 2,
    OPL_RELEASE = 3,
};

// Key bits of an operator: the channel's B0h key and a BDh drum key.
constexpr uint8_t OPL_KEY_CHANNEL = 1;
constexpr uint8_t OPL_KEY_DRUM = 2;

struct OplQueuedWrite {
    uint64_t time;
    uint8_t reg;
    uint8_t value;
};

// Head is the next free entry, tail the next to apply; full at 65535 waiting.
struct OplWriteQueue {
    OplQueuedWrite entries[OPL_QUEUE_SIZE];
    uint16_t head;
    uint16_t tail;
};

struct OplChannel {
    uint16_t fnum; // 10 bits
    uint8_t block;
    uint8_t feedback;
    uint8_t connection; // 0 FM, 1 additive
    // How the channel sums, from the connection, feedback and rhythm mode
    // (kept by opl_update_derived): the modulator's feedback (none when
    // feedback_mask is 0), the carrier's modulation mask, and the weights
    // of the modulator and the carrier in the channel's output.
    uint8_t feedback_shift;
    int32_t feedback_mask;
    int32_t carrier_mod_mask;
    int32_t modulator_weight;
    int32_t carrier_weight;
};

struct OplOperator {
    uint8_t am, vib, egt, ksr, mult;
    uint8_t ksl, tl;
    uint8_t ar, dr, sl, rr;
    uint8_t waveform;
    uint8_t channel;
    uint32_t phase_acc;
    uint16_t phase; // accumulator bits 18..9
    int32_t level;  // 0 loudest .. 511 silent
    uint8_t state;
    uint8_t key;
    int32_t output;
    int32_t prev_output;
    // What only register writes change (and, for the phase step, the
    // vibrato position), kept up to date by opl_update_derived.
    int32_t base_atten;                // TL x 4 + the key-scale attenuation
    int32_t sustain;                   // the level at which the decay ends
    uint32_t phase_inc;                // added to the accumulator each chip sample
    uint8_t rate_ar, rate_dr, rate_rr; // effective rates, OPL_RATE_NONE for 0
    uint8_t wave;                      // effective waveform
    const uint16_t* wave_table;        // its row of opl_wave_tables
    int32_t am_mask;                   // -1 with AM, else 0
    int32_t atten;                     // base attenuation and tremolo
    // The increment step of the current state's rate: no step while the
    // envelope counter has a mask bit set, else env_row[(counter >> shift) & 7].
    uint32_t env_mask;
    uint8_t env_shift;
    const uint8_t* env_row;
    // Outside the attack, the level from which the state's limit applies:
    // the sustain level in the decay, 512 (past silent) otherwise.
    int32_t env_limit;
    // The mask under which a step has nothing to do: the level stays below
    // the limit until an increment moves it. 0 after the state or the limit
    // changed, so that the next step checks the level.
    uint32_t env_skip;
    uint32_t env_idle; // env_skip once the check is done
};

// The effective rate of an envelope register of 0: no increment.
constexpr uint8_t OPL_RATE_NONE = 64;

struct OplDevice {
    // Ports and timers.
    uint8_t index;
    uint8_t status;
    uint8_t timer_control;
    uint8_t timer1_count;
    uint8_t timer2_count;
    uint64_t timer1_start;
    uint64_t timer2_start;
    // Largest time a write has carried: the queue's times never go back.
    uint64_t last_port_time;
    // The timers' own clock: a port time plus the skew, never behind the
    // latest access, so a frame whose time steps back cannot stall a timer.
    uint64_t timer_time;
    uint64_t timer_skew;

    OplWriteQueue queue;

    uint8_t reg01;
    uint8_t reg08;
    uint8_t reg_bd;

    uint32_t envelope_counter;
    uint32_t lfo_counter;
    uint8_t tremolo_pos; // 0..209
    uint8_t vibrato_pos; // 0..7
    uint32_t noise;      // 23-bit shift register
    int32_t tremolo;     // attenuation the tremolo adds at its position

    OplChannel channels[OPL_CHANNELS];
    OplOperator operators[OPL_OPERATORS];

    // Renderer: time of the next output sample, of the next chip sample, and
    // the last two chip samples for the interpolation.
    double render_pos;
    uint64_t chip_time;
    int32_t last_output;
    int32_t prev_output;
};

extern OplDevice opl;

// The output path in two lookups. A wave entry is the log value of a 10-bit
// phase for an effective waveform (1000h for silence), plus OPL_EXP_HALF
// where the sine's negative half inverts the output. The output table takes
// wave entry + attenuation x 8 (the attenuation stays below 1024): its first
// half holds (exp[t & FFh] x 2) >> (t >> 8), its second half the inverse
// of the first.
constexpr uint16_t OPL_LOG_SILENT = 0x1000;
constexpr uint32_t OPL_ATTEN_LIMIT = 1024;
constexpr uint32_t OPL_EXP_HALF = OPL_LOG_SILENT + OPL_ATTEN_LIMIT * 8;
struct OplWaveTables {
    uint16_t entries[4][1024];
};
struct OplExpTable {
    int16_t out[2 * OPL_EXP_HALF];
};
extern const OplWaveTables opl_wave_tables;
extern const OplExpTable opl_exp_out;

extern const uint16_t opl_exp_table[256];
extern const uint16_t opl_logsin_table[256];
extern const uint8_t opl_ksl_table[16];
extern const uint8_t opl_ksl_shift[4];
extern const uint8_t opl_mult_table[16];
extern const uint8_t opl_envelope_increments[13][8];
// The modulator of channel c is operator opl_channel_operator[c], its
// carrier that plus 3.
extern const uint8_t opl_channel_operator[OPL_CHANNELS];

void opl_reset();
int opl_port_write(uint16_t port, uint8_t value, uint64_t time);
int opl_port_read(uint16_t port, uint64_t time, uint8_t* value);
// Adds the chip's output up to `now` into at most `n` samples at `rate` Hz;
// answers how many it produced.
int opl_render_samples(uint64_t now, int rate, int16_t* samples, int n);
// The machine's form of the renderer (the frame step needs no count).
void opl_render(uint64_t now, int rate, int16_t* samples, int n);

// Recomputes what the registers give: attenuations, envelope rates,
// sustain levels, phase steps, effective waveforms and the tremolo. The
// chip does it for what each write touches; code that sets the record's
// register fields directly calls it afterwards.
void opl_update_derived();

// One chip sample at the chip time: applies the writes due, steps every
// generator, stores the output and advances the chip time by 24 ticks.
void opl_chip_sample();
// One operator's output for the current chip sample.
int32_t opl_operator_output(int op, int32_t modulation);
