// Pages, the work buffer and image capture.
#include <gtest/gtest.h>

#include "drivers/gfx_driver.h"
#include "machine/pc/arena.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "machine/pc/vga.h"
#include "tests/drivers/gfx_fixture.h"

namespace {

// Checks how the driver hands out pages, fills and selects them, and captures images into a work
// buffer taken from the DOS arena. Entry 16 takes the buffer, entry 2 or the sequence 31, 30, 29
// appends images to it, and entry 8 gives back what is left over. The driver keeps this state in
// words of its code segment, which var() reads: the next free paragraph at 0x05CC, the buffer's
// start at 0x05CE and its end at 0x05D0. Each test resets the machine first, since arena, video
// memory and these words are shared.
uint16_t var(uint16_t offset)
{
    return pc_read16(GFX_CS, offset);
}

TEST(GfxPages, AllocSelectFillFree)
{
    gfx_test_machine();
    EXPECT_EQ(gfx_call(0, {0}), 0xA000);
    EXPECT_TRUE(fake_video.interrupts.empty());
    uint16_t page = gfx_call(0, {1});
    EXPECT_NE(page, 0);
    EXPECT_TRUE(dos_arena_knows(page));
    gfx_call(23, {2, page});
    EXPECT_EQ(pc_read16(GFX_CS, 0x1138 + 4), page);
    // Only the low byte, 0x34, is the colour. The fill covers 64000 bytes, and the byte after them
    // must stay 0.
    gfx_call(6, {2, 0x1234});
    EXPECT_EQ(gfx_pixel(page, 0, 0), 0x34);
    EXPECT_EQ(gfx_pixel(page, 319, 199), 0x34);
    EXPECT_EQ(pc_read8(page, 64000), 0);
    cpu.ax = 2;
    cpu.bx = 0x5555;
    gfx_call(44);
    EXPECT_EQ(cpu.ax, page);
    EXPECT_EQ(cpu.bx, 0x5555);
    EXPECT_EQ(var(0x1148), page);
    gfx_put_window(0x100, 0, 10, 20, 99, 50);
    cpu.bx = 0x100;
    gfx_call(45);
    EXPECT_EQ(cpu.ax, 0xA000);
    EXPECT_EQ(var(0x114A), 10);
    EXPECT_EQ(var(0x114C), 20);
    EXPECT_EQ(var(0x114E), 99);
    gfx_call(9, {2});
    // Fails only if the first block is still in use at the page's segment; a free block may keep
    // that segment.
    EXPECT_FALSE(dos_arena_blocks()[0].used && dos_arena_blocks()[0].segment == page);
    EXPECT_EQ(pc_read16(GFX_CS, 0x1138 + 4), page); // the slot keeps its value
    uint16_t largest = gfx_call(1);
    EXPECT_EQ(largest, dos_arena_largest_free());
}

TEST(GfxPages, VideoMemoryGoesThroughThePlanesInPlanarMode)
{
    gfx_test_machine();
    planar_mode = 1;
    // The map mask and bit mask must let everything through, or the fill would not reach all four
    // planes. The linear byte at 0xA0000 + 100 stays 0 because the writes go to the planes
    // instead.
    vga_registers.sequencer[2] = 0x0F; // all planes
    vga_registers.graphics[8] = 0xFF;  // every bit
    gfx_call(6, {0, 5});
    for (int plane = 0; plane < 4; ++plane) {
        EXPECT_EQ(vga_planes[plane][100], 5);
        EXPECT_EQ(vga_planes[plane][63999], 5);
    }
    EXPECT_EQ(*pc_linear(0xA0000 + 100), 0);
    // Capture reads through the latches: a byte of plane 0 (read map 0).
    uint16_t buffer = gfx_call(16);
    EXPECT_EQ(gfx_call(2, {0, 10, 0, 4, 1}), buffer);
    EXPECT_EQ(pc_read16(buffer, 4), 4);
    EXPECT_EQ(pc_read8(buffer, 8), 5);
}

TEST(GfxPages, CaptureRowRecords)
{
    struct Case {
        uint8_t pixels[3];
        uint16_t n, skip;
    };
    // A row record holds the span from the first to the last non-zero pixel, preceded by its
    // length and the number of zeros skipped. {0, 5, 0} gives 1 and 1; {7, 0, 7} keeps the inner
    // zero and gives 3 and 0; an empty row gives 0 and the whole width, 3.
    const Case cases[] = {{{0, 5, 0}, 1, 1}, {{0, 0, 0}, 0, 3}, {{7, 0, 7}, 3, 0}, {{0, 4, 0}, 1, 1}};
    for (const Case& c : cases) {
        gfx_test_machine();
        uint16_t buffer = gfx_call(16);
        ASSERT_NE(buffer, 0);
        for (int i = 0; i < 3; ++i) {
            pc_write8(0xA000, static_cast<uint16_t>(320 * 7 + 5 + i), c.pixels[i]);
        }
        uint16_t image = gfx_call(2, {0, 5, 7, 3, 1});
        EXPECT_EQ(image, buffer);
        EXPECT_EQ(pc_read16(image, 0), 3);
        EXPECT_EQ(pc_read16(image, 2), 1);
        EXPECT_EQ(pc_read16(image, 4), c.n);
        EXPECT_EQ(pc_read16(image, 6), c.skip);
        for (int i = 0; i < c.n; ++i) {
            EXPECT_EQ(pc_read8(image, static_cast<uint16_t>(8 + i)), c.pixels[c.skip + i]);
        }
    }
}

TEST(GfxPages, ImagesAdvanceByParagraphsAndReleaseShrinks)
{
    gfx_test_machine();
    uint16_t buffer = gfx_call(16);
    // Images of 100, 20 and 4 bytes: a 96-byte row, a 16-byte row, no row.
    pc_fill(0xA000, 0, 9, 96);
    // The 4-byte image header, a 4-byte row header and 96 pixels make 104 bytes, which take 7
    // paragraphs. The next image takes 2 and the bare header 1, so the next free paragraph ends at
    // buffer + 10.
    uint16_t a = gfx_call(2, {0, 0, 0, 96, 1});
    uint16_t b = gfx_call(2, {0, 0, 0, 16, 1});
    uint16_t c = gfx_call(2, {0, 0, 0, 0, 0});
    EXPECT_EQ(a, buffer);
    EXPECT_EQ(b, buffer + 7);
    EXPECT_EQ(c, buffer + 9);
    EXPECT_EQ(var(0x05CC), buffer + 10);
    EXPECT_EQ(gfx_call(8), 1);
    const ArenaBlock* blocks = dos_arena_blocks();
    EXPECT_EQ(blocks[0].segment, buffer);
    EXPECT_EQ(blocks[0].size, 10);
    EXPECT_TRUE(blocks[0].used);
    // Released: the variables describe no memory, so a new image cannot
    // land in the paragraphs just given back.
    EXPECT_EQ(var(0x05CE), 0);
    EXPECT_EQ(var(0x05D0), 0);
    // With no buffer, capture returns the scratch paragraph inside the driver's segment and
    // reports 0 rows, so callers still get a readable image header.
    uint16_t late = gfx_call(2, {0, 0, 0, 16, 1});
    EXPECT_EQ(late, GFX_CS + 0x5B);
    EXPECT_EQ(pc_read16(late, 2), 0);
    EXPECT_EQ(pc_read8(static_cast<uint16_t>(buffer + 10), 0), 0);
}

TEST(GfxPages, ReleaseWithoutImagesFreesTheBlock)
{
    gfx_test_machine();
    uint16_t buffer = gfx_call(16);
    // The buffer takes all the free memory, so nothing else can be allocated until entry 8 has
    // run.
    EXPECT_FALSE(dos_arena_largest_free() > 0);
    EXPECT_EQ(gfx_call(8), 1);
    EXPECT_FALSE(dos_arena_knows(buffer) && dos_arena_blocks()[0].used);
    EXPECT_EQ(gfx_call(8), 1); // no buffer any more
}

TEST(GfxPages, FullBufferKeepsTheRowsSoFarAndItsBlock)
{
    gfx_test_machine();
    // A buffer of 3 paragraphs: 48 bytes, room for a 4-byte header and
    // rows of 4 + 10 bytes: three rows fit, then refusal.
    uint16_t filler = dos_arena_alloc(static_cast<uint16_t>(dos_arena_largest_free() - 4));
    ASSERT_NE(filler, 0);
    uint16_t buffer = gfx_call(16);
    ASSERT_NE(buffer, 0);
    ASSERT_EQ(var(0x05D0), buffer + 3);
    pc_fill(0xA000, 0, 3, 320 * 5);
    // Three rows end at byte 4 + 3 * 14 = 46, and a fourth would need 60 of the 48 available. The
    // height in the header becomes 3, the rows stored, not the 5 asked for.
    uint16_t image = gfx_call(2, {0, 0, 0, 10, 5});
    EXPECT_EQ(image, buffer);
    EXPECT_EQ(pc_read16(image, 2), 3);
    // Used up: the next image goes to the scratch paragraph with no rows,
    // the block stays known, and the release keeps every image.
    pc_write16(GFX_CS, 0x05CC, static_cast<uint16_t>(buffer + 3));
    uint16_t next = gfx_call(2, {0, 0, 0, 10, 2});
    EXPECT_EQ(next, GFX_CS + 0x5B);
    EXPECT_EQ(pc_read16(next, 2), 0);
    EXPECT_EQ(var(0x05CE), buffer);
    EXPECT_EQ(gfx_call(8), 1);
    EXPECT_TRUE(dos_arena_knows(buffer));
    EXPECT_EQ(var(0x05CE), 0);
}

TEST(GfxPages, ImageEntriesOneByOne)
{
    gfx_test_machine();
    uint16_t buffer = gfx_call(16);
    // Entry 31 opens an image of width 4 and height 2, each call of entry 30 adds one row from the
    // test data segment, and entry 29 closes it and returns its segment.
    gfx_call(31, {4, 2});
    const uint8_t row1[4] = {0, 0, 8, 0};
    const uint8_t row2[4] = {1, 2, 3, 4};
    pc_copy_in(TEST_DS, 0x200, row1, 4);
    pc_copy_in(TEST_DS, 0x204, row2, 4);
    EXPECT_EQ(gfx_call(30, {0x200}), 1);
    EXPECT_EQ(gfx_call(30, {0x204}), 1);
    EXPECT_EQ(gfx_call(29), buffer);
    // Width 4 and height 2 come first. Row 1 is stored as length 1, skip 2 and the pixel 8; row 2
    // as length 4, skip 0 and its four pixels. The 17 bytes move the next free paragraph on by 2.
    const uint8_t expected[] = {4, 0, 2, 0, 1, 0, 2, 0, 8, 4, 0, 0, 0, 1, 2, 3, 4};
    for (size_t i = 0; i < sizeof expected; ++i) {
        EXPECT_EQ(pc_read8(buffer, static_cast<uint16_t>(i)), expected[i]) << i;
    }
    EXPECT_EQ(var(0x05CC), buffer + 2);
}

} // namespace
