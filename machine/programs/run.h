// The machine's only entry point and its set-up.
#pragma once

#include <cstdint>

#include "machine/pc/host_interface.h"
#include "machine/pc/setup_state.h"

// -1 when a resident file or the title or strategic program is missing or
// does not load; otherwise the exit code that ended the module sequence
// (0 the game's own quit).
int mod_run_game(HostInterface* host);
bool mod_load_machine(HostInterface* host);
