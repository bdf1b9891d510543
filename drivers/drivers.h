// Puts the resident drivers, the resident services and the picture decoder
// into the machine's entry-point table.
#pragma once

void drivers_register_entry_points();
