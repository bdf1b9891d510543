// The strategic program's file routines on host files of the game folder,
// with a handle table of its own (handles 5-19, the DOS error numbers as
// results) and its C library's stream records in its data segment.
#include "machine/programs/realm_files.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "machine/pc/cpu.h"
#include "machine/pc/dos.h"
#include "machine/pc/game_files.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/memory.h"
#include "machine/pc/user_file.h"
#include "machine/programs/realm_module.h"

namespace {
// Serves two families of routines from one table of host files: the handle routines are given a
// slot index directly, while the stream routines find theirs in a record of the program's data
// segment. Names, counts and new handles pass through that segment by the ds_ helpers, and bulk
// data passes through read_into and write_from. A slot found by free_handle is filled by an open
// or by create_file and emptied by close_slot, where a written file either replaces its target or
// is dropped. A write error is therefore kept in the slot until the close.
struct RealmFile {
    // Null marks the slot as free; free_handle, file_of and the stream routines all go by this
    // field.
    std::FILE* file;
    // Created: the bytes go to temp_path, renamed over target_path at close.
    bool writing;
    // 0, or the error of a write that failed or fell short: the close
    // keeps the old file.
    int failed;
    // Holds the final name, including the folder, in the spelling an existing file already has.
    char target_path[GAME_PATH_MAX];
    // The 32 extra bytes leave room for what the temporary's name adds to the target's;
    // create_file refuses a longer one.
    char temp_path[GAME_PATH_MAX + 32];
};

// Static storage starts with every slot free. Slots 0-4 exist so that a handle can index the table
// directly, but free_handle never gives them out.
RealmFile realm_file_table[REALM_HANDLE_COUNT];
// -1 means the environment has not been asked yet; afterwards 0 or 1 holds the answer.
int trace_switch = -1;

// Counts characters without the terminator, so a buffer for a name needs one byte more.
constexpr int REALM_NAME_MAX = 79;
constexpr const char* TEMPORARY_SUFFIX = ".tmp";
constexpr uint32_t REALM_MESSAGE_MAX = 4096;
constexpr uint16_t INT86_ERRNO = 13499;
constexpr uint16_t INT86_DOS_VERSION = 13507;
constexpr uint16_t INT86_DOS_ERROR = 13510;
constexpr uint16_t INT86_ERROR_TABLE = 13572;

bool tracing()
{
    if (trace_switch < 0) {
        trace_switch = os_getenv("REALM_DEBUG_FILES") != nullptr ? 1 : 0;
    }
    return trace_switch != 0;
}

// Asks the link at each call, so a changed link takes effect at once. The text is not owned here.
const char* folder()
{
    const RealmModuleLink* link = mod_realm_link();
    return link != nullptr && link->game_folder != nullptr ? link->game_folder : ".";
}

// Without a link nothing is written.
bool files_writable()
{
    const RealmModuleLink* link = mod_realm_link();
    return link != nullptr && link->files_writable == 1;
}

uint8_t ds_read8(uint16_t offset)
{
    return pc_read8(REALM_DATA_SEGMENT, offset);
}

void ds_write8(uint16_t offset, uint8_t value)
{
    pc_write8(REALM_DATA_SEGMENT, offset, value);
}

uint16_t ds_read16(uint16_t offset)
{
    return pc_read16(REALM_DATA_SEGMENT, offset);
}

void ds_write16(uint16_t offset, uint16_t value)
{
    pc_write16(REALM_DATA_SEGMENT, offset, value);
}

// The buffer must hold max + 1 bytes, because the terminator goes in after up to max characters. A
// longer string is cut without notice, and the offset wraps within the segment.
void ds_text(uint16_t offset, char* text, uint32_t max)
{
    uint32_t n = 0;
    for (; n < max; ++n) {
        char c = static_cast<char>(ds_read8(static_cast<uint16_t>(offset + n)));
        if (c == '\0') {
            break;
        }
        text[n] = c;
    }
    text[n] = '\0';
}

// Gives the lowest free slot but does not reserve it: until the caller stores a file there, a
// second call returns the same number. -1 means the table is full.
int free_handle()
{
    for (int handle = REALM_FIRST_FILE_HANDLE; handle < REALM_HANDLE_COUNT; ++handle) {
        if (realm_file_table[handle].file == nullptr) {
            return handle;
        }
    }
    return -1;
}

// The handle is unsigned, so the upper bound is the one check needed: 0xFFFF gives null, as does a
// slot without a file.
std::FILE* file_of(uint16_t handle)
{
    return handle < REALM_HANDLE_COUNT ? realm_file_table[handle].file : nullptr;
}

// strchr also finds the terminator of its list, so '\0' is excluded first. Without that, the
// scanning loops in plain_dos_name would run past the end of the name.
bool dos_name_character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr);
}

