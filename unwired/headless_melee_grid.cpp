// The second form's room grid, geometry and distance tests: the small
// look-ups the other routines share, on the data image by DS offset, each
// reporting the live routines it stands for in the order they are entered.
#include "unwired/headless_melee_internal.h"

namespace {
constexpr int ROOM_PASSAGE_TOP = 1;
constexpr int ROOM_PASSAGE_LEFT = 2;
constexpr int FLOOR_PEOPLE_LIMIT = 13374; // word by floor
constexpr int SIGHT_RANGE = 14784;        // byte by mode & 1
constexpr int MAP_COLUMNS = 77;
constexpr int MAP_CELLS = 7546;
constexpr int ROOM_COUNT = 154;

constexpr uint8_t ALERT_CALM = 1, ALERT_HOSTILE = 2;
constexpr uint8_t FAR = 14, NEAR = 8;
constexpr uint8_t FLOORS_BUILDING = 1;

// Each difference at most r, and the sum of their terms at most r's term
// (r's read first, then dr's, then dc's).
bool within(uint8_t dc, uint8_t dr, uint8_t r)
{
    if (dc > r || dr > r) {
        return false;
    }
    int limit = hm_distance_term(r);
    int sum = hm_distance_term(dr);
    sum += hm_distance_term(dc);
    return sum <= limit;
}

// The room across side d of room r: the step only to the right and below,
// where the side's byte is kept on the neighbour (1000:21DE).
uint8_t neighbour_room(int r, int d)
{
    hm_report(0x21DE);
    int side = d & 6;
    auto room = static_cast<uint8_t>(r);
    if (side == 2 || side == 4) {
        return static_cast<uint8_t>(room + hm_s8(HM_ROOM_STEP + side / 2));
    }
    return room;
}

int passage_field(int d)
{
    return (d & 2) != 0 ? ROOM_PASSAGE_LEFT : ROOM_PASSAGE_TOP;
}

// The one setter behind the four of 1000:215C; its callers pass 1 or 2.
void set_passage(int r, int d, int v)
{
    hm_report(0x215C);
    if (static_cast<uint8_t>(r) == 32 && (d & 0xFF) == 0 && (v & 0xFF) != 0) {
        hm_report(0x21DC);
    }
    uint8_t q = neighbour_room(r, d);
    hm_set_u8(headless_melee_room_record(q, 1 + ((d >> 1) & 1)), static_cast<uint8_t>(v));
}

// Another character blocks room r for i (1000:1658); a calm one meeting a
// hostile one at the boundary calms it.
bool room_occupied(int i, uint8_t r)
{
    hm_report(0x1658);
    bool found = false;
    for (int j = 1; j < 7; ++j) {
        uint8_t room_j = hm_u8_at(HM_ROOM, j);
        if (j == i || hm_u8_at(HM_ACTIVE, j) == 0 || room_j != r || r == hm_u8_at(HM_ROOM, 0) ||
            room_j == hm_u8_at(HM_ROOM, i) || headless_melee_special_character_test(i, j) != 0) {
            continue;
        }
        found = true;
        if (hm_u8_at(HM_ALERT_STATE, i) == ALERT_CALM && hm_u8_at(HM_ALERT_STATE, j) == ALERT_HOSTILE) {
            hm_set_alert_state(j, ALERT_CALM);
        }
        if (hm_u8_at(HM_ALERT_STATE, j) == ALERT_CALM && hm_u8_at(HM_ALERT_STATE, i) == ALERT_HOSTILE) {
            hm_set_alert_state(i, ALERT_CALM);
        }
    }
    return found;
}

} // namespace

// ---- Rooms and their records ----------------------------------------------------

int headless_melee_abs_difference(int a, int b)
{
    hm_report(0x1766);
    auto x = static_cast<uint8_t>(a), y = static_cast<uint8_t>(b);
    int high = hm_larger(x, y);
    int low = hm_smaller(x, y);
    return static_cast<uint8_t>(high - low);
}

int hm_larger(int a, int b)
{
    hm_report(0x1746);
    auto x = static_cast<int16_t>(a), y = static_cast<int16_t>(b);
    return x < y ? y : x;
}

// Room kinds 128-255 count as below 3: the test is signed.
int headless_melee_building_kind_row_test(int k)
{
    hm_report(0x2A10);
    auto kind = static_cast<int8_t>(hm_u8(HM_ROOM_KIND + static_cast<uint8_t>(k)));
    switch (hm_u8(HM_BUILDING_KIND)) {
    case 2:
        return kind == 6 || kind == 7 || kind < 3 ? 1 : 0;
    case 3:
        return kind == 13 ? 1 : 0;
    default:
        return 0;
    }
}

