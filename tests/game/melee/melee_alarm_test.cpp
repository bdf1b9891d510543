// Noticing the hero and the alarm: the delays, the first sighting, preset
// and witnesses, one raising with its sound and flash or border, the
// objects by mission; looking around for falls down corridors, hiders and
// the guarded top-floor rooms.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/melee/melee_character_rig.h"

namespace {

constexpr uint16_t NOTICED = 0x6AC8, BORDER = 0x0808, PALETTE = 0x081A, PLACE_OBJECT = 0xBE2E,
                   OBJECTIVE_FLAG = 0x0676, DISTANCE = 0x75C4, TOP_FLOOR_LIST = 0x2696, TABLE_B = 0x7122,
                   HAS_TARGET = 0x7130, RAISE_ALL = 0x3D1A;

class MeleeAlarm : public MeleeCharacterRig {
  protected:
    MeleeAlarm()
    {
        put8(MELEE_SOUND_SETTING, 0);
        put8(MELEE_ROUTE_STEP_BUDGET, 7);
        run(melee_init_route_slots);
        stand(BORDER, [this] {
            borders.push_back(arg(0));
            return 0;
        });
        stand(PALETTE);
        put_in_room(0, 70);
    }
    // Rooms lie 11 to a row and are 7 cells square, and a character goes to the middle cell. Room
    // 60 is column 5 of row 5, so cell (38, 38).
    void put_in_room(uint8_t i, uint8_t room, uint8_t facing = 2, uint8_t alert = ALERT_CALM)
    {
        put(i, static_cast<uint8_t>(7 * (room % 11) + 3), static_cast<uint8_t>(7 * (room / 11) + 3), facing,
            alert);
    }
    void noticed(bool yes)
    {
        stand(NOTICED, [yes] { return yes ? 1 : 0; });
    }
    // Adds one fallen body to the list. A cell number is 77 * y + x, 77 being 11 rooms of 7 cells:
    // room 64, column 9 of row 5, gives x 67 and y 37, so 2916. Cells are words and floors bytes,
    // hence 2 * n against n, and the count goes up last.
    void fall_in(uint8_t room, uint8_t floor = 0)
    {
        uint16_t n = get16(MELEE_FALLEN_COUNT);
        put16(static_cast<uint16_t>(MELEE_FALLEN_CELL + 2 * n),
              static_cast<uint16_t>(77 * (7 * (room / 11) + 2) + 7 * (room % 11) + 4));
        put8(static_cast<uint16_t>(MELEE_FALLEN_FLOOR + n), floor);
        put16(MELEE_FALLEN_COUNT, static_cast<uint16_t>(n + 1));
    }
    std::vector<uint16_t> borders;
};

TEST_F(MeleeAlarm, DelayRunsWhileTheHeroStaysUnseen)
{
    noticed(false);
    // The expected delays fit 390 less 30 a level, less 120 once the alarm is raised, and doubled
    // on a slow machine: level 7 with the alarm gives 390 - 210 - 120 = 60, and 120 when slow.
    struct Case {
        uint8_t level, raised, slow;
        uint16_t delay;
    } cases[] = {{0, 0, 0, 390}, {0, 1, 0, 270}, {7, 0, 0, 180},
                 {7, 1, 0, 60},  {0, 0, 1, 780}, {7, 1, 1, 120}};
    put_in_room(1, 60);
    for (const Case& c : cases) {
        put8(MELEE_LEVEL, c.level);
        put8(MELEE_ALARM_RAISED, c.raised);
        put8(MELEE_SLOW_MACHINE, c.slow);
        // A value that none of the cases expects, so the pass must have restarted the delay
        // itself.
        set_c16(MELEE_ALARM_DELAY, 1, 5);
        run(melee_notice_hero_pass);
        EXPECT_EQ(c16(MELEE_ALARM_DELAY, 1), c.delay) << int(c.level) << "/" << int(c.raised);
    }
    // Posted, gone and inactive characters take no part.
    for (uint8_t state : {ALERT_POSTED, ALERT_GONE}) {
        set_c8(MELEE_ALERT_STATE, 1, state);
        set_c16(MELEE_ALARM_DELAY, 1, 5);
        run(melee_notice_hero_pass);
        EXPECT_EQ(c16(MELEE_ALARM_DELAY, 1), 5u);
    }
}

TEST_F(MeleeAlarm, FirstSightingWithTheTimerOutRaisesTheAlarm)
{
    noticed(true);
    put_in_room(1, 60);
    put_in_room(2, 30);
    put_in_room(3, 40, 2, ALERT_POSTED);
    // With kind 3 the alarm shows as a border colour. Kind 0, tested further down, flashes the
    // palette instead.
    put8(MELEE_DISPLAY_KIND, 3);
    // The timer still running: hostile, no alarm.
    set_c16(MELEE_ALARM_DELAY, 1, 9);
    set_c16(MELEE_ALARM_DELAY, 2, 9);
    run(melee_notice_hero_pass);
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 1), ALERT_HOSTILE);
    EXPECT_EQ(get8(MELEE_ALARM_RAISED), 0);
    EXPECT_TRUE(sound_args(101).empty());
    // Run out: the first to see him raises it; the calm turn hostile, the
    // posted keep their state.
    set_c16(MELEE_ALARM_DELAY, 1, 0);
    set_c8(MELEE_ALERT_STATE, 2, ALERT_CALM);
    // Only character 1 sees the hero now, so character 2 can turn hostile only through the alarm.
    stand(NOTICED, [] { return arg(0) == 1 ? 1 : 0; });
    run(melee_notice_hero_pass);
    EXPECT_EQ(get8(MELEE_ALARM_RAISED), 1);
    EXPECT_EQ(c8(MELEE_PURSUER_FLAG, 1), 1);
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 2), ALERT_HOSTILE);
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 3), ALERT_POSTED);
    EXPECT_EQ(sound_args(101), std::vector<uint16_t>{36});
    EXPECT_EQ(borders, std::vector<uint16_t>{4});
    EXPECT_EQ(get8(MELEE_BORDER_COLOUR), 4);
    // A second raising is silent and leaves the border alone.
    set_c8(MELEE_ALERT_STATE, 2, ALERT_CALM);
    // Clears the trace but neither the sounds nor the borders, so reported() counts this pass
    // alone while the single entries below still date from the first raising.
    traced.clear();
    run(melee_notice_hero_pass);
    EXPECT_EQ(reported(RAISE_ALL), 1);
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 2), ALERT_HOSTILE); // after the alarm a sighting alerts everyone
    EXPECT_EQ(sound_args(101), std::vector<uint16_t>{36});
    EXPECT_EQ(borders, std::vector<uint16_t>{4});
}

