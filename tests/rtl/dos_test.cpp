// DOS call wrappers, the error mapping and the hook policy of the modules.
#include "rtl/rtl_battle.h"
#include "rtl/rtl_duel.h"
#include "rtl/rtl_melee.h"
#include "tests/rtl/rtl_fixture.h"

namespace {

constexpr uint16_t NAME = 0x6000, WORD = 0x6100, BUF = 0x6200, IN = 0x6300, OUT = 0x6320;

void fill_error_map(RtlMachine&, const RtlModule& m)
{
    for (int i = 0; i < 20; ++i) {
        pc_write8(m.data_segment, static_cast<uint16_t>(m.error_map + i), static_cast<uint8_t>(100 + i));
    }
}

struct MapCase {
    uint8_t dos_major;
    uint16_t ax;
    int16_t err;
};

class ErrorMapping : public RtlMachine, public ::testing::WithParamInterface<Member> {};

TEST_P(ErrorMapping, ReducesTheCodeByDosVersionAndLooksItUp)
{
    const RtlModule& m = *GetParam().module;
    use(m);
    fill_error_map(*this, m);
    for (const MapCase& c :
         {MapCase{5, 32, 105}, MapCase{5, 33, 105}, MapCase{5, 40, 119}, MapCase{5, 20, 119},
          MapCase{5, 2, 102}, MapCase{2, 20, 119}, MapCase{2, 32, 119}, MapCase{3, 0x0900, 9},
          MapCase{5, 0x1C00, 28}, MapCase{5, 0xF005, -16}}) {
        put8(m.dos_major, c.dos_major);
        cpu.ax = c.ax;
        call(GetParam().fn, {});
        EXPECT_EQ(static_cast<int16_t>(cpu.ax), c.err) << c.ax;
        EXPECT_EQ(static_cast<int16_t>(get16(m.errno_word)), c.err);
        EXPECT_EQ(get8(m.dos_error), pc_lo(c.ax));
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, ErrorMapping,
                         ::testing::Values(Member{"battle", &battle_rtl, rtl_battle_dos_error_to_errno},
                                           Member{"duel", &duel_rtl, rtl_duel_dos_error_to_errno_entry},
                                           Member{"duel_body", &duel_rtl, rtl_duel_dos_error_to_errno},
                                           Member{"melee", &melee_rtl, rtl_melee_dos_error_to_errno}),
                         member_name);

struct FileMembers {
    const char* name;
    const RtlModule* module;
    void (*open)();
    void (*close)();
    void (*read)();
};
void PrintTo(const FileMembers& f, std::ostream* os)
{
    *os << f.name;
}

class FileCalls : public RtlMachine, public ::testing::WithParamInterface<FileMembers> {};

TEST_P(FileCalls, OpenReadCloseStoreResultsOnlyOnSuccess)
{
    const RtlModule& m = *GetParam().module;
    use(m);
    fill_error_map(*this, m);
    put_text(NAME, "hello");
    put16(WORD, 0x7777);
    call(GetParam().open, {NAME, 0, WORD});
    EXPECT_EQ(cpu.ax, 0);
    uint16_t handle = get16(WORD);
    EXPECT_EQ(handle, 5);
    EXPECT_EQ(dos.calls.back(), 0x3D00);

    put16(WORD, 0x7777);
    call(GetParam().read, {handle, BUF, ds, 3, WORD});
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_EQ(get16(WORD), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pc_mem(ds, BUF)), 3), "hel");

    call(GetParam().close, {handle});
    EXPECT_EQ(cpu.ax, 0);
    put16(WORD, 0x7777);
    call(GetParam().read, {handle, BUF, ds, 3, WORD});
    EXPECT_EQ(cpu.ax, 6);
    EXPECT_EQ(get16(WORD), 0x7777);
    EXPECT_EQ(get16(m.errno_word), 106);
    call(GetParam().close, {9});
    EXPECT_EQ(cpu.ax, 6);

    put_text(NAME, "missing");
    call(GetParam().open, {NAME, 0, WORD});
    EXPECT_EQ(cpu.ax, 2);
    EXPECT_EQ(get16(WORD), 0x7777);
    EXPECT_EQ(get16(m.errno_word), 102);
    EXPECT_EQ(get8(m.dos_error), 2);
}

