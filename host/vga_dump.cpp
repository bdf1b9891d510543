// The VGA dump that TESSARIN_DEBUGVGA adds to every screenshot: the mode,
// the registers that place the picture, and the colours it uses.
#include <cstdio>

#include "host/host.h"
#include "machine/programs/host_seam.h"

// Writes one header line with the mode, the planes and the registers, then a line for each colour
// index the converted picture holds. The picture goes into a static buffer, so two calls must not
// overlap. The stream stays open for the caller.
void host_vga_dump(FILE* out, long frame)
{
    unsigned long filled[4] = {0, 0, 0, 0};
    for (int plane = 0; plane < 4; ++plane) {
        // Counts bytes that are not zero, not pixels, so an empty plane shows as 0.
        for (uint32_t i = 0; i < VGA_PLANE_SIZE; ++i)
            filled[plane] += vga_planes[plane][i] != 0 ? 1 : 0;
    }
    std::fprintf(out, "frame %ld: mode %02X planar %d start %02X%02X offset %02X planes %lu %lu %lu %lu attr",
                 frame, vga_mode, planar_mode ? 1 : 0, vga_registers.crtc[0x0C], vga_registers.crtc[0x0D],
                 vga_registers.crtc[0x13], filled[0], filled[1], filled[2], filled[3]);
    for (int i = 0; i <= 0x14; ++i)
        std::fprintf(out, " %02X", vga_registers.attribute[i]);
    std::fprintf(out, " seq2 %02X gc5 %02X\n", vga_registers.sequencer[2], vga_registers.graphics[5]);
    static uint8_t picture[FRAME_PIXELS];
    vga_frame_to_indexed(picture);
    int counts[256] = {};
    // An index of 8 bits cannot run past the 256 counters.
    for (uint8_t index : picture)
        ++counts[index];
    for (int i = 0; i < 256; ++i) {
        if (counts[i] > 0)
            std::fprintf(out, "  index %02X: %d pixels, DAC %02X %02X %02X\n", i, counts[i], vga_dac[i][0],
                         vga_dac[i][1], vga_dac[i][2]);
    }
}
