// The battle program's entries in the machine's entry-point table.
#pragma once

void battle_register_entry_points();
