// The field battle's scenery in the test kit: the data image's scenery
// tables (the WarfieldBuilder writes them), a SIGILS.PIC whose four corner
// pictures differ, and an 84 x 54 picture of a terrain grid.
#pragma once

#include <cstdint>
#include <vector>

class ProgramImageBuilder;

// The second colour set's palette block, the corner image word (0), the
// two textures, the bit masks, the blobs' row insets and the frame's
// corner program.
void warfield_put_scenery_tables(ProgramImageBuilder& b);

// The picture's 320 x 200 pixels: a plain ground with a different pattern
// in each 32 x 20 corner.
std::vector<uint8_t> warfield_sigils_pixels();
// SIGILS.PIC in the game's picture format.
std::vector<uint8_t> warfield_sigils_picture();

// The 4536 bytes of a terrain grid (84 by 54) as a binary PPM, one fixed
// colour per code.
std::vector<uint8_t> terrain_grid_ppm(const std::vector<uint8_t>& grid);
