// The DOS emulation of int 21h for the title, duel, battle and melee
// programs, and the DOS file handle table they share. The game folder is
// read-only to these programs: creating, deleting or renaming is refused.
#pragma once

#include <cstdint>
#include <cstdio>

#include "machine/pc/game_files.h"

struct DosContext {
    const char* game_folder;
    // request: the AH value 07h, 08h, 0Bh, 2Ah or 2Ch.
    uint32_t (*service)(void* user_data, int request);
    // Ends the module; does not return.
    void (*terminate)(int exit_code);
    void* user_data;
};

constexpr int DOS_HANDLE_COUNT = 20;
constexpr int DOS_FIRST_FILE_HANDLE = 5;

// DOS error numbers the emulation answers in AX with CF set.
constexpr uint16_t DOS_ERROR_NOT_FOUND = 2;
constexpr uint16_t DOS_ERROR_NO_HANDLE = 4;
constexpr uint16_t DOS_ERROR_ACCESS_DENIED = 5;
constexpr uint16_t DOS_ERROR_NO_MEMORY = 8;
constexpr uint16_t DOS_ERROR_BAD_HANDLE = 6;
constexpr uint16_t DOS_ERROR_SEEK = 25;
constexpr uint16_t DOS_ERROR_WRITE_FAULT = 29;

// What int 21h 0Eh reports as the number of drives (A:, B: and C:).
constexpr uint8_t DOS_DRIVE_COUNT = 3;

void dos_set_context(DosContext* context);
DosContext* dos_current_context();
// Serves the int 21h in the CpuState; 1 when handled, 0 when the caller is
// to go on.
int dos_int21();
void dos_close_all_handles();
// No context, every handle closed, DOS_DEBUG read afresh.
void dos_reset();
// The host file behind a DOS handle, none for a free or bad handle.
std::FILE* dos_handle_file(int handle);

// The trace level of DOS_DEBUG, read once.
int dos_trace_level();

// Finds a regular file of the folder whose listing name equals the name
// case-insensitively: the first entry in listing order, or the last when
// last_match is set. path receives the folder, the separator and the entry's own spelling.
// False when nothing matches or the folder cannot be listed.
bool dos_find_in_folder(const char* folder, const char* name, bool last_match, char path[GAME_PATH_MAX]);
// Whether the folder lists an entry of that name in any case, a regular
// file or not.
bool dos_name_in_folder(const char* folder, const char* name);
// Opens the folder's file of that name (found as dos_find_in_folder finds
// it) for reading. Null otherwise, with why: a name listed only as an entry
// that does not open (a folder, a FIFO, a file that may not be read) is not
// missing.
std::FILE* dos_open_in_folder(const char* folder, const char* name, RegularFileOpen* why = nullptr,
                              int* error = nullptr);
