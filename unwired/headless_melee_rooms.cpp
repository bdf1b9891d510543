// The second form's room tests, routes, looking around, the alarm, the
// placing of characters in rooms and the hero's arrival on a floor. Each
// function follows the live routine it is named after, reporting every
// routine the live one enters, also those written out here, in order.
#include <array>

#include "unwired/headless_melee_internal.h"

namespace {

// ---- Fields ------------------------------------------------------------------------
constexpr int OBJECTIVE_ROOM_FLAG = 72;
constexpr int PLACING_SWITCH = 13366;
constexpr int ROUTE_LAST_ROOM = 29562;
constexpr int MAP_PASS_BYTE = 33070;
constexpr int ENTRY_ROOM = 39671;
constexpr int OBJECTIVE_TAG = 44659;

constexpr int ROOM_TAG = 3;
constexpr int ROOM_COUNT = 154, ROOM_COLUMNS = 11, ROOM_ROWS = 14;
constexpr int ROUTE_TABLE_SIZE = 308;
constexpr int MAP_CELLS = 7546;
constexpr uint8_t MAP_OPEN = 255;
constexpr uint8_t PASSAGE_OPEN = 0, PASSAGE_WALL = 1, PASSAGE_DOOR = 2, PASSAGE_GAP = 3;
constexpr uint8_t ALERT_CALM = 1, ALERT_HOSTILE = 2;
constexpr uint8_t FAR = 14, SHOWS_BELOW = 9, HIDDEN_MODE = 4;
constexpr uint8_t ALARM_BORDER = 4;
constexpr uint16_t ALARM_FLASH_TICKS = 30;
constexpr uint8_t RING_FULL = 255;
// After this many draws a room search takes the first fitting room in room
// order, else the last room drawn.
constexpr int ROOM_DRAW_LIMIT = 10000;

// The FloorSave copies of characters 1-6: slot 7 * floor + k.
struct SavedField {
    int live, saved;
};
constexpr SavedField SAVED_BYTES[] = {
    {HM_ACTIVE, 29541}, {HM_FACING, 33046},          {HM_ALERT_STATE, 39773}, {HM_MODE, 39800},
    {HM_WOUNDS, 30182}, {HM_CHARACTER_LEVEL, 39752}, {HM_ROOM, 30513},
};
// What a restored character must not carry over from whoever used its
// entry on the floor left.
constexpr int IDLE_ON_RESTORE[] = {HM_SUB_STEP,  HM_IN_FIGHT,     HM_FIGHT_STATE,
                                   HM_FACE_HERO, HM_PENDING_FLAG, HM_ACTION_PHASE};

uint8_t room_of(int i)
{
    return hm_u8_at(HM_ROOM, i);
}
bool alarm_raised()
{
    return hm_u8(HM_ALARM_RAISED) != 0;
}
int room_step(int d)
{
    return hm_s8(HM_ROOM_STEP + ((d & 7) >> 1));
}
// The room beyond side d of room k, in 8 bits.
uint8_t beyond(int k, int d)
{
    return static_cast<uint8_t>(k + room_step(d & 6));
}
// ---- Routines written out ------------------------------------------------------------

// ---- Route slots and tables --------------------------------------------------------

uint8_t slot_byte(int table, int s)
{
    return hm_u8(table + static_cast<uint8_t>(s));
}
void set_slot_byte(int table, int s, uint32_t v)
{
    hm_set_u8(table + static_cast<uint8_t>(s), v);
}
int ring_place(int s, uint8_t position)
{
    return HM_ROUTE_QUEUE + 256 * static_cast<uint8_t>(s) + position;
}
uint16_t room_route_weight(int room) // 1000:32FC
{
    hm_report(0x32FC);
    return hm_u16(HM_ROUTE_WEIGHT + 2 * static_cast<uint8_t>(room));
}
uint8_t route_slot_of(int i) // 1000:B85E
{
    hm_report(0xB85E);
    return hm_u8_at(HM_ROUTE_SLOT, i);
}
// The back table becomes the front one, complete (1000:C410).
void publish_route_table()
{
    hm_report(0xC410);
    uint8_t s = hm_u8(HM_ROUTE_BUILD_SLOT);
    uint8_t back = slot_byte(HM_ROUTE_BACK_TABLE, s);
    set_slot_byte(HM_ROUTE_BACK_TABLE, s, slot_byte(HM_ROUTE_FRONT_TABLE, s));
    set_slot_byte(HM_ROUTE_FRONT_TABLE, s, back);
    set_slot_byte(HM_ROUTE_VALID, s, 1);
}

// The waiting entries of slot s, one per room at its first place: an
// expansion reads the room's distance when it runs, so a later copy of a
// waiting room adds nothing the first one does not.
void compact_ring(int s)
{
    uint8_t head = slot_byte(HM_ROUTE_QUEUE_HEAD, s), tail = slot_byte(HM_ROUTE_QUEUE_TAIL, s);
    std::array<bool, 256> waiting{};
    uint8_t write = head;
    for (uint8_t read = head; read != tail; ++read) {
        uint8_t room = hm_u8(ring_place(s, read));
        if (!waiting[room]) {
            waiting[room] = true;
            hm_set_u8(ring_place(s, write++), room);
        }
    }
    set_slot_byte(HM_ROUTE_QUEUE_TAIL, s, write);
}

// One insertion more would make a full ring look empty.
void enqueue(int s, uint8_t room)
{
    if (static_cast<uint8_t>(slot_byte(HM_ROUTE_QUEUE_TAIL, s) - slot_byte(HM_ROUTE_QUEUE_HEAD, s)) ==
        RING_FULL) {
        compact_ring(s);
    }
    uint8_t tail = slot_byte(HM_ROUTE_QUEUE_TAIL, s);
    hm_set_u8(ring_place(s, tail), room);
    set_slot_byte(HM_ROUTE_QUEUE_TAIL, s, static_cast<uint8_t>(tail + 1));
}

// Draws rooms below n until one fits; after the draw bound the first room
// below n that fits, else the last room drawn.
template <typename Fits>
uint8_t bounded_room_draw(int n, Fits fits)
{
    uint8_t room = 0;
    for (int k = 0; k < ROOM_DRAW_LIMIT; ++k) {
        room = static_cast<uint8_t>(hm_random_below(n));
        if (fits(room)) {
            return room;
        }
    }
    for (int r = 0; r < n && r < 256; ++r) {
        if (fits(static_cast<uint8_t>(r))) {
            return static_cast<uint8_t>(r);
        }
    }
    return room;
}

// ---- Sides, sight and the alarm -------------------------------------------------------

// Side d of room k lies on the building's outer ring.
bool outer_side(int k, int d)
{
    uint8_t row = headless_melee_room_row(k);
    uint8_t column = headless_melee_room_column(k);
    switch (d & 6) {
    case 0:
        return row == 0;
    case 2:
        return column == ROOM_COLUMNS - 1;
    case 4:
        return row == ROOM_ROWS - 1;
    default:
        return column == 0;
    }
}

// How many active others notice the hero; any marks the route map stale
// (1000:6A82).
int noticing_scan()
{
    hm_report(0x6A82);
    int count = 0;
    for (int j = 1; j < 7; ++j) {
        if (hm_u8_at(HM_ACTIVE, j) != 0 && hm_hero_noticed(j)) {
            ++count;
        }
    }
    if (count != 0) {
        hm_mark_route_map_stale();
    }
    return count;
}

// Only the first raising does anything (1000:3CCE).
void raise_alarm()
{
    hm_report(0x3CCE);
    if (alarm_raised()) {
        return;
    }
    hm_set_u8(HM_ALARM_RAISED, 1);
    if (headless_melee_room_present(hm_u8(HM_OBJECTIVE_ROOM)) != 0) {
        hm_report(0x6FE0); // the objective check
        if (hm_u8(HM_OBJECTIVE_FLOOR) == hm_u8(HM_CURRENT_FLOOR) && hm_objective_room_flag() != 0) {
            headless_melee_objective_room_effect();
        }
    }
    hm_play_sound(); // the alarm
    if (hm_u8(HM_DISPLAY_KIND) == 0) {
        hm_report(0x081A); // CGA palette 0
        hm_set_u8(HM_ALARM_FLASH_PENDING, 1);
        hm_set_u16(HM_ALARM_FLASH_TIMER, ALARM_FLASH_TICKS);
    } else {
        hm_report(0xD6CC);
        hm_set_u8(HM_BORDER_COLOUR, ALARM_BORDER & 15);
        hm_report(0x0808); // the border through the video BIOS
    }
}

// ---- The ending and the floor build ---------------------------------------------------

// A passage side of room r set to a kind, through the shared setters:
// the upper side of r is the lower side of the room above it.
void set_side(int r, int d, uint8_t kind)
{
    switch (d & 7) {
    case 2:
        headless_melee_set_passage_right(r, kind);
        break;
    case 4:
        headless_melee_set_passage_below(r, kind);
        break;
    case 6:
        headless_melee_set_passage_left(r, kind);
        break;
    default:
        if (kind == PASSAGE_WALL) {
            headless_melee_close_passage(r, 0);
        } else {
            headless_melee_set_passage_below(static_cast<uint8_t>(r - room_step(4)), kind);
        }
        break;
    }
}

// Every side of room r and the side facing it of each neighbour walled
// (1000:2840).
void wall_room_sides(int r)
{
    hm_report(0x2840);
    for (int d = 0; d < 8; d += 2) {
        set_side(r, d, PASSAGE_WALL);
        set_side(static_cast<uint8_t>(r + room_step(d)), (d + 4) & 7, PASSAGE_WALL);
    }
}

// The outer ring's passages (1000:26E8); a building kind outside 1-3 gets
// a ring of walls.
void set_border_passages()
{
    hm_report(0x26E8);
    uint8_t building = hm_u8(HM_BUILDING_KIND);
    uint8_t e = building == 2 || building == 3 ? PASSAGE_DOOR : PASSAGE_WALL;
    if (building != 1) {
        for (int r = 0; r < ROOM_COUNT; ++r) {
            for (int d = 0; d < 8; d += 2) {
                set_side(r, d, PASSAGE_OPEN);
            }
        }
    }
    for (int j = 0; j < ROOM_COLUMNS; ++j) {
        set_side(j, 0, e);
        set_side(143 + j, 4, e);
    }
    for (int r = 0; r <= 143; r += ROOM_COLUMNS) {
        set_side(r, 6, e);
        set_side(r + 10, 2, e);
    }
    if (hm_u8_at(HM_ACTIVE, 0) != 0 && hm_u8(HM_CURRENT_FLOOR) == 0) {
        set_side(hm_u8(ENTRY_ROOM), 4, PASSAGE_DOOR);
    }
    if (building == 3) {
        for (int row = 1; row <= 12; ++row) {
            for (int column = 1; column <= 9; ++column) {
                uint8_t r = headless_melee_room_at(row, column);
                if (headless_melee_room_kind(r) == 13) {
                    wall_room_sides(r);
                }
            }
        }
    }
}

// A fresh map: every cell open, the border, the ring's passages
// (1000:C798 with 1000:A02A).
void new_floor_map()
{
    hm_report(0xC798);
    hm_set_u8(MAP_PASS_BYTE, 0);
    hm_report(0xA02A);
    for (int c = 0; c < MAP_CELLS; ++c) {
        hm_report(0xA0BA);
        hm_set_u8(HM_BUILDING_MAP + c, MAP_OPEN);
    }
    headless_melee_map_put_border();
    set_border_passages();
    headless_melee_map_put_border();
}

// The same ornament at the room's centre on pages 4, 2 and 0 (1000:2986).
void draw_room_ornament(int k)
{
    hm_report(0x2986);
    int n = 371 + hm_random_below(4);
    headless_melee_room_column(k); // the x of the figure, dropped with the driver call
    int y = 28 * headless_melee_room_row(k) + 14;
    for (int page : {4, 2, 0}) {
        headless_melee_draw_figure(page, n, y);
    }
}

// Rows from the top, columns from the right: the order of the ornaments'
// draws in the melee's random sequence (1000:2898).
void build_floor_rooms()
{
    hm_report(0x2898);
    bool with_floors = hm_u8(HM_BUILDING_KIND) == 1;
    for (int row = 0; row < ROOM_ROWS; ++row) {
        for (int column = ROOM_COLUMNS - 1; column >= 0; --column) {
            uint8_t k = headless_melee_room_at(row, column);
            bool mark = with_floors ? hm_mission_has_target() : true;
            if (mark) {
                headless_melee_set_room_present(k, 1);
            }
            headless_melee_build_room(4, k);
            if (headless_melee_room_present(k) != 0) {
                headless_melee_build_room(2, k);
            }
            if (hm_mission_has_target() && headless_melee_room_tag(k) == 0 && hm_u8(HM_BUILDING_KIND) == 1 &&
                hm_count_doors(k) == 0 && hm_random_below(3) == 0) {
                draw_room_ornament(k);
            }
        }
    }
}

// The map first, the pages cleared, the view on the hero, the rooms, then
// page 4 copied to the view page and the screen (1000:C7A8).
void build_floor()
{
    hm_report(0xC7A8);
    new_floor_map();
    headless_melee_show_page(0);
    headless_melee_show_page(2);
    headless_melee_show_page(4);
    hm_report(0xD6F0);
    hm_set_u16(HM_VIEW_TOP, headless_melee_view_top_for_y(hm_u16(HM_PIXEL_Y)));
    headless_melee_set_view_start();
    build_floor_rooms();
    for (int to : {2, 0}) {
        hm_report(0xD620);
        headless_melee_copy_rect(4, 0, 400, to);
    }
    headless_melee_map_put_border();
}

// ---- The floor's people and routes ----------------------------------------------------

int highest_free_slot()
{
    for (int k = 6; k >= 1; --k) {
        if (hm_u8_at(HM_ACTIVE, k) == 0) {
            return k;
        }
    }
    return 0;
}

// A room for a guard or the kind-6 target: outside the halls, empty, not a
// scene room, not the objective's hall.
bool guard_room_fits(uint8_t r)
{
    return hm_u8(headless_melee_room_record(r, ROOM_TAG)) == 0 && !hm_room_has_character(r) &&
           headless_melee_building_kind_row_test(r) == 0 && headless_melee_room_has_marked_tag(r) == 0;
}

// A slow machine takes only the first four guards.
void place_guard_line()
{
    struct Guard {
        int slot, column;
    };
    constexpr Guard GUARDS[] = {{6, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 7}};
    int count = hm_u8(HM_SLOW_MACHINE) != 0 ? 4 : 6;
    for (int k = 0; k < count; ++k) {
        uint8_t r = headless_melee_room_at(7, GUARDS[k].column);
        headless_melee_place_hostile_in_room(GUARDS[k].slot, r);
        if (GUARDS[k].slot == 6) {
            hm_set_u8(HM_MODE + 6, 3);
        }
    }
}

// A fresh floor's people (1000:45CA).
void place_others()
{
    hm_report(0x45CA);
    uint8_t mission = hm_u8(HM_MISSION_KIND);
    if (mission == 27) {
        place_guard_line();
        return;
    }
    if (mission == 6) {
        headless_melee_place_other();
        hm_set_u8(HM_MODE + 6, 0);
        hm_set_route_slot(6, 3);
    }
    int attempts = 3 + hm_random_below(3);
    if (mission == 5 || mission == 13) {
        attempts = 6;
    }
    if (hm_u8(HM_SLOW_MACHINE) != 0) {
        attempts = hm_smaller(attempts, 4);
    }
    for (int a = 0; a < static_cast<uint16_t>(attempts); ++a) {
        if (hm_u8(PLACING_SWITCH) != 0) {
            headless_melee_place_other();
        }
    }
}

// A byte, as the callers take it.
int floor_slot(int k) // 1000:725C
{
    hm_report(0x725C);
    return static_cast<uint8_t>(k + 7 * hm_u8(HM_CURRENT_FLOOR));
}

// A restored character starts idle (1000:734A).
void restore_character(int k)
{
    hm_report(0x734A);
    int slot = floor_slot(k);
    uint8_t active = hm_u8(SAVED_BYTES[0].saved + slot);
    hm_set_u8(HM_ACTIVE + k, active);
    if (active == 0) {
        return;
    }
    for (const SavedField& field : SAVED_BYTES) {
        hm_set_u8(field.live + k, hm_u8(field.saved + slot));
    }
    hm_set_u16(HM_CELL + 2 * k, hm_u16(HM_SAVED_CELL + 2 * slot));
    for (int table : IDLE_ON_RESTORE) {
        hm_set_u8(table + k, 0);
    }
    hm_row_column_from_cell(k);
    headless_melee_place_character(k);
}

// The hero's cell on arrival: his room's centre the first time, else one
// cell past where he left the floor, the way he was moving (1000:7464).
uint16_t floor_entry_cell()
{
    hm_report(0x7464);
    uint8_t floor = hm_u8(HM_CURRENT_FLOOR);
    if (hm_u8(HM_FLOOR_VISITED + floor) == 0) {
        return static_cast<uint16_t>(headless_melee_room_centre_cell(room_of(0)));
    }
    int step = hm_s8(HM_CELL_STEP + hm_u8(HM_MOVE_DIR));
    return static_cast<uint16_t>(hm_u16(HM_FLOOR_HERO_CELL + 2 * floor) + step);
}

// A random untagged room without doors for slot 2 (1000:44DA).
void build_route_slot2()
{
    hm_report(0x44DA);
    if (hm_u8(HM_BUILDING_KIND) != 1) {
        return;
    }
    uint8_t room = bounded_room_draw(
        ROOM_COUNT, [](uint8_t r) { return headless_melee_room_tag(r) == 0 && hm_count_doors(r) == 0; });
    hm_rebuild_route_slot(2, room);
}

// Slot 3 leads out: kind 2's far room, else the floor's way down
// (1000:6DA6).
void build_route_slot3()
{
    hm_report(0x6DA6);
    uint8_t kind = hm_u8(HM_BUILDING_KIND);
    if (kind != 1 && kind != 2) {
        return;
    }
    uint8_t target = 0;
    if (kind == 2) {
        target = slot_byte(HM_ROUTE_FAR_ROOM, 0);
    } else if (hm_u8(HM_CURRENT_FLOOR) == 0) {
        target = static_cast<uint8_t>(headless_melee_exit_room());
    } else {
        target = static_cast<uint8_t>(hm_u16(HM_STAIRS_DOWN_ROOM + 2 * hm_u8(HM_CURRENT_FLOOR)));
    }
    hm_rebuild_route_slot(3, target);
}

void build_start_routes() // 1000:44A4
{
    hm_report(0x44A4);
    hm_rebuild_route_slot(0, room_of(0));
    build_route_slot3();
    build_route_slot2();
    if (hm_mission_target_alerted() != 0 && hm_u8(HM_OBJECT_FLOOR) == hm_u8(HM_CURRENT_FLOOR)) {
        hm_rebuild_route_slot(1, hm_u8(HM_MISSION_ROOM));
    }
}

} // namespace

