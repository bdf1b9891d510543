// A character's state: freezing, its mode tests, the action and its marker,
// the step, wait and alarm delays, the stick's direction code, and the empty
// hook points the behaviour code calls.
#include <algorithm>

#include "game/melee/characters/melee_characters_internal.h"

namespace {

// Keeps the per-character state that the behaviour code reads and changes, nearly all of it
// through small routines that take a character number and answer in cpu.ax. An action is a phase
// plus a marker: the marker is a cell with its pixel place and facing, set where the character
// stands while the phase is 0, and the later tests look at the map and the passages from it. The
// rest works out delays from shared settings such as level, building kind and machine speed.
// Setting the cell does not update the pixels, so melee_destination_pixels has to follow before
// the marker's room is asked for.
constexpr uint8_t ACTION_MODE = 4;
constexpr uint8_t RUSH_MISSION = 27;
constexpr uint8_t STICK_DEAD_ZONE = 60;
constexpr uint16_t ACTION_TIME = 24, WAIT_PERIOD = 60;
constexpr uint8_t SLOW_GROUND = 4;

// A routine of one byte argument i that answers (or writes) a field.
template <typename Body>
void with_character(TraceId id, Body body)
{
    if (melee_enter(id)) {
        return;
    }
    MeleeFrame f;
    // A return inside the body ends just the body, so the frame is still left and the routine
    // still returns. The frame is passed along for bodies that read further arguments.
    body(f, f.arg8(0));
    f.leave();
    melee_return();
}

// An empty routine: a hook point only.
void hook_point(uint16_t offset)
{
    if (melee_enter(melee_id(offset))) {
        return;
    }
    melee_return();
}

} // namespace

// ---- Freezing -------------------------------------------------------------------

void melee_is_frozen()
{
    with_character(melee_id(0x3AFA), [](MeleeFrame&, uint8_t i) { cpu.ax = melee_char8(MELEE_FROZEN, i); });
}

void melee_freeze()
{
    with_character(melee_id(0x3B0A), [](MeleeFrame&, uint8_t i) { melee_set_char8(MELEE_FROZEN, i, 1); });
}

void melee_unfreeze()
{
    with_character(melee_id(0x3B1A), [](MeleeFrame&, uint8_t i) { melee_set_char8(MELEE_FROZEN, i, 0); });
}

// The hero stays as he is.
void melee_freeze_all()
{
    if (melee_enter(melee_id(0x3AD6))) {
        return;
    }
    for (uint8_t i = 1; i < MELEE_CHARACTER_COUNT; ++i) {
        melee_call(melee_freeze, 0x3AE8, {i});
    }
    melee_return();
}

// The hero is not released here, although melee_freeze_everyone freezes him; that takes
// melee_unfreeze with character 0.
void melee_unfreeze_all()
{
    if (melee_enter(melee_id(0x3AB2))) {
        return;
    }
    for (uint8_t i = 1; i < MELEE_CHARACTER_COUNT; ++i) {
        melee_call(melee_unfreeze, 0x3AC4, {i});
    }
    melee_return();
}

void melee_freeze_everyone()
{
    if (melee_enter(melee_id(0x3AA4))) {
        return;
    }
    melee_call(melee_freeze, 0x3AAA, {0});
    melee_call(melee_freeze_all, 0x3AAF);
    melee_return();
}

// ---- Tests and accessors ------------------------------------------------------------

// The hero's mode as his pending action took it.
void melee_mode_of()
{
    with_character(melee_id(0x7B32), [](MeleeFrame&, uint8_t i) {
        // The hero's answer comes from a byte of its own and can differ from his entry in the mode
        // table, which the two tests below read even for him.
        cpu.ax = i == 0 ? melee_ds8(MELEE_HERO_MODE) : melee_char8(MELEE_MODE, i);
    });
}

void melee_mode_at_least_2()
{
    with_character(melee_id(0xB0EA),
                   [](MeleeFrame&, uint8_t i) { melee_char_answer(melee_char8(MELEE_MODE, i) >= 2); });
}

void melee_mode_at_most_1()
{
    with_character(melee_id(0xB102),
                   [](MeleeFrame&, uint8_t i) { melee_char_answer(melee_char8(MELEE_MODE, i) <= 1); });
}

void melee_alert_state_is_3()
{
    with_character(melee_id(0x1FB4), [](MeleeFrame&, uint8_t i) {
        melee_char_answer(melee_char8(MELEE_ALERT_STATE, i) == ALERT_POSTED);
    });
}

