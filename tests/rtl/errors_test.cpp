// The run-time's messages on handle 2, the banner, the fatal error path
// (every program ends with 255), the stack and null checks.
#include "machine/pc/entry_points.h"
#include "machine/programs/modules.h"
#include "rtl/rtl_battle.h"
#include "rtl/rtl_duel.h"
#include "rtl/rtl_families.h"
#include "rtl/rtl_melee.h"
#include "rtl/rtl_title.h"
#include "tests/rtl/rtl_rig.h"

namespace {

// Writes the module's message table from m.message_table on: a 16-bit number, then the text with a
// zero byte, entry after entry. entry(252, "[banner]") takes 2 + 8 + 1 = 11 bytes, so the next
// number stands 11 bytes further on.
void put_messages(RtlMachine& t, const RtlModule& m, bool empty = false)
{
    uint16_t p = m.message_table;
    auto entry = [&](uint16_t n, const std::string& text) {
        pc_write16(m.data_segment, p, n);
        p = static_cast<uint16_t>(p + 2);
        for (char c : text) {
            pc_write8(m.data_segment, p++, static_cast<uint8_t>(c));
        }
        pc_write8(m.data_segment, p++, 0);
    };
    if (!empty) {
        entry(252, "[banner]");
        entry(255, "[R6");
        entry(0, "stack]");
        entry(1, "null]");
        entry(2, "float]");
        entry(9, "env]");
    }
    // FFFFh in the place of a number ends the table. With empty set it is the first word, so a
    // lookup meets the end at once.
    pc_write16(m.data_segment, p, 0xFFFF);
    (void)t;
}

// Offsets that the fake dispatchers were asked to run. The list is shared by the tests, so a test
// that reads it clears it first.
std::vector<uint16_t> dispatched;
void fake_dispatch(uint16_t offset)
{
    dispatched.push_back(offset);
    pc_pop(); // the routine's near return
}

TEST_F(RtlMachine, MessageLookupFindsTextsByNumber)
{
    use(battle_rtl);
    put_messages(*this, battle_rtl);
    call(rtl_battle_message_text, {0});
    EXPECT_EQ(text_at(cpu.ax), "stack]");
    call(rtl_battle_message_text, {9});
    EXPECT_EQ(text_at(cpu.ax), "env]");
    // A number without an entry gives offset 0.
    call(rtl_battle_message_text, {7});
    EXPECT_EQ(cpu.ax, 0);
    // The end word now overwrites the number 252 of the first entry, and the old entries stay in
    // memory behind it.
    put_messages(*this, battle_rtl, true);
    call(rtl_battle_message_text, {252});
    EXPECT_EQ(cpu.ax, 0);
    call(rtl_battle_message_write, {252});
    EXPECT_TRUE(dos.written[2].empty());
}

struct BannerMembers {
    const char* name;
    const RtlModule* module;
    void (*message_write)();
    void (*banner)();
};
// GoogleTest finds this by argument-dependent lookup and prints the name for a failing case
// instead of the bytes of the struct.
void PrintTo(const BannerMembers& b, std::ostream* os)
{
    *os << b.name;
}

class Banner : public RtlMachine, public ::testing::WithParamInterface<BannerMembers> {};

TEST_P(Banner, MessagesGoToHandleTwoAsTheyStand)
{
    const RtlModule& m = *GetParam().module;
    use(m);
    put_messages(*this, m);
    call(GetParam().message_write, {1});
    EXPECT_EQ(dos.written[2], "null]");
    // AH = 40h is the DOS write to a handle.
    EXPECT_EQ(dos.calls.back(), 0x4000);
    call(GetParam().message_write, {77});
    // Number 77 has no entry, so nothing is added to what handle 2 already received.
    EXPECT_EQ(dos.written[2], "null]");
    call(GetParam().banner, {});
    EXPECT_EQ(dos.written[2], "null][banner][R6");
    // Nothing is compared after this point; the test asks that the banner return even though DOS
    // reports an error.
    dos.write_error = 5;
    call(GetParam().banner, {}); // a failing write is ignored
}

// Duel stands here twice, with its _entry functions and with the functions of the same names
// without that ending, and both pairs must write the same bytes.
INSTANTIATE_TEST_SUITE_P(
    Modules, Banner,
    ::testing::Values(BannerMembers{"battle", &battle_rtl, rtl_battle_message_write, rtl_battle_error_banner},
                      BannerMembers{"duel", &duel_rtl, rtl_duel_message_write_entry,
                                    rtl_duel_error_banner_entry},
                      BannerMembers{"duel_bodies", &duel_rtl, rtl_duel_message_write, rtl_duel_error_banner},
                      BannerMembers{"melee", &melee_rtl, rtl_melee_message_write, rtl_melee_error_banner},
                      BannerMembers{"title", &title_rtl, rtl_title_message_write, rtl_title_error_banner}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RtlMachine, BattleBannerHookRunsThroughTheDispatcher)
{
    use(battle_rtl);
    put_messages(*this, battle_rtl);
    dispatched.clear();
    entry_points.battle_dispatch = fake_dispatch;
    // A hook offset other than zero makes the banner call it through battle_dispatch. Both texts
    // must still come out around that call.
    put16(battle_rtl.banner_hook, 0x1234);
    call(rtl_battle_error_banner, {});
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0], 0x1234);
    EXPECT_EQ(dos.written[2], "[banner][R6");
}

