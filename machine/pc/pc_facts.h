// Facts of the emulated PC that the machine, the drivers, the sound chips
// and the host share, each defined once: its clocks and the fixed segments
// of the resident files.
#pragma once

#include <cstdint>

// Interval-timer ticks per second: the unit of emulated time.
constexpr uint32_t PIT_HZ = 1193182;
// Samples per second of every sound the machine hands to the host.
constexpr uint32_t OUTPUT_RATE = 44100;

// The resident files' segments: services, the no-sound driver, the graphics
// driver (its fonts behind it), the park area and the sound driver.
constexpr uint16_t SERVICES_SEGMENT = 0x1983;
constexpr uint16_t NO_SOUND_SEGMENT = 0x19AA;
constexpr uint16_t GRAPHICS_SEGMENT = 0x19BD;
constexpr uint16_t PARK_SEGMENT = 0x1C72;
constexpr uint16_t SOUND_DRIVER_SEGMENT = 0xD000;
