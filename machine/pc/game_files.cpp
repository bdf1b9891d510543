// Game files, their version check and the MZ loader. A program is unpacked
// and relocated in a host buffer first and copied only once it is whole, so a
// damaged file never leaves half an image in the emulated memory.
#include "machine/pc/game_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "machine/pc/memory.h"

namespace {
const char* game_folder = ".";

GameFileNote note{};
// The archive the running program opened or tried to, for its items.
char archive_name[GAME_NOTE_MAX];
bool archive_opened = false;

void copy_note(char (&to)[GAME_NOTE_MAX], const char* from)
{
    std::snprintf(to, GAME_NOTE_MAX, "%s", from != nullptr ? from : "");
}

struct GameFileCheck {
    const char* name;
    uint32_t crc1, crc2;
    bool known;   // the accepted values are those of the release
    bool checked; // this run
};

// The release's CRC-32 values are taken from its files, which are not at
// hand: an entry stays unchecked until its values are installed.
GameFileCheck game_file_checks[13] = {
    {"OVERTURE.EXE", 0, 0, false, false}, {"REALM.EXE", 0, 0, false, false},
    {"CLASH.EXE", 0, 0, false, false},    {"WARFIELD.EXE", 0, 0, false, false},
    {"BRAWL.EXE", 0, 0, false, false},    {"PIXELDRV.EXE", 0, 0, false, false},
    {"EPLATES.BRL", 0, 0, false, false},  {"SUNDRY.EXE", 0, 0, false, false},
    {"NAUDIO.MRV", 0, 0, false, false},   {"GLYPHS.MRV", 0, 0, false, false},
    {"IAUDIO.MRV", 0, 0, false, false},   {"TAUDIO.MRV", 0, 0, false, false},
    {"AAUDIO.MRV", 0, 0, false, false},
};

constexpr std::array<uint32_t, 256> crc_table = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}();

constexpr uint32_t EXEPACK_TEXT_SIZE = 22;
constexpr char EXEPACK_TEXT[] = "Packed file is corrupt";

