// Software interrupts (the module's hook, int 21h's vectors and memory,
// the video BIOS, the report of anything else), the C library's int86 and
// the game programs' divide-error handlers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "machine/pc/arena.h"
#include "machine/pc/cpu.h"
#include "machine/pc/divide_handlers.h"
#include "machine/pc/fatal.h"
#include "machine/pc/hooks.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/memory.h"
#include "machine/pc/vga.h"
#include "tests/support/machine_fixture.h"

using SoftInterrupt = MachineTest;
using VideoBios = MachineTest;
using Int86 = MachineTest;
using DivideHandlers = MachineTest;
using Traps = MachineTest;

namespace {

// A hook that returns non-zero consumes the interrupt. One that returns 0 lets it go on to the
// built-in services and, if none serves it, to the report on stderr.
TEST_F(SoftInterrupt, ModuleHookComesFirst)
{
    // Static, so that the lambda can write to it without a capture.
    static int asked = 0;
    runtime_hooks.interrupt_hook = [](uint8_t n) {
        asked = n;
        return n == 0x21 ? 1 : 0;
    };
    cpu.ax = 0x3521;
    // AX=3521h asks for vector 21h and would put its offset in BX, so a surviving 7777h proves
    // that the service was skipped.
    cpu.bx = 0x7777;
    pc_soft_interrupt(0x21);
    EXPECT_EQ(asked, 0x21);
    EXPECT_EQ(cpu.bx, 0x7777); // the hook took it; the vector service did not run
    testing::internal::CaptureStderr();
    pc_soft_interrupt(0x33);
    EXPECT_EQ(asked, 0x33);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "recode: int 33 AX=3521\n");
}

TEST_F(SoftInterrupt, SetAndGetVector)
{
    // Vector 08h is the far pointer at 0000:0020 (8 * 4), offset word first and segment word at
    // 0022h. AH=25h takes the pointer from DS:DX and AH=35h returns it in ES:BX.
    cpu.ax = 0x2508;
    cpu.ds = 0x304F;
    cpu.dx = 0x015F;
    pc_soft_interrupt(0x21);
    EXPECT_EQ(pc_read16(0, 0x20), 0x015F);
    EXPECT_EQ(pc_read16(0, 0x22), 0x304F);
    cpu.ax = 0x3508;
    // Cleared so that the values checked below can only have come from the vector table.
    cpu.bx = 0;
    cpu.es = 0;
    pc_soft_interrupt(0x21);
    EXPECT_EQ(cpu.bx, 0x015F);
    EXPECT_EQ(cpu.es, 0x304F);
}

TEST_F(SoftInterrupt, MemoryFunctions)
{
    dos_arena_reset(0x2700, 0xA000);
    cpu.ax = 0x4800;
    cpu.bx = 0x0100;
    pc_soft_interrupt(0x21);
    EXPECT_EQ(cpu.cf, 0);
    uint16_t block = cpu.ax;
    EXPECT_TRUE(dos_arena_knows(block));
    cpu.ax = 0x4800;
    // FFFFh paragraphs is almost 1 MB and cannot fit. The failure sets the carry, puts error 8 in
    // AX and gives the largest free block in BX, which a caller can then ask for.
    cpu.bx = 0xFFFF;
    pc_soft_interrupt(0x21);
    EXPECT_EQ(cpu.cf, 1);
    EXPECT_EQ(cpu.ax, 8);
    EXPECT_EQ(cpu.bx, dos_arena_largest_free());
    cpu.ax = 0x4900;
    cpu.es = 0x5123; // never allocated
    pc_soft_interrupt(0x21);
    EXPECT_EQ(cpu.cf, 1);
    // The carry was already set by the failed allocation, so it is the 9 in AX that shows this
    // call was refused for its own reason.
    EXPECT_EQ(cpu.ax, 9);
    cpu.ax = 0x4900;
    cpu.es = block;
    pc_soft_interrupt(0x21);
    // The carry was still 1 from the refused release, so success has to clear it actively.
    EXPECT_EQ(cpu.cf, 0);
}

