// The title program's kit of files.
#include "tests/support/title_kit.h"

#include <algorithm>
#include <cstdlib>

#include "machine/pc/pc_facts.h"
#include "tests/support/data_archive.h"
#include "tests/support/glyphs_builder.h"
#include "tests/support/mrv_builder.h"
#include "tests/support/mz_builder.h"
#include "tests/support/picture_encoder.h"

namespace {

// Calls `pixel` for each coordinate and stores the result for (x, y) at y * width + x. The
// parameter is a plain function pointer, so a lambda passed here must capture nothing.
std::vector<uint8_t> pattern(uint16_t width, uint16_t height, uint8_t (*pixel)(int x, int y))
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<size_t>(y) * width + x] = pixel(x, y);
        }
    }
    return pixels;
}

// The right and bottom edges are exclusive: x0 24 with w 21 paints columns 24 to 44. Nothing is
// clipped, so the rectangle must lie inside the picture; one too wide would run on into the next
// row.
void fill(std::vector<uint8_t>& pixels, uint16_t width, int x0, int y0, int w, int h, uint8_t colour)
{
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            pixels[static_cast<size_t>(y) * width + x] = colour;
        }
    }
}

// The order of the calls fixes the colours, so a cut added in the middle recolours those after it.
// The 72 cuts (11, 15, 39 and 7 on sheets 0 to 3) take colours 16 to 87, apart from the
// background's 0.
std::vector<KitCut> make_cuts()
{
    std::vector<KitCut> cuts;
    auto cut = [&](int sheet, int x, int y, int w, int h) {
        // The size is read before the push, so the first cut gets colour 16 and the twelfth, the
        // first on sheet 1, gets 27. A byte has room for 240 cuts before colours wrap.
        cuts.push_back({sheet, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(w),
                        static_cast<uint16_t>(h), static_cast<uint8_t>(16 + cuts.size())});
    };
    for (int i = 0; i < 5; ++i) {
        cut(0, 0, 7 * i, 22, 7);
    }
    cut(0, 0, 44, 19, 9);
    cut(0, 0, 69, 20, 9);
    cut(0, 0, 80, 13, 9); // the label the next-but-one cut overwrites
    cut(0, 0, 57, 17, 9);
    cut(0, 24, 0, 21, 18);
    cut(0, 23, 19, 44, 38);
    for (int k = 0; k < 4; ++k) {
        cut(1, 0, 18 * k, 21, 18);
    }
    const int second[][4] = {{0, 78, 176, 24},  {0, 102, 134, 16}, {0, 118, 95, 14}, {0, 132, 63, 10},
                             {22, 0, 87, 75},   {208, 0, 67, 55},  {109, 0, 99, 78}, {178, 80, 19, 9},
                             {178, 105, 20, 9}, {178, 116, 13, 9}, {178, 93, 17, 9}};
    for (const auto& r : second) {
        cut(1, r[0], r[1], r[2], r[3]);
    }
    for (int n = 1; n <= 39; ++n) {
        // Eight cells to a row, 39 pixels apart across and 36 down, with one pixel between cuts.
        // For n = 10 the column and row are both 1, so the cut lies at (40, 37); it is the 36th in
        // the list and gets colour 51.
        cut(2, (n - 1) % 8 * 39 + 1, (n - 1) / 8 * 36 + 1, 38, 35);
    }
    for (int m = 1; m <= 7; ++m) {
        cut(3, (m - 1) * 39 + 1, 1, 38, 35);
    }
    return cuts;
}

} // namespace

KitRegionRun kit_region_run(uint16_t r)
{
    // Regions count from 1; r = 0 would wrap the column. For r = 10 both indices are 1, which
    // gives row 116, column 44, length 32. Region 48 ends at column 315, inside a 320-pixel line.
    uint16_t col = static_cast<uint16_t>((r - 1) % 8), row = static_cast<uint16_t>((r - 1) / 8);
    return {static_cast<uint8_t>(100 + 16 * row), static_cast<uint16_t>(40 * col + 4), 32};
}

std::vector<uint8_t> kit_region_spans()
{
    std::vector<uint8_t> bytes;
    auto run = [&](uint8_t row, uint16_t column, uint16_t length) {
        // Five bytes to a run: the row, then column and length with the low byte first, so column
        // 284 is stored as 1Ch 01h.
        bytes.insert(bytes.end(), {row, static_cast<uint8_t>(column), static_cast<uint8_t>(column >> 8),
                                   static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)});
    };
    for (uint16_t r = 1; r <= 48; ++r) {
        KitRegionRun first = kit_region_run(r);
        run(first.row, first.column, first.length);
        // The second run lies one row lower and is inset by two columns on both sides: region 2
        // covers 44 to 75 on row 100 and 46 to 73 on row 101.
        if (r % 2 == 0) {
            run(static_cast<uint8_t>(first.row + 1), static_cast<uint16_t>(first.column + 2),
                static_cast<uint16_t>(first.length - 4));
        }
        // A run begins with its row, at most 181 here, so FFh cannot be mistaken for another run.
        bytes.push_back(0xFF);
    }
    return bytes;
}

