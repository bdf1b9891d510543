// The field battle's data segment (and the code address of its timer
// handler): the places the machine's native layer reads and writes. The
// battle's own data-segment header includes and extends it.
#pragma once

#include <cstdint>

constexpr uint16_t BATTLE_DATA_SEGMENT = 0x3109;

// Running total of interval-timer ticks (6954): the timer block's base B.
constexpr uint16_t BATTLE_TIMER_TOTAL = 0x1B2A;
// `tick_counter` (6980): + 1 per timer interrupt of the battle.
constexpr uint16_t BATTLE_TICK_COUNTER = 0x1B44;
// The handler's count of seven ticks (6982, the block's C).
constexpr uint16_t BATTLE_TIMER_SKIP_COUNTDOWN = 0x1B46;

// The battle's timer handler (segment:offset).
constexpr uint16_t BATTLE_TIMER_HANDLER_SEGMENT = 0x304F;
constexpr uint16_t BATTLE_TIMER_HANDLER = 0x015F;
