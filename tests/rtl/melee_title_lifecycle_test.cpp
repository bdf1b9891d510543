// Fake melee and title programs run as modules through their real C
// start-ups on the machine's DOS: main's arguments, the status main hands
// back, the stack that does not fit, and inherited handle flags that would
// run past their table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/memory.h"
#include "machine/programs/modules.h"
#include "rtl/rtl_melee.h"
#include "rtl/rtl_title.h"

namespace {

constexpr uint16_t PSP = 0x27BC, ENV = 0x2000;

std::vector<int> exits;
std::vector<std::string> main_args;
std::string main_env;
uint16_t main_return = 0, main_argc = 0, main_argv = 0, main_envp = 0;

void record_exit(void*, int code)
{
    exits.push_back(code);
}

std::string text(uint16_t segment, uint16_t offset)
{
    std::string s;
    for (; pc_read8(segment, offset) != 0; ++offset) {
        s += static_cast<char>(pc_read8(segment, offset));
    }
    return s;
}

void read_main_frame()
{
    main_return = pc_read16(cpu.ss, cpu.sp);
    main_argc = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2));
    main_argv = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4));
    main_envp = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 6));
}

void read_main_arguments()
{
    read_main_frame();
    for (uint16_t i = 0; i < main_argc; ++i) {
        main_args.push_back(text(cpu.ds, pc_read16(cpu.ds, static_cast<uint16_t>(main_argv + 2 * i))));
    }
    main_env = text(cpu.ds, pc_read16(cpu.ds, main_envp));
}

void prepare_process(const std::string& first = "PATH=C:\\")
{
    pc_write16(PSP, 2, 0x9FFF);
    pc_write16(PSP, 0x2C, ENV);
    std::string env = first + std::string("\0\0\x01\0C:\\MELEE.EXE", 17);
    for (size_t i = 0; i < env.size(); ++i) {
        pc_write8(ENV, static_cast<uint16_t>(i), static_cast<uint8_t>(env[i]));
    }
    pc_write8(ENV, static_cast<uint16_t>(env.size()), 0);
    const char tail[] = " 3 B\r";
    pc_write8(PSP, 0x80, 4);
    for (size_t i = 0; i < sizeof tail - 1; ++i) {
        pc_write8(PSP, static_cast<uint16_t>(0x81 + i), static_cast<uint8_t>(tail[i]));
    }
}

void prepare_image(const RtlModule& m)
{
    pc_write16(m.data_segment, m.handle_count, 20);
    pc_write16(m.data_segment, m.message_table, 0xFFFF);
}

int run_melee(uint16_t stack_pointer = 0x0800)
{
    entry_points.rtl_melee_startup = rtl_melee_startup;
    static MeleeModuleLink link{};
    link.exit = record_exit;
    link.game_folder = ".";
    mod_melee_init(pc_mem(MELEE_DATA_SEGMENT, 0), 0x1942, &link);
    return mod_melee_run(PSP, 0x3000, stack_pointer);
}

int run_title()
{
    entry_points.rtl_title_startup = rtl_title_startup;
    static TitleModuleLink link{};
    link.exit = record_exit;
    link.game_folder = ".";
    mod_title_init(pc_mem(TITLE_DATA_SEGMENT, 0), TITLE_DATA_SEGMENT, 0x1942, &link);
    return mod_title_run(PSP, 0x3000, 0x0800);
}

TEST(MeleeTitleLifecycle, MeleeMainsReturnedStatusEndsTheModule)
{
    prepare_process();
    prepare_image(melee_rtl);
    entry_points.melee_main = [] {
        read_main_arguments();
        pc_pop();
        cpu.ax = 4;
    };
    std::vector<TraceId> traced;
    static std::vector<TraceId>* seen = &traced;
    runtime_hooks.melee_trace_hook = [](TraceId id) { seen->push_back(id); };
    EXPECT_EQ(run_melee(), 1);
    EXPECT_EQ(exits, std::vector<int>{4});
    EXPECT_EQ(main_args, (std::vector<std::string>{"C:\\MELEE.EXE", "3", "B"}));
    EXPECT_EQ(main_env, "PATH=C:\\");
    EXPECT_EQ(main_return, 0xE0B3);
    EXPECT_EQ(pc_read8(MELEE_DATA_SEGMENT, melee_rtl.dos_major), 5);
    EXPECT_EQ(pc_read16(0, 0), 0xE0B7);
    EXPECT_EQ(pc_read16(0, 2), RTL_CODE_SEGMENT);
    // The 64 KB data segment: the limit is its last offset.
    EXPECT_EQ(pc_read16(MELEE_DATA_SEGMENT, melee_rtl.data_size), 0xFFFF);
    EXPECT_EQ(pc_read16(PSP, 2), MELEE_DATA_SEGMENT + 0x1000);
    for (int h = 0; h < 5; ++h) {
        EXPECT_EQ(pc_read8(MELEE_DATA_SEGMENT, static_cast<uint16_t>(melee_rtl.handle_flags + h)) & 0x40,
                  0x40);
    }
    // Start-up, initialisation, environment, arguments, main, exit in order.
    std::vector<TraceId> expected{
        trace_id(0x1000, 0xE022), trace_id(0x1000, 0xE0D6), trace_id(0x1000, 0xE232),
        trace_id(0x1000, 0xE223), trace_id(0x1000, 0xE432), trace_id(0x1000, 0xE4EC),
        trace_id(0x1000, 0xE2A4), trace_id(0x1000, 0x0010), trace_id(0x1000, 0xE19A)};
    EXPECT_EQ(traced, expected);
}