TEST_F(SoftInterrupt, UnknownRequestsAreReportedAndChangeNothing)
{
    struct Case {
        uint8_t n;
        uint16_t ax;
        const char* report;
    };
    const Case cases[] = {
        {0x21, 0x3000, "recode: int 21 AX=3000\n"}, // inside 25h-4Ah, not served here
        {0x21, 0x4C00, "recode: int 21 AX=4C00\n"},
        {0x20, 0x0000, "recode: int 20 AX=0000\n"},
        {0x1A, 0x8100, ""}, // ignored quietly
        {0x10, 0x0E41, ""}, // teletype: served without a visible effect
    };
    for (const Case& c : cases) {
        cpu.ax = c.ax;
        cpu.bx = 0x1234;
        // Starting with the carry set catches a service that clears it as a sign of success, as
        // well as one that changes AX or BX.
        cpu.cf = 1;
        testing::internal::CaptureStderr();
        pc_soft_interrupt(c.n);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report);
        EXPECT_EQ(cpu.ax, c.ax);
        EXPECT_EQ(cpu.bx, 0x1234);
        EXPECT_EQ(cpu.cf, 1);
    }
}

// Loads all four general registers, with zero for those not named, and leaves the results in cpu.
// ES is not touched, so tests that pass a table must set it before the call.
void video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0)
{
    cpu.ax = ax;
    cpu.bx = bx;
    cpu.cx = cx;
    cpu.dx = dx;
    pc_soft_interrupt(0x10);
}

TEST_F(VideoBios, ModeSetAndQuery)
{
    cpu.ax = 0x0F00;
    // BL starts as FFh and has to stay so: the query only replaces BH, with page 0.
    cpu.bx = 0xFFFF;
    pc_soft_interrupt(0x10);
    EXPECT_EQ(cpu.ax, 0x2803); // text mode at process start
    EXPECT_EQ(cpu.bx, 0x00FF);
    video(0x0093); // mode 13h, memory kept
    EXPECT_EQ(video_mode, 0x13);
    EXPECT_EQ(vga_mode, 0x13);
    EXPECT_EQ(planar_mode, 0);
    video(0x0F00);
    // Bit 7 of the requested mode (93h = 80h + 13h) is the keep-memory flag. The mode variables
    // hold 13h without it, but the query gives it back in AL.
    EXPECT_EQ(cpu.ax, 0x2893);
    video(0x000D);
    EXPECT_EQ(planar_mode, 1);
    video(0x0F00);
    EXPECT_EQ(cpu.ax, 0x280D);
}

// In modes 0Dh and 0Eh, bits 0-2 of the entry number add 42 to blue, green and red, and bit 4 adds
// 21 to all three. Entry 06h would be 42, 42, 0, but its green is halved to make brown. In modes
// 10h and 12h, bits 3-5 add 21 to blue, green and red separately, so 38h is 21, 21, 21.
TEST_F(VideoBios, PlanarModesLoadTheDefaultColours)
{
    struct Case {
        uint8_t mode;
        uint8_t entry;
        uint8_t red, green, blue;
    };
    const Case cases[] = {
        {0x0D, 0x06, 42, 21, 0},                           // dark yellow is brown
        {0x0D, 0x16, 63, 63, 21},                          // bright yellow
        {0x0D, 0x0F, 42, 42, 42},                          // bit 3 ignored
        {0x0E, 0x3E, 63, 63, 21},                          // bits 3 and 5 ignored
        {0x0D, 0x01, 0, 0, 42},   {0x12, 0x06, 42, 42, 0}, // the EGA has no brown rule
        {0x12, 0x38, 21, 21, 21}, {0x10, 0x3F, 63, 63, 63},
    };
    for (const Case& c : cases) {
        vga_dac[200][0] = 9;
        video(c.mode);
        EXPECT_EQ(vga_dac[c.entry][0], c.red) << int(c.mode) << " " << int(c.entry);
        EXPECT_EQ(vga_dac[c.entry][1], c.green) << int(c.mode) << " " << int(c.entry);
        EXPECT_EQ(vga_dac[c.entry][2], c.blue) << int(c.mode) << " " << int(c.entry);
        EXPECT_EQ(vga_dac[200][0], 9); // entries 64-255 keep their values
    }
    // A mode that is not planar leaves the DAC as it is.
    vga_dac[5][0] = 33;
    video(0x0013);
    // 33 is none of the levels 0, 21, 42 and 63 in the cases above, so a reload of the default
    // colours would show here.
    EXPECT_EQ(vga_dac[5][0], 33);
}

