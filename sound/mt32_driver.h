// The MT-32 sound driver (RAUDIO.MRV at D000h) in native form: the MPU-401
// reset, UART mode and the upload of the game's configuration as Roland
// system-exclusive blocks, the silencing of the channels at every module
// start, and the music player: six play records reading event sequences
// from the driver's data and sending them as MIDI messages on channels 1..6,
// with the tune guard and the mode tables of the command handlers.
#pragma once

#include <cstdint>

#include "sound/sdrv_frame.h"

constexpr uint16_t MT32_DATA_SEGMENT = 0xD101;

constexpr uint16_t MT32_ENTRY_INIT = 2309;
constexpr uint16_t MT32_ENTRY_COMMAND = 2324;
constexpr uint16_t MT32_ENTRY_TIMER_TICK = 2352;
constexpr uint16_t MT32_ENTRY_TIMER_SERVICE = 2372;
constexpr uint16_t MT32_ENTRY_SET_MODE = 2373;
constexpr uint16_t MT32_ENTRY_QUERY = 2500;
constexpr uint16_t MT32_ENTRY_STOP = 2536;

constexpr uint16_t MT32_COMMAND_TABLE = 2215; // code segment
constexpr int16_t MT32_HIGHEST_COMMAND = 86;
constexpr uint16_t MT32_CS_SAVED_SS = 73;
constexpr uint16_t MT32_OWN_STACK_TOP = 0x157E;
constexpr uint16_t MT32_NO_ANSWER = 0x52;
constexpr uint16_t MT32_DIVIDE_OFFSET = 0x009A;
// Polls of the status port, reads of the data port.
constexpr uint32_t MT32_POLLS_MAX = 65535;

// Data-segment places (decimal offsets).
constexpr uint16_t MT32_BASE_PORT = 4988;
constexpr uint16_t MT32_UPLOADED = 5504;
constexpr uint16_t MT32_SYSEX_SUM = 5505;
constexpr uint16_t MT32_TICK_RESULT = 5506;
constexpr uint16_t MT32_CALIBRATION_SUM = 5514;
constexpr uint16_t MT32_SYSEX_PAUSE = 5516;
constexpr uint16_t MT32_MODE_ASKED = 5521;
constexpr uint16_t MT32_MODE_IN_FORCE = 5523;
constexpr uint16_t MT32_MODE_TABLE = 5525;
constexpr uint16_t MT32_TUNE = 5527;
constexpr uint16_t MT32_MODE_TABLES[3] = {5529, 5553, 5577};
constexpr uint16_t MT32_SYSEX_HEADER = 5601;
constexpr int MT32_BLOCK_COUNT = 20;
// The upload's order (9072 before 8822).
extern const uint16_t mt32_upload_blocks[MT32_BLOCK_COUNT];
constexpr uint16_t MT32_FIRST_BLOCK = 5607;
constexpr uint16_t MT32_RUNNING_STATUS = 10072;
constexpr uint16_t MT32_PLAYER_ENABLE = 10080;
constexpr uint16_t MT32_RECORDS = 10082; // + 30 per record
constexpr uint16_t MT32_RECORD_SIZE = 30;
constexpr int MT32_RECORD_COUNT = 6;
constexpr uint16_t MT32_CHANNEL_NOTES = 10262; // + channel
constexpr uint16_t MT32_CHANNEL = 10279;
constexpr uint16_t MT32_PARK_SEQUENCE = 714;

enum Mt32RecordField : uint16_t {
    MT_WAIT = 0,
    MT_BEND_STEP = 1,
    MT_VOLUME_STEP = 2,
    MT_NOTE = 3,
    MT_PROGRAM = 4,
    MT_VELOCITY = 5,
    MT_GAP = 6,
    MT_GATE = 7,
    MT_VOLUME_COUNT = 8,
    MT_BEND_COUNT = 9,
    MT_VOLUME = 10,
    MT_BEND = 11,
    MT_VOLUME_PERIOD = 12,
    MT_BEND_PERIOD = 13,
    MT_BEND_DURATION = 14,
    MT_START = 16,
    MT_POSITION = 18,
    MT_LOOP_A = 20,
    MT_LOOP_B = 22,
    MT_COUNT_A = 24,
    MT_COUNT_B = 26,
    MT_ON_END = 28,
};

constexpr uint16_t mt32_record(int r)
{
    return static_cast<uint16_t>(MT32_RECORDS + MT32_RECORD_SIZE * r);
}

constexpr int MT32_HANDLER_COUNT = 43;
extern const uint16_t (&mt32_handlers)[MT32_HANDLER_COUNT];

extern const SoundDriverInterface mt32_driver;

void sdrv_mt32_entry(int index);
void sdrv_mt32_body(uint16_t offset);

// Internal routines, by their role; exposed for the tests.
uint16_t mt32drv_send_byte(uint8_t byte);
uint16_t mt32drv_send_command(uint8_t command);
uint16_t mt32drv_reset_mpu();
void mt32drv_send_sysex(uint16_t block);
void mt32drv_calibrate_delay();
void mt32drv_upload_once();
void mt32drv_reset_records();
void mt32drv_silence();
void mt32drv_play_tick();
void mt32drv_tick_record(uint16_t record);
void mt32drv_start_record(uint16_t record, uint16_t sequence, uint16_t on_end);
void mt32drv_apply_mode();
