// The melee floor's cells and plan worked out from the rules and held
// against the data segment.
#include "tests/support/melee_floor_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "game/melee/melee_data.h"
#include "machine/pc/memory.h"

namespace {

// Works out from the plan in the data segment what the building map should hold, and reports the
// cells and records that disagree. expect_melee_floor_cells picks the model by building kind:
// melee_walled_floor_cells and melee_pattern_floor_cells give a whole map to compare, while the
// remaining case is judged cell by cell. expect_melee_plan_from_templates goes a step further back
// and looks for the floor template from which the room records could have come. The checks read
// the game's memory without changing it, so they may run in any order once a floor is built.
constexpr int COLUMNS = 77, ROWS = 98, CELLS = COLUMNS * ROWS;
constexpr uint8_t WALL = 0, OPEN = 255;
// P_RANDOM is a template's kind: in a record made from it, P_WALL or P_DOOR is expected.
constexpr uint8_t P_OPEN = 0, P_WALL = 1, P_DOOR = 2, P_RANDOM = 4;

uint8_t ds8(uint16_t at)
{
    return pc_read8(MELEE_DATA_SEGMENT, at);
}

uint8_t record(int floor, int room, int field)
{
    // A floor has 180 records of 7 bytes, more than the 154 rooms checked here, so the bottom side
    // of room 153 can be read from record 164.
    return ds8(static_cast<uint16_t>(MELEE_ROOM_RECORDS + 7 * (180 * floor + room) + field));
}

void put(std::vector<uint8_t>& map, int c, uint8_t v)
{
    // Posts on the outer grid points reach past both ends of the map, and those cells are dropped
    // here.
    if (c >= 0 && c < CELLS) {
        map[static_cast<size_t>(c)] = v;
    }
}

void border(std::vector<uint8_t>& map)
{
    for (int c = 0; c < CELLS; ++c) {
        int row = c / COLUMNS, column = c % COLUMNS;
        if (row == 0 || row == ROWS - 1 || column == 0 || column == COLUMNS - 1) {
            map[static_cast<size_t>(c)] = WALL;
        }
    }
}

int origin(int room)
{
    // Eleven rooms of 7 by 7 cells make a row: room 13 is in row 1, column 2, and starts at cell
    // 539 + 14 = 553.
    return room / 11 * 7 * COLUMNS + room % 11 * 7;
}

// A side's wall line: local row 1 or 5, or local column 1 or 5, all seven
// cells.
void wall_line(std::vector<uint8_t>& map, int room, int side)
{
    for (int i = 0; i < 7; ++i) {
        int r = side == 0 ? 1 : side == 4 ? 5 : i;
        int c = side == 6 ? 1 : side == 2 ? 5 : i;
        put(map, origin(room) + r * COLUMNS + c, WALL);
    }
}

// The 4 by 4 post around a grid point, its address linear as the map's.
void post(std::vector<uint8_t>& map, int room_row, int room_column)
{
    // Starts two rows up and two columns left of the grid point. For room row 1, column 0 that is
    // cell 383, which is map row 4, column 75: the left half of such a post lands at the right
    // edge, one row higher.
    int base = room_row * 7 * COLUMNS + room_column * 7 - 2 * COLUMNS - 2;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            put(map, base + i * COLUMNS + j, WALL);
        }
    }
}

uint8_t building_kind()
{
    return ds8(MELEE_BUILDING_KIND);
}

uint8_t room_kind(int room)
{
    return ds8(static_cast<uint16_t>(MELEE_ROOM_KIND + room));
}

uint8_t map_cell(int c)
{
    return ds8(static_cast<uint16_t>(MELEE_BUILDING_MAP + c));
}

std::string at_text(int c)
{
    int row = c / COLUMNS, column = c % COLUMNS;
    std::ostringstream s;
    s << " cell " << c << " (room " << row / 7 * 11 + column / 7 << ", local " << row % 7 << "," << column % 7
      << ") is " << int{map_cell(c)};
    return s.str();
}

void expect_cells(const std::vector<uint8_t>& model, const char* what)
{
    int differing = 0;
    std::string first;
    for (int c = 0; c < CELLS; ++c) {
        // The count goes up for each mismatch while the text stops at four, so a floor that is
        // wholly wrong still gives a readable message.
        if (map_cell(c) != model[static_cast<size_t>(c)] && ++differing <= 4) {
            first += at_text(c) + " not " + std::to_string(model[static_cast<size_t>(c)]) + ";";
        }
    }
    EXPECT_EQ(differing, 0) << what << ":" << first;
}

