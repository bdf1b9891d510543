// The VGA adapter at register level: the planar modes' latches, read and
// write modes and register files, the DAC, and the planes turned into the
// 320x200 indexed frame the host presents.
#include "machine/pc/vga.h"

#include <array>
#include <cstring>

uint8_t planar_mode = 0;
uint8_t vga_mode = 0;
uint8_t vga_dac[256][3];
uint8_t vga_planes[4][VGA_PLANE_SIZE];
uint8_t vga_latches[4];
VgaRegisters vga_registers{};

namespace {

constexpr uint32_t WINDOW_BASE = 0xA0000;
// Modes 0Dh, 0Eh, 10h and 12h.
constexpr uint32_t PLANAR_MODES = 0x56000;

// Indexed by the four-bit colour from the planes; the value is what vga_frame_to_indexed turns
// into a DAC index. Colours 8 to 15 go to entries 10h to 17h here, and to 38h to 3Fh in the table
// below.
constexpr uint8_t MODE_0D_PALETTE[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                         0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
constexpr uint8_t EGA_PALETTE[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// Each plane byte spread to eight pixel bytes, the leftmost pixel (bit 7)
// first in memory order.
constexpr std::array<uint64_t, 256> make_spread()
{
    std::array<uint64_t, 256> table{};
    for (uint32_t value = 0; value < 256; ++value) {
        uint64_t spread = 0;
        for (uint32_t pixel = 0; pixel < 8; ++pixel) {
            if (value & (0x80u >> pixel)) {
                // Bit 7 lands in the lowest byte and bit 0 in the highest, so 81h becomes
                // 0100000000000001h. Each byte is 0 or 1, which leaves room to shift in the other
                // planes' bits.
                spread |= uint64_t{1} << (pixel * 8);
            }
        }
        table[value] = spread;
    }
    return table;
}
constexpr std::array<uint64_t, 256> SPREAD = make_spread();

// Whether the window offset lies in the 64 KB the planes hold.
bool window_address(uint16_t segment, uint16_t offset, uint32_t& address)
{
    // Different segment and offset pairs can reach the same byte: A000h:0010h and A001h:0000h both
    // give address 10h. A800h:8000h gives B0000h, just past the window, and is refused with
    // address left unset.
    uint32_t linear = (static_cast<uint32_t>(segment) << 4) + offset;
    if (linear < WINDOW_BASE || linear - WINDOW_BASE >= VGA_PLANE_SIZE) {
        return false;
    }
    address = linear - WINDOW_BASE;
    return true;
}

uint8_t apply_function(uint8_t function, uint8_t data, uint8_t latch)
{
    switch (function) {
    case 1:
        return static_cast<uint8_t>(data & latch);
    case 2:
        return static_cast<uint8_t>(data | latch);
    case 3:
        return static_cast<uint8_t>(data ^ latch);
    default:
        return data;
    }
}

uint8_t rotate_right(uint8_t value, uint8_t count)
{
    count &= 7;
    if (count == 0) {
        return value;
    }
    return static_cast<uint8_t>((value >> count) | (value << (8 - count)));
}

} // namespace

void vga_reset()
{
    planar_mode = 0;
    vga_mode = 0;
    std::memset(vga_dac, 0, sizeof vga_dac);
    std::memset(vga_planes, 0, sizeof vga_planes);
    std::memset(vga_latches, 0, sizeof vga_latches);
    vga_registers = VgaRegisters{};
}

// Indexes, the attribute flip-flop, the DAC and the CRTC and attribute registers not named below
// keep their values across a mode set.
void vga_set_mode(uint8_t mode)
{
    VgaRegisters& r = vga_registers;
    std::memset(r.sequencer, 0, sizeof r.sequencer);
    std::memset(r.graphics, 0, sizeof r.graphics);
    // The mode number picks a bit of PLANAR_MODES: 0Dh finds bit 13 set, 13h finds bit 19 clear.
    // The test against 32 keeps the shift within the word.
    planar_mode = (mode < 32 && ((PLANAR_MODES >> mode) & 1u) != 0) ? 1 : 0;
    vga_mode = mode;

    // All four planes writable and a full bit mask, together with the zeros from above (write mode
    // 0, no rotation, no set/reset), make a plain write store its byte unchanged in every plane.
    r.sequencer[2] = 0x0F;
    r.sequencer[4] = 0x06;
    r.graphics[6] = 0x05;
    r.graphics[7] = 0x0F;
    r.graphics[8] = 0xFF;

    if (mode == 0x0D || mode == 0x0E) {
        std::memcpy(r.attribute, MODE_0D_PALETTE, 16);
        // The offset register counts words: 20 means 40 bytes or 320 pixels a row, 40 means 80
        // bytes or 640 pixels.
        r.crtc[0x13] = mode == 0x0D ? 20 : 40;
    } else {
        std::memcpy(r.attribute, EGA_PALETTE, 16);
        r.crtc[0x13] = 40;
    }
    r.attribute[0x10] = 0x01;
    r.attribute[0x12] = 0x0F;
    r.attribute[0x14] = 0x00;
    r.crtc[0x0C] = 0;
    r.crtc[0x0D] = 0;

    if (planar_mode) {
        std::memset(vga_planes, 0, sizeof vga_planes);
        std::memset(vga_latches, 0, sizeof vga_latches);
    }
}

bool vga_port_out(uint16_t port, uint8_t value)
{
    VgaRegisters& r = vga_registers;
    switch (port) {
    case 0x3C0:
        if (r.attribute_flipflop == 0) {
            // Five bits keep the index inside the 32 attribute registers, so the data write needs
            // no bounds test.
            r.attribute_index = value & 0x1F;
            r.attribute_pas = (value >> 5) & 1;
        } else {
            r.attribute[r.attribute_index] = value;
        }
        r.attribute_flipflop ^= 1;
        return true;
    case 0x3C4:
        // The index is kept as written; the data port checks it, and data for an index past the
        // file is dropped though the port still counts as taken.
        r.sequencer_index = value;
        return true;
    case 0x3C5:
        if (r.sequencer_index < sizeof r.sequencer) {
            r.sequencer[r.sequencer_index] = value;
        }
        return true;
    case 0x3CE:
        r.graphics_index = value;
        return true;
    case 0x3CF:
        if (r.graphics_index < sizeof r.graphics) {
            r.graphics[r.graphics_index] = value;
        }
        return true;
    case 0x3D4:
        r.crtc_index = value;
        return true;
    case 0x3D5:
        if (r.crtc_index < sizeof r.crtc) {
            r.crtc[r.crtc_index] = value;
        }
        return true;
    default:
        return false;
    }
}

bool vga_port_out16(uint16_t port, uint16_t value)
{
    // The low byte goes first because it selects the register the high byte fills: 0F02h to 3C4h
    // selects sequencer register 2, then stores 0Fh in it. Both calls are made before the results
    // are combined, so the second is never skipped.
    bool low = vga_port_out(port, static_cast<uint8_t>(value));
    bool high = vga_port_out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
    return low || high;
}

bool vga_port_in(uint16_t port, uint8_t* value)
{
    const VgaRegisters& r = vga_registers;
    uint8_t index;
    const uint8_t* file;
    uint8_t size;
    switch (port) {
    case 0x3C5:
        index = r.sequencer_index;
        file = r.sequencer;
        size = sizeof r.sequencer;
        break;
    case 0x3CF:
        index = r.graphics_index;
        file = r.graphics;
        size = sizeof r.graphics;
        break;
    case 0x3D5:
        index = r.crtc_index;
        file = r.crtc;
        size = sizeof r.crtc;
        break;
    default:
        return false;
    }
    *value = index < size ? file[index] : 0xFF;
    return true;
}

void vga_reset_attribute_flipflop()
{
    vga_registers.attribute_flipflop = 0;
}

void vga_set_palette_register(uint8_t reg, uint8_t value)
{
    // Goes straight to the register, leaving the port's index and flip-flop as they were.
    if (reg < sizeof vga_registers.attribute) {
        vga_registers.attribute[reg] = value;
    }
}

uint8_t vga_planar_read8(uint16_t segment, uint16_t offset)
{
    uint32_t a;
    if (!window_address(segment, offset, a)) {
        return 0xFF;
    }
    // All four latches load whichever read mode is set, since a later write takes its unmasked
    // bits, or in write mode 1 its whole bytes, from them.
    for (int i = 0; i < 4; ++i) {
        vga_latches[i] = vga_planes[i][a];
    }
    const uint8_t* g = vga_registers.graphics;
    if ((g[5] & 0x08) == 0) {
        return vga_latches[g[4] & 3];
    }
    // Colour compare: a bit is set where every selected plane matches.
    uint8_t result = 0xFF;
    // With 05h in register 2 and all planes selected, a result bit is 1 where planes 0 and 2 hold
    // 1 and planes 1 and 3 hold 0. With no plane selected the answer is FFh.
    for (int i = 0; i < 4; ++i) {
        if (g[7] & (1u << i)) {
            uint8_t colour = (g[2] & (1u << i)) ? 0xFF : 0x00;
            result &= static_cast<uint8_t>(~(vga_latches[i] ^ colour));
        }
    }
    return result;
}

void vga_planar_write8(uint16_t segment, uint16_t offset, uint8_t value)
{
    uint32_t a;
    if (!window_address(segment, offset, a)) {
        return;
    }
    const uint8_t* g = vga_registers.graphics;
    uint8_t map_mask = vga_registers.sequencer[2];
    uint8_t mask = g[8];
    uint8_t function = (g[3] >> 3) & 3;
    uint8_t rotated = rotate_right(value, g[3] & 7);
    uint8_t write_mode = g[5] & 3;
    if (write_mode == 3) {
        // In write mode 3 the rotated byte only narrows the bit mask; the data comes from
        // set/reset for every plane, whatever the enable register says.
        mask = static_cast<uint8_t>(rotated & mask);
    }
    for (int i = 0; i < 4; ++i) {
        if ((map_mask & (1u << i)) == 0) {
            continue;
        }
        uint8_t latch = vga_latches[i];
        uint8_t set_reset = (g[0] & (1u << i)) ? 0xFF : 0x00;
        uint8_t data;
        switch (write_mode) {
        case 0:
            data = (g[1] & (1u << i)) ? set_reset : rotated;
            break;
        case 1:
            // Copies the latch past the function and the bit mask; the continue moves on to the
            // next plane.
            vga_planes[i][a] = latch;
            continue;
        case 2:
            // Bit i of the written value fills the whole byte of plane i, so the value acts as a
            // colour and is not rotated.
            data = (value & (1u << i)) ? 0xFF : 0x00;
            break;
        default:
            data = set_reset;
            break;
        }
        uint8_t result = apply_function(function, data, latch);
        // Bits outside the mask come from the latch, not from the plane's present byte, so a
        // program must read the address first to keep its neighbouring pixels. Mask 80h, result
        // FFh and latch 0Fh store 8Fh.
        vga_planes[i][a] = static_cast<uint8_t>((mask & result) | (~mask & latch));
    }
}

// The buffer must hold 64000 bytes. It receives DAC indexes, not colours, and always 320 by 200
// pixels from the start address, so a wider mode yields only its left part.
void vga_frame_to_indexed(uint8_t* out)
{
    const VgaRegisters& r = vga_registers;
    uint32_t start = (static_cast<uint32_t>(r.crtc[0x0C]) << 8) | r.crtc[0x0D];
    uint32_t stride = r.crtc[0x13] != 0 ? r.crtc[0x13] * 2u : 40u;

    // Colour (after the plane enable) to the DAC index, per the attribute
    // palette, the mode control's bit 7 and the colour select.
    uint8_t colour_to_pixel[16];
    uint8_t colour_select = r.attribute[0x14];
    bool p54s = (r.attribute[0x10] & 0x80) != 0;
    for (uint32_t c = 0; c < 16; ++c) {
        uint8_t v = r.attribute[c];
        if (p54s) {
            // Colour select supplies the upper four bits: palette 05h with select 03h gives 35h.
            // Otherwise only its bits 2 and 3 count, as the top two bits: palette 3Fh with select
            // 04h gives 7Fh.
            colour_to_pixel[c] = static_cast<uint8_t>((v & 0x0F) | ((colour_select * 16u) & 0xFF));
        } else {
            colour_to_pixel[c] = static_cast<uint8_t>((v & 0x3F) | (((colour_select >> 2) & 3u) * 64u));
        }
    }
    // Repeats the plane enable in all eight bytes, so one AND removes a disabled plane from eight
    // pixels at once.
    uint64_t enable = (r.attribute[0x12] & 0x0Fu) * 0x0101010101010101ull;

    for (uint32_t row = 0; row < 200; ++row) {
        uint8_t* line = out + row * 320;
        for (uint32_t column = 0; column < 40; ++column) {
            // Addresses wrap at 64 KB, here and at the row step, so a start near the end of the
            // planes continues at their beginning.
            uint32_t a = (start + column) & 0xFFFF;
            uint64_t colours = SPREAD[vga_planes[0][a]] | (SPREAD[vga_planes[1][a]] << 1) |
                               (SPREAD[vga_planes[2][a]] << 2) | (SPREAD[vga_planes[3][a]] << 3);
            colours &= enable;
            uint8_t* pixels = line + column * 8;
            for (uint32_t p = 0; p < 8; ++p) {
                pixels[p] = colour_to_pixel[(colours >> (p * 8)) & 0x0F];
            }
        }
        start = (start + stride) & 0xFFFF;
    }
}