void melee_set_pending_flag()
{
    with_character(melee_id(0xA440),
                   [](MeleeFrame&, uint8_t i) { melee_set_char8(MELEE_PENDING_FLAG, i, 1); });
}

void melee_clear_fight_bytes()
{
    with_character(melee_id(0xA5AA), [](MeleeFrame&, uint8_t i) {
        melee_set_char8(MELEE_FIGHT_AUX, i, 0);
        melee_set_char8(MELEE_FIGHT_STATE, i, 0);
    });
}

// Raises the mark and nothing more. melee_update_route_slot clears it when it seeds a new build,
// which also needs the hero to be in another room than the recorded one.
void melee_mark_route_map_stale()
{
    if (melee_enter(melee_id(0xC492))) {
        return;
    }
    melee_set_ds8(MELEE_ROUTE_MAP_STALE, 1);
    melee_return();
}

void melee_word_table_a()
{
    with_character(melee_id(0x23EE),
                   [](MeleeFrame&, uint8_t k) { cpu.ax = melee_char16(MELEE_WORD_TABLE_A, k); });
}

void melee_word_table_b()
{
    with_character(melee_id(0x23DE),
                   [](MeleeFrame&, uint8_t k) { cpu.ax = melee_char16(MELEE_UNREVEALED_COUNT, k); });
}

void melee_word_table_c()
{
    with_character(melee_id(0x23CE),
                   [](MeleeFrame&, uint8_t k) { cpu.ax = melee_char16(MELEE_WORD_TABLE_C, k); });
}

void melee_stick_direction()
{
    if (melee_enter(melee_id(0x9FDA))) {
        return;
    }
    MeleeFrame f;
    int16_t x = f.sarg(0), y = f.sarg(1);
    // Exactly 60 or -60 still counts as centred. Each axis becomes 0, 1 or 2, which index a table
    // of three rows by three columns: x = 61, y = -61 gives column 2, row 0 and so entry 2, and a
    // centred stick gives entry 4.
    int column = x > STICK_DEAD_ZONE ? 2 : x < -STICK_DEAD_ZONE ? 0 : 1;
    int row = y > STICK_DEAD_ZONE ? 2 : y < -STICK_DEAD_ZONE ? 0 : 1;
    cpu.ax = melee_ds8(static_cast<uint16_t>(MELEE_STICK_DIRECTION_TABLE + 3 * row + column));
    f.leave();
    melee_return();
}

// ---- The action and its marker -----------------------------------------------------

void melee_action_phase()
{
    with_character(melee_id(0x38EA),
                   [](MeleeFrame&, uint8_t i) { cpu.ax = melee_char8(MELEE_ACTION_PHASE, i); });
}

void melee_set_action_phase()
{
    with_character(melee_id(0x393A),
                   [](MeleeFrame& f, uint8_t i) { melee_set_char8(MELEE_ACTION_PHASE, i, f.arg8(1)); });
}

// Answers 2 for phase 1 and 1 for the others, 0 included. The stored phase is not changed.
void melee_action_phase_2_if_1()
{
    with_character(melee_id(0x0DF4),
                   [](MeleeFrame&, uint8_t i) { cpu.ax = melee_char8(MELEE_ACTION_PHASE, i) == 1 ? 2 : 1; });
}

namespace {

// Looks up a byte by the character's phase. melee_advance_destination takes it as the number of
// cells to test, so the table needs an entry for each phase that can be set.
void phase_step(TraceId id)
{
    with_character(id, [](MeleeFrame&, uint8_t i) {
        uint8_t phase = melee_char8(MELEE_ACTION_PHASE, i);
        cpu.ax = melee_ds8(static_cast<uint16_t>(MELEE_ACTION_PHASE_STEP + phase));
    });
}

} // namespace

void melee_action_phase_byte()
{
    phase_step(melee_id(0x38D0));
}

// Gives the same answer as melee_action_phase_byte; the two differ in their ids.
void melee_action_phase_byte2()
{
    phase_step(melee_id(0x399A));
}

void melee_waypoint_cell()
{
    with_character(melee_id(0x390A),
                   [](MeleeFrame&, uint8_t i) { cpu.ax = melee_char16(MELEE_WAYPOINT_CELL, i); });
}

// Changes the cell alone. The pixel place keeps its old value until melee_destination_pixels runs.
void melee_set_waypoint_cell()
{
    with_character(melee_id(0x395E),
                   [](MeleeFrame& f, uint8_t i) { melee_set_char16(MELEE_WAYPOINT_CELL, i, f.arg(1)); });
}

