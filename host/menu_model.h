// The in-game menu's insides: its items and pages, its buttons and its
// state, shared by the model, the states and the screens.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "host/menu.h"
#include "host/menu_canvas.h"

enum MenuItemKind : uint8_t {
    MENU_ITEM_SWITCH = 0,
    MENU_ITEM_NUMBER = 1,
    MENU_ITEM_ACTION = 2,
    MENU_ITEM_COMMAND = 3,
};

enum MenuLabelsKind : int {
    MENU_LABELS_BY_INDEX = 0,
    MENU_LABELS_BY_VALUE = 1,
};

struct MenuLabelEntry {
    char text[20];
    int32_t value;
};

struct MenuLabels {
    MenuLabelsKind kind;
    uint16_t count;
    const MenuLabelEntry* entries;
};

struct MenuItem {
    int32_t id;
    uint8_t kind;
    uint8_t width; // 1 s8, 2 u16, 3 s16, 5 s32, else u8
    void* value;
    const int32_t* available; // null: always available
    int32_t min, max;
    char title[64];
    char text[400];
    const MenuLabels* labels;
    uint32_t settings_offset; // byte offset + 1, 0 none
    const char* key;          // "Section/key", null when not saved
    const char* const* cfg_names;
    uint32_t cheat_offset; // byte offset + 1, 0 none
};

struct MenuPage {
    MenuItem* items;
    int count;
};

constexpr int MENU_PAGE_GENERAL = 5;
constexpr int MENU_PAGE_VISUALS = 6;
constexpr int MENU_PAGE_COMMANDS = 8;
constexpr int MENU_PAGE_CHEATS = 10;

constexpr int MENU_DIALOG_NONE = 0;
constexpr int MENU_DIALOG_RESTORE = 1;
constexpr int MENU_DIALOG_QUIT = 2;

constexpr int MENU_ITEM_RANDOM_SEED = 5;

struct MenuButton {
    int32_t id;
    MenuButton* prev;
    MenuButton* next;
    const int32_t* available;
    char label[32];
};

constexpr int MENU_BUTTON_COUNT = 12;
constexpr int MENU_KEY_QUEUE = 32;
constexpr int MENU_SCANCODES = 512;

struct MenuState {
    int open; // 0 closed, 1 opened and not yet drawn, -1 open
    int level;
    int page;
    int tab;
    int focus, focus_prev, focus_next;
    int list_focus;
    int32_t selected;
    int scroll;
    int dialog;
    char dialog_text[128];
    int dialog_choice; // 1 OK, 0 Cancel
    int dialog_drawn, choice_drawn;
    int redraw;
    int close;
    MenuResult result;
    int pass_scancode;
    uint16_t pass_modifiers;
    uint16_t command_key;
    int changed;
    uint32_t frame_count;

    uint32_t key_queue[MENU_KEY_QUEUE];
    int key_count;
    int pending_left_click, pending_right_click, pending_wheel;
    int pending_x, pending_y;
    uint8_t key_down[MENU_SCANCODES];
    uint8_t held_at_close[MENU_SCANCODES];

    // The pass's inputs.
    int activate, back, del, digit, horizontal, vertical;
    int left_click, right_click, wheel, pointer_moved, any_key_input;
    int pointer_x, pointer_y;

    int rearm_ab, rearm_back_start;
    int first_repeat; // a direction is held and its first step was taken
    uint32_t next_repeat_frame;
    int controller_read;
};

extern MenuState menu_state;
extern MenuContext menu_context;
extern int menu_initialised;
extern MenuButton menu_buttons[MENU_BUTTON_COUNT];
extern int32_t menu_cheats_available;
extern MenuCanvas* menu_layer;
extern MenuCanvas* menu_paused_layer;

// The model (menu_model.cpp).
void host_menu_build_items();
MenuPage* host_menu_page(int id);
MenuItem* host_menu_find_item(int32_t id);
int host_menu_item_available(const MenuItem* item);
int32_t host_menu_get_value(const MenuItem* item);
void host_menu_set_value(MenuItem* item, int32_t v);
void host_menu_value_label(const MenuItem* item, int32_t v, char* text);
void host_menu_key_name(uint16_t key_word, char* text, int size);
void host_menu_restore_defaults();
// A change made in the menu: the value, apply, and the changed flag for a
// settings item.
void host_menu_change_value(MenuItem* item, int32_t v);

// The states (menu_states.cpp).
int host_menu_map_input(uint32_t key);
void host_menu_track_pointer();
void host_menu_activate(int id);
void host_menu_clear_pass();
void host_menu_navigate_buttons();
void host_menu_navigate_rows();

// The screens (menu_screens.cpp).
void host_menu_draw_screen();
void host_menu_draw_button(MenuButton* button, int left, int right, int* y, uint8_t colour);
void host_menu_draw_dialog();
