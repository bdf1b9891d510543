// The records of host services that each module's init receives, the exit
// codes the modules report, and the globals that hold those codes.
#pragma once

#include <cstdint>

enum ModuleExitCode : int {
    MODULE_EXIT_QUIT = 0,
    MODULE_EXIT_DUEL = 1, // from the title: start the strategic game
    MODULE_EXIT_BATTLE = 2,
    MODULE_EXIT_MELEE = 3,
    MODULE_EXIT_TITLE = 4,
    MODULE_EXIT_FILE_ERROR = 99,
    // The strategic program ran out of memory: the run ends as a failure.
    MODULE_EXIT_FAILURE = 255,
    MODULE_EXIT_NOT_LOADED = -1,
};

struct TitleModuleLink {
    uint32_t (*service)(void* user_data, int request);
    uint32_t (*key)(void* user_data, int request);
    void (*wait)(void* user_data, uint16_t value);
    uint32_t (*clock_random)(void* user_data);
    void (*exit)(void* user_data, int code);
    const char* game_folder;
    void* user_data;
};

struct RealmModuleLink {
    uint32_t (*clock)(void* user_data);
    int (*key_ready)(void* user_data);
    uint16_t (*read_key)(void* user_data);
    void (*idle)(void* user_data, uint8_t tick_byte);
    void (*reserved)(void* user_data);
    uint32_t (*random32)(void* user_data);
    void (*exit)(void* user_data, int code);
    void (*hand_over)(void* user_data, int fight_kind);
    const char* game_folder;
    void* user_data;
    uint8_t resume_on_restore;
    uint8_t files_writable;
    void (*wait_ticks)(void* user_data, uint16_t ticks);
};

struct FightModuleLink {
    uint32_t (*service)(void* user_data, int request);
    uint16_t (*wait)(void* user_data);
    void (*poll_notify)(void* user_data, uint16_t value);
    void (*exit)(void* user_data, int code);
    const char* game_folder;
    void* user_data;
    uint32_t (*random)(void* user_data);
    void (*last)(void* user_data);
};

struct MeleeModuleLink {
    uint32_t (*service)(void* user_data, int request);
    uint16_t (*wait)(void* user_data, uint16_t code_offset);
    void (*poll_notify)(void* user_data, uint16_t code_offset);
    void (*calibrate_notify)(void* user_data);
    void (*exit)(void* user_data, int code);
    const char* game_folder;
    void* user_data;
    uint32_t (*random)(void* user_data);
};

// The title's and the strategic game's code, and the fights' code; -1
// before a module reports.
extern int module_exit_code;
extern int fight_exit_code;
