// The hero's turn: the objective, the stairs, what he sees, the player's
// direction, his trail and the watchers; the change of floor with the
// floor's people kept in FloorSave (slots 7 * floor + k) while he is away.
#include "game/melee/characters/melee_characters_internal.h"

namespace {

constexpr uint8_t NO_DIRECTION = 8, FLOORS_BUILDING = 1;

// One FloorSave field: a byte table by slot, or the cell words.
struct SavedField {
    uint16_t live;
    uint16_t saved;
};
constexpr SavedField SAVED_BYTES[] = {
    {MELEE_ACTIVE, MELEE_SAVED_ACTIVE},
    {MELEE_FACING, MELEE_SAVED_FACING},
    {MELEE_ALERT_STATE, MELEE_SAVED_ALERT_STATE},
    {MELEE_MODE, MELEE_SAVED_MODE},
    {MELEE_WOUNDS, MELEE_SAVED_WOUNDS},
    {MELEE_CHARACTER_LEVEL, MELEE_SAVED_LEVEL},
    {MELEE_ROOM, MELEE_SAVED_ROOM},
};

// The floor change of the hero: the floor left is saved, then he arrives
// in `room_table`'s room of the new floor.
void change_floor(uint8_t i, int step, uint16_t room_table, uint16_t ret)
{
    melee_gate(GFX_SCREEN_OFF, ret);
    melee_call(melee_count_alerted_on_floor, static_cast<uint16_t>(ret + 3));
    melee_call(melee_save_floor, static_cast<uint16_t>(ret + 6));
    auto floor = static_cast<uint8_t>(melee_ds8(MELEE_CURRENT_FLOOR) + step);
    melee_set_ds8(MELEE_CURRENT_FLOOR, floor);
    melee_set_char8(MELEE_ROOM, i,
                    static_cast<uint8_t>(melee_ds16(static_cast<uint16_t>(room_table + 2 * floor))));
    melee_call(melee_enter_floor, static_cast<uint16_t>(ret + 0x20), {i});
}

} // namespace

void melee_hero_turn()
{
    melee_character_routine(melee_id(0x1542), [](uint8_t i) {
        melee_call(melee_check_objective, 0x154E);
        melee_call(melee_take_stairs, 0x1557, {i});
        melee_call(melee_reveal_view_from_room, 0x1568, {i, melee_char8(MELEE_ROOM, i)});
        melee_call(melee_read_stick_input, 0x156E);
        uint16_t direction = melee_ds16(MELEE_STICK_DIRECTION);
        if (direction != NO_DIRECTION) {
            melee_call(melee_try_step, 0x1582, {i, direction});
        }
        melee_call(melee_move_hero_to_cell, 0x158E, {melee_char16(MELEE_CELL, 0)});
        melee_call(melee_watchers_pass, 0x1597, {i});
        melee_call(melee_notice_hero_pass, 0x159A);
    });
}

// Up, then down on the floor now current: a climb that ends in the
// stairs-down zone goes straight back down.
void melee_take_stairs()
{
    melee_character_routine(melee_id(0x3EFE), [](uint8_t i) {
        if (melee_ds8(MELEE_BUILDING_KIND) != FLOORS_BUILDING) {
            return;
        }
        if (melee_call8(melee_at_stairs_up, 0x3F16, {i}) != 0) {
            melee_call(melee_go_upstairs, 0x3F22, {i});
        }
        if (melee_call8(melee_at_stairs_down, 0x3F2E, {i}) != 0) {
            melee_call(melee_go_downstairs, 0x3F3A, {i});
        }
    });
}

void melee_go_upstairs()
{
    melee_character_routine(melee_id(0x3DAC),
                            [](uint8_t i) { change_floor(i, 1, MELEE_STAIRS_DOWN_ROOM, 0x3DB8); });
}

void melee_go_downstairs()
{
    melee_character_routine(melee_id(0x3DE0),
                            [](uint8_t i) { change_floor(i, -1, MELEE_STAIRS_UP_ROOM, 0x3DEC); });
}