GameFileCheck* find_check(const char* name)
{
    for (GameFileCheck& entry : game_file_checks) {
        if (std::strcmp(entry.name, name) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

uint16_t word_at(const uint8_t* bytes, uint32_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Bytes between segment:0 and the limit paragraph.
uint32_t room_below(uint16_t segment, uint32_t limit)
{
    if (limit > LOAD_LIMIT_TOP) {
        limit = LOAD_LIMIT_TOP;
    }
    return segment < limit ? (limit - segment) * 16 : 0;
}

bool fits(uint32_t size, uint16_t segment, uint32_t limit)
{
    return size <= room_below(segment, limit) && (size + 15) / 16 <= 0xFFFF;
}

void copy_image(const uint8_t* image, uint32_t size, uint16_t segment)
{
    for (uint32_t i = 0; i < size; ++i) {
        *pc_mem(static_cast<uint16_t>(segment + i / 16), static_cast<uint16_t>(i % 16)) = image[i];
    }
}

// Adds segment to the word at (segment + delta):offset, as the 8086 would
// address it; the word must lie inside the image loaded at segment.
bool relocate(std::vector<uint8_t>& image, uint16_t segment, uint16_t delta, uint16_t offset)
{
    uint32_t start = static_cast<uint32_t>(segment) * 16;
    uint32_t base = static_cast<uint32_t>(static_cast<uint16_t>(segment + delta)) * 16;
    uint32_t low = base + offset;
    uint32_t high = base + static_cast<uint16_t>(offset + 1);
    if (low < start || high < start || low - start >= image.size() || high - start >= image.size()) {
        return false;
    }
    uint8_t* lo = &image[low - start];
    uint8_t* hi = &image[high - start];
    uint16_t value = static_cast<uint16_t>((*lo | (*hi << 8)) + segment);
    *lo = static_cast<uint8_t>(value);
    *hi = static_cast<uint8_t>(value >> 8);
    return true;
}

// Unpacks the EXEPACK stream backwards from the end of the packed bytes.
bool exepack_unpack(const uint8_t* image, uint32_t r, std::vector<uint8_t>& output)
{
    uint32_t w = static_cast<uint32_t>(output.size());
    for (;;) {
        if (r <= 2) {
            return false;
        }
        uint8_t cmd = image[r - 1];
        uint32_t count = word_at(image, r - 3);
        if ((cmd & 0xFE) == 0xB0) {
            if (r == 3 || count > w) {
                return false;
            }
            uint8_t fill = image[r - 4];
            r -= 4;
            w -= count;
            std::fill_n(output.begin() + w, count, fill);
        } else if ((cmd & 0xFE) == 0xB2) {
            if (count > r - 3 || count > w) {
                return false;
            }
            r -= 3 + count;
            w -= count;
            std::copy_n(image + r, count, output.begin() + w);
        } else {
            return false;
        }
        if ((cmd & 1) != 0) {
            if (r != w) {
                return false;
            }
            std::copy_n(image, r, output.begin());
            return true;
        }
    }
}

// The unpacked, relocated image of an EXEPACK-packed program; header is the
// packer's record at image offset cs * 16.
bool exepack_load(const uint8_t* image, uint32_t size, uint32_t header, uint16_t segment, uint32_t limit,
                  std::vector<uint8_t>& output, ExeLoadInfo& info)
{
    uint32_t unpacked_paragraphs = word_at(image, header + 12);
    if (!fits(unpacked_paragraphs * 16, segment, limit)) {
        return false;
    }
    uint32_t r = header;
    while (r > 0 && image[r - 1] == 0xFF) {
        --r;
    }
    output.assign(unpacked_paragraphs * 16, 0);
    if (!exepack_unpack(image, r, output)) {
        return false;
    }
    uint32_t text = header;
    while (text + EXEPACK_TEXT_SIZE <= size &&
           std::memcmp(image + text, EXEPACK_TEXT, EXEPACK_TEXT_SIZE) != 0) {
        ++text;
    }
    if (text + EXEPACK_TEXT_SIZE > size) {
        return false;
    }
    // The 16 lists (one per 64 KB of the image) are applied to the buffer, so
    // a damaged one fails before anything reaches the emulated memory.
    uint32_t at = text + EXEPACK_TEXT_SIZE;
    for (uint32_t k = 0; k < 16; ++k) {
        if (at + 2 > size) {
            return false;
        }
        uint32_t count = word_at(image, at);
        at += 2;
        for (uint32_t j = 0; j < count; ++j) {
            if (at + 2 > size ||
                !relocate(output, segment, static_cast<uint16_t>(k * 0x1000), word_at(image, at))) {
                return false;
            }
            at += 2;
        }
    }
    info.ip = word_at(image, header);
    info.cs = static_cast<uint16_t>(segment + word_at(image, header + 2));
    info.sp = word_at(image, header + 8);
    info.ss = static_cast<uint16_t>(segment + word_at(image, header + 10));
    info.paragraphs = static_cast<uint16_t>(unpacked_paragraphs);
    return true;
}

// The loaded image of the MZ file, unpacked and relocated, and its entry.
bool exe_image(const uint8_t* file, uint32_t size, uint16_t segment, uint32_t limit,
               std::vector<uint8_t>& output, ExeLoadInfo& info)
{
    if (size < 28 || file[0] != 'M' || file[1] != 'Z') {
        return false;
    }
    int64_t last = word_at(file, 2);
    int64_t pages_end = static_cast<int64_t>(word_at(file, 4)) * 512;
    if (last != 0) {
        pages_end -= 512 - last;
    }
    uint32_t end = pages_end < 0 ? 0 : pages_end < size ? static_cast<uint32_t>(pages_end) : size;
    uint32_t header = static_cast<uint32_t>(word_at(file, 8)) * 16;
    if (end < header) {
        return false;
    }
    const uint8_t* image = file + header;
    uint32_t image_size = end - header;
    info.min_alloc = word_at(file, 10);
    info.max_alloc = word_at(file, 12);
    uint16_t relocations = word_at(file, 6);
    uint32_t cs = word_at(file, 22);
    if (relocations == 0 && image_size >= cs * 16 + 18 && image[cs * 16 + 16] == 'R' &&
        image[cs * 16 + 17] == 'B') {
        return exepack_load(image, image_size, cs * 16, segment, limit, output, info);
    }
    if (!fits(image_size, segment, limit)) {
        return false;
    }
    output.assign(image, image + image_size);
    uint32_t table = word_at(file, 24);
    for (uint32_t i = 0; i < relocations && table + i * 4 + 4 <= size; ++i) {
        if (!relocate(output, segment, word_at(file, table + i * 4 + 2), word_at(file, table + i * 4))) {
            return false;
        }
    }
    info.cs = static_cast<uint16_t>(segment + cs);
    info.ip = word_at(file, 20);
    info.ss = static_cast<uint16_t>(segment + word_at(file, 14));
    info.sp = word_at(file, 16);
    info.paragraphs = static_cast<uint16_t>((image_size + 15) / 16);
    return true;
}

// GAMEDIR/name when the path fits and the file opens for reading.
bool try_game_path(const char* name, char path[GAME_PATH_MAX])
{
    int length = std::snprintf(path, GAME_PATH_MAX, "%s/%s", game_folder, name);
    if (length < 0 || length >= GAME_PATH_MAX) {
        path[0] = '\0';
        return false;
    }
    std::FILE* file = mod_open_regular_file(path);
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

uint32_t file_crc32(const char* path)
{
    std::FILE* file = mod_open_regular_file(path);
    if (file == nullptr) {
        return 0;
    }
    static uint8_t buffer[16384];
    uint32_t crc = 0;
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        crc = mod_crc32(buffer, static_cast<uint32_t>(got), crc);
    }
    std::fclose(file);
    return crc;
}
} // namespace

void mod_set_game_folder(const char* folder)
{
    game_folder = folder != nullptr ? folder : ".";
}

const char* mod_game_folder()
{
    return game_folder;
}

std::FILE* mod_open_regular_file(const char* path, RegularFileOpen* why, int* error)
{
    RegularFileOpen ignored_why;
    int ignored_error;
    why = why != nullptr ? why : &ignored_why;
    error = error != nullptr ? error : &ignored_error;
    *error = 0;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        *why = errno == ENOENT || errno == ENOTDIR ? RegularFileOpen::MISSING : RegularFileOpen::UNREADABLE;
        return nullptr;
    }
    struct stat status;
    std::FILE* file = nullptr;
    if (fstat(fd, &status) != 0) {
        *error = errno;
        *why = RegularFileOpen::UNREADABLE;
    } else if (S_ISDIR(status.st_mode)) {
        *why = RegularFileOpen::FOLDER;
    } else if (!S_ISREG(status.st_mode)) {
        *why = RegularFileOpen::NOT_REGULAR;
    } else {
        // A regular file's reads never wait; the flag only kept the open
        // from doing so.
        int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) {
            fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        }
        file = fdopen(fd, "rb");
        if (file == nullptr) {
            *error = errno;
            *why = RegularFileOpen::UNREADABLE;
        } else {
            *why = RegularFileOpen::OPENED;
            return file;
        }
    }
    close(fd);
    return nullptr;
}

void mod_note_game_file(const char* name, bool found)
{
    copy_note(note.file, name);
    note.item[0] = '\0';
    note.missing_archive[0] = '\0';
    note.found = found;
}

void mod_note_game_archive(const char* name, bool opened)
{
    copy_note(archive_name, name);
    archive_opened = name != nullptr && opened;
}

void mod_note_game_item(const char* name, bool in_archive)
{
    if (in_archive && archive_opened) {
        copy_note(note.file, archive_name);
        copy_note(note.item, name);
        note.missing_archive[0] = '\0';
        note.found = true;
    } else if (!in_archive && !archive_opened && archive_name[0] != '\0') {
        copy_note(note.missing_archive, archive_name);
    }
}

const GameFileNote& mod_game_file_note()
{
    return note;
}

void mod_game_file_note_reset()
{
    note = GameFileNote{};
    archive_name[0] = '\0';
    archive_opened = false;
}

uint8_t* mod_read_whole_file(const char* path, uint32_t* size)
{
    *size = 0;
    std::FILE* file = mod_open_regular_file(path);
    if (file == nullptr) {
        return nullptr;
    }
    uint8_t* buffer = nullptr;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long length = std::ftell(file);
        // A size beyond 32 bits (or a folder's) is no game file.
        if (length > 0 && static_cast<unsigned long>(length) <= 0xFFFFFFFFul &&
            std::fseek(file, 0, SEEK_SET) == 0) {
            buffer = new (std::nothrow) uint8_t[static_cast<size_t>(length)];
            if (buffer != nullptr &&
                std::fread(buffer, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length)) {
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
    if (try_game_path(name, path)) {
        mod_note_game_file(name, true);
        mod_game_file_check(name, path);
        return true;
    }
    std::string lower = name;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    bool found = try_game_path(lower.c_str(), path);
    mod_note_game_file(name, found);
    if (found) {
        mod_game_file_check(name, path);
        return true;
    }
    path[0] = '\0';
    return false;
}

uint32_t mod_crc32(const uint8_t* bytes, uint32_t size, uint32_t crc)
{
    crc = ~crc;
    for (uint32_t i = 0; i < size; ++i) {
        crc = crc_table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

void mod_game_file_check(const char* name, const char* path)
{
    GameFileCheck* entry = find_check(name);
    if (entry == nullptr || !entry->known || entry->checked) {
        return;
    }
    entry->checked = true;
    uint32_t crc = file_crc32(path);
    if (crc != entry->crc1 && crc != entry->crc2) {
        std::fprintf(
            stderr,
            "tessarin: %s is not the version the game was rebuilt from (612.40, the original floppy's): "
            "it may not work\n",
            name);
    }
}

void mod_game_file_checks_reset()
{
    for (GameFileCheck& entry : game_file_checks) {
        entry.checked = false;
    }
}

bool mod_game_file_check_set_values(const char* name, uint32_t crc1, uint32_t crc2)
{
    GameFileCheck* entry = find_check(name);
    if (entry == nullptr) {
        return false;
    }
    entry->crc1 = crc1;
    entry->crc2 = crc2;
    entry->known = true;
    return true;
}

void mod_game_file_check_values_clear()
{
    for (GameFileCheck& entry : game_file_checks) {
        entry = GameFileCheck{entry.name, 0, 0, false, false};
    }
}

uint32_t mod_default_load_limit(uint16_t segment)
{
    return segment < LOAD_LIMIT_CONVENTIONAL ? LOAD_LIMIT_CONVENTIONAL : LOAD_LIMIT_TOP;
}

bool mod_load_exe_bounded(const char* path, uint16_t segment, uint32_t limit, ExeLoadInfo* info)
{
    uint32_t size = 0;
    uint8_t* file = mod_read_whole_file(path, &size);
    if (file == nullptr) {
        return false;
    }
    std::vector<uint8_t> image;
    ExeLoadInfo loaded{};
    bool ok = exe_image(file, size, segment, limit, image, loaded);
    delete[] file;
    if (!ok) {
        return false;
    }
    copy_image(image.data(), static_cast<uint32_t>(image.size()), segment);
    *info = loaded;
    return true;
}

bool mod_load_exe(const char* path, uint16_t segment, ExeLoadInfo* info)
{
    return mod_load_exe_bounded(path, segment, mod_default_load_limit(segment), info);
}

bool mod_load_raw_file_bounded(const char* path, uint16_t segment, uint32_t limit, uint32_t* count)
{
    uint32_t size = 0;
    uint8_t* file = mod_read_whole_file(path, &size);
    if (file == nullptr) {
        return false;
    }
    bool ok = size <= room_below(segment, limit);
    if (ok) {
        copy_image(file, size, segment);
        if (count != nullptr) {
            *count = size;
        }
    }
    delete[] file;
    return ok;
}

bool mod_load_raw_file(const char* path, uint16_t segment, uint32_t* count)
{
    return mod_load_raw_file_bounded(path, segment, mod_default_load_limit(segment), count);
}
