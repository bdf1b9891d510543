// The second form's way-out rooms, the seed of a route build, the set-up
// of a character put into a room, and the reveals: a hall shown all at once
// (one a pass), the rooms seen along the four directions, and who notices
// whom there. The order of the draws is part of the result.
#include <algorithm>

#include "unwired/headless_melee_internal.h"

namespace {

constexpr int ROOM_COUNT = 154;
constexpr int ROOM_COLUMNS = 11;
constexpr int BOTTOM_ROW = 13;
constexpr int CHARACTERS = 7;
constexpr int PEOPLE_TABLE = 16654; // levels by level byte, modes by building kind
constexpr int KIND2_ENTRY_ROOM = 44658;
constexpr int ROOM_MARK = 5; // RoomRecord byte
constexpr int SOMEONE_NOTICED = 14788;
constexpr int PENDING_LEFT = 35820, PENDING_RIGHT = 36130;
constexpr int OCCUPIED_COST = 100;

constexpr uint8_t ALERT_CALM = 1, ALERT_HOSTILE = 2;

uint8_t room_of(int i)
{
    return hm_u8(HM_ROOM + i);
}

uint8_t mission()
{
    return hm_u8(HM_MISSION_KIND);
}

uint8_t building()
{
    return hm_u8(HM_BUILDING_KIND);
}

uint16_t stairs_word(int table)
{
    return hm_u16(table + 2 * hm_u8(HM_CURRENT_FLOOR));
}

// ---- Small live routines written out -------------------------------------------------

bool in_stairs_up_room(int i)
{
    hm_report(0x4252);
    return hm_u8(HM_CURRENT_FLOOR) != 0 && room_of(i) == stairs_word(HM_STAIRS_UP_ROOM);
}

bool in_stairs_down_room(int i)
{
    hm_report(0x4228);
    return hm_u8(HM_CURRENT_FLOOR) != 0 && room_of(i) == stairs_word(HM_STAIRS_DOWN_ROOM);
}

bool in_exit_room(int i)
{
    hm_report(0x83FA);
    return hm_u8(HM_CURRENT_FLOOR) == 0 && room_of(i) == headless_melee_exit_room();
}

// The room beyond side d for a look, or none where the step leaves the
// grid or wraps to the next row.
bool room_beyond(uint8_t r, int d, uint8_t& next)
{
    next = static_cast<uint8_t>(r + hm_s8(HM_ROOM_STEP + ((d & 7) >> 1)));
    if (next >= ROOM_COUNT) {
        return false;
    }
    return (d & 2) != 0 ? next / ROOM_COLUMNS == r / ROOM_COLUMNS : next % ROOM_COLUMNS == r % ROOM_COLUMNS;
}

void set_view_mark(int room, int mark)
{
    hm_report(0x3366);
    hm_set_u8(HM_ROOM_VIEW_MARK + static_cast<uint8_t>(room), static_cast<uint32_t>(mark));
}

// The rooms the hero sees along each direction: 2 ahead, 1 aside; in
// building kind 3 only the line he faces, with 0. A line ends at a closed
// side, at the grid's edge and after 13 rooms.
void mark_hero_view()
{
    hm_report(0x3856);
    hm_report(0x3830);
    for (int r = 0; r < ROOM_COUNT; ++r) {
        set_view_mark(r, 0);
    }
    uint8_t facing = hm_u8(HM_FACING);
    bool kind3 = building() == 3;
    for (int d = 0; d < 8; d += 2) {
        if (kind3 && d != facing) {
            continue;
        }
        int mark = kind3 ? 0 : facing == d ? 2 : 1;
        uint8_t room = room_of(0);
        for (int n = 0; n < BOTTOM_ROW; ++n) {
            uint8_t next = 0;
            if (!hm_view_passes(room, d) || !hm_room_across(room, d, next)) {
                break;
            }
            room = next;
            set_view_mark(room, mark);
        }
    }
}

void alert_character(int first, int i)
{
    hm_report(0xBA4C);
    if (first != 0) {
        return;
    }
    if (hm_u8(HM_ALERT_STATE + i) == ALERT_CALM) {
        hm_set_alert_state(i, ALERT_HOSTILE);
    }
    if (hm_u8(HM_NOTICED_HERO + i) == 0) {
        hm_set_u8(SOMEONE_NOTICED, 1);
    }
    hm_set_u8(HM_NOTICED_HERO + i, 1);
    hm_mark_route_map_stale();
}

void look_along(int n, uint8_t cur, int d)
{
    hm_report(0xB8DA);
    for (int steps = 0; steps < ROOM_COUNT; ++steps) {
        uint8_t next = 0;
        if (!hm_view_passes(cur, d) || !room_beyond(cur, d, next)) {
            return;
        }
        cur = next;
        headless_melee_reveal_and_alert(n, cur);
    }
}

struct Hall {
    int count = 0;
    uint8_t first = 0, last = 0, top = 0, bottom = 0, left = 0, right = 0;
};

// Every room of the hall's tag becomes present and is built on page 4.
Hall reveal_hall(uint8_t b, int tag)
{
    Hall h;
    h.first = h.last = b;
    h.top = h.bottom = static_cast<uint8_t>(headless_melee_room_row(b));
    h.left = h.right = static_cast<uint8_t>(headless_melee_room_column(b));
    for (int j = 0; j < ROOM_COUNT; ++j) {
        auto room = static_cast<uint8_t>(j);
        if (headless_melee_room_tag(j) != tag) {
            continue;
        }
        ++h.count;
        headless_melee_set_room_present(j, 1);
        headless_melee_build_room(4, j);
        h.first = std::min(h.first, room);
        h.last = std::max(h.last, room);
        auto row = static_cast<uint8_t>(headless_melee_room_row(j));
        auto column = static_cast<uint8_t>(headless_melee_room_column(j));
        h.top = std::min(h.top, row);
        h.left = std::min(h.left, column);
        h.bottom = std::max(h.bottom, row);
        h.right = std::max(h.right, column);
    }
    return h;
}

// The live melee_bring_in_at_room: the highest free character comes in, hostile.
void bring_in_at_room(int r)
{
    hm_report(0x4FAC);
    if (hm_mission_table_b() == 0 || headless_melee_tagged_room_left() == 0) {
        return;
    }
    for (int i = CHARACTERS - 1; i >= 1; --i) {
        if (hm_u8(HM_ACTIVE + i) == 0) {
            headless_melee_place_in_room(i, r);
            hm_set_alert_state_2(i, ALERT_HOSTILE);
            return;
        }
    }
}

// Only the picked room is tried, and only when it has no stairs.
void maybe_bring_in(const Hall& h, int tag)
{
    auto pick = static_cast<uint8_t>(hm_random_below(h.count));
    int k = 0;
    for (int j = h.first; j <= h.last; ++j) {
        if (headless_melee_room_tag(j) != tag) {
            continue;
        }
        if (k == pick && headless_melee_room_stairs(j) == 0) {
            auto chance = static_cast<uint16_t>(10 * hm_u8(HM_LEVEL) + 20);
            if (static_cast<uint16_t>(hm_random_below(100)) < chance) {
                uint8_t hero_room = room_of(0);
                if (j != hero_room && !hm_room_has_character(static_cast<uint8_t>(j)) &&
                    headless_melee_room_tag(hero_room) != tag) {
                    bring_in_at_room(j);
                }
                return;
            }
        }
        ++k;
    }
}

void set_pending_rect(const Hall& h)
{
    auto from = [](uint8_t x) { return static_cast<int16_t>(28 * x); };
    hm_set_u16(PENDING_LEFT,
               static_cast<uint16_t>(std::max<int16_t>(0, static_cast<int16_t>(from(h.left) - 8))));
    hm_set_u16(HM_PENDING_TOP,
               static_cast<uint16_t>(std::max<int16_t>(0, static_cast<int16_t>(from(h.top) - 8))));
    hm_set_u16(PENDING_RIGHT,
               static_cast<uint16_t>(std::min<int16_t>(319, static_cast<int16_t>(from(h.right) + 44))));
    hm_set_u16(HM_PENDING_BOTTOM,
               static_cast<uint16_t>(std::min<int16_t>(399, static_cast<int16_t>(from(h.bottom) + 44))));
    hm_set_u8(HM_PENDING_RECT_FLAG, 1);
}

// A level from the people table, or 3 for the mission's own character.
void pick_level(int i)
{
    hm_report(0x4A1A);
    if (hm_is_mission_character(i) || hm_kind6_target(i)) {
        hm_set_u8(HM_CHARACTER_LEVEL + i, 3);
        return;
    }
    auto c = static_cast<uint8_t>(hm_random_below(8));
    hm_set_u8(HM_CHARACTER_LEVEL + i, hm_u8(PEOPLE_TABLE + 8 * hm_u8(HM_LEVEL) + c));
}

void pick_mode(int i)
{
    hm_report(0x49A4);
    auto c = static_cast<uint8_t>(hm_random_below(8));
    uint8_t mode = hm_u8(PEOPLE_TABLE + 64 * building() + 8 * hm_u8(HM_LEVEL) + c);
    if (mission() == 6) {
        if (hm_kind6_target(i)) {
            mode = 0;
        } else if (mode == 0) {
            mode = 1;
        }
    }
    hm_set_u8(HM_MODE + i, mode);
}

void init_character_flag(int i)
{
    hm_report(0xBC26);
    uint8_t flag = 1;
    if (mission() != 5 && building() == 1) {
        flag = hm_mission_has_target() ? 1 : 0;
    }
    hm_set_u8(HM_ALARM_GIVEN + i, flag);
}

void reset_character_timers(int i)
{
    hm_report(0x4AA6);
    for (int group : {HM_STEP_TIMER, HM_ACTION_TIMER, HM_ENGAGE_TIMER, HM_WAIT_TIMER, HM_ACTION_TICK_TIMER,
                      HM_BUMP_TIMER}) {
        hm_set_u16(group + 2 * i, 0);
    }
    hm_report(0x4A80);
    bool alarmed = hm_mission_has_target() || mission() == 5;
    hm_report(alarmed ? 0xBB6A : 0xBB7E);
    auto delay = static_cast<uint16_t>(30 * (7 - hm_u8(HM_LEVEL)) + (alarmed ? 60 : 180));
    hm_set_u16(HM_ALARM_TIMER + 2 * i, delay);
}

// Outside the building with floors a character on the outer ring stands
// two cells further out; a corner room moves sideways only.
void place_character_in_room(int i)
{
    hm_report(0x48E2);
    uint8_t room = room_of(i);
    auto cell = static_cast<uint16_t>(headless_melee_room_centre_cell(room));
    if (building() != 1) {
        int column = headless_melee_room_column(room);
        int row = headless_melee_room_row(room);
        if (column == 0) {
            cell = static_cast<uint16_t>(cell - 2);
        } else if (column == ROOM_COLUMNS - 1) {
            cell = static_cast<uint16_t>(cell + 2);
        } else if (row == 0) {
            cell = static_cast<uint16_t>(cell - 154);
        } else if (row == BOTTOM_ROW) {
            cell = static_cast<uint16_t>(cell + 154);
        }
    }
    hm_set_u16(HM_CELL + 2 * i, cell);
}

} // namespace