TEST_F(MeleeAlarm, PresetAlarmGivenAndWitnesses)
{
    put_in_room(1, 60);
    // The flag that a raising sets on its character is set beforehand here. The sighting then
    // turns it hostile without raising the alarm.
    set_c8(MELEE_PURSUER_FLAG, 1, 1);
    noticed(true);
    run(melee_notice_hero_pass);
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 1), ALERT_HOSTILE);
    EXPECT_EQ(get8(MELEE_ALARM_RAISED), 0);
    // A witness out of sight: its delay is not restarted; it raises the
    // alarm when the delay is out.
    noticed(false);
    set_c8(MELEE_ALERT_PASSED, 1, 1);
    set_c16(MELEE_ALARM_DELAY, 1, 3);
    run(melee_notice_hero_pass);
    EXPECT_EQ(c16(MELEE_ALARM_DELAY, 1), 3u);
    EXPECT_EQ(get8(MELEE_ALARM_RAISED), 0);
    // The pass left the delay at 3, neither restarting it nor counting it down, so the test has to
    // run it out by hand.
    set_c16(MELEE_ALARM_DELAY, 1, 0);
    run(melee_notice_hero_pass);
    EXPECT_EQ(get8(MELEE_ALARM_RAISED), 1);
}

TEST_F(MeleeAlarm, CgaFlashOrBorderAndTheObjectsByMission)
{
    // Kind 0 goes by the palette: one call, a pending flag and a timer of 30 for the flash, and no
    // border.
    put8(MELEE_DISPLAY_KIND, 0);
    run(melee_raise_alarm);
    EXPECT_EQ(reported(PALETTE), 1);
    EXPECT_EQ(get8(MELEE_ALARM_FLASH_PENDING), 1);
    EXPECT_EQ(get16(MELEE_ALARM_FLASH_TIMER), 30u);
    EXPECT_TRUE(borders.empty());

    std::vector<uint16_t> placed;
    stand(PLACE_OBJECT, [&placed] {
        placed.push_back(arg(0));
        return 0;
    });
    stand(OBJECTIVE_FLAG, [] { return 1; });
    put8(MELEE_OBJECTIVE_ROOM, 80);
    put16(MELEE_OBJECTIVE_CELL, 1234);
    // Mission 1 places record 6 once the deed is done and record 8 before it, mission 4 places
    // record 3. The objective room is armed in the cases with the deed still open, and nothing is
    // placed when the room is not present or the objective is on floor 1.
    struct Case {
        uint8_t mission, deed, present, floor;
        std::vector<uint16_t> records;
        uint8_t armed;
    } cases[] = {
        {1, 1, 1, 0, {6}, 0}, {1, 0, 1, 0, {8}, 1}, {4, 0, 1, 0, {3}, 1},
        {4, 0, 0, 0, {}, 0},  {4, 0, 1, 1, {}, 0},
    };
    for (const Case& c : cases) {
        // Each case has to be a first raising, so the flag left by the one before is cleared.
        put8(MELEE_ALARM_RAISED, 0);
        put8(MELEE_MISSION_KIND, c.mission);
        put8(MELEE_DEED_DONE, c.deed);
        put8(MELEE_OBJECTIVE_ROOM_ARMED, 0);
        put8(MELEE_OBJECTIVE_FLOOR, c.floor);
        set_record(0, 80, MELEE_ROOM_PRESENT, c.present);
        placed.clear();
        run(melee_raise_alarm);
        EXPECT_EQ(placed, c.records) << int(c.mission) << "/" << int(c.deed);
        EXPECT_EQ(get8(MELEE_OBJECTIVE_ROOM_ARMED), c.armed) << int(c.mission) << "/" << int(c.deed);
    }
}

