// Tables of the scene's cases: the figures of a room's pictures, the
// objects, presence and the unrevealed count after a floor build, the
// view's boundaries and the rectangle unions; and the services the
// building takes from the characters' code.
#include <gtest/gtest.h>

#include "game/melee/melee.h"
#include "tests/game/melee/melee_floor_rig.h"

namespace {

// A stand-in hook that notes the eight argument words of each rectangle
// copy (1000:902E) and lets it run.
std::function<int(TraceId)> noting_copies(std::vector<std::vector<uint16_t>>& copies)
{
    return [&copies](TraceId id) {
        if (id == 0x1000902E) {
            std::vector<uint16_t> a;
            for (int i = 0; i < 8; ++i) {
                a.push_back(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2 + 2 * i)));
            }
            copies.push_back(a);
        }
        return 0;
    };
}

class MeleePictureCases : public MeleeFloorRig {};

TEST_F(MeleePictureCases, FloorAndSideFigures)
{
    put8(MELEE_TOP_FLOOR_ROOMS, 30);
    put8(MELEE_TOP_FLOOR_ROOM_COUNT, 1);
    struct Floor {
        uint8_t floor, tag;
        uint16_t room, figure;
    } floors[] = {{0, 0, 40, 375}, {1, 0, 40, 376}, {2, 0, 40, 377}, {2, 0, 30, 378},
                  {0, 5, 40, 382}, {2, 5, 30, 382}, {1, 7, 40, 384}};
    for (const Floor& c : floors) {
        put8(MELEE_CURRENT_FLOOR, c.floor);
        set_record(c.floor, c.room, MELEE_ROOM_TAG, c.tag);
        EXPECT_EQ(run(melee_room_floor_picture, {c.room}), c.figure) << int{c.floor} << " " << c.room;
    }
    put8(MELEE_CURRENT_FLOOR, 0);
    struct Side {
        uint16_t room, side;
        uint8_t kind;
        uint16_t figure;
    } sides[] = {{5, 0, 1, 392},  {40, 0, 1, 389},  {21, 2, 1, 388}, {40, 6, 3, 387},
                 {40, 4, 2, 390}, {143, 4, 0, 391}, {44, 6, 2, 389}, {40, 2, 0, 384}};
    for (const Side& c : sides) {
        uint16_t r = c.side == 2 ? c.room + 1 : c.side == 4 ? c.room + 11 : c.room;
        set_record(0, r, c.side == 0 || c.side == 4 ? MELEE_ROOM_PASSAGE_TOP : MELEE_ROOM_PASSAGE_LEFT,
                   c.kind);
        EXPECT_EQ(run(melee_wall_picture, {c.room, c.side}), c.figure) << c.room << " " << c.side;
        figures.clear();
        run(melee_draw_room_side, {4, c.room, c.side});
        EXPECT_EQ(figures.size(), c.kind == 0 ? 0u : 1u) << c.room << " " << c.side;
    }
    // The right side at the left edge of the square beyond, the bottom at the row below.
    figures.clear();
    run(melee_draw_room_side_at, {2, 3, 7, 4});
    run(melee_draw_room_side_at, {2, 3, 7, 2});
    set_record(0, 41, MELEE_ROOM_PASSAGE_LEFT, 1);
    run(melee_draw_room_side_at, {2, 3, 7, 2});
    EXPECT_EQ(figures, (std::vector<FigureCall>{{2, 390, 196, 112}, {2, 385, 224, 84}}));
}

TEST_F(MeleePictureCases, PostsMarksAndDoors)
{
    run(melee_draw_room_posts, {4, 0, 0});
    run(melee_draw_room_posts, {4, 13, 10});
    run(melee_draw_room_posts, {4, 5, 5});
    EXPECT_EQ(figures_on(4),
              (std::vector<uint16_t>{396, 396, 396, 395, 395, 396, 396, 396, 395, 395, 395, 395}));
    struct Mark {
        uint8_t present, mark;
        std::vector<uint16_t> drawn;
    } marks[] = {{1, 1, {397}}, {1, 13, {409}}, {1, 14, {397}}, {1, 0, {}}, {0, 5, {}}};
    for (const Mark& m : marks) {
        figures.clear();
        set_record(0, 40, MELEE_ROOM_PRESENT, m.present);
        set_record(0, 40, MELEE_ROOM_MARK, m.mark);
        run(melee_draw_room_mark, {4, 40});
        EXPECT_EQ(figures_on(4), m.drawn) << int{m.mark};
    }
}

