// The shared boxes and lines. The box is clipped to the page's rows and
// columns, which the span tables hold; an empty box draws nothing. A divide
// that overflows while clipping goes to the program's own handler, which
// the machine knows (7F00h or 8100h as the quotient).
#include "game/common/common_draw.h"

#include <algorithm>
#include <utility>

#include "drivers/gfx_entries.h"
#include "machine/pc/flags.h"
#include "machine/pc/memory.h"

namespace {

// One bit for each edge, so that two codes with a bit in common mean that both points lie beyond
// the same edge.
constexpr uint8_t OUT_RIGHT = 1, OUT_BELOW = 2, OUT_ABOVE = 4, OUT_LEFT = 8;
constexpr uint8_t OUT_X = OUT_RIGHT | OUT_LEFT;
// A drawing record's words.
constexpr uint16_t RECORD_PAGE = 0, RECORD_ORIGIN_X = 2, RECORD_ORIGIN_Y = 4, RECORD_MAX_X = 6,
                   RECORD_MAX_Y = 8, RECORD_FONT = 16;

uint16_t word(const DrawFamily& m, uint16_t offset)
{
    return pc_mem_read16(m.data_segment, offset);
}
void set_word(const DrawFamily& m, uint16_t offset, uint16_t value)
{
    pc_mem_write16(m.data_segment, offset, value);
}
int16_t signed_word(const DrawFamily& m, uint16_t offset)
{
    return static_cast<int16_t>(word(m, offset));
}

// push bp; mov bp, sp; the arguments of a far (6) or near (4) routine.
struct Frame {
    explicit Frame(uint16_t first_arg) : first(first_arg)
    {
        pc_push(cpu.bp);
        cpu.bp = cpu.sp;
    }
    uint16_t arg(int i) const { return pc_read16(cpu.ss, static_cast<uint16_t>(cpu.bp + first + 2 * i)); }
    // Setting SP from BP drops whatever was pushed since the frame was made, so it works only
    // while BP still holds the frame's base.
    void leave() const
    {
        cpu.sp = cpu.bp;
        cpu.bp = pc_pop();
    }
    uint16_t first;
};

// The routine takes x in BX and y in BP and answers in AL. Neither register is put back, so no
// frame may be read through BP after this.
uint8_t outcode(const DrawFamily& m, int16_t x, int16_t y)
{
    cpu.bx = static_cast<uint16_t>(x);
    cpu.bp = static_cast<uint16_t>(y);
    common_call(m.outcode, m.ret_clip_outcode);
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
    // Kept because the division replaces DX with the remainder, and the sign of the product is
    // needed twice below.
    uint16_t high = cpu.dx;
    pc_idiv16(static_cast<uint16_t>(d), divide_offset);
    uint16_t q = cpu.ax;
    uint16_t r = cpu.dx;
    // For -7 by 4 with half 2, the division gives -1, remainder -3; this makes it -2, remainder 3.
    // As 3 - 2 is not negative while the product is, the quotient stays -2. For -5 by 4 the
    // remainder becomes 1, 1 - 2 is negative, and the quotient goes back up to -1.
    if (negative(high) != negative(static_cast<uint16_t>(d))) {
        r = static_cast<uint16_t>(0u - r);
        q = static_cast<uint16_t>(q - 1u);
    }
    // With equal signs this rounds away from zero at the half: 6 by 4 gives 1, remainder 2, and 2
    // - 2 is not negative, so the quotient becomes 2; 5 by 4 leaves 1 - 2 negative and stays 1.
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

bool negative64(int64_t value)
{
    return value < 0;
}

// The same rounding on the exact product and deltas: the quotient always
// lies between the two ends, so nothing overflows.
int64_t rounded_quotient_exact(int64_t p, int64_t d, int64_t half)
{
    // A zero divisor answers 0, which leaves the crossing at its base coordinate.
    if (d == 0) {
        return 0;
    }
    int64_t q = p / d;
    int64_t r = p - q * d;
    if (negative64(p) != negative64(d)) {
        r = -r;
        q -= 1;
    }
    if (negative64(r - half) == negative64(p)) {
        q += 1;
    }
    return q;
}

} // namespace

void common_draw_line(const DrawFamily& m)
{
    if (m.enter(m.id_draw_line)) {
        return;
    }
    Frame f(6);
    pc_push(cpu.si);
    pc_push(cpu.di);
    uint16_t record = f.arg(0);
    // The driver takes the colour in AH, so colour 5 goes in as 0500h.
    cpu.ax = static_cast<uint16_t>((f.arg(5) & 0xFFu) << 8);
    common_gate(m.gate, GFX_SET_COLOUR, m.ret_line_colour);
    // The clipper and its outcode routine take no limits or end points as arguments but read them
    // from these shared words, so all six must be set before the clip call. The clipper also has
    // the line drawn, if any of it is left.
    set_word(m, m.clip_max_x, word(m, static_cast<uint16_t>(record + RECORD_MAX_X)));
    set_word(m, m.clip_max_y, word(m, static_cast<uint16_t>(record + RECORD_MAX_Y)));
    cpu.bx = record;
    common_gate(m.gate, GFX_SELECT_PAGE_WINDOW, m.ret_line_window);
    set_word(m, m.line_x1, f.arg(1));
    set_word(m, m.line_y1, f.arg(2));
    set_word(m, m.line_x2, f.arg(3));
    set_word(m, m.line_y2, f.arg(4));
    common_call(m.clip_line, m.ret_line_clip);
    common_gate(m.gate, GFX_NOP_36, m.ret_line_nop);
    // The clipping used BP for its base point: the saved words come back
    // by pops, not through BP.
    cpu.di = pc_pop();
    cpu.si = pc_pop();
    cpu.bp = pc_pop();
    pc_pop();
    pc_pop();
}

// Cohen-Sutherland against 0..clip_max_x and 0..clip_max_y; a clipped end
// point becomes the first end point while the other is still outside.
void common_clip_line(const DrawFamily& m)
{
    if (m.enter(m.id_clip_line)) {
        return;
    }
    // The divide-error vector lies at 0000:0000. The old one waits on the emulated stack while the
    // clipper's own handler is installed for the divisions below.
    pc_push(pc_mem_read16(0, 0));
    pc_push(pc_mem_read16(0, 2));
    pc_mem_write16(0, 0, m.divide_handler);
    pc_mem_write16(0, 2, m.code_segment);
    cpu.es = cpu.ds;
    // Every way out goes through here exactly once, with the stack as it was after the two pushes,
    // or the wrong words would go back into the vector. The vector is restored before the driver
    // draws. Carry is clear for a drawn line and set for a rejected one, and the last pop drops
    // the near return address.
    auto finish = [&m](bool accepted) {
        uint16_t segment = pc_pop();
        uint16_t offset = pc_pop();
        pc_mem_write16(0, 2, segment);
        pc_mem_write16(0, 0, offset);
        if (accepted) {
            cpu.ax = word(m, m.line_x1);
            cpu.bx = word(m, m.line_y1);
            cpu.cx = word(m, m.line_x2);
            cpu.dx = word(m, m.line_y2);
            common_gate(m.gate, GFX_DRAW_LINE, m.ret_clip_draw);
        }
        cpu.es = cpu.ds;
        cpu.cf = accepted ? 0 : 1;
        pc_pop();
    };

    int16_t cx = signed_word(m, m.line_x1);
    int16_t dy1 = signed_word(m, m.line_y1);
    int16_t si = signed_word(m, m.line_x2);
    int16_t di = signed_word(m, m.line_y2);
    uint8_t other = outcode(m, cx, dy1);
    uint8_t al = outcode(m, si, di);
    // From here on al is the code of the point to be clipped, held in si and di, and other is the
    // code of the point held in cx and dy1.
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
        // Only the first point's words need storing: the second's are overwritten by the crossing
        // before anything is drawn.
        set_word(m, m.line_x1, static_cast<uint16_t>(cx));
        set_word(m, m.line_y1, static_cast<uint16_t>(dy1));
    }
    pc_mem_write8(m.data_segment, m.clip_other_code, other);
    // Both points lie beyond the same edge, so nothing can show. From (-5, 10) to (-1, -3) the
    // codes are 8 and 12, which share the left bit.
    if ((other & al) != 0) {
        finish(false);
        return;
    }
    int16_t bp = dy1;
    // A difference beyond 16 bits halves both, exactly.
    int32_t ddx = static_cast<int32_t>(si) - cx;
    int32_t ddy = static_cast<int32_t>(di) - bp;
    // From -20000 to 20000 the difference is 40000, which is kept as 20000. Both deltas are halved
    // even if only one is too large, because the crossings depend on their ratio.
    if (!fits16(ddx) || !fits16(ddy)) {
        ddx >>= 1;
        ddy >>= 1;
    }
    auto clip_dx = static_cast<int16_t>(ddx);
    auto clip_dy = static_cast<int16_t>(ddy);
    auto half_dx = static_cast<int16_t>(clip_dx >> 1);
    auto half_dy = static_cast<int16_t>(clip_dy >> 1);
    set_word(m, m.clip_dx, static_cast<uint16_t>(clip_dx));
    set_word(m, m.clip_dy, static_cast<uint16_t>(clip_dy));
    set_word(m, m.clip_half_dx, static_cast<uint16_t>(half_dx));
    set_word(m, m.clip_half_dy, static_cast<uint16_t>(half_dy));
    int16_t max_x = signed_word(m, m.clip_max_x);
    int16_t max_y = signed_word(m, m.clip_max_y);
    // The exact deltas, for the fights' copies.
    int64_t wide_dx = static_cast<int64_t>(si) - cx;
    int64_t wide_dy = static_cast<int64_t>(di) - bp;
    // The crossing base + run * num / den rounded; the run is exact in 32
    // bits for the fights' copies, else the program's 16-bit difference.
    auto crossing = [&](int16_t base, int16_t edge, int16_t from, bool by_dx, uint16_t divide_offset) {
        if (m.exact_crossings) {
            int64_t run = static_cast<int64_t>(edge) - from;
            int64_t num = by_dx ? wide_dy : wide_dx;
            int64_t den = by_dx ? wide_dx : wide_dy;
            int64_t q = rounded_quotient_exact(run * num, den, den >> 1);
            // Clamped so that a far-off crossing still fails the range checks below and cannot
            // wrap round to a coordinate inside the window.
            return static_cast<int16_t>(std::clamp<int64_t>(base + q, -32768, 32767));
        }
        auto run = static_cast<int16_t>(static_cast<uint16_t>(edge) - static_cast<uint16_t>(from));
        int32_t p = static_cast<int32_t>(run) * (by_dx ? clip_dy : clip_dx);
        int16_t q = rounded_quotient(p, by_dx ? clip_dx : clip_dy, by_dx ? half_dx : half_dy, divide_offset);
        return static_cast<int16_t>(static_cast<uint16_t>(base) + static_cast<uint16_t>(q));
    };