TEST_F(MeleeAlarm, MissionStateAtSetUp)
{
    // All three flags are set once before the loop and must be found cleared after it.
    put8(MELEE_LOST_FLAG, 1);
    put8(MELEE_PURSUED_FLAG, 1);
    put8(MELEE_DEED_DONE, 1);
    // Mission 9 gives the item to the hero, 16 to character 6 and 3 to neither. Mission 3 also has
    // a zero in table B, which starts it with the alarm already raised.
    for (auto [mission, hero, six] :
         {std::tuple<uint8_t, uint8_t, uint8_t>{9, 1, 0}, {16, 0, 1}, {3, 0, 0}}) {
        set_c8(MELEE_ITEM, 0, 0);
        set_c8(MELEE_ITEM, 6, 0);
        put8(MELEE_MISSION_KIND, mission);
        put8(static_cast<uint16_t>(MELEE_MISSION_TABLE_B + mission), mission == 3 ? 0 : 1);
        run(melee_reset_mission_state);
        EXPECT_EQ(c8(MELEE_ITEM, 0), hero);
        EXPECT_EQ(c8(MELEE_ITEM, 6), six);
        EXPECT_EQ(get8(MELEE_ALARM_RAISED), mission == 3 ? 1 : 0) << int(mission);
    }
    EXPECT_EQ(get8(MELEE_LOST_FLAG), 0);
    EXPECT_EQ(get8(MELEE_PURSUED_FLAG), 0);
    EXPECT_EQ(get8(MELEE_DEED_DONE), 0);
}

TEST_F(MeleeAlarm, FallsSeenDownACorridor)
{
    noticed(false);
    // Rooms 60 and 64 share row 5, and the character faces right, towards the fall.
    fall_in(64);
    // A calm character four rooms away: witness, hostile, and the hunters'
    // route leads to the fall.
    put_in_room(1, 60);
    run(melee_look_around, {1, 60});
    EXPECT_EQ(c8(MELEE_ALERT_PASSED, 1), 1);
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 1), ALERT_HOSTILE);
    EXPECT_EQ(get8(MELEE_ROUTE_TARGET_ROOM + 0), 64);
    EXPECT_EQ(get8(MELEE_ROUTE_VALID + 0), 1);
    // Someone sees the hero: no rebuild; a posted witness keeps its state.
    noticed(true);
    // Wiped so that a rebuilt route would show as 64 again. It must stay 0, with only the map
    // marked stale.
    put8(MELEE_ROUTE_TARGET_ROOM + 0, 0);
    put_in_room(2, 60, 2, ALERT_POSTED);
    run(melee_look_around, {2, 60});
    EXPECT_EQ(c8(MELEE_ALERT_PASSED, 2), 1);
    EXPECT_EQ(c8(MELEE_ALERT_STATE, 2), ALERT_POSTED);
    EXPECT_EQ(get8(MELEE_ROUTE_TARGET_ROOM + 0), 0);
    EXPECT_EQ(get8(MELEE_ROUTE_MAP_STALE), 1);

    // Unseen: behind a closed side, on another floor, past the grid's edge
    // into the next row, in building kinds 2 and 3, after the alarm.
    struct Case {
        // Each case spoils one condition of the sighting that worked above. Room 66 is 62 + 4, but
        // row 5 ends at room 65, so it is the first room of the next row and not along the
        // corridor.
        uint8_t building, raised, room, floor;
        bool wall;
    } unseen[] = {{1, 0, 64, 0, true},  {1, 0, 64, 1, false}, {1, 0, 66, 0, false},
                  {2, 0, 64, 0, false}, {3, 0, 64, 0, false}, {1, 1, 64, 0, false}};
    noticed(false);
    for (const Case& c : unseen) {
        SCOPED_TRACE(testing::Message() << int(c.building) << "/" << int(c.raised) << "/" << int(c.room));
        // Emptied so that fall_in writes slot 0 again and each case has a single body.
        put16(MELEE_FALLEN_COUNT, 0);
        fall_in(c.room, c.floor);
        // Room 63 lies between the character in 62 and the fall in 64, so a door on its left side
        // cuts the line of sight.
        set_passage(63, MELEE_ROOM_PASSAGE_LEFT, c.wall ? PASSAGE_DOOR : PASSAGE_OPEN);
        put8(MELEE_BUILDING_KIND, c.building);
        put8(MELEE_ALARM_RAISED, c.raised);
        put_in_room(3, 62);
        // put_in_room makes the character calm again, and the witness mark is cleared separately.
        set_c8(MELEE_ALERT_PASSED, 3, 0);
        run(melee_look_around, {3, 62});
        EXPECT_EQ(c8(MELEE_ALERT_PASSED, 3), 0);
        EXPECT_EQ(c8(MELEE_ALERT_STATE, 3), ALERT_CALM);
    }
}

