// The numbers the melee passes to its driver gate beside the graphics
// entries (drivers/gfx_entries.h): keys, joystick and sound.
#pragma once

#include "drivers/gfx_entries.h"

enum MeleeCall : int {
    MELEE_CALL_KEY_READY = 90, // AX = 0 when a key waits
    MELEE_CALL_READ_KEY = 91,
    MELEE_CALL_JOYSTICK_BUTTON = 95,
    MELEE_CALL_JOYSTICK_CALIBRATE = 96,
    MELEE_CALL_JOYSTICK_DIRECTION = 97,
    SDRV_INIT = 100,
    SDRV_COMMAND = 101,
    SDRV_SET_MODE = 104,
    SDRV_STOP = 106,
};

// Key words of the commands.
constexpr uint16_t MELEE_KEY_ALT_Q = 0x1000;
constexpr uint16_t MELEE_KEY_ALT_J = 0x2400;
constexpr uint16_t MELEE_KEY_ALT_V = 0x2F00;
constexpr uint16_t MELEE_KEY_SPACE = 0x3920;
