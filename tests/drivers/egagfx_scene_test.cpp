// A scene drawn through the planar driver's entries in mode 0Dh and
// presented from the planes, compared with a reference picture
// (tests/support/reference_image.h); the same drawing through the resident driver
// in mode 13h, compared where the two drivers are meant to agree; and the
// entries in which they differ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/egagfx_driver.h"
#include "drivers/gfx_driver.h"
#include "machine/pc/arena.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "machine/pc/vga.h"
#include "tests/drivers/egagfx_fixture.h"
#include "tests/drivers/gfx_fixture.h"
#include "tests/support/reference_image.h"

namespace {

constexpr uint16_t WIN_PAGE = 0x100; // the whole page 1
constexpr uint16_t WIN_BOX = 0x120;  // a window on page 1 at (200, 120)
constexpr uint16_t TEXT = 0x200;
constexpr uint16_t ROW = 0x300;
constexpr uint16_t TABLES = 0x800;

// The two drivers' calls, with the few argument differences between them.
struct Driver {
    bool planar;
    uint16_t call(int entry, std::initializer_list<uint16_t> args = {}) const
    {
        return planar ? ega_call(entry, args) : gfx_call(entry, args);
    }
    void window(uint16_t offset, uint16_t page, uint16_t x0, uint16_t y0, uint16_t xmax, uint16_t ymax,
                uint16_t mode = 0, uint16_t colour = 15, uint16_t background = 0, uint16_t font = 1) const
    {
        if (planar) {
            ega_put_window(offset, page, x0, y0, xmax, ymax, mode, colour, background, font);
        } else {
            gfx_put_window(offset, page, x0, y0, xmax, ymax, mode, colour, background, font);
        }
    }
    void put_row(uint16_t y) const
    {
        if (planar) {
            call(17, {ROW, 1, y});
        } else {
            call(17, {ROW, 1, y, 320});
        }
    }
};

uint8_t picture(int x, int y)
{
    return static_cast<uint8_t>(((x / 20) + (y / 4)) % 15 + 1);
}

uint8_t ring(int x, int y)
{
    int d = (x - 8) * (x - 8) + (y - 8) * (y - 8);
    return d >= 16 && d < 49 ? static_cast<uint8_t>(1 + (x + y) % 15) : 0;
}

// The part of the scene both drivers draw alike: a page fill, picture rows,
// an image built from rows of one-byte pixels drawn plain and clipped,
// spans, points, lines, a copy and a recolouring, all on page 1.
void draw_common(const Driver& d)
{
    d.call(6, {1, 1});
    d.window(WIN_PAGE, 1, 0, 0, 319, 199, 1, 15, 2, 1);
    d.window(WIN_BOX, 1, 200, 120, 99, 59, 0, 14, 0, 2);

    std::vector<uint8_t> row(320);
    for (int y = 150; y < 180; ++y) {
        for (int x = 0; x < 320; ++x) {
            row[x] = picture(x, y);
        }
        pc_copy_in(EGA_TEST_DS, ROW, row.data(), 320);
        d.put_row(static_cast<uint16_t>(y));
    }

    d.call(16);
    d.call(31, {16, 16});
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            row[x] = ring(x, y);
        }
        pc_copy_in(EGA_TEST_DS, ROW, row.data(), 16);
        d.call(30, {ROW});
    }
    uint16_t figure = d.call(29);
    d.call(8);

    for (int r = 20; r < 60; ++r) {
        pc_write16(EGA_TEST_DS, static_cast<uint16_t>(TABLES + 2 * r),
                   static_cast<uint16_t>(60 - (r - 20) / 2));
        pc_write16(EGA_TEST_DS, static_cast<uint16_t>(TABLES + 440 + 2 * r),
                   static_cast<uint16_t>(60 + (r - 20)));
    }
    cpu.bx = WIN_PAGE;
    d.call(45);
    cpu.ax = 12 << 8;
    d.call(37);
    cpu.ax = 20;
    cpu.cx = 59;
    cpu.bx = TABLES;
    d.call(35);

    cpu.ax = 14 << 8;
    d.call(37);
    const int lines[][4] = {{0, 0, 319, 140}, {10, 130, 300, 125}, {150, 10, 152, 100}, {30, 5, 30, 5}};
    for (const auto& l : lines) {
        cpu.ax = static_cast<uint16_t>(l[0]);
        cpu.bx = static_cast<uint16_t>(l[1]);
        cpu.cx = static_cast<uint16_t>(l[2]);
        cpu.dx = static_cast<uint16_t>(l[3]);
        d.call(38);
    }
    cpu.ax = 15 << 8;
    d.call(37);
    for (int i = 0; i < 20; ++i) {
        cpu.ax = static_cast<uint16_t>(5 + 3 * i);
        cpu.bx = 100;
        d.call(34);
    }
    d.call(36);

    d.call(28, {WIN_PAGE, 100, 30, figure});
    d.call(28, {WIN_PAGE, 123, 36, figure});
    d.call(7, {WIN_BOX, static_cast<uint16_t>(-6), 10, figure});
    d.call(7, {WIN_BOX, 90, 50, figure});

    d.call(18, {WIN_PAGE, 40, 20, 60, 40, WIN_PAGE, 243, 10});
    d.call(3, {WIN_PAGE, 243, 10, 30, 40, 12, 13});
}