TEST_F(VideoBios, AttributeRegisters)
{
    // BL selects the register and BH carries the value. AX=1001h below takes only BH and writes it
    // to the border colour, register 11h.
    video(0x1000, 0x2A05); // register 5 := 2Ah
    EXPECT_EQ(vga_registers.attribute[0x05], 0x2A);
    video(0x1001, 0x0700);
    EXPECT_EQ(vga_registers.attribute[0x11], 0x07);
    // The table has 17 bytes, 30h to 40h: sixteen palette registers and then the border.
    for (int i = 0; i < 17; ++i) {
        pc_write8(0x5000, static_cast<uint16_t>(0x10 + i), static_cast<uint8_t>(0x30 + i));
    }
    cpu.es = 0x5000;
    video(0x1002, 0, 0, 0x0010);
    EXPECT_EQ(vga_registers.attribute[0x00], 0x30);
    EXPECT_EQ(vga_registers.attribute[0x0F], 0x3F);
    EXPECT_EQ(vga_registers.attribute[0x11], 0x40);
    // The last table byte goes to register 11h, not to 10h, the mode control register that lies
    // between. A plain copy of 17 bytes would leave 40h here.
    EXPECT_EQ(vga_registers.attribute[0x10], 0x00);
    // AX=1007h reads a register back into BH.
    video(0x1007, 0x000F);
    EXPECT_EQ(cpu.bx, 0x3F0F);
    video(0x1007, 0xFF11);
    // BH went in as FFh and comes back as 40h, while BL keeps the register number.
    EXPECT_EQ(cpu.bx, 0x4011);
}

TEST_F(VideoBios, DacEntries)
{
    // BX is the entry, DH red, CH green and CL blue. Each is cut to the DAC's six bits, so C3h
    // becomes 03h.
    video(0x1010, 0x0020, 0x4142, 0xC300); // red C3h, green 41h, blue 42h
    EXPECT_EQ(vga_dac[0x20][0], 0x03);
    EXPECT_EQ(vga_dac[0x20][1], 0x01);
    EXPECT_EQ(vga_dac[0x20][2], 0x02);

    const uint8_t bytes[] = {1, 2, 3, 0x44, 5, 6, 7, 8, 9};
    pc_copy_in(0x5000, 0x0200, bytes, sizeof bytes);
    cpu.es = 0x5000;
    video(0x1012, 0x0007, 0x0000, 0x0200); // CX = 0: nothing
    EXPECT_EQ(vga_dac[0x07][0], 0);
    // The entry number wraps at 256: bytes 1, 2, 3 go to FFh and 44h, 5, 6 to 00h, with 44h masked
    // to 04h. The third triple must not reach entry 01h, since CX is 2.
    video(0x1012, 0x00FF, 0x0002, 0x0200); // FFh and then 00h
    EXPECT_EQ(vga_dac[0xFF][0], 1);
    EXPECT_EQ(vga_dac[0xFF][2], 3);
    EXPECT_EQ(vga_dac[0x00][0], 0x04);
    EXPECT_EQ(vga_dac[0x00][2], 6);
    EXPECT_EQ(vga_dac[0x01][0], 0);
}