TEST_F(MeleePictureCases, DoorRestoresBothFloors)
{
    // A door on side 2 of room (4, 6): x 196-199, y 112-134, rooms 50 and 51.
    std::vector<std::vector<uint16_t>> floors;
    stand_ins.before = [&](TraceId id) {
        auto arg = [](int i) { return pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2 + 2 * i)); };
        if (id == 0x100095C8) {
            floors.push_back({arg(0), arg(1), arg(2), arg(3), arg(4), arg(5)});
            pc_pop();
            return 1;
        }
        if (id == 0x10008D3C) {
            figures.push_back({arg(0), arg(1), arg(2), arg(3)});
        }
        return 0;
    };
    set_record(0, 51, MELEE_ROOM_PASSAGE_LEFT, PASSAGE_OPEN);
    put16(static_cast<uint16_t>(MELEE_FIGURE_DX + 2 * 384), 0);
    put16(static_cast<uint16_t>(MELEE_FIGURE_DY + 2 * 384), 0);
    run(melee_draw_door, {4, 50, 2});
    EXPECT_EQ(floors,
              (std::vector<std::vector<uint16_t>>{{4, 50, 196, 112, 4, 23}, {4, 51, 196, 112, 4, 23}}));
    EXPECT_EQ(figures, (std::vector<FigureCall>{{4, 384, 196, 112}}));
    struct Case {
        uint16_t side;
        std::vector<uint16_t> first; // x, y, width, height of the area
    } cases[] = {{0, {168, 112, 24, 5}}, {4, {168, 140, 24, 5}}, {6, {168, 112, 4, 23}}};
    put16(static_cast<uint16_t>(MELEE_FIGURE_DX + 2 * 391), 2);
    put16(static_cast<uint16_t>(MELEE_FIGURE_DY + 2 * 391), 0xFFFF); // -1
    for (const Case& c : cases) {
        floors.clear();
        run(melee_draw_door, {4, 50, c.side});
        ASSERT_EQ(floors.size(), 2u);
        uint16_t n = c.side == 6 ? 384 : 388;
        int16_t dx = static_cast<int16_t>(get16(static_cast<uint16_t>(MELEE_FIGURE_DX + 2 * n)));
        int16_t dy = static_cast<int16_t>(get16(static_cast<uint16_t>(MELEE_FIGURE_DY + 2 * n)));
        EXPECT_EQ(floors[0][2], static_cast<uint16_t>(c.first[0] + dx)) << c.side;
        EXPECT_EQ(floors[0][3], static_cast<uint16_t>(c.first[1] + dy)) << c.side;
        EXPECT_EQ(floors[0][4], c.first[2]) << c.side;
        EXPECT_EQ(floors[0][5], c.first[3]) << c.side;
        EXPECT_EQ(floors[1][1], c.side == 0 ? 39u : c.side == 4 ? 61u : 49u) << c.side;
    }
}

TEST_F(MeleePictureCases, WallsNearCharactersAndCells)
{
    std::vector<std::pair<uint16_t, uint16_t>> redrawn; // room, side
    stand_ins.before = [&](TraceId id) {
        if (id == 0x100063CE) {
            redrawn.push_back({pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4)),
                               pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 6))});
            pc_pop();
            return 1;
        }
        return 0;
    };
    struct Case {
        uint8_t column, row;
        std::vector<std::pair<uint16_t, uint16_t>> sides;
    } cases[] = {{1 + 7 * 3, 5 + 7 * 4, {{47, 6}, {47, 4}}},
                 {3 + 7 * 3, 3 + 7 * 4, {}},
                 {6 + 7 * 3, 0 + 7 * 4, {{47, 2}, {47, 0}}}};
    for (const Case& c : cases) {
        redrawn.clear();
        put8(MELEE_COLUMN + 2, c.column);
        put8(MELEE_ROW + 2, c.row);
        put8(MELEE_ROOM + 2, 47);
        run(melee_redraw_walls_near_character, {4, 2});
        EXPECT_EQ(redrawn, c.sides) << int{c.column};
        redrawn.clear();
        run(melee_redraw_walls_near_cell, {4, static_cast<uint16_t>(77 * c.row + c.column)});
        EXPECT_EQ(redrawn, c.sides) << int{c.column};
    }
    // Only the characters that are active in a present room.
    put8(MELEE_ACTIVE + 2, 1);
    set_record(0, 47, MELEE_ROOM_PRESENT, 1);
    redrawn.clear();
    run(melee_redraw_walls_near_characters, {4});
    EXPECT_EQ(redrawn, (std::vector<std::pair<uint16_t, uint16_t>>{{47, 2}, {47, 0}}));
    for (uint8_t building : {2, 3}) {
        put8(MELEE_BUILDING_KIND, building);
        redrawn.clear();
        run(melee_redraw_walls_near_character, {4, 2});
        run(melee_redraw_walls_near_cell, {4, 77 * 28 + 27});
        run(melee_redraw_walls_near_characters, {4});
        EXPECT_TRUE(redrawn.empty()) << int{building};
    }
}

