// A scene drawn through the driver's entries onto the display, compared
// with a reference picture (tests/support/reference_image.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gfx_driver.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "tests/drivers/gfx_fixture.h"
#include "tests/support/reference_image.h"

namespace {

constexpr uint16_t WIN_PAGE = 0x100;   // the whole page 1
constexpr uint16_t WIN_BOX = 0x120;    // a window on page 1 at (200, 120)
constexpr uint16_t WIN_SCREEN = 0x140; // the display
constexpr uint16_t TEXT = 0x200;
constexpr uint16_t TABLES = 0x800;

std::vector<uint8_t> frame_ppm()
{
    std::string header = "P6\n320 200\n255\n";
    std::vector<uint8_t> ppm(header.begin(), header.end());
    for (uint32_t i = 0; i < 64000; ++i) {
        uint8_t index = pc_read8(0xA000, static_cast<uint16_t>(i));
        for (int k = 0; k < 3; ++k) {
            ppm.push_back(static_cast<uint8_t>((fake_video.dac[index][k] & 63) * 255 / 63));
        }
    }
    return ppm;
}

void draw_scene(uint16_t* page_out)
{
    gfx_test_machine();
    gfx_call(33, {0});
    uint16_t page = gfx_call(0, {1});
    ASSERT_NE(page, 0);
    *page_out = page;
    gfx_call(23, {1, page});
    gfx_call(6, {1, 1});
    gfx_put_window(WIN_PAGE, 1, 0, 0, 319, 199, 1, 15, 2, 1);
    gfx_put_window(WIN_BOX, 1, 200, 120, 99, 59, 0, 14, 0, 2);
    gfx_put_window(WIN_SCREEN, 0, 0, 0, 319, 199);

    // A figure cut from the page: a ring on transparent ground.
    gfx_call(16);
    cpu.bx = WIN_PAGE;
    gfx_call(45);
    gfx_call(6, {1, 0});
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            int d = (x - 8) * (x - 8) + (y - 8) * (y - 8);
            if (d >= 16 && d < 49) {
                pc_write8(page, static_cast<uint16_t>(320 * y + x), static_cast<uint8_t>(32 + x + y));
            }
        }
    }
    uint16_t figure = gfx_call(2, {1, 0, 0, 16, 16});
    gfx_call(8);
    gfx_call(6, {1, 1});

    // Spans: a triangle in colour 40.
    for (int r = 20; r < 60; ++r) {
        pc_write16(TEST_DS, static_cast<uint16_t>(TABLES + 2 * r), static_cast<uint16_t>(60 - (r - 20) / 2));
        pc_write16(TEST_DS, static_cast<uint16_t>(TABLES + 440 + 2 * r),
                   static_cast<uint16_t>(60 + (r - 20)));
    }
    cpu.ax = 40 << 8;
    gfx_call(37);
    cpu.ax = 20;
    cpu.cx = 59;
    cpu.bx = TABLES;
    gfx_call(35);

    // Lines and points in colour 50.
    cpu.ax = 50 << 8;
    gfx_call(37);
    const int lines[][4] = {{0, 0, 319, 199}, {319, 0, 0, 199}, {10, 190, 300, 185}, {150, 10, 152, 100}};
    for (const auto& l : lines) {
        cpu.ax = static_cast<uint16_t>(l[0]);
        cpu.bx = static_cast<uint16_t>(l[1]);
        cpu.cx = static_cast<uint16_t>(l[2]);
        cpu.dx = static_cast<uint16_t>(l[3]);
        gfx_call(38);
    }
    for (int i = 0; i < 20; ++i) {
        cpu.ax = static_cast<uint16_t>(5 + 3 * i);
        cpu.bx = 100;
        gfx_call(34);
    }

    // Figures: plain, and clipped at the box's edges.
    gfx_call(28, {WIN_PAGE, 100, 30, figure});
    gfx_call(28, {WIN_PAGE, 120, 36, figure});
    gfx_call(7, {WIN_BOX, static_cast<uint16_t>(-6), 10, figure});
    gfx_call(7, {WIN_BOX, 90, 50, figure});

    // Text in the two fonts: opaque fixed, transparent proportional with a
    // colour code, clipped at the box's right edge.
    gfx_put_text(TEXT, "KESTRUNE 1589");
    gfx_call(19, {WIN_PAGE, 8, 110, TEXT});
    const uint8_t coloured[] = {'0', '1', 0x8C, '2', 'A', 'B', 'C', 'D', 'E', 'F', 0};
    pc_copy_in(TEST_DS, TEXT, coloured, sizeof coloured);
    cpu.bp = WIN_BOX;
    cpu.bx = TEXT;
    cpu.cx = 4;
    cpu.dx = 4;
    gfx_call(39);
    gfx_put_text(TEXT, "GATE");
    gfx_put_window(WIN_BOX + 40, 1, 0, 0, 40, 199, 1, 15, 3, 1);
    cpu.bp = WIN_BOX + 40;
    cpu.bx = TEXT;
    cpu.cx = static_cast<uint16_t>(-5);
    cpu.dx = 140;
    gfx_call(39);

    // A copy and a recolouring.
    gfx_call(18, {WIN_PAGE, 40, 20, 60, 40, WIN_PAGE, 240, 10});
    gfx_call(3, {WIN_PAGE, 240, 10, 30, 40, 40, 41});

    // Onto the display, then a dissolve of the same page.
    gfx_call(27, {1});
    gfx_call(10, {1});
    // Spans copied back from the display (identical), a swap there and back.
    for (int r = 150; r < 160; ++r) {
        pc_write16(TEST_DS, static_cast<uint16_t>(TABLES + 2 * r), 0);
        pc_write16(TEST_DS, static_cast<uint16_t>(TABLES + 400 + 2 * r), 319);
    }
    cpu.ax = 150;
    cpu.cx = 159;
    cpu.bx = TABLES;
    cpu.si = 0;
    cpu.di = 1;
    gfx_call(46);
    gfx_call(32, {1});
    gfx_call(32, {1});

    // Palette: register 100 from rgb 200, page palette of page 2 (16
    // colours from 32), the flicker.
    gfx_call(24, {100, 200});
    gfx_call(4, {2});
    gfx_call(47);
}