void melee_waypoint_x()
{
    with_character(melee_id(0x391A),
                   [](MeleeFrame&, uint8_t i) { cpu.ax = melee_char16(MELEE_WAYPOINT_X, i); });
}

void melee_set_waypoint_x()
{
    with_character(melee_id(0x3972),
                   [](MeleeFrame& f, uint8_t i) { melee_set_char16(MELEE_WAYPOINT_X, i, f.arg(1)); });
}

void melee_waypoint_y()
{
    with_character(melee_id(0x392A),
                   [](MeleeFrame&, uint8_t i) { cpu.ax = melee_char16(MELEE_WAYPOINT_Y, i); });
}

void melee_set_waypoint_y()
{
    with_character(melee_id(0x3986),
                   [](MeleeFrame& f, uint8_t i) { melee_set_char16(MELEE_WAYPOINT_Y, i, f.arg(1)); });
}

void melee_waypoint_facing()
{
    with_character(melee_id(0x38FA),
                   [](MeleeFrame&, uint8_t i) { cpu.ax = melee_char8(MELEE_WAYPOINT_FACING, i); });
}

void melee_set_waypoint_facing()
{
    with_character(melee_id(0x394C),
                   [](MeleeFrame& f, uint8_t i) { melee_set_char8(MELEE_WAYPOINT_FACING, i, f.arg8(1)); });
}

// Turns the marker's cell into pixels at 4 per cell: column 10, row 3 becomes x = 40, y = 12.
void melee_destination_pixels()
{
    with_character(melee_id(0x1096), [](MeleeFrame&, uint8_t i) {
        uint16_t cell = melee_char16(MELEE_WAYPOINT_CELL, i);
        melee_call(melee_set_waypoint_x, 0x10B8, {i, static_cast<uint16_t>(4 * (cell % MELEE_MAP_COLUMNS))});
        cell = melee_char16(MELEE_WAYPOINT_CELL, i);
        melee_call(melee_set_waypoint_y, 0x10D8, {i, static_cast<uint16_t>(4 * (cell / MELEE_MAP_COLUMNS))});
    });
}

// Works from the pixel place, not the cell. A room is 28 pixels each way, which is 7 cells of 4,
// so x = 100 and y = 60 give column 3, row 2.
void melee_waypoint_room()
{
    with_character(melee_id(0x0ECA), [](MeleeFrame&, uint8_t i) {
        auto row = static_cast<uint16_t>(melee_char16(MELEE_WAYPOINT_Y, i) / 28);
        auto column = static_cast<uint16_t>(melee_char16(MELEE_WAYPOINT_X, i) / 28);
        cpu.ax = melee_call8(melee_room_at, 0x0EF4, {row, column});
    });
}

// Under way, the marker stays where it is.
void melee_set_destination_here()
{
    with_character(melee_id(0x0E14), [](MeleeFrame&, uint8_t i) {
        // A phase other than 0 means an action is under way, and its marker must not jump to the
        // character's present cell.
        if (melee_char8(MELEE_ACTION_PHASE, i) != 0) {
            return;
        }
        // The cell goes first because the pixel conversion reads it back. The facing is stored
        // without its low bit, so the marker points in one of 0, 2, 4 and 6.
        melee_call(melee_set_waypoint_cell, 0x0E36, {i, melee_char16(MELEE_CELL, i)});
        melee_call(melee_destination_pixels, 0x0E3F, {i});
        melee_call(melee_set_waypoint_facing, 0x0E5A,
                   {i, static_cast<uint16_t>(melee_char8(MELEE_FACING, i) & 6)});
    });
}

namespace {

void start_action(TraceId id, uint16_t ret, uint8_t phase)
{
    with_character(id, [ret, phase](MeleeFrame&, uint8_t i) {
        // The marker has to be placed before the phase is set. The other way round,
        // melee_set_destination_here would find a phase other than 0 and leave the old marker
        // standing. If an action is already under way, the marker stays and the phase is still
        // replaced.
        melee_call(melee_set_destination_here, ret, {i});
        melee_call(melee_set_action_phase, static_cast<uint16_t>(ret + 0x0C), {i, phase});
    });
}

} // namespace

void melee_start_action_1()
{
    start_action(melee_id(0x0E86), 0x0E8F, 1);
}

void melee_start_action_3()
{
    start_action(melee_id(0x0E64), 0x0E6D, 3);
}

void melee_start_action_4()
{
    start_action(melee_id(0x0EA8), 0x0EB1, 4);
}

