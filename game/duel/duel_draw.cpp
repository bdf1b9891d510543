// The duel's boxes and lines (the shared ones of game/common with the
// duel's offsets and its skipping override), the box between two corners,
// a text's width, the page shown and a text on the drawing page.
#include "game/common/common_draw.h"
#include "game/duel/duel.h"
#include "game/duel/duel_entry.h"

namespace {

// The clipper's divides: the one by clip_dy is the handler's special case.
constexpr uint16_t DIVIDE_BY_DX = 0x0776;
constexpr uint16_t DIVIDE_BY_DY = 0x07D0;

DrawFamily make_draw()
{
    DrawFamily m{};
    m.data_segment = DUEL_DATA_SEGMENT;
    m.code_segment = DUEL_ASM_SEGMENT;
    m.enter = duel_enter;
    m.gate = mod_duel_driver_gate;
    m.clear_spans = duel_clear_spans;
    m.clip_line = duel_clip_line;
    m.outcode = duel_clip_outcode;
    m.line_x1 = DUEL_LINE_X1;
    m.line_y1 = DUEL_LINE_Y1;
    m.line_x2 = DUEL_LINE_X2;
    m.line_y2 = DUEL_LINE_Y2;
    m.clip_other_code = DUEL_CLIP_OTHER_CODE;
    m.clip_dx = DUEL_CLIP_DX;
    m.clip_dy = DUEL_CLIP_DY;
    m.clip_half_dx = DUEL_CLIP_HALF_DX;
    m.clip_half_dy = DUEL_CLIP_HALF_DY;
    m.clip_max_x = DUEL_CLIP_MAX_X;
    m.clip_max_y = DUEL_CLIP_MAX_Y;
    m.span_left = DUEL_SPAN_LEFT;
    m.span_right = DUEL_SPAN_RIGHT;
    m.span_rows = DUEL_SPAN_ROWS;
    m.span_first_row = DUEL_SPAN_FIRST_ROW;
    m.span_last_row = DUEL_SPAN_LAST_ROW;
    m.divide_handler = DUEL_CLIP_DIVIDE_HANDLER;
    m.divide_by_dx = DIVIDE_BY_DX;
    m.divide_by_dy = DIVIDE_BY_DY;
    m.halved_widths_word = DUEL_GFX_INFO_HALF_WIDTHS;
    m.id_draw_line = duel_id(0x0692, 0x1533);
    m.id_clip_line = duel_id(0x0792, 0x1533);
    m.id_outcode = duel_id(0x081E, 0x1533);
    m.id_fill_box = duel_id(0x045C, 0x1533);
    m.id_clear_spans = duel_id(0x04E4, 0x1533);
    m.id_text_width = duel_id(0x2A04);
    m.ret_line_colour = 0x06A5;
    m.ret_line_window = 0x06BB;
    m.ret_line_clip = 0x06D4;
    m.ret_line_nop = 0x06D9;
    m.ret_clip_outcode = 0x07A8;
    m.ret_clip_draw = 0x0818;
    m.ret_box_clear = 0x0464;
    m.ret_box_page = 0x046E;
    m.ret_box_colour = 0x0476;
    m.ret_box_fill = 0x04CE;
    m.ret_box_nop = 0x04D3;
    m.ret_width_char = 0x2A2A;
    m.ret_width_lookup = 0x2A42;
    return m;
}

const DrawFamily draw = make_draw();

} // namespace

void duel_fill_box()
{
    common_fill_box(draw);
}

void duel_clear_spans()
{
    common_clear_spans(draw);
}

void duel_draw_line()
{
    common_draw_line(draw);
}

void duel_clip_line()
{
    common_clip_line(draw);
}

void duel_clip_outcode()
{
    common_line_outcode(draw);
}

void duel_text_width()
{
    common_text_width(draw);
}

// (x0, y0, x1, y1, colour): the corners inclusive, on the bout's record.
void duel_fill_corners()
{
    if (duel_enter(duel_id(0x1F80))) {
        return;
    }
    DuelFrame f;
    int16_t x0 = f.sarg(0), y0 = f.sarg(1), x1 = f.sarg(2), y1 = f.sarg(3);
    duel_call_far(duel_fill_box, 0x1FA8,
                  {duel_ds16(DUEL_DRAW_PAGE_RECORD), static_cast<uint16_t>(x0), static_cast<uint16_t>(y0),
                   static_cast<uint16_t>(x1 - x0 + 1), static_cast<uint16_t>(y1 - y0 + 1), f.arg(4)});
    f.leave();
    duel_return();
}

void duel_show_page()
{
    if (duel_enter(duel_id(0x0338))) {
        return;
    }
    DuelFrame f;
    duel_gate(GFX_SHOW_PAGE, 0x0343, {f.arg(0)});
    f.leave();
    duel_return();
}

// (text, x, y, colour) on the record DS:8042 names.
void duel_draw_text()
{
    if (duel_enter(duel_id(0x1E90))) {
        return;
    }
    DuelFrame f;
    duel_set_record_word(DUEL_DRAW_PAGE_RECORD, DUEL_RECORD_COLOUR, f.arg(3));
    duel_gate(GFX_DRAW_TEXT, 0x1EB5, {duel_ds16(DUEL_DRAW_PAGE_RECORD), f.arg(1), f.arg(2), f.arg(0)});
    f.leave();
    duel_return();
}
