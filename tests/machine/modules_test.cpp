// The module shells: run and exit, DOS terminate, the interrupt hooks, the
// driver gates, the title's setjmp slots and the strategic exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "machine/pc/arena.h"
#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/fatal.h"
#include "machine/pc/hooks.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/memory.h"
#include "machine/pc/pc_facts.h"
#include "machine/programs/jumps.h"
#include "machine/programs/modules.h"
#include "machine/programs/realm_module.h"
#include "tests/support/machine_fixture.h"

namespace {

std::vector<int> exits;
std::vector<int> graphics_calls, planar_calls;
std::vector<int> service_requests;
// What record_service hands back; a case sets it before it raises the interrupt.
uint32_t service_answer = 0;
int melee_main_calls = 0;
std::vector<TraceId> traced;
std::vector<int> hand_overs;

// The recorders start empty in every case.
class ModuleShell : public MachineTest {
  protected:
    ModuleShell()
    {
        exits.clear();
        graphics_calls.clear();
        planar_calls.clear();
        service_requests.clear();
        service_answer = 0;
        melee_main_calls = 0;
        traced.clear();
        hand_overs.clear();
    }
};
using RealmExit = ModuleShell;

void record_exit(void*, int code)
{
    exits.push_back(code);
}
uint32_t record_service(void*, int request)
{
    service_requests.push_back(request);
    return service_answer;
}
void record_graphics(int entry)
{
    graphics_calls.push_back(entry);
}
void record_planar(int entry)
{
    planar_calls.push_back(entry);
}

// Ends the program as DOS does: AH = 4Ch terminates and AL = 3 is the exit code. The interrupt
// does not come back here but unwinds to the module's run, so a 42 from run would mean that the
// unwinding failed.
int terminate_with_3()
{
    cpu.ax = 0x4C03;
    pc_soft_interrupt(0x21);
    return 42; // not reached
}

TEST_F(ModuleShell, DosTerminateUnwindsToRun)
{
    FightModuleLink link{};
    link.exit = record_exit;
    entry_points.rtl_battle_startup = terminate_with_3;
    mod_battle_init(pc_mem(BATTLE_DATA_SEGMENT, 0), 0x1942, &link);
    EXPECT_EQ(current_data_segment, BATTLE_DATA_SEGMENT);
    EXPECT_EQ(current_psp, 0x27BC);
    // Run answers 1 when the program ended through an exit, and the code itself goes to the link's
    // exit. A start-up that returns gives its own value instead, as the next case shows.
    EXPECT_EQ(mod_battle_run(0x27BC, 0x3000, 0x0800), 1);
    EXPECT_EQ(exits, std::vector<int>{3});
    // CS lies 10h paragraphs above the PSP, past its 256 bytes: 27BCh + 10h = 27CCh.
    EXPECT_EQ(cpu.ds, 0x27BC); // run's registers: DS = ES = PSP, CS = 27CCh
    EXPECT_EQ(cpu.cs, 0x27CC);
}

int return_7()
{
    return 7;
}

TEST_F(ModuleShell, AStartUpThatReturnsAnswersItsResult)
{
    TitleModuleLink link{};
    entry_points.rtl_title_startup = return_7;
    mod_title_init(pc_mem(TITLE_DATA_SEGMENT, 0), TITLE_DATA_SEGMENT, 0x1942, &link);
    EXPECT_EQ(mod_title_run(0x27BC, 0x3000, 0x0800), 7);
    EXPECT_FALSE(mod_title_running());
}

int battle_exit_signed()
{
    // FFFFh is -1 as a signed 16-bit word, and that is how the link's exit must receive it, not as
    // 65535.
    mod_battle_exit(0xFFFF);
    return 0;
}

TEST_F(ModuleShell, ExitPassesTheCodeAsASignedWord)
{
    FightModuleLink link{};
    link.exit = record_exit;
    entry_points.rtl_battle_startup = battle_exit_signed;
    mod_battle_init(pc_mem(BATTLE_DATA_SEGMENT, 0), 0x1942, &link);
    EXPECT_EQ(mod_battle_run(0x27BC, 0x3000, 0x0800), 1);
    EXPECT_EQ(exits, std::vector<int>{-1});
}

// The hook turns an interrupt into one request number, the interrupt in the high byte and AH in
// the low one: INT 16h with AX = 0100h asks for 1601h. The 32-bit answer is then spread over the
// registers and the zero flag.
TEST_F(ModuleShell, FightInterruptHookAnswersThroughTheService)
{
    FightModuleLink link{};
    link.service = record_service;
    mod_duel_init(pc_mem(DUEL_DATA_SEGMENT, 0), 0x1942, &link);
    struct Case {
        uint8_t number;
        uint16_t ax;
        uint32_t answer;
        int request;
        uint16_t ax_out;
        uint8_t zf;
    };
    // 10000h does not fit in a key word, so it can stand for "no key": it comes out as AX = 0 with
    // ZF set. An answer such as 1C0Dh goes to AX as it is, with ZF clear.
    const Case cases[] = {
        {0x16, 0x0100, 0x10000, 0x1601, 0x0000, 1}, // no key waiting
        {0x16, 0x0100, 0x1C0D, 0x1601, 0x1C0D, 0},  {0x16, 0x1100, 0x10000, 0x1611, 0x0000, 1},
        {0x16, 0x0000, 0x3920, 0x1600, 0x3920, 0},  {0x11, 0x0000, 0x4421, 0x1100, 0x4421, 0},
    };
    for (const Case& c : cases) {
        service_requests.clear();
        service_answer = c.answer;
        cpu.ax = c.ax;
        // Cleared before each call, so a ZF of 1 afterwards was set by the hook and not left by
        // the case before.
        cpu.zf = 0;
        pc_soft_interrupt(c.number);
        EXPECT_EQ(service_requests, std::vector<int>{c.request});
        EXPECT_EQ(cpu.ax, c.ax_out);
        EXPECT_EQ(cpu.zf, c.zf);
    }
    // The clock's answer is split in two: 00120034h gives CX = 0012h, the high word, and DX =
    // 0034h, the low word.
    service_answer = 0x00120034;
    cpu.ax = 0x0000;
    pc_soft_interrupt(0x1A);
    EXPECT_EQ(cpu.cx, 0x0012);
    EXPECT_EQ(cpu.dx, 0x0034);
}

uint32_t clock_random(void*)
{
    return 0xABCD1234;
}

TEST_F(ModuleShell, TitleClockComesFromItsRandomSlot)
{
    TitleModuleLink link{};
    link.clock_random = clock_random;
    mod_title_init(pc_mem(TITLE_DATA_SEGMENT, 0), TITLE_DATA_SEGMENT, 0x1942, &link);
    // AX starts at 55h, so the 0 checked below has been written by the hook. Of the slot's
    // ABCD1234h the low word alone gets through, in DX; CX is 0.
    cpu.ax = 0x0055;
    pc_soft_interrupt(0x1A);
    EXPECT_EQ(cpu.cx, 0);
    EXPECT_EQ(cpu.dx, 0x1234);
    EXPECT_EQ(cpu.ax, 0x0000);
}

// Answers 0, which leaves the call to the gate's own default; a hook that takes a call answers 1,
// as override_takes does further down.
int sound_unserved(int)
{
    return 0;
}

// The registers a gate leaves behind. The calls start with AX = 5555h, so 5555h in ax_out means
// that the gate does not touch AX.
struct GateCase {
    int number;
    uint16_t ax_out;
    uint16_t sp_out;
};

TEST_F(ModuleShell, GatesAnswerWhatNobodyServes)
{
    FightModuleLink link{};
    mod_duel_init(pc_mem(DUEL_DATA_SEGMENT, 0), 0x1942, &link);
    runtime_hooks.sound_driver_hook = sound_unserved;
    // Whatever the number, SP goes from 1000h to 1004h: the gate drops four bytes, the size of a
    // far return address, even when nobody serves the call. Without that the caller's stack would
    // be out of step.
    const GateCase cases[] = {
        {102, 0x0000, 0x1004}, {105, 0x0000, 0x1004}, {103, 0x5555, 0x1004},
        {120, 0x5555, 0x1004}, {90, 0x0000, 0x1004},  {95, 0x0000, 0x1004},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.number);
        cpu.ax = 0x5555;
        cpu.sp = 0x1000;
        mod_duel_driver_gate(c.number);
        EXPECT_EQ(cpu.ax, c.ax_out);
        EXPECT_EQ(cpu.sp, c.sp_out);
    }
}

