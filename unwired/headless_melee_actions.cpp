// The second form's actions, blows, objectives and ending: the action delay
// and the engage, the actions started by mode and their flight, the post, the
// freeze, leaving and falling out, the floor's saved characters, the pose,
// the blows with their wounds, the pursuer's chance, the mission's objects
// and the end of the fight. Each reports the live routines it stands for in
// the order the live one enters them; sound is reported and plays nothing.
#include <cstdlib>

#include "unwired/headless_melee_internal.h"

namespace {

// ---- Fields of this file (DS offsets, decimal) --------------------------------
constexpr int HM_MODE_DELAY_TERMS = 9010;
constexpr int HM_LEVEL_DELAY_TERMS = 9016;
constexpr int HM_WOUND_DELAY_TERM = 9020;
constexpr int HM_RANDOM_DELAY_TERMS = 9022; // rows of 8 by level
constexpr int HM_WOUND_TABLE = 9054;        // rows of 8 by level
constexpr int HM_BLOW_TABLE = 9094;         // 5 * mode of the one hit + mode of the striker
constexpr int HM_ACTION_SPEED = 13346;      // by action phase
constexpr int HM_HERO_DOWN = 13480;
constexpr int HM_MISSION_TABLE_D = 13542;
constexpr int HM_MISSION_TABLE_E = 13570;
constexpr int HM_INVULNERABLE = 13671;
constexpr int HM_POST_WAIT_TABLE = 16632;
constexpr int HM_POST_WAIT_BIAS = 16640; // by level
constexpr int HM_SAVED_ACTIVE = 29541;
constexpr int HM_SAVED_WOUNDS = 30182;
constexpr int HM_SAVED_ROOM = 30513;
constexpr int HM_SAVED_FACING = 33046;
constexpr int HM_MISSION_ROOM_CELL = 36134; // word
constexpr int HM_SAVED_LEVEL = 39752;
constexpr int HM_SAVED_ALERT_STATE = 39773;
constexpr int HM_OBJECTIVE_CELL = 39794; // word
constexpr int HM_SAVED_MODE = 39800;
constexpr int HM_ALERTED_ON_FLOOR = 14790;

constexpr int CHARACTERS = 7;
constexpr int MAP_COLUMNS = 77;
constexpr int MAP_CELLS = 7546;
constexpr int VIEW_ROWS = 200;
constexpr int OBJECT_SLOT = 14; // drawable of object record 0

constexpr uint8_t ALERT_NONE = 0, ALERT_POSTED = 3, ALERT_GONE = 4;
constexpr uint8_t SHOWN_STATE = 2;
constexpr uint8_t ACTION_OVER = 2;
constexpr int STRONGEST_GUARD = 7; // the draw below 8 - guard needs a guard below 8

// ---- Small readers ----------------------------------------------------------------
int mission_kind()
{
    return hm_u8(HM_MISSION_KIND);
}
int current_floor()
{
    return hm_u8(HM_CURRENT_FLOOR);
}
int cell_step(int d)
{
    return hm_s8(HM_CELL_STEP + (d & 7));
}
uint8_t saturating_add(int a, int b)
{
    int sum = a + b;
    return static_cast<uint8_t>(sum > 255 ? 255 : sum);
}

// ---- The live routines folded in, each reporting its offset ---------------------

// The one-byte mission tables (7122 b, 7180 d, 718E e).
int mission_entry(uint16_t offset, int table)
{
    hm_report(offset);
    return hm_u8(table + mission_kind());
}

// 1000:775C and its second entry 1000:190C.
bool is_facing(uint16_t offset, int a, int b)
{
    hm_report(offset);
    return headless_melee_direction_between(a, b) == hm_u8_at(HM_FACING, a);
}

// 1000:393A
void set_action_phase(int i, int phase)
{
    hm_report(0x393A);
    hm_set_u8_at(HM_ACTION_PHASE, i, phase);
}

// 1000:7B32: the hero's mode as his pending action took it.
int mode_of(int i)
{
    hm_report(0x7B32);
    return i == 0 ? hm_u8(HM_HERO_MODE) : hm_u8_at(HM_MODE, i);
}

// 1000:0E86 (phase 1), 1000:0E64 (3), 1000:0EA8 (4).
void start_action(uint16_t offset, int i, int phase)
{
    hm_report(offset);
    headless_melee_set_destination_here(i);
    set_action_phase(i, phase);
}

// 1000:4DC0
int count_active_others()
{
    hm_report(0x4DC0);
    int n = 0;
    for (int k = 1; k < CHARACTERS; ++k) {
        n += hm_u8_at(HM_ACTIVE, k) != 0 ? 1 : 0;
    }
    return n;
}

// 1000:6988: the target stops, wants to fight, and its object drops.
void target_engages(int i)
{
    hm_report(0x6988);
    hm_set_u16_at(HM_ACTION_TIMER, i, 0);
    hm_set_u8_at(HM_MODE, i, 0);
    hm_set_pending_flag(i);
    headless_melee_drop_object(6, 0);
}

// 1000:1938 with 1000:18C2: the guard of the one hit narrows the wound draw.
int wound_amount(int a, int b)
{
    hm_report(0x18C2);
    hm_report(0x1938);
    int guard = 3;
    if (a != 0 && !hm_is_mission_character(a)) {
        int facing = is_facing(0x190C, a, b) ? 1 : 0;
        int entry = hm_u8(HM_BLOW_TABLE + 5 * hm_u8_at(HM_MODE, a) + hm_u8_at(HM_MODE, b));
        guard = (entry & facing) * hm_u8_at(HM_CHARACTER_LEVEL, a);
    }
    if (guard > STRONGEST_GUARD) {
        guard = STRONGEST_GUARD;
    }
    int r = hm_random_below(8 - guard);
    return hm_u8(HM_WOUND_TABLE + 8 * hm_u8_at(HM_CHARACTER_LEVEL, a) + r);
}

// 1000:A7CC
void blow_lands(int a, int b)
{
    hm_report(0xA7CC);
    hm_play_sound();
    if (a != 0 || hm_u8(HM_INVULNERABLE) == 0) {
        int more = wound_amount(a, b);
        hm_set_u8_at(HM_WOUNDS, a, hm_u8_at(HM_WOUNDS, a) + more);
    }
    if (hm_u8_at(HM_WOUNDS, a) < 2) {
        hm_set_u16_at(HM_HURT_TIMER, a, 44);
    }
    if (hm_kind6_target(a) && hm_u8_at(HM_WOUNDS, a) >= 2) {
        headless_melee_freeze_everyone();
        hm_report(0x3B1A);
        hm_set_u8_at(HM_FROZEN, a, 0);
    }
}

// 1000:0B92 and 1000:0C4C: each character beside the action in turn until
// one is struck.
int action_scan(uint16_t offset, int i, bool vertical)
{
    hm_report(offset);
    auto cell = static_cast<uint16_t>(hm_u16_at(HM_WAYPOINT_CELL, i));
    int wc = cell % MAP_COLUMNS, wr = cell / MAP_COLUMNS;
    int struck = 0;
    for (int k = 0; k < CHARACTERS && struck == 0; ++k) {
        if (k == i || hm_u8_at(HM_ACTIVE, k) == 0) {
            continue;
        }
        int dc = std::abs(hm_u8_at(HM_COLUMN, k) - wc), dr = std::abs(hm_u8_at(HM_ROW, k) - wr);
        struck = vertical ? headless_melee_action_hit_test(i, k, dr, dc)
                          : headless_melee_action_hit_test(i, k, dc, dr);
    }
    return struck;
}

// 1000:0B46: only straight directions strike.
int action_hits(int i)
{
    hm_report(0x0B46);
    int d = hm_u8_at(HM_WAYPOINT_FACING, i);
    if (d == 0 || d == 4) {
        return action_scan(0x0B92, i, true);
    }
    if (d == 2 || d == 6) {
        return action_scan(0x0C4C, i, false);
    }
    return 0;
}

// 1000:1132 with 1000:399A, 1000:38FA, 1000:390A: every cell of the stretch
// is tested, the marker's own included; a cell off the map is a wall.
bool advance_blocked(int i)
{
    hm_report(0x1132);
    hm_report(0x399A);
    int n = hm_u8(HM_ACTION_SPEED + hm_u8_at(HM_ACTION_PHASE, i));
    hm_report(0x38FA);
    int d = hm_u8_at(HM_WAYPOINT_FACING, i);
    hm_report(0x390A);
    int c = hm_u16_at(HM_WAYPOINT_CELL, i);
    bool blocked = false;
    for (; n != 0; --n) {
        auto cell = static_cast<uint16_t>(c + (n - 1) * cell_step(d));
        if (cell >= MAP_CELLS) {
            blocked = true;
            continue;
        }
        if (hm_map_get_cell(cell) == 0) {
            blocked = true;
        }
    }
    return blocked;
}

// 1000:0ABA: a hit or a wall ends the action; else it travels on.
void action_advance(int i)
{
    hm_report(0x0ABA);
    int h = action_hits(i);
    bool b = h == 0 && advance_blocked(i);
    if (h != 0 || b) {
        set_action_phase(i, ACTION_OVER);
        return;
    }
    int n = hm_u8(HM_ACTION_SPEED + hm_u8_at(HM_ACTION_PHASE, i));
    hm_set_u16_at(HM_WAYPOINT_CELL, i,
                  static_cast<uint16_t>(hm_u16_at(HM_WAYPOINT_CELL, i) +
                                        n * cell_step(hm_u8_at(HM_WAYPOINT_FACING, i))));
    headless_melee_destination_pixels(i);
}

// 1000:7990 with 1000:79F0 for the hero and 1000:AF0C for the others.
int choose_pose(int i)
{
    hm_report(0x7990);
    if (hm_u8_at(HM_ITEM, i) == 4) {
        return 5;
    }
    if (hm_u16_at(HM_ACTION_TIMER, i) != 0) {
        return 0;
    }
    if (i == 0) {
        // All six are tested, whatever the earlier ones gave.
        hm_report(0x79F0);
        int result = 0;
        for (int k = 1; k < CHARACTERS; ++k) {
            if (hm_u8_at(HM_ACTIVE, k) == 0 || hm_u8_at(HM_NOTICED_HERO, k) == 0) {
                continue;
            }
            if (!hm_fully_in_view(k)) {
                continue;
            }
            hm_report(0x7956);
            if (!is_facing(0x775C, 0, k) && hm_u8_at(HM_MODE, 0) != 0) {
                continue;
            }
            if (hm_u8_at(HM_HIDER, k) == 0 || hm_u8_at(HM_SHOWN, k) != 0) {
                result = 1;
            }
        }
        return result;
    }
    if (hm_u8_at(HM_NOTICED_HERO, i) == 0 || hm_u8_at(HM_ALERT_STATE, i) == ALERT_POSTED) {
        return 0;
    }
    hm_report(0xAF0C);
    hm_report(0xB0EA);
    bool near = hm_u8_at(HM_MODE, i) >= 2 && headless_melee_near_hero_trail(5, i) != 0;
    return near ? 0 : 1;
}

// 1000:B68A with 1000:1B80 and 1000:AF30: a sure chance draws nothing, any
// other draws once.
bool chance_test(int i, int dc, int dr)
{
    hm_report(0xB68A);
    hm_report(0x1B80);
    int p = 0;
    int mode = hm_u8_at(HM_MODE, i);
    if (dc < 2 || dr < 2) {
        if (mode == 0) {
            p = dc + dr < 3 ? 100 : dc + dr < 5 ? 70 : 0;
        } else if (mode == 1) {
            hm_report(0xAF30);
            if (headless_melee_near_hero_trail(7, i) == 0) {
                p = dc + dr < 9 ? 80 : dc + dr < 10 ? 50 : 0;
            }
        }
    }
    return p == 100 || hm_random_below(100) < p;
}

// 1000:6FE0's effect, 1000:7004: where the objective room lies, the alarm's
// object (mission kind 1: the deed's, or once alarmed the alarm's).
void alarm_objective_effect()
{
    hm_report(0x7004);
    auto place = [](int record) {
        headless_melee_place_object(record, current_floor(), hm_u16(HM_OBJECTIVE_CELL), SHOWN_STATE);
    };
    if (mission_kind() == 1) {
        if (hm_u8(HM_DEED_DONE) != 0) {
            place(6);
        } else if (hm_u8(HM_ALARM_RAISED) != 0) {
            place(8);
            hm_set_u8(HM_OBJECTIVE_ARMED, 1);
        }
    } else {
        place(3);
        hm_set_u8(HM_OBJECTIVE_ARMED, 1);
    }
}

// The live action step's timing of one action.
constexpr uint16_t ADVANCE_TIME = 4;

} // namespace

