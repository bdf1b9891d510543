// The title's drawing primitives: a line clipped to its window, a filled
// box through the driver's span filler, and texts measured, placed and
// centred on the 320-pixel line. The pixel work is the graphics driver's.
#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "game/title/title_entry.h"
#include "game/title/title_members.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint16_t DS = TITLE_DATA_SEGMENT;

// The data segment's words, through the title's one pair of accessors.
constexpr auto word = title_ds16;
constexpr auto set_word = title_set_ds16;
int16_t signed_word(uint16_t offset)
{
    return static_cast<int16_t>(word(offset));
}

constexpr uint8_t OUT_RIGHT = 1, OUT_BELOW = 2, OUT_ABOVE = 4, OUT_LEFT = 8;
constexpr uint8_t OUT_X = OUT_RIGHT | OUT_LEFT;

// The divides of the clipping; the one by clip_dy is the handler's special
// case, the other names clip_dx.
constexpr uint16_t DIVIDE_BY_DX = 0x00F4;
constexpr uint16_t DIVIDE_BY_DY = 0x014E;

uint8_t outcode(int16_t x, int16_t y)
{
    cpu.bx = static_cast<uint16_t>(x);
    cpu.bp = static_cast<uint16_t>(y);
    title_call(title_line_outcode, 0x0060);
    return static_cast<uint8_t>(cpu.ax);
}

bool negative(uint16_t value)
{
    return (value & 0x8000u) != 0;
}

// The rounded quotient of p by d: the installed handler answers an
// overflow; a quotient of a mixed sign is taken one down and goes back up
// when the remainder falls short of half.
int16_t rounded_quotient(int32_t p, int16_t d, int16_t half, uint16_t divide_offset)
{
    uint32_t up = static_cast<uint32_t>(p);
    cpu.ax = static_cast<uint16_t>(up);
    cpu.dx = static_cast<uint16_t>(up >> 16);
    uint16_t high = cpu.dx;
    pc_title_idiv16(static_cast<uint16_t>(d), divide_offset);
    uint16_t q = cpu.ax;
    uint16_t r = cpu.dx;
    if (negative(high) != negative(static_cast<uint16_t>(d))) {
        r = static_cast<uint16_t>(0u - r);
        q = static_cast<uint16_t>(q - 1u);
    }
    uint16_t t = static_cast<uint16_t>(r - static_cast<uint16_t>(half));
    if (negative(t) == negative(high)) {
        q = static_cast<uint16_t>(q + 1u);
    }
    return static_cast<int16_t>(q);
}

bool fits16(int32_t v)
{
    return v >= -32768 && v <= 32767;
}

} // namespace

void title_draw_line()
{
    title_enter(trace_id(0x1694, 0x03B4));
    TitleFrame f(0, true);
    pc_push(cpu.si);
    pc_push(cpu.di);
    uint16_t window = f.arg(0);
    cpu.ax = static_cast<uint16_t>((f.arg(5) & 0xFFu) << 8);
    title_gate(GFX_SET_COLOUR, 0x03C7);
    set_word(TITLE_CLIP_MAX_X, word(static_cast<uint16_t>(window + TITLE_WINDOW_MAX_X)));
    set_word(TITLE_CLIP_MAX_Y, word(static_cast<uint16_t>(window + TITLE_WINDOW_MAX_Y)));
    cpu.bx = window;
    title_gate(GFX_SELECT_PAGE_WINDOW, 0x03DD);
    set_word(TITLE_LINE_X1, f.arg(1));
    set_word(TITLE_LINE_Y1, f.arg(2));
    set_word(TITLE_LINE_X2, f.arg(3));
    set_word(TITLE_LINE_Y2, f.arg(4));
    title_call(title_clip_line, 0x03F6);
    title_gate(TITLE_GFX_NOP_36, 0x03FB);
    // The clipping used BP for its base point: the saved words come back
    // by pops, not through BP.
    cpu.di = pc_pop();
    cpu.si = pc_pop();
    cpu.bp = pc_pop();
    title_far_return();
}

