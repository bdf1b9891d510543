// The per-character step of the melee's second form: the fall check, the
// hero's fire and the engage checks, the fight sequence, the walking step
// with its delay, and the turn (the hero's with stairs, input, watchers and
// noticing; the others' by alert state). The small routines the live step
// reaches are written out here, each reporting its offset where the live one
// is entered.
#include <algorithm>

#include "unwired/headless_melee_internal.h"

namespace {

constexpr int CHARACTERS = 7;

// Fields of this file.
constexpr int STICK_PRESENT = 82;
constexpr int STICK_POSITION = 33068; // word
constexpr int OBJECTIVE_REACHED = 18988;
constexpr int MISSION_STYLE_TABLE = 13422;
constexpr int STYLE_TABLE_A = 13450;
constexpr int STYLE_TABLE_B = 13470;
constexpr int REACTION_BIAS = 16628;
constexpr int REACTION_TABLE = 16612; // 2 rows of 8
constexpr int ROOM_COUNTER = 6;

constexpr int MAP_COLUMNS = 77;
constexpr int FALL_RECORDS = 300;
constexpr int ROOM_COUNT = 154;
constexpr int NO_DIRECTION = 8;
constexpr int STICK_DEAD_ZONE = 60;
constexpr int FAR = 14;
constexpr int NOBODY = 7;
constexpr int STRIKE_EXTRA_REACH = 2;
constexpr int GATE_PERIOD = 2;
constexpr int ACTION_TIME = 24;
constexpr int WAIT_PERIOD = 60;
constexpr int SLOW_GROUND = 4;
constexpr int FALLEN_POSE = 4;
constexpr int DROPPED_ITEM = 4;
constexpr int HIDER_KIND = 5;
constexpr int FALL_WEIGHT = 10;
constexpr int FALL_PAGE = 4;
constexpr int POST_REACTION = 3;
constexpr int ACTION_MODE = 4;
constexpr int RUSH_MISSION = 27;
constexpr int POSTED_SLOT = 3;
constexpr int PASSAGE_OPEN = 0, PASSAGE_GAP = 3;
constexpr int ALERT_NONE = 0, ALERT_CALM = 1, ALERT_HOSTILE = 2, ALERT_POSTED = 3, ALERT_GONE = 4;
constexpr int FIGHT_BEGIN = 1, FIGHT_ACTION_START = 8, FIGHT_SOUND = 9, FIGHT_ATTACK = 10, FIGHT_END = 16;

int cell_step(int d)
{
    return hm_s8(HM_CELL_STEP + (d & 7));
}

int room_step(int d)
{
    return hm_s8(HM_ROOM_STEP + ((d & 7) >> 1));
}

bool alarm_raised()
{
    return hm_u8(HM_ALARM_RAISED) != 0;
}

// ---- Small state routines -----------------------------------------------------------

// 1000:18B0
void set_action_timer(int i)
{
    hm_report(0x18B0);
    hm_set_u16(HM_ACTION_TIMER + 2 * i, ACTION_TIME);
}

// 1000:0948 with 1000:08C4: the sound itself leaves the data segment.
void play_step_sound(int i)
{
    hm_report(0x0948);
    if (hm_u8(HM_MODE + i) <= 3) {
        hm_play_sound();
    }
}

// ---- The mission's tables ----------------------------------------------------------

int mission_entry(int table)
{
    return hm_u8(table + hm_u8(HM_MISSION_KIND));
}

// 1000:A948: the second entry of the kind-6 target test.
bool kind6_target_test_b(int i)
{
    hm_report(0xA948);
    return hm_u8(HM_MISSION_KIND) == 6 && i == 6;
}

bool on_object_floor()
{
    return hm_u8(HM_OBJECT_FLOOR) == hm_u8(HM_CURRENT_FLOOR);
}

// Within three cells in both row and column.
bool cells_near(uint16_t a, uint16_t b)
{
    if (headless_melee_abs_difference(a % MAP_COLUMNS, b % MAP_COLUMNS) > 3) {
        return false;
    }
    return headless_melee_abs_difference(a / MAP_COLUMNS, b / MAP_COLUMNS) <= 3;
}

// ---- The ending and the objective -----------------------------------------------------

// 1000:212E
bool passage_open(int r, int d)
{
    hm_report(0x212E);
    int kind = headless_melee_passage_kind(r, d);
    return kind == PASSAGE_OPEN || kind == PASSAGE_GAP;
}

// The room beside the hero's in direction d belongs to the objective's hall
// and the side between is open; a neighbour off the grid is none.
bool objective_beside(int h, int d)
{
    int n = (h + room_step(d & 6)) & 0xFF;
    if (n >= ROOM_COUNT) {
        return false;
    }
    return headless_melee_rooms_same_tag(n, hm_u8(HM_OBJECTIVE_ROOM)) == 1 && passage_open(h, d);
}

// 1000:D78E
bool objective_test()
{
    hm_report(0xD78E);
    if (hm_mission_has_target()) {
        return headless_melee_hero_within_8(6) != 0;
    }
    if (hm_u8(HM_OBJECTIVE_ARMED) == 0 || (hm_u8(HM_MISSION_KIND) == 1 && hm_u8(HM_DEED_DONE) != 0)) {
        return false;
    }
    int h = hm_u8(HM_ROOM);
    if (headless_melee_rooms_same_tag(h, hm_u8(HM_OBJECTIVE_ROOM)) == 1) {
        return true;
    }
    return objective_beside(h, hm_u8(HM_FACING)) || objective_beside(h, hm_u8(HM_MOVE_DIR));
}

// 1000:D858: a room objective is met on its own floor only; character 6 on
// any.
void check_objective()
{
    hm_report(0xD858);
    if (!hm_building_has_floors()) {
        return;
    }
    if (hm_u8(HM_CURRENT_FLOOR) != hm_u8(HM_OBJECTIVE_FLOOR) && !hm_mission_has_target()) {
        return;
    }
    if (objective_test()) {
        hm_report(0xD788);
        hm_set_u8(OBJECTIVE_REACHED, 1);
        hm_begin_ending();
    }
}

// ---- Falls --------------------------------------------------------------------------

// 1000:19A0: row 1 once someone is out of the fight.
int reaction_choice(int level)
{
    hm_report(0x19A0);
    int row = hm_u8(HM_OUT_COUNT) != 0 ? 1 : 0;
    int r = hm_random_below(8);
    int sum = (hm_u8(REACTION_BIAS + level) + r) & 0xFFFF;
    int column = hm_smaller(7, sum) & 0xFFFF;
    return hm_u8(REACTION_TABLE + 8 * row + column);
}

// 1000:1CA2: in a building with floors only those who noticed the hero
// react; with a mission target nobody takes up a post.
void react_to_fall(int k)
{
    hm_report(0x1CA2);
    if (hm_u8(HM_NOTICED_HERO + k) == 0 && hm_u8(HM_BUILDING_KIND) == 1) {
        return;
    }
    int c = reaction_choice(hm_u8(HM_CHARACTER_LEVEL + k));
    if (c == POST_REACTION && !hm_mission_has_target()) {
        headless_melee_post_character(k);
    }
}

// 1000:13B8: a character with two wounds or more falls; the records hold 300
// falls, a fall beyond them happens all the same unrecorded.
void character_falls(int i)
{
    hm_report(0x13B8);
    if (hm_u8(HM_WOUNDS + i) < 2) {
        return;
    }
    if (hm_kind6_target(i)) {
        hm_set_u8(HM_ENDING_STARTED, 1);
        hm_set_object6_flag();
    }
    hm_set_alert_state(i, ALERT_NONE);
    if (hm_u8(HM_ITEM + i) == DROPPED_ITEM) {
        headless_melee_drop_object(i, DROPPED_ITEM);
        headless_melee_redraw_view();
    }
    if (hm_is_mission_character(i)) {
        hm_set_object6_flag();
    }
    int room = hm_u8(HM_ROOM + i);
    hm_report(0x2420);
    int counter = headless_melee_room_record(room, ROOM_COUNTER);
    hm_set_u8(counter, hm_u8(counter) + 1u);
    uint16_t n = hm_u16(HM_FALL_COUNT);
    bool recorded = n < FALL_RECORDS;
    if (recorded) {
        hm_set_u16(HM_FALL_CELL + 2 * n, hm_u16(HM_CELL + 2 * i));
        hm_set_u8(HM_FALL_FACING + n, hm_u8(HM_FACING + i));
        hm_set_u8(HM_FALL_KIND + n, hm_u8(HM_HIDER + i) != 0 ? HIDER_KIND : hm_u8(HM_MODE + i));
        hm_set_u8(HM_FALL_FLOOR + n, hm_u8(HM_CURRENT_FLOOR));
    }
    hm_report(0x32E8);
    int weight = HM_FALL_WEIGHT + 2 * hm_u8(HM_ROOM + i);
    hm_set_u16(weight, hm_u16(weight) + FALL_WEIGHT);
    if (i != 0) {
        hm_set_u8(HM_OUT_COUNT, hm_u8(HM_OUT_COUNT) + 1u);
    }
    if (hm_u8(HM_LAST_ATTACKER_MODE + i) == 0) {
        for (int k = 1; k < CHARACTERS; ++k) {
            if (k != i && hm_u8(HM_ACTIVE + k) != 0 && hm_u8(HM_ALERT_STATE + k) != ALERT_NONE) {
                react_to_fall(k);
            }
        }
    }
    hm_set_u8(HM_POSE + i, FALLEN_POSE);
    uint16_t cell = hm_u16(HM_CELL + 2 * i);
    int row = (cell / MAP_COLUMNS) & 0xFF;
    int column = (cell % MAP_COLUMNS) & 0xFF;
    hm_set_u8(HM_ROW + i, row);
    hm_set_u8(HM_COLUMN + i, column);
    hm_set_u16(HM_PIXEL_X + 2 * i, 4 * column);
    hm_set_u16(HM_PIXEL_Y + 2 * i, 4 * row);
    if (recorded) {
        headless_melee_draw_item(FALL_PAGE, n);
        hm_set_u16(HM_FALL_COUNT, n + 1u);
    }
}

// ---- The hero's fire input ---------------------------------------------------------

// 1000:9F4E: either fire byte; the joystick's buttons are not read here.
bool read_fire_buttons()
{
    hm_report(0x9F4E);
    headless_melee_poll_input(1);
    return hm_u8(HM_INPUT + 3) != 0 || hm_u8(HM_INPUT + 2) != 0;
}

// 1000:6836
bool hero_fire_check(int i)
{
    hm_report(0x6836);
    int item = hm_u8(HM_ITEM + i);
    if (item == 4) {
        return true;
    }
    if (item != 1 || !on_object_floor()) {
        return false;
    }
    int room = hm_room_of_cell(hm_u16(HM_CELL));
    return headless_melee_room_tag(room) == hm_u8(HM_MISSION_ROOM_TAG);
}

// 1000:687E: three cells ahead of the hero, the way he faces, near the object.
bool hero_reaches_object_check()
{
    hm_report(0x687E);
    int r = hm_mission_style();
    hm_report(0x66E4);
    if (hm_u8(STYLE_TABLE_B + r) == 0 || hm_u8(HM_DEED_DONE) != 0 || !on_object_floor()) {
        return false;
    }
    auto p = static_cast<uint16_t>(hm_u16(HM_CELL) + 3 * cell_step(hm_u8(HM_FACING)));
    return cells_near(p, hm_object_cell(r));
}

// 1000:6766
bool hero_reaches_target_check(int i)
{
    hm_report(0x6766);
    bool refused = i == 0 && hm_u8(HM_NEAR_HERO) != 0;
    if (!refused) {
        refused = hm_mission_has_target() && i == 0;
    }
    if (!refused) {
        refused = (hm_mission_table_b() != 0 && i != 0) || hm_u8(HM_ITEM + i) != 0 || !on_object_floor();
    }
    int r = 0;
    if (!refused) {
        r = hm_mission_style();
        refused = !cells_near(hm_u16(HM_CELL), hm_object_cell(r));
    }
    if (refused) {
        return false;
    }
    hm_report(0x66C4);
    return hm_u8(STYLE_TABLE_A + r) != 0;
}

// The hero's objective step, the mission's object, or the wish to engage.
void hero_fire()
{
    if (!read_fire_buttons()) {
        return;
    }
    if (hero_fire_check(0) || hero_reaches_object_check()) {
        headless_melee_hero_objective_step(0);
    } else if (hero_reaches_target_check(0)) {
        headless_melee_pick_up_mission_object(0);
    } else {
        hm_set_pending_flag(0);
    }
}

// ---- Engaging -----------------------------------------------------------------------

// 1000:A50E: the hero's engage makes witnesses of the others that see him.
void hero_engage(int i)
{
    hm_report(0xA50E);
    hm_set_u8(HM_HERO_MODE, hm_u8(HM_MODE));
    for (int k = 1; k < CHARACTERS; ++k) {
        int alert = hm_u8(HM_ALERT_STATE + k);
        if (hm_u8(HM_ACTIVE + k) != 0 && (alert == ALERT_HOSTILE || alert == ALERT_CALM) &&
            hm_hero_noticed(k)) {
            hm_set_u8(HM_WITNESS + k, 1);
        }
    }
    if (hm_u16(HM_ACTION_TIMER + 2 * i) == 0 && hm_action_phase(i) == 0) {
        headless_melee_engage(i);
    }
}

// 1000:A476: character 6 also fights while the mission's target is alerted.
void other_engage_check(int i)
{
    hm_report(0xA476);
    if (hm_u16(HM_ACTION_TIMER + 2 * i) != 0 || hm_action_phase(i) != 0 ||
        hm_u16(HM_ALARM_TIMER + 2 * i) != 0) {
        return;
    }
    bool willing = hm_u8(HM_ALERT_STATE + i) == ALERT_HOSTILE;
    if (!willing && i == 6) {
        willing = hm_mission_target_alerted() != 0;
    }
    if (willing) {
        headless_melee_engage(i);
    }
}

// 1000:A424 with 1000:A450
void pending_engage(int i)
{
    hm_report(0xA424);
    if (hm_u8(HM_PENDING_FLAG + i) == 0) {
        return;
    }
    hm_report(0xA450);
    if (i == 0) {
        hero_engage(i);
    } else {
        other_engage_check(i);
    }
}

// ---- The fight sequence ---------------------------------------------------------------

void count_on(int i)
{
    hm_set_u8(HM_FIGHT_STATE + i, hm_u8(HM_FIGHT_STATE + i) + 1u);
}

// 1000:7AE0: the hero and a character turned to him strike at once; the
// others wait.
void fight_sequence_begin(int i)
{
    hm_report(0x7AE0);
    hm_set_u8(HM_POSE + i, 2);
    if (hm_u8(HM_MODE + i) == ACTION_MODE) {
        headless_melee_set_action_delay(i);
    }
    if (i != 0 && hm_u8(HM_FACE_HERO + i) == 0) {
        count_on(i);
    } else {
        hm_set_u8(HM_FIGHT_STATE + i, FIGHT_ACTION_START);
        headless_melee_start_action_by_mode(i);
    }
}

// 1000:A5C6
void attack_step(int i)
{
    hm_report(0xA5C6);
    if (hm_u8(HM_MODE + i) > 1) {
        return;
    }
    int t = NOBODY;
    if (i == 0) {
        for (int k = 1; k < CHARACTERS; ++k) {
            if (hm_u8(HM_ACTIVE + k) != 0 && headless_melee_sees_character(0, k, STRIKE_EXTRA_REACH) != 0) {
                t = k;
            }
        }
    } else if (headless_melee_sees_character(i, 0, STRIKE_EXTRA_REACH) != 0) {
        t = 0;
    }
    if (t < NOBODY && !hm_is_mission_character(t)) {
        headless_melee_exchange_blows(t, i);
    }
}

// 1000:7BD4
void fight_sequence_end(int i)
{
    hm_report(0x7BD4);
    hm_set_u8(HM_POSE + i, 0);
    if (hm_u8(HM_FACE_HERO + i) != 0) {
        hm_set_u8(HM_FACE_HERO + i, 0);
    }
    hm_set_u8(HM_IN_FIGHT + i, 0);
    hm_set_u8(HM_FIGHT_STATE + i, 0);
    if (i == 0 && hm_u8(HM_KIND27_ACTIONS) == 0 && hm_u8(HM_MISSION_KIND) == RUSH_MISSION) {
        hm_set_u8(HM_MODE, 0);
    }
}

// 1000:7A66
void fight_sequence_step(int i)
{
    hm_report(0x7A66);
    switch (hm_u8(HM_FIGHT_STATE + i)) {
    case 0:
        break;
    case FIGHT_BEGIN:
        fight_sequence_begin(i);
        break;
    case FIGHT_ACTION_START:
        headless_melee_start_action_by_mode(i);
        break;
    case FIGHT_SOUND:
        play_step_sound(i);
        count_on(i);
        break;
    case FIGHT_ATTACK:
        attack_step(i);
        count_on(i);
        break;
    case FIGHT_END:
        fight_sequence_end(i);
        break;
    default:
        count_on(i);
        break;
    }
}

// ---- Walking ------------------------------------------------------------------------

// 1000:1792: no factor may quicken a step; the delay stops at 255.
int step_delay(int i)
{
    hm_report(0x1792);
    int base = hm_u8(HM_BASE_STEP_DELAY);
    int d = base;
    if (hm_map_get_cell(hm_u16(HM_CELL + 2 * i)) == SLOW_GROUND) {
        d = 3 * base;
    }
    int move_dir = hm_u8(HM_MOVE_DIR + i);
    if (hm_u8(HM_BUILDING_KIND) == 3 && (move_dir & 1) != 0) {
        d = std::min(d, 255) * 2;
    }
    if (move_dir != hm_u8(HM_FACING + i)) {
        d = std::min(d, 255) * 2;
    }
    for (int w = hm_u8(HM_WOUNDS + i); w != 0 && d != 0 && d < 255; --w) {
        d *= 2;
    }
    return std::min(d, 255);
}

// 1000:876E with 1000:879E
void walk_step(int i)
{
    hm_report(0x876E);
    int s = (hm_u8(HM_SUB_STEP + i) - hm_u8(HM_WALKING_STEP)) & 0xFF;
    hm_set_u8(HM_SUB_STEP + i, s);
    if (s == 0) {
        hm_set_u8(HM_WALK_FRAME + i, (hm_u8(HM_WALK_FRAME + i) + 1u) & 3u);
    }
    hm_report(0x879E);
    if (hm_u8(HM_SUB_STEP + i) != 0) {
        return;
    }
    int r = headless_melee_step_possible(i, hm_u16(HM_CELL + 2 * i), hm_u8(HM_MOVE_DIR + i));
    hm_set_u8(HM_BLOCKED_FACING + i, r != 0 ? NO_DIRECTION : hm_u8(HM_FACING + i));
}

// ---- The hero's turn --------------------------------------------------------------------

// 1000:9FDA: the direction code of a stick position, 60 either side of the
// centre counting as the centre.
int stick_direction(int x, int y)
{
    hm_report(0x9FDA);
    int column = x > STICK_DEAD_ZONE ? 2 : x < -STICK_DEAD_ZONE ? 0 : 1;
    int row = y > STICK_DEAD_ZONE ? 2 : y < -STICK_DEAD_ZONE ? 0 : 1;
    return hm_u8(HM_DIRECTION_TABLE + 3 * row + column);
}

// 1000:9F8A: the host's direction bytes; with a stick present and no
// direction given, the stick reads as at rest.
void read_stick_input()
{
    hm_report(0x9F8A);
    headless_melee_poll_input(0);
    int code = stick_direction(hm_s8(HM_INPUT), hm_s8(HM_INPUT + 1));
    hm_set_u16(HM_DIRECTION_CODE, code);
    if (hm_u8(STICK_PRESENT) != 0 && code == NO_DIRECTION) {
        hm_set_u16(STICK_POSITION, 0);
        code = stick_direction(0, 0);
        hm_set_u16(HM_DIRECTION_CODE, code);
    }
    if (hm_u8(HM_LAST_DIRECTION) != (hm_u16(HM_DIRECTION_CODE) & 0xFF)) {
        hm_set_u8(HM_WALL_BUMP, 0);
    }
    hm_set_u8(HM_LAST_DIRECTION, hm_u16(HM_DIRECTION_CODE) & 0xFF);
}

// 1000:7C16: the hero's cell and the eight-cell trail behind him.
void move_hero_to_cell(uint16_t c)
{
    hm_report(0x7C16);
    hm_set_u16(HM_CELL, c);
    int slot = hm_u8(HM_HERO_TRAIL_SLOT) & 7;
    hm_set_u16(HM_HERO_TRAIL + 2 * slot, c);
    hm_set_u8(HM_HERO_TRAIL_SLOT, (slot + 1) & 7);
}

// 1000:7496: the hero turns to someone near him; his mode follows the
// nearest one who noticed him.
void watchers_pass()
{
    hm_report(0x7496);
    hm_set_u8(HM_NEAR_HERO, 0);
    int nearest = 0, best = FAR;
    bool faced = false;
    for (int j = 1; j < CHARACTERS; ++j) {
        if (hm_u8(HM_ACTIVE + j) == 0) {
            continue;
        }
        if (headless_melee_hero_within_8(j) != 0) {
            hm_set_u8(HM_NEAR_HERO, 1);
            if (headless_melee_direction_between(0, j) == hm_u8(HM_FACING)) {
                faced = true;
            }
        }
        if (hm_u8(HM_NOTICED_HERO + j) != 0) {
            int d = headless_melee_distance_to_hero(j) & 0xFF;
            best = hm_smaller(d, best) & 0xFF;
            if ((headless_melee_distance_to_hero(j) & 0xFF) == best) {
                nearest = j;
            }
        }
    }
    if (!faced && hm_u8(HM_NEAR_HERO) != 0) {
        int d = headless_melee_direction_between(0, nearest);
        hm_set_u8(HM_FACING, d & 6);
    }
    if (hm_u16(HM_ENGAGE_TIMER) == 0) {
        int mode = hm_u8(HM_MODE);
        if (mode == 2 && best < 9) {
            set_action_timer(0);
            hm_set_u8(HM_MODE, 0);
        } else if (mode == 0 && best == FAR &&
                   !(hm_u8(HM_MISSION_KIND) == RUSH_MISSION && hm_u8(HM_KIND27_ACTIONS) == 0)) {
            set_action_timer(0);
            hm_set_u8(HM_MODE, 2);
        }
    }
}

// 1000:BB46 with 1000:BB6A / 1000:BB7E: a slow machine's alarm comes as late
// in real time.
void start_alarm_delay(int i)
{
    hm_report(0xBB46);
    int extra = 180;
    if (alarm_raised()) {
        hm_report(0xBB6A);
        extra = 60;
    } else {
        hm_report(0xBB7E);
    }
    auto base = static_cast<uint16_t>(30 * (7 - hm_u8(HM_LEVEL)) + extra);
    hm_set_u16(HM_ALARM_TIMER + 2 * i, static_cast<uint16_t>(base << (hm_u8(HM_SLOW_MACHINE) & 1)));
}

// 1000:BA90: an ordinary character's delay runs down only while it keeps
// the hero in sight; a witness's is no longer restarted.
void notice_hero_pass()
{
    hm_report(0xBA90);
    for (int i = 1; i < CHARACTERS; ++i) {
        int state = hm_u8(HM_ALERT_STATE + i);
        if (hm_u8(HM_ACTIVE + i) == 0 || (state != ALERT_HOSTILE && state != ALERT_CALM)) {
            continue;
        }
        if (hm_hero_noticed(i)) {
            if (!alarm_raised()) {
                hm_set_alert_state(i, ALERT_HOSTILE);
            } else {
                headless_melee_raise_alarm_all();
            }
            if (hm_u8(HM_ALARM_GIVEN + i) == 0 && hm_u16(HM_ALARM_TIMER + 2 * i) == 0) {
                hm_set_u8(HM_ALARM_GIVEN + i, 1);
                headless_melee_raise_alarm_all();
            }
        } else if (hm_u8(HM_WITNESS + i) == 0) {
            start_alarm_delay(i);
        } else if (!alarm_raised() && hm_u16(HM_ALARM_TIMER + 2 * i) == 0) {
            headless_melee_raise_alarm_all();
        }
    }
}

// Character i stands in the floor's stairs room of `table`.
bool in_stairs_room(int i, int table)
{
    return hm_u8(HM_ROOM + i) == hm_u16(table + 2 * hm_u8(HM_CURRENT_FLOOR));
}

// 1000:3DAC / 1000:3DE0: the floor left is saved, then he arrives in the
// new floor's room of `room_table`.
void change_floor(int i, int step, int room_table)
{
    headless_melee_count_alerted_on_floor();
    headless_melee_save_floor();
    int floor = (hm_u8(HM_CURRENT_FLOOR) + step) & 0xFF;
    hm_set_u8(HM_CURRENT_FLOOR, floor);
    hm_set_u8(HM_ROOM + i, hm_u16(room_table + 2 * floor) & 0xFF);
    headless_melee_enter_floor(i);
}

// 1000:3EFE: up, then down on the floor now current: a climb that ends in
// the stairs-down zone goes straight back down.
void take_stairs(int i)
{
    hm_report(0x3EFE);
    if (hm_u8(HM_BUILDING_KIND) != 1) {
        return;
    }
    hm_report(0x3E92);
    if (in_stairs_room(i, HM_STAIRS_UP_ROOM) && hm_u8(HM_ROW + i) % 7 >= 4) {
        hm_report(0x3DAC);
        change_floor(i, 1, HM_STAIRS_DOWN_ROOM);
    }
    hm_report(0x3EC8);
    if (in_stairs_room(i, HM_STAIRS_DOWN_ROOM) && hm_u8(HM_ROW + i) % 7 <= 2) {
        hm_report(0x3DE0);
        change_floor(i, -1, HM_STAIRS_UP_ROOM);
    }
}

// 1000:1542
void hero_turn(int i)
{
    hm_report(0x1542);
    check_objective();
    take_stairs(i);
    headless_melee_reveal_view_from_room(i, hm_u8(HM_ROOM + i));
    read_stick_input();
    int direction = hm_u16(HM_DIRECTION_CODE);
    if (direction != NO_DIRECTION) {
        headless_melee_try_step(i, direction);
    }
    move_hero_to_cell(hm_u16(HM_CELL));
    watchers_pass();
    notice_hero_pass();
}

// ---- The others' turn ---------------------------------------------------------------------

// 1000:7E44: in a hall now and then, elsewhere seldom.
void maybe_flip_turn_side(int i)
{
    hm_report(0x7E44);
    uint16_t count = hm_u16(HM_TURN_COUNT + 2 * i);
    if (headless_melee_room_tag(hm_u8(HM_ROOM + i)) != 0) {
        if (count % 20 == 0 && hm_random_below(2) != 0) {
            hm_flip_turn_side(i);
        }
    } else if (count % 100 == 0 && hm_random_below(8) == 0) {
        hm_flip_turn_side(i);
    }
}

// 1000:1D36
void other_turn_to_hero(int i)
{
    hm_report(0x1D36);
    int d = headless_melee_direction_between(i, 0) & 0xFF;
    hm_set_u8(HM_MOVE_DIR + i, d);
    hm_set_u8(HM_FACING + i, d);
    hm_report(0xA716);
    if (headless_melee_sees_character(i, 0, 1) != 0) {
        hm_set_pending_flag(i);
    } else if (hm_u8(HM_NOTICED_HERO + i) == 0) {
        hm_set_u8(HM_FACE_HERO + i, 0);
    } else {
        hm_hero_or_route_step(i);
    }
}

// 1000:A998: off the screen the target stands still.
void kind6_target_move(int i)
{
    hm_report(0xA998);
    if (!hm_character_in_view(i)) {
        return;
    }
    if (headless_melee_hero_within_8(i) != 0) {
        headless_melee_hostile_step(i);
        return;
    }
    hm_report(0xB85E);
    if (hm_u8(HM_ROUTE_SLOT + i) == POSTED_SLOT) {
        hm_hero_or_route_step(i);
    } else if (hm_u8(HM_NOTICED_HERO + i) == 0) {
        headless_melee_calm_step(i);
    } else {
        hm_set_route_slot(i, POSTED_SLOT);
    }
}

// 1000:A970
void kind6_target_step(int i)
{
    hm_report(0xA970);
    if (hm_kind6_target(i)) {
        kind6_target_move(i);
    } else {
        hm_noop_h();
    }
}

// 1000:1C66: a posted character's patience, one count a period.
bool tick_wait_count(int i)
{
    hm_report(0x1C66);
    if (hm_u16(HM_WAIT_TIMER + 2 * i) != 0) {
        return false;
    }
    int n = hm_u8(HM_WAIT_COUNT + i);
    if (n == 0) {
        return true;
    }
    hm_set_u8(HM_WAIT_COUNT + i, n - 1);
    hm_set_u16(HM_WAIT_TIMER + 2 * i, WAIT_PERIOD);
    return false;
}

// 1000:ADD4
int posted_direction(int i)
{
    hm_report(0xADD4);
    int room = hm_u8(HM_ROOM + i);
    int kind = hm_u8(HM_BUILDING_KIND);
    if (kind == 1) {
        return headless_melee_route_direction(i);
    }
    if (headless_melee_room_on_border(room) == 1) {
        return headless_melee_room_border_side(room);
    }
    if (kind == 3) {
        int d = headless_melee_direction_between(0, i);
        if (headless_melee_way_blocked(i, d) != 0) {
            d = hm_turn_by_preference(i, d);
        }
        return d;
    }
    return headless_melee_route_direction(i);
}

// 1000:B5EC: a posted character whose wait runs out on the way turns hostile
// facing a random straight direction and takes no step this turn.
void posted_step(int i)
{
    hm_report(0xB5EC);
    if (hm_route_target_reached(i)) {
        headless_melee_head_for_way_out(i);
    } else if (tick_wait_count(i)) {
        hm_set_route_slot(i, 0);
        hm_set_alert_state(i, ALERT_HOSTILE);
        int d = hm_random_below(8) & 6;
        hm_set_u8(HM_MOVE_DIR + i, d);
        hm_set_u8(HM_FACING + i, d);
    } else {
        headless_melee_walk_unless_vetoed(i, posted_direction(i));
    }
}

// 1000:A8E2: a state above 4 is taken as calm.
void other_step_by_alert(int i)
{
    hm_report(0xA8E2);
    switch (hm_u8(HM_ALERT_STATE + i)) {
    case ALERT_NONE:
        headless_melee_take_out_fallen(i);
        break;
    case ALERT_CALM:
        headless_melee_calm_step(i);
        break;
    case ALERT_HOSTILE:
        headless_melee_hostile_step(i);
        break;
    case ALERT_POSTED:
        posted_step(i);
        break;
    case ALERT_GONE:
        hm_report(0xAAAC);
        break;
    default:
        hm_noop_h();
        headless_melee_calm_step(i);
        break;
    }
}

// 1000:A8B2
void other_choose_step(int i)
{
    hm_report(0xA8B2);
    if (kind6_target_test_b(i)) {
        kind6_target_step(i);
    } else {
        other_step_by_alert(i);
    }
}

// 1000:159E
void other_turn(int i)
{
    hm_report(0x159E);
    hm_set_u16(HM_TURN_COUNT + 2 * i, hm_u16(HM_TURN_COUNT + 2 * i) + 1u);
    maybe_flip_turn_side(i);
    if (hm_u8(HM_FACE_HERO + i) != 0) {
        other_turn_to_hero(i);
    } else {
        other_choose_step(i);
    }
}

} // namespace

