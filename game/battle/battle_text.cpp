// The battle's framed text box, centred across the page at a fixed height
// (the formation's name in the opening, the pause notice), and the
// opening's formation panel, which marks the box's cells in the occupancy
// grid so that the opening paths keep off it.
#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "rtl/rtl_battle.h"

namespace {

// The text's first 75 characters at most: the blanks around them fill the
// 80-byte buffer.
void copy_bounded(uint16_t to, uint16_t from)
{
    uint16_t i = 0;
    for (; i < BATTLE_TEXT_MAX; ++i) {
        uint8_t c = battle_ds8(static_cast<uint16_t>(from + i));
        if (c == 0) {
            break;
        }
        battle_set_ds8(static_cast<uint16_t>(to + i), c);
    }
    // The loop leaves i at the text's length or at BATTLE_TEXT_MAX, so the closing zero always
    // lands within BATTLE_TEXT_MAX + 1 bytes, the space battle_draw_text sets aside for the copy.
    battle_set_ds8(static_cast<uint16_t>(to + i), 0);
}

void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t colour, uint16_t ret)
{
    battle_call_far(battle_draw_line, ret,
                    {BATTLE_DRAWING_WINDOW, static_cast<uint16_t>(x1), static_cast<uint16_t>(y1),
                     static_cast<uint16_t>(x2), static_cast<uint16_t>(y2), colour});
}

void pixel(int16_t x, int16_t y, uint16_t colour, uint16_t ret)
{
    battle_call_far(battle_plot_pixel, ret,
                    {BATTLE_DRAWING_WINDOW, static_cast<uint16_t>(x), static_cast<uint16_t>(y), colour});
}

bool has_descender(uint8_t c)
{
    return c == 'g' || c == 'j' || c == 'p' || c == 'q' || c == 'y';
}

// Turns a stored pixel coordinate into a grid cell: four pixels to a cell, then two cells further,
// so 100 becomes 25 + 2 = 27. The shift rounds down, so -3 gives -1 + 2 = 1.
int16_t to_cell(uint16_t offset)
{
    return static_cast<int16_t>((battle_ds16s(offset) >> 2) + 2);
}

int16_t at_least(int16_t v, int16_t low)
{
    return v < low ? low : v;
}

int16_t at_most(int16_t v, int16_t high)
{
    return v > high ? high : v;
}

} // namespace

