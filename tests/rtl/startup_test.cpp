// The C start-up of the battle and the duel, main's arguments and
// environment, the environment lookup and the start-up allocation.
#include <algorithm>

#include "machine/pc/entry_points.h"
#include "machine/pc/interrupts.h"
#include "machine/programs/modules.h"
#include "rtl/rtl_battle.h"
#include "rtl/rtl_duel.h"
#include "rtl/rtl_families.h"
#include "rtl/rtl_melee.h"
#include "rtl/rtl_title.h"
#include "tests/rtl/rtl_rig.h"

namespace {

// Tests the C start-up piece by piece and then as a whole on an emulated DOS process. Helpers lay
// out the environment block and command tail in memory, a fixture points the module's words at
// them, and the member under test is called with a return offset pushed by hand. The whole
// start-ups run with fake mains that copy their frame into seen; they end by an exit that throws
// ProgramExit, which the fixture turns into a status. Far calls, near calls and trace ids go into
// shared vectors that a case clears before use.
constexpr uint16_t PSP = 0x27BC;
constexpr uint16_t ENV = 0x2000;

// Writes a DOS environment block: each string with its zero, one more zero, the word 1 and the
// program path. With {"A=1"} the string takes bytes 0 to 3, the closing zero byte 4, the word
// bytes 5 and 6, and the path starts at 7.
void put_environment(const std::vector<std::string>& strings, const std::string& path = "C:\\PROG.EXE")
{
    uint16_t p = 0;
    for (const std::string& s : strings) {
        for (char c : s) {
            pc_write8(ENV, p++, static_cast<uint8_t>(c));
        }
        pc_write8(ENV, p++, 0);
    }
    // An empty block still needs two zeros in front of the word, so an empty list writes one here
    // and the usual one below.
    if (strings.empty()) {
        pc_write8(ENV, p++, 0);
    }
    pc_write8(ENV, p++, 0);
    pc_write16(ENV, p, 1);
    p = static_cast<uint16_t>(p + 2);
    for (char c : path) {
        pc_write8(ENV, p++, static_cast<uint8_t>(c));
    }
    pc_write8(ENV, p, 0);
}

// The length byte at PSP:80h leaves out the closing carriage return: " /NT" gives 4, text at 81h
// to 84h and 0Dh at 85h.
void put_tail(const std::string& tail)
{
    pc_write8(PSP, 0x80, static_cast<uint8_t>(tail.size()));
    uint16_t p = 0x81;
    for (char c : tail) {
        pc_write8(PSP, p++, static_cast<uint8_t>(c));
    }
    pc_write8(PSP, p, 0x0D);
}

// Sets up a module whose PSP and environment are in place but whose start-up has not run, so that
// single start-up members can be called. The stack lies at E000h, above the offsets the cases use
// for breaks and tables.
class Arguments : public RtlMachine {
  protected:
    const RtlModule* m = nullptr;
    void prepare(const RtlModule& module)
    {
        m = &module;
        use(module, 0xE000);
        put16(module.psp_segment, PSP);
        pc_write16(PSP, 0x2C, ENV);
        put_environment({"PATH=C:\\"});
    }
    // Calls the parser and collects the argument vector it leaves on the stack. The parser comes
    // back with SP lowered to argv, so its return offset cannot stay in its usual place and is
    // looked for in return_save.
    std::vector<std::string> parse(void (*member)(), const std::string& tail)
    {
        put_tail(tail);
        uint16_t sp = cpu.sp;
        pc_push(0xCAFE);
        member();
        EXPECT_EQ(get16(m->return_save), 0xCAFE);
        // The strings are read through near pointers, which works for data and stack alike only
        // while both segments are equal.
        EXPECT_EQ(cpu.ds, cpu.ss);
        uint16_t argc = get16(m->argc), argv = get16(m->argv);
        EXPECT_EQ(argv, cpu.sp);
        EXPECT_LT(cpu.sp, sp);
        std::vector<std::string> args;
        for (uint16_t i = 0; i < argc; ++i) {
            args.push_back(text_at(pc_read16(cpu.ss, static_cast<uint16_t>(argv + 2 * i))));
        }
        // The slot after the last argument has to be a null pointer: with argc 2 that is the word
        // at argv + 4.
        EXPECT_EQ(pc_read16(cpu.ss, static_cast<uint16_t>(argv + 2 * argc)), 0);
        // Drops the argument block, so that the next tail starts from the same stack depth.
        cpu.sp = sp;
        return args;
    }
};

// A command tail and the arguments expected from it, without the program name that always comes
// first.
struct TailCase {
    const char* tail;
    std::vector<std::string> args;
};

class CommandLine : public Arguments, public ::testing::WithParamInterface<Member> {};

TEST_P(CommandLine, SplitsTheTailWithQuotesAndBackslashes)
{
    prepare(*GetParam().module);
    // Backslashes count only before a quote: each pair gives one, and an odd one left over makes
    // the quote literal. So two and a quote give one backslash and open a quoted part, three and a
    // quote give one backslash and a plain quote, and the two in a\\b both stay. A quote left open
    // runs to the end of the tail, blanks included, and an empty pair of quotes is still an
    // argument.
    for (const TailCase& c :
         {TailCase{" /NT", {"/NT"}}, TailCase{"", {}}, TailCase{"a\\\"b", {"a\"b"}},
          TailCase{"a\\\\\"b c\"", {"a\\b c"}}, TailCase{"\"open to the end  x", {"open to the end  x"}},
          TailCase{"  one\ttwo  three ", {"one", "two", "three"}}, TailCase{"a\\\\b", {"a\\\\b"}},
          TailCase{"\"\"", {""}}, TailCase{"x\\\\\\\"y", {"x\\\"y"}}}) {
        std::vector<std::string> expected{"C:\\PROG.EXE"};
        expected.insert(expected.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(parse(GetParam().fn, c.tail), expected) << c.tail;
        // The program name is kept as a far pointer into the environment block; this is its
        // segment half.
        EXPECT_EQ(get16(static_cast<uint16_t>(m->program_name + 2)), ENV);
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, CommandLine,
                         ::testing::Values(Member{"battle", &battle_rtl, rtl_battle_parse_command_line},
                                           Member{"duel", &duel_rtl, rtl_duel_parse_command_line},
                                           Member{"melee", &melee_rtl, rtl_melee_parse_command_line}),
                         member_name);

// Builds the environment array with the break at 8000h and the limit at FFFFh. Both are set again
// for each build, so a case can compare the new break without regard to earlier builds.
class Environment : public Arguments, public ::testing::WithParamInterface<Member> {
  protected:
    std::vector<std::string> build(const std::vector<std::string>& strings)
    {
        put_environment(strings);
        put16(m->segment_table, 0x8000);
        put16(m->data_size, 0xFFFF);
        pc_push(0xCAFE);
        // Taken after the push, so the two bytes added back give the SP from before it: the member
        // must pop its return offset and leave nothing else on the stack.
        uint16_t sp = static_cast<uint16_t>(cpu.sp + 2);
        GetParam().fn();
        EXPECT_EQ(cpu.sp, sp);
        uint16_t envp = get16(m->envp);
        EXPECT_EQ(envp, 0x8000);
        std::vector<std::string> out;
        for (uint16_t slot = envp; get16(slot) != 0; slot = static_cast<uint16_t>(slot + 2)) {
            out.push_back(text_at(get16(slot)));
        }
        return out;
    }
};

TEST_P(Environment, CopiesStringsAboveTheBreakAndSkipsSemicolonC)
{
    prepare(*GetParam().module);
    if (m->environment_counts_empty) {
        // The melee's count runs one string past an empty block's zero.
        EXPECT_EQ(build({}), std::vector<std::string>{""});
        // One counted string needs two slots, 4 bytes, and its zero with the end byte another 2,
        // which makes 6.
        EXPECT_EQ(get16(m->segment_table), 0x8006);
    } else {
        EXPECT_EQ(build({}), std::vector<std::string>{});
        // Nothing is copied, and the break moves only by the 2 bytes of the null slot.
        EXPECT_EQ(get16(m->segment_table), 0x8002);
    }
    // The skipped string is missing from the array but still takes its room: its 13 bytes and its
    // slot are part of the new break below.
    EXPECT_EQ(build({"A=1", ";C_FILE_INFO", "BB=22"}), (std::vector<std::string>{"A=1", "BB=22"}));
    // 3 strings + the end byte = 23 bytes, rounded to 24, plus 4 words.
    EXPECT_EQ(get16(m->segment_table), 0x8000 + 24 + 8);
    // Two strings of three characters: three words and 10 bytes.
    EXPECT_EQ(build({"A=1", "B=2"}), (std::vector<std::string>{"A=1", "B=2"}));
    // 4 + 4 bytes of strings and the end byte make 9, rounded to 10; three slots add 6.
    EXPECT_EQ(get16(m->segment_table), 0x8000 + 16);
    // Segment 0 means that there is no environment. The block build() writes is then ignored and
    // the array holds only its null slot, for the melee too.
    pc_write16(PSP, 0x2C, 0);
    EXPECT_EQ(build({"A=1"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Modules, Environment,
                         ::testing::Values(Member{"battle", &battle_rtl, rtl_battle_build_environment},
                                           Member{"duel", &duel_rtl, rtl_duel_build_environment},
                                           Member{"melee", &melee_rtl, rtl_melee_build_environment}),
                         member_name);

TEST_F(Arguments, StartupAllocationGrowsTheBlockOrEndsTheProgram)
{
    prepare(battle_rtl);
    put16(battle_rtl.segment_table, 0x7001);
    put16(battle_rtl.data_size, 0x7FFF);
    // AX is the number of bytes wanted. 7001h + 100h = 7101h stays below the limit of 7FFFh, so
    // the old break comes back in BP and DOS is not asked.
    cpu.ax = 0x100;
    pc_push(0xCAFE);
    rtl_battle_startup_alloc();
    EXPECT_EQ(cpu.bp, 0x7001);
    EXPECT_EQ(get16(battle_rtl.segment_table), 0x7101);
    EXPECT_TRUE(dos.calls.empty());
    cpu.ax = 0x1000;
    pc_push(0xCAFE);
    rtl_battle_startup_alloc();
    EXPECT_EQ(dos.calls.back(), 0x4A00);
    // 7101h + 1000h = 8101h passes the old limit. Memory comes in paragraphs of 16 bytes, so the
    // new limit is the last byte of the paragraph holding 8101h.
    EXPECT_EQ(get16(battle_rtl.data_size), 0x810F);
    // The next 1000h bytes again pass the limit, and with the resize refused the program has to
    // end instead of returning.
    dos.refuse_resize = true;
    cpu.ax = 0x1000;
    cpu.di = 9;
    pc_push(0xCAFE);
    EXPECT_THROW(rtl_battle_startup_alloc(), ProgramExit);
    dos.refuse_resize = false;
    // DOS would grant a resize again, but F000h added to a break above 1000h carries out of 16
    // bits, which no resize can mend.
    cpu.ax = 0xF000; // passes 64 KB
    pc_push(0xCAFE);
    EXPECT_THROW(rtl_battle_startup_alloc(), ProgramExit);
}

TEST_F(Arguments, DuelEnvironmentWithoutRoomIsAnUnknownCall)
{
    prepare(duel_rtl);
    put16(duel_rtl.exit_routine, 0x3734);
    put_environment({"A=1"});
    // Only 8 bytes are left below 64 KB, while "A=1" needs 10: 5 bytes of text rounded to 6 and
    // two slots. The failure goes through the exit_routine word, and as 3734h has no known target
    // the process dies with the message.
    put16(duel_rtl.segment_table, 0xFFF8);
    put16(duel_rtl.data_size, 0xFFFF);
    pc_push(0xCAFE);
    EXPECT_DEATH(rtl_duel_build_environment(), "recode: call to FFFF:3734, which is not known");
}

class EnvironmentLookup : public Arguments, public ::testing::WithParamInterface<Member> {};

TEST_P(EnvironmentLookup, MatchesTheWholeNameBeforeTheEquals)
{
    prepare(*GetParam().module);
    uint16_t envp = 0x7000;
    put16(m->envp, envp);
    // Neither a longer name, TZX, nor a shorter one, T, may match TZ, and of two equal names the
    // first wins. The result points just behind the equals sign.
    const char* entries[] = {"TZX=1", "T=2", "TZ=EST5EDT", "TZ=later"};
    uint16_t text = 0x7100;
    for (int i = 0; i < 4; ++i) {
        put16(static_cast<uint16_t>(envp + 2 * i), text);
        put_text(text, entries[i]);
        text = static_cast<uint16_t>(text + 16);
    }
    // Four slots of 2 bytes come before it, so the null slot that ends the search lies at envp +
    // 8.
    put16(static_cast<uint16_t>(envp + 8), 0);
    put_text(0x7200, "TZ");
    call(GetParam().fn, {0x7200});
    EXPECT_EQ(text_at(cpu.ax), "EST5EDT");
    put_text(0x7200, "NONE");
    call(GetParam().fn, {0x7200});
    EXPECT_EQ(cpu.ax, 0);
    // A null name and, further down, a null environment array both give AX 0, the same answer as a
    // name that is not found.
    call(GetParam().fn, {0});
    EXPECT_EQ(cpu.ax, 0);
    put16(m->envp, 0);
    put_text(0x7200, "TZ");
    call(GetParam().fn, {0x7200});
    EXPECT_EQ(cpu.ax, 0);
}

INSTANTIATE_TEST_SUITE_P(Modules, EnvironmentLookup,
                         ::testing::Values(Member{"duel", &duel_rtl, rtl_duel_find_environment_value},
                                           Member{"melee", &melee_rtl, rtl_melee_find_environment_value}),
                         member_name);

// ---- Fake programs started through their real C start-ups ----

struct SeenByMain {
    uint16_t ret, argc, argv, envp, bp;
};
// Shared with the fixture because the fake mains are plain functions and cannot reach its members.
SeenByMain seen;

// Copies main's frame as it is on entry: the return offset at SP, then argc, argv and envp in the
// next three words. It has to run before the return offset is popped, since all four are addressed
// from SP.
void read_main_frame()
{
    seen.ret = pc_read16(cpu.ss, cpu.sp);
    seen.argc = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2));
    seen.argv = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4));
    seen.envp = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 6));
    seen.bp = cpu.bp;
}

