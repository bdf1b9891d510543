// The choice list: a five-frame pointer beside the current row of rows a
// caller has drawn, sliding pixel by pixel to the next row on a cursor key
// or a joystick move, the row under it recoloured. Enter, Space or the
// joystick button choose the row; some keys end the list and go back to
// the caller. It runs one pass per timer tick; after 45 quiet seconds a
// hint comes up once. In edit mode choosing a row opens the text entry
// field on it.
#include "game/realm/core/realm.h"
#include "game/realm/screens/realm_input.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_calls.h"
#include "game/realm/screens/screens_data.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/realm_module.h"
#include "machine/programs/realm_segment.h"
#include "rtl/rtl_realm.h"

using namespace realm_key;

namespace {

constexpr TraceId ID_CHOICE_LIST = realm_trace_id(0x1CEC, 0x0846);
constexpr TraceId ID_MOVE_POINTER = realm_trace_id(0x1CEC, 0x11CA);
constexpr TraceId ID_POINTED_PERSON = realm_trace_id(0x1CEC, 0x107E);

// Each pair is one position: where the pointer is heading, where it stands now, and where the
// pixels held in the save area belong. Target and position differ only while the pointer slides.
// realm_move_pointer makes saved and position equal again, so POINTER_X and POINTER_Y may change
// only if that call follows.
constexpr uint16_t POINTER_TARGET_X = 14930, POINTER_TARGET_Y = 14932, POINTER_X = 14934, POINTER_Y = 14936,
                   POINTER_SAVED_X = 14938, POINTER_SAVED_Y = 14940, POINTER_FRAME = 14942;
// The pixels under the pointer are kept on the background screen at x 290 to 311, y 180 to 186.
// The name strip that realm_show_pointed_person copies from the same screen ends at x 239, so the
// two do not overlap.
constexpr uint16_t POINTER_W = 22, POINTER_H = 7, SAVE_X = 290, SAVE_Y = 180;
constexpr uint16_t WALK_STEP_FLAG = REALM_TICK_COUNTERS, FRAME_TICKS = REALM_TICK_COUNTERS + 2;
constexpr uint32_t HINT_SECONDS = 45;
constexpr uint16_t TEXT_HINT_LIST = 1659, TEXT_HINT_MENU = 1693, TEXT_EDIT_SPACE = 1721,
                   TEXT_EDIT_BUTTON = 1722, TEXT_PROVINCE_SUFFIX = 1723;
constexpr uint16_t ROW_SUFFIX_TEXTS = 6456;
constexpr uint16_t HINT_TOP = 190, HINT_H = 9, HINT_TEXT_Y = 191;
// Readings are signed bytes and the limit itself still counts as rest: 60 is at rest, 61 is a
// move.
constexpr int16_t STICK_REST = 60;
constexpr uint16_t EDIT_X = 34, EDIT_W = 252, EDIT_CHARS = 30, EDIT_LINE = 10;

// A row takes six bytes: x at field 0, y at field 2 and the answer it gives at field 4. The y of
// row 3 is therefore at REALM_CHOICE_ROWS + 20.
uint16_t row_word(uint16_t row, uint16_t field)
{
    return realm_ds16(static_cast<uint16_t>(REALM_CHOICE_ROWS + 6 * row + field));
}

uint16_t background_window()
{
    return realm_ds16(REALM_BACKGROUND_SCREEN);
}

void copy_rect(uint16_t from, uint16_t sx, uint16_t sy, uint16_t w, uint16_t h, uint16_t to, uint16_t dx,
               uint16_t dy, uint16_t ret)
{
    realm_gate(GFX_COPY_RECT, ret, {from, sx, sy, w, h, to, dx, dy});
}

void draw_pointer_frame(uint16_t ret)
{
    // The table holds one image word per frame, so POINTER_FRAME must stay within 0 to 4; tick
    // keeps it there with its remainder by 5.
    uint16_t image = realm_ds16(static_cast<uint16_t>(REALM_POINTER_IMAGES + 2 * realm_ds16(POINTER_FRAME)));
    realm_gate(GFX_DRAW_IMAGE, ret,
               {realm_main_window(), realm_ds16(POINTER_X), realm_ds16(POINTER_Y), image});
}

uint32_t seconds()
{
    return mod_realm_clock_seconds(0);
}

int8_t stick_x()
{
    return static_cast<int8_t>(realm_ds8(REALM_JOYSTICK_STATE_MAP));
}
int8_t stick_y()
{
    return static_cast<int8_t>(realm_ds8(REALM_JOYSTICK_STATE_WALK));
}

// Stops exactly on the goal instead of passing it: from 10 to 13 in steps of 2 gives 12, then 13.
// With no distance left it returns `from` unchanged.
int16_t step_towards(int16_t from, int16_t to, int16_t step)
{
    int16_t d = static_cast<int16_t>(to - from);
    if (d > 0) {
        return static_cast<int16_t>(from + (d < step ? d : step));
    }
    return static_cast<int16_t>(from - (-d < step ? -d : step));
}

// The first eleven fields are filled by position from the arguments in realm_choice_list, so their
// order must match the list there. Argument 6, the starting row, is left out of it and set
// afterwards.
struct ChoiceList {
    uint16_t count, x, width, hot_keys, colour_off, colour_on, persons, edit, dialog, sideways, escape;
    uint16_t row = 0, result = 0;
    // highlight_drawn is false from the moment a move begins until travel has coloured the new
    // row. Joystick moves wait for it, cursor keys do not.
    bool highlight_drawn = true, hint_shown = false;
    uint32_t deadline = 0;
    uint16_t char_text = 0; // a two-byte text in the frame for a typed character

