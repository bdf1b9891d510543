// The Strategic Map: the 48 provinces in their owners' colours, a blinking
// cursor province moved by the cursor keys or the joystick, and a panel of
// the cursor province's two texts with its holder's portrait. Looking,
// choosing a province within reach and choosing a person's province are
// one loop. The provinces' shapes and their drawing are the maps' routines,
// reached through the core's links. The cursor stays on provinces 1 to 48
// whatever a damaged neighbour table or person record holds.
#include <string>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_calls.h"
#include "game/realm/screens/screens_data.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/realm_module.h"

namespace {

// Runs the map as one loop over a cursor province. realm_strategic_map draws everything once, then
// each pass waits for the timer, polls the joystick, on every fourth pass handles a key or stick
// move, and redraws the cursor province in the other blink phase. A move goes through the
// neighbour table and is accepted according to the mode given by the caller. The stick is turned
// into the same key words as the keyboard, so both share one path. The panel is redrawn only when
// the cursor has changed.
constexpr TraceId ID_MAP = realm_trace_id(0x2339, 0x0000);
constexpr TraceId ID_DRAW_MAP = realm_trace_id(0x2339, 0x04C6);
constexpr TraceId ID_PROVINCE_INFO = realm_trace_id(0x2339, 0x05F4);
constexpr TraceId ID_HELD_BY_PERSON = realm_trace_id(0x2339, 0x0812);

constexpr uint16_t MODE_LOOK = 50, MODE_IN_REACH = 23, MODE_PERSON = 51;
constexpr uint16_t ENTER = 0x1C0D, ESC = 0x011B, F2 = 0x3C00, ALT_Q = 0x1000;
// Clockwise from up. The position in this list is also the column in the neighbour table, so the
// order must not change.
constexpr uint16_t DIRECTION_KEYS[8] = {0x4800, 0x4900, 0x4D00, 0x5100, 0x5000, 0x4F00, 0x4B00, 0x4700};
constexpr int STICK_DEAD = 30;
// With its end byte this fills the 40 bytes that realm_show_province_info sets aside.
constexpr size_t PANEL_TEXT_CHARS = 39;

uint8_t owner(uint16_t p)
{
    return realm_ds8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p));
}
bool on_map(uint16_t p)
{
    return p >= 1 && p <= REALM_PROVINCES;
}

void panel_line(uint16_t first, uint16_t end, uint16_t y, uint16_t local, bool colour, uint16_t ret)
{
    std::string s = realm_ds_text(first, PANEL_TEXT_CHARS) + realm_ds_text(end, PANEL_TEXT_CHARS);
    realm_set_ds_text(local, s, PANEL_TEXT_CHARS);
    uint16_t main = realm_ds16(REALM_MAIN_SCREEN);
    uint16_t w = realm_screens_call(realm_string_width, ret, {main, local});
    // The colour stays set in the window, so the second line of the panel is written without
    // setting it again.
    if (colour) {
        realm_set_ds16(static_cast<uint16_t>(main + realm_window::TEXT_COLOUR), 15);
    }
    // Centred on the full screen width: a text 100 wide starts at 110.
    realm_screens_call(realm_draw_text, static_cast<uint16_t>(ret + 0x10),
                       {main, static_cast<uint16_t>(static_cast<uint16_t>(320 - w) >> 1), y, local});
}

// The key word a deflected stick or its button gives, or `key` unchanged.
uint16_t stick_key(uint16_t key)
{
    int8_t x = static_cast<int8_t>(realm_ds8(REALM_JOYSTICK_STATE_MAP));
    int8_t y = static_cast<int8_t>(realm_ds8(REALM_JOYSTICK_STATE_WALK));
    bool left = x<-STICK_DEAD, right = x> STICK_DEAD, up = y<-STICK_DEAD, down = y> STICK_DEAD;
    // Diagonals are tested first, since a single direction would match them too. Any deflection
    // wins over the button.
    if (left && up) {
        return 0x4700;
    }
    if (left && down) {
        return 0x4F00;
    }
    if (right && up) {
        return 0x4900;
    }
    if (right && down) {
        return 0x5100;
    }
    if (left) {
        return 0x4B00;
    }
    if (right) {
        return 0x4D00;
    }
    if (up) {
        return 0x4800;
    }
    if (down) {
        return 0x5000;
    }
    if (realm_ds16(REALM_HOTKEY_STATE) == 1) {
        return ENTER;
    }
    return key;
}

