// Fills the machine's entry-point table with the program's native code.
#pragma once

void host_register_entry_points();
