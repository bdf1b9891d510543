// The interval timer, port 21h and 61h, and the speaker. Counter values and
// the speaker's square wave are closed forms of time and period; every
// change of the speaker is queued with its time and rendered at frame end
// through a DC-blocking filter into 16-bit mono samples.
#include "machine/pc/pit.h"
#include "machine/pc/pc_facts.h"

#include <algorithm>
#include <cmath>

// Turns timed port writes into channel state and works out the rest from it on demand. A control
// word that sets a mode stops its channel, a complete count starts it again, and counter reads and
// the next interrupt time follow from reload and start time. Changes to channel 2 or port 61h pass
// through speaker_update into a ring, which speaker_render empties later at its own pace.
// pit_reset must run first, since it gives the channels and both speaker states their starting
// values.
PitState pit{};

namespace {

constexpr double PIT_TICKS_PER_SECOND = PIT_HZ;
// The renderer never lags more than half a second behind.
constexpr double MAX_RENDER_LAG = 596591.0;
// The 16-bit indexes wrap at exactly this size, so no code has to reduce them.
constexpr uint32_t QUEUE_SIZE = 65536;
constexpr double FILTER_POLE = 0.995;
constexpr double SAMPLE_SCALE = 9000.0;

struct SpeakerQueue {
    SpeakerState entries[QUEUE_SIZE];
    uint16_t write_index;
    uint16_t read_index;
};
SpeakerQueue queue;
SpeakerState last_state;

struct SpeakerRenderer {
    SpeakerState playing;
    double render_pos;
    double previous_level;
    double filter_output;
};
SpeakerRenderer renderer;

constexpr SpeakerState SILENT_STATE{0, 0, 0, 65536, 0};

uint32_t full_count(const PitChannel& c)
{
    return c.reload == 0 ? 65536u : c.reload;
}

uint16_t counter_value(const PitChannel& c, uint64_t t)
{
    if (!c.running) {
        return 0;
    }
    uint64_t r = full_count(c);
    uint64_t e = t > c.start ? t - c.start : 0;
    // Mode 3 counts down by two per tick and so runs through the count twice per period: with
    // reload 1000, 600 ticks after the start, 1000 - 1200 % 1000 gives 800. A time before the
    // start counts as no time elapsed.
    uint64_t value = c.mode == 3 ? r - (2 * e) % r : r - e % r;
    return static_cast<uint16_t>(value);
}

void write_count(int index, uint8_t value, uint64_t time)
{
    PitChannel& c = pit.channels[index];
    if (c.access == 3) {
        // The low byte alone disturbs nothing: a running count goes on with its old reload until
        // the high byte completes the new one.
        if (!c.low_written) {
            c.low_byte = value;
            c.low_written = 1;
            return;
        }
        c.low_written = 0;
        c.reload = (static_cast<uint32_t>(value) << 8) | c.low_byte;
    } else if (c.access == 2) {
        c.reload = static_cast<uint32_t>(value) << 8;
    } else {
        c.reload = value;
    }
    c.running = 1;
    c.start = time;
    if (index == 2) {
        speaker_update(time);
    }
}

void write_control(uint8_t value, uint64_t time)
{
    int select = value >> 6;
    if (select == 3) {
        return; // read-back: not on the 8253
    }
    PitChannel& c = pit.channels[select];
    uint8_t rw = (value >> 4) & 3;
    if (rw == 0) {
        c.latch = counter_value(c, time);
        c.latched = 1;
        c.read_phase = 0;
        return;
    }
    uint8_t mode = (value >> 1) & 7;
    // Modes 6 and 7 are aliases of 2 and 3.
    c.mode = mode > 5 ? static_cast<uint8_t>(mode - 4) : mode;
    c.access = rw;
    // The channel stands still until a complete count arrives: unlatched reads give 0, channel 0
    // raises no interrupt and channel 2 gives no tone.
    c.running = 0;
    c.low_written = 0;
    c.read_phase = 0;
    c.latched = 0;
    if (select == 2) {
        speaker_update(time);
    }
}

uint8_t read_count(PitChannel& c, uint64_t time)
{
    uint16_t v = c.latched ? c.latch : counter_value(c, time);
    bool high = c.access == 2 || (c.access == 3 && c.read_phase);
    uint8_t byte = high ? static_cast<uint8_t>(v >> 8) : static_cast<uint8_t>(v);
    // With both bytes selected the latch is held for two reads, low then high, so that the pair
    // belongs to one instant.
    if (c.access == 3) {
        if (c.read_phase) {
            c.latched = 0;
        }
        c.read_phase ^= 1;
    } else {
        c.latched = 0;
    }
    return byte;
}

// Ticks at level 1 from phase_ref up to x under a tone.
uint64_t tone_integral(const SpeakerState& s, uint64_t x)
{
    // Each period begins with its high half, the longer one when the period is odd: period 5 has 3
    // high ticks, so 12 elapsed ticks hold 2 * 3 + 2 = 8.
    uint64_t elapsed = x - s.phase_ref;
    uint64_t h = (static_cast<uint64_t>(s.period) + 1) / 2;
    return (elapsed / s.period) * h + std::min<uint64_t>(elapsed % s.period, h);
}

// Ticks at level 1 within [begin, end) under one state.
uint64_t high_ticks(const SpeakerState& s, uint64_t begin, uint64_t end)
{
    if ((s.bits & 2) == 0 || end <= begin) {
        return 0;
    }
    if (!s.tone) {
        return end - begin;
    }
    return tone_integral(s, end) - tone_integral(s, begin);
}

double level_at(const SpeakerState& s, uint64_t x)
{
    return static_cast<double>(high_ticks(s, x, x + 1));
}

} // namespace

