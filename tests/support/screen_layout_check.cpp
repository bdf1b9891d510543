// The screens' geometry worked out from the layout rules and held against
// a drawn screen.
#include "tests/support/screen_layout_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "machine/pc/memory.h"
#include "tests/support/reference_image.h"

// Turns a drawn page or picture into colour indexes, paints the layout's own picture into an
// ExpectedScreen, and counts the pixels where the two differ. ExpectedScreen's pixels start at -1
// and later painting overwrites earlier, so a test must paint in drawing order; compare_layout
// passes over what is still negative. glyph_advance gives the widths for centring, wrapping and
// pen steps alike. A scroll box takes its height and its painted text from the same wrapped lines,
// which keeps the frame in step with the words.
IndexedScreen indexed_page(uint16_t segment)
{
    IndexedScreen s;
    for (uint32_t i = 0; i < 64000; ++i) {
        s.pixels[i] = pc_read8(segment, static_cast<uint16_t>(i));
    }
    return s;
}

// The pixel data is counted back from the end, so the header may have any length, but the picture
// must hold at least 192000 bytes. A colour missing from the table reads as index 0.
IndexedScreen indexed_from_page_ppm(const std::vector<uint8_t>& ppm)
{
    // page_ppm gives each index its own colour: read them back from a page
    // holding all 256 indexes.
    static const std::map<uint32_t, uint8_t> index_of = [] {
        constexpr uint16_t SCRATCH = 0x9000;
        std::vector<uint8_t> saved(256);
        for (uint16_t i = 0; i < 256; ++i) {
            saved[i] = pc_read8(SCRATCH, i);
            pc_write8(SCRATCH, i, static_cast<uint8_t>(i));
        }
        // The 256 indexes must still be in the scratch page here; the saved bytes go back only
        // once the palette is taken.
        std::vector<uint8_t> palette = page_ppm(SCRATCH);
        for (uint16_t i = 0; i < 256; ++i) {
            pc_write8(SCRATCH, i, saved[i]);
        }
        std::map<uint32_t, uint8_t> m;
        size_t header = palette.size() - 3 * 64000;
        for (uint32_t i = 0; i < 256; ++i) {
            const uint8_t* p = &palette[header + 3 * i];
            m[static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2])] = static_cast<uint8_t>(i);
        }
        return m;
    }();
    IndexedScreen s;
    size_t header = ppm.size() - 3 * 64000;
    for (size_t i = 0; i < 64000; ++i) {
        const uint8_t* p = &ppm[header + 3 * i];
        auto found = index_of.find(static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
        s.pixels[i] = found == index_of.end() ? 0 : found->second;
    }
    return s;
}

int glyph_advance(const GlyphFont& font, uint8_t character)
{
    if (character < font.first || character > font.last) {
        return 0;
    }
    int width = font.fixed_width != 0 ? font.fixed_width : font.widths[character - font.first];
    // The spacing follows the last glyph of a text too: two characters 6 wide with spacing 1 make
    // 14.
    return width + font.spacing;
}

int text_width(const GlyphFont& font, const std::string& text)
{
    int w = 0;
    for (char c : text) {
        w += glyph_advance(font, static_cast<uint8_t>(c));
    }
    return w;
}

int centred_x(const GlyphFont& font, const std::string& text)
{
    // The division drops an odd pixel: a width of 101 gives 109. A width of 330 gives -5, left of
    // the screen.
    return (320 - text_width(font, text)) / 2;
}