// ---- Leaves the other files share ------------------------------------------------

uint8_t hm_objective_room_flag() // 1000:0676
{
    hm_report(0x0676);
    uint8_t flag = 0;
    if (hm_building_has_floors() && !hm_mission_has_target()) {
        flag = hm_u8(OBJECTIVE_ROOM_FLAG);
    }
    return flag;
}

int hm_count_doors(int r) // 1000:2A6E
{
    hm_report(0x2A6E);
    int n = 0;
    for (int d = 0; d < 8; d += 2) {
        if (static_cast<uint8_t>(headless_melee_passage_kind(r, d)) == PASSAGE_DOOR) {
            ++n;
        }
    }
    return n;
}

uint16_t hm_route_distance(int t, int room) // 1000:C43E
{
    hm_report(0xC43E);
    return hm_u16(HM_ROUTE_TABLES + ROUTE_TABLE_SIZE * static_cast<uint8_t>(t) +
                  2 * static_cast<uint8_t>(room));
}

void hm_set_route_distance(int t, int room, uint16_t v) // 1000:C45C
{
    hm_report(0xC45C);
    hm_set_u16(HM_ROUTE_TABLES + ROUTE_TABLE_SIZE * static_cast<uint8_t>(t) + 2 * static_cast<uint8_t>(room),
               v);
}

