// Boxes and lines that the title and the duel share: a box filled through
// the driver's span filler, a line clipped to its window (Cohen-Sutherland,
// the intersections rounded with the half extents) and drawn by the driver,
// and a text's width. Written once over each program's offsets, TraceIds,
// return offsets and hook policy; the named routines are thin wrappers.
#pragma once

#include <cstdint>

#include "game/common/common_call.h"

struct DrawFamily {
    uint16_t data_segment;
    uint16_t code_segment; // of the line and box routines, for the divide-error vector
    CommonEnter enter;
    CommonGate gate;
    void (*clear_spans)();
    void (*clip_line)();
    void (*outcode)();
    // Data-segment words.
    uint16_t line_x1, line_y1, line_x2, line_y2, clip_other_code, clip_dx, clip_dy, clip_half_dx,
        clip_half_dy, clip_max_x, clip_max_y;
    uint16_t span_left, span_right, span_rows, span_first_row, span_last_row;
    // The clipper's divide-error handler and the code offsets of its divides.
    uint16_t divide_handler, divide_by_dx, divide_by_dy;
    // Entry 14's word that halves text widths.
    uint16_t halved_widths_word;
    TraceId id_draw_line, id_clip_line, id_outcode, id_fill_box, id_clear_spans, id_text_width;
    uint16_t ret_line_colour, ret_line_window, ret_line_clip, ret_line_nop, ret_clip_outcode, ret_clip_draw;
    uint16_t ret_box_clear, ret_box_page, ret_box_colour, ret_box_fill, ret_box_nop;
    uint16_t ret_width_char, ret_width_lookup;
    // The fights' copies: the box clips to the last row their span tables
    // hold, the crossings are exact in 32 bits (no divide can overflow),
    // and a clipped point plots through entry 34.
    uint16_t fill_max_row = 199;
    bool exact_crossings = false;
    TraceId id_plot_pixel = 0;
    uint16_t ret_pixel_window = 0, ret_pixel_colour = 0, ret_pixel_plot = 0, ret_pixel_nop = 0;
};

// Far: (record, x0, y0, x1, y1, colour).
void common_draw_line(const DrawFamily& m);
void common_clip_line(const DrawFamily& m);
void common_line_outcode(const DrawFamily& m);
// Far: (record, x, y, width, height, colour); clipped to the page.
void common_fill_box(const DrawFamily& m);
void common_clear_spans(const DrawFamily& m);
// Far: (record, x, y, colour); nothing outside the record's limits.
void common_plot_pixel(const DrawFamily& m);
// Near: (record, text).
void common_text_width(const DrawFamily& m);