// Mode 4 starts the action with phase 4 once the action timer has run out. Otherwise the answer of
// melee_mode_of decides: 2 starts phase 3, 3 starts phase 1, and other modes get the pose and the
// fight state step without a new phase.
void melee_start_action_by_mode()
{
    with_character(melee_id(0x7B4E), [](MeleeFrame&, uint8_t i) {
        if (melee_char8(MELEE_MODE, i) == ACTION_MODE) {
            // While the timer runs nothing changes, neither the pose nor the fight state, so the
            // caller can ask again later.
            if (melee_char16(MELEE_ACTION_TIMER, i) != 0) {
                return;
            }
            melee_set_char8(MELEE_POSE, i, 3);
            melee_call(melee_start_action_4, 0x7B7A, {i});
        } else {
            melee_set_char8(MELEE_POSE, i, 3);
            if (melee_call8(melee_mode_of, 0x7B90, {i}) == 2) {
                melee_call(melee_start_action_3, 0x7B9C, {i});
                // On mission kind 27 each such action of the hero costs one of a limited count. At
                // 0 the watchers pass no longer moves him from mode 0 to mode 2.
                if (i == 0 && melee_ds8(MELEE_MISSION_KIND) == RUSH_MISSION) {
                    melee_set_ds8(MELEE_KIND27_ACTION_COUNT,
                                  static_cast<uint8_t>(melee_ds8(MELEE_KIND27_ACTION_COUNT) - 1));
                }
            }
            if (melee_call8(melee_mode_of, 0x7BBA, {i}) == 3) {
                melee_call(melee_start_action_1, 0x7BC6, {i});
            }
        }
        melee_set_char8(MELEE_FIGHT_STATE, i, static_cast<uint8_t>(melee_char8(MELEE_FIGHT_STATE, i) + 1));
    });
}

// Every cell of the stretch is tested, the marker's own included.
void melee_advance_destination()
{
    with_character(melee_id(0x1132), [](MeleeFrame&, uint8_t i) {
        // Despite the name the marker does not move: the routine answers whether a wall lies on
        // the stretch ahead of it. A length of 0 tests no cell and answers no.
        uint8_t n = melee_call8(melee_action_phase_byte2, 0x1140, {i});
        bool blocked = false;
        uint8_t d = melee_call8(melee_waypoint_facing, 0x114E, {i});
        uint16_t c = melee_call(melee_waypoint_cell, 0x115A, {i});
        for (; n != 0; --n) {
            // Runs from the far end back to the marker. With a length of 3 and a cell step s, it
            // tests c + 2 * s, c + s and then c.
            auto cell = static_cast<uint16_t>(c + (n - 1) * melee_cell_step(d));
            if (melee_map_cell_or_wall(cell, 0x1184) == MELEE_MAP_WALL) {
                blocked = true;
            }
        }
        melee_char_answer(blocked);
    });
}

// Looks behind the marker, at the side of its room opposite to its facing, and answers yes for a
// wall or a door there. The room comes from the pixel place, so that must be up to date.
void melee_destination_back_passage()
{
    with_character(melee_id(0x11A4), [](MeleeFrame&, uint8_t i) {
        uint8_t r = melee_call8(melee_waypoint_room, 0x11B2, {i});
        uint8_t d = melee_call8(melee_opposite_direction, 0x11C2, {melee_char8(MELEE_WAYPOINT_FACING, i)});
        uint8_t k = melee_call8(melee_passage_kind, 0x11CE, {r, d});
        melee_char_answer(k == PASSAGE_WALL || k == PASSAGE_DOOR);
    });
}

// Reads what the marker's hit test reads and keeps none of it.
void melee_action_scan()
{
    with_character(melee_id(0x10E2), [](MeleeFrame&, uint8_t i) {
        for (uint8_t j = 0; j < MELEE_CHARACTER_COUNT; ++j) {
            if (j != i && melee_char8(MELEE_ACTION_PHASE, j) != 0) {
                (void)melee_char8(MELEE_WAYPOINT_FACING, j);
                melee_call(melee_direction_between, 0x1114, {j, i});
            }
        }
    });
}

// ---- Timers and delays ----------------------------------------------------------------

