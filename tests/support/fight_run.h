// A fight program run whole through mod_run_game and its real entry on the
// kit's folder: a FakeHost with a fixed seed and a frame budget, the fake
// title (1) and strategic main (the fight, then 0), the drivers registered
// with a tee of the program's graphics calls, and the recorder of its
// driver calls (sound letter A: the recorder's fake AdLib entry). The
// strategic main sets the fight's inputs before it and reads the results
// on its resume. The duel's and the battle's runs are this with their own
// builder, registration and result words.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "tests/support/fake_host.h"
#include "tests/support/fake_programs.h"
#include "tests/support/game_folder.h"
#include "tests/support/gate_recorder.h"
#include "tests/support/machine_fixture.h"

struct FightResults {
    bool resumed = false;
    uint16_t won = 0xFFFF, lost = 0xFFFF, withdrew = 0xFFFF;
};

class FightRun : public MachineTest {
    friend struct FightRunAccess;

  protected:
    FightRun();
    ~FightRun() override;

    // Registers the drivers behind the graphics tee, then the program
    // (`register_program`), the recorder and the fake AdLib; the strategic
    // main plays fight `kind` (1 duel, 2 battle) and on its resume sets
    // `results` and calls `read_results`.
    void prepare_fight(int kind, FightResults& results, const std::function<void()>& register_program,
                       std::function<void()> read_results);
    // What mod_run_game answers; -2 when the frame budget ran out.
    int run();

    // The program's graphics calls (entry, first argument) and a callback
    // run before each is passed on to the resident driver.
    std::vector<std::pair<int, uint16_t>> graphics;
    std::function<void(int entry, uint16_t first_argument)> on_graphics;

    GameFolder folder;
    FakeHost host{folder.path()};
    FakePrograms programs;
    GateRecorder recorder;
    uint64_t frame_budget = 40000;
    // Hand-over words the strategic main sets before the fight (offset, value).
    std::vector<std::pair<uint16_t, uint16_t>> inputs;
};
