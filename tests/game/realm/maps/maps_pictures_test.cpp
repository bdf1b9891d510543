// The province maps, the walker and the Strategic Map drawn by the real
// graphics driver with a font, against reference pictures: a group of
// every marker kind on the player's province at stage 1 and on person 4's
// at stage 2, the walker after a few steps and on a seat, its card shown,
// the road's offers of a fight over the map, and the Strategic Map from the
// kit's map file with its panel.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "drivers/gfx_driver.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_data.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/support/glyphs_builder.h"
#include "tests/support/realm_maps_rig.h"
#include "tests/support/realm_screens_kit.h"
#include "tests/support/reference_image.h"
#include "tests/support/screen_layout_check.h"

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
        pixeldrv_install(glyphs_font_set({font}));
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
    const GlyphFont font = glyphs_pattern_font(0x20, 0x7E, 1, 5, 7, 1, 1);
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

// The Strategic Map as the player looks at it: Right from the player's
// province 12 to 13, then Enter. Independent: the screen black, then each
// province's runs of the kit's map file in its owner's colour of the
// kit's table, the panel cleared at the top left with the province's two
// lines centred at rows 20 and 30 in colour 15, and the cursor province 13
// drawn over it in its owner's colour or, as the blink left it, its
// highlight colour of the kit's table; while the map waits the cursor
// province shows both in turn.
TEST_F(RealmMapPictures, TheStrategicMapFromTheKitsMapFile)
{
    ASSERT_EQ(exit_status([&] { call_far(realm_load_strategic_map_data); }), -1);
    // Owners 0 to 8 in turn; province 13's owner 7 holds no portrait.
    auto owner_of = [](int p) { return p == 13 ? 7 : p % 9; };
    for (int p = 1; p <= 48; ++p) {
        pc_write8(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p),
                  static_cast<uint8_t>(owner_of(p)));
    }
    put_text(REALM_PROVINCE_LINE1_END, " LAND");
    put_text(REALM_PROVINCE_LINE2_END, " OF");
    // A key read flushes those typed ahead: Enter comes later. Between the
    // two the cursor province blinks: its first pixel at every idle call.
    const MapRunSpec first = strategic_map.runs[13][0];
    std::set<int> blink;
    keys = {0x4D00};
    idle_calls = 0;
    on_idle = [&](int call) {
        if (call > 20) {
            blink.insert(pc_read8(0xA000, static_cast<uint16_t>(320 * first.y + first.x)));
        }
        if (call == 60) {
            keys = {0x1C0D};
        }
    };
    call_far(realm_strategic_map, {50});
    ASSERT_TRUE(keys.empty());
    expect_reference("strategic_map");
    const IndexedScreen shot = indexed_page(0xA000);
    const auto own = static_cast<uint8_t>(RealmBuilder::owner_colour(7));
    const auto lit = static_cast<uint8_t>(RealmBuilder::highlight_colour(own));
    EXPECT_EQ(blink, (std::set<int>{own, lit})) << "the owner's colour and its highlight in turn";
    const uint8_t cursor_colour = shot.at(first.x, first.y);
    ExpectedScreen e;
    auto runs = [&](int p, uint8_t colour) {
        for (const MapRunSpec& r : strategic_map.runs[static_cast<size_t>(p)]) {
            e.fill({r.x, r.y, r.width, 1}, colour);
        }
    };
    e.fill({0, 0, 320, 200}, 0);
    for (int p = 1; p <= 48; ++p) {
        runs(p, static_cast<uint8_t>(RealmBuilder::owner_colour(owner_of(p))));
    }
    e.fill({0, 0, 260, 50}, 0);
    e.fill({10, 50, 64, 50}, 0);
    e.text(font, centred_x(font, "P13 LAND"), 20, "P13 LAND", 15);
    e.text(font, centred_x(font, "N13 OF"), 30, "N13 OF", 15);
    // The blink draws the cursor province over the panel's second line.
    runs(13, cursor_colour);
    expect_screen_layout(shot, e, "strategic map");
}

