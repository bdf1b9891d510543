// The menu's states: opening by F4, a click or the controller's BACK or
// START; the events while it is open; keys, mouse and controller turned
// into the inputs of a pass; one menu frame with its dialogs; closing,
// which writes Tessarin.cfg after a settings change; the results handed
// back to the event pump.
#include <cstdio>
#include <cstring>

#include "host/cheat_flags.h"
#include "host/menu_fonts.h"
#include "host/menu_model.h"
#include "host/settings.h"

// Zeroed state is not enough to start with: digit must be -1, since 0 is a digit that can be
// typed.
MenuState menu_state;
MenuContext menu_context;
int menu_initialised = 0;
MenuButton menu_buttons[MENU_BUTTON_COUNT];
// Button 2 points at this flag, so changing it takes effect without linking the buttons again.
int32_t menu_cheats_available = 0;
// Both layers are created by the first host_menu_init and kept through host_menu_reset for later
// inits.
MenuCanvas* menu_layer = nullptr;
MenuCanvas* menu_paused_layer = nullptr;

namespace {

// A queued key is one word: the scancode in the low 13 bits and the modifiers in the top three of
// 16. Ctrl with scancode 6 is 0x4006. The value 0 means a pass without a key.
constexpr uint32_t KEY_SHIFT = 0x8000;
constexpr uint32_t KEY_CTRL = 0x4000;
constexpr uint32_t KEY_ALT = 0x2000;
constexpr uint32_t KEY_SCANCODE = 0x1FFF;

constexpr uint32_t PAD_A = 0x1, PAD_B = 0x2, PAD_Y = 0x8, PAD_BACK = 0x10, PAD_START = 0x40;
constexpr uint32_t PAD_UP = 0x800, PAD_DOWN = 0x1000, PAD_LEFT = 0x2000, PAD_RIGHT = 0x4000;

const MenuRect WHOLE{0, 0, MENU_CANVAS_HEIGHT, MENU_CANVAS_WIDTH};
// In MenuRect's order of top, left, bottom, right. It is the same area that host_menu_draw_screen
// leaves clear at level 0.
const MenuRect PAUSED_STRIP{193, 70, 202, 250};

MenuButton* button(int id)
{
    return id >= 0 && id < MENU_BUTTON_COUNT ? &menu_buttons[id] : nullptr;
}

bool available(const MenuButton* b)
{
    return b->available == nullptr || *b->available != 0;
}

// Links each level's buttons into a ring of its own: 0 to 4, 5 to 7, 8 and 9, 10 and 11. Indices
// match the button ids that host_menu_activate switches on, and the ids of page buttons are also
// the page numbers, so the table's order must not change alone.
void link_buttons()
{
    struct Link {
        const char* label;
        int prev, next;
    };
    const Link links[MENU_BUTTON_COUNT] = {
        {"RESUME", 4, 1},    {"COMMANDS", 0, 2}, {"CHEATS", 1, 3},   {"SETTINGS", 2, 4},
        {"QUIT GAME", 3, 0}, {"GENERAL", 7, 6},  {"VISUALS", 5, 7},  {"BACK", 6, 5},
        {"COMMANDS", 9, 9},  {"BACK", 8, 8},     {"CHEATS", 11, 11}, {"BACK", 10, 10},
    };
    for (int i = 0; i < MENU_BUTTON_COUNT; ++i) {
        MenuButton& b = menu_buttons[i];
        b.id = i;
        b.prev = &menu_buttons[links[i].prev];
        b.next = &menu_buttons[links[i].next];
        b.available = i == 2 ? &menu_cheats_available : nullptr;
        std::snprintf(b.label, sizeof b.label, "%s", links[i].label);
    }
}

// The focus with its neighbours, skipping buttons that are unavailable.
void set_focus(int id)
{
    MenuButton* b = button(id);
    menu_state.focus = id;
    if (b == nullptr) {
        return;
    }
    MenuButton* prev = b->prev;
    for (int i = 0; i < MENU_BUTTON_COUNT && !available(prev); ++i) {
        prev = prev->prev;
    }
    MenuButton* next = b->next;
    for (int i = 0; i < MENU_BUTTON_COUNT && !available(next); ++i) {
        next = next->next;
    }
    menu_state.focus_prev = prev->id;
    menu_state.focus_next = next->id;
}

// Turns the renderer's logical coordinates into canvas pixels: if the logical width is twice the
// canvas width, x 200 becomes 100. Without a renderer or a logical size the position is passed on
// unchanged.
void scale_pointer(int x, int y, int* out_x, int* out_y)
{
    int w = 0;
    int h = 0;
    if (menu_context.renderer != nullptr) {
        SDL_RenderGetLogicalSize(menu_context.renderer, &w, &h);
    }
    if (w > 0 && h > 0) {
        *out_x = x * MENU_CANVAS_WIDTH / w;
        *out_y = y * MENU_CANVAS_HEIGHT / h;
    } else {
        *out_x = x;
        *out_y = y;
    }
}

// Keys that make a pass without a key: locks, system and media keys and
// the modifiers on their own.
bool key_without_input(int scancode, bool repeat)
{
    switch (scancode) {
    case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_PRINTSCREEN:
    case SDL_SCANCODE_SCROLLLOCK:
    case SDL_SCANCODE_PAUSE:
    case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_APPLICATION:
    case SDL_SCANCODE_MUTE:
    case SDL_SCANCODE_VOLUMEUP:
    case SDL_SCANCODE_VOLUMEDOWN:
    case SDL_SCANCODE_AUDIOMUTE:
        return true;
    case SDL_SCANCODE_F4:
        // F4 also closes the menu, so repeats of the press that opened it must not count as input.
        return repeat;
    default:
        // SDL numbers the eight modifier keys in one run from left Ctrl to right GUI.
        return scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI;
    }
}

// Clearing the pass keeps the key or click that answered the dialog from also acting on the screen
// drawn here.
void end_dialog()
{
    menu_state.dialog = MENU_DIALOG_NONE;
    menu_state.dialog_drawn = 0;
    host_menu_clear_pass();
    // The pass that opened the dialog set redraw to 2 and used one. Dialog passes leave the other
    // alone, so it is spent here to replace the dialog on the layer.
    if (menu_state.redraw > 0) {
        host_menu_draw_screen();
        --menu_state.redraw;
    }
}

// Runs instead of screen_pass while a dialog is set. Back cancels, the pointer or left and right
// move the choice, and a click or activate carries it out.
void dialog_pass(uint32_t key)
{
    MenuState& s = menu_state;
    // A dialog not yet drawn starts on OK, and -1 matches neither choice, which forces the first
    // drawing.
    if (s.dialog != s.dialog_drawn) {
        s.dialog_drawn = s.dialog;
        s.dialog_choice = 1;
        s.choice_drawn = -1;
    }
    host_menu_map_input(key);
    host_menu_track_pointer();
    if (s.back) {
        end_dialog();
        return;
    }
    // A click counts as pointer movement, so a click on a button first moves the choice there and
    // is then confirmed below.
    if (s.pointer_moved && s.pointer_y >= 103 && s.pointer_y <= 115) {
        if (s.pointer_x >= 108 && s.pointer_x <= 157) {
            s.dialog_choice = 1;
        } else if (s.pointer_x >= 162 && s.pointer_x <= 211) {
            s.dialog_choice = 0;
        }
    }
    if (s.horizontal != 0) {
        s.dialog_choice = s.horizontal < 0 ? 1 : 0;
    } else if (s.left_click || s.activate) {
        if (s.dialog_choice == 1 && s.dialog == MENU_DIALOG_RESTORE) {
            // Marks the settings as changed so that do_close writes the restored values to the
            // file.
            s.changed = 1;
            host_menu_restore_defaults();
            // The window follows the restored fullscreen setting as well.
            if (menu_context.apply != nullptr) {
                menu_context.apply(MENU_APPLY_VIDEO | MENU_APPLY_VOLUME | MENU_APPLY_FULLSCREEN);
            }
        } else if (s.dialog_choice == 1 && s.dialog == MENU_DIALOG_QUIT) {
            // The dialog must end before the close takes effect, because host_menu_frame holds a
            // close back while one is set; end_dialog below sees to that.
            s.result = MENU_RESULT_QUIT;
            s.close = 1;
        }
        end_dialog();
        return;
    }
    if (s.dialog_choice != s.choice_drawn) {
        host_menu_draw_dialog();
    }
}

// One pass without a dialog: map the input, handle opening and back, scroll, then draw if needed.
// Button and row input is handled by the drawing, so any input has to lead to a redraw.
void screen_pass(uint32_t key)
{
    MenuState& s = menu_state;
    // A key combination to be passed on closes the menu, so nothing more is done or drawn.
    if (host_menu_map_input(key)) {
        return;
    }
    host_menu_track_pointer();
    if (s.open == 1) {
        // The first pass after opening starts at the main level on RESUME, whatever level was
        // showing at the last close. Back in that same pass closes the menu at once.
        s.open = -1;
        s.redraw = 2;
        s.level = 0;
        s.list_focus = 0;
        set_focus(0);
        if (s.back) {
            s.close = 1;
        }
    } else if (s.back) {
        if (s.level == 0) {
            s.close = 1;
        } else if (s.list_focus) {
            s.list_focus = 0;
            // Page numbers equal the ids of their buttons, so the focus returns to the page's own
            // button. This has to happen before page is cleared.
            set_focus(s.page);
            s.tab = 0;
            s.page = 0;
        } else {
            // The main button each level was entered from: level 1 returns to SETTINGS, 2 to
            // COMMANDS and 3 to CHEATS.
            const int focus_by_level[4] = {0, 3, 1, 2};
            set_focus(focus_by_level[s.level]);
            s.level = 0;
        }
    }
    if (s.wheel != 0 && s.level > 0 && s.list_focus && s.page != 0) {
        MenuPage* page = host_menu_page(s.page);
        // The highest scroll that still fills nine rows: 14 items give 5, and nine or fewer give
        // 0. The wheel moves one row per pass, whatever its size, and leaves the selection where
        // it is.
        int last = (page->count > 9 ? page->count : 9) - 9;
        if (s.wheel < 0 && s.scroll > 0) {
            --s.scroll;
        } else if (s.wheel > 0 && s.scroll < last) {
            ++s.scroll;
        }
    }
    if (s.pointer_moved || s.any_key_input) {
        // Two draws, because the first one handles the input while drawing and may already have
        // drawn parts from the old state. The second shows the settled result.
        s.redraw = 2;
    }
    if (s.redraw > 0) {
        host_menu_draw_screen();
        --s.redraw;
    }
}

void show_cursor_for_window()
{
    if (menu_context.window == nullptr) {
        return;
    }
    // The mask matches both of SDL's fullscreen modes, the desktop one included.
    bool fullscreen = (SDL_GetWindowFlags(menu_context.window) & 0x1001) != 0;
    SDL_ShowCursor(fullscreen ? SDL_DISABLE : SDL_ENABLE);
}

// Called by host_menu_frame and host_menu_close. It leaves s.result alone, so the frame can still
// return it.
void do_close()
{
    MenuState& s = menu_state;
    // Keys still down are remembered so that host_menu_filter_event can tell their repeats from
    // new presses until each is released.
    std::memcpy(s.held_at_close, s.key_down, sizeof s.held_at_close);
    s.open = 0;
    if (s.changed) {
        std::string why;
        // A failed write is reported only when there is a path to name. The changed flag is
        // cleared either way, so the next close does not try again without a new change.
        if (!host_settings_write_cfg(menu_context.settings, menu_context.cfg_path, &why) &&
            menu_context.cfg_path[0] != '\0') {
            std::fprintf(stderr, "tessarin: cannot write %s: %s: the menu's settings are not saved\n",
                         menu_context.cfg_path, why.c_str());
        }
        s.changed = 0;
    }
    show_cursor_for_window();
}

} // namespace

