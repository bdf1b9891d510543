// The emulated display adapter: mode 13h in plain memory at A000h, the
// 16-colour planar modes at register level, and the 256-entry DAC.
#pragma once

#include <cstdint>

extern uint8_t planar_mode;
extern uint8_t vga_mode;
// Red, green and blue of each entry, 6 bits each.
extern uint8_t vga_dac[256][3];

// The 320x200 indexed frame built from the four planes.
void vga_frame_to_indexed(uint8_t* out);
