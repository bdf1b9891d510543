// The emulated display adapter: mode 13h in plain memory at A000h, the
// 16-colour planar modes at register level, and the 256-entry DAC.
#pragma once

#include <cstdint>

extern uint8_t planar_mode;
extern uint8_t vga_mode;
// Red, green and blue of each entry, 6 bits each.
extern uint8_t vga_dac[256][3];

constexpr uint32_t VGA_PLANE_SIZE = 0x10000;

// The four bit planes behind the A000h window and the latches that every
// planar read loads.
extern uint8_t vga_planes[4][VGA_PLANE_SIZE];
extern uint8_t vga_latches[4];

// The register files and the index each data port writes next.
struct VgaRegisters {
    uint8_t sequencer[8];  // 2 map mask, 4 memory mode
    uint8_t graphics[16];  // 0 set/reset ... 8 bit mask
    uint8_t crtc[32];      // 0Ch/0Dh start address, 13h offset
    uint8_t attribute[32]; // 00h-0Fh palette, 10h mode, 11h overscan, 12h plane enable, 14h colour select
    uint8_t sequencer_index;
    uint8_t graphics_index;
    uint8_t crtc_index;
    uint8_t attribute_index;
    uint8_t attribute_flipflop; // 0: the next 3C0h write is an index, 1: data
    uint8_t attribute_pas;      // bit 5 of the last attribute index written
};
extern VgaRegisters vga_registers;

// Everything back to the process-start state: planar mode off, registers,
// planes, latches and DAC zero.
void vga_reset();

// The video BIOS mode set (int 10h AH=00h); the default DAC colours of the
// planar modes are the BIOS's business, not done here.
void vga_set_mode(uint8_t mode);

// OUT to the register ports 3C0h, 3C4h, 3C5h, 3CEh, 3CFh, 3D4h, 3D5h;
// answers false for every other port.
bool vga_port_out(uint16_t port, uint8_t value);
// A word OUT (OUT DX,AX): the low byte to the port, the high byte to the
// next one, as the programs' index-and-data writes to 3C4h, 3CEh and 3D4h do.
// Answers whether the adapter took either byte.
bool vga_port_out16(uint16_t port, uint16_t value);
// IN of the data ports 3C5h, 3CFh, 3D5h: the selected register's value
// (FFh for an index past the register file). False for any other port.
bool vga_port_in(uint16_t port, uint8_t* value);

// Every read of the status port 3DAh: the next 3C0h write is an index.
void vga_reset_attribute_flipflop();
// int 10h AX=1000h-1002h: attribute register (0-31) := value.
void vga_set_palette_register(uint8_t reg, uint8_t value);

// Planar accesses of segment A000h-AFFFh while planar_mode is on; outside
// the 64 KB window reads answer FFh and writes do nothing.
uint8_t vga_planar_read8(uint16_t segment, uint16_t offset);
void vga_planar_write8(uint16_t segment, uint16_t offset, uint8_t value);

// The 320x200 indexed frame built from the four planes.
void vga_frame_to_indexed(uint8_t* out);