std::vector<uint8_t> kit_region_item(const std::vector<uint8_t>& spans)
{
    return pic_encode_short(0, static_cast<uint16_t>(spans.size()), spans);
}

KitPicture kit_picture(const std::string& name, uint16_t width, uint16_t height, std::vector<uint8_t> pixels,
                       uint16_t flags, std::vector<uint8_t> block)
{
    KitPicture p;
    p.name = name;
    p.width = width;
    p.height = height;
    p.pixels = std::move(pixels);
    PictureEncoderInput input;
    input.flags = flags;
    input.width = width;
    input.height = height;
    // Read from p.pixels because the parameter has been moved from. The picture keeps its raw
    // pixels beside the encoded ones.
    input.pixels = p.pixels;
    input.block = std::move(block);
    p.encoded = pic_encode_picture(input);
    return p;
}

const std::vector<KitCut>& kit_sheet_cuts()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<KitCut> cuts = make_cuts();
    return cuts;
}

const std::vector<KitPicture>& kit_sheets()
{
    static const std::vector<KitPicture> sheets = [] {
        std::vector<KitPicture> out;
        for (int s = 0; s < 4; ++s) {
            std::vector<uint8_t> pixels(320 * 200, 0);
            for (const KitCut& c : kit_sheet_cuts()) {
                if (c.sheet == s) {
                    fill(pixels, 320, c.x, c.y, c.width, c.height, c.colour);
                }
            }
            // Pushed in sheet order, so that the index here matches KitCut::sheet and omit_sheet.
            out.push_back(kit_picture(OvertureBuilder::sheet_names()[s], 320, 200, std::move(pixels)));
        }
        return out;
    }();
    return sheets;
}

const std::vector<KitPicture>& kit_sequence_pictures()
{
    static const std::vector<KitPicture> pictures = [] {
        const auto& names = OvertureBuilder::sequence_picture_names();
        std::vector<KitPicture> out;
        // The banner's picture: stripes over colour 1.
        out.push_back(kit_picture(names[0], 320, 200, pattern(320, 200, [](int x, int y) -> uint8_t {
                                      return y >= 155 && y < 183 && x < 238
                                                 ? static_cast<uint8_t>(2 + (x / 8) % 3)
                                                 : 1;
                                  })));
        // Tile and panels, with a 16-byte palette block.
        out.push_back(kit_picture(names[1], 320, 200,
                                  pattern(320, 200,
                                          [](int x, int y) -> uint8_t {
                                              if (x >= 288 && y < 20) {
                                                  return (x + y) % 4 == 0 ? 7 : 8;
                                              }
                                              if (y >= 79 && y < 188 && x < 222) {
                                                  // Three panels 74 pixels wide take colours 5, 6 and
                                                  // 7, with 8 added in odd bands of ten rows. At (150,
                                                  // 95) the panel is 2 and the band 9, so the colour
                                                  // is 5 + 2 + 8 = 15.
                                                  return static_cast<uint8_t>(5 + x / 74 +
                                                                              ((y / 10) % 2) * 8);
                                              }
                                              return 0;
                                          }),
                                  0x0008, std::vector<uint8_t>(16, 0x11)));
        // The captions.
        out.push_back(kit_picture(names[2], 320, 200, pattern(320, 200, [](int x, int y) -> uint8_t {
                                      if (y < 45) {
                                          return x < 287 ? static_cast<uint8_t>(9 + (x / 16) % 2) : 0;
                                      }
                                      return y < 79 && x < 275 ? static_cast<uint8_t>(x < 138 ? 13 : 14) : 0;
                                  })));
        // The backdrop: colour 10 becomes 5 once the show has shown it.
        out.push_back(kit_picture(names[3], 320, 200, pattern(320, 200, [](int x, int y) -> uint8_t {
                                      return x < 159 && y < 154
                                                 ? static_cast<uint8_t>((x / 8 + y / 8) % 2 ? 10 : 12)
                                                 : 0;
                                  })));
        return out;
    }();
    return pictures;
}

