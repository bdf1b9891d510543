// The battle's dispatcher and the routines that carry every pass: each
// known code offset reaches its routine, the inline routines, an unknown
// offset's fatal report, the unit loop, the state handlers, the way out and
// the divide error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "machine/pc/fatal.h"
#include "machine/pc/ports.h"
#include "machine/programs/hand_over.h"
#include "tests/game/battle/battle_rig.h"
#include "tests/support/melee_image_set.h"

namespace {

// Drives the battle's code by its 16-bit offsets on the rig's emulated registers, stack and
// memory, and checks what each call leaves there. A test puts an offset in a global, and a small
// argument-free wrapper hands it to the dispatcher, so the rig's call can push the routine's
// arguments first; other tests call the native entries directly. Trace hooks see routines as they
// are entered: one ends the process with the routine's id, others record the order of entries or
// the state of memory at that moment. Hooks for interrupts and ports stand in for the machine and
// must be set before the call that needs them.
const uint16_t KNOWN_OFFSETS[] = {
    0x0010, 0x0012, 0x0130, 0x017A, 0x0192, 0x01FE, 0x03D8, 0x0446, 0x04CA, 0x0526, 0x0576, 0x05D4, 0x069C,
    0x07F0, 0x0A1C, 0x0BE0, 0x0C28, 0x0C5A, 0x0CD8, 0x0FC0, 0x107E, 0x11CC, 0x1220, 0x13A6, 0x143E, 0x145C,
    0x149E, 0x14E2, 0x1552, 0x15C2, 0x1658, 0x1894, 0x18D6, 0x1A08, 0x1A54, 0x1B46, 0x1BDA, 0x1D66, 0x1E30,
    0x1EB6, 0x1ECC, 0x1EE0, 0x1F3E, 0x204A, 0x207E, 0x20D0, 0x2134, 0x2172, 0x21BC, 0x2200, 0x224A, 0x228E,
    0x22E4, 0x2338, 0x234A, 0x2424, 0x24EE, 0x2546, 0x260C, 0x2778, 0x27BA, 0x2802, 0x2938, 0x2974, 0x2998,
    0x29F4, 0x2A5E, 0x2AF4, 0x2C86, 0x2CDA, 0x2CFC, 0x2D8E, 0x2E1A, 0x2F26, 0x2FCE, 0x3226, 0x3354, 0x34BA,
    0x34C8, 0x34D6, 0x3542, 0x3544, 0x35BE, 0x3686, 0x36D2, 0x37AA, 0x3818, 0x3920, 0x3C08, 0x3C5C, 0x3CEC,
    0x3D0E, 0x3D68, 0x3E52, 0x3EF0, 0x3F9E, 0x4056, 0x42BC, 0x4332, 0x43C8, 0x446E, 0x46E2, 0x4706, 0x473A,
    0x4762, 0x47C4, 0x486A, 0x48CE, 0x48E2, 0x48EA, 0x49C8, 0x4EDC, 0x4F7C, 0x4FA4, 0x502E, 0x5140, 0x51A6,
    0x51B8, 0x51DE, 0x5202, 0x528A, 0x5306, 0x538E, 0x545C, 0x5516, 0x55F0, 0x5706, 0x5890, 0x58F2, 0x59CA,
    0x5A3A, 0x5C18, 0x5C8C, 0x5D28, 0x5DDE, 0x5E82, 0x5EBA, 0x5F4A, 0x5FEE, 0x6078, 0x6150, 0x61C4, 0x62A2,
    0x6393, 0x63AF, 0x63CB, 0x63DA, 0x63E5, 0x6404, 0x656A, 0x678C, 0x67E0, 0x6804, 0x6811, 0x681E, 0x6822,
    0x6858, 0x687A, 0x690F, 0x6916, 0x6923, 0x692D, 0x6934, 0x693F, 0x694A, 0x697A, 0x69DC, 0x6A0A, 0x6A32,
    0x6A7A, 0x6AC4, 0x6B0A, 0x6B6E, 0x6BB2, 0x6C24, 0x6C3A, 0x6C98, 0x6CFE, 0x6D58, 0x6D94, 0x6DB6, 0x6DE6,
    0x6E3C, 0x6ED8, 0x6F18, 0x6FCA, 0x70EA, 0x7117, 0x7126, 0x713A, 0x715A, 0x7160, 0x7176, 0x7198, 0x7326,
    0x7394, 0x73BF, 0x73E8, 0x7432, 0x743D, 0x744A, 0x7450, 0x74B0, 0x7606, 0x7672, 0x76E0, 0x79FE, 0x7B34,
    0x7C1C, 0x7CD8, 0x7D16, 0x7D74, 0x7DDC, 0x7EBE, 0x7ED6, 0x7F00, 0x7F80, 0x7FA8, 0x8022, 0x80C8, 0x8108,
    0x8116, 0x814A, 0x816E, 0x81B7, 0x829A, 0x82D4, 0x82F6, 0x8316, 0x8384, 0x83DA, 0x83F6, 0x8400, 0x8424,
    0x84A6, 0x84BE, 0x853C, 0x8592, 0x85E0, 0x8628, 0x8646, 0x869E, 0x86FE, 0x8713, 0x872C, 0x8744, 0x874B,
    0x8768, 0x8804};

// Carries the offset to dispatch_it, which has no parameters of its own. It keeps its value
// between calls, so a test may call dispatch_it again without setting it.
uint16_t dispatched = 0;
void dispatch_it()
{
    battle_dispatch(dispatched);
}

// A routine's entry ends the run naming its TraceId.
void fatal_on_entry(TraceId id)
{
    // Eight digits print segment and offset together: the routine at 0130h gives "reached
    // 10000130", the text the death test looks for.
    pc_fatal("reached %08X\n", static_cast<unsigned>(id));
}

// Pads with zeros to the given width, so hex(0x10, 4) is "0010", as the fatal messages print it.
// Sixteen bytes hold any 32-bit value at the widths used here.
std::string hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

class BattleDispatch : public BattleRig {
  protected:
    // Unit records are 64 bytes apart, so unit(3) is BATTLE_UNITS + 192. The cast brings the int
    // sum back to a 16-bit offset.
    static uint16_t unit(uint16_t n) { return static_cast<uint16_t>(BATTLE_UNITS + 64 * n); }
};

using BattleDispatchDeathTest = BattleDispatch;

TEST_F(BattleDispatchDeathTest, EveryKnownOffsetReachesTheRoutineOfItsTraceIdOrItsPlaceholder)
{
    // Holds the table to its size: a routine added or dropped must change this number too.
    EXPECT_EQ(std::size(KNOWN_OFFSETS), 249u);
    for (uint16_t offset : KNOWN_OFFSETS) {
        dispatched = offset;
        // The hook is set inside the death statement, so it is installed in the child process and
        // the parent's hooks stay as they were. The run stops at the routine's entry, before its
        // body can act on the made-up arguments. Offsets without a native routine end with the
        // placeholder's message instead, which passes as well.
        EXPECT_DEATH(
            {
                runtime_hooks.battle_trace_hook = fatal_on_entry;
                call(dispatch_it, {unit(1), unit(1), unit(1), unit(1)});
            },
            testing::AnyOf(testing::HasSubstr("reached 1000" + hex(offset, 4)),
                           testing::HasSubstr("is not native yet")))
            << hex(offset, 4);
    }
}

TEST_F(BattleDispatchDeathTest, AnUnknownOffsetIsFatal)
{
    // 0011h and 4F7Dh are one past known offsets and 6E00h lies between two, so a lookup that
    // takes the nearest routine would fail here; FFFFh is the top of the range.
    for (uint16_t offset : {0x0011, 0x4F7D, 0x6E00, 0xFFFF}) {
        dispatched = offset;
        EXPECT_DEATH(call(dispatch_it, {}), "recode: call to 27CC:" + hex(offset, 4) + ", which is not known")
            << hex(offset, 4);
    }
}

TEST_F(BattleDispatch, TheEmptyHandlersLeaveTheUnitStanding)
{
    // State 9 and the position are values a handler that did anything could disturb; both are read
    // back after each call.
    write_unit(1, {.state = 9, .kind = 1, .men = 6, .x = 50, .y = 60});
    for (uint16_t offset : {0x0010, 0x3542}) {
        dispatched = offset;
        call(dispatch_it, {unit(1)});
        EXPECT_EQ(get16(unit(1) + UNIT_X), 50);
        EXPECT_EQ(get16(unit(1) + UNIT_STATE), 9);
    }
    // battle_run_unit_state finds them through the table for states 0 and 9.
    call(battle_run_unit_state, {unit(1)});
    // State 9 has just been run through the table; state 0 takes the same unit through the other
    // empty handler.
    put16(unit(1) + UNIT_STATE, 0);
    call(battle_run_unit_state, {unit(1)});
    EXPECT_EQ(get16(unit(1) + UNIT_X), 50);
}

// The cases fit a cell of 4 by 4 pixels with a border of 8 pixels: column (x + 8) / 4 and row (y +
// 8) / 4. So 0,0 lands at column 2, row 2, and 327,207 at column 83, row 53, which is byte 53 * 84
// + 83 = 4535, the last one. One pixel further in any direction writes nothing.
TEST_F(BattleDispatch, TheOccupancyByteIsWrittenOnlyOnTheGrid)
{
    struct Case {
        int16_t x, y;
        int column, row; // -1: nothing written
    };
    // Both edges of each axis are tried just inside and just outside. Rounding matters at the low
    // edge: -9 + 8 is -1, which a division towards zero would turn into column 0. -32768 tries the
    // far end of the signed range.
    const Case cases[] = {{0, 0, 2, 2},    {-1, -8, 1, 0},   {327, 207, 83, 53}, {-9, 0, -1, -1},
                          {0, -9, -1, -1}, {328, 0, -1, -1}, {0, 208, -1, -1},   {-32768, 5, -1, -1}};
    for (const Case& c : cases) {
        // Cleared for each case, so the count below holds this call's writes and none left by the
        // case before.
        for (uint16_t i = 0; i < BATTLE_GRID_COLUMNS * BATTLE_GRID_ROWS; ++i) {
            put8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + i), 0);
        }
        dispatched = 0x21BC;
        // The value goes in as a word, but a cell is one byte, so the high byte 12h must not reach
        // the neighbouring cell.
        call(dispatch_it, {static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y), 0x1207});
        int written = 0;
        // The whole grid is searched, not just the expected cell: a column of -1 would otherwise
        // land unseen at the end of the row above.
        for (uint16_t i = 0; i < BATTLE_GRID_COLUMNS * BATTLE_GRID_ROWS; ++i) {
            if (get8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + i)) != 0) {
                ++written;
                EXPECT_EQ(get8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + i)), 0x07) << "the low byte";
                EXPECT_EQ(i, c.row * 84 + c.column) << c.x << "," << c.y;
            }
        }
        EXPECT_EQ(written, c.column < 0 ? 0 : 1) << c.x << "," << c.y;
        EXPECT_EQ(get8(BATTLE_OCCUPANCY_GRID - 1), 0);
    }
}

