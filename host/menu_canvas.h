// The in-game menu's drawing: two 320x200 canvases of palette indices whose
// palette carries an alpha per colour, blended over the game's picture; the
// primitives (rectangles, outlines, one-bit icons), the proportional fonts
// and the text layout in a rectangle.
#pragma once

#include <cstdint>

constexpr int MENU_CANVAS_WIDTH = 320;
constexpr int MENU_CANVAS_HEIGHT = 200;

// Bottom and right are exclusive; drawing clips whatever lies outside.
struct MenuRect {
    int16_t top, left, bottom, right;
};

struct MenuCanvas {
    uint8_t pixels[MENU_CANVAS_WIDTH * MENU_CANVAS_HEIGHT];
    int16_t origin_y, origin_x;
    MenuRect clip;
    int16_t cursor_y, cursor_x; // the baseline and left edge of the next text
    uint8_t colour;
    uint16_t font;
};

struct MenuPaletteEntry {
    uint8_t red, green, blue, alpha;
};

struct MenuPalette {
    MenuPaletteEntry entries[256];
    int used;
};

constexpr uint8_t MENU_BLACK = 0;
constexpr uint8_t MENU_GREY = 7;
constexpr uint8_t MENU_DARK_GREY = 8;
constexpr uint8_t MENU_WHITE = 15;

extern MenuPalette menu_palette;
// Every primitive draws into this canvas.
extern MenuCanvas* menu_target;
// The font id the menu's text calls use.
extern uint16_t menu_current_font;

// The sixteen text-mode colours at full alpha; nothing else.
void host_palette_reset();
uint8_t host_palette_find_or_add(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);

// The origin from the template's top and left, its clip the template.
MenuCanvas* host_canvas_create(const MenuRect& template_rect);
void host_canvas_destroy(MenuCanvas* canvas);

void host_canvas_fill_rect(uint8_t index, MenuRect rect);
void host_canvas_fill_alpha(MenuRect rect, uint8_t alpha);
void host_canvas_frame_rect(MenuRect rect);
// An icon: height, width, flags (bits 12-14: bits per pixel - 1) as
// little-endian words, then its rows; set bits in colour 15.
void host_canvas_draw_icon(const uint8_t* icon, int x, int y);
void host_canvas_select_font(uint16_t id);

// A font in its stored form (see menu_fonts.h), registered by id in one of
// four slots.
void host_font_register(uint16_t id, const uint8_t* font);
void host_font_registry_reset();
int host_font_text_width(const char* text, int n);
int host_font_draw_run(const char* text, int n);
// vertical: 0 centred, > 0 bottom, < 0 top; horizontal: 0 centred, > 0
// right, < 0 left. The target's cursor is kept.
void host_font_layout_text(const char* text, int n, int vertical, int horizontal, MenuRect rect);
void host_canvas_draw_text(MenuRect rect, int horizontal, int vertical, const char* text, uint8_t colour);

// Blends the canvas over a 320x200 frame of ARGB pixels; the result is opaque.
void host_canvas_blend(const MenuCanvas* canvas, uint32_t* frame);

// The menu's four icons.
extern const uint8_t MENU_ICON_RIGHT[];
extern const uint8_t MENU_ICON_LEFT[];
extern const uint8_t MENU_ICON_DOWN[];
extern const uint8_t MENU_ICON_UP[];
