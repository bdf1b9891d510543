// The machine's one reset and the programs' reset: whatever a run or a case
// left in the devices and tables is gone afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/pc/arena.h"
#include "machine/pc/bios.h"
#include "machine/pc/callback_stack.h"
#include "machine/pc/cpu.h"
#include "machine/pc/dos.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/hooks.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/machine_reset.h"
#include "machine/pc/memory.h"
#include "machine/pc/pit.h"
#include "machine/pc/ports.h"
#include "machine/pc/running_records.h"
#include "machine/pc/setup_state.h"
#include "machine/pc/time_base.h"
#include "machine/pc/vga.h"
#include "machine/programs/module_links.h"
#include "machine/programs/module_records.h"
#include "machine/programs/modules.h"
#include "machine/programs/programs_reset.h"
#include "machine/programs/realm_module.h"
#include "tests/support/game_folder.h"
#include "tests/support/machine_fixture.h"

using MachineReset = MachineTest;

namespace {

// The recorders below append their names here as the reset calls them. They take no arguments, so
// a shared list is where they leave their trace; it outlives a case, which is why the ordering
// case clears it first.
std::vector<const char*> resets;
void record_pic()
{
    resets.push_back("pic");
}
void record_tandy()
{
    resets.push_back("tandy");
}
void record_opl()
{
    resets.push_back("opl");
}
void record_mpu()
{
    resets.push_back("mpu");
}
// Installed for its address alone: the reset must put a null pointer in its place, and its answer
// plays no part.
int some_port_hook(uint16_t, uint8_t)
{
    return 1;
}

TEST_F(MachineReset, EveryPortGlobalStartsOver)
{
    // Each global gets a value other than 0, so one that the reset passes over fails its check
    // below.
    retrace_phase = 1;
    status_toggle = 1;
    oneshot_x = 5;
    oneshot_y = 6;
    dac_write_index = 7;
    dac_component = 2;
    pc_ports_reset();
    EXPECT_EQ(retrace_phase, 0);
    EXPECT_EQ(status_toggle, 0);
    EXPECT_EQ(oneshot_x, 0);
    EXPECT_EQ(oneshot_y, 0);
    EXPECT_EQ(dac_write_index, 0);
    EXPECT_EQ(dac_component, 0);
}

TEST_F(MachineReset, DevicesAndTablesAreBackAtPowerOn)
{
    GameFolder folder;
    folder.write("A.DAT", {1, 2, 3});
    DosContext context{folder.path().c_str(), nullptr, nullptr, nullptr};
    dos_set_context(&context);
    // Six bytes are the five letters of A.DAT and the closing zero, by which DOS finds the end of
    // a name. DS:DX = 3000:0100 then points at it, and AX = 3D00h is the DOS call that opens an
    // existing file for reading.
    pc_copy_in(0x3000, 0x100, reinterpret_cast<const uint8_t*>("A.DAT"), 6);
    cpu.ds = 0x3000;
    cpu.dx = 0x100;
    cpu.ax = 0x3D00;
    ASSERT_EQ(dos_int21(), 1);
    // The open leaves the handle in AX. It is kept here because the check after the reset asks for
    // the same number again.
    const uint16_t handle = cpu.ax;
    ASSERT_NE(dos_handle_file(handle), nullptr);

    static uint8_t image[0x10000];
    // One byte goes into ordinary memory, at linear 12350h, and one into the hand-over segment, so
    // that both have something to clear.
    pc_write8(0x1234, 0x10, 0xAA);
    pc_write8(HAND_OVER_SEGMENT, 0x10, 0xBB);
    // The view of the data segment is set after the two writes above, so it has no say in where
    // they land.
    data_segment_image = image;
    current_data_segment = 0x5000;
    cpu.sp = 0x1234;
    callback_stack_top = 0x4444;
    runtime_hooks.port_out_hook = some_port_hook;
    oneshot_x = 9;
    vga_registers.sequencer[2] = 0x0F;
    planar_mode = 1;
    video_mode = 0x13;
    video_mode_keep = 0x80;
    dos_arena_build(0x3000, 0x9FFF);
    current_psp = 0x3000;
    held_key = 0x1C0D;
    key_held = 1;
    emulated_now = 99999;
    frame_index = 5;
    generator_state = 42;
    loaded_sound_letter = 'A';
    joystick_attached = 1;
    timer_record = &title_timer_record;
    keyboard_record = &duel_keyboard_record;
    // Control word 36h selects channel 0, low byte then high byte, in mode 3. The two writes to
    // port 40h then give the count 1234h: 34h first, 12h second. A reload of 0 afterwards
    // therefore comes from the reset.
    pit_port_write(0x43, 0x36, 0);
    pit_port_write(0x40, 0x34, 0);
    pit_port_write(0x40, 0x12, 0);

    pc_machine_reset();

    EXPECT_EQ(pc_read8(0x1234, 0x10), 0);
    EXPECT_EQ(pc_read8(HAND_OVER_SEGMENT, 0x10), 0);
    EXPECT_EQ(data_segment_image, nullptr);
    EXPECT_EQ(current_data_segment, 0);
    EXPECT_EQ(cpu.sp, 0);
    EXPECT_EQ(callback_stack_top, 0);
    EXPECT_EQ(runtime_hooks.port_out_hook, nullptr);
    EXPECT_EQ(oneshot_x, 0);
    EXPECT_EQ(vga_registers.sequencer[2], 0);
    EXPECT_EQ(planar_mode, 0);
    // Power-on is not zero everywhere: the video mode returns to 3, the colour text mode, and
    // current_psp below to 27BCh.
    EXPECT_EQ(video_mode, 0x03);
    EXPECT_EQ(video_mode_keep, 0);
    EXPECT_EQ(dos_arena_count(), 0);
    EXPECT_EQ(current_psp, 0x27BC);
    EXPECT_EQ(dos_current_context(), nullptr);
    // Asked with the old handle number: forgetting the context is not enough, the file behind the
    // handle has to be gone as well.
    EXPECT_EQ(dos_handle_file(handle), nullptr);
    EXPECT_EQ(key_held, 0);
    EXPECT_EQ(emulated_now, 0u);
    EXPECT_EQ(frame_index, 0u);
    EXPECT_EQ(generator_state, 0u);
    EXPECT_EQ(host_interface, nullptr);
    EXPECT_EQ(loaded_sound_letter, 0);
    EXPECT_EQ(joystick_attached, 0);
    EXPECT_EQ(timer_record, nullptr);
    EXPECT_EQ(keyboard_record, nullptr);
    // The timer's channel 0 is back at its power-on count, nothing pending.
    EXPECT_EQ(pit.channels[0].reload, 0u);
    EXPECT_EQ(pit.latest_time, 0u);
}

TEST_F(MachineReset, RegisteredDecoderAndChipsAreResetInOrder)
{
    resets.clear();
    pc_machine_reset();
    EXPECT_TRUE(resets.empty()); // nothing registered: nothing called
    entry_points.pic_reset = record_pic;
    entry_points.tandy_reset = record_tandy;
    entry_points.opl_reset = record_opl;
    entry_points.mpu_reset = record_mpu;
    pc_machine_reset();
    EXPECT_EQ(resets, (std::vector<const char*>{"pic", "tandy", "opl", "mpu"}));
    // Registrations are not state: the table keeps them.
    EXPECT_EQ(entry_points.opl_reset, record_opl);
}

TEST_F(MachineReset, ProgramsForgetTheirLinksSlotsAndCodes)
{
    // Four different keys fill the title's jump table, so the setjmp calls at the end find room
    // only if the reset emptied it.
    for (uint16_t key = 1; key <= 4; ++key) {
        mod_title_setjmp(key);
    }
    // Both codes start away from MODULE_EXIT_NOT_LOADED, the value the reset has to bring back.
    module_exit_code = MODULE_EXIT_BATTLE;
    fight_exit_code = MODULE_EXIT_MELEE;
    RealmModuleLink link{};
    static uint8_t image[0x10000];
    mod_realm_init(image, 0x41E2, HAND_OVER_SEGMENT, &link);

    mod_programs_reset();

    EXPECT_EQ(mod_realm_link(), nullptr);
    EXPECT_EQ(module_exit_code, MODULE_EXIT_NOT_LOADED);
    EXPECT_EQ(fight_exit_code, MODULE_EXIT_NOT_LOADED);
    EXPECT_FALSE(mod_title_running());
    // All four jump slots are free again: a fifth key would have no room.
    EXPECT_EQ(mod_title_setjmp(0x50), 0);
    // A new key is answered with the number of the slot it takes, so 0 and then 1 show that the
    // count starts over.
    EXPECT_EQ(mod_title_setjmp(0x60), 1);
}

} // namespace
