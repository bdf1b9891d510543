// The message boxes, the menu and the fight-result report: every text of
// the strategic game reaches the player through one of them. A box sets
// the message words, draws its scroll and waits for Enter in the key
// reader, drawing the scroll again after the hot keys that covered it; the
// menu picks one of its option rows with the choice list and carries out
// the hot keys that ended the list itself. Boxes and menus always hand the
// scroll nine option words, 0 for those a caller left out. The scroll and
// the key reader are reached through their slots, as the core's callers
// reach the boxes.
#include "game/realm/core/realm.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/screens/realm_input.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_calls.h"
#include "game/realm/screens/screens_data.h"
#include "machine/programs/hand_over.h"

using namespace realm_key;

namespace {

constexpr TraceId ID_WAIT = realm_trace_id(0x1CEC, 0x0002);
constexpr TraceId ID_WAIT_NO_HOTKEYS = realm_trace_id(0x1CEC, 0x00AA);
constexpr TraceId ID_BOX_NUMBER = realm_trace_id(0x1CEC, 0x014E);
constexpr TraceId ID_WAIT_OPTIONS = realm_trace_id(0x1CEC, 0x01F6);
constexpr TraceId ID_MENU = realm_trace_id(0x1CEC, 0x02B8);
constexpr TraceId ID_FIGHT_RESULT = realm_trace_id(0x1000, 0x0602);

constexpr int OPTION_WORDS = 9;
constexpr uint16_t MENU_CHOICE_WORDS = 28402;
constexpr uint16_t FIGHT_RESULT_STYLES = 298;
constexpr uint16_t STATUS_SCROLL = 50, SUMMARY_SCROLL = 52;

uint16_t absolute(uint16_t v)
{
    int16_t s = static_cast<int16_t>(v);
    return s < 0 ? static_cast<uint16_t>(-s) : v;
}

bool redraws(uint16_t key)
{
    return key == ALT_S || key == ALT_Z || key == F1 || key == F2;
}

// The scroll with the nine words from argument `first` on, or nine 0.
void draw_scroll(const RealmFrame& f, uint16_t style, int first, uint16_t ret)
{
    uint16_t w[OPTION_WORDS] = {};
    if (first >= 0) {
        for (int i = 0; i < OPTION_WORDS; ++i) {
            w[i] = f.arg(first + i);
        }
    }
    realm_link_call(&RealmLinks::draw_message_scroll, ret,
                    {style, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]});
}

struct BoxKind {
    TraceId id;
    uint16_t hot_keys;
    bool sound_override; // the second word also goes to the scroll's sound word
    int options;         // the argument of the first option word, -1: none
    uint16_t base;       // the routine's return offsets
};

// The body all four waiting boxes share: (style, p, b, c, options).
void waiting_box(const BoxKind& kind)
{
    realm_enter(kind.id);
    RealmFrame f;
    uint16_t style = f.arg(0), p = f.arg(1);
    realm_set_ds16(REALM_MESSAGE_PARAM1, absolute(p));
    realm_set_ds16(REALM_SCROLL_SOUND_OVERRIDE, kind.sound_override ? p : 0);
    realm_set_ds16(REALM_MESSAGE_PARAM2, f.arg(2));
    realm_set_ds16(REALM_MESSAGE_PARAM3, f.arg(3));
    realm_set_ds16(REALM_MESSAGE_RANDOM_TEXT,
                   static_cast<uint16_t>(realm_call_far(realm_random_below, kind.base + 0x14, {27}) + 1));
    realm_set_ds16(REALM_MESSAGE_RANDOM_NAME,
                   static_cast<uint16_t>(realm_call_far(realm_random_below, kind.base + 0x24, {103}) + 1));
    uint16_t key = ALT_S;
    do {
        if (redraws(key)) {
            draw_scroll(f, style, kind.options, static_cast<uint16_t>(kind.base + 0x48));
        }
        key = realm_link_call(&RealmLinks::realm_read_key, static_cast<uint16_t>(kind.base + 0x5C),
                              {kind.hot_keys, realm_ds16(REALM_SCROLL_SOUND_RESULT), 0});
    } while (key != ENTER);
    cpu.ax = ENTER;
    f.leave();
    realm_return();
}

