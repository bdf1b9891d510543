// The system routines that every program shares: a resident driver's
// entries linked into the program's far-jump table, the display frame
// measured with the interval timer between retraces for the program's own
// timer block, and its handler put on interrupt 8 and taken off again.
// Written once over each program's offsets, TraceIds and hook policy; the
// named routines are thin wrappers.
#pragma once

#include <cstdint>

#include "game/common/common_call.h"

struct TimerFamily {
    const char* program; // the prefix of its lines on standard error
    uint16_t data_segment;
    CommonEnter enter;
    CommonExit exit;
    void (*read_count)(); // the retrace's interval-timer count
    // The far jumps: 5-byte entries, how many the table holds.
    uint16_t driver_table, driver_entries;
    // The timer block's base (its 32-bit running total).
    uint16_t timer_base;
    // The title's copy makes a divider other than 1 the measured class.
    bool divider_follows_class;
    TraceId id_fill_table, id_measure, id_read_count; // 0: reports nothing
    uint16_t ret_measure_first, ret_measure_loop, divide_offset;
    // The counter read is a far routine of the measurement's own segment.
    bool read_count_far = false;
    // The start and stop: the named measurement they call, their TraceIds
    // (0: the wrapper sets CS and nothing is reported) and the return
    // offset of that call; the installed byte of the data segment; in the
    // timer's own code segment the saved vector and the handler's far
    // pointer, each offset then segment.
    void (*measure)() = nullptr;
    TraceId id_start = 0, id_stop = 0;
    uint16_t ret_start_measure = 0;
    uint16_t timer_installed = 0;
    uint16_t timer_segment = 0, saved_timer = 0, timer_handler = 0;
};

// Far: (segment of a resident driver). A header that claims no entries, or
// more than the table holds, cannot be linked: the run ends with 99.
void common_fill_driver_table(const TimerFamily& m);
// Near, the caller's flags kept.
void common_measure_frame(const TimerFamily& m);
void common_retrace_timer_count(const TimerFamily& m);
// Far: one interrupt a frame counted from 1, the total cleared, the frame
// measured, the vector found kept and the handler put on interrupt 8.
void common_start_frame_timer(const TimerFamily& m);
// Far: the BIOS rate again (count 65536) and the vector found at the start.
void common_stop_frame_timer(const TimerFamily& m);