const std::vector<KitPicture>& kit_animation_pictures()
{
    static const std::vector<KitPicture> pictures = [] {
        std::vector<KitPicture> out;
        // Rings in the colours the show turns into one before the animation.
        static const uint8_t rings[6] = {11, 3, 15, 7, 1, 8};
        for (int k = 0; k < 9; ++k) {
            std::vector<uint8_t> pixels(64 * 64);
            for (int y = 0; y < 64; ++y) {
                for (int x = 0; x < 64; ++x) {
                    // The larger of the two distances makes square rings around (32, 32), four
                    // pixels thick: (32, 41) is at distance 9, in ring 2.
                    int d = std::max(std::abs(x - 32), std::abs(y - 32));
                    // Adding k moves the colours one ring inwards per picture; the centre goes 11,
                    // 3, 15 and so on. The cycle has six colours, so pictures 6 to 8 repeat the
                    // pixels of 0 to 2.
                    pixels[static_cast<size_t>(y) * 64 + x] = rings[(d / 4 + k) % 6];
                }
            }
            out.push_back(kit_picture(OvertureBuilder::animation_names()[k], 64, 64, std::move(pixels)));
        }
        return out;
    }();
    return pictures;
}

std::vector<uint8_t> kit_resident_driver(uint16_t code_segment, uint8_t first, uint16_t count,
                                         uint16_t paragraphs)
{
    // Needs at least 4 paragraphs, since the header's count reaches byte 49 and three give only 48
    // bytes.
    std::vector<uint8_t> image(static_cast<size_t>(paragraphs) * 16, 0);
    auto word = [&](size_t at, uint16_t value) {
        image[at] = static_cast<uint8_t>(value);
        image[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    word(40, code_segment);
    image[46] = first;
    word(48, count);
    // Stops before an entry would pass the image's end: the default 128 bytes hold 39 entries. The
    // count at +48 is stored as given.
    for (uint16_t i = 0; i < count && 50u + 2u * i + 1 < image.size(); ++i) {
        word(50 + 2 * i, static_cast<uint16_t>(0x100 + 0x10 * i));
    }
    return MzBuilder().image(image).build();
}

GlyphFont kit_glyph_font(int number, uint8_t last)
{
    switch (number) {
    case 1:
        return glyphs_pattern_font(0x20, last, 1, 8, 9, 2, 1);
    case 4:
        return glyphs_pattern_font(0x20, last, 1, 5, 5, 1, 1);
    default:
        return glyphs_pattern_font(0x20, last, 1, 6, 7, 2, 1);
    }
}

std::vector<uint8_t> kit_glyphs(uint8_t last)
{
    // Font n is entry n - 1 of the set.
    return glyphs_font_set(
        {kit_glyph_font(1, last), kit_glyph_font(2, last), kit_glyph_font(3, last), kit_glyph_font(4, last)});
}

void title_kit_write(GameFolder& folder, const OvertureBuilder& overture, const TitleKitOptions& options)
{
    folder.write("SUNDRY.EXE", kit_resident_driver(SERVICES_SEGMENT, KIT_SERVICES_FIRST, KIT_SERVICES_COUNT));
    folder.write("NAUDIO.MRV", kit_resident_driver(NO_SOUND_SEGMENT, KIT_SOUND_FIRST, KIT_SOUND_COUNT));
    const char* driver = sound_driver_file(options.sound_letter);
    // Null means the letter has no driver file; NAUDIO.MRV is in the folder either way.
    if (driver != nullptr) {
        MrvBuilder mrv(0x400, 0x20);
        mrv.header({0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70});
        // The same offset where kit_resident_driver puts the first entry.
        mrv.code8(46, KIT_SOUND_FIRST);
        folder.write(driver, MzBuilder().image(mrv.bytes()).build());
    }
    folder.write("PIXELDRV.EXE", pixeldrv_exe());
    folder.write("GLYPHS.MRV", kit_glyphs());
    folder.write("OVERTURE.EXE", overture.build());

    for (const KitPicture& p : kit_sequence_pictures()) {
        folder.write(p.name, p.encoded);
    }
    for (const KitPicture& p : kit_animation_pictures()) {
        folder.write(p.name, p.encoded);
    }
    DataArchiveWriter sheets;
    for (int s = 0; s < 4; ++s) {
        // The default -1 matches no sheet, so all four go in. Sheets are written nowhere else, so
        // one skipped here is absent from the whole folder.
        if (s != options.omit_sheet) {
            sheets.item(kit_sheets()[s].name, kit_sheets()[s].encoded);
        }
    }
    folder.write(OvertureBuilder::SHEET_ARCHIVE, sheets.build());
    folder.write(OvertureBuilder::SEQUENCE_ARCHIVE, DataArchiveWriter().build());
    DataArchiveWriter map;
    map.item(OvertureBuilder::REGION_ITEM, kit_region_item());
    folder.write(OvertureBuilder::REGION_ARCHIVE, map.build());
}
