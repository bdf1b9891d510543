// Steering and meetings: a step taken only when clear, the sidesteps toward
// or off a reference line (the hero's trail or the centre of the room
// ahead), the wandering turn; who a step meets and what the meeting does,
// which directions are open, the turning sweeps, the centre-line decision
// and the random change of a character's turning side.
#include "game/melee/characters/melee_characters_internal.h"

namespace {

// Directions are numbered 0 to 7: 0 lowers the row, 2 raises the column, 4 raises the row, 6
// lowers the column, and odd numbers are diagonals. A stored value below WAY_OPEN is therefore a
// direction. CENTRE and EDGE are mostly compared with row % 7 or column % 7, a position from 0 to
// 6 inside a room; melee_sidestep compares EDGE with the whole map row or column instead.
constexpr uint8_t WAY_OPEN = 8, CENTRE = 3, EDGE = 6;

uint16_t random_below(uint16_t n, uint16_t ret)
{
    return melee_call(melee_random_below, ret, {n});
}

// The centre cell of the room ahead in i's facing; an outer-ring room
// facing out has no room ahead on the grid, so its own centre is taken.
uint16_t room_ahead_centre(uint8_t i, uint16_t ret)
{
    uint8_t room = melee_char8(MELEE_ROOM, i);
    uint8_t side = melee_char8(MELEE_FACING, i) / 2;
    uint8_t row = room / MELEE_ROOM_COLUMNS, column = room % MELEE_ROOM_COLUMNS;
    // Tested before the step is added, because room is unsigned and a step up from row 0 would
    // wrap to a large room number. The column tests also keep a sideways step from landing in the
    // neighbouring row of rooms.
    bool off_grid = (side == 0 && row == 0) || (side == 1 && column == MELEE_ROOM_COLUMNS - 1) ||
                    (side == 2 && row == MELEE_ROOM_ROWS - 1) || (side == 3 && column == 0);
    uint8_t ahead =
        off_grid ? room : static_cast<uint8_t>(room + melee_room_step(static_cast<uint8_t>(2 * side)));
    return melee_call(melee_room_centre_cell, ret, {ahead});
}

// Across the facing toward the line of cell x; on it, nothing.
void line_up(uint8_t i, uint16_t x, uint16_t ret)
{
    uint8_t row = melee_char8(MELEE_ROW, i), column = melee_char8(MELEE_COLUMN, i);
    uint16_t x_row = x / MELEE_MAP_COLUMNS, x_column = x % MELEE_MAP_COLUMNS;
    uint8_t d = 0;
    // Bit 1 is set for facings 2 and 6, which run along a row, so moving across them changes the
    // row. Facings 0 and 4 change the column instead.
    if ((melee_char8(MELEE_FACING, i) & 2) != 0) {
        if (row == x_row) {
            return;
        }
        // The step goes toward the line: in row 9 with the line in row 8, direction 0 lowers the
        // row to 8. Reaching the line may take several calls, since each one asks for a single
        // step.
        d = row > x_row ? 0 : 4;
    } else {
        if (column == x_column) {
            return;
        }
        d = column > x_column ? 6 : 2;
    }
    melee_call(melee_sidestep, ret, {i, d});
}

// Away from the line of cell x, turning back only at the room's edge line.
void step_off(uint8_t i, uint16_t x, uint16_t ret)
{
    uint8_t row = melee_char8(MELEE_ROW, i), column = melee_char8(MELEE_COLUMN, i);
    uint16_t x_row = x / MELEE_MAP_COLUMNS, x_column = x % MELEE_MAP_COLUMNS;
    bool vertical = (melee_char8(MELEE_FACING, i) & 2) != 0;
    uint8_t own = vertical ? row : column;
    uint16_t line = vertical ? x_row : x_column;
    // Position inside the room, so the edge rule works the same in every room: rows 6 and 13 both
    // give 6, and rows 0 and 7 both give 0.
    uint8_t k = own % 7;
    bool beyond = own > line;
    // On the line neither side is farther away, so an even draw picks one. Without it, a character
    // on the line would always leave on the same side.
    if (own == line) {
        beyond = random_below(100, static_cast<uint16_t>(ret - 0x20)) >= 50;
    }
    uint8_t on = vertical ? 4 : 2, back = vertical ? 0 : 6;
    // Away from the line unless that would cross the room's edge. With the line in row 8, row 9
    // gives k = 2 and direction 4, while row 13 gives k = 6 and turns back with 0. Below the
    // line's number it mirrors: row 7 with the line in row 10 has k = 0 and goes 4. The result
    // never points off rows or columns 0 and 6, so the reversal in melee_sidestep does not act on
    // it.
    uint8_t d = beyond ? (k < EDGE ? on : back) : (k == 0 ? on : back);
    melee_call(melee_sidestep, ret, {i, d});
}

// The sweep: the turn one way, then back the other way four times.
uint16_t sweep(uint8_t i, void (*first)(), void (*then)(), uint16_t ret)
{
    // The facing is stored before it is tested, so the character keeps whatever direction the
    // sweep ends on, even when the answer is still nonzero.
    melee_set_char8(MELEE_FACING, i, melee_call8(first, ret, {melee_char8(MELEE_FACING, i)}));
    // Up to five tests for four turns back. If a turn is a quarter, a sweep from facing 0 that
    // starts to the right tests 2, 0, 6, 4 and then 2 again. The repeat can differ from the first
    // test, since melee_direction_closed draws anew for a door. Each test can also set off a
    // meeting.
    for (int tries = 4;; --tries) {
        uint16_t r = melee_call(melee_direction_closed, static_cast<uint16_t>(ret + 0x10),
                                {i, melee_char8(MELEE_FACING, i)});
        if (r == 0 || tries == 0) {
            return r;
        }
        melee_set_char8(MELEE_FACING, i,
                        melee_call8(then, static_cast<uint16_t>(ret + 0x30), {melee_char8(MELEE_FACING, i)}));
    }
}

} // namespace