std::vector<WrappedLine> wrap_text(const std::string& text, const GlyphFont& font, int line_width, int step)
{
    // A line stays narrower than the width; it breaks after the last space
    // or hyphen that fits (a hyphen stays on it), and at CR or LF.
    std::vector<WrappedLine> lines;
    size_t p = 0;
    // With glyphs advancing 6 and a width of 30, "ab cd ef" reaches 30 at d, goes back to the
    // space and gives "ab"; the next line reaches 30 at f and gives "cd", and "ef" is left for the
    // third.
    while (true) {
        size_t start = p;
        int w = 0;
        while (p < text.size() && text[p] != '\r' && text[p] != '\n' && w < line_width) {
            w += glyph_advance(font, static_cast<uint8_t>(text[p]));
            ++p;
        }
        size_t end = p;
        if (w >= line_width) {
            --p;
            while (p > start && text[p] != ' ' && text[p] != '-') {
                --p;
            }
            end = text[p] == '-' ? p + 1 : p;
        }
        // After a width break p is back on a character of the text, so this holds only when the
        // text ran out; it also keeps text[p] below in range.
        bool last = p >= text.size();
        // A line without characters is not drawn and does not move down.
        if (end > start) {
            lines.push_back({text.substr(start, end - start), !last && text[p] == '\r' ? step + 2 : step});
        }
        if (last) {
            return lines;
        }
        ++p;
    }
}

void ExpectedScreen::set(int x, int y, int colour)
{
    // Clips quietly, so boxes and glyphs may reach over the screen's edges. at() has no such
    // check.
    if (x >= 0 && x < 320 && y >= 0 && y < 200) {
        pixels_[static_cast<size_t>(320 * y + x)] = colour;
    }
}

void ExpectedScreen::fill(const ScreenRect& r, uint8_t colour)
{
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) {
            set(x, y, colour);
        }
    }
}

void ExpectedScreen::outline(const ScreenRect& r, uint8_t colour)
{
    int right = r.x + r.width - 1, bottom = r.y + r.height - 1;
    line(r.x, r.y, right, r.y, colour);
    line(right, r.y, right, bottom, colour);
    line(right, bottom, r.x, bottom, colour);
    line(r.x, bottom, r.x, r.y, colour);
}

// The loops cover the whole rectangle between the two ends, given in either order, so a slanting
// line would come out as a filled block.
void ExpectedScreen::line(int x1, int y1, int x2, int y2, uint8_t colour)
{
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) {
            set(x, y, colour);
        }
    }
}

int ExpectedScreen::text(const GlyphFont& font, int x, int y, const std::string& text, uint8_t colour)
{
    for (char ch : text) {
        auto c = static_cast<uint8_t>(ch);
        // A colour byte draws nothing and leaves the pen where it is: 8Fh switches to colour 15.
        if (c >= 0x80) {
            colour = static_cast<uint8_t>(c - 0x80);
            continue;
        }
        if (c >= font.first && c <= font.last) {
            for (int r = 0; r < font.height; ++r) {
                for (int col = 0; col < 16; ++col) {
                    if (glyphs_ink(font, c, r, col)) {
                        set(x + col, y + r, colour);
                    }
                }
            }
        }
        x += glyph_advance(font, c);
    }
    return x;
}

int ExpectedScreen::wrapped(const GlyphFont& font, int x, int y, int line_width, const std::string& text,
                            uint8_t colour)
{
    for (const WrappedLine& line : wrap_text(text, font, line_width)) {
        this->text(font, x, y, line.text, colour);
        // The colour in force at a line's end goes on into the next.
        for (char c : line.text) {
            // text() changed only its own copy of the colour, so the switches are found again
            // here.
            colour = static_cast<uint8_t>(c) >= 0x80 ? static_cast<uint8_t>(c - 0x80) : colour;
        }
        y += line.advance;
    }
    return y;
}

void ExpectedScreen::recolour(const ScreenRect& r, uint8_t from, uint8_t to)
{
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) {
            // at() needs the range check first. A pixel never painted holds -1, which no `from`
            // can equal, so it stays unchecked.
            if (x >= 0 && x < 320 && y >= 0 && y < 200 && at(x, y) == from) {
                set(x, y, to);
            }
        }
    }
}

void ExpectedScreen::unknown(const ScreenRect& r)
{
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) {
            set(x, y, -1);
        }
    }
}

namespace {

// The checked and the differing pixels, the first few of these named.
int compare_layout(const IndexedScreen& screen, const ExpectedScreen& expected, int* checked,
                   std::ostringstream* first)
{
    int differing = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            int e = expected.at(x, y);
            if (e < 0) {
                continue;
            }
            ++*checked;
            // The count goes up before the limit is tested, so it takes in every differing pixel
            // while at most five are named.
            if (screen.at(x, y) != e && ++differing <= 5 && first != nullptr) {
                *first << " (" << x << "," << y << ") is " << int{screen.at(x, y)} << " not " << e << ";";
            }
        }
    }
    return differing;
}

} // namespace