// ---- Way out -------------------------------------------------------------------------

// Kind 1: the first untagged room of the bottom row, its first room when all
// are tagged; kind 3: up to 20 draws, the last taken whatever its kind.
int headless_melee_exit_room()
{
    hm_report(0x4BDC);
    switch (building()) {
    case 1: {
        hm_report(0x4C70);
        for (int c = 0; c < ROOM_COLUMNS; ++c) {
            int room = headless_melee_room_at(BOTTOM_ROW, c);
            if (headless_melee_room_tag(room) == 0) {
                return room;
            }
        }
        return headless_melee_room_at(BOTTOM_ROW, 0);
    }
    case 2:
        return hm_u8(KIND2_ENTRY_ROOM);
    case 3: {
        hm_report(0x4C12);
        if (mission() == 23) {
            return headless_melee_room_at(BOTTOM_ROW, 5);
        }
        int room = 0;
        for (int n = 0; n < 20; ++n) {
            auto column = static_cast<uint8_t>(hm_random_below(ROOM_COLUMNS));
            room = headless_melee_room_at(BOTTOM_ROW, column);
            if (headless_melee_room_kind(room) != 7) {
                break;
            }
        }
        return room;
    }
    default:
        return headless_melee_room_at(BOTTOM_ROW, 5);
    }
}

