// INT of the native game code: the running module's interrupt hook first,
// then the machine's own DOS and BIOS services.
#pragma once

#include <cstdint>

void pc_soft_interrupt(uint8_t interrupt_number);
