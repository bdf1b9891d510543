// The PC-speaker sound driver (IAUDIO.MRV at D000h) in native form: effects
// of swept tone and noise segments stepped by the timer entries at the fast
// timer rate, and tunes of three pulse voices played in the foreground on
// the speaker bit, timed by polling interval-timer counter 0.
#pragma once

#include <cstdint>

#include "sound/sdrv_frame.h"

constexpr uint16_t SPK_DATA_SEGMENT = 0xD054;

// Entry code offsets.
constexpr uint16_t SPK_ENTRY_INIT = 153;
constexpr uint16_t SPK_ENTRY_COMMAND = 175;
constexpr uint16_t SPK_ENTRY_TIMER_TICK = 209;
constexpr uint16_t SPK_ENTRY_TIMER_SERVICE = 232;
constexpr uint16_t SPK_ENTRY_SET_MODE = 231;
constexpr uint16_t SPK_ENTRY_QUERY = 169;
constexpr uint16_t SPK_ENTRY_STOP = 172;

constexpr uint16_t SPK_COMMAND_TABLE = 65; // code segment
constexpr int16_t SPK_HIGHEST_COMMAND = 86;

// Code-segment variables.
constexpr uint16_t SPK_RATE_STATE = 64;
constexpr uint16_t SPK_PROBE_MARK = 253; // 7Bh once the timer probe ran
constexpr uint8_t SPK_PROBE_DONE = 0x7B;
constexpr uint16_t SPK_TICK_COUNT = 229;
constexpr uint16_t SPK_PULSE_BASE = 1250;

// Data-segment variables.
constexpr uint16_t SPK_PRIORITY = 2736;
constexpr uint16_t SPK_REPEATS = 2738;
constexpr uint16_t SPK_EFFECT = 2740;
constexpr uint16_t SPK_NEXT_SEGMENT = 2742;
constexpr uint16_t SPK_SEGMENT_TICKS = 2744;
constexpr uint16_t SPK_DIVISOR = 2746;
constexpr uint16_t SPK_NOISE_MASK = 2748;
constexpr uint16_t SPK_SWEEP_STEP = 2750;
constexpr uint16_t SPK_EFFECT_KEY = 2752;
constexpr uint16_t SPK_RATE_REQUEST = 2753;
constexpr uint16_t SPK_SAVED_IMR = 2755;
constexpr uint16_t SPK_SAVED_PORT61 = 2756;
constexpr uint16_t SPK_RESULT = 2759;
constexpr uint16_t SPK_NOTE = 2761;
constexpr uint16_t SPK_NOISE_SEED = 2763;
constexpr uint16_t SPK_IDLE_SEGMENT = 2734;

// A tune's period wait gives up after this many reads of the timer counter
// without a reload (a timer that does not run would hold the game).
constexpr uint32_t SPK_PERIOD_READS_MAX = 65536;

// Code offsets of the command handlers the driver offers.
constexpr int SPK_HANDLER_COUNT = 35;
extern const uint16_t spk_handlers[SPK_HANDLER_COUNT];

extern const SoundDriverInterface speaker_driver;

// The machine's entry: runs entry 0..6 on the current CpuState.
void sdrv_speaker_entry(int index);
// Runs the driver's code from a code offset until its far return leaves it.
void sdrv_speaker_body(uint16_t offset);

// Internal routines, by their role; exposed for the tests.
void spkdrv_start_effect(uint16_t record, uint16_t repeats);
void spkdrv_load_segment(uint16_t segment);
void spkdrv_tick();
void spkdrv_noise_step();
void spkdrv_play_tune(uint16_t tune);
