// A small title machine for the main flow's set-up, the input routines and
// the shared waits: the title's data segment with its stack and the hand-
// over pointer, a link whose keys and waits follow scripts and whose exit
// throws ProgramExit, and the program rig's gate recorder in place of the
// graphics driver, the sound driver and the resident services.
#pragma once

#include <cstdint>
#include <deque>

#include "game/title/title_data.h"
#include "tests/support/program_rig.h"

class TitleRig : public ProgramRig {
    friend struct TitleRigAccess;

  protected:
    TitleRig();

    // What the joystick button call answers, in turn (1 = down); empty: 0.
    std::deque<uint16_t> button;
    // What the link's clock_random answers.
    uint32_t clock = 0;

    // The other services answer 0; only the button call reads `button`.
    uint16_t service_answer(int number) override;
};