TEST_F(ModuleShell, TitleGateKeysWithoutAKeySlot)
{
    TitleModuleLink link{};
    mod_title_init(pc_mem(TITLE_DATA_SEGMENT, 0), TITLE_DATA_SEGMENT, 0x1942, &link);
    cpu.sp = 0x1000;
    // With no key slot in the link, gate 90 answers FFFFh and gate 91 answers 0. SP is not set
    // again between the two, so it ends at 1000h + 4 + 4 = 1008h.
    mod_title_driver_gate(90);
    EXPECT_EQ(cpu.ax, 0xFFFF);
    mod_title_driver_gate(91);
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_EQ(cpu.sp, 0x1008);
}

int override_takes(int)
{
    return 1;
}

TEST_F(ModuleShell, TitleGraphicsGoThroughTheOverrideFirst)
{
    // Entry 10 is called before the override is installed and reaches the driver. Entry 11 comes
    // after it, is taken by the override, and must not show up in the record.
    entry_points.gfx_entry = record_graphics;
    mod_title_driver_gate(10);
    runtime_hooks.graphics_override_hook = override_takes;
    mod_title_driver_gate(11);
    EXPECT_EQ(graphics_calls, std::vector<int>{10});
}

TEST_F(ModuleShell, MeleeGateChoosesTheDriverByItsJumpTable)
{
    MeleeModuleLink link{};
    mod_melee_init(pc_mem(MELEE_DATA_SEGMENT, 0), 0x1942, &link);
    entry_points.gfx_entry = record_graphics;
    entry_points.melee_driver_entry = record_planar;
    // The word at offset 18152 of the melee's data decides where the same entry 5 goes:
    // GRAPHICS_SEGMENT sends it to gfx_entry, 4887h to melee_driver_entry. It is read at the call,
    // so changing it between two calls changes the driver.
    pc_write16(MELEE_DATA_SEGMENT, 18152, GRAPHICS_SEGMENT);
    mod_melee_driver_gate(5);
    pc_write16(MELEE_DATA_SEGMENT, 18152, 0x4887);
    mod_melee_driver_gate(5);
    EXPECT_EQ(graphics_calls, std::vector<int>{5});
    EXPECT_EQ(planar_calls, std::vector<int>{5});
}

