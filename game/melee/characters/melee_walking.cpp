// Walking from cell to cell: the step, the frames that catch the picture
// up, the step test with the rooms other characters hold, the room-entry
// bookkeeping; and walking on: patrols, headings, the wandering step, the
// player's and the guards' tries against walls, doors and the map's edge.
#include "game/melee/characters/melee_characters_internal.h"

namespace {

// Moves characters over the cell map in two phases: melee_take_step commits the new cell, room and
// room bookkeeping at once, then repeated melee_walk_step calls run the sub-step down to zero. At
// zero melee_walk_advance probes the next cell and leaves the result in MELEE_BLOCKED_FACING.
// Choosing a step runs from melee_patrol_step through melee_walk_unless_vetoed,
// melee_walk_direction and melee_wander_step to melee_try_step, with a veto or an encounter able
// to end the chain early. The routines share per-character fields found by the index in their
// first argument, so the order of writes and reads matters.
constexpr uint8_t STEP_PIXELS = 4, WAY_OPEN = 8, FLOORS_BUILDING = 1;
// Start values for MELEE_HALL_TIMER and MELEE_BUMP_TIMER; the routines here load them but do not
// count them down.
constexpr uint16_t HALL_PERIOD = 240, BUMP_PERIOD = 30;
constexpr uint16_t DOOR_SOUND = 4;
// The middle of the remainders 0 to 6 that a row or column leaves when divided by 7.
constexpr uint8_t CENTRE = 3;

// The straight parts of a diagonal, the horizontal one first.
void straight_parts(uint8_t d, uint8_t& first, uint8_t& second)
{
    // Directions run clockwise from 0 for up, the odd ones diagonal: 1 gives 2 and 0, 3 gives 2
    // and 4, 5 gives 6 and 4, 7 gives 6 and 0. An even d would get a pair too, so callers test the
    // low bit first.
    first = (d == 1 || d == 3) ? 2 : 6;
    second = (d == 1 || d == 7) ? 0 : 4;
}

} // namespace

// ---- Walking from cell to cell ---------------------------------------------------

// The step makes no test of its own; the facing stays.
void melee_take_step()
{
    melee_char_routine(melee_id(0x8250), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), dir = f.arg8(1);
        melee_set_char8(MELEE_MOVE_DIR, i, dir);
        melee_set_char8(MELEE_SUB_STEP, i, STEP_PIXELS);
        // The old room and its tag must be saved before the cell changes, because
        // melee_entered_room compares MELEE_LAST_TAG with the tag of the new room.
        uint8_t room = melee_char8(MELEE_ROOM, i);
        melee_set_char8(MELEE_REMEMBERED_ROOM, i, room);
        melee_set_char8(MELEE_LAST_TAG, i, melee_call8(melee_room_tag, 0x8282, {room}));
        melee_set_char16(MELEE_CELL, i,
                         static_cast<uint16_t>(melee_char16(MELEE_CELL, i) + melee_cell_step(dir)));
        // The room is looked up again only after the new cell is stored, and melee_entered_room
        // comes last so that it sees the finished move.
        melee_set_char8(MELEE_ROOM, i, melee_call8(melee_room_of_character, 0x82A8, {i}));
        melee_call(melee_row_column_from_cell, 0x82B2, {i});
        melee_call(melee_entered_room, 0x82BA, {i});
    });
}

// The walking cheat acts at this entry; walking_step is read after it.
void melee_walk_step()
{
    melee_char_routine(melee_id(0x876E), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        // The end of the step is an exact zero in an unsigned byte, so the walking step has to
        // divide 4: with 2 the count goes 4, 2, 0, while 3 would give 4, 1, 254.
        auto s = static_cast<uint8_t>(melee_char8(MELEE_SUB_STEP, i) - melee_ds8(MELEE_WALKING_STEP));
        melee_set_char8(MELEE_SUB_STEP, i, s);
        if (s == 0) {
            // The walk picture advances once per finished cell, cycling through 0 to 3.
            melee_set_char8(MELEE_WALK_FRAME, i,
                            static_cast<uint8_t>((melee_char8(MELEE_WALK_FRAME, i) + 1) & 3));
        }
        melee_call(melee_walk_advance, 0x879A, {i});
    });
}

