// The melee's dispatcher: its keys, both ends, offsets it does not know,
// the second entries and a taking override.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/melee/characters/melee_characters.h"
#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "tests/game/melee/melee_rig.h"

namespace {

class MeleeDispatch : public MeleeRig {};

TEST_F(MeleeDispatch, KeysAreSortedAndUniqueFromMainToTheLongMultiply)
{
    ASSERT_GT(melee_dispatch_key_count(), 2u);
    for (size_t i = 1; i < melee_dispatch_key_count(); ++i) {
        EXPECT_LT(melee_dispatch_key(i - 1), melee_dispatch_key(i)) << i;
    }
    EXPECT_EQ(melee_dispatch_key(0), 0x0010);
    EXPECT_EQ(melee_dispatch_key(melee_dispatch_key_count() - 1), 0xFE40);
}

// The keys of the three tables (the shell's, the building's, the
// characters'): each offset once, as many as the program has routines the
// dispatcher may reach.
std::vector<uint16_t> every_key()
{
    std::vector<uint16_t> keys;
    for (size_t i = 0; i < melee_dispatch_key_count(); ++i) {
        keys.push_back(melee_dispatch_key(i));
    }
    for (size_t i = 0; i < melee_building_dispatch_key_count(); ++i) {
        keys.push_back(melee_building_dispatch_key(i));
    }
    for (size_t i = 0; i < melee_characters_dispatch_key_count(); ++i) {
        keys.push_back(melee_characters_dispatch_key(i));
    }
    return keys;
}

TEST_F(MeleeDispatch, EveryKeyIsInOneTableOnly)
{
    std::vector<uint16_t> keys = every_key();
    std::vector<uint16_t> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    auto twice = std::adjacent_find(sorted.begin(), sorted.end());
    EXPECT_EQ(twice, sorted.end()) << std::hex << (twice == sorted.end() ? 0 : *twice);
    // The program's routines of its first code segment less its exit and
    // the decoder's two refills (738 keys), less F144h, which nothing reaches.
    EXPECT_EQ(keys.size(), 737u);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), 0xF144), 0);
}

// Through the dispatcher, each key reaches the routine of its TraceId: the
// first report is 1000:key, whichever table holds it. Taken at that report,
// no routine runs on, but the fatal-error exit, which does not return; the
// second entries' stack contracts are their own tests'.
TEST_F(MeleeDispatch, EveryKeyReachesTheRoutineOfItsTraceId)
{
    stand_ins.before = [](TraceId id) { return (id >> 16) == 0x1000 ? (pc_pop(), 1) : 0; };
    for (uint16_t key : every_key()) {
        SCOPED_TRACE(testing::Message() << std::hex << key);
        traced.clear();
        uint16_t sp = cpu.sp;
        pc_push(0xCAFE);
        bool ended = false;
        try {
            melee_dispatch(key);
        } catch (const ProgramExit&) {
            ended = true;
        }
        cpu.sp = sp;
        EXPECT_EQ(ended, key == 0xE266);
        ASSERT_FALSE(traced.empty());
        EXPECT_EQ(traced[0], 0x10000000u | key);
        EXPECT_TRUE(ended || traced.size() == 1u);
    }
}

TEST_F(MeleeDispatch, BothEndsAreFound)
{
    // 0010h: main's entry; the stand-in of the override takes it here.
    stand_ins.before = [](TraceId id) { return id == 0x10000010 ? (pc_pop(), 1) : 0; };
    call([] { melee_dispatch(0x0010); }, {});
    EXPECT_EQ(traced.front(), 0x10000010u);
    // FE40h: the run-time's 32-bit multiply, 2 * 3.
    pc_push(0);
    pc_push(2);
    pc_push(0);
    pc_push(3);
    uint16_t sp = cpu.sp;
    pc_push(0x1234);
    melee_dispatch(0xFE40);
    EXPECT_EQ(dx_ax(), 6u);
    EXPECT_EQ(cpu.sp, static_cast<uint16_t>(sp + 8));
}

TEST_F(MeleeDispatch, ByteOfTheTableAndATakingOverride)
{
    put8(0x3494 + 3, 0x5A);
    call([] { melee_dispatch(0x66D4); }, {3});
    EXPECT_EQ(cpu.ax, 0x5A);
    EXPECT_EQ(std::count(traced.begin(), traced.end(), 0x100066D4u), 1);

    stand_ins.before = [](TraceId id) { return id == 0x100066D4 ? (pc_pop(), 1) : 0; };
    cpu.ax = 0x7777;
    call([] { melee_dispatch(0x66D4); }, {3});
    EXPECT_EQ(cpu.ax, 0x7777);
}

TEST_F(MeleeDispatch, SecondEntriesRunTheDisplayStartOnly)
{
    // 0776h: AX is the start address; the caller pushed AX, BX, DX, DS.
    cpu.ax = 0x1234;
    pc_push(0x1234);
    pc_push(0xBBBB);
    pc_push(0xDDDD);
    pc_push(MELEE_DATA_SEGMENT);
    uint16_t sp = cpu.sp;
    pc_push(0x4321);
    melee_dispatch(0x0776);
    EXPECT_EQ(cpu.sp, static_cast<uint16_t>(sp + 8));
    EXPECT_EQ(cpu.bx, 0xBBBB);
    EXPECT_EQ(cpu.dx, 0xDDDD);
    EXPECT_EQ(std::count(traced.begin(), traced.end(), 0x10000776u), 1);
    EXPECT_EQ(std::count(traced.begin(), traced.end(), 0x1000075Au), 0);
}

TEST_F(MeleeDispatch, TheRunTimesSecondEntryAndItsSharedRoutinesReportOnce)
{
    put_text(0xC000, " -123x");
    call([] { melee_dispatch(0xF654); }, {0xC000});
    EXPECT_EQ(dx_ax(), static_cast<uint32_t>(-123));
    EXPECT_EQ(std::count(traced.begin(), traced.end(), 0x1000F654u), 1);
    EXPECT_EQ(std::count(traced.begin(), traced.end(), 0x1000F650u), 0);
    // The compares and the copy report through the dispatcher, once.
    put_text(0xC010, "ABCd");
    put_text(0xC020, "abcD");
    call([] { melee_dispatch(0xFC42); }, {0xC010, 0xC020, 4});
    EXPECT_EQ(cpu.ax, 0);
    call([] { melee_dispatch(0xF616); }, {0xC010, 0xC020, 4});
    EXPECT_NE(cpu.ax, 0);
    call([] { melee_dispatch(0xF5A0); }, {0xC030, 0xC010});
    EXPECT_EQ(text_at(0xC030), "ABCd");
    for (uint32_t id : {0x1000FC42u, 0x1000F616u, 0x1000F5A0u}) {
        EXPECT_EQ(std::count(traced.begin(), traced.end(), id), 1) << std::hex << id;
    }
}

using MeleeDispatchDeath = MeleeDispatch;

TEST_F(MeleeDispatchDeath, OffsetsWithoutARoutineAreFatal)
{
    for (uint16_t offset : {0x0011, 0xDE32, 0xDE76, 0xE19A}) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "recode: call to 27CC:%04X, which is not known", offset);
        EXPECT_DEATH(
            {
                cpu.cs = MELEE_CODE_SEGMENT;
                pc_push(0x1234);
                melee_dispatch(offset);
            },
            expected);
    }
}

} // namespace
