// The page picture.
#include "tests/support/melee_page_picture.h"

#include <string>

#include "game/melee/melee_data.h"
#include "machine/pc/memory.h"
#include "tests/support/melee_image_set.h"

namespace {

// Replays a list of figure calls onto one page of colour numbers, then turns the page into a
// binary PPM. Each call's figure number leads through the emulated tables to an image and an
// offset, and the image set gives that image's box. Calls are painted in list order, so a later
// figure covers an earlier one.
constexpr int WIDTH = 320, HEIGHT = 400;

uint16_t ds16(uint16_t offset)
{
    return pc_read16(MELEE_DATA_SEGMENT, offset);
}

// The planar driver's sixteen colours as the EGA's default palette shows
// them; any other number a colour of its own.
constexpr uint8_t EGA[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

void rgb(uint8_t index, std::vector<uint8_t>& out)
{
    if (index < 16) {
        out.insert(out.end(), EGA[index], EGA[index] + 3);
        return;
    }
    // A multiplicative hash spreads neighbouring numbers over distant shades, each part 48 to 255.
    // Index 16 gives mix E3779B10h and so the colour 67, 247, 187.
    auto mix = static_cast<uint32_t>(index) * 2654435761u;
    out.insert(out.end(),
               {static_cast<uint8_t>(48 + (mix >> 24) % 208), static_cast<uint8_t>(48 + (mix >> 16) % 208),
                static_cast<uint8_t>(48 + (mix >> 8) % 208)});
}

} // namespace

std::vector<uint8_t> melee_page_picture(const std::vector<MeleeFigureCall>& calls, uint16_t page,
                                        uint8_t fill)
{
    std::vector<uint8_t> pixels(WIDTH * HEIGHT, fill);
    uint16_t images = static_cast<uint16_t>(melee_image_cuts().size());
    for (const MeleeFigureCall& c : calls) {
        // Figure 0 and numbers past the last figure are passed over before the tables are read.
        if (c.page != page || c.figure == 0 || c.figure > MELEE_LAST_FIGURE) {
            continue;
        }
        uint16_t image = ds16(static_cast<uint16_t>(MELEE_FIGURE_IMAGE + 2 * c.figure));
        // The box functions index the cut list without a check, so an image number past its end
        // must stop here.
        if (image >= images) {
            continue;
        }
        // The sum is cut to 16 bits and read as signed: x 2 with an offset of FFF8h gives -6, and
        // the box loses its six left columns to the clipping below.
        int x = static_cast<int16_t>(c.x + ds16(static_cast<uint16_t>(MELEE_FIGURE_DX + 2 * c.figure)));
        int y = static_cast<int16_t>(c.y + ds16(static_cast<uint16_t>(MELEE_FIGURE_DY + 2 * c.figure)));
        uint8_t colour = melee_image_colour(image);
        if (colour == 0) {
            continue;
        }
        for (int j = 0; j < melee_image_box_height(image); ++j) {
            for (int i = 0; i < melee_image_box_width(image); ++i) {
                int px = x + i, py = y + j;
                if (px >= 0 && px < WIDTH && py >= 0 && py < HEIGHT) {
                    pixels[static_cast<size_t>(py * WIDTH + px)] = colour;
                }
            }
        }
    }
    // One white space must end the header, as the pixel bytes follow at once, three for each
    // pixel.
    std::string header = "P6 320 400 255\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    for (uint8_t p : pixels) {
        rgb(p, out);
    }
    return out;
}
