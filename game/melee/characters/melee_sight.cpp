// Sight, noticing and the alarm: distances through the table of terms, the
// sight tests, the way to the hero, the alert of a character, the noticing
// pass and scan, the alerted counts and the watchers pass of the hero's
// turn.
#include "game/melee/characters/melee_characters_internal.h"

namespace {

// Decides who sees, is near or has noticed the hero, who is character 0 throughout, from the
// characters' cells, rooms, facings and modes. Nearness is mostly judged by terms from a table:
// the terms of the column and row differences are added and held against the term of a radius.
// Noticing lives in shared state, a noticed flag and an alert state per character plus the stale
// mark of the route map; the alert routines write it and the tests here read it back. The watchers
// pass joins distance, direction and noticing to turn the hero and switch his mode. Answers go out
// in cpu.ax.
constexpr uint8_t FAR = 14, NEAR = 8, TRAIL_RADIUS = 5, LINE_REACH = 7;
constexpr uint8_t RUSH_MISSION = 27;

uint8_t term(uint8_t k, uint16_t ret)
{
    return melee_call8(melee_distance_term, ret, {k});
}

uint8_t difference(uint8_t a, uint8_t b, uint16_t ret)
{
    return melee_call8(melee_abs_difference, ret, {a, b});
}

// Within radius r: each difference at most r, and the terms' sum at most
// r's term (read r, then dr, then dc).
bool within(uint8_t dc, uint8_t dr, uint8_t r, uint16_t ret)
{
    // Both differences are bounded by r before the table is read, so no term past index r is
    // looked up here. The edge counts as inside: a difference equal to r goes on to the sum.
    if (dc > r || dr > r) {
        return false;
    }
    uint16_t limit = term(r, ret);
    uint16_t sum = term(dr, static_cast<uint16_t>(ret + 0x0C));
    sum = static_cast<uint16_t>(sum + term(dc, static_cast<uint16_t>(ret + 0x18)));
    return sum <= limit;
}

// Takes column and row differences and leaves the verdict to within. The offsets added to ret give
// each nested call its own value, so a caller passes just the first one of the run.
bool characters_within(uint8_t a, uint8_t b, uint8_t r, uint16_t ret)
{
    uint8_t dc = difference(melee_char8(MELEE_COLUMN, a), melee_char8(MELEE_COLUMN, b), ret);
    uint8_t dr =
        difference(melee_char8(MELEE_ROW, a), melee_char8(MELEE_ROW, b), static_cast<uint16_t>(ret + 6));
    return within(dc, dr, r, static_cast<uint16_t>(ret + 0x10));
}

void set_alert(uint8_t i, uint8_t v)
{
    melee_set_char8(MELEE_ALERT_STATE, i, v);
}

} // namespace

// ---- Distances --------------------------------------------------------------------

void melee_distance_term()
{
    melee_char_routine(melee_id(0x1A26), [](MeleeFrame& f) {
        cpu.ax = melee_ds8(static_cast<uint16_t>(MELEE_DISTANCE_TERMS + f.arg8(0)));
    });
}

// Reads the second argument's term before the first's. The sum is kept as a word because two byte
// terms can reach 510.
void melee_distance_sum()
{
    melee_char_routine(melee_id(0x1A36), [](MeleeFrame& f) {
        uint16_t b = term(f.arg8(1), 0x1A44);
        cpu.ax = static_cast<uint16_t>(b + term(f.arg8(0), 0x1A52));
    });
}

