// The hot-key handlers (full graphics, sound mode, joystick calibration,
// new game) and the centred box in which they answer; also the boxed text
// that the idle prompt and the hint share with it. The settings live in
// the HandOverRecord, which outlives the fights' module loads.
#include "game/realm/core/realm.h"
#include "game/realm/core/realm_exit.h"
#include "game/realm/screens/realm_input.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_calls.h"
#include "game/realm/screens/screens_data.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/module_links.h"

namespace {

// Answers the hot keys on a screen of its own: the display is switched off, covered with a
// background tile, given a centred text box and switched on again. The message passes through the
// shared REALM_TEXT_BUFFER, which must be filled before the box is measured and drawn. Two
// handlers change a setting in the hand-over record and show its new state for a while, the
// joystick handler waits for buttons between its messages, and the new-game handler leaves the
// program if Enter is pressed.
constexpr TraceId ID_OPTION_BOX = realm_trace_id(0x1CEC, 0x17BC);
constexpr TraceId ID_FULL_GRAPHICS = realm_trace_id(0x1CEC, 0x18B4);
constexpr TraceId ID_MUSIC_EFFECTS = realm_trace_id(0x1CEC, 0x1A1A);
constexpr TraceId ID_CALIBRATE = realm_trace_id(0x1CEC, 0x1938);
constexpr TraceId ID_NEW_GAME = realm_trace_id(0x1CEC, 0x1628);

constexpr uint16_t TEXT_GRAPHICS = 1845, TEXT_GRAPHICS_ON = 1860, TEXT_GRAPHICS_OFF = 1863;
constexpr uint16_t TEXT_CENTRE = 1867, TEXT_BUTTON_0 = 1899, TEXT_BUTTON_1 = 1943;
constexpr uint16_t TEXT_NEW_GAME = 1756, TEXT_NEW_GAME_KEYS = 1806;
constexpr uint16_t SOUND_MODE_TEXTS = 2068;
constexpr uint16_t HANDLER_TILE = 3;
// A box of 13 rows from 94 covers 94 to 106. The new-game box has 23 rows, down to 116, to hold a
// second line at 106.
constexpr uint16_t BOX_TOP = 94, BOX_TEXT_Y = 96, BOX_H = 13, NEW_GAME_H = 23, NEW_GAME_SECOND_Y = 106;
constexpr size_t BOX_TEXT_CHARS = REALM_TEXT_BUFFER_CHARS;

void set_work_text(const std::string& text)
{
    realm_set_ds_text(REALM_TEXT_BUFFER, text, BOX_TEXT_CHARS);
}

std::string ds_text(uint16_t offset)
{
    return realm_ds_text(offset, BOX_TEXT_CHARS);
}

// The whole screen in background tile 3, the border too.
void handler_screen(uint16_t ret)
{
    // The display goes off before the tiles are drawn; the handlers switch it on once their box is
    // complete, so the building of the screen is not seen.
    realm_gate(GFX_SCREEN_OFF, ret);
    realm_screens_call(realm_tile_cells, static_cast<uint16_t>(ret + 0x08), {HANDLER_TILE, 0, 0, 10, 10});
    realm_screens_call(realm_set_border_colour, static_cast<uint16_t>(ret + 0x12), {HANDLER_TILE});
}

// The work text must be set beforehand. The box is drawn while the screen is off, then shown for
// 100 ticks.
void show_and_pause(uint16_t ret)
{
    realm_screens_call(realm_option_box, ret);
    realm_gate(GFX_NOP_12, static_cast<uint16_t>(ret + 0x05));
    realm_gate(GFX_SCREEN_ON, static_cast<uint16_t>(ret + 0x0A));
    realm_call_far(realm_delay_ticks, static_cast<uint16_t>(ret + 0x12), {100});
}

uint16_t button(uint16_t which, uint16_t ret)
{
    return realm_gate(REALM_CALL_JOYSTICK_BUTTON, ret, {which});
}

// Replaces the text in the shared buffer, so it may run only after the first line has been
// measured and drawn.
void new_game_second_line()
{
    set_work_text(ds_text(TEXT_NEW_GAME_KEYS));
    realm_screens_call(realm_draw_text_centred, 0x16F0,
                       {realm_main_window(), NEW_GAME_SECOND_Y, REALM_TEXT_BUFFER});
}

} // namespace

uint16_t realm_work_text_width(uint16_t ret)
{
    return realm_screens_call(realm_string_width, ret, {realm_main_window(), REALM_TEXT_BUFFER});
}

// Draws the filled box, the text, the optional extra content and then the frame. For x 100, w 120,
// top 94 and h 13 the fill covers columns 95 to 224 and rows 94 to 106, and the frame runs from
// (95, 93) to (225, 107).
void realm_boxed_text(uint16_t x, uint16_t w, uint16_t top, uint16_t h, uint16_t text_y, uint16_t ret,
                      void (*inside)())
{
    uint16_t main = realm_main_window();
    uint16_t left = static_cast<uint16_t>(x - 5), right = static_cast<uint16_t>(x + w + 5);
    uint16_t above = static_cast<uint16_t>(top - 1), below = static_cast<uint16_t>(top + h);
    realm_screens_call(realm_fill_rect, ret, {main, left, top, static_cast<uint16_t>(w + 10), h, 15});
    // The text colour is a word of the window's record, so it has to be set before the text is
    // drawn; it stays 0 afterwards.
    realm_set_ds16(static_cast<uint16_t>(main + realm_window::TEXT_COLOUR), 0);
    realm_screens_call(realm_draw_text, static_cast<uint16_t>(ret + 0x10),
                       {main, x, text_y, REALM_TEXT_BUFFER});
    // Called once the first text is on the page, because the callback may refill the buffer.
    if (inside != nullptr) {
        inside();
    }
    const uint16_t lines[4][4] = {{left, above, right, above},
                                  {right, above, right, below},
                                  {right, below, left, below},
                                  {left, below, left, above}};
    for (const auto& l : lines) {
        realm_screens_call(realm_draw_line, static_cast<uint16_t>(ret + 0x20),
                           {main, l[0], l[1], l[2], l[3], 0});
    }
}

