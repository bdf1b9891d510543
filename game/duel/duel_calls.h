// The numbers the duel passes to its driver gate beside the graphics
// entries (drivers/gfx_entries.h): keys, joystick and sound.
#pragma once

#include "drivers/gfx_entries.h"

enum DuelCall : int {
    DUEL_CALL_KEY_READY = 90, // AX = 0 when a key waits
    DUEL_CALL_READ_KEY = 91,
    DUEL_CALL_JOYSTICK_BUTTON = 95,
    DUEL_CALL_JOYSTICK_CALIBRATE = 96,
    DUEL_CALL_JOYSTICK_DIRECTION = 97,
    SDRV_INIT = 100,
    SDRV_COMMAND = 101,
    SDRV_SET_MODE = 104,
    SDRV_STOP = 106,
};

// The driver's information words that entry 14 reads: pages alternate,
// and text widths halved.
constexpr uint16_t DUEL_GFX_INFO_FLIPS_PAGES = 0;
constexpr uint16_t DUEL_GFX_INFO_HALF_WIDTHS = 8;