int headless_melee_tagged_room_left()
{
    hm_report(0x4D4E);
    bool left = true;
    if (hm_u8(HM_MISSION_KIND) == 21) {
        bool found = false;
        for (int r = 0; r < ROOM_COUNT; ++r) {
            if (headless_melee_room_tag(r) != 0 && headless_melee_room_present(r) == 0) {
                hm_report(0x4DBE);
                found = true;
            }
        }
        left = found;
    }
    int floor = hm_u8(HM_CURRENT_FLOOR);
    return left && hm_u16(HM_FLOOR_PEOPLE_PLACED + 2 * floor) < hm_u16(FLOOR_PEOPLE_LIMIT + 2 * floor) ? 1
                                                                                                       : 0;
}

int headless_melee_rooms_same_tag(int a, int b)
{
    hm_report(0x6B42);
    uint8_t ta = headless_melee_room_tag(a);
    return ta == headless_melee_room_tag(b) ? 1 : 0;
}

int headless_melee_room_centre_cell(int k)
{
    hm_report(0x8A88);
    int row = headless_melee_room_row(k);
    int column = headless_melee_room_column(k);
    return static_cast<uint16_t>(row * 539 + column * 7 + 234);
}

int headless_melee_room_on_border(int k)
{
    hm_report(0xAD2C);
    uint8_t row = headless_melee_room_row(k);
    uint8_t column = headless_melee_room_column(k);
    return row == 0 || row == 13 || column == 0 || column == 10 ? 1 : 0;
}

// A room off the ring answers its column, as the live one leaves it.
int headless_melee_room_border_side(int k)
{
    hm_report(0xAD7A);
    uint8_t row = headless_melee_room_row(k);
    uint8_t column = headless_melee_room_column(k);
    if (row == 0) {
        return 0;
    }
    if (row == 13) {
        return 4;
    }
    if (column == 0) {
        return 6;
    }
    if (column == 10) {
        return 2;
    }
    return column;
}

// A hero's room without a tag sees nobody this way.
int headless_melee_sight_test(int i)
{
    hm_report(0x6AF2);
    uint8_t ra = hm_u8_at(HM_ROOM, 0), rb = hm_u8_at(HM_ROOM, i);
    if (headless_melee_room_tag(ra) == 0) {
        return 0;
    }
    uint8_t tb = headless_melee_room_tag(rb);
    return headless_melee_room_tag(ra) == tb ? 1 : 0;
}

// An odd direction reads the side d & 6.
int headless_melee_passage_kind(int r, int dir)
{
    hm_report(0x20F2);
    int side = dir & 6;
    uint8_t q = neighbour_room(r, side);
    return hm_u8(headless_melee_room_record(q, passage_field(side)));
}

void headless_melee_close_passage(int r, int dir)
{
    set_passage(r, dir, 1);
}

void headless_melee_set_passage_left(int r, int v)
{
    set_passage(r, 6, v);
}

void headless_melee_set_passage_right(int r, int v)
{
    set_passage(r, 2, v);
}

void headless_melee_set_passage_below(int r, int v)
{
    set_passage(r, 4, v);
}

// ---- Characters on the grid -----------------------------------------------------