// A road encounter offers its fight in the menu of its kind's message
// (offer 270 + kind of the kit's tables) over the province map, as the
// menu waits for its key; Enter takes the first answer, passing by, and
// the walk's map comes back. Independent: each offer's box where its style
// puts it on the style's plain colour 2 (background 32), the message and
// both answers on their lines, the first row highlighted under the pointer
// 18 pixels left of the box.
TEST_F(RealmMapPictures, TheRoadsOffersOfAFight)
{
    struct Case {
        const char* name;
        uint8_t ground; // the cell's code: its row of the kit's road table
        uint16_t kind;
        std::string text;
        uint16_t x;
        uint8_t y;
        uint16_t width;
    };
    const Case cases[] = {
        {"duel", 53, 7, "A SWORDSMAN BARS THE ROAD. WILL YOU FIGHT HIM?", 40, 30, 240},
        {"melee", 52, 1, "BANDITS LIE IN WAIT BY THE FORD.", 70, 60, 180},
    };
    constexpr uint16_t STYLES = 0x3000, TEXTS = 0x3800, PASS_BY = 300, FIGHT = 301;
    kit_put_text_number(PASS_BY, "PASS BY", TEXTS);
    kit_put_text_number(FIGHT, "FIGHT", TEXTS);
    // A colour display: the style's own colours.
    pc_write16(HAND_OVER_SEGMENT, hand_over::DISPLAY_KIND, 4);
    static std::vector<uint8_t> shot;
    static IndexedScreen shown;
    static uint16_t (*read_key)(void*);
    read_key = link.read_key;
    link.read_key = [](void* user) {
        shot = kit_page_ppm(0xA000);
        shown = indexed_page(0xA000);
        return read_key(user);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw(1, HOME);
        set_ds16(REALM_HERO_X, 100);
        set_ds16(REALM_HERO_Y, 120);
        const IndexedScreen map = indexed_page(0xA000);
        auto message = static_cast<uint16_t>(270 + c.kind);
        ScrollStyle style;
        style.text = message;
        style.x = c.x;
        style.y = c.y;
        style.width = c.width;
        style.fill = 7;
        style.colours = 0x41;
        style.background = 32;
        style.frame_colour = 14;
        style.options_on = 2;
        style.options = {PASS_BY, FIGHT, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        kit_put_scroll_style(message, style, STYLES);
        kit_put_text_number(message, c.text, TEXTS);
        RealmDrawQueue queue;
        queue.draws = {0, 3}; // an encounter, column 3
        set_ds16(REALM_ROAD_FIGHTS, 0);
        shot.clear();
        // The menu's wait flushes the keys typed ahead: Enter comes later.
        idle_calls = 0;
        on_idle = [this](int call) {
            if (call == 100) {
                keys = {0x1C0D};
            }
        };
        EXPECT_EQ(call_far(road_encounter, {c.ground}), 0);
        EXPECT_EQ(ds16(REALM_ROAD_FIGHTS), 0) << "passed by";
        ASSERT_FALSE(shot.empty());
        expect_reference_image(std::string("tests/game/realm/maps/reference/road_offer_") + c.name + ".ppm",
                               shot);
        ScrollBoxLayout box{c.x, c.y, c.width, c.text, {"PASS BY", "FIGHT"}, &font, 1, 7, 14};
        ExpectedScreen e;
        e.fill({0, 0, 320, 200}, 2);
        paint_scroll_box(e, box);
        const int row = scroll_option_row(box, 0);
        e.recolour({c.x + 4, row, c.width - 8, 10}, 1, 4);
        e.unknown({c.x - 18, row, 22, 7});
        expect_screen_layout(shown, e, c.name);
        // The walk's map is back, the walker standing at the hero's place.
        ExpectedScreen back;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                back.fill({x, y, 1, 1}, map.at(x, y));
            }
        }
        back.unknown({100, 120, 18, 14});
        expect_screen_layout(indexed_page(0xA000), back, std::string(c.name) + ": the map again");
    }
    link.read_key = read_key;
}

} // namespace