// The menu's hot keys, as the key reader carries them out.
void menu_hot_key(uint16_t r, uint16_t record)
{
    switch (r) {
    case F1:
        realm_call_far(status_scroll, 0x03A0, {STATUS_SCROLL});
        break;
    case F2:
        realm_call_far(realm_strategic_map, 0x03B0, {STATUS_SCROLL});
        break;
    case F3:
        realm_call_far(status_scroll, 0x03C0, {SUMMARY_SCROLL});
        break;
    case ALT_S:
        realm_link_call(&RealmLinks::realm_save_restore, 0x03D0, {0});
        break;
    case ALT_R:
        realm_link_call(&RealmLinks::realm_save_restore, 0x03E0, {1});
        break;
    case ALT_N:
        realm_call_far(realm_confirm_new_game, 0x03F0);
        break;
    case ALT_V:
        realm_call_far(toggle_music_effects, 0x0400);
        break;
    case ALT_Z:
        realm_call_far(toggle_full_graphics, 0x0410);
        break;
    case ALT_J:
        if (realm_hand_over16(hand_over::JOYSTICK_PRESENT) == 1) {
            realm_call_far(calibrate_joystick, 0x0420);
        }
        break;
    case ALT_F5:
        if (realm_hand_over16(hand_over::DISPLAY_KIND) == 2) {
            realm_screens_video_mode_8e(record);
        }
        break;
    default:
        break;
    }
}

} // namespace

void realm_message_wait()
{
    waiting_box({ID_WAIT, 1, false, -1, 0x0002});
}

void realm_message_wait_no_hotkeys()
{
    waiting_box({ID_WAIT_NO_HOTKEYS, 0, false, -1, 0x00AA});
}

void realm_message_box_number()
{
    waiting_box({ID_BOX_NUMBER, 1, true, -1, 0x014E});
}

void realm_message_wait_options()
{
    waiting_box({ID_WAIT_OPTIONS, 1, true, 4, 0x01F6});
}

void realm_menu_choice()
{
    realm_enter(ID_MENU);
    RealmFrame f(14);
    uint16_t style = f.arg(0);
    // A restore made inside the menu writes the saved words back here.
    realm_set_ds16(MENU_CHOICE_WORDS, f.arg_offset(3));
    realm_set_ds16(REALM_MESSAGE_PARAM1, f.arg(1));
    realm_set_ds16(REALM_SCROLL_SOUND_OVERRIDE, 0);
    realm_set_ds16(REALM_MESSAGE_PARAM3, f.arg(2));
    for (;;) {
        draw_scroll(f, style, 3, 0x02F0);
        uint16_t x = 0, width = 0;
        uint8_t colours = 0;
        RealmFar rec{0, 0};
        if (style < REALM_SCROLL_STYLE_ROOM) {
            rec = realm_ds_far(static_cast<uint16_t>(REALM_SCROLL_STYLE_TABLE + 4 * style));
        }
        if (!rec.null()) {
            x = pc_realm_mem_read16(rec.segment, static_cast<uint16_t>(rec.offset + realm_style::X));
            width = pc_realm_mem_read16(rec.segment, static_cast<uint16_t>(rec.offset + realm_style::WIDTH));
            colours =
                pc_realm_mem_read8(rec.segment, static_cast<uint16_t>(rec.offset + realm_style::COLOURS));
        }
        uint16_t r = realm_screens_call(realm_choice_list, 0x0350,
                                        {realm_ds16(REALM_CHOICE_ROW_COUNT), x, width, 1,
                                         static_cast<uint16_t>(colours & 0x0F),
                                         static_cast<uint16_t>(colours >> 4), 0, 0, 0, 0, 0, 0});
        int16_t chosen = static_cast<int16_t>(r);
        if (chosen >= 0 && chosen <= 8) {
            cpu.ax = r;
            f.leave();
            realm_return();
            return;
        }
        menu_hot_key(r, f.local_offset(14));
    }
}

void realm_report_fight_result()
{
    realm_enter(ID_FIGHT_RESULT);
    RealmFrame f;
    uint16_t kind = f.arg(0);
    int outcome = -1;
    if (realm_hand_over16(hand_over::FIGHT_WON) == 1) {
        outcome = 0;
    } else if (realm_hand_over16(hand_over::FIGHT_LOST) == 1) {
        outcome = 1;
    } else if (realm_hand_over16(hand_over::FIGHT_WITHDREW) == 1) {
        outcome = 2;
    }
    if (outcome >= 0 && kind <= 2) {
        realm_screens_call(realm_message_wait_no_hotkeys, 0x0640,
                           {static_cast<uint16_t>(FIGHT_RESULT_STYLES + 3 * kind + outcome), 0, 0, 0});
    }
    f.leave();
    realm_return();
}