// The context struct is copied, but what its pointers refer to must outlive the menu. The cheats
// flag and the links come before set_focus, which walks the links and reads the flags. Calling
// this again resets the state but reuses the canvases.
void host_menu_init(const MenuContext* context)
{
    menu_context = *context;
    host_palette_reset();
    if (menu_layer == nullptr) {
        menu_layer = host_canvas_create(WHOLE);
        menu_paused_layer = host_canvas_create(WHOLE);
    }
    host_menu_fill_small_font_offsets();
    host_font_register(MENU_FONT_LARGE, host_menu_large_font());
    host_font_register(MENU_FONT_SMALL, host_menu_small_font());
    menu_current_font = MENU_FONT_LARGE;
    menu_cheats_available = menu_context.cheat_levels != nullptr ? 1 : 0;
    host_menu_build_items();
    link_buttons();
    menu_state = MenuState{};
    menu_state.digit = -1;
    menu_state.dialog_drawn = 0;
    menu_state.choice_drawn = -1;
    set_focus(0);
    menu_initialised = 1;
}

// Until the next init the menu ignores events and cannot be opened, and the context's pointers are
// no longer held.
void host_menu_reset()
{
    menu_state = MenuState{};
    menu_context = MenuContext{};
    menu_initialised = 0;
    menu_cheats_available = 0;
}

