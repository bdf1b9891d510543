// int 21h services on the installed DosContext: character input, date and
// time through the module's service, the game's files read-only from the
// game folder, FCB search and parse, overlay loading, version and vector
// services, and termination through the module's exit.
#include "machine/pc/dos.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "machine/pc/arena.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "os/os.h"

namespace {
// The host owns the context and this only borrows it, so it must outlive its installation. Null is
// a legal state: the folder then falls back to ".", the service answers 0 and function 4Ch simply
// returns.
DosContext* installed_context = nullptr;
// Indexed by DOS handle. open_file fills slots from 5 upwards only, so 0 to 4 stay null and the
// standard handles need their own cases wherever they are to succeed. A non-null slot owns its
// open file.
std::FILE* dos_file_table[DOS_HANDLE_COUNT];
// Negative means that DOS_DEBUG has not been read yet; dos_reset puts it back there.
int trace_level = -1;

// ASCIIZ names are taken up to their zero and at most this many characters.
constexpr int DOS_NAME_MAX = 79;
// A '$' string that never ends is cut at its segment's size.
constexpr uint32_t DOS_STRING_MAX = 0x10000;

char ascii_upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The loop ends at the first zero of either name, so the last comparison is true only when both
// end together: "DUEL" against "duel.exe" leaves '\0' against '.' and fails.
bool same_name(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (ascii_upper(*a) != ascii_upper(*b)) {
            return false;
        }
    }
    return *a == *b;
}

const char* context_folder()
{
    if (installed_context != nullptr && installed_context->game_folder != nullptr) {
        return installed_context->game_folder;
    }
    return ".";
}

// Without a context or a service the answer is 0, which the callers pass to the program as an
// ordinary result.
uint32_t ask_service(int request)
{
    if (installed_context == nullptr || installed_context->service == nullptr) {
        return 0;
    }
    return installed_context->service(installed_context->user_data, request);
}

void fail(uint16_t error)
{
    cpu.cf = 1;
    cpu.ax = error;
}

// The offset wraps within the segment, as a 16-bit pointer does. At most 79 characters are stored,
// so the closing zero still has its place in the 80-byte array; a longer name is cut, not refused.
void read_name(uint16_t segment, uint16_t offset, char name[DOS_NAME_MAX + 1])
{
    int n = 0;
    for (; n < DOS_NAME_MAX; ++n) {
        char c = static_cast<char>(pc_read8(segment, static_cast<uint16_t>(offset + n)));
        if (c == '\0') {
            break;
        }
        name[n] = c;
    }
    name[n] = '\0';
}

std::FILE* file_of(uint16_t handle)
{
    return handle < DOS_HANDLE_COUNT ? dos_file_table[handle] : nullptr;
}

// The text goes to standard error and only while tracing; otherwise the program's output is
// dropped and the call still counts as handled.
void print_string()
{
    if (dos_trace_level() == 0) {
        return;
    }
    for (uint32_t i = 0; i < DOS_STRING_MAX; ++i) {
        uint8_t c = pc_read8(cpu.ds, static_cast<uint16_t>(cpu.dx + i));
        if (c == '$') {
            break;
        }
        std::fputc(c, stderr);
    }
    std::fputc('\n', stderr);
}

