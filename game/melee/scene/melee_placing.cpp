// Placing the characters: the hero in his start room (or, with a mission
// target, in a free room of the building), the others by the mission's
// rules. Room draws that must find a fitting room are bounded; the free
// room draw reports exhaustion with 255.
#include <iterator>

#include "game/melee/scene/melee_scene_internal.h"

namespace {

constexpr uint8_t FLOORS_BUILDING = 1, HERO_MODE = 2, HERO_LEVEL = 3, FREE_ROOM_DRAWS = 50;
constexpr uint8_t GUARD_ROW = 7, TARGET_ROUTE_SLOT = 3, ALERTED_TARGET_ROUTE_SLOT = 1;
constexpr uint16_t DOORLESS_ROOM = 30613, DOORLESS_TAG = 39798;

// The return offset is a parameter so that each place of use can hand its own one to melee_call.
bool room_holds_someone(uint8_t r, uint16_t ret)
{
    return melee_call(melee_room_has_character, ret, {r}) != 0;
}

// A room for the hero or a newcomer: in a hall, dark, empty, no stairs, not
// the objective's hall.
bool free_room_fits(uint8_t r)
{
    return melee_scene_room_tag(r) != 0 && melee_scene_room_present(r) == 0 &&
           !room_holds_someone(r, 0x525A) && melee_call(melee_is_stairs_room, 0x526A, {r}) == 0 &&
           melee_call(melee_room_has_marked_tag, 0x5278, {r}) == 0;
}

// A room for a guard or the kind-6 target: outside the halls, empty, not a
// scene room, not the objective's hall.
bool guard_room_fits(uint8_t r)
{
    return melee_scene_room_tag(r) == 0 && !room_holds_someone(r, 0x5420) &&
           melee_call(melee_room_is_special, 0x542E, {r}) == 0 &&
           melee_call(melee_room_has_marked_tag, 0x543C, {r}) == 0;
}

// Ties a fixed range and a fit test to melee_bounded_room_draw: the first lambda reports n as the
// limit and draws from it, and fits decides whether the drawn room is accepted.
template <typename Fits>
uint8_t bounded_draw(uint16_t n, uint16_t ret, Fits fits)
{
    return melee_bounded_room_draw(
        [n, ret](uint16_t& limit) {
            limit = n;
            return melee_scene_draw(n, ret);
        },
        fits);
}

// Searches downwards and stops before slot 0, which belongs to the hero. That leaves 0 free to
// mean that no slot is left.
uint8_t highest_free_slot()
{
    for (uint8_t k = MELEE_CHARACTER_COUNT - 1; k >= 1; --k) {
        if (melee_char8(MELEE_ACTIVE, k) == 0) {
            return k;
        }
    }
    return 0;
}

bool has_target(uint16_t ret)
{
    return melee_call(melee_mission_has_target, ret) != 0;
}

void place_guard_line()
{
    struct Guard {
        uint8_t slot, column;
    };
    // Slot 6 takes column 2 and slots 1 to 5 take columns 3 to 7, all in room row 7. The order
    // matters: cut to four, the line keeps slots 6, 1, 2 and 3.
    constexpr Guard GUARDS[] = {{6, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 7}};
    // A slow machine takes only the first four.
    size_t count = melee_ds8(MELEE_SLOW_MACHINE) != 0 ? 4 : std::size(GUARDS);
    for (size_t k = 0; k < count; ++k) {
        const Guard& g = GUARDS[k];
        uint8_t r = melee_call8(melee_room_at, 0x4620, {GUARD_ROW, g.column});
        melee_call(melee_place_guard, 0x462C, {g.slot, r});
        if (g.slot == 6) {
            // This must follow melee_place_guard, which sets mode 0. The line is placed only in
            // mission kind 27, where melee_mode_delay halves the term of mode 3.
            melee_set_char8(MELEE_MODE, 6, 3);
        }
    }
}

} // namespace

