// The duel program's entries in the machine's entry-point table.
#pragma once

void duel_register_entry_points();
