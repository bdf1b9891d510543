// The synthetic planar driver file for the tests.
#include "tests/support/eplates_builder.h"

#include <cstring>

#include "machine/pc/memory.h"

namespace {

// Builds the image of a planar driver file from an EplatesOptions: header, fixed tables and fonts,
// each put at a set offset in a zeroed byte vector. The two font functions feed the default
// options, eplates_build lays the options out, and eplates_install copies the result into emulated
// memory. Offsets are of two kinds, counted from the start of the file or from the data segment,
// which begins at DS_BASE. eplates_font_data repeats the walk over the fonts that eplates_build
// makes, so a change to the font layout must reach both.
constexpr uint16_t CS_SEGMENT = 0x4887;
constexpr uint32_t DS_BASE = 0x1650; // the data segment's offset 0 in the file

const uint16_t ENTRY_OFFSETS[48] = {
    0x047C, 0x0462, 0x0C27, 0x0092, 0x01B2, 0x1423, 0x06A6, 0x0DAA, 0x0A97, 0x0000, 0x06D8, 0x1470,
    0x164A, 0x13D4, 0x0432, 0x0188, 0x0A6B, 0x0230, 0x0743, 0x1495, 0x0D9B, 0x0516, 0x0539, 0x046C,
    0x0166, 0x01EA, 0x11E1, 0x068C, 0x0E7F, 0x0B52, 0x0B6F, 0x0AB8, 0x06A5, 0x0489, 0x055E, 0x036F,
    0x01EB, 0x01D5, 0x05B6, 0x14AF, 0x14BE, 0x1597, 0x1500, 0x1551, 0x0454, 0x043D, 0x116C, 0x11EB,
};

// Stores the low byte first; both bytes must already lie inside the image, which is not grown
// here.
void put16(std::vector<uint8_t>& image, uint32_t at, uint16_t value)
{
    image[at] = static_cast<uint8_t>(value);
    image[at + 1] = static_cast<uint8_t>(value >> 8);
}

// One width byte per character, the 8-byte header, then the glyph rows: 64 + 8 + 10 * 64 = 712
// bytes for the default fixed font.
uint32_t font_size(const EplatesFont& f)
{
    uint32_t characters = static_cast<uint32_t>(f.last - f.first) + 1;
    return characters + 8 + (f.height + f.extra_rows) * characters * f.bytes_per_row;
}

} // namespace

EplatesFont eplates_fixed_font()
{
    EplatesFont f;
    uint32_t characters = static_cast<uint32_t>(f.last - f.first) + 1;
    int rows = f.height + f.extra_rows;
    f.glyphs.assign(rows * characters, 0);
    for (uint32_t c = 0; c < characters; ++c) {
        for (int r = 0; r < rows; ++r) {
            // The mask keeps bits 0 and 7 out of the pattern, as 0x81 sets them below: '!' in row
            // 0 gives 1221 & 0x7E = 0x44, stored as 0xC5.
            uint8_t middle = static_cast<uint8_t>(((c + f.first) * 37u + r * 11u) & 0x7Eu);
            f.glyphs[r * characters + c] = c == 0 ? 0 : static_cast<uint8_t>(0x81 | middle);
        }
    }
    return f;
}

EplatesFont eplates_proportional_font()
{
    EplatesFont f;
    f.first = 'A';
    f.last = 'D';
    f.bytes_per_row = 2;
    f.fixed_width = 0;
    f.height = 6;
    f.spacing = 1;
    f.extra_rows = 1;
    f.widths = {3, 10, 12, 16};
    int rows = f.height + f.extra_rows;
    f.glyphs.assign(rows * 4 * 2, 0);
    for (int c = 0; c < 4; ++c) {
        // The shift brings one set bit per column down from the high half: width 3 leaves 0xE000,
        // width 16 leaves 0xFFFF.
        uint16_t cell = static_cast<uint16_t>(0xFFFF0000u >> f.widths[c]);
        // Stopping at height leaves the extra row blank.
        for (int r = 0; r < f.height; ++r) {
            // A full cell: every column of the character's width.
            f.glyphs[r * 8 + 2 * c] = static_cast<uint8_t>(cell >> 8);
            f.glyphs[r * 8 + 2 * c + 1] = static_cast<uint8_t>(cell);
        }
    }
    return f;
}

EplatesOptions eplates_default_options()
{
    EplatesOptions o;
    o.fonts = {eplates_fixed_font(), eplates_proportional_font()};
    for (int i = 0; i < 16; ++i) {
        o.flicker_colours[i] = static_cast<uint8_t>(15 - i);
        // Colour 3 gives 0xC3 and then 0x3C, the same two colours with the nibbles exchanged.
        o.dither[2 * i] = static_cast<uint8_t>(i | ((15 - i) << 4));
        o.dither[2 * i + 1] = static_cast<uint8_t>((15 - i) | (i << 4));
        o.palette_block[i] = static_cast<uint8_t>(i < 8 ? i : (i & 7) | 0x10);
    }
    o.palette_block[16] = 0;
    o.lookup_words[0] = 0x1111;
    o.lookup_words[1] = 0x2222;
    o.lookup_words[2] = 0x3333;
    return o;
}

