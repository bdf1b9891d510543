// The records through which the machine runs the running module's timer and
// keyboard interrupt handlers in native form: their layout and the globals
// that name the running module's records. The records themselves belong to
// the programs.
#pragma once

#include <cstdint>

struct ModuleTimerRecord {
    uint16_t data_segment;
    uint16_t block_base;     // B: the module's timer block
    uint16_t skip_countdown; // C: the skip countdown byte
    uint8_t service_calls;   // 1: the sound driver's timer service is called
    bool (*is_active)();
    void (*tick)();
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
