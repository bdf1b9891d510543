// The in-game menu driven as the event pump drives it: SDL events in,
// menu frames, results, the drawn layer and Tessarin.cfg out.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/cheat_flags.h"
#include "host/menu.h"
#include "host/menu_model.h"
#include "host/settings.h"
#include "os/os.h"

namespace {

namespace fs = std::filesystem;

// The cases feed made-up SDL events to the menu and check what comes out: result codes,
// menu_state, the pixels of menu_layer and the config file. While the menu is closed an event goes
// to host_menu_filter_event, whose answer 1 means the menu is to be opened; once it is open,
// events go to host_menu_handle_event and host_menu_frame follows. The menu calls back through
// plain function pointers, so the flags it reports and the state of the fake controller live in
// these globals. They and menu_state outlive a case, so the fixture resets them before
// host_menu_init.
std::vector<int> applied;
uint32_t pad_buttons = 0;
int32_t pad_x = 0, pad_y = 0;
bool pad_present = false;

// Keeps one entry per call, so a case can tell one call with several flags from several calls with
// one each.
void record_apply(int flags)
{
    applied.push_back(flags);
}

int read_pad(uint32_t* buttons, int32_t* x, int32_t* y)
{
    *buttons = pad_buttons;
    *x = pad_x;
    *y = pad_y;
    return pad_present ? 1 : 0;
}

class Menu : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The process id and the case's name keep cases running at the same time in separate
        // processes out of each other's folders.
        folder = fs::temp_directory_path() /
                 (std::string("tessarin-menu-") + std::to_string(os_process_id()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        cfg = (folder / "Tessarin.cfg").string();
        applied.clear();
        pad_buttons = 0;
        pad_x = pad_y = 0;
        pad_present = false;
        // The reset comes before init because menu_state would carry focus, page or an open dialog
        // over from the previous case. The block needs no clearing: googletest builds a new
        // fixture object for each case.
        host_menu_reset();
        host_settings_defaults(&settings);
        init(true);
    }
    void TearDown() override { fs::remove_all(folder); }
    // May be called again within a case, to change cfg or take the cheats away. The menu gets
    // pointers to the fixture's settings and block, so its changes can be read there directly; a
    // null cheat_levels turns the cheats off.
    void init(bool cheats)
    {
        MenuContext context{};
        context.settings = &settings;
        context.apply = record_apply;
        context.controller_state = read_pad;
        std::snprintf(context.cfg_path, sizeof context.cfg_path, "%s", cfg.c_str());
        context.cheat_levels = cheats ? &block : nullptr;
        host_menu_init(&context);
    }
    static SDL_Event key_event(Uint32 type, SDL_Scancode sc, Uint16 mod = 0, int repeat = 0)
    {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = sc;
        e.key.keysym.mod = mod;
        e.key.repeat = static_cast<Uint8>(repeat);
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        return e;
    }
    // A key typed while the menu is closed: the filter's answer, opening
    // the menu like the pump when it says so.
    int press_closed(SDL_Scancode sc, Uint16 mod = 0)
    {
        SDL_Event down = key_event(SDL_KEYDOWN, sc, mod);
        int answer = host_menu_filter_event(&down);
        if (answer == 1) {
            host_menu_open();
        }
        return answer;
    }
    // F4's press goes to the filter because the menu is still closed, its release to
    // host_menu_handle_event because it is open by then. Leaves the focus on button 0 and no key
    // held.
    void open()
    {
        ASSERT_EQ(press_closed(SDL_SCANCODE_F4), 1);
        frame();
        SDL_Event up = key_event(SDL_KEYUP, SDL_SCANCODE_F4);
        host_menu_handle_event(&up);
    }
    // Keys typed while open, one frame for all of them.
    MenuResult type(std::initializer_list<SDL_Scancode> keys, Uint16 mod = 0)
    {
        // Each key is released before the next is pressed, and the menu must have acted on the
        // whole list, in order, by the end of the one frame that follows.
        for (SDL_Scancode sc : keys) {
            SDL_Event down = key_event(SDL_KEYDOWN, sc, mod);
            host_menu_handle_event(&down);
            SDL_Event up = key_event(SDL_KEYUP, sc, mod);
            host_menu_handle_event(&up);
        }
        return frame();
    }
    MenuResult click(int x, int y, Uint8 which = SDL_BUTTON_LEFT)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = which;
        e.button.x = x;
        e.button.y = y;
        host_menu_handle_event(&e);
        return frame();
    }
    void move(int x, int y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        host_menu_handle_event(&e);
    }
    MenuResult frame() { return host_menu_frame(); }
    uint8_t pixel(int x, int y) const { return menu_layer->pixels[y * 320 + x]; }
    std::string cfg_text() const
    {
        std::ifstream in(cfg);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    HostSettings settings{};
    CheatMenuBlock block{};
    fs::path folder;
    std::string cfg;
};

TEST_F(Menu, F4OpensAndClosesCtrlOrAltF4Never)
{
    // Answer 2 withholds an event from the game without opening the menu; 0 would let the game
    // have it.
    EXPECT_EQ(press_closed(SDL_SCANCODE_F4, KMOD_LCTRL), 2);
    EXPECT_EQ(press_closed(SDL_SCANCODE_F4, KMOD_LALT), 2);
    EXPECT_FALSE(host_menu_is_open());
    open();
    EXPECT_TRUE(host_menu_is_open());
    EXPECT_EQ(menu_state.focus, 0);
    EXPECT_EQ(type({SDL_SCANCODE_F4}), MENU_RESULT_NONE);
    EXPECT_FALSE(host_menu_is_open());
    SDL_Event up = key_event(SDL_KEYUP, SDL_SCANCODE_F4);
    EXPECT_EQ(host_menu_filter_event(&up), 2) << "F4's release never reaches the game";
}

TEST_F(Menu, ClickAndControllerOpen)
{
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    EXPECT_EQ(host_menu_filter_event(&e), 0);
    e.button.button = SDL_BUTTON_LEFT;
    EXPECT_EQ(host_menu_filter_event(&e), 1);
    SDL_Event pad{};
    pad.type = SDL_CONTROLLERBUTTONDOWN;
    for (Uint8 b : {Uint8{SDL_CONTROLLER_BUTTON_BACK}, Uint8{SDL_CONTROLLER_BUTTON_START}}) {
        pad.cbutton.button = b;
        EXPECT_EQ(host_menu_filter_event(&pad), 1);
    }
    pad.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    EXPECT_EQ(host_menu_filter_event(&pad), 0);
}

TEST_F(Menu, KeyHeldAtClosingWaitsForItsRelease)
{
    open();
    SDL_Event down = key_event(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    host_menu_handle_event(&down);
    frame();
    EXPECT_FALSE(host_menu_is_open()) << "Escape at the main buttons closes";
    // The key that closed the menu is still down, so its auto-repeat must not reach the game as a
    // new press. The release ends the wait, and the same press sent again gets through.
    SDL_Event repeat = key_event(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, 0, 1);
    EXPECT_EQ(host_menu_filter_event(&repeat), 2);
    SDL_Event up = key_event(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(host_menu_filter_event(&up), 0) << "its release passes";
    EXPECT_EQ(host_menu_filter_event(&down), 0);
}

TEST_F(Menu, AltKeyGoesToTheGame)
{
    open();
    EXPECT_EQ(type({SDL_SCANCODE_X}, KMOD_LALT), MENU_RESULT_PASS_KEY);
    EXPECT_FALSE(host_menu_is_open());
    SDL_Scancode sc = SDL_SCANCODE_UNKNOWN;
    uint16_t mod = 0;
    host_menu_take_key(&sc, &mod);
    EXPECT_EQ(sc, SDL_SCANCODE_X);
    // 0x100 is SDL's KMOD_LALT: the modifier is handed over with the key, so Alt+X does not turn
    // into a bare X.
    EXPECT_EQ(mod, 0x100);
}

TEST_F(Menu, EscapeWalksBackOut)
{
    open();
    type({SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN}); // COMMANDS
    EXPECT_EQ(menu_state.level, 2);
    EXPECT_EQ(menu_state.page, MENU_PAGE_COMMANDS);
    EXPECT_EQ(menu_state.list_focus, 1);
    // Each Escape undoes one step: the first leaves the rows, the second goes back to main button
    // 1, COMMANDS, where the walk began, and the third closes the menu.
    type({SDL_SCANCODE_ESCAPE});
    EXPECT_EQ(menu_state.list_focus, 0);
    EXPECT_EQ(menu_state.page, 0);
    EXPECT_EQ(menu_state.focus, 8);
    type({SDL_SCANCODE_ESCAPE});
    EXPECT_EQ(menu_state.level, 0);
    EXPECT_EQ(menu_state.focus, 1);
    type({SDL_SCANCODE_ESCAPE});
    EXPECT_FALSE(host_menu_is_open());
}

TEST_F(Menu, CommandRowsReachTheGame)
{
    open();
    type({SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN});
    EXPECT_EQ(menu_state.selected, 26);
    // Rows share one numbering across pages: the cheats take 10 to 25 and the commands start at
    // 26. Three steps down select 29, and Return closes the menu with that row's command waiting
    // to be taken.
    EXPECT_EQ(type({SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN}),
              MENU_RESULT_COMMAND);
    EXPECT_EQ(host_menu_take_command(), 0x1F00) << "Alt+S, save the game";
    EXPECT_FALSE(host_menu_is_open());
}

TEST_F(Menu, LongPageScrollsAndShowsItsBar)
{
    open();
    type({SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN}); // CHEATS, 16 rows
    ASSERT_EQ(menu_state.page, MENU_PAGE_CHEATS);
    type({SDL_SCANCODE_PAGEDOWN});
    // Nine of the 16 rows show at a time. Page Down goes from 10 to 19, the tenth row, which is in
    // sight only with 1 to 9 rows scrolled away; at the end 16 - 9 = 7 are.
    EXPECT_EQ(menu_state.selected, 19);
    EXPECT_GE(menu_state.scroll, 1);
    EXPECT_LE(menu_state.scroll, 9);
    type({SDL_SCANCODE_END});
    EXPECT_EQ(menu_state.selected, 25);
    EXPECT_EQ(menu_state.scroll, 7);
    frame();
    EXPECT_EQ(pixel(203, 10), MENU_WHITE) << "the up arrow";
    EXPECT_NE(pixel(203, 151), MENU_WHITE) << "no down arrow";
    EXPECT_EQ(pixel(308, 73), MENU_DARK_GREY);
    EXPECT_EQ(pixel(308, 74), MENU_GREY) << "the thumb from 74";
    EXPECT_EQ(pixel(309, 149), MENU_GREY);
    EXPECT_EQ(type({SDL_SCANCODE_HOME}), MENU_RESULT_NONE);
    EXPECT_EQ(menu_state.selected, 10);
    EXPECT_EQ(menu_state.scroll, 0);
}

TEST_F(Menu, ShortPageHasNoScrollBar)
{
    open();
    // Up on the first main button wraps round to the quit button, so the second Up lands on
    // SETTINGS. The first Return enters it, the second opens its GENERAL page.
    type({SDL_SCANCODE_UP, SDL_SCANCODE_UP, SDL_SCANCODE_RETURN, SDL_SCANCODE_RETURN}); // SETTINGS, GENERAL
    ASSERT_EQ(menu_state.page, MENU_PAGE_GENERAL);
    frame();
    EXPECT_NE(pixel(203, 10), MENU_WHITE);
    EXPECT_NE(pixel(203, 151), MENU_WHITE);
    EXPECT_NE(pixel(308, 100), MENU_DARK_GREY);
}

TEST_F(Menu, QuitDialog)
{
    open();
    type({SDL_SCANCODE_UP, SDL_SCANCODE_RETURN});
    EXPECT_EQ(menu_state.dialog, MENU_DIALOG_QUIT);
    frame();
    EXPECT_EQ(menu_state.dialog_choice, 1);
    EXPECT_EQ(pixel(110, 105), MENU_DARK_GREY) << "OK chosen";
    // Right moves the choice off OK, so this Return only dismisses the dialog. The focus stays on
    // the quit button, so the next Return asks again, and OK must be chosen afresh for the last
    // one to quit.
    EXPECT_EQ(type({SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN}), MENU_RESULT_NONE);
    EXPECT_EQ(menu_state.dialog, MENU_DIALOG_NONE);
    EXPECT_TRUE(host_menu_is_open());
    type({SDL_SCANCODE_RETURN});
    EXPECT_EQ(type({SDL_SCANCODE_RETURN}), MENU_RESULT_QUIT);
    EXPECT_FALSE(host_menu_is_open());
}

TEST_F(Menu, ControllerRepeatsAHeldDirection)
{
    pad_present = true;
    open();
    type({SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN}); // CHEATS
    pad_buttons = 0x1000;                                              // D-pad down held
    std::vector<int> steps;
    // A held direction steps at once, again after 22 frames, then every 8: 0, 22, 30, 38. The next
    // would be 46, past this loop.
    for (int f = 0; f < 40; ++f) {
        int32_t before = menu_state.selected;
        frame();
        if (menu_state.selected != before) {
            steps.push_back(f);
        }
    }
    ASSERT_GE(steps.size(), 4u);
    EXPECT_EQ(steps[0], 0);
    EXPECT_EQ(steps[1], 22);
    EXPECT_EQ(steps[2], 30);
    EXPECT_EQ(steps[3], 38);
    // One frame has to see the button up; without it the next press would look like the same hold.
    pad_buttons = 0;
    frame();
    pad_buttons = 0x1000;
    int32_t before = menu_state.selected;
    frame();
    EXPECT_NE(menu_state.selected, before) << "pressed again: at once";
    pad_buttons = 0x10; // BACK: the page's rows are left
    frame();
    EXPECT_EQ(menu_state.list_focus, 0);
    pad_present = false;
}

TEST_F(Menu, SwitchesByMouse)
{
    open();
    type({SDL_SCANCODE_UP, SDL_SCANCODE_UP, SDL_SCANCODE_RETURN, SDL_SCANCODE_RETURN}); // GENERAL
    // Row 2 is "Joystick", ON by default; row 3 "Skip the title", OFF.
    click(295, 15 + 15 * 2 + 5);
    EXPECT_EQ(settings.enable_joystick, 1) << "clicking ON of a switch that is ON";
    // Rows are 15 pixels high from y = 15, so row 2 covers 45 to 59 and the click lands at 50. A
    // click sets the side it hits, 295 for ON and 270 for OFF, and does not toggle. On this page
    // selected counts from 1, hence 3 for row 2.
    click(270, 15 + 15 * 2 + 5);
    EXPECT_EQ(settings.enable_joystick, 0);
    EXPECT_EQ(menu_state.selected, 3);
    click(295, 15 + 15 * 3 + 5);
    EXPECT_EQ(menu_state.selected, 4);
    EXPECT_EQ(settings.skip_title, 1) << "selected and switched on by one click";
    EXPECT_TRUE(applied.empty()) << "these take effect at the next start";
}

TEST_F(Menu, PointerRestingOnAButtonLetsKeysMoveTheFocus)
{
    open();
    // Buttons are 13 pixels high from y = 50, so y = 68 is inside the second. The motion event
    // takes the focus there once; in the later frames the resting pointer must not pull it back.
    move(160, 50 + 13 + 5); // COMMANDS
    frame();
    EXPECT_EQ(menu_state.focus, 1);
    type({SDL_SCANCODE_DOWN});
    EXPECT_EQ(menu_state.focus, 2);
    frame();
    frame();
    EXPECT_EQ(menu_state.focus, 2);
}

TEST_F(Menu, WithoutCheatsTheirButtonIsGreyAndSkipped)
{
    init(false);
    open();
    // The first Down gives 1 and the second passes over 2; Up from 3 passes over it the other way.
    type({SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN});
    EXPECT_EQ(menu_state.focus, 3) << "COMMANDS, then SETTINGS";
    type({SDL_SCANCODE_UP});
    EXPECT_EQ(menu_state.focus, 1);
    // The CHEATS label is grey.
    bool white = false, grey = false;
    for (int y = 50 + 26 + 5; y < 50 + 26 + 12; ++y) {
        for (int x = 115; x < 205; ++x) {
            white = white || pixel(x, y) == MENU_WHITE;
            grey = grey || pixel(x, y) == MENU_GREY;
        }
    }
    EXPECT_TRUE(grey);
    EXPECT_FALSE(white);
    menu_state.focus = 2;
    frame();
    frame();
    EXPECT_EQ(menu_state.focus, 0) << "a focus resting on it goes to RESUME";
    // Item 12 is a cheat row. With no block behind it a change is dropped and the value reads as
    // 0.
    MenuItem* cheat = host_menu_find_item(12);
    host_menu_change_value(cheat, 1);
    EXPECT_EQ(host_menu_get_value(cheat), 0);
}

TEST_F(Menu, SettingChangeWritesTessarinCfgAtClosing)
{
    open();
    type({SDL_SCANCODE_UP, SDL_SCANCODE_UP, SDL_SCANCODE_RETURN, SDL_SCANCODE_RETURN}); // GENERAL
    type({SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT});                                       // Volume 14
    EXPECT_EQ(settings.volume, 14);
    // The change is applied at once, in a single call, while the file waits until the menu closes.
    EXPECT_EQ(applied, std::vector<int>{MENU_APPLY_VOLUME});
    EXPECT_FALSE(fs::exists(cfg));
    type({SDL_SCANCODE_F4});
    EXPECT_FALSE(host_menu_is_open());
    EXPECT_NE(cfg_text().find("volume = 14\n"), std::string::npos) << cfg_text();
}

TEST_F(Menu, ACfgThatCannotBeWrittenSaysWhy)
{
    // A folder that does not exist makes the write fail for any user, where a write-protected one
    // would not stop root. The menu learns the new path only through another init.
    cfg = (folder / "no-such-folder" / "Tessarin.cfg").string();
    init(true);
    open();
    type({SDL_SCANCODE_UP, SDL_SCANCODE_UP, SDL_SCANCODE_RETURN, SDL_SCANCODE_RETURN}); // GENERAL
    type({SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT});                                       // Volume 14
    testing::internal::CaptureStderr();
    type({SDL_SCANCODE_F4});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tessarin: cannot write " + cfg +
                  ": No such file or directory: the menu's settings are not saved\n");
}

TEST_F(Menu, CheatChangeWritesNoCfg)
{
    open();
    type({SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN}); // CHEATS
    type({SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT});                     // Invulnerable (duel)
    // Item 11 is values[1]: the block is indexed from the page's first item, 10.
    EXPECT_EQ(block.values[1], 1);
    EXPECT_EQ(applied, std::vector<int>{MENU_APPLY_CHEATS});
    type({SDL_SCANCODE_F4});
    EXPECT_FALSE(host_menu_is_open());
    EXPECT_FALSE(fs::exists(cfg));
}

TEST_F(Menu, RestoreDefaultsAlsoLeavesFullscreen)
{
    // Restoring divides these in two: fullscreen, volume, sound and the choice of seed go back to
    // their defaults, while the window width, the ROM folder and the cheats stay as set.
    settings.start_fullscreen = 1;
    settings.volume = 3;
    settings.sound = 2;
    settings.window_width = 1280;
    settings.random_seed_from_clock = 0;
    settings.random_seed = 77;
    std::snprintf(settings.mt32_roms, sizeof settings.mt32_roms, "%s", "/roms");
    block.values[4] = 1;
    open();
    type({SDL_SCANCODE_UP, SDL_SCANCODE_UP, SDL_SCANCODE_RETURN, SDL_SCANCODE_RETURN}); // GENERAL
    type({SDL_SCANCODE_END, SDL_SCANCODE_RETURN});
    EXPECT_EQ(menu_state.dialog, MENU_DIALOG_RESTORE);
    type({SDL_SCANCODE_RETURN});
    EXPECT_EQ(settings.start_fullscreen, 0);
    EXPECT_EQ(settings.volume, 15);
    EXPECT_EQ(settings.sound, 0);
    EXPECT_EQ(settings.random_seed_from_clock, 1);
    EXPECT_EQ(settings.window_width, 1280);
    EXPECT_STREQ(settings.mt32_roms, "/roms");
    EXPECT_EQ(block.values[4], 1);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], MENU_APPLY_VIDEO | MENU_APPLY_VOLUME | MENU_APPLY_FULLSCREEN);
    type({SDL_SCANCODE_F4});
    EXPECT_NE(cfg_text().find("start_fullscreen = false\n"), std::string::npos);
}

TEST_F(Menu, OverlayDimsThePictureUnderGamePaused)
{
    open();
    std::vector<uint32_t> picture(64000, 0xFFFCFCFCu);
    host_menu_overlay(picture.data());
    // 0xFC is 252, and 252 * (255 - 120) / 255 is 133, or 0x85, in each colour; the top byte stays
    // 0xFF.
    EXPECT_EQ(picture[0], 0xFF858585u) << "dimmed at alpha 120";
    EXPECT_EQ(picture[195 * 320 + 71], 0xFF000000u) << "the GAME PAUSED strip";
    // A white letter of GAME PAUSED in its strip.
    bool letter = false;
    for (int y = 193; y < 200; ++y) {
        for (int x = 70; x < 250; ++x) {
            letter = letter || picture[y * 320 + x] == 0xFFFCFCFCu;
        }
    }
    EXPECT_TRUE(letter);
    type({SDL_SCANCODE_F4});
    std::vector<uint32_t> untouched(64000, 0xFF102030u);
    host_menu_overlay(untouched.data());
    EXPECT_EQ(untouched[0], 0xFF102030u);
}

} // namespace
