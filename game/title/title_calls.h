// The numbers the title passes to its driver gate beside the graphics
// entries (drivers/gfx_entries.h): keys, joystick and sound.
#pragma once

#include "drivers/gfx_entries.h"

enum TitleCall : int {
    TITLE_CALL_KEY_READY = 90, // AX = 0 when a key waits
    TITLE_CALL_READ_KEY = 91,
    TITLE_CALL_JOYSTICK_BUTTON = 95,
    TITLE_CALL_JOYSTICK_CALIBRATE = 96,
    TITLE_CALL_JOYSTICK_DIRECTION = 97,
    SDRV_INIT = 100,
    SDRV_COMMAND = 101,
    SDRV_QUERY = 105,
    SDRV_STOP = 106,
};
