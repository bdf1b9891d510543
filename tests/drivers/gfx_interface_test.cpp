// The driver's calling convention: entry numbers, the far return, the
// empty entries, the lookup table and returns into the driver itself.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/drivers.h"
#include "drivers/gfx_driver.h"
#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/pc/pc_facts.h"
#include "tests/drivers/gfx_fixture.h"

namespace {

TEST(GfxInterface, NumbersFrom48DoNothing)
{
    gfx_test_machine();
    cpu.ax = 0x1111;
    CpuState before = cpu;
    // No return address is pushed, so an entry that popped one would change SP and fail the
    // comparison.
    gfx_entry(48);
    gfx_entry(-1);
    EXPECT_EQ(std::memcmp(&before, &cpu, sizeof cpu), 0);
}

TEST(GfxInterface, EmptyEntriesChangeOnlySpAndCs)
{
    for (int entry : {12, 20, 25, 36}) {
        SCOPED_TRACE(entry);
        gfx_test_machine();
        cpu.ax = 1, cpu.bx = 2, cpu.cx = 3, cpu.dx = 4, cpu.si = 5, cpu.di = 6, cpu.bp = 7, cpu.es = 0x2222;
        pc_push(0);
        pc_push(0x1234);
        pc_push(TEST_RETURN_SEGMENT);
        pc_push(TEST_RETURN_OFFSET);
        CpuState before = cpu;
        gfx_entry(entry);
        // The far return takes 4 bytes off the stack; the two argument words stay for the caller.
        before.sp = static_cast<uint16_t>(before.sp + 4);
        before.cs = GFX_CS;
        EXPECT_EQ(std::memcmp(&before, &cpu, sizeof cpu), 0);
    }
}

TEST(GfxInterface, LookupWordReadsInfoAndRowOffsets)
{
    gfx_test_machine();
    PixelDriverTables tables;
    tables.driver_info[0] = 1;
    tables.driver_info[3] = 0xBEEF;
    pixeldrv_install(glyphs_font_set({test_font_fixed()}), tables);
    EXPECT_EQ(gfx_call(14, {0}), 1);
    EXPECT_EQ(gfx_call(14, {6}), 0xBEEF);
    // The argument is a byte offset: 6 is info word 3, and the row offsets begin after five words,
    // at 10. Row y stands at 10 + 2 * y and holds 320 * y, so 12 gives 320.
    EXPECT_EQ(gfx_call(14, {10}), 0);
    EXPECT_EQ(gfx_call(14, {12}), 320);
    EXPECT_EQ(gfx_call(14, {10 + 2 * 199}), 320 * 199);
}

TEST(GfxInterface, FarReturnIntoTheDriverGoesOnThere)
{
    // The entry's far return lands on 19BDh:offset of entry 14, which runs
    // and returns to the module below it.
    gfx_test_machine();
    uint16_t sp = cpu.sp;
    // The stack is used up from the last push: entry 36 returns to entry 14, entry 14 returns to
    // the module, and only the argument 12 is left, which is why SP ends 2 below its start.
    pc_push(12); // entry 14's argument, seen above its return address
    pc_push(TEST_RETURN_SEGMENT);
    pc_push(TEST_RETURN_OFFSET);
    pc_push(GFX_CS);
    pc_push(GFX_ENTRY_OFFSETS[14]);
    gfx_entry(36);
    EXPECT_EQ(cpu.ax, 320);
    EXPECT_EQ(cpu.sp, static_cast<uint16_t>(sp - 2));
}

TEST(GfxInterfaceDeathTest, UnknownOffsetIsFatal)
{
    gfx_test_machine();
    EXPECT_DEATH(gfx_driver_body(0x0123), "recode: call to 19BD:0123, which is not known");
}

TEST(GfxInterface, RegistrationFillsTheSlots)
{
    drivers_test_reset();
    // The reset has put a default MachineEntryPoints in place, so the slots checked below are
    // filled by this call.
    drivers_register_entry_points();
    EXPECT_EQ(entry_points.gfx_entry, &gfx_entry);
    EXPECT_NE(entry_points.svc_entry, nullptr);
    EXPECT_NE(entry_points.pic_read_header, nullptr);
    EXPECT_NE(entry_points.pic_read_header_word, nullptr);
    EXPECT_NE(entry_points.pic_decode_pixels, nullptr);
}

TEST(GfxInterface, SyntheticDriverPutsTheFontsAtDs0460)
{
    std::vector<uint8_t> exe = pixeldrv_exe();
    // Bytes 8 and 9 of an EXE give the header's size in 16-byte paragraphs, low byte first; the
    // rest of the file is the image, and the fonts follow right behind it.
    uint16_t header_paragraphs = static_cast<uint16_t>(exe[8] | (exe[9] << 8));
    EXPECT_EQ(exe.size() - 16u * header_paragraphs, PIXELDRV_IMAGE_PARAGRAPHS * 16u);
    EXPECT_EQ(GRAPHICS_SEGMENT + PIXELDRV_IMAGE_PARAGRAPHS, GFX_DS + (0x460 >> 4));
    gfx_test_machine();
    // gfx_test_machine installs two fonts, which is the count expected here.
    EXPECT_EQ(pc_read16(GFX_DS, 0x460), 2);
    EXPECT_EQ(pc_read16(GFX_CS, 40), GFX_CS);
    EXPECT_EQ(pc_read16(GFX_CS, 50 + 2 * 47), GFX_ENTRY_OFFSETS[47]);
}

} // namespace
