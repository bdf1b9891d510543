// A small battle machine for the battle's routines called one at a time:
// the WarfieldBuilder's data segment (DS = SS, the stack high in it) with
// the hand-over pointer, a link whose keys and waits follow scripts and
// whose exit throws ProgramExit, and the program rig's gate recorder in
// place of the graphics driver and the sound driver (the resident services
// come through the link).
#pragma once

#include <cstdint>

#include "game/battle/battle_data.h"
#include "tests/support/game_folder.h"
#include "tests/support/program_rig.h"
#include "tests/support/warfield_builder.h"

using BattleGfxCall = RigGfxCall;

class BattleRig : public ProgramRig {
    friend struct BattleRigAccess;

  protected:
    BattleRig();
    ~BattleRig() override;

    // Copies the builder's image into memory (the constructor loads the
    // default one) and points DS:26266 at the hand-over record.
    void load(const WarfieldBuilder& warfield);

    // The joystick the resident services report: call 97's word (x low,
    // y high) and the buttons held (bit n, call 95 with n).
    uint16_t joystick = 0;
    uint16_t buttons = 0;

    // The link's random callback (the clock the battle reads), or none.
    void link_random(uint32_t (*random)(void*));

    // The game folder the link names, for the file layer.
    GameFolder folder;
};
