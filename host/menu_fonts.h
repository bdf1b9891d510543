// The menu's two proportional fonts in their stored form: first and last
// character, ascent, descent, line gap and letter spacing (16-bit words),
// a glyph offset per character, then the glyphs (rows, width, a third word,
// the rows' bits, leftmost pixel in the high bit).
#pragma once

#include <cstdint>

constexpr uint16_t MENU_FONT_LARGE = 0xF5F4; // 32-131, a line every 10 pixels
constexpr uint16_t MENU_FONT_SMALL = 0xF5F5; // 32-126, a line every 8 pixels

// The tables, built the first time they are asked for; the small font's
// offsets stay zero until host_menu_fill_small_font_offsets has run.
const uint8_t* host_menu_large_font();
const uint8_t* host_menu_small_font();
void host_menu_fill_small_font_offsets();