// 8 stands for 8 or nearer, 14 for too far.
void melee_distance_to_hero()
{
    melee_char_routine(melee_id(0x75C4), [](MeleeFrame& f) {
        uint8_t a = f.arg8(0), b = f.arg8(1);
        uint8_t dc = difference(melee_char8(MELEE_COLUMN, a), melee_char8(MELEE_COLUMN, b), 0x75DC);
        uint8_t dr = difference(melee_char8(MELEE_ROW, a), melee_char8(MELEE_ROW, b), 0x75F4);
        // Past 14 on either axis the answer is settled, which also keeps the table index at 14 or
        // less.
        if (dc > FAR || dr > FAR) {
            cpu.ax = FAR;
            return;
        }
        uint16_t s = static_cast<uint16_t>(term(dc, 0x7610) + term(dr, 0x761C));
        // Works inwards from 13 and answers one more than the first radius whose term the sum
        // exceeds. A sum above term 10 but not above terms 11, 12 and 13 gives 11. A sum equal to
        // a term counts as inside that radius, and a sum that exceeds none of the six terms falls
        // through to 8.
        for (uint8_t n = 13; n >= NEAR; --n) {
            if (s > term(n, 0x7640)) {
                cpu.ax = static_cast<uint16_t>(n + 1);
                return;
            }
        }
        cpu.ax = NEAR;
    });
}

// The first argument is not read.
void melee_hero_within_8()
{
    melee_char_routine(melee_id(0x7788), [](MeleeFrame& f) {
        uint8_t i = f.arg8(1);
        // The noticed flag is part of the answer: a character standing beside the hero without
        // having noticed him gets a no, and the distance is then not worked out.
        melee_char_answer(melee_char8(MELEE_NOTICED_HERO, i) != 0 && characters_within(i, 0, NEAR, 0x77AC));
    });
}

// The radius comes first and the two characters after it, unlike the tests that start with a
// character.
void melee_within_radius()
{
    melee_char_routine(melee_id(0x78B4), [](MeleeFrame& f) {
        melee_char_answer(characters_within(f.arg8(1), f.arg8(2), f.arg8(0), 0x78D0));
    });
}

// Measures against the cell the hero's trail gives, not against his present place. The cell number
// is split by the map's width: with W columns, cell 2 * W + 5 is column 5, row 2.
void melee_near_hero_trail()
{
    melee_char_routine(melee_id(0x7816), [](MeleeFrame& f) {
        uint8_t r = f.arg8(0), i = f.arg8(1);
        uint16_t t = melee_call(melee_hero_trail_cell, 0x7824);
        auto column = static_cast<uint8_t>(t % MELEE_MAP_COLUMNS),
             row = static_cast<uint8_t>(t / MELEE_MAP_COLUMNS);
        uint8_t dc = difference(melee_char8(MELEE_COLUMN, i), column, 0x7848);
        uint8_t dr = difference(melee_char8(MELEE_ROW, i), row, 0x7860);
        melee_char_answer(within(dc, dr, r, 0x7870));
    });
}

// Says yes for a character in mode 2 or higher within 5 of the trail cell. melee_hero_attackable
// uses it the other way round, as a reason to refuse.
void melee_pursuer_near_trail()
{
    melee_char_routine(melee_id(0xAF0C), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        melee_char_answer(melee_call(melee_mode_at_least_2, 0xAF18, {i}) != 0 &&
                          melee_call(melee_near_hero_trail, 0xAF28, {TRAIL_RADIUS, i}) != 0);
    });
}

// ---- Sight -------------------------------------------------------------------------

// A room without a hall tag sees nobody this way.
void melee_sight_test()
{
    melee_char_routine(melee_id(0x6AF2), [](MeleeFrame& f) {
        uint8_t ra = melee_char8(MELEE_ROOM, f.arg8(0)), rb = melee_char8(MELEE_ROOM, f.arg8(1));
        uint8_t ta = melee_call8(melee_room_tag, 0x6B04, {ra});
        // Without this early answer two rooms tagged 0 would compare as equal and count as one
        // hall. The second room needs no such test, since its 0 cannot equal a tag that is not 0.
        if (ta == 0) {
            melee_char_answer(false);
            return;
        }
        uint8_t tb = melee_call8(melee_room_tag, 0x6B1C, {rb});
        ta = melee_call8(melee_room_tag, 0x6B2C, {ra});
        melee_char_answer(ta == tb);
    });
}