void realm_option_box()
{
    realm_enter(ID_OPTION_BOX);
    RealmFrame f;
    uint16_t w = realm_work_text_width(0x17CC);
    // A width of 120 gives x 100. The difference is halved as a signed number, so a text wider
    // than 320 starts slightly left of the screen and not at a huge unsigned position.
    uint16_t x = static_cast<uint16_t>(static_cast<int16_t>(320 - w) / 2);
    realm_boxed_text(x, w, BOX_TOP, BOX_H, BOX_TEXT_Y, 0x17E0);
    f.leave();
    realm_return();
}

void toggle_full_graphics()
{
    realm_enter(ID_FULL_GRAPHICS);
    RealmFrame f;
    handler_screen(0x18BC);
    // Zero becomes 1 and any other value becomes 0, so the setting is 0 or 1 from here on.
    uint16_t full = realm_hand_over16(hand_over::FULL_GRAPHICS) == 0 ? 1 : 0;
    realm_set_hand_over16(hand_over::FULL_GRAPHICS, full);
    set_work_text(ds_text(TEXT_GRAPHICS) + ds_text(full == 1 ? TEXT_GRAPHICS_ON : TEXT_GRAPHICS_OFF));
    show_and_pause(0x1910);
    cpu.ax = 0;
    f.leave();
    realm_return();
}

void toggle_music_effects()
{
    realm_enter(ID_MUSIC_EFFECTS);
    RealmFrame f;
    handler_screen(0x1A22);
    // Steps through 0, 1, 2 and back to 0; the new mode is also the index of its text.
    uint16_t mode = static_cast<uint16_t>((realm_hand_over16(hand_over::SOUND_EFFECTS_MODE) + 1u) % 3u);
    realm_set_hand_over16(hand_over::SOUND_EFFECTS_MODE, mode);
    set_work_text(realm_table_text(SOUND_MODE_TEXTS, mode, BOX_TEXT_CHARS));
    show_and_pause(0x1A60);
    cpu.ax = 0;
    f.leave();
    realm_return();
}

void calibrate_joystick()
{
    realm_enter(ID_CALIBRATE);
    RealmFrame f;
    handler_screen(0x1940);
    set_work_text(ds_text(TEXT_CENTRE));
    realm_screens_call(realm_option_box, 0x1960);
    realm_gate(GFX_NOP_12, 0x1965);
    realm_gate(GFX_SCREEN_ON, 0x196A);
    // The abort check runs on each pass, since this wait has no time limit.
    while (button(0, 0x1972) == 0) {
        realm_call_far(realm_abort_check, 0x1979);
    }
    realm_gate(REALM_CALL_JOYSTICK_CALIBRATE, 0x1980);
    // The next wait is for the same button. Without the pause, the press that ended the first wait
    // could end that one as well.
    realm_call_far(realm_delay_ticks, 0x1988, {30});
    set_work_text(ds_text(TEXT_BUTTON_0));
    realm_screens_call(realm_option_box, 0x19A0);
    realm_gate(GFX_NOP_12, 0x19A5);
    realm_gate(REALM_CALL_JOYSTICK_DIRECTION, 0x19AA);
    while (button(0, 0x19B2) == 0) {
        realm_gate(REALM_CALL_JOYSTICK_DIRECTION, 0x19B8);
        realm_call_far(realm_abort_check, 0x19BD);
    }
    set_work_text(ds_text(TEXT_BUTTON_1));
    realm_screens_call(realm_option_box, 0x19E0);
    realm_gate(GFX_NOP_12, 0x19E5);
    realm_gate(REALM_CALL_JOYSTICK_DIRECTION, 0x19EA);
    // This wait is for the other button, so a button 0 still held down does not end it.
    while (button(1, 0x19F2) == 0) {
        realm_gate(REALM_CALL_JOYSTICK_DIRECTION, 0x19F8);
        realm_call_far(realm_abort_check, 0x19FD);
    }
    f.leave();
    realm_return();
}

void realm_confirm_new_game()
{
    realm_enter(ID_NEW_GAME);
    RealmFrame f;
    handler_screen(0x1630);
    set_work_text(ds_text(TEXT_NEW_GAME));
    uint16_t w = realm_work_text_width(0x1660);
    uint16_t x = static_cast<uint16_t>(static_cast<int16_t>(320 - w) / 2);
    // The frame follows the first line's width only.
    realm_boxed_text(x, w, BOX_TOP, NEW_GAME_H, BOX_TEXT_Y, 0x16A0, new_game_second_line);
    realm_gate(GFX_NOP_12, 0x1790);
    realm_gate(GFX_SCREEN_ON, 0x1795);
    // Any other key falls through to the normal return and the game goes on.
    if (realm_gate(REALM_CALL_READ_KEY, 0x179A) == realm_key::ENTER) {
        // Stored before the program is left, in the record that outlives it. The shutdown then has
        // to come before the module exit, which hands control on.
        realm_set_hand_over16(hand_over::TITLE_SEEN, 1);
        realm_screens_call(realm_check_disk, 0x17A8, {1});
        realm_call_far(realm_shutdown, 0x17AD);
        realm_module_exit(MODULE_EXIT_TITLE);
    }
    f.leave();
    realm_return();
}
