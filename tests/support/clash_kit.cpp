// The duel's game folder.
#include "tests/support/clash_kit.h"

#include <vector>

#include "tests/support/data_archive.h"
#include "tests/support/picture_encoder.h"
#include "tests/support/title_kit.h"

namespace {

// A backdrop: bands of colours 1-3 by scene, a floor of 6 below y 140.
std::vector<uint8_t> backdrop(int scene)
{
    std::vector<uint8_t> p(320 * 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            p[y * 320 + x] = y >= 140 ? 6 : static_cast<uint8_t>(1 + (scene + y / 35) % 3);
        }
    }
    return pic_encode_pixels(320, 200, p);
}

uint16_t word(const ClashBuilder& clash, uint16_t offset)
{
    return clash.get16(offset);
}

// A sheet of the kind: colour 14 (the sheet's transparent colour) around
// the frames, each frame's border in 9 and its inside in the image's
// colour; the wound marks: four 45 by 37 boxes of 15 with a bar of 4.
std::vector<uint8_t> sheet(const ClashBuilder& clash, uint16_t kind)
{
    std::vector<uint8_t> p(320 * 200, 14);
    for (uint16_t n = 0; n < 184; ++n) {
        auto at = static_cast<uint16_t>(110 + 14 * n);
        uint16_t k = word(clash, at);
        if (n > 0 && k == 0xFFFF) {
            break;
        }
        if (k != kind) {
            continue;
        }
        int x0 = static_cast<int16_t>(word(clash, at + 2)), y0 = static_cast<int16_t>(word(clash, at + 4));
        int x1 = static_cast<int16_t>(word(clash, at + 6)), y1 = static_cast<int16_t>(word(clash, at + 8));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (x >= 0 && x < 320 && y >= 0 && y < 200) {
                    bool border = x == x0 || x == x1 || y == y0 || y == y1;
                    p[y * 320 + x] = border ? 9 : clash_image_colour(n);
                }
            }
        }
    }
    for (int k = 0; k < 4; ++k) {
        for (int y = 162; y < 199; ++y) {
            for (int x = 122 + 46 * k; x < 167 + 46 * k; ++x) {
                bool bar = y >= 170 && y < 170 + 6 * (k + 1) && x >= 130 + 46 * k && x < 136 + 46 * k;
                p[y * 320 + x] = bar ? 4 : 15;
            }
        }
    }
    return pic_encode_pixels(320, 200, p);
}

} // namespace

uint8_t clash_image_colour(uint16_t n)
{
    // Apart from the backdrops' 1-3 and 6: the opponent in 12, the player in 13.
    static const uint8_t colours[] = {12, 12, 7, 8, 10, 10, 13, 13, 11, 9, 7, 7};
    return colours[n % 12];
}

void clash_kit_write(GameFolder& folder, const ClashBuilder& clash, const ClashKitOptions& options)
{
    folder.add_program_files();
    title_kit_write(folder);
    clash_kit_write_own(folder, clash, options);
}

void clash_kit_write_own(GameFolder& folder, const ClashBuilder& clash, const ClashKitOptions& options)
{
    folder.write("CLASH.EXE", clash.build());
    for (int s = 0; s < 3; ++s) {
        folder.write(ClashBuilder::backdrop_names()[s], backdrop(s));
    }
    DataArchiveWriter sheets;
    for (uint16_t kind = 2; kind <= 5; ++kind) {
        if (kind != options.omit_sheet_kind) {
            sheets.item(ClashBuilder::sheet_names()[kind - 2], sheet(clash, kind));
        }
    }
    folder.write(ClashBuilder::ARCHIVE, sheets.build());
    if (!options.omit_disk_file) {
        folder.write(ClashBuilder::DISK_FILE, {'R', 'E', 'A', 'L', 'M'});
    }
}
