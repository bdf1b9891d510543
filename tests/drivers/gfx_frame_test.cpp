// The drivers' shared frame: what its records make differ between the
// drivers (where windows and arguments are read) and the dispatch.
#include <gtest/gtest.h>

#include "drivers/egagfx_driver.h"
#include "drivers/gfx_driver.h"
#include "drivers/services.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "tests/drivers/gfx_fixture.h"

namespace {

constexpr uint16_t DATA = 0x3109;
constexpr uint16_t STACK = 0x4200;
constexpr uint16_t WINDOW = 0x0100;

void put_window(uint16_t segment, uint16_t first_word)
{
    for (uint16_t i = 0; i < 9; ++i) {
        pc_write16(segment, static_cast<uint16_t>(WINDOW + 2 * i), static_cast<uint16_t>(first_word + i));
    }
}

TEST(DriverFrame, WindowsThroughDsForTheResidentDriverSsForThePlanarOne)
{
    drivers_test_reset();
    cpu.ds = DATA;
    cpu.ss = STACK;
    put_window(DATA, 100);
    put_window(STACK, 200);
    EXPECT_EQ(drv_read_window(GFX_FRAME, WINDOW).page, 100);
    EXPECT_EQ(drv_read_window(GFX_FRAME, WINDOW).font, 108);
    EXPECT_EQ(drv_read_window(EGAGFX_FRAME, WINDOW).page, 200);
    EXPECT_EQ(drv_read_window(EGAGFX_FRAME, WINDOW).font, 208);
}

// A label that keeps its first argument.
uint16_t seen;
void keep_first_argument()
{
    seen = drv_arg(SVC_FRAME, 0);
}

// A far call with one stack argument: the word in SS, and another word at
// the same offset of DS.
void push_call(uint16_t in_ss, uint16_t in_ds)
{
    cpu.sp = 0x0F00;
    pc_push(in_ss);
    pc_write16(DATA, cpu.sp, in_ds);
    pc_push(0x1000);
    pc_push(0x2222);
}

TEST(DriverFrame, ArgumentsThroughSsForTheDriversDsForTheServices)
{
    drivers_test_reset();
    cpu.ds = DATA;
    cpu.ss = STACK;
    // Entry 14 answers the word at CS:0F9Eh + its argument.
    pc_write16(GFX_CS, 0x0F9E + 6, 0xBEEF);
    pc_write16(GFX_CS, 0x0F9E + 8, 0xDEAD);
    push_call(6, 8);
    gfx_entry(14);
    EXPECT_EQ(cpu.ax, 0xBEEF);
    EXPECT_EQ(cpu.sp, 0x0F00 - 2);
    const uint16_t offsets[] = {0x40};
    const DriverBody bodies[] = {keep_first_argument};
    DriverFrame frame = SVC_FRAME;
    frame.offsets = offsets;
    frame.bodies = bodies;
    frame.label_count = 1;
    push_call(6, 8);
    drv_run(frame, 0x40);
    EXPECT_EQ(seen, 8);
    EXPECT_EQ(cpu.sp, 0x0F00 - 2);
    EXPECT_EQ(cpu.cs, SVC_CS);
}

} // namespace
