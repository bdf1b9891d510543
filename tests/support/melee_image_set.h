// The melee's image set for the tests: the four 320 by 200 pictures the
// start-up cuts, painted so that every cut rectangle holds a box whose
// colour and size follow from its image number (on colour 0), in a
// DataArchive or as plain files; and a small SIGILS.PIC for the battle.
// The colours are 1-15, which the planar driver keeps.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/game_folder.h"
#include "tests/support/picture_encoder.h"

struct MeleeImageCut {
    uint16_t set, x, y, w, h;
};

// The 372 cuts in the start-up's order.
const std::vector<MeleeImageCut>& melee_image_cuts();
// Image i's box: its colour and its size within the cut (the top left).
uint8_t melee_image_colour(uint16_t image);
uint16_t melee_image_box_width(uint16_t image);
uint16_t melee_image_box_height(uint16_t image);
// The four pictures (8-bit, with runs).
const std::vector<PictureEncoderInput>& melee_image_set_pictures();
// Writes the pictures under BrawlBuilder's names: into BrawlBuilder's
// archive, or as plain files.
void melee_image_set_write(GameFolder& folder, bool in_archive);
// SIGILS.PIC: a 4-bit picture of 64 by 24 with runs.
PictureEncoderInput sigils_picture();
