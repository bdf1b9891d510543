// The title program's game folder for the tests: the resident files with
// driver headers (SUNDRY.EXE, NAUDIO.MRV, the sound driver of the letter,
// the kit's PIXELDRV.EXE, GLYPHS.MRV with fonts 1, 3 and 4), OVERTURE.EXE
// from an OvertureBuilder, and the title's encoded pictures: four of the
// show and nine of its animation as plain files, the four image sheets
// (a colour per cut) in the archive TITLE.DAT, and an empty SHOW.DAT.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/game_folder.h"
#include "tests/support/glyphs_builder.h"
#include "tests/support/overture_builder.h"

struct KitPicture {
    std::string name;
    uint16_t width = 0, height = 0;
    std::vector<uint8_t> pixels; // width x height
    std::vector<uint8_t> encoded;
};

// A rectangle the title cuts from a sheet, in the program's order, and the
// colour the kit fills it with (the rest of a sheet is colour 0).
struct KitCut {
    int sheet;
    uint16_t x, y, width, height;
    uint8_t colour;
};

const std::vector<KitPicture>& kit_sequence_pictures();
const std::vector<KitPicture>& kit_animation_pictures();
const std::vector<KitPicture>& kit_sheets();
const std::vector<KitCut>& kit_sheet_cuts();

// The region item: for region 1 to 48 one or two runs (two for the even
// ones) in the region's cell of 6 rows of 8, each list ended by FFh; and
// the item as the title loads it (the short header).
std::vector<uint8_t> kit_region_spans();
std::vector<uint8_t> kit_region_item(const std::vector<uint8_t>& spans = kit_region_spans());
// Where region r's first run lies.
struct KitRegionRun {
    uint8_t row;
    uint16_t column, length;
};
KitRegionRun kit_region_run(uint16_t r);

// A picture of the game's format (8-bit pixels) with the given pixels.
KitPicture kit_picture(const std::string& name, uint16_t width, uint16_t height, std::vector<uint8_t> pixels,
                       uint16_t flags = 0, std::vector<uint8_t> block = {});

// The resident drivers' first entries and counts in the title's jump table.
constexpr uint8_t KIT_SERVICES_FIRST = 48, KIT_SERVICES_COUNT = 3;
constexpr uint8_t KIT_SOUND_FIRST = 51, KIT_SOUND_COUNT = 7;
// A resident driver as a plain MZ whose image begins with its header: code
// segment (+40), first entry (+46), count (+48), entry offsets (+50 ...).
std::vector<uint8_t> kit_resident_driver(uint16_t code_segment, uint8_t first, uint16_t count,
                                         uint16_t paragraphs = 8);
// GLYPHS.MRV: fonts 1, 3 and 4 of different sizes (2 as 3).
// The fonts hold the characters 20h to `last`: the capitals, or with 7Eh
// the small letters too.
constexpr uint8_t KIT_GLYPHS_CAPITALS = 0x5A, KIT_GLYPHS_SMALL_LETTERS = 0x7E;
std::vector<uint8_t> kit_glyphs(uint8_t last = KIT_GLYPHS_CAPITALS);
// Font n (1 to 4) of kit_glyphs.
GlyphFont kit_glyph_font(int number, uint8_t last = KIT_GLYPHS_CAPITALS);

struct TitleKitOptions {
    char sound_letter = 'A';
    // A sheet (0-3) left out of the archive and the folder.
    int omit_sheet = -1;
};

void title_kit_write(GameFolder& folder, const OvertureBuilder& overture = OvertureBuilder(),
                     const TitleKitOptions& options = {});
