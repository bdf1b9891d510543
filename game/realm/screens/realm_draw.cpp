// The drawing layer of the strategic program: rectangle fills through the
// driver's span table, lines clipped to their window (with the clipper's
// own divide handler in int 00h while it runs), and string copies between
// the data segment and far memory.
#include <algorithm>

#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_calls.h"
#include "game/realm/screens/screens_data.h"
#include "machine/pc/memory.h"

namespace {

// Turns drawing and copy requests into span and endpoint words in the data segment, then loads
// registers and calls the graphics driver. A rectangle first empties the span table left by the
// previous fill, records its clipped rows and hands the row range over. A line stores its window's
// limits and its endpoints, then goes to the clipper, which asks for outcodes, moves outside
// endpoints to the window's edge and calls the driver itself if something is left. Because the
// steps share these words and the registers, limits and endpoints must be stored before the
// clipper runs. The string routines stand apart and copy bytes up to a zero or a limit.
constexpr TraceId ID_FILL_RECT = realm_trace_id(0x168C, 0x0604);
constexpr TraceId ID_CLEAR_SPANS = realm_trace_id(0x168C, 0x068C);
constexpr TraceId ID_DRAW_LINE = realm_trace_id(0x168C, 0x04FC);
constexpr TraceId ID_CLIP_LINE = realm_trace_id(0x168C, 0x0158);
constexpr TraceId ID_CLIP_OUTCODE = realm_trace_id(0x168C, 0x02E4);
constexpr TraceId ID_COPY_TO_FAR = realm_trace_id(0x168C, 0x084A);
constexpr TraceId ID_COPY_FROM_FAR = realm_trace_id(0x168C, 0x0861);

// Where the clipper's two divides stand in its code segment.
constexpr uint16_t X_CLIP_DIVIDE = 0x025E, Y_CLIP_DIVIDE = 0x0296;

constexpr int PAGE_COLUMNS = 320, PAGE_ROWS = 200;

uint16_t window_word(uint16_t window, uint16_t field)
{
    return realm_ds16(static_cast<uint16_t>(window + field));
}

// Keeps the low 16 bits as a signed number. Comparing a wider value with its own s16 shows whether
// it fits in a word.
int16_t s16(uint32_t v)
{
    return static_cast<int16_t>(v & 0xFFFF);
}

// A register-taking graphics entry: only the far return on the stack.
void register_entry(int entry, uint16_t ret)
{
    realm_gate(entry, ret);
}

// Passes the point in BX and BP, as realm_clip_outcode expects, and takes the code from AL.
uint8_t outcode(int16_t x, int16_t y)
{
    // BP carries y into the call, so its former value is kept here and put back afterwards.
    uint16_t bp = cpu.bp;
    cpu.bx = static_cast<uint16_t>(x);
    cpu.bp = static_cast<uint16_t>(y);
    realm_call(realm_clip_outcode, 0x0172);
    uint8_t code = static_cast<uint8_t>(cpu.ax);
    cpu.bp = bp;
    return code;
}

struct Point {
    int16_t x, y;
};

} // namespace

// Empties just the rows the last fill recorded. A negative REALM_SPAN_FIRST means that the table
// is already empty and the loop is skipped.
void realm_clear_spans()
{
    realm_enter(ID_CLEAR_SPANS);
    int16_t first = realm_ds16s(REALM_SPAN_FIRST);
    if (first >= 0) {
        // Rows beyond the tables were never recorded.
        int last = std::min<int>(realm_ds16s(REALM_SPAN_LAST), REALM_SPAN_ROWS - 1);
        for (int row = first; row <= last; ++row) {
            // Left FFFFh and right 0 mark an empty row: as unsigned words the left end lies beyond
            // the right one.
            realm_set_ds16(static_cast<uint16_t>(REALM_SPAN_LEFT + 2 * row), 0xFFFF);
            realm_set_ds16(static_cast<uint16_t>(REALM_SPAN_RIGHT + 2 * row), 0);
        }
        // FFFFh reads back as -1, which is what the test above takes for an empty table.
        realm_set_ds16(REALM_SPAN_FIRST, 0xFFFF);
        realm_set_ds16(REALM_SPAN_LAST, 0);
    }
    realm_near_return();
}

