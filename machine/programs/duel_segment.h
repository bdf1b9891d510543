// The duel program's data segment (and the code addresses of its handlers):
// the places the machine's native layer reads and writes. The duel's own
// data-segment header includes and extends it.
#pragma once

#include <cstdint>

constexpr uint16_t DUEL_DATA_SEGMENT = 0x2DF6;

// Running total of interval-timer ticks (8872): the timer block's base B.
constexpr uint16_t DUEL_TIMER_TOTAL = 0x22A8;
// `tick_count` (8898): + 1 per duel tick.
constexpr uint16_t DUEL_TICK_COUNT = 0x22C2;
// Countdown (8900): - 1 per tick while not 0.
constexpr uint16_t DUEL_TIMER_COUNTDOWN = 0x22C4;
// The handler's count of seven interrupts (8902, the block's C).
constexpr uint16_t DUEL_TIMER_SKIP_COUNTDOWN = 0x22C6;

// The keyboard handler's state: horizontal (8946) and vertical positions,
// the key bytes, and the direction flags of scan codes 41-81 (8956).
constexpr uint16_t DUEL_KEY_HORIZONTAL = 0x22F2;
constexpr uint16_t DUEL_KEY_VERTICAL = 0x22F3;
constexpr uint16_t DUEL_KEY_ENTER = 0x22F4;
constexpr uint16_t DUEL_KEY_BACKSPACE = 0x22F5;
constexpr uint16_t DUEL_KEY_HELD_DIRECTION = 0x22F6;
constexpr uint16_t DUEL_KEY_LAST_TIME = 0x22F7;
constexpr uint16_t DUEL_KEY_LAST_SCAN = 0x22F9;
constexpr uint16_t DUEL_KEY_LAST_DIRECTION = 0x22FA;
constexpr uint16_t DUEL_KEY_PREFIX_COUNTDOWN = 0x22FB;
constexpr uint16_t DUEL_KEY_DIRECTION_TABLE = 0x22FC;

// The duel's timer and keyboard handlers (segment:offset).
constexpr uint16_t DUEL_TIMER_HANDLER_SEGMENT = 0x2CFF;
constexpr uint16_t DUEL_TIMER_HANDLER = 0x01FD;
constexpr uint16_t DUEL_KEYBOARD_HANDLER_SEGMENT = 0x2DB2;
constexpr uint16_t DUEL_KEYBOARD_HANDLER = 0x0080;
