// A small duel machine for the duel's routines called one at a time: the
// ClashBuilder's data segment (DS = SS, the stack high in it) with the
// hand-over pointer, the real DOS on a temporary game folder, the real
// picture decoder, a link whose keys, equipment word and waits follow
// scripts and whose exit throws ProgramExit, and the program rig's gate
// recorder in place of the graphics driver, the sound driver and the
// resident services.
#pragma once

#include <cstdint>
#include <vector>

#include "game/duel/duel_data.h"
#include "tests/support/clash_builder.h"
#include "tests/support/game_folder.h"
#include "tests/support/program_rig.h"

using DuelGfxCall = RigGfxCall;

class DuelRig : public ProgramRig {
    friend struct DuelRigAccess;

  protected:
    DuelRig();
    ~DuelRig() override;

    // Copies the builder's data segment into memory (the constructor loads
    // the default one).
    void load(const ClashBuilder& clash);

    // The equipment word of int 11h.
    uint16_t equipment = 0x0000;
    // Rows entry 17 put, by page: 320 x 200 bytes each.
    std::vector<uint8_t> page_rows[4];

    // Keeps the rows entry 17 puts.
    void graphics_seen(const RigGfxCall& call) override;

    GameFolder folder;
};
