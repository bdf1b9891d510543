// The DOS emulation of int 21h for the title, duel, battle and melee
// programs, and the DOS file handle table they share.
#pragma once

#include <cstdint>

struct DosContext {
    const char* game_folder;
    uint32_t (*service)(void* user_data, int request);
    void (*terminate)(int exit_code);
    void* user_data;
};

constexpr int DOS_HANDLE_COUNT = 20;
constexpr int DOS_FIRST_FILE_HANDLE = 5;

void dos_set_context(DosContext* context);
DosContext* dos_current_context();
// Serves the int 21h in the CpuState; 1 when handled.
int dos_int21();
void dos_close_all_handles();
