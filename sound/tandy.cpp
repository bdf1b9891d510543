// The Tandy three-voice tone chip: register decoding, the chip clock and
// the per-frame render into the speaker's sample block.
#include "sound/tandy.h"

#include <cmath>

#include "machine/pc/time_base.h"

// 2 dB per step; the last step is off.
const double TANDY_ATTENUATION[16] = {1.0,      0.794328, 0.630957, 0.501187, 0.398107, 0.316228,
                                      0.251189, 0.199526, 0.158489, 0.125893, 0.1,      0.079433,
                                      0.063096, 0.050119, 0.039811, 0.0};

TandyChannel tandy_channels[TANDY_CHANNELS];
// Register index 0 to 7 picked by the last byte with bit 7 set: the channel times two, plus one
// for its attenuation.
int tandy_latched;
uint16_t tandy_lfsr;
TandyWrite tandy_queue[TANDY_QUEUE_SIZE];
// Equal write and read positions mean an empty queue, so one slot stays unused to tell a full
// queue from an empty one.
int tandy_queue_write;
int tandy_queue_read;
uint64_t tandy_latest_time;
double tandy_render_pos;
// Counted in chip ticks, while tandy_render_pos counts interval-timer ticks; both carry their
// fractions from one render to the next.
double tandy_chip_pos;
double tandy_dc;
double tandy_prev;

void tandy_reset()
{
    for (TandyChannel& c : tandy_channels) {
        c.period = 0;
        // Level 15 has the factor 0.0, so the channel is silent until a write sets its level.
        c.attenuation = 15;
        c.counter = 0;
        c.polarity = 1;
    }
    tandy_latched = 0;
    tandy_lfsr = TANDY_LFSR_START;
    tandy_queue_write = 0;
    tandy_queue_read = 0;
    tandy_latest_time = 0;
    tandy_render_pos = 0.0;
    tandy_chip_pos = 0.0;
    tandy_dc = 0.0;
    tandy_prev = 0.0;
}

int tandy_port_write(uint16_t port, uint8_t value, uint64_t time)
{
    if (port != TANDY_PORT) {
        return 0;
    }
    // The render consumes the queue in order, so a time may never step back.
    if (time > tandy_latest_time) {
        tandy_latest_time = time;
    }
    int next = (tandy_queue_write + 1) % TANDY_QUEUE_SIZE;
    if (next != tandy_queue_read) {
        tandy_queue[tandy_queue_write] = TandyWrite{tandy_latest_time, value};
        tandy_queue_write = next;
    }
    return 1;
}

void tandy_apply_write(uint8_t value)
{
    // A byte with bit 7 clear goes to the register latched before it. For voice 0, 8Eh then 0Fh
    // supply the low four and the high six bits of the period: 0Eh + (0Fh << 4) = 254.
    if (value & 0x80) {
        tandy_latched = (value >> 4) & 7;
    }
    TandyChannel& c = tandy_channels[tandy_latched / 2];
    if (tandy_latched & 1) {
        c.attenuation = value & 0x0F;
    } else if (tandy_latched / 2 == TANDY_NOISE) {
        c.period = value & 0x07;
        // A write to the noise control restarts the shift register even when the control value
        // stays the same.
        tandy_lfsr = TANDY_LFSR_START;
    } else if (value & 0x80) {
        c.period = static_cast<uint16_t>((c.period & 0x3F0) | (value & 0x0F));
    } else {
        c.period = static_cast<uint16_t>((c.period & 0x00F) | ((value & 0x3F) << 4));
    }
}

