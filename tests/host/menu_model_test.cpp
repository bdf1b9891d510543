// The menu's items: value labels, steps, typing the seed, key names, the
// apply flags and "Restore defaults...".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/cheat_flags.h"
#include "host/menu.h"
#include "host/menu_model.h"
#include "host/settings.h"

namespace {

// The tests run the menu on settings and a cheat block of their own, and check labels, the stored
// values and the flags handed to the apply callback. Some set items directly by id; others type
// SDL keys, with a menu frame after each, from the opening F4 onward. The callback appends to this
// one shared list, so a test that expects particular flags empties it before the change it looks
// at.
std::vector<int> applied;

void record_apply(int flags)
{
    applied.push_back(flags);
}

class MenuModel : public ::testing::Test {
  protected:
    void SetUp() override
    {
        host_settings_defaults(&settings);
        MenuContext context{};
        // The context points into this test's own object, and gtest makes a new object for each
        // test, so the menu has to be initialised again every time.
        context.settings = &settings;
        context.apply = record_apply;
        context.cheat_levels = &block;
        host_menu_init(&context);
    }
    // Reads the item's current value before asking for its text, so a label check also covers
    // where the value is stored.
    std::string label(int id)
    {
        MenuItem* item = host_menu_find_item(id);
        char text[20];
        host_menu_value_label(item, host_menu_get_value(item), text);
        return text;
    }
    // Sends the press alone, without a release, and runs a frame before the next key.
    void key(SDL_Scancode sc)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = sc;
        host_menu_handle_event(&e);
        host_menu_frame();
    }
    // The menu open at the GENERAL page with this row selected.
    void select_general(int row)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = SDL_SCANCODE_F4;
        // A result of 1 means that the menu claims the key.
        ASSERT_EQ(host_menu_filter_event(&e), 1);
        host_menu_open();
        host_menu_frame();
        // From the row selected at opening, two steps up reach SETTINGS; the first Return opens it
        // and the second opens GENERAL. A change in the order of the menu's rows breaks this path.
        for (SDL_Scancode sc : {SDL_SCANCODE_UP, SDL_SCANCODE_UP, SDL_SCANCODE_RETURN, SDL_SCANCODE_RETURN}) {
            key(sc);
        }
        // Rows count from 0, so row 1 is the item with id 2.
        for (int i = 0; i < row; ++i) {
            key(SDL_SCANCODE_DOWN);
        }
    }
    HostSettings settings{};
    CheatMenuBlock block{};
};

