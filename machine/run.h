// The machine's only entry point and its set-up.
#pragma once

#include <cstdint>

#include "machine/host_interface.h"

// -1 when a resident file or the title or strategic program is missing or
// does not load; otherwise the exit code that ended the module sequence
// (0 the game's own quit).
int mod_run_game(HostInterface* host);
bool mod_load_machine(HostInterface* host);

extern HostInterface* host_interface;

// Set-up state the devices and services read.
extern char loaded_sound_letter; // the driver loaded at D000h, or 0
extern uint8_t joystick_attached;
extern uint8_t calibrating;
extern int32_t calibration_x;
extern int32_t calibration_y;