// The rectangle is clipped to the page: rows outside the span tables wrote
// over the data segment.
void realm_fill_rect()
{
    realm_enter(ID_FILL_RECT);
    RealmFrame f;
    uint16_t window = f.arg(0);
    // Must come before the new rows are recorded: it needs the old first and last row to know what
    // to empty, and it leaves the first row negative in case nothing of this rectangle is visible.
    realm_call(realm_clear_spans, 0x060E);
    cpu.ax = window_word(window, realm_window::PAGE);
    register_entry(GFX_SELECT_PAGE, 0x0618);
    // The colour travels in the high byte, AH.
    cpu.ax = static_cast<uint16_t>(f.arg(5) << 8);
    register_entry(GFX_SET_COLOUR, 0x0622);
    // The sums are made in 32 bits, so that a large origin plus a large argument cannot wrap round
    // to a visible position before the clipping.
    int32_t left = static_cast<int32_t>(f.sarg(1)) + s16(window_word(window, realm_window::ORIGIN_X));
    int32_t top = static_cast<int32_t>(f.sarg(2)) + s16(window_word(window, realm_window::ORIGIN_Y));
    int32_t right = left + f.sarg(3) - 1;
    int32_t bottom = top + f.sarg(4) - 1;
    if (f.sarg(3) > 0 && f.sarg(4) > 0) {
        left = std::max<int32_t>(left, 0);
        top = std::max<int32_t>(top, 0);
        // With origin 0, x 310 and width 20 the right end is 329 and becomes 319, the last column
        // of the page.
        right = std::min<int32_t>(right, PAGE_COLUMNS - 1);
        bottom = std::min<int32_t>(bottom, PAGE_ROWS - 1);
        // A rectangle wholly off the page ends up reversed here, for example left 330 against
        // right 319, and records no rows.
        if (left <= right && top <= bottom) {
            realm_set_ds16(REALM_SPAN_FIRST, static_cast<uint16_t>(top));
            for (int32_t row = top; row <= bottom; ++row) {
                realm_set_ds16(static_cast<uint16_t>(REALM_SPAN_LEFT + 2 * row), static_cast<uint16_t>(left));
                realm_set_ds16(static_cast<uint16_t>(REALM_SPAN_RIGHT + 2 * row),
                               static_cast<uint16_t>(right));
            }
            realm_set_ds16(REALM_SPAN_LAST, static_cast<uint16_t>(bottom));
        }
    }
    // The driver takes the first row in AX, the last in CX and the table's address in BX. When
    // nothing was recorded, it is still called, with a negative first row.
    cpu.ax = realm_ds16(REALM_SPAN_FIRST);
    cpu.cx = realm_ds16(REALM_SPAN_LAST);
    cpu.bx = REALM_SPAN_LEFT;
    register_entry(GFX_FILL_SPANS, 0x0680);
    register_entry(GFX_NOP_36, 0x0685);
    f.leave();
    realm_return();
}