// For events while the menu is closed. It returns 1 for one that opens the menu, 2 for F4 events
// that do not and for keys still held since the last close, and 0 for the rest. It does not open
// the menu itself.
int host_menu_filter_event(const SDL_Event* event)
{
    if (!menu_initialised || menu_context.settings == nullptr) {
        return 0;
    }
    MenuState& s = menu_state;
    switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int sc = event->key.keysym.scancode;
        if (sc < 0 || sc >= MENU_SCANCODES) {
            return 0;
        }
        if (event->type == SDL_KEYUP) {
            // Presses and releases are tracked here too, so a key held since before the menu
            // opened is known when it closes.
            s.key_down[sc] = 0;
            s.held_at_close[sc] = 0;
            return sc == SDL_SCANCODE_F4 ? 2 : 0;
        }
        s.key_down[sc] = 1;
        if (sc != SDL_SCANCODE_F4) {
            return s.held_at_close[sc] ? 2 : 0;
        }
        // The mask is SDL's Ctrl and Alt bits, so Alt+F4 does not open the menu.
        return event->key.repeat != 0 || (event->key.keysym.mod & 0x3C0) != 0 ? 2 : 1;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (event->button.button != SDL_BUTTON_LEFT) {
            return 0;
        }
        // Gives the menu's first pass the pointer position of the opening click. No click is
        // queued, so that click presses nothing.
        scale_pointer(event->button.x, event->button.y, &s.pending_x, &s.pending_y);
        return 1;
    case SDL_CONTROLLERBUTTONDOWN:
        return event->cbutton.button == SDL_CONTROLLER_BUTTON_BACK ||
                       event->cbutton.button == SDL_CONTROLLER_BUTTON_START
                   ? 1
                   : 0;
    default:
        return 0;
    }
}