    // Runs at most twice: a first pass with both points outside sets other to 0, and a pass that
    // starts with other at 0 ends the routine.
    for (;;) {
        int16_t nx = 0, ny = 0;
        bool y_edge = (al & OUT_X) == 0;
        bool top_edge = false;
        // A side edge is tried first, and its crossing counts only if it falls within the rows.
        // Otherwise the top or bottom edge is tried. With limits 319 and 199, the line from (100,
        // 100) to (400, -200) meets x = 319 at y = -119, so it is cut at row 0 instead, at x =
        // 200.
        if (!y_edge) {
            int16_t edge_x = si < 0 ? 0 : max_x;
            int16_t y = crossing(bp, edge_x, cx, true, m.divide_by_dx);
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
            int16_t x = crossing(cx, edge_y, bp, false, m.divide_by_dy);
            // The line misses the window's corner: it crosses the edge's row beyond either side,
            // so none of it shows.
            if (x < 0 || x > max_x) {
                finish(false);
                return;
            }
            nx = x;
            ny = edge_y;
        }
        // The first point is already inside and stored, so this crossing completes the line.
        if (other == 0) {
            set_word(m, m.line_x2, static_cast<uint16_t>(nx));
            set_word(m, m.line_y2, static_cast<uint16_t>(ny));
            finish(true);
            return;
        }
        set_word(m, m.line_x1, static_cast<uint16_t>(nx));
        set_word(m, m.line_y1, static_cast<uint16_t>(ny));
        // The other point is clipped next, from the first point as it was.
        std::swap(cx, si);
        std::swap(bp, di);
        // The deltas are not worked out again for the swapped points: both would only change sign,
        // which leaves the slope the same.
        al = other;
        other = 0;
        pc_mem_write8(m.data_segment, m.clip_other_code, other);
    }
}

