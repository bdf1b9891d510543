// The menu's canvases, palette, primitives and text. Everything is clipped
// to the target's clip rectangle and to the canvas itself.
#include "host/menu_canvas.h"

#include <algorithm>
#include <cstring>
#include <new>

// Draws the menu as palette indices into a 320x200 canvas, then mixes that canvas over a frame of
// ARGB pixels. The primitives draw into menu_target, draw nothing while it is null, and store
// their pixels through plot, which tests each against the clip. Text goes from
// host_canvas_draw_text, which lends the target a clip, colour and font, through
// host_font_layout_text, which breaks it into lines, to host_font_draw_run. host_palette_reset has
// to run before drawing, because it gives fixed indices such as MENU_WHITE their colours; alpha
// takes effect only in host_canvas_blend.
MenuPalette menu_palette;
MenuCanvas* menu_target = nullptr;
uint16_t menu_current_font = 0;

const uint8_t MENU_ICON_RIGHT[] = {5, 0, 3, 0, 0, 0, 0x80, 0xC0, 0xE0, 0xC0, 0x80};
const uint8_t MENU_ICON_LEFT[] = {5, 0, 3, 0, 0, 0, 0x20, 0x60, 0xE0, 0x60, 0x20};
const uint8_t MENU_ICON_DOWN[] = {4, 0, 7, 0, 0, 0, 0xFE, 0x7C, 0x38, 0x10};
const uint8_t MENU_ICON_UP[] = {4, 0, 7, 0, 0, 0, 0x10, 0x38, 0x7C, 0xFE};

namespace {

// A null font marks a free slot, whatever its id. Only the pointer is kept, so the font table must
// outlive its registration.
struct FontSlot {
    uint16_t id;
    const uint8_t* font;
};
FontSlot font_slots[4];

uint16_t word_at(const uint8_t* bytes, int offset)
{
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Goes by the target's own font id, not menu_current_font. Null means no target or an unregistered
// id, and the text functions then measure and draw nothing.
const uint8_t* current_font()
{
    if (menu_target == nullptr) {
        return nullptr;
    }
    for (const FontSlot& slot : font_slots) {
        if (slot.font != nullptr && slot.id == menu_target->font) {
            return slot.font;
        }
    }
    return nullptr;
}

struct FontMetrics {
    int first, last, ascent, descent, gap, spacing;
};

FontMetrics metrics(const uint8_t* font)
{
    return FontMetrics{font[0],          font[1],          word_at(font, 2),
                       word_at(font, 4), word_at(font, 6), word_at(font, 8)};
}

const uint8_t* glyph(const uint8_t* font, unsigned char c)
{
    // The offset words start at byte 10, one per character from the first, and count from the
    // start of the font. With a first character of 32, 'A' (65) has its word at 10 + 2 * 33 = 76.
    // The character must have passed in_range.
    return font + word_at(font, 10 + 2 * (c - font[0]));
}

bool in_range(const uint8_t* font, unsigned char c)
{
    return c >= font[0] && c <= font[1];
}

// The distance host_font_draw_run moves the cursor for this character, letter spacing included, so
// measured and drawn widths agree; a character outside the font counts 0 in both.
int char_width(const uint8_t* font, unsigned char c)
{
    if (!in_range(font, c)) {
        return 0;
    }
    return word_at(glyph(font, c), 2) + word_at(font, 8);
}

// The clip of the target, narrowed to the canvas.
MenuRect effective_clip()
{
    // plot has no other bounds check, so this narrowing is what keeps its index inside the pixel
    // array. Without an overlap the result is empty and nothing is drawn.
    MenuRect clip = menu_target->clip;
    int top = std::max<int>(clip.top, menu_target->origin_y);
    int left = std::max<int>(clip.left, menu_target->origin_x);
    int bottom = std::min<int>(clip.bottom, menu_target->origin_y + MENU_CANVAS_HEIGHT);
    int right = std::min<int>(clip.right, menu_target->origin_x + MENU_CANVAS_WIDTH);
    return MenuRect{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
                    static_cast<int16_t>(right)};
}

void plot(int x, int y, uint8_t index, const MenuRect& clip)
{
    if (y < clip.top || y >= clip.bottom || x < clip.left || x >= clip.right) {
        return;
    }
    menu_target->pixels[(y - menu_target->origin_y) * MENU_CANVAS_WIDTH + (x - menu_target->origin_x)] =
        index;
}

bool is_blank(char c)
{
    return c == ' ';
}

} // namespace

void host_palette_reset()
{
    // Row order gives the indices, so row 15 must stay white for MENU_WHITE. Times four, the
    // levels 0, 21, 42 and 63 become 0, 84, 168 and 252.
    static const uint8_t levels[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
    };
    std::memset(&menu_palette, 0, sizeof menu_palette);
    for (const auto& level : levels) {
        host_palette_find_or_add(static_cast<uint8_t>(level[0] * 4), static_cast<uint8_t>(level[1] * 4),
                                 static_cast<uint8_t>(level[2] * 4), 255);
    }
}

uint8_t host_palette_find_or_add(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    // An equal colour gets its old index back, so repeated fills with one alpha take a single
    // entry.
    for (int i = 0; i < menu_palette.used; ++i) {
        const MenuPaletteEntry& e = menu_palette.entries[i];
        if (e.red == red && e.green == green && e.blue == blue && e.alpha == alpha) {
            return static_cast<uint8_t>(i);
        }
    }
    // A full palette answers with index 0, which is opaque black after host_palette_reset, even if
    // a translucent colour was asked for.
    if (menu_palette.used >= 256) {
        return 0;
    }
    menu_palette.entries[menu_palette.used] = MenuPaletteEntry{red, green, blue, alpha};
    return static_cast<uint8_t>(menu_palette.used++);
}

MenuCanvas* host_canvas_create(const MenuRect& template_rect)
{
    // The braces zero the pixels, and index 0 is opaque black after host_palette_reset. To let the
    // picture through, a canvas must first be filled with an alpha of 0, as
    // host_canvas_fill_alpha(rect, 0) does.
    MenuCanvas* canvas = new MenuCanvas{};
    canvas->origin_y = template_rect.top;
    canvas->origin_x = template_rect.left;
    canvas->clip = template_rect;
    canvas->colour = MENU_WHITE;
    return canvas;
}

void host_canvas_destroy(MenuCanvas* canvas)
{
    // menu_target is not changed here; if it points to this canvas, it must be set anew before the
    // next drawing call.
    delete canvas;
}

void host_canvas_fill_rect(uint8_t index, MenuRect rect)
{
    if (menu_target == nullptr) {
        return;
    }
    MenuRect clip = effective_clip();
    int top = std::max(rect.top, clip.top);
    int left = std::max(rect.left, clip.left);
    int bottom = std::min(rect.bottom, clip.bottom);
    int right = std::min(rect.right, clip.right);
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            plot(x, y, index, clip);
        }
    }
}