// Prepares both layers but leaves the first drawing to the first pass, which sees open at 1. Does
// nothing before init or when already open.
void host_menu_open()
{
    MenuState& s = menu_state;
    if (!menu_initialised || s.open != 0) {
        return;
    }
    s.open = 1;
    uint8_t transparent = host_palette_find_or_add(0, 0, 0, 0);
    MenuCanvas* saved = menu_target;
    // The paused layer is drawn once here and then only blended, since its strip does not change
    // while the menu is open.
    menu_target = menu_paused_layer;
    host_canvas_fill_rect(transparent, WHOLE);
    host_canvas_fill_rect(MENU_BLACK, PAUSED_STRIP);
    uint16_t font = menu_current_font;
    menu_current_font = MENU_FONT_LARGE;
    host_canvas_draw_text(PAUSED_STRIP, 0, 1, "GAME PAUSED", MENU_WHITE);
    menu_current_font = font;
    menu_target = menu_layer;
    // Removes the last session's screen, so an overlay made before the first pass shows only the
    // paused strip.
    host_canvas_fill_rect(transparent, WHOLE);
    menu_target = saved;
    s.close = 0;
    // Input left from before the opening is dropped.
    s.key_count = 0;
    s.pending_left_click = s.pending_right_click = s.pending_wheel = 0;
    uint32_t buttons = 0;
    int32_t x = 0;
    int32_t y = 0;
    if (menu_context.controller_state != nullptr && menu_context.controller_state(&buttons, &x, &y) != 0) {
        // A button already held, such as the START that opened the menu, stays unarmed until it is
        // released, or it would act in the first pass.
        s.rearm_ab = (buttons & (PAD_A | PAD_B | PAD_Y)) == 0;
        s.rearm_back_start = (buttons & (PAD_BACK | PAD_START)) == 0;
    } else {
        s.rearm_ab = 1;
        s.rearm_back_start = 1;
    }
}