void melee_place_hero()
{
    melee_char_routine(melee_id(0x4AE6), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        melee_set_char8(MELEE_OUT_COUNT, i, 0);
        melee_call(melee_set_alert_state_2, 0x4AFA, {i, ALERT_HOSTILE});
        melee_set_char8(MELEE_ACTIVE, i, 1);
        melee_set_char8(MELEE_MODE, i, HERO_MODE);
        melee_set_char8(MELEE_CHARACTER_LEVEL, i, HERO_LEVEL);
        uint8_t room = melee_call8(melee_hero_start_room, 0x4B1C);
        melee_set_char8(MELEE_ROOM, i, room);
        // Recorded before a target mission moves the hero, so the entry room stays the start room
        // whatever room he ends up in.
        melee_set_ds8(MELEE_ENTRY_ROOM, room);
        melee_set_char8(MELEE_POSE, i, 0);
        if (has_target(0x4B38)) {
            // The start room must already be stored for the hero, because melee_hero_target_room
            // falls back on it when no room fits.
            room = melee_call8(melee_hero_target_room, 0x4B44, {i});
            melee_set_char8(MELEE_ROOM, i, room);
            melee_set_char8(MELEE_MODE, i, 0);
        }
        // From here on room is final. The cell comes from the room, and melee_row_column_from_cell
        // reads that cell, so the steps cannot be swapped.
        melee_call(melee_clear_room_mark, 0x4B62, {room});
        melee_set_char16(MELEE_CELL, i, melee_call(melee_room_centre_cell, 0x4B6E, {room}));
        melee_call(melee_row_column_from_cell, 0x4B7E, {i});
        melee_call(melee_place_character, 0x4B87, {i});
        melee_call(melee_update_view_slot, 0x4B90, {i});
    });
}

// The free room draw runs again until it finds a room; after the draw
// bound the first fitting room of its range is taken, and with none the
// hero keeps the room he has.
void melee_hero_target_room()
{
    melee_char_routine(melee_id(0x4BA4), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_scene_mission() == 19) {
            cpu.ax = melee_call8(melee_put_in_untagged_room, 0x4BB6, {i});
            return;
        }
        // Each round makes up to 50 draws, so dividing the limit by 50 keeps the total within
        // MELEE_ROOM_DRAW_LIMIT.
        for (uint16_t n = 0; n < MELEE_ROOM_DRAW_LIMIT / FREE_ROOM_DRAWS; ++n) {
            uint8_t r = melee_call8(melee_pick_free_room, 0x4BC8, {i});
            if (r != MELEE_NO_ROOM) {
                cpu.ax = r;
                return;
            }
        }
        // The range has to match the one in melee_pick_free_room; otherwise the scan could hand
        // out a room the draws would never give.
        uint16_t range = i == 0 ? 38 : MELEE_ROOM_COUNT;
        for (uint16_t r = 0; r < range; ++r) {
            if (free_room_fits(static_cast<uint8_t>(r))) {
                cpu.ax = r;
                return;
            }
        }
        cpu.ax = melee_char8(MELEE_ROOM, i);
    });
}

// Fifty draws at most; a room that fits on the last draw is still taken.
void melee_pick_free_room()
{
    melee_char_routine(melee_id(0x5222), [](MeleeFrame& f) {
        uint16_t n = f.arg8(0) == 0 ? 38 : MELEE_ROOM_COUNT;
        for (uint8_t count = FREE_ROOM_DRAWS; count > 0; --count) {
            uint8_t r = melee_scene_draw(n, 0x5240);
            if (free_room_fits(r)) {
                cpu.ax = r;
                return;
            }
        }
        cpu.ax = MELEE_NO_ROOM;
    });
}

