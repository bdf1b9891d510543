// The VGA adapter: mode sets, the register ports, the planar read and write
// modes with their latches, and the planes turned into the indexed frame.
#include <gtest/gtest.h>

#include <vector>

#include "machine/pc/vga.h"
#include "tests/support/machine_fixture.h"

using VgaMode = MachineTest;

namespace {

// The assertion holds that the adapter claims the port. A fatal assertion in a void helper only
// leaves the helper, so after a refused port the calling test runs on, already marked as failed.
void out(uint16_t port, uint8_t value)
{
    ASSERT_TRUE(vga_port_out(port, value));
}
// Writes one graphics register as a program would, index to 3CEh and then data to 3CFh. The order
// matters, since the data goes to whichever index was selected last.
void graphics(uint8_t index, uint8_t value)
{
    out(0x3CE, index);
    out(0x3CF, value);
}
void map_mask(uint8_t value)
{
    out(0x3C4, 2);
    out(0x3C5, value);
}
// Port 3C0h takes index and data in turn, so the flip-flop is reset first to make the next write
// an index. The indexes passed here have bit 5 clear, so the palette-address bit ends up 0.
void attribute(uint8_t index, uint8_t value)
{
    vga_reset_attribute_flipflop();
    out(0x3C0, index);
    out(0x3C0, value);
}
// Fills the plane bytes directly, past the map mask, bit mask and latches. A test that needs the
// latches loaded must follow this with a planar read.
void planes_at(uint16_t offset, uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3)
{
    vga_planes[0][offset] = p0;
    vga_planes[1][offset] = p1;
    vga_planes[2][offset] = p2;
    vga_planes[3][offset] = p3;
}
void expect_planes(uint16_t offset, uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3)
{
    EXPECT_EQ(vga_planes[0][offset], p0) << "plane 0";
    EXPECT_EQ(vga_planes[1][offset], p1) << "plane 1";
    EXPECT_EQ(vga_planes[2][offset], p2) << "plane 2";
    EXPECT_EQ(vga_planes[3][offset], p3) << "plane 3";
}

// Starts each test in planar mode 0Dh after a reset, so the map mask is 0Fh, the bit mask FFh and
// both data function and rotation are 0. Tests that pick their own mode use the VgaMode alias
// instead.
class Vga : public MachineTest {
  protected:
    void SetUp() override
    {
        vga_reset();
        vga_set_mode(0x0D);
    }
};

// The plane byte is written before the mode set, so finding 77h afterwards shows that mode 13h
// does not clear the planes.
TEST_F(VgaMode, Mode13hIsNotPlanarAndKeepsThePlanes)
{
    vga_reset();
    vga_planes[1][5] = 0x77;
    vga_set_mode(0x13);
    EXPECT_EQ(planar_mode, 0);
    EXPECT_EQ(vga_mode, 0x13);
    EXPECT_EQ(vga_planes[1][5], 0x77);
}

TEST_F(VgaMode, PlanarModesSetTheirRegisters)
{
    struct Case {
        uint8_t mode;
        uint8_t planar;
        uint8_t offset;
        uint8_t palette6, palette8, palette15;
    };
    // The offset is the row length in words, 20 for 40-byte rows and 40 for 80-byte rows. Palette
    // entries 6, 8 and 15 tell the two default palettes apart: modes 0Dh and 0Eh put colours 8-15
    // at 10h-17h, while the others map 6 to 14h and 8-15 to 38h-3Fh.
    const Case cases[] = {
        {0x0D, 1, 20, 0x06, 0x10, 0x17}, {0x0E, 1, 40, 0x06, 0x10, 0x17}, {0x10, 1, 40, 0x14, 0x38, 0x3F},
        {0x12, 1, 40, 0x14, 0x38, 0x3F}, {0x03, 0, 40, 0x14, 0x38, 0x3F}, {0x11, 0, 40, 0x14, 0x38, 0x3F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        vga_reset();
        // These registers, a latch and the last plane byte get values that differ from the
        // expected ones. Without them, a mode set that skipped a register could pass on what the
        // reset had left there.
        vga_registers.graphics[3] = 0x18;
        vga_registers.sequencer[1] = 0x21;
        vga_registers.crtc[0x0C] = 0x12;
        vga_registers.attribute[0x10] = 0x80;
        vga_registers.attribute[0x14] = 0x0C;
        vga_latches[2] = 0x55;
        vga_planes[3][0xFFFF] = 0x99;
        vga_set_mode(c.mode);
        const VgaRegisters& r = vga_registers;
        EXPECT_EQ(planar_mode, c.planar);
        EXPECT_EQ(r.graphics[3], 0);
        EXPECT_EQ(r.sequencer[1], 0);
        EXPECT_EQ(r.sequencer[2], 0x0F);
        EXPECT_EQ(r.sequencer[4], 0x06);
        EXPECT_EQ(r.graphics[6], 0x05);
        EXPECT_EQ(r.graphics[7], 0x0F);
        EXPECT_EQ(r.graphics[8], 0xFF);
        EXPECT_EQ(r.crtc[0x13], c.offset);
        EXPECT_EQ(r.crtc[0x0C], 0);
        EXPECT_EQ(r.attribute[0], 0);
        EXPECT_EQ(r.attribute[6], c.palette6);
        EXPECT_EQ(r.attribute[8], c.palette8);
        EXPECT_EQ(r.attribute[15], c.palette15);
        EXPECT_EQ(r.attribute[0x10], 0x01);
        EXPECT_EQ(r.attribute[0x12], 0x0F);
        EXPECT_EQ(r.attribute[0x14], 0x00);
        // Latches and planes are cleared only by the planar modes. Modes 03h and 11h load the same
        // registers but leave 55h and 99h in place.
        EXPECT_EQ(vga_latches[2], c.planar ? 0 : 0x55);
        EXPECT_EQ(vga_planes[3][0xFFFF], c.planar ? 0 : 0x99);
    }
}

TEST_F(Vga, AttributePortAlternatesIndexAndData)
{
    out(0x3C0, 0x21); // index 1 with the palette-address bit
    EXPECT_EQ(vga_registers.attribute_pas, 1);
    out(0x3C0, 0x3A);
    // This byte is an index again, and its bit 5 is clear, so it selects register 14h and drops
    // the palette-address bit in one write.
    out(0x3C0, 0x14);
    EXPECT_EQ(vga_registers.attribute_pas, 0);
    out(0x3C0, 0x05);
    EXPECT_EQ(vga_registers.attribute[1], 0x3A);
    EXPECT_EQ(vga_registers.attribute[0x14], 0x05);

    // A status read between index and data makes the data an index.
    out(0x3C0, 0x02);
    vga_reset_attribute_flipflop();
    out(0x3C0, 0x03);
    out(0x3C0, 0x2F);
    // Register 2 still holds its default 02h: after the flip-flop reset, 03h was taken as a new
    // index and 2Fh went to register 3.
    EXPECT_EQ(vga_registers.attribute[2], 0x02);
    EXPECT_EQ(vga_registers.attribute[3], 0x2F);
}

TEST_F(Vga, DataPortsWriteAndReadTheSelectedRegister)
{
    out(0x3D4, 0x0C);
    out(0x3D5, 0x12);
    uint8_t value = 0;
    ASSERT_TRUE(vga_port_in(0x3D5, &value));
    EXPECT_EQ(value, 0x12);
    EXPECT_TRUE(vga_port_out16(0x3D4, 0x340D)); // OUT DX,AX: index 0Dh, data 34h
    EXPECT_EQ(vga_registers.crtc[0x0D], 0x34);
    EXPECT_TRUE(vga_port_out16(0x3C4, 0x0502));
    ASSERT_TRUE(vga_port_in(0x3C5, &value));
    EXPECT_EQ(value, 0x05);
    EXPECT_TRUE(vga_port_out16(0x3CE, 0x7708));
    ASSERT_TRUE(vga_port_in(0x3CF, &value));
    EXPECT_EQ(value, 0x77);

    // Indexes past a register file take no data and read FFh.
    const uint8_t sequencer_before = vga_registers.sequencer[0];
    // Index 8 cut to three bits would be 0, so register 0 is compared with its earlier value to
    // catch a wrapped write. Indexes 16 and 32 below would wrap to register 0 of their files in
    // the same way.
    out(0x3C4, 8);
    out(0x3C5, 0xAA);
    ASSERT_TRUE(vga_port_in(0x3C5, &value));
    EXPECT_EQ(value, 0xFF);
    EXPECT_EQ(vga_registers.sequencer[0], sequencer_before);
    out(0x3CE, 16);
    out(0x3CF, 0xAA);
    out(0x3D4, 32);
    out(0x3D5, 0xAA);
    EXPECT_EQ(vga_registers.graphics[0], 0);
    EXPECT_EQ(vga_registers.crtc[0], 0);

    // A false answer means the adapter does not handle the access. Port 3C4h accepts an index but
    // gives no read, and a word write is refused when its first port is.
    EXPECT_FALSE(vga_port_out(0x3C8, 1));
    EXPECT_FALSE(vga_port_out(0x3DA, 1));
    EXPECT_FALSE(vga_port_in(0x3C4, &value));
    EXPECT_FALSE(vga_port_out16(0x3C8, 0x0101));
}

TEST_F(Vga, PaletteRegisterSetIgnoresIndexesPastTheFile)
{
    vga_set_palette_register(0x11, 0x2C);
    vga_set_palette_register(32, 0x2C);
    EXPECT_EQ(vga_registers.attribute[0x11], 0x2C);
}

TEST_F(Vga, ReadLoadsLatchesAndReadModeZeroSelectsAPlane)
{
    // The read returns the one plane chosen by graphics register 4, yet loads the latches of the
    // other planes too. Plane 2 answers 33h while latches 0 and 3 receive 11h and 44h.
    planes_at(0x123, 0x11, 0x22, 0x33, 0x44);
    graphics(4, 2);
    EXPECT_EQ(vga_planar_read8(0xA000, 0x123), 0x33);
    EXPECT_EQ(vga_latches[0], 0x11);
    EXPECT_EQ(vga_latches[3], 0x44);
    // The same byte through another segment:offset pair.
    graphics(4, 7);
    // Segment A012h lies 12h paragraphs above A000h, so the offset is 120h + 3 = 123h. Only the
    // low two bits of the plane number count: 7 selects plane 3.
    EXPECT_EQ(vga_planar_read8(0xA012, 0x0003), 0x44);
}

TEST_F(Vga, ReadModeOneComparesColours)
{
    // Pixels (left to right) of colours 5, 5, 0, 13, 4, 1, 5, 7.
    planes_at(0, 0b11010111, 0b00000001, 0b11011011, 0b00010000);
    // Bit 3 of register 5 selects read mode 1, register 2 holds the colour to compare and register
    // 7 the planes that take part. A result bit is 1 where the pixel matches, here pixels 0, 1 and
    // 6, which gives C2h.
    graphics(5, 0x08);
    graphics(2, 5);
    graphics(7, 0x0F);
    EXPECT_EQ(vga_planar_read8(0xA000, 0), 0b11000010);
    // Plane 3 does not matter: colours 5 and 13 both match 5.
    graphics(7, 0x07);
    EXPECT_EQ(vga_planar_read8(0xA000, 0), 0b11010010);
    // No plane selected: every bit matches.
    graphics(7, 0);
    EXPECT_EQ(vga_planar_read8(0xA000, 0), 0xFF);
}

TEST_F(Vga, WriteModeZeroHonoursMapMaskRotateAndSetReset)
{
    // Mask 05h opens planes 0 and 2, so only they take A5h.
    map_mask(0x05);
    vga_planar_write8(0xA000, 10, 0xA5);
    expect_planes(10, 0xA5, 0x00, 0xA5, 0x00);

    // Rotate right by 1.
    map_mask(0x0F);
    graphics(3, 0x01);
    vga_planar_write8(0xA000, 11, 0x03);
    expect_planes(11, 0x81, 0x81, 0x81, 0x81);

    // Set/reset replaces the data in the planes it enables.
    graphics(3, 0);
    graphics(0, 0x06);
    graphics(1, 0x03);
    // Planes 0 and 1 are enabled and take their set/reset bits 0 and 1, spread to 00h and FFh.
    // Plane 2 has a set/reset bit of 1 too, but is not enabled, so it takes the written F0h like
    // plane 3.
    vga_planar_write8(0xA000, 12, 0xF0);
    expect_planes(12, 0x00, 0xFF, 0xF0, 0xF0);
}

TEST_F(Vga, WriteModeZeroXorUnderBitMaskTouchesOnlyTheMaskedPixels)
{
    planes_at(20, 0xFF, 0x0F, 0xF0, 0x00);
    (void)vga_planar_read8(0xA000, 20);
    graphics(3, 0x18); // XOR
    graphics(8, 0x0F);
    // Both the XOR operand and the bits outside the mask come from the latches, hence the read
    // before. Plane 0 keeps its high nibble F and gets F XOR F = 0 in the low one, giving F0h.
    vga_planar_write8(0xA000, 20, 0xFF);
    expect_planes(20, 0xF0, 0x00, 0xFF, 0x0F);
}

TEST_F(Vga, FunctionsCombineWithTheLatches)
{
    struct Case {
        uint8_t function;
        uint8_t expected;
    };
    // With 3Ch written over latches of 0Fh, the four functions give distinct results: replace 3Ch,
    // AND 0Ch, OR 3Fh, XOR 33h.
    const Case cases[] = {{0x00, 0x3C}, {0x08, 0x0C}, {0x10, 0x3F}, {0x18, 0x33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // Each round restores the byte and reloads the latches, because the previous write changed
        // the planes.
        planes_at(30, 0x0F, 0x0F, 0x0F, 0x0F);
        (void)vga_planar_read8(0xA000, 30);
        graphics(3, c.function);
        vga_planar_write8(0xA000, 30, 0x3C);
        expect_planes(30, c.expected, c.expected, c.expected, c.expected);
    }
}

TEST_F(Vga, WriteModeOneCopiesTheLatches)
{
    planes_at(40, 0x12, 0x34, 0x56, 0x78);
    planes_at(41, 0xEE, 0xEE, 0xEE, 0xEE);
    (void)vga_planar_read8(0xA000, 40);
    graphics(5, 0x01);
    graphics(8, 0x00); // the bit mask does not apply
    map_mask(0x0B);
    // The value written does not matter in this mode; each open plane gets its latch. Mask 0Bh
    // closes plane 2, which keeps EEh.
    vga_planar_write8(0xA000, 41, 0x00);
    expect_planes(41, 0x12, 0x34, 0xEE, 0x78);
}

TEST_F(Vga, WriteModeTwoSpreadsTheColourUnderTheBitMask)
{
    planes_at(50, 0xFF, 0x00, 0xFF, 0x00);
    (void)vga_planar_read8(0xA000, 50);
    graphics(5, 0x02);
    graphics(3, 0x07); // rotation does not apply to mode 2
    graphics(8, 0x81);
    // Colour 6 spreads to FFh in planes 1 and 2 and to 00h in planes 0 and 3, applied only to bits
    // 7 and 0. Plane 0 therefore goes from FFh to 7Eh and plane 1 from 00h to 81h.
    vga_planar_write8(0xA000, 50, 0x06);
    expect_planes(50, 0x7E, 0x81, 0xFF, 0x00);
}

TEST_F(Vga, WriteModeThreeMasksSetResetByTheRotatedValue)
{
    planes_at(60, 0x00, 0x00, 0xFF, 0xFF);
    (void)vga_planar_read8(0xA000, 60);
    graphics(5, 0x03);
    graphics(0, 0x05);
    graphics(3, 0x04); // rotate right by 4
    graphics(8, 0x3C);
    vga_planar_write8(0xA000, 60, 0xF0); // rotated 0Fh, AND 3Ch = 0Ch
    // Bits 2 and 3 take the set/reset colour 5 and the rest come from the latches. Plane 3 has a
    // colour bit of 0, so FFh loses 0Ch and becomes F3h. The enable register is not written here,
    // as this mode does without it.
    expect_planes(60, 0x0C, 0x00, 0xFF, 0xF3);
}

TEST_F(Vga, AccessesOutsideTheWindowAreInert)
{
    vga_latches[0] = 0x5A;
    // AFFFh:0010h is linear B0000h, one byte past the window. The read answers FFh and must not
    // reload the latches.
    EXPECT_EQ(vga_planar_read8(0xAFFF, 0x0010), 0xFF);
    EXPECT_EQ(vga_latches[0], 0x5A);
    vga_planar_write8(0xAFFF, 0x0010, 0x00);
    // The last byte of the window is still inside.
    vga_planar_write8(0xAFFF, 0x000F, 0x42);
    expect_planes(0xFFFF, 0x42, 0x42, 0x42, 0x42);
    for (int plane = 0; plane < 4; ++plane) {
        EXPECT_EQ(vga_planes[plane][0], 0);
    }
}

TEST_F(Vga, FrameTakesPixelsFromThePlanesThroughThePalette)
{
    // Byte 0: pixel colours 1, 2, 4, 8, 15, 0, 3, 12.
    planes_at(0, 0b10001010, 0b01001010, 0b00101001, 0b00011001);
    // The frame is 320 by 200 bytes. Filling it with EEh makes the zero pixels checked below proof
    // that the renderer wrote them.
    std::vector<uint8_t> frame(64000, 0xEE);
    vga_frame_to_indexed(frame.data());
    // Mode 0Dh palette: 0-7 as they are, 8-15 as 10h-17h.
    const uint8_t expected[8] = {0x01, 0x02, 0x04, 0x10, 0x17, 0x00, 0x03, 0x14};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(frame[x], expected[x]) << x;
    }
    EXPECT_EQ(frame[8], 0);
    // Offset register 20: the next row starts 40 bytes on.
    EXPECT_EQ(frame[320], 0);
    planes_at(40, 0x80, 0, 0, 0);
    vga_frame_to_indexed(frame.data());
    EXPECT_EQ(frame[320], 0x01);
    EXPECT_EQ(frame[321], 0x00);
}

TEST_F(Vga, FrameFollowsStartAddressAndOffsetRegister)
{
    // CRTC registers 0Ch and 0Dh are the high and low bytes of the start address, FFFEh, which
    // leaves two bytes before the 64 KB end.
    vga_registers.crtc[0x0C] = 0xFF;
    vga_registers.crtc[0x0D] = 0xFE;
    vga_registers.crtc[0x13] = 0; // 0 stands for 40 bytes a row
    planes_at(0xFFFE, 0x80, 0, 0, 0);
    planes_at(0x0001, 0x01, 0, 0, 0); // the row wraps at 64 KB
    planes_at(0x0026, 0x80, 0, 0, 0); // row 1 starts at FFFEh + 40 = 0026h
    std::vector<uint8_t> frame(64000);
    vga_frame_to_indexed(frame.data());
    EXPECT_EQ(frame[0], 1);
    // Pixel 31 is bit 0 of the row's fourth byte, at FFFEh + 3, which wraps to 0001h.
    EXPECT_EQ(frame[31], 1);
    EXPECT_EQ(frame[320], 1);
    EXPECT_EQ(frame[321], 0);

    // Offset 80: rows 160 bytes apart, row 1 of the plain layout unseen.
    vga_registers.crtc[0x13] = 80;
    // The address is 009Eh after the wrap. Its bit 0 is the eighth pixel of row 1, so frame[327]
    // lights up, while the byte at 0026h no longer starts that row.
    planes_at(0xFFFE + 160 - 0x10000, 0x01, 0, 0, 0);
    vga_frame_to_indexed(frame.data());
    EXPECT_EQ(frame[320], 0);
    EXPECT_EQ(frame[327], 1);
}

TEST_F(Vga, FrameAppliesPlaneEnableAndColourSelect)
{
    planes_at(0, 0xFF, 0xFF, 0x00, 0xFF); // colour 11 everywhere in the byte
    // Each palette entry carries its own colour number in the low nibble, so a pixel value shows
    // which entry was looked up.
    for (uint8_t c = 0; c < 16; ++c) {
        vga_registers.attribute[c] = static_cast<uint8_t>(0x30 + c);
    }
    struct Case {
        uint8_t mode_control, colour_select, plane_enable;
        uint8_t pixel;
    };
    // With bit 7 of the mode control clear, colour select 0Ch adds C0h to entry 3Bh and gives FBh.
    // With it set, the entry keeps only its low nibble and the high one is replaced: CBh. Disabled
    // planes count as 0 before the lookup, so 11 AND 3 picks entry 3.
    const Case cases[] = {
        {0x01, 0x00, 0x0F, 0x3B},                           // palette entry 11
        {0x01, 0x0C, 0x0F, 0xFB},                           // colour select bits 2-3 as bits 6-7
        {0x01, 0x03, 0x0F, 0x3B},                           // bits 0-1 unused without bit 7
        {0x81, 0x0C, 0x0F, 0xCB},                           // bit 7: colour select in bits 4-7
        {0x81, 0x05, 0x0F, 0x5B}, {0x01, 0x00, 0x03, 0x33}, // planes 2 and 3 disabled: colour 3
        {0x01, 0x00, 0x00, 0x30},
    };
    std::vector<uint8_t> frame(64000);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.mode_control) << " " << int(c.colour_select)
                                        << " " << int(c.plane_enable));
        attribute(0x10, c.mode_control);
        attribute(0x14, c.colour_select);
        attribute(0x12, c.plane_enable);
        vga_frame_to_indexed(frame.data());
        EXPECT_EQ(frame[0], c.pixel);
        EXPECT_EQ(frame[7], c.pixel);
    }
}

} // namespace
