// The second form's behaviour of the others and its steering: the calm
// patrol and the hostile pursuit, the steps that are taken only when clear,
// the sidesteps toward a reference line, the tries against walls and doors,
// the meetings and the open directions. The small live routines these reach
// are written out here, each reporting its own offset where the live code
// enters it, so the reports follow the live calls one for one; the hm_ ones
// serve the other files of the form too.
#include <initializer_list>

#include "machine/programs/hand_over.h"
#include "unwired/headless_melee_internal.h"

// ---- Fields of this file (DS offsets, decimal) ----------------------------------
constexpr int REMEMBERED_ROOM = 44516;
constexpr int SEEN_IN_LINE = 13627;
constexpr int WITHDRAWAL_BLOCK = 13483;

constexpr int MAP_COLUMNS = 77, MAP_CELLS = 7546;
constexpr int ROOM_COLUMNS = 11, ROOM_ROWS = 14, ROOM_COUNT = 154;
constexpr int ROOM_COUNTER = 6;
constexpr uint8_t PASSAGE_DOOR = 2, PASSAGE_GAP = 3;
constexpr uint8_t ALERT_CALM = 1, ALERT_HOSTILE = 2, ALERT_POSTED = 3;
constexpr uint8_t WAY_OPEN = 8, CENTRE = 3, EDGE = 6, STEP_PIXELS = 4;
constexpr uint8_t KIND6_TARGET = 6, FLOORS_BUILDING = 1, BOTTOM_ROW = 13;
constexpr uint8_t MODE1_REACH = 7, MODE1_KEEP = 6, BACK_OFF_REACH = 7, TRAIL_RADIUS = 5, LINE_REACH = 7;
constexpr uint8_t MANY_FALLS = 5, ENDING_PERIOD = 60;
constexpr uint16_t HALL_PERIOD = 240, BUMP_PERIOD = 30;
constexpr uint8_t MISSION_FETCHES_A = 13, MISSION_FETCHES_B = 14, MISSION_ACTS_A = 15, MISSION_ACTS_B = 16;
constexpr uint8_t CALM_SLOT = 2, POSTED_SLOT = 3;

static int cell_step(int d)
{
    return hm_s8(HM_CELL_STEP + (d & 7));
}
static int room_step(int d)
{
    return hm_s8(HM_ROOM_STEP + ((d & 7) >> 1));
}

// ---- Small leaves ------------------------------------------------------------------

uint8_t hm_opposite_direction(int d)
{
    hm_report(0x1C36);
    return static_cast<uint8_t>((d + 4) & 7);
}
uint8_t hm_turn_left(int d)
{
    hm_report(0x1C46);
    return static_cast<uint8_t>((d - 2) & 7);
}
uint8_t hm_turn_right(int d)
{
    hm_report(0x1C56);
    return static_cast<uint8_t>((d + 2) & 7);
}
uint8_t hm_turn_by_preference(int i, int d)
{
    hm_report(0x7C84);
    return hm_u8_at(HM_TURN_SIDE, i) == 0 ? hm_turn_left(d) : hm_turn_right(d);
}
void hm_flip_turn_side(int i)
{
    hm_report(0x7C54);
    hm_set_u16_at(HM_TURN_COUNT, i, 0);
    hm_set_u8_at(HM_TURN_SIDE, i, hm_u8_at(HM_TURN_SIDE, i) == 0 ? 1 : 0);
}
static uint8_t difference(int a, int b)
{
    return static_cast<uint8_t>(headless_melee_abs_difference(a & 0xFF, b & 0xFF));
}
uint8_t hm_distance_term(int k)
{
    hm_report(0x1A26);
    return hm_u8(HM_DISTANCE_TERMS + (k & 0xFF));
}
uint16_t hm_hero_trail_cell()
{
    hm_report(0x7C38);
    int k = (hm_u8(HM_HERO_TRAIL_SLOT) + hm_u8(HM_LEVEL) - 7) & 7;
    return hm_u16_at(HM_HERO_TRAIL, k);
}
void hm_noop_h()
{
    hm_report(0x068E);
}

static uint8_t room_counter(int r)
{
    hm_report(0x2440);
    return hm_u8(headless_melee_room_record(r, ROOM_COUNTER));
}
static uint8_t room_of_character(int i)
{
    hm_report(0x8A72);
    return hm_room_of_cell(hm_u16_at(HM_CELL, i));
}
// The hero's view mark of room r (0 out of his view).
static uint8_t room_distance(int r)
{
    hm_report(0x3356);
    return hm_u8(HM_ROOM_VIEW_MARK + (r & 0xFF));
}

uint8_t hm_map_get_cell(int c)
{
    hm_report(0xA0DC);
    return hm_u8(HM_BUILDING_MAP + static_cast<uint16_t>(c));
}
// A cell off the map is a wall without a read.
bool hm_cell_is_zero(int c)
{
    hm_report(0x7EB6);
    auto cell = static_cast<uint16_t>(c);
    return cell >= MAP_CELLS || hm_map_get_cell(cell) == 0;
}

// ---- Mission tables and states ----------------------------------------------------

static uint8_t mission_entry(int table)
{
    return hm_u8(table + hm_u8(HM_MISSION_KIND));
}
uint8_t hm_mission_table_b()
{
    hm_report(0x7122);
    return mission_entry(HM_MISSION_TABLE_B);
}
uint8_t hm_mission_target_alerted()
{
    hm_report(0x719C);
    return mission_entry(HM_MISSION_ALERTED_TABLE);
}
static bool alert_state_is_3(int i)
{
    hm_report(0x1FB4);
    return hm_u8_at(HM_ALERT_STATE, i) == ALERT_POSTED;
}
static void noop_d()
{
    hm_report(0x1FCC);
}
static bool mode_at_least_2(int i)
{
    hm_report(0xB0EA);
    return hm_u8_at(HM_MODE, i) >= 2;
}
void hm_mark_route_map_stale()
{
    hm_report(0xC492);
    hm_set_u8(HM_ROUTE_MAP_STALE, 1);
}

