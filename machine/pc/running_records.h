// The records through which the machine runs the running module's timer and
// keyboard interrupt handlers in native form: their layout and the globals
// that name the running module's records. The records themselves belong to
// the programs.
#pragma once

#include <cstdint>

// Offsets in a module's timer block, relative to its base B: the module's
// own variables of its timer handler, which the time base runs.
constexpr int TIMER_TICK_CLEAR = -2;
constexpr int TIMER_ACCUMULATOR = 0; // 32 bits
constexpr int TIMER_ACCUMULATOR_HIGH = 2;
constexpr int TIMER_NEXT_DIVISOR = 4;
constexpr int TIMER_DIVISOR = 6;
constexpr int TIMER_REPROGRAM_COUNT = 8;
constexpr int TIMER_INTERRUPTS_PER_CYCLE = 10;
constexpr int TIMER_CYCLES_TO_REPROGRAM = 12;
constexpr int TIMER_SUB_RATE = 13;
constexpr int TIMER_BASE_PERIOD = 15;
constexpr int TIMER_SUM_HIGH = 17; // the calibration's scratch
constexpr int TIMER_FRAME_SYNC = 19;
constexpr int TIMER_COUNTDOWN = 20;
constexpr int TIMER_SYNC_COUNT = 22;

struct ModuleTimerRecord {
    uint16_t data_segment;
    uint16_t block_base;     // B: the module's timer block
    uint16_t skip_countdown; // C: the skip countdown byte
    uint8_t service_calls;   // 1: the sound driver's timer service is called
    bool (*is_active)();
    void (*tick)();
    uint8_t frame_cheats = 0; // 1: the frame end runs the per-frame cheats
};

struct ModuleKeyboardRecord {
    uint16_t handler_segment, handler_offset;
    uint16_t axis1_offset;
    uint16_t axis0_offset;
    uint16_t enter_flag_offset;
    uint16_t backspace_flag_offset;
    uint16_t held_direction_offset;
    uint16_t last_time_offset;
    uint16_t last_scan_offset;
    uint16_t last_direction_offset;
    uint16_t prefix_countdown_offset;
    uint16_t direction_table_offset;
    uint8_t stick_centre;
};

// The running module's records (none between modules) and the data segment
// the keyboard record's offsets refer to.
extern const ModuleTimerRecord* timer_record;
extern const ModuleKeyboardRecord* keyboard_record;
extern uint16_t keyboard_data_segment;

// No module running: no records.
void pc_running_records_reset();
