// The numbers the strategic program passes to its driver gate beside the
// graphics entries (drivers/gfx_entries.h): keys, joystick and sound.
#pragma once

#include "drivers/gfx_entries.h"

enum RealmCall : int {
    REALM_CALL_KEY_READY = 90, // AX = 0 when a key waits, FFFFh when none
    REALM_CALL_READ_KEY = 91,
    REALM_CALL_JOYSTICK_BUTTON = 95,
    REALM_SDRV_INIT = 100,
    REALM_SDRV_COMMAND = 101,
    REALM_SDRV_STOP = 106,
};

// The driver's information word that entry 14 reads to choose the pages.
constexpr unsigned short REALM_GFX_INFO_PAGES = 6;