// ---- Routes --------------------------------------------------------------------------

void hm_set_route_slot(int i, int s)
{
    hm_report(0xB84C);
    hm_set_u8_at(HM_ROUTE_SLOT, i, s);
}
bool hm_route_target_reached(int i)
{
    hm_report(0xC74C);
    return hm_u8_at(HM_ROOM, i) == hm_u8(HM_ROUTE_TARGET_ROOM + hm_u8_at(HM_ROUTE_SLOT, i));
}
// The build runs to its end at once, within a bound: weights that wrap the
// word sums (a damaged image) keep the queue from ever emptying, and then
// the slot stays invalid for step 2 to go on with.
void hm_rebuild_route_slot(int s, int room)
{
    constexpr int ADVANCES = 10000;
    hm_report(0xC722);
    hm_set_u8(HM_ROUTE_BUILD_SLOT, s);
    headless_melee_route_build_seed(room & 0xFF);
    for (int n = 0; n < ADVANCES && hm_u8(HM_ROUTE_VALID + (s & 0xFF)) != 1; ++n) {
        headless_melee_route_build_advance();
    }
}
uint8_t hm_hero_or_route_direction(int i)
{
    hm_report(0xAC64);
    if (hm_u8_at(HM_NOTICED_HERO, i) == 0) {
        return static_cast<uint8_t>(headless_melee_route_direction(i));
    }
    return static_cast<uint8_t>(headless_melee_direction_between(i, 0));
}
void hm_hero_or_route_step(int i)
{
    hm_report(0xAE62);
    headless_melee_walk_unless_vetoed(i, hm_hero_or_route_direction(i));
}

// ---- The ending ----------------------------------------------------------------------

// ---- Meetings ------------------------------------------------------------------------

// No wall, door or character along the line is looked at.
static bool hero_seen_in_line(int i, int column, int row)
{
    hm_report(0x1D9C);
    uint8_t ci = hm_u8_at(HM_COLUMN, i), ri = hm_u8_at(HM_ROW, i);
    uint8_t c0 = hm_u8_at(HM_COLUMN, 0), r0 = hm_u8_at(HM_ROW, 0);
    uint8_t pose = hm_u8_at(HM_POSE, i);
    if (hm_u8_at(HM_MODE, i) == 1 && (pose == 2 || pose == 3) &&
        headless_melee_direction_between(i, 0) == hm_u8_at(HM_FACING, i)) {
        bool in_column = ci == c0 && difference(ri, r0) < LINE_REACH;
        bool in_row = !in_column && ri == r0 && difference(ci, c0) < LINE_REACH;
        if (in_column || in_row) {
            if (hm_u8(SEEN_IN_LINE) == 0) {
                hm_set_u8(SEEN_IN_LINE, 1);
            }
            return true;
        }
    }
    return difference(ci, column) <= 2 && difference(ri, row) <= 2;
}

// Whoever meets the hero turns hostile; the posted post the ones they
// meet; a calm character calms a hostile one.
static void meeting(int a, int b)
{
    hm_report(0x1FCE);
    if (a == 0 || b == 0) {
        hm_set_alert_state(a == 0 ? b : a, ALERT_HOSTILE);
        return;
    }
    if (hm_kind6_target(a)) {
        headless_melee_post_character(b);
    }
    if (hm_kind6_target(b)) {
        headless_melee_post_character(a);
    }
    if (alert_state_is_3(a) || alert_state_is_3(b)) {
        noop_d();
    }
    uint8_t sa = hm_u8_at(HM_ALERT_STATE, a), sb = hm_u8_at(HM_ALERT_STATE, b);
    if (sa == ALERT_POSTED) {
        if (sb != ALERT_POSTED) {
            headless_melee_post_character(b);
        }
    } else if (sb == ALERT_POSTED) {
        headless_melee_post_character(a);
    } else {
        if (sa == ALERT_CALM && sb == ALERT_HOSTILE) {
            hm_set_alert_state(b, ALERT_CALM);
        }
        if (hm_u8_at(HM_ALERT_STATE, b) == ALERT_CALM && hm_u8_at(HM_ALERT_STATE, a) == ALERT_HOSTILE) {
            hm_set_alert_state(a, ALERT_CALM);
        }
    }
}

// The scan stops at the first meeting, in the order 0 to 6.
static bool meeting_at_cell(int i, uint16_t c)
{
    hm_report(0x1E7C);
    auto row = static_cast<uint8_t>(c / MAP_COLUMNS), column = static_cast<uint8_t>(c % MAP_COLUMNS);
    for (int j = 0; j < 7; ++j) {
        if (j != i && hm_u8_at(HM_ACTIVE, j) != 0 && hm_u8_at(HM_ALERT_STATE, j) != 0 &&
            hero_seen_in_line(j, column, row) && headless_melee_special_character_test(i, j) == 0) {
            meeting(i, j);
            return true;
        }
    }
    return false;
}

static bool step_closed(int i, int dir)
{
    hm_report(0x5950);
    if (headless_melee_step_meets_someone(i, dir) != 0) {
        return true;
    }
    return headless_melee_step_possible(i, hm_u16_at(HM_CELL, i), dir) != 1;
}

// ---- Walking from cell to cell ---------------------------------------------------------

