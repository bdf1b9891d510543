// One frame of the battle's picture: the composed field (or the occupancy
// view) laid on the drawing page, the figures the rules listed, the order
// cursor with its line, the opening's formation panel, then the page shown;
// the two diagnostic grid views; and the check whether a side is gone.
#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "rtl/rtl_battle.h"

namespace {

constexpr uint16_t NUMBER_BUFFER = 16;

// A flipping driver alternates the drawing page and shows the page drawn.
void flip_page_if_asked(uint16_t ret)
{
    if (battle_gate(GFX_LOOKUP_WORD, ret, {BATTLE_GFX_INFO_FLIPS_PAGES}) != 0) {
        battle_set_ds16(BATTLE_DRAWING_WINDOW, static_cast<uint16_t>(battle_ds16(BATTLE_DRAWING_WINDOW) ^ 1));
    }
}

void block(uint16_t x, uint16_t y, uint8_t colour, uint16_t ret)
{
    battle_call_far(battle_fill_rect, ret, {BATTLE_DRAWING_WINDOW, x, y, 4, 4, colour});
}

} // namespace

void battle_draw_frame()
{
    battle_enter(battle_id(0x4EDC));
    BattleFrame f(2);
    flip_page_if_asked(0x4EE8);
    uint16_t page = battle_ds16(BATTLE_DRAWING_WINDOW);
    battle_set_ds16(BATTLE_FIGURE_WINDOW, page);
    if (battle_ds16(BATTLE_OCCUPANCY_VIEW) == 0) {
        battle_gate(GFX_COPY_RECT, 0x4F1C,
                    {BATTLE_FIELD_WINDOW, 0, 0, 320, 200, BATTLE_DRAWING_WINDOW, 0, 0});
    } else {
        battle_call(battle_draw_occupancy, 0x4F23);
    }
    // The list holds no more than its room, whatever the count says.
    int16_t count = battle_ds16s(BATTLE_FIGURE_COUNT);
    if (count > static_cast<int16_t>(BATTLE_FIGURE_LIST_ROOM)) {
        count = static_cast<int16_t>(BATTLE_FIGURE_LIST_ROOM);
    }
    for (int16_t i = 0; i < count; ++i) {
        auto entry = static_cast<uint16_t>(BATTLE_FIGURE_LIST + 8 * i);
        battle_gate(GFX_DRAW_IMAGE_CLIPPED, 0x4F5C,
                    {BATTLE_FIGURE_WINDOW, battle_ds16(static_cast<uint16_t>(entry + 4)),
                     battle_ds16(static_cast<uint16_t>(entry + 6)), battle_ds16(entry)});
    }
    battle_call(battle_draw_cursor, 0x4F6B);
    battle_call(battle_draw_formation_panel, 0x4F6E);
    battle_gate(GFX_SHOW_PAGE, 0x4F78, {page});
    f.leave();
    battle_return();
}

// The cursor flashes while its blink counts down: drawn when the count
// taken is even.
void battle_draw_cursor()
{
    battle_enter(battle_id(0x4FA4));
    BattleFrame f;
    uint16_t blink = battle_ds16(BATTLE_CURSOR_BLINK);
    if (blink != 0) {
        battle_set_ds16(BATTLE_CURSOR_BLINK, static_cast<uint16_t>(blink - 1));
        if ((blink & 1) != 0) {
            f.leave();
            battle_return();
            return;
        }
    }
    uint16_t selected = battle_ds16(BATTLE_SELECTED_UNIT);
    if (selected != 0 && battle_unit16(selected, UNIT_STATE) == UNIT_OFF_FIELD) {
        selected = 0;
        battle_set_ds16(BATTLE_SELECTED_UNIT, 0);
    }
    uint16_t cursor_x = battle_ds16(BATTLE_CURSOR_X);
    uint16_t cursor_y = battle_ds16(BATTLE_CURSOR_Y);
    if (selected != 0) {
        battle_call_far(battle_draw_line, 0x4FF6,
                        {BATTLE_DRAWING_WINDOW, static_cast<uint16_t>(battle_unit16s(selected, UNIT_X) >> 4),
                         static_cast<uint16_t>(battle_unit16s(selected, UNIT_Y) >> 4), cursor_x, cursor_y,
                         battle_ds16(BATTLE_CURSOR_COLOUR)});
    }
    uint16_t image =
        battle_ds16(static_cast<uint16_t>(BATTLE_FIGURE_IMAGES + 2 * battle_ds16(BATTLE_CURSOR_IMAGE)));
    battle_gate(GFX_DRAW_IMAGE_CLIPPED, 0x5024,
                {BATTLE_DRAWING_WINDOW, static_cast<uint16_t>(cursor_x - 7),
                 static_cast<uint16_t>(cursor_y - 7), image});
    f.leave();
    battle_return();
}