// Joins the hall test of this moment with the flag kept from earlier, so a character who has
// noticed the hero still counts after leaving his hall. It reads state and writes none.
void melee_hero_noticed()
{
    melee_char_routine(melee_id(0x6AC8), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_call(melee_sight_test, 0x6AD6, {0, i}) != 0) {
            cpu.ax = 1;
            return;
        }
        cpu.ax = melee_char8(MELEE_NOTICED_HERO, i);
    });
}

// The first character is the watcher, the second the one looked for. He must lie in the direction
// the watcher faces, inside a strip three cells wide along the watcher's row or column, and near
// enough by plain cell count. With a table reach of 6 and an extra of 2, differences of 6 and 1
// pass because 7 is below 8, while 7 and 1 fail.
void melee_sees_character()
{
    melee_char_routine(melee_id(0xA65C), [](MeleeFrame& f) {
        uint8_t a = f.arg8(0), b = f.arg8(1), extra = f.arg8(2);
        if (melee_call(melee_direction_between, 0xA66C, {a, b}) != melee_char8(MELEE_FACING, a)) {
            melee_char_answer(false);
            return;
        }
        uint8_t dc = difference(melee_char8(MELEE_COLUMN, a), melee_char8(MELEE_COLUMN, b), 0xA694);
        uint8_t dr = difference(melee_char8(MELEE_ROW, a), melee_char8(MELEE_ROW, b), 0xA6AC);
        if (dc >= 2 && dr >= 2) {
            melee_char_answer(false);
            return;
        }
        // The low bit of the mode picks one of two reaches, so modes 0, 2 and 4 share the first
        // and modes 1 and 3 the second.
        uint16_t reach =
            melee_ds8(static_cast<uint16_t>(MELEE_SIGHT_RANGE + (melee_char8(MELEE_MODE, a) & 1)));
        melee_char_answer(static_cast<uint16_t>(dc + dr) < static_cast<uint16_t>(reach + extra));
    });
}

// The comparison is strict, so an extra of 2 lets the two differences add up to the table's reach
// plus 1.
void melee_sees_character_2()
{
    melee_char_routine(melee_id(0xA6FC), [](MeleeFrame& f) {
        cpu.ax = melee_call(melee_sees_character, 0xA70C, {f.arg8(0), f.arg8(1), 2});
    });
}

// With an extra of 1 the differences may add up to exactly the table's reach.
void melee_sees_character_1()
{
    melee_char_routine(melee_id(0xA716), [](MeleeFrame& f) {
        cpu.ax = melee_call(melee_sees_character, 0xA726, {f.arg8(0), f.arg8(1), 1});
    });
}

void melee_sees_hero_in_room_ahead()
{
    melee_char_routine(melee_id(0x2F8E), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_call(melee_faces_hero, 0x2F9A, {i}) == 0) {
            melee_char_answer(false);
            return;
        }
        uint8_t room = melee_char8(MELEE_ROOM, i), hero_room = melee_char8(MELEE_ROOM, 0);
        // Facing him in the same room is enough, whether or not he has been noticed before. From
        // another room the tests below also need the noticed flag, which melee_hero_within_8
        // checks.
        if (room == hero_room) {
            melee_char_answer(true);
            return;
        }
        if (melee_call(melee_hero_within_8, 0x2FC2, {0, i}) == 0) {
            melee_char_answer(false);
            return;
        }
        uint8_t d = melee_char8(MELEE_MOVE_DIR, i);
        // The room ahead follows the moving direction, not the facing tested above. It must be the
        // hero's room itself, so he is not seen two rooms away.
        auto next = static_cast<uint8_t>(room + melee_room_step(d));
        if (next != hero_room) {
            melee_char_answer(false);
            return;
        }
        // Clearing the low bit turns the direction into one of 0, 2, 4 and 6 for the passage
        // lookup; 3 becomes 2.
        uint8_t k = melee_call8(melee_passage_kind, 0x3020, {room, static_cast<uint16_t>(d & 6)});
        melee_char_answer(k != PASSAGE_DOOR && k != PASSAGE_WALL);
    });
}