static bool room_changed(int i)
{
    hm_report(0x82BE);
    return hm_u8_at(HM_ROOM, i) != hm_u8_at(REMEMBERED_ROOM, i);
}
static bool same_tag_as_remembered_room(int i)
{
    hm_report(0x82E0);
    uint8_t left = headless_melee_room_tag(hm_u8_at(REMEMBERED_ROOM, i));
    uint8_t entered = headless_melee_room_tag(hm_u8_at(HM_ROOM, i));
    return left != entered;
}
void hm_row_column_from_cell(int i)
{
    hm_report(0x87E8);
    uint16_t cell = hm_u16_at(HM_CELL, i);
    hm_set_u8_at(HM_ROW, i, cell / MAP_COLUMNS);
    hm_set_u8_at(HM_COLUMN, i, cell % MAP_COLUMNS);
}

static bool room_in_top_floor_list(int r)
{
    hm_report(0x2696);
    bool found = false;
    if (hm_building_has_floors() && hm_u8(HM_CURRENT_FLOOR) == 2) {
        for (int n = hm_u8(HM_TOP_FLOOR_ROOM_COUNT) - 1; n >= 0; --n) {
            if (hm_u8(HM_TOP_FLOOR_ROOMS + n) == (r & 0xFF)) {
                found = true;
            }
        }
    }
    return found;
}

// The hero entering a listed top-floor room of a mission whose objective
// is a room raises the alarm; anyone else entering one there is heard.
static void guarded_room_alarm(int i)
{
    hm_report(0x85E2);
    if (!room_in_top_floor_list(hm_u8_at(HM_ROOM, i))) {
        return;
    }
    bool room_objective = hm_mission_table_b() != 0;
    if ((i != 0 && hm_mission_has_target()) || (i == 0 && room_objective)) {
        hm_play_sound(); // sound 32: a guarded room
    }
    if (i == 0 && room_objective) {
        headless_melee_raise_alarm_all();
        if (hm_u8(HM_ALARM_RAISED) == 0) {
            hm_rebuild_route_slot(0, hm_u8_at(HM_ROOM, 0));
        } else {
            hm_mark_route_map_stale();
        }
    }
}

// The kind-6 target calms down and then goes on like anyone else.
static void at_route_target(int i)
{
    hm_report(0x849A);
    if (hm_kind6_target(i)) {
        hm_set_route_slot(i, 0);
        hm_set_alert_state(i, ALERT_CALM);
    }
    if (hm_is_mission_character(i)) {
        uint8_t mission = hm_u8(HM_MISSION_KIND);
        if (headless_melee_in_way_out_room(i) == 1) {
            hm_set_u8(WITHDRAWAL_BLOCK, 1);
            hm_begin_ending();
        } else if (mission == MISSION_ACTS_A || mission == MISSION_ACTS_B) {
            headless_melee_hero_objective_step(i);
            hm_set_route_slot(i, POSTED_SLOT);
        } else if (mission == MISSION_FETCHES_A || mission == MISSION_FETCHES_B) {
            headless_melee_pick_up_mission_object(i);
            hm_set_route_slot(i, POSTED_SLOT);
        }
    } else if (hm_u8_at(HM_ALERT_STATE, i) == ALERT_HOSTILE) {
        if (hm_u8_at(HM_NOTICED_HERO, i) == 0) {
            hm_set_alert_state(i, ALERT_CALM);
        }
    } else {
        headless_melee_head_for_way_out(i);
    }
}

static void check_route_target(int i)
{
    hm_report(0x83AC);
    if (hm_route_target_reached(i)) {
        at_route_target(i);
    }
}

// The hero's room change runs only the guarded-room alarm.
static void entered_room(int i)
{
    hm_report(0x831A);
    if (!room_changed(i)) {
        return;
    }
    if (i != 0) {
        if (same_tag_as_remembered_room(i)) {
            hm_set_u16_at(HM_HALL_TIMER, i, HALL_PERIOD);
        }
        uint8_t t = headless_melee_room_tag(hm_u8_at(HM_ROOM, i));
        if (t != 0) {
            hm_set_u8_at(HM_HALL_COUNT, i,
                         hm_u8_at(HM_LAST_TAG, i) == t ? hm_u8_at(HM_HALL_COUNT, i) + 1 : 1);
        }
        check_route_target(i);
    }
    guarded_room_alarm(i);
}

// The step makes no test of its own; the facing stays.
static void take_step(int i, int dir)
{
    hm_report(0x8250);
    hm_set_u8_at(HM_MOVE_DIR, i, dir);
    hm_set_u8_at(HM_SUB_STEP, i, STEP_PIXELS);
    uint8_t room = hm_u8_at(HM_ROOM, i);
    hm_set_u8_at(REMEMBERED_ROOM, i, room);
    hm_set_u8_at(HM_LAST_TAG, i, headless_melee_room_tag(room));
    hm_set_u16_at(HM_CELL, i, hm_u16_at(HM_CELL, i) + cell_step(dir));
    hm_set_u8_at(HM_ROOM, i, room_of_character(i));
    hm_row_column_from_cell(i);
    entered_room(i);
}

// ---- Reference lines ---------------------------------------------------------------------

// The centre cell of the room ahead in i's facing; an outer-ring room
// facing out has no room ahead on the grid, so its own centre is taken.
static uint16_t room_ahead_centre(int i)
{
    uint8_t room = hm_u8_at(HM_ROOM, i);
    int side = hm_u8_at(HM_FACING, i) / 2;
    int row = room / ROOM_COLUMNS, column = room % ROOM_COLUMNS;
    bool off_grid = (side == 0 && row == 0) || (side == 1 && column == ROOM_COLUMNS - 1) ||
                    (side == 2 && row == ROOM_ROWS - 1) || (side == 3 && column == 0);
    int ahead = off_grid ? room : (room + room_step(2 * side)) & 0xFF;
    return static_cast<uint16_t>(headless_melee_room_centre_cell(ahead));
}

