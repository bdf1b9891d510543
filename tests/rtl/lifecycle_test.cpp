// Fake battle and duel programs run as modules through their real C
// start-ups on the machine's DOS: argc, argv and the environment reach
// main, and the program ends through the module's exit with its status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/memory.h"
#include "machine/programs/modules.h"
#include "rtl/rtl_battle.h"
#include "rtl/rtl_duel.h"

namespace {

constexpr uint16_t PSP = 0x27BC, ENV = 0x2000;

std::vector<int> exits;
std::vector<std::string> main_args;
std::string main_env;
uint16_t main_return = 0;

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

void read_main_arguments()
{
    main_return = pc_read16(cpu.ss, cpu.sp);
    uint16_t argc = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2));
    uint16_t argv = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4));
    uint16_t envp = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 6));
    for (uint16_t i = 0; i < argc; ++i) {
        main_args.push_back(text(cpu.ds, pc_read16(cpu.ds, static_cast<uint16_t>(argv + 2 * i))));
    }
    main_env = text(cpu.ds, pc_read16(cpu.ds, envp));
}

void prepare_process()
{
    pc_write16(PSP, 2, 0x9FFF);
    pc_write16(PSP, 0x2C, ENV);
    const char env[] = "PATH=C:\\\0\0\x01\0C:\\PROGRAM.EXE";
    for (size_t i = 0; i < sizeof env; ++i) {
        pc_write8(ENV, static_cast<uint16_t>(i), static_cast<uint8_t>(env[i]));
    }
    const char tail[] = " /NT\r";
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

TEST(ProgramLifecycle, BattleMainEndsTheModuleWithItsStatus)
{
    prepare_process();
    prepare_image(battle_rtl);
    entry_points.rtl_battle_startup = rtl_battle_startup;
    entry_points.battle_main = [] {
        read_main_arguments();
        cpu.ax = 0x4C05;
        pc_soft_interrupt(0x21);
    };
    FightModuleLink link{};
    link.exit = record_exit;
    link.game_folder = ".";
    mod_battle_init(pc_mem(BATTLE_DATA_SEGMENT, 0), 0x1942, &link);
    EXPECT_EQ(mod_battle_run(PSP, 0x3000, 0x0800), 1);
    EXPECT_EQ(exits, std::vector<int>{5});
    EXPECT_EQ(main_args, (std::vector<std::string>{"C:\\PROGRAM.EXE", "/NT"}));
    EXPECT_EQ(main_env, "PATH=C:\\");
    EXPECT_EQ(main_return, 0x6FA8);
    EXPECT_EQ(pc_read8(BATTLE_DATA_SEGMENT, battle_rtl.dos_major), 5);
}

TEST(ProgramLifecycle, BattleFatalRunTimeErrorEndsTheModuleWith255)
{
    prepare_process();
    prepare_image(battle_rtl);
    entry_points.rtl_battle_startup = rtl_battle_startup;
    entry_points.battle_main = [] {
        pc_write16(BATTLE_DATA_SEGMENT, battle_rtl.stack_limit, 0xFFF0);
        pc_push(0x0040); // a checked routine's call of the stack check
        cpu.ax = 0x100;
        rtl_battle_stack_check();
        ADD_FAILURE() << "the stack check came back";
    };
    FightModuleLink link{};
    link.exit = record_exit;
    link.game_folder = ".";
    mod_battle_init(pc_mem(BATTLE_DATA_SEGMENT, 0), 0x1942, &link);
    EXPECT_EQ(mod_battle_run(PSP, 0x3000, 0x0800), 1);
    EXPECT_EQ(exits, std::vector<int>{255});
}

TEST(ProgramLifecycle, DuelMainsReturnedStatusEndsTheModule)
{
    prepare_process();
    prepare_image(duel_rtl);
    entry_points.rtl_duel_startup = rtl_duel_startup;
    entry_points.duel_main_entry = [] {
        read_main_arguments();
        pc_pop();
        cpu.ax = 2;
    };
    FightModuleLink link{};
    link.exit = record_exit;
    link.game_folder = ".";
    mod_duel_init(pc_mem(DUEL_DATA_SEGMENT, 0), 0x1942, &link);
    EXPECT_EQ(mod_duel_run(PSP, 0x3000, 0x0800), 1);
    EXPECT_EQ(exits, std::vector<int>{2});
    EXPECT_EQ(main_args, (std::vector<std::string>{"C:\\PROGRAM.EXE", "/NT"}));
    EXPECT_EQ(main_return, 0x364E);
}

} // namespace
