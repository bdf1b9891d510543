// Game files, their version check and the MZ loader. A program is unpacked
// and relocated in a host buffer first and copied only once it is whole, so a
// damaged file never leaves half an image in the emulated memory.
#include "machine/pc/game_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "machine/pc/memory.h"
#include "os/os.h"

namespace {
// Holds the caller's pointer, not a copy, so the string given to mod_set_game_folder must stay
// alive and unchanged for as long as game files are opened.
const char* game_folder = ".";

// The last noted open. mod_note_game_file replaces it whole, so details added by
// mod_note_game_item must come after that call.
GameFileNote note{};
// The archive the running program opened or tried to, for its items.
char archive_name[GAME_NOTE_MAX];
// These describe how the archive's own open went. They are kept apart from note because a later
// plain open overwrites note, while the archive's outcome is still needed to explain a lookup that
// failed.
RegularFileOpen archive_state = RegularFileOpen::MISSING;
int archive_error = 0;
bool archive_cut = false;
// An empty string means there is no fault to report. Noting another game file clears it, so the
// fault must be set after the opens it belongs to.
std::string overlay_fault;
RegularFileOpen overlay_state = RegularFileOpen::OPENED;

// Cuts a long name to fit and ends it with a zero; null becomes an empty name. Names compared with
// a stored note must be cut the same way first, or two equal long names would differ.
void copy_note(char (&to)[GAME_NOTE_MAX], const char* from)
{
    std::snprintf(to, GAME_NOTE_MAX, "%s", from != nullptr ? from : "");
}

// One row per game file, found by exact name. mod_game_file_check skips the row until known is
// set, and does its work once until checked is cleared.
struct GameFileCheck {
    const char* name;
    // A file passes when its CRC equals either value.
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

// Built at compile time for the reflected CRC-32: entry n is the remainder after shifting the byte
// n through eight steps, low bit first. mod_crc32 depends on this bit order.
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

// The length without the terminating zero, which the array has but the packed file need not have.
// It also gives the distance from the message to the relocation lists that follow it.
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

// Little-endian read: the bytes 34h 12h give 1234h. There is no bounds check, so the caller must
// already know that offset + 1 is inside the buffer.
uint16_t word_at(const uint8_t* bytes, uint32_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Bytes between segment:0 and the limit paragraph.
uint32_t room_below(uint16_t segment, uint32_t limit)
{
    // A limit above the top is lowered to it, and a segment at or above the limit has no room at
    // all instead of wrapping to a huge number. Segment 1000h with limit 1010h leaves 16
    // paragraphs, or 256 bytes.
    if (limit > LOAD_LIMIT_TOP) {
        limit = LOAD_LIMIT_TOP;
    }
    return segment < limit ? (limit - segment) * 16 : 0;
}

bool fits(uint32_t size, uint16_t segment, uint32_t limit)
{
    // The second test keeps the rounded-up paragraph count within 16 bits, as ExeLoadInfo stores
    // it in a word.
    return size <= room_below(segment, limit) && (size + 15) / 16 <= 0xFFFF;
}

// Moves the segment on every 16 bytes and keeps the offset below 16, so an image over 64 KB does
// not wrap inside one segment. Byte 12345h goes to (segment + 1234h):5. The caller must have
// checked the size against the room first.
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
    // The segment sum wraps at 16 bits, and below the offset of the high byte wraps too, so the
    // two bytes of a word at offset FFFFh are not neighbours. With segment 1000h, delta 10h and
    // offset 4, low is 10104h and the index into image is 104h.
    uint32_t base = static_cast<uint32_t>(static_cast<uint16_t>(segment + delta)) * 16;
    uint32_t low = base + offset;
    uint32_t high = base + static_cast<uint16_t>(offset + 1);
    // The comparisons with start come first because the subtractions are unsigned: an address
    // below the image would otherwise turn into a large index.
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
    // r and w are both one past the next byte to use, r in the packed bytes and w in the output,
    // and both move down. Packed data is read from image and written to a separate buffer, so
    // neither can overwrite the other.
    uint32_t w = static_cast<uint32_t>(output.size());
    for (;;) {
        if (r <= 2) {
            return false;
        }
        // A command is read from its end: the code byte last, the 16-bit count before it, then the
        // data. The bytes AAh 05h 00h B1h mean: fill 5 bytes with AAh, and this is the last
        // command.
        uint8_t cmd = image[r - 1];
        uint32_t count = word_at(image, r - 3);
        if ((cmd & 0xFE) == 0xB0) {
            // A fill takes four bytes, so r must be at least 4. The test against w stops a run
            // that would start before the output.
            if (r == 3 || count > w) {
                return false;
            }
            uint8_t fill = image[r - 4];
            r -= 4;
            w -= count;
            std::fill_n(output.begin() + w, count, fill);
        } else if ((cmd & 0xFE) == 0xB2) {
            // A copy is followed downwards by count literal bytes, so the packed side needs count
            // bytes below the three just read, and the output needs the same room.
            if (count > r - 3 || count > w) {
                return false;
            }
            r -= 3 + count;
            w -= count;
            std::copy_n(image + r, count, output.begin() + w);
        } else {
            return false;
        }
        // The low bit marks the last command. What is left at the front was stored unpacked and
        // must fill the rest of the output exactly, so r has to equal w. With 11 packed bytes left
        // and 11 output bytes open, those 11 are copied as they stand.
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
    // The caller has checked that the record's first 18 bytes are inside the image, so these fixed
    // offsets can be read. The room is tested on the unpacked size, before the buffer is
    // allocated.
    uint32_t unpacked_paragraphs = word_at(image, header + 12);
    if (!fits(unpacked_paragraphs * 16, segment, limit)) {
        return false;
    }
    // The packed bytes end where the record begins, padded with FFh. The padding has to be skipped
    // because FFh is not a command code and exepack_unpack would refuse it.
    uint32_t r = header;
    while (r > 0 && image[r - 1] == 0xFF) {
        --r;
    }
    output.assign(unpacked_paragraphs * 16, 0);
    if (!exepack_unpack(image, r, output)) {
        return false;
    }
    // The unpacking code between the record and the message varies in length, so the message is
    // searched for byte by byte. The relocation lists start right after it; without the message
    // there is no way to find them and the load fails.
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
    // Each list is a count word followed by that many offset words. List k serves the segment k *
    // 1000h paragraphs into the image, so list 2 with offset 10h patches image byte 20010h. An
    // empty list is just a zero count.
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
    // The packed program's own entry comes from the record, since the MZ header's entry leads to
    // the unpacker. The allocation fields were already set from the MZ header by exe_image.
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
    // 28 bytes cover every fixed header field read below, the last being the word at offset 24.
    if (size < 28 || file[0] != 'M' || file[1] != 'Z') {
        return false;
    }
    int64_t last = word_at(file, 2);
    // The header counts 512-byte pages, and a nonzero last says how much of the final one is used:
    // 3 pages with last 100 give 1536 - 412 = 1124 bytes. Signed 64-bit arithmetic lets a count
    // such as 0 pages with last 100 go negative, and it is then taken as zero.
    int64_t pages_end = static_cast<int64_t>(word_at(file, 4)) * 512;
    if (last != 0) {
        pages_end -= 512 - last;
    }
    // The end never passes the bytes really read. A shortened file can therefore get through here,
    // which is why its claimed size is compared separately by mod_exe_claimed_size's callers.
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
    // An EXEPACK file has no MZ relocations, and its CS points at the packer's record, which has
    // RB at offset 16. The demand for 18 bytes covers both the signature and the words
    // exepack_load reads.
    if (relocations == 0 && image_size >= cs * 16 + 18 && image[cs * 16 + 16] == 'R' &&
        image[cs * 16 + 17] == 'B') {
        return exepack_load(image, image_size, cs * 16, segment, limit, output, info);
    }
    if (!fits(image_size, segment, limit)) {
        return false;
    }
    output.assign(image, image + image_size);
    // The table's offset counts from the start of the file, not of the image. Each entry is four
    // bytes, the offset word first and the segment word second, so the words are passed to
    // relocate in reverse order.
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
    // Rounded up, so a part paragraph counts as a whole one: 33 bytes take 3 paragraphs.
    info.paragraphs = static_cast<uint16_t>((image_size + 15) / 16);
    return true;
}

// GAMEDIR/name when the path fits and the file opens for reading; why
// (when asked) says why not.
bool try_game_path(const char* name, char path[GAME_PATH_MAX], RegularFileOpen* why = nullptr,
                   int* error = nullptr)
{
    // A path too long for the buffer is reported as missing with no error, and path is emptied so
    // that a cut path is never opened. A failed open leaves the tried path in place.
    int length = std::snprintf(path, GAME_PATH_MAX, "%s%c%s", game_folder, OS_SEPARATOR, name);
    if (length < 0 || length >= GAME_PATH_MAX) {
        path[0] = '\0';
        if (why != nullptr) {
            *why = RegularFileOpen::MISSING;
        }
        if (error != nullptr) {
            *error = 0;
        }
        return false;
    }
    std::FILE* file = mod_open_regular_file(path, why, error);
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

// The name with A-Z in lower case: the second name a game file is
// looked for under.
std::string lower_case_name(const char* name)
{
    std::string lower = name;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

std::string cut_short_text(const std::string& name, uint64_t size, uint32_t claimed)
{
    return name + " is damaged: cut short (" + std::to_string(size) + " of " + std::to_string(claimed) +
           " bytes)";
}

uint32_t file_crc32(const char* path)
{
    std::FILE* file = mod_open_regular_file(path);
    if (file == nullptr) {
        return 0;
    }
    // Static, so the 16 KB stay off the stack; calls must not overlap. Each block continues from
    // the previous CRC, which gives the same result as one pass over the whole file.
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
    // Null outputs are pointed at locals, so the code below can write to both without testing
    // them.
    why = why != nullptr ? why : &ignored_why;
    error = error != nullptr ? error : &ignored_error;
    *error = 0;
    OsOpen found = OsOpen::UNREADABLE;
    std::FILE* file = os_open_regular(path, &found, error);
    switch (found) {
    case OsOpen::OPENED:
        *why = RegularFileOpen::OPENED;
        break;
    case OsOpen::MISSING:
        *why = RegularFileOpen::MISSING;
        break;
    case OsOpen::FOLDER:
        *why = RegularFileOpen::FOLDER;
        break;
    case OsOpen::NOT_REGULAR:
        *why = RegularFileOpen::NOT_REGULAR;
        break;
    // A busy file is split off from other unreadable ones because mod_file_remedy gives no advice
    // to replace it.
    case OsOpen::UNREADABLE:
        *why = *error == EBUSY ? RegularFileOpen::HELD : RegularFileOpen::UNREADABLE;
        break;
    }
    return file;
}

// Starts a new note, dropping the item and archive of the last one and any overlay fault.
// mod_note_game_archive and mod_note_game_item read this note, so they must follow the open they
// describe.
void mod_note_game_file(const char* name, RegularFileOpen state, int error, uint64_t size)
{
    note = GameFileNote{};
    overlay_fault.clear();
    copy_note(note.file, name);
    note.state = state;
    note.error = error;
    note.size = size;
}

void mod_note_game_archive(const char* name, bool opened)
{
    // A null name leaves the archive name empty, which makes mod_note_game_item do nothing until
    // another archive is noted.
    copy_note(archive_name, name);
    archive_state = RegularFileOpen::MISSING;
    archive_error = 0;
    archive_cut = false;
    if (name != nullptr && opened) {
        archive_state = RegularFileOpen::OPENED;
    } else if (name != nullptr && std::strcmp(note.file, archive_name) == 0) {
        // The open that failed has just noted why.
        archive_state = note.state != RegularFileOpen::OPENED ? note.state : RegularFileOpen::UNREADABLE;
        archive_error = note.error;
    }
}

void mod_note_game_item(const char* name, bool in_archive)
{
    if (archive_name[0] == '\0') {
        return;
    }
    if (in_archive) {
        // An item found in the archive makes the archive the last game file, with the item as a
        // detail, replacing whatever was noted before.
        if (archive_state == RegularFileOpen::OPENED) {
            note = GameFileNote{};
            copy_note(note.file, archive_name);
            copy_note(note.item, name);
        }
        return;
    }
    // The plain open of the name, just noted, gets the archive it was
    // looked for in first.
    char item[GAME_NOTE_MAX];
    // The name is cut to the stored length before it is compared. If the last note is for another
    // name, it is left alone, as the archive has nothing to do with it.
    copy_note(item, name);
    if (std::strcmp(note.file, item) == 0) {
        copy_note(note.archive, archive_name);
        note.archive_state = archive_state;
        note.archive_error = archive_error;
        note.archive_cut = archive_cut;
    }
}

// Call this after mod_note_game_archive, which clears the flag, and before mod_note_game_item,
// which copies it into the note.
void mod_note_game_archive_cut()
{
    archive_cut = true;
}

// The reference is to the live note, so its contents change with the next note or reset; copy it
// to keep it.
const GameFileNote& mod_game_file_note()
{
    return note;
}

void mod_note_game_overlay_fault(const std::string& fault, RegularFileOpen state)
{
    overlay_fault = fault;
    overlay_state = state;
}

std::string mod_game_overlay_line(const char* folder)
{
    if (overlay_fault.empty()) {
        return "";
    }
    return "tessarin: " + overlay_fault + mod_file_remedy_end(overlay_state, folder) + "\n";
}

void mod_game_file_note_reset()
{
    note = GameFileNote{};
    overlay_fault.clear();
    archive_name[0] = '\0';
    archive_state = RegularFileOpen::MISSING;
    archive_error = 0;
    archive_cut = false;
}

std::string mod_printable_name(const char* name)
{
    std::string text;
    for (const char* c = name; *c != '\0'; ++c) {
        // The cast stops a signed char from being sign-extended: byte E9h prints as \xE9, not as
        // the first digits of FFFFFFE9. The five-byte buffer holds the backslash, the x, two
        // digits and the final zero.
        auto byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte >= 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        } else {
            text += *c;
        }
    }
    return text;
}

// An opened file gives an empty text, as there is nothing to report about its state. When no error
// number was recorded for a failed read, the general input/output error stands in for it.
std::string mod_file_state_text(const std::string& name, RegularFileOpen state, int error, uint64_t size)
{
    switch (state) {
    case RegularFileOpen::OPENED:
        break;
    case RegularFileOpen::MISSING:
        return name + " is missing";
    case RegularFileOpen::FOLDER:
        return name + " is a folder, not the game's file";
    case RegularFileOpen::NOT_REGULAR:
        return name + " is not a regular file";
    case RegularFileOpen::UNREADABLE:
    case RegularFileOpen::READ_ERROR:
        return name + " cannot be read: " + os_error_text(error != 0 ? error : EIO);
    case RegularFileOpen::HELD:
        return name + " cannot be read: " + os_error_text(EBUSY);
    case RegularFileOpen::TOO_LARGE:
        return name + " is damaged: too big for its place in memory (" + std::to_string(size) + " bytes)";
    }
    return "";
}

std::string mod_file_remedy(RegularFileOpen state, const char* folder)
{
    if (state == RegularFileOpen::HELD) {
        return "";
    }
    // The folder is the user's own, printed as typed.
    if (state == RegularFileOpen::MISSING) {
        return std::string("put a fresh copy from the release disks in ") +
               (folder != nullptr ? folder : ".");
    }
    return "replace it with a fresh copy from the release disks";
}

std::string mod_file_remedy_end(RegularFileOpen state, const char* folder)
{
    // The colon is added here, so a state without a remedy ends its line with no stray
    // punctuation.
    std::string remedy = mod_file_remedy(state, folder);
    return remedy.empty() ? remedy : ": " + remedy;
}

std::string mod_game_file_note_line(const char* folder)
{
    if (note.file[0] == '\0') {
        return "";
    }
    // The OPENED state is passed to get the plain replacement advice, since the missing state
    // would name the folder instead.
    const std::string replace = ": " + mod_file_remedy(RegularFileOpen::OPENED, folder) + "\n";
    // The names come from the game's files.
    const std::string file = mod_printable_name(note.file);
    // A file that did not open; missing only when nothing of its name is there.
    auto state_line = [&](const std::string& name, RegularFileOpen state, int error, uint64_t size,
                          const std::string& aside) {
        std::string line = "tessarin: ";
        line += mod_file_state_text(name, state, error, size);
        return line + aside + mod_file_remedy_end(state, folder) + "\n";
    };
    if (note.archive[0] != '\0') {
        const std::string archive = mod_printable_name(note.archive);
        if (note.archive_state == RegularFileOpen::OPENED) {
            // The open archive lacks the name: damaged when its directory
            // ends early or nothing else of the name is there.
            if (note.archive_cut || note.state == RegularFileOpen::MISSING) {
                return "tessarin: " + archive + " is damaged: it has no item " + file + replace;
            }
            // A file of its own stood in: it, or the archive that should
            // hold it, is the damaged one.
            if (note.state == RegularFileOpen::OPENED) {
                return "tessarin: the program's last game file was " + file + ", a file of its own (" +
                       archive + " has no item " + file + "): replace it, or " + archive +
                       " if it should hold it, with a fresh copy from the release disks\n";
            }
        } else if (note.state == RegularFileOpen::OPENED) {
            return state_line(archive, note.archive_state, note.archive_error, 0,
                              " (the program read its item " + file + " from a file of its own)");
        } else {
            return state_line(archive, note.archive_state, note.archive_error, 0, "");
        }
    }
    // Also reached when the archive opened but the item's own file is there and does not open, for
    // example because it is a folder. The line is then about that file and not about the archive.
    if (note.state != RegularFileOpen::OPENED) {
        return state_line(file, note.state, note.error, note.size, "");
    }
    std::string last = file;
    if (note.item[0] != '\0') {
        last += " (its item ";
        last += mod_printable_name(note.item);
        last += ")";
    }
    return "tessarin: the program's last game file was " + last + replace;
}

// The caller owns the result and frees it with delete[]. An empty file also returns null, but with
// read->why still at OPENED and a size of 0, which tells it from a failure.
uint8_t* mod_read_whole_file(const char* path, uint32_t* size, uint64_t max_size, WholeFileRead* read)
{
    WholeFileRead ignored;
    read = read != nullptr ? read : &ignored;
    *read = WholeFileRead{};
    *size = 0;
    std::FILE* file = mod_open_regular_file(path, &read->why, &read->error);
    if (file == nullptr) {
        return nullptr;
    }
    // The size decides before anything is read: a file too large for
    // where it must go is never read whole.
    OsStatus status;
    if (int failed = os_status_fd_light(fileno(file), &status); failed != 0) {
        read->why = RegularFileOpen::READ_ERROR;
        read->error = failed;
        std::fclose(file);
        return nullptr;
    }
    read->size = static_cast<uint64_t>(status.size);
    uint8_t* buffer = nullptr;
    // The second bound keeps the length within the 32-bit size handed back, whatever maximum the
    // caller gives.
    if (read->size > max_size || read->size > 0xFFFFFFFFu) {
        read->why = RegularFileOpen::TOO_LARGE;
    } else if (read->size > 0) {
        auto length = static_cast<size_t>(read->size);
        buffer = new (std::nothrow) uint8_t[length];
        // Cleared so that a nonzero value after a short read belongs to that read and not to an
        // earlier call.
        errno = 0;
        if (buffer == nullptr) {
            read->why = RegularFileOpen::READ_ERROR;
            read->error = ENOMEM;
        } else if (std::fread(buffer, 1, length, file) != length) {
            read->why = RegularFileOpen::READ_ERROR;
            // A file cut short while it was read sets no error of its own.
            read->error = errno != 0 ? errno : EIO;
            delete[] buffer;
            buffer = nullptr;
        } else {
            *size = static_cast<uint32_t>(length);
        }
    }
    std::fclose(file);
    return buffer;
}

// A bound on the file, not on the image: an MZ file may exceed the room by its header, at most
// 1,048,560 bytes. exe_image still checks the image itself, while a raw file within this bound
// fits as it is.
uint64_t mod_load_file_max(uint16_t segment, uint32_t limit, bool raw)
{
    // An MZ header is at most FFFFh paragraphs long.
    return room_below(segment, limit) + (raw ? 0u : 0xFFFFu * 16u);
}

bool mod_open_game_file(const char* name, char path[GAME_PATH_MAX])
{
    RegularFileOpen why = RegularFileOpen::MISSING;
    int error = 0;
    if (try_game_path(name, path, &why, &error)) {
        mod_note_game_file(name, RegularFileOpen::OPENED);
        mod_game_file_check(name, path);
        return true;
    }
    std::string lower = lower_case_name(name);
    // The name as given that is there but does not open is the one to
    // name, unless its lower-case form opens.
    RegularFileOpen lower_why = RegularFileOpen::MISSING;
    int lower_error = 0;
    bool found = try_game_path(lower.c_str(), path, &lower_why, &lower_error);
    if (why == RegularFileOpen::MISSING) {
        why = lower_why;
        error = lower_error;
    }
    // The note and the check use the name as given even if the lower-case file was opened, because
    // the check table and the item notes compare names by exact case. The path keeps the form that
    // opened.
    if (found) {
        mod_note_game_file(name, RegularFileOpen::OPENED);
        mod_game_file_check(name, path);
        return true;
    }
    mod_note_game_file(name, why, error);
    path[0] = '\0';
    return false;
}

// An empty result means the file was also loaded at segment, so the emulated memory there has
// changed. state stays OPENED for a file that reads but is damaged, and paragraphs is written when
// an MZ program loads.
std::string mod_game_file_fault(const char* folder, const char* name, uint16_t segment, uint32_t limit,
                                bool raw, RegularFileOpen* state, uint16_t* paragraphs)
{
    RegularFileOpen ignored_state;
    state = state != nullptr ? state : &ignored_state;
    const std::string shown = mod_printable_name(name);
    std::string path;
    int error = 0;
    std::FILE* file = nullptr;
    // The name as given that is there but does not open is the one to name.
    for (const std::string& candidate : {std::string(name), lower_case_name(name)}) {
        path = os_join(folder, candidate);
        file = mod_open_regular_file(path.c_str(), state, &error);
        // Unlike mod_open_game_file, this does not go on to the lower-case name when the given one
        // exists but cannot be opened.
        if (*state != RegularFileOpen::MISSING) {
            break;
        }
    }
    if (file == nullptr) {
        return mod_file_state_text(shown, *state, error, 0);
    }
    std::fclose(file);
    uint32_t size = 0;
    WholeFileRead read;
    uint8_t* bytes = mod_read_whole_file(path.c_str(), &size, mod_load_file_max(segment, limit, raw), &read);
    if (bytes == nullptr) {
        if (read.why == RegularFileOpen::OPENED) {
            return shown + " is empty (0 bytes)";
        }
        *state = read.why;
        return mod_file_state_text(shown, read.why, read.error, read.size);
    }
    std::string fault;
    if (!raw) {
        // These tests come before the load to give the exact reason, as the loader returns just
        // false. A 1000-byte file whose header claims 1124 is reported as cut short.
        if (size < 28 || bytes[0] != 'M' || bytes[1] != 'Z') {
            fault = shown + " is damaged: not a DOS program (" + std::to_string(size) + " bytes)";
        } else if (uint32_t claimed = mod_exe_claimed_size(bytes); claimed > size) {
            fault = cut_short_text(shown, size, claimed);
        }
    }
    delete[] bytes;
    if (!fault.empty()) {
        return fault;
    }
    if (raw) {
        if (!mod_load_raw_file_bounded(path.c_str(), segment, limit, nullptr)) {
            return shown + " is damaged: too big for its place in memory (" + std::to_string(size) +
                   " bytes)";
        }
        return "";
    }
    ExeLoadInfo info{};
    if (!mod_load_exe_bounded(path.c_str(), segment, limit, &info)) {
        return shown + " is damaged: its program does not load (too big, or a relocation outside it)";
    }
    if (paragraphs != nullptr) {
        *paragraphs = info.paragraphs;
    }
    return "";
}

uint32_t mod_exe_claimed_size(const uint8_t* header)
{
    // As the loader reads it; a header whose last page is longer than its
    // pages claims nothing.
    int64_t last = word_at(header, 2);
    // At least the first six header bytes must be readable. The result covers the header and the
    // image, so it compares directly with the file's size; a file may be longer than it claims.
    int64_t claimed = static_cast<int64_t>(word_at(header, 4)) * 512 - (last != 0 ? 512 - last : 0);
    return claimed > 0 ? static_cast<uint32_t>(claimed) : 0;
}

std::string mod_program_cut_short(const char* name)
{
    char path[GAME_PATH_MAX];
    std::FILE* file = nullptr;
    // Uses try_game_path directly and so leaves the note of the last game file untouched. A file
    // that is missing, unreadable or not MZ gives an empty text: this function reports shortening
    // and nothing else.
    if (try_game_path(name, path) || try_game_path(lower_case_name(name).c_str(), path)) {
        file = mod_open_regular_file(path);
    }
    if (file == nullptr) {
        return "";
    }
    uint8_t header[28];
    OsStatus status;
    bool read = std::fread(header, 1, sizeof header, file) == sizeof header &&
                os_status_fd_light(fileno(file), &status) == 0;
    std::fclose(file);
    if (!read || header[0] != 'M' || header[1] != 'Z') {
        return "";
    }
    uint32_t claimed = mod_exe_claimed_size(header);
    auto size = static_cast<uint64_t>(status.size);
    if (claimed <= size) {
        return "";
    }
    return cut_short_text(mod_printable_name(name), size, claimed);
}

// Start with crc 0 and pass each result back in to continue. The inversion on entry undoes the one
// on return, so splitting the data does not change the value, and zero bytes return crc unchanged.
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
    // A row without installed values is skipped before the file is read. A mismatch prints a
    // warning and does not stop the caller from using the file.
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

// Pass the same value twice when one version is accepted. checked is left as it was, so new values
// for a file already checked take effect after mod_game_file_checks_reset.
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
        // Keeps the name, as find_check compares it in every row, and clears checked along with
        // the values.
        entry = GameFileCheck{entry.name, 0, 0, false, false};
    }
}

uint32_t mod_default_load_limit(uint16_t segment)
{
    // A program that starts in conventional memory may not run past its end, while one that starts
    // at or above it gets the room up to the top.
    return segment < LOAD_LIMIT_CONVENTIONAL ? LOAD_LIMIT_CONVENTIONAL : LOAD_LIMIT_TOP;
}

// On failure neither info nor the emulated memory is touched. read tells about reading the file
// alone: when the image itself is refused, read->why stays at OPENED. info must not be null.
bool mod_load_exe_bounded(const char* path, uint16_t segment, uint32_t limit, ExeLoadInfo* info,
                          WholeFileRead* read)
{
    uint32_t size = 0;
    uint8_t* file = mod_read_whole_file(path, &size, mod_load_file_max(segment, limit, false), read);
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

bool mod_load_raw_file_bounded(const char* path, uint16_t segment, uint32_t limit, uint32_t* count,
                               WholeFileRead* read)
{
    uint32_t size = 0;
    // The reader's bound is exactly the room at segment, so copy_image needs no further check. An
    // empty file counts as a failure here, because the reader returns null for it, and count is
    // then left unwritten.
    uint8_t* file = mod_read_whole_file(path, &size, mod_load_file_max(segment, limit, true), read);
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

bool mod_load_raw_file(const char* path, uint16_t segment, uint32_t* count)
{
    return mod_load_raw_file_bounded(path, segment, mod_default_load_limit(segment), count);
}