// ---- Steering ---------------------------------------------------------------------

void melee_step_if_clear()
{
    melee_char_routine(melee_id(0x8654), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), dir = f.arg8(1);
        // The meeting test comes first and is more than a question: finding someone carries out
        // the meeting, so alert states may change even though no step follows. The step needs an
        // answer of exactly 1 from melee_step_possible. Nothing is returned, so a caller cannot
        // tell whether the step was taken.
        if (melee_call(melee_step_meets_someone, 0x8666, {i, dir}) == 0 &&
            melee_call(melee_step_possible, 0x8682, {i, melee_char16(MELEE_CELL, i), dir}) == 1) {
            melee_call(melee_take_step, 0x8696, {i, dir});
        }
    });
}

// Turned back only on the map's rows and columns 0 and 6.
void melee_sidestep()
{
    melee_char_routine(melee_id(0x5562), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), dir = f.arg8(1);
        uint8_t row = melee_char8(MELEE_ROW, i), column = melee_char8(MELEE_COLUMN, i);
        uint8_t d = dir;
        // These are whole map coordinates, not positions within a room, so row 13 is not turned
        // back here. A character in row 6 lining up with row 8 asks for direction 4 and is sent to
        // 0.
        if ((dir == 0 && row == 0) || (dir == 4 && row == EDGE) || (dir == 6 && column == 0) ||
            (dir == 2 && column == EDGE)) {
            d = melee_call8(melee_opposite_direction, 0x55D8, {dir});
        }
        melee_call(melee_step_if_clear, 0x55F4, {i, d});
    });
}

void melee_line_up_with_trail()
{
    melee_char_routine(melee_id(0x54DA), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        line_up(i, melee_call(melee_hero_trail_cell, 0x54E6), 0x5558);
    });
}

void melee_step_off_trail_line()
{
    melee_char_routine(melee_id(0x55FC), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        step_off(i, melee_call(melee_hero_trail_cell, 0x5608), 0x5734);
    });
}

void melee_line_up_with_room_ahead()
{
    melee_char_routine(melee_id(0x573E), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        // Cleared even if the character is already on the line and takes no step.
        // melee_fight_sequence_begin reads this mark to decide whether a character strikes at
        // once.
        melee_set_char8(MELEE_FACES_HERO, i, 0);
        line_up(i, room_ahead_centre(i, 0x5774), 0x57E0);
    });
}