// ---- Grid views ----------------------------------------------------------------

void battle_draw_occupancy()
{
    battle_enter(battle_id(0x5140));
    BattleFrame f(4);
    battle_gate(GFX_FILL_PAGE, 0x5150, {battle_ds16(BATTLE_DRAWING_WINDOW), 0});
    for (uint16_t y = 0; y < 200; y = static_cast<uint16_t>(y + 4)) {
        for (uint16_t x = 0; x < 320; x = static_cast<uint16_t>(x + 4)) {
            auto c = static_cast<uint8_t>(battle_call(battle_occupancy_at, 0x5170, {x, y}));
            if (c != 0) {
                block(x, y, c, 0x518E);
            }
        }
    }
    f.leave();
    battle_return();
}

// (mask): bit 0 the terrain grid, bit 1 the occupancy grid over it; the
// last field's seed in the corner; the key that ends the view.
void battle_show_grids()
{
    battle_enter(battle_id(0x502E));
    BattleFrame f(NUMBER_BUFFER + 4);
    uint16_t mask = f.arg(0);
    uint16_t buffer = f.local_offset(NUMBER_BUFFER);
    flip_page_if_asked(0x503A);
    battle_gate(GFX_FILL_PAGE, 0x505A, {battle_ds16(BATTLE_DRAWING_WINDOW), 0});
    for (uint16_t y = 0; y < 200; y = static_cast<uint16_t>(y + 4)) {
        for (uint16_t x = 0; x < 320; x = static_cast<uint16_t>(x + 4)) {
            if ((mask & 1) != 0) {
                auto t = static_cast<uint8_t>(battle_call(battle_terrain_at, 0x507A, {x, y}));
                if (t != 0) {
                    block(x, y, t, 0x5098);
                }
            }
            if ((mask & 2) != 0) {
                auto o = static_cast<uint8_t>(battle_call(battle_occupancy_at, 0x50A8, {x, y}));
                if (o != 0) {
                    block(x, y, o, 0x50C6);
                }
            }
        }
    }
    battle_call(rtl_battle_format_to_string, 0x50F2,
                {buffer, BATTLE_GRID_NUMBER_FORMAT, pc_battle_mem_read16(0x40, BATTLE_BIOS_SEED_COPY),
                 pc_battle_mem_read16(0x40, BATTLE_BIOS_SEED_COPY + 2)});
    const uint16_t font = BATTLE_DRAWING_WINDOW + BATTLE_WINDOW_FONT;
    battle_set_ds16(font, static_cast<uint16_t>(battle_ds16(font) + 1));
    battle_gate(GFX_DRAW_TEXT, 0x5110, {BATTLE_DRAWING_WINDOW, 0, 0, buffer});
    battle_set_ds16(font, static_cast<uint16_t>(battle_ds16(font) - 1));
    battle_gate(GFX_SHOW_PAGE, 0x5120, {battle_ds16(BATTLE_DRAWING_WINDOW)});
    uint16_t key = battle_call(rtl_battle_read_key, 0x5123);
    flip_page_if_asked(0x512E);
    cpu.ax = key;
    f.leave();
    battle_return();
}

// ---- Outcome ----------------------------------------------------------------------

// 1 once the end was found; the pass that finds it still runs (answer 0).
void battle_check_outcome()
{
    battle_enter(battle_id(0x13A6));
    BattleFrame f(2);
    if (battle_ds16(BATTLE_END_FLAG) != 0) {
        cpu.ax = 1;
        f.leave();
        battle_return();
        return;
    }
    uint16_t sides = 0;
    int16_t count = battle_ds16s(BATTLE_UNIT_COUNT);
    for (int16_t i = 1; i <= count; ++i) {
        uint16_t unit = battle_unit(static_cast<uint16_t>(i));
        if (battle_unit16(unit, UNIT_STATE) != UNIT_OFF_FIELD) {
            sides |= (battle_unit16(unit, UNIT_KIND) & UNIT_ENEMY_SIDE) != 0 ? 2 : 1;
            if (sides == 3) {
                cpu.ax = 0;
                f.leave();
                battle_return();
                return;
            }
        }
    }
    battle_set_ds16(BATTLE_PLAYER_REMAINS, sides & 1);
    battle_set_ds16(BATTLE_ENEMY_REMAINS, sides & 2);
    battle_set_ds16(BATTLE_END_FLAG, 1);
    cpu.ax = 0;
    f.leave();
    battle_return();
}