// ---- The leaves shared with the other files ---------------------------------

// 1000:38EA
int hm_action_phase(int i)
{
    hm_report(0x38EA);
    return hm_u8(HM_ACTION_PHASE + i);
}

// 1000:1756: the smaller of two signed words.
int hm_smaller(int a, int b)
{
    hm_report(0x1756);
    auto x = static_cast<int16_t>(a), y = static_cast<int16_t>(b);
    return x > y ? y : x;
}

// 1000:66B6
int hm_mission_style()
{
    hm_report(0x66B6);
    return mission_entry(MISSION_STYLE_TABLE);
}

// 1000:BEEA
uint16_t hm_object_cell(int r)
{
    hm_report(0xBEEA);
    return hm_u16(HM_OBJECTS + 8 * (r & 0xFF) + 2);
}

// 1000:6AC8
bool hm_hero_noticed(int i)
{
    hm_report(0x6AC8);
    if (headless_melee_sight_test(i) != 0) {
        return true;
    }
    return hm_u8(HM_NOTICED_HERO + i) != 0;
}

// 1000:B6CC: the hero always counts as in view.
bool hm_character_in_view(int i)
{
    hm_report(0xB6CC);
    if (i == 0) {
        return true;
    }
    uint16_t y = hm_u16(HM_PIXEL_Y + 2 * i), top = hm_u16(HM_VIEW_TOP);
    return static_cast<uint16_t>(y + 24) > top && y < static_cast<uint16_t>(top + 200);
}