void melee_step_off_room_ahead_line()
{
    melee_char_routine(melee_id(0x57EA), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        melee_set_char8(MELEE_FACES_HERO, i, 0);
        step_off(i, room_ahead_centre(i, 0x5820), 0x5946);
    });
}

void melee_wander_turn()
{
    melee_char_routine(melee_id(0xAC36), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        // Draws of 75 to 99 step off the line, about one turn in four; the rest move toward it.
        if (random_below(100, 0xAC44) >= 75) {
            melee_call(melee_step_off_room_ahead_line, 0xAC56, {i});
        } else {
            melee_call(melee_line_up_with_room_ahead, 0xAC62, {i});
        }
    });
}

// A diagonal wish gives a straight facing, but the step is tried as asked.
void melee_turn_if_open()
{
    melee_char_routine(melee_id(0x81A2), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), dir = f.arg8(1);
        // Cleared before the test, so a mark left by an earlier attempt cannot be taken for this
        // one.
        melee_set_char8(MELEE_BLOCKED_MARK, i, 0);
        if (melee_call(melee_way_blocked, 0x81BA, {i, dir}) != 0) {
            uint8_t blocked = melee_char8(MELEE_BLOCKED_FACING, i);
            if (blocked < WAY_OPEN) {
                // Masking with 6 drops the diagonal bit: 3 becomes 2, 5 becomes 4 and 7 becomes 6.
                // A stored value of 8 or more leaves the facing alone.
                melee_set_char8(MELEE_FACING, i, blocked & 6);
            }
            if (i == 0) {
                // Someone standing in the wished direction in the same room overrides the facing
                // just set, so the hero turns to that character although the way is blocked.
                // Several matches write the same value, so the loop need not stop.
                for (uint8_t k = 1; k < MELEE_CHARACTER_COUNT; ++k) {
                    if (melee_char8(MELEE_ACTIVE, k) != 0 &&
                        melee_char8(MELEE_ROOM, k) == melee_char8(MELEE_ROOM, 0) &&
                        melee_call(melee_direction_between, 0x8210, {0, k}) == dir) {
                        melee_set_char8(MELEE_FACING, 0, dir & 6);
                    }
                }
            }
        } else {
            melee_set_char8(MELEE_FACING, i, dir & 6);
        }
        // Reached on both branches: a blocked way changes only how the facing is chosen, and
        // melee_step_if_clear decides whether to move.
        melee_call(melee_step_if_clear, 0x8248, {i, dir});
    });
}

// ---- Meetings and open directions ---------------------------------------------------

void melee_step_meets_someone()
{
    melee_char_routine(melee_id(0x599A), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), dir = f.arg8(1);
        // The sum is cut to 16 bits, so a step toward a lower cell number comes out right even if
        // it was held as a wrapped unsigned value.
        auto c = static_cast<uint16_t>(melee_char16(MELEE_CELL, i) + melee_cell_step(dir));
        cpu.ax = melee_call(melee_meeting_at_cell, 0x59BE, {i, c});
    });
}

// The scan stops at the first meeting, in the order 0 to 6.
void melee_meeting_at_cell()
{
    melee_char_routine(melee_id(0x1E7C), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        uint16_t c = f.arg(1);
        auto row = static_cast<uint8_t>(c / MELEE_MAP_COLUMNS),
             column = static_cast<uint8_t>(c % MELEE_MAP_COLUMNS);
        bool found = false;
        for (uint8_t j = 0; j < MELEE_CHARACTER_COUNT && !found; ++j) {
            // The cheap checks run first, so inactive slots, the walker itself and characters with
            // no alert state never reach the calls. As index 0 comes first, the hero takes
            // precedence when several would match.
            if (j != i && melee_char8(MELEE_ACTIVE, j) != 0 &&
                melee_char8(MELEE_ALERT_STATE, j) != ALERT_NONE &&
                melee_call(melee_hero_seen_in_line, 0x1EE0, {j, column, row}) != 0 &&
                melee_call(melee_special_character_test, 0x1EF4, {i, j}) == 0) {
                found = true;
                // The meeting takes place inside the query, so asking twice about the same cell
                // can run it twice.
                melee_call(melee_meeting, 0x1F0C, {i, j});
            }
        }
        melee_char_answer(found);
    });
}

