// A melee graphics page as the planar driver holds it after a list of
// figure calls, painted with the image set of tests/support/melee_image_set.h:
// the page filled with one colour, then each figure's image box (its
// colour-0 pixels transparent), clipped to the 320 by 400 page; as a binary
// PPM through the EGA's sixteen colours. The figure tables are read
// from the emulated data segment.
#pragma once

#include <cstdint>
#include <vector>

struct MeleeFigureCall {
    uint16_t page, figure, x, y;
    bool operator==(const MeleeFigureCall&) const = default;
};

std::vector<uint8_t> melee_page_picture(const std::vector<MeleeFigureCall>& calls, uint16_t page,
                                        uint8_t fill);