// Turns the blank-padded FCB name at DS:DX (byte 0 is the drive, 1 to 8 the name, 9 to 11 the
// extension) into a dotted one and answers in AL alone: 00h found, FFh not found. "TITLE   EXE"
// becomes "TITLE.EXE".
void fcb_find()
{
    // Eight characters, the dot, three characters and the zero: 13 bytes is exactly the longest
    // case.
    char name[13];
    int n = 0;
    for (uint16_t i = 1; i <= 8; ++i) {
        char c = static_cast<char>(pc_read8(cpu.ds, static_cast<uint16_t>(cpu.dx + i)));
        if (c == ' ') {
            break;
        }
        name[n++] = c;
    }
    // A blank first extension byte means no extension, and then no dot is added, since a name with
    // a trailing dot would not equal the folder's entry.
    if (pc_read8(cpu.ds, static_cast<uint16_t>(cpu.dx + 9)) != ' ') {
        name[n++] = '.';
        for (uint16_t i = 9; i <= 11; ++i) {
            char c = static_cast<char>(pc_read8(cpu.ds, static_cast<uint16_t>(cpu.dx + i)));
            if (c == ' ') {
                break;
            }
            name[n++] = c;
        }
    }
    name[n] = '\0';
    char path[GAME_PATH_MAX];
    bool found = dos_find_in_folder(context_folder(), name, false, path);
    if (dos_trace_level() != 0) {
        std::fprintf(stderr, "dos: find %s -> %s\n", name, found ? "found" : "not found");
    }
    pc_set_lo(cpu.ax, found ? 0x00 : 0xFF);
}

// Blanks and all control characters end a field, including the zero and the carriage return that
// closes a DOS command tail.
bool fcb_terminator(uint8_t c)
{
    return c <= 0x20 || c == '.' || c == '/' || c == '\\';
}

// Copies one field of the name (name or extension) into the FCB: at most
// width characters, the rest passed over; answers whether a wildcard came.
bool parse_field(uint16_t& si, uint16_t field, int width)
{
    // Past the width, si still moves on while nothing is stored, so the caller finds the
    // terminator and not the middle of a long name. With width 8, "LONGFILENAME.DAT" stores
    // "LONGFILE" and leaves si at the dot. A shorter field keeps whatever the FCB held behind it,
    // which is why the caller blanks it first.
    bool wild = false;
    // A text without a terminator stops after its segment's size.
    for (uint32_t n = 0; n < DOS_STRING_MAX; ++n) {
        uint8_t c = pc_read8(cpu.ds, si);
        if (fcb_terminator(c)) {
            break;
        }
        if (c == '*' || c == '?') {
            wild = true;
        }
        if (n < static_cast<uint32_t>(width)) {
            pc_write8(cpu.es, static_cast<uint16_t>(field + n),
                      static_cast<uint8_t>(ascii_upper(static_cast<char>(c))));
        }
        ++si;
    }
    return wild;
}

// Parses the text at DS:SI into the FCB at ES:DI. The bits of AL steer it: 1 skips leading blanks,
// while 2, 4 and 8 keep the FCB's old drive, name and extension where the text gives none. On
// return SI stands behind the parsed text and AL is 1 if a wildcard came.
void parse_fcb_name()
{
    uint8_t control = pc_lo(cpu.ax);
    uint16_t si = cpu.si;
    if ((control & 1) != 0) {
        for (uint32_t n = 0; n < DOS_STRING_MAX; ++n) {
            uint8_t c = pc_read8(cpu.ds, si);
            if (c != ' ' && c != '\t') {
                break;
            }
            ++si;
        }
    }
    // A colon in second place marks a drive letter, stored as a number from 1: "C:" gives 3. Zero
    // stands for the default drive.
    if (pc_read8(cpu.ds, static_cast<uint16_t>(si + 1)) == ':') {
        char letter = ascii_upper(static_cast<char>(pc_read8(cpu.ds, si)));
        pc_write8(cpu.es, cpu.di, static_cast<uint8_t>(letter - 'A' + 1));
        si = static_cast<uint16_t>(si + 2);
    } else if ((control & 2) == 0) {
        pc_write8(cpu.es, cpu.di, 0);
    }
    // The blanks must be laid down before parse_field runs, because it writes only the characters
    // that the text has.
    if ((control & 4) == 0) {
        pc_fill(cpu.es, static_cast<uint16_t>(cpu.di + 1), ' ', 8);
    }
    if ((control & 8) == 0) {
        pc_fill(cpu.es, static_cast<uint16_t>(cpu.di + 9), ' ', 3);
    }
    bool wild = parse_field(si, static_cast<uint16_t>(cpu.di + 1), 8);
    if (pc_read8(cpu.ds, si) == '.') {
        ++si;
        // The call stands left of the || so that it runs even when the name already had a
        // wildcard; the other way round, the extension would be skipped.
        wild = parse_field(si, static_cast<uint16_t>(cpu.di + 9), 3) || wild;
    }
    cpu.si = si;
    pc_set_lo(cpu.ax, wild ? 1 : 0);
}