void pit_reset()
{
    pit = PitState{};
    // Reload stays 0, so each channel counts 65536 ticks from time 0; channel 0, left unmasked
    // below, interrupts about 18.2 times a second.
    for (PitChannel& c : pit.channels) {
        c.mode = 3;
        c.access = 3;
        c.running = 1;
    }
    pit.pic_mask = 0xB8;
    pit.port61 = 0x30;
    queue.write_index = 0;
    queue.read_index = 0;
    last_state = SILENT_STATE;
    renderer = SpeakerRenderer{SILENT_STATE, 0.0, 0.0, 0.0};
}

void pit_program_ch0_at(uint8_t control, uint16_t count, uint64_t time)
{
    // Clearing the top two bits forces channel 0. The control word must select low then high, as
    // 36h does, because the count follows as two bytes.
    write_control(static_cast<uint8_t>(control & 0x3F), time);
    write_count(0, static_cast<uint8_t>(count), time);
    write_count(0, static_cast<uint8_t>(count >> 8), time);
}

bool pit_port_write(uint16_t port, uint8_t value, uint64_t time)
{
    // A retrace read can move emulated time back to a frame start; without this clamp, speaker
    // states would be queued out of order and unsigned time differences would wrap.
    time = std::max(time, pit.latest_time);
    pit.latest_time = time;
    switch (port) {
    case 0x21:
        pit.pic_mask = value;
        return true;
    case 0x40:
    case 0x41:
    case 0x42:
        write_count(port - 0x40, value, time);
        return true;
    case 0x43:
        write_control(value, time);
        return true;
    case 0x61:
        if ((value & 1) && !(pit.port61 & 1)) {
            pit.channels[2].start = time;
        }
        pit.port61 = value;
        speaker_update(time);
        return true;
    default:
        return false;
    }
}

bool pit_port_read(uint16_t port, uint64_t time, uint8_t* value)
{
    switch (port) {
    case 0x21:
        *value = pit.pic_mask;
        return true;
    case 0x61:
        *value = pit.port61;
        return true;
    case 0x40:
    case 0x41:
    case 0x42:
        *value = read_count(pit.channels[port - 0x40], time);
        return true;
    default:
        return false;
    }
}

uint64_t pit_next_irq0(uint64_t time)
{
    const PitChannel& c = pit.channels[0];
    if ((pit.pic_mask & 1) || !c.running) {
        return UINT64_MAX;
    }
    uint64_t r = full_count(c);
    if (time < c.start) {
        return c.start + r;
    }
    // Interrupts fall on whole periods after the start, and one exactly at the given time is
    // passed over: start 100, period 50 and time 200 give 250.
    return c.start + r * ((time - c.start) / r + 1);
}