// ---- Leaves of the live melee other files of the form call too --------------------

// 1000:4E22
bool hm_building_has_floors()
{
    hm_report(0x4E22);
    return hm_u8(HM_BUILDING_KIND) == 1;
}

// 1000:7130: the mission's objective is character 6.
bool hm_mission_has_target()
{
    hm_report(0x7130);
    return hm_u8(HM_MISSION_TABLE_B + mission_kind()) == 0;
}

// 1000:7158
bool hm_is_mission_character(int i)
{
    hm_report(0x7158);
    return hm_u8(HM_MISSION_TABLE_C + mission_kind()) != 0 && i == 6;
}

// 1000:7108
bool hm_kind6_target(int i)
{
    hm_report(0x7108);
    return mission_kind() == 6 && i == 6;
}

// 1000:B706: the hero always counts as in view.
bool hm_fully_in_view(int i)
{
    hm_report(0xB706);
    if (i == 0) {
        return true;
    }
    uint16_t y = hm_u16(HM_PIXEL_Y + 2 * i), top = hm_u16(HM_VIEW_TOP);
    return y > top && static_cast<uint16_t>(y + 8) < static_cast<uint16_t>(top + VIEW_ROWS);
}

// 1000:08C4: the driver's command is left out.
void hm_play_sound()
{
    hm_report(0x08C4);
}