int host_menu_is_open()
{
    // Covers both 1, not yet drawn, and -1, drawn.
    return menu_state.open != 0;
}

// Only collects input; host_menu_frame acts on it later. It returns 1 for the events it uses up
// and 0 for others, controller events among them, because the controller is polled once a frame.
int host_menu_handle_event(const SDL_Event* event)
{
    MenuState& s = menu_state;
    switch (event->type) {
    case SDL_KEYDOWN: {
        int sc = event->key.keysym.scancode;
        if (sc >= 0 && sc < MENU_SCANCODES) {
            s.key_down[sc] = 1;
        }
        // With 32 keys waiting, further ones are dropped but still reported as handled.
        if (s.key_count >= MENU_KEY_QUEUE) {
            return 1;
        }
        uint32_t queued = 0;
        if (!key_without_input(sc, event->key.repeat != 0)) {
            uint16_t mod = event->key.keysym.mod;
            queued = static_cast<uint32_t>(sc) & KEY_SCANCODE;
            queued |= (mod & KMOD_SHIFT) ? KEY_SHIFT : 0;
            queued |= (mod & KMOD_CTRL) ? KEY_CTRL : 0;
            queued |= (mod & KMOD_ALT) ? KEY_ALT : 0;
        }
        // A key without input is queued as 0 and still gets a pass of its own.
        s.key_queue[s.key_count++] = queued;
        return 1;
    }
    case SDL_KEYUP: {
        int sc = event->key.keysym.scancode;
        if (sc >= 0 && sc < MENU_SCANCODES) {
            s.key_down[sc] = 0;
            s.held_at_close[sc] = 0;
        }
        return 1;
    }
    case SDL_MOUSEMOTION:
        // Only the latest position before a frame counts.
        scale_pointer(event->motion.x, event->motion.y, &s.pending_x, &s.pending_y);
        return 1;
    case SDL_MOUSEBUTTONDOWN:
        scale_pointer(event->button.x, event->button.y, &s.pending_x, &s.pending_y);
        if (event->button.button == SDL_BUTTON_LEFT) {
            s.pending_left_click = 1;
        } else if (event->button.button == SDL_BUTTON_RIGHT || event->button.button == SDL_BUTTON_X1) {
            s.pending_right_click = 1;
        }
        return 1;
    case SDL_MOUSEBUTTONUP:
        return 1;
    case SDL_MOUSEWHEEL:
        // SDL counts up as positive. The sign is turned so that a positive wheel moves down the
        // list, as scroll does.
        s.pending_wheel = -event->wheel.y;
        return 1;
    default:
        return 0;
    }
}

// Pointer position and repeat state outlast a pass and are left alone. digit goes to -1 because 0
// is a valid digit.
void host_menu_clear_pass()
{
    MenuState& s = menu_state;
    s.activate = s.back = s.del = 0;
    s.digit = -1;
    s.horizontal = s.vertical = 0;
    s.left_click = s.right_click = s.wheel = 0;
    s.pointer_moved = s.any_key_input = 0;
}

