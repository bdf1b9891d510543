// The strategic program's file layer fed arbitrary calls: a temporary game
// folder holds a file whose bytes come from the input, and the rest of the
// input is a sequence of the layer's calls with their arguments, run on the
// program's data segment.
//
// Input: a flags byte (bit 0 files writable, bit 1 the data file's name in
// lower case, bit 2 an old save file beside it), a little-endian length and
// that many bytes of the data file, then the calls: an operation byte and
// its arguments. An offset argument is one byte choosing one of 16 text
// slots, or F0h and above followed by a raw word; stream and segment
// arguments the same way with the stream records and the data segment.
#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_temp.h"
#include "machine/pc/memory.h"
#include "machine/programs/modules.h"
#include "machine/programs/realm_files.h"
#include "machine/programs/realm_module.h"

namespace {

constexpr uint16_t DS = REALM_DATA_SEGMENT;
constexpr uint16_t SLOTS = 0x4000;
constexpr uint16_t SLOT_SIZE = 0x80;
constexpr int STREAM_RECORDS = 20;
constexpr int MAX_CALLS = 256;
// A stream write larger than this is left out: it only repeats the data
// segment's bytes into the file and costs the run its time.
constexpr uint32_t MAX_STREAM_WRITE = 0x20000;

const char* const names[] = {"DATA.BIN", "data.bin",    "Data.Bin",     "SAVE.DAT", "save.dat",
                             "END.TBL",  "../DATA.BIN", "A:\\SAVE.DAT", "",         "r",
                             "w",        "rb",          "wb",           "a",        "NAMEISLONG.EXTENSION",
                             "SAVE.",    ".DAT"};
constexpr int NAME_COUNT = sizeof names / sizeof names[0];

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool done() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint16_t word()
    {
        uint16_t low = byte();
        return static_cast<uint16_t>(low | (byte() << 8));
    }
    uint16_t offset()
    {
        uint8_t b = byte();
        return b < 0xF0 ? static_cast<uint16_t>(SLOTS + (b % 16) * SLOT_SIZE) : word();
    }
    uint16_t stream()
    {
        uint8_t b = byte();
        return b < 0xF0 ? static_cast<uint16_t>(REALM_STREAMS_FIRST + 8 * (b % (STREAM_RECORDS + 4)))
                        : word();
    }
    uint16_t segment()
    {
        uint8_t b = byte();
        return b < 0xF0 ? DS : word();
    }
};

RealmModuleLink realm_link{};

void write_file(const std::string& name, const uint8_t* bytes, size_t count)
{
    std::FILE* file = std::fopen((fuzz_temp_folder() + "/" + name).c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    if (count != 0) {
        std::fwrite(bytes, 1, count, file);
    }
    std::fclose(file);
}

void empty_folder()
{
    DIR* dir = opendir(fuzz_temp_folder().c_str());
    if (dir == nullptr) {
        std::abort();
    }
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            std::remove((fuzz_temp_folder() + "/" + entry->d_name).c_str());
        }
    }
    closedir(dir);
}

void put_text(uint16_t offset, const char* text)
{
    for (size_t i = 0;; ++i) {
        pc_write8(DS, static_cast<uint16_t>(offset + i), static_cast<uint8_t>(text[i]));
        if (text[i] == '\0') {
            break;
        }
    }
}

void run_call(Input& in)
{
    uint8_t operation = static_cast<uint8_t>(in.byte() % 13);
    switch (operation) {
    case 0: {
        uint16_t offset = in.offset();
        uint8_t n = in.byte();
        for (uint8_t i = 0; i < n; ++i) {
            pc_write8(DS, static_cast<uint16_t>(offset + i), in.byte());
        }
        break;
    }
    case 1: {
        uint16_t offset = in.offset();
        put_text(offset, names[in.byte() % NAME_COUNT]);
        break;
    }
    case 2: {
        uint16_t name = in.offset();
        uint16_t access = in.word();
        dos_realm_open(name, access, in.offset());
        break;
    }
    case 3: {
        uint16_t name = in.offset();
        uint16_t attribute = in.word();
        dos_realm_create(name, attribute, in.offset());
        break;
    }
    case 4:
        dos_realm_close_handle(in.byte());
        break;
    case 5:
    case 6: {
        bool read = operation == 5;
        uint16_t handle = in.byte();
        uint16_t offset = in.offset();
        uint16_t segment = in.segment();
        uint16_t count = in.word();
        uint16_t count_offset = in.offset();
        if (read) {
            dos_realm_read(handle, offset, segment, count, count_offset);
        } else {
            dos_realm_write(handle, offset, segment, count, count_offset);
        }
        break;
    }
    case 7: {
        // Only the seek is served; any other function just reports itself
        // on the error stream.
        uint16_t block = in.offset();
        uint16_t out = in.offset();
        pc_write8(DS, static_cast<uint16_t>(block + 1), 0x42);
        dos_realm_intdos(block, out);
        break;
    }
    case 8: {
        uint16_t name = in.offset();
        dos_realm_fopen(name, in.offset());
        break;
    }
    case 9:
        dos_realm_fclose(in.stream());
        break;
    case 10:
    case 11: {
        bool read = operation == 10;
        uint16_t buffer = in.offset();
        uint16_t size = in.word();
        uint16_t count = in.word();
        uint16_t stream = in.stream();
        if (read) {
            dos_realm_fread(buffer, size, count, stream);
        } else if (static_cast<uint32_t>(size) * count <= MAX_STREAM_WRITE) {
            dos_realm_fwrite(buffer, size, count, stream);
        }
        break;
    }
    default:
        dos_realm_close_all_handles();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    realm_link.game_folder = fuzz_temp_folder().c_str();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in{data, size};
    uint8_t flags = in.byte();
    size_t length = in.word();
    if (length > size - in.at) {
        length = size > in.at ? size - in.at : 0;
    }
    empty_folder();
    write_file(flags & 2 ? "data.bin" : "DATA.BIN", data + in.at, length);
    in.at += length;
    if (flags & 4) {
        const uint8_t old[] = {'o', 'l', 'd'};
        write_file("save.dat", old, sizeof old);
    }

    realm_link.files_writable = flags & 1;
    mod_realm_init(pc_mem(DS, 0), DS, HAND_OVER_SEGMENT, &realm_link);
    pc_fill(DS, 0, 0, 0x10000);
    pc_write16(DS, REALM_STREAMS_END_WORD,
               static_cast<uint16_t>(REALM_STREAMS_FIRST + 8 * (STREAM_RECORDS - 1)));

    for (int calls = 0; calls < MAX_CALLS && !in.done(); ++calls) {
        run_call(in);
    }
    dos_realm_close_all_handles();
    return 0;
}