// 1000:098C: the mode is kept; the driver is not told.
void hm_set_sound_mode(int m)
{
    hm_report(0x098C);
    hm_set_u8(HM_SOUND_MODE, m);
}

// 1000:09A4
void hm_sound_mode_4()
{
    hm_report(0x09A4);
    hm_set_sound_mode(4);
}

// 1000:71AA
void hm_set_object6_flag()
{
    hm_report(0x71AA);
    hm_set_u8(HM_DEED_DONE, 1);
    hm_sound_mode_4();
}

// 1000:AA12
void hm_set_alert_state(int i, int state)
{
    hm_report(0xAA12);
    hm_set_u8_at(HM_ALERT_STATE, i, state);
}

// 1000:3B0A
void hm_freeze(int i)
{
    hm_report(0x3B0A);
    hm_set_u8_at(HM_FROZEN, i, 1);
}

// 1000:A440
void hm_set_pending_flag(int i)
{
    hm_report(0xA440);
    hm_set_u8_at(HM_PENDING_FLAG, i, 1);
}

// 1000:8A34 with the map's room_at.
int hm_room_of_cell(int cell)
{
    hm_report(0x8A34);
    auto c = static_cast<uint16_t>(cell);
    return headless_melee_room_at(c / MAP_COLUMNS / 7, c % MAP_COLUMNS / 7);
}