// Must use the same limits as stick_key; if this accepted more, stick_key would hand back the
// previous key and repeat it.
bool stick_input()
{
    int8_t x = static_cast<int8_t>(realm_ds8(REALM_JOYSTICK_STATE_MAP));
    int8_t y = static_cast<int8_t>(realm_ds8(REALM_JOYSTICK_STATE_WALK));
    return x < -STICK_DEAD || x > STICK_DEAD || y < -STICK_DEAD || y > STICK_DEAD ||
           realm_ds16(REALM_HOTKEY_STATE) == 1;
}

} // namespace

void realm_province_held_by_person()
{
    realm_enter(ID_HELD_BY_PERSON);
    RealmFrame f;
    uint16_t p = f.arg(0);
    f.leave();
    // Owners 0 to 4 count as persons. The province is not checked here, so callers pass a number
    // from 1 to 48.
    cpu.ax = owner(p) <= 4 ? 1 : 0;
    realm_return();
}

void realm_draw_strategic_map()
{
    realm_enter(ID_DRAW_MAP);
    RealmFrame f;
    uint16_t main = realm_ds16(REALM_MAIN_SCREEN);
    realm_screens_call(realm_fill_rect, 0x04D8, {main, 0, 0, 320, 200, 0});
    for (uint16_t p = 1; p <= REALM_PROVINCES; ++p) {
        // The table is indexed by the province number itself, 4 bytes each, so entry 0 is passed
        // over.
        RealmFar shape = realm_ds_far(static_cast<uint16_t>(REALM_PROVINCE_RUNS + 4 * p));
        realm_link_call(&RealmLinks::realm_fill_runs, 0x0500,
                        {main, shape.offset, shape.segment,
                         realm_ds16(static_cast<uint16_t>(REALM_OWNER_COLOURS + 2 * owner(p)))});
    }
    f.leave();
    realm_return();
}

void realm_show_province_info()
{
    realm_enter(ID_PROVINCE_INFO);
    RealmFrame f(42);
    uint16_t p = f.arg(0), local = f.local_offset(40);
    uint16_t main = realm_ds16(REALM_MAIN_SCREEN);
    // Two rectangles clear the text lines and the whole 64 by 100 portrait at (10, 0) of the
    // province shown before. For an owner from 5 up no portrait follows and the place stays black.
    realm_screens_call(realm_fill_rect, 0x0610, {main, 0, 0, 260, 50, 0});
    realm_screens_call(realm_fill_rect, 0x0620, {main, 10, 50, 64, 50, 0});
    panel_line(realm_ds16(static_cast<uint16_t>(REALM_PROVINCE_WORD_TEXTS + 2 * p)), REALM_PROVINCE_LINE1_END,
               20, local, true, 0x0640);
    panel_line(realm_ds16(static_cast<uint16_t>(REALM_PROVINCE_NAME_TEXTS + 2 * p)), REALM_PROVINCE_LINE2_END,
               30, local, false, 0x0680);
    if (owner(p) < 5) {
        realm_screens_call(realm_draw_portrait_with_name, 0x06C0, {owner(p), 10, 0});
    }
    f.leave();
    realm_return();
}

