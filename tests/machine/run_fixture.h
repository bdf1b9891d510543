// A whole run of the machine against a FakeHost, a synthetic game folder and
// fake programs.
#pragma once

#include <gtest/gtest.h>

#include "machine/pc/entry_points.h"
#include "machine/pc/hooks.h"
#include "machine/programs/run.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_programs.h"
#include "tests/support/game_folder.h"
#include "tests/support/machine_fixture.h"

class MachineRun : public MachineTest {
  protected:
    MachineRun() : host(folder.path())
    {
        folder.add_resident_files('A');
        folder.add_program_files();
    }

    int run() { return mod_run_game(host.host()); }

    GameFolder folder;
    FakeHost host;
    FakePrograms programs;
};