// No wall, door or character along the line is looked at.
void melee_hero_seen_in_line()
{
    // There are two ways to a yes. A character in mode 1 with pose 2 or 3 who faces the hero sees
    // him along a shared row or column up to 6 cells off. Failing that, the answer is whether the
    // character stands within 2 cells, on both axes, of the column and row the caller passed, and
    // the hero's place plays no part.
    melee_char_routine(melee_id(0x1D9C), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), column = f.arg8(1), row = f.arg8(2);
        uint8_t ci = melee_char8(MELEE_COLUMN, i), ri = melee_char8(MELEE_ROW, i);
        uint8_t c0 = melee_char8(MELEE_COLUMN, 0), r0 = melee_char8(MELEE_ROW, 0);
        uint8_t pose = melee_char8(MELEE_POSE, i);
        if (melee_char8(MELEE_MODE, i) == 1 && (pose == 2 || pose == 3) &&
            melee_call(melee_direction_between, 0x1DC6, {i, 0}) == melee_char8(MELEE_FACING, i)) {
            bool in_column = ci == c0 && difference(ri, r0, 0x1DEA) < LINE_REACH;
            bool in_row = !in_column && ri == r0 && difference(ci, c0, 0x1E14) < LINE_REACH;
            if (in_column || in_row) {
                // This mark is set on the line of sight alone, not on the answer by place below. A
                // value already there is kept.
                if (melee_ds8(MELEE_SEEN_IN_LINE) == 0) {
                    melee_set_ds8(MELEE_SEEN_IN_LINE, 1);
                }
                melee_char_answer(true);
                return;
            }
        }
        melee_char_answer(difference(ci, column, 0x1E48) <= 2 && difference(ri, row, 0x1E60) <= 2);
    });
}

// ---- Way and attack ----------------------------------------------------------------

// The hero himself is never in the way.
void melee_way_to_hero_clear()
{
    melee_char_routine(melee_id(0x0FF4), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        bool clear = true;
        for (uint8_t j = 1; j < MELEE_CHARACTER_COUNT; ++j) {
            if (melee_char8(MELEE_ACTIVE, j) == 0 || j == i) {
                continue;
            }
            // Bit value 2 of the facing tells the axis. With it set, as in 2 and 6, the line to
            // the hero runs along a row, so a blocker has an adjacent row and a column between the
            // two; otherwise rows and columns change parts. Character i is skipped above so that
            // he cannot block himself.
            if ((melee_char8(MELEE_FACING, i) & 2) != 0) {
                if (melee_call(melee_rows_adjacent, 0x1030, {i, j}) != 0 &&
                    melee_call(melee_columns_between, 0x1044, {i, j, 0}) != 0) {
                    clear = false;
                }
            } else if (melee_call(melee_columns_adjacent, 0x1062, {i, j}) != 0 &&
                       melee_call(melee_rows_between, 0x1076, {i, j, 0}) != 0) {
                clear = false;
            }
        }
        melee_char_answer(clear);
    });
}

// The conditions are asked in order and the first that fails ends the test. The last is inverted:
// a pursuer in mode 2 or higher who is near the trail is refused even when he faces the hero with
// a clear way.
void melee_hero_attackable()
{
    melee_char_routine(melee_id(0xB084), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        melee_char_answer(melee_char8(MELEE_NOTICED_HERO, i) != 0 &&
                          melee_call(melee_direction_between, 0xB0A2, {i, 0}) ==
                              melee_char8(MELEE_FACING, i) &&
                          melee_call(melee_character_fully_in_view, 0xB0B6, {i}) != 0 &&
                          melee_call(melee_way_to_hero_clear, 0xB0C2, {i}) != 0 &&
                          melee_call(melee_pursuer_near_trail, 0xB0CE, {i}) == 0);
    });
}

