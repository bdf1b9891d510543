// The planar driver's text, palette and screen entries.
#include <gtest/gtest.h>

#include "drivers/egagfx_driver.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "machine/pc/vga.h"
#include "tests/drivers/egagfx_fixture.h"

namespace {

// Offsets in the test data segment for the window record and the text, which entry 19 is given as
// plain words.
constexpr uint16_t WINDOW = 0x0100;
constexpr uint16_t TEXT = 0x0200;

// The fixed font's glyph row r of character c.
uint8_t glyph(char c, int r)
{
    // The glyphs lie row by row, one byte for each character: row 0 of the whole font, then row 1,
    // and so on. Going down one row of the same character therefore adds last - first + 1, and c
    // must lie between first and last.
    EplatesFont f = eplates_fixed_font();
    return f.glyphs[r * (f.last - f.first + 1) + (c - f.first)];
}

// Columns of row y of page 0 that are not colour 0, as a string of '#' and '.'.
std::string row_text(int y, int from, int to)
{
    std::string s;
    for (int x = from; x <= to; ++x) {
        s += ega_pixel(0xA000, x, y) != 0 ? '#' : '.';
    }
    return s;
}

std::string glyph_text(char c, int r, int from_column, int columns)
{
    std::string s;
    for (int i = from_column; i < from_column + columns; ++i) {
        s += (glyph(c, r) & (0x80 >> i)) ? '#' : '.';
    }
    return s;
}

TEST(EgagfxText, CharacterWidthsAndFontHeights)
{
    ega_test_machine();
    struct Case {
        uint16_t font, character, width;
    };
    // Zero is the answer for a font number without a font (0 and 3) and for a character the font
    // lacks. D in font 2 gives 17: 16 glyph columns plus one of spacing.
    for (Case c : {Case{1, 'A', 8}, Case{1, 0x80, 0}, Case{1, 0xC1, 0}, Case{0, 'A', 0}, Case{3, 'A', 0},
                   Case{1, 0x1F, 0}, Case{1, 0x60, 0}, Case{2, 'A', 4}, Case{2, 'D', 17}, Case{2, 'E', 0}}) {
        EXPECT_EQ(ega_call(5, {c.font, c.character}), c.width) << c.font << " " << c.character;
    }
    EXPECT_EQ(ega_call(11, {1}), 10);
    EXPECT_EQ(ega_call(11, {2}), 7);
    EXPECT_EQ(ega_call(11, {0}), 0);
    EXPECT_EQ(ega_call(11, {3}), 0);
}

TEST(EgagfxText, RightClipCutsTheCharacterAtXmaxAndRestoresTheText)
{
    ega_test_machine();
    ega_put_window(WINDOW, 0, 0, 0, 100, 199);
    ega_put_text(TEXT, "ABCDEFGHIJKLMNOP");
    // A takes columns 90 to 97 and B starts at 98, so xmax 100 leaves B three columns and the pen
    // stops at 101.
    uint16_t pen = ega_call(19, {WINDOW, 90, 10, TEXT});
    EXPECT_EQ(pen, 90 + 8 + 3);
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(row_text(10 + r, 90, 104), glyph_text('A', r, 0, 8) + glyph_text('B', r, 0, 3) + "....")
            << r;
    }
    EXPECT_EQ(row_text(18, 90, 104), std::string(15, '.')); // gap rows only with mode bit 0
    char back[17];
    pc_copy_text(back, sizeof back, EGA_TEST_DS, TEXT);
    EXPECT_STREQ(back, "ABCDEFGHIJKLMNOP");
    // Set/reset is off and the bit mask is full again: a leftover mask would keep later plain
    // writes from reaching some pixels of a byte.
    EXPECT_EQ(vga_registers.graphics[1], 0);
    EXPECT_EQ(vga_registers.graphics[8], 0xFF);
}