// Cohen-Sutherland against 0..clip_max_x and 0..clip_max_y; a clipped end
// point becomes the first end point while the other is still outside.
void title_clip_line()
{
    title_enter(trace_id(0x1694, 0x0010));
    pc_push(pc_title_mem_read16(0, 0));
    pc_push(pc_title_mem_read16(0, 2));
    pc_title_mem_write16(0, 0, TITLE_CLIP_DIVIDE_HANDLER);
    pc_title_mem_write16(0, 2, TITLE_ASM_SEGMENT);
    cpu.es = cpu.ds;
    auto finish = [](bool accepted) {
        uint16_t segment = pc_pop();
        uint16_t offset = pc_pop();
        pc_title_mem_write16(0, 2, segment);
        pc_title_mem_write16(0, 0, offset);
        if (accepted) {
            cpu.ax = word(TITLE_LINE_X1);
            cpu.bx = word(TITLE_LINE_Y1);
            cpu.cx = word(TITLE_LINE_X2);
            cpu.dx = word(TITLE_LINE_Y2);
            title_gate(GFX_DRAW_LINE, 0x0198);
        }
        cpu.es = cpu.ds;
        cpu.cf = accepted ? 0 : 1;
        title_return();
    };

    int16_t cx = signed_word(TITLE_LINE_X1);
    int16_t dy1 = signed_word(TITLE_LINE_Y1);
    int16_t si = signed_word(TITLE_LINE_X2);
    int16_t di = signed_word(TITLE_LINE_Y2);
    uint8_t other = outcode(cx, dy1);
    uint8_t al = outcode(si, di);
    if (al == 0) {
        if (other == 0) {
            finish(true);
            return;
        }
        // The inside point becomes the first point.
        std::swap(cx, si);
        std::swap(dy1, di);
        al = other;
        other = 0;
        set_word(TITLE_LINE_X1, static_cast<uint16_t>(cx));
        set_word(TITLE_LINE_Y1, static_cast<uint16_t>(dy1));
    }
    pc_title_mem_write8(DS, TITLE_CLIP_OTHER_CODE, other);
    if ((other & al) != 0) {
        finish(false);
        return;
    }
    int16_t bp = dy1;
    // A difference beyond 16 bits halves both, exactly.
    int32_t ddx = static_cast<int32_t>(si) - cx;
    int32_t ddy = static_cast<int32_t>(di) - bp;
    if (!fits16(ddx) || !fits16(ddy)) {
        ddx >>= 1;
        ddy >>= 1;
    }
    auto clip_dx = static_cast<int16_t>(ddx);
    auto clip_dy = static_cast<int16_t>(ddy);
    auto half_dx = static_cast<int16_t>(clip_dx >> 1);
    auto half_dy = static_cast<int16_t>(clip_dy >> 1);
    set_word(TITLE_CLIP_DX, static_cast<uint16_t>(clip_dx));
    set_word(TITLE_CLIP_DY, static_cast<uint16_t>(clip_dy));
    set_word(TITLE_CLIP_HALF_DX, static_cast<uint16_t>(half_dx));
    set_word(TITLE_CLIP_HALF_DY, static_cast<uint16_t>(half_dy));
    int16_t max_x = signed_word(TITLE_CLIP_MAX_X);
    int16_t max_y = signed_word(TITLE_CLIP_MAX_Y);

    for (;;) {
        int16_t nx = 0, ny = 0;
        bool y_edge = (al & OUT_X) == 0;
        bool top_edge = false;
        if (!y_edge) {
            int16_t edge_x = si < 0 ? 0 : max_x;
            auto run = static_cast<int16_t>(static_cast<uint16_t>(edge_x) - static_cast<uint16_t>(cx));
            int32_t p = static_cast<int32_t>(run) * clip_dy;
            auto y = static_cast<int16_t>(
                static_cast<uint16_t>(bp) +
                static_cast<uint16_t>(rounded_quotient(p, clip_dx, half_dx, DIVIDE_BY_DX)));
            if (y < 0) {
                y_edge = true;
                top_edge = true;
            } else if (y > max_y) {
                y_edge = true;
            } else {
                nx = edge_x;
                ny = y;
            }
        }
        if (y_edge) {
            int16_t edge_y = !top_edge && di > max_y ? max_y : 0;
            auto rise = static_cast<int16_t>(static_cast<uint16_t>(edge_y) - static_cast<uint16_t>(bp));
            int32_t p = static_cast<int32_t>(rise) * clip_dx;
            auto x = static_cast<int16_t>(
                static_cast<uint16_t>(cx) +
                static_cast<uint16_t>(rounded_quotient(p, clip_dy, half_dy, DIVIDE_BY_DY)));
            if (x < 0 || x > max_x) {
                finish(false);
                return;
            }
            nx = x;
            ny = edge_y;
        }
        if (other == 0) {
            set_word(TITLE_LINE_X2, static_cast<uint16_t>(nx));
            set_word(TITLE_LINE_Y2, static_cast<uint16_t>(ny));
            finish(true);
            return;
        }
        set_word(TITLE_LINE_X1, static_cast<uint16_t>(nx));
        set_word(TITLE_LINE_Y1, static_cast<uint16_t>(ny));
        // The other point is clipped next, from the first point as it was.
        std::swap(cx, si);
        std::swap(bp, di);
        al = other;
        other = 0;
        pc_title_mem_write8(DS, TITLE_CLIP_OTHER_CODE, other);
    }
}

