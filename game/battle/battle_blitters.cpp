// The battle's second code segment's drawing routines: a line clipped to
// its window, a single clipped pixel and a filled box through the driver's
// span filler, and a text's width in a window's font. The steps are the title's and the duel's; the battle's
// named routines are thin wrappers over the shared family, whose crossings
// it takes exact (no coordinate ends the run with a divide error) and whose
// box clips to the page.
#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "game/common/common_draw.h"

namespace {

bool enter(TraceId id)
{
    battle_enter(id);
    return false; // the battle goes on whatever the override answers
}

constexpr uint16_t ASM = 0x1883;

DrawFamily make_draw()
{
    DrawFamily m{};
    m.data_segment = BATTLE_DATA_SEGMENT;
    m.code_segment = BATTLE_ASM_SEGMENT;
    m.enter = enter;
    m.gate = mod_battle_driver_gate;
    m.clear_spans = battle_clear_spans;
    m.clip_line = battle_clip_line;
    m.outcode = battle_line_outcode;
    m.line_x1 = BATTLE_LINE_X1;
    m.line_y1 = BATTLE_LINE_Y1;
    m.line_x2 = BATTLE_LINE_X2;
    m.line_y2 = BATTLE_LINE_Y2;
    m.clip_other_code = BATTLE_FIRST_OUTCODE;
    m.clip_dx = BATTLE_LINE_DX;
    m.clip_dy = BATTLE_LINE_DY;
    m.clip_half_dx = BATTLE_LINE_HALF_DX;
    m.clip_half_dy = BATTLE_LINE_HALF_DY;
    m.clip_max_x = BATTLE_CLIP_LIMIT_X;
    m.clip_max_y = BATTLE_CLIP_LIMIT_Y;
    m.span_left = BATTLE_SPAN_LEFT;
    m.span_right = BATTLE_SPAN_RIGHT;
    m.span_rows = BATTLE_SPAN_ROWS;
    m.span_first_row = BATTLE_FIRST_SPAN_ROW;
    m.span_last_row = BATTLE_LAST_SPAN_ROW;
    m.divide_handler = BATTLE_CLIP_DIVIDE_HANDLER;
    m.id_draw_line = battle_id(0x0866, ASM);
    m.id_clip_line = battle_id(0x0698, ASM);
    m.id_outcode = battle_id(0x0824, ASM);
    m.id_fill_box = battle_id(0x0462, ASM);
    m.id_clear_spans = battle_id(0x04EA, ASM);
    m.id_plot_pixel = battle_id(0x08AB, ASM);
    m.ret_line_colour = 0x0878;
    m.ret_line_window = 0x0888;
    m.ret_line_clip = 0x089C;
    m.ret_line_nop = 0x08A1;
    m.ret_clip_outcode = 0x06C0;
    m.ret_clip_draw = 0x0810;
    m.ret_box_clear = 0x0468;
    m.ret_box_page = 0x0474;
    m.ret_box_colour = 0x047C;
    m.ret_box_fill = 0x04DC;
    m.ret_box_nop = 0x04E1;
    m.ret_pixel_window = 0x08C4;
    m.ret_pixel_colour = 0x08CC;
    m.ret_pixel_plot = 0x08D6;
    m.ret_pixel_nop = 0x08DB;
    m.id_text_width = battle_id(0x678C);
    m.ret_width_char = 0x67B2;
    m.ret_width_lookup = 0x67C8;
    m.halved_widths_word = BATTLE_GFX_INFO_HALVED_WIDTHS;
    m.fill_max_row = 199;
    m.exact_crossings = true;
    return m;
}

const DrawFamily draw = make_draw();

} // namespace

void battle_draw_line()
{
    common_draw_line(draw);
}

void battle_clip_line()
{
    common_clip_line(draw);
}

void battle_line_outcode()
{
    common_line_outcode(draw);
}

void battle_plot_pixel()
{
    common_plot_pixel(draw);
}

void battle_fill_rect()
{
    common_fill_box(draw);
}

void battle_clear_spans()
{
    common_clear_spans(draw);
}

// (window, text): the melee's measure.
void battle_text_width()
{
    common_text_width(draw);
}