// A look passes side d of room r (1000:2AE0); in building kind 2 not into
// a tagged room.
bool hm_view_passes(int r, int d)
{
    hm_report(0x2AE0);
    if (hm_u8(HM_BUILDING_KIND) == 2 && headless_melee_room_tag(beyond(r, d)) != 0) {
        return false;
    }
    auto kind = static_cast<uint8_t>(headless_melee_passage_kind(r, d & 6));
    return kind == PASSAGE_OPEN || kind == PASSAGE_GAP;
}

// The room across side d of room r when it lies on the grid in r's row or
// column (the room step bytes agreeing); damaged step bytes cannot lead a
// look elsewhere.
bool hm_room_across(uint8_t room, int d, uint8_t& next)
{
    if (room >= ROOM_COUNT) {
        return false;
    }
    int row = room / ROOM_COLUMNS, column = room % ROOM_COLUMNS;
    int n = static_cast<uint16_t>(room + room_step(d));
    switch (d & 6) {
    case 0:
        if (row == 0 || n != room - ROOM_COLUMNS) {
            return false;
        }
        break;
    case 2:
        if (column == ROOM_COLUMNS - 1 || n != room + 1) {
            return false;
        }
        break;
    case 4:
        if (row == ROOM_ROWS - 1 || n != room + ROOM_COLUMNS) {
            return false;
        }
        break;
    default:
        if (column == 0 || n != room - 1) {
            return false;
        }
        break;
    }
    next = static_cast<uint8_t>(n);
    return true;
}

