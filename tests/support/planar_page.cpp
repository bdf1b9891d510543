// The planar pages read back.
#include "tests/support/planar_page.h"

#include <string>

#include "drivers/egagfx_driver.h"
#include "machine/pc/memory.h"
#include "machine/pc/vga.h"
#include "tests/support/reference_image.h"

// Rebuilds indexed pixels from the four bit planes of a driver page, and renders the displayed
// frame as a PPM. The page's place and row starts come from the driver's own tables in memory, so
// the driver must have filled them before planar_page is called.
std::vector<uint8_t> planar_page(uint16_t page, uint16_t rows)
{
    std::vector<uint8_t> pixels(320u * rows, 0);
    uint16_t segment = pc_read16(EGAGFX_CS, static_cast<uint16_t>(egagfx_var::PAGE_TABLE + 2 * page));
    bool wide = pc_read16(EGAGFX_CS, egagfx_var::DOUBLE_WIDTH) != 0;
    uint32_t base = (static_cast<uint32_t>(segment) - 0xA000u) * 16u;
    for (uint32_t y = 0; y < rows; ++y) {
        uint32_t row = pc_read16(EGAGFX_CS, static_cast<uint16_t>(egagfx_var::ROW_OFFSETS + 2 * y));
        for (uint32_t x = 0; x < 320; ++x) {
            uint32_t px = wide ? 2 * x : x;
            // Plane offsets wrap at 64 KB. Segment A200h gives base 2000h, and pixel 10 lies in
            // the row's second byte under mask 20h.
            uint32_t at = (base + row + px / 8u) & 0xFFFFu;
            uint8_t bit = static_cast<uint8_t>(0x80u >> (px % 8u));
            uint8_t colour = 0;
            for (uint32_t p = 0; p < 4; ++p) {
                if ((vga_planes[p][at] & bit) != 0) {
                    colour = static_cast<uint8_t>(colour | (1u << p));
                }
            }
            pixels[320u * y + x] = colour;
        }
    }
    return pixels;
}

std::vector<uint8_t> planar_screen_ppm()
{
    if (planar_mode == 0) {
        return screen_ppm();
    }
    std::vector<uint8_t> frame(320u * 200u);
    vga_frame_to_indexed(frame.data());
    std::string header = "P6\n320 200\n255\n";
    std::vector<uint8_t> ppm(header.begin(), header.end());
    for (uint8_t index : frame) {
        for (int k = 0; k < 3; ++k) {
            // Scales a 6-bit DAC level to 8 bits: 63 becomes 255 and 32 becomes 129.
            ppm.push_back(static_cast<uint8_t>((vga_dac[index][k] & 63) * 255 / 63));
        }
    }
    return ppm;
}