void count_melee_main()
{
    ++melee_main_calls;
}
void record_trace(TraceId id)
{
    traced.push_back(id);
}

TEST_F(ModuleShell, MeleeMainEntryReportsAndCanBeSkipped)
{
    entry_points.melee_main = count_melee_main;
    runtime_hooks.melee_trace_hook = record_trace;
    mod_melee_main_entry();
    // The trace hook hears both entries, but the override's 1 keeps the second from melee_main:
    // two traces, one call.
    runtime_hooks.melee_override_hook = [](TraceId) { return 1; };
    mod_melee_main_entry();
    EXPECT_EQ(melee_main_calls, 1);
    EXPECT_EQ(traced, (std::vector<TraceId>{0x10000010, 0x10000010}));
}

TEST_F(ModuleShell, TitleSetjmpSlots)
{
    EXPECT_EQ(mod_title_setjmp(0x100), 0);
    EXPECT_EQ(mod_title_setjmp(0x200), 1);
    // A key that is already in the table gets its own slot again, so setting the same buffer over
    // and over does not use up the four slots.
    EXPECT_EQ(mod_title_setjmp(0x100), 0);
    try {
        // The jump is made by throwing: the exception carries the key of the buffer to return to
        // and the value that setjmp is to answer there.
        mod_title_longjmp(0x200);
        FAIL();
    } catch (const TitleLongJump& jump) {
        EXPECT_EQ(jump.key, 0x200);
        EXPECT_EQ(jump.value, 1);
    }
    mod_title_setjmp(0x300);
    mod_title_setjmp(0x400);
    // EXPECT_DEATH runs its statement in a child process. The table here keeps its four keys, and
    // the second check starts from the same state as the first.
    EXPECT_DEATH(mod_title_setjmp(0x500), "overture: too many setjmp buffers");
    EXPECT_DEATH(mod_title_longjmp(0x600), "overture: longjmp to DS:0600 without its setjmp");
}