// Does not pop its return offset, as function 4Ch ends the program with the status in AL, here 7.
void fake_battle_main()
{
    read_main_frame();
    cpu.ax = 0x4C07; // the battle's main ends the program itself
    pc_soft_interrupt(0x21);
}

// Returns 0103h so that the high byte shows whether it is dropped: the exit must be called with
// status 3.
void fake_duel_main()
{
    read_main_frame();
    pc_pop();
    cpu.ax = 0x0103; // returns its status
}

// Runs a whole start-up from the state DOS leaves a program in and checks what every module's
// start-up has to set up.
class Startup : public RtlMachine {
  protected:
    void prepare(const RtlModule& m, uint16_t memory_top)
    {
        use(m);
        // At entry DS and ES point at the PSP and the stack is in a segment of its own. The
        // start-up has to move to its data segment itself, which check_common tests through SS.
        cpu.ds = cpu.es = PSP;
        cpu.ss = 0x3000;
        cpu.sp = 0x0800;
        cpu.cs = RTL_CODE_SEGMENT;
        pc_write16(PSP, 2, memory_top);
        pc_write16(PSP, 0x2C, ENV);
        // After the marker come a count of 3 and one flag byte for each inherited handle: 81h, FFh
        // and 01h.
        put_environment({"PATH=C:\\", "_C_FILE_INFO\x03\x81\xff\x01"}, "C:\\GAME.EXE");
        put_tail(" /NT");
        const char marker[] = "_C_FILE_INFO";
        for (int i = 0; i < 12; ++i) {
            put8(static_cast<uint16_t>(m.file_info_marker + i), static_cast<uint8_t>(marker[i]));
        }
        // Every 97th byte of the area is made non-zero, and check_common reads the same offsets
        // back to see that the start-up cleared them.
        for (uint16_t i = 0; i < m.zero_area_size; i = static_cast<uint16_t>(i + 97)) {
            put8(static_cast<uint16_t>(m.zero_area + i), 0xEE);
        }
        // A recognisable divide vector, 2222:1111, which the start-up has to save before it puts
        // its own routine there.
        pc_write16(0, 0, 0x1111);
        pc_write16(0, 2, 0x2222);
        put16(m.message_table, 0xFFFF);
        put16(m.handle_count, 20);
    }
    // A start-up is left only by the exception its exit throws. Coming back is a failure, and -2
    // is a value that no case expects as a status.
    int run(int (*startup)())
    {
        try {
            startup();
        } catch (const ProgramExit& exit) {
            return exit.status;
        }
        ADD_FAILURE() << "the start-up came back";
        return -2;
    }
    void check_common(const RtlModule& m)
    {
        EXPECT_EQ(get8(m.dos_major), 5);
        EXPECT_EQ(get8(m.dos_minor), 0);
        EXPECT_EQ(get16(m.psp_segment), PSP);
        EXPECT_EQ(get16(m.saved_divide_vector), 0x1111);
        EXPECT_EQ(get16(static_cast<uint16_t>(m.saved_divide_vector + 2)), 0x2222);
        EXPECT_EQ(pc_read16(0, 0), m.divide_routine);
        EXPECT_EQ(pc_read16(0, 2), RTL_CODE_SEGMENT);
        for (uint16_t i = 0; i < m.zero_area_size; i = static_cast<uint16_t>(i + 97)) {
            ASSERT_EQ(get8(static_cast<uint16_t>(m.zero_area + i)), 0) << "zero area at " << i;
        }
        // Inherited flags: 81h, FFh (as 00h), 01h; then the device bits of DOS.
        EXPECT_EQ(get8(m.handle_flags), 0x81 | 0x40);
        EXPECT_EQ(get8(static_cast<uint16_t>(m.handle_flags + 1)), 0x40);
        EXPECT_EQ(get8(static_cast<uint16_t>(m.handle_flags + 2)), 0x41);
        EXPECT_EQ(seen.argc, 2);
        EXPECT_EQ(seen.bp, 0);
        EXPECT_EQ(text_at(pc_read16(ds, seen.argv)), "C:\\GAME.EXE");
        EXPECT_EQ(text_at(pc_read16(ds, static_cast<uint16_t>(seen.argv + 2))), "/NT");
        EXPECT_EQ(text_at(pc_read16(ds, seen.envp)), "PATH=C:\\");
        // The block holds two strings, so the third slot, 4 bytes into the array, has to be the
        // null one.
        EXPECT_EQ(pc_read16(ds, static_cast<uint16_t>(seen.envp + 4)), 0);
        EXPECT_EQ(cpu.ss, m.data_segment);
    }
};

