// The numbers the melee passes to its driver gate: the graphics entries by
// the drivers' own names, then keys, joystick and sound.
#pragma once

enum MeleeCall : int {
    MELEE_GFX_ALLOC_PAGE = 0,
    MELEE_GFX_CUT_IMAGE = 2,
    GFX_FILL_PAGE = 6,
    MELEE_GFX_DRAW_IMAGE = 7,
    MELEE_GFX_RELEASE_WORK_BUFFER = 8,
    MELEE_GFX_ALLOC_WORK_BUFFER = 16,
    MELEE_GFX_DRAW_PICTURE = 17,
    MELEE_GFX_COPY_RECT = 18,
    MELEE_GFX_DRAW_TEXT = 19,
    MELEE_GFX_SET_PAGE_SEGMENT = 23,
    MELEE_GFX_PICTURE_PALETTE = 25,
    MELEE_GFX_SHOW_PAGE = 27,
    GFX_SCREEN_OFF = 21, // each waits for the retrace first
    GFX_SCREEN_ON = 22,
    GFX_SET_MODE_13H = 33,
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