void host_canvas_fill_alpha(MenuRect rect, uint8_t alpha)
{
    // The fill replaces the indices under it rather than darkening them; the mixing with the
    // game's picture comes in host_canvas_blend.
    host_canvas_fill_rect(host_palette_find_or_add(0, 0, 0, alpha), rect);
}

void host_canvas_frame_rect(MenuRect rect)
{
    if (menu_target == nullptr || rect.top >= rect.bottom) {
        return;
    }
    uint8_t c = menu_target->colour;
    int16_t one = 1;
    // A rectangle one row high has the same top and bottom line, which the next call draws. For
    // rows 0 to 9, the sides below cover rows 1 to 8.
    if (rect.bottom - rect.top > 1) {
        host_canvas_fill_rect(
            c, MenuRect{rect.top, rect.left, static_cast<int16_t>(rect.top + one), rect.right});
    }
    host_canvas_fill_rect(
        c, MenuRect{static_cast<int16_t>(rect.bottom - one), rect.left, rect.bottom, rect.right});
    MenuRect middle{static_cast<int16_t>(rect.top + one), rect.left, static_cast<int16_t>(rect.bottom - one),
                    static_cast<int16_t>(rect.left + one)};
    host_canvas_fill_rect(c, middle);
    if (rect.right - rect.left > 1) {
        middle.left = static_cast<int16_t>(rect.right - one);
        middle.right = rect.right;
        host_canvas_fill_rect(c, middle);
    }
}

void host_canvas_draw_icon(const uint8_t* icon, int x, int y)
{
    if (menu_target == nullptr) {
        return;
    }
    int height = word_at(icon, 0);
    int width = word_at(icon, 2);
    int bits = ((word_at(icon, 4) >> 12) & 7) + 1;
    // Rows are padded to whole bytes: 7 pixels of one bit take (7 + 7) / 8 = 1 byte. The loop
    // tests one bit per column, the high bit leftmost.
    int stride = (bits * width + 7) / 8;
    MenuRect clip = effective_clip();
    for (int r = 0; r < height; ++r) {
        const uint8_t* row = icon + 6 + r * stride;
        for (int c = 0; c < width; ++c) {
            if (row[c >> 3] & (0x80 >> (c & 7))) {
                plot(x + c, y + r, MENU_WHITE, clip);
            }
        }
    }
}