TEST_F(Startup, BattleStartsMainWhichEndsThroughTheModuleExit)
{
    entry_points.battle_main = fake_battle_main;
    prepare(battle_rtl, 0x9FFF);
    EXPECT_EQ(run(rtl_battle_startup), 7);
    check_common(battle_rtl);
    EXPECT_EQ(seen.ret, 0x6FA8);
    // The stack moves to the top of the data segment's fixed part: the entry SP of 0800h is added
    // to 7A5Eh, giving 825Eh.
    EXPECT_EQ(get16(battle_rtl.stack_top), 0x0800 + 0x7A5E);
    EXPECT_EQ(get16(battle_rtl.data_size), 0xFFFF) << "more than 64 KB free";
    // The word at PSP:2 was 9FFFh and has to be lowered to 4109h, 64 KB above the data segment.
    EXPECT_EQ(pc_read16(PSP, 2), 0x3109 + 0x1000);
    // The shrink of the program's block: int 21h 4Ah with the top minus the PSP.
    bool shrunk = false;
    for (uint16_t ax : dos.calls) {
        shrunk = shrunk || ax == 0x4A00;
    }
    EXPECT_TRUE(shrunk);
    // The environment array sits at the old break, above the stack top.
    EXPECT_EQ(seen.envp, 0x0800 + 0x7A5E);
}

