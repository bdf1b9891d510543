// Checks of a drawn screen that come from the layout rules, not from the
// code: the test paints what the layout puts where (fills, framed boxes,
// each glyph of a text at its pen position, the message box's stepped
// frame and word-wrapped text) onto an expected screen, and the drawn
// screen must hold those colours there. A reference picture only says that
// nothing changed; these say where things must be.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/glyphs_builder.h"

// A 320 x 200 picture of colour indexes.
struct IndexedScreen {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64000, 0);
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(320 * y + x)]; }
};

// The page at segment:0 as it is now.
IndexedScreen indexed_page(uint16_t segment);
// The colour indexes back from a picture of page_ppm's fixed palette.
IndexedScreen indexed_from_page_ppm(const std::vector<uint8_t>& ppm);

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool holds(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// A character's advance in the font (0 outside its range), and a text's.
int glyph_advance(const GlyphFont& font, uint8_t character);
int text_width(const GlyphFont& font, const std::string& text);
// The x that centres a text on the 320-pixel line.
int centred_x(const GlyphFont& font, const std::string& text);

// The lines the word wrap gives a text for a line width, each with the
// rows it moves down after it (the step, 2 more after a carriage return).
struct WrappedLine {
    std::string text;
    int advance = 10;
};
std::vector<WrappedLine> wrap_text(const std::string& text, const GlyphFont& font, int line_width,
                                   int step = 10);

// What the layout puts on the screen, painted in drawing order; a pixel
// never painted is not checked.
class ExpectedScreen {
  public:
    void fill(const ScreenRect& r, uint8_t colour);
    // A one-pixel outline through the rectangle's edge pixels.
    void outline(const ScreenRect& r, uint8_t colour);
    // A horizontal or vertical line, ends included.
    void line(int x1, int y1, int x2, int y2, uint8_t colour);
    // The glyphs' ink of a text with its pen at (x, y); bytes 80h + c
    // switch the colour. Returns the pen's x after the text.
    int text(const GlyphFont& font, int x, int y, const std::string& text, uint8_t colour);
    // Word-wrapped lines from (x, y); returns the y after the last line.
    int wrapped(const GlyphFont& font, int x, int y, int line_width, const std::string& text, uint8_t colour);
    // Inside the rectangle, expected colour `from` shows as `to`.
    void recolour(const ScreenRect& r, uint8_t from, uint8_t to);
    // Drawn over afterwards (a pointer): not checked.
    void unknown(const ScreenRect& r);
    int at(int x, int y) const { return pixels_[static_cast<size_t>(320 * y + x)]; }

  private:
    void set(int x, int y, int colour);
    std::vector<int> pixels_ = std::vector<int>(64000, -1);
};

// Every painted pixel against the screen; failures name the first ones.
void expect_screen_layout(const IndexedScreen& screen, const ExpectedScreen& expected,
                          const std::string& what);
// The painted pixels the screen does not hold as painted.
int screen_layout_misses(const IndexedScreen& screen, const ExpectedScreen& expected);

// The message box of a scroll style: at (x, y), `width` wide, as high as
// its text (5 pixels inside the box, a line every 10 rows) plus 3, filled,
// its frame a closed outline with its corners stepped 2 pixels inwards.
struct ScrollBoxLayout {
    int x = 0, y = 0, width = 0;
    // The message as the player reads it (fields filled in). Each option
    // shown follows on its own line.
    std::string text;
    std::vector<std::string> options;
    const GlyphFont* font = nullptr;
    uint8_t text_colour = 15;
    int fill = -1;         // -1: no fill
    int frame_colour = -1; // -1: no frame
};
int scroll_box_height(const ScrollBoxLayout& box);
void paint_scroll_box(ExpectedScreen& screen, const ScrollBoxLayout& box);
// The row of option i (0 the first shown) of a menu box: its pointer's and
// highlight band's top.
int scroll_option_row(const ScrollBoxLayout& box, int i);

// The small white box with a black frame around a centred text: filled
// from x - 5 for the text's width + 10, `fill_height` rows from fill_y, the
// text at text_y, the frame from row `top` to row `bottom`.
void paint_white_text_box(ExpectedScreen& screen, const GlyphFont& font, const std::string& text, int fill_y,
                          int fill_height, int text_y, int top, int bottom);