TEST(EgagfxText, LeftClipSkipsWholeCharactersAndCutsTheNext)
{
    ega_test_machine();
    ega_put_window(WINDOW, 0, 40, 0, 200, 199);
    // The literal is split because a hex escape takes every hex digit that follows it, and B, C, D
    // and E are hex digits.
    ega_put_text(TEXT, "A\x83"
                       "BCDE");
    // Twenty columns are cut at 8 a character: A and B go whole, the colour code takes no width,
    // and C loses four. C's rest fills 40 to 43, D 44 to 51 and E 52 to 59.
    uint16_t pen = ega_call(19, {WINDOW, static_cast<uint16_t>(-20), 0, TEXT});
    // q = 2, r = 4: C from its fifth column at x0; the skipped colour code is not applied.
    EXPECT_EQ(pen, 4 + 8 + 8);
    for (int r = 0; r < 8; ++r) {
        std::string expected = ".";
        expected += glyph_text('C', r, 4, 4) + glyph_text('D', r, 0, 8) + glyph_text('E', r, 0, 8) + ".";
        EXPECT_EQ(row_text(r, 39, 60), expected) << r;
    }
    EXPECT_EQ(ega_pixel(0xA000, 40, 0), 15);
}

TEST(EgagfxText, ColourCodesCarryOverInTheWindow)
{
    ega_test_machine();
    ega_put_window(WINDOW, 0, 0, 0, 319, 199, 0, 2);
    ega_put_text(TEXT, "A\x85"
                       "B");
    ega_call(19, {WINDOW, 0, 0, TEXT});
    EXPECT_EQ(ega_pixel(0xA000, 0, 0), 2);
    EXPECT_EQ(ega_pixel(0xA000, 8, 0), 5);
    // Word 6 of the window record is its colour. The driver writes the last code's colour back
    // there, so the window holds 5 instead of 2 after the call.
    EXPECT_EQ(pc_read16(EGA_TEST_DS, WINDOW + 12), 5);
}

TEST(EgagfxText, OpaqueTextPaintsTheCellsAndGapRows)
{
    ega_test_machine();
    ega_put_window(WINDOW, 0, 0, 0, 319, 199, 1, 14, 3);
    ega_put_text(TEXT, "A");
    // Starting at x = 3 makes each cell row cover two bytes of a plane, columns 3 to 7 and 8 to
    // 10. Columns 2 and 11 and row 10 must keep colour 0, so the background ends with the cell.
    ega_call(19, {WINDOW, 3, 0, TEXT});
    for (int r = 0; r < 10; ++r) {
        for (int i = 0; i < 8; ++i) {
            uint8_t expected = (glyph('A', r) & (0x80 >> i)) ? 14 : 3;
            EXPECT_EQ(ega_pixel(0xA000, 3 + i, r), expected) << i << "," << r;
        }
    }
    EXPECT_EQ(ega_pixel(0xA000, 2, 0), 0);
    EXPECT_EQ(ega_pixel(0xA000, 11, 0), 0);
    EXPECT_EQ(ega_pixel(0xA000, 3, 10), 0);
}

TEST(EgagfxText, ProportionalFontsAreNeverClippedSideways)
{
    ega_test_machine();
    ega_put_window(WINDOW, 0, 0, 0, 20, 199, 0, 9, 0, 2);
    ega_put_text(TEXT, "DA");
    // D is 16 + 1 wide: the full 16-column mask, the 17th column blank.
    uint16_t pen = ega_call(19, {WINDOW, 10, 0, TEXT});
    EXPECT_EQ(pen, 10 + 17 + 4);
    EXPECT_EQ(row_text(0, 9, 40), "." + std::string(16, '#') + "." + "###" + "." + std::string(10, '.'));
}

TEST(EgagfxText, VerticalClipAndDroppedTexts)
{
    ega_test_machine();
    ega_put_window(WINDOW, 0, 0, 50, 319, 20);
    ega_put_text(TEXT, "A");
    // ymax counts from y0, which is 50. At y = -3 the first three glyph rows fall above the
    // window, so row 3 lands on screen row 50 and row 7 on 54.
    EXPECT_EQ(ega_call(19, {WINDOW, 0, static_cast<uint16_t>(-3), TEXT}), 8);
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(row_text(50 + r, 0, 7), glyph_text('A', r + 3, 0, 8)) << r;
    }
    EXPECT_EQ(row_text(55, 0, 7), "........");
    // Bottom: rows beyond ymax are cut.
    EXPECT_EQ(ega_call(19, {WINDOW, 20, 18, TEXT}), 28);
    EXPECT_EQ(row_text(70, 20, 27), glyph_text('A', 2, 0, 8));
    EXPECT_EQ(row_text(71, 20, 27), "........");
    // Dropped: the pen is still relative to the window.
    EXPECT_EQ(ega_call(19, {WINDOW, 7, 21, TEXT}), 7);
    EXPECT_EQ(ega_call(19, {WINDOW, 330, 0, TEXT}), 330);
    ega_put_text(TEXT, "");
    EXPECT_EQ(ega_call(19, {WINDOW, 5, 0, TEXT}), 5);
    ega_put_text(TEXT, "AB");
    // Both characters end left of the window, so nothing is drawn and the pen is reported at the
    // window's left edge, not at -4.
    EXPECT_EQ(ega_call(19, {WINDOW, static_cast<uint16_t>(-20), 0, TEXT}), 0);
}