TEST_F(Int86, RegistersThroughTheBlocksAndTheCpuStateKept)
{
    constexpr uint16_t DS = 0x2F4F;
    cpu.ds = DS;
    cpu.ss = 0x2F4F;
    cpu.sp = 0x1000;
    cpu.ax = 0xAAAA;
    cpu.bx = 0xBBBB;
    cpu.es = 0x1111;
    // int 21h AH=35h (get vector 08h) through int86.
    pc_write16(0, 0x20, 0xFEA5);
    pc_write16(0, 0x22, 0xF000);
    // Both blocks hold AX, BX, CX, DX, SI and DI as words at offsets 0 to 10. The output block
    // adds the carry at offset 12, hence 20Ch below.
    const uint16_t in[6] = {0x3508, 1, 2, 3, 4, 5};
    for (int i = 0; i < 6; ++i) {
        pc_write16(DS, static_cast<uint16_t>(0x100 + 2 * i), in[i]);
    }
    // In the data segment, 300h receives the DOS error code, 301h holds the DOS major version,
    // 310h is the table of error bytes and 302h receives the mapped error number.
    const Int86ErrorVariables errors{0x300, 0x301, 0x310, 0x302};
    pc_write8(DS, 0x301, 5);
    for (int i = 0; i < 20; ++i) {
        pc_write8(DS, static_cast<uint16_t>(0x310 + i), static_cast<uint8_t>(i == 8 ? 0xF4 : 0x40 + i));
    }
    EXPECT_EQ(pc_int86_regs(0x21, 0x100, 0x200, errors), 0x3508);
    EXPECT_EQ(pc_read16(DS, 0x202), 0xFEA5); // bx
    EXPECT_EQ(pc_read16(DS, 0x204), 2);
    EXPECT_EQ(pc_read16(DS, 0x20A), 5);
    // The video and vector services leave the carry the library set.
    EXPECT_EQ(pc_read16(DS, 0x20C), 1);
    // With the carry left at 1, the call counts as failed although the vector was fetched: AL, 08h
    // from AX=3508h, is taken as the error code.
    EXPECT_EQ(pc_read8(DS, 0x300), 0x08);
    EXPECT_EQ(pc_read16(DS, 0x302), 0xFFF4); // table byte 8, sign-extended
    EXPECT_EQ(cpu.ax, 0xAAAA);
    EXPECT_EQ(cpu.bx, 0xBBBB);
    EXPECT_EQ(cpu.es, 0x1111); // int 35h's ES was the interrupt's, not kept
}

TEST_F(Int86, CarryAndErrorMapping)
{
    constexpr uint16_t DS = 0x3886;
    cpu.ds = DS;
    const Int86ErrorVariables errors{0x300, 0x301, 0x310, 0x302};
    for (int i = 0; i < 20; ++i) {
        // Entry i holds 40h + i, so the expected number names the entry used: 45h is entry 5 and
        // 53h is entry 19, the last.
        pc_write8(DS, static_cast<uint16_t>(0x310 + i), static_cast<uint8_t>(0x40 + i));
    }
    struct Case {
        uint8_t n;
        uint16_t ax;
        uint8_t dos_major;
        uint16_t cflag;
        uint16_t error_number;
    };
    // An unserved int 21h leaves AX and the carry as int86 set them.
    const Case cases[] = {
        {0x21, 0x0020, 3, 1, 0x45}, // sharing violation under DOS 3
        {0x21, 0x0021, 2, 1, 0x53}, // DOS 2 knows no such code: the last entry
        {0x21, 0x0003, 5, 1, 0x43},   {0x21, 0x00FF, 5, 1, 0x53},
        {0x25, 0x0003, 5, 0, 0x7777}, // above 24h the carry starts clear
    };
    for (const Case& c : cases) {
        pc_write16(DS, 0x100, static_cast<uint16_t>(0x3000 | c.ax)); // AH=30h: not served by the machine
        pc_write8(DS, 0x301, c.dos_major);
        // A marker that must survive when the carry is clear, since no error is mapped then.
        pc_write16(DS, 0x302, 0x7777);
        testing::internal::CaptureStderr();
        pc_int86_regs(c.n, 0x100, 0x200, errors);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(pc_read16(DS, 0x20C), c.cflag) << int(c.ax);
        EXPECT_EQ(pc_read16(DS, 0x302), c.error_number) << int(c.ax);
    }
}