int headless_melee_in_way_out_room(int i)
{
    hm_report(0x841E);
    return building() == 1 && (in_stairs_up_room(i) || in_stairs_down_room(i) || in_exit_room(i)) ? 1 : 0;
}

int headless_melee_way_out_direction(int i)
{
    hm_report(0x83CE);
    return in_exit_room(i) || in_stairs_up_room(i) ? 4 : 0;
}

// ---- Route seed ---------------------------------------------------------------------------

// Starts a build of the current slot's back table toward room r: every
// room weighs 1 (slot 0: its view mark and its falls), an occupied one 100
// more; the queue holds r alone.
void headless_melee_route_build_seed(int r)
{
    hm_report(0xC4E0);
    auto target = static_cast<uint8_t>(r);
    uint8_t s = hm_u8(HM_ROUTE_BUILD_SLOT);
    uint8_t back = hm_u8(HM_ROUTE_BACK_TABLE + s);
    hm_set_u8(HM_ROUTE_VALID + s, 0);
    mark_hero_view();
    for (int k = 0; k < ROOM_COUNT; ++k) {
        hm_set_route_distance(back, k, 0);
        uint16_t weight = 1;
        if (s == 0) {
            hm_report(0x3356);
            uint8_t mark = hm_u8(HM_ROOM_VIEW_MARK + k);
            hm_report(0x32C4);
            weight = static_cast<uint16_t>(mark + hm_u16(HM_FALL_WEIGHT + 2 * k));
        }
        hm_report(0x330C);
        hm_set_u16(HM_ROUTE_WEIGHT + 2 * k, weight);
    }
    for (int k = 1; k < CHARACTERS; ++k) {
        if (hm_u8(HM_ACTIVE + k) != 0 && !hm_kind6_target(k)) {
            hm_report(0x3320);
            int place = HM_ROUTE_WEIGHT + 2 * room_of(k);
            hm_set_u16(place, hm_u16(place) + static_cast<uint32_t>(OCCUPIED_COST));
        }
    }
    hm_set_u8(HM_ROUTE_QUEUE_HEAD + s, 0);
    hm_set_u8(HM_ROUTE_TARGET_ROOM + s, target);
    hm_set_u8(HM_ROUTE_QUEUE + 256 * s, target);
    hm_set_u8(HM_ROUTE_QUEUE_TAIL + s, 1);
    hm_set_route_distance(back, target, 1);
}

