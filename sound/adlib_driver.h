// The AdLib sound driver (AAUDIO.MRV at D000h) in native form: its seven
// entries, the OPL2 register access with the shadow and the delays, the chip
// probe and reset, the command handlers, the music modes, the two effect
// voices that sweep a random frequency, and the music player: six play
// records reading event sequences from the driver file and programming the
// chip's voices from its instrument bank.
#pragma once

#include <cstdint>

#include "sound/sdrv_frame.h"

constexpr uint16_t ADLIB_DATA_SEGMENT = 0xD14F;

// Entry code offsets.
constexpr uint16_t ADLIB_ENTRY_INIT = 2137;
constexpr uint16_t ADLIB_ENTRY_COMMAND = 2152;
constexpr uint16_t ADLIB_ENTRY_TIMER_TICK = 2182;
constexpr uint16_t ADLIB_ENTRY_TIMER_SERVICE = 2202;
constexpr uint16_t ADLIB_ENTRY_SET_MODE = 2215;
constexpr uint16_t ADLIB_ENTRY_QUERY = 2342;
constexpr uint16_t ADLIB_ENTRY_STOP = 2357;

constexpr uint16_t ADLIB_COMMAND_TABLE = 2043; // code segment
constexpr int16_t ADLIB_HIGHEST_COMMAND = 92;
constexpr uint16_t ADLIB_CHIP_ABSENT = 65;

// Code-segment words: the caller's SS and SP while the tick runs on the
// driver's own stack D14F:18E8.
constexpr uint16_t ADLIB_CS_SAVED_SS = 73;
constexpr uint16_t ADLIB_OWN_STACK_TOP = 0x18E8;

// Data-segment places (decimal offsets).
constexpr uint16_t ADLIB_CHANGE_REPORT = 6378;
constexpr uint16_t ADLIB_EFFECT_STATE = 6380;
constexpr uint16_t ADLIB_TICK_COUNT = 6382;
constexpr uint16_t ADLIB_MODE_ASKED = 6387;
constexpr uint16_t ADLIB_MODE_IN_FORCE = 6389;
constexpr uint16_t ADLIB_MODE_TABLE = 6391;
constexpr uint16_t ADLIB_LAST_TUNE = 6393;
constexpr uint16_t ADLIB_MODE_TABLES[3] = {6395, 6419, 6443};
constexpr uint16_t ADLIB_RANDOM = 6468;
constexpr uint16_t ADLIB_DRUM_BITS = 6472;
constexpr uint16_t ADLIB_FNUMBERS = 6478;
constexpr uint16_t ADLIB_DEEP_TREMOLO = 6502;
constexpr uint16_t ADLIB_DEEP_VIBRATO = 6504;
constexpr uint16_t ADLIB_NOTE_SELECT = 6506;
constexpr uint16_t ADLIB_VOICE_OPERATORS = 6508;
constexpr uint16_t ADLIB_OPERATOR_OFFSETS = 6530;
constexpr uint16_t ADLIB_EFFECT_BASE = 6562; // + 2 per effect voice
constexpr uint16_t ADLIB_EFFECT_STEP = 6566; // + 2
constexpr uint16_t ADLIB_PLAYER_ENABLE = 6570;
constexpr uint16_t ADLIB_RECORDS = 6572;      // + 24 per record
constexpr uint16_t ADLIB_EFFECT_COUNT = 6716; // + 1
constexpr uint16_t ADLIB_EFFECT_MASK = 6718;  // + 2
constexpr uint16_t ADLIB_CURRENT_VOICE = 6722;
constexpr uint16_t ADLIB_EFFECT_CHANNEL = 6723; // + 1
constexpr uint16_t ADLIB_SHADOW = 6726;
constexpr uint16_t ADLIB_VOICE_EFFECTS = 6982; // + 8 per voice
constexpr uint16_t ADLIB_PROG_CHANNEL = 7070;
constexpr uint16_t ADLIB_PROG_OPERATOR = 7072;
constexpr uint16_t ADLIB_PROG_HALF = 7074;
constexpr uint16_t ADLIB_INSTRUMENTS = 80; // + 44 per instrument
constexpr uint16_t ADLIB_END_SEQUENCE = 1544;

constexpr int ADLIB_RECORD_COUNT = 6;
constexpr uint16_t ADLIB_RECORD_SIZE = 24;

// Fields of a play record.
enum AdlibRecordField : uint16_t {
    ADLIB_REC_WAIT = 0,
    ADLIB_REC_BEND_STEP = 1,
    ADLIB_REC_VOLUME_STEP = 2,
    ADLIB_REC_NOTE = 3,
    ADLIB_REC_INSTRUMENT = 4,
    ADLIB_REC_VOLUME = 5,
    ADLIB_REC_GAP = 6,
    ADLIB_REC_GATE = 7,
    ADLIB_REC_VOLUME_COUNT = 8,
    ADLIB_REC_VOLUME_PERIOD = 9,
    ADLIB_REC_START = 10,
    ADLIB_REC_POSITION = 12,
    ADLIB_REC_LOOP_A = 14,
    ADLIB_REC_LOOP_B = 16,
    ADLIB_REC_COUNT_A = 18,
    ADLIB_REC_COUNT_B = 20,
    ADLIB_REC_ON_END = 22,
};

constexpr uint16_t adlib_record(int r)
{
    return static_cast<uint16_t>(ADLIB_RECORDS + ADLIB_RECORD_SIZE * r);
}

// Code offsets of the command handlers, in ascending order (the targets the
// command table can name; the completion routines are among them).
constexpr int ADLIB_HANDLER_COUNT = 47;
extern const uint16_t (&adlib_handlers)[ADLIB_HANDLER_COUNT];

extern const SoundDriverInterface adlib_driver;

// The machine's entry: runs entry 0..6 on the current CpuState.
void sdrv_adlib_entry(int index);
// Runs the driver's code from a code offset until its far return leaves it.
void sdrv_adlib_body(uint16_t offset);

// Internal routines, by their role; exposed for the tests.
void adlibdrv_write_reg(uint8_t reg, uint8_t value);
uint16_t adlibdrv_detect();
void adlibdrv_reset();
void adlibdrv_play_tick();
void adlibdrv_tick_record(uint16_t record);
void adlibdrv_play_note(uint8_t voice, uint8_t note, uint8_t volume);
uint8_t adlibdrv_map_channel(uint8_t voice);
void adlibdrv_set_note(uint8_t voice, uint8_t note);
void adlibdrv_set_volume(uint8_t voice, uint8_t level);
void adlibdrv_bend(uint8_t voice, uint8_t delta);
void adlibdrv_key_off(uint8_t voice);
void adlibdrv_set_instrument(uint8_t voice, uint8_t instrument);
void adlibdrv_start_record(uint16_t record, uint16_t sequence, uint16_t on_end);
void adlibdrv_restart_record(uint16_t record);
void adlibdrv_apply_mode();