// Answers the handle in AX with CF clear. Whatever kept the file from opening, the program hears
// "not found"; the finer reason goes to mod_note_game_file.
void open_file()
{
    char name[DOS_NAME_MAX + 1];
    read_name(cpu.ds, cpu.dx, name);
    RegularFileOpen why = RegularFileOpen::MISSING;
    int error = 0;
    std::FILE* file = dos_open_in_folder(context_folder(), name, &why, &error);
    mod_note_game_file(name, why, error);
    if (dos_trace_level() != 0) {
        std::fprintf(stderr, "dos: open %s -> %s\n", name, file != nullptr ? "ok" : "not found");
    }
    if (file == nullptr) {
        fail(DOS_ERROR_NOT_FOUND);
        return;
    }
    // The lowest free slot is taken, so a closed handle is the next to be given out again.
    for (int handle = DOS_FIRST_FILE_HANDLE; handle < DOS_HANDLE_COUNT; ++handle) {
        if (dos_file_table[handle] == nullptr) {
            dos_file_table[handle] = file;
            cpu.cf = 0;
            cpu.ax = static_cast<uint16_t>(handle);
            return;
        }
    }
    // The table is full and nothing owns the file, so it has to be closed here or it would leak.
    std::fclose(file);
    fail(DOS_ERROR_NO_HANDLE);
}

void close_handle()
{
    uint16_t handle = cpu.bx;
    if (std::FILE* file = file_of(handle)) {
        std::fclose(file);
        dos_file_table[handle] = nullptr;
        cpu.cf = 0;
    } else if (handle < DOS_FIRST_FILE_HANDLE) {
        cpu.cf = 0;
    } else {
        fail(DOS_ERROR_BAD_HANDLE);
    }
}

// A short count is no error: at the end of the file AX is 0 with CF clear, which is how DOS
// programs recognise it.
void read_file()
{
    std::FILE* file = file_of(cpu.bx);
    if (file == nullptr) {
        fail(DOS_ERROR_BAD_HANDLE);
        return;
    }
    // CX is at most FFFFh, so one request always fits. The buffer is static to keep 64 KB off the
    // stack, which makes the function non-reentrant.
    static uint8_t buffer[0x10000];
    size_t count = std::fread(buffer, 1, cpu.cx, file);
    pc_copy_in(cpu.ds, cpu.dx, buffer, static_cast<uint32_t>(count));
    if (dos_trace_level() != 0) {
        std::fprintf(stderr, "dos: read %d %04X:%04X %u -> %u\n", cpu.bx, cpu.ds, cpu.dx, cpu.cx,
                     static_cast<unsigned>(count));
    }
    cpu.cf = 0;
    cpu.ax = static_cast<uint16_t>(count);
}

void write_file()
{
    if (dos_trace_level() != 0 && cpu.bx < DOS_FIRST_FILE_HANDLE) {
        for (uint16_t i = 0; i < cpu.cx; ++i) {
            std::fputc(pc_read8(cpu.ds, static_cast<uint16_t>(cpu.dx + i)), stderr);
        }
    }
    // The game folder is not written: the bytes are reported as written.
    cpu.cf = 0;
    cpu.ax = cpu.cx;
}

