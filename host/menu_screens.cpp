// What the menu draws: the button columns of its four levels, a page's rows
// with the value controls of each kind and their mouse zones, the scroll
// arrows and bar, and the confirmation dialog. The input that belongs to a
// button or a row is handled while it is drawn.
#include <cstdio>
#include <cstring>

#include "host/menu_fonts.h"
#include "host/menu_model.h"

namespace {

constexpr int MAIN_LEFT = 115, MAIN_RIGHT = 205;
constexpr int SIDE_LEFT = 15, SIDE_RIGHT = 75;
constexpr int ROWS_SHOWN = 9;

// Takes x before y, but MenuRect stores top, left, bottom, right, so the arguments are swapped
// here. A brace-initialised MenuRect elsewhere must use the stored order.
MenuRect rect(int x1, int y1, int x2, int y2)
{
    return MenuRect{static_cast<int16_t>(y1), static_cast<int16_t>(x1), static_cast<int16_t>(y2),
                    static_cast<int16_t>(x2)};
}

// Half-open: the right and bottom edges lie outside, so boxes that touch never both claim a pixel.
bool inside(const MenuRect& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool button_available(const MenuButton* b)
{
    return b->available == nullptr || *b->available != 0;
}

// Text right-aligned to x, from the top of the row's text area.
void draw_right(int r, int right, const char* text, uint8_t colour)
{
    host_canvas_draw_text(rect(100, 20 + 15 * r, right, 150), 1, -1, text, colour);
}

// Unlike inside(), both ends of the ranges are included. Row 0 covers y 15 to 29 and row 1 covers
// y 30 to 44, the same pixels as the box that draw_row tests.
bool click_in_row(int r, int x1, int x2)
{
    const MenuState& s = menu_state;
    return s.pointer_x >= x1 && s.pointer_x <= x2 && s.pointer_y >= 15 + 15 * r && s.pointer_y <= 29 + 15 * r;
}

// Only the selected row takes input. A click must land on the word for the other state, and a left
// or right step changes the value only when it would differ, so a switch already on ignores right.
void draw_switch(MenuItem* item, int r, bool selected)
{
    MenuState& s = menu_state;
    int32_t v = host_menu_get_value(item);
    if (selected) {
        if (s.left_click) {
            if (v != 0 && click_in_row(r, 261, 287)) {
                host_menu_change_value(item, 0);
            } else if (v == 0 && click_in_row(r, 288, 309)) {
                host_menu_change_value(item, 1);
            }
        } else if (s.horizontal == -1 && v != 0) {
            host_menu_change_value(item, 0);
        } else if (s.horizontal == 1 && v == 0) {
            host_menu_change_value(item, 1);
        }
        // Read again so that the words below show the new value in the same pass.
        v = host_menu_get_value(item);
    }
    draw_right(r, 300, "ON", v != 0 ? MENU_WHITE : MENU_GREY);
    draw_right(r, 285, "OFF", v != 0 ? MENU_GREY : MENU_WHITE);
}

// The sum is made in 64 bits so that a step from the largest int32 cannot wrap. A step past min or
// max is dropped, not clamped: at a max of 100, +1 leaves 100.
void step_number(MenuItem* item, int delta)
{
    int64_t next = int64_t{host_menu_get_value(item)} + delta;
    if (next >= item->min && next <= item->max) {
        host_menu_change_value(item, static_cast<int32_t>(next));
    }
}

// Measures with the small font set on the current target, then puts the target's own font back so
// that later drawing is unaffected.
int label_width(const char* label)
{
    MenuCanvas* target = menu_target;
    uint16_t font = target->font;
    target->font = MENU_FONT_SMALL;
    int w = host_font_text_width(label, static_cast<int>(std::strlen(label)));
    target->font = font;
    return w;
}

// Draws the value right-aligned to x 300, with an arrow on each side when selected. The left arrow
// moves with the label's width, so the width is needed both for the click zones and for the icon.
void draw_number(MenuItem* item, int r, bool selected)
{
    MenuState& s = menu_state;
    char label[20];
    host_menu_value_label(item, host_menu_get_value(item), label);
    int w = label_width(label);
    if (selected) {
        if (s.left_click) {
            // The zones use the width from before the change, which matches the label the user
            // clicked on. With w 20 the left zone is x 265 to 284. With a very short label the
            // zones overlap, and the right arrow wins because it is tested first.
            if (click_in_row(r, 295, 309)) {
                step_number(item, 1);
            } else if (click_in_row(r, 285 - w, 304 - w)) {
                step_number(item, -1);
            }
        } else if (s.horizontal != 0) {
            step_number(item, s.horizontal);
        } else if (item->id == MENU_ITEM_RANDOM_SEED) {
            int32_t v = host_menu_get_value(item);
            if (s.del) {
                // Delete stores -1, which the next line treats as 0, so the next digit starts a
                // new number.
                host_menu_change_value(item, -1);
            } else if (s.digit >= 0) {
                // Typed digits are appended and the modulo keeps the result within max. With a max
                // of 999, 12 then 3 gives 123, and a further 4 gives 1234 % 1000 = 234.
                host_menu_change_value(item, ((v > 0 ? v : 0) * 10 + s.digit) % (item->max + 1));
            }
        }
        // The step may have changed the label's length, so text and width are taken again before
        // the left arrow is placed.
        host_menu_value_label(item, host_menu_get_value(item), label);
        w = label_width(label);
        host_canvas_draw_icon(MENU_ICON_RIGHT, 302, 20 + 15 * r);
        host_canvas_draw_icon(MENU_ICON_LEFT, 294 - w, 20 + 15 * r);
    }
    draw_right(r, 300, label, MENU_WHITE);
}

// A click selects the row before the selected test, so one click both selects a row and works its
// control. The row selected before may already have been drawn highlighted in this pass; the
// second redraw that screen_pass asks for settles that.
void draw_row(MenuItem* item, int r)
{
    MenuState& s = menu_state;
    MenuRect box = rect(90, 15 + 15 * r, 310, 30 + 15 * r);
    bool clicked = s.left_click && inside(box, s.pointer_x, s.pointer_y);
    if (clicked) {
        s.list_focus = 1;
        s.selected = item->id;
    }
    bool selected = s.selected == item->id;
    if (selected) {
        host_canvas_fill_rect(host_palette_find_or_add(55, 55, 55, 255), box);
        host_canvas_fill_rect(MENU_WHITE, rect(88, 15 + 15 * r, 90, 30 + 15 * r));
        host_canvas_draw_text(rect(20, 170, 300, 200), 0, -1, item->text, MENU_GREY);
    }
    bool available = host_menu_item_available(item) != 0;
    host_canvas_draw_text(rect(100, 20 + 15 * r, 300, 150), -1, -1, item->title,
                          available ? MENU_WHITE : MENU_GREY);
    switch (item->kind) {
    case MENU_ITEM_SWITCH:
        // An unavailable switch or number shows only its grey title, and since its draw function
        // is not called, its value cannot be changed from here.
        if (available) {
            draw_switch(item, r, selected);
        }
        break;
    case MENU_ITEM_NUMBER:
        if (available) {
            draw_number(item, r, selected);
        }
        break;
    case MENU_ITEM_COMMAND: {
        uint16_t key_word = static_cast<uint16_t>(host_menu_get_value(item));
        char name[32];
        host_menu_key_name(key_word, name, sizeof name);
        draw_right(r, 300, name, MENU_WHITE);
        // The command is not run here: the key word is stored and the menu asked to close, and
        // host_menu_frame then returns the result for the caller to act on.
        if (selected && (s.activate || clicked)) {
            s.result = MENU_RESULT_COMMAND;
            s.command_key = key_word;
            s.close = 1;
        }
        break;
    }
    case MENU_ITEM_ACTION:
        // Item id 0 only opens the dialog. The defaults are restored in dialog_pass once OK is
        // chosen.
        if (selected && available && item->id == 0 && (s.activate || clicked)) {
            s.dialog = MENU_DIALOG_RESTORE;
            std::snprintf(s.dialog_text, sizeof s.dialog_text, "%s",
                          "Restore all settings to their default values?");
        }
        break;
    default:
        break;
    }
}

// Draws up to nine items from the scroll position, so the count drawn also tells whether more lie
// below.
void draw_page()
{
    MenuState& s = menu_state;
    MenuPage* page = host_menu_page(s.page);
    if (page == nullptr) {
        return;
    }
    int drawn = 0;
    for (int index = s.scroll; index < page->count && drawn < ROWS_SHOWN; ++index, ++drawn) {
        draw_row(&page->items[index], drawn);
    }
    if (s.scroll > 0) {
        host_canvas_draw_icon(MENU_ICON_UP, 200, 10);
    }
    if (s.scroll + drawn < page->count) {
        host_canvas_draw_icon(MENU_ICON_DOWN, 200, 151);
    }
    if (drawn < page->count) {
        host_canvas_fill_rect(MENU_DARK_GREY, rect(308, 15, 310, 150));
        // The thumb covers the same share of the 135-pixel track as the visible rows do of the
        // page. With 12 items at scroll 0 it runs from y 15 to 15 + 135 * 9 / 12 = 116.
        host_canvas_fill_rect(MENU_GREY, rect(308, 15 + 135 * s.scroll / page->count, 310,
                                              15 + 135 * (s.scroll + drawn) / page->count));
    }
}

} // namespace

// Draws one button, lets it take the focus and activates it, then moves *y down 13 pixels for the
// next one. The order of the branches matters: an unavailable button gives up the focus before it
// could be activated.
void host_menu_draw_button(MenuButton* button, int left, int right, int* y, uint8_t colour)
{
    MenuState& s = menu_state;
    MenuRect box = rect(left, *y + 2, right, *y + 13);
    MenuRect label_area = rect(left, *y + 5, right, *y + 14);
    if (!button_available(button)) {
        if (s.focus == button->id) {
            // Button 0 and both its neighbours, 4 and 1, have no availability flag, so the raw
            // links can be used without skipping.
            s.focus = 0;
            s.focus_prev = menu_buttons[0].prev->id;
            s.focus_next = menu_buttons[0].next->id;
        }
        host_canvas_draw_text(label_area, 0, -1, button->label, MENU_GREY);
    } else if ((s.pointer_moved && inside(box, s.pointer_x, s.pointer_y)) || s.focus == button->id) {
        s.focus = button->id;
        MenuButton* prev = button->prev;
        // The count bounds the walk, so it ends even if no button in the ring is available.
        for (int i = 0; i < MENU_BUTTON_COUNT && !button_available(prev); ++i) {
            prev = prev->prev;
        }
        MenuButton* next = button->next;
        for (int i = 0; i < MENU_BUTTON_COUNT && !button_available(next); ++i) {
            next = next->next;
        }
        s.focus_prev = prev->id;
        s.focus_next = next->id;
        menu_target->colour = MENU_GREY;
        host_canvas_frame_rect(box);
        host_canvas_draw_text(label_area, 0, -1, button->label, MENU_WHITE);
        if (s.left_click && inside(box, s.pointer_x, s.pointer_y)) {
            host_menu_activate(button->id);
        } else if (!s.left_click && s.activate && (s.level == 0 || !s.list_focus)) {
            host_menu_activate(button->id);
        }
    } else {
        host_canvas_draw_text(label_area, 0, -1, button->label, colour);
    }
    *y += 13;
}

// Handles navigation first and then draws, so the new focus or selection shows at once. It leaves
// menu_target on menu_layer; host_menu_frame puts the caller's target back.
void host_menu_draw_screen()
{
    MenuState& s = menu_state;
    uint16_t saved_font = menu_current_font;
    menu_current_font = MENU_FONT_SMALL;
    menu_target = menu_layer;
    const MenuRect whole = rect(0, 0, MENU_CANVAS_WIDTH, MENU_CANVAS_HEIGHT);
    // A button activated below can change s.level, so the level being drawn is kept for the loops
    // and table lookups.
    int level = s.level;
    if (level == 0) {
        host_canvas_fill_alpha(whole, 120);
        // Leaves a hole in the dimming where the paused layer, blended underneath, carries its
        // GAME PAUSED strip.
        host_canvas_fill_alpha(rect(70, 193, 250, 202), 0);
        // When the pointer was used, its position decides the focus, so key navigation is skipped
        // for this pass.
        if (!s.pointer_moved) {
            host_menu_navigate_buttons();
        }
        int y = 50;
        for (int id = 0; id < 5; ++id) {
            host_menu_draw_button(&menu_buttons[id], MAIN_LEFT, MAIN_RIGHT, &y, MENU_WHITE);
        }
    } else {
        host_canvas_fill_alpha(whole, s.page != 0 ? 255 : 220);
        if (!s.pointer_moved) {
            if (s.list_focus) {
                host_menu_navigate_rows();
            } else {
                host_menu_navigate_buttons();
            }
        }
        // Indexed by level: level 1 has buttons 5 to 7, level 2 has 8 and 9, level 3 has 10 and
        // 11. Entry 0 is only a filler.
        static const int first_button[4] = {0, 5, 8, 10};
        static const int button_count[4] = {0, 3, 2, 2};
        int y = 50;
        for (int k = 0; k < button_count[level]; ++k) {
            MenuButton* b = &menu_buttons[first_button[level] + k];
            host_menu_draw_button(b, SIDE_LEFT, SIDE_RIGHT, &y, b->id == s.tab ? MENU_WHITE : MENU_GREY);
        }
        // Skipped if a button just left this level. If a button opened a page, the page is drawn
        // now, with the pass's inputs already cleared so that the same click cannot reach a row.
        if (s.page != 0 && s.level == level) {
            draw_page();
        }
    }
    menu_current_font = saved_font;
}

// Covers the whole layer, so the screen beneath must be drawn again when the dialog ends;
// end_dialog does that.
void host_menu_draw_dialog()
{
    MenuState& s = menu_state;
    menu_target = menu_layer;
    host_canvas_fill_rect(MENU_BLACK, rect(0, 0, MENU_CANVAS_WIDTH, MENU_CANVAS_HEIGHT));
    host_canvas_fill_rect(MENU_BLACK, rect(52, 56, 272, 131));
    host_canvas_fill_rect(MENU_DARK_GREY, rect(268, 60, 272, 131));
    host_canvas_fill_rect(MENU_DARK_GREY, rect(56, 128, 272, 131));
    host_canvas_fill_rect(MENU_WHITE, rect(53, 57, 56, 124));
    host_canvas_fill_rect(MENU_WHITE, rect(56, 57, 267, 60));
    host_canvas_fill_rect(MENU_WHITE, rect(264, 60, 267, 127));
    host_canvas_fill_rect(MENU_WHITE, rect(53, 124, 264, 127));
    host_canvas_draw_text(rect(58, 61, 262, 109), 0, 0, s.dialog_text, MENU_WHITE);
    // dialog_pass tests the pointer against these same two boxes with its own numbers, so they
    // must be moved together.
    const MenuRect ok_box = rect(108, 103, 158, 116);
    const MenuRect cancel_box = rect(162, 103, 212, 116);
    host_canvas_fill_rect(MENU_DARK_GREY, s.dialog_choice == 1 ? ok_box : cancel_box);
    host_canvas_draw_text(rect(108, 104, 158, 118), 0, 0, "OK",
                          s.dialog_choice == 1 ? MENU_WHITE : MENU_GREY);
    host_canvas_draw_text(rect(162, 104, 212, 118), 0, 0, "Cancel",
                          s.dialog_choice == 1 ? MENU_GREY : MENU_WHITE);
    // Lets dialog_pass skip drawing until the choice changes.
    s.choice_drawn = s.dialog_choice;
}
