// A small melee machine for the melee's routines called one at a time: the
// BrawlBuilder's image (the data segment with the stack high in it, the
// second code segment), the hand-over pointer, the real DOS on a temporary
// game folder with a free arena from 4887h, a link whose keys and waits
// follow scripts and whose exit throws ProgramExit, the program rig's gate
// recorder in place of the graphics drivers, the sound driver and the
// resident services, and
// the stand-ins that take the routines a test leaves out.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "game/melee/melee_data.h"
#include "tests/support/brawl_builder.h"
#include "tests/support/game_folder.h"
#include "tests/support/melee_stand_ins.h"
#include "tests/support/program_rig.h"

using MeleeGfxCall = RigGfxCall;

class MeleeRig : public ProgramRig {
    friend struct MeleeRigAccess;

  protected:
    MeleeRig();
    ~MeleeRig() override;

    // Copies the builder's image into memory (the constructor loads the
    // default one) and points the hand-over pointer at 1942h.
    void load(const BrawlBuilder& brawl);

    // Each wait answers tick_count + ticks_per_wait (or what `wait_answer`
    // says).
    std::function<uint16_t(uint16_t code_offset)> wait_answer;
    std::vector<uint16_t> wait_sites;
    // The link's random word.
    uint32_t random_word = 0;
    // Traced TraceIds, in order.
    std::vector<TraceId> traced;

    GameFolder folder;
    MeleeStandIns stand_ins;
};