TEST_F(RtlMachine, DuelBannerHookIsAnUnknownCall)
{
    use(duel_rtl);
    put_messages(*this, duel_rtl);
    put16(duel_rtl.banner_hook, 0x1234);
    // The call runs in a child process of the death test, and the pattern is matched against what
    // the child writes to stderr. The hook's offset appears there as the part after FFFF.
    EXPECT_DEATH(call(rtl_duel_error_banner_entry, {}), "recode: call to FFFF:1234, which is not known");
}

TEST_F(RtlMachine, BattleStackCheckLowersSpOrEndsTheProgram)
{
    use(battle_rtl, 0x2000);
    put_messages(*this, battle_rtl);
    put16(battle_rtl.stack_limit, 0x1000);
    // Taken before the push, because the check removes the return offset itself. SP must end
    // exactly AX bytes below this value.
    uint16_t sp = cpu.sp;
    // Stands for the return offset that a caller would have pushed.
    pc_push(0xCAFE);
    cpu.ax = 0x1000; // leaves SP exactly at the limit
    rtl_battle_stack_check();
    EXPECT_EQ(cpu.sp, sp - 0x1000);

    // From SP 2000h, size 1001h would leave 0FFFh, one below the limit. Sizes 2002h and FFFFh
    // would wrap to FFFEh and 2001h, both above the limit, so comparing the difference alone would
    // let them through.
    for (uint16_t size : {0x1001, 0x2002, 0xFFFF}) {
        // The fatal path leaves by an exception with registers and stack as they were, so the
        // machine is set up again for each size.
        use(battle_rtl, 0x2000);
        put_messages(*this, battle_rtl);
        put16(battle_rtl.stack_limit, 0x1000);
        dos.written.clear();
        pc_push(0xCAFE);
        cpu.ax = size;
        try {
            rtl_battle_stack_check();
            ADD_FAILURE() << "the stack check came back";
        } catch (const ProgramExit& exit) {
            EXPECT_EQ(exit.status, 255);
        }
        // Messages 252, 255 and 0 in that order.
        EXPECT_EQ(dos.written[2], "[banner][R6stack]");
        // DOS function 4Ch ends the program, with the status FFh = 255 in AL.
        EXPECT_EQ(dos.calls.back(), 0x4CFF);
    }
}

TEST_F(RtlMachine, BattleFatalErrorExitEndsWithMessageTwo)
{
    use(battle_rtl);
    put_messages(*this, battle_rtl);
    put16(battle_rtl.exit_routine, 0x6FD0);
    dispatched.clear();
    EXPECT_THROW(rtl_battle_fatal_error_exit(), ProgramExit);
    EXPECT_EQ(dos.written[2], "[banner][R6float]");
    EXPECT_TRUE(dispatched.empty()) << "the library's exit is the module's exit";
}

TEST_F(RtlMachine, DuelFatalErrorReportsItsExitRoutine)
{
    use(duel_rtl);
    put_messages(*this, duel_rtl);
    put16(duel_rtl.exit_routine, 0x3734);
    // Here the exit routine is called as an unknown offset, which stops the run before a
    // ProgramExit could be seen.
    EXPECT_DEATH(rtl_fatal_error(duel_rtl, 9), "recode: call to FFFF:3734, which is not known");
}

