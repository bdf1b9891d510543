// The strategic program's entries in the machine's entry-point table.
#pragma once

void realm_register_entry_points();