// ---- Room tests ----------------------------------------------------------------------

int headless_melee_room_has_marked_tag(int k)
{
    hm_report(0x5478);
    if (hm_u8(HM_BUILDING_KIND) == 1 && !hm_mission_has_target() && hm_objective_room_flag() != 0 &&
        hm_u8(HM_OBJECTIVE_FLOOR) == hm_u8(HM_CURRENT_FLOOR)) {
        return headless_melee_room_tag(k) == hm_u8(OBJECTIVE_TAG) ? 1 : 0;
    }
    return 0;
}

// An outer side answers 0 without looking beyond the grid: no route leaves
// the building.
int headless_melee_room_exit_open(int k, int dir)
{
    hm_report(0x3740);
    dir = static_cast<uint8_t>(dir);
    if (outer_side(k, dir) || (dir == 4 && headless_melee_room_row(k) >= 13)) {
        return 0;
    }
    auto kind = static_cast<uint8_t>(headless_melee_passage_kind(k, dir));
    uint8_t next = beyond(k, dir);
    switch (hm_u8(HM_BUILDING_KIND)) {
    case 1: {
        bool shut = hm_mission_table_b() != 0 && hm_objective_room_flag() != 0 &&
                    headless_melee_room_has_marked_tag(next) == 1;
        return !shut && kind != PASSAGE_WALL ? 1 : 0;
    }
    case 2:
        if (kind == PASSAGE_OPEN) {
            uint8_t next_kind = headless_melee_room_kind(next);
            return next_kind == 8 || next_kind == 5 || next_kind == 3 || next_kind == 4 ? 1 : 0;
        }
        return 0;
    case 3:
        return headless_melee_room_kind(next) != 13 && kind == PASSAGE_OPEN ? 1 : 0;
    default:
        return kind;
    }
}