TEST_F(MenuModel, NumbersStepWithinTheirBounds)
{
    select_general(1);
    // Volume starts at its upper bound of 15, so the step must neither pass it nor wrap around.
    key(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(label(2), "15") << "Volume stays at 15";
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_DOWN); // Random seed
    EXPECT_EQ(label(5), "Timer (default)");
    // The timer sits one step below 0: Right leaves it for seed 0 and clears the clock flag, and
    // Left from 0 sets the flag again.
    key(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(label(5), "0");
    EXPECT_EQ(settings.random_seed_from_clock, 0);
    key(SDL_SCANCODE_LEFT);
    EXPECT_EQ(label(5), "Timer (default)");
    EXPECT_EQ(settings.random_seed_from_clock, 1);
    // Typed digits are appended on the right, and the keypad's digits count as well.
    for (SDL_Scancode sc :
         {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_KP_5}) {
        key(sc);
    }
    EXPECT_EQ(label(5), "12345");
    key(SDL_SCANCODE_6);
    // The seed holds five digits: the sixth pushes the first one out, so 123456 becomes 23456.
    EXPECT_EQ(label(5), "23456");
    EXPECT_EQ(settings.random_seed, 23456u);
    key(SDL_SCANCODE_DELETE);
    EXPECT_EQ(label(5), "Timer (default)");
    EXPECT_TRUE(applied.empty()) << "the seed takes effect at the next start";
}

TEST_F(MenuModel, LabelsAndApplyFlags)
{
    MenuItem* sound = host_menu_find_item(1);
    host_menu_set_value(sound, 1);
    EXPECT_EQ(label(1), "Roland MT-32");
    host_menu_set_value(sound, 7);
    EXPECT_EQ(label(1), "7") << "a value without a label";
    host_menu_set_value(host_menu_find_item(9), 2);
    EXPECT_EQ(label(9), "Blurry");
    host_menu_set_value(host_menu_find_item(16), 3);
    EXPECT_EQ(label(16), "8x");
    // Cheat items are stored by id minus 10: item 16 in values[6], and item 25, further down, in
    // values[15].
    EXPECT_EQ(block.values[6], 3);
    settings.random_seed_from_clock = 0;
    settings.random_seed = 123456789;
    // Too large a seed is shown as the upper bound, not as its last five digits, 56789.
    EXPECT_EQ(label(5), "99999") << "a seed from the files shown within the item's range";

    struct Case {
        int id;
        int value;
        std::vector<int> flags;
    };
    // An empty list means that the callback is not called at all: the value is stored and nothing
    // has to be applied at once.
    const Case cases[] = {{2, 3, {MENU_APPLY_VOLUME}},
                          {3, 0, {}},
                          {4, 1, {}},
                          {6, 1, {MENU_APPLY_FULLSCREEN}},
                          {7, 0, {MENU_APPLY_VIDEO}},
                          {8, 1, {MENU_APPLY_VIDEO}},
                          {10, 1, {MENU_APPLY_CHEATS}},
                          {25, 1, {MENU_APPLY_CHEATS}}};
    for (const Case& c : cases) {
        applied.clear();
        host_menu_set_value(host_menu_find_item(c.id), c.value);
        EXPECT_EQ(applied, c.flags) << c.id;
    }
    EXPECT_EQ(settings.start_fullscreen, 1);
    EXPECT_EQ(settings.use_correct_aspect_ratio, 0);
    EXPECT_EQ(block.values[15], 1);
}

TEST_F(MenuModel, KeyNames)
{
    struct Case {
        uint16_t word;
        const char* name;
    };
    // With a low byte of 0 the scan code gives the name: a function key as it is, a letter with
    // "Alt+". Otherwise the character does, and a capital is shown with "Shift+". 0x1A and 0x33
    // lie just past the letters P and M in their keyboard rows, so those words are printed as
    // numbers.
    const Case cases[] = {
        {0x3B00, "F1"},    {0x4400, "F10"},    {0x1F00, "Alt+S"},  {0x1000, "Alt+Q"},
        {0x2C00, "Alt+Z"}, {0x3200, "Alt+M"},  {0x0061, "A"},      {0x0041, "Shift+A"},
        {0x0031, "1"},     {0x1A00, "0x1A00"}, {0x3300, "0x3300"}, {0x0000, "0x0000"},
    };
    for (const Case& c : cases) {
        char text[32];
        host_menu_key_name(c.word, text, sizeof text);
        EXPECT_STREQ(text, c.name) << std::hex << c.word;
    }
    // The command page's rows and what they show.
    MenuPage* commands = host_menu_page(MENU_PAGE_COMMANDS);
    // Stops the test if the page is shorter, as rows 3 and 9 are read next. A command row's value
    // is its key word; 0x1000 is Alt+Q.
    ASSERT_EQ(commands->count, 10);
    EXPECT_STREQ(commands->items[3].title, "Save the game");
    EXPECT_EQ(host_menu_get_value(&commands->items[9]), 0x1000);
}

TEST_F(MenuModel, RestoreDefaultsCopiesThePagesSettingsOnly)
{
    // These values differ from the defaults, so a setting that is not copied back shows up below.
    settings.sound = 3;
    settings.volume = 2;
    settings.enable_joystick = 0;
    settings.skip_title = 1;
    settings.use_correct_aspect_ratio = 0;
    settings.use_integer_scaling = 1;
    settings.scaling_type = 2;
    // The window height and the cheat values are not on the restored pages and must come through
    // unchanged.
    settings.window_height = 900;
    block.values[0] = 1;
    host_menu_restore_defaults();
    EXPECT_EQ(label(1), "AdLib");
    EXPECT_EQ(label(2), "15");
    EXPECT_EQ(settings.enable_joystick, 1);
    EXPECT_EQ(settings.skip_title, 0);
    EXPECT_EQ(label(5), "Timer (default)");
    EXPECT_EQ(settings.use_correct_aspect_ratio, 1);
    EXPECT_EQ(settings.use_integer_scaling, 0);
    EXPECT_EQ(label(9), "Sharp");
    EXPECT_EQ(settings.window_height, 900);
    EXPECT_EQ(block.values[0], 1);
}

TEST(MenuInert, WithoutSettingsTheMenuNeverOpens)
{
    MenuContext context{};
    // An empty context replaces the one from earlier tests. F4 then gives 0, unclaimed, where
    // select_general gets 1 for the same key.
    host_menu_init(&context);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_F4;
    EXPECT_EQ(host_menu_filter_event(&e), 0);
}

} // namespace