    void band(uint16_t y, uint16_t from, uint16_t to, uint16_t ret) const
    {
        // The band is 10 pixels high and leaves 4 pixels free at either side: x 20 and width 100
        // colour x 24 to 115. Swapping `from` and `to` undoes an earlier call.
        realm_gate(GFX_RECOLOUR_RECT, ret,
                   {realm_main_window(), static_cast<uint16_t>(x + 4), y, static_cast<uint16_t>(width - 8),
                    10, from, to});
    }

    void show_person(uint16_t ret) const
    {
        realm_screens_call(realm_show_pointed_person, ret, {row, hot_keys, persons, edit, dialog});
    }

    // The pointer's new target is row's; the old row's band goes back.
    void moved(uint16_t old_row, uint16_t ret)
    {
        // `row` must already hold the new row here. The answer changes at once, so Enter pressed
        // while the pointer is still sliding chooses the row it is heading for.
        result = row_word(row, 4);
        realm_set_ds16(POINTER_TARGET_X, row_word(row, 0));
        realm_set_ds16(POINTER_TARGET_Y, row_word(row, 2));
        band(row_word(old_row, 2), colour_on, colour_off, ret);
        // The new row's band is left to travel, which colours it once the pointer has arrived.
        highlight_drawn = false;
    }

    bool can_go_up(bool arrived) const { return row != 0 && arrived; }
    bool can_go_down(bool arrived) const
    {
        // Compared as signed numbers so that an empty list gives a limit of -1 and row 0 cannot
        // move down.
        return static_cast<int16_t>(row) < static_cast<int16_t>(count) - 1 && arrived;
    }

    // The field on the chosen row; the entered text goes to `work_text`,
    // an empty one makes the answer Esc.
    uint16_t enter_text(uint16_t initial)
    {
        uint16_t main = realm_main_window(), y = realm_ds16(POINTER_TARGET_Y);
        realm_screens_call(realm_fill_rect, 0x1030, {main, EDIT_X, y, EDIT_W, 14, 7});
        realm_screens_call(realm_edit_text, 0x1048,
                           {main, main, initial, EDIT_X, y, EDIT_CHARS, EDIT_W, EDIT_LINE});
        // The entered text is read from REALM_NAME_ENTRY_TEXT, which realm_show_pointed_person
        // also reads for a composed name, so it is copied to the work buffer before the list ends.
        std::string text = realm_ds_text(REALM_NAME_ENTRY_TEXT, REALM_TEXT_BUFFER_CHARS);
        realm_set_ds_text(REALM_TEXT_BUFFER, text, REALM_TEXT_BUFFER_CHARS);
        return text.empty() ? ESC : result;
    }

    void hint()
    {
        // Set before the tests below, so a list that has no hint, or an empty one, is not tried
        // again on each later tick.
        hint_shown = true;
        uint16_t text;
        if (hot_keys == 0 && edit == 0 && dialog == 0) {
            text = TEXT_HINT_LIST;
        } else if (hot_keys == 1) {
            text = TEXT_HINT_MENU;
        } else {
            return;
        }
        realm_set_ds_text(REALM_TEXT_BUFFER, realm_ds_text(text, REALM_TEXT_BUFFER_CHARS),
                          REALM_TEXT_BUFFER_CHARS);
        if (realm_ds8(REALM_TEXT_BUFFER) == 0) {
            return;
        }
        uint16_t w = realm_work_text_width(0x0A40);
        // Centred on a 320 pixel line: a text 100 wide starts at x 110.
        uint16_t hx = static_cast<uint16_t>(static_cast<uint16_t>(320 - w) >> 1);
        realm_boxed_text(hx, w, HINT_TOP, HINT_H, HINT_TEXT_Y, 0x0A60);
    }

