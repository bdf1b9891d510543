// The title program's entries in the machine's entry-point table.
#pragma once

void title_register_entry_points();