bool pit_ch0_mode2()
{
    return pit.channels[0].mode == 2;
}

uint16_t pit_ch0_reload()
{
    return static_cast<uint16_t>(pit.channels[0].reload);
}

void speaker_update(uint64_t time)
{
    const PitChannel& c = pit.channels[2];
    uint8_t bits = pit.port61 & 3;
    uint32_t period = full_count(c);
    uint64_t phase = last_state.phase_ref;
    uint8_t tone = 0;
    if (c.running && c.mode == 3 && (pit.port61 & 1)) {
        if (last_state.tone && (last_state.bits & 1)) {
            // A new period continues the wave at the same fraction.
            if (last_state.period != 0 && last_state.period != period) {
                // For example, 250 ticks into a period of 1000, a change to 500 puts the phase 125
                // ticks back, a quarter of the way through either wave.
                uint64_t into = (time - last_state.phase_ref) % last_state.period;
                phase = time - static_cast<uint64_t>(period) * into / last_state.period;
            }
        } else {
            phase = time;
        }
        tone = 1;
    }
    if (bits == last_state.bits && tone == last_state.tone && period == last_state.period &&
        phase == last_state.phase_ref) {
        return;
    }
    last_state = SpeakerState{time, bits, tone, period, phase};
    uint16_t next = static_cast<uint16_t>(queue.write_index + 1);
    // One slot stays free to tell a full ring from an empty one; a state that finds the ring full
    // is not queued.
    if (next != queue.read_index) {
        queue.entries[queue.write_index] = last_state;
        queue.write_index = next;
    }
}

int speaker_render(uint64_t end_time, int rate, int16_t* samples, int capacity)
{
    if (rate <= 0) {
        return 0;
    }
    const double step = PIT_TICKS_PER_SECOND / rate;
    const double end = static_cast<double>(end_time);
    renderer.render_pos = std::max(renderer.render_pos, end - MAX_RENDER_LAG);
    if (capacity <= 0) {
        return 0;
    }
    uint16_t read = queue.read_index;
    int count = 0;
    // Only samples that end by end_time are made. The fractional position carries over between
    // calls, so the step of about 27.06 ticks at 44100 Hz loses nothing to rounding at frame ends.
    while (renderer.render_pos + step <= end && count < capacity) {
        uint64_t a = static_cast<uint64_t>(renderer.render_pos);
        uint64_t b = static_cast<uint64_t>(renderer.render_pos + step);
        while (read != queue.write_index && queue.entries[read].time <= a) {
            renderer.playing = queue.entries[read];
            read = static_cast<uint16_t>(read + 1);
        }
        double level;
        if (b > a) {
            // Integrate over the playing state and the states that begin
            // within the sample, without consuming them yet.
            uint64_t high = 0;
            uint64_t position = a;
            const SpeakerState* current = &renderer.playing;
            for (uint16_t i = read; i != queue.write_index && queue.entries[i].time < b;
                 i = static_cast<uint16_t>(i + 1)) {
                high += high_ticks(*current, position, queue.entries[i].time);
                position = std::max(position, queue.entries[i].time);
                current = &queue.entries[i];
            }
            high += high_ticks(*current, position, b);
            level = static_cast<double>(high) / static_cast<double>(b - a);
        } else {
            level = level_at(renderer.playing, a);
        }
        // Only changes of level feed the filter: a step from 0 to 1 gives 9000, then about 8955,
        // and fades towards 0.
        renderer.filter_output = renderer.filter_output * FILTER_POLE + (level - renderer.previous_level);
        renderer.previous_level = level;
        double scaled = std::trunc(renderer.filter_output * SAMPLE_SCALE);
        samples[count++] = static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
        renderer.render_pos += step;
    }
    queue.read_index = read;
    return count;
}

const SpeakerState& speaker_last_state()
{
    return last_state;
}

uint32_t speaker_queued()
{
    // The cast keeps the difference right across a wrap: write index 2 and read index 65534 give
    // 4.
    return static_cast<uint16_t>(queue.write_index - queue.read_index);
}
