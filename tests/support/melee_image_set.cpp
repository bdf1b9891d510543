// The melee's image set.
#include "tests/support/melee_image_set.h"

#include "tests/support/brawl_builder.h"
#include "tests/support/data_archive.h"

namespace {

// Lays out the 372 cut rectangles of the four 320 by 200 pictures and paints a box in each. The
// order of the cuts is the image number, so the colour and box size functions work from that
// number alone, and a run put in or moved renumbers all images after it. The runs are laid row by
// row from a corner, a step and a column count. The cuts and the painted pictures are each built
// on first use and kept; the writer encodes the pictures into the archive or into single files.
void add_run(std::vector<MeleeImageCut>& cuts, uint16_t set, uint16_t count, uint16_t w, uint16_t h,
             uint16_t x0, uint16_t dx, uint16_t columns, uint16_t y0, uint16_t dy)
{
    for (uint16_t k = 0; k < count; ++k) {
        cuts.push_back({set, static_cast<uint16_t>(x0 + dx * (k % columns)),
                        static_cast<uint16_t>(y0 + dy * (k / columns)), w, h});
    }
}

} // namespace

const std::vector<MeleeImageCut>& melee_image_cuts()
{
    static const std::vector<MeleeImageCut> cuts = [] {
        std::vector<MeleeImageCut> c;
        add_run(c, 0, 140, 16, 16, 0, 16, 20, 0, 16);
        add_run(c, 0, 19, 16, 16, 0, 16, 19, 112, 0);
        // Image 159 starts this run. With 13 columns, k = 13 wraps to x 0 and y 128 + 24 = 152, so
        // 26 images fill two rows.
        add_run(c, 0, 26, 24, 24, 0, 24, 13, 128, 24);
        add_run(c, 0, 10, 24, 24, 0, 24, 10, 176, 0);
        c.push_back({0, 240, 176, 4, 5});
        c.push_back({0, 264, 176, 4, 5});
        c.push_back({0, 288, 176, 24, 24});
        for (const MeleeImageCut& b : {MeleeImageCut{1, 0, 0, 16, 32},
                                       {1, 16, 0, 16, 32},
                                       {1, 32, 0, 32, 16},
                                       {1, 32, 16, 32, 16},
                                       {1, 64, 0, 16, 32},
                                       {1, 80, 0, 16, 32},
                                       {1, 96, 0, 32, 16},
                                       {1, 96, 16, 32, 16}}) {
            c.push_back(b);
        }
        add_run(c, 1, 6, 32, 32, 128, 32, 6, 0, 0);
        add_run(c, 1, 40, 32, 32, 0, 32, 10, 32, 32);
        add_run(c, 1, 3, 32, 32, 0, 32, 3, 160, 0);
        // One column: k % 1 stays 0 and k / 1 is k, so the five strips stand at x 98 and y 160,
        // 166, 172, 178 and 184.
        add_run(c, 1, 5, 24, 5, 98, 0, 1, 160, 6);
        for (uint16_t x : {128, 137, 144, 152}) {
            c.push_back({1, x, 162, 4, 23});
        }
        c.push_back({1, 162, 160, 24, 5});
        add_run(c, 2, 91, 24, 24, 0, 24, 13, 0, 24);
        add_run(c, 2, 6, 24, 24, 0, 24, 6, 168, 0);
        add_run(c, 2, 8, 16, 16, 144, 16, 8, 168, 0);
        c.push_back({3, 192, 160, 28, 28});
        c.push_back({3, 224, 160, 64, 28});
        return c;
    }();
    return cuts;
}

uint8_t melee_image_colour(uint16_t image)
{
    // Images 0 to 14 take colours 1 to 15 and image 15 starts again at 1; colour 0 stays free for
    // the ground.
    return static_cast<uint8_t>(1 + image % 15); // a colour of the planar driver's 16
}

// Image 356 is figure 357's, the point whose rectangle is 2 by 2.
constexpr uint16_t POINT_IMAGE = 356;

uint16_t melee_image_box_width(uint16_t image)
{
    if (image == POINT_IMAGE) {
        return 2;
    }
    uint16_t w = melee_image_cuts()[image].w;
    // The width varies by image number to tell neighbours of one colour apart: a cut 4 wide gives
    // 4, 3 or 2, so no box is empty or leaves its cut.
    return static_cast<uint16_t>(w > 3 ? w - image % 3 : w);
}

uint16_t melee_image_box_height(uint16_t image)
{
    if (image == POINT_IMAGE) {
        return 2;
    }
    uint16_t h = melee_image_cuts()[image].h;
    return static_cast<uint16_t>(h > 2 ? h - image % 2 : h);
}

const std::vector<PictureEncoderInput>& melee_image_set_pictures()
{
    static const std::vector<PictureEncoderInput> pictures = [] {
        std::vector<PictureEncoderInput> p(4);
        for (PictureEncoderInput& in : p) {
            in.width = 320;
            in.height = 200;
            in.pixels.assign(320u * 200u, 0);
        }
        const std::vector<MeleeImageCut>& cuts = melee_image_cuts();
        for (uint16_t i = 0; i < cuts.size(); ++i) {
            const MeleeImageCut& c = cuts[i];
            for (uint16_t y = 0; y < melee_image_box_height(i); ++y) {
                for (uint16_t x = 0; x < melee_image_box_width(i); ++x) {
                    // Pixels lie row by row, 320 to a row; the box starts at the cut's top left
                    // and the rest of the cut keeps colour 0.
                    p[c.set].pixels[320u * (c.y + y) + c.x + x] = melee_image_colour(i);
                }
            }
        }
        return p;
    }();
    return pictures;
}

void melee_image_set_write(GameFolder& folder, bool in_archive)
{
    const std::vector<PictureEncoderInput>& pictures = melee_image_set_pictures();
    if (in_archive) {
        DataArchiveWriter archive;
        for (size_t k = 0; k < 4; ++k) {
            // The set number in a cut is also the index of the picture's name, so both orders must
            // agree.
            archive.item(BrawlBuilder::picture_names()[k], pic_encode_picture(pictures[k]));
        }
        folder.write(BrawlBuilder::ARCHIVE, archive.build());
        return;
    }
    for (size_t k = 0; k < 4; ++k) {
        folder.write(BrawlBuilder::picture_names()[k], pic_encode_picture(pictures[k]));
    }
}

PictureEncoderInput sigils_picture()
{
    PictureEncoderInput in;
    in.flags = 1;
    in.width = 64;
    in.height = 24;
    for (uint32_t i = 0; i < 64u * 24u; ++i) {
        // Stretches of 9 pixels in colour 3 come every 45 pixels, across row ends; the others take
        // their row number modulo 16, so values fit four bits.
        in.pixels.push_back(static_cast<uint8_t>((i / 9) % 5 == 0 ? 3 : (i / 64) % 16));
    }
    return in;
}
