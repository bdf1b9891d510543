// The whole scene set-up in the rig: the others placed by mission kind,
// the mission target's start, the alarm, the quotas, and draws that find
// no fitting room ending within their bounds. Every set-up is checked: the
// hero stands on an open cell, nobody shares a room, the floor's count is
// the number placed and each placed room has a route-0 distance.
#include <gtest/gtest.h>

#include <set>

#include "game/melee/melee.h"
#include "tests/game/melee/melee_scene_rig.h"
#include "tests/game/melee/melee_watchdog.h"

namespace {

class MeleeSceneSetUp : public MeleeSceneRig {
  protected:
    void set_up(uint8_t building, uint8_t mission, bool target = false,
                Templates templates = Templates::corridors, const BrawlSceneTables& tables = {},
                const std::function<void(BrawlBuilder&)>& adjust = brawl_open_templates)
    {
        prepare_scene(building, mission, target, templates, tables, adjust);
        put8(MELEE_FLOOR_INFO, 2);
        traced.clear();
        set_up_scene(7);
        check_placing();
    }
    int floor() { return get8(MELEE_CURRENT_FLOOR); }
    std::vector<int> active_others()
    {
        std::vector<int> out;
        for (int i = 1; i < 7; ++i) {
            if (ch8(MELEE_ACTIVE, i) != 0) {
                out.push_back(i);
            }
        }
        return out;
    }
    void check_placing()
    {
        EXPECT_NE(cell(ch16(MELEE_CELL, 0)), MELEE_MAP_WALL);
        std::set<int> rooms = {ch8(MELEE_ROOM, 0)};
        for (int i : active_others()) {
            EXPECT_TRUE(rooms.insert(ch8(MELEE_ROOM, i)).second) << i;
            // A mission target is moved to the entry room after the placing.
            if (i != 6 || run(melee_mission_has_target) == 0) {
                EXPECT_NE(run(melee_route0_distance, {ch8(MELEE_ROOM, i)}), 0) << i;
            }
        }
        EXPECT_EQ(get16(static_cast<uint16_t>(MELEE_FLOOR_PEOPLE_PLACED + 2 * floor())),
                  active_others().size());
    }
};

TEST_F(MeleeSceneSetUp, TheOthersByMissionKind)
{
    // Mission 27: the line of guards in room row 7, slots 6, 1, 2, 3, 4, 5.
    set_up(2, 27);
    EXPECT_EQ(active_others(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    int column = 2;
    for (int i : {6, 1, 2, 3, 4, 5}) {
        EXPECT_EQ(ch8(MELEE_ROOM, i), 77 + column++) << i;
        EXPECT_EQ(ch8(MELEE_MODE, i), i == 6 ? 3 : 0) << i;
        EXPECT_EQ(ch8(MELEE_FACING, i), 4) << i;
        EXPECT_EQ(ch8(MELEE_ALERT_STATE, i), ALERT_HOSTILE) << i;
        EXPECT_EQ(ch8(MELEE_ROUTE_SLOT, i), 2) << i;
    }
    EXPECT_EQ(get8(MELEE_ALARM_RAISED), 1);
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(get16(static_cast<uint16_t>(MELEE_FLOOR_PEOPLE_LIMIT + 2 * f)), f == 0 ? 9 : 18) << f;
    }
    // On a slow machine only the first four.
    prepare_scene(2, 27, false, Templates::corridors, {}, brawl_open_templates);
    put8(MELEE_SLOW_MACHINE, 1);
    set_up_scene(7);
    EXPECT_EQ(active_others(), (std::vector<int>{1, 2, 3, 6}));
    EXPECT_EQ(get8(MELEE_WALKING_STEP), 2);

    // Mission 6: character 6 is the target, then three to five others.
    set_up(1, 6);
    EXPECT_EQ(ch8(MELEE_ACTIVE, 6), 1);
    EXPECT_EQ(ch8(MELEE_MODE, 6), 0);
    EXPECT_EQ(ch8(MELEE_ROUTE_SLOT, 6), 3);
    EXPECT_EQ(ch8(MELEE_CHARACTER_LEVEL, 6), 3);
    EXPECT_GE(active_others().size(), 4u);
    EXPECT_LE(active_others().size(), 6u);
    for (int i : active_others()) {
        EXPECT_EQ(ch8(MELEE_ALERT_STATE, i), ALERT_CALM) << i; // the alarm is not raised
        EXPECT_NE(ch8(MELEE_MODE, i), i == 6 ? 1 : 0) << i;
        EXPECT_LT(ch8(MELEE_ROOM, i), 77) << i; // floor 0's guards stay in the upper half
    }

    // Missions 5 and 13: six attempts; in 5 the alarm is raised.
    for (uint8_t mission : {5, 13}) {
        set_up(1, mission);
        EXPECT_EQ(times(0x4E9A), 6) << int{mission};
        for (int i : active_others()) {
            EXPECT_EQ(ch8(MELEE_ALERT_STATE, i), mission == 5 ? ALERT_HOSTILE : ALERT_CALM) << i;
        }
    }

    // Mission 19: every placed other is marked and in mode 0.
    set_up(1, 19);
    EXPECT_FALSE(active_others().empty());
    for (int i = 1; i < 7; ++i) {
        EXPECT_EQ(ch8(MELEE_KIND19_MARK, i), i >= 7 - static_cast<int>(times(0x4E9A)) ? 1 : 0) << i;
        if (ch8(MELEE_ACTIVE, i) != 0) {
            EXPECT_EQ(ch8(MELEE_MODE, i), 0) << i;
        }
    }

    // Mission 23 in building kind 3: hostile from the start, in the
    // hero's bottom-row column 5.
    set_up(3, 23);
    EXPECT_EQ(ch8(MELEE_ROOM, 0), 148);
    EXPECT_EQ(get8(MELEE_ALARM_RAISED), 1);
    for (int i : active_others()) {
        EXPECT_EQ(ch8(MELEE_ALERT_STATE, i), ALERT_HOSTILE) << i;
        EXPECT_EQ(ch8(MELEE_KIND19_MARK, i), 0) << i;
    }

    // The placing switch off: no ordinary attempt places anybody.
    BrawlSceneTables off;
    off.placing_switch = 0;
    set_up(1, 2, false, Templates::corridors, off);
    EXPECT_TRUE(active_others().empty());
    EXPECT_EQ(times(0x4E9A), 0);
}

TEST_F(MeleeSceneSetUp, AMissionTargetStartsInTheEntryRoomAndTheHeroInAFreeHall)
{
    set_up(1, 2, true, Templates::corridors, {}, {});
    EXPECT_EQ(ch8(MELEE_ROOM, 6), run(melee_floor_entry_room));
    EXPECT_EQ(ch8(MELEE_FACING, 6), 4);
    EXPECT_EQ(ch16(MELEE_CELL, 6), run(melee_room_centre_cell, {ch8(MELEE_ROOM, 6)}));
    uint8_t hero = ch8(MELEE_ROOM, 0);
    EXPECT_LT(hero, 38);
    EXPECT_NE(record(floor(), hero, MELEE_ROOM_TAG), 0);
    EXPECT_EQ(floor(), get8(MELEE_OBJECT_FLOOR));
    EXPECT_EQ(ch8(MELEE_MODE, 0), 0);
    EXPECT_EQ(get8(MELEE_ALARM_RAISED), 1);
    EXPECT_EQ(get8(MELEE_ENDING_STAGE), 2);
    EXPECT_EQ(get16(MELEE_PERIOD_COUNT), 1200);
    // The first view revealed, its rectangle copied by the two redraws.
    EXPECT_EQ(record(floor(), hero, MELEE_ROOM_PRESENT), 1);
    EXPECT_EQ(get8(MELEE_PENDING_RECT_FLAG), 0);
    EXPECT_EQ(times(0x39B4), 2);
}

// Draws that no room can pass end within their bounds: no hall at all (no
// free room for the target, the whole bottom row untagged), every room
// in a hall (no guard room, no untagged bottom-row room).
TEST_F(MeleeSceneSetUp, NoFittingRoomEndsWithinTheBounds)
{
    MeleeWatchdog watchdog(240);
    auto no_halls = [](BrawlBuilder& brawl) {
        for (uint16_t i = 0; i < MELEE_FLOOR_TEMPLATE_COUNT * MELEE_FLOOR_TEMPLATE_SIZE; ++i) {
            brawl.put8(static_cast<uint16_t>(MELEE_TEMPLATE_TAGS + i), 0);
        }
    };
    set_up(1, 2, true, Templates::uniform, {}, no_halls);
    EXPECT_EQ(ch8(MELEE_ROOM, 0), get8(MELEE_ENTRY_ROOM)); // the hero keeps his start room
    set_up(1, 2, false, Templates::uniform, {}, {});
    EXPECT_EQ(ch8(MELEE_ROOM, 0), 143); // no untagged bottom-row room
    for (int i : active_others()) {
        EXPECT_LT(ch8(MELEE_ROOM, i), 77) << i;
    }
    watchdog.stop();
}

} // namespace