    void travel()
    {
        int16_t px = realm_ds16s(POINTER_X), py = realm_ds16s(POINTER_Y);
        int16_t tx = realm_ds16s(POINTER_TARGET_X), ty = realm_ds16s(POINTER_TARGET_Y);
        // Both coordinates must match before the row is coloured, while tick's `arrived` looks at
        // y alone.
        if (px == tx && py == ty) {
            if (!highlight_drawn) {
                show_person(0x0980);
                band(row_word(row, 2), colour_off, colour_on, 0x09A0);
                realm_call_far(realm_delay_ticks, 0x09A8, {3});
                highlight_drawn = true;
            }
            return;
        }
        // One pixel down or up and two sideways per tick, so a row 10 pixels away takes ten ticks.
        // The new position must be stored before realm_move_pointer, which draws from these words.
        realm_set_ds16(POINTER_Y, static_cast<uint16_t>(step_towards(py, ty, 1)));
        realm_set_ds16(POINTER_X, static_cast<uint16_t>(step_towards(px, tx, 2)));
        realm_screens_call(realm_move_pointer, 0x0A00);
    }

    bool stick_up() const { return stick_y() < -STICK_REST || (stick_x() < -STICK_REST && sideways == 1); }
    bool stick_down() const { return stick_y() > STICK_REST || (stick_x() > STICK_REST && sideways == 1); }

    // The joystick's move after one tick's check that it still points so.
    bool stick_still(bool (ChoiceList::*test)() const, uint16_t ret) const
    {
        // Reading the stick again a tick later drops a brief knock. The test is passed in as a
        // member function so that up and down share this check.
        realm_call_far(realm_delay_ticks, ret, {1});
        realm_set_ds16(REALM_JOYSTICK_STATE_MAP,
                       realm_gate(REALM_CALL_JOYSTICK_DIRECTION, static_cast<uint16_t>(ret + 8)));
        return (this->*test)();
    }

