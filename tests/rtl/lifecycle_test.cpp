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
#include "tests/rtl/rtl_rig.h"

namespace {

class ProgramLifecycle : public ProgramRun {
  protected:
    void prepare(const RtlModule& m)
    {
        prepare_process({"PATH=C:\\"}, "C:\\PROGRAM.EXE", " /NT");
        prepare_image(m);
    }
};

TEST_F(ProgramLifecycle, BattleMainEndsTheModuleWithItsStatus)
{
    prepare(battle_rtl);
    entry_points.rtl_battle_startup = rtl_battle_startup;
    entry_points.battle_main = [] {
        read_main_frame();
        cpu.ax = 0x4C05;
        pc_soft_interrupt(0x21);
    };
    EXPECT_EQ(run(RigProgram::battle), 1);
    EXPECT_EQ(exits, std::vector<int>{5});
    EXPECT_EQ(main_frame().args, (std::vector<std::string>{"C:\\PROGRAM.EXE", "/NT"}));
    EXPECT_EQ(main_frame().first_environment_entry, "PATH=C:\\");
    EXPECT_EQ(main_frame().return_offset, 0x6FA8);
    EXPECT_EQ(pc_read8(BATTLE_DATA_SEGMENT, battle_rtl.dos_major), 5);
}

TEST_F(ProgramLifecycle, BattleFatalRunTimeErrorEndsTheModuleWith255)
{
    prepare(battle_rtl);
    entry_points.rtl_battle_startup = rtl_battle_startup;
    entry_points.battle_main = [] {
        pc_write16(BATTLE_DATA_SEGMENT, battle_rtl.stack_limit, 0xFFF0);
        pc_push(0x0040); // a checked routine's call of the stack check
        cpu.ax = 0x100;
        rtl_battle_stack_check();
        ADD_FAILURE() << "the stack check came back";
    };
    EXPECT_EQ(run(RigProgram::battle), 1);
    EXPECT_EQ(exits, std::vector<int>{255});
}

TEST_F(ProgramLifecycle, DuelMainsReturnedStatusEndsTheModule)
{
    prepare(duel_rtl);
    entry_points.rtl_duel_startup = rtl_duel_startup;
    entry_points.duel_main_entry = [] {
        read_main_frame();
        pc_pop();
        cpu.ax = 2;
    };
    EXPECT_EQ(run(RigProgram::duel), 1);
    EXPECT_EQ(exits, std::vector<int>{2});
    EXPECT_EQ(main_frame().args, (std::vector<std::string>{"C:\\PROGRAM.EXE", "/NT"}));
    EXPECT_EQ(main_frame().return_offset, 0x364E);
}

} // namespace