// No factor may quicken a step: the delay stops at 255.
void melee_step_delay()
{
    // Starts from the base delay and multiplies: by 3 on slow ground, by 2 for an odd moving
    // direction in building kind 3, by 2 when moving another way than facing, and by 2 for each
    // wound. Base 10 on slow ground is 30, not facing the way makes it 60, and two wounds make it
    // 240. A third wound would give 480, which is answered as 255.
    with_character(melee_id(0x1792), [](MeleeFrame&, uint8_t i) {
        uint16_t base = melee_ds8(MELEE_BASE_STEP_DELAY);
        uint16_t d = base;
        if (melee_call8(melee_map_get_cell, 0x17AE, {melee_char16(MELEE_CELL, i)}) == SLOW_GROUND) {
            d = static_cast<uint16_t>(3 * base);
        }
        uint8_t move_dir = melee_char8(MELEE_MOVE_DIR, i);
        if (melee_ds8(MELEE_BUILDING_KIND) == 3 && (move_dir & 1) != 0) {
            // Limiting to 255 before doubling keeps the product at 510 or less, far from wrapping
            // the word.
            d = static_cast<uint16_t>(std::min<uint16_t>(d, 255) * 2);
        }
        if (move_dir != melee_char8(MELEE_FACING, i)) {
            d = static_cast<uint16_t>(std::min<uint16_t>(d, 255) * 2);
        }
        // Stops as soon as the limit is reached, so a high wound count cannot wrap the word back
        // to a short delay. A delay of 0 stays 0 however often it is doubled, so the loop ends
        // there too.
        for (uint8_t w = melee_char8(MELEE_WOUNDS, i); w != 0 && d != 0 && d < 255; --w) {
            d = static_cast<uint16_t>(d * 2);
        }
        cpu.ax = std::min<uint16_t>(d, 255);
    });
}

// Sets the time that melee_start_action_by_mode waits out in mode 4. The watchers pass also sets
// it whenever it switches the hero's mode.
void melee_set_action_timer()
{
    with_character(melee_id(0x18B0),
                   [](MeleeFrame&, uint8_t i) { melee_set_char16(MELEE_ACTION_TIMER, i, ACTION_TIME); });
}

// Answers yes once both the timer and the count are 0. With a count of 2 and the timer at 0, the
// first call leaves 1 and starts a period of 60, the next call after that period leaves 0 and
// starts another, and the one after that says yes. Calls while the timer runs change nothing.
void melee_tick_wait_count()
{
    with_character(melee_id(0x1C66), [](MeleeFrame&, uint8_t i) {
        if (melee_char16(MELEE_WAIT_TIMER, i) != 0) {
            melee_char_answer(false);
            return;
        }
        uint8_t n = melee_char8(MELEE_WAIT_COUNT, i);
        if (n == 0) {
            melee_char_answer(true);
            return;
        }
        melee_set_char8(MELEE_WAIT_COUNT, i, static_cast<uint8_t>(n - 1));
        melee_set_char16(MELEE_WAIT_TIMER, i, WAIT_PERIOD);
        melee_char_answer(false);
    });
}

namespace {

void alarm_delay(TraceId id, uint16_t extra)
{
    if (melee_enter(id)) {
        return;
    }
    // Each level takes 30 off the delay. At level 3 the first part is 120, which makes 180 when
    // alarmed and 300 when calm; at level 7 just the extra is left. Up to level 9 neither sum
    // falls below 0.
    cpu.ax = static_cast<uint16_t>(30 * (7 - melee_ds8(MELEE_LEVEL)) + extra);
    melee_return();
}

} // namespace

void melee_alarm_delay_alarmed()
{
    alarm_delay(melee_id(0xBB6A), 60);
}

void melee_alarm_delay_calm()
{
    alarm_delay(melee_id(0xBB7E), 180);
}

// A slow machine's alarm comes as late in real time.
void melee_start_alarm_delay()
{
    with_character(melee_id(0xBB46), [](MeleeFrame&, uint8_t i) {
        // Once the alarm has been raised the shorter delay applies, 120 less than the calm one at
        // the same level.
        uint16_t base = melee_ds8(MELEE_ALARM_RAISED) != 0 ? melee_call(melee_alarm_delay_alarmed, 0xBB55)
                                                           : melee_call(melee_alarm_delay_calm, 0xBB5A);
        // The low bit of the machine setting is the shift, so the delay is either kept or doubled:
        // 180 becomes 360.
        melee_set_char16(MELEE_ALARM_DELAY, i,
                         static_cast<uint16_t>(base << (melee_ds8(MELEE_SLOW_MACHINE) & 1)));
    });
}

// ---- Hook points --------------------------------------------------------------------

void melee_noop_d()
{
    hook_point(0x1FCC);
}

void melee_noop_f()
{
    hook_point(0xAAAC);
}
