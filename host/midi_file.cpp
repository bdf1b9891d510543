// The MIDI recording. Messages are written whole, always with their status
// byte. A system-exclusive message is kept whole however long it is, so the
// file holds what the synthesiser received; system-common bytes and a lone
// F7h go into escape events (F7h, length, bytes), the file format's way to
// carry bytes that are not a channel or exclusive message.
#include "host/midi_file.h"

#include <cstring>
#include <string>

#include "machine/pc/user_file.h"
#include "os/os.h"

namespace {

// Turns a timed byte stream into MIDI events in a temporary file and moves that file to its final
// path on a good close. Each byte enters through host_midi_record_byte, which collects a message
// in the assembler; once whole, host_midi_write_event writes it with its delta time. The file, the
// byte count and the failure flag are shared, so one recording exists at a time. Opening resets
// this state, and a recording ends by either close or discard.
MidiAssembler assembler;
std::FILE* midi_file = nullptr;
std::string midi_path;
std::string midi_temp_path;
// Counts every byte passed to put, the 22 header bytes included. Zero means that no header has
// been written yet.
uint64_t midi_bytes = 0;
bool midi_write_failed = false;

// The longest delta one quantity of at most 4 bytes holds.
constexpr uint64_t MIDI_DELTA_MAX = 0x0FFFFFFF;

// A short write only sets midi_write_failed, so callers go on without checking and
// host_midi_file_close decides the outcome. The file must be open.
void put(const uint8_t* bytes, size_t count)
{
    if (std::fwrite(bytes, 1, count, midi_file) != count) {
        midi_write_failed = true;
    }
    midi_bytes += count;
}

void put_quantity(uint32_t value)
{
    uint8_t bytes[4];
    put(bytes, static_cast<size_t>(host_midi_quantity(value, bytes)));
}

// Most significant byte first, as MIDI files need on any host: 8 becomes 00 00 00 08.
void put_be32(uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                              static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    put(bytes, 4);
}

void put_header()
{
    const uint8_t header[14] = {'M',
                                'T',
                                'h',
                                'd',
                                0,
                                0,
                                0,
                                6,
                                0,
                                0,
                                0,
                                1,
                                MIDI_TICKS_PER_QUARTER >> 8,
                                MIDI_TICKS_PER_QUARTER & 0xFF};
    put(header, sizeof header);
    const uint8_t track[4] = {'M', 'T', 'r', 'k'};
    put(track, sizeof track);
    // A placeholder for the track length, which is known only at the end. It sits at offset 18,
    // after the 14-byte header and the four letters, where host_midi_file_close overwrites it.
    put_be32(0);
}

// The length of a system-common message by its status byte.
int common_length(uint8_t status)
{
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 2;
    case 0xF2:
        return 3;
    default:
        return 1;
    }
}

// Replaces whatever was collected, so a message cut short by a new status byte is dropped and not
// written.
void start_message(uint8_t status, int expected)
{
    assembler.message.assign(1, status);
    assembler.expected = expected;
}

void complete_if_due(uint64_t time)
{
    // The test for expected > 0 keeps an exclusive message (-1) open however many data bytes
    // arrive; only F7h ends it.
    if (assembler.expected > 0 && static_cast<int>(assembler.message.size()) >= assembler.expected) {
        host_midi_write_event(time);
        assembler.message.clear();
        assembler.expected = 0;
    }
}

} // namespace

