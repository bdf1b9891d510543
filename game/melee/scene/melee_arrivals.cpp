// Newcomers: the arrival countdown, the arrival test and the choice of the
// newcomer's slot and room, in the building with floors a free room of a
// hall, in the others a room on the outer ring, and a room being revealed.
#include "game/melee/scene/melee_scene_internal.h"

namespace {

constexpr uint8_t FLOORS_BUILDING = 1, BORDER_DRAWS = 10;

// The highest free slot above the machine's slot floor; 0 when none.
uint8_t newcomer_slot()
{
    // The floor depends on the slow-machine flag set by the calibration, so the number of slots
    // open to newcomers can differ with the machine's speed.
    uint8_t floor =
        melee_ds8(static_cast<uint16_t>(MELEE_SLOT_FLOOR_BY_SPEED + melee_ds8(MELEE_SLOW_MACHINE)));
    uint8_t i = MELEE_CHARACTER_COUNT - 1;
    // The search runs downwards and stops at the floor, whose own slot is not given out. With a
    // floor of 3 and all higher slots taken, i ends at 3 and the answer is 0.
    while (floor < i && melee_char8(MELEE_ACTIVE, i) != 0) {
        --i;
    }
    return floor < i ? i : 0;
}

// A room qualifies when its tag is 0 and nobody is in it. The tag is tested first, so a tagged
// room makes no call.
bool room_takes_newcomer(uint8_t r, uint16_t ret)
{
    return melee_scene_room_tag(r) == 0 && melee_call(melee_room_has_character, ret, {r}) == 0;
}

// Someone came only when the room was taken: a refused room is no arrival.
bool placed(uint8_t i)
{
    return melee_char8(MELEE_ACTIVE, i) != 0;
}

} // namespace

void melee_tick_arrival_delay()
{
    if (melee_enter(melee_id(0x4E32))) {
        return;
    }
    uint16_t delay = melee_ds16(MELEE_ARRIVAL_DELAY);
    // The countdown rests at 0; without the test it would wrap to 65535 and start a very long
    // wait.
    if (delay != 0) {
        melee_set_ds16(MELEE_ARRIVAL_DELAY, static_cast<uint16_t>(delay - 1));
    }
    melee_return();
}

void melee_set_arrival_delay()
{
    if (melee_enter(melee_id(0x4E3E))) {
        return;
    }
    // Higher levels narrow the draw and so shorten the longest wait. Level 1 passes a bound of 8,
    // and a draw of 3 gives 120 + 60 * 3 = 300. The level must stay below 9, or the bound is 0 or
    // wraps.
    auto d = static_cast<uint16_t>(9 - melee_ds8(MELEE_LEVEL));
    melee_set_ds16(MELEE_ARRIVAL_DELAY,
                   static_cast<uint16_t>(120 + 60 * melee_call(melee_random_below, 0x4E4E, {d})));
    melee_return();
}

// Decides whether someone comes now; the arrival delay is not looked at here. The limit on people
// and missing rooms comes first, through melee_tagged_room_left.
void melee_arrival_check()
{
    if (melee_enter(melee_id(0x4D14))) {
        return;
    }
    if (melee_call8(melee_tagged_room_left, 0x4D17) != 0) {
        if (melee_scene_building() == FLOORS_BUILDING) {
            bool comes = true;
            // Once the alarm is raised a newcomer is certain and no chance is drawn. Otherwise the
            // chance grows with the level: level 4 gives 10 * 4 + 10 = 50 percent.
            if (melee_ds8(MELEE_ALARM_RAISED) == 0) {
                auto p = static_cast<uint16_t>(10 * melee_ds8(MELEE_LEVEL) + 10);
                comes = melee_call8(melee_chance_percent, 0x4D3A, {p}) != 0;
            }
            if (comes) {
                melee_call(melee_bring_in_character, 0x4D45);
            }
        } else {
            melee_call(melee_bring_in_at_border, 0x4D4B);
        }
    }
    melee_return();
}