// In building kind 2 a room beyond the grid counts as untagged, so the wall
// test decides and the outer doors stay reachable.
int headless_melee_way_blocked(int i, int dir)
{
    hm_report(0x59C2);
    uint8_t room = room_of(i);
    if (i != 0 && headless_melee_room_exit_open(room, dir) == 0) {
        return 1;
    }
    if (hm_u8(HM_BUILDING_KIND) == 2) {
        if (headless_melee_room_on_border(room) != 0 && headless_melee_room_border_side(room) != 0) {
            return 0;
        }
        if (!outer_side(room, dir) && headless_melee_room_tag(beyond(room, dir)) != 0) {
            return 1;
        }
    }
    return static_cast<uint8_t>(headless_melee_passage_kind(room, dir & 6)) == PASSAGE_WALL ? 1 : 0;
}

// ---- Routes ----------------------------------------------------------------------------

// A distance of 0 (a room the build did not reach) counts as no candidate
// yet; ties keep the earlier side; with no open exit, up.
int headless_melee_route_direction(int i)
{
    hm_report(0xAC9A);
    uint8_t room = room_of(i);
    uint16_t best = 0;
    int best_dir = 0;
    for (int d = 0; d < 8; d += 2) {
        if (headless_melee_room_exit_open(room, d) == 0) {
            continue;
        }
        uint8_t next = beyond(room, d);
        uint8_t t = hm_u8(HM_ROUTE_FRONT_TABLE + route_slot_of(i));
        uint16_t dist = hm_route_distance(t, next);
        if (best == 0 || dist < best) {
            best = dist;
            best_dir = d;
        }
    }
    return best_dir;
}