// ---- The routines of the form -----------------------------------------------------

// Every sum stops at 255, so that a large table entry cannot wrap to a tiny
// delay.
void headless_melee_set_action_delay(int i)
{
    hm_report(0xA58C);
    hm_report(0x1836);
    int level = hm_u8_at(HM_CHARACTER_LEVEL, i);
    uint8_t s = hm_u8(HM_LEVEL_DELAY_TERMS + level);
    hm_report(0x1802);
    int mode = hm_u8_at(HM_MODE, i);
    int t = hm_u8(HM_MODE_DELAY_TERMS + mode);
    if (mission_kind() == 27 && mode == 3) {
        t >>= 1;
    }
    s = saturating_add(s, t);
    if (hm_u8_at(HM_WOUNDS, i) != 0) {
        s = saturating_add(s, hm_u8(HM_WOUND_DELAY_TERM));
    }
    auto c = static_cast<uint8_t>(hm_random_below(8));
    s = saturating_add(s, hm_u8(HM_RANDOM_DELAY_TERMS + 8 * level + c));
    if (i != 0) {
        s = saturating_add(s, static_cast<uint8_t>(hm_random_below(3)));
    }
    hm_set_u16_at(HM_ACTION_TIMER, i, 12u * s);
}

void headless_melee_engage(int i)
{
    hm_report(0xA4D0);
    headless_melee_set_action_delay(i);
    hm_set_u16_at(HM_ENGAGE_TIMER, i, 15);
    hm_set_u8(HM_ENGAGED, i);
    hm_set_u8_at(HM_IN_FIGHT, i, 1);
    hm_set_u8_at(HM_FIGHT_STATE, i, 1);
    hm_set_u8_at(HM_PENDING_FLAG, i, 0);
}