void seek_file()
{
    std::FILE* file = file_of(cpu.bx);
    if (file == nullptr) {
        fail(DOS_ERROR_BAD_HANDLE);
        return;
    }
    // CX:DX is one signed distance, so backward seeks work: CX=FFFFh, DX=FFFEh is -2.
    int32_t distance = static_cast<int32_t>((static_cast<uint32_t>(cpu.cx) << 16) | cpu.dx);
    uint8_t origin = pc_lo(cpu.ax);
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    // Stays -1 when fseek fails, so a failed seek and a failed ftell share the error path below.
    long position = -1;
    if (std::fseek(file, distance, whence) == 0) {
        position = std::ftell(file);
    }
    if (position < 0) {
        fail(DOS_ERROR_SEEK);
        return;
    }
    cpu.cf = 0;
    // The new position goes back in DX:AX, high word in DX: 12345h gives DX=0001h and AX=2345h.
    cpu.ax = static_cast<uint16_t>(position);
    cpu.dx = static_cast<uint16_t>(static_cast<uint32_t>(position) >> 16);
}

// Loads the program file named at DS:DX at the segment held in the first word of the block at
// ES:BX. Finding, loading and reporting are separate steps, so that the host can be told why an
// overlay failed while the program gets only a DOS error number.
void load_overlay()
{
    char name[DOS_NAME_MAX + 1];
    read_name(cpu.ds, cpu.dx, name);
    uint16_t segment = pc_read16(cpu.es, cpu.bx);
    char path[GAME_PATH_MAX];
    bool ok = false;
    bool found = dos_find_in_folder(context_folder(), name, false, path);
    // A block of the arena at the load segment bounds the overlay: a file
    // that does not fit is refused before anything is written.
    uint32_t limit = mod_default_load_limit(segment);
    bool bounded = false;
    const ArenaBlock* blocks = dos_arena_blocks();
    for (int i = 0; i < dos_arena_count(); ++i) {
        if (blocks[i].used != 0 && blocks[i].segment == segment) {
            // Sizes count in paragraphs like segments, so the sum is the first segment behind the
            // block: 2000h with a size of 0800h gives 2800h.
            limit = static_cast<uint32_t>(segment) + blocks[i].size;
            bounded = true;
        }
    }
    RegularFileOpen why = RegularFileOpen::MISSING;
    int error = 0;
    if (found) {
        why = RegularFileOpen::OPENED;
    } else if (std::FILE* file = dos_open_in_folder(context_folder(), name, &why, &error)) {
        std::fclose(file);
    }
    mod_note_game_file(name, why, error);
    if (found) {
        mod_game_file_check(name, path);
        ExeLoadInfo info{};
        WholeFileRead read;
        ok = mod_load_exe_bounded(path, segment, limit, &info, &read);
        // The file was listed but could not be read whole, so this note replaces the "opened" one
        // made above.
        if (read.why != RegularFileOpen::OPENED) {
            mod_note_game_file(name, read.why, read.error, read.size);
        }
    }
    if (!ok) {
        // The program's own line names no file. The same bounded load
        // fails again, so the check writes nothing.
        RegularFileOpen state = why;
        // Adding the folder's length and 1 skips the folder and the separator, leaving the entry's
        // own spelling.
        std::string fault =
            found ? mod_game_file_fault(context_folder(), path + std::strlen(context_folder()) + 1, segment,
                                        limit, false, &state)
                  : mod_file_state_text(mod_printable_name(name), why, error, 0);
        mod_note_game_overlay_fault(fault, state);
    }
    if (dos_trace_level() != 0) {
        std::fprintf(stderr, "dos: overlay %s at %04X -> %s\n", name, segment,
                     ok      ? "ok"
                     : found ? "does not load there"
                             : "not found");
    }
    if (ok) {
        cpu.cf = 0;
    } else {
        // "No memory" is answered only when an arena block set the limit; any other failure reads
        // as "not found".
        fail(found && bounded ? DOS_ERROR_NO_MEMORY : DOS_ERROR_NOT_FOUND);
    }
}
} // namespace

void dos_set_context(DosContext* context)
{
    installed_context = context;
}

DosContext* dos_current_context()
{
    return installed_context;
}

// The variable is read on the first call and the number kept. Above 0 the file services are
// traced, above 1 every int 21h too. Text that is not a number counts as 0.
int dos_trace_level()
{
    if (trace_level < 0) {
        const char* text = os_getenv("DOS_DEBUG");
        trace_level = text != nullptr ? static_cast<int>(std::strtol(text, nullptr, 10)) : 0;
    }
    return trace_level;
}

