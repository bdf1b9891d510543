// The mission's deed: what the hero (or character 6) does on reaching the
// mission's object or target, the dropping of a carried object, the test
// at the end of the melee whether the deed counts as done, and the sound
// mode of every frame.
#include "game/melee/characters/melee_characters_internal.h"

namespace {

// The deed and the test of it are two chains joined by shared fields. melee_hero_objective_step
// stores the place, then lets the mission tables pick the drops and who engages through
// melee_target_engages, which itself ends in melee_drop_object. melee_final_objective_test turns
// the mission kind, the standing count and the hero's item into MELEE_DEED_DONE, and
// melee_sound_mode_step reads that byte to choose its mode.
constexpr uint8_t ROOM_DEED_MISSION = 9, CARRIED_DEED_MISSION = 16, EITHER_MISSION = 20;
constexpr uint8_t DEED_RECORD = 1, EXTRA_RECORD = 4, DROP_RECORD = 6, DROP_AT_RECORD = 5;
constexpr uint8_t SHOWN_STATE = 2;
constexpr uint8_t DROP_SOUND = 20;
constexpr uint8_t MISSION_CHARACTER = 6;
constexpr uint16_t DEED_ACTION_TIME = 30;
constexpr uint8_t TENSEST_MODE = 4;

// The standing count alone settles these kinds. No kind is both here and in needs_an_item, and a
// kind in neither leaves MELEE_DEED_DONE at 0 in the final test.
bool needs_nobody_standing(uint8_t kind)
{
    switch (kind) {
    case 2:
    case 3:
    case 4:
    case 12:
    case 17:
    case 18:
    case 19:
    case 21:
    case 23:
    case 24:
    case 27:
        return true;
    default:
        return false;
    }
}

bool needs_an_item(uint8_t kind)
{
    switch (kind) {
    case 7:
    case 8:
    case 11:
    case 20:
    case 25:
    case 26:
        return true;
    default:
        return false;
    }
}

} // namespace

// With table d set, object 6 goes where record 5 lies; otherwise r goes to
// the character's cell, three cells ahead of one that has fallen.
void melee_drop_object()
{
    melee_char_routine(melee_id(0x707E), [](MeleeFrame& f) {
        uint8_t a = f.arg8(0), r = f.arg8(1);
        uint16_t floor = melee_ds8(MELEE_CURRENT_FLOOR);
        // Neither argument is used on this path. The return leaves only the body, so
        // melee_char_routine still closes the frame.
        if (melee_call(melee_mission_table_d, 0x708A) != 0) {
            melee_call(melee_play_sound, 0x7096, {DROP_SOUND});
            uint16_t at = melee_call(melee_object_cell, 0x70A0, {DROP_AT_RECORD});
            melee_call(melee_place_object, 0x70B6, {DROP_RECORD, floor, at, SHOWN_STATE});
            return;
        }
        uint16_t cell = melee_char16(MELEE_CELL, a);
        // A faller is already at ALERT_NONE because melee_character_falls sets that state before
        // it drops. With a step of -1, cell 500 becomes 497; anyone else drops in their own cell.
        if (melee_char8(MELEE_ALERT_STATE, a) == ALERT_NONE) {
            cell = static_cast<uint16_t>(cell + 3 * melee_cell_step(melee_char8(MELEE_FACING, a)));
        }
        melee_call(melee_place_object, 0x7118, {r, floor, cell, SHOWN_STATE});
    });
}

void melee_target_engages()
{
    melee_char_routine(melee_id(0x6988), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        // The engage checks turn a character away while its action timer runs, so a leftover value
        // would hold up the request.
        melee_set_char16(MELEE_ACTION_TIMER, i, 0);
        melee_set_char8(MELEE_MODE, i, 0);
        melee_call(melee_set_pending_flag, 0x69A8, {i});
        melee_call(melee_drop_object, 0x69B4, {MISSION_CHARACTER, 0});
    });
}

