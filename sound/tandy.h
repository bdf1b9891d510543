// The Tandy three-voice tone chip behind port C0h: three square-wave voices
// and a noise generator with 16-step attenuation. Writes are queued with
// their emulated time and applied while the frame end renders the chip, so
// notes keep their timing inside a frame.
#pragma once

#include <cstdint>

struct TandyChannel {
    // Tone: 10-bit period in chip ticks (0 counts as 1024). Noise: the
    // 3-bit noise control.
    uint16_t period;
    uint8_t attenuation;
    int32_t counter;
    int32_t polarity;
};

struct TandyWrite {
    uint64_t time;
    uint8_t value;
};

constexpr int TANDY_CHANNELS = 4;
constexpr int TANDY_NOISE = 3;
constexpr int TANDY_QUEUE_SIZE = 16384;
constexpr uint16_t TANDY_PORT = 0xC0;
constexpr uint16_t TANDY_LFSR_START = 0x4000;
// The chip clock is 3579545/16 Hz; one interval-timer tick is 0.1875 chip ticks.
constexpr double TANDY_CHIP_PER_PIT = 0.1875;
// Half a second of interval-timer ticks: the render never lags further.
constexpr uint64_t TANDY_MAX_LAG = 596591;
constexpr double TANDY_DC_FACTOR = 0.995;
constexpr double TANDY_GAIN = 5000.0;

extern const double TANDY_ATTENUATION[16];

extern TandyChannel tandy_channels[TANDY_CHANNELS];
extern int tandy_latched;
extern uint16_t tandy_lfsr;
extern TandyWrite tandy_queue[TANDY_QUEUE_SIZE];
extern int tandy_queue_write;
extern int tandy_queue_read;
extern uint64_t tandy_latest_time;
extern double tandy_render_pos;
extern double tandy_chip_pos;
extern double tandy_dc;
extern double tandy_prev;

void tandy_reset();
// Port C0h only: the byte is queued with its time (never earlier than a
// time already queued); a full queue drops it. Answers whether the port was taken.
int tandy_port_write(uint16_t port, uint8_t value, uint64_t time);
// Adds the chip's output up to end_time (interval-timer ticks) into the
// first count samples at the given rate.
void tandy_render(uint64_t end_time, int rate, int16_t* samples, int count);

// One written byte taking effect on the registers.
void tandy_apply_write(uint8_t value);
// One step of the chip clock; answers the mixed level of the four channels.
double tandy_chip_tick();
