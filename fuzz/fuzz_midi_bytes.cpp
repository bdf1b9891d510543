// Arbitrary MIDI byte streams, each byte with a time step, through the
// host's MIDI assembler into a standard MIDI file: whatever arrives, the
// file must read back as a well-formed single track in which every event
// carries its status byte, channel messages have their data bytes in the
// data range, exclusive messages end with F7h and the track length is the
// track's size.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_temp.h"
#include "host/midi_file.h"

namespace {

struct Reader {
    const std::vector<uint8_t>& bytes;
    size_t at;

    uint8_t next()
    {
        if (at >= bytes.size()) {
            std::abort();
        }
        return bytes[at++];
    }
    // A quantity of at most four bytes.
    uint32_t quantity()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b = next();
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) {
                return value;
            }
        }
        std::abort();
    }
};

int channel_length(uint8_t status)
{
    return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
}

void check_track(const std::vector<uint8_t>& file)
{
    if (file.empty()) {
        return; // nothing was recorded
    }
    static const uint8_t header[18] = {'M', 'T', 'h', 'd',  0,    0,   0,   6,   0,
                                       0,   0,   1,   0x56, 0x22, 'M', 'T', 'r', 'k'};
    if (file.size() < MIDI_HEADER_SIZE + 4 || std::memcmp(file.data(), header, sizeof header) != 0) {
        std::abort();
    }
    uint32_t length =
        (uint32_t{file[18]} << 24) | (uint32_t{file[19]} << 16) | (uint32_t{file[20]} << 8) | file[21];
    if (length != file.size() - MIDI_HEADER_SIZE) {
        std::abort();
    }
    Reader r{file, MIDI_HEADER_SIZE};
    for (;;) {
        r.quantity();
        uint8_t status = r.next();
        if (status >= 0x80 && status <= 0xEF) {
            for (int i = 1; i < channel_length(status); ++i) {
                if (r.next() >= 0x80) {
                    std::abort();
                }
            }
        } else if (status == 0xF0) {
            uint32_t n = r.quantity();
            if (n == 0) {
                std::abort();
            }
            for (uint32_t i = 0; i + 1 < n; ++i) {
                if (r.next() >= 0x80) {
                    std::abort();
                }
            }
            if (r.next() != 0xF7) {
                std::abort();
            }
        } else if (status == 0xF7) {
            // An escape: a lone F7h or a system-common message.
            uint32_t n = r.quantity();
            uint8_t first = r.next();
            if (n == 0 || first < 0xF1 || first > 0xF7) {
                std::abort();
            }
            for (uint32_t i = 1; i < n; ++i) {
                if (r.next() >= 0x80) {
                    std::abort();
                }
            }
        } else if (status == 0xFF) {
            uint8_t type = r.next();
            if (r.next() != 0 || (type != 0x01 && type != 0x2F)) {
                std::abort();
            }
            if (type == 0x2F) {
                // The end of the track is its last event.
                if (r.at != file.size()) {
                    std::abort();
                }
                return;
            }
        } else {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzz_temp_folder() + "/FUZZ.MID";
    if (!host_midi_file_open(path.c_str())) {
        std::abort();
    }
    uint64_t time = 0;
    for (size_t i = 0; i + 1 < size; i += 2) {
        // Small steps; FFh a gap longer than one delta holds.
        time += data[i + 1] == 0xFF ? 0x10000000ull : data[i + 1];
        host_midi_record_byte(data[i], time);
    }
    if (!host_midi_file_close()) {
        std::abort();
    }
    std::vector<uint8_t> file;
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
        uint8_t chunk[4096];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
            file.insert(file.end(), chunk, chunk + n);
        }
        std::fclose(in);
    } else {
        std::abort();
    }
    std::remove(path.c_str());
    check_track(file);
    return 0;
}