// Whoever meets the hero turns hostile; the posted post the ones they
// meet; a calm character calms a hostile one.
void melee_meeting()
{
    melee_char_routine(melee_id(0x1FCE), [](MeleeFrame& f) {
        uint8_t a = f.arg8(0), b = f.arg8(1);
        // The hero's own state is not touched, and none of the rules below apply to a meeting with
        // him.
        if (a == 0 || b == 0) {
            melee_call(melee_set_alert_state, 0x1FF6, {a == 0 ? b : a, ALERT_HOSTILE});
            return;
        }
        if (melee_call(melee_kind6_target_test, 0x2016, {a}) == 1) {
            melee_call(melee_post_character, 0x2022, {b});
        }
        if (melee_call(melee_kind6_target_test, 0x2030, {b}) == 1) {
            melee_call(melee_post_character, 0x203C, {a});
        }
        if (melee_call(melee_alert_state_is_3, 0x204A, {a}) == 1 ||
            melee_call(melee_alert_state_is_3, 0x205A, {b}) == 1) {
            melee_call(melee_noop_d, 0x2066);
        }
        // Read only after the target tests, so that a post made by them counts in the choice
        // below.
        uint8_t sa = melee_char8(MELEE_ALERT_STATE, a), sb = melee_char8(MELEE_ALERT_STATE, b);
        if (sa == ALERT_POSTED) {
            if (sb != ALERT_POSTED) {
                melee_call(melee_post_character, 0x2092, {b});
            }
        } else if (sb == ALERT_POSTED) {
            melee_call(melee_post_character, 0x20AA, {a});
        } else {
            if (sa == ALERT_CALM && sb == ALERT_HOSTILE) {
                melee_call(melee_set_alert_state, 0x20CC, {b, ALERT_CALM});
            }
            // Both states are read again because the step above may have changed b. A calm one
            // meeting a hostile one thus ends with both calm, whichever of them moved.
            if (melee_char8(MELEE_ALERT_STATE, b) == ALERT_CALM &&
                melee_char8(MELEE_ALERT_STATE, a) == ALERT_HOSTILE) {
                melee_call(melee_set_alert_state, 0x20EC, {a, ALERT_CALM});
            }
        }
    });
}

// A door counts as open one time in eight; a room off the grid holds nobody.
void melee_direction_closed()
{
    melee_char_routine(melee_id(0x5ACA), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), dir = f.arg8(1);
        if (melee_call(melee_way_blocked, 0x5ADA, {i, dir}) != 0 ||
            melee_call(melee_step_meets_someone, 0x5AF0, {i, dir}) != 0) {
            cpu.ax = 1;
            return;
        }
        if (melee_call(melee_door_toward, 0x5B06, {i, dir}) != 0) {
            // The draw itself is the answer: 0 means open and 1 to 7 mean closed. Callers must
            // test for zero rather than compare with 1.
            cpu.ax = random_below(8, 0x5B12);
            return;
        }
        // Held as a signed int so that a step above the first room shows as negative and fails the
        // range check before the room is looked up.
        int next = melee_char8(MELEE_ROOM, i) + melee_room_step(dir);
        melee_char_answer(next >= 0 && next < MELEE_ROOM_COUNT &&
                          melee_call(melee_room_has_other, 0x5B5A, {static_cast<uint16_t>(next)}) != 0);
    });
}

void melee_step_closed()
{
    melee_char_routine(melee_id(0x5950), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), dir = f.arg8(1);
        // The same two tests as melee_step_if_clear, but with an answer and no step. It looks at
        // the next cell only, while melee_direction_closed also weighs doors and the room beyond.
        if (melee_call(melee_step_meets_someone, 0x5960, {i, dir}) != 0) {
            cpu.ax = 1;
            return;
        }
        melee_char_answer(melee_call(melee_step_possible, 0x5984, {i, melee_char16(MELEE_CELL, i), dir}) !=
                          1);
    });
}

