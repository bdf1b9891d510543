// The screens' tables for the tests.
#include "tests/support/realm_screens_kit.h"

#include "drivers/gfx_driver.h"
#include "game/realm/core/realm_data.h"
#include "game/realm/screens/screens_data.h"
#include "machine/pc/memory.h"
#include "tests/support/data_archive.h"
#include "tests/support/game_folder.h"
#include "tests/support/picture_encoder.h"
#include "tests/support/realm_builder.h"
#include "tests/support/reference_image.h"

namespace {

// Low byte first: 0x1234 goes out as 34, 12.
void word(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// The ending zero is written even for an empty text, which thus takes one byte and still counts as
// an entry.
void text(std::vector<uint8_t>& out, const std::string& t)
{
    out.insert(out.end(), t.begin(), t.end());
    out.push_back(0);
}

// Six bytes: two words, then two single bytes.
void slot(std::vector<uint8_t>& out, const ScrollSlot& s)
{
    word(out, s.kind);
    word(out, s.x);
    out.push_back(s.y);
    out.push_back(s.appearance);
}

} // namespace

// Writes the style field by field, so the order of these lines is the record's layout. Both the
// stage file's item and the styles put straight into memory are built from it; a field moved here
// moves in both.
std::vector<uint8_t> ScrollStyle::bytes() const
{
    std::vector<uint8_t> out;
    word(out, key);
    word(out, text);
    for (uint16_t o : options) {
        word(out, o);
    }
    word(out, x);
    out.push_back(y);
    // A filler byte behind y, so that width starts two bytes after y.
    out.push_back(0);
    word(out, width);
    out.push_back(height);
    out.push_back(colours);
    out.push_back(static_cast<uint8_t>(fill));
    out.push_back(background);
    out.insert(out.end(), cell_lists.begin(), cell_lists.end());
    out.push_back(border);
    out.push_back(frame_colour);
    out.push_back(frame);
    out.push_back(options_on);
    out.push_back(static_cast<uint8_t>(sound));
    out.push_back(unused);
    slot(out, slot0);
    slot(out, slot1);
    return out;
}

// Lays out the count, then one text per picture, then the records, all texts ahead of the first
// record. Pictures beyond the end of `leading` get an empty text, and surplus entries of `leading`
// are dropped, so the texts match the count.
std::vector<uint8_t> picture_list_item(const std::vector<ScrollPictureEntry>& pictures,
                                       const std::vector<std::string>& leading)
{
    std::vector<uint8_t> out;
    word(out, static_cast<uint16_t>(pictures.size()));
    for (size_t i = 0; i < pictures.size(); ++i) {
        text(out, i < leading.size() ? leading[i] : "");
    }
    for (const ScrollPictureEntry& p : pictures) {
        // Fourteen zeroed bytes: the name in 0 to 8, width in 10 and 11, height in 12. Names are
        // cut at nine characters, so byte 9 stays zero and ends even the longest. A width of 300
        // is stored as 2C, 01.
        std::vector<uint8_t> record(14, 0);
        for (size_t i = 0; i < p.name.size() && i < 9; ++i) {
            record[i] = static_cast<uint8_t>(p.name[i]);
        }
        record[10] = static_cast<uint8_t>(p.width);
        record[11] = static_cast<uint8_t>(p.width >> 8);
        record[12] = p.height;
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

std::vector<uint8_t> cell_list_item(const std::vector<std::string>& lists)
{
    std::vector<uint8_t> out;
    word(out, static_cast<uint16_t>(lists.size()));
    for (const std::string& l : lists) {
        text(out, l);
    }
    return out;
}

// Each key word stands directly before its text, in the order given; nothing is sorted and equal
// keys are both kept.
std::vector<uint8_t> stage_text_item(const std::vector<std::pair<uint16_t, std::string>>& texts)
{
    std::vector<uint8_t> out;
    word(out, static_cast<uint16_t>(texts.size()));
    for (const auto& [key, t] : texts) {
        word(out, key);
        text(out, t);
    }
    return out;
}

// The records follow each other without padding, unlike kit_put_scroll_style, which spaces them 64
// bytes apart.
std::vector<uint8_t> style_item(const std::vector<ScrollStyle>& styles)
{
    std::vector<uint8_t> out;
    word(out, static_cast<uint16_t>(styles.size()));
    for (const ScrollStyle& s : styles) {
        std::vector<uint8_t> b = s.bytes();
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// Gives a box at (60, 40), 200 wide, whose options take consecutive numbers: two options from 500
// are 500 and 501. The count must not exceed the style's options array. Entries past the count
// keep their defaults, and options_on is 2 with options and 0 without.
ScrollStyle realm_kit_box_style(uint16_t key, uint16_t text, int options, uint16_t first_option)
{
    ScrollStyle s;
    s.key = key;
    s.text = text;
    s.x = 60;
    s.y = 40;
    s.width = 200;
    s.fill = 7;
    s.colours = 0x41;
    s.background = 3;
    for (int i = 0; i < options; ++i) {
        s.options[static_cast<size_t>(i)] = static_cast<uint16_t>(first_option + i);
    }
    s.options_on = options > 0 ? 2 : 0;
    return s;
}

std::vector<uint8_t> realm_data_item(const std::vector<uint8_t>& bytes)
{
    // The length is passed as a 16-bit word, so an item must stay below 65536 bytes.
    return pic_encode_short(0, static_cast<uint16_t>(bytes.size()), bytes);
}

// Writes both archives: the graphics file with no pictures and a single empty cell list, the stage
// file with the given texts and styles. Both items of the graphics file are there even though they
// carry nothing.
void realm_stage_tables_write(GameFolder& folder, const std::vector<std::pair<uint16_t, std::string>>& texts,
                              const std::vector<ScrollStyle>& styles)
{
    folder.write(RealmBuilder::GRAPHICS_FILE,
                 DataArchiveWriter()
                     .item(RealmBuilder::PICTURE_LIST_ITEM, realm_data_item(picture_list_item({})))
                     .item(RealmBuilder::CELL_LIST_ITEM, realm_data_item(cell_list_item({""})))
                     .build());
    folder.write(RealmBuilder::STAGE_FILE,
                 DataArchiveWriter()
                     .item(RealmBuilder::STAGE_TEXT_ITEM, realm_data_item(stage_text_item(texts)))
                     .item(RealmBuilder::STAGE_STYLE_ITEM, realm_data_item(style_item(styles)))
                     .build());
}

// Style n goes to offset 64 * n of the segment and its far pointer to entry n of the table: style
// 3 lies at 192, with its pointer 12 bytes into the table. The record must fit in 64 bytes or it
// runs into the next style, and n must stay below 1024 or the offset wraps.
void kit_put_scroll_style(uint16_t n, const ScrollStyle& style, uint16_t segment)
{
    std::vector<uint8_t> b = style.bytes();
    for (size_t i = 0; i < b.size(); ++i) {
        pc_write8(segment, static_cast<uint16_t>(64 * n + i), b[i]);
    }
    pc_write16(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_SCROLL_STYLE_TABLE + 4 * n),
               static_cast<uint16_t>(64 * n));
    pc_write16(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_SCROLL_STYLE_TABLE + 4 * n + 2), segment);
}

// Text n starts at 128 * n, so it may have 127 characters before its ending zero reaches text n +
// 1. Texts and styles need separate segments: text 1 and style 2 would both start at 128.
void kit_put_text_number(uint16_t n, const std::string& t, uint16_t segment)
{
    auto at = static_cast<uint16_t>(128 * n);
    for (size_t i = 0; i <= t.size(); ++i) {
        pc_write8(segment, static_cast<uint16_t>(at + i), i < t.size() ? static_cast<uint8_t>(t[i]) : 0);
    }
    pc_write16(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_FAR_TEXT_SLOTS + 4 * n), at);
    pc_write16(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_FAR_TEXT_SLOTS + 4 * n + 2), segment);
}

uint16_t kit_gfx_page_segment(uint16_t page)
{
    // Looked up in the driver's own table at each call, so the answer follows the table's current
    // contents.
    return pc_read16(GFX_CS, static_cast<uint16_t>(gfx_var::PAGE_TABLE + 2 * page));
}

namespace {

void pixel(uint16_t segment, int x, int y, uint8_t colour)
{
    // Points off the 320 by 200 page are dropped; without this an x of 320 would land at the start
    // of the next row. The largest offset, 63999, fits in 16 bits.
    if (x >= 0 && x < 320 && y >= 0 && y < 200) {
        pc_write8(segment, static_cast<uint16_t>(320 * y + x), colour);
    }
}

// A block of one colour with a frame and a diagonal of another.
void block(uint16_t segment, int x0, int y0, int w, int h, uint8_t colour, uint8_t mark)
{
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            // Runs from the top left towards the bottom right, so a mirrored copy looks different.
            // In a block taller than wide it skips rows: at 64 by 100, x = 1 marks row 1 and x = 2
            // marks row 3.
            bool diagonal = x * h / w == y;
            pixel(segment, x0 + x, y0 + y, edge || diagonal ? mark : colour);
        }
    }
}

} // namespace

