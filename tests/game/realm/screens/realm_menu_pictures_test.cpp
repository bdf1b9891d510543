// The player's destination and attack-target menus drawn by the resident
// graphics driver with the kit's font, as each waits for its key: the
// persons of the player's circle in rank order, one line each with its
// lead text and given name, the choice list's pointer on the first row.
// Beside each reference picture the menu is held to its layout
// (screen_layout_check): the box, its lines and the highlighted row where
// the style and the listing rule put them, which does not come from the
// code.
#include <gtest/gtest.h>

#include "drivers/gfx_driver.h"
#include "game/realm/core/realm_data.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/events/realm_plans.h"
#include "game/realm/screens/realm_screens.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/game/realm/screens/input_rig.h"
#include "tests/support/glyphs_builder.h"
#include "tests/support/realm_screens_kit.h"
#include "tests/support/realm_tables.h"
#include "tests/support/reference_image.h"
#include "tests/support/screen_layout_check.h"

namespace {

constexpr uint16_t STYLES = 0x3000, TEXTS = 0x3800;
constexpr uint16_t VISIT_LEAD = 1015, ATTACK_LORD_LEAD = 976, ATTACK_LEAD = 998;
constexpr uint16_t DECISION150_TAKEN = 33080, DEMAND_MADE = 25366;
constexpr uint16_t LINE_TEXTS = 40;

class RealmMenuPictures : public InputRig {
  protected:
    RealmMenuPictures()
    {
        realm_screens_register_links();
        RealmTableWriter w{[](uint16_t at, uint16_t v) { pc_write16(REALM_DATA_SEGMENT, at, v); },
                           [](uint16_t at, uint8_t v) { pc_write8(REALM_DATA_SEGMENT, at, v); }};
        write_realm_tables(w);
        pixeldrv_install(glyphs_font_set({font}));
        entry_points.gfx_entry = gfx_entry;
        realm_gate(23, 0x1000, {0, 0xA000});
        realm_gate(23, 0x1000, {1, 0x6000});
        realm_gate(23, 0x1000, {2, 0x7000});
        paint_portrait_sheet(0x7000);
        pc_write16(HAND_OVER_SEGMENT, hand_over::DISPLAY_KIND, 4);
        pc_write16(HAND_OVER_SEGMENT, hand_over::FULL_GRAPHICS, 0);
        set16(REALM_GAME_STAGE, 1);
        set16(REALM_PERSON_COUNT, 6);
        // Given names by name word; the persons' lines go to texts 40 to 44.
        const char* names[6] = {"", "AKI", "BO", "CHI", "DAI", "EMI"};
        for (uint16_t k = 0; k < 6; ++k) {
            auto at = static_cast<uint16_t>(21000 + 8 * k);
            put_text(at, names[k]);
            set16(static_cast<uint16_t>(REALM_GIVEN_NAME_TEXTS + 2 * k), at);
        }
        for (uint16_t n = 0; n < 5; ++n) {
            set16(static_cast<uint16_t>(REALM_FAR_TEXT_SLOT + 2 * n), static_cast<uint16_t>(LINE_TEXTS + n));
            kit_put_text_number(static_cast<uint16_t>(LINE_TEXTS + n), "", TEXTS);
        }
        put_text(VISIT_LEAD, "VISIT ");
        put_text(ATTACK_LORD_LEAD, "ATTACK YOUR LORD ");
        put_text(ATTACK_LEAD, "ATTACK ");
        kit_put_text_number(2, "WHOM WILL YOU VISIT?", TEXTS);
        kit_put_text_number(3, "WHOM WILL YOU ATTACK?", TEXTS);
        kit_put_text_number(4, "WHAT WILL YOU DO THERE?", TEXTS);
        const char* answers[5] = {"ASK FOR A BRIDE", "CHALLENGE", "SEEK FAVOUR", "DEMAND", "TRAVEL"};
        for (uint16_t a = 0; a < 5; ++a) {
            kit_put_text_number(static_cast<uint16_t>(50 + a), answers[a], TEXTS);
        }
        kit_put_scroll_style(30, menu_style(2, {40, 41, 42, 43}), STYLES);
        kit_put_scroll_style(84, menu_style(3, {40, 41, 42, 43}), STYLES);
        kit_put_scroll_style(43, menu_style(4, {50, 51, 52, 53, 54}), STYLES);
        // Everyone serves person 1 and is active; the troops rank them: 5
        // strongest, then 4, 3, 2, 1.
        for (int k = 0; k < 6; ++k) {
            PersonRecord p;
            p.name_index = static_cast<int16_t>(k);
            p.location = 1;
            p.honor = 40;
            p.troops = static_cast<int16_t>(20 + 10 * k);
            p.swordsmanship = 30;
            p.generalship = 20;
            p.land = 50;
            p.age = 300;
            write_person(PersonAreaKind::live, k, p);
            set16(static_cast<uint16_t>(REALM_PERSON_ACTIVE_FLAGS + 2 * k), 1);
        }
        set16(DECISION150_TAKEN, 0);
        set16(DEMAND_MADE, 0);
    }
    static void set16(uint16_t at, uint16_t v) { pc_write16(REALM_DATA_SEGMENT, at, v); }
    // A menu box at (40, 30), 240 wide: text colour 1, the highlight 4, on
    // fill 7 with a frame of 14, over the plain colour 2.
    static ScrollStyle menu_style(uint16_t text, std::initializer_list<uint16_t> options)
    {
        ScrollStyle s;
        s.text = text;
        s.x = 40;
        s.y = 30;
        s.width = 240;
        s.fill = 7;
        s.colours = 0x41;
        s.background = 32;
        s.frame_colour = 14;
        s.options_on = 2;
        std::copy(options.begin(), options.end(), s.options.begin());
        return s;
    }
    // The screen as each key is read, keys coming a second apart.
    void keys(std::initializer_list<uint16_t> ks)
    {
        for (uint16_t k : ks) {
            soon(k);
        }
        on_read = [this](uint16_t) {
            shots.push_back(indexed_page(0xA000));
            pictures.push_back(kit_page_ppm(0xA000));
        };
    }
    // The menu box of the style with its first row highlighted under the
    // pointer, which stands 18 pixels left of the box.
    void expect_menu(const IndexedScreen& shot, const std::string& text, const std::vector<std::string>& rows,
                     const std::string& what)
    {
        ScrollBoxLayout box{40, 30, 240, text, rows, &font, 1, 7, 14};
        ExpectedScreen e;
        paint_scroll_box(e, box);
        const int row = scroll_option_row(box, 0);
        e.recolour({40 + 4, row, 240 - 8, 10}, 1, 4);
        e.unknown({40 - 18, row, 22, 7});
        expect_screen_layout(shot, e, what);
    }
    const GlyphFont font = glyphs_pattern_font(0x20, 0x7E, 1, 5, 7, 1, 1);
    std::vector<IndexedScreen> shots;
    std::vector<std::vector<uint8_t>> pictures;
};

TEST_F(RealmMenuPictures, TheDestinationMenuListsTheCircleByRankThenOffersTheAnswers)
{
    keys({keys::ENTER, keys::ENTER});
    EXPECT_EQ(call_far(realm_visit_menu), 5);
    EXPECT_EQ(pc_read16(REALM_DATA_SEGMENT, REALM_DECISION_CODE), 135) << "the first answer shown: challenge";
    ASSERT_EQ(shots.size(), 2u);
    expect_reference_image("tests/game/realm/screens/reference/menu_destination.ppm", pictures[0]);
    expect_reference_image("tests/game/realm/screens/reference/menu_destination_answers.ppm", pictures[1]);
    // Independent: four of the five persons listed, strongest first; no
    // bride to ask for, no demand without a relation: answers 1, 2 and 4.
    expect_menu(shots[0], "WHOM WILL YOU VISIT?", {"VISIT EMI", "VISIT DAI", "VISIT CHI", "VISIT BO"},
                "destination menu");
    expect_menu(shots[1], "WHAT WILL YOU DO THERE?", {"CHALLENGE", "SEEK FAVOUR", "TRAVEL"}, "answers menu");
}

TEST_F(RealmMenuPictures, TheAttackTargetMenuListsTheCircleByRank)
{
    keys({keys::DOWN, keys::ENTER});
    call_far(realm_attack_target_menu);
    EXPECT_EQ(pc_read16(REALM_DATA_SEGMENT, REALM_DECISION_CODE), 145);
    EXPECT_EQ(pc_read16(REALM_DATA_SEGMENT, REALM_CHOSEN_PERSON), 4) << "the second row";
    ASSERT_EQ(shots.size(), 2u);
    expect_reference_image("tests/game/realm/screens/reference/menu_attack_target.ppm", pictures[0]);
    expect_menu(shots[0], "WHOM WILL YOU ATTACK?", {"ATTACK EMI", "ATTACK DAI", "ATTACK CHI", "ATTACK BO"},
                "attack-target menu");
}

} // namespace