class MeleeObjectCases : public MeleeFloorRig {
  protected:
    uint8_t object8(int r, int field) { return get8(static_cast<uint16_t>(MELEE_OBJECTS + 8 * r + field)); }
    uint16_t object16(int r, int field)
    {
        return get16(static_cast<uint16_t>(MELEE_OBJECTS + 8 * r + field));
    }
};

TEST_F(MeleeObjectCases, ResetPlaceAndTake)
{
    for (int r = 0; r < 9; ++r) {
        put8(static_cast<uint16_t>(MELEE_OBJECTS + 8 * r), 1);
        put8(static_cast<uint16_t>(MELEE_OBJECTS + 8 * r + 4), 5);
        put16(static_cast<uint16_t>(MELEE_OBJECTS + 8 * r + 2), 77);
    }
    run(melee_reset_objects);
    const uint16_t figures_of[9] = {0, 368, 363, 365, 369, 366, 367, 364, 370};
    for (int r = 0; r < 9; ++r) {
        EXPECT_EQ(object8(r, 4), 0) << r;
        EXPECT_EQ(object16(r, 6), figures_of[r]) << r;
        EXPECT_EQ(object8(r, 0), 1) << r; // where it lay is kept
        EXPECT_EQ(object16(r, 2), 77) << r;
    }
    run(melee_place_object, {2, 1, 1000, 2});
    for (int r : {2, 7}) {
        EXPECT_EQ(run(melee_object_active, {static_cast<uint16_t>(r)}), 1);
        EXPECT_EQ(run(melee_object_floor, {static_cast<uint16_t>(r)}), 1);
        EXPECT_EQ(run(melee_object_cell, {static_cast<uint16_t>(r)}), 1000);
        EXPECT_EQ(run(melee_object_state, {static_cast<uint16_t>(r)}), 2);
        EXPECT_EQ(get16(static_cast<uint16_t>(MELEE_PIXEL_X + 2 * (14 + r))), 304);
        EXPECT_EQ(get16(static_cast<uint16_t>(MELEE_PIXEL_Y + 2 * (14 + r))), 48);
    }
    run(melee_place_object, {7, 0, 500, 3});
    EXPECT_EQ(object16(2, 2), 1000);
    // Taking the mission's record 5; record 2 taken leaves record 7.
    put8(MELEE_MISSION_KIND, 4);
    put8(static_cast<uint16_t>(MELEE_MISSION_OBJECT_TABLE + 4), 5);
    run(melee_place_object, {5, 0, 600, 2});
    run(melee_object_taken, {3, 0xBEEF}); // a second word is not read
    EXPECT_EQ(object8(5, 4), 1);
    EXPECT_EQ(object8(5, 0), 0);
    EXPECT_EQ(get8(MELEE_ITEM + 3), 5);
    EXPECT_EQ(get16(MELEE_ACTION_TIMER + 6), 30);
    put8(static_cast<uint16_t>(MELEE_MISSION_OBJECT_TABLE + 4), 2);
    run(melee_object_taken, {1});
    EXPECT_EQ(object8(2, 0), 0);
    EXPECT_EQ(object8(2, 4), 1);
    EXPECT_EQ(object8(7, 0), 1);
    EXPECT_EQ(object8(7, 4), 3);
    run(melee_set_object_state, {7, 9});
    EXPECT_EQ(object8(7, 4), 9);
    run(melee_deactivate_object, {7});
    EXPECT_EQ(object8(7, 0), 0);
}

TEST_F(MeleeObjectCases, WhichObjectsAreDrawnAndInWhatOrder)
{
    std::vector<uint16_t> marked;
    stand_ins.before = [&](TraceId id) {
        auto arg = [](int i) { return pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2 + 2 * i)); };
        if (id == 0x10008D3C) {
            figures.push_back({arg(0), arg(1), arg(2), arg(3)});
        }
        if (id == 0x10008F64) {
            marked.push_back(arg(0));
            pc_pop();
            return 1;
        }
        return 0;
    };
    run(melee_reset_objects);
    set_record(0, 12, MELEE_ROOM_PRESENT, 1);
    set_record(1, 12, MELEE_ROOM_PRESENT, 1);
    // Records by case: shown (state 2 on floor 0 in room 12), taken (state
    // 1), state 3, on floor 1, in a room not revealed.
    run(melee_place_object, {2, 0, 625, 2}); // and record 7
    run(melee_place_object, {1, 0, 626, 1});
    run(melee_place_object, {3, 0, 627, 3});
    run(melee_place_object, {4, 1, 628, 2});
    run(melee_place_object, {5, 0, 6000, 2});
    run(melee_place_object, {8, 0, 629, 2});
    run(melee_draw_objects, {2});
    EXPECT_EQ(figures, (std::vector<FigureCall>{{2, 370, 52, 32}, {2, 364, 36, 32}, {2, 363, 36, 32}}));
    EXPECT_EQ(marked, (std::vector<uint16_t>{22, 21, 16}));
    EXPECT_EQ(get16(MELEE_FIGURE + 2 * 22), 370);
    put8(MELEE_CURRENT_FLOOR, 1);
    figures.clear();
    run(melee_draw_objects, {2});
    EXPECT_EQ(figures_on(2), (std::vector<uint16_t>{369}));
}