// Fills the whole page: five 64 by 100 portraits across the top, two more blocks of that size
// below at the left, and 30 tiles of 32 by 20 in the rest. The portraits have base colours 32 to
// 48 in steps of 4 and different frame colours, so a test can tell which one was drawn.
void paint_portrait_sheet(uint16_t segment)
{
    for (int p = 0; p < 5; ++p) {
        block(segment, 64 * p, 0, 64, 100, static_cast<uint8_t>(32 + 4 * p), static_cast<uint8_t>(15 - p));
        // A face: a ring in the middle of the portrait.
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 64; ++x) {
                int d = (x - 32) * (x - 32) + (y - 40) * (y - 40);
                // Squared distances 14 * 14 up to but not including 17 * 17, a ring about three
                // pixels thick around (32, 40).
                if (d >= 196 && d < 289) {
                    pixel(segment, 64 * p + x, y, 14);
                }
            }
        }
    }
    block(segment, 0, 100, 64, 100, 56, 10);
    block(segment, 64, 100, 64, 100, 60, 11);
    for (int t = 0; t < 30; ++t) {
        // Six tiles to a row: tile 7 lies at (160, 120) with colour 92 and mark 8.
        block(segment, 128 + 32 * (t % 6), 100 + 20 * (t / 6), 32, 20, static_cast<uint8_t>(64 + 4 * t),
              static_cast<uint8_t>(t % 2 == 0 ? 7 : 8));
    }
}

