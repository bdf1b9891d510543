// Game files and the MZ loader.
#include "machine/game_files.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "machine/memory.h"

namespace {
// Finds game files in a host folder and puts their contents into emulated memory. A loader reads
// the complete file into a heap buffer, copies the image across and frees the buffer before it
// returns. Finding and loading are separate steps: mod_open_game_file yields a path that a loader
// can take. The folder pointer is shared state, so it has to be set before names are looked up.
const char* game_folder = ".";

// Little-endian: the bytes 34h 12h give 1234h. The caller makes sure that offset + 1 still lies in
// the buffer.
uint16_t word_at(const uint8_t* bytes, uint32_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Each 16 bytes move on to the next segment, so an image may exceed 64 KB: byte 12345h goes to
// segment + 1234h, offset 5.
void copy_image(const uint8_t* image, uint32_t size, uint16_t segment)
{
    for (uint32_t i = 0; i < size; ++i) {
        *pc_mem(static_cast<uint16_t>(segment + i / 16), static_cast<uint16_t>(i % 16)) = image[i];
    }
}
} // namespace

void mod_set_game_folder(const char* folder)
{
    // Only the pointer is kept, so the caller's string must outlive its use here.
    game_folder = folder != nullptr ? folder : ".";
}

const char* mod_game_folder()
{
    return game_folder;
}

uint8_t* mod_read_whole_file(const char* path, uint32_t* size)
{
    *size = 0;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return nullptr;
    }
    uint8_t* buffer = nullptr;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long length = std::ftell(file);
        if (length > 0 && std::fseek(file, 0, SEEK_SET) == 0) {
            buffer = new uint8_t[static_cast<size_t>(length)];
            if (std::fread(buffer, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length)) {
                *size = static_cast<uint32_t>(length);
            } else {
                delete[] buffer;
                buffer = nullptr;
            }
        }
    }
    std::fclose(file);
    return buffer;
}

bool mod_open_game_file(const char* name, char path[GAME_PATH_MAX])
{
    // snprintf returns the length it wanted, so GAME_PATH_MAX or more means a truncated path,
    // which is not tried.
    if (std::snprintf(path, GAME_PATH_MAX, "%s/%s", game_folder, name) < GAME_PATH_MAX) {
        if (std::FILE* file = std::fopen(path, "rb")) {
            std::fclose(file);
            mod_game_file_check(name, path);
            return true;
        }
    }
    char lower[64];
    size_t n = 0;
    for (; name[n] != '\0' && n < sizeof lower - 1; ++n) {
        // tolower is defined only for unsigned char values and EOF, hence the cast for characters
        // above 7Fh.
        lower[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[n])));
    }
    lower[n] = '\0';
    if (std::snprintf(path, GAME_PATH_MAX, "%s/%s", game_folder, lower) < GAME_PATH_MAX) {
        if (std::FILE* file = std::fopen(path, "rb")) {
            std::fclose(file);
            mod_game_file_check(name, path);
            return true;
        }
    }
    return false;
}

void mod_game_file_check(const char*, const char*) {}

void mod_game_file_checks_reset() {}

bool mod_load_exe(const char* path, uint16_t segment, ExeLoadInfo* info)
{
    uint32_t size = 0;
    uint8_t* file = mod_read_whole_file(path, &size);
    if (file == nullptr) {
        return false;
    }
    bool ok = false;
    // The 28 bytes cover the fixed header, so the word reads up to offset 24 stay inside the
    // buffer.
    if (size >= 28 && file[0] == 'M' && file[1] == 'Z') {
        uint32_t last = word_at(file, 2), pages = word_at(file, 4);
        uint32_t end = pages * 512;
        // The last page may be partly used: 3 pages with 100 bytes in the last give 1536 - 412 =
        // 1124.
        if (last != 0) {
            end -= 512 - last;
        }
        end = end < size ? end : size;
        uint32_t header = word_at(file, 8) * 16u;
        if (end >= header) {
            copy_image(file + header, end - header, segment);
            uint32_t relocations = word_at(file, 6), table = word_at(file, 24);
            // An entry is an offset and a segment word; the loop stops at the first entry that
            // does not fit in the file.
            for (uint32_t i = 0; i < relocations && table + i * 4 + 4 <= size; ++i) {
                uint16_t offset = word_at(file, table + i * 4);
                uint16_t seg = static_cast<uint16_t>(segment + word_at(file, table + i * 4 + 2));
                // The image was linked for segment 0, so the load segment is added to the word
                // already copied into emulated memory.
                pc_write16(seg, offset, static_cast<uint16_t>(pc_read16(seg, offset) + segment));
            }
            info->cs = static_cast<uint16_t>(segment + word_at(file, 22));
            info->ip = word_at(file, 20);
            info->ss = static_cast<uint16_t>(segment + word_at(file, 14));
            info->sp = word_at(file, 16);
            info->min_alloc = word_at(file, 10);
            info->max_alloc = word_at(file, 12);
            // Rounded up to whole paragraphs: 1092 image bytes give 69.
            info->paragraphs = static_cast<uint16_t>((end - header + 15) / 16);
            ok = true;
        }
    }
    delete[] file;
    return ok;
}

bool mod_load_raw_file(const char* path, uint16_t segment, uint32_t* count)
{
    uint32_t size = 0;
    uint8_t* file = mod_read_whole_file(path, &size);
    if (file == nullptr) {
        return false;
    }
    copy_image(file, size, segment);
    if (count != nullptr) {
        *count = size;
    }
    delete[] file;
    return true;
}
