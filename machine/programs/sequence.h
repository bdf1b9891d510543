// Loading each game program into its DOS process frame, running it through
// its module, and the order in which the programs follow each other.
#pragma once

#include <cstdint>

#include "machine/pc/cpu.h"
#include "machine/pc/game_files.h"
#include "machine/programs/modules.h"

// Builds the process frame for the named program and loads it at 27CCh.
bool mod_prepare_dos(const char* file_name, ExeLoadInfo* entry);

int mod_title_load();
int mod_realm_load();
// Loads and starts the strategic program; never returns normally: the
// program's end unwinds to mod_realm_load, a resume to its fight hand-over.
[[noreturn]] void mod_realm_start();
int mod_duel_load();
// The strategic game's hand_over callback: runs the fight, then restarts
// the strategic game (or ends the game).
void mod_fight_hand_over(void* user_data, int fight_kind);

// Title first, then as the exit codes say; answers the code that ends it.
int mod_run_sequence();
// Before any module: no exit codes reported, no folder given out.
void mod_sequence_reset();

// Called when the duel's poll reads its input bytes, before it reads them
// (a caller may put its own there); null: the bytes stay as they are.
extern void (*mod_duel_poll_hook)(uint16_t value);
// Called when the melee polls the hero's fire (9F4Fh) or direction (9F8Ah)
// input, before it reads the bytes; null: nothing.
extern void (*mod_melee_poll_hook)(uint16_t code_offset);

// The registers the strategic program's main starts with.
extern const RegisterRecord realm_start_registers;

// The link exit callbacks.
void mod_title_set_exit_code(void* user_data, int code);
void mod_fight_set_exit_code(void* user_data, int code);
[[noreturn]] void mod_realm_exit_to_runner(void* user_data, int code);

// Module-end clean-up: DOS handles closed, the program's blocks freed, the
// int 22h-24h vectors restored from the program segment prefix.
void mod_module_end_cleanup();