// Splits the value into 7-bit groups, lowest first, then stores them in reverse with the top bit
// set on all but the last. 300 gives the groups 2Ch and 02h and is stored as 82h 2Ch, returning 2.
// Zero still yields one byte. Bits above the 28th are cut off, so out needs at most 4 bytes.
int host_midi_quantity(uint32_t value, uint8_t* out)
{
    value &= MIDI_DELTA_MAX;
    uint8_t groups[4];
    int count = 0;
    do {
        groups[count++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    for (int i = 0; i < count; ++i) {
        out[i] = static_cast<uint8_t>(groups[count - 1 - i] | (i < count - 1 ? 0x80 : 0));
    }
    return count;
}

bool host_midi_file_open(const char* path)
{
    if (midi_file != nullptr || path == nullptr || path[0] == '\0') {
        return false;
    }
    midi_path = path;
    midi_file = pc_user_file_open(midi_path, ".part", &midi_temp_path);
    if (midi_file == nullptr) {
        return false;
    }
    // Clears running status and any partial message, since bytes are assembled even while no file
    // is open.
    assembler = MidiAssembler{};
    midi_bytes = 0;
    midi_write_failed = false;
    return true;
}

bool host_midi_file_is_open()
{
    return midi_file != nullptr;
}

void host_midi_write_event(uint64_t time)
{
    if (midi_file == nullptr || assembler.message.empty()) {
        return;
    }
    // The header waits for the first event, whose time becomes the origin: silence before it is
    // not recorded and its delta is 0.
    if (midi_bytes == 0) {
        put_header();
        assembler.last_event_time = time;
    }
    uint64_t delta = time >= assembler.last_event_time ? time - assembler.last_event_time : 0;
    // Long silences are bridged with empty text events.
    while (delta > MIDI_DELTA_MAX) {
        put_quantity(static_cast<uint32_t>(MIDI_DELTA_MAX));
        const uint8_t empty_text[3] = {0xFF, 0x01, 0x00};
        put(empty_text, sizeof empty_text);
        delta -= MIDI_DELTA_MAX;
    }
    put_quantity(static_cast<uint32_t>(delta));
    assembler.last_event_time = time;
    const std::vector<uint8_t>& message = assembler.message;
    uint8_t status = message[0];
    // F0h 41h F7h is stored as F0h 02h 41h F7h, the length leaving out the status byte. A lone F6h
    // becomes F7h 01h F6h, its status counted as data.
    if (status == 0xF0 || status >= 0xF1) {
        // Exclusive: F0h and the rest; anything else of the system: an escape.
        size_t skip = status == 0xF0 ? 1 : 0;
        const uint8_t lead = status == 0xF0 ? 0xF0 : 0xF7;
        put(&lead, 1);
        put_quantity(static_cast<uint32_t>(message.size() - skip));
        put(message.data() + skip, message.size() - skip);
    } else {
        put(message.data(), message.size());
    }
}

void host_midi_record_byte(uint8_t byte, uint64_t time)
{
    if (byte >= 0xF8) {
        return; // real-time bytes may come between any others
    }
    // F7h closes an open exclusive message and is stored as its last byte. With anything else
    // open, the partial message is replaced by a lone F7h.
    if (byte == 0xF7) {
        if (!assembler.message.empty() && assembler.message[0] == 0xF0) {
            assembler.message.push_back(0xF7);
        } else {
            assembler.message.assign(1, 0xF7);
        }
        host_midi_write_event(time);
        assembler.message.clear();
        assembler.expected = 0;
        assembler.running_status = 0;
        return;
    }
    if (byte >= 0x80 && byte <= 0xEF) {
        assembler.running_status = byte;
        // Program change (Cxh) and channel pressure (Dxh) carry one data byte, the other channel
        // messages two; the status byte is counted as well.
        start_message(byte, (byte & 0xF0) == 0xC0 || (byte & 0xF0) == 0xD0 ? 2 : 3);
        return;
    }
    if (byte == 0xF0) {
        assembler.running_status = 0;
        start_message(byte, -1);
        return;
    }
    if (byte >= 0xF1) {
        // System common: it ends running status.
        assembler.running_status = 0;
        start_message(byte, common_length(byte));
        complete_if_due(time);
        return;
    }
    if (!assembler.message.empty()) {
        assembler.message.push_back(byte);
        complete_if_due(time);
        return;
    }
    // Running status: after 90h 3Ch 40h, the bytes 3Eh 40h form a second note-on, with 90h put
    // back in front. A data byte with no status to inherit is ignored.
    if (assembler.running_status != 0) {
        uint8_t status = assembler.running_status;
        start_message(status, (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3);
        assembler.message.push_back(byte);
        complete_if_due(time);
    }
}

void host_midi_file_discard()
{
    if (midi_file == nullptr) {
        return;
    }
    std::fclose(midi_file);
    midi_file = nullptr;
    os_remove(midi_temp_path.c_str());
    assembler = MidiAssembler{};
}

bool host_midi_file_close()
{
    if (midi_file == nullptr) {
        return true;
    }
    if (midi_bytes > 0) {
        const uint8_t end_of_track[4] = {0x00, 0xFF, 0x2F, 0x00};
        put(end_of_track, sizeof end_of_track);
        // The length covers the end-of-track event but not the 22 header bytes. One three-byte
        // note at delta 0 gives 22 + 4 + 4 = 30 bytes, so the length is 8. It must be taken before
        // put_be32 raises midi_bytes again.
        uint64_t track_length = midi_bytes - MIDI_HEADER_SIZE;
        if (std::fseek(midi_file, 18, SEEK_SET) == 0) {
            put_be32(static_cast<uint32_t>(track_length));
        } else {
            midi_write_failed = true;
        }
    }
    // fclose stands first so that the file is closed even after a failed write. Its own result
    // counts because it flushes the last buffered bytes.
    bool ok = std::fclose(midi_file) == 0 && !midi_write_failed;
    midi_file = nullptr;
    if (ok) {
        ok = os_replace(midi_temp_path.c_str(), midi_path.c_str()) == 0;
    }
    if (!ok) {
        // A recording that is not whole replaces nothing and leaves nothing.
        os_remove(midi_temp_path.c_str());
        std::fprintf(stderr, "tessarin: cannot write %s: the MIDI recording is not complete\n",
                     midi_path.c_str());
    }
    assembler = MidiAssembler{};
    return ok;
}
