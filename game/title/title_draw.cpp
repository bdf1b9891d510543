// The title's drawing primitives: a line clipped to its window, a filled
// box through the driver's span filler, and texts measured, placed and
// centred on the 320-pixel line. The pixel work is the graphics driver's.
#include "game/common/common_draw.h"
#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "game/title/title_entry.h"
#include "game/title/title_members.h"

namespace {

bool enter(TraceId id)
{
    title_enter(id);
    return false; // the title has no override
}

// The divides of the clipping; the one by clip_dy is the handler's special
// case, the other names clip_dx.
constexpr uint16_t DIVIDE_BY_DX = 0x00F4;
constexpr uint16_t DIVIDE_BY_DY = 0x014E;

DrawFamily make_draw()
{
    DrawFamily m{};
    m.data_segment = TITLE_DATA_SEGMENT;
    m.code_segment = TITLE_ASM_SEGMENT;
    m.enter = enter;
    m.gate = mod_title_driver_gate;
    m.clear_spans = title_clear_spans;
    m.clip_line = title_clip_line;
    m.outcode = title_line_outcode;
    m.line_x1 = TITLE_LINE_X1;
    m.line_y1 = TITLE_LINE_Y1;
    m.line_x2 = TITLE_LINE_X2;
    m.line_y2 = TITLE_LINE_Y2;
    m.clip_other_code = TITLE_CLIP_OTHER_CODE;
    m.clip_dx = TITLE_CLIP_DX;
    m.clip_dy = TITLE_CLIP_DY;
    m.clip_half_dx = TITLE_CLIP_HALF_DX;
    m.clip_half_dy = TITLE_CLIP_HALF_DY;
    m.clip_max_x = TITLE_CLIP_MAX_X;
    m.clip_max_y = TITLE_CLIP_MAX_Y;
    m.span_left = TITLE_SPAN_LEFT;
    m.span_right = TITLE_SPAN_RIGHT;
    m.span_rows = TITLE_SPAN_ROWS;
    m.span_first_row = TITLE_SPAN_FIRST_ROW;
    m.span_last_row = TITLE_SPAN_LAST_ROW;
    m.divide_handler = TITLE_CLIP_DIVIDE_HANDLER;
    m.divide_by_dx = DIVIDE_BY_DX;
    m.divide_by_dy = DIVIDE_BY_DY;
    m.halved_widths_word = TITLE_GFX_INFO_DOUBLED_X;
    m.id_draw_line = trace_id(0x1694, 0x03B4);
    m.id_clip_line = trace_id(0x1694, 0x0010);
    m.id_outcode = trace_id(0x1694, 0x019C);
    m.id_fill_box = trace_id(0x1694, 0x04BC);
    m.id_clear_spans = trace_id(0x1694, 0x0544);
    m.id_text_width = trace_id(0x1000, 0x4B92);
    m.ret_line_colour = 0x03C7;
    m.ret_line_window = 0x03DD;
    m.ret_line_clip = 0x03F6;
    m.ret_line_nop = 0x03FB;
    m.ret_clip_outcode = 0x0060;
    m.ret_clip_draw = 0x0198;
    m.ret_box_clear = 0x04C4;
    m.ret_box_page = 0x04CE;
    m.ret_box_colour = 0x04D6;
    m.ret_box_fill = 0x052E;
    m.ret_box_nop = 0x0533;
    m.ret_width_char = 0x4BB8;
    m.ret_width_lookup = 0x4BD0;
    return m;
}

const DrawFamily draw = make_draw();

constexpr auto word = title_ds16;
constexpr auto set_word = title_set_ds16;
int16_t signed_word(uint16_t offset)
{
    return static_cast<int16_t>(word(offset));
}

} // namespace

void title_draw_line()
{
    common_draw_line(draw);
}

void title_clip_line()
{
    common_clip_line(draw);
}

void title_line_outcode()
{
    common_line_outcode(draw);
}

void title_fill_rect()
{
    common_fill_box(draw);
}

void title_clear_spans()
{
    common_clear_spans(draw);
}

void title_text_width()
{
    common_text_width(draw);
}

// A driver with doubled x coordinates draws in a window twice as wide;
// the window is put back after the text.
void title_draw_text()
{
    title_enter(trace_id(0x1000, 0x4822));
    TitleFrame f(2);
    uint16_t window = f.arg(0);
    uint16_t x = f.arg(1);
    auto origin_x = static_cast<uint16_t>(window + TITLE_WINDOW_ORIGIN_X);
    auto max_x = static_cast<uint16_t>(window + TITLE_WINDOW_MAX_X);
    uint16_t scale = title_gate(GFX_LOOKUP_WORD, 0x482F, {TITLE_GFX_INFO_DOUBLED_X});
    if (scale != 0) {
        x = static_cast<uint16_t>(2u * x);
        set_word(origin_x, static_cast<uint16_t>(2u * word(origin_x)));
        set_word(max_x, static_cast<uint16_t>(2u * word(max_x) + 1u));
    }
    title_gate(GFX_DRAW_TEXT, 0x4867, {window, x, f.arg(2), f.arg(3)});
    if (scale != 0) {
        set_word(origin_x, static_cast<uint16_t>(signed_word(origin_x) / 2));
        set_word(max_x, static_cast<uint16_t>(signed_word(max_x) / 2));
    }
    f.leave();
    title_return();
}

void title_draw_text_centred()
{
    title_enter(trace_id(0x1000, 0x488A));
    TitleFrame f(0);
    uint16_t window = f.arg(0);
    uint16_t text = f.arg(2);
    title_call(title_text_width, 0x4899, {window, text});
    auto x = static_cast<uint16_t>(static_cast<uint16_t>(320u - cpu.ax) >> 1);
    title_call(title_draw_text, 0x48AE, {window, x, f.arg(1), text});
    f.leave();
    title_return();
}