TEST_F(MeleeAlarm, HiderShowsNearAndHidesFar)
{
    put_in_room(1, 60);
    set_c8(MELEE_KIND19_MARK, 1, 1);
    // A hider that noticed the hero shows itself at distance 8 (mode 0, view 1), hides at 14 (mode
    // 4, view 0) and keeps mode 3 and view 7 at 9 and 13. One that has not noticed him goes to
    // mode 0 with its view unchanged.
    struct Case {
        uint8_t noticed;
        uint16_t distance;
        uint8_t mode, shown;
    } cases[] = {{0, 14, 0, 7}, {1, 14, 4, 0}, {1, 8, 0, 1}, {1, 9, 3, 7}, {1, 13, 3, 7}};
    for (const Case& c : cases) {
        put8(MELEE_ALARM_RAISED, 1); // the hider's rule holds after the alarm too
        set_c8(MELEE_NOTICED_HERO, 1, c.noticed);
        set_c8(MELEE_MODE, 1, 3);
        set_c8(MELEE_VIEW_STATE, 1, 7);
        uint16_t d = c.distance;
        stand(DISTANCE, [d] { return d; });
        run(melee_look_around, {1, 60});
        EXPECT_EQ(c8(MELEE_MODE, 1), c.mode) << int(c.noticed) << "/" << c.distance;
        EXPECT_EQ(c8(MELEE_VIEW_STATE, 1), c.shown) << int(c.noticed) << "/" << c.distance;
    }
}

TEST_F(MeleeAlarm, GuardedTopFloorRoomsByMission)
{
    stand(TOP_FLOOR_LIST, [] { return 1; });
    put8(MELEE_DISPLAY_KIND, 3);
    // The hero, 0, sets off sound 32 and the alarm's 36 in an objective room. Character 2 only
    // sounds 32, and in the opposite case, where the room is no objective.
    struct Case {
        uint8_t i, room_objective;
        std::vector<uint16_t> sounds;
        uint8_t raised;
    } cases[] = {{0, 1, {32, 36}, 1}, {0, 0, {}, 0}, {2, 0, {32}, 0}, {2, 1, {}, 0}};
    for (const Case& c : cases) {
        sounds.clear();
        put8(MELEE_ALARM_RAISED, 0);
        put8(MELEE_ROUTE_MAP_STALE, 0);
        uint16_t b = c.room_objective;
        stand(TABLE_B, [b] { return b; });
        // The two answers are kept opposite, so in each case exactly one of them is 1.
        stand(HAS_TARGET, [b] { return static_cast<uint16_t>(b ^ 1); });
        put_in_room(2, 90);
        run(melee_guarded_room_alarm, {c.i});
        EXPECT_EQ(sound_args(101), c.sounds) << int(c.i) << "/" << int(c.room_objective);
        EXPECT_EQ(get8(MELEE_ALARM_RAISED), c.raised);
        EXPECT_EQ(get8(MELEE_ROUTE_MAP_STALE), c.raised);
    }
    // Not a listed room: nothing.
    stand(TOP_FLOOR_LIST, [] { return 0; });
    // The same answers as in the hero's alarm case, so only the list's refusal can account for the
    // silence.
    stand(TABLE_B, [] { return 1; });
    sounds.clear();
    put8(MELEE_ALARM_RAISED, 0);
    run(melee_guarded_room_alarm, {0});
    EXPECT_TRUE(sound_args(101).empty());
    EXPECT_EQ(get8(MELEE_ALARM_RAISED), 0);
}

} // namespace
