// The whole chain against the fake host: a fight program that waits for the
// display's retrace, reads a key through int 16h, calls the sound driver
// through its driver gate and ends through int 21h 4Ch.
#include <gtest/gtest.h>

#include <vector>

#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/memory.h"
#include "machine/pc/ports.h"
#include "machine/pc/time_base.h"
#include "machine/programs/modules.h"
#include "tests/machine/run_fixture.h"

namespace {

std::vector<int> driver_entries;
uint16_t key_seen = 0;
uint64_t frames_before = 0, frames_after = 0;
FakeHost* the_host = nullptr;

void fake_adlib_entry(int entry)
{
    driver_entries.push_back(entry);
    cpu.ax = 0x0042;
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4); // the driver's far return
}

int duel_program()
{
    frames_before = the_host->frames;
    for (int i = 0; i < 3; ++i) {
        while ((pc_port_in(0x3DA) & 0x08) != 0) {
        }
        while ((pc_port_in(0x3DA) & 0x08) == 0) {
        }
    }
    frames_after = the_host->frames;
    cpu.ax = 0x0000;
    pc_soft_interrupt(0x16);
    key_seen = cpu.ax;
    pc_push(0x27CC);
    pc_push(0x1234);
    uint16_t sp = cpu.sp;
    mod_duel_driver_gate(100);
    EXPECT_EQ(cpu.sp, sp + 4);
    EXPECT_EQ(cpu.ax, 0x0042);
    cpu.ax = 0x4C05;
    pc_soft_interrupt(0x21);
    return 0;
}

TEST_F(MachineRun, AFightWaitsReadsKeysPlaysAndExits)
{
    the_host = &host;
    entry_points.sdrv_adlib_entry = fake_adlib_entry;
    entry_points.opl_render = [](uint64_t, int, int16_t*, int) {};
    entry_points.rtl_duel_startup = duel_program;
    programs.title_codes = {1};
    programs.realm_steps = {{RealmStep::FIGHT, 1}, {RealmStep::EXIT, 0}};
    host.push_key(0x1C0D);
    ASSERT_EQ(run(), 0);
    // The very first status read already waits for a retrace; then each
    // clear-then-set loop waits exactly one frame.
    EXPECT_EQ(frames_after - frames_before, 4u);
    EXPECT_EQ(key_seen, 0x1C0D);
    EXPECT_EQ(driver_entries, std::vector<int>{0});
    EXPECT_EQ(programs.log, (std::vector<std::string>{"title", "realm", "resume"}));
    // Every frame handed its samples to the host: 629 or 630 of them.
    ASSERT_FALSE(host.sample_blocks.empty());
    for (const auto& block : host.sample_blocks) {
        EXPECT_TRUE(block.size() == 629 || block.size() == 630) << block.size();
    }
    // The frames were paced against the host clock.
    EXPECT_GE(host.sleep_calls, 1u);
    EXPECT_EQ(frame_index, host.frames);
}

} // namespace