// ---- Newcomers ------------------------------------------------------------------------------

void headless_melee_set_up_character(int i, int b)
{
    hm_report(0x4794);
    auto r = static_cast<uint8_t>(b);
    hm_set_u8(HM_ROOM + i, r);
    hm_set_u8(HM_ACTIVE + i, 1);
    hm_set_u8(HM_MOVE_DIR + i, 2u * static_cast<uint8_t>(hm_random_below(4)));
    hm_set_u8(HM_POSE + i, 0);
    hm_set_u16(HM_TURN_COUNT + 2 * i, 0);
    hm_set_u8(HM_NOTICED_HERO + i, 0);
    hm_set_u8(HM_WITNESS + i, 0);
    hm_set_u8(HM_FACE_HERO + i, 0);
    hm_set_u8(HM_TURN_SIDE + i, static_cast<uint8_t>(hm_random_below(100)) & 1u);
    for (int table : {HM_WOUNDS, HM_IN_FIGHT, HM_FIGHT_STATE, HM_WALL_BUMP}) {
        hm_set_u8(table + i, 0);
    }
    pick_level(i);
    pick_mode(i);
    hm_report(0x2346);
    hm_set_u8(headless_melee_room_record(r, ROOM_MARK), 0);
    hm_set_alert_state_2(i, ALERT_CALM);
    headless_melee_update_view_slot(i);
    init_character_flag(i);
    reset_character_timers(i);
    headless_melee_set_action_delay(i);
    hm_set_route_slot(i, 2);
    place_character_in_room(i);
    hm_row_column_from_cell(i);
    headless_melee_place_character(i);
    int placed = HM_FLOOR_PEOPLE_PLACED + 2 * hm_u8(HM_CURRENT_FLOOR);
    hm_set_u16(placed, hm_u16(placed) + 1u);
}