// Across the facing toward the line of cell x; on it, nothing.
static void line_up(int i, uint16_t x)
{
    uint8_t row = hm_u8_at(HM_ROW, i), column = hm_u8_at(HM_COLUMN, i);
    int x_row = x / MAP_COLUMNS, x_column = x % MAP_COLUMNS;
    int d = 0;
    if ((hm_u8_at(HM_FACING, i) & 2) != 0) {
        if (row == x_row) {
            return;
        }
        d = row > x_row ? 0 : 4;
    } else {
        if (column == x_column) {
            return;
        }
        d = column > x_column ? 6 : 2;
    }
    headless_melee_sidestep(i, d);
}

// Away from the line of cell x, turning back only at the room's edge line.
static void step_off(int i, uint16_t x)
{
    uint8_t row = hm_u8_at(HM_ROW, i), column = hm_u8_at(HM_COLUMN, i);
    int x_row = x / MAP_COLUMNS, x_column = x % MAP_COLUMNS;
    bool vertical = (hm_u8_at(HM_FACING, i) & 2) != 0;
    int own = vertical ? row : column;
    int line = vertical ? x_row : x_column;
    int k = own % 7;
    bool beyond = own > line;
    if (own == line) {
        beyond = hm_random_below(100) >= 50;
    }
    int on = vertical ? 4 : 2, back = vertical ? 0 : 6;
    int d = beyond ? (k < EDGE ? on : back) : (k == 0 ? on : back);
    headless_melee_sidestep(i, d);
}

static void step_off_trail_line(int i)
{
    hm_report(0x55FC);
    step_off(i, hm_hero_trail_cell());
}

static void step_off_room_ahead_line(int i)
{
    hm_report(0x57EA);
    hm_set_u8_at(HM_FACE_HERO, i, 0);
    step_off(i, room_ahead_centre(i));
}

// ---- Walking on ------------------------------------------------------------------------

// The sweep: the turn one way, then back the other way four times.
static int sweep(int i, uint8_t (*first)(int), uint8_t (*then)(int))
{
    hm_set_u8_at(HM_FACING, i, first(hm_u8_at(HM_FACING, i)));
    for (int tries = 4;; --tries) {
        int r = headless_melee_direction_closed(i, hm_u8_at(HM_FACING, i));
        if (r == 0 || tries == 0) {
            return r;
        }
        hm_set_u8_at(HM_FACING, i, then(hm_u8_at(HM_FACING, i)));
    }
}
static int turn_open_from_right(int i)
{
    hm_report(0x7D0E);
    return sweep(i, hm_turn_right, hm_turn_left);
}
static int turn_open_from_left(int i)
{
    hm_report(0x7D6E);
    return sweep(i, hm_turn_left, hm_turn_right);
}
static int turn_to_open_side(int i)
{
    hm_report(0x7CE2);
    return hm_u8_at(HM_TURN_SIDE, i) != 0 ? turn_open_from_right(i) : turn_open_from_left(i);
}

// Blocked ahead, the walker stops at the centre line; open, it re-decides
// on it.
static int walk_must_turn(int i)
{
    hm_report(0x869E);
    uint8_t d = hm_u8_at(HM_MOVE_DIR, i);
    int cr = hm_u8_at(HM_COLUMN, i) % 7, rr = hm_u8_at(HM_ROW, i) % 7;
    if (step_closed(i, d)) {
        return 1;
    }
    if ((d & 1) != 0) {
        headless_melee_way_blocked(i, d);
        return d;
    }
    if (headless_melee_way_blocked(i, d) != 0) {
        return (d == 0 && rr <= CENTRE) || (d == 2 && cr >= CENTRE) || (d == 4 && rr >= CENTRE) ||
               (d == 6 && cr <= CENTRE);
    }
    return ((d == 0 || d == 4) && rr == CENTRE) || ((d == 2 || d == 6) && cr == CENTRE);
}

static void patrol_step(int i)
{
    hm_report(0x7CAC);
    if (walk_must_turn(i) != 0) {
        turn_to_open_side(i);
    }
    headless_melee_walk_unless_vetoed(i, hm_u8_at(HM_FACING, i));
}

// A hunter about to step from outside the hero's view into it, toward a
// room where many have fallen. A neighbour off the grid is not in view.
static bool route_towards_hero(int i, int d)
{
    hm_report(0x5B78);
    uint8_t room = hm_u8_at(HM_ROOM, i);
    uint8_t next = 0;
    if (hm_u8_at(HM_ALERT_STATE, i) != ALERT_HOSTILE || room_distance(room) != 0 ||
        !hm_room_across(room, d, next) || room_distance(next) == 0) {
        return false;
    }
    uint8_t ahead = hm_room_of_cell(hm_u16_at(HM_CELL, i) + cell_step(d));
    return room_counter(ahead) >= MANY_FALLS;
}

static void wander_turn(int i)
{
    hm_report(0xAC36);
    if (hm_random_below(100) >= 75) {
        step_off_room_ahead_line(i);
    } else {
        headless_melee_line_up_with_room_ahead(i);
    }
}

static void wander_step(int i)
{
    hm_report(0xABEE);
    uint8_t d = hm_u8_at(HM_MOVE_DIR, i);
    hm_set_u8_at(HM_FACING, i, d);
    if (headless_melee_step_meets_someone(i, d) != 0) {
        wander_turn(i);
    } else {
        headless_melee_try_step(i, d);
    }
}