TEST_F(DivideHandlers, KnownHandlersSaturateByTheWordsSign)
{
    struct Case {
        uint16_t vector_segment, vector_offset, data_segment, code_offset, word_at;
    };
    // The vector identifies the handler, and the code offset picks one of two adjacent data words.
    // Offset 0296h selects 2C99h under the first vector but 2CA5h under the second, so neither
    // value is enough alone.
    const Case cases[] = {
        {0x2E58, 0x0305, 0x41E2, 0x0296, 0x2C99}, {0x2E58, 0x0305, 0x41E2, 0x0001, 0x2C97},
        {0x2E58, 0x04DA, 0x41E2, 0x0454, 0x2CA7}, {0x2E58, 0x04DA, 0x41E2, 0x0296, 0x2CA5},
        {0x2E60, 0x01BD, 0x2F4F, 0x014E, 0x1809}, {0x2E60, 0x01BD, 0x2F4F, 0x0150, 0x1807},
        {0x2CFF, 0x083F, 0x2DF6, 0x07D0, 0x26AF}, {0x2CFF, 0x083F, 0x2DF6, 0x07D2, 0x26AD},
        {0x37B3, 0x0ACB, 0x3886, 0x0A5C, 0x4DF5}, {0x37B3, 0x0ACB, 0x3886, 0x0A5E, 0x4DF3},
    };
    for (const Case& c : cases) {
        pc_write16(0, 0, c.vector_offset);
        pc_write16(0, 2, c.vector_segment);
        current_data_segment = c.data_segment;
        for (uint16_t word : {uint16_t{0x0005}, uint16_t{0x8005}}) {
            for (uint16_t dx : {uint16_t{0x0001}, uint16_t{0xFFFF}}) {
                pc_write16(c.data_segment, c.word_at, word);
                cpu.ax = 0x1234;
                cpu.dx = dx;
                ASSERT_TRUE(pc_divide_error_handled(c.code_offset));
                // Equal signs give 7F00h and different signs 8100h, that is +32512 and -32512. For
                // example, 8005h with DX=FFFFh gives 7F00h, and with DX=0001h gives 8100h.
                bool signs_differ = ((word ^ dx) & 0x8000) != 0;
                EXPECT_EQ(cpu.ax, signs_differ ? 0x8100 : 0x7F00) << std::hex << c.word_at;
                EXPECT_EQ(cpu.dx, 0);
            }
        }
    }
}

TEST_F(DivideHandlers, OtherVectorsAreNotHandled)
{
    // Segment in the high half, offset in the low. The last one is a single byte past the known
    // 2E58:0305, so a near match must not count.
    for (uint32_t vector : {0xF000CA60u, 0x27CC687Au, 0x27CCE0B7u, 0x2E580306u}) {
        pc_write16(0, 0, static_cast<uint16_t>(vector));
        pc_write16(0, 2, static_cast<uint16_t>(vector >> 16));
        cpu.ax = 0x1234;
        cpu.dx = 0x5678;
        // 0296h is a code offset that known handlers accept, so the refusal comes from the vector.
        EXPECT_FALSE(pc_divide_error_handled(0x0296));
        EXPECT_EQ(cpu.ax, 0x1234);
        EXPECT_EQ(cpu.dx, 0x5678);
    }
}

TEST_F(Traps, UnknownCallsAndJumpIndexesEndTheRunAfterTheRecordings)
{
    // EXPECT_DEATH runs each call in a child process, so the test goes on after the first one
    // ends. The anchored patterns require the error message first, then the callback's line, and
    // nothing else on stderr.
    pc_set_fatal_callback([] { std::fputs("recordings finished\n", stderr); });
    EXPECT_DEATH(pc_unknown_far_call(0x27CC, 0x1A2B),
                 "^recode: call to 27CC:1A2B, which is not known\nrecordings finished\n$");
    EXPECT_DEATH(pc_jump_table_range_error(),
                 "^recode: a jump table index out of range\nrecordings finished\n$");
}

} // namespace
