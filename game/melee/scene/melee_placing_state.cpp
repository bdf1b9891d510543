// The fresh state of a character put into a room: where it stands, its
// level and mode from the people table, its timers, its reaction time, its
// route slot and its alert state. The order of the draws is part of the
// result: move direction, turn side, level, mode, then the action delay's.
#include "game/melee/scene/melee_scene_internal.h"

namespace {

constexpr uint8_t FLOORS_BUILDING = 1, TARGET_LEVEL = 3, ORDINARY_ROUTE_SLOT = 2;
// Each entry is the start of a group of words, one word per character. The alarm delay is not
// among them, as melee_reset_character_timers gives it a value of its own.
constexpr uint16_t CLEARED_TIMERS[] = {
    MELEE_TICK_TIMERS, MELEE_ACTION_TIMER, MELEE_SHORT_TIMER, MELEE_WAIT_TIMER, 158, MELEE_BUMP_TIMER};

// The first byte argument becomes the character number. The lambda holds body by reference, so it
// is valid only while this call runs.
template <typename Body>
void with_character(uint16_t offset, Body body)
{
    melee_char_routine(melee_id(offset), [&](MeleeFrame& f) { body(f.arg8(0), f); });
}

// The reaction time's sums stop at 255: a large table entry must not wrap
// to a tiny delay.
uint8_t saturating_add(uint8_t a, uint8_t b)
{
    // Added in a wider type so that the overflow can be seen: 200 + 100 gives 300 and is held at
    // 255, where a byte would wrap to 44.
    unsigned sum = static_cast<unsigned>(a) + b;
    return static_cast<uint8_t>(sum > 255 ? 255 : sum);
}

bool alarmed_mission()
{
    return melee_call(melee_mission_has_target, 0x4A8A) != 0 || melee_scene_mission() == 5;
}

} // namespace

void melee_place_in_room()
{
    melee_char_routine(melee_id(0x4794), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), r = f.arg8(1);
        melee_set_char8(MELEE_ROOM, i, r);
        melee_set_char8(MELEE_ACTIVE, i, 1);
        // Doubling a draw of 0 to 3 gives the even directions 0, 2, 4 and 6.
        melee_set_char8(MELEE_MOVE_DIR, i, static_cast<uint8_t>(2 * melee_scene_draw(4, 0x47B2)));
        melee_set_char8(MELEE_POSE, i, 0);
        melee_set_char16(MELEE_FRAME_COUNTER, i, 0);
        melee_set_char8(MELEE_NOTICED_HERO, i, 0);
        melee_set_char8(MELEE_ALERT_PASSED, i, 0);
        melee_set_char8(MELEE_FACES_HERO, i, 0);
        melee_set_char8(MELEE_TURN_SIDE, i, static_cast<uint8_t>(melee_scene_draw(100, 0x47E6) & 1));
        for (uint16_t table : {MELEE_WOUNDS, MELEE_FIGHT_AUX, MELEE_FIGHT_STATE, MELEE_BLOCKED_MARK}) {
            melee_set_char8(table, i, 0);
        }
        // Level and mode must be chosen, and the wounds cleared, before melee_set_action_delay
        // runs, since the delay is worked out from all three.
        melee_call(melee_pick_level, 0x481C, {i});
        melee_call(melee_pick_mode, 0x4825, {i});
        melee_call(melee_clear_room_mark, 0x482E, {r});
        // Calm is only the starting state; melee_place_guard and melee_place_one_other set their
        // own once this routine has returned.
        melee_call(melee_set_alert_state_2, 0x483A, {i, ALERT_CALM});
        melee_call(melee_update_view_slot, 0x4843, {i});
        melee_call(melee_init_character_flag, 0x484C, {i});
        melee_call(melee_reset_character_timers, 0x4855, {i});
        // Must follow the timer reset, which clears the action timer this call fills.
        melee_call(melee_set_action_delay, 0x485E, {i});
        melee_call(melee_set_route_slot, 0x486A, {i, ORDINARY_ROUTE_SLOT});
        // Writes the cell from the room; the next call splits that cell into row and column, so
        // this order is fixed.
        melee_call(melee_place_character_in_room, 0x4873, {i});
        melee_call(melee_row_column_from_cell, 0x487C, {i});
        melee_call(melee_place_character, 0x4885, {i});
        // Refused rooms never get here, so the floor's count covers only characters really put
        // into a room.
        uint16_t placed = melee_people_field(MELEE_FLOOR_PEOPLE_PLACED);
        melee_set_ds16(placed, static_cast<uint16_t>(melee_ds16(placed) + 1));
    });
}