void common_line_outcode(const DrawFamily& m)
{
    if (m.enter(m.id_outcode)) {
        return;
    }
    auto x = static_cast<int16_t>(cpu.bx);
    auto y = static_cast<int16_t>(cpu.bp);
    // Starts with all four bits and clears each one whose test passes; the limits themselves count
    // as inside. With limits 319 and 199, the point (400, -5) keeps right and above, which is 5.
    uint8_t code = OUT_RIGHT | OUT_BELOW | OUT_ABOVE | OUT_LEFT;
    if (x >= 0) {
        code &= static_cast<uint8_t>(~OUT_LEFT);
    }
    if (x <= signed_word(m, m.clip_max_x)) {
        code &= static_cast<uint8_t>(~OUT_RIGHT);
    }
    if (y >= 0) {
        code &= static_cast<uint8_t>(~OUT_ABOVE);
    }
    if (y <= signed_word(m, m.clip_max_y)) {
        code &= static_cast<uint8_t>(~OUT_BELOW);
    }
    // AH is kept, and the zero flag tells whether the point is inside.
    cpu.ax = static_cast<uint16_t>((cpu.ax & 0xFF00u) | code);
    cpu.zf = code == 0 ? 1 : 0;
    pc_pop();
}

void common_fill_box(const DrawFamily& m)
{
    if (m.enter(m.id_fill_box)) {
        return;
    }
    Frame f(6);
    pc_push(cpu.si);
    pc_push(cpu.di);
    // Must come before the new rows are written: it relies on the first and last row left by the
    // previous box to know what to wipe.
    common_call(m.clear_spans, m.ret_box_clear);
    uint16_t record = f.arg(0);
    cpu.ax = word(m, static_cast<uint16_t>(record + RECORD_PAGE));
    common_gate(m.gate, GFX_SELECT_PAGE, m.ret_box_page);
    cpu.ax = static_cast<uint16_t>((f.arg(5) & 0xFFu) << 8);
    common_gate(m.gate, GFX_SET_COLOUR, m.ret_box_colour);
    // Added in 32 bits so that a large position plus the origin can't wrap before clipping.
    int32_t left = static_cast<int32_t>(static_cast<int16_t>(f.arg(1))) +
                   static_cast<int16_t>(word(m, static_cast<uint16_t>(record + RECORD_ORIGIN_X)));
    int32_t top = static_cast<int32_t>(static_cast<int16_t>(f.arg(2))) +
                  static_cast<int16_t>(word(m, static_cast<uint16_t>(record + RECORD_ORIGIN_Y)));
    // Both ends are included: left 10 and width 20 give right 29. A width of 0 puts right below
    // left, which fails the test below and draws nothing.
    int32_t right = left + static_cast<int16_t>(f.arg(3)) - 1;
    int32_t bottom = top + static_cast<int16_t>(f.arg(4)) - 1;
    // An empty box still goes to the driver, its last row the one above its
    // first, which fills nothing.
    bool empty = f.arg(4) == 0;
    // A height of 0 skips the clipping, which could move the rows: top 50 keeps bottom 49, and the
    // loop below writes no row.
    if (!empty) {
        left = std::max<int32_t>(left, 0);
        top = std::max<int32_t>(top, 0);
        right = std::min<int32_t>(right, 319);
        bottom = std::min<int32_t>(bottom, m.fill_max_row);
    }
    if (empty || (left <= right && top <= bottom)) {
        set_word(m, m.span_first_row, static_cast<uint16_t>(top));
        for (auto row = static_cast<uint16_t>(top); row <= bottom; ++row) {
            set_word(m, static_cast<uint16_t>(m.span_left + 2 * row), static_cast<uint16_t>(left));
            set_word(m, static_cast<uint16_t>(m.span_right + 2 * row), static_cast<uint16_t>(right));
        }
        // The first and last row are stored with the spans, so that the next common_clear_spans
        // resets just these rows.
        set_word(m, m.span_last_row, static_cast<uint16_t>(bottom));
        // The driver takes the first row in AX, the last in CX and the table of left ends in BX.
        cpu.ax = static_cast<uint16_t>(top);
        cpu.cx = static_cast<uint16_t>(bottom);
        cpu.bx = m.span_left;
        common_gate(m.gate, GFX_FILL_SPANS, m.ret_box_fill);
    }
    common_gate(m.gate, GFX_NOP_36, m.ret_box_nop);
    cpu.di = pc_pop();
    cpu.si = pc_pop();
    f.leave();
    pc_pop();
    pc_pop();
}

