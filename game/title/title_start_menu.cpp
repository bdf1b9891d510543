// The start menu (a new game, a restored game, the table of ended lives or
// a practice fight), the table of ended lives read from the file the
// strategic game writes, and the framed page and shadowed heading that the
// start menu, the table and the difficulty and bonus menus share.
#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "game/title/title_entry.h"
#include "game/title/title_screen_kit.h"
#include "machine/programs/end_table.h"
#include "machine/programs/hand_over.h"
#include "rtl/rtl_title.h"

namespace {

// Runs a menu loop and a table page on the emulated machine: routines are called with a return
// offset, and their answers come back in cpu.ax. title_start_menu redraws its page until a pass
// ends with its AGAIN word at 0; the outcome is left in hand-over words and TITLE_PRACTICE_START.
// title_show_end_table reads its records first, then builds one line after another in
// TITLE_TEXT_BUFFER. The headings use that same buffer, so a line must be drawn before the next is
// composed. title_framed_page clears the window and so has to come before a page's other drawing.
constexpr TraceId id(uint16_t offset)
{
    return trace_id(0x1000, offset);
}

// Enough for the table's largest number: a score of 32767 gives 10 * 32767 + 950 = 328620.
constexpr uint16_t NUMBER_DIGITS = 6;

// Adds to whatever the text buffer already holds, so a copy into the buffer must come first.
void append(uint16_t text, uint16_t ret)
{
    title_call(rtl_title_string_append, ret, {TITLE_TEXT_BUFFER, text});
}

// Band b of a life's value: up to 50, 51-80, 81-120, 121-152, 153-184,
// 185-224, 225-255, 256 and more. 50 itself belongs to the first band.
uint16_t band(int16_t v)
{
    // Inclusive upper bounds; the comparison is signed, so a negative value falls in band 0.
    static const int16_t upper[7] = {50, 80, 120, 152, 184, 224, 255};
    uint16_t b = 0;
    // The index is tested before the bound is read, so the loop stops at 7. For example, 121
    // passes 50, 80 and 120 and stops at 152, giving band 3; 256 passes all seven bounds and gives
    // band 7.
    while (b < 7 && v > upper[b]) {
        ++b;
    }
    return b;
}

// The name of a record, at most its 30 bytes, into the text buffer.
void copy_name(uint16_t record)
{
    uint16_t n = 0;
    // The bound matters for a name that fills its field and has no closing zero; without it the
    // copy would run on into the record's next fields.
    for (; n < end_table::NAME_SIZE; ++n) {
        uint8_t c = title_ds8(static_cast<uint16_t>(record + end_table::NAME + n));
        if (c == 0) {
            break;
        }
        title_set_ds8(static_cast<uint16_t>(TITLE_TEXT_BUFFER + n), c);
    }
    // n is the place of the zero found or NAME_SIZE, so the text is closed either way; a full name
    // takes NAME_SIZE + 1 bytes of the buffer.
    title_set_ds8(static_cast<uint16_t>(TITLE_TEXT_BUFFER + n), 0);
}

// Opens, reads and closes the EndTable; answers the records read. A file
// that does not open is read from and closed by nobody.
uint16_t read_end_table()
{
    title_call(rtl_title_stream_open, 0x3078, {TITLE_END_TABLE_NAME, TITLE_END_TABLE_MODE});
    uint16_t stream = cpu.ax;
    if (stream == 0) {
        return 0;
    }
    title_call(rtl_title_stream_read, 0x308E,
               {TITLE_END_TABLE, end_table::RECORD_SIZE, end_table::RECORD_COUNT, stream});
    // Taken before the close, whose own answer may replace cpu.ax.
    uint16_t read = cpu.ax;
    title_call(rtl_title_stream_close, 0x3098, {stream});
    // The caller uses the answer as its loop bound, so it must not exceed the records
    // TITLE_END_TABLE was filled for.
    return read < end_table::RECORD_COUNT ? read : end_table::RECORD_COUNT;
}

} // namespace

