// Puts the programs' C start-ups and the run-time's other entries into the
// machine's entry-point table.
#pragma once

void rtl_register_entry_points();
