// Changes that are told to the player as they happen: the troop caps, the
// player's way home, a signed change, the player's fate after a lost fight
// by the level; and the drawing of the rivals' emblems on the panel. The
// telling waits on the message scroll only while actions are carried out
// for real: the rivals' look-ahead changes the persons silently.
#include "game/realm/core/realm.h"
#include "game/realm/core/realm_calls.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "rtl/rtl_realm.h"

namespace {

constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x1568, offset);
}

// Messages: troops lost to the stage-3 cap and to the cap of every stage
// (the player's, another person's), the way home, a gain and a loss, the
// escape and the fall after a lost fight.
constexpr uint16_t MESSAGE_SUPPORT_LOSS_PLAYER = 213, MESSAGE_SUPPORT_LOSS_OTHER = 214;
constexpr uint16_t MESSAGE_CAP_LOSS_PLAYER = 187, MESSAGE_CAP_LOSS_OTHER = 188;
constexpr uint16_t MESSAGE_SENT_HOME = 0;
constexpr uint16_t MESSAGE_GAIN = 117, MESSAGE_LOSS = 118;
constexpr uint16_t MESSAGE_ESCAPED = 122, MESSAGE_FALLS = 61;
constexpr uint16_t PLAYER_ESCAPED = 1, PLAYER_FELL = 2;
constexpr uint16_t FALL_LOSS = 128; // in 128ths: the whole person

// The emblem's picture: 64 by 100 pixels from the origin of the work page.
constexpr uint16_t EMBLEM_WIDTH = 64, EMBLEM_HEIGHT = 100;
constexpr uint16_t NAME_BUFFER = 50, NUMBER_BUFFER = 60; // locals at [BP - n]
constexpr uint16_t NAME_BUFFER_SIZE = 50;
constexpr uint16_t NUMBER_TEXT_MAX = 6; // "-32768"

uint16_t person_word(uint16_t k, uint16_t field)
{
    return realm_ds16(realm_person_field(k, field));
}

// The length of the text at DS:offset, counted no further than a name
// buffer could hold.
uint16_t ds_text_length(uint16_t offset)
{
    uint16_t length = 0;
    while (length < NAME_BUFFER_SIZE && realm_ds8(static_cast<uint16_t>(offset + length)) != 0) {
        ++length;
    }
    return length;
}

bool dispatching()
{
    return realm_ds16(REALM_DISPATCH_MODE) != 0;
}

void tell(uint16_t ret, std::initializer_list<uint16_t> words)
{
    realm_link_call(&RealmLinks::realm_message_wait, ret, words);
}

// Both troop caps: troops above the cap fall to it and, when told, the
// loss is shown scaled by the stage.
void cap_troops(uint16_t k, uint16_t cap, uint16_t player_message, uint16_t other_message,
                uint16_t scale_return, uint16_t tell_return)
{
    uint16_t old = person_word(k, REALM_PERSON_TROOPS);
    if (old <= cap) {
        return;
    }
    realm_set_ds16(realm_person_field(k, REALM_PERSON_TROOPS), cap);
    if (!dispatching()) {
        return;
    }
    uint16_t shown = realm_call_far(realm_scale_by_stage, scale_return, {static_cast<uint16_t>(old - cap)});
    uint16_t message = k == 0 ? player_message : other_message;
    tell(tell_return, {message, k, 0, shown});
}

void copy_emblem(uint16_t x, uint16_t y, uint16_t ret)
{
    realm_gate(GFX_COPY_RECT, ret,
               {realm_ds16(REALM_BACKGROUND_SCREEN), 0, 0, EMBLEM_WIDTH, EMBLEM_HEIGHT,
                realm_ds16(REALM_PICTURE_SCREEN), x, y});
}

} // namespace

void realm_change_troops_told()
{
    realm_enter(id(0x0818));
    RealmFrame f(4);
    if (realm_ds16(REALM_GAME_STAGE) == 3) {
        uint16_t k = f.arg(0);
        uint16_t cap = realm_call_far(realm_supported_troops, 0x0838, {k});
        cap_troops(k, cap, MESSAGE_SUPPORT_LOSS_PLAYER, MESSAGE_SUPPORT_LOSS_OTHER, 0x0868, 0x0892);
    }
    f.leave();
    realm_return();
}

void realm_cap_troops_told()
{
    realm_enter(id(0x0788));
    RealmFrame f(4);
    uint16_t k = f.arg(0);
    uint16_t cap = realm_ds16(REALM_GAME_STAGE) > 2 ? realm_call_far(realm_supported_troops, 0x07A6, {k})
                                                    : person_word(k, REALM_PERSON_LAND);
    cap_troops(k, cap, MESSAGE_CAP_LOSS_PLAYER, MESSAGE_CAP_LOSS_OTHER, 0x07E6, 0x0810);
    f.leave();
    realm_return();
}

