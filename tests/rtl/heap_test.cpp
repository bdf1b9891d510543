// The near heap: set-up, first fit, merge and split, growth by the
// granularity with retries, the break controller, the title's release of a
// block and of a DOS block, and the free-stack query.
#include <vector>

#include "rtl/rtl_battle.h"
#include "rtl/rtl_melee.h"
#include "rtl/rtl_title.h"
#include "tests/rtl/rtl_rig.h"

namespace {

// Checks the near heap allocators and the routines under them by reading the words they leave in
// emulated memory. A heap is a row of blocks, each behind a header word that holds an even size,
// with bit 0 set when the block is free; an end word closes the row. An allocation walks from the
// rover, merges and splits free blocks, and moves the program's break when nothing fits. The first
// tests use the battle's fixed offsets, HeapRules repeats the rules for three modules, and the
// last ones cover what is particular to the melee and the title.
constexpr uint16_t START = 0x9000;
// The heap descriptor: first block at +0 (zero while the heap is not set up), rover at +2, and at
// +6 the offset just past the end word.
constexpr uint16_t HEAP = 9228;
constexpr uint16_t GRANULARITY = 9244;

class Heap : public RtlMachine {
  protected:
    void SetUp() override
    {
        // The stack starts below START and grows down while the heap grows up, so the two cannot
        // meet.
        use(battle_rtl, 0x8F00);
        put16(battle_rtl.psp_segment, 0x27BC);
        // A segment table entry is 4 bytes, the break and then the segment; segment_table_last
        // holds the address of the last entry in use.
        put16(battle_rtl.segment_table, START); // the break
        put16(battle_rtl.segment_table + 2, 0x3109);
        put16(battle_rtl.segment_table_last, battle_rtl.segment_table);
        // The break can rise to this offset without a call to DOS; beyond it the program's memory
        // block must be resized first.
        put16(battle_rtl.data_size, 0xBFFF);
        // 22 bytes reach past GRANULARITY, which lies 16 bytes in, so each SetUp also sets the
        // granularity to 0 and a test must store it again.
        pc_fill(ds, HEAP, 0, 22);
    }
    // The answer is a far pointer in DX:AX. A failure must clear DX too, or the caller would see a
    // pointer that is not null.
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
    // Frees by setting bit 0 of the header, nothing more. Neighbours stay separate until a later
    // search walks over them.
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
    // The old end word at end - 2 becomes the header of the next block, so that block's body
    // starts exactly at the old end.
    EXPECT_EQ(malloc(3), end) << "rounded to 4, after the next growth";
    EXPECT_EQ(get16(end - 2), 4);
}

TEST_F(Heap, RequestLimitsAndZero)
{
    uint16_t zero = malloc(0);
    EXPECT_NE(zero, 0);
    EXPECT_EQ(get16(zero - 2), 0) << "a header only";
    EXPECT_EQ(malloc(0xFFFF), 0);
    // FFECh is the largest size searched for; from FFEDh on the request is refused. Both paths
    // answer 0 and put the rover back at the base.
    EXPECT_EQ(malloc(0xFFED), 0);
    EXPECT_EQ(get16(HEAP + 2), START) << "a refusal resets the rover";
    EXPECT_EQ(malloc(0xFFEC), 0) << "tried, and no memory for it";
    EXPECT_EQ(get16(HEAP + 2), START);
    EXPECT_NE(malloc(7), 0) << "still usable";
}

// Blocks of 10 lie 12 apart because of their headers. Freed together, a and b give 10 + 2 + 10 =
// 22, while c, still in use, stops the merge there.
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
    // 22 - 6 leaves 16 bytes: 2 for the new header and 14 for its body. The header reads 15
    // because bit 0 marks it free.
    EXPECT_EQ(get16(a + 6), 22 - 6 - 1) << "the rest split off free";
    EXPECT_EQ(malloc(14), a + 8) << "the split-off rest fits exactly";
    EXPECT_EQ(get16(a + 6), 14);
}