void title_line_outcode()
{
    title_enter(trace_id(0x1694, 0x019C));
    auto x = static_cast<int16_t>(cpu.bx);
    auto y = static_cast<int16_t>(cpu.bp);
    uint8_t code = OUT_RIGHT | OUT_BELOW | OUT_ABOVE | OUT_LEFT;
    if (x >= 0) {
        code &= static_cast<uint8_t>(~OUT_LEFT);
    }
    if (x <= signed_word(TITLE_CLIP_MAX_X)) {
        code &= static_cast<uint8_t>(~OUT_RIGHT);
    }
    if (y >= 0) {
        code &= static_cast<uint8_t>(~OUT_ABOVE);
    }
    if (y <= signed_word(TITLE_CLIP_MAX_Y)) {
        code &= static_cast<uint8_t>(~OUT_BELOW);
    }
    cpu.ax = static_cast<uint16_t>((cpu.ax & 0xFF00u) | code);
    cpu.zf = code == 0 ? 1 : 0;
    title_return();
}

// The box is clipped to the screen's rows and columns, which the span
// tables hold; an empty box draws nothing.
void title_fill_rect()
{
    title_enter(trace_id(0x1694, 0x04BC));
    TitleFrame f(0, true);
    pc_push(cpu.si);
    pc_push(cpu.di);
    title_call(title_clear_spans, 0x04C4);
    uint16_t window = f.arg(0);
    cpu.ax = word(static_cast<uint16_t>(window + TITLE_WINDOW_PAGE));
    title_gate(GFX_SELECT_PAGE, 0x04CE);
    cpu.ax = static_cast<uint16_t>((f.arg(5) & 0xFFu) << 8);
    title_gate(GFX_SET_COLOUR, 0x04D6);
    int32_t left = static_cast<int32_t>(static_cast<int16_t>(f.arg(1))) +
                   static_cast<int16_t>(word(static_cast<uint16_t>(window + TITLE_WINDOW_ORIGIN_X)));
    int32_t top = static_cast<int32_t>(static_cast<int16_t>(f.arg(2))) +
                  static_cast<int16_t>(word(static_cast<uint16_t>(window + TITLE_WINDOW_ORIGIN_Y)));
    int32_t right = left + static_cast<int16_t>(f.arg(3)) - 1;
    int32_t bottom = top + static_cast<int16_t>(f.arg(4)) - 1;
    left = std::max<int32_t>(left, 0);
    top = std::max<int32_t>(top, 0);
    right = std::min<int32_t>(right, 319);
    bottom = std::min<int32_t>(bottom, 199);
    if (left <= right && top <= bottom) {
        set_word(TITLE_SPAN_FIRST_ROW, static_cast<uint16_t>(top));
        for (auto row = static_cast<uint16_t>(top); row <= bottom; ++row) {
            set_word(static_cast<uint16_t>(TITLE_SPAN_LEFT + 2 * row), static_cast<uint16_t>(left));
            set_word(static_cast<uint16_t>(TITLE_SPAN_RIGHT + 2 * row), static_cast<uint16_t>(right));
        }
        set_word(TITLE_SPAN_LAST_ROW, static_cast<uint16_t>(bottom));
        cpu.ax = static_cast<uint16_t>(top);
        cpu.cx = static_cast<uint16_t>(bottom);
        cpu.bx = TITLE_SPAN_LEFT;
        title_gate(GFX_FILL_SPANS, 0x052E);
    }
    title_gate(TITLE_GFX_NOP_36, 0x0533);
    cpu.di = pc_pop();
    cpu.si = pc_pop();
    f.leave();
    title_far_return();
}

void title_clear_spans()
{
    title_enter(trace_id(0x1694, 0x0544));
    cpu.es = TITLE_DATA_SEGMENT;
    int16_t first = signed_word(TITLE_SPAN_FIRST_ROW);
    if (first >= 0) {
        int32_t last = std::min<int32_t>(signed_word(TITLE_SPAN_LAST_ROW), TITLE_SPAN_ROWS - 1);
        for (int32_t row = first; row <= last; ++row) {
            set_word(static_cast<uint16_t>(TITLE_SPAN_LEFT + 2 * row), 0xFFFF);
            set_word(static_cast<uint16_t>(TITLE_SPAN_RIGHT + 2 * row), 0);
        }
    }
    set_word(TITLE_SPAN_FIRST_ROW, 0xFFFF);
    set_word(TITLE_SPAN_LAST_ROW, 0);
    title_return();
}

void title_text_width()
{
    title_enter(trace_id(0x1000, 0x4B92));
    TitleFrame f(2);
    pc_push(cpu.si);
    uint16_t window = f.arg(0);
    uint16_t font = word(static_cast<uint16_t>(window + TITLE_WINDOW_FONT));
    uint16_t sum = 0;
    for (uint16_t at = f.arg(1);; at = static_cast<uint16_t>(at + 1)) {
        uint8_t c = pc_title_mem_read8(DS, at);
        if (c == 0) {
            break;
        }
        sum = static_cast<uint16_t>(sum + title_gate(GFX_CHAR_WIDTH, 0x4BB8, {font, c}));
    }
    if (title_gate(GFX_LOOKUP_WORD, 0x4BD0, {TITLE_GFX_INFO_DOUBLED_X}) != 0) {
        sum = static_cast<uint16_t>(sum >> 1);
    }
    cpu.si = pc_pop();
    f.leave();
    cpu.ax = sum;
    title_return();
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