// Drawn sub_step pixels short of the cell it walks into.
void headless_melee_place_character(int i)
{
    hm_report(0x8824);
    uint16_t cell = hm_u16(HM_CELL + 2 * i);
    auto row = static_cast<uint8_t>(cell / MAP_COLUMNS);
    auto column = static_cast<uint8_t>(cell % MAP_COLUMNS);
    hm_set_u8(HM_ROW + i, row);
    hm_set_u8(HM_COLUMN + i, column);
    auto x = static_cast<uint16_t>(4 * column);
    auto y = static_cast<uint16_t>(4 * row);
    uint8_t s = hm_u8_at(HM_SUB_STEP, i);
    static constexpr int8_t DX[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    static constexpr int8_t DY[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    uint8_t d = hm_u8_at(HM_MOVE_DIR, i);
    if (d < 8) {
        x = static_cast<uint16_t>(x + DX[d] * s);
        y = static_cast<uint16_t>(y + DY[d] * s);
    }
    hm_set_u16(HM_PIXEL_X + 2 * i, x);
    hm_set_u16(HM_PIXEL_Y + 2 * i, y);
}

void headless_melee_destination_pixels(int i)
{
    hm_report(0x1096);
    hm_report(0x3972);
    hm_set_u16(HM_WAYPOINT_X + 2 * i, 4 * (hm_u16(HM_WAYPOINT_CELL + 2 * i) % MAP_COLUMNS));
    hm_report(0x3986);
    hm_set_u16(HM_WAYPOINT_Y + 2 * i, 4 * (hm_u16(HM_WAYPOINT_CELL + 2 * i) / MAP_COLUMNS));
}

// Under way, the marker stays where it is.
void headless_melee_set_destination_here(int i)
{
    hm_report(0x0E14);
    if (hm_u8_at(HM_ACTION_PHASE, i) != 0) {
        return;
    }
    hm_report(0x395E);
    hm_set_u16(HM_WAYPOINT_CELL + 2 * i, hm_u16(HM_CELL + 2 * i));
    headless_melee_destination_pixels(i);
    hm_report(0x394C);
    hm_set_u8(HM_WAYPOINT_FACING + i, hm_u8_at(HM_FACING, i) & 6);
}

// Always straight: on an exact diagonal a's own facing & 6.
int headless_melee_direction_between(int a, int b)
{
    hm_report(0x8986);
    uint8_t ca = hm_u8_at(HM_COLUMN, a), cb = hm_u8_at(HM_COLUMN, b);
    uint8_t ra = hm_u8_at(HM_ROW, a), rb = hm_u8_at(HM_ROW, b);
    int dc = headless_melee_abs_difference(ca, cb);
    int dr = headless_melee_abs_difference(ra, rb);
    if (dc == dr) {
        return hm_u8_at(HM_FACING, a) & 6;
    }
    if (dc < dr) {
        return ra <= rb ? 4 : 0;
    }
    return ca <= cb ? 2 : 6;
}

// The trail lags behind the hero the more, the lower the melee's level.
int headless_melee_near_hero_trail(int r, int i)
{
    hm_report(0x7816);
    uint16_t t = hm_hero_trail_cell();
    auto column = static_cast<uint8_t>(t % MAP_COLUMNS);
    auto row = static_cast<uint8_t>(t / MAP_COLUMNS);
    auto dc = static_cast<uint8_t>(headless_melee_abs_difference(hm_u8_at(HM_COLUMN, i), column));
    auto dr = static_cast<uint8_t>(headless_melee_abs_difference(hm_u8_at(HM_ROW, i), row));
    return within(dc, dr, static_cast<uint8_t>(r)) ? 1 : 0;
}

// 8 stands for 8 or nearer, 14 for too far.
int headless_melee_distance_to_hero(int i)
{
    hm_report(0x75C4);
    auto dc =
        static_cast<uint8_t>(headless_melee_abs_difference(hm_u8_at(HM_COLUMN, 0), hm_u8_at(HM_COLUMN, i)));
    auto dr = static_cast<uint8_t>(headless_melee_abs_difference(hm_u8_at(HM_ROW, 0), hm_u8_at(HM_ROW, i)));
    if (dc > FAR || dr > FAR) {
        return FAR;
    }
    int s = hm_distance_term(dc);
    s += hm_distance_term(dr);
    for (int n = 13; n >= NEAR; --n) {
        if (s > hm_distance_term(n)) {
            return n + 1;
        }
    }
    return NEAR;
}

int headless_melee_hero_within_8(int i)
{
    hm_report(0x7788);
    if (hm_u8_at(HM_NOTICED_HERO, i) == 0) {
        return 0;
    }
    auto dc =
        static_cast<uint8_t>(headless_melee_abs_difference(hm_u8_at(HM_COLUMN, i), hm_u8_at(HM_COLUMN, 0)));
    auto dr = static_cast<uint8_t>(headless_melee_abs_difference(hm_u8_at(HM_ROW, i), hm_u8_at(HM_ROW, 0)));
    return within(dc, dr, NEAR) ? 1 : 0;
}

int headless_melee_sees_character(int a, int b, int extra)
{
    hm_report(0xA65C);
    if (headless_melee_direction_between(a, b) != hm_u8_at(HM_FACING, a)) {
        return 0;
    }
    int dc = headless_melee_abs_difference(hm_u8_at(HM_COLUMN, a), hm_u8_at(HM_COLUMN, b));
    int dr = headless_melee_abs_difference(hm_u8_at(HM_ROW, a), hm_u8_at(HM_ROW, b));
    if (dc >= 2 && dr >= 2) {
        return 0;
    }
    int reach = hm_u8(SIGHT_RANGE + (hm_u8_at(HM_MODE, a) & 1));
    return dc + dr < reach + static_cast<uint8_t>(extra) ? 1 : 0;
}

// All four tests are made, whatever the first ones gave.
int headless_melee_special_character_test(int a, int b)
{
    hm_report(0x1F1E);
    hm_report(0x1FB0);
    int s = 0;
    if (hm_kind6_target(a) && b != 0) {
        s = 1;
    }
    if (hm_kind6_target(b) && a != 0) {
        s = 1;
    }
    if (hm_is_mission_character(a) && hm_u8_at(HM_HIDER, b) != 0) {
        s = 1;
    }
    if (hm_is_mission_character(b) && hm_u8_at(HM_HIDER, a) != 0) {
        s = 1;
    }
    if (s == 1) {
        hm_report(0x1FB2);
    }
    return s;
}

// Only walls stop the hero, and everyone outside the building of floors.
int headless_melee_step_possible(int i, int cell, int dir)
{
    hm_report(0x7ECE);
    auto next = static_cast<uint16_t>(cell + hm_s8(HM_CELL_STEP + (dir & 7)));
    if (i != 0 && hm_u8(HM_BUILDING_KIND) == FLOORS_BUILDING) {
        uint8_t r =
            next < MAP_CELLS ? static_cast<uint8_t>(hm_room_of_cell(next)) : static_cast<uint8_t>(ROOM_COUNT);
        if (room_occupied(i, r)) {
            return 0;
        }
    }
    return hm_cell_is_zero(next) ? 0 : 1;
}