// A plain DOS file name: 1-8 characters, optionally a point and 1-3 more;
// no drive, no folder, no "..". Names to create come from the game's data
// and must not reach outside the game folder.
bool plain_dos_name(const char* name)
{
    // For "SAVE1.DAT" the base is 5 characters and the extension 3, so the name passes. ".." has a
    // base of 0 and is refused, and so is "A/B", whose scan stops at a character that is neither
    // the point nor the end.
    int base = 0;
    while (dos_name_character(name[base])) {
        ++base;
    }
    if (base < 1 || base > 8) {
        return false;
    }
    if (name[base] == '\0') {
        return true;
    }
    if (name[base] != '.') {
        return false;
    }
    const char* extension = name + base + 1;
    int n = 0;
    while (dos_name_character(extension[n])) {
        ++n;
    }
    // A point needs something after it: "SAVE." has n = 0 and is refused, as is "SAVE.DATA" with n
    // = 4.
    return n >= 1 && n <= 3 && extension[n] == '\0';
}

// DOS names compare in ASCII, whatever the letters' case.
bool same_name_any_case(const char* a, const char* b)
{
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (upper(*a) != upper(*b))
            return false;
    }
    // The loop ends when either name does, so this is true only if both ended together: "AB"
    // against "ABC" compares '\0' with 'C'.
    return *a == *b;
}