// ---- Alert ---------------------------------------------------------------------------

void melee_set_alert_state()
{
    melee_char_routine(melee_id(0xAA12), [](MeleeFrame& f) { set_alert(f.arg8(0), f.arg8(1)); });
}

// Does the same write as melee_set_alert_state under its own id; a change to set_alert reaches
// both.
void melee_set_alert_state_2()
{
    melee_char_routine(melee_id(0xAA24), [](MeleeFrame& f) { set_alert(f.arg8(0), f.arg8(1)); });
}

// Only a pair that holds the hero alerts the other: first is the smaller.
void melee_alert_character()
{
    melee_char_routine(melee_id(0xBA4C), [](MeleeFrame& f) {
        if (f.arg8(0) != 0) {
            return;
        }
        uint8_t i = f.arg8(1);
        // A state other than calm is left alone, so alerting cannot overwrite a character's
        // existing state.
        if (melee_char8(MELEE_ALERT_STATE, i) == ALERT_CALM) {
            melee_call(melee_set_alert_state, 0xBA6A, {i, ALERT_HOSTILE});
        }
        // Has to look at the flag before it is set below: the general mark is raised on a
        // character's first noticing, not on later calls.
        if (melee_char8(MELEE_NOTICED_HERO, i) == 0) {
            melee_set_ds8(MELEE_SOMEONE_NOTICED, 1);
        }
        melee_set_char8(MELEE_NOTICED_HERO, i, 1);
        // Marked on repeated alerts too, which lets the route update start a new build once the
        // hero's room differs from the one it recorded.
        melee_call(melee_mark_route_map_stale, 0xBA8E);
    });
}

// Counts the active characters who share the hero's hall or noticed him earlier, and answers with
// the number. It leaves their flags and alert states as they are; one or more of them mark the
// route map stale.
void melee_noticing_scan()
{
    if (melee_enter(melee_id(0x6A82))) {
        return;
    }
    uint16_t count = 0;
    for (uint8_t j = 1; j < MELEE_CHARACTER_COUNT; ++j) {
        if (melee_char8(MELEE_ACTIVE, j) != 0 && melee_call(melee_hero_noticed, 0x6A9E, {j}) != 0) {
            ++count;
        }
    }
    if (count != 0) {
        melee_call(melee_mark_route_map_stale, 0x6ABE);
    }
    cpu.ax = count;
    melee_return();
}

// Inactive characters too: their room still takes part in the hall test.
void melee_noticing_pass()
{
    if (melee_enter(melee_id(0xBA00))) {
        return;
    }
    for (uint8_t j = 1; j < MELEE_CHARACTER_COUNT; ++j) {
        // Raises calm characters to hostile but does not set their noticed flag, unlike
        // melee_alert_character. Tests that ask for the flag therefore still answer no after this
        // pass alone.
        if (melee_call(melee_sight_test, 0xBA10, {0, j}) != 0) {
            if (melee_char8(MELEE_ALERT_STATE, j) == ALERT_CALM) {
                melee_call(melee_set_alert_state, 0xBA2C, {j, ALERT_HOSTILE});
            }
            melee_call(melee_mark_route_map_stale, 0xBA34);
        }
    }
    melee_return();
}

void melee_count_alerted()
{
    if (melee_enter(melee_id(0xBB92))) {
        return;
    }
    uint16_t count = 0;
    for (uint8_t j = 1; j < MELEE_CHARACTER_COUNT; ++j) {
        // All three must hold: an alerted character without the pursuer flag is not counted.
        if (melee_char8(MELEE_ACTIVE, j) != 0 && melee_char8(MELEE_ALERT_STATE, j) != 0 &&
            melee_char8(MELEE_PURSUER_FLAG, j) != 0) {
            ++count;
        }
    }
    cpu.ax = count;
    melee_return();
}