// Turns the controller and one queued key into the pass's inputs. Returns 1 only when the key is
// to be passed on and the menu closed. A controller step or button press returns early, and the
// key of that pass is then not used.
int host_menu_map_input(uint32_t key)
{
    MenuState& s = menu_state;
    s.back = s.right_click;
    // host_menu_frame clears this flag once a frame, so the controller acts in the first pass
    // only, however many keys are queued.
    if (!s.controller_read) {
        s.controller_read = 1;
        uint32_t b = 0;
        int32_t x = 0;
        int32_t y = 0;
        if (menu_context.controller_state != nullptr && menu_context.controller_state(&b, &x, &y) != 0) {
            int h = (b & PAD_LEFT) ? -1 : (b & PAD_RIGHT) ? 1 : 0;
            int v = (b & PAD_UP) ? -1 : (b & PAD_DOWN) ? 1 : 0;
            // The stick's vertical axis is tested first and needs less travel, so a diagonal push
            // moves up or down before it changes a value.
            if (y < -14000) {
                v = -1;
            } else if (y > 14000) {
                v = 1;
            } else if (x < -26000) {
                h = -1;
            } else if (x > 26000) {
                h = 1;
            }
            if (b & (PAD_BACK | PAD_START)) {
                if (s.rearm_back_start) {
                    s.rearm_back_start = 0;
                    // BACK and START act as Backspace, but a key that is already queued for this
                    // pass goes first.
                    if (key == 0) {
                        key = SDL_SCANCODE_BACKSPACE;
                    }
                }
            } else {
                s.rearm_back_start = 1;
            }
            if (h != 0 || v != 0) {
                bool step = false;
                // The first step comes at once, the second 22 frames later, and further ones every
                // 8 frames. A direction held from frame 100 steps at 100, 122, 130 and 138.
                // next_repeat_frame holds the frame of the last step.
                if (s.first_repeat == 0) {
                    step = true;
                    s.first_repeat = 1;
                } else if (s.first_repeat == 1 && s.frame_count > s.next_repeat_frame + 21) {
                    step = true;
                    s.first_repeat = 2;
                } else if (s.first_repeat == 2 && s.frame_count > s.next_repeat_frame + 7) {
                    step = true;
                }
                if (step) {
                    s.next_repeat_frame = s.frame_count;
                    s.horizontal = h;
                    s.vertical = v;
                    return 0;
                }
            } else {
                // Letting go starts the sequence over, so the next push steps at once.
                s.first_repeat = 0;
            }
            if ((b & (PAD_A | PAD_B | PAD_Y)) == 0) {
                // A, B and Y share one flag, so all three must be released before another press
                // counts. Y uses up the press without giving an input.
                s.rearm_ab = 1;
            } else if (s.rearm_ab) {
                s.rearm_ab = 0;
                if (b & PAD_A) {
                    s.activate = 1;
                } else if (b & PAD_B) {
                    s.back = 1;
                }
                return 0;
            }
        }
    }
    if (key == 0) {
        return 0;
    }
    int sc = static_cast<int>(key & KEY_SCANCODE);
    // SDL scancodes run from 1 to 9 on the main row and on the keypad, with 0 after 9. Scancodes
    // 32 and 91 both give digit 3.
    if ((sc >= 30 && sc <= 38) || (sc >= 89 && sc <= 97)) {
        s.digit = (sc >= 89 ? sc - 89 : sc - 30) + 1;
    } else if (sc == 39 || sc == 98) {
        s.digit = 0;
    } else if (sc == 40 || sc == 44 || sc == 88) {
        s.activate = 1;
    } else if (sc == 41 || sc == 42) {
        s.back = 1;
    } else if (sc == 61) {
        s.close = 1;
    } else if (sc == 74) {
        // Home and End use steps larger than a page is expected to be, and the clamping in
        // host_menu_navigate_rows stops at the ends. Page Up and Page Down move by the nine
        // visible rows. Button navigation ignores all four.
        s.vertical = -1000;
    } else if (sc == 75) {
        s.vertical = -9;
    } else if (sc == 76) {
        s.del = 1;
    } else if (sc == 77) {
        s.vertical = 1000;
    } else if (sc == 78) {
        s.vertical = 9;
    } else if (sc == 79) {
        s.horizontal = 1;
    } else if (sc == 80) {
        s.horizontal = -1;
    } else if (sc == 81) {
        s.vertical = 1;
    } else if (sc == 82) {
        s.vertical = -1;
    } else if (key & (KEY_CTRL | KEY_ALT)) {
        s.close = 1;
        s.result = MENU_RESULT_PASS_KEY;
        s.pass_scancode = sc;
        s.pass_modifiers = static_cast<uint16_t>(
            ((key & KEY_CTRL) ? 0x40 : 0) | ((key & KEY_ALT) ? 0x100 : 0) | ((key & KEY_SHIFT) ? 0x1 : 0));
        return 1;
    }
    return 0;
}