TEST_F(Startup, DuelPassesMainsStatusToTheModuleExit)
{
    entry_points.duel_main_entry = fake_duel_main;
    // Memory ends 900h paragraphs above the data segment. That is 9000h bytes, less than 64 KB, so
    // the limit becomes 8FFFh instead of FFFFh.
    prepare(duel_rtl, 0x2DF6 + 0x0900);
    EXPECT_EQ(run(rtl_duel_startup), 3);
    check_common(duel_rtl);
    EXPECT_EQ(seen.ret, 0x364E);
    EXPECT_EQ(get16(duel_rtl.data_size), 0x8FFF);
    EXPECT_EQ(dos.calls.back(), 0x4C03);
}

TEST_F(Startup, OldDosEndsThroughInt20AndAStackBeyond64KbWith255)
{
    entry_points.battle_main = fake_battle_main;
    prepare(battle_rtl, 0x9FFF);
    dos.dos_version = 0x0001;
    // -1 is the status the fake machine reports for int 20h, the way out taken for DOS 1; it
    // differs from the -2 of a start-up that came back.
    EXPECT_EQ(run(rtl_battle_startup), -1);
    // The first run has changed the registers and the PSP, so the process is laid out afresh.
    prepare(battle_rtl, 0x9FFF);
    dos.dos_version = 0x0005;
    // 9000h + 7A5Eh = 10A5Eh does not fit into a 64 KB segment.
    cpu.sp = 0x9000;
    EXPECT_EQ(run(rtl_battle_startup), 255);
}