TEST_F(BattleDispatch, MoraleStartsFromTheFightingValueAndTheSeedIsSet)
{
    // The fighting value FFF6h is -10 as a signed word, and the morale of 70 must be replaced by
    // it bit for bit, with no clamp at 0.
    write_unit(2, {.state = 1, .kind = 1, .men = 6, .fighting_value = 0xFFF6, .morale = 70});
    dispatched = 0x2338;
    call(dispatch_it, {unit(2)});
    EXPECT_EQ(get16(unit(2) + UNIT_MORALE), 0xFFF6);
    dispatched = 0x51A6;
    // The seed is 32 bits passed as two words, low word first: 1234h and ABCDh make ABCD1234h.
    call(dispatch_it, {0x1234, 0xABCD});
    EXPECT_EQ(get16(BATTLE_SCENERY_SEED), 0x1234);
    EXPECT_EQ(get16(BATTLE_SCENERY_SEED + 2), 0xABCD);
}

// The attribute palette registers of a fake video BIOS.
uint8_t palette[16];
// Answers two calls of video interrupt 10h: AX 1007h reads a palette register and 1000h writes
// one. The register's number is in BL and its value in BH, so a read must keep BL while it fills
// BH. The index is masked to 16 registers.
int palette_interrupt(uint8_t number)
{
    if (number != 0x10) {
        return 0;
    }
    uint8_t r = cpu.bx & 0xFF;
    if (cpu.ax == 0x1007) {
        cpu.bx = static_cast<uint16_t>(palette[r & 15] << 8 | r);
    } else if (cpu.ax == 0x1000) {
        palette[r & 15] = static_cast<uint8_t>(cpu.bx >> 8);
    }
    return 1;
}

