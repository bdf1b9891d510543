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
#include "tests/rtl/rtl_rig.h"

namespace {

// Runs fake melee and title mains under the real start-up code and checks what each main receives
// and which status the program ends with. A case prepares the process and image, installs its main
// in entry_points and runs. The fake main reads its frame from the emulated stack, then either
// returns a status in AX or calls the module exit itself. Statuses collect in exits, the frame in
// main_frame() and trace ids in traced, which a case clears before installing its hook.
class MeleeTitleLifecycle : public ProgramRun {
  protected:
    void prepare(const RtlModule& m, const std::string& first = "PATH=C:\\")
    {
        // The tail keeps the blank DOS leaves after the program name; it must not show up as an
        // argument.
        prepare_process({first}, "C:\\MELEE.EXE", " 3 B");
        prepare_image(m);
    }
    int run_melee(uint16_t stack_pointer = 0x0800)
    {
        entry_points.rtl_melee_startup = rtl_melee_startup;
        return run(RigProgram::melee, stack_pointer);
    }
    int run_title()
    {
        entry_points.rtl_title_startup = rtl_title_startup;
        return run(RigProgram::title);
    }
};

// The trace hooks' record of the running case.
std::vector<TraceId> traced;

TEST_F(MeleeTitleLifecycle, MeleeMainsReturnedStatusEndsTheModule)
{
    prepare(melee_rtl);
    entry_points.melee_main = [] {
        read_main_frame();
        // Plays main's near return: the start-up pushed a return offset, which has to come off the
        // emulated stack before this function comes back, or SP would stay two bytes too low.
        pc_pop();
        cpu.ax = 4;
    };
    traced.clear();
    runtime_hooks.melee_trace_hook = [](TraceId id) { traced.push_back(id); };
    EXPECT_EQ(run_melee(), 1);
    EXPECT_EQ(exits, std::vector<int>{4});
    EXPECT_EQ(main_frame().args, (std::vector<std::string>{"C:\\MELEE.EXE", "3", "B"}));
    EXPECT_EQ(main_frame().first_environment_entry, "PATH=C:\\");
    EXPECT_EQ(main_frame().return_offset, 0xE0B3);
    EXPECT_EQ(pc_read8(MELEE_DATA_SEGMENT, melee_rtl.dos_major), 5);
    EXPECT_EQ(pc_read16(0, 0), 0xE0B7);
    EXPECT_EQ(pc_read16(0, 2), RTL_CODE_SEGMENT);
    // The 64 KB data segment: the limit is its last offset.
    EXPECT_EQ(pc_read16(MELEE_DATA_SEGMENT, melee_rtl.data_size), 0xFFFF);
    // PSP:2 holds the segment just past the program's memory; 1000h paragraphs of 16 bytes make
    // the 64 KB.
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

TEST_F(MeleeTitleLifecycle, MeleeStackThatDoesNotFitEndsWith255)
{
    prepare(melee_rtl);
    entry_points.melee_main = [] { ADD_FAILURE() << "main was reached"; };
    // Only SP differs from the passing case, 6000h instead of 0800h, and the start-up has to give
    // up before it calls main.
    EXPECT_EQ(run_melee(0x6000), 1);
    EXPECT_EQ(exits, std::vector<int>{255});
}

TEST_F(MeleeTitleLifecycle, InheritedHandleFlagsStopAtTheirTable)
{
    // A marker entry whose count claims 60 handles: only the table's 20
    // are taken, the words behind the table stay as they were.
    const std::string marker = ";C_FILE_INFO";
    // The start-up recognises the inherited entry by the marker in its image, so the image needs
    // the same changed first character.
    for (size_t i = 0; i < marker.size(); ++i) {
        pc_write8(MELEE_DATA_SEGMENT, static_cast<uint16_t>(melee_rtl.file_info_marker + i),
                  static_cast<uint8_t>(marker[i]));
    }
    prepare(melee_rtl, marker + std::string(1, '\x3C') + std::string(60, '\x01'));
    // Offset 30 is ten bytes past the 20 flags but inside the 60 the entry claims, so a copy
    // without a limit would turn BEEFh into 0101h.
    const uint16_t behind = static_cast<uint16_t>(melee_rtl.handle_flags + 30);
    pc_write16(MELEE_DATA_SEGMENT, behind, 0xBEEF);
    entry_points.melee_main = [] {
        read_main_frame(false);
        pc_pop();
        cpu.ax = 0;
    };
    EXPECT_EQ(run_melee(), 1);
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(pc_read8(MELEE_DATA_SEGMENT, static_cast<uint16_t>(melee_rtl.handle_flags + 19)), 0x01);
    EXPECT_EQ(pc_read16(MELEE_DATA_SEGMENT, behind), 0xBEEF);
    // The marker entry begins with ';C': copied, but given no slot.
    EXPECT_EQ(pc_read16(MELEE_DATA_SEGMENT, main_frame().envp), 0);
}

TEST_F(MeleeTitleLifecycle, TitleMainGetsTheImagesArgumentsAndEndsTheModule)
{
    prepare(title_rtl);
    // The title's environment and argument routines set nothing up, so these arbitrary image words
    // must reach main unchanged.
    pc_write16(TITLE_DATA_SEGMENT, title_rtl.argc, 0x0102);
    pc_write16(TITLE_DATA_SEGMENT, title_rtl.argv, 0x0304);
    pc_write16(TITLE_DATA_SEGMENT, title_rtl.envp, 0x0506);
    entry_points.title_main = [] {
        read_main_frame(false);
        // No pop is needed here, because the exit does not come back to the start-up.
        mod_title_exit(1);
    };
    traced.clear();
    runtime_hooks.title_trace_hook = [](TraceId id) { traced.push_back(id); };
    EXPECT_EQ(run_title(), 1);
    EXPECT_EQ(exits, std::vector<int>{1});
    EXPECT_EQ(main_frame().argc, 0x0102);
    EXPECT_EQ(main_frame().argv, 0x0304);
    EXPECT_EQ(main_frame().envp, 0x0506);
    EXPECT_EQ(main_frame().return_offset, 0x5096);
    EXPECT_EQ(pc_read8(TITLE_DATA_SEGMENT, title_rtl.dos_major), 5);
    EXPECT_EQ(pc_read16(TITLE_DATA_SEGMENT, title_rtl.psp_segment), PSP);
    EXPECT_EQ(pc_read16(0, 0), 0x509A);
    // Later reports are left uncompared; the check keeps begin() + 6 inside the vector.
    ASSERT_GE(traced.size(), 6u);
    std::vector<TraceId> first(traced.begin(), traced.begin() + 6);
    std::vector<TraceId> expected{trace_id(0x1000, 0x5006), trace_id(0x1000, 0x50B8),
                                  trace_id(0x1000, 0x5214), trace_id(0x1000, 0x5205),
                                  trace_id(0x1000, 0x0499), trace_id(0x1000, 0x0498)};
    EXPECT_EQ(first, expected);
}

TEST_F(MeleeTitleLifecycle, TitleMainsReturnedStatusGoesToTheModuleExit)
{
    prepare(title_rtl);
    entry_points.title_main = [] {
        pc_pop();
        cpu.ax = 0;
    };
    EXPECT_EQ(run_title(), 1);
    EXPECT_EQ(exits, std::vector<int>{0});
}

} // namespace
