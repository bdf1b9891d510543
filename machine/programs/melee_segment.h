// The melee's data segment (and the code address of its keyboard handler):
// the places the machine's native layer reads and writes. The melee's own
// data-segment header includes and extends it.
#pragma once

#include <cstdint>

constexpr uint16_t MELEE_DATA_SEGMENT = 0x3886;

// `tick_count` (83): + 1 per timer interrupt while `tick_counting` is set.
constexpr uint16_t MELEE_TICK_COUNT = 0x0053;
constexpr uint16_t MELEE_TICK_COUNTING = 0x0057;
// `timer_installed`: 1 while the melee's int 08h handler is installed.
constexpr uint16_t MELEE_TIMER_INSTALLED = 0x46AB;
// `timer_tick_total`: the timer block's base B.
constexpr uint16_t MELEE_TIMER_TICK_TOTAL = 0x46AC;
// Four bytes, each + 1 per timer interrupt.
constexpr uint16_t MELEE_TIMER_COUNTERS = 0x46C6;
// The handler's count of seven interrupts (the block's C).
constexpr uint16_t MELEE_TIMER_SKIP_COUNTDOWN = 0x46CA;

// The call sites of the melee's waits: the main loop's frame wait and the
// speed calibration's count.
constexpr uint16_t MELEE_FRAME_WAIT_SITE = 0x3BC2;
constexpr uint16_t MELEE_CALIBRATION_WAIT_SITE = 0x072B;

// The keyboard handler's state, cleared when it is installed.
constexpr uint16_t MELEE_KEY_STICK_X = 0x398C;
constexpr uint16_t MELEE_KEY_STICK_Y = 0x398D;
constexpr uint16_t MELEE_ENTER_HELD = 0x398E;
constexpr uint16_t MELEE_BACKSPACE_HELD = 0x398F;
constexpr uint16_t MELEE_KEY_HELD_DIRECTION = 0x3990;
constexpr uint16_t MELEE_KEY_LAST_TIME = 0x3991;
constexpr uint16_t MELEE_KEY_LAST_SCAN = 0x3993;
constexpr uint16_t MELEE_KEY_LAST_DIRECTION = 0x3994;
constexpr uint16_t MELEE_KEY_PREFIX_COUNTDOWN = 0x3995;
constexpr uint16_t MELEE_KEY_DIRECTION_TABLE = 0x3996;

// The melee's keyboard handler (segment:offset).
constexpr uint16_t MELEE_KEYBOARD_HANDLER_SEGMENT = 0x37B3;
constexpr uint16_t MELEE_KEYBOARD_HANDLER = 0x00FA;