TEST_F(BattleDispatch, APaletteRegisterMovesOnByNineWithinItsMask)
{
    runtime_hooks.interrupt_hook = palette_interrupt;
    // The rows fit (before + 9) AND 17h. From 07h that gives 10h, from 10h it is 19h cut to 11h,
    // and from FFh the sum 108h leaves 0. Register 14 also has bit 1 set: 00h gives 01h and then
    // 03h, and 17h gives 20h, cut to 0, and then 02h.
    const uint8_t cases[][3] = {// register, before, after
                                {1, 0x00, 0x01},  {2, 0x07, 0x10},  {3, 0x10, 0x11}, {5, 0xFF, 0x00},
                                {14, 0x00, 0x03}, {14, 0x17, 0x02}, {13, 0x00, 0x01}};
    for (const auto& c : cases) {
        palette[c[0]] = c[1];
        dispatched = 0x67E0;
        call(dispatch_it, {c[0]});
        EXPECT_EQ(palette[c[0]], c[2]) << int{c[0]} << " from " << int{c[1]};
    }
}

TEST_F(BattleDispatch, TheArchiveOpensForReadingOrAnswersZero)
{
    runtime_hooks.interrupt_hook = fake_interrupt;
    put_text(9000, "WARFIELD.DAT");
    // A value the fake DOS does not hand out here, so the 5 found afterwards must have been stored
    // by this call.
    put16(BATTLE_ARCHIVE_HANDLE, 0xFFFF);
    dispatched = 0x6DE6;
    call(dispatch_it, {9000});
    EXPECT_EQ(cpu.ax, 1);
    EXPECT_EQ(get16(BATTLE_ARCHIVE_HANDLE), 5);
    EXPECT_EQ(dos.files.at(5).bytes, "WARFIELD.DAT");
    EXPECT_EQ(dos.calls.back(), 0x3D00) << "opened for reading";
    put_text(9000, "missing");
    // A failed open must leave the word alone, so it gets a value that neither a success nor a
    // reset would write.
    put16(BATTLE_ARCHIVE_HANDLE, 0x1111);
    call(dispatch_it, {9000});
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_EQ(get16(BATTLE_ARCHIVE_HANDLE), 0x1111) << "the handle word untouched";
}