TEST_F(MeleeObjectCases, FallenFigureByFacing)
{
    std::vector<uint16_t> walls;
    stand_ins.before = [&](TraceId id) {
        auto arg = [](int i) { return pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2 + 2 * i)); };
        if (id == 0x10008D3C) {
            figures.push_back({arg(0), arg(1), arg(2), arg(3)});
        }
        if (id == 0x1000952C) { // the figure set of the entry's kind
            cpu.ax = static_cast<uint16_t>(100 + arg(0));
            pc_pop();
            return 1;
        }
        if (id == 0x10006602) {
            walls.push_back(arg(1));
            pc_pop();
            return 1;
        }
        return 0;
    };
    put8(MELEE_FALLEN_FACING + 3, 5);
    put16(MELEE_FALLEN_CELL + 6, 1000);
    run(melee_draw_fallen, {4, 3});
    EXPECT_EQ(figures, (std::vector<FigureCall>{{4, 103 + 22 + 8, 304, 48}}));
    EXPECT_EQ(walls, (std::vector<uint16_t>{1000}));
}

class MeleeFloorCases : public MeleeFloorRig {};

TEST_F(MeleeFloorCases, PresenceAndUnrevealedCountAfterABuild)
{
    struct Case {
        uint8_t building, objective_table_b; // table b 0: the objective is character 6
        bool all_present;
    } cases[] = {{2, 1, true}, {3, 1, true}, {1, 0, true}, {1, 1, false}};
    for (const Case& c : cases) {
        prepare_building(c.building, 0, Templates::uniform,
                         [&c](BrawlBuilder& b) { b.mission_table_b(0, c.objective_table_b); });
        for (int k = 0; k < 154; ++k) {
            set_record(0, k, MELEE_ROOM_PRESENT, k < 10 ? 1 : 0);
        }
        put8(MELEE_UNREVEALED_COUNT, 200);
        run(melee_build_floor);
        int present = 0;
        for (int k = 0; k < 154; ++k) {
            present += record(0, k, MELEE_ROOM_PRESENT) != 0 ? 1 : 0;
        }
        EXPECT_EQ(present, c.all_present ? 154 : 10) << int{c.building};
        EXPECT_EQ(get8(MELEE_UNREVEALED_COUNT), c.all_present ? 200 - 144 : 200) << int{c.building};
        if (!c.all_present) { // rooms not present are walled but not drawn
            EXPECT_EQ(cell(77 * 8 + 7 * 5 + 1), 0);
            for (const FigureCall& f : figures) {
                EXPECT_LE(f.y, 28u) << f.figure; // room row 0 only (with the lines and posts at its foot)
            }
        }
    }
}

TEST_F(MeleeFloorCases, OrderOfTheFloorBuild)
{
    prepare_building(1, 0);
    put16(MELEE_PIXEL_Y, 150);
    traced.clear();
    run(melee_build_floor);
    auto first = [this](uint16_t offset) {
        return std::find(traced.begin(), traced.end(), 0x10000000u | offset) - traced.begin();
    };
    EXPECT_LT(first(0xC798), first(0xD648)); // the map, then the pages cleared
    EXPECT_LT(first(0xD648), first(0xD6F0)); // the view on the hero
    EXPECT_LT(first(0xD6F0), first(0x2898)); // the rooms
    EXPECT_EQ(get16(MELEE_VIEW_TOP), 50);
    // The last copies: page 4 onto 2, then onto 0, the whole area.
    std::vector<std::vector<uint16_t>> copies;
    stand_ins.before = noting_copies(copies);
    run(melee_build_floor);
    ASSERT_GE(copies.size(), 2u);
    EXPECT_EQ(copies[copies.size() - 2], (std::vector<uint16_t>{4, 0, 0, 320, 400, 2, 0, 0}));
    EXPECT_EQ(copies.back(), (std::vector<uint16_t>{4, 0, 0, 320, 400, 0, 0, 0}));
}