// Clears the 320 by 200 page in the main window, then puts the same picture in all four corners.
// With a picture of 21 by 18 the far corners end at the edge: 299 + 21 = 320 and 182 + 18 = 200.
// ret is the base from which the return offsets of the later calls are counted.
void title_framed_page(uint16_t corner_picture, uint16_t frame_colour, uint16_t ret)
{
    uint16_t main = title_main_window();
    title_call_far(title_fill_rect, ret, {main, 0, 0, 320, 200, 0});
    title_draw_image(main, 0, 0, corner_picture, static_cast<uint16_t>(ret + 0x18));
    title_draw_image(main, 0, 182, corner_picture, static_cast<uint16_t>(ret + 0x31));
    title_draw_image(main, 299, 0, corner_picture, static_cast<uint16_t>(ret + 0x4A));
    title_draw_image(main, 299, 182, corner_picture, static_cast<uint16_t>(ret + 0x63));
    // Two lines along each side, at the edge and two pixels in, with a one-pixel gap between them.
    // They are drawn after the corner pictures and so lie over them.
    const uint16_t lines[8][4] = {{0, 0, 319, 0}, {0, 2, 319, 2}, {0, 197, 319, 197}, {0, 199, 319, 199},
                                  {0, 0, 0, 199}, {2, 0, 2, 199}, {317, 0, 317, 199}, {319, 0, 319, 199}};
    for (const auto& l : lines) {
        title_call_far(title_draw_line, static_cast<uint16_t>(ret + 0x80),
                       {main, l[0], l[1], l[2], l[3], frame_colour});
    }
}

// Draws the text twice: first in the shadow colour at (x, y), then in the face colour one pixel
// right and up, so the shadow shows below and to the left. Font 1 and the face colour stay set in
// the main window, so callers choose their own again afterwards.
void title_shadowed_heading(uint16_t text, uint16_t y, uint16_t shadow, uint16_t face, bool signed_halving,
                            uint16_t ret)
{
    uint16_t main = title_main_window();
    title_set_main_font(1);
    title_call(rtl_title_string_copy, ret, {TITLE_TEXT_BUFFER, text});
    title_set_main_colour(shadow);
    uint16_t w = title_width_of(main, TITLE_TEXT_BUFFER, static_cast<uint16_t>(ret + 0x14));
    // Both ways agree up to a width of 320. Beyond it they part: for 330 the signed way gives -5,
    // the unsigned one 65526 >> 1 = 32763.
    auto x = signed_halving ? static_cast<uint16_t>((320 - static_cast<int16_t>(w)) / 2)
                            : static_cast<uint16_t>(static_cast<uint16_t>(320 - w) >> 1);
    title_call(title_draw_text, static_cast<uint16_t>(ret + 0x2C), {main, x, y, TITLE_TEXT_BUFFER});
    title_set_main_colour(face);
    title_call(title_draw_text, static_cast<uint16_t>(ret + 0x4A),
               {main, static_cast<uint16_t>(x + 1), static_cast<uint16_t>(y - 1), TITLE_TEXT_BUFFER});
}

// Acts on the joystick key word alone, and then only with a joystick present; other words are
// ignored and the caller just goes on.
void title_menu_key_word(uint16_t choice, uint16_t ret)
{
    if (choice == TITLE_KEY_JOYSTICK && title_joystick_present()) {
        title_call(title_calibrate_joystick, ret);
    }
}

