// DOS call wrappers, the error mapping and the hook policy of the modules.
#include "rtl/rtl_battle.h"
#include "rtl/rtl_duel.h"
#include "rtl/rtl_melee.h"
#include "rtl/rtl_title.h"
#include "tests/rtl/rtl_rig.h"

namespace {

// Offsets in the module's data segment. IN and OUT lie 20h bytes apart, enough for a register
// block of seven words, 14 bytes.
constexpr uint16_t NAME = 0x6000, WORD = 0x6100, BUF = 0x6200, IN = 0x6300, OUT = 0x6320;

// Entry i of the module's table becomes 100 + i, so an error number such as 105 shows directly
// that entry 5 was looked up.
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

// Calls the mapper with a DOS error in AX and checks the three places it must fill: AX, the errno
// word and the DOS error byte. The same cases run for each module, with the duel's mapper tried
// through both its entry and its body.
TEST_P(ErrorMapping, ReducesTheCodeByDosVersionAndLooksItUp)
{
    const RtlModule& m = *GetParam().module;
    use(m);
    fill_error_map(*this, m);
    // A nonzero high byte is the error number itself, sign-extended: 0900h gives 9 and F005h gives
    // -16, without the table. Otherwise the low byte indexes the table. From DOS 3 on, 32 and 33
    // become entry 5, while under DOS 2 they count as too large; codes above 19 end at entry 19,
    // hence 119.
    for (const MapCase& c :
         {MapCase{5, 32, 105}, MapCase{5, 33, 105}, MapCase{5, 40, 119}, MapCase{5, 20, 119},
          MapCase{5, 2, 102}, MapCase{2, 20, 119}, MapCase{2, 32, 119}, MapCase{3, 0x0900, 9},
          MapCase{5, 0x1C00, 28}, MapCase{5, 0xF005, -16}, MapCase{3, 32, 105}, MapCase{3, 33, 105},
          MapCase{2, 33, 119}, MapCase{5, 19, 119}, MapCase{5, 31, 119}, MapCase{5, 34, 119},
          MapCase{5, 0xFF, 119}}) {
        put8(m.dos_major, c.dos_major);
        cpu.ax = c.ax;
        call(GetParam().fn, {});
        EXPECT_EQ(static_cast<int16_t>(cpu.ax), c.err) << c.ax;
        EXPECT_EQ(static_cast<int16_t>(get16(m.errno_word)), c.err);
        // The DOS error byte keeps the low byte even when the high byte supplied the error number,
        // so 0900h stores 0 and F005h stores 5.
        EXPECT_EQ(get8(m.dos_error), pc_lo(c.ax));
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, ErrorMapping,
                         ::testing::Values(Member{"battle", &battle_rtl, rtl_battle_dos_error_to_errno},
                                           Member{"duel", &duel_rtl, rtl_duel_dos_error_to_errno_entry},
                                           Member{"duel_body", &duel_rtl, rtl_duel_dos_error_to_errno},
                                           Member{"melee", &melee_rtl, rtl_melee_dos_error_to_errno},
                                           Member{"title", &title_rtl, rtl_title_dos_error_to_errno}),
                         member_name);

struct FileMembers {
    const char* name;
    const RtlModule* module;
    void (*open)();
    void (*close)();
    void (*read)();
};
// GoogleTest finds this by argument lookup and prints the short name in failure messages rather
// than the raw bytes of the struct.
void PrintTo(const FileMembers& f, std::ostream* os)
{
    *os << f.name;
}

class FileCalls : public RtlMachine, public ::testing::WithParamInterface<FileMembers> {};

// Follows one file through open, reads to the end, close and a read on the closed handle. Each
// wrapper answers 0 or the plain DOS code in AX and hands its result back through the address in
// its last argument.
TEST_P(FileCalls, OpenReadCloseStoreResultsOnlyOnSuccess)
{
    const RtlModule& m = *GetParam().module;
    use(m);
    fill_error_map(*this, m);
    put_text(NAME, "hello");
    // The word is set to 7777h before a call so that a result of 0 can be told from a word left
    // alone, and so that a failing call can be seen not to touch it.
    put16(WORD, 0x7777);
    call(GetParam().open, {NAME, 0, WORD});
    EXPECT_EQ(cpu.ax, 0);
    uint16_t handle = get16(WORD);
    // Handles 0 to 4 are the standard DOS ones, so the first opened file gets 5.
    EXPECT_EQ(handle, 5);
    EXPECT_EQ(dos.calls.back(), 0x3D00);

    put16(WORD, 0x7777);
    // The buffer is a far pointer, offset before segment, followed by the count and the place for
    // the number of bytes read.
    call(GetParam().read, {handle, BUF, ds, 3, WORD});
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_EQ(get16(WORD), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pc_mem(ds, BUF)), 3), "hel");
    call(GetParam().read, {handle, BUF, ds, 10, WORD});
    // Three of the five bytes of "hello" are gone, so asking for ten brings the last two and still
    // succeeds.
    EXPECT_EQ(get16(WORD), 2);
    put16(WORD, 0x7777);
    call(GetParam().read, {handle, BUF, ds, 10, WORD});
    EXPECT_EQ(cpu.ax, 0) << "a read at the end succeeds";
    EXPECT_EQ(get16(WORD), 0) << "only the count shows the end";

