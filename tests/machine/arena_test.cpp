// The DOS memory arena: the build from the module frame's MCB chain, first
// fit with merge and split, resizes, frees, and the int 21h forms.
#include <gtest/gtest.h>

#include "machine/pc/arena.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "tests/support/machine_fixture.h"

using Arena = MachineTest;

namespace {

void write_mcb(uint16_t segment, char type, uint16_t owner, uint16_t size)
{
    pc_write8(segment, 0, static_cast<uint8_t>(type));
    pc_write16(segment, 1, owner);
    pc_write16(segment, 3, size);
}

// The chain a module's process frame lays out.
void build_module_frame()
{
    write_mcb(0x2772, 'M', 0x27BC, 0x0048);
    write_mcb(0x27BB, 'Z', 0x27BC, 0x7843);
    dos_arena_build(0x2700, 0xA000);
}

TEST_F(Arena, BuildReadsTheModuleFrame)
{
    build_module_frame();
    ASSERT_EQ(dos_arena_count(), 2);
    const ArenaBlock* b = dos_arena_blocks();
    EXPECT_EQ(b[0].segment, 0x2773);
    EXPECT_EQ(b[0].size, 0x48);
    EXPECT_EQ(b[0].owner, 0x27BC);
    EXPECT_TRUE(b[0].used);
    EXPECT_EQ(b[1].segment, 0x27BC);
    EXPECT_EQ(b[1].size, 0x7843);
}

TEST_F(Arena, BuildSkipsAChainOfOneBlock)
{
    // A lone 'Z' at 2700h is no chain; the scan goes on to the real one.
    write_mcb(0x2700, 'Z', 0x1111, 0x0010);
    build_module_frame();
    EXPECT_EQ(dos_arena_count(), 2);
    EXPECT_EQ(dos_arena_blocks()[0].segment, 0x2773);
}

TEST_F(Arena, BuildWithoutChainKeepsTheTable)
{
    dos_arena_reset(0x3000, 0x4000);
    dos_arena_build(0x2700, 0x2710);
    ASSERT_EQ(dos_arena_count(), 1);
    EXPECT_EQ(dos_arena_blocks()[0].segment, 0x3001);
}

TEST_F(Arena, AllocationAfterShrinkTakesTheFirstFit)
{
    build_module_frame();
    current_psp = 0x27BC;
    ASSERT_EQ(dos_arena_resize(0x27BC, 0x100), 1);
    EXPECT_EQ(dos_arena_alloc(0x20), 0x27BC + 0x100 + 1);
    EXPECT_EQ(dos_arena_blocks()[2].owner, 0x27BC);
}

TEST_F(Arena, ExactFitSplitsNothingOneLessLeavesAnEmptyBlock)
{
    dos_arena_reset(0x3000, 0x3101); // one free block of 0x100 paragraphs
    EXPECT_EQ(dos_arena_alloc(0x100), 0x3001);
    EXPECT_EQ(dos_arena_count(), 1);
    dos_arena_reset(0x3000, 0x3101);
    EXPECT_EQ(dos_arena_alloc(0xFF), 0x3001);
    ASSERT_EQ(dos_arena_count(), 2);
    EXPECT_EQ(dos_arena_blocks()[1].size, 0);
    EXPECT_FALSE(dos_arena_blocks()[1].used);
}

TEST_F(Arena, FreedNeighboursMergeBeforeTheNextAllocation)
{
    dos_arena_reset(0x3000, 0x3101);
    uint16_t a = dos_arena_alloc(0x10);
    uint16_t b = dos_arena_alloc(0x10);
    uint16_t c = dos_arena_alloc(0x10);
    ASSERT_NE(c, 0);
    dos_arena_free_segment(a);
    dos_arena_free_segment(b);
    // Both blocks plus the MCB between them.
    EXPECT_EQ(dos_arena_alloc(0x21), a);
}

TEST_F(Arena, GrowingIntoAUsedNeighbourFailsTheDosWay)
{
    dos_arena_reset(0x3000, 0x3101);
    uint16_t a = dos_arena_alloc(0x10);
    dos_arena_alloc(0x10);
    cpu.ax = 0x4A00;
    cpu.es = a;
    cpu.bx = 0x20;
    ASSERT_TRUE(dos_int21_memory());
    EXPECT_EQ(cpu.cf, 1);
    EXPECT_EQ(cpu.ax, 8);
    EXPECT_EQ(cpu.bx, 0x100 - 0x22); // the largest free block anywhere
}

TEST_F(Arena, ResizeToItsOwnSizeChangesNothing)
{
    dos_arena_reset(0x3000, 0x3101);
    uint16_t a = dos_arena_alloc(0x10);
    int count = dos_arena_count();
    EXPECT_EQ(dos_arena_resize(a, 0x10), 1);
    EXPECT_EQ(dos_arena_count(), count);
}

TEST_F(Arena, ResizeGrowsIntoAFreeNeighbourAndShrinksBack)
{
    dos_arena_reset(0x3000, 0x3101);
    uint16_t a = dos_arena_alloc(0x10);
    EXPECT_EQ(dos_arena_resize(a, 0x80), 1);
    EXPECT_EQ(dos_arena_blocks()[0].size, 0x80);
    EXPECT_EQ(dos_arena_resize(a, 0x08), 1);
    EXPECT_EQ(dos_arena_blocks()[0].size, 0x08);
    EXPECT_EQ(dos_arena_largest_free(), 0x100 - 0x08 - 1);
}

TEST_F(Arena, GrowingTakesAtMostTheWholeFreeNeighbour)
{
    dos_arena_reset(0x3000, 0x3101);
    uint16_t a = dos_arena_alloc(0x10);
    uint16_t b = dos_arena_alloc(0x10);
    uint16_t c = dos_arena_alloc(0x10);
    dos_arena_free_segment(b);
    // The neighbour and its MCB give 0x21 paragraphs; one more fails and
    // leaves both blocks as they were.
    EXPECT_EQ(dos_arena_resize(a, 0x22), 0);
    ASSERT_EQ(dos_arena_count(), 4);
    EXPECT_EQ(dos_arena_blocks()[0].size, 0x10);
    EXPECT_EQ(dos_arena_blocks()[1].size, 0x10);
    EXPECT_EQ(dos_arena_resize(a, 0x21), 1);
    ASSERT_EQ(dos_arena_count(), 3);
    EXPECT_EQ(dos_arena_blocks()[0].size, 0x21);
    EXPECT_EQ(dos_arena_blocks()[1].segment, c);
}

TEST_F(Arena, FreeByOwnerFreesOnlyThatOwner)
{
    dos_arena_reset(0x3000, 0x3101);
    current_psp = 0x27BC;
    dos_arena_alloc(0x10);
    current_psp = 0x1234;
    uint16_t kept = dos_arena_alloc(0x10);
    current_psp = 0x27BC;
    dos_arena_alloc(0x10);
    dos_arena_free_owner(0x27BC);
    ASSERT_EQ(dos_arena_count(), 3);
    EXPECT_EQ(dos_arena_blocks()[1].segment, kept);
    EXPECT_TRUE(dos_arena_blocks()[1].used);
    EXPECT_FALSE(dos_arena_blocks()[0].used);
    EXPECT_FALSE(dos_arena_blocks()[2].used);
}

TEST_F(Arena, Int21Forms)
{
    dos_arena_reset(0x3000, 0x3101);
    cpu.ax = 0x4800;
    cpu.bx = 0x10;
    ASSERT_TRUE(dos_int21_memory());
    EXPECT_EQ(cpu.cf, 0);
    EXPECT_EQ(cpu.ax, 0x3001);

    cpu.ax = 0x4800;
    cpu.bx = 0x200;
    dos_int21_memory();
    EXPECT_EQ(cpu.cf, 1);
    EXPECT_EQ(cpu.ax, 8);
    EXPECT_EQ(cpu.bx, 0x100 - 0x11);

    // Freeing a segment that names no block is refused, as DOS does.
    cpu.ax = 0x4900;
    cpu.es = 0x5555;
    dos_int21_memory();
    EXPECT_EQ(cpu.cf, 1);
    EXPECT_EQ(cpu.ax, 9);

    cpu.ax = 0x4900;
    cpu.es = 0x3001;
    dos_int21_memory();
    EXPECT_EQ(cpu.cf, 0);
    EXPECT_FALSE(dos_arena_blocks()[0].used);

    cpu.ax = 0x3000;
    EXPECT_FALSE(dos_int21_memory());
}

TEST_F(Arena, FullTableRefusesASplit)
{
    dos_arena_reset(0x2000, 0x9000);
    int allocated = 0;
    while (dos_arena_alloc(1) != 0) {
        ++allocated;
    }
    EXPECT_EQ(dos_arena_count(), ARENA_MAX_BLOCKS);
    EXPECT_EQ(allocated, ARENA_MAX_BLOCKS - 1);
    // The last free block is still whole and can be taken exactly.
    uint16_t rest = dos_arena_largest_free();
    EXPECT_NE(dos_arena_alloc(rest), 0);
}

} // namespace