// Creates the file for writing into the slot: upper-case name, or the
// spelling of an existing file of that name in any case.
bool create_file(const char* name, int handle)
{
    char upper[REALM_NAME_MAX + 1];
    size_t n = 0;
    for (; name[n] != '\0' && n < REALM_NAME_MAX; ++n) {
        char c = name[n];
        upper[n] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    upper[n] = '\0';
    RealmFile& slot = realm_file_table[handle];
    std::FILE* file = nullptr;
    // snprintf returns the length the whole path needs, so a result of GAME_PATH_MAX or more means
    // the path was cut and must not be used.
    bool named = std::snprintf(slot.target_path, GAME_PATH_MAX, "%s%c%s", folder(), OS_SEPARATOR, upper) <
                 GAME_PATH_MAX;
    if (named && plain_dos_name(upper)) {
        char existing[GAME_PATH_MAX];
        // On a host whose file names are case-sensitive, writing "SAVE1.DAT" beside an existing
        // "save1.dat" would leave two files; taking over the found spelling replaces the old one.
        if (dos_find_in_folder(folder(), upper, true, existing)) {
            std::memcpy(slot.target_path, existing, GAME_PATH_MAX);
        }
        // A save killed on its way leaves its temporary; the next one clears it.
        pc_user_file_remove_stale(slot.target_path, TEMPORARY_SUFFIX);
        std::string temporary;
        file = pc_user_file_open(slot.target_path, TEMPORARY_SUFFIX, &temporary);
        // A name equal to the buffer's size leaves no room for the terminator. The file is closed
        // before it is removed, since some hosts refuse to delete an open one.
        if (file != nullptr && temporary.size() >= sizeof slot.temp_path) {
            std::fclose(file);
            os_remove(temporary.c_str());
            file = nullptr;
        } else if (file != nullptr) {
            std::memcpy(slot.temp_path, temporary.c_str(), temporary.size() + 1);
        }
    }
    if (tracing()) {
        std::fprintf(stderr, "realm: create %s -> %s\n", named ? slot.target_path : upper,
                     file != nullptr ? "ok" : "failed");
    }
    // The slot's file field is still null here, so a failed creation leaves the slot free although
    // its paths may have been overwritten.
    if (file == nullptr) {
        return false;
    }
    slot.file = file;
    slot.writing = true;
    slot.failed = 0;
    return true;
}

// Closes the slot's file; a file being written replaces its target only
// when every write, the flush, the sync and the close succeeded.
bool close_slot(int handle)
{
    // An empty slot closes successfully, which lets dos_realm_close_all_handles run over the whole
    // table without looking first.
    RealmFile& slot = realm_file_table[handle];
    bool ok = true;
    if (slot.file != nullptr) {
        if (slot.writing) {
            // The error kept by write_from goes in with the paths, so a file that lost bytes
            // earlier is not renamed even if its close succeeds.
            int error = pc_user_file_finish(slot.file, slot.temp_path, slot.target_path, slot.failed);
            ok = error == 0;
            if (!ok) {
                std::fprintf(stderr, "realm: cannot write %s: %s: the old file is kept\n", slot.target_path,
                             os_error_text(error).c_str());
            }
        } else {
            std::fclose(slot.file);
        }
    }
    // The slot is given up after a failure too; the program cannot retry the close with the same
    // handle.
    slot.file = nullptr;
    slot.writing = false;
    slot.failed = 0;
    return ok;
}

// Reads up to total bytes into segment:offset (wrapping in the segment).
uint32_t read_into(std::FILE* file, uint16_t segment, uint16_t offset, uint32_t total)
{
    // Static because 64 KB is a lot for the stack; the function must therefore not be entered
    // again while it runs.
    static uint8_t buffer[0x10000];
    uint32_t done = 0;
    while (done < total) {
        uint32_t want = total - done < sizeof buffer ? total - done : static_cast<uint32_t>(sizeof buffer);
        size_t got = std::fread(buffer, 1, want, file);
        // The 16-bit offset wraps: with offset FFF0h, a total of 20h bytes puts the last 10h at
        // the segment's start.
        pc_copy_in(segment, static_cast<uint16_t>(offset + done), buffer, static_cast<uint32_t>(got));
        done += static_cast<uint32_t>(got);
        // A short read ends the loop whether the file ended or the host failed; the caller sees
        // just the smaller count.
        if (got < want) {
            break;
        }
    }
    return done;
}

// Writes total bytes from segment:offset; a failed or short write marks the
// slot so that its close keeps the old file.
uint32_t write_from(int handle, uint16_t segment, uint16_t offset, uint32_t total)
{
    static uint8_t buffer[0x10000];
    RealmFile& slot = realm_file_table[handle];
    uint32_t done = 0;
    while (done < total) {
        uint32_t want = total - done < sizeof buffer ? total - done : static_cast<uint32_t>(sizeof buffer);
        pc_copy_out(buffer, segment, static_cast<uint16_t>(offset + done), want);
        // fwrite need not set errno when it falls short, so an older value is cleared first and
        // EIO stands in if none appears.
        errno = 0;
        size_t put = std::fwrite(buffer, 1, want, slot.file);
        done += static_cast<uint32_t>(put);
        if (put < want) {
            // Later writes that succeed do not clear this, so one lost piece condemns the whole
            // file at its close.
            slot.failed = errno != 0 ? errno : EIO;
            break;
        }
    }
    return done;
}

// The mask covers bits 0, 1 and 7. dos_realm_fopen sets 1 for reading or 2 for writing, and
// dos_realm_fclose sets 0.
bool stream_in_use(uint16_t stream)
{
    return (ds_read8(static_cast<uint16_t>(stream + REALM_STREAM_FLAG)) & REALM_STREAM_IN_USE) != 0;
}

// The remainder keeps the index inside the table whatever byte the record holds.
int stream_handle(uint16_t stream)
{
    return ds_read8(static_cast<uint16_t>(stream + REALM_STREAM_FILE)) % REALM_HANDLE_COUNT;
}

// Both numbers count as signed 16-bit values, so 0 and anything from 8000h up is refused. This
// also protects the callers' division by size.
bool positive_items(uint16_t size, uint16_t count)
{
    return static_cast<int16_t>(size) > 0 && static_cast<int16_t>(count) > 0;
}
} // namespace

std::FILE* dos_realm_find_file(const char* name, RegularFileOpen* why, int* error)
{
    return dos_open_in_folder(folder(), name, why, error);
}

