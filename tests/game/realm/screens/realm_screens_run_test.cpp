// The strategic program run whole with its own screens and the resident
// graphics driver: the practice duel's box, the outcome's box and the
// end-of-game menu drawn from the loaded tables, as the player sees each
// while it waits. The kit's fonts hold the characters 20h to 5Ah.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "drivers/drivers.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/support/glyphs_builder.h"
#include "tests/support/realm_bench.h"
#include "tests/support/realm_screens_kit.h"
#include "tests/support/reference_image.h"
#include "tests/support/title_kit.h"

namespace {

constexpr uint16_t ENTER = 0x1C0D, KEY_1 = 0x0231;
constexpr uint16_t STAGE_1 = 0x1000;

ScrollStyle box(uint16_t number, uint16_t text, int8_t sound, uint8_t tile)
{
    ScrollStyle s;
    s.key = static_cast<uint16_t>(STAGE_1 | number);
    s.text = text;
    s.x = 60;
    s.y = 60;
    s.width = 200;
    s.fill = 7;
    s.colours = 0x41;
    s.background = tile;
    s.cell_lists = {0, 0, 0, 0, 0, 1};
    s.frame_colour = 14;
    s.sound = sound;
    return s;
}

class RealmScreensRun : public RealmBench {
  protected:
    RealmScreensRun()
    {
        real_screens = true;
        RealmLinks stand = realm_links;
        prepare();
        // The boxes and the reader stay stand-ins here.
        for (RealmLinkSlot slot :
             {&RealmLinks::realm_read_key, &RealmLinks::realm_message_wait,
              &RealmLinks::realm_message_wait_no_hotkeys, &RealmLinks::realm_message_box_number,
              &RealmLinks::realm_message_wait_options, &RealmLinks::realm_menu_choice,
              &RealmLinks::realm_report_fight_result, &RealmLinks::realm_option_box,
              &RealmLinks::realm_edit_text, &RealmLinks::realm_strategic_map}) {
            realm_links.*slot = stand.*slot;
        }
        folder.write("PIXELDRV.EXE", pixeldrv_exe());
        folder.write("GLYPHS.MRV", kit_glyphs());
        recorder.answer = nullptr;
        drivers_register_entry_points();
        stand_ins.pictures[RealmBuilder::START_PICTURE] = [](uint16_t page) {
            paint_sheet_picture(kit_gfx_page_segment(page));
        };
        stand_ins.pictures[RealmBuilder::RESUME_PICTURE] = [](uint16_t page) {
            paint_sheet_picture(kit_gfx_page_segment(page));
        };
        stand_ins.pictures[RealmBuilder::STARTUP_PICTURE] = [](uint16_t page) {
            paint_startup_picture(kit_gfx_page_segment(page));
        };
        ScrollStyle question = box(263, 3, 6, 31);
        question.options_on = 2;
        question.options = {4, 5, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        question.background = 30 + 2;
        stand_ins.items[RealmBuilder::STAGE_STYLE_ITEM] =
            style_item({box(292, 1, 3, 3), box(298, 2, 4, 5), question});
        stand_ins.items[RealmBuilder::STAGE_TEXT_ITEM] =
            stage_text_item({{STAGE_1 | 1, "A PRACTICE DUEL WAITS FOR YOU, AS THE SEASON TURNS."},
                             {STAGE_1 | 2, "YOU WON THE DUEL.\r\x8C"
                                           "WELL FOUGHT."},
                             {STAGE_1 | 3, "WHAT NOW?"},
                             {STAGE_1 | 4, "ONCE MORE"},
                             {STAGE_1 | 5, "ENOUGH"}});
        stand_ins.items[RealmBuilder::CELL_LIST_ITEM] =
            cell_list_item({"", "\xFF\xEE\xDD\xCC\xBB\xAA\x99\x88\x77\x66"});
        stand_ins.on_wait = [this](uint16_t style) {
            if (seen_.count(style) == 0) {
                seen_[style] = kit_page_ppm(0xA000);
            }
        };
    }
    std::map<uint16_t, std::vector<uint8_t>> seen_;
};

TEST_F(RealmScreensRun, PracticeDuelBoxesAndTheQuestion)
{
    programs.title_codes = {1};
    title_leaves = {{{hand_over::START_WITH_DUEL, 1}}};
    fights = {{{{hand_over::FIGHT_WON, 1}}, 1}};
    press(ENTER, 2);
    press(KEY_1);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(stand_ins.messages(), (std::vector<uint16_t>{292, 298, 263}));
    for (uint16_t style : {292, 298, 263}) {
        ASSERT_EQ(seen_.count(style), 1u) << style;
        expect_reference_image("tests/game/realm/screens/reference/run_box_" + std::to_string(style) + ".ppm",
                               seen_[style]);
    }
    // The tables load at start and again after the fight.
    EXPECT_EQ(stand_ins.calls_of("realm_load_file_to_buffer").size(), 8u);
    // Each box's sound reaches the driver (command 40 + sound).
    std::vector<uint16_t> commands = recorder.sound_commands();
    for (uint16_t c : {43, 44, 46}) {
        EXPECT_NE(std::find(commands.begin(), commands.end(), c), commands.end()) << c;
    }
    EXPECT_GT(count_trace(0x168C068C), 0);
    EXPECT_GT(count_trace(0x168C0158), 0);
}

} // namespace
