// The duel program run whole through mod_run_game and its real entry on
// the kit's folder: a FakeHost with a fixed seed and a frame budget, the
// fake title (1) and strategic main (a duel, then 0), the drivers, the
// duel's run-time and its own entries registered, and the recorder of its
// driver calls (sound letter A: the recorder's fake AdLib entry). The
// strategic main sets the fight's inputs before the duel and reads the
// results on its resume.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "tests/support/clash_builder.h"
#include "tests/support/clash_kit.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_programs.h"
#include "tests/support/game_folder.h"
#include "tests/support/gate_recorder.h"
#include "tests/support/machine_fixture.h"

struct DuelResults {
    bool resumed = false;
    uint16_t won = 0xFFFF, lost = 0xFFFF, withdrew = 0xFFFF, wounded = 0xFFFF, sound = 0xFFFF;
};

class DuelRun : public MachineTest {
    friend struct DuelRunAccess;

  protected:
    DuelRun();
    ~DuelRun() override;

    // Writes the kit with the builder and options and registers the entries.
    void prepare(const ClashKitOptions& options = {});
    // Runs the game; what mod_run_game answers.
    int run();
    uint16_t duel16(uint16_t offset) const;

    // The duel's graphics calls (its gate goes to the driver's entry, not
    // to the override slot): entry and first argument, and a callback run
    // before each is passed on.
    std::vector<std::pair<int, uint16_t>> graphics;
    std::function<void(int entry, uint16_t first_argument)> on_graphics;

    GameFolder folder;
    ClashBuilder clash;
    FakeHost host{folder.path()};
    FakePrograms programs;
    GateRecorder recorder;
    uint64_t frame_budget = 40000;
    // Hand-over words the strategic main sets before the duel (offset, value).
    std::vector<std::pair<uint16_t, uint16_t>> inputs;
    DuelResults results;
};