TEST_F(Startup, EmptyEnvironmentSegmentSkipsInheritedFlags)
{
    entry_points.battle_main = fake_battle_main;
    prepare(battle_rtl, 0x9FFF);
    // Has to follow prepare, which sets the environment segment.
    pc_write16(PSP, 0x2C, 0);
    // 05h has bits 0 and 2 set: handles 0 and 2 are devices and get 40h, while handle 1 keeps 00h.
    dos.device_info_handles = 0x05;
    EXPECT_EQ(run(rtl_battle_startup), 7);
    EXPECT_EQ(get8(battle_rtl.handle_flags), 0x40);
    EXPECT_EQ(get8(static_cast<uint16_t>(battle_rtl.handle_flags + 1)), 0x00);
    EXPECT_EQ(get8(static_cast<uint16_t>(battle_rtl.handle_flags + 2)), 0x40);
    EXPECT_EQ(pc_read16(ds, seen.envp), 0);
    // Without an environment the name kept from the data image (here the
    // bytes at 0:0) is cut to the size counted for it.
    EXPECT_EQ(seen.argc, 2);
    EXPECT_EQ(text_at(pc_read16(ds, seen.argv)).size(), 1u);
    EXPECT_EQ(text_at(pc_read16(ds, static_cast<uint16_t>(seen.argv + 2))), "/NT");
}