// Off the centre line across the heading, the character first steers
// toward the centre of the room ahead.
static void walk_direction(int i, int dir)
{
    hm_report(0xAB3C);
    hm_set_u8_at(HM_MOVE_DIR, i, dir);
    hm_set_u8_at(HM_FACING, i, dir);
    int s = 0;
    if ((dir & 2) != 0) {
        int k = hm_u8_at(HM_ROW, i) % 7;
        if (k == CENTRE) {
            wander_step(i);
            return;
        }
        s = k < CENTRE ? 4 : 0;
    } else {
        int k = hm_u8_at(HM_COLUMN, i) % 7;
        if (k == CENTRE) {
            wander_step(i);
            return;
        }
        s = k < CENTRE ? 2 : 6;
    }
    if (headless_melee_step_meets_someone(i, s) != 0) {
        wander_step(i);
    } else {
        headless_melee_line_up_with_room_ahead(i);
    }
}

// ---- Walls and doors -------------------------------------------------------------------

// The straight parts of a diagonal, the horizontal one first.
static void straight_parts(int d, int& first, int& second)
{
    first = (d == 1 || d == 3) ? 2 : 6;
    second = (d == 1 || d == 7) ? 0 : 4;
}

// A diagonal is at the edge only where one of its straight parts is, so
// no character leaves from mid-map.
static bool at_map_edge(int i, int dir)
{
    hm_report(0x7F28);
    uint8_t row = hm_u8_at(HM_ROW, i), column = hm_u8_at(HM_COLUMN, i);
    auto at_edge = [row, column](int d) {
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
        int first = 0, second = 0;
        straight_parts(dir, first, second);
        return at_edge(first) || at_edge(second);
    }
    return at_edge(dir & 6);
}

static bool facing_way_out(int i)
{
    hm_report(0x8462);
    return headless_melee_in_way_out_room(i) == 1 &&
           hm_u8_at(HM_FACING, i) == headless_melee_way_out_direction(i);
}

static bool door_ahead(int i, int d)
{
    hm_report(0x3064);
    return (d & 1) == 0 && headless_melee_passage_kind(hm_u8_at(HM_ROOM, i), d) == PASSAGE_DOOR;
}

static void noop_e()
{
    hm_report(0x21DC);
}
static uint8_t neighbour_room(int r, int d)
{
    hm_report(0x21DE);
    int side = d & 6;
    return static_cast<uint8_t>(side == 2 || side == 4 ? r + room_step(side) : r);
}

// The doorway's passage byte becomes a gap; the sides that have a setter
// of their own go through it.
static void set_passage_gap(int r, int d)
{
    switch (d) {
    case 2:
        headless_melee_set_passage_right(r, PASSAGE_GAP);
        return;
    case 4:
        headless_melee_set_passage_below(r, PASSAGE_GAP);
        return;
    case 6:
        headless_melee_set_passage_left(r, PASSAGE_GAP);
        return;
    default:
        break;
    }
    hm_report(0x215C);
    if (r == 32 && d == 0) {
        noop_e();
    }
    uint8_t q = neighbour_room(r, d);
    hm_set_u8(headless_melee_room_record(q, 1 + ((d >> 1) & 1)), PASSAGE_GAP);
}

// Outside the building with floors every door is an outer one: walking
// into it is a withdrawal. The entry door below the bottom row ends the
// melee. After the ending has begun only this room's side of the doorway
// is opened.
static void move_into_room(int r, int d)
{
    hm_report(0x6006);
    if (hm_u8(HM_BUILDING_KIND) != FLOORS_BUILDING) {
        hm_record_withdrawal();
        hm_begin_ending();
        return;
    }
    if (headless_melee_room_row(r) == BOTTOM_ROW && d == 4) {
        hm_begin_ending();
        return;
    }
    uint8_t opp = hm_opposite_direction(d);
    auto next = static_cast<uint8_t>(r + room_step(d));
    bool far_side = hm_u8(HM_ENDING_STARTED) == 0;
    set_passage_gap(r, d);
    headless_melee_build_room(4, r);
    if (far_side) {
        headless_melee_build_room(4, next);
    }
    headless_melee_map_open_side(r, d);
    if (far_side) {
        headless_melee_map_open_side(next, opp);
    }
    bool next_present = headless_melee_room_present(next) != 0;
    if (far_side && !next_present && r == hm_u8_at(HM_ROOM, 0)) {
        headless_melee_reveal_room(next);
    }
    next_present = headless_melee_room_present(next) != 0;
    if (headless_melee_room_present(r) != 0 || next_present) {
        for (int page : {4, 2, 0}) {
            headless_melee_draw_passage(page, r, d);
        }
    }
}

static void wall_ahead(int i, int dir)
{
    hm_report(0x8040);
    if (i != 0 && facing_way_out(i)) {
        headless_melee_character_leaves(i);
        return;
    }
    uint8_t back = difference(dir, hm_u8_at(HM_FACING, i));
    if (back >= 3 && back <= 5) {
        hm_set_u8_at(HM_FACING, i, hm_opposite_direction(hm_u8_at(HM_FACING, i)));
    }
    uint16_t cell = hm_u16_at(HM_CELL, i);
    if ((dir & 1) != 0) {
        int first = 0, second = 0;
        straight_parts(dir, first, second);
        for (int part : {first, second}) {
            if (!hm_cell_is_zero(cell + cell_step(part))) {
                headless_melee_turn_if_open(i, part);
                return;
            }
        }
        return;
    }
    if (!door_ahead(i, dir) || (i == 0 && hm_u16_at(HM_BUMP_TIMER, 0) != 0)) {
        return;
    }
    hm_set_u8_at(HM_FACING, i, dir);
    if (hm_building_has_floors()) {
        hm_play_sound(); // sound 4: a door
    }
    move_into_room(hm_u8_at(HM_ROOM, i), dir);
    if (hm_u8(HM_END_FLAG) == 0) {
        headless_melee_turn_if_open(i, dir);
    }
}