void melee_put_in_untagged_room()
{
    melee_char_routine(melee_id(0x5308), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        uint8_t r = bounded_draw(MELEE_ROOM_COUNT, 0x5316, [](uint8_t room) {
            return melee_scene_room_tag(room) == 0 && !room_holds_someone(room, 0x5330);
        });
        // Only the room number is stored, and it is also returned. Cell, row and column are left
        // for the caller to bring into line.
        melee_set_char8(MELEE_ROOM, i, r);
        cpu.ax = r;
    });
}

void melee_pick_target_room()
{
    melee_char_routine(melee_id(0x5400),
                       [](MeleeFrame&) { cpu.ax = bounded_draw(77, 0x540E, guard_room_fits); });
}

void melee_pick_guard_room()
{
    melee_char_routine(melee_id(0x5382), [](MeleeFrame&) {
        uint16_t n = MELEE_ROOM_COUNT;
        // Guards draw from 77 rooms on floor 0, except in kind 5, and on any floor when the
        // mission has a target. Floor 0 in kind 5 without a target uses the whole room count, as
        // does floor 2 without a target.
        if ((melee_ds8(MELEE_CURRENT_FLOOR) == 0 && melee_scene_mission() != 5) || has_target(0x539C)) {
            n = 77;
        }
        cpu.ax = bounded_draw(n, 0x53B4, guard_room_fits);
    });
}

void melee_place_others()
{
    if (melee_enter(melee_id(0x45CA))) {
        return;
    }
    uint8_t mission = melee_scene_mission();
    // Kind 27 has the fixed line of guards only: it returns before any of the random placing
    // below.
    if (mission == 27) {
        place_guard_line();
        melee_return();
        return;
    }
    if (mission == 6) {
        // Kind 6 places its target before the others and outside the placing switch. The writes to
        // slot 6 count on highest_free_slot giving 6 first, and they replace the mode 1 and the
        // ordinary route slot set during placing.
        melee_call(melee_place_one_other, 0x45DE);
        melee_set_char8(MELEE_MODE, 6, 0);
        melee_call(melee_set_route_slot, 0x45EE, {6, TARGET_ROUTE_SLOT});
    }
    // Gives 3 to 5 attempts. The draw is made even for kinds 5 and 13, which then take 6, so the
    // sequence of random numbers does not depend on the kind.
    uint16_t attempts = static_cast<uint16_t>(3 + melee_scene_draw(3, 0x4690));
    if (mission == 5 || mission == 13) {
        attempts = 6;
    }
    if (melee_ds8(MELEE_SLOW_MACHINE) != 0) {
        attempts = melee_call(melee_smaller, 0x46B4, {attempts, 4});
    }
    // These are attempts, not placed characters: a pass adds nobody when no slot is free or the
    // room is refused. The switch is read again on each pass.
    for (uint16_t a = 0; a < attempts; ++a) {
        if (melee_ds8(MELEE_PLACING_SWITCH) != 0) {
            melee_call(melee_place_one_other, 0x46D2);
        }
    }
    melee_return();
}

