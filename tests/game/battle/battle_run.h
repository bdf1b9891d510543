// The battle program run whole through mod_run_game and its real entry on
// the kit's folder: WARFIELD.EXE from the WarfieldBuilder, SIGILS.PIC and
// the title kit's resident files and fonts; a FakeHost with a fixed seed
// and a frame budget; the fake title (1) and strategic main (a battle,
// then 0), which sets the battle's inputs before it and reads the results
// on its resume.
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
#include "tests/support/warfield_builder.h"

struct BattleResults {
    bool resumed = false;
    uint16_t won = 0xFFFF, lost = 0xFFFF, withdrew = 0xFFFF, enemy_lost = 0xFFFF, player_lost = 0xFFFF;
};

class BattleRun : public MachineTest {
    friend struct BattleRunAccess;

  protected:
    BattleRun();
    ~BattleRun() override;

    void prepare();
    // What mod_run_game answers; -2 when the frame budget ran out.
    int run();
    uint16_t battle16(uint16_t offset) const;

    // The battle's graphics calls (entry, first argument) and a callback
    // run before each is passed on to the resident driver.
    std::vector<std::pair<int, uint16_t>> graphics;
    std::function<void(int entry, uint16_t first_argument)> on_graphics;

    GameFolder folder;
    WarfieldBuilder warfield;
    FakeHost host{folder.path()};
    FakePrograms programs;
    GateRecorder recorder;
    uint64_t frame_budget = 200000;
    std::vector<std::pair<uint16_t, uint16_t>> inputs;
    BattleResults results;
};
