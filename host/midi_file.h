// The MIDI recording: the assembler that turns the MPU-401's byte stream
// into whole messages, and the standard MIDI file (format 0, one track,
// 22050 ticks a quarter note at the default tempo: one tick per 44100 Hz
// sample) that receives them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

constexpr int MIDI_SYSEX_CHUNK = 512;
constexpr uint16_t MIDI_TICKS_PER_QUARTER = 22050;
constexpr uint32_t MIDI_HEADER_SIZE = 22;

struct MidiAssembler {
    std::vector<uint8_t> message; // the message being collected
    int expected;                 // whole length; -1 system exclusive; 0 none open
    uint8_t running_status;       // the last channel status byte, 0 none
    uint64_t last_event_time;     // in samples
};

// Opens the recording (a temporary file beside the path until it is
// complete); false, with errno, when it cannot be created.
bool host_midi_file_open(const char* path);
bool host_midi_file_is_open();
// Feeds one byte of the stream at its time in samples.
void host_midi_record_byte(uint8_t byte, uint64_t time);
// Writes the assembled message at this time.
void host_midi_write_event(uint64_t time);
// Appends the end of the track when anything was written, fills in the
// track length and puts the file in place; one that could not be written
// whole is removed. False when that failed.
bool host_midi_file_close();
// Drops the recording: the temporary file goes, the target stays.
void host_midi_file_discard();

// A MIDI variable-length quantity (1-4 bytes) of a value below 2^28.
int host_midi_quantity(uint32_t value, uint8_t* out);