TEST_F(RtlMachine, RoutineTablesCallLastEntryFirst)
{
    use(battle_rtl);
    // The dispatcher logs into emulated memory, a count at 7EFEh and the offsets from 7F00h on,
    // and pops the return offset as the called routine would.
    entry_points.battle_dispatch = [](uint16_t offset) {
        pc_write16(0x3109, static_cast<uint16_t>(0x7F00 + 2 * pc_read16(0x3109, 0x7EFE)), offset);
        pc_write16(0x3109, 0x7EFE, static_cast<uint16_t>(pc_read16(0x3109, 0x7EFE) + 1));
        EXPECT_EQ(pc_pop(), 0x7123);
    };
    put16(0x7000, 0x1111);
    put16(0x7002, 0);
    put16(0x7004, 0x3333);
    cpu.si = 0x7000;
    // DI is the end of the table, just past its last word. The walk goes down from there to SI and
    // passes over the zero entry, so 3333h is called before 1111h.
    cpu.di = 0x7006;
    pc_push(0xCAFE);
    rtl_battle_run_routine_table();
    EXPECT_EQ(get16(0x7EFE), 2);
    EXPECT_EQ(get16(0x7F00), 0x3333);
    EXPECT_EQ(get16(0x7F02), 0x1111);

    use(duel_rtl);
    put16(0x7000, 0x4444);
    cpu.si = 0x7000;
    cpu.di = 0x7002;
    pc_push(0xCAFE);
    EXPECT_DEATH(rtl_duel_run_routine_table(), "recode: call to FFFF:4444, which is not known");
    // With DI equal to SI the table is empty, and the routine returns without the fatal call seen
    // above.
    cpu.di = 0x7000;
    pc_push(0xCAFE);
    rtl_duel_run_routine_table(); // empty: nothing called
}

