// The registration table itself; empty until the program or a test fills it.
#include "machine/pc/entry_points.h"

MachineEntryPoints entry_points{};