// Looks one cell past the finished step in the same direction. It stores 8, which is no direction,
// when the way is open, and otherwise the current facing; while the sub-step is still running the
// old value stays.
void melee_walk_advance()
{
    melee_char_routine(melee_id(0x879E), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_char8(MELEE_SUB_STEP, i) != 0) {
            return;
        }
        uint16_t r = melee_call(melee_step_possible, 0x87C4,
                                {i, melee_char16(MELEE_CELL, i), melee_char8(MELEE_MOVE_DIR, i)});
        melee_set_char8(MELEE_BLOCKED_FACING, i, r != 0 ? WAY_OPEN : melee_char8(MELEE_FACING, i));
    });
}

// Only walls stop the hero, and everyone outside the building of floors.
void melee_step_possible()
{
    melee_char_routine(melee_id(0x7ECE), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), dir = f.arg8(2);
        // The sum wraps in 16 bits, so a step off the top of the map becomes a large number and
        // fails the bound below. MELEE_ROOM_COUNT then stands in, one past the last room number.
        auto next = static_cast<uint16_t>(f.arg(1) + melee_cell_step(dir));
        if (i != 0 && melee_ds8(MELEE_BUILDING_KIND) == FLOORS_BUILDING) {
            uint8_t r = next < MELEE_MAP_CELLS ? melee_call8(melee_room_of_cell, 0x7EFA, {next})
                                               : static_cast<uint8_t>(MELEE_ROOM_COUNT);
            // This question can change alert states as well as answer, so even a mere probe from
            // melee_walk_advance may calm somebody.
            if (melee_call(melee_room_occupied, 0x7F08, {i, r}) != 0) {
                melee_char_answer(false);
                return;
            }
        }
        melee_char_answer(melee_call(melee_cell_is_zero, 0x7F1C, {next}) == 0);
    });
}

// A calm character meeting a hostile one at a room boundary calms it.
void melee_room_occupied()
{
    melee_char_routine(melee_id(0x1658), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), r = f.arg8(1);
        bool found = false;
        for (uint8_t j = 1; j < MELEE_CHARACTER_COUNT; ++j) {
            uint8_t room_j = melee_char8(MELEE_ROOM, j);
            // Index 0 is never counted as an occupant. The hero's room and the asker's own room
            // never count as occupied either, so others may follow the hero in or move about where
            // they already are.
            if (j == i || melee_char8(MELEE_ACTIVE, j) == 0 || room_j != r ||
                r == melee_char8(MELEE_ROOM, 0) || room_j == melee_char8(MELEE_ROOM, i) ||
                melee_call(melee_special_character_test, 0x16C2, {i, j}) != 0) {
                continue;
            }
            found = true;
            // The loop goes on after a match so that later occupants are handled too. States are
            // read afresh each time: a hostile i calmed by occupant 3 can then calm a hostile 5,
            // but a hostile 2, already passed, stays as it was.
            if (melee_char8(MELEE_ALERT_STATE, i) == ALERT_CALM &&
                melee_char8(MELEE_ALERT_STATE, j) == ALERT_HOSTILE) {
                melee_call(melee_set_alert_state, 0x16F6, {j, ALERT_CALM});
            }
            if (melee_char8(MELEE_ALERT_STATE, j) == ALERT_CALM &&
                melee_char8(MELEE_ALERT_STATE, i) == ALERT_HOSTILE) {
                melee_call(melee_set_alert_state, 0x1722, {i, ALERT_CALM});
            }
        }
        melee_char_answer(found);
    });
}

// The hero's room change runs only the guarded-room alarm.
void melee_entered_room()
{
    melee_char_routine(melee_id(0x831A), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_call(melee_room_changed, 0x8328, {i}) == 0) {
            return;
        }
        if (i != 0) {
            if (melee_call(melee_room_tag_changed, 0x833E, {i}) == 1) {
                melee_set_char16(MELEE_HALL_TIMER, i, HALL_PERIOD);
            }
            uint8_t t = melee_call8(melee_room_tag, 0x835A, {melee_char8(MELEE_ROOM, i)});
            if (t != 0) {
                // Counts tagged rooms entered in a row with the same tag; an untagged room leaves
                // the count alone but breaks the run. Entering tags 5, 5, 0, 5 gives counts 1, 2,
                // 2, 1.
                uint8_t count =
                    melee_char8(MELEE_LAST_TAG, i) == t ? melee_char8(MELEE_HALL_COUNT, i) + 1 : 1;
                melee_set_char8(MELEE_HALL_COUNT, i, count);
            }
            melee_call(melee_check_route_target, 0x839A, {i});
        }
        melee_call(melee_guarded_room_alarm, 0x83A6, {i});
    });
}