// With character 6 as the objective the stairs end the melee and the new
// floor stays unbuilt.
void melee_enter_floor()
{
    melee_character_routine(melee_id(0x3E14), [](uint8_t i) {
        if (melee_call(melee_mission_has_target, 0x3E20) != 0) {
            if (i == 0) {
                melee_call(melee_record_withdrawal, 0x3E2E);
            }
            melee_call(melee_begin_ending, 0x3E31);
            return;
        }
        melee_set_char16(MELEE_CELL, i, melee_call(melee_floor_entry_cell, 0x3E3A));
        melee_call(melee_row_column_from_cell, 0x3E4A, {i});
        melee_call(melee_place_character, 0x3E53, {i});
        melee_call(melee_clear_active_others, 0x3E58);
        uint8_t floor = melee_ds8(MELEE_CURRENT_FLOOR);
        if (melee_ds8(static_cast<uint16_t>(MELEE_FLOOR_RETURN_FLAG + floor)) == 0) {
            melee_call(melee_place_others, 0x3E6A);
        } else {
            melee_call(melee_restore_floor, 0x3E6F);
        }
        if (melee_ds8(MELEE_ALARM_RAISED) != 0) {
            melee_call(melee_raise_alarm_all, 0x3E7B);
        }
        melee_call(melee_build_floor, 0x3E7E);
        melee_call(melee_reveal_room, 0x3E8A, {melee_char8(MELEE_ROOM, i)});
        melee_call(melee_build_start_routes, 0x3E90);
        melee_gate(GFX_SCREEN_ON, 0x3E98);
    });
}

void melee_save_floor()
{
    if (melee_enter(melee_id(0x71FC))) {
        return;
    }
    uint8_t floor = melee_ds8(MELEE_CURRENT_FLOOR);
    melee_set_ds8(static_cast<uint16_t>(MELEE_FLOOR_RETURN_FLAG + floor), 1);
    melee_set_ds16(static_cast<uint16_t>(MELEE_FLOOR_RETURN_CELL + 2 * floor), melee_char16(MELEE_CELL, 0));
    for (uint8_t k = 1; k < MELEE_CHARACTER_COUNT; ++k) {
        melee_call(melee_save_character, 0x722C, {k});
    }
    melee_return();
}

void melee_save_character()
{
    melee_character_routine(melee_id(0x727A), [](uint8_t k) {
        auto slot = melee_call8(melee_floor_slot, 0x7288, {k});
        for (const SavedField& field : SAVED_BYTES) {
            melee_set_char8(field.saved, slot, melee_char8(field.live, k));
        }
        melee_set_char16(MELEE_SAVED_CELL, slot, melee_char16(MELEE_CELL, k));
    });
}

void melee_restore_floor()
{
    if (melee_enter(melee_id(0x7238))) {
        return;
    }
    for (uint8_t k = 1; k < MELEE_CHARACTER_COUNT; ++k) {
        melee_call(melee_restore_character, 0x7248, {k});
    }
    melee_return();
}

// A restored character starts idle: a step, a blow or an action of
// whoever used its entry on the floor left would go on on this floor's
// map.
void melee_restore_character()
{
    melee_character_routine(melee_id(0x734A), [](uint8_t k) {
        auto slot = melee_call8(melee_floor_slot, 0x7358, {k});
        uint8_t active = melee_char8(MELEE_SAVED_ACTIVE, slot);
        melee_set_char8(MELEE_ACTIVE, k, active);
        if (active == 0) {
            return;
        }
        for (const SavedField& field : SAVED_BYTES) {
            melee_set_char8(field.live, k, melee_char8(field.saved, slot));
        }
        melee_set_char16(MELEE_CELL, k, melee_char16(MELEE_SAVED_CELL, slot));
        for (uint16_t table : {MELEE_SUB_STEP, MELEE_FIGHT_AUX, MELEE_FIGHT_STATE, MELEE_FACES_HERO,
                               MELEE_PENDING_FLAG, MELEE_ACTION_PHASE}) {
            melee_set_char8(table, k, 0);
        }
        melee_call(melee_row_column_from_cell, 0x7420, {k});
        melee_call(melee_place_character, 0x7429, {k});
    });
}