void melee_turn_open_from_right()
{
    melee_char_routine(melee_id(0x7D0E), [](MeleeFrame& f) {
        cpu.ax = sweep(f.arg8(0), melee_turn_right, melee_turn_left, 0x7D1E);
    });
}

void melee_turn_open_from_left()
{
    melee_char_routine(melee_id(0x7D6E), [](MeleeFrame& f) {
        cpu.ax = sweep(f.arg8(0), melee_turn_left, melee_turn_right, 0x7D7E);
    });
}

void melee_turn_to_open_side()
{
    melee_char_routine(melee_id(0x7CE2), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        // A nonzero side turns right first and then sweeps left; zero does the reverse. Either way
        // the answer is 0 when an open direction was found.
        if (melee_char8(MELEE_TURN_SIDE, i) != 0) {
            cpu.ax = melee_call(melee_turn_open_from_right, 0x7CF8, {i});
        } else {
            cpu.ax = melee_call(melee_turn_open_from_left, 0x7D04, {i});
        }
    });
}

// Blocked ahead, the walker stops at the centre line; open, it re-decides
// on it.
void melee_walk_must_turn()
{
    melee_char_routine(melee_id(0x869E), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        uint8_t d = melee_char8(MELEE_MOVE_DIR, i);
        uint8_t cr = melee_char8(MELEE_COLUMN, i) % 7, rr = melee_char8(MELEE_ROW, i) % 7;
        if (melee_call(melee_step_closed, 0x86C0, {i, d}) != 0) {
            cpu.ax = 1;
            return;
        }
        // A diagonal answers with its own odd number, which is nonzero, so the walker must turn
        // whatever melee_way_blocked returns.
        if ((d & 1) != 0) {
            melee_call(melee_way_blocked, 0x86DC, {i, d});
            cpu.ax = d;
            return;
        }
        if (melee_call(melee_way_blocked, 0x86DC, {i, d}) != 0) {
            // At or past the centre counts, so a walker already beyond it also stops. Moving in
            // direction 0 toward a blocked side, room row 4 walks on and rows 3 to 0 turn.
            melee_char_answer((d == 0 && rr <= CENTRE) || (d == 2 && cr >= CENTRE) ||
                              (d == 4 && rr >= CENTRE) || (d == 6 && cr <= CENTRE));
        } else {
            // Only the exact centre counts here, so a walker that has passed it carries on through
            // the open side without being asked again.
            melee_char_answer(((d == 0 || d == 4) && rr == CENTRE) || ((d == 2 || d == 6) && cr == CENTRE));
        }
    });
}

void melee_flip_turn_side()
{
    melee_char_routine(melee_id(0x7C54), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        // Restarting the count makes the next interval run from the flip. Since 0 is a multiple of
        // everything, melee_maybe_flip_turn_side can draw again if called before the count moves.
        melee_set_char16(MELEE_BEHAVIOUR_COUNTER, i, 0);
        melee_set_char8(MELEE_TURN_SIDE, i, melee_char8(MELEE_TURN_SIDE, i) == 0 ? 1 : 0);
    });
}

// The draw is made only when the count is a multiple.
void melee_maybe_flip_turn_side()
{
    melee_char_routine(melee_id(0x7E44), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        uint16_t count = melee_char16(MELEE_BEHAVIOUR_COUNTER, i);
        if (melee_call8(melee_room_tag, 0x7E5A, {melee_char8(MELEE_ROOM, i)}) != 0) {
            // In a tagged room a count of 40 gives an even chance of a flip, while 41 gives none.
            // Elsewhere the count must be a multiple of 100, and then only one draw in eight
            // flips.
            if (count % 20 == 0 && random_below(2, 0x7E7A) != 0) {
                melee_call(melee_flip_turn_side, 0x7E86, {i});
            }
        } else if (count % 100 == 0 && random_below(8, 0x7EA2) == 0) {
            melee_call(melee_flip_turn_side, 0x7EAE, {i});
        }
    });
}
