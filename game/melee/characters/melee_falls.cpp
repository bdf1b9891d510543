// Falls: a character with two wounds or more is recorded where it fell,
// drops what it carries, the others may take up a post, and it is taken
// out. The records hold 300 falls; a fall beyond them happens all the
// same and is not recorded.
#include "game/melee/characters/melee_characters_internal.h"

namespace {

// A fall goes in two stages. melee_character_falls marks the character as down while it is still
// active, writes its record and may offer the others still standing a reaction, which runs from
// melee_react_to_fall through melee_reaction_choice to melee_post_character. melee_take_out_fallen
// is the second stage: it clears MELEE_ACTIVE and has the end of the fight or the mission checked.
// A character's level picks the bias in both random table reads.
constexpr uint8_t FALLEN_POSE = 4;
constexpr uint8_t DROPPED_ITEM = 4;
constexpr uint8_t HIDER_KIND = 5;
constexpr uint16_t FALL_WEIGHT = 10;
constexpr uint8_t FALL_PAGE = 4;
constexpr uint8_t POST_REACTION = 3;
constexpr uint8_t POST_ROUTE_SLOT = 3;
constexpr uint16_t POST_ACTION_TIME = 40;

} // namespace

void melee_post_wait_count()
{
    melee_char_routine(melee_id(0x19F8), [](MeleeFrame& f) {
        uint8_t level = f.arg8(0);
        auto r = static_cast<int16_t>(melee_call(melee_random_below, 0x1A02, {8}));
        // The bias can push the draw below zero, and melee_larger compares signed, so the index
        // stops at 0: draw 2 with bias 5 gives -3 and entry 0, draw 6 with bias 2 gives entry 4.
        // The byte read is then tripled and its low byte kept.
        int16_t bias = melee_ds8(static_cast<uint16_t>(MELEE_POST_WAIT_BIAS + level));
        auto index = static_cast<int16_t>(
            melee_call(melee_larger, 0x1A14, {0, static_cast<uint16_t>(static_cast<int16_t>(r - bias))}));
        cpu.ax = static_cast<uint8_t>(3 * melee_ds8(static_cast<uint16_t>(MELEE_POST_WAIT_TABLE + index)));
    });
}

void melee_post_character()
{
    melee_char_routine(melee_id(0x1CE4), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        melee_call(melee_set_route_slot, 0x1CF2, {i, POST_ROUTE_SLOT});
        melee_set_char16(MELEE_ACTION_TIMER, i, POST_ACTION_TIME);
        melee_call(melee_set_alert_state_hooked, 0x1D0A, {i, ALERT_POSTED});
        uint8_t wait = melee_call8(melee_post_wait_count, 0x1D1A, {melee_char8(MELEE_CHARACTER_LEVEL, i)});
        melee_set_char8(MELEE_WAIT_COUNT, i, wait);
        melee_set_char8(MELEE_FACES_HERO, i, 0);
    });
}

// Row 1 once someone is out of the fight.
void melee_reaction_choice()
{
    melee_char_routine(melee_id(0x19A0), [](MeleeFrame& f) {
        uint8_t level = f.arg8(0);
        // melee_character_falls raises the count before it asks for reactions, so the fall of
        // anyone but the hero already counts towards the row.
        uint16_t row = melee_ds8(MELEE_OUT_COUNT) != 0 ? 1 : 0;
        uint16_t r = melee_call(melee_random_below, 0x19BA, {8});
        auto sum = static_cast<uint16_t>(melee_ds8(static_cast<uint16_t>(MELEE_REACTION_BIAS + level)) + r);
        // The cap at 7 keeps the read inside a row of eight: bias 3 and draw 6 give 9, read as
        // column 7, which in row 1 is table byte 15.
        uint16_t column = melee_call(melee_smaller, 0x19D4, {7, sum});
        cpu.ax = melee_ds8(static_cast<uint16_t>(MELEE_REACTION_TABLE + 8 * row + column));
    });
}

// In a building with floors only those who noticed the hero react; with
// a mission target nobody takes up a post.
void melee_react_to_fall()
{
    melee_char_routine(melee_id(0x1CA2), [](MeleeFrame& f) {
        uint8_t k = f.arg8(0);
        if (melee_char8(MELEE_NOTICED_HERO, k) == 0 && melee_ds8(MELEE_BUILDING_KIND) == 1) {
            return;
        }
        uint8_t c = melee_call8(melee_reaction_choice, 0x1CC4, {melee_char8(MELEE_CHARACTER_LEVEL, k)});
        // Any other reaction has no effect here.
        if (c == POST_REACTION && melee_call(melee_mission_has_target, 0x1CD2) == 0) {
            melee_call(melee_post_character, 0x1CDE, {k});
        }
    });
}

