// A divide overflow in a divide helper reaches the game's own handler when
// the int 00h vector names one the machine knows, and ends the run when not.
#include <gtest/gtest.h>

#include "machine/pc/cpu.h"
#include "machine/pc/flags.h"
#include "machine/pc/memory.h"
#include "tests/support/machine_fixture.h"

using Traps = MachineTest;

namespace {

TEST_F(Traps, KnownHandlerLetsTheDivideGoOn)
{
    // The melee's handler: the word DS:4DF3h decides the saturated sign.
    pc_write16(0, 0, 0x0ACB);
    pc_write16(0, 2, 0x37B3);
    current_data_segment = 0x3886;
    data_segment_image = pc_mem(0x3886, 0);
    pc_write16(0x3886, 0x4DF3, 0x0001);
    cpu.dx = 0x0001;
    cpu.ax = 0x0000;
    pc_idiv16(0, 0x1234);
    EXPECT_EQ(cpu.ax, 0x7F00);
    EXPECT_EQ(cpu.dx, 0);
}

TEST_F(Traps, UnknownHandlerEndsTheRun)
{
    pc_write16(0, 0, 0xCA60);
    pc_write16(0, 2, 0xF000);
    cpu.dx = 1;
    EXPECT_DEATH(pc_div16(0, 0x0042), "recode: divide error at 0042 \\(no handler\\)");
}

} // namespace
