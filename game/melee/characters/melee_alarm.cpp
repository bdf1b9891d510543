// Noticing the hero and the alarm: the notice pass at the end of the
// hero's turn, the raising of the alarm once per melee with its sound and
// palette flash or border colour, and the mission's state at set-up. Also
// looking around: falls seen along the room and its corridors make a
// witness and send the hunters there, hiders show themselves near the
// hero, and the guarded top-floor rooms raise the alarm.
#include "game/melee/characters/melee_characters_internal.h"

namespace {

constexpr uint8_t ALARM_SOUND = 36, GUARDED_ROOM_SOUND = 32, ALARM_BORDER = 4;
constexpr uint16_t ALARM_FLASH_TICKS = 30;
constexpr uint8_t HERO_STARTS_CARRYING = 9, CHARACTER_6_STARTS_CARRYING = 16;
constexpr uint8_t FAR = 14, SHOWS_BELOW = 9, HIDDEN_MODE = 4;

bool alarm_raised()
{
    return melee_ds8(MELEE_ALARM_RAISED) != 0;
}

void alert(uint8_t i, uint8_t state, uint16_t ret)
{
    melee_call(melee_set_alert_state, ret, {i, state});
}

} // namespace

// ---- The alarm ------------------------------------------------------------------------

// Only the first raising does anything.
void melee_raise_alarm()
{
    if (melee_enter(melee_id(0x3CCE))) {
        return;
    }
    if (!alarm_raised()) {
        melee_set_ds8(MELEE_ALARM_RAISED, 1);
        if (melee_call(melee_room_present, 0x3CE6, {melee_ds8(MELEE_OBJECTIVE_ROOM)}) != 0) {
            melee_call(melee_alarm_objective_check, 0x3CEF);
        }
        melee_call(melee_play_sound, 0x3CF8, {ALARM_SOUND});
        if (melee_ds8(MELEE_DISPLAY_KIND) == 0) {
            melee_call(melee_set_cga_palette_0, 0x3D05);
            melee_set_ds8(MELEE_ALARM_FLASH_PENDING, 1);
            melee_set_ds16(MELEE_ALARM_FLASH_TIMER, ALARM_FLASH_TICKS);
        } else {
            melee_call(melee_change_border_colour, 0x3D17, {ALARM_BORDER});
        }
    }
    melee_return();
}

// Posted characters keep their state.
void melee_raise_alarm_all()
{
    if (melee_enter(melee_id(0x3D1A))) {
        return;
    }
    melee_call(melee_raise_alarm, 0x3D1D);
    for (uint8_t i = 1; i < MELEE_CHARACTER_COUNT; ++i) {
        if (melee_char8(MELEE_ACTIVE, i) != 0 && melee_char8(MELEE_ALERT_STATE, i) == ALERT_CALM) {
            alert(i, ALERT_HOSTILE, 0x3D48);
        }
    }
    melee_return();
}

void melee_change_border_colour()
{
    melee_char_routine(melee_id(0xD6CC), [](MeleeFrame& f) {
        auto c = static_cast<uint8_t>(f.arg8(0) & 15);
        melee_set_ds8(MELEE_BORDER_COLOUR, c);
        melee_call(melee_set_border_colour, 0xD6E0, {c});
    });
}

// An ordinary character's delay runs down only while it keeps the hero in
// sight; a witness's is no longer restarted.
void melee_notice_hero_pass()
{
    if (melee_enter(melee_id(0xBA90))) {
        return;
    }
    for (uint8_t i = 1; i < MELEE_CHARACTER_COUNT; ++i) {
        uint8_t state = melee_char8(MELEE_ALERT_STATE, i);
        if (melee_char8(MELEE_ACTIVE, i) == 0 || (state != ALERT_HOSTILE && state != ALERT_CALM)) {
            continue;
        }
        if (melee_call(melee_hero_noticed, 0xBAB6, {i}) != 0) {
            if (!alarm_raised()) {
                alert(i, ALERT_HOSTILE, 0xBACC);
            } else {
                melee_call(melee_raise_alarm_all, 0xBAD3);
            }
            if (melee_char8(MELEE_PURSUER_FLAG, i) == 0 && melee_char16(MELEE_ALARM_DELAY, i) == 0) {
                melee_set_char8(MELEE_PURSUER_FLAG, i, 1);
                melee_call(melee_raise_alarm_all, 0xBAFD);
            }
        } else if (melee_char8(MELEE_ALERT_PASSED, i) == 0) {
            melee_call(melee_start_alarm_delay, 0xBB12, {i});
        } else if (!alarm_raised() && melee_char16(MELEE_ALARM_DELAY, i) == 0) {
            melee_call(melee_raise_alarm_all, 0xBB2E);
        }
    }
    melee_return();
}

