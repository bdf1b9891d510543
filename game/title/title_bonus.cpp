// The attribute bonus menu, the last set-up screen of a new game: four
// entries, each a line of text over four copies of a small picture; the
// choice goes to the hand-over record.
#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "game/title/title_entry.h"
#include "game/title/title_screen_kit.h"
#include "machine/programs/hand_over.h"

namespace {

// Draws a screen of four entries, lets the shared menu routine pick one and stores the index in
// the hand-over record. Picture words and widths are first copied into data-segment tables, which
// the drawing loop then reads back by entry. That loop also fills the menu item table, so it has
// to run before the menu is called. A key word returned instead of an entry is handled, and the
// whole page is then drawn again.
constexpr uint16_t PICTURE_WIDTHS[4] = {20, 13, 19, 17};
// Paired by index with the widths above: entry 0 uses image 1, which is laid out as 20 wide.
constexpr uint16_t PICTURE_WORDS[4] = {TITLE_BAR_IMAGE_1, TITLE_BAR_IMAGE_2, TITLE_BAR_IMAGE_0,
                                       TITLE_BAR_IMAGE_3};

void palette(uint16_t ret)
{
    title_gate(GFX_PICTURE_PALETTE, ret, {TITLE_BONUS_PALETTE_BLOCK_2, TITLE_BONUS_PALETTE_BLOCK});
}

} // namespace

void title_attribute_bonus_menu()
{
    title_enter(trace_id(0x1000, 0x2876));
    TitleFrame f(18);
    pc_push(cpu.si);
    constexpr uint16_t AGAIN = 2, Y = 4, PX = 6;
    f.set_local(AGAIN, 1);
    for (uint16_t i = 0; i < 4; ++i) {
        // The image words are read at run time, so the sheets must have been cut before this
        // screen opens.
        title_set_ds16(static_cast<uint16_t>(TITLE_BONUS_PICTURES + 2 * i), title_ds16(PICTURE_WORDS[i]));
        title_set_ds16(static_cast<uint16_t>(TITLE_BONUS_PICTURE_WIDTHS + 2 * i), PICTURE_WIDTHS[i]);
    }
    title_gate(GFX_SCREEN_OFF, 0x28CC);
    while (f.local(AGAIN) != 0) {
        uint16_t main = title_main_window();
        palette(0x28DB);
        title_framed_page(title_ds16(TITLE_BONUS_CORNER_PICTURE), 5, 0x28F4);
        title_draw_image(main, 19, 76, title_ds16(TITLE_BONUS_MENU_PICTURE), 0x2A0D);
        title_draw_image(main, 233, 76, title_ds16(TITLE_BONUS_MENU_PICTURE), 0x2A26);
        title_shadowed_heading(TITLE_BONUS_HEADING, 20, 4, 13, false, 0x2A2E);
        title_set_main_font(3);
        title_set_main_colour(7);
        f.set_local(Y, 55);
        for (uint16_t i = 0; i < 4; ++i) {
            uint16_t y = f.local(Y);
            uint16_t text = title_ds16(static_cast<uint16_t>(TITLE_BONUS_TEXTS + 2 * i));
            uint16_t w = title_width_of(main, text, 0x2ABA);
            auto x = static_cast<uint16_t>(static_cast<uint16_t>(320 - w) >> 1);
            title_call(title_draw_text, 0x2AD8, {main, x, y, text});
            uint16_t p = title_ds16(static_cast<uint16_t>(TITLE_BONUS_PICTURE_WIDTHS + 2 * i));
            // Four pictures and three gaps of 3. For p = 20 the total is 89, so the row starts at
            // (320 - 89) >> 1 = 115 and the pictures stand at 115, 138, 161 and 184.
            auto total = static_cast<uint16_t>(4 * p + 9);
            f.set_local(PX, static_cast<uint16_t>(static_cast<uint16_t>(320 - total) >> 1));
            for (int k = 0; k < 4; ++k) {
                title_draw_image(main, f.local(PX), static_cast<uint16_t>(y + 12),
                                 title_ds16(static_cast<uint16_t>(TITLE_BONUS_PICTURES + 2 * i)), 0x2B30);
                f.set_local(PX, static_cast<uint16_t>(f.local(PX) + p + 3));
            }
            uint16_t item = static_cast<uint16_t>(TITLE_MENU_ITEM_TABLE + TITLE_MENU_ITEM_SIZE * i);
            // The marker is 22 wide, so starting 24 left of the text leaves 2 columns between
            // them. Only the first two words of the item are set here.
            title_set_ds16(item, static_cast<uint16_t>(x - 24));
            title_set_ds16(static_cast<uint16_t>(item + 2), y);
            f.set_local(Y, static_cast<uint16_t>(y + 25));
        }
        // This byte lies inside a block that palette() passes, so each new value needs another
        // palette() call after it.
        title_set_ds8(TITLE_BONUS_PALETTE_BYTE, 3);
        palette(0x2B98);
        title_call(title_draw_text_centred, 0x2BAB, {main, 185, TITLE_BONUS_BOTTOM_LINE});
        title_set_main_colour(1);
        title_gate(GFX_NOP_12, 0x2BBC);
        title_gate(GFX_SCREEN_ON, 0x2BC1);
        title_set_ds8(TITLE_BONUS_PALETTE_BYTE, 2);
        palette(0x2BD4);
        title_call(title_menu, 0x2BEF, {4, 90, 120, 7, 14, 0, 10});
        // The menu's answer is in AX and must be taken before another call changes it.
        uint16_t choice = cpu.ax;
        // Entries are 0 to 3; answers from 10 up are key words. AGAIN stays 1 for those, so the
        // loop repeats and nothing is stored.
        if (choice >= TITLE_MENU_KEY_WORDS) {
            title_menu_key_word(choice, 0x2C10);
            continue;
        }
        f.set_local(AGAIN, 0);
        title_set_hand_over16(hand_over::ATTRIBUTE_BONUS, choice);
    }
    // SI was pushed after the frame was set up, so it is popped before the frame is released.
    cpu.si = pc_pop();
    f.leave();
    title_return();
}
