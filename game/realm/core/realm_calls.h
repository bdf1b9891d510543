// The numbers the strategic program passes to its driver gate: the
// graphics entries by the resident driver's own names, then keys, joystick
// and sound.
#pragma once

enum RealmCall : int {
    REALM_GFX_ALLOC_PAGE = 0,
    REALM_GFX_NOP_12 = 12,
    REALM_GFX_LOOKUP_WORD = 14,
    REALM_GFX_COPY_RECT = 18,
    REALM_GFX_WAIT_RETRACE = 21,
    REALM_GFX_WAIT_RETRACES = 22,
    REALM_GFX_SET_PAGE_SEGMENT = 23,
    REALM_GFX_PICTURE_PALETTE = 25,
    REALM_GFX_DRAW_IMAGE = 28,
    REALM_GFX_SET_MODE_13H = 33,
    REALM_CALL_KEY_READY = 90, // AX = 0 when a key waits, FFFFh when none
    REALM_CALL_READ_KEY = 91,
    REALM_CALL_JOYSTICK_BUTTON = 95,
    REALM_SDRV_INIT = 100,
    REALM_SDRV_COMMAND = 101,
    REALM_SDRV_STOP = 106,
};

// The driver's information word that entry 14 reads to choose the pages.
constexpr unsigned short REALM_GFX_INFO_PAGES = 6;