    // One tick; true with `answer` set when the list ends.
    bool tick(uint16_t& answer)
    {
        // Waits for the next timer tick, which sets the pace of the slide and of everything below.
        while (mod_realm_idle() == 0) {
        }
        realm_set_ds8(WALK_STEP_FLAG, 0);
        travel();
        if (seconds() > deadline && !hint_shown) {
            hint();
        }
        if (realm_ds8(FRAME_TICKS) > 5) {
            realm_set_ds8(FRAME_TICKS, 0);
            // The frame changes once the counter has reached 6, and frame 4 is followed by frame
            // 0.
            realm_set_ds16(POINTER_FRAME, static_cast<uint16_t>((realm_ds16(POINTER_FRAME) + 1u) % 5u));
            draw_pointer_frame(0x0AE0);
        }
        if (realm_hand_over16(hand_over::JOYSTICK_PRESENT) == 1) {
            realm_set_ds16(REALM_JOYSTICK_STATE_MAP, realm_gate(REALM_CALL_JOYSTICK_DIRECTION, 0x0B00));
            // The button's state is kept in REALM_HOTKEY_STATE, where 1 chooses the current row
            // further down.
            realm_set_ds16(REALM_HOTKEY_STATE, realm_gate(REALM_CALL_JOYSTICK_BUTTON, 0x0B0C, {0}));
        }
        // The gate answers 0 when a key is waiting.
        bool key_waits = realm_gate(REALM_CALL_KEY_READY, 0x0B20) == 0;
        bool at_rest = stick_y() >= -STICK_REST && stick_y() <= STICK_REST &&
                       ((stick_x() >= -STICK_REST && stick_x() <= STICK_REST) || sideways != 1);
        if (!key_waits && at_rest && realm_ds16(REALM_HOTKEY_STATE) != 1) {
            return false;
        }
        // Taken once, before any move in this pass, and not refreshed after one. A cursor key
        // pressed while the pointer is between rows is still read and so is lost, not queued.
        bool arrived = realm_ds16(POINTER_TARGET_Y) == realm_ds16(POINTER_Y);
        if (realm_gate(REALM_CALL_KEY_READY, 0x0B50) == 0) {
            deadline = seconds() + HINT_SECONDS;
            uint16_t key = realm_gate(REALM_CALL_READ_KEY, 0x0B60);
            uint8_t c = static_cast<uint8_t>(key);
            if (key == ENTER || key == SPACE) {
                answer = edit == 1 ? enter_text(TEXT_EDIT_SPACE) : result;
                return true;
            }
            // A typed character opens the field with itself as the initial text. Space does not
            // get here, as it has already opened the field above.
            if (edit == 1 && c >= 32 && c <= 126) {
                realm_set_ds8(char_text, c);
                realm_set_ds8(static_cast<uint16_t>(char_text + 1), 0);
                answer = enter_text(char_text);
                return true;
            }
            if (key == ALT_Q) {
                realm_call_far(realm_exit, 0x0BC0);
            }
            // These keys are not carried out here: the key code itself becomes the answer and the
            // caller acts on it. realm_menu_choice tells them from rows by taking only 0 to 8 as a
            // choice.
            if (hot_keys == 1 && (key == ALT_N || key == ALT_F5 || key == ALT_Z || key == ALT_S ||
                                  key == ALT_V || key == ALT_R || key == ALT_J || key == F2 || key == F3)) {
                answer = key;
                return true;
            }
            if (key == F1 && edit == 0 && dialog == 0) {
                answer = F1;
                return true;
            }
            // Esc is ignored in a list that allows none of these three ways out.
            if (key == ESC && (edit == 1 || dialog == 1 || escape == 1)) {
                answer = ESC;
                return true;
            }
            if (key == UP || (key == LEFT && sideways == 1)) {
                if (can_go_up(arrived)) {
                    --row;
                    moved(static_cast<uint16_t>(row + 1), 0x0C40);
                }
            } else if (key == DOWN || (key == RIGHT && sideways == 1)) {
                if (can_go_down(arrived)) {
                    ++row;
                    moved(static_cast<uint16_t>(row - 1), 0x0C80);
                }
            }
        }
        if (realm_ds16(REALM_HOTKEY_STATE) == 1) {
            answer = edit == 1 ? enter_text(TEXT_EDIT_BUTTON) : result;
            return true;
        }
        // After a key move in the same pass `arrived` is out of date; highlight_drawn, cleared by
        // moved, is what prevents a second step. stick_still comes last because it costs a tick of
        // delay.
        if (stick_up() && can_go_up(arrived) && highlight_drawn &&
            stick_still(&ChoiceList::stick_up, 0x0D00)) {
            --row;
            deadline = seconds() + HINT_SECONDS;
            moved(static_cast<uint16_t>(row + 1), 0x0D20);
        }
        if (stick_down() && can_go_down(arrived) && highlight_drawn &&
            stick_still(&ChoiceList::stick_down, 0x0D60)) {
            ++row;
            deadline = seconds() + HINT_SECONDS;
            moved(static_cast<uint16_t>(row - 1), 0x0D80);
        }
        realm_call_far(realm_abort_check, 0x0DC0);
        return false;
    }
};

} // namespace

void realm_choice_list()
{
    realm_enter(ID_CHOICE_LIST);
    RealmFrame f(2);
    ChoiceList list{f.arg(0), f.arg(1), f.arg(2), f.arg(3),  f.arg(4), f.arg(5),
                    f.arg(7), f.arg(8), f.arg(9), f.arg(10), f.arg(11)};
    // The two bytes reserved in the frame hold a typed character and its closing zero, so the text
    // entry can be given an address in the data it reads.
    list.char_text = f.local_offset(2);
    realm_call_far(realm_flush_keyboard, 0x0860);
    realm_call_far(realm_wait_joystick_idle, 0x0865);
    list.row = f.arg(6);
    list.deadline = seconds() + HINT_SECONDS;
    uint16_t main = realm_main_window();
    uint16_t rx = row_word(list.row, 0), ry = row_word(list.row, 2);
    // The pixels under the starting place are saved first, and target, position and saved place
    // are then made equal. The first realm_move_pointer thus puts the same pixels back where they
    // came from, and travel finds nothing to do.
    copy_rect(main, rx, ry, POINTER_W, POINTER_H, background_window(), SAVE_X, SAVE_Y, 0x08A0);
    for (uint16_t at : {POINTER_TARGET_X, POINTER_X, POINTER_SAVED_X}) {
        realm_set_ds16(at, rx);
    }
    for (uint16_t at : {POINTER_TARGET_Y, POINTER_Y, POINTER_SAVED_Y}) {
        realm_set_ds16(at, ry);
    }
    realm_screens_call(realm_move_pointer, 0x08D0);
    list.band(ry, list.colour_off, list.colour_on, 0x08F0);
    list.result = row_word(list.row, 4);
    list.show_person(0x0910);
    realm_set_ds8(WALK_STEP_FLAG, 0);
    uint16_t answer = 0;
    while (!list.tick(answer)) {
    }
    cpu.ax = answer;
    f.leave();
    realm_return();
}