void melee_bring_in_character()
{
    if (melee_enter(melee_id(0x50C6))) {
        return;
    }
    bool came = false;
    uint8_t i = newcomer_slot();
    if (i != 0) {
        uint8_t r = melee_call8(melee_pick_free_room, 0x50F4, {i});
        if (r != MELEE_NO_ROOM) {
            melee_call(melee_try_place_in_room, 0x5106, {i, r});
            melee_call(melee_set_alert_by_alarm, 0x510F, {i});
            came = placed(i);
        }
    }
    // The answer is set after the nested calls, because the routines answer through this same
    // register.
    cpu.ax = came ? 1 : 0;
    melee_return();
}

void melee_bring_in_at_border()
{
    if (melee_enter(melee_id(0x500C))) {
        return;
    }
    bool came = false;
    uint8_t i = newcomer_slot();
    // Without a free slot no room is drawn at all.
    uint8_t r = i != 0 ? melee_call8(melee_pick_border_room, 0x503A) : MELEE_NO_ROOM;
    if (r != MELEE_NO_ROOM) {
        if (melee_scene_mission() == 27) {
            melee_call(melee_place_guard, 0x5056, {i, r});
        } else {
            melee_call(melee_try_place_in_room, 0x5063, {i, r});
        }
        melee_call(melee_set_alert_by_alarm, 0x506C, {i});
        if (melee_call(melee_kind6_target_test, 0x5075, {i}) != 0) {
            melee_set_char8(MELEE_MODE, i, 1);
        }
        // Must follow the kind test above: in mission 19 the mode has to end at 0, even if that
        // test has just set it to 1.
        if (melee_scene_mission() == 19) {
            melee_set_char8(MELEE_KIND19_MARK, i, 1);
            melee_set_char8(MELEE_MODE, i, 0);
            melee_set_char8(MELEE_VIEW_STATE, i, 0);
        }
        came = placed(i);
    }
    cpu.ax = came ? 1 : 0;
    melee_return();
}

// The last drawn room is tested once more without the room-kind test.
void melee_pick_border_room()
{
    if (melee_enter(melee_id(0x512E))) {
        return;
    }
    uint8_t r = 0;
    for (uint8_t count = BORDER_DRAWS; count > 0; --count) {
        // The zeros serve as defaults: side 0 draws only a row and stays in the first column, side
        // 2 draws only a column and stays in the first row. Corner rooms can be reached from two
        // sides.
        uint8_t row = 0, column = 0;
        switch (melee_scene_draw(4, 0x513E)) {
        case 0:
            row = melee_scene_draw(MELEE_ROOM_ROWS, 0x5150);
            break;
        case 1:
            row = melee_scene_draw(MELEE_ROOM_ROWS, 0x5162);
            column = MELEE_ROOM_COLUMNS - 1;
            break;
        case 2:
            column = melee_scene_draw(MELEE_ROOM_COLUMNS, 0x5178);
            break;
        default:
            row = MELEE_ROOM_ROWS - 1;
            column = melee_scene_draw(MELEE_ROOM_COLUMNS, 0x518E);
            break;
        }
        r = melee_call8(melee_room_at, 0x519C, {row, column});
        if (room_takes_newcomer(r, 0x51B0) && melee_call(melee_room_is_special, 0x51C0, {r}) == 0) {
            break;
        }
    }
    // After ten refused draws only the last room counts. If it was refused just for being special
    // it is still answered; if tagged or occupied, the answer is MELEE_NO_ROOM.
    cpu.ax = room_takes_newcomer(r, 0x51E4) ? r : MELEE_NO_ROOM;
    melee_return();
}

void melee_bring_in_at_room()
{
    melee_char_routine(melee_id(0x4FAC), [](MeleeFrame& f) {
        uint8_t r = f.arg8(0);
        if (melee_call8(melee_mission_table_b, 0x4FB2) == 0 ||
            melee_call8(melee_tagged_room_left, 0x4FBC) == 0) {
            return;
        }
        // Looks for a slot itself instead of using newcomer_slot, so the speed-dependent floor
        // does not apply here. Slot 0, the hero's, is left out, and with no free slot nothing
        // happens.
        for (uint8_t i = MELEE_CHARACTER_COUNT - 1; i >= 1; --i) {
            if (melee_char8(MELEE_ACTIVE, i) == 0) {
                melee_call(melee_try_place_in_room, 0x4FEA, {i, r});
                melee_call(melee_set_alert_state_2, 0x4FF6, {i, ALERT_HOSTILE});
                return;
            }
        }
    });
}