void melee_reset_mission_state()
{
    if (melee_enter(melee_id(0x6A02))) {
        return;
    }
    melee_set_ds8(MELEE_LOST_FLAG, 0);
    melee_set_ds8(MELEE_PURSUED_FLAG, 0);
    melee_set_ds8(MELEE_DEED_DONE, 0);
    uint8_t mission = melee_ds8(MELEE_MISSION_KIND);
    if (mission == HERO_STARTS_CARRYING) {
        melee_set_char8(MELEE_ITEM, 0, 1);
    } else if (mission == CHARACTER_6_STARTS_CARRYING) {
        melee_set_char8(MELEE_ITEM, 6, 1);
    }
    melee_set_ds8(MELEE_ALARM_RAISED, melee_call8(melee_mission_has_target, 0x6A3A));
    melee_return();
}

// ---- Looking around -------------------------------------------------------------------

// Building kind 1 before the alarm: the first fall a character sees in room
// r makes it a witness; a calm one turns hostile, and when nobody sees the
// hero the hunters' route leads to the fall.
void melee_spread_alert()
{
    melee_char_routine(melee_id(0x2EB6), [](MeleeFrame& f) {
        uint8_t a = f.arg8(0), r = f.arg8(1);
        if (melee_ds8(MELEE_BUILDING_KIND) != 1 || alarm_raised()) {
            return;
        }
        uint16_t count = melee_ds16(MELEE_FALLEN_COUNT);
        for (uint16_t n = 0; n < count; ++n) {
            if (melee_ds8(static_cast<uint16_t>(MELEE_FALLEN_FLOOR + n)) != melee_ds8(MELEE_CURRENT_FLOOR) ||
                melee_call8(melee_room_of_cell, 0x2EE6,
                            {melee_ds16(static_cast<uint16_t>(MELEE_FALLEN_CELL + 2 * n))}) != r ||
                melee_char8(MELEE_ALERT_PASSED, a) != 0) {
                continue;
            }
            melee_set_char8(MELEE_ALERT_PASSED, a, 1);
            if (melee_char8(MELEE_ALERT_STATE, a) == ALERT_CALM) {
                alert(a, ALERT_HOSTILE, 0x2F2A);
            }
            if (melee_call(melee_noticing_scan, 0x2F32) == 0) {
                melee_call(melee_rebuild_route_slot, 0x2F42, {0, r});
            }
        }
    });
}

// The look goes straight on through open passages, in order of distance,
// to the grid's edge and at most 13 rooms.
void melee_look_along_corridor()
{
    melee_char_routine(melee_id(0xB9BC), [](MeleeFrame& f) {
        uint8_t a = f.arg8(0), room = f.arg8(1), d = f.arg8(2);
        for (uint8_t n = 0; n < MELEE_ROOM_ROWS - 1; ++n) {
            uint8_t next = 0;
            if (melee_call(melee_view_passes, 0xB9D4, {room, d}) == 0 || !melee_room_across(room, d, next)) {
                break;
            }
            room = next;
            melee_call(melee_spread_alert, 0xB9F4, {a, room});
        }
    });
}

void melee_look_around()
{
    melee_char_routine(melee_id(0xB91E), [](MeleeFrame& f) {
        uint8_t a = f.arg8(0), r = f.arg8(1);
        if (!alarm_raised()) {
            melee_call(melee_spread_alert, 0xB936, {a, r});
            for (uint16_t d = 0; d < 8; d = static_cast<uint16_t>(d + 2)) {
                melee_call(melee_look_along_corridor, 0xB950, {a, r, d});
            }
        }
        if (melee_char8(MELEE_KIND19_MARK, a) == 0) {
            return;
        }
        if (melee_char8(MELEE_NOTICED_HERO, a) == 0) {
            melee_set_char8(MELEE_MODE, a, 0);
            return;
        }
        uint8_t distance = melee_call8(melee_distance_to_hero, 0xB990, {a, 0});
        if (distance == FAR) {
            melee_set_char8(MELEE_MODE, a, HIDDEN_MODE);
            melee_set_char8(MELEE_VIEW_STATE, a, 0);
        } else if (distance < SHOWS_BELOW) {
            melee_set_char8(MELEE_MODE, a, 0);
            melee_set_char8(MELEE_VIEW_STATE, a, 1);
        }
    });
}

// The hero entering a listed top-floor room of a mission whose objective
// is a room raises the alarm; anyone else entering one there is heard.
void melee_guarded_room_alarm()
{
    melee_char_routine(melee_id(0x85E2), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_call(melee_room_in_top_floor_list, 0x85F2, {melee_char8(MELEE_ROOM, i)}) == 0) {
            return;
        }
        bool room_objective = melee_call8(melee_mission_table_b, 0x8606) != 0;
        if ((i != 0 && melee_call(melee_mission_has_target, 0x8614) != 0) || (i == 0 && room_objective)) {
            melee_call(melee_play_sound, 0x862A, {GUARDED_ROOM_SOUND});
        }
        if (i == 0 && room_objective) {
            melee_call(melee_raise_alarm_all, 0x8636);
            if (!alarm_raised()) {
                melee_call(melee_rebuild_route_slot, 0x8646, {0, melee_char8(MELEE_ROOM, 0)});
            } else {
                melee_call(melee_mark_route_map_stale, 0x864F);
            }
        }
    });
}