void host_canvas_select_font(uint16_t id)
{
    if (menu_target != nullptr) {
        menu_target->font = id;
    }
}

void host_font_register(uint16_t id, const uint8_t* font)
{
    for (FontSlot& slot : font_slots) {
        // Takes the first slot that is free or already has this id, so registering an id again
        // replaces its font. With four other ids registered, the call changes nothing.
        if (slot.font == nullptr || slot.id == id) {
            slot = FontSlot{id, font};
            return;
        }
    }
}

void host_font_registry_reset()
{
    std::memset(font_slots, 0, sizeof font_slots);
}

int host_font_text_width(const char* text, int n)
{
    const uint8_t* font = current_font();
    if (font == nullptr || n <= 0) {
        return 0;
    }
    int width = 0;
    for (int i = 0; i < n; ++i) {
        width += char_width(font, static_cast<unsigned char>(text[i]));
    }
    return width;
}

int host_font_draw_run(const char* text, int n)
{
    const uint8_t* font = current_font();
    if (font == nullptr || n <= 0) {
        return 0;
    }
    FontMetrics m = metrics(font);
    MenuRect clip = effective_clip();
    int start = menu_target->cursor_x;
    for (int i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!in_range(font, c)) {
            // Skipped without moving the cursor. The '\r' that ends a line gets here in a font
            // starting at 32, so it leaves no mark.
            continue;
        }
        const uint8_t* g = glyph(font, c);
        int rows = word_at(g, 0);
        int width = word_at(g, 2);
        int stride = (width + 7) / 8;
        int top = menu_target->cursor_y - m.ascent;
        for (int r = 0; r < rows; ++r) {
            const uint8_t* row = g + 6 + r * stride;
            for (int x = 0; x < width; ++x) {
                if (row[x >> 3] & (0x80 >> (x & 7))) {
                    plot(menu_target->cursor_x + x, top + r, menu_target->colour, clip);
                }
            }
        }
        // The cursor stays behind the run, so a second call continues the line;
        // host_font_layout_text restores it afterwards.
        menu_target->cursor_x = static_cast<int16_t>(menu_target->cursor_x + width + m.spacing);
    }
    return menu_target->cursor_x - start;
}

void host_font_layout_text(const char* text, int n, int vertical, int horizontal, MenuRect rect)
{
    const uint8_t* font = current_font();
    if (font == nullptr || n <= 0) {
        return;
    }
    FontMetrics m = metrics(font);
    const int limit = rect.right - rect.left;
    struct Line {
        int start, end;
    };
    // Text beyond 64 lines is not drawn.
    Line lines[64];
    int count = 0;
    int start = 0;
    while (start < n && count < 64) {
        int sum = 0;
        int brk = -1; // the index a break point lets the next line start at
        int end = n;
        bool stop = false;
        for (int i = start; i < n; ++i) {
            char c = text[i];
            sum += char_width(font, static_cast<unsigned char>(c));
            if (sum > limit) {
                // Break at the last point, else inside the word; if not even one character fits,
                // layout ends. With characters 10 wide and a limit of 40, "abcd efgh" overflows at
                // the blank (50), breaks at index 4, and the second line starts with the blank
                // that is dropped further down.
                if (brk > start) {
                    end = brk;
                } else if (i > start) {
                    end = i;
                } else {
                    stop = true;
                }
                break;
            }
            // The '\r' stays at the end of its line, where the drawing loop looks for it to tell a
            // forced break from a wrapped one.
            if (c == '\r') {
                end = i + 1;
                break;
            }
            bool next_blank = i + 1 < n && is_blank(text[i + 1]);
            bool point = c == '-';
            if (horizontal <= 0) {
                point = point || is_blank(c) || next_blank;
            } else {
                // Right-aligned text breaks before a blank, not after it, since a trailing blank
                // would count in the width and push the words off the right edge.
                point = point || (!is_blank(c) && next_blank);
            }
            if (point) {
                brk = i + 1;
            }
        }
        if (stop) {
            break;
        }
        lines[count++] = Line{start, end};
        start = end;
    }
    if (count == 0) {
        return;
    }
    const int pitch = m.ascent + m.descent + m.gap;
    // The last line has no gap below it: three lines with a pitch of 10 and a gap of 1 take 29
    // rows.
    const int height = count * pitch - m.gap;
    int top;
    if (vertical < 0) {
        top = rect.top;
    } else if (vertical > 0) {
        top = rect.bottom - height;
    } else {
        top = rect.top + (rect.bottom - rect.top + 1) / 2 - (height + 1) / 2;
    }
    int16_t saved_y = menu_target->cursor_y;
    int16_t saved_x = menu_target->cursor_x;
    for (int k = 0; k < count; ++k) {
        int s = lines[k].start;
        int e = lines[k].end;
        // A wrapped left-aligned line drops the blank it broke at, and a second one after a full
        // stop, so that it starts flush. Lines after a '\r' keep their indentation.
        if (horizontal < 0 && k > 0 && text[s - 1] != '\r') {
            int before = s - 1;
            if (s < e && is_blank(text[s])) {
                ++s;
                if (s < e && is_blank(text[s]) && text[before] == '.') {
                    ++s;
                }
            }
        }
        int w = host_font_text_width(text + s, e - s);
        int x;
        if (horizontal == 0) {
            x = rect.left + (limit >> 1) - (w >> 1);
        } else if (horizontal > 0) {
            x = rect.right - w;
        } else {
            x = rect.left;
        }
        menu_target->cursor_x = static_cast<int16_t>(x);
        menu_target->cursor_y = static_cast<int16_t>(top + m.ascent + k * pitch);
        host_font_draw_run(text + s, e - s);
    }
    menu_target->cursor_y = saved_y;
    menu_target->cursor_x = saved_x;
}

