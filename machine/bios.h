// BIOS services of the machine and the modules' keyboard models.
#pragma once

#include <cstdint>

// Whether the running module's keyboard handler is installed, and one make
// or break code of scan-code set 1 for it (from the host's key handling).
bool bios_module_keyboard_hooked();
void bios_module_keyboard_scan(uint8_t scan, bool extended, bool pressed);
