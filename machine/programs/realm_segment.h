// The strategic program's data segment (and the code-segment places of its
// handlers): the places the machine's native layer reads and writes. The
// strategic game's own data-segment header includes and extends it.
#pragma once

#include <cstdint>

constexpr uint16_t REALM_DATA_SEGMENT = 0x41E2;
constexpr uint16_t REALM_CODE_SEGMENT = 0x2E58;

// Tick counters: the four bytes 12344-12347, each + 1 per timer interrupt
// while the timer runs; the waits and the delay use the first.
constexpr uint16_t REALM_TICK_COUNTERS = 0x3038;
// The timer handler's count of seven interrupts (the block's C).
constexpr uint16_t REALM_TIMER_SKIP_COUNTDOWN = 0x303C;
// Timer running (12351): 1 after calibration, 0 after the restore.
constexpr uint16_t REALM_TIMER_RUNNING = 0x303F;
// Calibration sum of PIT ticks (12352): the timer block's base B.
constexpr uint16_t REALM_CALIBRATION_SUM = 0x3040;

// The keyboard handler's state (13210-13219) and its direction table.
constexpr uint16_t REALM_KEY_AXIS1 = 0x339A;
constexpr uint16_t REALM_KEY_AXIS0 = 0x339B;
constexpr uint16_t REALM_KEY_ENTER = 0x339C;
constexpr uint16_t REALM_KEY_BACKSPACE = 0x339D;
constexpr uint16_t REALM_KEY_HELD_DIRECTION = 0x339E;
constexpr uint16_t REALM_KEY_LAST_TIME = 0x339F;
constexpr uint16_t REALM_KEY_LAST_SCAN = 0x33A1;
constexpr uint16_t REALM_KEY_LAST_DIRECTION = 0x33A2;
constexpr uint16_t REALM_KEY_PREFIX_COUNTDOWN = 0x33A3;
constexpr uint16_t REALM_KEY_DIRECTION_TABLE = 0x33A4;

// The keyboard handler in the code segment.
constexpr uint16_t REALM_KEYBOARD_HANDLER = 0x0DA8;