void realm_send_player_home()
{
    realm_enter(id(0x0964));
    RealmFrame f;
    realm_set_ds16(realm_person_field(0, REALM_PERSON_LOCATION), 0);
    realm_set_ds16(realm_person_field(0, REALM_PERSON_TRAVEL_MODE), 1);
    realm_set_ds16(realm_person_field(0, REALM_PERSON_ARRIVED), 1);
    realm_set_ds16(realm_person_field(0, REALM_PERSON_TURN_FLAG), 0);
    tell(0x0984, {MESSAGE_SENT_HOME});
    f.leave();
    realm_return();
}

void realm_tell_signed_change()
{
    realm_enter(id(0x09B0));
    RealmFrame f;
    int16_t d = f.sarg(0);
    uint16_t k = f.arg(1);
    if (d > 0) {
        tell(0x09CA, {MESSAGE_GAIN, k, 0, f.arg(0)});
    } else if (d < 0) {
        tell(0x09E4, {MESSAGE_LOSS, k, 0, static_cast<uint16_t>(0u - f.arg(0))});
    }
    f.leave();
    realm_return();
}

void realm_level_message()
{
    realm_enter(id(0x03B0));
    RealmFrame f(2);
    uint16_t level = realm_ds16(REALM_LEVEL);
    bool escapes = false;
    if (level == 0) {
        escapes = true;
    } else if (level == 1) {
        escapes = static_cast<int16_t>(realm_call_far(realm_random_below, 0x03D2, {100})) > 33;
    } else if (level == 2) {
        escapes = static_cast<int16_t>(realm_call_far(realm_random_below, 0x03E8, {100})) > 66;
    }
    uint16_t result = PLAYER_ESCAPED;
    if (escapes) {
        if (f.arg(0) == 0) {
            tell(0x03FE, {MESSAGE_ESCAPED});
        }
    } else {
        result = PLAYER_FELL;
        tell(0x0412, {MESSAGE_FALLS});
        realm_link_call(&RealmLinks::realm_person_event, 0x0420, {0, FALL_LOSS, 1});
    }
    cpu.ax = result;
    f.leave();
    realm_return();
}

void realm_show_emblem()
{
    realm_enter(id(0x10CA));
    RealmFrame f(NUMBER_BUFFER);
    uint16_t n = f.arg(0), t = f.arg(1), series = f.arg(2);
    // There are three series of emblem pictures; another has no name.
    if (series < 1 || series > 3) {
        f.leave();
        realm_return();
        return;
    }
    const uint16_t prefixes[] = {REALM_EMBLEM_PREFIX_1, REALM_EMBLEM_PREFIX_2, REALM_EMBLEM_PREFIX_3};
    // The name is built in a 50-byte buffer: name parts of a damaged data
    // segment that would not fit name no picture.
    if (ds_text_length(prefixes[series - 1]) + NUMBER_TEXT_MAX + ds_text_length(REALM_EMBLEM_SUFFIX) >=
        NAME_BUFFER_SIZE) {
        f.leave();
        realm_return();
        return;
    }
    uint16_t name = f.local_offset(NAME_BUFFER), number = f.local_offset(NUMBER_BUFFER);
    realm_call_far(rtl_realm_string_copy, 0x1100, {name, prefixes[series - 1]});
    realm_link_call(&RealmLinks::realm_number_to_text, 0x1140, {n, number});
    realm_call_far(rtl_realm_string_append, 0x1150, {name, number});
    realm_call_far(rtl_realm_string_append, 0x115E, {name, REALM_EMBLEM_SUFFIX});
    realm_link_call(&RealmLinks::realm_load_picture, 0x116C, {name, 1});
    copy_emblem(realm_ds16(static_cast<uint16_t>(REALM_EMBLEM_SLOT_X + 2 * t)),
                realm_ds16(static_cast<uint16_t>(REALM_EMBLEM_SLOT_Y + 2 * t)), 0x11A0);
    f.leave();
    realm_return();
}

void realm_show_emblem_panel()
{
    realm_enter(id(0x100E));
    RealmFrame f;
    realm_link_call(&RealmLinks::realm_open_data_file, 0x1018, {REALM_EMBLEM_PANEL_FILE});
    realm_link_call(&RealmLinks::realm_load_picture, 0x1026, {REALM_EMBLEM_PANEL_PICTURE, 1});
    copy_emblem(0, 0, 0x1044);
    uint16_t stage = realm_ds16(REALM_GAME_STAGE);
    for (uint16_t i = 1; i <= 3; ++i) {
        realm_call_far(realm_show_emblem, 0x1060, {person_word(i, REALM_PERSON_EMBLEM), i, stage});
    }
    uint16_t series4 = realm_ds16(REALM_SLOT4_INITIAL) == 1 ? 1 : stage;
    realm_call_far(realm_show_emblem, 0x1084, {person_word(4, REALM_PERSON_EMBLEM), 4, series4});
    if (stage <= 2) {
        uint16_t series5 =
            realm_ds16(REALM_SUCCESSOR_INSTALLED) == 1 ? stage : static_cast<uint16_t>(stage + 1);
        realm_call_far(realm_show_emblem, 0x10B8, {person_word(5, REALM_PERSON_EMBLEM), 5, series5});
    }
    realm_link_call(&RealmLinks::realm_close_data_file, 0x10C4);
    f.leave();
    realm_return();
}