// 1000:1230: a character that is down is only taken out; a fighting one is
// placed without a new pose.
void headless_melee_update_character(int i)
{
    hm_report(0x1230);
    if (hm_u8(HM_ACTIVE + i) == 0) {
        return;
    }
    hm_report(0x3AFA);
    if (hm_u8(HM_FROZEN + i) != 0) {
        return;
    }
    character_falls(i);
    if (hm_u8(HM_ALERT_STATE + i) == ALERT_NONE) {
        headless_melee_take_out_fallen(i);
        return;
    }
    if (hm_u16(HM_UPDATE_GATE_TIMER + 2 * i) == 0) {
        if (hm_u8(HM_IN_FIGHT + i) == 0) {
            if (i == 0 && hm_u16(HM_ACTION_TIMER) == 0) {
                hero_fire();
            }
            if (hm_u16(HM_ACTION_TIMER + 2 * i) == 0) {
                pending_engage(i);
            }
        } else {
            fight_sequence_step(i);
        }
        hm_set_u16(HM_UPDATE_GATE_TIMER + 2 * i, GATE_PERIOD);
    }
    if (hm_u16(HM_STEP_TIMER + 2 * i) != 0) {
        return;
    }
    hm_set_u16(HM_STEP_TIMER + 2 * i, step_delay(i));
    if (hm_u8(HM_SUB_STEP + i) != 0) {
        walk_step(i);
    }
    if (hm_u8(HM_SUB_STEP + i) == 0) {
        hm_report(0x1392);
        if (i == 0) {
            hero_turn(0);
        } else {
            other_turn(i);
        }
    }
    if (hm_u8(HM_IN_FIGHT + i) == 0) {
        headless_melee_update_view_slot(i);
    } else {
        headless_melee_place_character(i);
    }
}