// Takes window, x1, y1, x2, y2 and colour. Unlike realm_fill_rect it does not add the window's
// origin to the coordinates; the driver gets the window's address in BX instead. The clipper makes
// the drawing call.
void realm_draw_line()
{
    realm_enter(ID_DRAW_LINE);
    RealmFrame f;
    uint16_t window = f.arg(0);
    cpu.ax = static_cast<uint16_t>(f.arg(5) << 8);
    register_entry(GFX_SET_COLOUR, 0x0508);
    // The clipper and its outcodes read the limits from these two words, so they have to be in
    // place before realm_clip_line is called.
    realm_set_ds16(REALM_CLIP_MAX_X, window_word(window, realm_window::MAX_X));
    realm_set_ds16(REALM_CLIP_MAX_Y, window_word(window, realm_window::MAX_Y));
    cpu.bx = window;
    register_entry(GFX_SELECT_PAGE_WINDOW, 0x0520);
    realm_set_ds16(REALM_LINE_X1, f.arg(1));
    realm_set_ds16(REALM_LINE_Y1, f.arg(2));
    realm_set_ds16(REALM_LINE_X2, f.arg(3));
    realm_set_ds16(REALM_LINE_Y2, f.arg(4));
    realm_call(realm_clip_line, 0x0540);
    register_entry(GFX_NOP_36, 0x0545);
    f.leave();
    realm_return();
}

// Takes x in BX and y in BP and answers in AL, with the zero flag set for a point inside. Bit 8
// stands for left of the window, 1 for right, 4 for above and 2 for below. With limits 319 and 199
// the point (-5, 250) gives 8 + 2 = 10.
void realm_clip_outcode()
{
    realm_enter(ID_CLIP_OUTCODE);
    int16_t x = s16(cpu.bx), y = s16(cpu.bp);
    uint8_t code = 0x0F;
    if (x >= 0) {
        code &= ~8;
    }
    if (x <= realm_ds16s(REALM_CLIP_MAX_X)) {
        code &= ~1;
    }
    if (y >= 0) {
        code &= ~4;
    }
    if (y <= realm_ds16s(REALM_CLIP_MAX_Y)) {
        code &= ~2;
    }
    pc_set_lo(cpu.ax, code);
    cpu.zf = code == 0 ? 1 : 0;
    realm_near_return();
}