TEST(MeleeTitleLifecycle, MeleeStackThatDoesNotFitEndsWith255)
{
    prepare_process();
    prepare_image(melee_rtl);
    entry_points.melee_main = [] { ADD_FAILURE() << "main was reached"; };
    EXPECT_EQ(run_melee(0x6000), 1);
    EXPECT_EQ(exits, std::vector<int>{255});
}

TEST(MeleeTitleLifecycle, InheritedHandleFlagsStopAtTheirTable)
{
    // A marker entry whose count claims 60 handles: only the table's 20
    // are taken, the words behind the table stay as they were.
    const std::string marker = ";C_FILE_INFO";
    for (size_t i = 0; i < marker.size(); ++i) {
        pc_write8(MELEE_DATA_SEGMENT, static_cast<uint16_t>(melee_rtl.file_info_marker + i),
                  static_cast<uint8_t>(marker[i]));
    }
    prepare_process(marker + std::string(1, '\x3C') + std::string(60, '\x01'));
    prepare_image(melee_rtl);
    const uint16_t behind = static_cast<uint16_t>(melee_rtl.handle_flags + 30);
    pc_write16(MELEE_DATA_SEGMENT, behind, 0xBEEF);
    entry_points.melee_main = [] {
        read_main_frame();
        pc_pop();
        cpu.ax = 0;
    };
    EXPECT_EQ(run_melee(), 1);
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(pc_read8(MELEE_DATA_SEGMENT, static_cast<uint16_t>(melee_rtl.handle_flags + 19)), 0x01);
    EXPECT_EQ(pc_read16(MELEE_DATA_SEGMENT, behind), 0xBEEF);
    // The marker entry begins with ';C': copied, but given no slot.
    EXPECT_EQ(pc_read16(MELEE_DATA_SEGMENT, main_envp), 0);
}

TEST(MeleeTitleLifecycle, TitleMainGetsTheImagesArgumentsAndEndsTheModule)
{
    prepare_process();
    prepare_image(title_rtl);
    pc_write16(TITLE_DATA_SEGMENT, title_rtl.argc, 0x0102);
    pc_write16(TITLE_DATA_SEGMENT, title_rtl.argv, 0x0304);
    pc_write16(TITLE_DATA_SEGMENT, title_rtl.envp, 0x0506);
    entry_points.title_main = [] {
        read_main_frame();
        mod_title_exit(1);
    };
    std::vector<TraceId> traced;
    static std::vector<TraceId>* seen = &traced;
    runtime_hooks.title_trace_hook = [](TraceId id) { seen->push_back(id); };
    EXPECT_EQ(run_title(), 1);
    EXPECT_EQ(exits, std::vector<int>{1});
    EXPECT_EQ(main_argc, 0x0102);
    EXPECT_EQ(main_argv, 0x0304);
    EXPECT_EQ(main_envp, 0x0506);
    EXPECT_EQ(main_return, 0x5096);
    EXPECT_EQ(pc_read8(TITLE_DATA_SEGMENT, title_rtl.dos_major), 5);
    EXPECT_EQ(pc_read16(TITLE_DATA_SEGMENT, title_rtl.psp_segment), PSP);
    EXPECT_EQ(pc_read16(0, 0), 0x509A);
    ASSERT_GE(traced.size(), 6u);
    std::vector<TraceId> first(traced.begin(), traced.begin() + 6);
    std::vector<TraceId> expected{trace_id(0x1000, 0x5006), trace_id(0x1000, 0x50B8),
                                  trace_id(0x1000, 0x5214), trace_id(0x1000, 0x5205),
                                  trace_id(0x1000, 0x0499), trace_id(0x1000, 0x0498)};
    EXPECT_EQ(first, expected);
}

TEST(MeleeTitleLifecycle, TitleMainsReturnedStatusGoesToTheModuleExit)
{
    prepare_process();
    prepare_image(title_rtl);
    entry_points.title_main = [] {
        pc_pop();
        cpu.ax = 0;
    };
    EXPECT_EQ(run_title(), 1);
    EXPECT_EQ(exits, std::vector<int>{0});
}

} // namespace
