// A synthetic EPLATES.BRL image: the driver header with the entry table the
// melee's driver-table set-up reads, and the tables the planar driver takes
// from its file (plane and pixel bits, span word masks, dither pairs,
// flicker colours, palette blocks, the mode message and the fonts), at the
// offsets the native driver reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct EplatesFont {
    uint8_t first = 0x20;
    uint8_t last = 0x5F;
    uint8_t bytes_per_row = 1;
    uint8_t fixed_width = 8; // 0: proportional
    uint8_t height = 8;
    uint8_t spacing = 0;
    uint8_t extra_rows = 2;
    std::vector<uint8_t> widths; // one per character (proportional fonts)
    // (height + extra_rows) rows of (last - first + 1) * bytes_per_row bytes.
    std::vector<uint8_t> glyphs;
};

struct EplatesOptions {
    std::vector<EplatesFont> fonts;
    uint8_t flicker_colours[16];
    uint8_t dither[32];
    // The palette block of every page (16 registers and the border).
    uint8_t palette_block[17];
    uint16_t lookup_words[3];
    std::string mode_error_text = "The display mode cannot be set.\r\n$";
};

// Offsets (in the driver's data segment) where the builder puts what the
// file holds beyond the fixed tables.
constexpr uint16_t EPLATES_PALETTE_BLOCKS_DS = 0x0700;
constexpr uint16_t EPLATES_FONT_AREA_DS = 0x0900;
// Header fields as the melee reads them.
constexpr uint16_t EPLATES_HEADER_SEGMENT = 40;
constexpr uint16_t EPLATES_HEADER_FIRST = 46;
constexpr uint16_t EPLATES_HEADER_COUNT = 48;
constexpr uint16_t EPLATES_HEADER_OFFSETS = 50;

// A fixed 8-pixel font (space to '_') whose glyph rows all have their
// leftmost and rightmost column set, so cuts show at both edges.
EplatesFont eplates_fixed_font();
// A proportional font with two-byte rows: 'A' to 'D', widths 3, 10, 12, 16.
EplatesFont eplates_proportional_font();
// The test defaults: both fonts, flicker colours 0-15 reversed, a dither
// pair (c, 15 - c) per colour, the identity palette block, lookup words
// 1111h, 2222h, 3333h.
EplatesOptions eplates_default_options();

// The file image (its offset 0 goes to segment 4887h).
std::vector<uint8_t> eplates_build(const EplatesOptions& options);
// Builds and copies the image to 4887h:0000h of the emulated memory.
void eplates_install(const EplatesOptions& options);
// Glyph-data offset (driver data segment) of font n (1-based) in an image.
uint16_t eplates_font_data(const EplatesOptions& options, int font);