void melee_character_falls()
{
    melee_char_routine(melee_id(0x13B8), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_char8(MELEE_WOUNDS, i) < 2) {
            return;
        }
        if (melee_call(melee_kind6_target_test, 0x13CE, {i}) != 0) {
            melee_set_ds8(MELEE_ENDING_STARTED, 1);
            melee_call(melee_set_object6_flag, 0x13DA);
        }
        // This must come before the drop, which looks at the state to put the object three cells
        // ahead; it also takes i out of the standing count.
        melee_call(melee_set_alert_state_hooked, 0x13E6, {i, ALERT_NONE});
        if (melee_char8(MELEE_ITEM, i) == DROPPED_ITEM) {
            melee_call(melee_drop_object, 0x1400, {i, DROPPED_ITEM});
            melee_call(melee_redraw_view, 0x1405);
        }
        if (melee_call(melee_is_mission_character, 0x140E, {i}) != 0) {
            melee_call(melee_set_object6_flag, 0x1415);
        }
        melee_call(melee_increment_room_counter, 0x1422, {melee_char8(MELEE_ROOM, i)});
        // n is fixed here and names the same record in every table, words at 2 * n and bytes at n.
        // With 299 recorded the last slot is filled; at 300 the record writes, the drawing and the
        // increment are all skipped.
        uint16_t n = melee_ds16(MELEE_FALLEN_COUNT);
        bool recorded = n < MELEE_FALL_RECORDS;
        if (recorded) {
            melee_set_ds16(static_cast<uint16_t>(MELEE_FALLEN_CELL + 2 * n), melee_char16(MELEE_CELL, i));
            melee_set_ds8(static_cast<uint16_t>(MELEE_FALLEN_FACING + n), melee_char8(MELEE_FACING, i));
            melee_set_ds8(static_cast<uint16_t>(MELEE_KIND + n),
                          melee_char8(MELEE_HIDER, i) != 0 ? HIDER_KIND : melee_char8(MELEE_MODE, i));
            melee_set_ds8(static_cast<uint16_t>(MELEE_FALLEN_FLOOR + n), melee_ds8(MELEE_CURRENT_FLOOR));
        }
        melee_call(melee_add_room_fall_weight, 0x14A0, {melee_char8(MELEE_ROOM, i), FALL_WEIGHT});
        // The hero's own fall leaves the count as it was.
        if (i != 0) {
            melee_set_ds8(MELEE_OUT_COUNT, static_cast<uint8_t>(melee_ds8(MELEE_OUT_COUNT) + 1));
        }
        // A last attacker in any other mode brings no reactions at all.
        if (melee_char8(MELEE_LAST_ATTACKER_MODE, i) == 0) {
            for (uint8_t k = 1; k < MELEE_CHARACTER_COUNT; ++k) {
                if (k != i && melee_char8(MELEE_ACTIVE, k) != 0 &&
                    melee_char8(MELEE_ALERT_STATE, k) != ALERT_NONE) {
                    melee_call(melee_react_to_fall, 0x14E8, {k});
                }
            }
        }
        melee_set_char8(MELEE_POSE, i, FALLEN_POSE);
        // The figure is squared onto its cell before it is drawn, at four pixels a cell and with
        // no sub-step offset: column 10 gives x 40 even after a fall in mid-step.
        uint16_t cell = melee_char16(MELEE_CELL, i);
        auto row = static_cast<uint8_t>(cell / MELEE_MAP_COLUMNS);
        auto column = static_cast<uint8_t>(cell % MELEE_MAP_COLUMNS);
        melee_set_char8(MELEE_ROW, i, row);
        melee_set_char8(MELEE_COLUMN, i, column);
        melee_set_char16(MELEE_PIXEL_X, i, static_cast<uint16_t>(4 * column));
        melee_set_char16(MELEE_PIXEL_Y, i, static_cast<uint16_t>(4 * row));
        if (recorded) {
            melee_call(melee_draw_fallen_hooked, 0x1536, {FALL_PAGE, n});
            // Raised last, once the record is filled and drawn.
            melee_set_ds16(MELEE_FALLEN_COUNT, static_cast<uint16_t>(n + 1));
        }
    });
}

void melee_take_out_fallen()
{
    melee_char_routine(melee_id(0xAAAE), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        melee_set_char8(MELEE_NEAR_HERO, i, 0);
        melee_set_char8(MELEE_POSE, i, FALLEN_POSE);
        melee_call(melee_redraw_view, 0xAAC4);
        // Cleared before melee_check_fight_over, so that the check already finds i inactive.
        melee_set_char8(MELEE_ACTIVE, i, 0);
        melee_call(melee_check_fight_over, 0xAAD0);
        if (i == 0) {
            melee_set_ds8(MELEE_HERO_DOWN, 1);
        }
        if (melee_call(melee_is_mission_character, 0xAAE4, {i}) != 0) {
            melee_call(melee_set_object6_flag, 0xAAEC);
            melee_call(melee_begin_ending, 0xAAF1);
        }
    });
}