TEST_F(MeleeFloorCases, OrnamentsOnlyInUntaggedDoorlessRoomsOfTargetMissions)
{
    // The corridors' untagged rooms, in a target mission of kind 1.
    prepare_building(1, 0, Templates::corridors);
    seed_with(9);
    run(melee_plan_floor, {0});
    figures.clear();
    seed_with(9);
    run(melee_build_floor_rooms);
    std::vector<FigureCall> ornaments;
    for (const FigureCall& f : figures) {
        if (f.figure >= 371 && f.figure <= 374) {
            ornaments.push_back(f);
        }
    }
    ASSERT_FALSE(ornaments.empty());
    ASSERT_EQ(ornaments.size() % 3, 0u);
    for (size_t i = 0; i < ornaments.size(); i += 3) {
        EXPECT_EQ(ornaments[i].page, 4);
        EXPECT_EQ(ornaments[i + 1].page, 2);
        EXPECT_EQ(ornaments[i + 2].page, 0);
        EXPECT_EQ(ornaments[i + 1].figure, ornaments[i].figure);
        EXPECT_EQ(ornaments[i].x % 28, 14);
        uint16_t k = (ornaments[i].y / 28) * 11 + ornaments[i].x / 28;
        EXPECT_EQ(record(0, k, MELEE_ROOM_TAG), 0) << k;
    }
    // Building kind 2: no ornaments.
    prepare_building(2, 0);
    run(melee_build_floor_rooms);
    for (const FigureCall& f : figures) {
        EXPECT_FALSE(f.figure >= 371 && f.figure <= 374);
    }
}

TEST_F(MeleeFloorCases, UpStairsRoomOfSeedTwo)
{
    prepare_building(1, 0);
    take({0x6C5C, 0x6DE8});
    seed_with(2);
    run(melee_plan_floors, {3});
    ASSERT_EQ(stairs_up(0), 59);
    put8(MELEE_CURRENT_FLOOR, 0);
    stand_ins.before = nullptr;
    run(melee_build_floor);
    for (uint16_t c : {2802, 2803, 2804}) {
        EXPECT_EQ(cell(c), 255) << c;
    }
    for (uint16_t c : {2801, 2805}) {
        EXPECT_EQ(cell(c), 0) << c;
    }
    for (uint16_t c = 2724; c <= 3186; c += 77) {
        EXPECT_EQ(cell(c), 0) << c;
    }
    for (uint16_t c = 3108; c <= 3114; ++c) {
        EXPECT_EQ(cell(c), 0) << c;
    }
    // Any room built again leaves the map as it is.
    std::vector<uint8_t> built = melee_map_bytes();
    for (uint16_t k = 0; k < 154; ++k) {
        run(melee_build_room, {2, k});
    }
    EXPECT_EQ(melee_map_bytes(), built);
}

class MeleeViewCases : public MeleeFloorRig {};

TEST_F(MeleeViewCases, InViewAndFullyInView)
{
    put16(MELEE_VIEW_TOP, 100);
    struct Case {
        uint16_t y, in, fully;
    } cases[] = {{77, 1, 0},  {76, 0, 0},  {299, 1, 0}, {300, 0, 0},
                 {100, 1, 0}, {101, 1, 1}, {291, 1, 1}, {292, 1, 0}};
    for (const Case& c : cases) {
        put16(MELEE_PIXEL_Y + 2, c.y);
        EXPECT_EQ(run(melee_character_in_view, {1}), c.in) << c.y;
        EXPECT_EQ(run(melee_character_fully_in_view, {1}), c.fully) << c.y;
        put16(MELEE_PIXEL_Y, c.y + 300);
        EXPECT_EQ(run(melee_character_in_view, {0}), 1);
        EXPECT_EQ(run(melee_character_fully_in_view, {0}), 1);
    }
}