TEST_F(RtlMachine, BattleFarTableAndFloatHookGoThroughTheGate)
{
    use(battle_rtl);
    entry_points.battle_picture_refill = [](uint16_t segment, uint16_t offset) {
        pc_fatal_unknown_call(segment, offset);
    };
    // A far entry is stored offset first, then segment; the message prints them the other way
    // round, as 5000:0020.
    put16(0x7000, 0x0020);
    put16(0x7002, 0x5000);
    cpu.si = 0x7000;
    cpu.di = 0x7004;
    pc_push(0xCAFE);
    EXPECT_DEATH(rtl_battle_run_far_routine_table(), "recode: call to 5000:0020, which is not known");
}

class RestoreVectors : public RtlMachine, public ::testing::WithParamInterface<Member> {};

TEST_P(RestoreVectors, PutsTheSavedVectorsBack)
{
    const RtlModule& m = *GetParam().module;
    use(m);
    put16(m.saved_divide_vector, 0x1234);
    put16(m.saved_divide_vector + 2, 0x5678);
    // The extra vector's record is a byte set to 1, the interrupt number, then the offset and
    // segment to put back. Vector 1Bh lies at 1Bh * 4 = 6Ch in segment 0.
    put8(m.extra_vector, 1);
    put8(m.extra_vector + 1, 0x1B);
    put16(m.extra_vector + 2, 0xAAAA);
    put16(m.extra_vector + 4, 0xBBBB);
    call(GetParam().fn, {});
    EXPECT_EQ(pc_read16(0, 0), 0x1234);
    EXPECT_EQ(pc_read16(0, 2), 0x5678);
    EXPECT_EQ(pc_read16(0, 0x1B * 4), 0xAAAA);
    EXPECT_EQ(pc_read16(0, 0x1B * 4 + 2), 0xBBBB);
    EXPECT_EQ(cpu.ds, m.data_segment);
}

INSTANTIATE_TEST_SUITE_P(Modules, RestoreVectors,
                         ::testing::Values(Member{"battle", &battle_rtl, rtl_battle_restore_vectors},
                                           Member{"melee", &melee_rtl, rtl_melee_restore_vectors}),
                         member_name);

// One far call as the called routine sees it: its target, the return address on the stack and BX.
struct FarCall {
    uint16_t segment, offset, return_segment, return_offset, bx;
};
std::vector<FarCall> far_calls;
bool far_carry = false;

// Stands in for a far routine: notes the call, takes the 4 bytes of return address off the stack
// as a far return does, and answers in the carry flag as far_carry says.
void record_far_call(uint16_t segment, uint16_t offset)
{
    FarCall c{segment, offset, pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2)),
              pc_read16(cpu.ss, cpu.sp), cpu.bx};
    far_calls.push_back(c);
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
    cpu.cf = far_carry ? 1 : 0;
}

TEST_F(RtlMachine, MeleeVectorRestoreStopsTheFloatingPointPackageFirst)
{
    use(melee_rtl);
    far_calls.clear();
    // far_carry outlives a case, so each case that uses the recorder sets it first.
    far_carry = false;
    entry_points.melee_picture_refill = record_far_call;
    put16(melee_rtl.float_hook, 0x0040);
    put16(melee_rtl.float_hook + 2, 0x4000);
    call(rtl_melee_restore_vectors, {});
    ASSERT_EQ(far_calls.size(), 1u);
    EXPECT_EQ(far_calls[0].segment, 0x4000);
    EXPECT_EQ(far_calls[0].offset, 0x0040);
    EXPECT_EQ(far_calls[0].return_segment, RTL_CODE_SEGMENT);
    EXPECT_EQ(far_calls[0].return_offset, 0xE203);
    EXPECT_EQ(far_calls[0].bx, 2);
}

std::vector<uint16_t> near_calls;

TEST_F(RtlMachine, MeleeNearTableGoesThroughItsDispatcherTitlesIsUnknown)
{
    use(melee_rtl);
    near_calls.clear();
    entry_points.melee_dispatch = [](uint16_t offset) {
        near_calls.push_back(offset);
        // The popped return offset is logged behind each target, so the expected list holds pairs.
        near_calls.push_back(pc_pop());
    };
    put16(0x7000, 0x1111);
    put16(0x7002, 0);
    put16(0x7004, 0x3333);
    cpu.si = 0x7000;
    cpu.di = 0x7006;
    pc_push(0xCAFE);
    rtl_melee_run_routine_table();
    EXPECT_EQ(near_calls, (std::vector<uint16_t>{0x3333, 0xE22F, 0x1111, 0xE22F}));
    // DI has walked down to the start of the table.
    EXPECT_EQ(cpu.di, cpu.si);

    use(title_rtl);
    put16(0x7000, 0x4444);
    cpu.si = 0x7000;
    cpu.di = 0x7002;
    pc_push(0xCAFE);
    EXPECT_DEATH(rtl_title_run_routine_table(), "recode: call to FFFF:4444, which is not known");
}