TEST(EgagfxText, RegisterEntriesClipOnlyAsNamed)
{
    ega_test_machine();
    ega_put_window(WINDOW, 0, 0, 0, 10, 5);
    ega_put_text(TEXT, "AB");
    cpu.bp = WINDOW;
    cpu.bx = TEXT;
    cpu.cx = 0;
    cpu.dx = 0;
    ega_call(41); // unclipped: both characters, all 8 rows
    EXPECT_EQ(cpu.ax, 16);
    EXPECT_EQ(row_text(7, 0, 15), glyph_text('A', 7, 0, 8) + glyph_text('B', 7, 0, 8));
    ega_test_machine();
    ega_put_window(WINDOW, 0, 0, 0, 10, 5);
    ega_put_text(TEXT, "AB");
    cpu.bp = WINDOW;
    cpu.bx = TEXT;
    cpu.cx = 0;
    cpu.dx = 0;
    ega_call(42); // right clip only
    EXPECT_EQ(cpu.ax, 11);
    EXPECT_EQ(row_text(7, 0, 15), glyph_text('A', 7, 0, 8) + glyph_text('B', 7, 0, 3) + ".....");
    // Only CX is loaded anew: window, text and row must still be in BP, BX and DX after entry 42.
    // The text starts beyond xmax 10 and is still drawn in full, up to 30 + 16 = 46.
    cpu.cx = 30;
    ega_call(43); // vertical clip only: rows 0-5, both characters
    EXPECT_EQ(cpu.ax, 46);
    EXPECT_EQ(row_text(5, 30, 45), glyph_text('A', 5, 0, 8) + glyph_text('B', 5, 0, 8));
    EXPECT_EQ(row_text(6, 30, 45), std::string(16, '.'));
}

TEST(EgagfxText, LoadFontReplacesTheSlotsGlyphs)
{
    ega_test_machine();
    EplatesOptions options = eplates_default_options();
    EplatesFont f = options.fonts[1];
    f.spacing = 3;
    for (uint8_t& g : f.glyphs) {
        g = 0;
    }
    // Caller's copy in its data segment: widths, header, glyphs.
    std::vector<uint8_t> block(f.widths);
    block.insert(block.end(),
                 {f.first, f.last, f.bytes_per_row, f.fixed_width, f.height, f.spacing, f.extra_rows, 0});
    block.insert(block.end(), f.glyphs.begin(), f.glyphs.end());
    ega_put_bytes(0x0600, block);
    // Entry 13 gets the address of the glyphs, with the header and the widths below it: 4 width
    // bytes and 8 header bytes from 0x0600.
    ega_call(13, {2, static_cast<uint16_t>(0x0600 + 4 + 8)});
    EXPECT_EQ(ega_call(5, {2, 'A'}), 6);
    EXPECT_EQ(ega_call(5, {1, 'A'}), 8);
}

TEST(EgagfxScreen, ScreenOffAndOnWriteTheAttributeController)
{
    ega_test_machine();
    ega_call(21);
    // The attribute controller takes index and value in turn through one port. Register 0x12 at 0
    // turns all planes off, and the lone 0x20 at the end gives the palette back to the display.
    EXPECT_EQ(ega_attribute_writes(), (std::vector<uint8_t>{0x12, 0x00, 0x00, 0x00, 0x03, 0x03, 0x20}));
    EXPECT_EQ(vga_registers.attribute[0x12], 0x00);
    ega_bios.writes.clear();
    ega_call(22);
    EXPECT_EQ(ega_attribute_writes(), (std::vector<uint8_t>{0x12, 0x0F, 0x00, 0x03, 0x03, 0x00, 0x20}));
    EXPECT_EQ(vga_registers.attribute[0x12], 0x0F);
    EXPECT_EQ(vga_registers.attribute[0x00], 0x03);
    EXPECT_EQ(vga_registers.attribute[0x03], 0x00);
    EXPECT_EQ(vga_registers.attribute_pas, 1);
    // Colour 0 now shows palette value 3, colour 3 shows value 0.
    std::vector<uint8_t> frame(320 * 200);
    ega_set_pixel(0xA000, 1, 0, 3);
    vga_frame_to_indexed(frame.data());
    EXPECT_EQ(frame[0], 3);
    EXPECT_EQ(frame[1], 0);
}

