// The one keyboard reader of the strategic game: it drops the keys typed
// ahead, waits for a key or the joystick button, puts up the idle prompt
// after 15 quiet seconds and carries out the global hot keys before it
// hands the key back. The menus take their keys from the choice list and
// carry out the same hot keys themselves.
#include "game/realm/core/realm.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/screens/realm_input.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_calls.h"
#include "game/realm/screens/screens_data.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/realm_files.h"
#include "machine/programs/realm_module.h"

using namespace realm_key;

namespace {

constexpr TraceId ID_READ_KEY = realm_trace_id(0x1CEC, 0x1246);
constexpr uint16_t TEXT_IDLE_PROMPT = 1729;
constexpr uint32_t IDLE_SECONDS = 15;
constexpr uint16_t PROMPT_TOP = 190, PROMPT_H = 9, PROMPT_TEXT_Y = 191;

bool is_hot_key(uint16_t key)
{
    switch (key) {
    case ALT_S:
    case F1:
    case F2:
    case F3:
    case ALT_V:
    case ALT_F5:
    case ALT_J:
    case ALT_R:
    case ALT_Z:
    case ALT_N:
        return true;
    default:
        return false;
    }
}

struct ReadKey {
    uint16_t hot_keys, escape_returns;
    uint16_t key = 0;

    bool ends_wait(uint16_t k) const
    {
        return k == ENTER || k == SPACE || (escape_returns == 1 && (k == ESC || k == F3)) ||
               (hot_keys == 1 && is_hot_key(k)) || k == ALT_Q;
    }

    // One pass of the wait; true when it ended.
    bool poll()
    {
        if (realm_gate(REALM_CALL_KEY_READY, 0x12C0) == 0) {
            uint16_t k = realm_gate(REALM_CALL_READ_KEY, 0x12C8);
            key = k;
            if (ends_wait(k)) {
                return true;
            }
        }
        if (realm_hand_over16(hand_over::JOYSTICK_PRESENT) == 1) {
            realm_set_ds16(REALM_JOYSTICK_STATE_MAP, realm_gate(REALM_CALL_JOYSTICK_DIRECTION, 0x12F0));
            realm_set_ds16(REALM_HOTKEY_STATE, realm_gate(REALM_CALL_JOYSTICK_BUTTON, 0x12FC, {0}));
        }
        if (realm_ds16(REALM_HOTKEY_STATE) == 1) {
            key = ENTER;
            return true;
        }
        realm_call_far(realm_abort_check, 0x1310);
        return false;
    }
};

void idle_prompt()
{
    realm_set_ds_text(REALM_TEXT_BUFFER, realm_ds_text(TEXT_IDLE_PROMPT, REALM_TEXT_BUFFER_CHARS),
                      REALM_TEXT_BUFFER_CHARS);
    uint16_t w = realm_work_text_width(0x1340);
    uint16_t x = static_cast<uint16_t>(static_cast<uint16_t>(320 - w) >> 1);
    realm_boxed_text(x, w, PROMPT_TOP, PROMPT_H, PROMPT_TEXT_Y, 0x1360);
}

} // namespace

// The video BIOS call of Alt+F5 at display kind 2: mode 0Eh, the display
// memory kept. One register record for input and output.
void realm_screens_video_mode_8e(uint16_t record)
{
    for (uint16_t i = 0; i < 14; i = static_cast<uint16_t>(i + 2)) {
        realm_set_ds16(static_cast<uint16_t>(record + i), 0);
    }
    realm_set_ds16(record, 0x008E);
    dos_realm_int86(0x10, record, record);
}

void realm_read_key()
{
    realm_enter(ID_READ_KEY);
    RealmFrame f(14);
    ReadKey r{f.arg(0), f.arg(2)};
    realm_call_far(realm_flush_keyboard, 0x1252);
    realm_call_far(realm_wait_joystick_idle, 0x1257);
    if (f.arg(1) == 1) {
        cpu.ax = ENTER;
        f.leave();
        realm_return();
        return;
    }
    uint32_t deadline = mod_realm_clock_seconds(0) + IDLE_SECONDS;
    bool timed_out = true;
    // The clock is looked at before the keyboard on every pass.
    while (mod_realm_clock_seconds(0) < deadline) {
        if (r.poll()) {
            timed_out = false;
            break;
        }
    }
    if (timed_out) {
        idle_prompt();
        while (!r.poll()) {
        }
    }
    uint16_t key = r.key;
    switch (key) {
    case F1:
        realm_call_far(status_scroll, 0x1400, {50});
        break;
    case F2:
        realm_call_far(realm_strategic_map, 0x1410, {50});
        break;
    case F3:
        if (r.escape_returns == 0) {
            realm_call_far(status_scroll, 0x1420, {52});
        }
        break;
    case ALT_S:
        realm_link_call(&RealmLinks::realm_save_restore, 0x1430, {0});
        break;
    case ALT_R:
        realm_link_call(&RealmLinks::realm_save_restore, 0x1440, {1});
        break;
    case ALT_N:
        realm_call_far(realm_confirm_new_game, 0x1450);
        break;
    case ALT_V:
        realm_call_far(toggle_music_effects, 0x1460);
        break;
    case ALT_Z:
        realm_call_far(toggle_full_graphics, 0x1470);
        break;
    case ALT_J:
        if (realm_hand_over16(hand_over::JOYSTICK_PRESENT) == 1) {
            realm_call_far(calibrate_joystick, 0x1480);
        }
        break;
    case ALT_Q:
        realm_call_far(realm_exit, 0x1490);
        break;
    case ALT_F5:
        if (realm_hand_over16(hand_over::DISPLAY_KIND) == 2) {
            realm_screens_video_mode_8e(f.local_offset(14));
        }
        break;
    case SPACE:
        key = ENTER;
        break;
    default:
        break;
    }
    cpu.ax = key;
    f.leave();
    realm_return();
}