// ---- Pursuit ---------------------------------------------------------------------------

static bool hero_faces(int i)
{
    return headless_melee_direction_between(0, i) == hm_u8_at(HM_FACING, 0);
}
static void face_hero(int i)
{
    int d = headless_melee_direction_between(i, 0);
    hm_set_u8_at(HM_FACING, i, d);
    hm_set_u8_at(HM_MOVE_DIR, i, d);
}

namespace {
struct TrailOffset {
    uint8_t column, row, dc, dr;
};
} // namespace
static TrailOffset trail_offset(int i)
{
    uint16_t t = hm_hero_trail_cell();
    TrailOffset o{};
    o.column = static_cast<uint8_t>(t % MAP_COLUMNS);
    o.row = static_cast<uint8_t>(t / MAP_COLUMNS);
    o.dc = difference(hm_u8_at(HM_COLUMN, i), o.column);
    o.dr = difference(hm_u8_at(HM_ROW, i), o.row);
    return o;
}

static bool mode1_near_trail(int i)
{
    hm_report(0xAF30);
    return hm_u8_at(HM_MODE, i) == 1 && headless_melee_near_hero_trail(MODE1_REACH, i) != 0;
}

static bool pursuer_near_trail(int i)
{
    hm_report(0xAF0C);
    return mode_at_least_2(i) && headless_melee_near_hero_trail(TRAIL_RADIUS, i) != 0;
}

// 1 when the fields of a and b differ by less than 2.
static bool adjacent(uint16_t id, int table, int a, int b)
{
    hm_report(id);
    return difference(hm_u8_at(table, a), hm_u8_at(table, b)) < 2;
}
// 1 when b's field lies strictly between a's and c's.
static bool between(uint16_t id, int table, int a, int b, int c)
{
    hm_report(id);
    uint8_t fa = hm_u8_at(table, a), fb = hm_u8_at(table, b), fc = hm_u8_at(table, c);
    return (fa < fb && fc > fb) || (fc < fb && fa > fb);
}

// The hero himself is never in the way.
static bool someone_in_the_way(int i)
{
    hm_report(0x0FF4);
    bool clear = true;
    for (int j = 1; j < 7; ++j) {
        if (hm_u8_at(HM_ACTIVE, j) == 0 || j == i) {
            continue;
        }
        if ((hm_u8_at(HM_FACING, i) & 2) != 0) {
            if (adjacent(0x0F28, HM_ROW, i, j) && between(0x0F54, HM_COLUMN, i, j, 0)) {
                clear = false;
            }
        } else if (adjacent(0x0EFC, HM_COLUMN, i, j) && between(0x0FA4, HM_ROW, i, j, 0)) {
            clear = false;
        }
    }
    return !clear;
}

static bool hero_attackable(int i)
{
    hm_report(0xB084);
    return hm_u8_at(HM_NOTICED_HERO, i) != 0 &&
           headless_melee_direction_between(i, 0) == hm_u8_at(HM_FACING, i) && hm_fully_in_view(i) &&
           !someone_in_the_way(i) && !pursuer_near_trail(i);
}

static void approach_step(int i)
{
    hm_report(0xB490);
    if (hm_u8_at(HM_MODE, i) <= 1) {
        uint16_t t = hm_hero_trail_cell();
        if (hm_u8_at(HM_COLUMN, i) == t % MAP_COLUMNS || hm_u8_at(HM_ROW, i) == t / MAP_COLUMNS) {
            headless_melee_step_if_clear(i, hm_u8_at(HM_FACING, i));
            return;
        }
    }
    headless_melee_line_up_with_trail(i);
}

static void back_off_or_sidestep(int i)
{
    hm_report(0xB526);
    TrailOffset o = trail_offset(i);
    int sum = hm_distance_term(o.dc);
    sum += hm_distance_term(o.dr);
    if (sum >= hm_distance_term(BACK_OFF_REACH)) {
        return;
    }
    if (hm_random_below(100) < 75) {
        headless_melee_step_if_clear(i, hm_opposite_direction(hm_u8_at(HM_FACING, i)));
    } else {
        step_off_trail_line(i);
    }
}

// Modes above 1 do nothing here.
static void pursuer_move(int i)
{
    hm_report(0xB334);
    uint8_t mode = hm_u8_at(HM_MODE, i);
    if (mode == 0) {
        if (!hero_faces(i)) {
            approach_step(i);
            return;
        }
        int r = hm_random_below(100);
        int bound = (15 * hm_u8_at(HM_CHARACTER_LEVEL, i) + 60) & 0xFFFF;
        if (r >= bound) {
            return;
        }
        int threshold = hm_u16_at(HM_ACTION_TIMER, i) == 0 ? 75 : 25;
        if (hm_random_below(100) < threshold) {
            approach_step(i);
        } else {
            back_off_or_sidestep(i);
        }
    } else if (mode == 1) {
        uint16_t t = hm_hero_trail_cell();
        int column = t % MAP_COLUMNS, row = t / MAP_COLUMNS;
        uint8_t c = hm_u8_at(HM_COLUMN, i), w = hm_u8_at(HM_ROW, i);
        if (c != column && w != row) {
            headless_melee_line_up_with_trail(i);
            return;
        }
        uint8_t rows = difference(w, row);
        auto s = static_cast<uint8_t>(rows + difference(c, column));
        uint8_t facing = hm_u8_at(HM_FACING, i);
        headless_melee_step_if_clear(i, s < MODE1_REACH ? hm_opposite_direction(facing) : facing);
    }
}