// A room that holds someone, or that route slot 0 cannot reach, is refused
// and the slot stays free.
void headless_melee_place_in_room(int i, int b)
{
    hm_report(0x475E);
    if (hm_room_has_character(static_cast<uint8_t>(b))) {
        return;
    }
    hm_report(0xC776);
    if (hm_route_distance(hm_u8(HM_ROUTE_FRONT_TABLE), b) == 0) {
        return;
    }
    headless_melee_set_up_character(i, b);
}

// ---- Reveals ----------------------------------------------------------------------------------

void headless_melee_reveal_room(int b)
{
    hm_report(0x2B38);
    if (hm_u8(HM_REVEALED_THIS_PASS) == 0) {
        hm_set_u8(HM_REVEALED_THIS_PASS, 1);
        int tag = headless_melee_room_tag(b);
        if (tag == 0) {
            headless_melee_reveal_view_from_room(0, b);
        } else {
            Hall h = reveal_hall(static_cast<uint8_t>(b), tag);
            maybe_bring_in(h, tag);
            set_pending_rect(h);
        }
    }
    headless_melee_check_fight_over();
}

// Room b seen by character n: the hero makes it present (a hall all at
// once); a pair of the hero and another there alerts the other.
void headless_melee_reveal_and_alert(int n, int b)
{
    hm_report(0x2DC6);
    auto r = static_cast<uint8_t>(b);
    if (n == 0 && headless_melee_room_present(r) == 0) {
        if (headless_melee_room_tag(r) != 0) {
            headless_melee_reveal_room(r);
        } else {
            headless_melee_set_room_present(r, 1);
            for (int page : {4, 2, 0}) {
                headless_melee_build_room(page, r);
            }
        }
    }
    for (int i = 0; i < CHARACTERS; ++i) {
        if (hm_u8(HM_ACTIVE + i) != 0 && hm_fully_in_view(i) && i != n && room_of(i) == r) {
            alert_character(std::min(n, i), std::max(n, i));
        }
    }
    if (hm_u8(SOMEONE_NOTICED) != 0) {
        headless_melee_redraw_view();
        hm_set_u8(SOMEONE_NOTICED, 0);
    }
}

void headless_melee_reveal_view_from_room(int n, int b)
{
    hm_report(0xB86C);
    if (n == 0) {
        for (int i = 1; i < CHARACTERS; ++i) {
            hm_set_u8(HM_NOTICED_HERO + i, 0);
        }
    } else {
        hm_set_u8(HM_NOTICED_HERO + n, 0);
    }
    hm_set_u8(HM_REVEALED_THIS_PASS, 0);
    hm_set_u8(SOMEONE_NOTICED, 0);
    headless_melee_reveal_and_alert(n, b);
    for (int d = 0; d < 8; d += 2) {
        look_along(n, static_cast<uint8_t>(b), d);
    }
}