// Mode 4 waits for its action timer; the others' action follows their mode.
void headless_melee_start_action_by_mode(int i)
{
    hm_report(0x7B4E);
    if (hm_u8_at(HM_MODE, i) == 4) {
        if (hm_u16_at(HM_ACTION_TIMER, i) != 0) {
            return;
        }
        hm_set_u8_at(HM_POSE, i, 3);
        start_action(0x0EA8, i, 4);
    } else {
        hm_set_u8_at(HM_POSE, i, 3);
        if (mode_of(i) == 2) {
            start_action(0x0E64, i, 3);
            if (i == 0 && mission_kind() == 27) {
                hm_set_u8(HM_KIND27_ACTIONS, hm_u8(HM_KIND27_ACTIONS) - 1);
            }
        }
        if (mode_of(i) == 3) {
            start_action(0x0E86, i, 1);
        }
    }
    hm_set_u8_at(HM_FIGHT_STATE, i, hm_u8_at(HM_FIGHT_STATE, i) + 1);
}

void headless_melee_post_character(int i)
{
    hm_report(0x1CE4);
    hm_set_route_slot(i, 3);
    hm_set_u16_at(HM_ACTION_TIMER, i, 40);
    hm_set_alert_state(i, ALERT_POSTED);
    // 1000:19F8 with 1000:1746: the level's bias shortens the wait.
    int level = hm_u8_at(HM_CHARACTER_LEVEL, i);
    hm_report(0x19F8);
    auto r = static_cast<int16_t>(hm_random_below(8));
    int16_t bias = hm_u8(HM_POST_WAIT_BIAS + level);
    hm_report(0x1746);
    int index = r - bias < 0 ? 0 : r - bias;
    hm_set_u8_at(HM_WAIT_COUNT, i, 3 * hm_u8(HM_POST_WAIT_TABLE + index));
    hm_set_u8_at(HM_FACE_HERO, i, 0);
}

void headless_melee_freeze_everyone()
{
    hm_report(0x3AA4);
    hm_freeze(0);
    hm_report(0x3AD6);
    for (int k = 1; k < CHARACTERS; ++k) {
        hm_freeze(k);
    }
}

// The kind-6 target never leaves.
void headless_melee_character_leaves(int i)
{
    hm_report(0x8014);
    if (hm_kind6_target(i)) {
        return;
    }
    hm_set_alert_state(i, ALERT_GONE);
    hm_set_u8(HM_OUT_COUNT, hm_u8(HM_OUT_COUNT) + 1);
    hm_set_u8_at(HM_OUT_MARK, i, 2);
}

