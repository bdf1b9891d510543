// The difficulty menu of a new game or a practice fight: four levels of
// two lines and a picture each; the choice goes to the hand-over record.
#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "game/title/title_entry.h"
#include "game/title/title_screen_kit.h"
#include "machine/programs/hand_over.h"

namespace {

// Draws the page of four levels and shows it again until one is chosen. Each pass paints the frame
// and heading, then goes down the level table, placing two centred lines, a menu item position and
// a picture for each level before the menu runs. A level number ends the loop and is stored; a key
// word is handled and the page drawn afresh.
struct Level {
    uint16_t picture_x, picture_dy, gap;
};
constexpr Level LEVELS[4] = {{125, 10, 0}, {110, 10, 22}, {89, 14, 27}, {69, 6, 34}};

// A text centred on the line at row y; answers its x.
uint16_t centred_text(uint16_t text, uint16_t y, uint16_t ret)
{
    uint16_t main = title_main_window();
    uint16_t w = title_width_of(main, text, ret);
    // A text 100 wide starts at (320 - 100) / 2 = 110.
    auto x = static_cast<uint16_t>(static_cast<uint16_t>(320 - w) >> 1);
    title_call(title_draw_text, static_cast<uint16_t>(ret + 0x1E), {main, x, y, text});
    return x;
}

} // namespace

void title_difficulty_menu()
{
    title_enter(trace_id(0x1000, 0x2048));
    TitleFrame f(36);
    pc_push(cpu.si);
    pc_push(cpu.di);
    constexpr uint16_t AGAIN = 2, Y = 4;
    f.set_local(AGAIN, 1);
    while (f.local(AGAIN) != 0) {
        uint16_t main = title_main_window();
        title_gate(GFX_PICTURE_PALETTE, 0x20E5,
                   {TITLE_DIFFICULTY_PALETTE_BLOCK_2, TITLE_DIFFICULTY_PALETTE_BLOCK});
        title_framed_page(title_ds16(TITLE_NAME_CORNER_PICTURE), 14, 0x20FE);
        title_gate(GFX_PICTURE_PALETTE, 0x222D,
                   {TITLE_DIFFICULTY_PALETTE_BLOCK_2, TITLE_DIFFICULTY_PALETTE_BLOCK});
        title_shadowed_heading(TITLE_DIFFICULTY_HEADING, 10, 1, 13, false, 0x2238);
        title_set_main_font(3);
        f.set_local(Y, 25);
        for (uint16_t i = 0; i < 4; ++i) {
            const Level& level = LEVELS[i];
            f.set_local(Y, static_cast<uint16_t>(f.local(Y) + level.gap));
            title_set_main_colour(15);
            uint16_t x = centred_text(title_ds16(static_cast<uint16_t>(TITLE_DIFFICULTY_FIRST_TEXTS + 2 * i)),
                                      f.local(Y), 0x22C4);
            uint16_t item = static_cast<uint16_t>(TITLE_MENU_ITEM_TABLE + TITLE_MENU_ITEM_SIZE * i);
            // The menu item sits 24 pixels left of the first line, on its row, so it must be set
            // before Y moves on.
            title_set_ds16(item, static_cast<uint16_t>(x - 24));
            title_set_ds16(static_cast<uint16_t>(item + 2), f.local(Y));
            f.set_local(Y, static_cast<uint16_t>(f.local(Y) + 10));
            title_set_main_colour(11);
            centred_text(title_ds16(static_cast<uint16_t>(TITLE_DIFFICULTY_SECOND_TEXTS + 2 * i)), f.local(Y),
                         0x2322);
            // The image words are stored in reverse: level 0 takes the fourth, level 3 the first.
            title_draw_image(main, level.picture_x, static_cast<uint16_t>(f.local(Y) + level.picture_dy),
                             title_ds16(static_cast<uint16_t>(TITLE_DIFFICULTY_IMAGES + 2 * (3 - i))),
                             0x2376);
        }
        title_set_main_colour(2);
        title_call(title_draw_text_centred, 0x2393, {main, 185, TITLE_DIFFICULTY_BOTTOM_LINE});
        title_set_main_colour(1);
        title_gate(GFX_NOP_12, 0x23A4);
        title_gate(GFX_SCREEN_ON, 0x23A9);
        title_call(title_menu, 0x23C4, {4, 30, 200, 15, 14, 0, 15});
        uint16_t choice = cpu.ax;
        // Values from here up are key words, not levels; AGAIN is still 1, so the page is redrawn.
        if (choice >= TITLE_MENU_KEY_WORDS) {
            title_menu_key_word(choice, 0x23E5);
            continue;
        }
        f.set_local(AGAIN, 0);
        title_set_hand_over16(hand_over::DIFFICULTY, choice);
    }
    cpu.di = pc_pop();
    cpu.si = pc_pop();
    f.leave();
    title_return();
}