// Returns 0 or a DOS error number, and stores the handle only on success. The access argument is
// ignored: the file is opened for reading.
uint16_t dos_realm_open(uint16_t name_offset, uint16_t, uint16_t handle_offset)
{
    char name[REALM_NAME_MAX + 1];
    ds_text(name_offset, name, REALM_NAME_MAX);
    RegularFileOpen why = RegularFileOpen::MISSING;
    int error = 0;
    std::FILE* file = dos_realm_find_file(name, &why, &error);
    mod_note_game_file(name, why, error);
    if (tracing()) {
        std::fprintf(stderr, "realm: open %s -> %s\n", name, file != nullptr ? "ok" : "not found");
    }
    if (file == nullptr) {
        // A name that is there but is no file that opens (a folder, a file
        // that may not be read) is not missing: the caller refuses it.
        return dos_name_in_folder(folder(), name) ? DOS_ERROR_ACCESS_DENIED : DOS_ERROR_NOT_FOUND;
    }
    int handle = free_handle();
    if (handle < 0) {
        // No slot can take the file over, so it has to be closed here or it would stay open.
        std::fclose(file);
        return DOS_ERROR_NO_HANDLE;
    }
    realm_file_table[handle].file = file;
    realm_file_table[handle].writing = false;
    ds_write16(handle_offset, static_cast<uint16_t>(handle));
    return 0;
}

uint16_t dos_realm_create(uint16_t name_offset, uint16_t, uint16_t handle_offset)
{
    if (!files_writable()) {
        // The program is told that the creation worked, yet no slot is claimed. dos_realm_write
        // makes the same files_writable test and reports its bytes as written.
        ds_write16(handle_offset, 19);
        return 0;
    }
    int handle = free_handle();
    if (handle < 0) {
        return DOS_ERROR_NO_HANDLE;
    }
    char name[REALM_NAME_MAX + 1];
    ds_text(name_offset, name, REALM_NAME_MAX);
    // A name that is not plain DOS, a path that is too long and a host failure all come out as the
    // same error.
    if (!create_file(name, handle)) {
        return DOS_ERROR_ACCESS_DENIED;
    }
    ds_write16(handle_offset, static_cast<uint16_t>(handle));
    return 0;
}

uint16_t dos_realm_close_handle(uint16_t handle)
{
    if (file_of(handle) == nullptr) {
        return DOS_ERROR_BAD_HANDLE;
    }
    return close_slot(handle) ? 0 : DOS_ERROR_WRITE_FAULT;
}

uint16_t dos_realm_read(uint16_t handle, uint16_t offset, uint16_t segment, uint16_t count,
                        uint16_t count_offset)
{
    std::FILE* file = file_of(handle);
    if (tracing()) {
        std::fprintf(stderr, "realm: read %d %04X:%04X %u%s\n", handle, segment, offset, count,
                     file != nullptr ? "" : " (not open)");
    }
    if (file == nullptr) {
        return DOS_ERROR_BAD_HANDLE;
    }
    // Reaching the end of the file is no error: the result is 0 and the stored count is short, or
    // 0 when nothing was left.
    ds_write16(count_offset, static_cast<uint16_t>(read_into(file, segment, offset, count)));
    return 0;
}

uint16_t dos_realm_write(uint16_t handle, uint16_t offset, uint16_t segment, uint16_t count,
                         uint16_t count_offset)
{
    // When any condition fails, the write is dropped but reported as complete, so the program
    // carries on. A count of 0 leaves the file untouched.
    bool writes =
        files_writable() && handle >= REALM_FIRST_FILE_HANDLE && file_of(handle) != nullptr && count != 0;
    if (!writes) {
        ds_write16(count_offset, count);
        return 0;
    }
    uint32_t written = write_from(handle, segment, offset, count);
    ds_write16(count_offset, static_cast<uint16_t>(written));
    // The count stored above may be short; the error is returned as well, and the slot is already
    // marked for its close.
    return written == count ? 0 : DOS_ERROR_WRITE_FAULT;
}

