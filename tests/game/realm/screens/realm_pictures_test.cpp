// Message scrolls drawn by the resident graphics driver with the kit's
// font onto the emulated display, compared with reference pictures. Beside
// the references, the boxes are held to their layout (screen_layout_check):
// frame, fill and glyphs where the box's x, y, width and text put them,
// which does not come from the code.
#include <gtest/gtest.h>

#include "drivers/gfx_driver.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_calls.h"
#include "game/realm/screens/screens_data.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/game/realm/screens/screens_rig.h"
#include "tests/support/glyphs_builder.h"
#include "tests/support/realm_screens_kit.h"
#include "tests/support/realm_stand_ins.h"
#include "tests/support/reference_image.h"
#include "tests/support/screen_layout_check.h"

namespace {

constexpr uint16_t PAGE1 = 0x6000, PAGE2 = 0x7000;
constexpr uint16_t STYLES = 0x3000, TEXTS = 0x3800, PICTURES = 0x3C00;
constexpr uint16_t LISTS = 24000;

std::vector<uint8_t> waited_screen;

class RealmPicturesTest : public ScreensRig {
  protected:
    RealmPicturesTest()
    {
        pixeldrv_install(glyphs_font_set({font}));
        entry_points.gfx_entry = gfx_entry;
        realm_gate(GFX_SET_PAGE_SEGMENT, 0x1000, {0, 0xA000});
        realm_gate(GFX_SET_PAGE_SEGMENT, 0x1000, {1, PAGE1});
        realm_gate(GFX_SET_PAGE_SEGMENT, 0x1000, {2, PAGE2});
        paint_portrait_sheet(PAGE2);
        stand_ins.pictures["PIC5.PIC"] = [](uint16_t page) {
            paint_scroll_picture(kit_gfx_page_segment(page), 0);
        };
        stand_ins.pictures["PIC6.PIC"] = [](uint16_t page) {
            paint_scroll_picture(kit_gfx_page_segment(page), 1);
        };
        pc_write16(HAND_OVER_SEGMENT, hand_over::DISPLAY_KIND, 4);
        pc_write16(HAND_OVER_SEGMENT, hand_over::FULL_GRAPHICS, 0);
        put16(REALM_GAME_STAGE, 1);
        const char* name = "Yu";
        for (int i = 0; i < 3; ++i) {
            pc_write8(HAND_OVER_SEGMENT, static_cast<uint16_t>(hand_over::PLAYER_NAME + i),
                      static_cast<uint8_t>(i < 2 ? name[i] : 0));
        }
        // Names, the stage's era, the counts the fields read.
        ds_table(REALM_GIVEN_NAME_TEXTS, {"", "Aki", "Bo", "Chi", "Dai", "Emi"});
        ds_table(REALM_STAGE_TEXTS_A, {"", "spring", "summer", "autumn"});
        put_text(REALM_TITLE_TEXT_FIFTH, "Grey ");
        ds_table(REALM_PROVINCE_NAME_TEXTS, {"North", "East", "South", "West", "Hill", "Vale"});
        for (int k = 0; k < 6; ++k) {
            put16(realm_person_field(k, REALM_PERSON_NAME_INDEX), static_cast<uint16_t>(k));
            put16(realm_person_field(k, REALM_PERSON_PROVINCE), static_cast<uint16_t>(k));
        }
        put16(realm_person_field(0, REALM_PERSON_TROOPS), 42);
        put16(REALM_MESSAGE_PARAM1, 2);
        put16(REALM_MESSAGE_PARAM3, 7);
        // Cell lists 0 to 4 in the data segment, list 5 in far memory.
        const char* cells[6] = {"\xFF\xFE\xEF", "\x6F\x6E\x5F", "\xF6\xF7\xE6",
                                "\x66\x67\x56", "\xBB\xAB\xBA", "\x9D\x8D\x7D\x9C"};
        for (int i = 0; i < 5; ++i) {
            uint16_t at = static_cast<uint16_t>(LISTS + 8 * i);
            put_text(at, cells[i]);
            put16(static_cast<uint16_t>(REALM_CELL_LISTS + 32 * i + 2), at);
        }
        put_far_text(0x3E00, 0, cells[5]);
        put16(REALM_CELL_LIST_TABLE + 4, 0);
        put16(REALM_CELL_LIST_TABLE + 6, 0x3E00);
        // Pictures 5 and 6 of the list.
        for (uint16_t k = 5; k <= 6; ++k) {
            uint16_t at = static_cast<uint16_t>(16 * k);
            put_far_text(PICTURES, at, "PIC" + std::to_string(k));
            pc_write16(PICTURES, static_cast<uint16_t>(at + 10), 120);
            pc_write8(PICTURES, static_cast<uint16_t>(at + 12), 100);
            put16(static_cast<uint16_t>(REALM_SCROLL_PICTURE_TABLE + 4 * k), at);
            put16(static_cast<uint16_t>(REALM_SCROLL_PICTURE_TABLE + 4 * k + 2), PICTURES);
        }
        text(1, "Hail @HERO of the @ERA! \x8CYour @troops men wait for @NAME\x80 and @COUNT more.");
        text(2, "Choose a road");
        text(20, "North road");
        text(21, "East road");
        text(22, "South road");
        text(23, "West road");
    }
    void ds_table(uint16_t base, std::initializer_list<std::string> texts)
    {
        uint16_t k = 0;
        for (const std::string& t : texts) {
            put_text(next_text_, t);
            put16(static_cast<uint16_t>(base + 2 * k++), next_text_);
            next_text_ = static_cast<uint16_t>(next_text_ + t.size() + 1);
        }
    }
    static void text(uint16_t n, const std::string& t) { kit_put_text_number(n, t, TEXTS); }
    static void style(uint16_t n, const ScrollStyle& s) { kit_put_scroll_style(n, s, STYLES); }
    void draw(uint16_t n, std::initializer_list<uint16_t> options = {})
    {
        std::vector<uint16_t> w{n};
        w.insert(w.end(), options.begin(), options.end());
        w.resize(10, 0);
        call_far(draw_message_scroll, {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9]});
    }
    static ScrollStyle tiled()
    {
        ScrollStyle s;
        s.text = 1;
        s.x = 70;
        s.y = 20;
        s.width = 180;
        s.fill = 7;
        s.colours = 0x41;
        s.background = 3;
        s.cell_lists = {1, 1, 1, 1, 1, 1};
        s.frame_colour = 14;
        s.slot0 = {0, 4, 60, 0};
        s.slot1 = {1, 252, 90, 0};
        return s;
    }
    void clear_screen(uint8_t colour)
    {
        for (uint32_t i = 0; i < 64000; ++i) {
            pc_write8(0xA000, static_cast<uint16_t>(i), colour);
        }
    }
    static void expect_reference(const std::string& name, const std::vector<uint8_t>& ppm)
    {
        expect_reference_image("tests/game/realm/screens/reference/" + name + ".ppm", ppm);
    }
    // The main screen's font 1: 5 pixels and 1 of spacing, 7 rows.
    const GlyphFont font = glyphs_pattern_font(0x20, 0x7E, 1, 5, 7, 1, 1);
    RealmStandIns stand_ins;

