// The game's release files in GAMEDIR: finding them (as named or in lower
// case), the once-per-run version check, and loading MZ programs (plain or
// EXEPACK-packed) and raw files into the emulated memory.
#pragma once

#include <cstdint>

constexpr int GAME_PATH_MAX = 1024;

struct ExeLoadInfo {
    uint16_t cs, ip, ss, sp;
    uint16_t min_alloc, max_alloc;
    uint16_t paragraphs;
};

// The game folder that names are looked up in (the host's GAMEDIR).
void mod_set_game_folder(const char* folder);
const char* mod_game_folder();

// The whole file in a new buffer (free with delete[]); null on failure or
// when the file is empty.
uint8_t* mod_read_whole_file(const char* path, uint32_t* size);
bool mod_open_game_file(const char* name, char path[GAME_PATH_MAX]);
void mod_game_file_check(const char* name, const char* path);
// Forgets which files were checked (a new run checks again).
void mod_game_file_checks_reset();
bool mod_load_exe(const char* path, uint16_t segment, ExeLoadInfo* info);
bool mod_load_raw_file(const char* path, uint16_t segment, uint32_t* count);
