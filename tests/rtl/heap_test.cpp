// The battle's near heap: set-up, first fit, merge and split, growth by the
// granularity with retries, the break controller, and the free-stack query.
#include "rtl/rtl_battle.h"
#include "rtl/rtl_melee.h"
#include "tests/rtl/rtl_fixture.h"

namespace {

constexpr uint16_t START = 0x9000;
constexpr uint16_t HEAP = 9228;
constexpr uint16_t GRANULARITY = 9244;

class Heap : public RtlMachine {
  protected:
    void SetUp() override
    {
        use(battle_rtl, 0x8F00);
        put16(battle_rtl.psp_segment, 0x27BC);
        put16(battle_rtl.segment_table, START); // the break
        put16(battle_rtl.segment_table + 2, 0x3109);
        put16(battle_rtl.segment_table_last, battle_rtl.segment_table);
        put16(battle_rtl.data_size, 0xBFFF);
        pc_fill(ds, HEAP, 0, 22);
    }
    uint16_t malloc(uint16_t size)
    {
        call(rtl_battle_heap_alloc, {size});
        if (cpu.ax != 0) {
            EXPECT_EQ(cpu.dx, 0x3109);
        } else {
            EXPECT_EQ(cpu.dx, 0);
        }
        return cpu.ax;
    }
    uint16_t brk() { return get16(battle_rtl.segment_table); }
    void free_block(uint16_t block) { put16(block - 2, static_cast<uint16_t>(get16(block - 2) | 1)); }
};

TEST_F(Heap, FirstMallocSetsUpTheHeapAndBridgesTheOddBreak)
{
    uint16_t block = malloc(10);
    EXPECT_EQ(get16(HEAP), START);
    EXPECT_EQ(block, START + 8);
    EXPECT_EQ(get16(START), 1) << "the empty free block";
    EXPECT_EQ(get16(START + 2), 2) << "the bridge, in use";
    EXPECT_EQ(get16(START + 6), 10);
    EXPECT_EQ(get16(HEAP + 2), block + 10) << "rover after the block";
    uint16_t end = get16(HEAP + 6);
    EXPECT_EQ(get16(end - 2), RTL_HEAP_END);
    EXPECT_EQ(brk(), end);
    // Growth without a granularity adds just the block and its header.
    EXPECT_EQ(end, block + 12);
    EXPECT_EQ(malloc(3), end) << "rounded to 4, after the next growth";
    EXPECT_EQ(get16(end - 2), 4);
}

TEST_F(Heap, RequestLimitsAndZero)
{
    uint16_t zero = malloc(0);
    EXPECT_NE(zero, 0);
    EXPECT_EQ(get16(zero - 2), 0) << "a header only";
    EXPECT_EQ(malloc(0xFFFF), 0);
    EXPECT_EQ(malloc(0xFFED), 0);
    EXPECT_EQ(get16(HEAP + 2), START) << "a refusal resets the rover";
    EXPECT_EQ(malloc(0xFFEC), 0) << "tried, and no memory for it";
    EXPECT_EQ(get16(HEAP + 2), START);
    EXPECT_NE(malloc(7), 0) << "still usable";
}

TEST_F(Heap, MergesFreeNeighboursAndSplitsOnAllocation)
{
    uint16_t a = malloc(10), b = malloc(10), c = malloc(10);
    EXPECT_EQ(b, a + 12);
    EXPECT_EQ(c, b + 12);
    free_block(a);
    free_block(b);
    put16(HEAP + 2, get16(HEAP)); // search from the start
    uint16_t end = get16(HEAP + 6);
    uint16_t merged = malloc(22);
    EXPECT_EQ(merged, a) << "fits only both together";
    EXPECT_EQ(get16(a - 2), 22);
    EXPECT_EQ(get16(HEAP + 6), end) << "no growth";

    free_block(merged);
    put16(HEAP + 2, get16(HEAP));
    uint16_t small = malloc(6);
    EXPECT_EQ(small, a);
    EXPECT_EQ(get16(a - 2), 6);
    EXPECT_EQ(get16(a + 6), 22 - 6 - 1) << "the rest split off free";
    EXPECT_EQ(malloc(14), a + 8) << "the split-off rest fits exactly";
    EXPECT_EQ(get16(a + 6), 14);
}

TEST_F(Heap, GrowsByTheGranularityAndRetriesSmaller)
{
    put16(GRANULARITY, 2048);
    malloc(100);
    EXPECT_EQ(get16(HEAP + 6), 0x9800);
    EXPECT_EQ(brk(), 0x9800);

    SetUp();
    put16(GRANULARITY, 2048);
    put16(battle_rtl.data_size, 0x97FF);
    dos.refuse_resize = true;
    EXPECT_EQ(malloc(100), START + 8);
    EXPECT_EQ(get16(HEAP + 6), 0x9400) << "retried with 1024";

    SetUp();
    put16(GRANULARITY, 2048);
    put16(battle_rtl.data_size, 0x9009);
    EXPECT_EQ(malloc(100), 0) << "every granularity refused";
    EXPECT_EQ(get16(HEAP + 2), START);
    dos.refuse_resize = false;
    EXPECT_EQ(malloc(100), START + 8);
    EXPECT_EQ(get16(HEAP + 6), 0x9800);
    // The block grew past data_size: the program's block was resized.
    EXPECT_EQ(dos.calls.back(), 0x4A00);
    EXPECT_EQ(get16(battle_rtl.data_size), 0x9800);
}

TEST_F(Heap, FailedSetUpLeavesTheHeapUnset)
{
    put16(battle_rtl.segment_table, 0xFFFD);
    EXPECT_EQ(malloc(4), 0);
    EXPECT_EQ(get16(HEAP), 0);
    put16(battle_rtl.segment_table, START);
    EXPECT_EQ(malloc(4), START + 8);
}

TEST_F(Heap, BreakControllerOpensAndGrowsSegments)
{
    // command 2: a new DOS block
    call(rtl_battle_heap_break, {2, 0x100, 0, 0, 0});
    EXPECT_EQ(dx_ax(), 0x60000000u);
    EXPECT_EQ(get16(battle_rtl.segment_table_last), battle_rtl.segment_table + 4);
    EXPECT_EQ(get16(battle_rtl.segment_table + 4), 0x100);
    EXPECT_EQ(get16(battle_rtl.segment_table + 6), 0x6000);
    // command 1 on the new segment: grows in place through its own block
    call(rtl_battle_heap_break, {1, 0x20, 0, 0, 0x6000});
    EXPECT_EQ(dx_ax(), 0x60000100u);
    EXPECT_EQ(get16(battle_rtl.segment_table + 4), 0x120);
    // an increment with a high word, an unknown segment: FFFF:FFFF
    call(rtl_battle_heap_break, {1, 0x20, 1, 0, 0x3109});
    EXPECT_EQ(dx_ax(), 0xFFFFFFFFu);
    call(rtl_battle_heap_break, {1, 0x20, 0, 0, 0x7777});
    EXPECT_EQ(dx_ax(), 0xFFFFFFFFu);
    // any other command grows the last segment
    call(rtl_battle_heap_break, {0, 0x10, 0, 0, 0});
    EXPECT_EQ(dx_ax(), 0x60000120u);
    // the table holds 20 entries
    for (int i = 0; i < 18; ++i) {
        call(rtl_battle_heap_break, {2, 0x10, 0, 0, 0});
        EXPECT_NE(cpu.dx, 0xFFFF) << i;
    }
    call(rtl_battle_heap_break, {2, 0x10, 0, 0, 0});
    EXPECT_EQ(dx_ax(), 0xFFFFFFFFu);
}

TEST_F(Heap, ResizeSegmentRegisterInterface)
{
    cpu.cx = 0x3109;
    cpu.dx = 0x10;
    pc_push(0xCAFE);
    rtl_battle_heap_resize_segment();
    EXPECT_EQ(cpu.cf, 0);
    EXPECT_EQ(cpu.ax, START);
    EXPECT_EQ(brk(), START + 0x10);
    cpu.cx = 0x3109;
    cpu.dx = 0xFFFF;
    pc_push(0xCAFE);
    rtl_battle_heap_resize_segment();
    EXPECT_EQ(cpu.cf, 1);
}

class StackAvailable : public RtlMachine, public ::testing::WithParamInterface<Member> {};

TEST_P(StackAvailable, AnswersTheBytesAboveTheLimit)
{
    const RtlModule& m = *GetParam().module;
    use(m, 0x4000);
    for (auto [limit, answer] :
         {std::pair<uint16_t, uint16_t>{0x3000, 0x1000}, {0x4000, 0}, {0x5000, 0}, {0x3FFF, 1}}) {
        put16(m.stack_limit, limit);
        call(GetParam().fn, {});
        EXPECT_EQ(cpu.ax, answer) << limit;
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, StackAvailable,
                         ::testing::Values(Member{"battle", &battle_rtl, rtl_battle_stack_available},
                                           Member{"melee", &melee_rtl, rtl_melee_stack_available}),
                         member_name);

} // namespace