int status_reads = 0;
// Port 3DAh is the display's status, where bit 3 tells of the vertical retrace. The bit flips at
// each read, so a loop waiting for either level ends within two reads and the number of reads
// shows how often the routine looked.
uint8_t toggling_status(uint16_t port)
{
    static bool retrace = false;
    if (port == 0x3DA) {
        ++status_reads;
        retrace = !retrace;
        return retrace ? 0x08 : 0x00;
    }
    return 0xFF;
}

// A wait first lets a running retrace end and then meets the next. The first wait starts inside a
// retrace and reads 8, 0, 8; each later one reads 0, 8. That makes 3 + 2 * (n - 1) reads: 3 for
// one wait and 7 for three.
TEST_F(BattleDispatch, RetraceWaitsCountWholeRetracesDownToMinusOne)
{
    runtime_hooks.port_in_hook = toggling_status;
    // The case of 0 reads nothing, and the loop at the end of each round stops after a read of 0.
    // The next case therefore starts with a read of 8, which the counts depend on.
    const std::pair<uint16_t, int> cases[] = {{0, 0}, {1, 3}, {3, 7}};
    for (const auto& [n, reads] : cases) {
        status_reads = 0;
        dispatched = 0x4F7C;
        call(dispatch_it, {n});
        EXPECT_EQ(status_reads, reads) << n;
        // The routine counts down in its own argument on the stack. The word has been popped by
        // now and lies just below SP, so it can still be read until something else is pushed.
        EXPECT_EQ(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp - 2)), 0xFFFF) << "the argument left at -1";
        // Each wait after the first leaves a retrace and meets the next.
        while ((toggling_status(0x3DA) & 0x08) != 0) {
        }
    }
}