TEST(EgagfxScreen, ScreenOffWaitsForTheRetrace)
{
    ega_test_machine();
    ega_call(21);
    EXPECT_GE(ega_bios.status_reads, 1);
}

TEST(EgagfxScreen, ShowPageWritesTheStartAddressHigh)
{
    ega_test_machine();
    ega_call(27, {3});
    // Register 0x0C is the high byte of the start address: page 3 has 3 * 0x20 = 0x60 and so
    // begins at 0x6000. The low byte is not written at all.
    EXPECT_EQ(ega_register_writes(0x3D4, 0x0C), std::vector<uint8_t>{0x60});
    EXPECT_TRUE(ega_register_writes(0x3D4, 0x0D).empty());
    ega_test_machine(true, 2);
    ega_call(27, {1});
    EXPECT_EQ(ega_register_writes(0x3D4, 0x0C), std::vector<uint8_t>{0x40});
}

TEST(EgagfxScreen, PalettesGoToThePaletteRegisters)
{
    ega_test_machine();
    std::vector<uint8_t> record(17);
    for (int i = 0; i < 17; ++i) {
        record[i] = static_cast<uint8_t>(15 - (i & 15));
    }
    ega_put_bytes(0x0300, record);
    ega_call(15, {2, 0x0300});
    ega_call(4, {2});
    // Bit 3 of a colour becomes bit 4 of the register: 15 gives 0x17, 8 gives 0x10 and 12 gives
    // 0x14, while 7 stays 0x07. The record's 17th byte goes to the border register 0x11.
    EXPECT_EQ(vga_registers.attribute[0], 0x17);
    EXPECT_EQ(vga_registers.attribute[7], 0x10);
    EXPECT_EQ(vga_registers.attribute[8], 0x07);
    EXPECT_EQ(vga_registers.attribute[15], 0x00);
    EXPECT_EQ(vga_registers.attribute[0x11], 0x17);
    EXPECT_EQ(cpu.es, EGA_TEST_DS);
    ega_call(24, {5, 12});
    EXPECT_EQ(vga_registers.attribute[5], 0x14);
    EXPECT_EQ(ega_bios.interrupts, (std::vector<uint16_t>{0x110, 0x110}));
}

TEST(EgagfxScreen, FlickerStepAdvancesTheGeneratorAndShakes)
{
    ega_test_machine();
    ega_bios.no_retrace = true;
    ega_call(47);
    // The expected generator values 1, 6 and 31 fit x -> 5x + 1. The generator moves on even when
    // no retrace comes; only the register writes are left out.
    EXPECT_EQ(pc_read16(EGAGFX_CS, egagfx_var::FLICKER_GENERATOR), 1);
    EXPECT_TRUE(ega_attribute_writes().empty());
    ega_bios.no_retrace = false;
    ega_call(26, {2});
    ega_call(47); // x = 6: colour table [6] = 9, panning 6
    EXPECT_EQ(ega_attribute_writes(), (std::vector<uint8_t>{0x0D, 9, 0x13, 6, 0x20}));
    EXPECT_EQ(pc_read8(EGAGFX_CS, egagfx_var::SHAKE_COUNT), 1);
    ega_bios.writes.clear();
    ega_call(47); // x = 31: colour [15] = 0, the count reaches 0: panning 0
    // 31 & 15 = 15 picks the colour. Entry 26 set the count to 2, so this second step ends the
    // shake, and panning 0 leaves the picture unshifted.
    EXPECT_EQ(ega_attribute_writes(), (std::vector<uint8_t>{0x0D, 0, 0x13, 0, 0x20}));
    ega_bios.writes.clear();
    ega_call(47);
    // With the count at 0 only the colour pair and the closing 0x20 are written. The flip-flop at
    // 0 means that the next write is taken as an index.
    EXPECT_EQ(ega_attribute_writes().size(), 3u);
    EXPECT_EQ(vga_registers.attribute_flipflop, 0);
}

} // namespace
