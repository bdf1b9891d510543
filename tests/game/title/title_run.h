// The title program run whole through mod_run_game on the kit's folder: a
// FakeHost with a frame budget, the drivers, the title's run-time and its
// own entries registered, and the recorder of its driver calls (the sound
// driver is the recorder's fake AdLib entry).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/fake_host.h"
#include "tests/support/game_folder.h"
#include "tests/support/gate_recorder.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/overture_builder.h"
#include "tests/support/title_kit.h"

class TitleRun : public MachineTest {
  protected:
    TitleRun();
    ~TitleRun() override;

    // Writes the kit (with the builder and options) and registers the entries.
    void prepare(const TitleKitOptions& options = {});
    // Runs the game; what mod_run_game answers (the title's exit code).
    int run();
    // The hand-over record and the title's data segment after the run.
    uint16_t hand_over16(uint16_t offset) const;
    uint8_t title8(uint16_t offset) const;
    uint16_t title16(uint16_t offset) const;

    GameFolder folder;
    OvertureBuilder overture;
    FakeHost host{folder.path()};
    GateRecorder recorder;
    uint64_t frame_budget = 6000;
};
