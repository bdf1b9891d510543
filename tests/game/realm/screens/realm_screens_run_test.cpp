// The strategic program run whole with its own screens and the resident
// graphics driver: the practice duel's box, the outcome's box with its idle
// prompt, the end-of-game menu with its pointer and hint, and the screens
// of the hot-key handlers the menu runs, as the player sees each. The keys
// come as the run's events call for them. The kit's fonts hold the
// characters 20h to 5Ah.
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

constexpr uint16_t ENTER = 0x1C0D, SPACE = 0x3920, F1 = 0x3B00, DOWN = 0x5000, ALT_V = 0x2F00, ALT_Z = 0x2C00,
                   ALT_J = 0x2400, ALT_N = 0x3100;
constexpr TraceId WAIT_IDLE = 0x100005CA, FILL_RECT = 0x168C0604, MENU = 0x1CEC02B8, DRAW_SCROLL = 0x1EAA04A2,
                  MUSIC_EFFECTS = 0x1CEC1A1A, FULL_GRAPHICS = 0x1CEC18B4, CALIBRATE = 0x1CEC1938,
                  NEW_GAME = 0x1CEC1628, ABORT_CHECK = 0x100004A8, DELAY = 0x29F70048,
                  OPTION_BOX = 0x1CEC17BC;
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
        // The texts of the prompt, the menu's hint and the handlers' boxes.
        realm.put_text(1693, "USE THE ARROW KEYS");
        realm.put_text(1729, "PRESS ENTER");
        realm.put_text(1756, "START A NEW GAME?");
        realm.put_text(1806, "ENTER YES, SPACE NO");
        realm.put_text(1845, "FULL GRAPHICS ");
        realm.put_text(1860, "ON");
        realm.put_text(1863, "OFF");
        realm.put_text(1867, "CENTRE THE STICK");
        realm.put_text(1899, "PRESS BUTTON 0");
        realm.put_text(1943, "PRESS BUTTON 1");
        const char* modes[3] = {"SOUND ON", "MUSIC ONLY", "NO SOUND"};
        for (uint16_t m = 0; m < 3; ++m) {
            realm.put_text(static_cast<uint16_t>(1960 + 20 * m), modes[m]);
            realm.put16(static_cast<uint16_t>(2068 + 2 * m), static_cast<uint16_t>(1960 + 20 * m));
        }
        prepare();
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
        // The run is led by its events: keys go in once each wait has
        // flushed the keys typed ahead, or once the prompt or the hint is up.
        auto title_start = programs.on_start;
        programs.on_start = [this, title_start](const std::string& module) {
            title_start(module);
            if (module == "title") {
                runtime_hooks.realm_trace_hook = [](TraceId id) {
                    static_cast<RealmScreensRun*>(current)->event(id);
                };
            }
        };
    }
    void shot(const std::string& name)
    {
        if (seen_.count(name) == 0) {
            seen_[name] = kit_page_ppm(0xA000);
        }
    }
    void event(TraceId id)
    {
        traces.push_back(id);
        if (id == WAIT_IDLE && !at_waits.empty()) {
            // The practice box as it waits.
            shot("box_292");
            for (uint16_t k : at_waits.front()) {
                host.push_key(k);
            }
            at_waits.pop_front();
        } else if (id == FILL_RECT && realm16(static_cast<uint16_t>(cpu.sp + 8)) == 190 &&
                   !at_prompts.empty()) {
            host.push_key(at_prompts.front());
            at_prompts.pop_front();
        } else if (id == MENU) {
            shot("box_298_prompt");
        } else if (id == DRAW_SCROLL && !after_.empty()) {
            shot(after_);
            after_.clear();
        } else if (id == MUSIC_EFFECTS || id == FULL_GRAPHICS || id == CALIBRATE || id == NEW_GAME) {
            if (id == MUSIC_EFFECTS) {
                shot("menu_263_hint");
            }
            after_ = id == MUSIC_EFFECTS   ? "alt_v"
                     : id == FULL_GRAPHICS ? "alt_z"
                     : id == CALIBRATE     ? "alt_j"
                                           : "alt_n";
            if (id == NEW_GAME) {
                host.push_key(SPACE);
            }
            if (id == CALIBRATE) {
                stick_phase_ = 1;
                passes_ = 0;
                frames_at_calibrate_ = host.frames;
            }
        } else if (id == ABORT_CHECK && stick_phase_ > 0 && ++passes_ == 40) {
            // Each of the three waits sees its button on its fortieth pass;
            // the host runs its frames meanwhile.
            host.joystick_script[0].buttons = stick_phase_ == 3 ? 2 : 1;
            passes_ = 0;
            if (stick_phase_ == 1) {
                frames_waited_ = host.frames - frames_at_calibrate_;
            }
        } else if (id == DELAY && stick_phase_ == 1) {
            host.joystick_script[0].buttons = 0;
            stick_phase_ = 2;
        } else if (id == OPTION_BOX && stick_phase_ == 2 && host.joystick_script[0].buttons == 1) {
            host.joystick_script[0].buttons = 0;
            stick_phase_ = 3;
        } else if (id == DRAW_SCROLL && stick_phase_ != 0) {
            stick_phase_ = 0;
            host.joystick_script[0].buttons = 0;
        }
    }
    std::deque<std::vector<uint16_t>> at_waits;
    std::deque<uint16_t> at_prompts;
    std::map<std::string, std::vector<uint8_t>> seen_;
    std::string after_;
    int stick_phase_ = 0, passes_ = 0;
    uint64_t frames_at_calibrate_ = 0, frames_waited_ = 0;
};

