// Builds the resident graphics driver's files for the tests: GLYPHS.MRV
// font sets and a synthetic PIXELDRV.EXE whose load image holds the
// driver's header, tables and variables where the driver keeps them. The
// image is 11Bh paragraphs, so the machine puts the fonts at DS:0460h.
#pragma once

#include <cstdint>
#include <vector>

struct GlyphFont {
    uint8_t first = 0x20, last = 0x5A;
    uint8_t row_bytes = 1;
    uint8_t fixed_width = 6; // 0: proportional, widths below
    uint8_t height = 7;
    uint8_t spacing = 2;
    uint8_t gap = 1;
    std::vector<uint8_t> widths; // last - first + 1 entries (proportional fonts)
    // rows[i] holds (height + gap) rows of character first + i, each the
    // glyph's 16 leftmost bits (most significant leftmost).
    std::vector<std::vector<uint16_t>> rows;
};

// A font whose glyph bits follow a pattern of the character and row.
GlyphFont glyphs_pattern_font(uint8_t first, uint8_t last, uint8_t row_bytes, uint8_t fixed_width,
                              uint8_t height, uint8_t spacing, uint8_t gap);
// Whether pixel column x of row r of the character is ink.
bool glyphs_ink(const GlyphFont& font, uint8_t character, int row, int column);

// One font laid out around its anchor: width table, eight header bytes,
// glyph strip. anchor is set to the anchor's index in the block.
std::vector<uint8_t> glyphs_font_block(const GlyphFont& font, uint16_t* anchor);
// The font-set file: count, the anchors' offsets, the fonts.
std::vector<uint8_t> glyphs_font_set(const std::vector<GlyphFont>& fonts);

constexpr uint16_t PIXELDRV_IMAGE_PARAGRAPHS = 0x11B;

struct PixelDriverTables {
    uint16_t driver_info[5] = {0, 0, 0, 0, 0};
    uint8_t flicker_pick[4] = {4, 5, 6, 7};
};

// The colours written into the synthetic rgb_table; from colour 128 on the
// table shares its bytes with the driver's later tables, so tests read the
// table back from the driver's memory.
void pixeldrv_rgb(int colour, uint8_t rgb[3]);
// The DS offset of page p's GfxPagePalette in the synthetic image.
uint16_t pixeldrv_page_palette_offset(int page);
// The load image and the whole EXE.
std::vector<uint8_t> pixeldrv_image(const PixelDriverTables& tables = {});
std::vector<uint8_t> pixeldrv_exe(const PixelDriverTables& tables = {});
// Puts the image at 19BDh and the font set behind it, as the machine's
// loader does.
void pixeldrv_install(const std::vector<uint8_t>& font_set, const PixelDriverTables& tables = {});