// Fills offsets 0 to 41h so that the null check finds them unchanged: eight zero bytes, 57 bytes
// of text from 8 to 40h, and a zero at 41h. The XOR over the whole area is 55h, as the zeros add
// nothing to it.
void put_intact_null_area(const RtlModule& m)
{
    const char text[] =
        "MS Run-Time Library - Copyright (c) 1988, Micr"; // 57 bytes with its zero? trimmed below
    for (uint16_t i = 0; i < 0x42; ++i) {
        pc_write8(m.data_segment, i, 0);
    }
    uint8_t x = 0;
    for (uint16_t i = 8; i < 0x41; ++i) {
        // The text has 46 characters without its terminator, so it starts again at offset 8 + 46 =
        // 36h. Taking 1 from sizeof keeps a zero out of the fill.
        uint8_t c = static_cast<uint8_t>(text[(i - 8) % (sizeof text - 1)]);
        pc_write8(m.data_segment, i, c);
        x = static_cast<uint8_t>(x ^ c);
    }
    // Make the area's XOR 55h with the byte before the terminator.
    uint8_t last = pc_read8(m.data_segment, 0x40);
    // x already contains the old last byte. Replacing it with last ^ x ^ 55h cancels both the old
    // byte and the rest of the sum, and 55h remains.
    pc_write8(m.data_segment, 0x40, static_cast<uint8_t>(last ^ x ^ 0x55));
}

TEST_F(RtlMachine, BattleNullPointerCheck)
{
    use(battle_rtl);
    put_messages(*this, battle_rtl);
    put_intact_null_area(battle_rtl);
    call(rtl_battle_null_pointer_check, {});
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_TRUE(dos.written[2].empty());
    // The first and last of the leading zeros and the closing zero. Flipping bit 10h turns the XOR
    // from 55h into 45h.
    for (uint16_t at : {0, 7, 0x41}) {
        dos.written.clear();
        put_intact_null_area(battle_rtl);
        put8(at, static_cast<uint8_t>(get8(at) ^ 0x10));
        call(rtl_battle_null_pointer_check, {});
        EXPECT_EQ(cpu.ax, 1);
        EXPECT_EQ(dos.written[2], "[banner][R6null]");
    }
}

std::vector<TraceId> traced;
void record(TraceId id)
{
    traced.push_back(id);
}

class Lookup : public RtlMachine, public ::testing::WithParamInterface<Member> {};

TEST_P(Lookup, StopsAtTheEndEntry)
{
    const RtlModule& m = *GetParam().module;
    use(m);
    put_messages(*this, m);
    uint16_t end = m.message_table;
    // Steps from entry to entry and leaves end on the FFFFh word itself. The inner loop also moves
    // past the text's zero byte.
    while (get16(end) != 0xFFFF) {
        end = static_cast<uint16_t>(end + 2);
        while (get8(end++) != 0) {
        }
    }
    put16(static_cast<uint16_t>(end + 2), 7); // an entry behind the end
    put_text(static_cast<uint16_t>(end + 4), "late");
    // A wrong ES beforehand shows that the lookup sets it to the data segment itself.
    cpu.es = 0;
    call(GetParam().fn, {2});
    EXPECT_EQ(text_at(cpu.ax), "float]");
    EXPECT_EQ(cpu.es, ds);
    call(GetParam().fn, {7});
    EXPECT_EQ(cpu.ax, 0);
    // The number is compared before the end is tested, so asking for FFFFh matches the end entry
    // and gives the offset just after it.
    call(GetParam().fn, {0xFFFF});
    EXPECT_EQ(cpu.ax, end + 2) << "behind the end entry's number";
}

INSTANTIATE_TEST_SUITE_P(Modules, Lookup,
                         ::testing::Values(Member{"battle", &battle_rtl, rtl_battle_message_text},
                                           Member{"melee", &melee_rtl, rtl_melee_message_text}),
                         member_name);

class FatalExit : public RtlMachine, public ::testing::WithParamInterface<Member> {};

TEST_P(FatalExit, BannerThenMessageTwoThenStatus255)
{
    const RtlModule& m = *GetParam().module;
    link_module_exit(m);
    use(m);
    put_messages(*this, m);
    traced.clear();
    // trace_hook is a pointer to member, which selects this module's own hook inside
    // runtime_hooks.
    runtime_hooks.*m.trace_hook = record;
    try {
        GetParam().fn();
        ADD_FAILURE() << "the fatal exit came back";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 255);
    }
    EXPECT_EQ(dos.written[2], "[banner][R6float]") << "252, 255, 2 and nothing between";
    // Each write reports itself and its lookup.
    const RtlTraceIds& i = m.ids;
    // The first two write and lookup pairs belong to the banner (252 and 255), the third to
    // message 2.
    std::vector<TraceId> expected{i.fatal_error_exit, i.error_banner, i.message_write, i.message_text,
                                  i.message_write,    i.message_text, i.message_write, i.message_text};
    // Must hold before the range below is built, since begin() + 8 would otherwise pass the end.
    // Calls traced after these eight are not compared.
    ASSERT_GE(traced.size(), expected.size());
    EXPECT_EQ(std::vector<TraceId>(traced.begin(), traced.begin() + 8), expected);
}