// The host finishes its recordings on the title's fatal paths too.
TEST_F(ModuleShell, TitleJumpFaultsRunTheFatalCallback)
{
    // The callback writes to stderr because that is the output EXPECT_DEATH matches. The patterns
    // below run across the line break, so they also fix the order: first the message, then the
    // callback.
    pc_set_fatal_callback([] { std::fputs("recordings finished\n", stderr); });
    for (uint16_t key = 1; key <= 4; ++key) {
        mod_title_setjmp(key);
    }
    EXPECT_DEATH(mod_title_setjmp(0x500), "too many setjmp buffers\nrecordings finished");
    EXPECT_DEATH(mod_title_longjmp(0x600), "without its setjmp\nrecordings finished");
}

void record_hand_over(void*, int kind)
{
    hand_overs.push_back(kind);
}

TEST_F(RealmExit, ArmedFightRunsTheHandOverThenResumes)
{
    RealmModuleLink link{};
    link.exit = record_exit;
    link.hand_over = record_hand_over;
    link.resume_on_restore = 1;
    mod_realm_init(pc_mem(REALM_DATA_SEGMENT, 0), REALM_DATA_SEGMENT, 0x1942, &link);
    EXPECT_EQ(runtime_hooks.interrupt_hook, nullptr);
    // 1111h is in place when the image is parked and 2222h is written over it afterwards, so
    // reading 1111h at the end shows that the parked image was put back.
    pc_write16(REALM_DATA_SEGMENT, 0x10, 0x1111);
    mod_realm_park_image(0x1C72);
    pc_write16(REALM_DATA_SEGMENT, 0x10, 0x2222);
    dos_arena_reset(0x3000, 0x3101);
    current_psp = 0x27BC;
    // Allocated with current_psp set to the program's own PSP; the exit has to free this block
    // before the program resumes.
    dos_arena_alloc(0x10);
    realm_hand_over_armed = 1;
    // Armed, and with code 2, the exit goes to the link's hand_over with that code. Since
    // resume_on_restore is set, it then leaves by throwing RealmResumeJump, and the link's exit is
    // not called.
    EXPECT_THROW(mod_realm_exit(2), RealmResumeJump);
    EXPECT_EQ(hand_overs, std::vector<int>{2});
    EXPECT_FALSE(dos_arena_blocks()[0].used);
    EXPECT_EQ(pc_read16(REALM_DATA_SEGMENT, 0x10), 0x1111);
    EXPECT_TRUE(exits.empty());
}

TEST_F(RealmExit, OtherCodesGoToTheExitLink)
{
    RealmModuleLink link{};
    // This link leaves mod_realm_exit by throwing, which shows that an exception from the callback
    // passes through to the caller.
    link.exit = [](void*, int code) {
        exits.push_back(code);
        throw RealmLoadJump{};
    };
    link.hand_over = record_hand_over;
    mod_realm_init(pc_mem(REALM_DATA_SEGMENT, 0), REALM_DATA_SEGMENT, 0x1942, &link);
    realm_hand_over_armed = 1;
    // Being armed is not enough: code 4 goes to the exit link all the same, so the code and the
    // flag must both fit.
    EXPECT_THROW(mod_realm_exit(4), RealmLoadJump);
    realm_hand_over_armed = 0;
    EXPECT_THROW(mod_realm_exit(2), RealmLoadJump); // not armed: no fight
    EXPECT_EQ(exits, (std::vector<int>{4, 2}));
    EXPECT_TRUE(hand_overs.empty());
}

TEST_F(RealmExit, WithoutALinkTheProcessEnds)
{
    mod_realm_init(pc_mem(REALM_DATA_SEGMENT, 0), REALM_DATA_SEGMENT, 0x1942, nullptr);
    // With a null link the exit code becomes that of the process, so the call runs in a child,
    // where EXPECT_EXIT can read it.
    EXPECT_EXIT(mod_realm_exit(3), ::testing::ExitedWithCode(3), "");
}

} // namespace