// With the default options font 1 is at 0x0900 + 64 + 8 = 0x0948 and font 2 at 0x0BC8 + 4 + 8 =
// 0x0BD4. Font 0 gives 0; a number above the count of fonts must not be passed, as the vector is
// indexed unchecked.
uint16_t eplates_font_data(const EplatesOptions& options, int font)
{
    uint32_t at = EPLATES_FONT_AREA_DS;
    for (int i = 0; i < font; ++i) {
        const EplatesFont& f = options.fonts[i];
        uint32_t characters = static_cast<uint32_t>(f.last - f.first) + 1;
        if (i == font - 1) {
            return static_cast<uint16_t>(at + characters + 8);
        }
        at += font_size(f);
    }
    return 0;
}

std::vector<uint8_t> eplates_build(const EplatesOptions& options)
{
    uint32_t size = DS_BASE + EPLATES_FONT_AREA_DS;
    for (const EplatesFont& f : options.fonts) {
        size += font_size(f);
    }
    std::vector<uint8_t> image(size + 16, 0);

    put16(image, EPLATES_HEADER_SEGMENT, CS_SEGMENT);
    image[EPLATES_HEADER_FIRST] = 0;
    put16(image, EPLATES_HEADER_COUNT, 48);
    for (int i = 0; i < 48; ++i) {
        put16(image, EPLATES_HEADER_OFFSETS + 2 * i, ENTRY_OFFSETS[i]);
    }

    for (int p = 0; p < 4; ++p) {
        image[0x0738 + p] = static_cast<uint8_t>(1u << p);
    }
    std::memcpy(&image[0x11CE], options.flicker_colours, 16);
    // This offset counts from the start of the file, though it falls in the data segment, at
    // 0x05FE.
    for (int i = 0; i < 3; ++i) {
        put16(image, 0x1C4E + 2 * i, options.lookup_words[i]);
    }

    auto ds = [](uint32_t offset) { return DS_BASE + offset; };
    for (int p = 0; p < 8; ++p) {
        uint16_t block = static_cast<uint16_t>(EPLATES_PALETTE_BLOCKS_DS + 17 * p);
        put16(image, ds(0x0050 + 2 * p), block);
        std::memcpy(&image[ds(block)], options.palette_block, 17);
    }
    std::memcpy(&image[ds(0x01DD)], options.dither, 32);
    // Left masks cover pixels k to 15 and right masks pixels 0 to k: k = 3 gives 0xFF1F and
    // 0x00F0, k = 11 gives 0x1F00 and 0xF0FF.
    for (int k = 0; k < 16; ++k) {
        // Word masks: the low byte is the word's first (left) byte.
        uint16_t left = k < 8 ? static_cast<uint16_t>((0xFFu >> k) | 0xFF00u)
                              : static_cast<uint16_t>((0xFFu >> (k - 8)) << 8);
        uint16_t right = k < 8 ? static_cast<uint16_t>((0xFFu << (7 - k)) & 0xFFu)
                               : static_cast<uint16_t>(0x00FFu | (((0xFFu << (15 - k)) & 0xFFu) << 8));
        put16(image, ds(0x062C + 2 * k), left);
        put16(image, ds(0x064C + 2 * k), right);
    }
    // The text has 38 bytes, up to the pixel bits at 0x06A4; a longer one is cut and loses its
    // closing '$'.
    std::memcpy(&image[ds(0x067E)], options.mode_error_text.data(),
                options.mode_error_text.size() < 38 ? options.mode_error_text.size() : 38);
    for (int n = 0; n < 8; ++n) {
        image[ds(0x06A4 + n)] = static_cast<uint8_t>(0x80u >> n);
    }

    put16(image, ds(0x06E8), static_cast<uint16_t>(options.fonts.size()));
    uint32_t at = EPLATES_FONT_AREA_DS;
    for (size_t i = 0; i < options.fonts.size(); ++i) {
        const EplatesFont& f = options.fonts[i];
        uint32_t characters = static_cast<uint32_t>(f.last - f.first) + 1;
        uint32_t data = at + characters + 8;
        // The pointer skips the widths and header. There is room for 11 pointers: a twelfth would
        // land on the first palette block at 0x0700.
        put16(image, ds(0x06E8 + 2 * (i + 1)), static_cast<uint16_t>(data));
        for (uint32_t c = 0; c < characters; ++c) {
            image[ds(at + c)] = c < f.widths.size() ? f.widths[c] : f.fixed_width;
        }
        uint8_t* header = &image[ds(data - 8)];
        header[0] = f.first;
        header[1] = f.last;
        header[2] = f.bytes_per_row;
        header[3] = f.fixed_width;
        header[4] = f.height;
        header[5] = f.spacing;
        header[6] = f.extra_rows;
        header[7] = 0;
        // The glyph vector must have exactly the size font_size counts, or it runs into the next
        // font's place.
        std::memcpy(&image[ds(data)], f.glyphs.data(), f.glyphs.size());
        at += font_size(f);
    }
    return image;
}

void eplates_install(const EplatesOptions& options)
{
    std::vector<uint8_t> image = eplates_build(options);
    for (size_t i = 0; i < image.size(); ++i) {
        *pc_linear(CS_SEGMENT * 16u + static_cast<uint32_t>(i)) = image[i];
    }
}
