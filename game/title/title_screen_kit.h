// What the title's set-up screens share: their windows, texts of the data
// segment measured and drawn, the framed page and the shadowed heading.
#pragma once

#include <cstdint>

#include "game/title/title.h"
#include "game/title/title_entry.h"
#include "machine/programs/hand_over.h"

inline uint16_t title_main_window()
{
    return title_ds16(TITLE_MAIN_WINDOW);
}
inline void title_set_main_colour(uint16_t colour)
{
    title_set_window_word(TITLE_MAIN_WINDOW, TITLE_WINDOW_TEXT_COLOUR, colour);
}
inline void title_set_main_font(uint16_t font)
{
    title_set_window_word(TITLE_MAIN_WINDOW, TITLE_WINDOW_FONT, font);
}
inline uint16_t title_width_of(uint16_t window, uint16_t text, uint16_t ret)
{
    title_call(title_text_width, ret, {window, text});
    return cpu.ax;
}
inline bool title_joystick_present()
{
    return title_hand_over16(hand_over::JOYSTICK_PRESENT) == 1;
}

// The page the start menu, the table and the difficulty and bonus menus
// share: cleared, a corner picture in each corner, a double frame.
void title_framed_page(uint16_t corner_picture, uint16_t frame_colour, uint16_t ret);
// Text T centred at row y in font 1: in the shadow colour, then in the face
// colour one pixel right and up. `signed_halving` divides 320 - w by 2
// toward zero instead of shifting it.
void title_shadowed_heading(uint16_t text, uint16_t y, uint16_t shadow, uint16_t face, bool signed_halving,
                            uint16_t ret);
// A menu screen's key word from title_menu (Alt+J): the calibration when a
// joystick is present; the screen is drawn anew after it.
void title_menu_key_word(uint16_t choice, uint16_t ret);
