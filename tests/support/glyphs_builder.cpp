// The test kit's driver files. Tables whose contents are the driver file's
// data get simple synthetic values: colour i is (i, 3i, 7i) modulo 64.
#include "tests/support/glyphs_builder.h"

#include <cstddef>

#include "machine/pc/memory.h"
#include "machine/pc/pc_facts.h"
#include "tests/support/mz_builder.h"

// Makes fonts from arithmetic instead of artwork and lays them out, beside a driver image, as
// bytes. A GlyphFont is the model that glyphs_pattern_font fills, glyphs_ink reads pixel by pixel
// and glyphs_font_block turns into bytes; glyphs_font_set joins such blocks behind an offset
// table. pixeldrv_image composes the driver from the tables it is given, and both pixeldrv_exe and
// pixeldrv_install start from it, so the file and the copy in memory agree.
GlyphFont glyphs_pattern_font(uint8_t first, uint8_t last, uint8_t row_bytes, uint8_t fixed_width,
                              uint8_t height, uint8_t spacing, uint8_t gap)
{
    GlyphFont font;
    font.first = first;
    font.last = last;
    font.row_bytes = row_bytes;
    font.fixed_width = fixed_width;
    font.height = height;
    font.spacing = spacing;
    font.gap = gap;
    int count = last - first + 1;
    for (int i = 0; i < count; ++i) {
        // Proportional widths run from 3 to 8 columns with one byte a row and from 3 to 15 with
        // two, so a glyph fits its row. In a one-byte font glyphs 0, 1 and 2 are 3, 8 and 7 wide.
        int width = fixed_width != 0 ? fixed_width : 3 + (i * 5) % (row_bytes == 2 ? 13 : 6);
        if (fixed_width == 0) {
            font.widths.push_back(static_cast<uint8_t>(width));
        }
        // Ones in the leftmost width bits: a width of 6 gives 0xFC00. The shift count has to stay
        // from 0 to 16, so fixed_width may not exceed 16.
        uint16_t keep = static_cast<uint16_t>(0xFFFF << (16 - width));
        if (row_bytes == 1) {
            keep &= 0xFF00;
        }
        std::vector<uint16_t> rows;
        for (int r = 0; r < height + gap; ++r) {
            // The seed comes from the character code and the row, not from the glyph's index, so
            // the bits before masking do not depend on where the font starts.
            uint32_t seed =
                static_cast<uint32_t>((first + i) * 2654435761u) ^ static_cast<uint32_t>(r * 40503u);
            seed ^= seed >> 13;
            uint16_t bits = static_cast<uint16_t>(seed * 2246822519u >> 12);
            if (r == 0) {
                bits |= 0x8000; // every glyph has ink in its first column
            }
            rows.push_back(r < height ? static_cast<uint16_t>(bits & keep) : 0);
        }
        font.rows.push_back(rows);
    }
    return font;
}

bool glyphs_ink(const GlyphFont& font, uint8_t character, int row, int column)
{
    // Columns outside the 16 stored bits are blank, which lets a caller look past a glyph's edge.
    // The character must lie within first to last and the row below height + gap.
    if (column < 0 || column >= 16) {
        return false;
    }
    const std::vector<uint16_t>& rows = font.rows[character - font.first];
    return ((rows[row] << column) & 0x8000) != 0;
}

std::vector<uint8_t> glyphs_font_block(const GlyphFont& font, uint16_t* anchor)
{
    int count = font.last - font.first + 1;
    std::vector<uint8_t> block;
    for (int i = 0; i < count; ++i) {
        // A fixed-width font keeps the table's length but fills it with zeros, so the header
        // starts count bytes into the block for both sorts.
        block.push_back(font.fixed_width != 0 ? 0 : font.widths[i]);
    }
    block.push_back(font.first);
    block.push_back(font.last);
    block.push_back(font.row_bytes);
    block.push_back(font.fixed_width);
    block.push_back(font.height);
    block.push_back(font.spacing);
    block.push_back(font.gap);
    block.push_back(0);
    *anchor = static_cast<uint16_t>(block.size());
    int rows = font.height + font.gap;
    // The strip holds row 0 of all glyphs, then row 1, and so on: row r of glyph i starts (r *
    // count + i) * row_bytes after the anchor. The high byte goes first because it holds the
    // leftmost pixels.
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < count; ++i) {
            uint16_t bits = font.rows[i][r];
            block.push_back(static_cast<uint8_t>(bits >> 8));
            if (font.row_bytes == 2) {
                block.push_back(static_cast<uint8_t>(bits));
            }
        }
    }
    return block;
}

std::vector<uint8_t> glyphs_font_set(const std::vector<GlyphFont>& fonts)
{
    std::vector<uint8_t> file(2 + 2 * fonts.size(), 0);
    file[0] = static_cast<uint8_t>(fonts.size());
    file[1] = static_cast<uint8_t>(fonts.size() >> 8);
    for (std::size_t n = 0; n < fonts.size(); ++n) {
        uint16_t anchor;
        std::vector<uint8_t> block = glyphs_font_block(fonts[n], &anchor);
        // Taken before the block is appended, so the file's size is where the block will start.
        // One font of 59 glyphs has 4 bytes of head and 67 up to the anchor, giving offset 71.
        uint16_t at = static_cast<uint16_t>(file.size() + anchor);
        file[2 + 2 * n] = static_cast<uint8_t>(at);
        file[3 + 2 * n] = static_cast<uint8_t>(at >> 8);
        file.insert(file.end(), block.begin(), block.end());
    }
    return file;
}