// (text).
void battle_draw_text()
{
    battle_enter(battle_id(0x0CD8));
    BattleFrame f(BATTLE_TEXT_BUFFER + BATTLE_TEXT_MAX + 1 + 8);
    uint16_t buffer = f.local_offset(BATTLE_TEXT_BUFFER);
    uint16_t text = f.local_offset(BATTLE_TEXT_BUFFER + BATTLE_TEXT_MAX + 1);
    copy_bounded(text, f.arg(0));
    battle_call(rtl_battle_format_to_string, 0x0CF4, {buffer, BATTLE_NAME_FORMAT, text});
    const uint16_t window = BATTLE_DRAWING_WINDOW;
    uint16_t a = battle_ds16(BATTLE_PANEL_FRAME_COLOUR);
    uint16_t b = battle_ds16(BATTLE_PANEL_EDGE_COLOUR);
    // The text's background takes the same colour as the frame's lines, so the text and the rows
    // around it read as one filled panel.
    battle_set_ds16(window + BATTLE_WINDOW_TEXT_COLOUR, battle_ds16(BATTLE_PANEL_TEXT_COLOUR));
    battle_set_ds16(window + BATTLE_WINDOW_TEXT_BACK_COLOUR, a);
    uint16_t font = battle_ds16(window + BATTLE_WINDOW_FONT);
    uint16_t width = 0;
    uint16_t descender = 0;
    // Measures the formatted text, not the argument, so that what the format adds counts towards
    // the box's width.
    for (uint16_t at = buffer;; at = static_cast<uint16_t>(at + 1)) {
        uint8_t c = battle_ds8(at);
        if (c == 0) {
            break;
        }
        // The character goes to the driver sign-extended: a byte of E9h is passed as FFE9h.
        auto signed_c = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(c)));
        width = static_cast<uint16_t>(width + battle_gate(GFX_CHAR_WIDTH, 0x0D3A, {font, signed_c}));
        if (has_descender(c)) {
            descender = 1;
        }
    }
    // A width of 100 gives left 110 and right 210. A text wider than 320 gives a negative left,
    // which the formation panel has to clamp.
    auto left = static_cast<int16_t>((320 - static_cast<int16_t>(width)) / 2);
    auto right = static_cast<int16_t>(left + static_cast<int16_t>(width));
    const int16_t top = BATTLE_PANEL_Y;
    // With a font height of 8 the bottom is top + 11, or top + 12 when some letter reaches below
    // the line.
    auto bottom =
        static_cast<int16_t>(top + static_cast<int16_t>(battle_gate(GFX_FONT_HEIGHT, 0x0D9C, {font})) +
                             static_cast<int16_t>(descender) + 3);
    // These words pass the box's edges to battle_draw_formation_panel, in pixels; every text drawn
    // replaces them.
    battle_set_ds16(BATTLE_PANEL_LEFT, static_cast<uint16_t>(left));
    battle_set_ds16(BATTLE_PANEL_RIGHT, static_cast<uint16_t>(right));
    battle_set_ds16(BATTLE_PANEL_TOP, static_cast<uint16_t>(top));
    battle_set_ds16(BATTLE_PANEL_BOTTOM, static_cast<uint16_t>(bottom));
    // The text goes first, so wherever a frame line meets it the line's colour stays.
    battle_gate(GFX_DRAW_TEXT, 0x0DD6,
                {window, static_cast<uint16_t>(left + 1), static_cast<uint16_t>(top + 4), buffer});
    auto l1 = static_cast<int16_t>(left + 1), l2 = static_cast<int16_t>(left + 2);
    auto r1 = static_cast<int16_t>(right - 1), r2 = static_cast<int16_t>(right - 2);
    auto t1 = static_cast<int16_t>(top + 1), t2 = static_cast<int16_t>(top + 2),
         t3 = static_cast<int16_t>(top + 3);
    auto b1 = static_cast<int16_t>(bottom - 1), b2 = static_cast<int16_t>(bottom - 2);
    // The outermost rows run from l1 to r1 and the left column from t1 to b1, which leaves the
    // corner pixels out and rounds the box.
    line(l1, top, r1, top, a, 0x0DF4);
    line(l1, bottom, r1, bottom, a, 0x0E12);
    line(left, t1, right, t1, a, 0x0E30);
    line(left, t2, right, t2, a, 0x0E4E);
    line(left, t3, right, t3, a, 0x0E6C);
    line(left, b2, right, b2, a, 0x0E8A);
    line(left, t1, left, b1, a, 0x0EA8);
    // The inner edge has to follow the frame lines: row t2 was just drawn from left to right and
    // would otherwise wipe out the ends of the columns at l1 and r1.
    line(l2, t1, r2, t1, b, 0x0EC6);
    line(l2, b1, r2, b1, b, 0x0EE4);
    line(l1, t2, l1, b2, b, 0x0F02);
    line(r1, t2, r1, b2, b, 0x0F20);
    // The inner edge's rows and columns also stop short of their corners; these four pixels, one
    // step further in, join them diagonally.
    pixel(l2, t2, b, 0x0F3A);
    pixel(l2, b2, b, 0x0F54);
    pixel(r2, t2, b, 0x0F6E);
    pixel(r2, b2, b, 0x0F88);
    pixel(right, bottom, 0, 0x0FA0);
    f.leave();
    battle_return();
}

// The chosen formation's name while it is chosen, its box's cells marked
// 127; the cells kept within the grid.
void battle_draw_formation_panel()
{
    battle_enter(battle_id(0x0FC0));
    BattleFrame f(4);
    // In any other phase nothing is drawn, and the panel's words and the grid stay as they are.
    if (battle_ds16(BATTLE_PHASE) != 0) {
        f.leave();
        battle_return();
        return;
    }
    uint16_t name =
        battle_ds16(static_cast<uint16_t>(BATTLE_FORMATION_NAMES + 2 * battle_ds16(BATTLE_CHOSEN_FORMATION)));
    battle_call(battle_draw_text, 0x0FDB, {name});
    // Replaces the pixels with cells in place, so it must follow battle_draw_text and run once for
    // each drawing: a second pass would turn 100 into 27 and then into 8.
    for (uint16_t offset : {BATTLE_PANEL_LEFT, BATTLE_PANEL_RIGHT, BATTLE_PANEL_TOP, BATTLE_PANEL_BOTTOM}) {
        battle_set_ds16(offset, static_cast<uint16_t>(to_cell(offset)));
    }
    const auto last_column = static_cast<int16_t>(BATTLE_GRID_COLUMNS - 1);
    const auto last_row = static_cast<int16_t>(BATTLE_GRID_ROWS - 1);
    // Only the local copies are clamped; the stored words keep the cells as computed, even those
    // outside the grid.
    int16_t left = at_least(battle_ds16s(BATTLE_PANEL_LEFT), 0);
    int16_t right = at_most(battle_ds16s(BATTLE_PANEL_RIGHT), last_column);
    int16_t top = at_least(battle_ds16s(BATTLE_PANEL_TOP), 0);
    int16_t bottom = at_most(battle_ds16s(BATTLE_PANEL_BOTTOM), last_row);
    // Both ends are included, and the grid is stored row by row. The clamping above keeps the
    // writes inside it, and a box wholly outside marks nothing.
    for (int16_t row = top; row <= bottom; ++row) {
        for (int16_t column = left; column <= right; ++column) {
            battle_set_ds8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + BATTLE_GRID_COLUMNS * row + column),
                           BATTLE_PANEL_MARK);
        }
    }
    f.leave();
    battle_return();
}