// Clips the stored endpoints and draws what remains. Carry is clear when a line was drawn and set
// when none of it is visible.
void realm_clip_line()
{
    realm_enter(ID_CLIP_LINE);
    // The divide-error vector is the first in the interrupt table, offset at 0:0 and segment at
    // 0:2. It is saved because the clipper's own handler replaces it below.
    uint16_t vector_offset = pc_read16(0, 0), vector_segment = pc_read16(0, 2);
    pc_write16(0, 0, REALM_CLIP_HANDLER_OFFSET);
    pc_write16(0, 2, REALM_CLIP_HANDLER_SEGMENT);
    // The returns of this routine go through here, so the old vector is back in place before the
    // driver is called and before the caller continues.
    auto finish = [&](bool drawn) {
        pc_write16(0, 0, vector_offset);
        pc_write16(0, 2, vector_segment);
        if (drawn) {
            cpu.ax = realm_ds16(REALM_LINE_X1);
            cpu.bx = realm_ds16(REALM_LINE_Y1);
            cpu.cx = realm_ds16(REALM_LINE_X2);
            cpu.dx = realm_ds16(REALM_LINE_Y2);
            register_entry(GFX_DRAW_LINE, 0x02D8);
        }
        cpu.cf = drawn ? 0 : 1;
        realm_near_return();
    };
    int16_t max_x = realm_ds16s(REALM_CLIP_MAX_X), max_y = realm_ds16s(REALM_CLIP_MAX_Y);
    Point p1{realm_ds16s(REALM_LINE_X1), realm_ds16s(REALM_LINE_Y1)};
    Point p2{realm_ds16s(REALM_LINE_X2), realm_ds16s(REALM_LINE_Y2)};
    uint8_t code1 = outcode(p1.x, p1.y);
    realm_set_ds8(REALM_CLIP_CODE_1, code1);
    uint8_t code2 = outcode(p2.x, p2.y);
    if (code2 == 0) {
        if (code1 == 0) {
            return finish(true);
        }
        // The loop below clips p2, so the inside point has to be p1. The second endpoint's words
        // are left alone, since the clipped point will overwrite them.
        std::swap(p1, p2);
        code2 = code1;
        code1 = 0;
        realm_set_ds8(REALM_CLIP_CODE_1, 0);
        realm_set_ds16(REALM_LINE_X1, static_cast<uint16_t>(p1.x));
        realm_set_ds16(REALM_LINE_Y1, static_cast<uint16_t>(p1.y));
    }
    // A shared bit means that both ends lie beyond the same side, as with codes 8 and 10, so no
    // part can be visible.
    if ((code1 & code2) != 0) {
        return finish(false);
    }
    int32_t dx = static_cast<int32_t>(p2.x) - p1.x, dy = static_cast<int32_t>(p2.y) - p1.y;
    // A difference too wide for the 16-bit divisor is halved together with the other one, which
    // keeps the slope nearly the same. From x -20000 to 20000 dx is 40000 and becomes 20000, while
    // a dy of 101 becomes 50.
    if (dx != s16(static_cast<uint32_t>(dx)) || dy != s16(static_cast<uint32_t>(dy))) {
        dx >>= 1;
        dy >>= 1;
    }
    int16_t line_dx = static_cast<int16_t>(dx), line_dy = static_cast<int16_t>(dy);
    realm_set_ds16(REALM_LINE_DX, static_cast<uint16_t>(line_dx));
    realm_set_ds16(REALM_LINE_DY, static_cast<uint16_t>(line_dy));
    int16_t half_dx = static_cast<int16_t>(line_dx >> 1), half_dy = static_cast<int16_t>(line_dy >> 1);
    realm_set_ds16(REALM_LINE_HALF_DX, static_cast<uint16_t>(half_dx));
    realm_set_ds16(REALM_LINE_HALF_DY, static_cast<uint16_t>(half_dy));

    // p2 is the point being clipped, p1 the point it is clipped towards.
    for (;;) {
        Point edge{};
        bool have_point = false;
        bool top_edge = false;
        // Bits 8 and 1 mean left or right: the side edge is tried first. From (100, 50) to (400,
        // 110) with limits 319 and 199, the product is 219 * 60 = 13140; divided by 300 it rounds
        // to 44, so the edge point is (319, 94).
        if ((code2 & 9) != 0) {
            int16_t xe = p2.x < 0 ? int16_t{0} : max_x;
            int32_t product = static_cast<int32_t>(static_cast<int16_t>(xe - p1.x)) * line_dy;
            int16_t ye = static_cast<int16_t>(p1.y + realm_clip_quotient(product, line_dx, X_CLIP_DIVIDE));
            if (ye < 0) {
                top_edge = true;
            } else if (ye <= max_y) {
                edge = {xe, ye};
                have_point = true;
            }
        }
        if (!have_point) {
            int16_t ye = top_edge ? int16_t{0} : (p2.y > max_y ? max_y : int16_t{0});
            int32_t product = static_cast<int32_t>(static_cast<int16_t>(ye - p1.y)) * line_dx;
            int16_t xe = static_cast<int16_t>(p1.x + realm_clip_quotient(product, line_dy, Y_CLIP_DIVIDE));
            // The crossing with the top or bottom edge lies beside the window, so the line passes
            // it by.
            if (xe < 0 || xe > max_x) {
                return finish(false);
            }
            edge = {xe, ye};
        }
        // Code 0 means that the other end is inside or already clipped, so this point completes
        // the line.
        if (realm_ds8(REALM_CLIP_CODE_1) == 0) {
            realm_set_ds16(REALM_LINE_X2, static_cast<uint16_t>(edge.x));
            realm_set_ds16(REALM_LINE_Y2, static_cast<uint16_t>(edge.y));
            return finish(true);
        }
        // Both ends were outside. The first clipped point is stored as the start, then the ends
        // change places for a second pass, which stores its point as the end; such a line is drawn
        // in reverse.
        realm_set_ds16(REALM_LINE_X1, static_cast<uint16_t>(edge.x));
        realm_set_ds16(REALM_LINE_Y1, static_cast<uint16_t>(edge.y));
        std::swap(p1, p2);
        code2 = code1;
        code1 = 0;
        realm_set_ds8(REALM_CLIP_CODE_1, 0);
    }
}