void title_start_menu()
{
    title_enter(id(0x2C50));
    TitleFrame f(12);
    // Offsets of six two-byte words in the 12 bytes of the emulated stack frame.
    constexpr uint16_t AGAIN = 2, Y = 4, ITEM = 6, WIDTH = 8, X = 10, CHOICE = 12;
    f.set_local(AGAIN, 1);
    while (f.local(AGAIN) != 0) {
        uint16_t main = title_main_window();
        title_gate(GFX_PICTURE_PALETTE, 0x2C67, {TITLE_START_PALETTE_BLOCK, TITLE_START_PALETTE_BLOCK});
        title_framed_page(title_ds16(TITLE_START_CORNER_PICTURE), 4, 0x2C80);
        title_shadowed_heading(TITLE_START_HEADING, 25, 8, 14, false, 0x2DA4);
        title_set_main_font(3);
        title_set_main_colour(2);
        f.set_local(Y, 40);
        for (uint16_t i = 0; i < TITLE_START_ENTRY_COUNT; ++i) {
            f.set_local(ITEM, i);
            uint16_t text = title_ds16(static_cast<uint16_t>(TITLE_START_ENTRY_TEXTS + 2 * i));
            f.set_local(WIDTH, title_width_of(main, text, 0x2E2C));
            auto x = static_cast<uint16_t>(static_cast<uint16_t>(320 - f.local(WIDTH)) >> 1);
            f.set_local(X, x);
            title_call(title_draw_text, 0x2E4C, {main, x, f.local(Y), text});
            uint16_t item = static_cast<uint16_t>(TITLE_MENU_ITEM_TABLE + TITLE_MENU_ITEM_SIZE * i);
            // The item's place starts 24 pixels left of its text but not beyond the left edge: a
            // text 200 wide has x = 60 and gives 36, one 280 wide has x = 20 and gives 0.
            title_set_ds16(item, static_cast<int16_t>(x) < 24 ? 0 : static_cast<uint16_t>(x - 24));
            title_set_ds16(static_cast<uint16_t>(item + 2), f.local(Y));
            f.set_local(Y, static_cast<uint16_t>(f.local(Y) + 15));
        }
        title_set_main_colour(7);
        title_call(title_draw_text_centred, 0x2EA2, {main, 185, TITLE_START_BOTTOM_LINE});
        title_set_main_colour(11);
        title_gate(GFX_NOP_12, 0x2EB3);
        // Cleared on every pass, because the switch below sets only the words that its choice
        // needs.
        title_set_hand_over16(hand_over::START_KIND, 0);
        title_set_hand_over16(hand_over::START_WITH_BATTLE, 0);
        title_set_hand_over16(hand_over::START_WITH_MELEE, 0);
        title_set_hand_over16(hand_over::START_WITH_DUEL, 0);
        // Practice is assumed; just the new and the restored game set this back to 0.
        title_set_ds16(TITLE_PRACTICE_START, 1);
        title_gate(GFX_SCREEN_ON, 0x2EF4);
        title_call(title_menu, 0x2F0F, {9, 3, 314, 2, 11, 0, 10});
        f.set_local(CHOICE, cpu.ax);
        uint16_t choice = f.local(CHOICE);
        // Values from TITLE_MENU_KEY_WORDS up are key words, not items. AGAIN is still 1 here, so
        // the menu is drawn afresh.
        if (choice >= TITLE_MENU_KEY_WORDS) {
            title_menu_key_word(choice, 0x2F30);
            continue;
        }
        f.set_local(AGAIN, 0);
        switch (choice) {
        case 0:
            title_set_ds16(TITLE_PRACTICE_START, 0);
            break;
        case 1:
            title_set_hand_over16(hand_over::START_KIND, 1);
            title_set_ds16(TITLE_PRACTICE_START, 0);
            break;
        case 2:
            title_call(title_show_end_table, 0x2F8A);
            // The table has drawn over the menu's page, so another pass is needed.
            f.set_local(AGAIN, 1);
            break;
        case 3:
        case 4:
            title_set_hand_over16(hand_over::START_WITH_DUEL, 1);
            // Choices 3 and 4 become 0 and 1; the cases below likewise count from their own first
            // item, 5 or 7.
            title_set_hand_over16(hand_over::DUEL_CHOICE, static_cast<uint16_t>(choice - 3));
            break;
        case 5:
        case 6:
            title_set_hand_over16(hand_over::START_WITH_MELEE, 1);
            title_set_hand_over16(hand_over::MELEE_MISSION, static_cast<uint16_t>(choice - 5));
            break;
        default:
            title_set_hand_over16(hand_over::START_WITH_BATTLE, 1);
            title_set_hand_over16(hand_over::BATTLE_CHOICE, static_cast<uint16_t>(choice - 7));
            break;
        }
    }
    f.leave();
    title_return();
}