void paint_sheet_picture(uint16_t segment)
{
    // Must come first: the tiles below cover the first three portraits (x 0 to 191, y 0 to 99).
    // The last two portraits and the lower half of the sheet remain.
    paint_portrait_sheet(segment);
    for (int t = 0; t < 30; ++t) {
        block(segment, 32 * (t % 6), 20 * (t / 6), 32, 20, static_cast<uint8_t>(64 + 4 * t),
              static_cast<uint8_t>(t % 2 == 0 ? 7 : 8));
    }
}

void paint_startup_picture(uint16_t segment)
{
    for (int i = 0; i < 5; ++i) {
        block(segment, 0, 7 * i, 22, 7, static_cast<uint8_t>(200 + i), 15);
    }
    // Each row is x, y, width, height. The rectangles overlap neither each other nor the five
    // strips above, which end at x 21 and y 34.
    const int icons[7][4] = {{0, 44, 19, 9}, {0, 69, 20, 9},  {1, 80, 13, 9},  {0, 57, 17, 9},
                             {0, 90, 17, 6}, {24, 0, 21, 18}, {23, 19, 44, 38}};
    for (int i = 0; i < 7; ++i) {
        block(segment, icons[i][0], icons[i][1], icons[i][2], icons[i][3], static_cast<uint8_t>(210 + i), 0);
    }
}

void paint_scroll_picture(uint16_t segment, int which)
{
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 120; ++x) {
            // Picture 0 has diagonal bands eight pixels wide in colours 128 to 155; other numbers
            // give 10 by 10 squares in colours 160 to 175. At (25, 37) that is 128 + 62 / 8 = 135
            // or 160 + (2 + 3) = 165.
            pixel(segment, x, y,
                  static_cast<uint8_t>(which == 0 ? 128 + (x + y) / 8 : 160 + (x / 10 + y / 10) % 16));
        }
    }
}

std::vector<uint8_t> kit_page_ppm(uint16_t segment)
{
    return page_ppm(segment);
}