// A tone voice flips its level once per period, so a full wave takes two: period 254 gives
// 223721.6 / 508, about 440 Hz. A new period waits until the running counter reloads.
double tandy_chip_tick()
{
    double sum = 0.0;
    for (int i = 0; i < TANDY_NOISE; ++i) {
        TandyChannel& c = tandy_channels[i];
        int32_t p = c.period == 0 ? 1024 : c.period;
        if (c.counter <= 1) {
            c.counter = p;
            c.polarity = -c.polarity;
        } else {
            c.counter -= 1;
        }
        // Period 1 toggles faster than anything can hear: a constant level.
        int32_t level = p == 1 ? 1 : c.polarity;
        sum += level * TANDY_ATTENUATION[c.attenuation];
    }

    TandyChannel& n = tandy_channels[TANDY_NOISE];
    if (n.counter <= 1) {
        int32_t reload;
        switch (n.period & 3) {
        case 0:
            reload = 16;
            break;
        case 1:
            reload = 32;
            break;
        case 2:
            reload = 64;
            break;
        default:
            reload = tandy_channels[2].period == 0 ? 1024 : tandy_channels[2].period;
            break;
        }
        n.counter = reload;
        // The register shifts on the flip from -1 to 1 alone, so a reload of 16 gives one shift
        // every 32 chip ticks.
        bool step = n.polarity == -1;
        n.polarity = -n.polarity;
        if (step) {
            uint16_t old = tandy_lfsr;
            // With bit 2 clear the 15-bit register just rotates, and its single start bit reaches
            // bit 0 once in 15 shifts. With bit 2 set, the two lowest bits are combined into a
            // noise sequence.
            uint16_t feedback = (n.period & 4) ? ((old ^ (old >> 1)) & 1) : (old & 1);
            tandy_lfsr = static_cast<uint16_t>((old >> 1) | (feedback << 14));
        }
    } else {
        n.counter -= 1;
    }
    int32_t noise_level = (tandy_lfsr & 1) ? 1 : -1;
    sum += noise_level * TANDY_ATTENUATION[n.attenuation];
    return sum;
}

void tandy_render(uint64_t end_time, int rate, int16_t* samples, int count)
{
    if (rate <= 0 || samples == nullptr) {
        return;
    }
    // The test keeps the unsigned subtraction from wrapping near time zero. Writes queued inside a
    // skipped gap still take effect, in order, before the next chip tick.
    if (end_time > TANDY_MAX_LAG) {
        double earliest = static_cast<double>(end_time - TANDY_MAX_LAG);
        if (tandy_render_pos < earliest) {
            tandy_render_pos = earliest;
        }
    }
    const double end = static_cast<double>(end_time);
    const double span = static_cast<double>(PIT_HZ) / rate;
    for (int i = 0; i < count; ++i) {
        double s = tandy_render_pos;
        double t = s + span;
        // A sample that would reach past end_time is left for the next call, and the rest of the
        // block stays as it was.
        if (t > end) {
            break;
        }
        double chip_start = TANDY_CHIP_PER_PIT * s;
        double chip_end = TANDY_CHIP_PER_PIT * t;
        // The chip does not render a gap it skipped.
        if (tandy_chip_pos < chip_start) {
            tandy_chip_pos = chip_start;
        }
        double sum = 0.0;
        int ticks = 0;
        while (tandy_chip_pos < chip_end) {
            while (tandy_queue_read != tandy_queue_write &&
                   static_cast<double>(tandy_queue[tandy_queue_read].time) * TANDY_CHIP_PER_PIT <=
                       tandy_chip_pos) {
                tandy_apply_write(tandy_queue[tandy_queue_read].value);
                tandy_queue_read = (tandy_queue_read + 1) % TANDY_QUEUE_SIZE;
            }
            sum += tandy_chip_tick();
            ++ticks;
            tandy_chip_pos += 1.0;
        }
        double raw = ticks > 0 ? sum / ticks : 0.0;
        // A high-pass filter: a change of level passes through, while a constant level fades by
        // half a percent per sample.
        tandy_dc = tandy_dc * TANDY_DC_FACTOR + (raw - tandy_prev);
        tandy_prev = raw;
        double mixed = samples[i] + std::trunc(TANDY_GAIN * tandy_dc);
        if (mixed > 32767.0) {
            mixed = 32767.0;
        } else if (mixed < -32768.0) {
            mixed = -32768.0;
        }
        samples[i] = static_cast<int16_t>(mixed);
        tandy_render_pos = t;
    }
}