TEST_F(MeleeViewCases, ShownOrNot)
{
    put16(MELEE_VIEW_TOP, 0);
    put8(MELEE_TOP_FLOOR_ROOMS, 30);
    put8(MELEE_TOP_FLOOR_ROOM_COUNT, 1);
    struct Case {
        uint8_t active, alert, present, mark, view_state, fight, mode, room;
        uint16_t y, shown;
    } cases[] = {
        {1, 2, 1, 0, 0, 0, 0, 40, 50, 1}, {0, 2, 1, 0, 0, 0, 0, 40, 50, 0},  {1, 4, 1, 0, 0, 0, 0, 40, 50, 0},
        {1, 2, 0, 0, 0, 0, 0, 40, 50, 0}, {1, 2, 1, 0, 0, 0, 0, 40, 250, 0}, {1, 2, 1, 1, 0, 0, 0, 40, 50, 0},
        {1, 2, 1, 1, 1, 0, 0, 40, 50, 1}, {1, 0, 1, 1, 0, 0, 0, 40, 50, 1},  {1, 2, 1, 1, 0, 2, 4, 40, 50, 1},
        {1, 2, 1, 1, 0, 2, 3, 40, 50, 0}, {1, 2, 1, 1, 0, 0, 0, 30, 50, 1}, // room 30 listed on floor 2
    };
    for (const Case& c : cases) {
        put8(MELEE_CURRENT_FLOOR, c.room == 30 ? 2 : 0);
        set_record(2, c.room, MELEE_ROOM_PRESENT, c.present);
        put8(MELEE_ACTIVE + 3, c.active);
        put8(MELEE_ALERT_STATE + 3, c.alert);
        put8(MELEE_ROOM + 3, c.room);
        set_record(0, c.room, MELEE_ROOM_PRESENT, c.present);
        put8(MELEE_KIND19_MARK + 3, c.mark);
        put8(MELEE_VIEW_STATE + 3, c.view_state);
        put8(MELEE_FIGHT_STATE + 3, c.fight);
        put8(MELEE_MODE + 3, c.mode);
        put16(MELEE_PIXEL_Y + 6, c.y);
        EXPECT_EQ(run(melee_character_shown, {3}), c.shown)
            << int{c.active} << int{c.alert} << int{c.present} << int{c.mark} << int{c.view_state}
            << int{c.fight} << int{c.mode} << " " << int{c.room};
    }
    // Presence of the room in building kind 1 only.
    put8(MELEE_CURRENT_FLOOR, 0);
    put8(MELEE_ACTIVE + 3, 1);
    set_record(0, 40, MELEE_ROOM_PRESENT, 1);
    put8(MELEE_ROOM + 3, 40);
    EXPECT_EQ(run(melee_character_in_present_room, {3}), 1);
    put8(MELEE_BUILDING_KIND, 2);
    EXPECT_EQ(run(melee_character_in_present_room, {3}), 0);
}

TEST_F(MeleeViewCases, NoticerInView)
{
    put16(MELEE_VIEW_TOP, 0);
    put8(MELEE_FACING, 2); // the hero faces right
    put8(MELEE_COLUMN, 10);
    put8(MELEE_ROW, 10);
    put8(MELEE_MODE, 1);
    struct Case {
        uint8_t active, noticed, column, mark, view_state, hero_mode;
        uint16_t y, result;
    } cases[] = {{1, 1, 20, 0, 0, 1, 50, 1}, {0, 1, 20, 0, 0, 1, 50, 0}, {1, 0, 20, 0, 0, 1, 50, 0},
                 {1, 1, 2, 0, 0, 1, 50, 0},  {1, 1, 2, 0, 0, 0, 50, 1},  {1, 1, 20, 0, 0, 1, 0, 0},
                 {1, 1, 20, 1, 0, 1, 50, 0}, {1, 1, 20, 1, 1, 1, 50, 1}};
    for (const Case& c : cases) {
        put8(MELEE_ACTIVE + 6, c.active);
        put8(MELEE_NOTICED_HERO + 6, c.noticed);
        put8(MELEE_COLUMN + 6, c.column);
        put8(MELEE_ROW + 6, 11);
        put8(MELEE_KIND19_MARK + 6, c.mark);
        put8(MELEE_VIEW_STATE + 6, c.view_state);
        put8(MELEE_MODE, c.hero_mode);
        put16(MELEE_PIXEL_Y + 12, c.y);
        EXPECT_EQ(run(melee_noticer_in_view, {}), c.result) << int{c.column} << " " << c.y;
    }
}

