// The melee's copy of the battle's drawing module (segment 1FE7): a line
// clipped to its window, a clipped pixel and a filled box through the
// driver's span filler, with their words at the battle's offsets + 2BEAh,
// and the text width of the return prompt. Thin wrappers over the shared
// family: exact crossings, the box clipped to the 220 rows the span tables
// hold, each routine skipped when the override takes it.
#include "game/common/common_draw.h"
#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"

namespace {

bool enter(TraceId id)
{
    return melee_enter(id);
}

constexpr uint16_t ASM = 0x1FE7;

DrawFamily make_draw()
{
    DrawFamily m{};
    m.data_segment = MELEE_DATA_SEGMENT;
    m.code_segment = MELEE_ASM_SEGMENT;
    m.enter = enter;
    m.gate = mod_melee_driver_gate;
    m.clear_spans = melee_clear_spans;
    m.clip_line = melee_clip_line;
    m.outcode = melee_line_outcode;
    m.line_x1 = MELEE_LINE_X1;
    m.line_y1 = MELEE_LINE_Y1;
    m.line_x2 = MELEE_LINE_X2;
    m.line_y2 = MELEE_LINE_Y2;
    m.clip_other_code = MELEE_FIRST_OUTCODE;
    m.clip_dx = MELEE_LINE_DX;
    m.clip_dy = MELEE_LINE_DY;
    m.clip_half_dx = MELEE_LINE_HALF_DX;
    m.clip_half_dy = MELEE_LINE_HALF_DY;
    m.clip_max_x = MELEE_CLIP_LIMIT_X;
    m.clip_max_y = MELEE_CLIP_LIMIT_Y;
    m.span_left = MELEE_SPAN_LEFT;
    m.span_right = MELEE_SPAN_RIGHT;
    m.span_rows = MELEE_SPAN_ROWS;
    m.span_first_row = MELEE_FIRST_SPAN_ROW;
    m.span_last_row = MELEE_LAST_SPAN_ROW;
    m.divide_handler = MELEE_CLIP_DIVIDE_HANDLER;
    m.halved_widths_word = 8;
    m.id_draw_line = melee_id(0x0004, ASM);
    m.id_clip_line = melee_id(0x091E, ASM);
    m.id_outcode = melee_id(0x0AAA, ASM);
    m.id_fill_box = melee_id(0x06E8, ASM);
    m.id_clear_spans = melee_id(0x0770, ASM);
    m.id_plot_pixel = melee_id(0x0049, ASM);
    m.id_text_width = melee_id(0xDAA6);
    m.ret_line_colour = 0x0016;
    m.ret_line_window = 0x0026;
    m.ret_line_clip = 0x003A;
    m.ret_line_nop = 0x003F;
    m.ret_clip_outcode = 0x0946;
    m.ret_clip_draw = 0x0A96;
    m.ret_box_clear = 0x06EE;
    m.ret_box_page = 0x06FA;
    m.ret_box_colour = 0x0702;
    m.ret_box_fill = 0x0762;
    m.ret_box_nop = 0x0767;
    m.ret_pixel_window = 0x0062;
    m.ret_pixel_colour = 0x006A;
    m.ret_pixel_plot = 0x0074;
    m.ret_pixel_nop = 0x0079;
    m.ret_width_char = 0xDACC;
    m.ret_width_lookup = 0xDAE4;
    m.fill_max_row = MELEE_SPAN_ROWS - 1;
    m.exact_crossings = true;
    return m;
}

const DrawFamily draw = make_draw();

} // namespace

void melee_draw_line()
{
    common_draw_line(draw);
}

void melee_clip_line()
{
    common_clip_line(draw);
}

void melee_line_outcode()
{
    common_line_outcode(draw);
}

void melee_plot_pixel()
{
    common_plot_pixel(draw);
}

void melee_fill_rect()
{
    common_fill_box(draw);
}

void melee_clear_spans()
{
    common_clear_spans(draw);
}

void melee_text_width()
{
    common_text_width(draw);
}

// (page, x, y, width, height, colour): the box through copy_dest_window
// on that page.
void melee_fill_page_rect()
{
    if (melee_enter(melee_id(0x91AC))) {
        return;
    }
    MeleeFrame f;
    melee_set_ds16(MELEE_COPY_DEST_WINDOW + WINDOW_PAGE, f.arg(0));
    melee_call_far(melee_fill_rect, 0x91D0,
                   {MELEE_COPY_DEST_WINDOW, f.arg(1), f.arg(2), f.arg(3), f.arg(4), f.arg(5)});
    f.leave();
    melee_return();
}
