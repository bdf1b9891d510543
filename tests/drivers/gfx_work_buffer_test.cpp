// The work buffer both graphics drivers build their images in: taken whole,
// carved by images, given back to what they use; after the release it
// describes no memory.
#include <gtest/gtest.h>

#include "drivers/egagfx_driver.h"
#include "drivers/gfx_driver.h"
#include "machine/pc/arena.h"
#include "machine/pc/memory.h"
#include "tests/drivers/egagfx_fixture.h"
#include "tests/drivers/gfx_fixture.h"

namespace {

struct DriverCase {
    const char* name;
    void (*machine)();
    uint16_t (*call)(int entry, std::initializer_list<uint16_t> args);
    uint16_t code_segment;
    uint16_t work_offset, work_segment, work_block, work_end;
    uint16_t scratch;
    uint16_t image_width; // one paragraph's worth of image
};

void resident_machine()
{
    gfx_test_machine();
}
void planar_machine()
{
    ega_test_machine();
}

const DriverCase DRIVERS[] = {
    {"resident", resident_machine, gfx_call, GFX_CS, gfx_var::WORK_OFFSET, gfx_var::WORK_SEGMENT,
     gfx_var::WORK_BLOCK, gfx_var::WORK_END, static_cast<uint16_t>(GFX_CS + 0x5B), 8},
    {"planar", planar_machine, ega_call, EGAGFX_CS, egagfx_var::WORK_OFFSET, egagfx_var::WORK_SEGMENT,
     egagfx_var::WORK_BLOCK, egagfx_var::WORK_END, EGAGFX_SCRATCH_SEGMENT, 8},
};

TEST(GfxWorkBuffer, ReleaseShrinksToTheImagesAndForgetsTheBlock)
{
    for (const DriverCase& d : DRIVERS) {
        SCOPED_TRACE(d.name);
        d.machine();
        auto var = [&](uint16_t offset) { return pc_read16(d.code_segment, offset); };
        uint16_t largest = dos_arena_largest_free();
        uint16_t buffer = d.call(16, {});
        ASSERT_NE(buffer, 0);
        EXPECT_EQ(var(d.work_end), buffer + largest);
        d.call(31, {d.image_width, 1});
        pc_fill(EGA_TEST_DS, 0x200, 1, d.image_width);
        EXPECT_EQ(d.call(30, {0x200}), 1);
        EXPECT_EQ(d.call(29, {}), buffer);
        EXPECT_EQ(var(d.work_segment), buffer + 1);
        EXPECT_EQ(d.call(8, {}), 1);
        EXPECT_TRUE(dos_arena_knows(buffer));
        EXPECT_EQ(dos_arena_blocks()[0].size, 1);
        for (uint16_t o : {d.work_offset, d.work_segment, d.work_block, d.work_end}) {
            EXPECT_EQ(var(o), 0) << o;
        }
        // An image begun now lands in the driver's scratch, not in the
        // paragraphs just given back.
        d.call(31, {d.image_width, 1});
        EXPECT_EQ(d.call(30, {0x200}), 0);
        EXPECT_EQ(d.call(29, {}), d.scratch);
        EXPECT_EQ(d.call(8, {}), 1);
    }
}

TEST(GfxWorkBuffer, UsedUpBufferKeepsItsBlockUntilTheRelease)
{
    for (const DriverCase& d : DRIVERS) {
        SCOPED_TRACE(d.name);
        d.machine();
        auto var = [&](uint16_t offset) { return pc_read16(d.code_segment, offset); };
        uint16_t buffer = d.call(16, {});
        ASSERT_NE(buffer, 0);
        pc_write16(d.code_segment, d.work_segment, var(d.work_end));
        d.call(31, {d.image_width, 1});
        EXPECT_EQ(d.call(29, {}), d.scratch);
        EXPECT_EQ(var(d.work_block), buffer);
        // Every paragraph holds images: nothing to give back.
        EXPECT_EQ(d.call(8, {}), 1);
        EXPECT_TRUE(dos_arena_knows(buffer));
        EXPECT_EQ(var(d.work_block), 0);
    }
}

} // namespace