void melee_pick_level()
{
    with_character(0x4A1A, [](uint8_t i, MeleeFrame&) {
        // Mission characters get level 3 without a draw, which shifts the random numbers that
        // later steps receive.
        if (melee_call(melee_is_mission_character, 0x4A26, {i}) != 0 ||
            melee_call(melee_kind6_target_test, 0x4A32, {i}) != 0) {
            melee_set_char8(MELEE_CHARACTER_LEVEL, i, TARGET_LEVEL);
            return;
        }
        uint8_t c = melee_scene_draw(8, 0x4A48);
        // Each level has a row of 8 bytes, and a value repeated in the row is drawn more often.
        // Level 3 with draw 5 reads byte 29 of the table.
        melee_set_char8(
            MELEE_CHARACTER_LEVEL, i,
            melee_ds8(static_cast<uint16_t>(MELEE_PEOPLE_TABLE + 8 * melee_ds8(MELEE_LEVEL) + c)));
    });
}

void melee_pick_mode()
{
    with_character(0x49A4, [](uint8_t i, MeleeFrame&) {
        uint8_t c = melee_scene_draw(8, 0x49B2);
        // The same table goes on in blocks of 64 bytes per building, with 8 per level inside.
        // Building 1, level 3 and draw 5 read byte 64 + 24 + 5 = 93.
        uint8_t mode = melee_ds8(static_cast<uint16_t>(MELEE_PEOPLE_TABLE + 64 * melee_scene_building() +
                                                       8 * melee_ds8(MELEE_LEVEL) + c));
        // In kind 6 mode 0 is kept for the target: another character who draws 0 gets 1. The draw
        // above is made for the target too, though its value is dropped.
        if (melee_scene_mission() == 6) {
            if (melee_call(melee_kind6_target_test, 0x49F0, {i}) != 0) {
                mode = 0;
            } else if (mode == 0) {
                mode = 1;
            }
        }
        melee_set_char8(MELEE_MODE, i, mode);
    });
}

void melee_init_character_flag()
{
    with_character(0xBC26, [](uint8_t i, MeleeFrame&) {
        // The flag is 1 in kind 5 and outside the building with floors. Inside that building it is
        // 1 only when the mission has a target.
        uint8_t flag = 1;
        if (melee_scene_mission() != 5 && melee_scene_building() == FLOORS_BUILDING) {
            flag = static_cast<uint8_t>(melee_call(melee_mission_has_target, 0xBC44));
        }
        melee_set_char8(MELEE_PURSUER_FLAG, i, flag);
    });
}

void melee_reset_character_timers()
{
    with_character(0x4AA6, [](uint8_t i, MeleeFrame&) {
        for (uint16_t group : CLEARED_TIMERS) {
            melee_set_char16(group, i, 0);
        }
        melee_call(melee_set_alarm_delay, 0x4ADC, {i});
    });
}

void melee_set_alarm_delay()
{
    with_character(0x4A80, [](uint8_t i, MeleeFrame&) {
        uint16_t delay = alarmed_mission() ? melee_call(melee_alarm_delay_alarmed, 0x4A98)
                                           : melee_call(melee_alarm_delay_calm, 0x4A9D);
        melee_set_char16(MELEE_ALARM_DELAY, i, delay);
    });
}

void melee_set_action_delay()
{
    with_character(0xA58C, [](uint8_t i, MeleeFrame&) {
        melee_set_char16(MELEE_ACTION_TIMER, i, melee_call(melee_action_delay, 0xA598, {i}));
    });
}

void melee_action_delay()
{
    with_character(0x1836, [](uint8_t i, MeleeFrame&) {
        uint8_t level = melee_char8(MELEE_CHARACTER_LEVEL, i);
        // The sum starts with the level's term, then adds the mode's, the wound's if there is one,
        // a random one of 8 for the level, and 0 to 2 for anyone but the hero. Terms 4, 3, 0, 2
        // and 1 make 10, a delay of 120.
        uint8_t s = melee_ds8(static_cast<uint16_t>(MELEE_LEVEL_DELAY_TERMS + level));
        s = saturating_add(s, melee_call8(melee_mode_delay, 0x1850, {i}));
        if (melee_char8(MELEE_WOUNDS, i) != 0) {
            s = saturating_add(s, melee_ds8(MELEE_WOUND_DELAY_TERM));
        }
        uint8_t c = melee_scene_draw(8, 0x1874);
        s = saturating_add(s, melee_ds8(static_cast<uint16_t>(MELEE_RANDOM_DELAY_TERMS + 8 * level + c)));
        if (i != 0) {
            s = saturating_add(s, melee_scene_draw(3, 0x1892));
        }
        // The sum is at most 255, so the product is at most 3060 and fits the word.
        cpu.ax = static_cast<uint16_t>(12 * s);
    });
}

