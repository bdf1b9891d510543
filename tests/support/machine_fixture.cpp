// The tests' reset: registrations a test made are dropped as well as state.
#include "tests/support/machine_fixture.h"

#include "machine/pc/entry_points.h"
#include "machine/pc/fatal.h"
#include "machine/pc/game_files.h"
#include "machine/pc/machine_reset.h"
#include "machine/programs/programs_reset.h"
#include "os/os.h"
#include "tests/support/fake_host.h"

void machine_test_reset()
{
    fake_host_uninstall();
    entry_points = MachineEntryPoints{};
    pc_set_fatal_callback(nullptr);
    mod_game_file_check_values_clear();
    // The trace switches a case turned on; they are read afresh after the reset.
    os_unsetenv("DOS_DEBUG");
    os_unsetenv("REALM_DEBUG_FILES");
    pc_machine_reset();
    mod_programs_reset();
}