TEST_F(Heap, GrowsByTheGranularityAndRetriesSmaller)
{
    put16(GRANULARITY, 2048);
    malloc(100);
    // The end needed is 9000h + 8 + 100 + 2 = 906Eh, and the next multiple of 2048 is 9800h.
    EXPECT_EQ(get16(HEAP + 6), 0x9800);
    EXPECT_EQ(brk(), 0x9800);

    SetUp();
    put16(GRANULARITY, 2048);
    // One byte short of 9800h, so that multiple needs DOS, which refuses. Halving the granularity
    // to 1024 gives 9400h, which lies below the limit.
    put16(battle_rtl.data_size, 0x97FF);
    dos.refuse_resize = true;
    EXPECT_EQ(malloc(100), START + 8);
    EXPECT_EQ(get16(HEAP + 6), 0x9400) << "retried with 1024";

    SetUp();
    put16(GRANULARITY, 2048);
    // Leaves room for the set-up words, which end at 9008h, but not for the block. The heap is
    // therefore set up and its rover valid, though the request fails.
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

TEST_F(Heap, RefusedGetMemoryAnswersTheBreak)
{
    put16(battle_rtl.data_size, START);
    dos.refuse_resize = true;
    cpu.es = cpu.ds;
    // This routine works by registers: AX is the number of bytes wanted, and ZF set on return
    // means refused. With data_size equal to the break, any growth has to go through DOS.
    cpu.ax = 0x100;
    call(rtl_battle_heap_get_memory, {});
    EXPECT_EQ(cpu.zf, 1);
    EXPECT_EQ(cpu.ax, START) << "the break as it is";
}

TEST_F(Heap, FailedSetUpLeavesTheHeapUnset)
{
    // The set-up words do not fit between FFFDh and the top of the segment. The descriptor's base
    // stays 0, so the next request starts the set-up again from the corrected break.
    put16(battle_rtl.segment_table, 0xFFFD);
    EXPECT_EQ(malloc(4), 0);
    EXPECT_EQ(get16(HEAP), 0);
    put16(battle_rtl.segment_table, START);
    EXPECT_EQ(malloc(4), START + 8);
}

// The words passed are the command, the increment's low and high halves, an unused 0 and the
// segment. Success answers the break as it was before the growth, so adding 20h to a break of 100h
// returns 6000:0100 and stores 120h.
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
        // Two entries are already in use, so 18 more fill the table of 20 and the call after the
        // loop must fail.
        call(rtl_battle_heap_break, {2, 0x10, 0, 0, 0});
        EXPECT_NE(cpu.dx, 0xFFFF) << i;
    }
    call(rtl_battle_heap_break, {2, 0x10, 0, 0, 0});
    EXPECT_EQ(dx_ax(), 0xFFFFFFFFu);
}