TEST_F(MeleeViewCases, RectangleUnionsAndPendingCopies)
{
    std::vector<std::vector<uint16_t>> copies;
    stand_ins.before = noting_copies(copies);
    auto rect = [this](uint16_t k, int16_t x, int16_t w, int16_t y, int16_t h, int16_t px, int16_t pw,
                       int16_t py, int16_t ph) {
        put16(static_cast<uint16_t>(MELEE_RECT_X + 2 * k), static_cast<uint16_t>(x));
        put16(static_cast<uint16_t>(MELEE_RECT_WIDTH + 2 * k), static_cast<uint16_t>(w));
        put16(static_cast<uint16_t>(MELEE_RECT_Y + 2 * k), static_cast<uint16_t>(y));
        put16(static_cast<uint16_t>(MELEE_RECT_HEIGHT + 2 * k), static_cast<uint16_t>(h));
        put16(static_cast<uint16_t>(MELEE_PREV_RECT_X + 2 * k), static_cast<uint16_t>(px));
        put16(static_cast<uint16_t>(MELEE_PREV_RECT_WIDTH + 2 * k), static_cast<uint16_t>(pw));
        put16(static_cast<uint16_t>(MELEE_PREV_RECT_Y + 2 * k), static_cast<uint16_t>(py));
        put16(static_cast<uint16_t>(MELEE_PREV_RECT_HEIGHT + 2 * k), static_cast<uint16_t>(ph));
    };
    rect(3, 14, 16, 20, 24, 10, 16, 20, 24);
    rect(16, 0, 8, -4, 8, 6, 8, 2, 8);
    rect(5, 50, 0, 60, 0, 40, 0, 70, 0);
    run(melee_copy_drawable_rects, {3, 2, 0});
    run(melee_copy_drawable_rects, {16, 4, 2});
    run(melee_copy_drawable_rects, {5, 2, 0});
    EXPECT_EQ(copies, (std::vector<std::vector<uint16_t>>{{2, 10, 20, 20, 24, 0, 10, 20},
                                                          {4, 1, 1, 13, 9, 2, 1, 1},
                                                          {2, 40, 60, 10, 10, 0, 40, 60}}));
    traced.clear();
    run(melee_copy_drawable_rects, {0, 2, 0});
    EXPECT_EQ(std::count(traced.begin(), traced.end(), 0x10000834u), 1); // the view follows the hero
    // Pending: copied from page 4 and kept, copied onward and ended.
    copies.clear();
    put16(MELEE_PENDING_LEFT, 28);
    put16(MELEE_PENDING_TOP, 56);
    put16(MELEE_PENDING_RIGHT, 84);
    put16(MELEE_PENDING_BOTTOM, 140);
    put8(MELEE_PENDING_RECT_FLAG, 0);
    run(melee_copy_pending_rect_to, {2});
    run(melee_copy_pending_rect, {2, 0});
    EXPECT_TRUE(copies.empty());
    put8(MELEE_PENDING_RECT_FLAG, 1);
    run(melee_copy_pending_rect_to, {2});
    EXPECT_EQ(get8(MELEE_PENDING_RECT_FLAG), 1);
    run(melee_copy_pending_rect, {2, 0});
    EXPECT_EQ(get8(MELEE_PENDING_RECT_FLAG), 0);
    run(melee_copy_rect_in_place, {4, 3, 5, 7, 9, 2});
    EXPECT_EQ(copies,
              (std::vector<std::vector<uint16_t>>{
                  {4, 28, 56, 56, 84, 2, 28, 56}, {2, 28, 56, 56, 84, 0, 28, 56}, {4, 3, 5, 7, 9, 2, 3, 5}}));
}

TEST_F(MeleeViewCases, WordsCountersAndSums)
{
    put16(MELEE_REDRAW_PAUSE, 3);
    EXPECT_EQ(run(melee_redraw_pause), 3);
    EXPECT_EQ(run(melee_redraw_due), 0);
    put16(MELEE_REDRAW_PAUSE, 0);
    EXPECT_EQ(run(melee_redraw_due), 1);
    run(melee_set_ending_stage_2);
    EXPECT_EQ(get8(MELEE_ENDING_STAGE), 2);
    run(melee_set_display_word, {0x1203});
    EXPECT_EQ(get16(MELEE_CLEAR_COLOUR), 3);
    EXPECT_EQ(get8(MELEE_DISPLAY_BYTE_A), 3);
    EXPECT_EQ(get8(MELEE_DISPLAY_BYTE_B), 0);
    EXPECT_EQ(run(melee_display_word), 3);
    // The hero is never counted; only the active hostile.
    uint8_t states[7] = {2, 2, 1, 2, 2, 3, 2};
    uint8_t active[7] = {1, 1, 1, 0, 1, 1, 1};
    for (int i = 0; i < 7; ++i) {
        put8(static_cast<uint16_t>(MELEE_ALERT_STATE + i), states[i]);
        put8(static_cast<uint16_t>(MELEE_ACTIVE + i), active[i]);
    }
    EXPECT_EQ(run(melee_count_active_hostile), 3);
    EXPECT_EQ(run(melee_is_active_hostile, {3}), 0);
    // Seven slots a floor: no two floors share one.
    struct Slot {
        uint8_t floor;
        uint16_t k, slot;
    } slots[] = {{0, 0, 0}, {0, 6, 6}, {1, 0, 7}, {2, 2, 16}, {2, 6, 20}};
    for (const Slot& s : slots) {
        put8(MELEE_CURRENT_FLOOR, s.floor);
        EXPECT_EQ(run(melee_floor_slot, {s.k}), s.slot) << int{s.floor} << " " << s.k;
    }
    EXPECT_EQ(run(melee_sum_below, {10, 4, 5}), 1);
    EXPECT_EQ(run(melee_sum_below, {9, 4, 5}), 0);
    EXPECT_EQ(run(melee_sum_below, {255, 200, 200}), 0); // widened, not wrapped
    struct Grade {
        uint16_t a, b, grade;
    } grades[] = {{0, 0, 1}, {3, 3, 7}, {4, 3, 8}, {200, 200, 8}, {1, 2, 4}};
    for (const Grade& g : grades) {
        EXPECT_EQ(run(melee_sum_grade, {g.a, g.b}), g.grade) << g.a << " " << g.b;
    }
}