INSTANTIATE_TEST_SUITE_P(Modules, FileCalls,
                         ::testing::Values(FileMembers{"battle", &battle_rtl, rtl_battle_dos_open,
                                                       rtl_battle_dos_close, rtl_battle_dos_read},
                                           FileMembers{"duel", &duel_rtl, rtl_duel_dos_open,
                                                       rtl_duel_dos_close, rtl_duel_dos_read},
                                           FileMembers{"melee", &melee_rtl, rtl_melee_dos_open,
                                                       rtl_melee_dos_close, rtl_melee_dos_read_entry}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RtlMachine, CreateAndWriteWrappers)
{
    using Fn = void (*)();
    struct Case {
        Fn create, write;
        const RtlModule* module;
    };
    for (auto [create, write, module] : {Case{rtl_battle_dos_create, rtl_battle_dos_write, &battle_rtl},
                                         Case{rtl_melee_dos_create, rtl_melee_dos_write, &melee_rtl}}) {
        dos = FakeDos{};
        use(*module);
        put_text(NAME, "new");
        call(create, {NAME, 0x20, WORD});
        EXPECT_EQ(dos.calls.back(), 0x3C00);
        uint16_t handle = get16(WORD);
        put_text(BUF, "abc");
        call(write, {handle, BUF, ds, 3, WORD});
        EXPECT_EQ(cpu.ax, 0);
        EXPECT_EQ(get16(WORD), 3);
        EXPECT_EQ(dos.written[handle], "abc");
    }
}

struct SeekMembers {
    const char* name;
    const RtlModule* module;
    void (*seek)();
};
void PrintTo(const SeekMembers& f, std::ostream* os)
{
    *os << f.name;
}

class FileSeek : public RtlMachine, public ::testing::WithParamInterface<SeekMembers> {
  protected:
    uint32_t seek(uint16_t handle, int32_t offset, uint16_t origin)
    {
        uint32_t o = static_cast<uint32_t>(offset);
        call(GetParam().seek, {handle, static_cast<uint16_t>(o), static_cast<uint16_t>(o >> 16), origin});
        return dx_ax();
    }
};

TEST_P(FileSeek, RefusesBadHandlesAndTargetsBeforeTheStart)
{
    const RtlModule& m = *GetParam().module;
    use(m);
    dos.files[5] = FakeFile{std::string(100, 'x'), 10};
    put8(static_cast<uint16_t>(m.handle_flags + 5), 0x02 | 0x80);
    EXPECT_EQ(seek(20, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(get16(m.errno_word), 9);
    EXPECT_EQ(get8(m.dos_error), 0);
    EXPECT_EQ(seek(5, -1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(get16(m.errno_word), 22);
    EXPECT_EQ(seek(5, -11, 1), 0xFFFFFFFFu);
    EXPECT_EQ(get16(m.errno_word), 22);
    EXPECT_EQ(dos.files[5].position, 10u);
    EXPECT_EQ(seek(5, -101, 2), 0xFFFFFFFFu);
    EXPECT_EQ(dos.files[5].position, 10u) << "put back";
    EXPECT_EQ(get8(static_cast<uint16_t>(m.handle_flags + 5)), 0x82) << "no success, bit kept";
    EXPECT_EQ(seek(5, -4, 1), 6u);
    EXPECT_EQ(seek(5, -2, 2), 98u);
    EXPECT_EQ(seek(5, 40, 0), 40u);
    EXPECT_EQ(get8(static_cast<uint16_t>(m.handle_flags + 5)), 0x80);
    EXPECT_EQ(seek(7, 0, 0), 0xFFFFFFFFu) << "DOS refuses a handle without a file";
    EXPECT_EQ(get8(m.dos_error), 6);
}

INSTANTIATE_TEST_SUITE_P(Modules, FileSeek,
                         ::testing::Values(SeekMembers{"battle", &battle_rtl, rtl_battle_file_seek},
                                           SeekMembers{"melee", &melee_rtl, rtl_melee_file_seek}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RtlMachine, BattleIntdosAndInt86WriteTheRegisterBlock)
{
    use(battle_rtl);
    fill_error_map(*this, battle_rtl);
    const uint16_t regs[6] = {0x5900, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i) {
        put16(static_cast<uint16_t>(IN + 2 * i), regs[i]);
    }
    cpu.si = 0xAAAA;
    cpu.di = 0xBBBB;
    call(rtl_battle_dos_call, {IN, OUT});
    EXPECT_EQ(cpu.ax, 5);
    EXPECT_EQ(get16(OUT), 5);
    EXPECT_EQ(get16(OUT + 2), 2);
    EXPECT_EQ(get16(OUT + 10), 6);
    EXPECT_EQ(get16(OUT + 12), 1);
    EXPECT_EQ(get16(battle_rtl.errno_word), 105);
    EXPECT_EQ(cpu.si, 0xAAAA);
    EXPECT_EQ(cpu.di, 0xBBBB);

    put16(IN, 0x0010);
    call(rtl_battle_interrupt_call, {0x10, IN, OUT});
    EXPECT_EQ(dos.interrupts.back(), 0x10);
    EXPECT_EQ(cpu.ax, 0x0011);
    EXPECT_EQ(get16(OUT + 2), 3);
    EXPECT_EQ(get16(OUT + 12), 0);
}

TEST_F(RtlMachine, DuelInterruptCallServesFourInterruptsAndKeepsRegisters)
{
    use(duel_rtl);
    for (int i = 0; i < 4; ++i) {
        put16(static_cast<uint16_t>(IN + 2 * i), static_cast<uint16_t>(0x100 * (i + 1)));
    }
    put16(OUT + 8, 0x5555);
    for (uint16_t number : {0x10, 0x16, 0x1A}) {
        cpu.ax = 0x1234;
        call(rtl_duel_interrupt_call, {number, IN, OUT});
        EXPECT_EQ(cpu.ax, 0x1234);
        EXPECT_EQ(get16(OUT), 0x101);
        EXPECT_EQ(get16(OUT + 6), 0x401);
        EXPECT_EQ(get16(OUT + 8), 0x5555) << "no cflag";
    }
    size_t before = dos.interrupts.size();
    put16(OUT, 0);
    call(rtl_duel_interrupt_call, {0x13, IN, OUT});
    EXPECT_EQ(dos.interrupts.size(), before);
    EXPECT_EQ(get16(OUT), 0);
}

class IsDevice : public RtlMachine, public ::testing::WithParamInterface<Member> {};

TEST_P(IsDevice, TestsTheDeviceBitWithinTheTable)
{
    const RtlModule& m = *GetParam().module;
    use(m);
    put8(static_cast<uint16_t>(m.handle_flags + 1), 0x40);
    put8(static_cast<uint16_t>(m.handle_flags + 2), 0x80);
    put8(static_cast<uint16_t>(m.handle_flags + 20), 0x40);
    for (auto [handle, answer] : {std::pair<uint16_t, uint16_t>{1, 1}, {2, 0}, {20, 0}, {0xFFFF, 0}}) {
        call(GetParam().fn, {handle});
        EXPECT_EQ(cpu.ax, answer) << handle;
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, IsDevice,
                         ::testing::Values(Member{"battle", &battle_rtl, rtl_battle_is_device},
                                           Member{"melee", &melee_rtl, rtl_melee_is_device}),
                         member_name);

TEST_F(RtlMachine, BattleGetchTakesThePushedBackCharacterFirst)
{
    use(battle_rtl);
    put16(battle_rtl.getch_slot, 0);
    call(rtl_battle_read_key, {});
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_TRUE(dos.calls.empty());
    EXPECT_EQ(get16(battle_rtl.getch_slot), 0xFFFF);
    cpu.ax = 0xFFFF;
    call(rtl_battle_read_key, {});
    EXPECT_EQ(cpu.ax, 'k');
    EXPECT_EQ(dos.calls.back(), 0x0800);
}

TEST_F(RtlMachine, MeleeKbhitAnswersAPushedBackCharacter)
{
    use(melee_rtl);
    put16(melee_rtl.getch_slot, 'a');
    call(rtl_melee_key_available, {});
    EXPECT_EQ(cpu.ax, 0x00FF);
    EXPECT_TRUE(dos.calls.empty());
    put16(melee_rtl.getch_slot, 0xFFFF);
    dos.key_ready = 0;
    cpu.ax = 0x1234;
    call(rtl_melee_key_available, {});
    EXPECT_EQ(cpu.ax, 0);
    dos.key_ready = 0xFF;
    call(rtl_melee_key_available, {});
    EXPECT_EQ(cpu.ax, 0x00FF);
}

// ---- Hook policy ----

std::vector<TraceId> traced;
int override_answer = 0;
void record_trace(TraceId id)
{
    traced.push_back(id);
}
int answer_override(TraceId)
{
    return override_answer;
}

TEST_F(RtlMachine, DuelAndMeleeSkipOnAnOverrideAnswerTheBattleRunsAnyway)
{
    runtime_hooks.duel_trace_hook = record_trace;
    runtime_hooks.duel_override_hook = answer_override;
    runtime_hooks.melee_override_hook = answer_override;
    runtime_hooks.battle_trace_hook = record_trace;
    runtime_hooks.battle_override_hook = answer_override;
    override_answer = 1;

    use(duel_rtl);
    cpu.ax = 0x4321;
    uint16_t sp = cpu.sp;
    rtl_duel_absolute_value();
    EXPECT_EQ(cpu.ax, 0x4321) << "body skipped";
    EXPECT_EQ(cpu.sp, sp) << "the hook took the call: nothing popped";
    EXPECT_EQ(cpu.cs, RTL_CODE_SEGMENT);
    EXPECT_EQ(traced.back(), trace_id(0x1000, 0x50D8));

    use(melee_rtl);
    cpu.ax = 0x4321;
    rtl_melee_random_next();
    EXPECT_EQ(cpu.ax, 0x4321);

    use(battle_rtl);
    put_text(NAME, "abc");
    call(rtl_battle_string_length, {NAME});
    EXPECT_EQ(cpu.ax, 3);
    EXPECT_EQ(traced.back(), trace_id(0x1000, 0x83DA));

    override_answer = 0;
    use(duel_rtl);
    call(rtl_duel_absolute_value, {0xFFFF});
    EXPECT_EQ(cpu.ax, 1);
}

TEST_F(RtlMachine, InnerPartsReportTheirTraceIds)
{
    runtime_hooks.duel_trace_hook = record_trace;
    use(duel_rtl);
    call(rtl_duel_int_to_text, {12, NAME, 10});
    ASSERT_EQ(traced.size(), 2u);
    EXPECT_EQ(traced[0], trace_id(0x1000, 0x3492));
    EXPECT_EQ(traced[1], trace_id(0x1000, 0x34D2));
    traced.clear();
    call(rtl_duel_string_copy_bounded, {NAME, BUF, 2});
    EXPECT_TRUE(traced.empty()) << "its callers report it";
}

} // namespace

namespace {

TEST_F(RtlMachine, DuelFarCallGateRunsItsTwoRefillRoutines)
{
    use(duel_rtl);
    for (uint16_t i = 0; i < 600; ++i) {
        pc_write8(0x5000, static_cast<uint16_t>(0x0100 + i), static_cast<uint8_t>(i));
    }
    put16(12354, 0x0100);
    put16(12356, 0x5000);
    uint16_t sp = cpu.sp;
    pc_push(RTL_CODE_SEGMENT);
    pc_push(0x1234);
    duel_picture_refill(0x1000, 0x245A);
    EXPECT_EQ(cpu.sp, sp) << "the far return";
    EXPECT_EQ(cpu.ax, 512);
    EXPECT_EQ(get16(19900), 11520);
    EXPECT_EQ(get8(11520 + 300), static_cast<uint8_t>(300));
    EXPECT_EQ(get16(12354), 0x0300);

    dos.files[5] = FakeFile{"picture bytes", 0};
    put16(12352, 5);
    pc_push(RTL_CODE_SEGMENT);
    pc_push(0x1234);
    duel_picture_refill(RTL_CODE_SEGMENT, 0x249E);
    EXPECT_EQ(cpu.sp, sp);
    EXPECT_EQ(cpu.ax, 13);
    EXPECT_EQ(text_at(11520).substr(0, 13), "picture bytes");
    EXPECT_EQ(dos.calls.back(), 0x3F00);

    EXPECT_DEATH(duel_picture_refill(0x2000, 0x245A), "recode: call to 2000:245A, which is not known");
    EXPECT_DEATH(duel_picture_refill(0, 0x1234), "recode: call to 0000:1234, which is not known");
}

TEST_F(RtlMachine, DuelFarRoutineTableCallsThroughItsGate)
{
    use(duel_rtl);
    dos.files[5] = FakeFile{"x", 0};
    put16(12352, 5);
    put16(0x7000, 0x249E);
    put16(0x7002, 0x1000);
    cpu.si = 0x7000;
    cpu.di = 0x7004;
    pc_push(0xCAFE);
    uint16_t sp = static_cast<uint16_t>(cpu.sp + 2);
    rtl_duel_run_far_routine_table();
    EXPECT_EQ(cpu.sp, sp);
    EXPECT_EQ(get8(11520), 'x');
}

} // namespace
