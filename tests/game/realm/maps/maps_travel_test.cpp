// The journey: the travel-mode menu, the walk across province maps with its
// exits, the arrival on a seat, and the pick on the Strategic Map at stage 3.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/support/realm_maps_rig.h"

namespace {

constexpr uint16_t HOME = 12, PERSON4_HOME = 7;
constexpr uint16_t ENTER = 0x1C0D;

class RealmTravel : public RealmMapsRig {
  protected:
    RealmTravel()
    {
        load_image();
        set_stage(1);
        set_person_word(0, REALM_PERSON_PROVINCE, HOME);
        set_person_word(4, REALM_PERSON_PROVINCE, PERSON4_HOME);
        set_person_word(0, REALM_PERSON_LOCATION, 0);
        set_person_word(0, REALM_PERSON_TRAVEL_MODE, 1);
        graphics_answer = [](int entry) -> uint16_t { return entry == 0 ? 0x7000 : 0; };
        // Home: the player's seat 102 at (0, 0), seat 103 at (1, 0) and an
        // exit to province 7 at (1, 1). Province 7: the cell of arrival from
        // 12 at (5, 5), person 4's seat at (6, 5).
        ProvinceFileBuilder home, other;
        home.cell(0, 0) = 102;
        home.cell(1, 0) = 103;
        home.cell(0, 1) = 102;
        home.cell(1, 1) = 60;
        other.cell(5, 5) = 53 + HOME;
        other.cell(6, 5) = 102;
        provinces[HOME] = home;
        provinces[PERSON4_HOME] = other;
        write_files();
        pc_write16(HAND_OVER_SEGMENT, hand_over::PROVINCE_SHOWN, 0);
        EXPECT_EQ(exit_status([&] { call_far(realm_province_map_setup); }), -1);
    }
    // Held keys by idle call: each entry holds its x byte (and Enter, or a
    // key) from its first call on.
    struct Hold {
        int from;
        int8_t dx, dy;
        uint16_t key; // put in the key ring at that call (0: none)
    };
    void script(std::vector<Hold> holds)
    {
        idle_calls = 0;
        on_idle = [this, holds](int call) {
            for (const Hold& h : holds) {
                if (h.from == call) {
                    pc_write8(REALM_DATA_SEGMENT, REALM_KEY_AXIS1, static_cast<uint8_t>(h.dx));
                    pc_write8(REALM_DATA_SEGMENT, REALM_KEY_AXIS0, static_cast<uint8_t>(h.dy));
                    if (h.key != 0) {
                        keys.push_back(h.key);
                    }
                }
            }
        };
    }
};

TEST_F(RealmTravel, HomeToASeatOfTheHome)
{
    set_person_word(0, REALM_PERSON_TRAVEL_MODE, 0);
    keys = {'1'}; // the travel mode: answer 1
    script({{1, 90, 0, 0}, {30, 0, 0, ENTER}});
    ASSERT_EQ(exit_status([&] { call_far(realm_travel_to); }), -1);
    EXPECT_EQ(person_word(0, REALM_PERSON_TRAVEL_MODE), 2);
    EXPECT_EQ(ds16(REALM_MENU_RESULT), 1);
    EXPECT_EQ(ds16(REALM_CHOSEN_PERSON), 1);
    EXPECT_EQ(person_word(0, REALM_PERSON_LOCATION), 1);
    EXPECT_EQ(person_word(0, REALM_PERSON_ARRIVED), 1);
    EXPECT_EQ(person_word(0, REALM_PERSON_PENDING_CODE), 19);
    EXPECT_EQ(ds16(REALM_DECISION_CODE), REALM_DECISION_NONE);
    EXPECT_EQ(ds16(REALM_FIGHT_SETUP_FLAG), 0);
    EXPECT_EQ(ds16(REALM_DISPATCH_MODE), 1);
    EXPECT_EQ(ds16(REALM_WALK_SAVED_FACING), 2);
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::TRAVEL_STARTED), 0);
    // 29 steps of Right on ordinary ground: the counter's pacing.
    EXPECT_EQ(ds16(REALM_WALK_STEP_COUNTER), 1 + 28 * 2);
    EXPECT_EQ(ds16(REALM_HERO_X), 1 + 15);
    EXPECT_EQ(count_trace(0x261B0136), 1);
    EXPECT_EQ(count_trace(0x27060000), 1);
}

TEST_F(RealmTravel, ThroughAnExitToPerson4sSeat)
{
    set_person_word(0, REALM_PERSON_LOCATION, 0);
    // Mode 1 and a tie of 1 at home: the menu still asks.
    keys = {'2'};
    // Down one row onto the exit's row, right onto the exit, Enter; then in
    // province 7 right onto person 4's seat and Enter.
    script({{1, 0, 90, 0}, {22, 90, 0, 0}, {50, 0, 0, ENTER}, {52, 90, 0, 0}, {90, 0, 0, ENTER}});
    ASSERT_EQ(exit_status([&] { call_far(realm_travel_to); }), -1);
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::PROVINCE_SHOWN), PERSON4_HOME);
    EXPECT_EQ(ds16(REALM_CHOSEN_PERSON), 4);
    EXPECT_EQ(ds16(REALM_FIGHT_SETUP_FLAG), 1);
    EXPECT_EQ(person_word(0, REALM_PERSON_TRAVEL_MODE), 1);
    EXPECT_GE(ds16(REALM_HERO_X), 80);
}

TEST_F(RealmTravel, NoMenuWhenAwayInTravelModeOne)
{
    set_person_word(0, REALM_PERSON_LOCATION, 3);
    set_person_word(0, REALM_PERSON_TRAVEL_MODE, 1);
    set_stage(3);
    stand_ins.calls.clear();
    ASSERT_EQ(exit_status([&] { call_far(realm_travel_to); }), -1);
    EXPECT_TRUE(stand_ins.calls_of("realm_menu_choice").empty());
    EXPECT_EQ(person_word(0, REALM_PERSON_TRAVEL_MODE), 1);
}

// At stage 3 the journey is a pick on the Strategic Map, with no province map.
TEST_F(RealmTravel, AtStage3APickOnTheStrategicMap)
{
    set_stage(3);
    keys = {'0'};
    stand_ins.calls.clear();
    ASSERT_EQ(exit_status([&] { call_far(realm_travel_to); }), -1);
    auto picks = stand_ins.calls_of("realm_strategic_map");
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].words[0], 51);
    EXPECT_EQ(person_word(0, REALM_PERSON_LOCATION), 1); // the stand-in's answer
    EXPECT_EQ(person_word(0, REALM_PERSON_TRAVEL_MODE), 0);
    EXPECT_EQ(ds16(REALM_LIVE_PARTICIPANT), 0xFFFF);
    EXPECT_EQ(ds16(REALM_NEWS_FLAG), 1);
    EXPECT_EQ(count_trace(0x261B0510), 0);
    EXPECT_EQ(count_trace(0x27060000), 0);
}

} // namespace