// The mode and alert steps also write a slot whose room was refused.
void melee_place_one_other()
{
    if (melee_enter(melee_id(0x4E9A))) {
        return;
    }
    uint8_t i = highest_free_slot();
    if (i == 0) {
        melee_return();
        return;
    }
    bool target = melee_call(melee_kind6_target_test, 0x4EC2, {i}) != 0;
    uint8_t r = target ? melee_call8(melee_pick_target_room, 0x4ED0, {i})
                       : melee_call8(melee_pick_guard_room, 0x4EDB, {i});
    melee_call(melee_try_place_in_room, 0x4EE8, {i, r});
    // Comes after the placing, because melee_pick_mode gives the kind-6 target mode 0.
    if (target) {
        melee_set_char8(MELEE_MODE, i, 1);
    }
    uint8_t mission = melee_scene_mission();
    // In the building with floors, and in kind 19, the alert state follows the alarm; everywhere
    // else a newcomer is hostile from the start.
    if (melee_scene_building() == FLOORS_BUILDING || mission == 19) {
        if (has_target(0x4F12)) {
            melee_set_char8(MELEE_MODE, i, 0);
            // With a target, slots below 6 get the mark that melee_special_character_test looks
            // up. Character 6 is left unmarked unless the kind is 19; the mission's alerted entry
            // decides his route slot and state instead.
            if (i < 6 || mission == 19) {
                melee_set_char8(MELEE_KIND19_MARK, i, 1);
            } else if (melee_call(melee_mission_target_alerted, 0x4F3A) != 0) {
                melee_call(melee_set_route_slot, 0x4F46, {6, ALERTED_TARGET_ROUTE_SLOT});
                melee_set_char8(MELEE_ALERT_STATE, 6, ALERT_HOSTILE);
            }
            melee_set_char8(MELEE_VIEW_STATE, i, 0);
        }
        melee_call(melee_set_alert_by_alarm, 0x4F6A, {i});
    } else {
        melee_call(melee_set_alert_state_2, 0x4F78, {i, ALERT_HOSTILE});
    }
    if (mission == 19) {
        melee_set_char8(MELEE_KIND19_MARK, i, 1);
        melee_set_char8(MELEE_MODE, i, 0);
    }
    melee_return();
}

void melee_put_in_unseen_room()
{
    melee_char_routine(melee_id(0x52B8), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        // Stricter than melee_put_in_untagged_room: the room must also not be present yet.
        uint8_t r = bounded_draw(MELEE_ROOM_COUNT, 0x52C6, [](uint8_t room) {
            return melee_scene_room_tag(room) == 0 && melee_scene_room_present(room) == 0 &&
                   !room_holds_someone(room, 0x52EA);
        });
        melee_set_char8(MELEE_ROOM, i, r);
        cpu.ax = r;
    });
}

void melee_pick_doorless_room()
{
    if (melee_enter(melee_id(0x5348))) {
        return;
    }
    // Draws among 33 rooms only, and takes a room with a tag but no doors.
    cpu.ax = bounded_draw(33, 0x5352, [](uint8_t room) {
        return melee_scene_room_tag(room) != 0 && melee_call(melee_count_doors, 0x536C, {room}) == 0;
    });
    melee_return();
}

void melee_choose_doorless_room()
{
    if (melee_enter(melee_id(0x2F72))) {
        return;
    }
    uint8_t r = melee_call8(melee_pick_doorless_room, 0x2F75);
    // Room and tag are stored as a pair, so the tag must be read from the room just drawn.
    melee_set_ds8(DOORLESS_ROOM, r);
    melee_set_ds16(DOORLESS_TAG, melee_scene_room_tag(r));
    melee_return();
}

void melee_furnish_room_kind8()
{
    melee_char_routine(melee_id(0xCB74), [](MeleeFrame& f) {
        uint16_t page = f.arg(0);
        uint8_t r = f.arg8(1);
        if (melee_scene_building() != 2 || melee_call8(melee_room_kind, 0xCB8A, {r}) != 8) {
            return;
        }
        auto open = [r](uint8_t d) {
            return melee_call8(melee_passage_kind, 0xCBA0, {r, d}) == PASSAGE_OPEN;
        };
        uint8_t row = melee_call8(melee_room_row, 0xCBB0, {r});
        uint8_t column = melee_call8(melee_room_column, 0xCBBC, {r});
        // One chance in five, and passages 2 and 6 must both be open. The draw stands first, so it
        // is used up even when a passage is closed.
        if (melee_scene_draw(5, 0xCBC6) == 0 && open(2) && open(6)) {
            melee_call(melee_draw_room_figure, 0xCBE8, {page, row, column, 447});
            return;
        }
        // Reached only when the first figure was not drawn, so a room gets at most one of the two.
        // This second draw is then made in any case, which affects the random numbers that follow.
        if (melee_scene_draw(5, 0xCBF4) == 0 && open(0) && open(4)) {
            melee_call(melee_draw_room_figure, 0xCC16, {page, row, column, 448});
        }
    });
}