// Serves function 42h, the seek, on register blocks that hold AX, BX, CX and DX at 0, 2, 4 and 6
// and the carry word at 12. Other functions are logged and leave the copied registers with carry
// 0.
uint16_t dos_realm_intdos(uint16_t in_offset, uint16_t out_offset)
{
    // The local copy is complete before anything is written, so overlapping blocks do not spoil
    // the copying.
    uint8_t block[14];
    for (uint16_t i = 0; i < 14; ++i) {
        block[i] = ds_read8(static_cast<uint16_t>(in_offset + i));
    }
    for (uint16_t i = 0; i < 14; ++i) {
        ds_write8(static_cast<uint16_t>(out_offset + i), block[i]);
    }
    // The arguments are taken before the carry word and the results are stored, because the same
    // block may serve as input and output.
    uint16_t ax = ds_read16(in_offset);
    uint16_t bx = ds_read16(static_cast<uint16_t>(in_offset + 2));
    uint16_t cx = ds_read16(static_cast<uint16_t>(in_offset + 4));
    uint16_t dx = ds_read16(static_cast<uint16_t>(in_offset + 6));
    uint8_t function = static_cast<uint8_t>(ax >> 8);
    if (tracing()) {
        std::fprintf(stderr, "realm: intdos AX=%04X bx=%d cx:dx=%04X:%04X\n", ax, bx, cx, dx);
    }
    ds_write16(static_cast<uint16_t>(out_offset + 12), 0);
    if (function != 0x42) {
        std::fprintf(stderr, "realm: intdos AH=%02X\n", function);
        return ds_read16(out_offset);
    }
    std::FILE* file = file_of(bx);
    if (file == nullptr) {
        return ds_read16(out_offset);
    }
    // CX is the high half of a signed distance: CX = FFFFh with DX = FFF0h moves 16 bytes back.
    int32_t distance = static_cast<int32_t>((static_cast<uint32_t>(cx) << 16) | dx);
    uint8_t origin = static_cast<uint8_t>(ax);
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    // Stays -1 when fseek fails, so a failed seek and a failed ftell share the error path below.
    long position = -1;
    if (std::fseek(file, distance, whence) == 0) {
        position = std::ftell(file);
    }
    if (position < 0) {
        // A seek the host refuses is reported the DOS way.
        ds_write16(out_offset, DOS_ERROR_SEEK);
        ds_write16(static_cast<uint16_t>(out_offset + 12), 1);
        return DOS_ERROR_SEEK;
    }
    // The new position goes back in DX:AX; 12345h gives AX = 2345h and DX = 1.
    ds_write16(out_offset, static_cast<uint16_t>(position));
    ds_write16(static_cast<uint16_t>(out_offset + 6),
               static_cast<uint16_t>(static_cast<uint32_t>(position) >> 16));
    return ds_read16(out_offset);
}

uint16_t dos_realm_int86(uint8_t interrupt_number, uint16_t in_offset, uint16_t out_offset)
{
    const Int86ErrorVariables errors{INT86_DOS_ERROR, INT86_DOS_VERSION, INT86_ERROR_TABLE, INT86_ERRNO};
    // The register blocks are offsets of the strategic program's data segment.
    uint16_t caller_ds = cpu.ds;
    cpu.ds = REALM_DATA_SEGMENT;
    uint16_t ax = pc_int86_regs(interrupt_number, in_offset, out_offset, errors);
    // The caller's own DS must be back before its code goes on, or its data accesses would reach
    // the wrong segment.
    cpu.ds = caller_ds;
    return ax;
}

// Claims a free 8-byte record and a slot and returns the record's offset, or 0 on failure. Only
// the mode's first letter counts: "r" and "rb" act alike, and anything but r or w fails.
uint16_t dos_realm_fopen(uint16_t name_offset, uint16_t mode_offset)
{
    uint16_t end = ds_read16(REALM_STREAMS_END_WORD);
    uint16_t stream = REALM_STREAMS_FIRST;
    while (stream_in_use(stream)) {
        // The bound is tested after a record was found in use, so the record at the end offset can
        // still be taken. The second test stops the offset from wrapping past the segment if the
        // end word is too large.
        if (stream >= end || stream > 0xFFF0) {
            return 0;
        }
        stream = static_cast<uint16_t>(stream + 8);
    }
    int handle = free_handle();
    if (handle < 0) {
        return 0;
    }
    char name[REALM_NAME_MAX + 1];
    char mode[16];
    ds_text(name_offset, name, REALM_NAME_MAX);
    ds_text(mode_offset, mode, sizeof mode - 1);
    uint8_t flag = 0;
    if (mode[0] == 'r') {
        std::FILE* file = dos_realm_find_file(name);
        if (tracing()) {
            std::fprintf(stderr, "realm: fopen %s %s -> %s\n", name, mode, file != nullptr ? "ok" : "none");
        }
        if (file == nullptr) {
            return 0;
        }
        realm_file_table[handle].file = file;
        realm_file_table[handle].writing = false;
        flag = 1;
    } else if (mode[0] == 'w') {
        bool created = files_writable() && create_file(name, handle);
        if (tracing()) {
            std::fprintf(stderr, "realm: fopen %s %s -> %s\n", name, mode, created ? "ok" : "none");
        }
        if (files_writable() && !created) {
            return 0;
        }
        // Without writing allowed the stream has no file: its writes are dropped.
        flag = 2;
    } else {
        return 0;
    }
    // The routines here work on the host file directly and use only the flag and file bytes; the
    // record's first six bytes are just cleared.
    ds_write16(stream, 0);
    ds_write16(static_cast<uint16_t>(stream + 2), 0);
    ds_write16(static_cast<uint16_t>(stream + 4), 0);
    ds_write8(static_cast<uint16_t>(stream + REALM_STREAM_FLAG), flag);
    ds_write8(static_cast<uint16_t>(stream + REALM_STREAM_FILE), static_cast<uint8_t>(handle));
    return stream;
}