TEST_F(BattleDispatch, TheRunTimesDosResultsGoToItsMembers)
{
    // 7432h: 0, or with the carry the DOS error with errno set; 743Dh: AX
    // as it stands, or with the carry -1 in AX and DX.
    const uint16_t cases[][4] = {// offset, carry, AX, DX
                                 {0x7432, 0, 0, 9},
                                 {0x7432, 1, 2, 9},
                                 {0x743D, 0, 2, 9},
                                 {0x743D, 1, 0xFFFF, 0xFFFF}};
    for (const auto& c : cases) {
        // The errno word starts at 0 in each row, so the 2 afterwards comes from this call and a
        // call without the carry is seen to leave it alone.
        put16(8843, 0);
        dispatched = c[0];
        // The registers stand as DOS would leave them: with the carry, AX 2 is the error "file not
        // found"; without it, 2 is a plain result. DX 9 shows whether the routine touched DX.
        cpu.cf = static_cast<uint8_t>(c[1]);
        cpu.ax = 2;
        cpu.dx = 9;
        call(dispatch_it, {});
        EXPECT_EQ(cpu.ax, c[2]) << std::hex << c[0] << " " << c[1];
        EXPECT_EQ(cpu.dx, c[3]);
        EXPECT_EQ(get16(8843), c[1] != 0 ? 2 : 0) << "errno";
    }
}

using BattleFlowDeathTest = BattleDispatch;

// Each entry with the word above its return offset (a unit routine's unit).
std::vector<std::pair<uint32_t, uint16_t>> entries;
// SP must still point at the return offset when the hook runs, so that SP + 2 is the first
// argument. For a routine without arguments the recorded word means nothing, and the tests then
// compare the id alone.
void record_entry(TraceId id)
{
    entries.emplace_back(static_cast<uint32_t>(id), pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2)));
}

TEST_F(BattleDispatch, TheUnitLoopVisitsTheLiveUnitsThenPollsTheOrders)
{
    // Unit 2 has state 0 and must be passed over, while unit 4 is live but lies beyond the count
    // of 3. Just units 1 and 3 may be visited.
    write_unit(1, {.state = 1});
    write_unit(2, {.state = 0});
    write_unit(3, {.state = 5});
    write_unit(4, {.state = 1});
    entries.clear();
    runtime_hooks.battle_trace_hook = record_entry;
    call(battle_for_each_unit, {0x2338, 3});
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ(entries[0].first, 0x10000130u);
    EXPECT_EQ(entries[1], std::make_pair(0x10002338u, unit(1)));
    EXPECT_EQ(entries[2], std::make_pair(0x10002338u, unit(3)));
    EXPECT_EQ(entries[3].first, 0x10003920u) << "the orders polled";
    EXPECT_EQ(gates, std::vector<int>{90}) << "one poll of the keys";
    // Nothing to visit still polls the orders.
    for (uint16_t count : {uint16_t{0}, uint16_t{0xFFFF}}) {
        // FFFFh is -1 as a signed count, so it must behave like 0; read as unsigned it would walk
        // through 65,535 records. Exactly four entries show that no unit came between the loop's
        // own entry and the orders.
        entries.clear();
        call(battle_for_each_unit, {0x2338, count});
        ASSERT_EQ(entries.size(), 4u) << count;
        EXPECT_EQ(entries[1].first, 0x10003920u) << count;
    }
    // A state handler from the table: states 1 and 3 run the formed step.
    put16(BATTLE_UNIT_COUNT, 4);
    for (uint16_t state : {uint16_t{1}, uint16_t{3}}) {
        entries.clear();
        put16(unit(1) + UNIT_STATE, state);
        call(battle_run_unit_state, {unit(1)});
        ASSERT_GE(entries.size(), 3u);
        // Entry 0 is battle_run_unit_state itself. The table then gives a different handler for
        // each of the two states, and both go on to the shared routine at 34D6h with the same
        // unit.
        EXPECT_EQ(entries[1], std::make_pair(state == 1 ? 0x100034BAu : 0x100034C8u, unit(1)));
        EXPECT_EQ(entries[2], std::make_pair(0x100034D6u, unit(1)));
    }
    runtime_hooks.battle_trace_hook = nullptr;
    put16(unit(3) + UNIT_STATE, 4);
    // At its last waypoint: halts, then is sent on to seek an enemy.
    call(battle_run_unit_state, {unit(3)});
    EXPECT_EQ(get16(unit(3) + UNIT_STATE), 5);
}