TEST(GfxScene, MatchesTheReference)
{
    uint16_t page = 0;
    draw_scene(&page);

    // The pixels that matter, independent of the reference.
    EXPECT_EQ(gfx_pixel(0xA000, 60, 20), 40);  // the triangle's apex
    EXPECT_EQ(gfx_pixel(0xA000, 240, 10), 1);  // the copied corner, recoloured nothing
    EXPECT_EQ(gfx_pixel(0xA000, 260, 20), 41); // the copied apex, recoloured
    EXPECT_EQ(gfx_pixel(0xA000, 0, 0), 50);    // the first line's first pixel
    EXPECT_EQ(gfx_pixel(0xA000, 319, 199), 50);
    EXPECT_EQ(gfx_pixel(0xA000, 5, 100), 50); // points
    EXPECT_EQ(gfx_pixel(0xA000, 6, 100), 1);
    EXPECT_EQ(gfx_pixel(0xA000, 100 + 8, 30 + 2), 32 + 8 + 2); // the figure's ring
    EXPECT_EQ(gfx_pixel(0xA000, 100 + 8, 30 + 8), 1);          // its hole is transparent
    EXPECT_EQ(gfx_pixel(0xA000, 202, 132), 32 + 8 + 2);        // the clipped figure
    EXPECT_EQ(gfx_pixel(0xA000, 199, 132), 1);                 // nothing left of the box
    for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(gfx_pixel(0xA000, x, 155), gfx_pixel(page, x, 155));
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(fake_video.dac[100][k], pc_read8(GFX_DS, static_cast<uint16_t>(0xCE + 3 * 200 + k)));
        EXPECT_EQ(fake_video.dac[5][k], pc_read8(GFX_DS, static_cast<uint16_t>(0xCE + 3 * 37 + k)));
    }
    EXPECT_EQ(fake_video.border, 0); // page 2's border colour 32 stands at position 0
    EXPECT_EQ(fake_video.dac[0x0D][0],
              pc_read8(GFX_CS, static_cast<uint16_t>(0x0DAA + 3 * pc_read8(GFX_CS, 0x094F))));

    std::vector<uint8_t> ppm = frame_ppm();
    expect_reference_image("tests/drivers/reference/gfx_scene.ppm", ppm);
}

} // namespace