  private:
    uint16_t next_text_ = 22000;
};

TEST_F(RealmPicturesTest, TiledScrollWithPortraitsAndFields)
{
    style(10, tiled());
    clear_screen(0);
    draw(10);
    expect_reference("tiled_scroll", kit_page_ppm(0xA000));
    // Independent: the fields filled in by hand (the hero Yu, the era of
    // stage 1, person 0's 42 troops, person 2's given name Bo in colour 12,
    // the count 7), the box at the style's place in its colours.
    const std::string text = "Hail Yu of the spring! \x8CYour 42 men wait for Bo\x80 and 7 more.";
    ExpectedScreen box;
    paint_scroll_box(box, {70, 20, 180, text, {}, &font, 1, 7, 14});
    expect_screen_layout(indexed_page(0xA000), box, "tiled scroll");
    // The same at display kind 0: plain colours.
    pc_write16(HAND_OVER_SEGMENT, hand_over::DISPLAY_KIND, 0);
    style(10, tiled());
    clear_screen(0);
    draw(10);
    expect_reference("tiled_scroll_plain", kit_page_ppm(0xA000));
    // Plain colours: text and frame 15 on fill 0.
    ExpectedScreen plain;
    paint_scroll_box(plain, {70, 20, 180, text, {}, &font, 15, 0, 15});
    expect_screen_layout(indexed_page(0xA000), plain, "plain tiled scroll");
}

