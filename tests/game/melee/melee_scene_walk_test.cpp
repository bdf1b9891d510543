// The hero walks along a corridor of the bottom row cell by cell and looks
// from each room: the rooms he sees become present, a hall once per look
// with its pending rectangle, and a guard he looks in on notices him. Then
// he walks into a door: it becomes a gap, its cells open and the hall
// beyond is revealed. The step log matches its reference.
#include <gtest/gtest.h>

#include "game/melee/melee.h"
#include "tests/game/melee/melee_scene_rig.h"
#include "tests/support/reference_image.h"

namespace {

constexpr uint8_t CORRIDOR_FIRST = 143, CORRIDOR_LAST = 148, DOOR_ROOM = 147;

class MeleeSceneWalk : public MeleeSceneRig {
  protected:
    // Walls everywhere but the corridor (row 13, columns 0-5), hall 5
    // (rooms 132 and 133, open onto the corridor above room 143) and hall 6
    // (rooms 136 and 137 behind a door above room 147).
    void lay_out()
    {
        prepare_scene(1, 2);
        clear_records();
        for (int r = 0; r < 154; ++r) {
            set_record(0, r, MELEE_ROOM_PASSAGE_TOP, PASSAGE_WALL);
            set_record(0, r, MELEE_ROOM_PASSAGE_LEFT, PASSAGE_WALL);
        }
        for (int r = CORRIDOR_FIRST + 1; r <= CORRIDOR_LAST; ++r) {
            set_record(0, r, MELEE_ROOM_PASSAGE_LEFT, PASSAGE_OPEN);
        }
        for (auto [room, tag] : {std::pair{132, 5}, {133, 5}, {136, 6}, {137, 6}}) {
            set_tag(room, static_cast<uint8_t>(tag));
        }
        set_record(0, 133, MELEE_ROOM_PASSAGE_LEFT, PASSAGE_OPEN);
        set_record(0, 137, MELEE_ROOM_PASSAGE_LEFT, PASSAGE_OPEN);
        set_record(0, 143, MELEE_ROOM_PASSAGE_TOP, PASSAGE_OPEN);
        set_record(0, DOOR_ROOM, MELEE_ROOM_PASSAGE_TOP, PASSAGE_DOOR);
        put16(MELEE_STAIRS_UP_ROOM, 255);
        put16(MELEE_STAIRS_DOWN_ROOM, 255);
        run(melee_build_floor);
        put16(MELEE_VIEW_TOP, 192);
        set_ch8(MELEE_ACTIVE, 0, 1);
        set_ch8(MELEE_ROOM, 0, CORRIDOR_FIRST);
        run(melee_rebuild_route_slot, {0, CORRIDOR_FIRST});
        seed_with(3);
        run(melee_place_in_room, {1, 132});
        run(melee_place_in_room, {2, 136});
    }
    void step_to(uint16_t cell)
    {
        put16(MELEE_CELL, cell);
        run(melee_row_column_from_cell, {0});
        run(melee_place_character, {0});
        set_ch8(MELEE_ROOM, 0, static_cast<uint8_t>(run(melee_room_of_cell, {cell})));
        run(melee_reveal_view_from_room, {0, ch8(MELEE_ROOM, 0)});
    }
    void log_step(const std::string& what)
    {
        log += what + " room " + std::to_string(ch8(MELEE_ROOM, 0)) + " present";
        for (int r = 0; r < 154; ++r) {
            if (record(0, r, MELEE_ROOM_PRESENT) != 0) {
                log += ' ';
                log += std::to_string(r);
            }
        }
        log += " | rect " + std::to_string(get16(MELEE_PENDING_LEFT)) + " " +
               std::to_string(get16(MELEE_PENDING_TOP)) + " " + std::to_string(get16(MELEE_PENDING_RIGHT)) +
               " " + std::to_string(get16(MELEE_PENDING_BOTTOM)) + " flag " +
               std::to_string(get8(MELEE_PENDING_RECT_FLAG)) + " | noticed " +
               std::to_string(get8(MELEE_SOMEONE_NOTICED)) + " | alert";
        for (int i = 1; i < 7; ++i) {
            log += ' ';
            log += std::to_string(ch8(MELEE_ALERT_STATE, i));
        }
        log += "\n";
        put8(MELEE_PENDING_RECT_FLAG, 0); // as the redraw would
    }
    std::string log;
};

TEST_F(MeleeSceneWalk, StepByStepAlongTheCorridorAndThroughTheDoor)
{
    lay_out();
    uint16_t start = run(melee_room_centre_cell, {CORRIDOR_FIRST});
    uint16_t door_cell = run(melee_room_centre_cell, {DOOR_ROOM});
    for (uint16_t cell = start; cell <= door_cell; ++cell) {
        step_to(cell);
        log_step("cell " + std::to_string(cell));
    }
    EXPECT_EQ(record(0, 132, MELEE_ROOM_PRESENT), 1);
    EXPECT_EQ(ch8(MELEE_ALERT_STATE, 1), ALERT_HOSTILE); // the guard of hall 5 saw him
    EXPECT_EQ(record(0, 136, MELEE_ROOM_PRESENT), 0);
    EXPECT_EQ(ch8(MELEE_ALERT_STATE, 2), ALERT_CALM);

    // Into the door above him.
    // The walls of both rooms' sides, the door room's top row and the
    // bottom row of the room beyond.
    for (uint16_t row : {2, 5}) {
        EXPECT_EQ(cell(static_cast<uint16_t>(door_cell - row * 77)), MELEE_MAP_WALL) << row;
    }
    put8(MELEE_REVEALED_THIS_STEP, 0);
    run(melee_open_door, {DOOR_ROOM, 0});
    log_step("door");
    EXPECT_EQ(run(melee_passage_kind, {DOOR_ROOM, 0}), PASSAGE_GAP);
    for (uint16_t row : {2, 3, 4, 5}) {
        for (int dx : {-1, 0, 1}) {
            EXPECT_NE(cell(static_cast<uint16_t>(door_cell - row * 77 + dx)), MELEE_MAP_WALL)
                << row << " " << dx;
        }
    }
    EXPECT_EQ(record(0, 136, MELEE_ROOM_PRESENT), 1);
    EXPECT_EQ(record(0, 137, MELEE_ROOM_PRESENT), 1);
    // Looking from the door room now sees through the gap.
    step_to(door_cell);
    log_step("look");
    EXPECT_EQ(ch8(MELEE_ALERT_STATE, 2), ALERT_HOSTILE);
    expect_reference_image("tests/game/melee/reference/scene_walk_steps.txt",
                           std::vector<uint8_t>(log.begin(), log.end()));
}

} // namespace
