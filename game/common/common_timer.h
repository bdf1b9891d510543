// The system routines that the title and the duel share: a resident
// driver's entries linked into the program's far-jump table, and the
// display frame measured with the interval timer between retraces for the
// program's own timer block. Written once over each program's offsets,
// TraceIds and hook policy; the named routines are thin wrappers.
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
};

// Far: (segment of a resident driver). A header that claims no entries, or
// more than the table holds, cannot be linked: the run ends with 99.
void common_fill_driver_table(const TimerFamily& m);
// Near, the caller's flags kept.
void common_measure_frame(const TimerFamily& m);
void common_retrace_timer_count(const TimerFamily& m);