TEST_F(BattleDispatch, TheFigurePassSkipsTheOrdersAndTheFigureListEmpties)
{
    write_unit(1, {.state = 0});
    // The three calls compare nothing themselves; they hold the loop to coming back for one unit,
    // for none and for 8000h, the lowest signed count.
    call(battle_for_each_unit, {0x49C8, 1});
    call(battle_for_each_unit, {0x49C8, 0});
    call(battle_for_each_unit, {0x49C8, 0x8000});
    put16(BATTLE_FIGURE_COUNT, 12);
    call(battle_clear_figure_list, {});
    EXPECT_EQ(get16(BATTLE_FIGURE_COUNT), 0);
}

TEST_F(BattleDispatch, TheWayOutClearsTheScreenStopsTheTimerAndEndsTheGame)
{
    runtime_hooks.interrupt_hook = fake_interrupt;
    runtime_hooks.port_out_hook = [](uint16_t, uint8_t) { return 1; };
    // The driver's answer to entry 14 chooses the path: with 1 an extra call to entry 27 comes
    // before the screen is cleared, with 0 it is left out. The rest keeps its order, and 106 comes
    // last.
    const std::pair<uint16_t, std::vector<int>> cases[] = {{0, {14, 6, 4, 106}}, {1, {14, 27, 6, 4, 106}}};
    for (const auto& [flips, expected] : cases) {
        gates.clear();
        graphics.clear();
        // The init-capture copies the value under the same name, since a structured binding cannot
        // be captured directly in C++17.
        answer = [flips = flips](const BattleGfxCall& c) -> uint16_t { return c.entry == 14 ? flips : 0; };
        put8(BATTLE_TIMER_INSTALLED, 1);
        EXPECT_EQ(exit_status([&] { call(battle_shut_down, {0}); }), 0);
        EXPECT_EQ(gates, expected);
        EXPECT_EQ(graphics[0].args[0], 0) << "the pages' flag";
        EXPECT_EQ(graphics_of(6)[0].args[0], 0);
        EXPECT_EQ(graphics_of(6)[0].args[1], 0);
        EXPECT_EQ(graphics_of(4)[0].args[0], 0);
        EXPECT_EQ(get8(BATTLE_TIMER_INSTALLED), 0);
        EXPECT_EQ(dos.interrupts.back(), 0x10) << "text mode last";
        // The exit leaves from the middle of the call, so its stack frame is never popped. SP and
        // BP are set again to give the next case a fresh stack.
        cpu.sp = 0xF000;
        cpu.bp = 0x1111;
    }
}

// The strategic program's file found, the code stands; Alt+Q at the
// prompt for its disk ends the game.
TEST_F(BattleDispatch, BackToTheStrategicGameWaitsForItsDisk)
{
    runtime_hooks.port_out_hook = [](uint16_t, uint8_t) { return 1; };
    runtime_hooks.interrupt_hook = mod_battle_interrupt_hook;
    // The file's one byte is no program; its presence is what the way out looks for.
    folder.write("REALM.EXE", {1});
    EXPECT_EQ(exit_status([&] { call(battle_shut_down, {1}); }), 1);
    EXPECT_EQ(std::count(gates.begin(), gates.end(), 106), 0) << "the music goes on";
    folder.remove("REALM.EXE");
    cpu.sp = 0xF000;
    cpu.bp = 0x1111;
    // Without the file the way out waits for a key, so this key must be queued before the call or
    // the wait has nothing to end it.
    keys = {BATTLE_KEY_ALT_Q};
    EXPECT_EQ(exit_status([&] { call(battle_shut_down, {1}); }), 0);
    EXPECT_EQ(gates.back(), 106);
}