// Must follow host_menu_map_input, since any_key_input is worked out from the inputs it sets. A
// click or the wheel counts as movement even if the pointer stayed still.
void host_menu_track_pointer()
{
    MenuState& s = menu_state;
    bool moved = s.pending_x != s.pointer_x || s.pending_y != s.pointer_y;
    s.pointer_x = s.pending_x;
    s.pointer_y = s.pending_y;
    s.pointer_moved = moved || s.left_click || s.right_click || s.wheel != 0;
    s.any_key_input = s.horizontal != 0 || s.vertical != 0 || s.back || s.digit >= 0 || s.activate || s.del;
    if (menu_context.window != nullptr) {
        bool fullscreen = (SDL_GetWindowFlags(menu_context.window) & 0x1001) != 0;
        // In a window the cursor stays visible. In fullscreen it appears when the pointer is used
        // and goes when a key or the controller is used; a pass without input leaves it as it is.
        if (!fullscreen || s.pointer_moved) {
            SDL_ShowCursor(SDL_ENABLE);
        } else if (s.any_key_input) {
            SDL_ShowCursor(SDL_DISABLE);
        }
    }
}

// Called by host_menu_draw_button in the middle of drawing, so it changes the state and leaves the
// new screen to the following draw.
void host_menu_activate(int id)
{
    MenuState& s = menu_state;
    // Read before the pass is cleared at the end.
    bool by_click = s.left_click != 0;
    auto show_page = [&](int page) {
        bool changed = s.page != page;
        s.tab = page;
        s.page = page;
        MenuPage* p = host_menu_page(page);
        // Opening another page selects its first item, while choosing the page already shown keeps
        // the selection.
        if (changed && p->count > 0) {
            s.selected = p->items[0].id;
        }
        s.list_focus = 1;
        // On the commands page the scroll follows the selected id: 40 gives 6, and ids up to 34
        // give 0. Other pages start at the top.
        s.scroll = page == MENU_PAGE_COMMANDS ? (s.selected > 34 ? s.selected : 34) - 34 : 0;
        if (!by_click) {
            // Button 0 is not in a side column, so no button there is drawn focused while the keys
            // move through the rows. After a click the focus stays on the clicked button.
            s.focus = 0;
        }
    };
    switch (id) {
    case 0:
        s.close = 1;
        break;
    case 1:
        s.level = 2;
        show_page(MENU_PAGE_COMMANDS);
        break;
    case 2:
        s.level = 3;
        show_page(MENU_PAGE_CHEATS);
        break;
    case 3:
        s.level = 1;
        // Settings first shows only its buttons, with no page open and the keys on the first of
        // them.
        set_focus(5);
        s.tab = 5;
        s.page = 0;
        s.list_focus = 0;
        break;
    case 4:
        s.dialog = MENU_DIALOG_QUIT;
        std::snprintf(s.dialog_text, sizeof s.dialog_text, "%s", "Quit Tessarin?");
        break;
    case 5:
    case 6:
    case 8:
    case 10:
        show_page(id);
        break;
    case 7:
        s.level = 0;
        s.list_focus = 0;
        set_focus(3);
        break;
    case 9:
    case 11:
        s.level = 0;
        s.list_focus = 0;
        s.tab = 0;
        s.page = 0;
        set_focus(id == 9 ? 1 : 2);
        break;
    default:
        break;
    }
    // Keeps the same click or key from reaching the buttons and rows still to be drawn in this
    // pass.
    host_menu_clear_pass();
}

// Only single steps count. The neighbours were stored when the focus was set, with unavailable
// buttons already skipped.
void host_menu_navigate_buttons()
{
    MenuState& s = menu_state;
    if (s.vertical == 1) {
        set_focus(s.focus_next);
    } else if (s.vertical == -1) {
        set_focus(s.focus_prev);
    }
}