uint16_t dos_realm_fclose(uint16_t stream_offset)
{
    if (stream_offset == 0 || !stream_in_use(stream_offset)) {
        return 0xFFFF;
    }
    // The slot index has to be taken from the record before the file byte is overwritten with FFh
    // below.
    bool ok = close_slot(stream_handle(stream_offset));
    ds_write8(static_cast<uint16_t>(stream_offset + REALM_STREAM_FLAG), 0);
    ds_write8(static_cast<uint16_t>(stream_offset + REALM_STREAM_FILE), 0xFF);
    return ok ? 0 : 0xFFFF;
}

uint16_t dos_realm_fread(uint16_t buffer_offset, uint16_t size, uint16_t count, uint16_t stream_offset)
{
    if (stream_offset == 0 || !positive_items(size, count)) {
        return 0;
    }
    std::FILE* file = realm_file_table[stream_handle(stream_offset)].file;
    if (file == nullptr) {
        return 0;
    }
    uint32_t read = read_into(file, REALM_DATA_SEGMENT, buffer_offset, static_cast<uint32_t>(size) * count);
    // Only whole items count: 25 bytes read with a size of 10 give 2, though all 25 bytes are in
    // memory.
    return static_cast<uint16_t>(read / size);
}

uint16_t dos_realm_fwrite(uint16_t buffer_offset, uint16_t size, uint16_t count, uint16_t stream_offset)
{
    if (stream_offset == 0 || !positive_items(size, count)) {
        return 0;
    }
    int handle = stream_handle(stream_offset);
    if (realm_file_table[handle].file == nullptr) {
        return count; // a dropped write
    }
    // The product is formed in 32 bits, since 300 items of 300 bytes are 90000 bytes and would not
    // fit in 16.
    uint32_t written =
        write_from(handle, REALM_DATA_SEGMENT, buffer_offset, static_cast<uint32_t>(size) * count);
    return static_cast<uint16_t>(written / size);
}

void dos_realm_print_message(uint16_t text_offset)
{
    static char text[REALM_MESSAGE_MAX + 1];
    ds_text(text_offset, text, REALM_MESSAGE_MAX);
    std::fprintf(stderr, "realm: %s\n", text);
}

void dos_realm_close_all_handles()
{
    for (int handle = 0; handle < REALM_HANDLE_COUNT; ++handle) {
        close_slot(handle);
    }
}

void dos_realm_remove_stale_temporaries(const char* game_folder, const char* others)
{
    // The filter lets through names create_file could have made, apart from the one in others,
    // which must not be null.
    pc_user_file_remove_stale_in(game_folder, TEMPORARY_SUFFIX, [others](const std::string& base) {
        return plain_dos_name(base.c_str()) && !same_name_any_case(base.c_str(), others);
    });
}

bool dos_realm_handle_open(int handle)
{
    return handle >= 0 && handle < REALM_HANDLE_COUNT && realm_file_table[handle].file != nullptr;
}

// Unlike dos_realm_close_all_handles, this does not finish files being written: the temporary is
// closed and then deleted, and without the rename the target keeps its old contents.
void mod_realm_files_reset()
{
    for (RealmFile& slot : realm_file_table) {
        if (slot.file != nullptr) {
            std::fclose(slot.file);
            if (slot.writing) {
                os_remove(slot.temp_path);
            }
        }
        slot.file = nullptr;
        slot.writing = false;
        slot.failed = 0;
    }
    trace_switch = -1;
}
