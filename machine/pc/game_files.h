// The game's release files in GAMEDIR: finding them (as named or in lower
// case), the once-per-run version check, and loading MZ programs (plain or
// EXEPACK-packed) and raw files into the emulated memory.
//
// Every load is bounded: the image (after unpacking) must end at or below a
// limit paragraph, every relocation must fix a word inside the image, and a
// file that breaks either rule fails the load with the emulated memory left
// as it was. Nothing is copied before the whole file has been checked.
//
// The machine's fixed segments and the limits their loads should name:
//   SUNDRY.EXE at 1983h up to 19AAh, NAUDIO.MRV at 19AAh up to 19BDh,
//   PIXELDRV.EXE at 19BDh and GLYPHS.MRV behind it up to 1C72h (the park
//   area, overwritten during every fight), the sound driver at D000h up to
//   E000h (64 KB), the module programs at 27CCh up to A000h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

constexpr int GAME_PATH_MAX = 1024;
// A name the programs give DOS is at most 79 characters.
constexpr int GAME_NOTE_MAX = 80;

// The sound driver file a sound letter loads at the sound driver's segment
// (A AdLib, I PC speaker, R MT-32, T Tandy); nullptr for any other letter,
// which leaves the no-sound driver alone.
constexpr const char* mod_sound_driver_file(char letter)
{
    switch (letter) {
    case 'A':
        return "AAUDIO.MRV";
    case 'I':
        return "IAUDIO.MRV";
    case 'R':
        return "RAUDIO.MRV";
    case 'T':
        return "TAUDIO.MRV";
    default:
        return nullptr;
    }
}

// Limits in paragraphs (the first paragraph an image must not reach).
constexpr uint32_t LOAD_LIMIT_CONVENTIONAL = 0xA000;
// An image is copied byte i to (segment + i / 16):(i mod 16), so no load
// reaches above the first megabyte.
constexpr uint32_t LOAD_LIMIT_TOP = 0x10000;

struct ExeLoadInfo {
    uint16_t cs, ip, ss, sp;
    uint16_t min_alloc, max_alloc;
    uint16_t paragraphs;
};

// The game folder that names are looked up in (the host's GAMEDIR).
void mod_set_game_folder(const char* folder);
const char* mod_game_folder();

// Why mod_open_regular_file gave no file; a whole read (mod_read_whole_file)
// adds a file too large for where it must go and a failed read. HELD: a
// good file that another program holds open (Windows), which a replacement
// would not mend.
enum class RegularFileOpen { OPENED, MISSING, FOLDER, NOT_REGULAR, UNREADABLE, HELD, TOO_LARGE, READ_ERROR };

// The one way a game file is opened: for reading, only when it is a regular
// file, and never waiting in the open, since a FIFO in a file's place would
// wait for a writer that never comes. Null otherwise; why and error (the
// errno of an unreadable file) when asked.
std::FILE* mod_open_regular_file(const char* path, RegularFileOpen* why = nullptr, int* error = nullptr);

// The game file the running program last opened or looked for, which the
// host names after a program's file error: how its open ended, and for an
// item the archive the program had open, or tried to open, when it looked.
struct GameFileNote {
    char file[GAME_NOTE_MAX]; // empty: nothing noted this run
    RegularFileOpen state;    // of `file`: OPENED, or why it failed
    int error;                // the errno of an unreadable file or a failed read
    uint64_t size;            // of a file refused as too large
    char item[GAME_NOTE_MAX]; // the item found in the archive `file`
    // An item the open archive lacks was looked for as the file of its own
    // `file`; or the archive did not open and its item was looked for so.
    char archive[GAME_NOTE_MAX];
    RegularFileOpen archive_state;
    int archive_error;
    bool archive_cut; // its directory ended before its count of entries
};
void mod_note_game_file(const char* name, RegularFileOpen state, int error = 0, uint64_t size = 0);
// The program's archive as it opened it (or did not); null: none is open.
// Its state is the one its open just noted.
void mod_note_game_archive(const char* name, bool opened);
// An item the program looked for: in its open archive, or (after the plain
// open) as a file of its own.
void mod_note_game_item(const char* name, bool in_archive);
// The open archive's directory ended before its count of entries (or had
// no whole count): the archive is damaged, whatever its items.
void mod_note_game_archive_cut();
// A program's overlay that did not load (DOS 4B03h), as the user reads
// it ("EPLATES.BRL is empty (0 bytes)"), and how its open ended; kept until
// the next file is noted. The program's own line names no file.
void mod_note_game_overlay_fault(const std::string& fault, RegularFileOpen state);
// The host's line for that overlay; empty when none failed since.
std::string mod_game_overlay_line(const char* folder);
const GameFileNote& mod_game_file_note();
void mod_game_file_note_reset();
// The host's line after a program's file error, from the note: the file to
// replace as it is (damaged, present but not openable, or missing from
// folder); empty when nothing was noted.
std::string mod_game_file_note_line(const char* folder);
// How a file that did not open is named ("X is a folder, not the game's
// file", "X cannot be read: ..."), as the start-up check words it.
std::string mod_file_state_text(const std::string& name, RegularFileOpen state, int error, uint64_t size);
// A name for the terminal: control and non-ASCII bytes as \xNN.
std::string mod_printable_name(const char* name);
// What the user does about a file in that state: put one in the folder
// when nothing of its name is there, else replace it; nothing for a held
// file, whose line already says what to do.
std::string mod_file_remedy(RegularFileOpen state, const char* folder);
// The remedy as a line's end: ": " and the remedy, or nothing.
std::string mod_file_remedy_end(RegularFileOpen state, const char* folder);

