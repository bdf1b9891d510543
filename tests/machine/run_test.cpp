// The run entry: the machine's set-up, the resident files, the hand-over
// record, the hooks and the joystick calibration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "machine/pc/pc_facts.h"
#include "machine/programs/hand_over.h"
#include "tests/machine/run_fixture.h"

namespace {

std::string text_at(uint16_t segment, uint16_t offset)
{
    char buffer[64];
    pc_copy_text(buffer, sizeof buffer, segment, offset);
    return buffer;
}

TEST_F(MachineRun, SetUpLoadsTheResidentFilesAtTheirSegments)
{
    ASSERT_EQ(run(), 0);
    // Each synthetic file starts with its own byte, so one read at a segment tells which file was
    // loaded there.
    EXPECT_EQ(pc_read8(0x1983, 0), 0x5E);           // SUNDRY.EXE
    EXPECT_EQ(pc_read8(0x19AA, 0), 0x4E);           // NAUDIO.MRV
    EXPECT_EQ(pc_read8(0xD000, 0), 'A');            // the AdLib driver
    EXPECT_EQ(pc_read8(GRAPHICS_SEGMENT, 0), 0x9D); // PIXELDRV.EXE
    // GLYPHS.MRV directly behind the driver's 40h paragraphs.
    EXPECT_EQ(pc_read8(GRAPHICS_SEGMENT + 0x40, 0), 0x47);
    EXPECT_EQ(loaded_sound_letter, 'A');
    EXPECT_EQ(pc_read16(0, 0x04F0), 0x1942);
    EXPECT_EQ(pc_read16(0, 0x04F2), 1);
    // The vector of interrupt 8, offset word first, is F000:FEA5 after the run.
    EXPECT_EQ(pc_read16(0, 0x0020), 0xFEA5);
    EXPECT_EQ(pc_read16(0, 0x0022), 0xF000);
    // 0040:0049 is the BIOS byte for the current video mode; 3 is 80-column colour text.
    EXPECT_EQ(pc_read8(0x40, 0x49), 3);
}

TEST_F(MachineRun, GlyphsFollowALargerDriver)
{
    // The driver's size is given in paragraphs, and a segment step is one paragraph, so 123h is
    // also the distance to the glyphs. A fixed distance of 40h would pass the test above but not
    // this one.
    folder.add_resident_files('A', false, 0x123);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(pc_read8(GRAPHICS_SEGMENT + 0x123, 0), 0x47);
}

TEST_F(MachineRun, LowerCaseFilesAreFound)
{
    // A second folder is used because the fixture has already filled its own with files in the
    // default case, which could be found instead.
    GameFolder lower;
    lower.add_resident_files('T', true);
    lower.add_program_files(true);
    host.host()->game_folder = lower.path().c_str();
    host.host()->sound_letter = 'T';
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(pc_read8(0xD000, 0), 'T');
}

TEST_F(MachineRun, HandOverRecordAfterSetUp)
{
    struct Case {
        char letter;
        const char* driver;
        uint16_t segment;
        char loaded;
    };
    // N and Q both end with the NAUDIO.MRV driver at 19AAh and no loaded letter, T with its own
    // driver at D000h. Q comes after T on purpose of order: a T left over in loaded_sound_letter
    // from the run before would fail its row.
    for (Case c : {Case{'N', "NAUDIO.MRV", 0x19AA, 0}, Case{'T', "TAUDIO.MRV", 0xD000, 'T'},
                   Case{'Q', "NAUDIO.MRV", 0x19AA, 0}}) {
        SCOPED_TRACE(c.letter);
        folder.add_resident_files(c.letter);
        host.host()->sound_letter = c.letter;
        host.host()->no_title = 1;
        ASSERT_EQ(run(), 0);
        EXPECT_EQ(text_at(0x1942, hand_over::GRAPHICS_DRIVER_FILE), "PIXELDRV.EXE");
        EXPECT_EQ(text_at(0x1942, hand_over::SOUND_DRIVER_FILE), c.driver);
        EXPECT_EQ(pc_read16(0x1942, hand_over::SOUND_SEGMENT), c.segment);
        EXPECT_EQ(loaded_sound_letter, c.loaded);
        EXPECT_EQ(pc_read16(0x1942, hand_over::GRAPHICS_SEGMENT), GRAPHICS_SEGMENT);
        EXPECT_EQ(pc_read16(0x1942, hand_over::SERVICES_SEGMENT), 0x1983);
        EXPECT_EQ(pc_read16(0x1942, hand_over::PARK_SEGMENT), 0x1C72);
        EXPECT_EQ(pc_read16(0x1942, hand_over::DISPLAY_KIND), 4);
        EXPECT_EQ(pc_read8(0x1942, hand_over::NO_TITLE), 1);
        // Twelve bytes, 62 to 73, are filled with FFh; the word right behind them is zero, which
        // pins the end of the fill.
        for (uint16_t at = 62; at <= 73; ++at) {
            EXPECT_EQ(pc_read8(0x1942, at), 0xFF);
        }
        EXPECT_EQ(pc_read16(0x1942, 74), 0);
        for (uint16_t at :
             {hand_over::WORD_56, hand_over::FULL_GRAPHICS, hand_over::WORD_758, hand_over::WORD_778}) {
            EXPECT_EQ(pc_read16(0x1942, at), 1);
        }
        EXPECT_EQ(pc_read8(0x1942, hand_over::BYTE_798), 0xFF);
        EXPECT_EQ(pc_read8(0x1942, hand_over::JOYSTICK_PRESENT), 0);
    }
}

TEST_F(MachineRun, MissingOrDamagedResidentFileFailsTheRun)
{
    const char* files[] = {"SUNDRY.EXE", "NAUDIO.MRV", "AAUDIO.MRV", "PIXELDRV.EXE", "GLYPHS.MRV"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        folder.add_resident_files('A');
        folder.remove(name);
        // Hooks left by an earlier run would hide the result, so they are emptied first; a null
        // port_out_hook afterwards then speaks for this run alone.
        runtime_hooks = RuntimeHooks{};
        EXPECT_EQ(run(), -1);
        EXPECT_TRUE(programs.log.empty());
        // Nothing was installed before the failure.
        EXPECT_EQ(runtime_hooks.port_out_hook, nullptr);
        folder.add_resident_files('A');
        // An empty file must fail just as a missing one does. The full set is written again first,
        // so this file is the only one at fault.
        folder.write(name, {});
        EXPECT_EQ(run(), -1);
    }
    // A resident file that would reach the next fixed segment.
    folder.add_resident_files('A');
    // SUNDRY.EXE loads at 1983h and the next file at 19AAh, which leaves 27h paragraphs; 28h is
    // one too many.
    folder.write("SUNDRY.EXE", GameFolder::small_program(0x28, 0x5E));
    EXPECT_EQ(run(), -1);
    // Writing the set again also replaces the oversized SUNDRY.EXE, so the graphics driver's size
    // is now the only difference. 123h paragraphs were accepted in the glyph test, 2B6h are not.
    folder.add_resident_files('A', false, 0x2B6);
    EXPECT_EQ(run(), -1);
    folder.add_resident_files('A');
    // Thirty bytes are enough to hold the 28-byte header of a DOS program, so the file is not
    // merely short: it lacks the MZ signature.
    folder.write("SUNDRY.EXE", {'X', 'Y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(run(), -1);
}

// This and the graphics one below only lend their addresses: the test compares pointers to see
// that the entry points reach the hooks.
int fake_override(TraceId)
{
    return 0;
}

int fake_graphics_override(int)
{
    return 0;
}

TEST_F(MachineRun, HooksAreInstalledForTheRunAndClearedAtItsEnd)
{
    entry_points.duel_cheat_override = fake_override;
    entry_points.gfx_override = fake_graphics_override;
    // The hooks can be checked only while a program runs, so the checks sit in a callback. Without
    // this flag the test would pass even if no program ever started.
    bool seen = false;
    programs.on_start = [&](const std::string&) {
        seen = true;
        EXPECT_NE(runtime_hooks.port_in_hook, nullptr);
        EXPECT_NE(runtime_hooks.port_out_hook, nullptr);
        EXPECT_NE(runtime_hooks.sound_driver_hook, nullptr);
        EXPECT_NE(runtime_hooks.wait_hook, nullptr);
        EXPECT_EQ(runtime_hooks.graphics_override_hook, fake_graphics_override);
        EXPECT_EQ(runtime_hooks.duel_override_hook, fake_override);
        EXPECT_EQ(runtime_hooks.resident_services_hook, nullptr); // no joystick
    };
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(runtime_hooks.port_in_hook, nullptr);
    EXPECT_EQ(runtime_hooks.port_out_hook, nullptr);
    EXPECT_EQ(runtime_hooks.sound_driver_hook, nullptr);
    EXPECT_EQ(runtime_hooks.wait_hook, nullptr);
    EXPECT_EQ(runtime_hooks.graphics_override_hook, nullptr);
    EXPECT_EQ(runtime_hooks.duel_override_hook, nullptr);
    // The last module's interrupt hook stays.
    EXPECT_NE(runtime_hooks.interrupt_hook, nullptr);
}

struct ServicesCall {
    uint8_t number;
    int32_t x, y;
    uint16_t ss, sp;
    uint16_t pushed;
};
std::vector<ServicesCall> services_calls;

void fake_svc_entry(uint8_t number)
{
    // The calibration values and the stack are copied at the moment of the call, since the caller
    // changes them between calls and they could not be told apart after the run.
    services_calls.push_back(
        {number, calibration_x, calibration_y, cpu.ss, cpu.sp, pc_read16(cpu.ss, cpu.sp)});
    cpu.ax = 0x7777; // the services may leave any register changed
}

void install_fake_services()
{
    // The list is global and outlives a test, so calls from an earlier one would spoil the counts.
    services_calls.clear();
    entry_points.svc_entry = fake_svc_entry;
}

TEST_F(MachineRun, JoystickCalibrationRunsTheServicesAndKeepsTheRegisters)
{
    host.set_joystick({{100, -100, 0}});
    install_fake_services();
    cpu.bx = 0xABCD;
    cpu.ss = 0x1111;
    cpu.sp = 0x2222;
    // Loading alone already sets the joystick flag. The count of three below covers this call and
    // the run together, so the calibration sequence happens once in total.
    ASSERT_TRUE(mod_load_machine(host.host()));
    EXPECT_EQ(pc_read8(0x1942, hand_over::JOYSTICK_PRESENT), 1);
    ASSERT_EQ(run(), 0);
    ASSERT_EQ(services_calls.size(), 3u);
    EXPECT_EQ(services_calls[0].number, 0x60);
    EXPECT_EQ(services_calls[1].number, 0x61);
    EXPECT_EQ(services_calls[2].number, 0x61);
    // The first call, 60h, sees a centred stick. The two 61h calls see the ends of the signed
    // 16-bit range, -32768 and then 32767, not the 100 and -100 that the host reports.
    EXPECT_EQ(services_calls[0].x, 0);
    EXPECT_EQ(services_calls[1].x, -32768);
    EXPECT_EQ(services_calls[2].y, 32767);
    for (const ServicesCall& call : services_calls) {
        // The services run on a stack at 9000:FFEC, not on the 1111:2222 set above, and find a
        // zero word on top of it.
        EXPECT_EQ(call.ss, 0x9000);
        EXPECT_EQ(call.sp, 0xFFEC);
        EXPECT_EQ(call.pushed, 0);
    }
    // Popping does not erase memory, so the words pushed for the calls can still be read after the
    // run.
    EXPECT_EQ(pc_read16(0x9000, 0xFFEC), 0x0000);
    EXPECT_EQ(pc_read16(0x9000, 0xFFEE), 0x1234);
    EXPECT_EQ(calibrating, 0);
    EXPECT_EQ(joystick_attached, 1);
}

TEST_F(MachineRun, JoystickThatDoesNotAnswerLeavesTheFlagClear)
{
    // The third value is the stick's answer: 0 in the test above, -1 here for a failed read.
    host.set_joystick({{0, 0, -1}});
    install_fake_services();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(pc_read8(0x1942, hand_over::JOYSTICK_PRESENT), 0);
    // Attached and present are separate: a stick that fails to answer still counts as attached and
    // still gets all three calibration calls, but the hand-over record tells the programs there is
    // none.
    EXPECT_EQ(joystick_attached, 1);
    EXPECT_EQ(services_calls.size(), 3u);
}

} // namespace
