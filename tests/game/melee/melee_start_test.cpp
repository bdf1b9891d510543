// The melee's start-up: the reset, the hand-over (display, mission, level,
// objective room), the video mode, the screen clear, and the order and
// ends of main.
#include <gtest/gtest.h>

#include <string>

#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "game/melee/melee_internal.h"
#include "machine/programs/hand_over.h"
#include "tests/game/melee/melee_rig.h"

namespace {

constexpr TraceId LOAD_DRIVER = 0x10000690, FILL_TABLE = 0x1FE7058B;

class MeleeStart : public MeleeRig {
  protected:
    // Returning 1 from the hook answers for the routine about to run, so neither the loader nor
    // the table fill does its work here. For the loader the hook also takes one word off the
    // machine stack, which its own return would have done.
    MeleeStart()
    {
        // The driver is not what these cases look at.
        stand_ins.before = [](TraceId id) {
            if (id == LOAD_DRIVER) {
                pc_pop();
                return 1;
            }
            return id == FILL_TABLE ? 1 : 0;
        };
        // A mission within 1 to 27 by default, so that a case that sets none gets past the check
        // of the mission kind.
        hand_over8(hand_over::MELEE_MISSION, 1);
    }
};

TEST_F(MeleeStart, TheLevelFromDifficultyPlaceMissionAndBuildingKind)
{
    struct Case {
        uint16_t difficulty, selector;
        uint8_t mission, building_kind;
        uint8_t level;
    };
    // The difficulty counts double and the sum is limited to 0 to 7. The last row is 2 * 2 + 1 =
    // 5. In the fourth, 0x4000 doubled is 0x8000, which is -32768 as a signed word and so ends at
    // 0.
    const Case cases[] = {
        {3, 5, 5, 3, 7},      // 6 + 1 + 1 = 8, limited to 7
        {0, 0, 1, 3, 0},      //
        {1, 0, 2, 2, 4},      // + 2 for building kind 2 of the mission
        {0x4000, 0, 1, 3, 0}, // the 16-bit doubling: negative, 0
        {2, 5, 3, 3, 5},      //
    };
    for (const Case& c : cases) {
        // The image is loaded before the stale kind is written, so that the 2 is really in place
        // when the hand-over is read. If it counted, the second row would give 2 instead of 0.
        load(BrawlBuilder().building_kind(c.mission, c.building_kind));
        // A stale building kind of the image plays no part.
        put8(MELEE_BUILDING_KIND, 2);
        hand_over(hand_over::DIFFICULTY, c.difficulty);
        hand_over(hand_over::MELEE_PLACE_SELECTOR, c.selector);
        hand_over8(hand_over::MELEE_MISSION, c.mission);
        call(melee_read_handover, {});
        EXPECT_EQ(get8(MELEE_LEVEL), c.level) << c.difficulty << "/" << c.selector << "/" << int(c.mission);
    }
}

TEST_F(MeleeStart, DisplayKindObjectiveRoomAndTheCopiedBytes)
{
    struct Case {
        uint16_t display;
        uint8_t mission, table_b, room_byte;
        uint8_t display_kind, objective_room;
    };
    // Display 5 becomes kind 0 while 4 stays 4. The room byte 7 is taken for mission 3 with its
    // table byte set, but not for mission 21 with the same bytes, and mission 22 gives 1 though
    // both bytes are 0.
    const Case cases[] = {
        {5, 1, 0, 1, 0, 0}, {4, 1, 0, 1, 4, 0}, {0, 3, 1, 7, 0, 7}, {0, 21, 1, 7, 0, 0}, {0, 22, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        load(BrawlBuilder().mission_table_b(c.mission, c.table_b));
        hand_over(hand_over::DISPLAY_KIND, c.display);
        hand_over8(hand_over::MELEE_MISSION, c.mission);
        hand_over8(hand_over::MELEE_OBJECTIVE_ROOM, c.room_byte);
        hand_over8(hand_over::SOUND_EFFECTS_MODE, 2);
        hand_over8(hand_over::JOYSTICK_PRESENT, 1);
        hand_over8(hand_over::MELEE_FLOOR_INFO, 6);
        call(melee_read_handover, {});
        EXPECT_EQ(get8(MELEE_DISPLAY_KIND), c.display_kind) << c.display;
        EXPECT_EQ(get8(MELEE_OBJECTIVE_ROOM_FLAG), c.objective_room) << int(c.mission);
        EXPECT_EQ(get8(MELEE_SOUND_SETTING), 2);
        EXPECT_EQ(get8(MELEE_STICK_PRESENT), 1);
        EXPECT_EQ(get8(MELEE_FLOOR_INFO), 6);
        EXPECT_EQ(get8(MELEE_MISSION_KIND), c.mission);
    }
}

TEST_F(MeleeStart, AMissionKindOutsideOneToTwentySevenEndsWith255AndALine)
{
    // The two values next to the valid range on either side.
    for (uint8_t mission : {0, 28}) {
        hand_over8(hand_over::MELEE_MISSION, mission);
        hand_over(hand_over::FIGHT_WON, 1);
        testing::internal::CaptureStderr();
        int status = exit_status([this] { call(melee_read_handover, {}); });
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 255);
        EXPECT_NE(err.find("brawl: Unknown mission kind " + std::to_string(mission)), std::string::npos)
            << err;
        // The results were preset before: none of an earlier fight's.
        EXPECT_EQ(hand_over(hand_over::FIGHT_WON), 0);
        EXPECT_EQ(hand_over(hand_over::MELEE_FLOOR_RESULT), 1);
    }
}

// A file error of the driver load, inside the window before the results are
// preset, ends the run on the module's own exit; the next run that ends
// early must not clear the results the strategic game has handed it.
TEST_F(MeleeStart, AnEndInsideTheHandOverWindowLeavesTheNextRunsResults)
{
    // The two routines of the second run that the hook steps into.
    constexpr TraceId RESET = 0x100097A4, START = 0x10000252;
    stand_ins.before = [](TraceId id) -> int {
        if (id == LOAD_DRIVER) {
            mod_melee_exit(99);
        }
        return 0;
    };
    // The first run leaves from within the driver load, by an exit that must also close the
    // hand-over window.
    EXPECT_EQ(exit_status([this] { call(melee_read_handover, {}); }), 99);

    hand_over(hand_over::FIGHT_WON, 1);
    // The second run skips the reset and ends in the start routine. Were the window still open
    // from the first run, this end would overwrite the 1 in FIGHT_WON with the preset 0.
    stand_ins.before = [](TraceId id) -> int {
        if (id == RESET) {
            pc_pop();
            return 1;
        }
        if (id == START) {
            melee_end_starting(99);
        }
        return 0;
    };
    EXPECT_EQ(exit_status([] { melee_main(); }), 99);
    EXPECT_EQ(hand_over(hand_over::FIGHT_WON), 1);
}

TEST_F(MeleeStart, TheResetClearsTheTablesAndSetsTheStartValuesOnly)
{
    for (uint16_t i = 0; i < 7; ++i) {
        put8(static_cast<uint16_t>(MELEE_ACTIVE + i), 1);
        put16(static_cast<uint16_t>(MELEE_PIXEL_Y + 2 * i), 99);
        put8(static_cast<uint16_t>(MELEE_KIND + i), 5);
    }
    // Word 14 of the same table lies past the seven characters, so it shows that the clearing
    // stops after entry 6.
    put16(static_cast<uint16_t>(MELEE_PIXEL_Y + 2 * 14), 77); // an object's place
    put8(MELEE_END_FLAG, 5);
    put8(MELEE_WALKING_STEP, 2);
    put16(MELEE_RESULT_WORD, 3);
    call(melee_reset_state, {});
    for (uint16_t i = 0; i < 7; ++i) {
        EXPECT_EQ(get8(static_cast<uint16_t>(MELEE_ACTIVE + i)), 0);
        EXPECT_EQ(get16(static_cast<uint16_t>(MELEE_PIXEL_Y + 2 * i)), 0);
        EXPECT_EQ(get8(static_cast<uint16_t>(MELEE_KIND + i)), 5);
    }
    EXPECT_EQ(get16(static_cast<uint16_t>(MELEE_PIXEL_Y + 2 * 14)), 77);
    EXPECT_EQ(get8(MELEE_END_FLAG), 0);
    EXPECT_EQ(get8(MELEE_WALKING_STEP), 1);
    EXPECT_EQ(get16(0x355E), 400);
    EXPECT_EQ(get8(0x9EC6), 3);
    EXPECT_EQ(get16(MELEE_RESULT_WORD), 3);
}

TEST_F(MeleeStart, TheStartSetsTheModeWaitsAndTakesTheMissionsBuildingKind)
{
    // Mission 4 gets building kind 1 in the image's table, and the test never writes
    // MELEE_BUILDING_KIND itself, so the 1 read below must come from that table.
    load(BrawlBuilder().building_kind(4, 1));
    put8(MELEE_VIDEO_MODE_ARG, 0x13);
    hand_over8(hand_over::MELEE_MISSION, 4);
    call(melee_start, {});
    ASSERT_EQ(graphics.size(), 2u);
    EXPECT_EQ(graphics[0].entry, 33);
    EXPECT_EQ(graphics[0].args[0], 0x13);
    EXPECT_EQ(graphics[1].entry, 21);
    EXPECT_EQ(get8(MELEE_BUILDING_KIND), 1);
    EXPECT_EQ(get16(MELEE_CLEAR_COLOUR), 0);
}

TEST_F(MeleeStart, TheScreenClearGoesThroughPageTwoUnlessTheKindDrawsDirectly)
{
    put16(MELEE_CLEAR_COLOUR, 0x0505);
    for (uint8_t kind : {0, 2}) {
        graphics.clear();
        // Both logs are emptied for each kind, since the counts below must cover one clear only.
        traced.clear();
        put8(MELEE_GRAPHICS_KIND, kind);
        call(melee_clear_screen, {});
        ASSERT_EQ(graphics.size(), 1u);
        // Kind 2 clears window 0 itself. Kind 0 clears page 2 and then needs one more routine,
        // counted below by its trace id, to bring it to the screen.
        EXPECT_EQ(graphics[0].args[0], kind == 2 ? 0 : 2);
        EXPECT_EQ(graphics[0].args[1], 0x0505);
        bool shown = std::count(traced.begin(), traced.end(), 0x1000D620u) == 1;
        EXPECT_EQ(shown, kind != 2);
    }
}

} // namespace