static void other_chase(int i)
{
    hm_report(0xB1C0);
    if (hm_u8_at(HM_NOTICED_HERO, i) != 0 && !hero_faces(i)) {
        hm_set_u8_at(HM_FACE_HERO, i, 1);
        face_hero(i);
    }
    if (headless_melee_hero_within_8(i) != 0) {
        hm_set_u8_at(HM_NEAR_HERO, i, 1);
        face_hero(i);
        if (mode1_near_trail(i)) {
            headless_melee_step_or_sidestep(i, hm_opposite_direction(hm_u8_at(HM_FACING, i)));
        } else {
            headless_melee_pursuer_chance(i);
            if (hm_u8_at(HM_IN_FIGHT, i) == 0) {
                pursuer_move(i);
            }
        }
    } else {
        hm_set_u8_at(HM_NEAR_HERO, i, 0);
        hm_hero_or_route_step(i);
    }
}

// Closing in against the hero's own cell, backing away near his trail.
static void other_close_in(int i)
{
    hm_report(0xAF4E);
    int dh = headless_melee_direction_between(0, i);
    if (pursuer_near_trail(i)) {
        hm_set_u8_at(HM_FACING, i, hm_opposite_direction(dh));
        headless_melee_step_or_sidestep(i, dh);
        return;
    }
    uint8_t column = hm_u8_at(HM_COLUMN, i), row = hm_u8_at(HM_ROW, i);
    uint8_t hero_column = hm_u8_at(HM_COLUMN, 0), hero_row = hm_u8_at(HM_ROW, 0);
    int h = column == hero_column ? 8 : column < hero_column ? 2 : 6;
    int v = row == hero_row ? 8 : row < hero_row ? 4 : 0;
    int d = column == hero_column ? v : row == hero_row ? h : hm_u8_at(HM_TURN_SIDE, i) == 0 ? v : h;
    d &= 6;
    if (headless_melee_way_blocked(i, headless_melee_direction_between(i, 0)) != 0) {
        d = hm_turn_by_preference(i, d);
    }
    headless_melee_walk_unless_vetoed(i, d);
}

static void other_engage(int i)
{
    hm_report(0xB2AE);
    if (hero_attackable(i)) {
        headless_melee_pursuer_chance(i);
        if (hm_u8_at(HM_IN_FIGHT, i) == 0) {
            headless_melee_line_up_with_trail(i);
        }
        return;
    }
    headless_melee_set_action_delay(i);
    if (hm_u8_at(HM_NOTICED_HERO, i) == 0) {
        hm_hero_or_route_step(i);
    } else {
        other_close_in(i);
    }
}

void hm_begin_ending()
{
    hm_report(0xA864);
    if (hm_u8(HM_ENDING_STARTED) != 0) {
        return;
    }
    hm_set_u8(HM_ENDING_STARTED, 1);
    if (hm_u16(HM_RESULT_WORD) != 0) {
        hm_set_u8(HM_ENDING_STAGE, 2);
        hm_set_u8(HM_ENDING_COUNTER, ENDING_PERIOD);
        headless_melee_freeze_everyone();
    } else {
        hm_set_u8(HM_ENDING_STAGE, 0);
        hm_set_u8(HM_ENDING_COUNTER, 0);
    }
}

// The host block's word, where the live code writes it through the
// record's far pointer.
void hm_record_withdrawal()
{
    hm_report(0x05BA);
    uint8_t* block = pc_hand_over_block();
    block[hand_over::FIGHT_WITHDREW] = 1;
    block[hand_over::FIGHT_WITHDREW + 1] = 0;
}

// In a hall, once its hall timer has run out, a calm character follows its
// route; elsewhere it patrols.
void headless_melee_calm_step(int i)
{
    hm_report(0xAA36);
    hm_set_route_slot(i, CALM_SLOT);
    headless_melee_look_around(i, hm_u8_at(HM_ROOM, i));
    if (headless_melee_room_tag(hm_u8_at(HM_ROOM, i)) != 0 && hm_u16_at(HM_HALL_TIMER, i) == 0) {
        headless_melee_walk_unless_vetoed(i, hm_hero_or_route_direction(i));
    } else {
        patrol_step(i);
    }
}

// Arrived at its route's target without having noticed the hero, a hunter
// gives up.
void headless_melee_hostile_step(int i)
{
    hm_report(0xB11A);
    if (i != KIND6_TARGET || hm_mission_target_alerted() == 0) {
        hm_set_route_slot(i, 0);
    }
    headless_melee_look_around(i, hm_u8_at(HM_ROOM, i));
    if (hm_u8_at(HM_NOTICED_HERO, i) == 0 && hm_route_target_reached(i)) {
        hm_set_u8_at(HM_HALL_COUNT, i, 0);
        hm_set_alert_state(i, ALERT_CALM);
        return;
    }
    uint8_t mode = hm_u8_at(HM_MODE, i);
    if (mode >= 2 && mode <= 4) {
        other_engage(i);
        return;
    }
    if (mode > 4) {
        hm_noop_h();
    }
    other_chase(i);
}

