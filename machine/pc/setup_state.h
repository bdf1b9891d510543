// The set-up state the devices and services read: the host the run was
// started with and what the machine's set-up found (the loaded sound driver,
// the joystick) and the joystick calibration in progress.
#pragma once

#include <cstdint>

#include "machine/pc/host_interface.h"

extern HostInterface* host_interface;

extern char loaded_sound_letter; // the driver loaded at D000h, or 0
extern uint8_t joystick_attached;
extern uint8_t calibrating;
extern int32_t calibration_x;
extern int32_t calibration_y;

// Whether the host's key ring holds a key.
bool host_has_key();

// Back to the state before any set-up: no host, no driver, no joystick.
void pc_setup_state_reset();
