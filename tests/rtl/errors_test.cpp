// The run-time's messages on handle 2, the banner, the fatal error path
// (the battle's ends the program with 255), the stack and null checks.
#include "machine/entry_points.h"
#include "rtl/rtl_battle.h"
#include "rtl/rtl_duel.h"
#include "rtl/rtl_families.h"
#include "tests/rtl/rtl_fixture.h"

namespace {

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
    pc_write16(m.data_segment, p, 0xFFFF);
    (void)t;
}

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
    call(rtl_battle_message_text, {7});
    EXPECT_EQ(cpu.ax, 0);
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
    EXPECT_EQ(dos.calls.back(), 0x4000);
    call(GetParam().message_write, {77});
    EXPECT_EQ(dos.written[2], "null]");
    call(GetParam().banner, {});
    EXPECT_EQ(dos.written[2], "null][banner][R6");
    dos.write_error = 5;
    call(GetParam().banner, {}); // a failing write is ignored
}

INSTANTIATE_TEST_SUITE_P(
    Modules, Banner,
    ::testing::Values(BannerMembers{"battle", &battle_rtl, rtl_battle_message_write, rtl_battle_error_banner},
                      BannerMembers{"duel", &duel_rtl, rtl_duel_message_write_entry,
                                    rtl_duel_error_banner_entry},
                      BannerMembers{"duel_bodies", &duel_rtl, rtl_duel_message_write, rtl_duel_error_banner}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RtlMachine, BattleBannerHookRunsThroughTheDispatcher)
{
    use(battle_rtl);
    put_messages(*this, battle_rtl);
    entry_points.battle_dispatch = fake_dispatch;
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
    EXPECT_DEATH(call(rtl_duel_error_banner_entry, {}), "recode: call to FFFF:1234, which is not known");
}

TEST_F(RtlMachine, BattleStackCheckLowersSpOrEndsTheProgram)
{
    use(battle_rtl, 0x2000);
    put_messages(*this, battle_rtl);
    put16(battle_rtl.stack_limit, 0x1000);
    uint16_t sp = cpu.sp;
    pc_push(0xCAFE);
    cpu.ax = 0x1000; // leaves SP exactly at the limit
    rtl_battle_stack_check();
    EXPECT_EQ(cpu.sp, sp - 0x1000);

    for (uint16_t size : {0x1001, 0x2002, 0xFFFF}) {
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
        EXPECT_EQ(dos.written[2], "[banner][R6stack]");
        EXPECT_EQ(dos.calls.back(), 0x4CFF);
    }
}

TEST_F(RtlMachine, BattleFatalErrorExitEndsWithMessageTwo)
{
    use(battle_rtl);
    put_messages(*this, battle_rtl);
    put16(battle_rtl.exit_routine, 0x6FD0);
    EXPECT_THROW(rtl_battle_fatal_error_exit(), ProgramExit);
    EXPECT_EQ(dos.written[2], "[banner][R6float]");
    EXPECT_TRUE(dispatched.empty()) << "the library's exit is the module's exit";
}

TEST_F(RtlMachine, DuelFatalErrorReportsItsExitRoutine)
{
    use(duel_rtl);
    put_messages(*this, duel_rtl);
    put16(duel_rtl.exit_routine, 0x3734);
    EXPECT_DEATH(rtl_fatal_error(duel_rtl, 9), "recode: call to FFFF:3734, which is not known");
}

void put_intact_null_area(const RtlModule& m)
{
    const char text[] =
        "MS Run-Time Library - Copyright (c) 1988, Micr"; // 57 bytes with its zero? trimmed below
    for (uint16_t i = 0; i < 0x42; ++i) {
        pc_write8(m.data_segment, i, 0);
    }
    uint8_t x = 0;
    for (uint16_t i = 8; i < 0x41; ++i) {
        uint8_t c = static_cast<uint8_t>(text[(i - 8) % (sizeof text - 1)]);
        pc_write8(m.data_segment, i, c);
        x = static_cast<uint8_t>(x ^ c);
    }
    // Make the area's XOR 55h with the byte before the terminator.
    uint8_t last = pc_read8(m.data_segment, 0x40);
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
    for (uint16_t at : {0, 7, 0x41}) {
        dos.written.clear();
        put_intact_null_area(battle_rtl);
        put8(at, static_cast<uint8_t>(get8(at) ^ 0x10));
        call(rtl_battle_null_pointer_check, {});
        EXPECT_EQ(cpu.ax, 1);
        EXPECT_EQ(dos.written[2], "[banner][R6null]");
    }
}

} // namespace