uint8_t template_byte(uint16_t table, int t, int i, int j)
{
    // Rows are 12 bytes apart because 11 rooms side by side have 12 vertical edges; the tag table
    // has the same stride although 11 bytes of a row are read.
    return ds8(static_cast<uint16_t>(table + MELEE_FLOOR_TEMPLATE_SIZE * t + 12 * i + j));
}

bool stairs_room(int floor, int room)
{
    auto word = [](uint16_t at) { return pc_read16(MELEE_DATA_SEGMENT, at); };
    return word(static_cast<uint16_t>(MELEE_STAIRS_UP_ROOM + 2 * floor)) == room ||
           word(static_cast<uint16_t>(MELEE_STAIRS_DOWN_ROOM + 2 * floor)) == room;
}

} // namespace

// A record holds the top and left sides; the right and bottom ones are the left of room + 1 and
// the top of room + 11. For room 10, the last of its row, side 2 thus reads room 11, the first of
// the next.
uint8_t melee_plan_side(int floor, int room, int side)
{
    switch (side) {
    case 0:
        return record(floor, room, MELEE_ROOM_PASSAGE_TOP);
    case 2:
        return record(floor, room + 1, MELEE_ROOM_PASSAGE_LEFT);
    case 4:
        return record(floor, room + 11, MELEE_ROOM_PASSAGE_TOP);
    default:
        return record(floor, room, MELEE_ROOM_PASSAGE_LEFT);
    }
}

std::vector<uint8_t> melee_walled_floor_cells(int floor)
{
    // Walls only ever close cells here, so the order of the rooms does not
    // matter.
    std::vector<uint8_t> map(CELLS, OPEN);
    border(map);
    for (int room = 0; room < 154; ++room) {
        for (int side : {0, 2, 4, 6}) {
            uint8_t kind = melee_plan_side(floor, room, side);
            // A door's line is closed in the map just as a wall's is, so the cells alone do not
            // tell the two apart.
            if (kind == P_WALL || kind == P_DOOR) {
                wall_line(map, room, side);
            }
        }
        int r = room / 11, c = room % 11;
        post(map, r, c);
        post(map, r + 1, c);
        post(map, r, c + 1);
        post(map, r + 1, c + 1);
    }
    return map;
}

std::vector<uint8_t> melee_pattern_floor_cells()
{
    std::vector<uint8_t> map(CELLS, OPEN);
    for (int room = 0; room < 154; ++room) {
        uint8_t kind = room_kind(room);
        if (kind < 1 || kind > 15) {
            // No pattern for such a kind: the room is built solid.
            for (int r = 0; r < 7; ++r) {
                for (int c = 0; c < 7; ++c) {
                    put(map, origin(room) + r * COLUMNS + c, WALL);
                }
            }
            continue;
        }
        uint16_t pattern = static_cast<uint16_t>(MELEE_ROOM_PATTERNS + MELEE_ROOM_PATTERN_SIZE * (kind - 1));
        for (int r = 0; r < 7; ++r) {
            for (int c = 0; c < 7; ++c) {
                put(map, origin(room) + r * COLUMNS + c, ds8(static_cast<uint16_t>(pattern + 7 * r + c)));
            }
        }
    }
    // Comes after the patterns, which write the outer cells too.
    border(map);
    return map;
}