// The far address comes first as offset and segment, then the near source. The closing zero is
// copied too and there is no length limit, so the target needs room for the whole text and its
// zero.
void realm_copy_string_to_far()
{
    realm_enter(ID_COPY_TO_FAR);
    RealmFrame f;
    uint16_t to = f.arg(0), segment = f.arg(1), from = f.arg(2);
    for (uint16_t i = 0;; ++i) {
        uint8_t c = realm_ds8(static_cast<uint16_t>(from + i));
        pc_realm_mem_write8(segment, static_cast<uint16_t>(to + i), c);
        if (c == 0) {
            break;
        }
    }
    f.leave();
    realm_return();
}

// The near target comes first, then the far source as offset and segment. The copy again ends with
// the zero.
void realm_copy_string_from_far()
{
    realm_enter(ID_COPY_FROM_FAR);
    RealmFrame f;
    uint16_t to = f.arg(0), from = f.arg(1), segment = f.arg(2);
    for (uint16_t i = 0;; ++i) {
        uint8_t c = pc_realm_mem_read8(segment, static_cast<uint16_t>(from + i));
        realm_set_ds8(static_cast<uint16_t>(to + i), c);
        if (c == 0) {
            break;
        }
    }
    f.leave();
    realm_return();
}

// The rounded quotient of the clipper: P by D, H = D >> 1.
int16_t realm_clip_quotient(int32_t p, int16_t d, uint16_t divide_at)
{
    int16_t h = static_cast<int16_t>(d >> 1);
    cpu.dx = static_cast<uint16_t>(static_cast<uint32_t>(p) >> 16);
    cpu.ax = static_cast<uint16_t>(static_cast<uint32_t>(p));
    // An overflow goes through the handler in int 00h: 7F00h or 8100h, DX 0.
    pc_realm_idiv16(static_cast<uint16_t>(d), divide_at);
    int16_t q = static_cast<int16_t>(cpu.ax);
    int16_t r = static_cast<int16_t>(cpu.dx);
    bool p_negative = p < 0, d_negative = d < 0;
    // For a negative result the quotient is first moved one away from zero; the test below takes
    // that step back if the remainder is less than half. -13140 by 300 divides to -43 rest -240,
    // becomes -44 with 240, and stays -44.
    if (p_negative != d_negative) {
        q = static_cast<int16_t>(q - 1);
        r = static_cast<int16_t>(-r);
    }
    int16_t t = static_cast<int16_t>(r - h);
    // 13140 by 300 gives 43 rest 240; 240 - 150 is not negative, so the result is 44. 13020 leaves
    // 120, below half, and stays 43.
    if ((t < 0) == p_negative) {
        q = static_cast<int16_t>(q + 1);
    }
    return q;
}

// Stops at a zero or after limit characters, so a text without a zero is cut. The offset wraps
// within the segment.
std::string realm_read_text(uint16_t segment, uint16_t offset, size_t limit)
{
    std::string out;
    for (size_t i = 0; i < limit; ++i) {
        uint8_t c = pc_realm_mem_read8(segment, static_cast<uint16_t>(offset + i));
        if (c == 0) {
            break;
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// Cuts the text at limit characters and then adds the zero, so up to limit + 1 bytes are written.
void realm_write_text(uint16_t segment, uint16_t offset, const std::string& text, size_t limit)
{
    size_t n = std::min(text.size(), limit);
    for (size_t i = 0; i < n; ++i) {
        pc_realm_mem_write8(segment, static_cast<uint16_t>(offset + i), static_cast<uint8_t>(text[i]));
    }
    pc_realm_mem_write8(segment, static_cast<uint16_t>(offset + n), 0);
}
