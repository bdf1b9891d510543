// The strategic program's screens, part 2: the keyboard reader with its
// global hot keys, the message boxes and menus, the fight-result report,
// the hot-key handlers with their option box, the choice list with its
// sliding pointer and the text entry field. Far routines take their words
// on the emulated stack (the first at [BP + 6]).
#pragma once

#include <cstdint>

// The key words of the strategic game (BIOS scan code x 256 + character).
namespace realm_key {
constexpr uint16_t ENTER = 0x1C0D, SPACE = 0x3920, ESC = 0x011B, F1 = 0x3B00, F2 = 0x3C00, F3 = 0x3D00,
                   ALT_S = 0x1F00, ALT_R = 0x1300, ALT_N = 0x3100, ALT_V = 0x2F00, ALT_Z = 0x2C00,
                   ALT_J = 0x2400, ALT_Q = 0x1000, ALT_F5 = 0x6C00;
constexpr uint16_t UP = 0x4800, DOWN = 0x5000, LEFT = 0x4B00, RIGHT = 0x4D00, DELETE = 0x5300,
                   BACKSPACE = 0x0E08, CTRL_X = 0x2D18;
} // namespace realm_key

// The keyboard reader (hot_keys, no_wait, escape_returns) -> AX key word.
void realm_read_key();

// The waiting boxes: (style, p, b, c) -> AX 1C0Dh; the options box also
// takes nine option words after c. The number box shows p as a number.
void realm_message_wait();
void realm_message_wait_no_hotkeys();
void realm_message_box_number();
void realm_message_wait_options();
// (style, p, c, nine option words) -> AX the chosen option, 0 to 8.
void realm_menu_choice();
// (kind: 0 duel, 1 melee, 2 field battle).
void realm_report_fight_result();

// The hot-key handlers and the box that shows `work_text`.
void realm_option_box();
void toggle_full_graphics();
void toggle_music_effects();
void calibrate_joystick();
void realm_confirm_new_game();

// The choice list (count, x, width, hot_keys, colour_off, colour_on, first,
// persons, edit, dialog, sideways, escape) -> AX the row's value or a key.
void realm_choice_list();
void realm_move_pointer();
void realm_show_pointed_person(); // (row, hot_keys, persons, edit, dialog)

// The text entry field (screen, measure_screen, initial, x, y, max_chars,
// max_width, line_height); the text is left in `name_text`.
void realm_edit_text();
void realm_insert_char(); // (text, position, character)
void realm_delete_char(); // (text, position)

// The overview scrolls and the Strategic Map.
void status_scroll();       // (kind: 50 Status Scroll, 52 Summary Scroll)
void realm_strategic_map(); // (mode: 50 look, 23 a province in reach, 51 a person's) -> AX