// Seven slots a floor (slot k + 7f): the floor's others as they stand.
void headless_melee_save_floor()
{
    hm_report(0x71FC);
    int f = current_floor();
    hm_set_u8(HM_FLOOR_VISITED + f, 1);
    hm_set_u16_at(HM_FLOOR_HERO_CELL, f, hm_u16_at(HM_CELL, 0));
    static constexpr int SAVED[][2] = {
        {HM_ACTIVE, HM_SAVED_ACTIVE}, {HM_FACING, HM_SAVED_FACING}, {HM_ALERT_STATE, HM_SAVED_ALERT_STATE},
        {HM_MODE, HM_SAVED_MODE},     {HM_WOUNDS, HM_SAVED_WOUNDS}, {HM_CHARACTER_LEVEL, HM_SAVED_LEVEL},
        {HM_ROOM, HM_SAVED_ROOM},
    };
    for (int k = 1; k < CHARACTERS; ++k) {
        hm_report(0x727A);
        hm_report(0x725C);
        int slot = (k + CHARACTERS * current_floor()) & 0xFF;
        for (const auto& field : SAVED) {
            hm_set_u8_at(field[1], slot, hm_u8_at(field[0], k));
        }
        hm_set_u16_at(HM_SAVED_CELL, slot, hm_u16_at(HM_CELL, k));
    }
}

// The floor's count of active alerted pursuers.
void headless_melee_count_alerted_on_floor()
{
    hm_report(0xBBF0);
    hm_report(0xBB92);
    int count = 0;
    for (int k = 1; k < CHARACTERS; ++k) {
        if (hm_u8_at(HM_ACTIVE, k) != 0 && hm_u8_at(HM_ALERT_STATE, k) != 0 &&
            hm_u8_at(HM_ALARM_GIVEN, k) != 0) {
            ++count;
        }
    }
    hm_set_u8(HM_ALERTED_ON_FLOOR + current_floor(), count);
}

void headless_melee_update_view_slot(int i)
{
    hm_report(0x796A);
    hm_set_u8_at(HM_POSE, i, choose_pose(i));
    headless_melee_place_character(i);
}

// a the one struck at, b the striker. Two fighters of modes 0 and 1 facing
// each other parry; the hero's blow still gets through one time in three.
void headless_melee_exchange_blows(int a, int b)
{
    hm_report(0xA730);
    if (!hm_fully_in_view(a)) {
        return;
    }
    hm_set_u8_at(HM_LAST_ATTACKER_MODE, a, hm_u8_at(HM_MODE, b));
    if (is_facing(0x775C, a, b) && hm_u8_at(HM_FIGHT_STATE, a) != 0 && hm_u8_at(HM_MODE, a) < 2 &&
        hm_u8_at(HM_MODE, b) < 2) {
        hm_set_u8_at(HM_FIGHT_STATE, a, 16);
        bool through = b == 0 && hm_random_below(3) == 0;
        if (!through) {
            hm_play_sound();
            hm_set_u8_at(HM_FIGHT_STATE, b, 15);
            return;
        }
    }
    blow_lands(a, b);
}

// Straight ahead 80 % and one cell off the line 40 %, 20 % more per level of
// the thrower; a hider is struck only in a fight.
int headless_melee_action_hit_test(int i, int k, int along, int across)
{
    hm_report(0x0D04);
    if (headless_melee_direction_between(i, k) != hm_u8_at(HM_WAYPOINT_FACING, i)) {
        return 0;
    }
    int n = hm_u8(HM_ACTION_SPEED + hm_u8_at(HM_ACTION_PHASE, i));
    if (along > n || across >= 2) {
        return 0;
    }
    auto r = static_cast<int16_t>(hm_random_below(100));
    auto chance = static_cast<int16_t>(80 + 20 * (hm_u8_at(HM_CHARACTER_LEVEL, i) - 2 * across));
    if (chance <= r) {
        return 0;
    }
    if (hm_u8_at(HM_HIDER, k) != 0 && hm_u8_at(HM_IN_FIGHT, k) == 0) {
        return 0;
    }
    headless_melee_exchange_blows(k, i);
    hm_set_u16_at(HM_WAYPOINT_CELL, i,
                  static_cast<uint16_t>(hm_u16_at(HM_WAYPOINT_CELL, i) +
                                        along * cell_step(hm_u8_at(HM_WAYPOINT_FACING, i))));
    headless_melee_destination_pixels(i);
    return 1;
}

