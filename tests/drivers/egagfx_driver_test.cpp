// The planar driver's entry table and body, pages, mode set, registers and
// work buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/egagfx_driver.h"
#include "machine/pc/arena.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "machine/pc/vga.h"
#include "tests/drivers/egagfx_fixture.h"
#include "tests/support/eplates_builder.h"

namespace {

// Apart from the header check, each test starts from a fresh ega_test_machine, runs entries by
// number through ega_call or melee_driver_entry, and then compares AX, the VGA registers, the
// logged BIOS and DOS calls and the variables the driver keeps in its own code segment, which cs16
// reads. The work-buffer tests depend on call order: entry 16 takes the memory, 31 begins an
// image, 30 adds a row, 29 ends the image and 8 releases the buffer.
uint16_t cs16(uint16_t offset)
{
    return pc_read16(EGAGFX_CS, offset);
}

TEST(EgagfxDriver, FileHeaderCarriesTheEntryTableTheNativeEntryUses)
{
    std::vector<uint8_t> image = eplates_build(eplates_default_options());
    EXPECT_EQ(image[EPLATES_HEADER_SEGMENT] | (image[EPLATES_HEADER_SEGMENT + 1] << 8), EGAGFX_CS);
    EXPECT_EQ(image[EPLATES_HEADER_FIRST], 0);
    EXPECT_EQ(image[EPLATES_HEADER_COUNT] | (image[EPLATES_HEADER_COUNT + 1] << 8), 48);
    for (int n = 0; n < 48; ++n) {
        // Header words are little-endian and two bytes apart, so entry 9's offset lies 18 bytes
        // into the list.
        int at = EPLATES_HEADER_OFFSETS + 2 * n;
        EXPECT_EQ(image[at] | (image[at + 1] << 8), EGAGFX_ENTRY_OFFSETS[n]) << "entry " << n;
    }
    EXPECT_EQ(EGAGFX_ENTRY_OFFSETS[9], 0);
}

TEST(EgagfxDriver, NumbersOutsideTheTableDoNothing)
{
    ega_test_machine();
    // No return address is pushed here, so a number that reached a far return would move SP and
    // show up in the comparison of the whole register state.
    CpuState before = cpu;
    melee_driver_entry(48);
    melee_driver_entry(-1);
    EXPECT_EQ(std::memcmp(&before, &cpu, sizeof cpu), 0);
}

TEST(EgagfxDriverDeathTest, EntryNineIsNotProvided)
{
    ega_test_machine();
    EXPECT_DEATH(ega_call(9, {1}), "recode: call to 4887:0000, which is not known");
}

TEST(EgagfxDriverDeathTest, AReturnToAnOffsetWithoutLabelEndsTheProgram)
{
    ega_test_machine();
    // A far return pops the offset before the segment, so the segment is pushed first. Entry 12
    // does no work of its own, so its return goes straight to 0123h in the driver's segment.
    pc_push(EGAGFX_CS);
    pc_push(0x0123);
    EXPECT_DEATH(melee_driver_entry(12), "recode: call to 4887:0123, which is not known");
}

TEST(EgagfxDriver, AFarReturnIntoTheDriverGoesOnThere)
{
    ega_test_machine();
    // Pushed in reverse of use. Entry 12 returns into entry 0, which finds the test's return
    // address and above it the argument 3, just as in a direct call. The two far returns pop 8
    // bytes, and the argument stays on the stack.
    pc_push(3); // the page of the second entry
    pc_push(EGA_TEST_RETURN_SEGMENT);
    pc_push(EGA_TEST_RETURN_OFFSET);
    pc_push(EGAGFX_CS);
    pc_push(EGAGFX_ENTRY_OFFSETS[0]);
    uint16_t sp = cpu.sp;
    melee_driver_entry(12);
    EXPECT_EQ(cpu.ax, 0xA600);
    EXPECT_EQ(cpu.sp, sp + 8);
}

TEST(EgagfxDriver, EntriesThatDoNothingChangeOnlySpAndCs)
{
    for (int entry : {12, 20, 25, 32}) {
        ega_test_machine();
        cpu.ax = 0x1234;
        cpu.bx = 0x2345;
        cpu.cx = 0x3456;
        cpu.dx = 0x4567;
        cpu.si = 0x5678;
        cpu.di = 0x6789;
        cpu.bp = 0x789A;
        CpuState before = cpu;
        ega_call(entry, {2});
        EXPECT_EQ(cpu.cs, EGAGFX_CS);
        // The driver leaves its own segment in CS, so CS is put back before the comparison. SP
        // already matches because ega_call drops the argument.
        cpu.cs = before.cs;
        EXPECT_EQ(std::memcmp(&before, &cpu, sizeof cpu), 0) << "entry " << entry;
    }
}

TEST(EgagfxDriver, ModeSetBuildsPageAndRowTables)
{
    struct Case {
        uint16_t flags;
        uint8_t mode;
        uint16_t page3;
        uint16_t row399;
        uint16_t row_bytes;
        uint16_t double_width;
    };
    // Row 399 starts at 399 * 40 = 15960 or 399 * 80 = 31920. Pages are 200h paragraphs apart in
    // mode 0Dh, so page 3 is A000h + 600h, and 400h apart in mode 0Eh, which gives AC00h. Flag 80h
    // changes none of these results.
    for (Case c : {Case{0x00, 0x0D, 0xA600, 15960, 40, 0}, Case{0x80, 0x0D, 0xA600, 15960, 40, 0},
                   Case{0x02, 0x0E, 0xAC00, 31920, 80, 1}}) {
        ega_test_machine(true, c.flags);
        EXPECT_EQ(vga_mode, c.mode);
        EXPECT_EQ(planar_mode, 1);
        EXPECT_EQ(ega_call(0, {0}), 0xA000);
        EXPECT_EQ(ega_call(0, {3}), c.page3);
        EXPECT_EQ(cs16(egagfx_var::ROW_OFFSETS + 2 * 399), c.row399);
        EXPECT_EQ(cs16(egagfx_var::ROW_BYTES), c.row_bytes);
        EXPECT_EQ(ega_call(14, {6}), c.double_width);
        EXPECT_EQ(ega_call(14, {8}), c.double_width);
        EXPECT_EQ(ega_call(14, {10 + 2 * 7}), ega_call(0, {7}));
        EXPECT_EQ(ega_call(14, {0}), 0x1111);
        EXPECT_EQ(ega_call(14, {4}), 0x3333);
    }
}

TEST(EgagfxDriver, RefusedModeFallsBackToTextAndEndsTheProgram)
{
    // The fixture's own mode set is left out so that the refusal is met by the call under test.
    ega_test_machine(false);
    ega_bios.refuse_mode = true;
    ega_call(33, {0});
    // Video calls are logged with 100h added: set mode, read the mode back, set text mode. The DOS
    // calls that print the message and exit follow.
    EXPECT_EQ(ega_bios.interrupts, (std::vector<uint16_t>{0x100, 0x10F, 0x100, 0x09, 0x4C}));
    EXPECT_EQ(vga_mode, 3);
    EXPECT_EQ(ega_bios.printed, "The display mode cannot be set.\r\n");
    // The fixture presets the exit code to -1, so 0 shows that the exit call was made. That fake
    // call returns, which lets the entry run on to its far return.
    EXPECT_EQ(ega_bios.exit_code, 0);
    EXPECT_EQ(cpu.ds, EGA_TEST_DS);
}

TEST(EgagfxDriver, PagesAndWindowsSelectTheDrawingPage)
{
    ega_test_machine();
    ega_call(23, {5, 0xB000});
    EXPECT_EQ(ega_call(0, {5}), 0xB000);
    // Entry 44 takes the page number in AX, not on the stack, and must leave BX alone.
    cpu.ax = 2;
    cpu.bx = 0x7777;
    ega_call(44);
    EXPECT_EQ(cpu.ax, 0xA400);
    EXPECT_EQ(cpu.bx, 0x7777);
    EXPECT_EQ(cs16(egagfx_var::CURRENT_PAGE), 0xA400);
    // The window's first word is page 1, hence A200h below. Entry 45 takes the window's offset in
    // BX.
    ega_put_window(0x100, 1, 10, 20, 99, 49);
    cpu.bx = 0x100;
    ega_call(45);
    EXPECT_EQ(cpu.ax, 0xA200);
    EXPECT_EQ(cpu.bx, 0x100);
    EXPECT_EQ(cs16(egagfx_var::CURRENT_PAGE), 0xA200);
    EXPECT_EQ(cs16(egagfx_var::WINDOW_X), 10);
    EXPECT_EQ(cs16(egagfx_var::WINDOW_Y), 20);
    EXPECT_EQ(cs16(egagfx_var::WINDOW_XMAX), 99);
}

TEST(EgagfxDriver, ColourAndResetProgramTheGraphicsController)
{
    ega_test_machine();
    // The colour is passed in the high byte of AX.
    cpu.ax = 0x0C00;
    ega_call(37);
    EXPECT_EQ(vga_registers.graphics[0], 0x0C);
    EXPECT_EQ(vga_registers.graphics[1], 0xFF);
    EXPECT_EQ(pc_read8(EGAGFX_CS, egagfx_var::REG_SET_RESET), 0x0C);
    EXPECT_EQ(pc_read8(EGAGFX_CS, egagfx_var::REG_ENABLE_SET_RESET), 0xFF);
    // The registers are spoiled directly in the VGA model, so the values found after entry 36 must
    // come from that entry's own port writes.
    vga_registers.sequencer[2] = 1;
    vga_registers.graphics[3] = 0x18;
    vga_registers.graphics[4] = 2;
    vga_registers.graphics[5] = 2;
    vga_registers.graphics[8] = 0x0F;
    ega_call(36);
    EXPECT_EQ(vga_registers.sequencer[2], 0x0F);
    EXPECT_EQ(vga_registers.graphics[1], 0x00);
    EXPECT_EQ(vga_registers.graphics[3], 0x00);
    EXPECT_EQ(vga_registers.graphics[4], 0x00);
    EXPECT_EQ(vga_registers.graphics[5], 0x00);
    EXPECT_EQ(vga_registers.graphics[8], 0xFF);
    EXPECT_EQ(vga_registers.graphics[0], 0x0C); // set/reset keeps its colour
    EXPECT_EQ(pc_read8(EGAGFX_CS, egagfx_var::REG_MAP_MASK), 0x0F);
    // Read as a word, so the byte after the bit mask must be zero as well.
    EXPECT_EQ(pc_read16(EGAGFX_CS, egagfx_var::REG_BIT_MASK), 0xFF);
}

TEST(EgagfxDriver, WorkBufferTakesTheLargestBlockAndShrinksToWhatWasUsed)
{
    ega_test_machine();
    uint16_t largest = ega_call(1);
    EXPECT_EQ(largest, dos_arena_largest_free());
    uint16_t segment = ega_call(16);
    ASSERT_NE(segment, 0);
    EXPECT_EQ(cs16(egagfx_var::WORK_SEGMENT), segment);
    EXPECT_EQ(cs16(egagfx_var::WORK_BLOCK), segment);
    EXPECT_EQ(cs16(egagfx_var::WORK_END), segment + largest);
    // An image of 8 by 1 pixels, so the single row offered to entry 30 fills it.
    ega_call(31, {8, 1});
    ega_put_bytes(0x200, {1, 1, 1, 1, 1, 1, 1, 1});
    EXPECT_EQ(ega_call(30, {0x200}), 1);
    EXPECT_EQ(ega_call(29), segment);
    EXPECT_EQ(ega_call(8), 1);
    // With an image built, release shrinks the block by DOS call 4Ah and does not free it.
    EXPECT_EQ(ega_bios.interrupts.back(), 0x4A);
    // The images built so far stay: the block keeps its one used paragraph,
    // and the buffer no longer describes it.
    EXPECT_EQ(cs16(egagfx_var::WORK_BLOCK), 0);
    // One paragraph holds the image and one is the header DOS keeps for a separate block.
    EXPECT_EQ(dos_arena_largest_free(), largest - 2);
}

TEST(EgagfxDriver, ReleaseWithoutABufferMakesNoDosCall)
{
    ega_test_machine();
    // Having nothing to release counts as success.
    EXPECT_EQ(ega_call(8), 1);
    EXPECT_TRUE(ega_bios.interrupts.empty());
}

TEST(EgagfxDriver, ReleaseOfAnUnusedBufferFreesIt)
{
    ega_test_machine();
    uint16_t largest = dos_arena_largest_free();
    ASSERT_NE(ega_call(16), 0);
    EXPECT_EQ(ega_call(8), 1);
    // No image was finished, so the whole block goes back through DOS call 49h and the free size
    // is as before.
    EXPECT_EQ(ega_bios.interrupts.back(), 0x49);
    EXPECT_EQ(dos_arena_largest_free(), largest);
}

TEST(EgagfxDriver, ReleaseFailureEmptiesTheBufferState)
{
    ega_test_machine();
    ASSERT_NE(ega_call(16), 0);
    ega_call(31, {8, 1});
    ega_call(29);
    // Set only after an image is finished, because release resizes the block only when part of it
    // is in use.
    ega_bios.fail_resize = true;
    EXPECT_EQ(ega_call(8), 0);
    for (uint16_t o :
         {egagfx_var::WORK_OFFSET, egagfx_var::WORK_SEGMENT, egagfx_var::WORK_BLOCK, egagfx_var::WORK_END}) {
        EXPECT_EQ(cs16(o), 0);
    }
}

TEST(EgagfxDriver, NoFreeMemoryLeavesTheBufferEmptyAndEveryRowFull)
{
    ega_test_machine();
    // Taking the largest block leaves nothing for entry 16 to find.
    dos_arena_alloc(dos_arena_largest_free());
    ASSERT_EQ(dos_arena_largest_free(), 0);
    EXPECT_EQ(ega_call(16), 0);
    EXPECT_EQ(cs16(egagfx_var::WORK_SEGMENT), 0);
    EXPECT_EQ(cs16(egagfx_var::WORK_END), 0);
    ega_call(31, {8, 3});
    ega_put_bytes(0x200, {1, 1, 1, 1, 1, 1, 1, 1});
    // Entry 30 returns 0 for a row that finds no room, where it returned 1 with a buffer.
    EXPECT_EQ(ega_call(30, {0x200}), 0);
    EXPECT_EQ(ega_call(30, {0x200}), 0);
    uint16_t image = ega_call(29);
    // Entry 29 still gives a segment that can be read, the scratch one, and the word at offset 2
    // there is 1, not the 3 given to entry 31.
    EXPECT_EQ(image, EGAGFX_SCRATCH_SEGMENT);
    EXPECT_EQ(pc_read16(image, 2), 1);
}

} // namespace
