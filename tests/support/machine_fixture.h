// The reset state every test that sets up a machine starts from, so that a
// test binary run whole in one process behaves as one case per process.
#pragma once

#include <gtest/gtest.h>

// The registrations (entry-point table, fatal callback, the game files'
// check values) emptied, then the machine's
// reset and the programs' reset in their stated order.
void machine_test_reset();

// A fixture whose construction resets the machine before any member or
// derived fixture builds on it.
class MachineTest : public ::testing::Test {
  protected:
    MachineTest() { machine_test_reset(); }
};
