// The duel program run whole through the fights' run fixture, on the
// kit's folder written by the ClashBuilder: the duel's run-time and its
// own entries registered, its result words read on the resume.
#pragma once

#include <cstdint>

#include "tests/support/clash_builder.h"
#include "tests/support/clash_kit.h"
#include "tests/support/fight_run.h"

struct DuelResults : FightResults {
    uint16_t wounded = 0xFFFF, sound = 0xFFFF;
};

class DuelRun : public FightRun {
  protected:
    // Writes the kit with the builder and options and registers the entries.
    void prepare(const ClashKitOptions& options = {});
    uint16_t duel16(uint16_t offset) const;

    ClashBuilder clash;
    DuelResults results;
};