void melee_mode_delay()
{
    with_character(0x1802, [](uint8_t i, MeleeFrame&) {
        uint8_t mode = melee_char8(MELEE_MODE, i);
        uint8_t t = melee_ds8(static_cast<uint16_t>(MELEE_MODE_DELAY_TERMS + mode));
        if (melee_scene_mission() == 27 && mode == 3) {
            // The halving rounds down: a term of 9 becomes 4.
            t = static_cast<uint8_t>(t >> 1);
        }
        cpu.ax = t;
    });
}

// Outside the building with floors a character on the outer ring stands
// two cells further out; a corner room moves sideways only.
void melee_place_character_in_room()
{
    with_character(0x48E2, [](uint8_t i, MeleeFrame&) {
        uint8_t room = melee_char8(MELEE_ROOM, i);
        uint16_t cell = melee_call(melee_room_centre_cell, 0x48F2, {room});
        if (melee_scene_building() != FLOORS_BUILDING) {
            uint8_t column = melee_call8(melee_room_column, 0x4906, {room});
            uint8_t row = melee_call8(melee_room_row, 0x4912, {room});
            // A cell number is row times MELEE_MAP_COLUMNS plus column, so two columns are 2 cells
            // and two rows are twice the map's width. Columns are tested first, which is why a
            // corner room never reaches the row cases.
            if (column == 0) {
                cell = static_cast<uint16_t>(cell - 2);
            } else if (column == MELEE_ROOM_COLUMNS - 1) {
                cell = static_cast<uint16_t>(cell + 2);
            } else if (row == 0) {
                cell = static_cast<uint16_t>(cell - 2 * MELEE_MAP_COLUMNS);
            } else if (row == MELEE_ROOM_ROWS - 1) {
                cell = static_cast<uint16_t>(cell + 2 * MELEE_MAP_COLUMNS);
            }
        }
        melee_set_char16(MELEE_CELL, i, cell);
    });
}

void melee_row_column_from_cell()
{
    with_character(0x87E8, [](uint8_t i, MeleeFrame&) {
        // Row and column are copies derived from the cell, so this has to run again whenever the
        // cell is rewritten.
        uint16_t cell = melee_char16(MELEE_CELL, i);
        melee_set_char8(MELEE_ROW, i, static_cast<uint8_t>(cell / MELEE_MAP_COLUMNS));
        melee_set_char8(MELEE_COLUMN, i, static_cast<uint8_t>(cell % MELEE_MAP_COLUMNS));
    });
}

void melee_set_alert_by_alarm()
{
    with_character(0x54B8, [](uint8_t i, MeleeFrame&) {
        uint8_t state = melee_ds8(MELEE_ALARM_RAISED) != 0 ? ALERT_HOSTILE : ALERT_CALM;
        melee_call(melee_set_alert_state_2, 0x54D4, {i, state});
    });
}

// A room that holds someone, or that route slot 0 cannot reach, is
// refused and the slot stays free.
void melee_try_place_in_room()
{
    melee_char_routine(melee_id(0x475E), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), r = f.arg8(1);
        if (melee_call(melee_room_has_character, 0x476A, {r}) != 0) {
            return;
        }
        if (melee_call(melee_route0_distance, 0x4778, {r}) == 0) {
            return;
        }
        // Nothing is written before this call, so a refusal leaves the slot's fields and the
        // floor's count as they were.
        melee_call(melee_place_in_room, 0x478A, {i, r});
    });
}

void melee_place_guard()
{
    melee_char_routine(melee_id(0x48AA), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), r = f.arg8(1);
        melee_call(melee_try_place_in_room, 0x48B8, {i, r});
        // Placing draws a mode and a direction and sets the calm state, so a guard's fixed values
        // must come afterwards. They are written even when the room was refused.
        melee_set_char8(MELEE_MODE, i, 0);
        melee_set_char8(MELEE_MOVE_DIR, i, 4);
        melee_set_char8(MELEE_FACING, i, 4);
        melee_call(melee_set_alert_state_2, 0x48DC, {i, ALERT_HOSTILE});
    });
}