// Stores the count in the byte of the current floor; the entries of the other floors keep their
// last values.
void melee_count_alerted_on_floor()
{
    if (melee_enter(melee_id(0xBBF0))) {
        return;
    }
    auto count = static_cast<uint8_t>(melee_call(melee_count_alerted, 0xBBF3));
    melee_set_ds8(static_cast<uint16_t>(MELEE_ALERTED_COUNT + melee_ds8(MELEE_CURRENT_FLOOR)), count);
    melee_return();
}

// Among equally near watchers the highest number wins.
void melee_watchers_pass()
{
    // One loop gathers whether a noticing character is near, whether one of those lies where the
    // hero faces, and who is nearest. The hero is turned and his mode changed after the loop, so
    // the whole pass judges by the facing he had at the start.
    if (melee_enter(melee_id(0x7496))) {
        return;
    }
    melee_set_char8(MELEE_NEAR_HERO, 0, 0);
    // 14 is the highest distance that melee_distance_to_hero answers, so best stays 14 when nobody
    // has noticed the hero or those who have are too far.
    uint8_t nearest = 0, best = FAR;
    bool faced = false;
    for (uint8_t j = 1; j < MELEE_CHARACTER_COUNT; ++j) {
        if (melee_char8(MELEE_ACTIVE, j) == 0) {
            continue;
        }
        if (melee_call(melee_hero_within_8, 0x74C2, {0, j}) != 0) {
            melee_set_char8(MELEE_NEAR_HERO, 0, 1);
            if (melee_call(melee_direction_between, 0x74DA, {0, j}) == melee_char8(MELEE_FACING, 0)) {
                faced = true;
            }
        }
        if (melee_char8(MELEE_NOTICED_HERO, j) != 0) {
            // The distance is compared again after best was lowered, so a tie also takes over.
            // Distances 10, 8 and 8 for characters 1, 2 and 3 make best 10, 8, 8 and nearest 1, 2,
            // 3.
            uint16_t d = melee_call8(melee_distance_to_hero, 0x7504, {0, j});
            best = static_cast<uint8_t>(melee_call(melee_smaller, 0x750E, {d, best}));
            if (melee_call8(melee_distance_to_hero, 0x751E, {0, j}) == best) {
                nearest = j;
            }
        }
    }
    // The near flag needs a character who noticed the hero, and such a character also went through
    // the nearest search above, so nearest no longer holds its starting 0 here. The hero keeps his
    // facing if one near character already lies that way.
    if (!faced && melee_char8(MELEE_NEAR_HERO, 0) != 0) {
        uint16_t d = melee_call(melee_direction_between, 0x754A, {0, nearest});
        melee_set_char8(MELEE_FACING, 0, static_cast<uint8_t>(d & 6));
    }
    if (melee_char16(MELEE_SHORT_TIMER, 0) == 0) {
        uint8_t mode = melee_char8(MELEE_MODE, 0);
        // Distances start at 8, so below 9 means 8. From 9 to 13 neither branch applies and the
        // mode stays, which keeps the hero from switching to and fro at one border.
        if (mode == 2 && best < 9) {
            melee_call(melee_set_action_timer, 0x7576, {0});
            melee_set_char8(MELEE_MODE, 0, 0);
        } else if (mode == 0 && best == FAR &&
                   !(melee_ds8(MELEE_MISSION_KIND) == RUSH_MISSION &&
                     melee_ds8(MELEE_KIND27_ACTION_COUNT) == 0)) {
            // On mission kind 27 this is not reached once the action count is 0.
            // melee_start_action_by_mode lowers that count.
            melee_call(melee_set_action_timer, 0x75A2, {0});
            melee_set_char8(MELEE_MODE, 0, 2);
        }
    }
    melee_return();
}