void common_clear_spans(const DrawFamily& m)
{
    if (m.enter(m.id_clear_spans)) {
        return;
    }
    cpu.es = m.data_segment;
    int16_t first = signed_word(m, m.span_first_row);
    // FFFFh as the first row marks a table already clear, so a second call in a row touches no
    // span. The last row is held within the table's span_rows.
    if (first >= 0) {
        int32_t last = std::min<int32_t>(signed_word(m, m.span_last_row), m.span_rows - 1);
        for (int32_t row = first; row <= last; ++row) {
            set_word(m, static_cast<uint16_t>(m.span_left + 2 * row), 0xFFFF);
            set_word(m, static_cast<uint16_t>(m.span_right + 2 * row), 0);
        }
    }
    // Leaves the marker that the test above looks for.
    set_word(m, m.span_first_row, 0xFFFF);
    set_word(m, m.span_last_row, 0);
    pc_pop();
}

void common_plot_pixel(const DrawFamily& m)
{
    if (m.enter(m.id_plot_pixel)) {
        return;
    }
    Frame f(6);
    uint16_t record = f.arg(0);
    auto x = static_cast<int16_t>(f.arg(1));
    auto y = static_cast<int16_t>(f.arg(2));
    // The limits are inclusive and come from the record itself, not from the clip words of the
    // line routines. A point outside makes no driver call at all, so page and colour stay as they
    // were.
    if (x >= 0 && x <= signed_word(m, static_cast<uint16_t>(record + RECORD_MAX_X)) && y >= 0 &&
        y <= signed_word(m, static_cast<uint16_t>(record + RECORD_MAX_Y))) {
        cpu.bx = record;
        common_gate(m.gate, GFX_SELECT_PAGE_WINDOW, m.ret_pixel_window);
        cpu.ax = static_cast<uint16_t>((f.arg(3) & 0xFFu) << 8);
        common_gate(m.gate, GFX_SET_COLOUR, m.ret_pixel_colour);
        // AX carried the colour until now, so the colour call has to be finished before x goes in.
        cpu.ax = static_cast<uint16_t>(x);
        cpu.bx = static_cast<uint16_t>(y);
        common_gate(m.gate, GFX_PLOT, m.ret_pixel_plot);
        common_gate(m.gate, GFX_NOP_36, m.ret_pixel_nop);
    }
    f.leave();
    pc_pop();
    pc_pop();
}

