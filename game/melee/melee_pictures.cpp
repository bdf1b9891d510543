// The melee's start-up pictures: pages 0, 2 and 4 set up, the work buffer
// taken, the four pictures loaded in turn onto page 2 and cut into the 372
// images of the image table (width, height and the driver's handle), then
// the work buffer trimmed. A page the driver cannot give ends the melee in
// text mode with 255 and a "brawl: " line.
#include <cstdio>

#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "machine/programs/hand_over.h"

namespace {

// A run of cuts: count images of w by h, columns x0 + dx i for i < columns,
// rows y0 + dy j, the column changing fastest.
struct Cuts {
    uint16_t count, w, h, x0, dx, columns, y0, dy;
};

constexpr Cuts SET_A[] = {
    {140, 16, 16, 0, 16, 20, 0, 16}, {19, 16, 16, 0, 16, 19, 112, 0}, {26, 24, 24, 0, 24, 13, 128, 24},
    {10, 24, 24, 0, 24, 10, 176, 0}, {1, 4, 5, 240, 0, 1, 176, 0},    {1, 4, 5, 264, 0, 1, 176, 0},
    {1, 24, 24, 288, 0, 1, 176, 0},
};
constexpr Cuts SET_B[] = {
    {1, 16, 32, 0, 0, 1, 0, 0},      {1, 16, 32, 16, 0, 1, 0, 0},   {1, 32, 16, 32, 0, 1, 0, 0},
    {1, 32, 16, 32, 0, 1, 16, 0},    {1, 16, 32, 64, 0, 1, 0, 0},   {1, 16, 32, 80, 0, 1, 0, 0},
    {1, 32, 16, 96, 0, 1, 0, 0},     {1, 32, 16, 96, 0, 1, 16, 0},  {6, 32, 32, 128, 32, 6, 0, 0},
    {40, 32, 32, 0, 32, 10, 32, 32}, {3, 32, 32, 0, 32, 3, 160, 0}, {5, 24, 5, 98, 0, 1, 160, 6},
    {1, 4, 23, 128, 0, 1, 162, 0},   {1, 4, 23, 137, 0, 1, 162, 0}, {1, 4, 23, 144, 0, 1, 162, 0},
    {1, 4, 23, 152, 0, 1, 162, 0},   {1, 24, 5, 162, 0, 1, 160, 0},
};
constexpr Cuts SET_C[] = {
    {91, 24, 24, 0, 24, 13, 0, 24},
    {6, 24, 24, 0, 24, 6, 168, 0},
    {8, 16, 16, 144, 16, 8, 168, 0},
};
constexpr Cuts SET_D[] = {
    {1, 28, 28, 192, 0, 1, 160, 0},
    {1, 64, 28, 224, 0, 1, 160, 0},
};

template <size_t N>
void load_set(uint16_t page, uint16_t name, const Cuts (&runs)[N], uint16_t ret)
{
    melee_call(melee_load_picture, ret, {page, name});
    for (const Cuts& c : runs) {
        for (uint16_t k = 0; k < c.count; ++k) {
            auto x = static_cast<uint16_t>(c.x0 + c.dx * (k % c.columns));
            auto y = static_cast<uint16_t>(c.y0 + c.dy * (k / c.columns));
            melee_call(melee_define_image, static_cast<uint16_t>(ret + 0x20), {page, x, y, c.w, c.h});
        }
    }
}

[[noreturn]] void page_failure(uint16_t page)
{
    melee_call(melee_set_video_mode, 0x99A0, {3});
    std::fprintf(stderr, "brawl: no memory for page %u\n", page);
    melee_exit(MODULE_EXIT_FAILURE);
}

} // namespace

void melee_load_pictures()
{
    if (melee_enter(melee_id(0x998A))) {
        return;
    }
    for (uint16_t page : {0, 2, 4}) {
        uint16_t segment = melee_gate(GFX_ALLOC_PAGE, static_cast<uint16_t>(0x9994 + 4 * page), {page});
        if (segment == 0) {
            page_failure(page);
        }
        melee_gate(GFX_SET_PAGE_SEGMENT, static_cast<uint16_t>(0x999C + 4 * page), {page, segment});
    }
    if (melee_ds8(MELEE_GRAPHICS_KIND) != 0) {
        melee_call(melee_set_display_word_hooked, 0x99C4, {3});
    }
    melee_gate(GFX_ALLOC_WORK_BUFFER, 0x99CB);
    melee_call(melee_open_archive, 0x99D6, {MELEE_ARCHIVE_NAME});
    melee_call(melee_load_picture_sets, 0x99DB);
    melee_gate(GFX_RELEASE_WORK_BUFFER, 0x99E2);
    melee_call(melee_close_archive, 0x99E7);
    melee_return();
}

void melee_load_picture_sets()
{
    if (melee_enter(melee_id(0x9F12))) {
        return;
    }
    melee_set_ds16(MELEE_IMAGE_COUNT, 0);
    melee_call(melee_load_picture_set_a, 0x9F22, {2});
    melee_call(melee_load_picture_set_b, 0x9F2C, {2});
    melee_call(melee_load_picture_set_c, 0x9F36, {2});
    melee_call(melee_load_picture_set_d, 0x9F40, {2});
    melee_return();
}

void melee_load_picture_set_a()
{
    if (melee_enter(melee_id(0x9A0A))) {
        return;
    }
    MeleeFrame f;
    load_set(f.arg8(0), MELEE_PICTURE_SET_NAMES[0], SET_A, 0x9A18);
    f.leave();
    melee_return();
}

void melee_load_picture_set_b()
{
    if (melee_enter(melee_id(0x9B78))) {
        return;
    }
    MeleeFrame f;
    load_set(f.arg8(0), MELEE_PICTURE_SET_NAMES[1], SET_B, 0x9B86);
    f.leave();
    melee_return();
}

void melee_load_picture_set_c()
{
    if (melee_enter(melee_id(0x9E16))) {
        return;
    }
    MeleeFrame f;
    load_set(f.arg8(0), MELEE_PICTURE_SET_NAMES[2], SET_C, 0x9E24);
    f.leave();
    melee_return();
}

void melee_load_picture_set_d()
{
    if (melee_enter(melee_id(0x9ECE))) {
        return;
    }
    MeleeFrame f;
    load_set(f.arg(0), MELEE_PICTURE_SET_NAMES[3], SET_D, 0x9EDC);
    f.leave();
    melee_return();
}

// (page, x, y, width, height): the next image, cut by the driver. The
// table holds 453 images; one more is not cut.
void melee_define_image()
{
    if (melee_enter(melee_id(0x9950))) {
        return;
    }
    MeleeFrame f;
    uint16_t n = melee_ds16(MELEE_IMAGE_COUNT);
    if (n < MELEE_IMAGE_ENTRIES) {
        melee_set_ds16(static_cast<uint16_t>(MELEE_IMAGE_WIDTH + 2 * n), f.arg(3));
        melee_set_ds16(static_cast<uint16_t>(MELEE_IMAGE_HEIGHT + 2 * n), f.arg(4));
        uint16_t handle =
            melee_gate(GFX_GRAB_IMAGE, 0x9972, {f.arg(0), f.arg(1), f.arg(2), f.arg(3), f.arg(4)});
        melee_set_ds16(static_cast<uint16_t>(MELEE_IMAGE_HANDLE + 2 * n), handle);
        melee_set_ds16(MELEE_IMAGE_COUNT, static_cast<uint16_t>(n + 1));
    }
    f.leave();
    melee_return();
}