// SIGILS.PIC goes onto page 1; without it the battle ends with 99.
TEST_F(BattleDispatch, TheSigilsPictureIsLoadedOntoPage1)
{
    folder.write("SIGILS.PIC", pic_encode_picture(sigils_picture()));
    call(battle_load_sigils_picture, {});
    std::vector<BattleGfxCall> rows = graphics_of(17);
    // Entry 17 draws one row, so 24 calls are the picture's 24 rows, and the second argument of
    // each is the page.
    ASSERT_EQ(rows.size(), 24u);
    for (const BattleGfxCall& c : rows) {
        EXPECT_EQ(c.args[1], 1);
    }
    folder.remove("SIGILS.PIC");
    testing::internal::CaptureStderr();
    EXPECT_EQ(exit_status([this] { call(battle_load_sigils_picture, {}); }), MODULE_EXIT_FILE_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warfield: SIGILS.PIC: No such file or directory\n");
}

// The hand-over words the set-up finds when battle_main calls it.
std::vector<uint16_t> results_at_setup;
// Reads the words at the set-up's entry, because the end of the run would not show when they were
// cleared. Five words are added per entry, so the later comparison with five zeros also proves
// that the set-up was entered once.
void record_results_at_setup(TraceId id)
{
    if (id == trace_id(0x1000, 0x01FE)) {
        for (uint16_t field : {hand_over::FIGHT_WON, hand_over::FIGHT_LOST, hand_over::ENEMY_TROOPS_LOST,
                               hand_over::PLAYER_TROOPS_LOST, hand_over::FIGHT_WITHDREW}) {
            results_at_setup.push_back(pc_read16(HAND_OVER_SEGMENT, field));
        }
    }
}

TEST_F(BattleDispatch, MainClearsAnEarlierFightsResultsFirst)
{
    // 7 is a value no clearing would leave, so each 0 seen at the set-up was written by
    // battle_main.
    for (uint16_t field : {hand_over::FIGHT_WON, hand_over::FIGHT_LOST, hand_over::ENEMY_TROOPS_LOST,
                           hand_over::PLAYER_TROOPS_LOST, hand_over::FIGHT_WITHDREW}) {
        hand_over(field, 7);
    }
    hand_over(hand_over::PLAYER_WOUNDED, 7);
    // The pointer's segment half is emptied and the segment put at 0040:00F0, in the bytes the
    // BIOS data area leaves for programs to pass data, where battle_main can pick it up.
    put16(BATTLE_HAND_OVER_POINTER + 2, 0);
    pc_write16(0x40, 0xF0, HAND_OVER_SEGMENT);
    // A driver header with one entry for each of the three drivers.
    pc_write16(0x5000, 48, 1);
    for (uint16_t field :
         {hand_over::GRAPHICS_SEGMENT, hand_over::SOUND_SEGMENT, hand_over::SERVICES_SEGMENT}) {
        hand_over(field, 0x5000);
    }
    results_at_setup.clear();
    runtime_hooks.battle_trace_hook = record_results_at_setup;
    // The status port has to change between reads, or a wait for the retrace would never end.
    runtime_hooks.port_in_hook = toggling_status;
    runtime_hooks.port_out_hook = [](uint16_t, uint8_t) { return 1; };
    runtime_hooks.interrupt_hook = fake_interrupt;
    // The recorders answer 0 for every page: the screen's set-up ends the
    // run with its message, past the set-up.
    EXPECT_EQ(exit_status([&] { call(battle_main, {}); }), 255);
    runtime_hooks.battle_trace_hook = nullptr;
    EXPECT_EQ(results_at_setup, std::vector<uint16_t>(5, 0));
}

TEST_F(BattleDispatch, TheDivideHandlerIsInstalledKeepingTheOldVector)
{
    // Interrupt 0 is the divide error, and its vector lies at 0000:0000 with the offset before the
    // segment. The old F000:1234 must turn up in the same order at 27CC:690B, and the new vector
    // is 27CC:687A.
    pc_write16(0, 0, 0x1234);
    pc_write16(0, 2, 0xF000);
    call(battle_install_divide_handler, {});
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_EQ(pc_read16(0, 0), 0x687A);
    EXPECT_EQ(pc_read16(0, 2), 0x27CC);
    EXPECT_EQ(pc_read16(0x27CC, 0x690B), 0x1234);
    EXPECT_EQ(pc_read16(0x27CC, 0x690D), 0xF000);
}

TEST_F(BattleFlowDeathTest, ADivideErrorEndsTheRun)
{
    // A kind whose men per figure is 0.
    put16(BATTLE_KIND_TABLE + 12 * 2 + KIND_MEN_PER_FIGURE, 0);
    write_unit(1, {.state = 1, .kind = 2, .men = 10});
    // This test installs no handler, hence the message's ending. The brackets are escaped because
    // the expected text is a regular expression.
    EXPECT_DEATH(battle_figure_count(unit(1)), "recode: divide error at 15E4 \\(no handler\\)");
    put16(BATTLE_ENEMY_MEN, 0);
    hand_over(hand_over::SOUND_EFFECTS_MODE, 0);
    EXPECT_DEATH(call(battle_music_mood, {}), "recode: divide error at 47E8 \\(no handler\\)");
}

} // namespace
