// The duel program's game folder for the tests: on top of the title kit's
// resident files and the program files, CLASH.EXE from a ClashBuilder, the
// three backdrops as plain pictures, the four sprite sheets (each image
// record's inside filled in a colour of its own, the wound marks below
// y 162) in the data archive, and the file the game-disk prompt looks for.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/clash_builder.h"
#include "tests/support/game_folder.h"

struct ClashKitOptions {
    // A sheet (kind 2-5) left out of the archive and the folder.
    int omit_sheet_kind = -1;
    // Leave out the file the prompt looks for.
    bool omit_disk_file = false;
};

// The colour the kit fills image n's inside with.
uint8_t clash_image_colour(uint16_t n);

void clash_kit_write(GameFolder& folder, const ClashBuilder& clash = ClashBuilder(),
                     const ClashKitOptions& options = {});
// Only the duel's own files (CLASH.EXE, backdrops, sheets, the prompt's
// file), for a folder whose other programs come from their own kits.
void clash_kit_write_own(GameFolder& folder, const ClashBuilder& clash = ClashBuilder(),
                         const ClashKitOptions& options = {});
