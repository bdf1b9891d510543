// The VGA dump that TESSARIN_DEBUGVGA adds to every screenshot: the mode,
// the registers that place the picture, and the colours it uses.
#include <cstdio>

#include "host/host.h"
#include "machine/host_seam.h"

void host_vga_dump(FILE* out, long frame)
{
    std::fprintf(out, "frame %ld: mode %02X planar %d\n", frame, vga_mode, planar_mode ? 1 : 0);
    static uint8_t picture[FRAME_PIXELS];
    vga_frame_to_indexed(picture);
    int counts[256] = {};
    for (uint8_t index : picture)
        ++counts[index];
    for (int i = 0; i < 256; ++i) {
        if (counts[i] > 0)
            std::fprintf(out, "  index %02X: %d pixels, DAC %02X %02X %02X\n", i, counts[i], vga_dac[i][0],
                         vga_dac[i][1], vga_dac[i][2]);
    }
}
