// The battle program run whole through the fights' run fixture, on the
// kit's folder: WARFIELD.EXE from the WarfieldBuilder, SIGILS.PIC and the
// title kit's resident files and fonts; the battle's losses read with the
// results on the resume.
#pragma once

#include <cstdint>

#include "tests/support/fight_run.h"
#include "tests/support/warfield_builder.h"

struct BattleResults : FightResults {
    uint16_t enemy_lost = 0xFFFF, player_lost = 0xFFFF;
};

class BattleRun : public FightRun {
  protected:
    BattleRun() { frame_budget = 200000; }

    void prepare();
    uint16_t battle16(uint16_t offset) const;

    WarfieldBuilder warfield;
    BattleResults results;
};