// floor selects the passage records; the map and the room kinds have no floor index, so floor must
// be the one the map was last built for.
void expect_melee_floor_cells(int floor)
{
    switch (building_kind()) {
    case 1:
        expect_cells(melee_walled_floor_cells(floor), "walled floor");
        return;
    case 3:
        expect_cells(melee_pattern_floor_cells(), "pattern floor");
        return;
    default:
        break;
    }
    // Building kind 2: a room's pattern stands wherever no wall line or
    // post can reach (the inner 3 by 3 cells and the bands' middles); a
    // wall line or post cell is its pattern's or a wall; halls (kinds 0 to
    // 2) are walled on all four sides, corridors (5) left and right, and
    // kinds 5 and 8 on each side that is not open.
    int differing = 0;
    std::string first;
    auto expect = [&](int c, bool ok) {
        if (!ok && ++differing <= 4) {
            first += at_text(c) + ";";
        }
    };
    for (int room = 0; room < 154; ++room) {
        uint8_t kind = room_kind(room);
        // Two steps: the kind picks an index byte, and that byte picks the 7 by 7 pattern, so
        // kinds may share one.
        uint16_t pattern = static_cast<uint16_t>(
            MELEE_HALL_PATTERNS +
            MELEE_ROOM_PATTERN_SIZE * ds8(static_cast<uint16_t>(MELEE_HALL_PATTERN_INDEX + kind)));
        for (int r = 0; r < 7; ++r) {
            for (int c = 0; c < 7; ++c) {
                int cell = origin(room) + r * COLUMNS + c;
                int row = cell / COLUMNS, column = cell % COLUMNS;
                bool on_border = row == 0 || row == ROWS - 1 || column == 0 || column == COLUMNS - 1;
                uint8_t want = on_border ? WALL : ds8(static_cast<uint16_t>(pattern + 7 * r + c));
                bool line = r == 1 || r == 5 || c == 1 || c == 5;
                bool corner = (r < 2 || r > 4) && (c < 2 || c > 4);
                // Cells such as (3,3) and (0,3) are out of reach of lines and posts and must match
                // exactly; (1,3) is on the top line and (0,0) under a post.
                if (!line && !corner) {
                    expect(cell, map_cell(cell) == want);
                    continue;
                }
                // One side that must be walled is enough: cell (1,5) is on both the top and the
                // right line and has to be a wall if either is required.
                bool walled = false;
                for (int side : {0, 2, 4, 6}) {
                    bool on_side = (side == 0 && r == 1) || (side == 4 && r == 5) || (side == 6 && c == 1) ||
                                   (side == 2 && c == 5);
                    // A corridor to the left is built after this room
                    // and may close the shared side without walling this
                    // room's line.
                    bool closed_later = side == 6 && room % 11 != 0 && room_kind(room - 1) == 5;
                    bool must = kind < 3 || (kind == 5 && (side == 2 || side == 6)) ||
                                ((kind == 5 || kind == 8) && !closed_later &&
                                 melee_plan_side(floor, room, side) != P_OPEN);
                    walled = walled || (on_side && must);
                }
                // Where no line is certain a wall is still accepted, since a post may have covered
                // the pattern.
                expect(cell,
                       walled ? map_cell(cell) == WALL : map_cell(cell) == want || map_cell(cell) == WALL);
            }
        }
    }
    EXPECT_EQ(differing, 0) << "hall floor:" << first;
}