// Modes 0 and 1 by the hero's trail (mode 1 from a distance in his row or
// column), modes 2 and above a quarter of the time while in view.
int headless_melee_pursuer_chance(int i)
{
    hm_report(0xB742);
    int mode = hm_u8_at(HM_MODE, i);
    if (mode <= 1) {
        uint16_t t = hm_hero_trail_cell();
        int dc = headless_melee_abs_difference(hm_u8_at(HM_COLUMN, i), t % MAP_COLUMNS);
        int dr = headless_melee_abs_difference(hm_u8_at(HM_ROW, i), (t / MAP_COLUMNS) & 0xFF);
        if (mode == 1) {
            int column = hm_u8_at(HM_COLUMN, i), row = hm_u8_at(HM_ROW, i);
            int hero_column = hm_u8_at(HM_COLUMN, 0), hero_row = hm_u8_at(HM_ROW, 0);
            if (column != hero_column && row != hero_row) {
                return 0;
            }
            int apart = headless_melee_abs_difference(hero_row, row) +
                        headless_melee_abs_difference(hero_column, column);
            if (apart <= 6) {
                return 0;
            }
        }
        if (chance_test(i, dc & 0xFF, dr & 0xFF)) {
            hm_set_pending_flag(i);
            return 1;
        }
        return 0;
    }
    if (hm_fully_in_view(i) && hm_random_below(100) < 25) {
        hm_set_pending_flag(i);
        return 1;
    }
    return 0;
}

void headless_melee_take_out_fallen(int i)
{
    hm_report(0xAAAE);
    hm_set_u8_at(HM_NEAR_HERO, i, 0);
    hm_set_u8_at(HM_POSE, i, 4);
    headless_melee_redraw_view();
    hm_set_u8_at(HM_ACTIVE, i, 0);
    headless_melee_check_fight_over();
    if (i == 0) {
        hm_set_u8(HM_HERO_DOWN, 1);
    }
    if (hm_is_mission_character(i)) {
        hm_set_object6_flag();
        hm_begin_ending();
    }
}

// With floors and a room objective (outside mission kind 21) only the hero's
// fall ends the fight; else nobody else left and no tagged room to clear.
void headless_melee_check_fight_over()
{
    hm_report(0x4712);
    bool over = false;
    if (!hm_building_has_floors() || hm_mission_has_target() || mission_kind() == 21) {
        over = headless_melee_tagged_room_left() == 0 && count_active_others() == 0;
    }
    if (over || hm_u8_at(HM_ACTIVE, 0) == 0) {
        hm_begin_ending();
    }
}

void headless_melee_pick_up_mission_object(int a)
{
    hm_report(0x69EA);
    hm_sound_mode_4();
    hm_mission_style();
    // 1000:69B6: only the mission's record changes (taking record 2 leaves 7).
    hm_report(0x69B6);
    int s = hm_mission_style();
    hm_report(0xBEFC);
    hm_set_u8(HM_OBJECTS + 8 * s + 4, 1);
    hm_report(0xBEAE);
    hm_set_u8(HM_OBJECTS + 8 * s, 0);
    hm_set_u8_at(HM_ITEM, a, hm_mission_style());
    hm_set_u16_at(HM_ACTION_TIMER, a, 30);
}