int headless_melee_step_or_sidestep(int i, int dir)
{
    hm_report(0xAE80);
    if (!step_closed(i, dir)) {
        headless_melee_step_if_clear(i, dir);
        return 0;
    }
    uint8_t d2 = hm_turn_by_preference(i, dir);
    if (step_closed(i, d2)) {
        if (hm_random_below(hm_u8_at(HM_CHARACTER_LEVEL, i) + 2) != 0) {
            hm_flip_turn_side(i);
        }
    } else {
        headless_melee_step_if_clear(i, d2);
    }
    return 0;
}

// The step is taken when nobody is met and the cell ahead is open.
int headless_melee_step_if_clear(int i, int dir)
{
    hm_report(0x8654);
    if (headless_melee_step_meets_someone(i, dir) == 0 &&
        headless_melee_step_possible(i, hm_u16_at(HM_CELL, i), dir) == 1) {
        take_step(i, dir);
    }
    return 0;
}

// A diagonal wish gives a straight facing, but the step is tried as asked.
int headless_melee_turn_if_open(int i, int dir)
{
    hm_report(0x81A2);
    hm_set_u8_at(HM_WALL_BUMP, i, 0);
    if (headless_melee_way_blocked(i, dir) != 0) {
        uint8_t blocked = hm_u8_at(HM_BLOCKED_FACING, i);
        if (blocked < WAY_OPEN) {
            hm_set_u8_at(HM_FACING, i, blocked & 6);
        }
        if (i == 0) {
            for (int k = 1; k < 7; ++k) {
                if (hm_u8_at(HM_ACTIVE, k) != 0 && hm_u8_at(HM_ROOM, k) == hm_u8_at(HM_ROOM, 0) &&
                    headless_melee_direction_between(0, k) == dir) {
                    hm_set_u8_at(HM_FACING, 0, dir & 6);
                }
            }
        }
    } else {
        hm_set_u8_at(HM_FACING, i, dir & 6);
    }
    headless_melee_step_if_clear(i, dir);
    return 0;
}

// Turned back only on the map's rows and columns 0 and 6.
int headless_melee_sidestep(int i, int dir)
{
    hm_report(0x5562);
    uint8_t row = hm_u8_at(HM_ROW, i), column = hm_u8_at(HM_COLUMN, i);
    int d = dir;
    if ((dir == 0 && row == 0) || (dir == 4 && row == EDGE) || (dir == 6 && column == 0) ||
        (dir == 2 && column == EDGE)) {
        d = hm_opposite_direction(dir);
    }
    headless_melee_step_if_clear(i, d);
    return 0;
}

int headless_melee_line_up_with_room_ahead(int i)
{
    hm_report(0x573E);
    hm_set_u8_at(HM_FACE_HERO, i, 0);
    line_up(i, room_ahead_centre(i));
    return 0;
}

int headless_melee_line_up_with_trail(int i)
{
    hm_report(0x54DA);
    line_up(i, hm_hero_trail_cell());
    return 0;
}

// A first bump only waits; the second acts.
int headless_melee_try_step(int i, int dir)
{
    hm_report(0x7F78);
    if (i == 0 || hm_u8(HM_BUILDING_KIND) == FLOORS_BUILDING) {
        if (hm_cell_is_zero(hm_u16_at(HM_CELL, i) + cell_step(dir))) {
            if (hm_u8_at(HM_WALL_BUMP, i) == 0) {
                hm_set_u16_at(HM_BUMP_TIMER, i, BUMP_PERIOD);
                hm_set_u8_at(HM_WALL_BUMP, i, 1);
            } else {
                wall_ahead(i, dir);
            }
        } else {
            headless_melee_turn_if_open(i, dir);
        }
    } else if (at_map_edge(i, dir)) {
        headless_melee_character_leaves(i);
    } else {
        headless_melee_turn_if_open(i, dir);
    }
    return 0;
}

int headless_melee_walk_unless_vetoed(int i, int dir)
{
    hm_report(0xAB12);
    if (!route_towards_hero(i, dir)) {
        walk_direction(i, dir);
    }
    return 0;
}

int headless_melee_step_meets_someone(int i, int dir)
{
    hm_report(0x599A);
    return meeting_at_cell(i, static_cast<uint16_t>(hm_u16_at(HM_CELL, i) + cell_step(dir))) ? 1 : 0;
}

// A door counts as open one time in eight; a room off the grid holds nobody.
int headless_melee_direction_closed(int i, int dir)
{
    hm_report(0x5ACA);
    if (headless_melee_way_blocked(i, dir) != 0 || headless_melee_step_meets_someone(i, dir) != 0) {
        return 1;
    }
    hm_report(0x5A9E);
    if (headless_melee_passage_kind(hm_u8_at(HM_ROOM, i), dir & 6) == PASSAGE_DOOR) {
        return hm_random_below(8);
    }
    int next = hm_u8_at(HM_ROOM, i) + room_step(dir);
    if (next < 0 || next >= ROOM_COUNT) {
        return 0;
    }
    hm_report(0x161C);
    for (int j = 1; j < 7; ++j) {
        if (hm_u8_at(HM_ACTIVE, j) != 0 && hm_u8_at(HM_ROOM, j) == next) {
            return 1;
        }
    }
    return 0;
}

int headless_melee_head_for_way_out(int i)
{
    hm_report(0x8580);
    uint8_t room = hm_u8_at(HM_ROOM, i);
    if (i != 0 && headless_melee_in_way_out_room(i) == 1) {
        headless_melee_walk_unless_vetoed(i, headless_melee_way_out_direction(i));
    } else if (hm_u8(HM_BUILDING_KIND) != FLOORS_BUILDING && headless_melee_room_on_border(room) == 1) {
        headless_melee_walk_unless_vetoed(i, headless_melee_room_border_side(room));
    }
    return 0;
}
