// The numbers the battle passes to its driver gate: the graphics entries by
// the resident driver's own names, then keys and sound.
#pragma once

enum BattleCall : int {
    BATTLE_GFX_ALLOC_PAGE = 0,
    BATTLE_GFX_APPLY_PAGE_PALETTE = 4,
    BATTLE_GFX_FILL_PAGE = 6,
    BATTLE_GFX_DRAW_IMAGE_A = 7,
    BATTLE_GFX_LOOKUP_WORD = 14,
    BATTLE_GFX_SET_PAGE_PALETTE = 15,
    BATTLE_GFX_COPY_RECT = 18,
    BATTLE_GFX_SET_PAGE_SEGMENT = 23,
    BATTLE_GFX_PICTURE_PALETTE = 25,
    BATTLE_GFX_SHOW_PAGE = 27,
    BATTLE_GFX_CHAR_WIDTH = 5,
    BATTLE_GFX_FONT_HEIGHT = 11,
    BATTLE_GFX_DRAW_TEXT = 19,
    BATTLE_GFX_WAIT_RETRACES = 22,
    BATTLE_GFX_SET_MODE_13H = 33,
    BATTLE_CALL_KEY_READY = 90, // AX = 0 when a key waits
    BATTLE_CALL_READ_KEY = 91,
    BATTLE_SDRV_INIT = 100,
    BATTLE_SDRV_COMMAND = 101,
    BATTLE_SDRV_SET_MODE = 104,
    BATTLE_SDRV_STOP = 106,
};

// The driver's information word that entry 14 reads: pages alternate.
constexpr uint16_t BATTLE_GFX_INFO_FLIPS_PAGES = 0;
// And the word that halves measured text widths.
constexpr uint16_t BATTLE_GFX_INFO_HALVED_WIDTHS = 8;

// The resident services' joystick calls.
constexpr int BATTLE_CALL_JOYSTICK_BUTTON = 95; // (button): 1 while pressed
constexpr int BATTLE_CALL_CALIBRATE_JOYSTICK = 96;
constexpr int BATTLE_CALL_JOYSTICK = 97; // x in the low byte, y in the high, signed
constexpr int BATTLE_GFX_DRAW_IMAGE_B = 19;