// Records 2 and 7 are one object in two figures: placing 2 places 7.
void headless_melee_place_object(int r, int floor, int cell, int state)
{
    hm_report(0xBE2E);
    r &= 0xFF;
    auto c = static_cast<uint16_t>(cell);
    int record = HM_OBJECTS + 8 * r;
    hm_set_u8(record, 1);
    hm_set_u8(record + 1, floor);
    hm_set_u16(record + 2, c);
    int slot = OBJECT_SLOT + r;
    hm_set_u16(HM_PIXEL_X + 2 * slot, 4 * (c % MAP_COLUMNS));
    hm_set_u16(HM_PIXEL_Y + 2 * slot, 4 * (c / MAP_COLUMNS));
    hm_set_u8(record + 4, state);
    if (r == 2) {
        headless_melee_place_object(7, floor, cell, state);
    }
}

// With table d, object 6 goes where record 5 lies; otherwise r goes to the
// character's cell, three cells ahead of one that has fallen.
void headless_melee_drop_object(int i, int r)
{
    hm_report(0x707E);
    int floor = current_floor();
    if (mission_entry(0x7180, HM_MISSION_TABLE_D) != 0) {
        hm_play_sound();
        int at = hm_object_cell(5);
        headless_melee_place_object(6, floor, at, SHOWN_STATE);
        return;
    }
    int cell = hm_u16_at(HM_CELL, i);
    if (hm_u8_at(HM_ALERT_STATE, i) == ALERT_NONE) {
        cell = static_cast<uint16_t>(cell + 3 * cell_step(hm_u8_at(HM_FACING, i)));
    }
    headless_melee_place_object(r, floor, cell, SHOWN_STATE);
}

void headless_melee_hero_objective_step(int a)
{
    hm_report(0x68D0);
    hm_set_u8(HM_OBJECT_FLOOR, current_floor());
    int cell = hm_u16_at(HM_CELL, 0);
    hm_set_u16(HM_MISSION_ROOM_CELL, cell);
    int room = hm_room_of_cell(cell);
    hm_set_u8(HM_MISSION_ROOM, room);
    hm_set_u8(HM_MISSION_ROOM_TAG, headless_melee_room_tag(room));
    hm_set_u8_at(HM_ITEM, a, 0);
    int kind = mission_kind();
    if (hm_mission_table_b() != 0) {
        if (kind == 9) {
            headless_melee_drop_object(a, 1);
            hm_set_object6_flag();
        }
        if (mission_entry(0x718E, HM_MISSION_TABLE_E) != 0) {
            headless_melee_drop_object(a, 4);
        }
        if (mission_entry(0x7180, HM_MISSION_TABLE_D) != 0) {
            target_engages(0);
            hm_set_object6_flag();
        }
    } else {
        if (kind == 16) {
            headless_melee_drop_object(a, 1);
        }
        if (mission_entry(0x7180, HM_MISSION_TABLE_D) != 0) {
            target_engages(6);
        }
    }
    hm_set_u16_at(HM_ACTION_TIMER, a, 30);
}

// The room test and effect of 1000:6FE0 (its caller makes the floor and
// flag tests): the objective room present on the floor shown.
void headless_melee_objective_room_effect()
{
    if (headless_melee_room_present(hm_u8(HM_OBJECTIVE_ROOM)) != 0) {
        alarm_objective_effect();
    }
}

// An action that is over ends at the next frame whose redraw is due; one in
// flight moves every 4 ticks.
void headless_melee_action_tick(int i)
{
    hm_report(0x0A62);
    if (hm_action_phase(i) == ACTION_OVER) {
        hm_report(0x3A8C);
        if (hm_u16(HM_REDRAW_PAUSE) == 0) {
            set_action_phase(i, 0);
        }
        return;
    }
    if (hm_u16_at(HM_ACTION_TICK_TIMER, i) == 0) {
        action_advance(i);
        hm_set_u16_at(HM_ACTION_TICK_TIMER, i, ADVANCE_TIME);
    }
}
