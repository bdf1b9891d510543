// The resident services (interrupts 5Ah to 61h): keyboard polling and
// reading, the shift-state reset and the joystick with its calibration.
// Their data stays where the machine loaded SUNDRY.EXE.
#pragma once

#include <cstdint>

#include "drivers/gfx_frame.h"
#include "machine/pc/pc_facts.h"

constexpr uint16_t SVC_CS = SERVICES_SEGMENT;
constexpr uint16_t SVC_DS = SVC_CS + 0x15; // 1998h

namespace svc_var {
constexpr uint16_t JOY_NEG_RANGE = 0x0050;
constexpr uint16_t JOY_POS_RANGE = 0x0058;
constexpr uint16_t JOY_MIN = 0x0060;
constexpr uint16_t JOY_MAX = 0x0068;
constexpr uint16_t JOY_CENTRE = 0x0070;
constexpr uint16_t JOY_COUNT = 0x0078;
constexpr uint16_t JOY_RESULT = 0x0080;
} // namespace svc_var

// The services' frame: the argument read through DS.
extern const DriverFrame SVC_FRAME;

// Runs service 5Ah-61h as a far call: return address at SS:SP, the
// argument of 5Fh above it; the far return pops the address.
void svc_entry(uint8_t interrupt_number);
// Runs the services from a code offset until a return leaves them.
void svc_body(uint16_t code_offset);
