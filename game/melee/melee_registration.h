// The melee program's entries in the machine's entry-point table.
#pragma once

void melee_register_entry_points();
