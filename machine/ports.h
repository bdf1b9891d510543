// IN and OUT of the native game code: routed to the emulated devices with
// the current emulated time.
#pragma once

#include <cstdint>

uint8_t pc_port_in(uint16_t port);
void pc_port_out(uint16_t port, uint8_t value);