void common_text_width(const DrawFamily& m)
{
    if (m.enter(m.id_text_width)) {
        return;
    }
    Frame f(4);
    // Reserves one local word below the frame, which f.leave() drops again.
    cpu.sp = static_cast<uint16_t>(cpu.sp - 2);
    pc_push(cpu.si);
    uint16_t record = f.arg(0);
    uint16_t font = word(m, static_cast<uint16_t>(record + RECORD_FONT));
    uint16_t sum = 0;
    for (uint16_t at = f.arg(1);; at = static_cast<uint16_t>(at + 1)) {
        uint8_t c = pc_mem_read8(m.data_segment, at);
        if (c == 0) {
            break;
        }
        // The byte goes to the driver zero-extended. An empty text adds nothing and answers 0.
        sum = static_cast<uint16_t>(sum + common_gate(m.gate, GFX_CHAR_WIDTH, m.ret_width_char, {font, c}));
    }
    // A nonzero word halves the finished sum, not each character's width, so the rounding down
    // happens once: 45 becomes 22.
    if (common_gate(m.gate, GFX_LOOKUP_WORD, m.ret_width_lookup, {m.halved_widths_word}) != 0) {
        sum = static_cast<uint16_t>(sum >> 1);
    }
    cpu.si = pc_pop();
    f.leave();
    // Set last, because the driver calls leave their own answers in AX.
    cpu.ax = sum;
    pc_pop();
}
