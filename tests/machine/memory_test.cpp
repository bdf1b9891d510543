// The address resolution of pc_mem and the plain word accesses.
#include <gtest/gtest.h>

#include "machine/pc/memory.h"
#include "tests/support/machine_fixture.h"

using Memory = MachineTest;

namespace {

TEST_F(Memory, HandOverSegmentWrapsWithinItsBlock)
{
    // The block is 400h bytes long, so offset 400h comes back to its first byte.
    pc_hand_over_block()[0] = 0x5A;
    EXPECT_EQ(*pc_mem(0x1942, 0x0400), 0x5A);
    EXPECT_EQ(pc_mem(0x1942, 0x0400), pc_hand_over_block());
    // The record is not part of the emulated memory.
    EXPECT_NE(pc_mem(0x1942, 0), pc_linear(0x19420));
}

TEST_F(Memory, HighestAddressDoesNotWrap)
{
    // FFFF0h + FFFFh = 10FFEFh, above the first megabyte. The storage reaches that far, and
    // nothing is folded down to low addresses.
    EXPECT_EQ(pc_mem(0xFFFF, 0xFFFF), pc_linear(0x10FFEF));
    *pc_mem(0xFFFF, 0xFFFF) = 7;
    EXPECT_EQ(*pc_linear(0x10FFEF), 7);
    EXPECT_EQ(*pc_linear(0), 0);
}

TEST_F(Memory, DataSegmentViewIsTheLinearStorage)
{
    current_data_segment = 0x41E2;
    data_segment_image = pc_linear(0x41E20);
    pc_write16(0x41E2, 0x1234, 0xBEEF);
    // The view is taken away before the reads, so they find the word through the plain address:
    // 41E20h + 1234h = 43054h.
    current_data_segment = 0;
    data_segment_image = nullptr;
    EXPECT_EQ(pc_read16(0x41E2, 0x1234), 0xBEEF);
    EXPECT_EQ(*pc_linear(0x41E20 + 0x1234), 0xEF);
}

TEST_F(Memory, NoModuleReachesTheVectors)
{
    pc_write16(0, 0x20, 0xFEA5);
    EXPECT_EQ(*pc_linear(0x20), 0xA5);
    EXPECT_EQ(*pc_linear(0x21), 0xFE);
}

TEST_F(Memory, WordAtSegmentEndWrapsItsOffset)
{
    // The low byte lands at 2000:FFFF and the high byte at 2000:0000, linear 20000h, not at
    // 30000h.
    pc_write16(0x2000, 0xFFFF, 0x1122);
    EXPECT_EQ(*pc_linear(0x2FFFF), 0x22);
    EXPECT_EQ(*pc_linear(0x20000), 0x11);
    // The hand-over record's last byte and its first.
    pc_write16(0x1942, 0x03FF, 0x3344);
    EXPECT_EQ(pc_hand_over_block()[0x3FF], 0x44);
    EXPECT_EQ(pc_hand_over_block()[0], 0x33);
}

} // namespace