void pixeldrv_rgb(int colour, uint8_t rgb[3])
{
    rgb[0] = static_cast<uint8_t>(colour & 63);
    rgb[1] = static_cast<uint8_t>((colour * 3) & 63);
    rgb[2] = static_cast<uint8_t>((colour * 7) & 63);
}

uint16_t pixeldrv_page_palette_offset(int page)
{
    // Free places of the driver's data segment between its tables.
    if (page < 4) {
        // A record is 17 bytes, so pages 0 to 3 fill DS:0000h to 0043h, short of the page table at
        // 0052h.
        return static_cast<uint16_t>(17 * page);
    }
    if (page < 6) {
        return static_cast<uint16_t>(0x7A + 17 * (page - 4));
    }
    return 0x41B; // pages 6 and 7 share one record behind mode_error_text
}

std::vector<uint8_t> pixeldrv_image(const PixelDriverTables& tables)
{
    std::vector<uint8_t> image(PIXELDRV_IMAGE_PARAGRAPHS * 16u, 0);
    auto word = [&](uint32_t at, uint16_t value) {
        image[at] = static_cast<uint8_t>(value);
        image[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    constexpr uint32_t DS = 0xD50; // the data segment within the image
    static const uint16_t OFFSETS[48] = {
        0x282, 0x268, 0x74C, 0x092, 0x132, 0xB0E, 0x4CF, 0x7B2, 0x612, 0x2A4, 0x408, 0xB5F,
        0xD40, 0xABE, 0x238, 0x112, 0x5E6, 0x1B6, 0x4EC, 0xB88, 0x7A3, 0x2F0, 0x30A, 0x272,
        0x0E6, 0x1B4, 0x955, 0x3DE, 0x887, 0x699, 0x6B6, 0x633, 0x4A3, 0x2BD, 0x324, 0x1E4,
        0x1B5, 0x1AE, 0x35C, 0xBA2, 0xBB1, 0xC8A, 0xBF3, 0xC44, 0x25A, 0x243, 0x55C, 0x95F,
    };
    // rgb_table's upper half shares its bytes with driver_info, row_offsets
    // and the page table; those are written over it.
    for (int c = 0; c < 256; ++c) {
        pixeldrv_rgb(c, &image[DS + 0xCE + 3 * c]);
    }
    word(40, GRAPHICS_SEGMENT);
    image[46] = 0;
    word(48, 48);
    for (int i = 0; i < 48; ++i) {
        word(50 + 2 * i, OFFSETS[i]);
    }
    word(0x1138, 0xA000);
    for (int i = 0; i < 5; ++i) {
        word(0xF9E + 2 * i, tables.driver_info[i]);
    }
    for (int y = 0; y < 200; ++y) {
        word(0xFA8 + 2 * y, static_cast<uint16_t>(320 * y));
    }
    for (int i = 0; i < 4; ++i) {
        image[0x94E + i] = tables.flicker_pick[i];
    }
    for (int k = 0; k < 8; ++k) {
        if (0xDAA + 3 * k >= 0xDB2) { // behind the page-palette pointers
            image[0xDAA + 3 * k] = static_cast<uint8_t>(10 + k);
            image[0xDAA + 3 * k + 1] = static_cast<uint8_t>(20 + k);
            image[0xDAA + 3 * k + 2] = static_cast<uint8_t>(30 + k);
        }
    }
    // Pages 6 and 7 have the same offset, so page 7, written last, leaves its values there: 112 to
    // 127, then 112.
    for (int page = 0; page < 8; ++page) {
        uint16_t record = pixeldrv_page_palette_offset(page);
        word(DS + 0x52 + 2 * page, record);
        for (int i = 0; i < 16; ++i) {
            image[DS + record + i] = static_cast<uint8_t>(16 * page + i);
        }
        image[DS + record + 16] = static_cast<uint8_t>(16 * page);
    }
    const char text[] = "VGA needed$";
    // Leaves out the closing null: the 11 characters end at DS:041Ah, and the record of pages 6
    // and 7 starts at the next byte.
    for (std::size_t i = 0; i + 1 < sizeof text; ++i) {
        image[DS + 0x410 + i] = static_cast<uint8_t>(text[i]);
    }
    return image;
}

std::vector<uint8_t> pixeldrv_exe(const PixelDriverTables& tables)
{
    return MzBuilder().image(pixeldrv_image(tables)).build();
}

void pixeldrv_install(const std::vector<uint8_t>& font_set, const PixelDriverTables& tables)
{
    std::vector<uint8_t> image = pixeldrv_image(tables);
    // The data segment starts 0xD5 paragraphs into the image and the fonts follow at 0x11B, 0x46
    // paragraphs later, which is offset 0x460 from DS.
    pc_copy_in(GRAPHICS_SEGMENT, 0, image.data(), static_cast<uint32_t>(image.size()));
    pc_copy_in(static_cast<uint16_t>(GRAPHICS_SEGMENT + PIXELDRV_IMAGE_PARAGRAPHS), 0, font_set.data(),
               static_cast<uint32_t>(font_set.size()));
}