// Acts only when melee_route_target_reached answers exactly 1; any other value leaves the
// character alone.
void melee_check_route_target()
{
    melee_char_routine(melee_id(0x83AC), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_call(melee_route_target_reached, 0x83BA, {i}) == 1) {
            melee_call(melee_at_route_target, 0x83C6, {i});
        }
    });
}

// ---- Walking on, wandering and doors ---------------------------------------------

void melee_patrol_step()
{
    melee_char_routine(melee_id(0x7CAC), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_call(melee_walk_must_turn, 0x7CBA, {i}) != 0) {
            melee_call(melee_turn_to_open_side, 0x7CC6, {i});
        }
        // The facing is read after the possible turn, so the walk uses the new heading.
        melee_call(melee_walk_unless_vetoed, 0x7CDA, {i, melee_char8(MELEE_FACING, i)});
    });
}

// melee_route_towards_hero is asked first, and any nonzero answer means the plain walk does not
// happen.
void melee_walk_unless_vetoed()
{
    melee_char_routine(melee_id(0xAB12), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), dir = f.arg8(1);
        if (melee_call(melee_route_towards_hero, 0xAB24, {i, dir}) == 0) {
            melee_call(melee_walk_direction, 0xAB34, {i, dir});
        }
    });
}

// Off the centre line across the heading, the character first steers
// toward the centre of the room ahead.
void melee_walk_direction()
{
    melee_char_routine(melee_id(0xAB3C), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), dir = f.arg8(1);
        // The heading is stored before any branch because melee_wander_step takes its direction
        // from MELEE_MOVE_DIR, not from an argument.
        melee_set_char8(MELEE_MOVE_DIR, i, dir);
        melee_set_char8(MELEE_FACING, i, dir);
        uint8_t s = 0;
        // Bit 1 is set for 2, 3, 6 and 7, which are checked by row; 0, 1, 4 and 5 are checked by
        // column.
        if ((dir & 2) != 0) {
            uint8_t k = melee_char8(MELEE_ROW, i) % 7;
            if (k == CENTRE) {
                melee_call(melee_wander_step, 0xAB7A, {i});
                return;
            }
            // s points back to the centre line: row 15 leaves 1, below 3, so s is 4, down. In the
            // other branch column 19 leaves 5, so s is 6, left.
            s = k < CENTRE ? 4 : 0;
        } else {
            uint8_t k = melee_char8(MELEE_COLUMN, i) % 7;
            if (k == CENTRE) {
                melee_call(melee_wander_step, 0xABAA, {i});
                return;
            }
            s = k < CENTRE ? 2 : 6;
        }
        // s serves only for this test. If somebody is in the way of the correction, the character
        // keeps its heading off centre.
        if (melee_call(melee_step_meets_someone, 0xABCC, {i, s}) != 0) {
            melee_call(melee_wander_step, 0xABD8, {i});
        } else {
            melee_call(melee_line_up_with_room_ahead, 0xABE4, {i});
        }
    });
}

// Faces the stored move direction, then either turns away from an encounter or tries the step;
// melee_try_step is not reached when someone is met.
void melee_wander_step()
{
    melee_char_routine(melee_id(0xABEE), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        uint8_t d = melee_char8(MELEE_MOVE_DIR, i);
        melee_set_char8(MELEE_FACING, i, d);
        if (melee_call(melee_step_meets_someone, 0xAC12, {i, d}) != 0) {
            melee_call(melee_wander_turn, 0xAC1E, {i});
        } else {
            melee_call(melee_try_step, 0xAC30, {i, d});
        }
    });
}

// A first bump only waits; the second acts.
void melee_try_step()
{
    melee_char_routine(melee_id(0x7F78), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), dir = f.arg8(1);
        // The hero, and everyone in building kind 1, is tested against the map cell ahead. Other
        // characters elsewhere are tested only against the map's edge, where they leave.
        if (i == 0 || melee_ds8(MELEE_BUILDING_KIND) == FLOORS_BUILDING) {
            auto next = static_cast<uint16_t>(melee_char16(MELEE_CELL, i) + melee_cell_step(dir));
            if (melee_call(melee_cell_is_zero, 0x7FAE, {next}) != 0) {
                // MELEE_BLOCKED_MARK tells the first bump from later ones. The timer loaded with
                // it later holds the hero back at a door in melee_wall_ahead.
                if (melee_char8(MELEE_BLOCKED_MARK, i) == 0) {
                    melee_set_char16(MELEE_BUMP_TIMER, i, BUMP_PERIOD);
                    melee_set_char8(MELEE_BLOCKED_MARK, i, 1);
                } else {
                    melee_call(melee_wall_ahead, 0x7FE0, {i, dir});
                }
            } else {
                melee_call(melee_turn_if_open, 0x7FF2, {i, dir});
            }
        } else if (melee_call(melee_at_map_edge, 0x7FFE, {i, dir}) != 0) {
            melee_call(melee_character_leaves, 0x800A, {i});
        } else {
            melee_call(melee_turn_if_open, 0x8012, {i, dir});
        }
    });
}