void expect_melee_plan_from_templates(int floors)
{
    for (int f = 0; f < floors; ++f) {
        SCOPED_TRACE("floor " + std::to_string(f));
        // The records the stairs rooms walled.
        std::vector<bool> stairs_side(2 * 180, false); // [record][0 top, 1 left]
        for (int room = 0; room < 154; ++room) {
            if (stairs_room(f, room)) {
                // A side is filed under the record that stores it: stairs room 20 marks the left
                // of 20 and 21 and the top of 20 and 31. These sides are left out of the template
                // comparison below, as the stairs replaced what the template gave.
                stairs_side[2 * room + 1] = true;       // left
                stairs_side[2 * (room + 1) + 1] = true; // right
                stairs_side[2 * room] = true;           // top (down stairs)
                stairs_side[2 * (room + 11)] = true;    // bottom (up stairs)
                EXPECT_NE(record(f, room, MELEE_ROOM_STAIRS), 0) << "stairs room " << room;
                int open = 0;
                for (int side : {0, 2, 4, 6}) {
                    uint8_t kind = melee_plan_side(f, room, side);
                    open += kind == P_OPEN ? 1 : 0;
                    EXPECT_TRUE(kind == P_OPEN || kind == P_WALL)
                        << "stairs room " << room << " side " << side;
                }
                EXPECT_EQ(open, 1) << "stairs room " << room << " is open on one side";
            }
        }
        for (int h = 0; h < 2; ++h) {
            // The template and flip that give the half its tags and
            // passages; each room's sides hold its template's kinds.
            std::string best;
            bool found = false;
            for (int t = 0; t < MELEE_FLOOR_TEMPLATE_COUNT && !found; ++t) {
                for (int flip = 0; flip < 2 && !found; ++flip) {
                    std::string failure;
                    for (int i = 0; i < 7 && failure.empty(); ++i) {
                        for (int j = 0; j < 11 && failure.empty(); ++j) {
                            int room = 11 * (7 * h + i) + j;
                            // The lower half is a template upside down, and flip mirrors it left
                            // to right. Rooms mirror over 0 to 6 and 0 to 10, but there is one
                            // edge more than rooms: with flip, room column 3 takes its tag from
                            // column 7 and its left side from edge 8, the right side of that
                            // template room.
                            int tr = h == 0 ? i : 6 - i, tc = flip ? 10 - j : j;
                            int pr = h == 0 ? i : 7 - i, pc = flip ? 11 - j : j;
                            uint8_t tag = template_byte(MELEE_TEMPLATE_TAGS, t, tr, tc);
                            // Tags of the lower half have 128 added, so 5 becomes 133, while 0
                            // stays 0.
                            tag = static_cast<uint8_t>(h == 1 && tag != 0 ? tag + 128 : tag);
                            std::string at = " room " + std::to_string(room);
                            if (record(f, room, MELEE_ROOM_TAG) != tag) {
                                failure = "tag of" + at;
                                break;
                            }
                            auto holds = [](uint8_t planned, uint8_t from_template) {
                                return from_template == P_RANDOM ? planned == P_WALL || planned == P_DOOR
                                                                 : planned == from_template;
                            };
                            uint8_t left = record(f, room, MELEE_ROOM_PASSAGE_LEFT);
                            if (!stairs_side[2 * room + 1] &&
                                !holds(left, template_byte(MELEE_TEMPLATE_LEFT_PASSAGES, t, tr, pc))) {
                                failure = "left side of" + at;
                            }
                            uint8_t top = record(f, room, MELEE_ROOM_PASSAGE_TOP);
                            if (stairs_side[2 * room]) {
                                continue;
                            }
                            // The halves may come from different templates, so the row where they
                            // meet follows neither where just one of the two adjoining rooms has
                            // tag 0.
                            bool seam = h == 1 && i == 0 &&
                                        (record(f, room, MELEE_ROOM_TAG) == 0) !=
                                            (record(f, room - 11, MELEE_ROOM_TAG) == 0);
                            if (seam) {
                                // The seam alternates along the row: a door
                                // after a wall, else a wall.
                                if (!stairs_side[2 * (room - 1)]) {
                                    // Read only if no stairs rewrote the top of the room before;
                                    // otherwise its present kind would not show what the
                                    // alternation went by.
                                    uint8_t before = record(f, room - 1, MELEE_ROOM_PASSAGE_TOP);
                                    if (top != (before == P_WALL ? P_DOOR : P_WALL)) {
                                        failure = "seam above" + at;
                                    }
                                }
                            } else if (!holds(top, template_byte(MELEE_TEMPLATE_TOP_PASSAGES, t, pr, tc))) {
                                failure = "top side of" + at;
                            }
                        }
                    }
                    found = failure.empty();
                    // Keeps the first failure, which belongs to template 0 unflipped, for the
                    // message.
                    if (best.empty()) {
                        best = failure;
                    }
                }
            }
            EXPECT_TRUE(found) << "no template lays half " << h << " (template 0 fails at the " << best
                               << ")";
        }
        for (int room = 0; room < 154; ++room) {
            if (record(f, room, MELEE_ROOM_MARK) == 0) {
                continue;
            }
            int doors = 0;
            for (int side : {0, 2, 4, 6}) {
                // Counted through melee_plan_side, so the two sides kept in neighbouring records
                // are covered as well.
                doors += melee_plan_side(f, room, side) == P_DOOR ? 1 : 0;
            }
            EXPECT_LE(record(f, room, MELEE_ROOM_MARK), 13) << "room " << room;
            EXPECT_NE(record(f, room, MELEE_ROOM_TAG), 0) << "marked room " << room;
            EXPECT_EQ(doors, 0) << "marked room " << room;
            EXPECT_FALSE(stairs_room(f, room)) << "marked room " << room;
        }
    }
}
