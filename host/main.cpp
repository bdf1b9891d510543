// The program's entry: the native code into the machine's table, then the
// host's start-up, the game and the end.
#include "host/entry_table.h"
#include "host/host.h"
#include "machine/programs/run.h"

int main(int argc, char** argv)
{
    host_register_entry_points();
    host_main(argc, argv, mod_run_game);
}
