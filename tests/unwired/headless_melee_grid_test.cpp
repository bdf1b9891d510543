// The melee form's room grid, geometry and distance tests: tables of the
// cases whole runs seldom reach on a zeroed image, and every routine
// against the live one on scrambled data segments.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/melee/characters/melee_characters.h"
#include "game/melee/melee.h"
#include "game/melee/melee_data.h"
#include "tests/unwired/headless_melee_leaf_rig.h"
#include "tests/unwired/headless_melee_room_scene.h"
#include "unwired/headless_melee_internal.h"

namespace {

using Reports = std::vector<uint16_t>;

// abs_difference with its two folded calls.
const Reports DIFFERENCE = {0x1766, 0x1746, 0x1756};

// Appends the parts in the order given. Expected lists are built this way because a nested routine
// adds the same run of reports wherever it is called.
Reports join(std::initializer_list<Reports> parts)
{
    Reports out;
    for (const Reports& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Fixture for the tables of hand-set cases. Calls add to a running report list and take_reports()
// hands over what has gathered since the last take, so a test that compares lists has to take
// after each call or expect the sum of several.
class HeadlessMeleeGrid : public HeadlessMeleeImage {
  protected:
    HeadlessMeleeGrid() { lay_out_grid(); }
    void place(int i, int column, int row)
    {
        put8(HM_COLUMN + i, static_cast<uint8_t>(column));
        put8(HM_ROW + i, static_cast<uint8_t>(row));
    }
    void record(int room, int field, uint8_t v)
    {
        // Records are seven bytes long, with 180 to a floor. On floor 1, field 2 of room 20 lies 7
        // * 200 + 2 = 1402 bytes into the table. The floor is read from the image on each call, so
        // it has to be set before any record is written.
        put8(HM_ROOM_RECORDS + 7 * (180 * get8(HM_CURRENT_FLOOR) + room) + field, v);
    }
    uint8_t record(int room, int field) const
    {
        return get8(HM_ROOM_RECORDS + 7 * (180 * get8(HM_CURRENT_FLOOR) + room) + field);
    }
};

TEST_F(HeadlessMeleeGrid, BorderSideIsTheRingsSideElseTheRoomsColumn)
{
    struct Case {
        int row, column, side, on_border;
    };
    // Rooms form 14 rows of 11, and the sides are 0 top, 2 right, 4 bottom and 6 left. Inside the
    // ring the answer is the plain column, which can look like a side: row 5, column 3 gives 3. A
    // caller therefore needs the border test to know which of the two it has.
    const Case cases[] = {
        {0, 4, 0, 1},  {13, 4, 4, 1}, {5, 0, 6, 1},
        {5, 10, 2, 1}, {0, 0, 0, 1},  {13, 10, 4, 1}, // corners: the row wins
        {5, 3, 3, 0},  {1, 9, 9, 0},  {12, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        int k = 11 * c.row + c.column;
        EXPECT_EQ(headless_melee_room_border_side(k), c.side);
        EXPECT_EQ(take_reports(), (Reports{0xAD7A, 0xC380, 0xC390}));
        EXPECT_EQ(headless_melee_room_on_border(k), c.on_border);
        EXPECT_EQ(take_reports(), (Reports{0xAD2C, 0xC380, 0xC390}));
    }
    // A room is 7 by 7 cells in a grid 77 wide, so a row of rooms takes 539 cells, and 234 = 3 *
    // 77 + 3 moves from the corner to the middle. Here the result is 2950, which is row 38, column
    // 24.
    EXPECT_EQ(headless_melee_room_centre_cell(11 * 5 + 3), 5 * 539 + 3 * 7 + 234);
}

// Never below 8: on one cell the sum 2 * terms[0] is set against terms[8].
TEST_F(HeadlessMeleeGrid, DistanceToTheHeroHasAFloorOfEight)
{
    struct Case {
        uint8_t term0, term8, term9;
        int expected;
        int terms_read; // after the two of dc and dr
    };
    // Both characters stand on one cell, so the sum is twice term 0. It is compared with terms 13
    // down to 8, and the first term it exceeds, n, gives n + 1. With term 0 at 5 the sum 10 passes
    // 100 and 20 but exceeds 9 at term 8, giving 9; if none is exceeded the answer is 8.
    const Case cases[] = {
        {0, 0, 0, 8, 6},     // 0 > terms[13..8] never: all six read, 8
        {5, 9, 20, 9, 6},    // 10 > terms[8] only
        {5, 10, 20, 8, 6},   // 10 is not above 10
        {50, 10, 20, 14, 1}, // terms[13] (0) already below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::fill(image.begin() + HM_DISTANCE_TERMS, image.begin() + HM_DISTANCE_TERMS + 15, 0);
        put8(HM_DISTANCE_TERMS, c.term0);
        put8(HM_DISTANCE_TERMS + 8, c.term8);
        put8(HM_DISTANCE_TERMS + 9, c.term9);
        for (int n = 10; n < 15; ++n) {
            // Filling the upper terms with 100 forces the scan down to terms 9 and 8. For term 0 =
            // 50 they are 0 instead, so the sum of 100 already exceeds term 13 and the scan ends
            // after one read.
            put8(HM_DISTANCE_TERMS + n, c.term0 == 50 ? 0 : 100);
        }
        place(0, 30, 40);
        place(3, 30, 40);
        EXPECT_EQ(headless_melee_distance_to_hero(3), c.expected);
        // The count of 1A26h shows how far the scan went: two reads for the column and row
        // differences, then one for each term compared.
        Reports expected = join({{0x75C4}, DIFFERENCE, DIFFERENCE, Reports(2 + c.terms_read, 0x1A26)});
        EXPECT_EQ(take_reports(), expected);
    }
    // More than 14 apart on either axis: 14 before any term is read.
    place(3, 30, 55);
    EXPECT_EQ(headless_melee_distance_to_hero(3), 14);
    EXPECT_EQ(take_reports(), join({{0x75C4}, DIFFERENCE, DIFFERENCE}));
}

TEST_F(HeadlessMeleeGrid, HeroWithinEightWeighsTheTermsAgainstTermEight)
{
    for (int n = 0; n < 15; ++n) {
        // With squares as terms the test becomes dc * dc + dr * dr <= 64, a circle of radius 8: 6
        // and 5 give 61 and are inside, 6 and 6 give 72 and are outside.
        put8(HM_DISTANCE_TERMS + n, static_cast<uint8_t>(n * n));
    }
    place(0, 20, 20);
    struct Case {
        int noticed, dc, dr, expected;
        size_t reports;
    };
    // The report count shows where the test stopped: 1 when the hero was not noticed, 7 after the
    // two measured differences, and 10 once the terms for the column, the row and the limit have
    // been read.
    const Case cases[] = {
        {1, 0, 0, 1, 10}, {1, 8, 0, 1, 10}, // 64 <= 64
        {1, 6, 5, 1, 10},                   // 61
        {1, 6, 6, 0, 10},                   // 72
        {1, 9, 0, 0, 7},                    // a difference above 8: no term read
        {0, 0, 0, 0, 1},                    // not noticed: nothing measured
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dc << "," << c.dr);
        put8(HM_NOTICED_HERO + 4, static_cast<uint8_t>(c.noticed));
        // The row moves the other way from the column, so the cases also need the differences to
        // be taken without sign.
        place(4, 20 + c.dc, 20 - c.dr);
        EXPECT_EQ(headless_melee_hero_within_8(4), c.expected);
        EXPECT_EQ(take_reports().size(), c.reports);
    }
}

TEST_F(HeadlessMeleeGrid, DirectionBetweenIsAlwaysStraight)
{
    struct Case {
        int ca, ra, cb, rb, facing, expected;
    };
    // In these cases the axis with the larger difference picks the side. On a tie the character's
    // own facing is used with its low bit dropped, so 3 gives 2 and 7 gives 6. In the last case 3
    // - 200 in a byte would wrap to 59 and point right, while the true difference of 197 points
    // left.
    const Case cases[] = {
        {10, 10, 15, 11, 0, 2}, {10, 10, 5, 9, 0, 6},   {10, 10, 11, 20, 0, 4},
        {10, 10, 9, 2, 0, 0},   {10, 10, 13, 13, 3, 2}, // a diagonal: the facing & 6
        {10, 10, 10, 10, 7, 6},                         // one cell
        {200, 10, 3, 10, 0, 6},                         // the larger minus the smaller, never a wrapped byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cb << "," << c.rb);
        place(1, c.ca, c.ra);
        place(2, c.cb, c.rb);
        put8(HM_FACING + 1, static_cast<uint8_t>(c.facing));
        EXPECT_EQ(headless_melee_direction_between(1, 2), c.expected);
        EXPECT_EQ(take_reports(), join({{0x8986}, DIFFERENCE, DIFFERENCE}));
    }
}

// Cells off the map are walls and never read; the hero ignores the others.
TEST_F(HeadlessMeleeGrid, StepPossibleAtTheGridsEdges)
{
    // Opens every cell, 98 rows of 77, so that a refusal in the hero's cases can only come from
    // the edge of the map.
    std::fill(image.begin() + 1456, image.begin() + 1456 + 7546, 1);
    put8(HM_BUILDING_KIND, 1);
    struct Case {
        int cell, dir, expected;
    };
    // Direction 0 is a row up (-77), 2 is a cell right, 4 is a row down and 6 is a cell left; odd
    // ones combine two. From cell 0 going up gives -77, which as an unsigned word lies far past
    // 7545, so one upper bound catches both ends. 7468 + 77 = 7545 is still inside.
    const Case cases[] = {
        {0, 0, 0},    {0, 7, 0},    {0, 6, 0},    // wraps below cell 0
        {7545, 4, 0}, {7545, 2, 0}, {7545, 3, 0}, // past the last cell
        {7545, 0, 1}, {0, 2, 1},    {7468, 4, 1}, // 7545 itself is on the map
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cell << " dir " << c.dir);
        EXPECT_EQ(headless_melee_step_possible(0, c.cell, c.dir), c.expected);
        Reports r = take_reports();
        Reports expected = {0x7ECE, 0x7EB6};
        // The third report comes only once the cell ahead has been accepted. The hero's list has
        // no 1658h, which does appear for another character below: his step doesn't ask who stands
        // there.
        if (c.expected != 0) {
            expected.push_back(0xA0DC);
        }
        EXPECT_EQ(r, expected);
    }
    // Another character off the map's rooms: room 154 is asked for and
    // nobody stands in it.
    EXPECT_EQ(headless_melee_step_possible(2, 7545, 4), 0);
    EXPECT_EQ(take_reports(), (Reports{0x7ECE, 0x1658, 0x7EB6}));
}

TEST_F(HeadlessMeleeGrid, ACharacterInTheRoomAheadBlocksAndCalmsTheHostile)
{
    std::fill(image.begin() + 1456, image.begin() + 1456 + 7546, 1);
    put8(HM_BUILDING_KIND, 1);
    // Character 1 in room 12 steps right into room 13 (cell 7 * 77 + 14).
    auto set = [this](int i, int room, int alert) {
        put8(HM_ACTIVE + i, 1);
        put8(HM_ROOM + i, static_cast<uint8_t>(room));
        put8(HM_ALERT_STATE + i, static_cast<uint8_t>(alert));
    };
    set(0, 40, 1);
    set(1, 12, 2);
    set(2, 13, 1);
    // Row 7, column 13 lies in room row 1, room column 1, which is room 12. One cell right is
    // column 14, the first of room column 2, so the step crosses into room 13 and the occupants
    // matter.
    int cell = 7 * 77 + 13;
    EXPECT_EQ(headless_melee_step_possible(1, cell, 2), 0);
    // Being blocked has a side effect: the hostile mover drops from alert 2 to 1. The later calls
    // therefore run with character 1 already calm.
    EXPECT_EQ(get8(HM_ALERT_STATE + 1), 1);
    EXPECT_EQ(take_reports(), (Reports{0x7ECE, 0x8A34, 0xC3A0, 0x1658, 0x1F1E, 0x1FB0, 0x7108, 0x7108, 0x7158,
                                       0x7158, 0xAA12}));
    // The hero steps freely; so does anyone where the hero's room lies ahead.
    EXPECT_EQ(headless_melee_step_possible(0, cell, 2), 1);
    // Character 2 still stands in room 13, so this shows that the hero's presence in the room
    // ahead lifts the block even with someone else there.
    put8(HM_ROOM + 0, 13);
    EXPECT_EQ(headless_melee_step_possible(1, cell, 2), 1);
    // A mission's special pair passes each other.
    put8(HM_ROOM + 0, 40);
    put8(HM_MISSION_KIND, 6);
    set(6, 13, 1);
    // Character 2 has to leave the scene, since it would block the step on its own account. That
    // leaves character 6 as the only one ahead, so the result depends on the pair alone.
    put8(HM_ACTIVE + 2, 0);
    take_reports();
    EXPECT_EQ(headless_melee_step_possible(1, cell, 2), 1);
}

TEST_F(HeadlessMeleeGrid, PassagesAreKeptOnTheUpperAndLeftSides)
{
    // Comes first because record() reads the floor to find its address. A floor other than 0 also
    // makes the routines under test apply the 180-record step.
    put8(HM_CURRENT_FLOOR, 1);
    record(20, 1, 3);                                 // room 20's upper side
    record(20, 2, 1);                                 // room 20's left side
    record(21, 2, 2);                                 // room 20's right side
    // A room stores only its upper side in field 1 and its left side in field 2. The right side of
    // room 20 is the left side of room 21, and its lower side is the upper side of room 31, one
    // row of 11 further on.
    record(31, 1, 3);                                 // room 20's lower side
    const int expected[8] = {3, 3, 2, 2, 3, 3, 1, 1}; // odd: the side d & 6
    for (int d = 0; d < 8; ++d) {
        EXPECT_EQ(headless_melee_passage_kind(20, d), expected[d]) << d;
        EXPECT_EQ(take_reports(), (Reports{0x20F2, 0x21DE}));
    }
    // Closing writes the value 1, and for the right side it does so in the neighbour's record.
    // Changing a passage from one room therefore changes it for the room on the other side as
    // well.
    headless_melee_close_passage(20, 2);
    EXPECT_EQ(record(21, 2), 1);
    headless_melee_set_passage_below(20, 2);
    EXPECT_EQ(record(31, 1), 2);
    headless_melee_set_passage_left(20, 2);
    EXPECT_EQ(record(20, 2), 2);
    headless_melee_set_passage_right(20, 1);
    EXPECT_EQ(record(21, 2), 1);
    EXPECT_EQ(take_reports(), (Reports{0x215C, 0x21DE, 0x215C, 0x21DE, 0x215C, 0x21DE, 0x215C, 0x21DE}));
    // Closing the upper side of room 32 makes one report more than the other changes here, 21DCh
    // before 21DEh, though the stored result is the usual 1.
    headless_melee_close_passage(32, 0);
    EXPECT_EQ(take_reports(), (Reports{0x215C, 0x21DC, 0x21DE}));
    EXPECT_EQ(record(32, 1), 1);
}

TEST_F(HeadlessMeleeGrid, PlacingDrawsTheCharacterShortOfItsCell)
{
    struct Case {
        int dir;
        int dx, dy;
    };
    // The offset points against the move: a character with 3 sub-steps left while moving right is
    // drawn 3 pixels to the left of its cell. Values outside 0 to 7, such as 8 and 255, give no
    // offset.
    const Case cases[] = {{0, 0, 3},  {1, -3, 3}, {2, -3, 0}, {3, -3, -3}, {4, 0, -3},
                          {5, 3, -3}, {6, 3, 0},  {7, 3, 3},  {8, 0, 0},   {255, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        // Cell 790 is row 10, column 20, and cells are 4 pixels wide and high, so the undisturbed
        // position is x 80, y 40.
        put16(HM_CELL + 2 * 5, 10 * 77 + 20);
        put8(HM_SUB_STEP + 5, 3);
        put8(HM_MOVE_DIR + 5, static_cast<uint8_t>(c.dir));
        headless_melee_place_character(5);
        EXPECT_EQ(get8(HM_ROW + 5), 10);
        EXPECT_EQ(get8(HM_COLUMN + 5), 20);
        EXPECT_EQ(get16(HM_PIXEL_X + 10), 80 + c.dx);
        EXPECT_EQ(get16(HM_PIXEL_Y + 10), 40 + c.dy);
    }
    // Nothing was taken inside the loop, so the ten placements add up to ten reports, one for each
    // case.
    EXPECT_EQ(take_reports(), Reports(10, 0x8824));
}

// ---- Against the live routines --------------------------------------------------

class HeadlessMeleeGridLive : public HeadlessMeleeRoomScene {
  protected:
    // The room scene with the characters, rooms and terms shaped so that
    // the grid's branches meet.
    std::vector<uint8_t> grid_scene(uint32_t seed)
    {
        // Starts from scrambled bytes and then overwrites the fields that matter with likelier
        // values. All choices come from one seeded sequence, so an added, removed or moved draw
        // changes everything drawn after it, and with it the scene behind each seed number.
        std::vector<uint8_t> s = scrambled(seed);
        const uint8_t buildings[] = {1, 1, 2, 3, 7};
        s[HM_BUILDING_KIND] = buildings[below(5)];
        const uint8_t missions[] = {6, 19, 21, 21, 0, 12};
        s[HM_MISSION_KIND] = below(3) == 0 ? static_cast<uint8_t>(below(28)) : missions[below(6)];
        // One floor in seven is an arbitrary byte, which sends the record addresses far beyond the
        // real floors; the rest are 0 to 2.
        s[HM_CURRENT_FLOOR] = static_cast<uint8_t>(below(7) == 0 ? below(256) : below(3));
        for (int k = 0; k < 7546; ++k) {
            s[1456 + k] = below(4) == 0 ? 0 : 1;
        }
        for (int n = 0; n < 15; ++n) {
            // About half the terms sit near n * n, so that distance comparisons fall close to
            // their limits; the others keep scrambled values, for which the terms need not even
            // rise in order.
            s[HM_DISTANCE_TERMS + n] =
                below(2) == 0 ? static_cast<uint8_t>(n * n + below(3)) : s[HM_DISTANCE_TERMS + n];
        }
        int hero_column = below(77), hero_row = below(98), hero_room = below(154);
        for (int i = 0; i < 7; ++i) {
            // Everyone, slot 0 included, lies within 9 of a common point, so two characters are at
            // most 18 apart on an axis unless a byte wraps. That puts pairs on both sides of the
            // limits of 8 and 14. Near column or row 0 the cast wraps to a high value, which is
            // meant to be met as well.
            s[HM_COLUMN + i] = static_cast<uint8_t>(hero_column + below(19) - 9);
            s[HM_ROW + i] = static_cast<uint8_t>(hero_row + below(19) - 9);
            // The same room, the one to the right and the one below are favoured, so that
            // characters often share or border a room. Both random entries are drawn every time,
            // even when another entry is picked.
            const int rooms[] = {hero_room, hero_room + 1, hero_room + 11, below(154), below(256)};
            s[HM_ROOM + i] = static_cast<uint8_t>(rooms[below(5)]);
            s[HM_ACTIVE + i] = below(4) == 0 ? 0 : 1;
            s[HM_ALERT_STATE + i] = static_cast<uint8_t>(below(5));
            s[HM_FACING + i] = static_cast<uint8_t>(below(8));
            s[HM_SUB_STEP + i] = static_cast<uint8_t>(below(5));
            // Runs to 9, past the eight directions, so the branch for no direction is met too.
            s[HM_MOVE_DIR + i] = static_cast<uint8_t>(below(10));
            s[HM_HIDER + i] = static_cast<uint8_t>(below(2));
            s[39664 + i] = below(2) == 0 ? 0 : static_cast<uint8_t>(next());
        }
        int f = s[HM_CURRENT_FLOOR];
        for (int k = 0; k < 154; ++k) {
            uint8_t* rec = &s[static_cast<uint16_t>(HM_ROOM_RECORDS + 7 * (180 * f + k))];
            // The test uses the address before it is cut to 16 bits. With a high floor number the
            // cut address could land on unrelated fields, so such records are left scrambled. The
            // cast above only keeps the pointer itself within the segment.
            if (HM_ROOM_RECORDS + 7 * (180 * f + k) + 7 <= 0xE000) {
                rec[0] = below(3) == 0 ? 0 : 1;
                rec[3] = below(2) == 0 ? 0 : static_cast<uint8_t>(below(4));
            }
        }
        return s;
    }
    int character() { return below(7); }
    int cell()
    {
        // One cell in four is taken from the edges of the map: the first and last rows, the first
        // index past the end, and 65535, which is -1 as a word.
        const int edges[] = {0, 1, 76, 77, 7468, 7469, 7545, 7546, 65535};
        return below(4) == 0 ? edges[below(9)] : below(7546);
    }
};

TEST_F(HeadlessMeleeGridLive, RoomLookUpsAgreeWithTheLiveRoutines)
{
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> s = grid_scene(seed);
        // Nine bits, so the operands go above 255 and a routine that worked on bytes would be
        // caught.
        uint16_t a = static_cast<uint16_t>(next() & 0x1FF), b = static_cast<uint16_t>(next() & 0x1FF);
        expect_same(s, melee_abs_difference, {a, b}, [=] { return headless_melee_abs_difference(a, b); });
        uint16_t k = static_cast<uint16_t>(room());
        expect_same(s, melee_room_is_special, {k}, [=] { return headless_melee_building_kind_row_test(k); });
        expect_same(s, melee_tagged_room_left, {}, [] { return headless_melee_tagged_room_left(); });
        uint16_t k2 = static_cast<uint16_t>(room());
        expect_same(s, melee_rooms_same_tag, {k, k2}, [=] { return headless_melee_rooms_same_tag(k, k2); });
        expect_same(s, melee_room_centre_cell, {k}, [=] { return headless_melee_room_centre_cell(k); });
        expect_same(s, melee_room_on_border, {k}, [=] { return headless_melee_room_on_border(k); });
        expect_same(s, melee_room_border_side, {k}, [=] { return headless_melee_room_border_side(k); });
        uint16_t i = static_cast<uint16_t>(character());
        // The live routine takes two words, the first fixed at 0 here, while the headless one
        // takes only the character. The distance tests further down follow the same pattern.
        expect_same(s, melee_sight_test, {0, i}, [=] { return headless_melee_sight_test(i); });
        // All eight directions are tried on each scene, since the odd ones fold onto a side and
        // half of the sides are read from a neighbouring record.
        for (uint16_t d = 0; d < 8; ++d) {
            expect_same(s, melee_passage_kind, {k, d}, [=] { return headless_melee_passage_kind(k, d); });
        }
        uint16_t d = static_cast<uint16_t>(below(8));
        // The comma expression makes the lambda yield 0 whatever the routine does. Such a dummy
        // result goes with the `false` passed at the end, here and in the similar calls below.
        expect_same(
            s, melee_set_passage_kind, {k, d, 1}, [=] { return headless_melee_close_passage(k, d), 0; },
            false);
        // Room 32 with side 0 is run on every scene because that pair makes an extra report, and a
        // random room and direction would seldom hit it.
        expect_same(
            s, melee_set_passage_kind, {32, 0, 1}, [=] { return headless_melee_close_passage(32, 0), 0; },
            false);
        uint16_t v = static_cast<uint16_t>(1 + below(2));
        // One live routine with a direction stands against three headless ones that each have it
        // built in: 6 for left, 2 for right and 4 for below. A wrong pairing would change a
        // different record.
        expect_same(
            s, melee_set_passage_kind, {k, 6, v}, [=] { return headless_melee_set_passage_left(k, v), 0; },
            false);
        expect_same(
            s, melee_set_passage_kind, {k, 2, v}, [=] { return headless_melee_set_passage_right(k, v), 0; },
            false);
        expect_same(
            s, melee_set_passage_kind, {k, 4, v}, [=] { return headless_melee_set_passage_below(k, v), 0; },
            false);
    }
}

TEST_F(HeadlessMeleeGridLive, CharacterGeometryAgreesWithTheLiveRoutines)
{
    // Starts at 100 so that the scenes differ from those of the look-up test, which uses seeds 1
    // to 60.
    for (uint32_t seed = 100; seed < 160; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> s = grid_scene(seed);
        // The two are drawn independently and can be the same character, so the pair routines are
        // also compared on a character against itself.
        uint16_t i = static_cast<uint16_t>(character()), j = static_cast<uint16_t>(character());
        expect_same(
            s, melee_place_character, {i}, [=] { return headless_melee_place_character(i), 0; }, false);
        expect_same(
            s, melee_destination_pixels, {i}, [=] { return headless_melee_destination_pixels(i), 0; }, false);
        expect_same(
            s, melee_set_destination_here, {i}, [=] { return headless_melee_set_destination_here(i), 0; },
            false);
        expect_same(s, melee_direction_between, {i, j},
                    [=] { return headless_melee_direction_between(i, j); });
        uint16_t r = static_cast<uint16_t>(below(16));
        expect_same(s, melee_near_hero_trail, {r, i}, [=] { return headless_melee_near_hero_trail(r, i); });
        expect_same(s, melee_distance_to_hero, {0, i}, [=] { return headless_melee_distance_to_hero(i); });
        expect_same(s, melee_hero_within_8, {0, i}, [=] { return headless_melee_hero_within_8(i); });
        uint16_t extra = static_cast<uint16_t>(below(3));
        expect_same(s, melee_sees_character, {i, j, extra},
                    [=] { return headless_melee_sees_character(i, j, extra); });
        expect_same(s, melee_special_character_test, {i, j},
                    [=] { return headless_melee_special_character_test(i, j); });
        // The step test has the most ways to end: off the map, a wall, somebody ahead, or free.
        // Each scene is therefore probed four times with a fresh character, cell and direction.
        for (int n = 0; n < 4; ++n) {
            uint16_t c = static_cast<uint16_t>(cell()), d = static_cast<uint16_t>(below(8));
            uint16_t who = static_cast<uint16_t>(character());
            expect_same(s, melee_step_possible, {who, c, d},
                        [=] { return headless_melee_step_possible(who, c, d); });
        }
    }
}

} // namespace
