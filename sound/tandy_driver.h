// The Tandy sound driver (TAUDIO.MRV at D000h) in native form: a four-voice
// sequencer whose voices read byte streams of notes and commands (volume,
// decay, sweep, tremolo, loops, jumps) from the driver's data and drive the
// three tone channels and the noise channel of the chip at port C0h, one
// step per timer tick; a mode entry moves a piece's two leading voices to
// other streams.
#pragma once

#include <cstdint>

#include "sound/sdrv_frame.h"

constexpr uint16_t TANDYDRV_DATA_SEGMENT = 0xD080;

constexpr uint16_t TANDYDRV_ENTRY_INIT = 152;
constexpr uint16_t TANDYDRV_ENTRY_COMMAND = 196;
constexpr uint16_t TANDYDRV_ENTRY_TIMER_TICK = 227;
constexpr uint16_t TANDYDRV_ENTRY_TIMER_SERVICE = 224;
constexpr uint16_t TANDYDRV_ENTRY_SET_MODE = 246;
constexpr uint16_t TANDYDRV_ENTRY_QUERY = 193;
constexpr uint16_t TANDYDRV_ENTRY_STOP = 195;

constexpr uint16_t TANDYDRV_COMMAND_TABLE = 64; // code segment
constexpr int16_t TANDYDRV_HIGHEST_COMMAND = 86;
constexpr uint16_t TANDYDRV_TICK_COUNT = 225; // code segment

// Data-segment variables.
constexpr uint16_t TANDYDRV_VOICES = 80; // + 29 per voice
constexpr uint16_t TANDYDRV_VOICE_SIZE = 29;
constexpr uint16_t TANDYDRV_MODE_REQUEST = 196;
constexpr uint16_t TANDYDRV_MODE = 198;
constexpr uint16_t TANDYDRV_KEY = 200;
constexpr uint16_t TANDYDRV_PAUSED = 202;
constexpr uint16_t TANDYDRV_MODE_TABLE = 211;
constexpr uint16_t TANDYDRV_MODE_TABLES[3] = {213, 237, 261};
constexpr uint16_t TANDYDRV_ALL_VOICES_STREAM = 5415;

enum TandyVoiceField : uint16_t {
    TV_SENT_PERIOD = 0,
    TV_PERIOD = 2,
    TV_SWEEP_STEP = 4,
    TV_SWEEP_COUNT = 6,
    TV_SWEEP_INTERVAL = 7,
    TV_DECAY_STEP = 8,
    TV_DECAY_COUNT = 9,
    TV_DECAY_INTERVAL = 10,
    TV_DECAY_LIMIT = 11,
    TV_TREMOLO_DIR = 12,
    TV_TREMOLO_COUNT = 13,
    TV_TREMOLO_INTERVAL = 14,
    TV_JUMP_COUNT = 15,
    TV_JUMP_TARGET = 16,
    TV_LOOP_COUNT = 18,
    TV_LOOP_START = 19,
    TV_RESTART = 21,
    TV_STREAM = 23,
    TV_DECAY_FROM = 25,
    TV_ATTEN_BYTE = 26,
    TV_BASE_ATTEN_BYTE = 27,
    TV_TICKS_LEFT = 28,
};

constexpr uint16_t tandy_voice(int v)
{
    return static_cast<uint16_t>(TANDYDRV_VOICES + TANDYDRV_VOICE_SIZE * v);
}

constexpr int TANDYDRV_HANDLER_COUNT = 40;
extern const uint16_t tandydrv_handlers[TANDYDRV_HANDLER_COUNT];

extern const SoundDriverInterface tandy_driver;

void sdrv_tandy_entry(int index);
void sdrv_tandy_body(uint16_t offset);

// Internal routines, by their role; exposed for the tests.
void tandydrv_start_stream(int voice, uint16_t stream);
void tandydrv_stop_voice(int voice);
void tandydrv_tick();
void tandydrv_voice_step(int voice);
void tandydrv_read_event(int voice);