class MeleeCharacterServices : public MeleeFloorRig {};

TEST_F(MeleeCharacterServices, DirectionsAndArithmetic)
{
    EXPECT_EQ(run(melee_opposite_direction, {6}), 2);
    EXPECT_EQ(run(melee_opposite_direction, {3}), 7);
    EXPECT_EQ(run(melee_smaller, {5, 5}), 5);
    EXPECT_EQ(run(melee_larger, {5, 5}), 5);
    EXPECT_EQ(run(melee_smaller, {0xFFFF, 3}), 0xFFFF); // signed
    EXPECT_EQ(run(melee_larger, {0xFFFF, 3}), 3);
    EXPECT_EQ(run(melee_abs_difference, {200, 3}), 197);
    struct Case {
        uint8_t facing, column, row;
        uint16_t faces;
    } cases[] = {{2, 20, 11, 1}, {6, 20, 11, 0}, {4, 11, 20, 1}, {0, 11, 2, 1},
                 {1, 12, 9, 0},  {2, 13, 13, 1}, {3, 13, 13, 0}, {0, 10, 10, 1}};
    put8(MELEE_COLUMN, 10);
    put8(MELEE_ROW, 10);
    for (const Case& c : cases) {
        put8(MELEE_FACING, c.facing);
        put8(MELEE_COLUMN + 4, c.column);
        put8(MELEE_ROW + 4, c.row);
        EXPECT_EQ(run(melee_hero_faces, {4}), c.faces) << int{c.facing} << " " << int{c.column};
    }
}

TEST_F(MeleeCharacterServices, RouteTableWordsAndTheAlarmsObject)
{
    run(melee_set_route_distance_in_table, {3, 20, 0x1234});
    EXPECT_EQ(get16(static_cast<uint16_t>(37196 + 308 * 3 + 40)), 0x1234);
    EXPECT_EQ(run(melee_route_distance_in_table, {3, 20}), 0x1234);
    struct Case {
        uint8_t mission, deed, alarm, floor_match, flag, present;
        int placed; // record, or -1
        uint8_t armed;
    } cases[] = {{1, 1, 0, 1, 1, 1, 6, 0}, {1, 0, 1, 1, 1, 1, 8, 1},  {1, 0, 0, 1, 1, 1, -1, 0},
                 {4, 0, 0, 1, 1, 1, 3, 1}, {4, 0, 0, 0, 1, 1, -1, 0}, {4, 0, 0, 1, 0, 1, -1, 0},
                 {4, 0, 0, 1, 1, 0, -1, 0}};
    for (const Case& c : cases) {
        prepare_building(1, c.mission, Templates::uniform,
                         [](BrawlBuilder& b) { b.mission_table_b(1, 1).mission_table_b(4, 1); });
        put8(MELEE_OBJECTIVE_ROOM_FLAG, c.flag);
        put8(MELEE_DEED_DONE, c.deed);
        put8(MELEE_ALARM_RAISED, c.alarm);
        put8(MELEE_CURRENT_FLOOR, 1);
        put8(MELEE_OBJECTIVE_FLOOR, c.floor_match ? 1 : 2);
        put8(MELEE_OBJECTIVE_ROOM, 40);
        set_record(1, 40, MELEE_ROOM_PRESENT, c.present);
        put16(MELEE_OBJECTIVE_CELL, 2000);
        for (int r = 0; r < 9; ++r) {
            put8(static_cast<uint16_t>(MELEE_OBJECTS + 8 * r), 0);
        }
        put8(MELEE_OBJECTIVE_ROOM_ARMED, 0);
        run(melee_alarm_objective_check, {0});
        for (int r : {3, 6, 8}) {
            bool here = r == c.placed;
            EXPECT_EQ(get8(static_cast<uint16_t>(MELEE_OBJECTS + 8 * r)), here ? 1 : 0)
                << int{c.mission} << r;
            if (here) {
                EXPECT_EQ(get8(static_cast<uint16_t>(MELEE_OBJECTS + 8 * r + 1)), 1);
                EXPECT_EQ(get16(static_cast<uint16_t>(MELEE_OBJECTS + 8 * r + 2)), 2000);
                EXPECT_EQ(get8(static_cast<uint16_t>(MELEE_OBJECTS + 8 * r + 4)), 2);
            }
        }
        EXPECT_EQ(get8(MELEE_OBJECTIVE_ROOM_ARMED), c.armed) << int{c.mission};
    }
}

} // namespace
