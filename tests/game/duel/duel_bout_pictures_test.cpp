// The bout on the screen: the real graphics driver, the scene set-up on
// sheet pictures of the kit's twelve images, and reference pictures of the
// first frame of a bout, of wound marks on both sides and of the pause box.
#include <gtest/gtest.h>

#include <vector>

#include "drivers/gfx_driver.h"
#include "game/duel/duel.h"
#include "game/duel/duel_calls.h"
#include "game/duel/duel_entry.h"
#include "machine/pc/arena.h"
#include "machine/pc/entry_points.h"
#include "machine/programs/hand_over.h"
#include "tests/game/duel/bout_rig.h"
#include "tests/support/glyphs_builder.h"
#include "tests/support/picture_encoder.h"
#include "tests/support/reference_image.h"

namespace {

constexpr uint8_t FRAME = 14; // the sheets' frame colour, cleared by the set-up

struct Picture {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(320 * 200, 0);
    void fill(int x0, int y0, int w, int h, uint8_t colour)
    {
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                pixels[static_cast<size_t>(320 * y + x)] = colour;
            }
        }
    }
    std::vector<uint8_t> encoded() const
    {
        PictureEncoderInput input;
        input.width = 320;
        input.height = 200;
        input.pixels = pixels;
        return pic_encode_picture(input);
    }
};

// A body: head, trunk and legs in the fighter's colour, a transparent gap
// between the legs; a second image: a sword bar or a shadow.
void body(Picture& p, int x, int y, uint8_t colour, int pose)
{
    p.fill(x, y, 26, 42, FRAME);
    p.fill(x + 1, y + 1, 24, 40, 0);
    p.fill(x + 9, y + 1, 8, 8, 6);
    p.fill(x + 5, y + 10, 16, 16, colour);
    p.fill(x + 5, y + 26, 6, 15, colour);
    p.fill(x + 15, y + 26, 6, 15, colour);
    if (pose == 1) { // arms up
        p.fill(x + 1, y + 3, 4, 10, colour);
        p.fill(x + 21, y + 3, 4, 10, colour);
    } else if (pose == 2) { // lunging
        p.fill(x + 1, y + 14, 24, 3, colour);
    } else if (pose == 3) { // bent over
        p.fill(x + 5, y + 1, 16, 8, 0);
        p.fill(x + 2, y + 8, 8, 8, 6);
    }
}

void second(Picture& p, int x, int y, int kind)
{
    p.fill(x, y, 26, 14, FRAME);
    p.fill(x + 1, y + 1, 24, 12, 0);
    if (kind == 0) {
        p.fill(x + 3, y + 9, 20, 3, 8);
    } else {
        p.fill(x + 11, y + 1, 3, 12, 15);
    }
}

// Sheet kinds 2-5 as the kit's records lay them out; the last one loaded
// (kind 3) also holds the wound marks: a white box with one red square a
// wound.
std::vector<uint8_t> sheet(int kind)
{
    Picture p;
    p.fill(0, 0, 320, 200, FRAME);
    for (int k = 0; k < 4; ++k) {
        if (kind == 2 || kind == 4) {
            body(p, 10 + 40 * k, 10, kind == 2 ? 1 : 4, k);
        }
    }
    for (int k = 0; k < 2; ++k) {
        if (kind == 3 || kind == 5) {
            second(p, 10 + 40 * k, 70, k);
        }
    }
    if (kind == 3) {
        for (int k = 0; k < 4; ++k) {
            p.fill(122 + 46 * k, 162, 45, 37, 15);
            for (int w = 0; w <= k; ++w) {
                p.fill(122 + 46 * k + 4 + 10 * w, 175, 7, 7, 4);
            }
        }
    }
    return p.encoded();
}

// Sky, a horizon and a floor with stripes, so restores show.
std::vector<uint8_t> backdrop()
{
    Picture p;
    p.fill(0, 0, 320, 60, 9);
    p.fill(0, 60, 320, 140, 2);
    for (int y = 60; y < 200; y += 12) {
        p.fill(0, y, 320, 1, 10);
    }
    for (int x = 0; x < 320; x += 32) {
        p.fill(x, 60, 1, 140, 10);
    }
    return p.encoded();
}

class DuelBoutPictures : public BoutRig {
  protected:
    DuelBoutPictures()
    {
        PixelDriverTables tables;
        tables.driver_info[0] = 1; // pages alternate
        GlyphFont font = glyphs_pattern_font(0x20, 0x5A, 1, 6, 7, 2, 1);
        pixeldrv_install(glyphs_font_set({font, font, font}), tables);
        entry_points.gfx_entry = gfx_entry;
        dos_arena_reset(0x4000, 0x9FFF);
        passed_through = {SHOW_PAGE, DRAW_TEXT, FILL_BOX, PLAY_SOUND};
        hand_over(hand_over::SOUND_EFFECTS_MODE, 2);
        for (int kind = 2; kind <= 5; ++kind) {
            folder.write(ClashBuilder::sheet_names()[static_cast<size_t>(kind - 2)], sheet(kind));
        }
        folder.write(ClashBuilder::backdrop_names()[0], backdrop());
        for (uint16_t page = 1; page <= 3; ++page) {
            uint16_t segment = duel_gate(GFX_ALLOC_PAGE, 0x0100, {page});
            duel_gate(GFX_SET_PAGE_SEGMENT, 0x0108, {page, segment});
        }
        call(duel_load_picture, {75, 3});
        call(duel_setup_scene, {});
        duel_gate(GFX_SET_PAGE_PALETTE, 0x0110, {3, 7616});
        duel_gate(GFX_SET_PAGE_PALETTE, 0x0118, {2, 7634});
        duel_gate(GFX_APPLY_PAGE_PALETTE, 0x0120, {3});
        seed(1);
        stand_ins.clear();
    }
    void seed(uint16_t low)
    {
        put16(10854, low);
        put16(10856, 0);
    }
    DuelBout b;
};

TEST_F(DuelBoutPictures, FirstFrameOfABout)
{
    ASSERT_EQ(get16(DUEL_PLAYER_IMAGE_BASE), 6);
    ASSERT_EQ(get16(DUEL_IMAGE_B_BASE), 4);
    duel_bout_start(b);
    duel_bout_pass(b);
    expect_reference_image("tests/game/duel/reference/bout_first_frame.ppm", screen_ppm());
}

TEST_F(DuelBoutPictures, WoundMarksOnBothSides)
{
    duel_bout_start(b);
    duel_bout_pass(b);
    call(wound_fighter, {0});
    call(wound_fighter, {0});
    for (int k = 0; k < 3; ++k) {
        call(wound_fighter, {1});
    }
    set_fighter(DUEL_FIGHTER_STATE, 0, 71);
    set_fighter(DUEL_FIGHTER_STATE, 1, 39);
    duel_bout_move(b);
    EXPECT_EQ(fighter(DUEL_FIGHTER_WOUNDS, 0), 2);
    EXPECT_EQ(fighter(DUEL_FIGHTER_WOUNDS, 1), 3);
    expect_reference_image("tests/game/duel/reference/bout_wound_marks.ppm", screen_ppm());
}

TEST_F(DuelBoutPictures, PauseBox)
{
    duel_bout_start(b);
    duel_bout_pass(b);
    std::vector<uint8_t> paused;
    stand_in_answer[READ_KEY] = [&]() -> uint16_t {
        paused = screen_ppm();
        return ' ';
    };
    keys = {0x3920};
    duel_hot_keys(b);
    ASSERT_FALSE(paused.empty());
    expect_reference_image("tests/game/duel/reference/bout_pause_box.ppm", paused);
}

} // namespace