// Records whose province word is not a region (FFFFh among them) are
// empty; records the file did not hold are not listed.
void title_show_end_table()
{
    title_enter(id(0x3055));
    TitleFrame f(32);
    // The loop below keeps its index in cpu.si, so the caller's value is saved here and must be
    // popped before the frame is left.
    pc_push(cpu.si);
    constexpr uint16_t Y = 2;
    // Room in the frame for the formatted number, which takes at most nine bytes: a sign, six
    // digits, a comma and the closing zero.
    uint16_t number = f.local_offset(32);
    title_gate(GFX_PICTURE_PALETTE, 0x3068, {TITLE_TABLE_PALETTE_BLOCK, TITLE_TABLE_PALETTE_BLOCK_2});
    uint16_t records = read_end_table();
    uint16_t main = title_main_window();
    title_framed_page(title_ds16(TITLE_TABLE_CORNER_PICTURE), 3, 0x30A9);
    title_draw_image(main, 15, 78, title_ds16(TITLE_TABLE_SIDE_PICTURE), 0x31C3);
    title_draw_image(main, 263, 78, title_ds16(TITLE_TABLE_SIDE_PICTURE), 0x31DC);
    title_shadowed_heading(TITLE_TABLE_HEADING, 7, 2, 10, true, 0x31E4);
    title_set_main_font(3);
    f.set_local(Y, 17);
    for (uint16_t i = 0; i < records; ++i) {
        cpu.si = i;
        auto record = static_cast<uint16_t>(TITLE_END_TABLE + end_table::RECORD_SIZE * i);
        uint16_t region = title_ds16(static_cast<uint16_t>(record + end_table::PROVINCE));
        // This must come before the region indexes the text table. A skipped record leaves Y
        // alone, so the listed ones close up without gaps.
        if (region < 1 || region > TITLE_REGION_COUNT) {
            continue;
        }
        uint16_t y = f.local(Y);
        title_set_main_colour(14);
        copy_name(record);
        append(TITLE_TABLE_NAME_TAIL, 0x32A0);
        append(title_ds16(static_cast<uint16_t>(TITLE_REGION_SECOND_TEXTS + 2 * region)), 0x32BC);
        title_call(title_draw_text_centred, 0x32CC, {main, y, TITLE_TEXT_BUFFER});

        auto v = static_cast<int16_t>(title_ds16(static_cast<uint16_t>(record + end_table::SCORE)));
        uint16_t b = band(v);
        title_set_main_colour(3);
        title_call(rtl_title_string_copy, 0x33A6,
                   {TITLE_TEXT_BUFFER, title_ds16(static_cast<uint16_t>(TITLE_BAND_TEXTS + 2 * b))});
        append(b == 0 ? TITLE_TABLE_BAND_TAIL_0 : TITLE_TABLE_BAND_TAIL, 0x33C6);
        // A score of 120 gives 2150, one of -100 gives -50. The sum is split into two words, low
        // word first, as title_format_number takes it.
        auto shown = static_cast<uint32_t>(10 * static_cast<int32_t>(v) + 950);
        title_call(title_format_number, 0x33F0,
                   {static_cast<uint16_t>(shown), static_cast<uint16_t>(shown >> 16), number});
        append(number, 0x33FE);
        append(TITLE_TABLE_NUMBER_TAIL, 0x340B);
        title_call(title_draw_text_centred, 0x341E, {main, static_cast<uint16_t>(y + 10), TITLE_TEXT_BUFFER});
        // i is the place in the file, not on the page: only the last slot goes without a dividing
        // line.
        if (i != end_table::RECORD_COUNT - 1) {
            title_call_far(title_draw_line, 0x344A,
                           {main, 110, static_cast<uint16_t>(y + 22), 210, static_cast<uint16_t>(y + 22), 8});
        }
        f.set_local(Y, static_cast<uint16_t>(y + 25));
    }
    title_gate(GFX_NOP_12, 0x3472);
    title_call(title_wait_answer, 0x3475);
    cpu.si = pc_pop();
    f.leave();
    title_return();
}

// Six digits with a comma before the hundreds once a digit stands before
// them; the ones digit is always written.
void title_format_number()
{
    title_enter(id(0x4D22));
    TitleFrame f;
    auto value = static_cast<int32_t>(f.arg(0) | static_cast<uint32_t>(f.arg(1)) << 16);
    uint16_t out = f.arg(2);
    auto put = [&](char c) {
        title_set_ds8(out, static_cast<uint8_t>(c));
        out = static_cast<uint16_t>(out + 1);
    };
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (value < 0) {
        put('-');
        // Negated as unsigned, so even the lowest 32-bit value does not overflow.
        magnitude = 0u - magnitude;
    }
    uint8_t digits[NUMBER_DIGITS];
    // Ones digit first. Digits past the sixth are dropped: 1234567 would come out as 234,567.
    for (uint8_t& d : digits) {
        d = static_cast<uint8_t>(magnitude % 10);
        magnitude /= 10;
    }
    bool written = false;
    for (int k = NUMBER_DIGITS - 1; k >= 0; --k) {
        // Skips leading zeros but never the ones digit, so 0 is written as "0". 2150 has its 2
        // written before k reaches 2 and becomes "2,150"; 950 has nothing before it and gets no
        // comma.
        if (!written && k > 0 && digits[k] == 0) {
            continue;
        }
        if (k == 2 && written) {
            put(',');
        }
        put(static_cast<char>('0' + digits[k]));
        written = true;
    }
    put('\0');
    f.leave();
    title_return();
}
