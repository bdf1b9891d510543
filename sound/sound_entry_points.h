// Puts the sound chips and the four sound drivers into the machine's
// entry-point table.
#pragma once

void sound_register_entry_points();