void realm_strategic_map()
{
    realm_enter(ID_MAP);
    RealmFrame f(100);
    uint16_t mode = f.arg(0);
    // Room for 48 words, one per province, so the list cannot overflow even if person 0 holds them
    // all.
    uint16_t list = f.local_offset(96);
    realm_gate(GFX_SCREEN_OFF, 0x0010);
    realm_screens_call(realm_set_border_colour, 0x0018, {0});
    realm_gate(GFX_PICTURE_PALETTE, 0x0020, {REALM_MAP_PALETTE_A, REALM_MAP_PALETTE_B});
    realm_screens_call(realm_draw_strategic_map, 0x0028);
    realm_gate(GFX_NOP_12, 0x0030);
    realm_gate(GFX_SCREEN_ON, 0x0038);
    uint16_t count = 0;
    for (uint16_t p = 1; p <= REALM_PROVINCES; ++p) {
        if (owner(p) == 0) {
            realm_set_ds16(static_cast<uint16_t>(list + 2 * count++), p);
        }
    }
    uint16_t cursor = realm_ds16(realm_person_field(0, REALM_PERSON_PROVINCE));
    if (!on_map(cursor)) {
        cursor = 1;
    }
    uint16_t shown = cursor, direction = 0, phase = 0, tick = 0, key = 0;
    realm_screens_call(realm_show_province_info, 0x0060, {cursor});
    bool running = true;
    while (running) {
        // Paces the loop: a pass goes on only once the idle count is above 5, and the counter is
        // then cleared for the next one.
        while (mod_realm_idle() <= 5) {
        }
        realm_set_ds8(REALM_TICK_COUNTERS, 0);
        ++tick;
        bool moved = false;
        if (realm_hand_over16(hand_over::JOYSTICK_PRESENT) == 1) {
            realm_set_ds16(REALM_JOYSTICK_STATE_MAP, realm_gate(REALM_CALL_JOYSTICK_DIRECTION, 0x0100));
            realm_set_ds16(REALM_HOTKEY_STATE, realm_gate(REALM_CALL_JOYSTICK_BUTTON, 0x010C, {0}));
        }
        // Input is handled on every fourth pass, while the blink changes on each one. This also
        // limits how fast a held stick moves the cursor.
        if (tick > 3) {
            tick = 0;
            // The key-ready call answers 0 when a key is waiting, and only then is the keyboard
            // read.
            bool input = realm_gate(REALM_CALL_KEY_READY, 0x0120) == 0 || stick_input();
            if (input) {
                if (realm_gate(REALM_CALL_KEY_READY, 0x0130) == 0) {
                    key = realm_gate(REALM_CALL_READ_KEY, 0x0138);
                } else {
                    key = stick_key(key);
                }
                realm_call_far(realm_abort_check, 0x0150);
                // Drops repeated keys, so a key held down does not leave moves queued after it is
                // released.
                realm_call_far(realm_flush_keyboard, 0x0158);
                moved = true;
                bool direction_key = false;
                for (uint16_t d = 0; d < 8; ++d) {
                    if (key == DIRECTION_KEYS[d]) {
                        direction = d;
                        direction_key = true;
                    }
                }
                if (!direction_key) {
                    if (key == ENTER) {
                        running = false;
                    } else if (key == ESC || key == F2) {
                        // Esc and F2 end the map only when looking; the two choosing modes go on
                        // until Enter.
                        if (mode == MODE_LOOK) {
                            running = false;
                        } else {
                            moved = false;
                        }
                    } else if (key == ALT_Q) {
                        realm_call_far(realm_exit, 0x0170);
                    } else {
                        moved = false;
                    }
                }
            }
        }
        if (!running) {
            break;
        }
        if (moved) {
            // Eight bytes per province, one per direction: right from province 10 reads byte 82. A
            // value outside 1 to 48 means there is nothing to move to.
            uint16_t n = realm_ds8(static_cast<uint16_t>(REALM_NEIGHBOUR_TABLE + 8 * cursor + direction));
            if (on_map(n)) {
                bool allowed = false;
                if (mode == MODE_IN_REACH) {
                    allowed =
                        realm_link_call(&RealmLinks::realm_province_reachable, 0x0190, {n, list, count}) != 0;
                } else if (mode == MODE_LOOK) {
                    allowed = true;
                } else if (mode == MODE_PERSON) {
                    allowed = realm_screens_call(realm_province_held_by_person, 0x01A0, {n}) == 1;
                }
                if (allowed) {
                    cursor = n;
                }
            }
        }
        if (cursor != shown) {
            // The province being left is redrawn in phase 0, or it could stay in the blinked state
            // after the cursor has moved on.
            realm_link_call(&RealmLinks::realm_draw_province, 0x01C0, {shown, 0});
            realm_screens_call(realm_show_province_info, 0x01C8, {cursor});
        }
        realm_link_call(&RealmLinks::realm_draw_province, 0x01D0, {cursor, phase});
        shown = cursor;
        phase = phase == 0 ? 1 : 0;
    }
    f.leave();
    // Person mode answers with the owner of the chosen province, the others with the province
    // number, also when Esc ended a look.
    cpu.ax = mode == MODE_PERSON ? owner(cursor) : cursor;
    realm_return();
}