    call(GetParam().close, {handle});
    EXPECT_EQ(cpu.ax, 0);
    put16(WORD, 0x7777);
    call(GetParam().read, {handle, BUF, ds, 3, WORD});
    // AX carries the DOS code 6 itself, while the errno word gets the mapped 106. The two differ
    // on purpose in the filled table, so a mix-up of the two would show.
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

INSTANTIATE_TEST_SUITE_P(
    Modules, FileCalls,
    ::testing::Values(
        FileMembers{"battle", &battle_rtl, rtl_battle_dos_open, rtl_battle_dos_close, rtl_battle_dos_read},
        FileMembers{"duel", &duel_rtl, rtl_duel_dos_open, rtl_duel_dos_close, rtl_duel_dos_read},
        FileMembers{"melee", &melee_rtl, rtl_melee_dos_open, rtl_melee_dos_close, rtl_melee_dos_read_entry},
        FileMembers{"title", &title_rtl, rtl_title_dos_open, rtl_title_dos_close, rtl_title_dos_read}),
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
        // A new fake DOS for each module keeps the files, calls and written bytes of the previous
        // round out of this one.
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
        // Only the counted three bytes reach the file.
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
    // The 32-bit offset goes on the stack as two words, the low word before the high one, as a C
    // long argument lies in memory. For -11 they are FFF5h and FFFFh. The position comes back in
    // DX:AX, with FFFFFFFFh for failure.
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
    // A file of 100 bytes standing at position 10: the targets below are all worked out from these
    // two numbers.
    dos.files[5] = FakeFile{std::string(100, 'x'), 10};
    // Bit 02h of the handle's flags is the one a successful seek must clear; 80h is a neighbour
    // that must survive it.
    put8(static_cast<uint16_t>(m.handle_flags + 5), 0x02 | 0x80);
    // Handle 20 is one past the table, so the call is refused before DOS is asked: errno 9 and a
    // DOS error of 0.
    EXPECT_EQ(seek(20, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(get16(m.errno_word), 9);
    EXPECT_EQ(get8(m.dos_error), 0);
    // A target before the start gives errno 22 whatever the origin: -1 from the start, 10 - 11
    // from the current position, 100 - 101 from the end.
    EXPECT_EQ(seek(5, -1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(get16(m.errno_word), 22);
    EXPECT_EQ(seek(5, -11, 1), 0xFFFFFFFFu);
    EXPECT_EQ(get16(m.errno_word), 22);
    EXPECT_EQ(dos.files[5].position, 10u);
    EXPECT_EQ(seek(5, -101, 2), 0xFFFFFFFFu);
    // Measuring from the end has to move the file position to learn the length, so the refusal
    // must restore 10.
    EXPECT_EQ(dos.files[5].position, 10u) << "put back";
    EXPECT_EQ(get8(static_cast<uint16_t>(m.handle_flags + 5)), 0x82) << "no success, bit kept";
    // 10 - 4 = 6, which would come out differently had one of the refused seeks moved the file.
    EXPECT_EQ(seek(5, -4, 1), 6u);
    EXPECT_EQ(seek(5, -2, 2), 98u);
    EXPECT_EQ(seek(5, 40, 0), 40u);
    EXPECT_EQ(get8(static_cast<uint16_t>(m.handle_flags + 5)), 0x80);
    // Handle 7 is inside the table, so this refusal comes from DOS and its code 6 lands in the DOS
    // error byte, unlike that of handle 20.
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
    // The block holds AX, BX, CX, DX, SI and DI in that order. The output block adds a seventh
    // word at +12 for the carry.
    const uint16_t regs[6] = {0x5900, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i) {
        put16(static_cast<uint16_t>(IN + 2 * i), regs[i]);
    }
    cpu.si = 0xAAAA;
    cpu.di = 0xBBBB;
    call(rtl_battle_dos_call, {IN, OUT});
    // The fake DOS fails service 59h with code 5. The wrapper returns that in AX, stores the
    // registers and the carry in the block and maps the error to 105.
    EXPECT_EQ(cpu.ax, 5);
    EXPECT_EQ(get16(OUT), 5);
    EXPECT_EQ(get16(OUT + 2), 2);
    EXPECT_EQ(get16(OUT + 10), 6);
    EXPECT_EQ(get16(OUT + 12), 1);
    EXPECT_EQ(get16(battle_rtl.errno_word), 105);
    // SI and DI were loaded from the block for the call, so the caller's own values have to be put
    // back.
    EXPECT_EQ(cpu.si, 0xAAAA);
    EXPECT_EQ(cpu.di, 0xBBBB);

    put16(IN, 0x0010);
    call(rtl_battle_interrupt_call, {0x10, IN, OUT});
    EXPECT_EQ(dos.interrupts.back(), 0x10);
    // The fake answers other interrupts by adding 1 to AX and BX, which shows that the registers
    // went in from the block and came out again. No carry leaves the word at +12 at 0.
    EXPECT_EQ(cpu.ax, 0x0011);
    EXPECT_EQ(get16(OUT + 2), 3);
    EXPECT_EQ(get16(OUT + 12), 0);
}

TEST_F(RtlMachine, DuelInterruptCallServesFourInterruptsAndKeepsRegisters)
{
    use(duel_rtl);
    // Fills AX to DX with 100h, 200h, 300h and 400h; the fake's added 1 then shows in each as 101h
    // to 401h.
    for (int i = 0; i < 4; ++i) {
        put16(static_cast<uint16_t>(IN + 2 * i), static_cast<uint16_t>(0x100 * (i + 1)));
    }
    put16(OUT + 8, 0x5555);
    for (uint16_t number : {0x10, 0x16, 0x1A}) {
        cpu.ax = 0x1234;
        call(rtl_duel_interrupt_call, {number, IN, OUT});
        // Unlike the other modules' calls, this one returns nothing in AX: the answer is only in
        // the block, which is four words long and has no carry word.
        EXPECT_EQ(cpu.ax, 0x1234);
        EXPECT_EQ(get16(OUT), 0x101);
        EXPECT_EQ(get16(OUT + 6), 0x401);
        EXPECT_EQ(get16(OUT + 8), 0x5555) << "no cflag";
    }
    size_t before = dos.interrupts.size();
    put16(OUT, 0);
    // An interrupt outside the served ones is dropped without being issued, and the output block
    // stays as it was.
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
    // Entry 20 lies past the table but has the device bit set, so an answer of 0 can only come
    // from the range check. FFFFh must fail the same check.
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

class ReadKey : public RtlMachine, public ::testing::WithParamInterface<Member> {};

TEST_P(ReadKey, TakesThePushedBackCharacterFirst)
{
    const RtlModule& m = *GetParam().module;
    use(m);
    // Zero is a valid pushed-back character. The empty slot is FFFFh, which is what taking the
    // character must leave behind.
    put16(m.getch_slot, 0);
    call(GetParam().fn, {});
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_TRUE(dos.calls.empty());
    EXPECT_EQ(get16(m.getch_slot), 0xFFFF);
    // AX starts as FFFFh so that the answer 'k' also shows that the high byte was cleared.
    cpu.ax = 0xFFFF;
    call(GetParam().fn, {});
    EXPECT_EQ(cpu.ax, 'k');
    EXPECT_EQ(dos.calls.back(), 0x0800);
    put16(m.getch_slot, 0x0141);
    call(GetParam().fn, {});
    EXPECT_EQ(cpu.ax, 'k') << "a high byte set: no character pushed back";
    EXPECT_EQ(get16(m.getch_slot), 0x0141);
}

INSTANTIATE_TEST_SUITE_P(Modules, ReadKey,
                         ::testing::Values(Member{"battle", &battle_rtl, rtl_battle_read_key},
                                           Member{"duel", &duel_rtl, rtl_duel_read_key}),
                         member_name);

TEST_F(RtlMachine, MeleeKbhitAnswersAPushedBackCharacter)
{
    use(melee_rtl);
    put16(melee_rtl.getch_slot, 'a');
    call(rtl_melee_key_available, {});
    // A character in the slot answers FFh without asking DOS.
    EXPECT_EQ(cpu.ax, 0x00FF);
    EXPECT_TRUE(dos.calls.empty());
    put16(melee_rtl.getch_slot, 0xFFFF);
    dos.key_ready = 0;
    // DOS gives its answer in AL alone; the leftover 12h shows whether the wrapper clears AH.
    cpu.ax = 0x1234;
    call(rtl_melee_key_available, {});
    EXPECT_EQ(cpu.ax, 0);
    dos.key_ready = 0xFF;
    call(rtl_melee_key_available, {});
    EXPECT_EQ(cpu.ax, 0x00FF);
}

// ---- Hook policy ----

std::vector<TraceId> traced;
// What the override hook answers. A nonzero value says that the hook has taken the call over, 0
// lets the routine run.
int override_answer = 0;
void record_trace(TraceId id)
{
    traced.push_back(id);
}
int answer_override(TraceId)
{
    return override_answer;
}

// With the same override answer, the duel and the melee skip the routine's body while the battle
// runs it regardless. The trace hook is told in both cases.
TEST_F(RtlMachine, DuelAndMeleeSkipOnAnOverrideAnswerTheBattleRunsAnyway)
{
    traced.clear();
    runtime_hooks.duel_trace_hook = record_trace;
    runtime_hooks.duel_override_hook = answer_override;
    runtime_hooks.melee_override_hook = answer_override;
    runtime_hooks.battle_trace_hook = record_trace;
    runtime_hooks.battle_override_hook = answer_override;
    override_answer = 1;

    use(duel_rtl);
    cpu.ax = 0x4321;
    uint16_t sp = cpu.sp;
    // Called directly, not through the rig's call helper, because a skipped routine leaves the
    // stack as it is and the helper's pushes would stay there.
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
    // The length of "abc" proves that the battle's routine ran although its override hook answered
    // 1.
    EXPECT_EQ(cpu.ax, 3);
    EXPECT_EQ(traced.back(), trace_id(0x1000, 0x83DA));

    // The hooks are still installed here; only the answer changes. FFFFh is -1 as a signed word,
    // so the body now yields 1.
    override_answer = 0;
    use(duel_rtl);
    call(rtl_duel_absolute_value, {0xFFFF});
    EXPECT_EQ(cpu.ax, 1);
}

TEST_F(RtlMachine, InnerPartsReportTheirTraceIds)
{
    traced.clear();
    runtime_hooks.duel_trace_hook = record_trace;
    use(duel_rtl);
    call(rtl_duel_int_to_text, {12, NAME, 10});
    // The outer routine reports first, then the inner part it passes the number on to. Two entries
    // in this order are the contract for whoever follows the trace.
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
    // A source longer than one refill, with each byte the low byte of its index, so a copied byte
    // tells where it came from.
    for (uint16_t i = 0; i < 600; ++i) {
        pc_write8(0x5000, static_cast<uint16_t>(0x0100 + i), static_cast<uint8_t>(i));
    }
    // The words at 12354 and 12356 are the offset and segment of the picture source, 5000h:0100h.
    put16(12354, 0x0100);
    put16(12356, 0x5000);
    uint16_t sp = cpu.sp;
    // A far return address goes on the stack as a far call would leave it, segment first. The
    // routine has to pop both words, so SP ends where it began.
    pc_push(RTL_CODE_SEGMENT);
    pc_push(0x1234);
    duel_picture_refill(0x1000, 0x245A);
    EXPECT_EQ(cpu.sp, sp) << "the far return";
    // One refill copies 512 bytes to 11520 and moves the source offset on by 200h, from 0100h to
    // 0300h. Byte 300 checks the copy past the first 256, where it holds 2Ch.
    EXPECT_EQ(cpu.ax, 512);
    EXPECT_EQ(get16(19900), 11520);
    EXPECT_EQ(get8(11520 + 300), static_cast<uint8_t>(300));
    EXPECT_EQ(get16(12354), 0x0300);

    dos.files[5] = FakeFile{"picture bytes", 0};
    // The second routine reads from the file whose handle is at 12352 instead of from memory, and
    // answers the number of bytes DOS delivered, 13.
    put16(12352, 5);
    pc_push(RTL_CODE_SEGMENT);
    pc_push(0x1234);
    duel_picture_refill(RTL_CODE_SEGMENT, 0x249E);
    EXPECT_EQ(cpu.sp, sp);
    EXPECT_EQ(cpu.ax, 13);
    // The earlier refill's bytes still follow in the buffer, so only the first 13 are compared.
    EXPECT_EQ(text_at(11520).substr(0, 13), "picture bytes");
    EXPECT_EQ(dos.calls.back(), 0x3F00);

    // A target that is unknown by segment or by offset ends the program with its address. The
    // death check runs in a child process, so this machine's state is not disturbed.
    EXPECT_DEATH(duel_picture_refill(0x2000, 0x245A), "recode: call to 2000:245A, which is not known");
    EXPECT_DEATH(duel_picture_refill(0, 0x1234), "recode: call to 0000:1234, which is not known");
}

TEST_F(RtlMachine, DuelFarRoutineTableCallsThroughItsGate)
{
    use(duel_rtl);
    dos.files[5] = FakeFile{"x", 0};
    put16(12352, 5);
    // A table of one far pointer, offset then segment. SI is its start and DI the address just
    // past it, 7000h + 4.
    put16(0x7000, 0x249E);
    put16(0x7002, 0x1000);
    cpu.si = 0x7000;
    cpu.di = 0x7004;
    pc_push(0xCAFE);
    // SP as it was before the return address was pushed; the routine must pop that word and
    // balance the far calls it makes.
    uint16_t sp = static_cast<uint16_t>(cpu.sp + 2);
    rtl_duel_run_far_routine_table();
    EXPECT_EQ(cpu.sp, sp);
    EXPECT_EQ(get8(11520), 'x');
}

} // namespace

// ---- The file layer's ends, register-block calls and keyboard ----

namespace {

constexpr uint16_t IN_BLOCK = 0x6300, OUT_BLOCK = 0x6320;

void fill_map(const RtlModule& m)
{
    for (int i = 0; i < 20; ++i) {
        pc_write8(m.data_segment, static_cast<uint16_t>(m.error_map + i), static_cast<uint8_t>(100 + i));
    }
}

// One way for a DOS wrapper to finish: the carry it meets, the AX and DX it must leave and whether
// the error is mapped.
struct ReturnCase {
    const char* name;
    const RtlModule* module;
    void (*fn)();
    uint8_t carry;
    uint16_t ax, dx; // what the member leaves
    bool mapped;
};
void PrintTo(const ReturnCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReturnForms : public RtlMachine, public ::testing::WithParamInterface<ReturnCase> {};

// Entered by a jump with the wrapper's frame: they leave it and return to
// the wrapper's caller.
TEST_P(ReturnForms, EndTheFrameWithTheirResult)
{
    const ReturnCase& c = GetParam();
    const RtlModule& m = *c.module;
    use(m);
    fill_map(m);
    put16(m.errno_word, 0x4444);
    uint16_t sp = cpu.sp;
    // Builds by hand the frame a wrapper would have: return address, saved BP, BP set to SP, then
    // a local. The local keeps SP away from BP, so a routine that popped without first restoring
    // SP would take 9999h for BP.
    pc_push(0xCAFE);
    pc_push(cpu.bp);
    cpu.bp = cpu.sp;
    pc_push(0x9999); // a local of the wrapper
    // With the carry set this 2 is an error code, mapped to 102; with it clear it is a result. DX
    // has its own value to show whether it was overwritten.
    cpu.ax = 0x0002;
    cpu.dx = 0x2222;
    cpu.cf = c.carry;
    c.fn();
    EXPECT_EQ(cpu.sp, sp);
    EXPECT_EQ(cpu.bp, 0x1111);
    EXPECT_EQ(cpu.ax, c.ax);
    EXPECT_EQ(cpu.dx, c.dx);
    // On success the errno word must keep 4444h, since an earlier error is not wiped by a later
    // call that works.
    EXPECT_EQ(get16(m.errno_word), c.mapped ? 102 : 0x4444);
    if (c.mapped) {
        EXPECT_EQ(get8(m.dos_error), 2);
    }
}

// The forms differ in what they answer. Zero gives 0 or FFFFh in both AX and DX, code gives 0 or
// the DOS code with DX kept, and value gives AX as it stands or FFFFh in both.
INSTANTIATE_TEST_SUITE_P(
    Modules, ReturnForms,
    ::testing::Values(
        ReturnCase{"title_zero_ok", &title_rtl, rtl_title_dos_return_zero, 0, 0, 0x2222, false},
        ReturnCase{"title_zero_fail", &title_rtl, rtl_title_dos_return_zero, 1, 0xFFFF, 0xFFFF, true},
        ReturnCase{"title_code_ok", &title_rtl, rtl_title_dos_return_code, 0, 0, 0x2222, false},
        ReturnCase{"title_code_fail", &title_rtl, rtl_title_dos_return_code, 1, 2, 0x2222, true},
        ReturnCase{"title_value_ok", &title_rtl, rtl_title_dos_return_value, 0, 2, 0x2222, false},
        ReturnCase{"title_value_fail", &title_rtl, rtl_title_dos_return_value, 1, 0xFFFF, 0xFFFF, true},
        ReturnCase{"melee_code_ok", &melee_rtl, rtl_melee_dos_return_code, 0, 0, 0x2222, false},
        ReturnCase{"melee_code_fail", &melee_rtl, rtl_melee_dos_return_code, 1, 2, 0x2222, true},
        ReturnCase{"melee_value_ok", &melee_rtl, rtl_melee_dos_return_value, 0, 2, 0x2222, false},
        ReturnCase{"melee_value_fail", &melee_rtl, rtl_melee_dos_return_value, 1, 0xFFFF, 0xFFFF, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct BlockCall {
    const char* name;
    const RtlModule* module;
    void (*fn)();
    bool takes_number; // int86 (number, in, out) rather than intdos (in, out)
};
void PrintTo(const BlockCall& c, std::ostream* os)
{
    *os << c.name;
}

// DOS answers the failing service with a high byte the mapping must drop,
// and the handler uses BP, SI and DI as its own.
int clobbering_interrupt(uint8_t number)
{
    // The fake answers first and the registers are disturbed after it, as a real handler might
    // leave them. SI and DI move by different amounts, so a swap would show in the block, and a
    // wrapper that relies on BP after the interrupt must have saved it.
    int answer = fake_interrupt(number);
    if (number == 0x21 && cpu.cf != 0) {
        cpu.ax = static_cast<uint16_t>(cpu.ax | 0x7F00);
    }
    cpu.bp = 0x0BAD;
    cpu.si = static_cast<uint16_t>(cpu.si + 0x10);
    cpu.di = static_cast<uint16_t>(cpu.di + 0x20);
    return answer;
}

class RegisterBlockCalls : public RtlMachine, public ::testing::WithParamInterface<BlockCall> {
  protected:
    // Loads the input block, makes the call in the form the member takes and checks that the
    // caller's SI and DI survive. The output's carry word starts as 5555h, so both 0 and 1 must
    // really be written.
    void run(uint8_t number, const std::vector<uint16_t>& regs)
    {
        for (size_t i = 0; i < regs.size(); ++i) {
            put16(static_cast<uint16_t>(IN_BLOCK + 2 * i), regs[i]);
        }
        put16(OUT_BLOCK + 12, 0x5555);
        cpu.si = 0xAAAA;
        cpu.di = 0xBBBB;
        if (GetParam().takes_number) {
            call(GetParam().fn, {number, IN_BLOCK, OUT_BLOCK});
        } else {
            call(GetParam().fn, {IN_BLOCK, OUT_BLOCK});
        }
        EXPECT_EQ(cpu.si, 0xAAAA);
        EXPECT_EQ(cpu.di, 0xBBBB);
    }
};

TEST_P(RegisterBlockCalls, FillTheOutputBlockAndMapACarry)
{
    const RtlModule& m = *GetParam().module;
    use(m);
    fill_map(m);
    runtime_hooks.interrupt_hook = clobbering_interrupt;
    put16(m.errno_word, 0x4444);

    // Service 30h succeeds and answers 5. SI goes in as 5 and comes out as 15h, DI as 6 and comes
    // out as 26h.
    run(0x21, {0x3000, 2, 3, 4, 5, 6});
    EXPECT_EQ(dos.calls.back(), 0x3000);
    EXPECT_EQ(cpu.ax, 5);
    EXPECT_EQ(get16(OUT_BLOCK), 5);
    EXPECT_EQ(get16(OUT_BLOCK + 8), 0x0015) << "SI after the call";
    EXPECT_EQ(get16(OUT_BLOCK + 10), 0x0026) << "DI after the call";
    EXPECT_EQ(get16(OUT_BLOCK + 12), 0);
    EXPECT_EQ(get16(m.errno_word), 0x4444) << "success keeps the last error";

    run(0x21, {0x5900, 2, 3, 4, 5, 6});
    // The caller gets the full AX, but the mapping must see only 05h. With the 7Fh left in, the
    // mapper would take that as the error number instead of looking up entry 5.
    EXPECT_EQ(cpu.ax, 0x7F05) << "the AX DOS gave";
    EXPECT_EQ(get16(OUT_BLOCK), 0x7F05);
    EXPECT_EQ(get16(OUT_BLOCK + 2), 2) << "BX as DOS left it";
    EXPECT_EQ(get16(OUT_BLOCK + 12), 1);
    EXPECT_EQ(get16(m.errno_word), 105);
    EXPECT_EQ(get8(m.dos_error), 5);

    if (GetParam().takes_number) {
        run(0x10, {0x0010, 0x0200, 0, 0, 0, 0});
        EXPECT_EQ(dos.interrupts.back(), 0x10);
        EXPECT_EQ(cpu.ax, 0x0011);
        EXPECT_EQ(get16(OUT_BLOCK + 2), 0x0201);
        EXPECT_EQ(get16(OUT_BLOCK + 12), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modules, RegisterBlockCalls,
    ::testing::Values(BlockCall{"battle_dos", &battle_rtl, rtl_battle_dos_call, false},
                      BlockCall{"battle_int", &battle_rtl, rtl_battle_interrupt_call, true},
                      BlockCall{"duel_dos", &duel_rtl, rtl_duel_dos_call, false},
                      BlockCall{"melee_dos", &melee_rtl, rtl_melee_dos_call, false},
                      BlockCall{"melee_int", &melee_rtl, rtl_melee_interrupt_call, true},
                      BlockCall{"title_dos", &title_rtl, rtl_title_dos_call, false},
                      BlockCall{"title_int", &title_rtl, rtl_title_interrupt_call, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RtlMachine, TitleInterruptCallGivesBackTheWholeCpuStateButAx)
{
    use(title_rtl);
    fill_map(title_rtl);
    runtime_hooks.interrupt_hook = clobbering_interrupt;
    put16(IN_BLOCK, 0x5900);
    cpu.bx = 0x0B0B;
    cpu.cx = 0x0C0C;
    cpu.dx = 0x0D0D;
    cpu.si = 0x0E0E;
    cpu.di = 0x0F0F;
    cpu.cs = RTL_CODE_SEGMENT;
    // The flags are set to values the failing call would disturb: the carry starts clear and DOS
    // sets it, so a leaked result would show.
    cpu.zf = cpu.sf = cpu.df = 1;
    cpu.cf = 0;
    CpuState before = cpu;
    call(rtl_title_interrupt_call, {0x21, IN_BLOCK, OUT_BLOCK});
    EXPECT_EQ(cpu.ax, 0x7F05);
    // Lists the state without AX, the one register that carries the answer. The snapshot is taken
    // before the call's arguments are pushed, so the comparison also covers the stack pointer.
    auto words = [](const CpuState& c) {
        return std::vector<uint16_t>{c.bx, c.cx, c.dx, c.si, c.di, c.bp, c.sp, c.es, c.ds,
                                     c.ss, c.cs, c.cf, c.zf, c.sf, c.of, c.pf, c.af, c.df};
    };
    EXPECT_EQ(words(cpu), words(before)) << "registers and flags as before";
    EXPECT_EQ(get16(title_rtl.errno_word), 105);
    EXPECT_EQ(get8(title_rtl.dos_error), 5);
}

// A BIOS keyboard with one key word waiting.
uint16_t waiting_key = 0;
// Service 0 hands over the key and empties the buffer, while service 1 only looks and reports
// through the zero flag.
int keyboard_interrupt(uint8_t number)
{
    fake_dos->interrupts.push_back(number);
    if (number == 0x16) {
        fake_dos->calls.push_back(cpu.ax);
        uint8_t service = pc_hi(cpu.ax);
        if (service == 0) {
            cpu.ax = waiting_key;
            waiting_key = 0;
        } else if (service == 1) {
            cpu.zf = waiting_key == 0 ? 1 : 0;
            // With no key waiting AX gets 1234h, so a wrapper that returned AX without testing the
            // zero flag would fail.
            cpu.ax = waiting_key == 0 ? 0x1234 : waiting_key;
        }
    }
    return 1;
}

std::vector<TraceId> keyboard_seen;

TEST_F(RtlMachine, DuelBiosKeyboardAnswersTheKeyWordOrZeroWhenNoneWaits)
{
    use(duel_rtl);
    waiting_key = 0;
    keyboard_seen.clear();
    runtime_hooks.duel_trace_hook = [](TraceId id) { keyboard_seen.push_back(id); };
    runtime_hooks.interrupt_hook = keyboard_interrupt;
    call(rtl_duel_bios_keyboard, {1});
    EXPECT_EQ(cpu.ax, 0) << "no key";
    waiting_key = 0x1C0D;
    // Looking at the key leaves it waiting, so service 1 and the following service 0 both answer
    // 1C0Dh.
    call(rtl_duel_bios_keyboard, {1});
    EXPECT_EQ(cpu.ax, 0x1C0D);
    call(rtl_duel_bios_keyboard, {0});
    EXPECT_EQ(cpu.ax, 0x1C0D);
    // The argument goes in as AH with AL clear: 1 becomes 0100h.
    EXPECT_EQ(dos.calls, (std::vector<uint16_t>{0x0100, 0x0100, 0x0000}));
    EXPECT_EQ(keyboard_seen, std::vector<TraceId>(3, trace_id(0x1000, 0x5126)));
}

// Kept at file level because the hook is a lambda without captures and can only reach variables of
// static storage.
std::vector<TraceId> title_seen;

TEST_F(RtlMachine, TitleWrappersReportTheirIdsAndTheirReturnForm)
{
    use(title_rtl);
    fill_map(title_rtl);
    title_seen.clear();
    runtime_hooks.title_trace_hook = [](TraceId id) { title_seen.push_back(id); };
    auto id = [](uint16_t offset) { return trace_id(0x1000, offset); };
    put_text(NAME, "file");
    call(rtl_title_dos_open, {NAME, 0x0142, WORD});
    EXPECT_EQ(dos.calls.back(), 0x3D42) << "the mode's low byte";
    // A successful open reports two ids, its own and that of the return form it jumps to.
    EXPECT_EQ(title_seen, (std::vector<TraceId>{id(0x5878), id(0x5A5E)}));
    title_seen.clear();
    call(rtl_title_dos_close, {9});
    // Handle 9 has no file, so the close fails and the error mapping adds a third id. The read
    // below takes the same path.
    EXPECT_EQ(title_seen, (std::vector<TraceId>{id(0x584A), id(0x5A5E), id(0x5A7C)}));
    title_seen.clear();
    call(rtl_title_dos_read, {9, BUF, ds, 1, WORD});
    EXPECT_EQ(title_seen, (std::vector<TraceId>{id(0x5890), id(0x5A5E), id(0x5A7C)}));
    title_seen.clear();
    put16(IN_BLOCK, 0x3000);
    call(rtl_title_dos_call, {IN_BLOCK, OUT_BLOCK});
    call(rtl_title_interrupt_call, {0x10, IN_BLOCK, OUT_BLOCK});
    // The register-block calls do not go through a shared return form, and without an error to map
    // each reports just its own id.
    EXPECT_EQ(title_seen, (std::vector<TraceId>{id(0x568A), id(0x560C)}));
}

} // namespace