// Moves the selection, then the scroll, so that the selected row stays among the nine shown. A
// selection that is not on the page gives index -1, and without a step the first item is selected.
void host_menu_navigate_rows()
{
    MenuState& s = menu_state;
    MenuPage* page = host_menu_page(s.page);
    if (page == nullptr || page->count == 0) {
        return;
    }
    int i = -1;
    for (int k = 0; k < page->count; ++k) {
        if (page->items[k].id == s.selected) {
            i = k;
        }
    }
    int v = s.vertical;
    int last = (page->count > 9 ? page->count : 9) - 9;
    if (v != 0) {
        // Stops at the first and last item instead of wrapping round.
        i = v > 0 ? (i + v < page->count - 1 ? i + v : page->count - 1) : (i + v > 0 ? i + v : 0);
        if (v != 1 && v != -1) {
            // A jump moves the window along, so the row keeps its place on screen. With 20 items,
            // index 3 and scroll 0, Page Down gives index 12 and scroll 9.
            s.scroll += v;
        }
        // A single step scrolls only at the edge: from index 8 at scroll 0, one step down gives
        // index 9 and scroll 1.
        if (s.scroll < i - 8) {
            s.scroll = i - 8;
        } else if (s.scroll > i) {
            s.scroll = i;
        }
        s.scroll = s.scroll < 0 ? 0 : s.scroll > last ? last : s.scroll;
    }
    s.selected = page->items[i > 0 ? i : 0].id;
}

// Runs one pass for each queued key, or a single pass without a key so that the pointer and
// controller are still read. Afterwards it empties the queue, puts the caller's target back and
// performs any close. The result is set afresh on each call, so the caller must use it right away.
MenuResult host_menu_frame()
{
    MenuState& s = menu_state;
    s.result = MENU_RESULT_NONE;
    if (s.open == 0) {
        return MENU_RESULT_NONE;
    }
    ++s.frame_count;
    s.controller_read = 0;
    MenuCanvas* saved = menu_target;
    menu_target = menu_layer;
    int passes = s.key_count > 0 ? s.key_count : 1;
    for (int p = 0; p < passes; ++p) {
        host_menu_clear_pass();
        uint32_t key = s.key_count > 0 ? s.key_queue[p] : 0;
        // Clicks and the wheel go to the first pass only, or several queued keys would repeat
        // them.
        if (p == 0) {
            s.left_click = s.pending_left_click;
            s.right_click = s.pending_right_click;
            s.wheel = s.pending_wheel;
        }
        if (s.dialog != MENU_DIALOG_NONE) {
            dialog_pass(key);
        } else {
            screen_pass(key);
        }
        // A close waits until no dialog is set. Keys queued behind it are dropped.
        if (s.close && s.dialog == MENU_DIALOG_NONE) {
            break;
        }
    }
    s.key_count = 0;
    s.pending_left_click = s.pending_right_click = s.pending_wheel = 0;
    menu_target = saved;
    if (s.close && s.dialog == MENU_DIALOG_NONE) {
        s.close = 0;
        do_close();
    }
    return s.result;
}

// Meant for use after a frame returned MENU_RESULT_PASS_KEY. Reading does not clear the values.
void host_menu_take_key(SDL_Scancode* scancode, uint16_t* modifiers)
{
    *scancode = static_cast<SDL_Scancode>(menu_state.pass_scancode);
    *modifiers = menu_state.pass_modifiers;
}

// The key word that draw_row stored along with MENU_RESULT_COMMAND; it stays until another command
// is chosen.
uint16_t host_menu_take_command()
{
    return menu_state.command_key;
}

// Closes from outside a frame, without waiting for a dialog, and still saves changed settings.
void host_menu_close()
{
    if (menu_state.open != 0) {
        do_close();
    }
}

// Needed on each frame while open, since the layers keep their last drawing and passes redraw only
// after input. The paused layer goes first so that its strip shows through the clear area of the
// menu layer at level 0.
void host_menu_overlay(uint32_t* frame)
{
    if (menu_state.open == 0 || menu_layer == nullptr) {
        return;
    }
    host_canvas_blend(menu_paused_layer, frame);
    host_canvas_blend(menu_layer, frame);
}