// Settles a repeated bump in order: a character other than the hero may leave, a diagonal slides
// along the wall, and a straight heading tries a door. If none applies, at most the facing has
// changed.
void melee_wall_ahead()
{
    melee_char_routine(melee_id(0x8040), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), dir = f.arg8(1);
        if (i != 0 && melee_call(melee_facing_way_out, 0x8052, {i}) == 1) {
            melee_call(melee_character_leaves, 0x805E, {i});
            return;
        }
        uint8_t back = melee_call8(melee_abs_difference, 0x8076, {dir, melee_char8(MELEE_FACING, i)});
        // Differences 3 to 5 mean facing largely away from dir, also across the wrap from 7 to 0.
        // Facing 1 with dir 4 differs by 3 and flips to 5; facing 7 with dir 0 differs by 7, is
        // really next to it, and stays.
        if (back >= 3 && back <= 5) {
            melee_set_char8(MELEE_FACING, i,
                            melee_call8(melee_opposite_direction, 0x8094, {melee_char8(MELEE_FACING, i)}));
        }
        uint16_t cell = melee_char16(MELEE_CELL, i);
        if ((dir & 1) != 0) {
            uint8_t first = 0, second = 0;
            straight_parts(dir, first, second);
            // The horizontal part is tried first and the first open one wins: a blocked 1 tries 2,
            // then 0. With both blocked the character stays put, and doors are not tried for
            // diagonals.
            for (uint8_t part : {first, second}) {
                auto next = static_cast<uint16_t>(cell + melee_cell_step(part));
                if (melee_call(melee_cell_is_zero, 0x80E0, {next}) == 0) {
                    melee_call(melee_turn_if_open, 0x80F0, {i, part});
                    return;
                }
            }
            return;
        }
        // Only the hero waits for the bump timer to run out before going through a door; others
        // pass on their second bump.
        if (melee_call(melee_door_ahead, 0x8196, {i, dir}) != 1 ||
            (i == 0 && melee_char16(MELEE_BUMP_TIMER, 0) != 0)) {
            return;
        }
        melee_set_char8(MELEE_FACING, i, dir);
        if (melee_call(melee_building_has_floors, 0x8160) != 0) {
            melee_call(melee_play_sound, 0x816C, {DOOR_SOUND});
        }
        melee_call(melee_move_into_room, 0x817E, {melee_char8(MELEE_ROOM, i), dir});
        // The end flag is read after the move into the room, and once it is set no further step is
        // taken.
        if (melee_ds8(MELEE_END_FLAG) == 0) {
            melee_call(melee_turn_if_open, 0x8192, {i, dir});
        }
    });
}

// A diagonal is at the edge only where one of its straight parts is, so
// no character leaves from mid-map.
void melee_at_map_edge()
{
    melee_char_routine(melee_id(0x7F28), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), dir = f.arg8(1);
        uint8_t row = melee_char8(MELEE_ROW, i), column = melee_char8(MELEE_COLUMN, i);
        // Each side has its own limit, tested only for the heading towards it. At row 40, column
        // 75, direction 1 splits into 2 and 0, and 2 alone makes the answer true.
        auto at_edge = [row, column](uint8_t d) {
            switch (d) {
            case 0:
                return row <= 3;
            case 2:
                return column >= 74;
            case 4:
                return row >= 95;
            default:
                return column <= 3;
            }
        };
        if ((dir & 1) != 0) {
            uint8_t first = 0, second = 0;
            straight_parts(dir, first, second);
            melee_char_answer(at_edge(first) || at_edge(second));
        } else {
            // The mask keeps the value among 0, 2, 4 and 6, so the default case can only mean 6,
            // left.
            melee_char_answer(at_edge(dir & 6));
        }
    });
}
