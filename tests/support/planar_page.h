// The melee's planar pages read back for the tests: page n of the planar
// driver, found through its page table and row offsets (x doubled in its
// wide mode), as 320 by 400 indexed pixels from the four bit planes; and
// the screen as the player sees it.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> planar_page(uint16_t page, uint16_t rows = 400);
// The displayed frame through the attribute palette and the DAC, as a
// binary PPM (the linear screen once the planar mode is off).
std::vector<uint8_t> planar_screen_ppm();