void expect_screen_layout(const IndexedScreen& screen, const ExpectedScreen& expected,
                          const std::string& what)
{
    int checked = 0;
    std::ostringstream first;
    int differing = compare_layout(screen, expected, &checked, &first);
    // A layout that painted nothing would agree with any screen; this makes it fail.
    EXPECT_GT(checked, 0) << what;
    EXPECT_EQ(differing, 0) << what << ": pixels off the layout:" << first.str();
}

int screen_layout_misses(const IndexedScreen& screen, const ExpectedScreen& expected)
{
    int checked = 0;
    return compare_layout(screen, expected, &checked, nullptr);
}

namespace {

std::string laid_out_text(const ScrollBoxLayout& box)
{
    std::string all = box.text;
    if (!box.options.empty()) {
        all += "\r";
        for (const std::string& o : box.options) {
            all += o + "\r";
        }
    }
    return all;
}

int wrapped_rows(const std::string& text, const GlyphFont& font, int line_width)
{
    int rows = 0;
    for (const WrappedLine& line : wrap_text(text, font, line_width)) {
        rows += line.advance;
    }
    return rows;
}

} // namespace

// wrapped_rows counts the last line's full advance, so a one-line message without options gives 5
// + 10 - 1 + 3 = 17 rows.
int scroll_box_height(const ScrollBoxLayout& box)
{
    // The text's last row less the box's top, plus 3.
    return 5 + wrapped_rows(laid_out_text(box), *box.font, box.width - 10) - 1 + 3;
}

int scroll_option_row(const ScrollBoxLayout& box, int i)
{
    // The first row right under the message and its line break, then one
    // every 10 rows.
    return box.y + 5 + wrapped_rows(box.text + "\r", *box.font, box.width - 10) + 10 * i;
}

// The fill has to come first, as it would cover the text and the frame. The box's font must be
// set.
void paint_scroll_box(ExpectedScreen& screen, const ScrollBoxLayout& box)
{
    const int h = scroll_box_height(box);
    if (box.fill >= 0) {
        screen.fill({box.x, box.y, box.width, h}, static_cast<uint8_t>(box.fill));
    }
    screen.wrapped(*box.font, box.x + 5, box.y + 5, box.width - 10, laid_out_text(box), box.text_colour);
    if (box.frame_colour >= 0) {
        const int x1 = box.x + 1, x3 = box.x + 3, x4 = box.x + box.width - 4, x2 = box.x + box.width - 2;
        const int y1 = box.y + 1, y3 = box.y + 3, y4 = box.y + h - 4, y2 = box.y + h - 2;
        const int corners[13][2] = {{x3, y1}, {x4, y1}, {x4, y3}, {x2, y3}, {x2, y4}, {x4, y4}, {x4, y2},
                                    {x3, y2}, {x3, y4}, {x1, y4}, {x1, y3}, {x3, y3}, {x3, y1}};
        // Thirteen points make twelve edges, the last point repeating the first to close the
        // outline. Neighbouring points share a row or a column, as line() needs. A box at x 10,
        // 100 wide, has its upright edges at 11, 13, 106 and 108.
        for (int i = 0; i < 12; ++i) {
            screen.line(corners[i][0], corners[i][1], corners[i + 1][0], corners[i + 1][1],
                        static_cast<uint8_t>(box.frame_colour));
        }
    }
}

void paint_white_text_box(ExpectedScreen& screen, const GlyphFont& font, const std::string& text, int fill_y,
                          int fill_height, int text_y, int top, int bottom)
{
    int w = text_width(font, text), x = centred_x(font, text);
    screen.fill({x - 5, fill_y, w + 10, fill_height}, 15);
    screen.text(font, x, text_y, text, 0);
    // The frame reaches one column past the fill: a text 40 wide starts at 140, the fill covers
    // 135 to 184 and the frame's right side stands at 185.
    screen.outline({x - 5, top, w + 11, bottom - top + 1}, 0);
}