TEST_F(RtlMachine, FarTablesPushTheirReturnAddresses)
{
    far_carry = false;
    entry_points.melee_picture_refill = record_far_call;
    entry_points.title_picture_refill = record_far_call;
    for (const RtlModule* m : {&melee_rtl, &title_rtl}) {
        use(*m);
        far_calls.clear();
        put16(0x7000, 0x0020);
        put16(0x7002, 0x5000);
        // The second entry is 0:0 and must be passed over, which leaves one call for the two
        // entries.
        put16(0x7004, 0);
        put16(0x7006, 0);
        cpu.si = 0x7000;
        cpu.di = 0x7008;
        pc_push(0xCAFE);
        (m == &melee_rtl ? rtl_melee_run_far_routine_table : rtl_title_run_far_routine_table)();
        ASSERT_EQ(far_calls.size(), 1u) << m->name;
        EXPECT_EQ(far_calls[0].segment, 0x5000);
        EXPECT_EQ(far_calls[0].return_offset, m->far_table_return);
        EXPECT_EQ(far_calls[0].return_segment, RTL_CODE_SEGMENT);
    }
    // The loop compares each return offset with the module's own record, so the record's values
    // are pinned here as numbers.
    EXPECT_EQ(melee_rtl.far_table_return, 0xE242);
    EXPECT_EQ(title_rtl.far_table_return, 0x5224);
}

std::vector<TraceId> traced;

TEST_F(RtlMachine, TitleEmptySetUpRoutinesReportAndReturn)
{
    use(title_rtl);
    traced.clear();
    runtime_hooks.title_trace_hook = [](TraceId id) { traced.push_back(id); };
    // call() also checks that these routines pop their return offset, though they set nothing up.
    call(rtl_title_build_environment, {});
    call(rtl_title_parse_command_line, {});
    EXPECT_EQ(traced, (std::vector<TraceId>{trace_id(0x1000, 0x0499), trace_id(0x1000, 0x0498)}));
}

TEST_F(RtlMachine, MeleeFloatingPointStartWithCarryIsFatalMessageTwo)
{
    link_module_exit(melee_rtl);
    use(melee_rtl);
    far_calls.clear();
    traced.clear();
    entry_points.melee_picture_refill = record_far_call;
    runtime_hooks.melee_trace_hook = [](TraceId id) { traced.push_back(id); };
    put16(melee_rtl.psp_segment, PSP);
    pc_write16(PSP, 0x2C, 0);
    put16(melee_rtl.float_hook, 0x0040);
    put16(melee_rtl.float_hook + 2, 0x4000);
    // A message is its number, its text with a zero, and FFFFh behind the last one. The 17
    // characters and their zero start at offset 2, so the end mark lies at 20.
    put16(melee_rtl.message_table, 2);
    put_text(static_cast<uint16_t>(melee_rtl.message_table + 2), "no floating point");
    put16(static_cast<uint16_t>(melee_rtl.message_table + 20), 0xFFFF);
    // Carry is the package's sign that it could not start, which has to end the program with
    // message 2 and status 255.
    far_carry = true;
    pc_push(0xCAFE);
    try {
        rtl_melee_init();
        ADD_FAILURE() << "the initialisation came back";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 255);
    }
    // Just one far call: after the failed start the exit does not call the package again to stop
    // it.
    ASSERT_EQ(far_calls.size(), 1u);
    EXPECT_EQ(far_calls[0].return_offset, 0xE112);
    EXPECT_EQ(dos.written[2], "no floating point");
    EXPECT_NE(std::find(traced.begin(), traced.end(), trace_id(0x1000, 0xE266)), traced.end());
}

} // namespace