// Relabels rooms breadth first from the queue of the slot being built;
// the budget is looked at after a whole room, so a call may relabel up to
// three rooms more than it. An empty queue publishes the table.
void headless_melee_route_build_advance()
{
    hm_report(0xC5D8);
    uint8_t s = hm_u8(HM_ROUTE_BUILD_SLOT);
    uint8_t t = slot_byte(HM_ROUTE_BACK_TABLE, s);
    unsigned count = 0;
    for (;;) {
        uint8_t head = slot_byte(HM_ROUTE_QUEUE_HEAD, s);
        uint8_t room = hm_u8(ring_place(s, head));
        set_slot_byte(HM_ROUTE_QUEUE_HEAD, s, static_cast<uint8_t>(head + 1));
        for (int d = 0; d < 8; d += 2) {
            if (headless_melee_room_exit_open(room, d) == 0) {
                continue;
            }
            uint8_t next = beyond(room, d);
            uint16_t from = hm_route_distance(t, room);
            auto candidate = static_cast<uint16_t>(from + room_route_weight(next));
            uint16_t known = hm_route_distance(t, next);
            if (known == 0 || candidate < known) {
                hm_set_route_distance(t, next, candidate);
                enqueue(s, next);
                set_slot_byte(ROUTE_LAST_ROOM, s, next);
                ++count;
            }
        }
        if (slot_byte(HM_ROUTE_QUEUE_HEAD, s) == slot_byte(HM_ROUTE_QUEUE_TAIL, s)) {
            set_slot_byte(HM_ROUTE_FAR_ROOM, s, slot_byte(ROUTE_LAST_ROOM, s));
            publish_route_table();
            break;
        }
        if (count >= hm_u8(HM_ROUTE_BUDGET)) {
            break;
        }
    }
}