bool dos_find_in_folder(const char* folder, const char* name, bool last_match, char path[GAME_PATH_MAX])
{
    std::vector<std::string> names;
    if (!os_list_folder(folder, &names)) {
        return false;
    }
    bool found = false;
    // Each path is built here and copied out only once accepted, so a later entry that is rejected
    // cannot spoil a match already in path.
    char candidate[GAME_PATH_MAX];
    for (const std::string& entry : names) {
        if (!same_name(entry.c_str(), name)) {
            continue;
        }
        // snprintf returns the length it needed, so this catches a path that would be cut; such an
        // entry is passed over.
        if (std::snprintf(candidate, GAME_PATH_MAX, "%s%c%s", folder, OS_SEPARATOR, entry.c_str()) >=
            GAME_PATH_MAX) {
            continue;
        }
        // Only regular files are the game's files; a folder of that name is not.
        OsStatus status;
        if (os_status_light(candidate, &status) != 0 || status.kind != OsKind::FILE) {
            continue;
        }
        std::memcpy(path, candidate, GAME_PATH_MAX);
        found = true;
        if (!last_match) {
            break;
        }
    }
    return found;
}

bool dos_name_in_folder(const char* folder, const char* name)
{
    std::vector<std::string> names;
    if (!os_list_folder(folder, &names)) {
        return false;
    }
    for (const std::string& entry : names) {
        if (same_name(entry.c_str(), name)) {
            return true;
        }
    }
    return false;
}

// The first search accepts regular files only. When it fails, a second pass over the listing tries
// entries of any kind, just to replace MISSING by a better reason.
std::FILE* dos_open_in_folder(const char* folder, const char* name, RegularFileOpen* why, int* error)
{
    RegularFileOpen ignored_why;
    int ignored_error;
    why = why != nullptr ? why : &ignored_why;
    error = error != nullptr ? error : &ignored_error;
    char path[GAME_PATH_MAX];
    *why = RegularFileOpen::MISSING;
    *error = 0;
    if (dos_find_in_folder(folder, name, false, path)) {
        return mod_open_regular_file(path, why, error);
    }
    std::vector<std::string> names;
    if (!os_list_folder(folder, &names)) {
        return nullptr;
    }
    for (const std::string& entry : names) {
        if (same_name(entry.c_str(), name) && std::snprintf(path, GAME_PATH_MAX, "%s%c%s", folder,
                                                            OS_SEPARATOR, entry.c_str()) < GAME_PATH_MAX) {
            // Not a regular file: the open only says which kind it is.
            std::FILE* file = mod_open_regular_file(path, why, error);
            // The search above had refused this name, so a file that opens now is not handed out.
            if (file != nullptr) {
                std::fclose(file);
                *why = RegularFileOpen::UNREADABLE;
            }
            if (*why != RegularFileOpen::MISSING) {
                break;
            }
        }
    }
    return nullptr;
}