TEST_F(RealmScreensRun, PracticeDuelTheOutcomesPromptTheMenuAndItsHotKeys)
{
    programs.title_codes = {1};
    title_leaves = {
        {{hand_over::START_WITH_DUEL, 1}, {hand_over::JOYSTICK_PRESENT, 1}, {hand_over::FULL_GRAPHICS, 0}}};
    host.set_joystick({FakeJoystickState{}});
    fights = {{{{hand_over::FIGHT_WON, 1}}, 1}};
    at_waits = {{ENTER}, {F1}, {DOWN}, {ALT_Z}, {ALT_J}, {ALT_N}, {DOWN, ENTER}};
    // The outcome's box waits for its prompt; the menu for its hint.
    at_prompts = {ENTER, ALT_V};
    frame_budget = 200000;
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(at_waits.empty());
    EXPECT_TRUE(at_prompts.empty());
    EXPECT_EQ(programs.log, (std::vector<std::string>{"title", "duel"}));
    for (const char* name :
         {"box_292", "box_298_prompt", "menu_263_hint", "alt_v", "alt_z", "alt_j", "alt_n"}) {
        ASSERT_EQ(seen_.count(name), 1u) << name;
        expect_reference_image(std::string("tests/game/realm/screens/reference/run_") + name + ".ppm",
                               seen_[name]);
    }
    EXPECT_EQ(hand_over16(hand_over::FULL_GRAPHICS), 1);
    EXPECT_EQ(hand_over16(hand_over::SOUND_EFFECTS_MODE), 1);
    EXPECT_EQ(hand_over16(hand_over::TITLE_SEEN), 0);
    EXPECT_EQ(count_trace(CALIBRATE), 1);
    EXPECT_GT(frames_waited_, 0u) << "the calibration's waits let the host run";
    // The tables load at start and again after the fight.
    EXPECT_EQ(stand_ins.calls_of("realm_load_file_to_buffer").size(), 8u);
    // The boxes' sounds reach the driver (command 40 + sound) while the
    // sound mode is 0.
    std::vector<uint16_t> commands = recorder.sound_commands();
    for (uint16_t c : {43, 44, 46}) {
        EXPECT_NE(std::find(commands.begin(), commands.end(), c), commands.end()) << c;
    }
}

TEST_F(RealmScreensRun, EnterOnTheFirstRowGoesBackToTheTitle)
{
    programs.title_codes = {1, 0};
    title_leaves = {{{hand_over::START_WITH_DUEL, 1}}, {}};
    fights = {{{{hand_over::FIGHT_WON, 1}}, 1}};
    at_waits = {{ENTER}, {ENTER}, {ENTER}};
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(at_waits.empty());
    EXPECT_EQ(programs.log, (std::vector<std::string>{"title", "duel", "title"}));
    EXPECT_EQ(hand_over16(hand_over::TITLE_SEEN), 1);
}

} // namespace