void draw_planar_scene()
{
    ega_test_machine();
    Driver d{true};
    draw_common(d);
    // The planar driver's own: text in its two fonts, a grabbed figure,
    // a page palette, the page shown.
    ega_put_text(TEXT, "KESTRUNE 1589");
    d.call(19, {WIN_PAGE, 8, 110, TEXT});
    const uint8_t coloured[] = {'A', 0x89, 'B', 'C', 'D', 0};
    pc_copy_in(EGA_TEST_DS, TEXT, coloured, sizeof coloured);
    d.call(19, {WIN_BOX, 4, 4, TEXT});
    d.call(16);
    uint16_t grabbed = d.call(2, {1, 100, 30, 16, 16});
    d.call(8);
    d.call(28, {WIN_PAGE, 280, 180, grabbed});
    std::vector<uint8_t> palette(17);
    for (int i = 0; i < 16; ++i) {
        palette[i] = static_cast<uint8_t>(i);
    }
    palette[16] = 4;
    ega_put_bytes(0x0400, palette);
    d.call(15, {1, 0x0400});
    d.call(4, {1});
    d.call(27, {1});
}

TEST(EgagfxScene, MatchesTheReference)
{
    draw_planar_scene();
    std::vector<uint8_t> frame(320 * 200);
    vga_frame_to_indexed(frame.data());
    auto shown = [&](int x, int y) { return frame[y * 320 + x]; };
    // The pixels that matter, as colour numbers of the default palette.
    auto value = [](uint8_t colour) { return static_cast<uint8_t>(colour < 8 ? colour : colour + 8); };
    EXPECT_EQ(shown(60, 20), value(12)); // the triangle's apex
    EXPECT_EQ(shown(0, 0), value(14));   // the first line's first pixel
    EXPECT_EQ(shown(30, 5), value(14));  // a one-pixel line
    EXPECT_EQ(shown(5, 100), value(15)); // points
    EXPECT_EQ(shown(6, 100), value(1));  // the fill between them
    EXPECT_EQ(shown(100 + 8, 30 + 2), value(ring(8, 2)));
    EXPECT_EQ(shown(100 + 8, 30 + 8), value(1)); // the ring's hole is transparent
    EXPECT_EQ(shown(202, 132), value(ring(8, 2)));
    EXPECT_EQ(shown(199, 132), value(1));           // nothing left of the box
    EXPECT_EQ(shown(246 + 17, 10 + 10), value(13)); // the copied apex, recoloured
    EXPECT_EQ(shown(243, 10), value(1));
    for (int x = 0; x < 320; x += 13) {
        EXPECT_EQ(shown(x, 160), value(picture(x, 160))) << x;
    }
    EXPECT_EQ(shown(280 + 8, 180 + 2), value(ring(8, 2))); // the grabbed figure
    EXPECT_EQ(vga_registers.attribute[0x11], 4);
    EXPECT_EQ(vga_registers.crtc[0x0C], 0x20);

    std::string ppm = ega_frame_ppm();
    expect_reference_image("tests/drivers/reference/egagfx_scene.ppm",
                           std::vector<uint8_t>(ppm.begin(), ppm.end()));
}

TEST(EgagfxScene, AgreesWithTheResidentDriverInMode13h)
{
    gfx_test_machine();
    Driver resident{false};
    gfx_call(33, {0});
    // The resident test machine's stack (its data segment's F000h) lies in
    // the arena's first paragraphs: keep the page clear of it.
    dos_arena_alloc(0x20);
    uint16_t page = gfx_call(0, {1});
    ASSERT_NE(page, 0);
    gfx_call(23, {1, page});
    draw_common(resident);
    std::vector<uint8_t> linear(64000);
    for (uint32_t i = 0; i < 64000; ++i) {
        linear[i] = gfx_pixel(page, static_cast<int>(i % 320), static_cast<int>(i / 320));
    }

    ega_test_machine();
    draw_common(Driver{true});
    int differing = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (ega_pixel(0xA200, x, y) != linear[y * 320 + x]) {
                if (++differing < 10) {
                    ADD_FAILURE() << "(" << x << ", " << y << "): planar " << int(ega_pixel(0xA200, x, y))
                                  << ", resident " << int(linear[y * 320 + x]);
                }
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