void melee_hero_objective_step()
{
    melee_char_routine(melee_id(0x68D0), [](MeleeFrame& f) {
        uint8_t a = f.arg8(0);
        melee_set_ds8(MELEE_OBJECT_FLOOR, melee_ds8(MELEE_CURRENT_FLOOR));
        // The place is the hero's, index 0, whatever a is; the item and the timer below belong to
        // a.
        uint16_t cell = melee_char16(MELEE_CELL, 0);
        melee_set_ds16(MELEE_MISSION_ROOM_CELL, cell);
        uint8_t room = melee_call8(melee_room_of_cell, 0x68EA, {cell});
        melee_set_ds8(MELEE_MISSION_ROOM, room);
        melee_set_ds8(MELEE_MISSION_ROOM_TAG, melee_call8(melee_room_tag, 0x68F8, {room}));
        melee_set_char8(MELEE_ITEM, a, 0);
        uint8_t kind = melee_ds8(MELEE_MISSION_KIND);
        // Inside each branch the tests stand alone, so one step can make several drops. When table
        // d answers nonzero, the hero engages under table b and character 6 otherwise.
        if (melee_call(melee_mission_table_b, 0x690A) != 0) {
            if (kind == ROOM_DEED_MISSION) {
                melee_call(melee_drop_object, 0x691E, {a, DEED_RECORD});
                melee_call(melee_set_object6_flag, 0x6923);
            }
            if (melee_call(melee_mission_table_e, 0x6928) != 0) {
                melee_call(melee_drop_object, 0x6936, {a, EXTRA_RECORD});
            }
            if (melee_call(melee_mission_table_d, 0x693E) != 0) {
                melee_call(melee_target_engages, 0x6948, {0});
                melee_call(melee_set_object6_flag, 0x694D);
            }
        } else {
            if (kind == CARRIED_DEED_MISSION) {
                melee_call(melee_drop_object, 0x6962, {a, DEED_RECORD});
            }
            if (melee_call(melee_mission_table_d, 0x696A) != 0) {
                melee_call(melee_target_engages, 0x6974, {MISSION_CHARACTER});
            }
        }
        // Set last, since melee_target_engages zeroes the timer of character 0 and would wipe out
        // the hero's 30.
        melee_set_char16(MELEE_ACTION_TIMER, a, DEED_ACTION_TIME);
    });
}

void melee_character_standing()
{
    melee_char_routine(melee_id(0x6A64), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        // Both bytes are needed: a fallen character can still be active until
        // melee_take_out_fallen, and ALERT_NONE is what shows it is down.
        melee_char_answer(melee_char8(MELEE_ACTIVE, i) != 0 &&
                          melee_char8(MELEE_ALERT_STATE, i) != ALERT_NONE);
    });
}

void melee_count_standing_others()
{
    if (melee_enter(melee_id(0x6A30))) {
        return;
    }
    uint16_t n = 0;
    for (uint8_t i = 1; i < MELEE_CHARACTER_COUNT; ++i) {
        n = static_cast<uint16_t>(n + melee_call(melee_character_standing, 0x6A46, {i}));
    }
    cpu.ax = n;
    melee_return();
}

// A deed once done stays done.
void melee_final_objective_test()
{
    if (melee_enter(melee_id(0x6BC2))) {
        return;
    }
    if (melee_ds8(MELEE_DEED_DONE) == 0) {
        uint8_t kind = melee_ds8(MELEE_MISSION_KIND);
        if (needs_nobody_standing(kind)) {
            melee_set_ds8(MELEE_DEED_DONE, melee_call(melee_count_standing_others, 0x6C0E) == 0 ? 1 : 0);
        } else if (needs_an_item(kind)) {
            melee_set_ds8(MELEE_DEED_DONE, melee_char8(MELEE_ITEM, 0) != 0 ? 1 : 0);
        }
        // Kind 20 has just had its item answer stored. No item and nobody standing gives 0, then 1
        // here; an item with three standing keeps its 1.
        if (kind == EITHER_MISSION && melee_call(melee_count_standing_others, 0x6C4A) == 0) {
            melee_set_ds8(MELEE_DEED_DONE, 1);
        }
    }
    melee_return();
}

// Tenser with every two hostile others; tensest once the object is in play.
void melee_sound_mode_step()
{
    if (melee_enter(melee_id(0x71B4))) {
        return;
    }
    uint8_t m = TENSEST_MODE;
    if (melee_ds8(MELEE_DEED_DONE) == 0 && melee_char8(MELEE_ITEM, 0) == 0 &&
        melee_char8(MELEE_ITEM, MISSION_CHARACTER) == 0) {
        // The halving drops the remainder: 0 or 1 hostile gives mode 1, 2 or 3 gives 2, and 6
        // gives 4, level with TENSEST_MODE.
        m = static_cast<uint8_t>(melee_call(melee_count_active_hostile_hooked, 0x71D8) / 2 + 1);
    }
    melee_call(melee_set_sound_mode, 0x71F2, {m});
    melee_return();
}
