// The title program's data segment: the places the machine's native layer
// reads and writes. The title's own data-segment header includes and
// extends it.
#pragma once

#include <cstdint>

constexpr uint16_t TITLE_DATA_SEGMENT = 0x2F4F;

// `timer_counters`: four bytes, each + 1 per timer interrupt while the timer
// is installed; the first is the waits' tick counter (DS:7080).
constexpr uint16_t TITLE_TIMER_COUNTERS = 0x1BA8;
// The timer handler's count of seven interrupts (the block's C).
constexpr uint16_t TITLE_TIMER_SKIP_COUNTDOWN = 0x1BAC;
// `timer_installed`: 1 while the title's timer handler is installed.
constexpr uint16_t TITLE_TIMER_INSTALLED = 0x1BAF;
// `retrace_tick_total`: the timer block's accumulator, its base B (DS:7088).
constexpr uint16_t TITLE_RETRACE_TICK_TOTAL = 0x1BB0;
