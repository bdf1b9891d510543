// The kit's duel fight in the variant the two-fighter form reads: the
// default fight with the skill masks 2113, 257, 1, 0 and the form's own
// move deltas as the move table; and the data segment as a 64 KB image.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/clash_builder.h"

// The form's move deltas: (frame, dx, dy).
struct ClashFormMove {
    int16_t frame, dx, dy;
};
const std::vector<ClashFormMove>& clash_form_moves();

void clash_form_fight(ClashBuilder& clash);
// The builder's data segment from DS:0, zero behind its initialised part.
std::vector<uint8_t> clash_data_image(const ClashBuilder& clash);
