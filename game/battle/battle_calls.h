// The numbers the battle passes to its driver gate beside the graphics
// entries (drivers/gfx_entries.h): keys and sound.
#pragma once

#include "drivers/gfx_entries.h"

enum BattleCall : int {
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
