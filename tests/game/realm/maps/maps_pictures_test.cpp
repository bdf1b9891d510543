// The province maps and the walker drawn by the real graphics driver with a
// font, against reference pictures: a group of every marker kind on the
// player's province at stage 1 and on person 4's at stage 2, and the
// walker after a few steps and on a seat, its card shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gfx_driver.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/screens/realm_screens.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/support/glyphs_builder.h"
#include "tests/support/realm_maps_rig.h"
#include "tests/support/realm_screens_kit.h"
#include "tests/support/reference_image.h"

namespace {

constexpr uint16_t HOME = 12, PERSON4_HOME = 7;

class RealmMapPictures : public RealmMapsRig {
  protected:
    RealmMapPictures()
    {
        load_image();
        set_person_word(0, REALM_PERSON_PROVINCE, HOME);
        set_person_word(4, REALM_PERSON_PROVINCE, PERSON4_HOME);
        for (int k = 0; k < 6; ++k) {
            set_person_word(k, REALM_PERSON_NAME_INDEX, static_cast<uint16_t>(10 + k));
        }
        const std::string hero = "HERO";
        for (size_t i = 0; i <= hero.size(); ++i) {
            pc_write8(HAND_OVER_SEGMENT, static_cast<uint16_t>(hand_over::PLAYER_NAME + i),
                      i < hero.size() ? static_cast<uint8_t>(hero[i]) : 0);
        }
        ProvinceFileBuilder file;
        file.cell(0, 0) = 102;
        file.cell(0, 1) = 106;
        file.runs = {{150, 0, 320}, {151, 0, 320}, {152, 20, 200}, {100, 160, 40}};
        for (uint8_t kind = 0; kind <= 41; ++kind) {
            auto x = static_cast<uint16_t>(8 + 44 * (kind % 7));
            auto y = static_cast<uint8_t>(8 + 24 * (kind / 7));
            uint8_t index = kind >= 30 && kind <= 37 ? static_cast<uint8_t>(kind - 29)
                            : kind == 39             ? 1
                                                     : static_cast<uint8_t>(kind % 4);
            file.groups.push_back({kind, {{x, y, index}}});
        }
        provinces[HOME] = file;
        provinces[PERSON4_HOME] = file;
        write_files();
        pixeldrv_install(glyphs_font_set({glyphs_pattern_font(0x20, 0x7E, 1, 5, 7, 1, 1)}));
        entry_points.gfx_entry = gfx_entry;
        realm_gate(GFX_SET_PAGE_SEGMENT, 0x1000, {0, 0xA000});
        realm_gate(GFX_SET_PAGE_SEGMENT, 0x1000, {1, 0x6000});
        realm_gate(GFX_SET_PAGE_SEGMENT, 0x1000, {2, 0x7000});
        realm_screens_register_links();
        EXPECT_EQ(exit_status([&] { call_far(realm_province_map_setup); }), -1);
    }
    void draw(uint16_t stage, uint16_t n)
    {
        set_stage(stage);
        ASSERT_EQ(exit_status([&] { call_far(load_province_map, {n}); }), -1);
        ASSERT_EQ(exit_status([&] { call_far(realm_draw_province_map, {n}); }), -1);
    }
    static void expect_reference(const std::string& name)
    {
        expect_reference_image("tests/game/realm/maps/reference/" + name + ".ppm", kit_page_ppm(0xA000));
    }
};

TEST_F(RealmMapPictures, EveryMarkerKind)
{
    draw(1, HOME);
    expect_reference("province_stage1_home");
    // The work page holds the finished map.
    for (uint32_t at = 0; at < 64000; at += 97) {
        ASSERT_EQ(pc_read8(0x6000, static_cast<uint16_t>(at)), pc_read8(0xA000, static_cast<uint16_t>(at)))
            << at;
    }
    draw(2, PERSON4_HOME);
    expect_reference("province_stage2_person4");
}

TEST_F(RealmMapPictures, TheWalkerAfterSteps)
{
    draw(1, HOME);
    set_ds16(REALM_HERO_X, 100);
    set_ds16(REALM_HERO_Y, 120);
    set_ds16(REALM_WALK_SAVED_FACING, 3);
    idle_calls = 0;
    on_idle = [this](int call) {
        pc_write8(REALM_DATA_SEGMENT, REALM_KEY_AXIS1, call <= 12 ? 90 : 0);
        pc_write8(REALM_DATA_SEGMENT, REALM_KEY_AXIS0, call <= 6 ? 90 : 0);
        if (call == 13) {
            keys = {0x1000};
        }
    };
    EXPECT_EQ(exit_status([&] { call_far(province_walk); }), 0);
    EXPECT_GT(ds16(REALM_HERO_X), 100);
    expect_reference("walker_after_steps");
}

TEST_F(RealmMapPictures, TheWalkerOnASeatWithItsCard)
{
    draw(1, HOME);
    paint_portrait_sheet(0x7000);
    // Left held from the strip beside the seat 102 (the player's) at the
    // top left until the hero stands on it.
    set_ds16(REALM_HERO_X, 12);
    set_ds16(REALM_HERO_Y, 2);
    idle_calls = 0;
    on_idle = [this](int call) {
        pc_write8(REALM_DATA_SEGMENT, REALM_KEY_AXIS1, call <= 16 ? 0xA6 : 0);
        if (call == 17) {
            keys = {0x1000};
        }
    };
    EXPECT_EQ(exit_status([&] { call_far(province_walk); }), 0);
    EXPECT_LT(ds16(REALM_HERO_X), 7);
    // The card of the seat's person beside the hero, the portrait with
    // its name.
    EXPECT_EQ(ds16(REALM_PORTRAIT_X), 46);
    EXPECT_EQ(ds16(REALM_PORTRAIT_Y), 20);
    expect_reference("walker_with_card");
}

} // namespace
