// The numbers the duel passes to its driver gate: the graphics entries by
// the resident driver's own names, then keys, joystick and sound.
#pragma once

enum DuelCall : int {
    GFX_ALLOC_PAGE = 0,
    GFX_GRAB_IMAGE = 2,
    GFX_RECOLOUR_RECT = 3,
    GFX_APPLY_PAGE_PALETTE = 4,
    GFX_CHAR_WIDTH = 5,
    GFX_FILL_PAGE = 6,
    GFX_RELEASE_WORK_BUFFER = 8,
    GFX_LOOKUP_WORD = 14,
    GFX_SET_PAGE_PALETTE = 15,
    GFX_ALLOC_WORK_BUFFER = 16,
    GFX_PUT_ROW = 17,
    GFX_COPY_RECT = 18,
    GFX_DRAW_TEXT = 19,
    GFX_SCREEN_OFF = 21, // each waits for the retrace first
    GFX_SCREEN_ON = 22,
    GFX_SET_PAGE_SEGMENT = 23,
    GFX_SHOW_PAGE = 27,
    GFX_DRAW_IMAGE = 28,
    GFX_SET_MODE_13H = 33,
    GFX_FILL_SPANS = 35,
    GFX_NOP_36 = 36,
    GFX_SET_COLOUR = 37,
    GFX_DRAW_LINE = 38,
    GFX_SELECT_PAGE = 44,
    GFX_SELECT_PAGE_WINDOW = 45,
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