TEST_F(Heap, ResizeSegmentRegisterInterface)
{
    // CX names the segment and DX the increment. The old break comes back in AX, and carry reports
    // a failure.
    cpu.cx = 0x3109;
    cpu.dx = 0x10;
    pc_push(0xCAFE);
    rtl_battle_heap_resize_segment();
    EXPECT_EQ(cpu.cf, 0);
    EXPECT_EQ(cpu.ax, START);
    EXPECT_EQ(brk(), START + 0x10);
    cpu.cx = 0x3109;
    // START + 10h + FFFFh passes the top of the segment, so the break cannot move there.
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
    // The answer is SP minus the limit, held at 0 when the limit is higher: 4000h - 5000h would
    // otherwise wrap to F000h and look like plenty of room.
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

// The same rules over every program's copy, at each one's own offsets.
std::vector<TraceId> traced;

class HeapRules : public RtlMachine, public ::testing::WithParamInterface<Member> {
  protected:
    // Must stay declared before desc, which is initialised from it.
    const RtlModule& m = *GetParam().module;
    uint16_t desc = m.heap;
    void SetUp() override
    {
        use(m, 0x8F00);
        put16(m.psp_segment, 0x27BC);
        put16(m.segment_table, START);
        put16(m.segment_table + 2, m.data_segment);
        put16(m.segment_table_last, m.segment_table);
        put16(m.data_size, 0xBFFF);
        pc_fill(ds, desc, 0, 10);
        put16(m.heap_quantum, 0);
        traced.clear();
        // The member pointer picks the hook of the module under test. The lambda captures nothing,
        // so it records into the namespace's vector.
        runtime_hooks.*m.trace_hook = [](TraceId id) { traced.push_back(id); };
    }
    uint16_t malloc(uint16_t size)
    {
        call(GetParam().fn, {size});
        EXPECT_EQ(cpu.dx, cpu.ax != 0 ? m.data_segment : 0);
        return cpu.ax;
    }
    // A heap laid out by hand at START: headers, then the end word.
    void lay_out(std::initializer_list<uint16_t> headers, uint16_t rover_index = 0)
    {
        uint16_t at = START, rover = START;
        int i = 0;
        for (uint16_t h : headers) {
            if (i++ == rover_index) {
                rover = at;
            }
            put16(at, h);
            at = static_cast<uint16_t>(at + 2 + (h & ~1u));
        }
        put16(at, RTL_HEAP_END);
        put16(desc, START);
        put16(desc + 2, rover);
        put16(desc + 6, static_cast<uint16_t>(at + 2));
        put16(m.segment_table, static_cast<uint16_t>(at + 2));
    }
    // Looks through everything traced since the last clear, so a test that has already grown the
    // heap must clear the list before asking again.
    bool grew() const
    {
        for (TraceId id : traced) {
            if (id == m.ids.heap_grow) {
                return true;
            }
        }
        return false;
    }
};

TEST_P(HeapRules, FirstAllocationBridgesTheByteAboveTheEnd)
{
    uint16_t block = malloc(10);
    EXPECT_EQ(get16(desc), START);
    EXPECT_EQ(get16(START), 1) << "the empty first block";
    EXPECT_EQ(get16(START + 2), 2) << "T+4 and T+5 bridged, in use";
    EXPECT_EQ(block, START + 8);
    EXPECT_EQ(get16(START + 6), 10);
    EXPECT_EQ(get16(desc + 2), block + 10) << "rover behind the block";
    EXPECT_EQ(get16(desc + 6), block + 12);
    EXPECT_EQ(get16(block + 10), RTL_HEAP_END);
    EXPECT_EQ(get16(m.segment_table), block + 12) << "the break follows";
    // The battle walks on at the new end word and wraps its pass count.
    EXPECT_EQ(get8(m.heap_passes), m.heap_walk_on_at_end ? 0xFF : 0);
}

TEST_P(HeapRules, AdjacentFreeBlocksMergeAndServeWhole)
{
    // 11 is rounded up to 12, so both requests take the merged block whole.
    for (uint16_t request : {11, 12}) {
        lay_out({5, 7});
        EXPECT_EQ(malloc(request), START + 2) << request;
        EXPECT_EQ(get16(START), 12) << "4 + 2 + 6, taken whole";
        EXPECT_EQ(get16(desc + 2), START + 14);
        EXPECT_FALSE(grew());
    }
}

TEST_P(HeapRules, LargerFreeBlockIsSplit)
{
    lay_out({11});
    EXPECT_EQ(malloc(6), START + 2);
    EXPECT_EQ(get16(START), 6);
    // 10 - 6 - 2 leaves 2 bytes, and the free bit makes the header 3.
    EXPECT_EQ(get16(START + 8), 3) << "a free rest of size 2";
    EXPECT_EQ(get16(desc + 2), START + 8);
    EXPECT_EQ(malloc(0), START + 10) << "a request of 0 is its header only";
    EXPECT_EQ(get16(START + 8), 0);
}

TEST_P(HeapRules, RoverWrapsToTheBaseAndGrowsOnlyAtTheSecondEnd)
{
    // A free block of 8 before the rover, a block in use at the rover.
    lay_out({9, 4}, 1);
    // The search starts at the used block, meets the end once, wraps to the base and finds the 8
    // free bytes there. 8 - 6 leaves just enough for a header, so the size still fits.
    EXPECT_EQ(malloc(6), START + 2);
    EXPECT_FALSE(grew());
    EXPECT_EQ(get8(m.heap_passes), 1) << "one arrival at the end";
    traced.clear();
    lay_out({9, 4}, 1);
    uint16_t end = get16(desc + 6);
    // 20 fits nowhere, and the second arrival at the end makes the heap grow.
    EXPECT_EQ(malloc(20), end) << "the new block starts at the old end";
    EXPECT_TRUE(grew());
}

TEST_P(HeapRules, QuantumRoundsTheEndWithSmallerFallbacks)
{
    put16(m.heap_quantum, 0x800);
    EXPECT_EQ(malloc(100), START + 8);
    EXPECT_EQ(get16(desc + 6), 0x9800);

    SetUp();
    put16(m.heap_quantum, 0x800);
    put16(m.data_size, 0x97FF);
    dos.refuse_resize = true;
    EXPECT_EQ(malloc(100), START + 8);
    EXPECT_EQ(get16(desc + 6), 0x9400) << "DOS refused the 800h multiple";

    // Near the top the 800h multiple would pass FFFFh: 400h is taken.
    SetUp();
    put16(m.heap_quantum, 0x800);
    // The end needed is FB6Eh; the next multiple of 800h would be 10000h, which does not fit in 16
    // bits.
    put16(m.segment_table, 0xFB00);
    put16(m.data_size, 0xFFFF);
    EXPECT_EQ(malloc(100), 0xFB08);
    EXPECT_EQ(get16(desc + 6), 0xFC00);

    // Every multiple refused, down to 2: no block, rover at the base.
    SetUp();
    put16(m.heap_quantum, 0x800);
    put16(m.data_size, 0x9009);
    dos.refuse_resize = true;
    EXPECT_EQ(malloc(100), 0);
    EXPECT_EQ(get16(desc + 2), START);
}

TEST_P(HeapRules, LargestRequestIsSearchedOneMoreRefused)
{
    // A heap that already exists, with one empty free block, keeps the first-use set-up from
    // appearing as growth in the trace.
    lay_out({1});
    EXPECT_EQ(malloc(0xFFED), 0);
    EXPECT_FALSE(grew()) << "refused before any search";
    EXPECT_EQ(malloc(0xFFFF), 0);
    EXPECT_FALSE(grew());
    EXPECT_EQ(malloc(0xFFEC), 0);
    EXPECT_TRUE(grew()) << "looked for, and no room for it";
    EXPECT_EQ(get16(desc + 2), START);
}

TEST_P(HeapRules, NoMemoryAtFirstUseLeavesTheHeapUnset)
{
    put16(m.segment_table, 0xFFFD);
    EXPECT_EQ(malloc(4), 0);
    EXPECT_EQ(get16(desc), 0);
}

INSTANTIATE_TEST_SUITE_P(Modules, HeapRules,
                         ::testing::Values(Member{"battle", &battle_rtl, rtl_battle_heap_alloc},
                                           Member{"melee", &melee_rtl, rtl_melee_heap_alloc},
                                           Member{"title", &title_rtl, rtl_title_heap_alloc}),
                         member_name);

class MeleeHeap : public RtlMachine {
  protected:
    void SetUp() override
    {
        use(melee_rtl, 0x8F00);
        put16(melee_rtl.psp_segment, 0x27BC);
        put16(melee_rtl.segment_table, START);
        put16(melee_rtl.segment_table + 2, ds);
        put16(melee_rtl.segment_table_last, melee_rtl.segment_table);
        put16(melee_rtl.data_size, 0xBFFF);
    }
};

TEST_F(MeleeHeap, BreakControllerTakesTheSegmentFromItsFrame)
{
    // The fifth word selects the segment to grow, here the melee's own data segment; the answer is
    // its old break.
    call(rtl_melee_heap_break, {1, 0x10, 0, 0, 0x3886});
    EXPECT_EQ(dx_ax(), (0x3886u << 16) | START);
    EXPECT_EQ(get16(melee_rtl.segment_table), START + 0x10);
    call(rtl_melee_heap_break, {2, 0x30, 0, 0, 0});
    EXPECT_EQ(dx_ax(), 0x60000000u);
    EXPECT_EQ(get16(20058), melee_rtl.segment_table + 4) << "the last entry in use";
    call(rtl_melee_heap_break, {2, 0, 0, 0, 0});
    EXPECT_EQ(dx_ax(), 0xFFFFFFFFu) << "no new segment for nothing";
}

TEST_F(MeleeHeap, GrowEntryReportsItsBodyDoesNot)
{
    traced.clear();
    runtime_hooks.melee_trace_hook = [](TraceId id) { traced.push_back(id); };
    // A heap of one empty free block whose end is the break.
    put16(START, 1);
    put16(START + 2, RTL_HEAP_END);
    put16(20470 + 6, START + 4);
    put16(melee_rtl.segment_table, START + 4);
    // Register interface: AX bytes wanted, SI the heap's current end, BX the descriptor. On return
    // DI holds the old end, SI the new one and AX the caller's DI, while CX and DX are kept.
    cpu.ax = 8;
    cpu.si = START + 4;
    cpu.di = 0x4444;
    cpu.bx = 20470;
    cpu.cx = 0x1234;
    cpu.dx = 0x5678;
    pc_push(0xCAFE);
    rtl_melee_heap_grow();
    EXPECT_EQ(cpu.zf, 0);
    EXPECT_EQ(cpu.di, START + 4);
    EXPECT_EQ(cpu.si, START + 12);
    EXPECT_EQ(cpu.ax, 0x4444) << "the caller's DI";
    EXPECT_EQ(cpu.cx, 0x1234);
    EXPECT_EQ(cpu.dx, 0x5678);
    // The old end word at START + 2 becomes a header. Growth by 8 gives it 6 bytes of body besides
    // the new end word, and the free bit makes that 7.
    EXPECT_EQ(get16(START + 2), 7) << "one free block to the new end word";
    EXPECT_EQ(get16(START + 10), RTL_HEAP_END);
    ASSERT_FALSE(traced.empty());
    EXPECT_NE(traced.front(), trace_id(0x1000, 0xF49A));
    traced.clear();
    cpu.ax = 4;
    pc_push(0xCAFE);
    rtl_melee_heap_grow_entry();
    ASSERT_FALSE(traced.empty());
    EXPECT_EQ(traced.front(), trace_id(0x1000, 0xF49A));
}

class TitleHeap : public RtlMachine {};

// The headers at 9000h and 9006h describe used blocks of 4 and 6. Freeing 9002h turns the 4 into 5
// and merges nothing; offset 0 must return before a header is looked for below it.
TEST_F(TitleHeap, FreeMarksOnlyTheHeaderAndZeroIsNothing)
{
    use(title_rtl, 0x8F00);
    put16(0x9000, 4);
    put16(0x9006, 6);
    put16(0x900E, RTL_HEAP_END);
    call(rtl_title_heap_free, {0});
    EXPECT_EQ(get16(0x9000), 4);
    EXPECT_EQ(get16(0x9006), 6);
    call(rtl_title_heap_free, {0x9002});
    EXPECT_EQ(get16(0x9000), 5);
    EXPECT_EQ(get16(0x9006), 6) << "neighbours are merged only by a search";
}

TEST_F(TitleHeap, FailedSearchReportsItsFailureExit)
{
    use(title_rtl, 0x8F00);
    traced.clear();
    runtime_hooks.title_trace_hook = [](TraceId id) { traced.push_back(id); };
    put16(title_rtl.segment_table, 0x9000);
    put16(title_rtl.segment_table + 2, ds);
    put16(title_rtl.data_size, 0xBFFF);
    call(rtl_title_heap_alloc, {0xFFED});
    EXPECT_EQ(cpu.ax, 0);
    // Two entries are needed for the first and the last report to be different ones, and stopping
    // here keeps front() and back() off an empty list.
    ASSERT_GE(traced.size(), 2u);
    EXPECT_EQ(traced.front(), trace_id(0x1000, 0x638A));
    EXPECT_EQ(traced.back(), trace_id(0x1000, 0x66D3));
}

// Fails DOS function 49h for the block at 7000h alone, with carry set and error 9 in AX; every
// other interrupt goes on to the rig's own handler.
int refusing_free(uint8_t number)
{
    if (number == 0x21 && pc_hi(cpu.ax) == 0x49 && cpu.es == 0x7000) {
        cpu.cf = 1;
        cpu.ax = 9;
        return 1;
    }
    return fake_interrupt(number);
}

TEST_F(TitleHeap, DosFreeMemoryAnswersZeroOrMinusOne)
{
    use(title_rtl);
    call(rtl_title_dos_free_memory, {0x6000});
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_EQ(dos.calls.back(), 0x4900);
    EXPECT_EQ(cpu.es, 0x6000);
    runtime_hooks.interrupt_hook = refusing_free;
    call(rtl_title_dos_free_memory, {0x7000});
    // The DOS error code 9 is not passed on: any carry becomes -1.
    EXPECT_EQ(cpu.ax, 0xFFFF);
}

} // namespace