// Dispatches on AH, with AL as the subfunction. 0 leaves the interrupt to the caller; 1 means
// served, even when the service failed, since failure travels in CF and AX or, for the FCB
// functions, in AL.
int dos_int21()
{
    if (dos_trace_level() > 1) {
        std::fprintf(stderr, "dos: int 21h AX=%04X BX=%04X CX=%04X DX=%04X\n", cpu.ax, cpu.bx, cpu.cx,
                     cpu.dx);
    }
    uint8_t function = pc_hi(cpu.ax);
    uint8_t sub = pc_lo(cpu.ax);
    switch (function) {
    case 0x07:
    case 0x08:
    case 0x0B:
        pc_set_lo(cpu.ax, static_cast<uint8_t>(ask_service(function)));
        return 1;
    case 0x09:
        print_string();
        return 1;
    case 0x0E:
        pc_set_lo(cpu.ax, DOS_DRIVE_COUNT);
        return 1;
    case 0x11:
        fcb_find();
        return 1;
    // FCB delete, create and rename: refused like the handle forms, in the
    // FCB functions' own failure answer.
    case 0x13:
    case 0x16:
    case 0x17:
        pc_set_lo(cpu.ax, 0xFF);
        return 1;
    // Drives count from 0 here, so 2 is C:.
    case 0x19:
        pc_set_lo(cpu.ax, 2);
        return 1;
    case 0x25:
        // A vector is four bytes at segment 0, offset word first: interrupt 21h lies at 0084h.
        // pc_divide_error_handled reads the int 00h entry that is set this way.
        pc_write16(0, static_cast<uint16_t>(sub * 4), cpu.dx);
        pc_write16(0, static_cast<uint16_t>(sub * 4 + 2), cpu.ds);
        return 1;
    case 0x29:
        parse_fcb_name();
        return 1;
    case 0x2A:
    case 0x2C: {
        uint32_t answer = ask_service(function);
        // The service packs both registers into one value, CX in the high word and DX in the low
        // one.
        cpu.cx = static_cast<uint16_t>(answer >> 16);
        cpu.dx = static_cast<uint16_t>(answer);
        return 1;
    }
    case 0x30:
        // AL is the major version and AH the minor one, so this reports DOS 5.0.
        cpu.ax = 0x0005;
        cpu.bx = 0;
        cpu.cx = 0;
        return 1;
    case 0x35:
        cpu.bx = pc_read16(0, static_cast<uint16_t>(sub * 4));
        cpu.es = pc_read16(0, static_cast<uint16_t>(sub * 4 + 2));
        return 1;
    // Make or remove a folder, create, delete, rename, create temporary or
    // new: the game folder is not changed by these programs.
    case 0x39:
    case 0x3A:
    case 0x3C:
    case 0x41:
    case 0x56:
    case 0x5A:
    case 0x5B:
        fail(DOS_ERROR_ACCESS_DENIED);
        return 1;
    case 0x3D:
        open_file();
        return 1;
    case 0x3E:
        close_handle();
        return 1;
    case 0x3F:
        read_file();
        return 1;
    case 0x40:
        write_file();
        return 1;
    case 0x42:
        seek_file();
        return 1;
    case 0x43:
        if (sub == 0) {
            cpu.cx = 0x0020;
            cpu.cf = 0;
            return 1;
        }
        if (sub == 1) {
            fail(DOS_ERROR_ACCESS_DENIED);
            return 1;
        }
        return 0;
    case 0x44:
        if (sub != 0) {
            return 0;
        }
        // Bit 7 tells a character device from a file: it is set for the standard handles and clear
        // for the others, whose low bits give drive 2, C:.
        cpu.dx = cpu.bx < DOS_FIRST_FILE_HANDLE ? 0x80D3 : 0x0002;
        cpu.ax = cpu.dx;
        cpu.cf = 0;
        return 1;
    case 0x4B:
        if (sub != 3) {
            return 0;
        }
        load_overlay();
        return 1;
    case 0x4C:
        if (installed_context != nullptr && installed_context->terminate != nullptr) {
            installed_context->terminate(sub);
        }
        // Reached only when no terminate function is installed, as that function does not return.
        return 1;
    default:
        return 0;
    }
}

void dos_close_all_handles()
{
    // The program that ends takes its archive with it; the note of its
    // last file stays for the host.
    mod_note_game_archive(nullptr, false);
    // By reference, so that the slot itself is cleared; a second call then finds nothing to close
    // twice.
    for (auto& file : dos_file_table) {
        if (file != nullptr) {
            std::fclose(file);
            file = nullptr;
        }
    }
}

std::FILE* dos_handle_file(int handle)
{
    // The parameter is a signed int, unlike in file_of, so negative values have to be refused as
    // well.
    return handle >= 0 && handle < DOS_HANDLE_COUNT ? dos_file_table[handle] : nullptr;
}

void dos_reset()
{
    dos_close_all_handles();
    installed_context = nullptr;
    trace_level = -1;
}