void realm_move_pointer()
{
    realm_enter(ID_MOVE_POINTER);
    RealmFrame f;
    uint16_t main = realm_main_window(), background = background_window();
    // The order matters: the old place is restored before the new one is saved, since the two
    // overlap during a slide, and the save comes before drawing. Otherwise the pointer's own
    // pixels would be saved and left behind as a trail.
    copy_rect(background, SAVE_X, SAVE_Y, POINTER_W, POINTER_H, main, realm_ds16(POINTER_SAVED_X),
              realm_ds16(POINTER_SAVED_Y), 0x11E0);
    copy_rect(main, realm_ds16(POINTER_X), realm_ds16(POINTER_Y), POINTER_W, POINTER_H, background, SAVE_X,
              SAVE_Y, 0x1200);
    draw_pointer_frame(0x1220);
    realm_set_ds16(POINTER_SAVED_X, realm_ds16(POINTER_X));
    realm_set_ds16(POINTER_SAVED_Y, realm_ds16(POINTER_Y));
    f.leave();
    realm_return();
}

void realm_show_pointed_person()
{
    realm_enter(ID_POINTED_PERSON);
    RealmFrame f;
    uint16_t row = f.arg(0), persons = f.arg(2);
    // Only a plain list, with hot keys, edit and dialog all 0, has persons behind its rows; for
    // other lists nothing is read or drawn.
    if (f.arg(1) == 0 && f.arg(3) == 0 && f.arg(4) == 0) {
        uint16_t main = realm_main_window(), background = background_window();
        // `persons` is the offset of a table with one person number per row, two bytes each.
        uint16_t p = realm_ds16(static_cast<uint16_t>(persons + 2 * row));
        realm_set_ds16(static_cast<uint16_t>(main + realm_window::TEXT_COLOUR), 1);
        // Later stages skip the name line and show the province only.
        if (realm_ds16s(REALM_GAME_STAGE) <= 2) {
            copy_rect(background, 0, 179, 240, 10, main, 0, 179, 0x10A0);
            realm_screens_call(realm_compose_person_name, 0x10B0, {p});
            realm_set_ds_text(REALM_TEXT_BUFFER,
                              realm_ds_text(REALM_NAME_ENTRY_TEXT, REALM_TEXT_BUFFER_CHARS) +
                                  realm_table_text(ROW_SUFFIX_TEXTS, row, REALM_TEXT_BUFFER_CHARS),
                              REALM_TEXT_BUFFER_CHARS);
            realm_screens_call(realm_draw_text, 0x10E0, {main, 10, 179, REALM_TEXT_BUFFER});
        }
        // Copying the clean background over the strip removes the previous row's province before
        // the new one is drawn.
        copy_rect(background, 100, 20, 214, 9, main, 100, 20, 0x1100);
        uint16_t province = realm_ds16(
            static_cast<uint16_t>(REALM_PERSONS + REALM_PERSON_RECORD_SIZE * p + REALM_PERSON_PROVINCE));
        realm_set_ds_text(REALM_TEXT_BUFFER,
                          realm_table_text(REALM_PROVINCE_NAME_TEXTS, province, REALM_TEXT_BUFFER_CHARS) +
                              realm_ds_text(TEXT_PROVINCE_SUFFIX, REALM_TEXT_BUFFER_CHARS),
                          REALM_TEXT_BUFFER_CHARS);
        // Capitals are made before measuring, so the width used for centring is that of the text
        // drawn.
        realm_call_far(rtl_realm_string_upper, 0x1140, {REALM_TEXT_BUFFER});
        uint16_t width = realm_work_text_width(0x1150);
        realm_set_ds16(REALM_LAST_TEXT_LENGTH, width);
        realm_set_ds16(static_cast<uint16_t>(main + realm_window::TEXT_COLOUR), 1);
        // Centred on x 192, the middle of the 256 pixels from x 64: a width of 100 gives 78 + 64 =
        // 142.
        realm_screens_call(realm_draw_text, 0x1180,
                           {main, static_cast<uint16_t>((static_cast<uint16_t>(256 - width) >> 1) + 64), 20,
                            REALM_TEXT_BUFFER});
    }
    f.leave();
    realm_return();
}