// ---- Looking around ---------------------------------------------------------------------

// Building kind 1 before the alarm: the first fall character i sees in
// room r makes it a witness; a calm one turns hostile, and when nobody
// sees the hero the hunters' route leads to the fall.
void headless_melee_spread_alert(int i, int r)
{
    if (hm_u8(HM_BUILDING_KIND) != 1 || alarm_raised()) {
        return;
    }
    uint16_t count = hm_u16(HM_FALL_COUNT);
    for (uint16_t n = 0; n < count; ++n) {
        if (hm_u8(HM_FALL_FLOOR + n) != hm_u8(HM_CURRENT_FLOOR) ||
            hm_room_of_cell(hm_u16(HM_FALL_CELL + 2 * n)) != static_cast<uint8_t>(r) ||
            hm_u8_at(HM_WITNESS, i) != 0) {
            continue;
        }
        hm_set_u8(HM_WITNESS + i, 1);
        if (hm_u8_at(HM_ALERT_STATE, i) == ALERT_CALM) {
            hm_set_alert_state(i, ALERT_HOSTILE);
        }
        if (noticing_scan() == 0) {
            hm_rebuild_route_slot(0, r);
        }
    }
}

// The look goes straight on through open passages, in order of distance,
// to the grid's edge and at most 13 rooms; a hider shows itself near the
// hero and hides far from him.
void headless_melee_look_around(int i, int r)
{
    hm_report(0xB91E);
    if (!alarm_raised()) {
        hm_report(0x2EB6);
        headless_melee_spread_alert(i, r);
        for (int d = 0; d < 8; d += 2) {
            hm_report(0xB9BC);
            auto room = static_cast<uint8_t>(r);
            for (int n = 0; n < ROOM_ROWS - 1; ++n) {
                uint8_t next = 0;
                if (!hm_view_passes(room, d) || !hm_room_across(room, d, next)) {
                    break;
                }
                room = next;
                hm_report(0x2EB6);
                headless_melee_spread_alert(i, room);
            }
        }
    }
    if (hm_u8_at(HM_HIDER, i) == 0) {
        return;
    }
    if (hm_u8_at(HM_NOTICED_HERO, i) == 0) {
        hm_set_u8(HM_MODE + i, 0);
        return;
    }
    auto distance = static_cast<uint8_t>(headless_melee_distance_to_hero(i));
    if (distance == FAR) {
        hm_set_u8(HM_MODE + i, HIDDEN_MODE);
        hm_set_u8(HM_SHOWN + i, 0);
    } else if (distance < SHOWS_BELOW) {
        hm_set_u8(HM_MODE + i, 0);
        hm_set_u8(HM_SHOWN + i, 1);
    }
}

