// The scenery's part of the battle's test kit.
#include "tests/support/warfield_scenery.h"

#include <string>

#include "tests/support/picture_encoder.h"
#include "tests/support/program_image_builder.h"

namespace {

// Writes the scenery's tables into a program image and builds two pictures in memory: a 320 by 200
// page with four distinct corners, and a PPM view of a terrain grid. The picture functions keep no
// state, and the encoded page is made from the pixel function that callers can also use, so both
// start from the same pixels. The tables lie end to end: 16 palette bytes from 0x1716 reach
// 0x1726, and 32 masks of 4 bytes from 0x17A8 reach 0x1828. A longer table would therefore
// overwrite its neighbour.
constexpr uint16_t PALETTE = 0x1716, CORNER_IMAGE = 0x1726;
constexpr uint16_t TEXTURE_A = 0x1728, TEXTURE_B = 0x1768, BIT_MASKS = 0x17A8;
constexpr uint16_t ROW_INSETS = 0x1828, CORNER_PROGRAM = 0x1840;

// The low word goes first, in the x86's byte order: 0x38818115 at 0x1728 puts 0x8115 there and
// 0x3881 at 0x172A.
void put32(ProgramImageBuilder& b, uint16_t offset, uint32_t value)
{
    b.put16(offset, static_cast<uint16_t>(value));
    b.put16(static_cast<uint16_t>(offset + 2), static_cast<uint16_t>(value >> 16));
}

} // namespace

void warfield_put_scenery_tables(ProgramImageBuilder& b)
{
    b.put_bytes(PALETTE, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 0, 1, 1, 2, 3, 3});
    b.put16(CORNER_IMAGE, 0);
    const uint32_t texture_a[16] = {0x38818115, 0x88818112, 0x77C993EE, 0xC82E7433, 0x882BD411, 0x88A42511,
                                    0xCCE81737, 0x3F500AF6, 0x10F54F08, 0x205AAA04, 0x40355C03, 0x753AAD5A,
                                    0x6AB55EAA, 0xB54AB354, 0x077E7EE2, 0x4CC3C330};
    const uint32_t texture_b[16] = {0x00000000, 0x00100010, 0x00920092, 0x00540054, 0x00380038, 0x31FF31FF,
                                    0x00000000, 0x00000000, 0x00000000, 0x10001000, 0x92009200, 0x54005400,
                                    0x38003800, 0xFF19FF19, 0x00000000, 0x00000000};
    for (uint16_t r = 0; r < 16; ++r) {
        put32(b, static_cast<uint16_t>(TEXTURE_A + 4 * r), texture_a[r]);
        put32(b, static_cast<uint16_t>(TEXTURE_B + 4 * r), texture_b[r]);
    }
    for (uint16_t i = 0; i < 32; ++i) {
        // The shift has to be unsigned for i = 31; that last mask, 0x80000000, lands at 0x1824,
        // just below the row insets.
        put32(b, static_cast<uint16_t>(BIT_MASKS + 4 * i), 1u << i);
    }
    const uint16_t insets[12] = {4, 2, 1, 1, 0, 0, 0, 0, 1, 1, 2, 4};
    for (uint16_t i = 0; i < 12; ++i) {
        b.put16(static_cast<uint16_t>(ROW_INSETS + 2 * i), insets[i]);
    }
    // (opcode, operand): turns, draws and moves of the knot at a corner.
    const int16_t program[57] = {4, 16384, 6, 4,  4, 16384,  6, 2,  4, 16384, 6, 2,      4, 16384, 6, 4,
                                 1, -2,    1, 10, 4, -16384, 5, 1,  6, 1,     4, -16384, 5, 1,     4, -16384,
                                 6, 1,     5, 2,  4, 16384,  5, 2,  1, 0,     6, 0,      4, 16384, 5, 1,
                                 4, 16384, 5, 3,  4, 16384,  1, -1, 0};
    // The 57 words are 28 pairs and a lone closing 0. The cast keeps a negative operand's bits, so
    // -16384 is stored as 0xC000.
    for (uint16_t i = 0; i < 57; ++i) {
        b.put16(static_cast<uint16_t>(CORNER_PROGRAM + 2 * i), static_cast<uint16_t>(program[i]));
    }
}

std::vector<uint8_t> warfield_sigils_pixels()
{
    std::vector<uint8_t> pixels(320 * 200, 6);
    // Corner c: stripes of its own colours, across for the top ones and
    // down for the bottom ones, with a diagonal so no two mirror.
    const int left[4] = {0, 288, 0, 288}, top[4] = {0, 0, 180, 180};
    const uint8_t colours[4][2] = {{4, 14}, {1, 11}, {2, 10}, {5, 13}};
    for (int c = 0; c < 4; ++c) {
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 32; ++x) {
                // Stripes are 2 and 3 rows high in corners 0 and 1, 3 and 4 columns wide in
                // corners 2 and 3.
                bool stripe = c < 2 ? (y / (c + 2)) % 2 == 0 : (x / (c + 1)) % 2 == 0;
                // The diagonal is tested first and moves right by c. In corner 1, (5, 4) gets 15,
                // while (0, 4) lies in the odd stripe 4 / 3 = 1 and gets 11.
                uint8_t colour = x == y + c ? 15 : colours[c][stripe ? 0 : 1];
                pixels[static_cast<size_t>(320 * (top[c] + y) + left[c] + x)] = colour;
            }
        }
    }
    return pixels;
}

std::vector<uint8_t> warfield_sigils_picture()
{
    PictureEncoderInput input;
    // Width times height must match the 64000 pixels supplied below.
    input.width = 320;
    input.height = 200;
    input.pixels = warfield_sigils_pixels();
    return pic_encode_picture(input);
}

std::vector<uint8_t> terrain_grid_ppm(const std::vector<uint8_t>& grid)
{
    // The size is fixed here and the grid's length is not checked, so the caller must pass 84 * 54
    // = 4536 cells, row by row; they become 13608 bytes after the header.
    std::string header = "P6\n84 54\n255\n";
    std::vector<uint8_t> ppm(header.begin(), header.end());
    for (uint8_t code : grid) {
        uint8_t rgb[3];
        switch (code) {
        case 0:
            rgb[0] = 32, rgb[1] = 96, rgb[2] = 32; // free ground
            break;
        case 245:
            rgb[0] = 255, rgb[1] = 0, rgb[2] = 255; // corner picture
            break;
        case 247:
            rgb[0] = 0, rgb[1] = 200, rgb[2] = 0; // blobs
            break;
        case 249:
            rgb[0] = 0, rgb[1] = 128, rgb[2] = 255; // cells
            break;
        case 250:
            rgb[0] = 255, rgb[1] = 255, rgb[2] = 0; // side-line dots
            break;
        case 253:
            rgb[0] = 255, rgb[1] = 128, rgb[2] = 0; // ticks
            break;
        case 254:
            rgb[0] = 255, rgb[1] = 255, rgb[2] = 255; // band edges
            break;
        default:
            // The code itself goes into the blue channel, so an unexpected 7 can be read back from
            // (255, 0, 7).
            rgb[0] = 255, rgb[1] = 0, rgb[2] = static_cast<uint8_t>(code); // anything else stands out
            break;
        }
        ppm.insert(ppm.end(), rgb, rgb + 3);
    }
    return ppm;
}