INSTANTIATE_TEST_SUITE_P(Modules, FatalExit,
                         ::testing::Values(Member{"battle", &battle_rtl, rtl_battle_fatal_error_exit},
                                           Member{"melee", &melee_rtl, rtl_melee_fatal_error_exit},
                                           Member{"title", &title_rtl, rtl_title_fatal_error_exit}),
                         member_name);

class StackProbe : public RtlMachine, public ::testing::WithParamInterface<Member> {
  protected:
    // SP after the return offset is taken off is 2000h.
    bool probe(uint16_t limit, uint16_t size)
    {
        const RtlModule& m = *GetParam().module;
        link_module_exit(m);
        use(m, 0x2000);
        put_messages(*this, m);
        put16(m.stack_limit, limit);
        dos.written.clear();
        pc_push(0xCAFE);
        cpu.ax = size;
        try {
            GetParam().fn();
        } catch (const ProgramExit& exit) {
            EXPECT_EQ(exit.status, 255);
            EXPECT_EQ(dos.written[2], "[banner][R6stack]");
            return false;
        }
        EXPECT_EQ(cpu.sp, 0x2000 - size);
        EXPECT_TRUE(dos.written[2].empty());
        return true;
    }
};

TEST_P(StackProbe, ExactLimitProceedsOneByteMoreIsFatal)
{
    // 2000h - 1000h is exactly the limit, and one byte more leaves 0FFFh. With the limit 0, size
    // 2000h may take SP down to 0, while 2001h would wrap to FFFFh.
    EXPECT_TRUE(probe(0x1000, 0x1000));
    EXPECT_FALSE(probe(0x1000, 0x1001));
    EXPECT_TRUE(probe(0, 0x2000));
    EXPECT_FALSE(probe(0, 0x2001)) << "larger than SP, even with the limit 0";
}

INSTANTIATE_TEST_SUITE_P(Modules, StackProbe,
                         ::testing::Values(Member{"battle", &battle_rtl, rtl_battle_stack_check},
                                           Member{"melee", &melee_rtl, rtl_melee_stack_check}),
                         member_name);

class NullCheck : public RtlMachine, public ::testing::WithParamInterface<Member> {};

TEST_P(NullCheck, ReportsOnlyAChangedArea)
{
    const RtlModule& m = *GetParam().module;
    use(m);
    put_messages(*this, m);
    put_intact_null_area(m);
    // Starting from FFFFh shows whether the check clears the upper half of AX.
    cpu.ax = 0xFFFF;
    call(GetParam().fn, {});
    EXPECT_EQ(cpu.ax >> 8, 0);
    EXPECT_TRUE(dos.written[2].empty());
    // Changes a byte inside the text, where one flipped bit turns the XOR from 55h into 54h.
    put8(0x20, static_cast<uint8_t>(get8(0x20) ^ 1));
    call(GetParam().fn, {});
    EXPECT_EQ(cpu.ax, 1);
    EXPECT_EQ(dos.written[2], "[banner][R6null]");
}

INSTANTIATE_TEST_SUITE_P(Modules, NullCheck,
                         ::testing::Values(Member{"battle", &battle_rtl, rtl_battle_null_pointer_check},
                                           Member{"melee", &melee_rtl, rtl_melee_null_pointer_check}),
                         member_name);

uint16_t dispatched_return = 0;
// Like fake_dispatch, but keeps the popped return offset so that the test can compare it.
void melee_fake_dispatch(uint16_t offset)
{
    dispatched.push_back(offset);
    dispatched_return = pc_pop();
}

TEST_F(RtlMachine, MeleeBannerHookRunsThroughItsDispatcher)
{
    use(melee_rtl);
    put_messages(*this, melee_rtl);
    dispatched.clear();
    entry_points.melee_dispatch = melee_fake_dispatch;
    put16(melee_rtl.banner_hook, 0x4321);
    call(rtl_melee_error_banner, {});
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0], 0x4321);
    // The return offset the melee banner pushes before it dispatches the hook.
    EXPECT_EQ(dispatched_return, 0xE25B);
    EXPECT_EQ(dos.written[2], "[banner][R6");
}

TEST_F(RtlMachine, TitleBannerHookIsAnUnknownCall)
{
    use(title_rtl);
    put_messages(*this, title_rtl);
    put16(title_rtl.banner_hook, 0x1234);
    EXPECT_DEATH(call(rtl_title_error_banner, {}), "recode: call to FFFF:1234, which is not known");
}

} // namespace