// ---- The alarm --------------------------------------------------------------------------

// Posted characters keep their state.
void headless_melee_raise_alarm_all()
{
    hm_report(0x3D1A);
    raise_alarm();
    for (int i = 1; i < 7; ++i) {
        if (hm_u8_at(HM_ACTIVE, i) != 0 && hm_u8_at(HM_ALERT_STATE, i) == ALERT_CALM) {
            hm_set_alert_state(i, ALERT_HOSTILE);
        }
    }
}

// ---- Placing ------------------------------------------------------------------------------

// A guard: placed when the room takes it, and hostile, facing down, in
// mode 0 whatever the room said.
void headless_melee_place_hostile_in_room(int i, int r)
{
    hm_report(0x48AA);
    headless_melee_place_in_room(i, r);
    hm_set_u8(HM_MODE + i, 0);
    hm_set_u8(HM_MOVE_DIR + i, 4);
    hm_set_u8(HM_FACING + i, 4);
    hm_set_alert_state_2(i, ALERT_HOSTILE);
}

// One more character for a floor: the highest free slot, a room by the
// mission's rules, then its mode and alert state; these are written also
// when the room was refused and the slot stays free.
void headless_melee_place_other()
{
    hm_report(0x4E9A);
    int i = highest_free_slot();
    if (i == 0) {
        return;
    }
    bool target = hm_kind6_target(i);
    uint8_t r = 0;
    if (target) {
        hm_report(0x5400);
        r = bounded_room_draw(77, guard_room_fits);
    } else {
        hm_report(0x5382);
        int n = ROOM_COUNT;
        if ((hm_u8(HM_CURRENT_FLOOR) == 0 && hm_u8(HM_MISSION_KIND) != 5) || hm_mission_has_target()) {
            n = 77;
        }
        r = bounded_room_draw(n, guard_room_fits);
    }
    headless_melee_place_in_room(i, r);
    if (target) {
        hm_set_u8(HM_MODE + i, 1);
    }
    uint8_t mission = hm_u8(HM_MISSION_KIND);
    if (hm_u8(HM_BUILDING_KIND) == 1 || mission == 19) {
        if (hm_mission_has_target()) {
            hm_set_u8(HM_MODE + i, 0);
            if (i < 6 || mission == 19) {
                hm_set_u8(HM_HIDER + i, 1);
            } else if (hm_mission_target_alerted() != 0) {
                hm_set_route_slot(6, 1);
                hm_set_u8(HM_ALERT_STATE + 6, ALERT_HOSTILE);
            }
            hm_set_u8(HM_SHOWN + i, 0);
        }
        hm_set_alert_by_alarm(i);
    } else {
        hm_set_alert_state_2(i, ALERT_HOSTILE);
    }
    if (mission == 19) {
        hm_set_u8(HM_HIDER + i, 1);
        hm_set_u8(HM_MODE + i, 0);
    }
}

// ---- The floor change ------------------------------------------------------------------------

// The hero arrives on current_floor: placed, the floor's people placed
// anew or restored, the map built, his room revealed and the routes set
// up. With character 6 as the objective the stairs end the melee and the
// new floor stays unbuilt.
void headless_melee_enter_floor(int i)
{
    hm_report(0x3E14);
    if (hm_mission_has_target()) {
        if (i == 0) {
            hm_record_withdrawal();
        }
        hm_begin_ending();
        return;
    }
    hm_set_u16(HM_CELL + 2 * i, floor_entry_cell());
    hm_row_column_from_cell(i);
    headless_melee_place_character(i);
    hm_report(0x4CA6);
    for (int k = 1; k < 7; ++k) {
        hm_set_u8(HM_ACTIVE + k, 0);
    }
    if (hm_u8(HM_FLOOR_VISITED + hm_u8(HM_CURRENT_FLOOR)) == 0) {
        place_others();
    } else {
        hm_report(0x7238);
        for (int k = 1; k < 7; ++k) {
            restore_character(k);
        }
    }
    if (alarm_raised()) {
        headless_melee_raise_alarm_all();
    }
    build_floor();
    headless_melee_reveal_room(room_of(i));
    build_start_routes();
}