TEST_F(RealmPicturesTest, MenuWithEveryOtherOption)
{
    ScrollStyle s = tiled();
    s.text = 2;
    s.slot0 = {};
    s.slot1 = {};
    s.options_on = 2;
    s.options = {20, 21, 22, 23, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    style(11, s);
    clear_screen(0);
    draw(11, {0, 1, 0, 1});
    EXPECT_EQ(get16(REALM_CHOICE_ROW_COUNT), 2);
    expect_reference("menu_scroll", kit_page_ppm(0xA000));
    // Independent: the box of tiled() holding the text and options 1 and
    // 3 on their own lines, text colour 1, fill 7, frame 14.
    ExpectedScreen box;
    paint_scroll_box(box, {70, 20, 180, "Choose a road", {"East road", "West road"}, &font, 1, 7, 14});
    expect_screen_layout(indexed_page(0xA000), box, "menu");
}

TEST_F(RealmPicturesTest, PlainBackgroundWithAPicture)
{
    ScrollStyle s;
    s.text = 2;
    s.x = 140;
    s.y = 40;
    s.width = 160;
    s.fill = 1;
    s.colours = 0x4E;
    s.background = 32;
    s.slot0 = {5, 10, 50, 0};
    style(12, s);
    pc_write16(HAND_OVER_SEGMENT, hand_over::FULL_GRAPHICS, 1);
    clear_screen(9);
    draw(12);
    expect_reference("picture_scroll_full", kit_page_ppm(0xA000));
    // Independent: the box beside the picture, text and frame colour 14 on
    // fill 1.
    ExpectedScreen box;
    paint_scroll_box(box, {140, 40, 160, "Choose a road", {}, &font, 14, 1, 14});
    expect_screen_layout(indexed_page(0xA000), box, "box with a picture");
    pc_write16(HAND_OVER_SEGMENT, hand_over::FULL_GRAPHICS, 0);
    style(12, s);
    clear_screen(9);
    draw(12);
    expect_reference("picture_scroll_plain", kit_page_ppm(0xA000));
    expect_screen_layout(indexed_page(0xA000), box, "box without its picture");
}

TEST_F(RealmPicturesTest, DissolvingPortraitShowsDuringItsWaitThenTheSavedScroll)
{
    ScrollStyle s = tiled();
    s.slot0 = {0, 4, 60, 2};
    s.slot1 = {};
    style(13, s);
    link.wait_ticks = [](void*, uint16_t) { waited_screen = kit_page_ppm(0xA000); };
    clear_screen(0);
    draw(13);
    ASSERT_FALSE(waited_screen.empty());
    expect_reference("dissolve_wait", waited_screen);
    EXPECT_EQ(kit_page_ppm(0xA000), kit_page_ppm(PAGE1)) << "the saved scroll is back";
    expect_reference("dissolve_after", kit_page_ppm(0xA000));
    waited_screen.clear();
}

TEST_F(RealmPicturesTest, ScreenTiledWithOneTile)
{
    clear_screen(0);
    call_far(realm_tile_cells, {3, 0, 0, 10, 10});
    expect_reference("tiled_screen", kit_page_ppm(0xA000));
}

// The disk check blanks the whole main screen, whatever a box left on it.
TEST_F(RealmPicturesTest, TheDiskCheckScreenIsBlack)
{
    style(10, tiled());
    clear_screen(9);
    draw(10);
    call_far(realm_check_disk, {2});
    expect_reference("disk_check", kit_page_ppm(0xA000));
    // Independent: every pixel of the screen is colour 0.
    ExpectedScreen black;
    black.fill({0, 0, 320, 200}, 0);
    expect_screen_layout(indexed_page(0xA000), black, "disk check");
}

} // namespace