// How a whole read ended: OPENED when it gave the bytes (or the file is
// empty), else why not; the file's size also when it was refused.
struct WholeFileRead {
    RegularFileOpen why = RegularFileOpen::OPENED;
    int error = 0;
    uint64_t size = 0;
};
// The whole file in a new buffer (free with delete[]); null on failure or
// when the file is empty. A file larger than max_size is refused from its
// size, before anything is read.
uint8_t* mod_read_whole_file(const char* path, uint32_t* size, uint64_t max_size = 0xFFFFFFFFu,
                             WholeFileRead* read = nullptr);
// The largest file that may hold a program (raw: a file's bytes) loaded at
// segment below the limit paragraph: its room, and for a program the
// largest header before the image.
uint64_t mod_load_file_max(uint16_t segment, uint32_t limit, bool raw);

// The size an MZ program's header claims (of at least 28 bytes).
uint32_t mod_exe_claimed_size(const uint8_t* header);
// "NAME is damaged: cut short (S of C bytes)" when GAMEDIR/name (or in lower
// case) is an MZ program shorter than its header claims; empty otherwise.
// Nothing is noted.
std::string mod_program_cut_short(const char* name);

// What keeps folder/name (or its lower-case name) from loading at segment
// below the limit paragraph, as the user reads it ("X is missing", "X is
// empty (0 bytes)", "X is damaged: cut short (S of C bytes)", ...); empty
// when it loads. A program that loads is copied to segment, so only a
// place the caller may overwrite is checked. state receives how its open
// ended; paragraphs (when given) a loaded program's size.
std::string mod_game_file_fault(const char* folder, const char* name, uint16_t segment, uint32_t limit,
                                bool raw, RegularFileOpen* state = nullptr, uint16_t* paragraphs = nullptr);

// True when GAMEDIR/name or GAMEDIR/lower-case name opens; path receives the
// one that did (empty on failure). A path that does not fit fails.
bool mod_open_game_file(const char* name, char path[GAME_PATH_MAX]);

// The once-per-run version check of the 13 known files: warns on standard
// error when the file's CRC-32 is neither of its accepted values. Entries
// whose values are not known are not checked.
void mod_game_file_check(const char* name, const char* path);
// Forgets which files were checked (a new run checks again).
void mod_game_file_checks_reset();
// Installs the accepted values of a table entry (false when the name is not
// in the table); the entry is checked from then on.
bool mod_game_file_check_set_values(const char* name, uint32_t crc1, uint32_t crc2);
// Every entry's values unknown again, as before any were installed.
void mod_game_file_check_values_clear();
// CRC-32 of ISO 3309 and zlib (reflected, polynomial EDB88320h).
uint32_t mod_crc32(const uint8_t* bytes, uint32_t size, uint32_t crc = 0);

// The limit a load without one gets: the end of conventional memory for a
// segment below it, else the first megabyte's end.
uint32_t mod_default_load_limit(uint16_t segment);

// Loads a plain or EXEPACK-packed MZ program at segment, its image ending at
// or below the limit paragraph.
// read (when given) receives how the file's read ended.
bool mod_load_exe_bounded(const char* path, uint16_t segment, uint32_t limit, ExeLoadInfo* info,
                          WholeFileRead* read = nullptr);
bool mod_load_exe(const char* path, uint16_t segment, ExeLoadInfo* info);

// Copies the whole file to segment:0 onward; count (when given) receives its
// size. An empty file fails.
bool mod_load_raw_file_bounded(const char* path, uint16_t segment, uint32_t limit, uint32_t* count,
                               WholeFileRead* read = nullptr);
bool mod_load_raw_file(const char* path, uint16_t segment, uint32_t* count);
