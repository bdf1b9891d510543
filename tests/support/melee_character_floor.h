// The characters' bench floor outside a test fixture: the machine reset,
// the melee's module started on the test kit's image (with the
// characters' tables) and its start values set, no drivers, and an override hook that takes the
// drawing and whatever routines `taken` lists. For the fuzz target and the
// benchmark.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "machine/pc/hooks.h"
#include "tests/support/melee_character_bench.h"

// What the module's exit throws.
struct MeleeFloorExit {
    int code;
};

class MeleeCharacterFloor {
  public:
    MeleeCharacterFloor();
    ~MeleeCharacterFloor();
    MeleeCharacterFloor(const MeleeCharacterFloor&) = delete;
    MeleeCharacterFloor& operator=(const MeleeCharacterFloor&) = delete;

    // A near call on a fresh stack: its answer in AX.
    static uint16_t call(void (*routine)(), std::initializer_list<uint16_t> args = {});

    // Offsets in segment 1000 taken with AX = 0 (nothing else happens).
    std::vector<uint16_t> taken;
    // Routine entries reported since the last clear.
    uint64_t steps = 0;
    // Called at every entry after counting (e.g. a step budget).
    void (*on_step)(uint64_t steps) = nullptr;

    std::vector<TraceId> traced;
    MeleeCharacterBench bench{call, traced};

    static MeleeCharacterFloor* current;
};