void host_canvas_draw_text(MenuRect rect, int horizontal, int vertical, const char* text, uint8_t colour)
{
    if (menu_target == nullptr || text == nullptr) {
        return;
    }
    char copy[512];
    int n = 0;
    for (; text[n] != '\0' && n < 511; ++n) {
        // Layout breaks only at '\r', so newlines are turned into it. Text past 511 characters is
        // cut.
        copy[n] = text[n] == '\n' ? '\r' : text[n];
    }
    copy[n] = '\0';
    MenuRect saved_clip = menu_target->clip;
    uint8_t saved_colour = menu_target->colour;
    uint16_t saved_font = menu_target->font;
    // The intersection keeps text inside both the caller's clip and the rectangle. Clip, colour
    // and font are put back after the layout.
    MenuRect clip = saved_clip;
    clip.top = std::max(clip.top, rect.top);
    clip.left = std::max(clip.left, rect.left);
    clip.bottom = std::min(clip.bottom, rect.bottom);
    clip.right = std::min(clip.right, rect.right);
    menu_target->clip = clip;
    menu_target->colour = colour;
    menu_target->font = menu_current_font;
    host_font_layout_text(copy, n, vertical, horizontal, rect);
    menu_target->clip = saved_clip;
    menu_target->colour = saved_colour;
    menu_target->font = saved_font;
}

void host_canvas_blend(const MenuCanvas* canvas, uint32_t* frame)
{
    // Pixels are matched by position alone, without the canvas origin, so the frame must hold
    // 64000 pixels in rows of 320.
    for (int i = 0; i < MENU_CANVAS_WIDTH * MENU_CANVAS_HEIGHT; ++i) {
        const MenuPaletteEntry& e = menu_palette.entries[canvas->pixels[i]];
        if (e.alpha == 0) {
            continue;
        }
        uint32_t pixel = frame[i];
        if (e.alpha == 255) {
            frame[i] = 0xFF000000u | (uint32_t{e.red} << 16) | (uint32_t{e.green} << 8) | e.blue;
            continue;
        }
        uint32_t a = e.alpha;
        // Adding 127 rounds to the nearest value: 200 under black at alpha 128 gives (200 * 127 +
        // 127) / 255 = 100.
        auto mix = [a](uint32_t under, uint32_t over) { return (under * (255 - a) + over * a + 127) / 255; };
        uint32_t red = mix((pixel >> 16) & 0xFF, e.red);
        uint32_t green = mix((pixel >> 8) & 0xFF, e.green);
        uint32_t blue = mix(pixel & 0xFF, e.blue);
        frame[i] = 0xFF000000u | (red << 16) | (green << 8) | blue;
    }
}
