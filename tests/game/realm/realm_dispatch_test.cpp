// The dispatcher over the whole code space in both modes, and the values of
// the decisions it carries out itself.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_data.h"
#include "tests/support/realm_core_kit.h"

namespace {

// The rig logs traced routines by these ids. The sweep over the codes counts them:
// RIVALS_EVALUATION must run once for any code in either mode, CLAN_TURN once for code 23 and
// otherwise not at all.
constexpr TraceId RIVALS_EVALUATION = 0x133F0AF2, CLAN_TURN = 0x1B280EF6;
constexpr uint16_t ENTER = 0x1C0D;

// The baseline person the cases vary. Troops 20 lie under land 60, so there is room to raise;
// changing a value here shifts the expected numbers of the tests built on it.
PersonRecord rival()
{
    PersonRecord p;
    p.honor = 50;
    p.troops = 20;
    p.swordsmanship = 50;
    p.generalship = 50;
    p.land = 60;
    p.age = 300;
    p.location = 1;
    return p;
}

class RealmDispatchTest : public RealmCoreRig {
  protected:
    RealmDispatchTest()
    {
        // Decisions carried out in mode 1 may wait for a key, so a long run of Enter is queued
        // before each test.
        keys.assign(200, ENTER);
        put_person(0, PersonRecord{});
        put_person(1, rival());
        put_person(2, rival());
    }
    void dispatch(uint16_t k, int16_t code, uint16_t j, uint16_t mode)
    {
        // The dispatcher leaves the mode word at 0, as the sweep checks, so the mode has to be set
        // again before every call.
        set_dispatch_mode(mode);
        // Arguments travel as 16-bit words; a code of -1 arrives as FFFFh.
        call_far(event_dispatch, {k, static_cast<uint16_t>(code), j});
    }
    // The order honor, troops, swordsmanship, generalship, land is the one the expected lists
    // below are written in.
    std::vector<int16_t> attributes(int k)
    {
        PersonRecord p = person(k);
        return {p.honor, p.troops, p.swordsmanship, p.generalship, p.land};
    }
};

TEST_F(RealmDispatchTest, EveryCodeInBothModes)
{
    const std::map<int, std::string> handlers = {
        {0, "realm_event_fight"},           {2, "realm_event_face_threat"},
        {131, "realm_event_join_march"},    {132, "realm_event_join_family"},
        {133, "realm_event_disgrace"},      {134, "realm_event_make_war"},
        {135, "realm_event_challenge"},     {137, "realm_event_seize_member"},
        {138, "realm_event_return_member"}, {139, "realm_event_raid"},
    };
    // Codes the dispatcher carries out itself. The sweep holds them to the common checks alone;
    // their values are tested case by case further down.
    const std::set<int> own = {1, 8, 12, 13, 14, 20, 21, 23, 24, 145};
    // A decision judged worthless in simulation sets all five attributes to 1, which is how the
    // tests recognise it.
    const std::vector<int16_t> ones(5, 1);
    for (uint16_t mode : {0, 1}) {
        // The range runs past both ends of the listed codes, so codes without any branch are
        // covered too.
        for (int code = -1; code <= 200; ++code) {
            // The decisive fights for real have cases of their own.
            if (mode == 1 && (code == 24 || code == 145)) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "code " << code << " mode " << mode);
            put_person(1, rival());
            put16(REALM_NEWS_FLAG, 0);
            // Preset to 7 so that the 0 expected afterwards proves the dispatcher wrote the word.
            put16(REALM_DISPATCH_DONE, 7);
            stand_ins.calls.clear();
            traces.clear();
            std::vector<int16_t> before = attributes(1);
            dispatch(1, static_cast<int16_t>(code), 2, mode);
            EXPECT_EQ(get16(REALM_DISPATCH_MODE), 0);
            EXPECT_EQ(get16(REALM_DISPATCH_DONE), 0);
            // Training by codes 8 and 20 makes no news even when it is carried out for real.
            bool quiet_training = mode == 1 && (code == 8 || code == 20);
            EXPECT_EQ(get16(REALM_NEWS_FLAG), mode == 1 && !quiet_training ? 1 : 0);
            EXPECT_EQ(count_trace(RIVALS_EVALUATION), 1);
            EXPECT_EQ(count_trace(CLAN_TURN), code == 23 ? 1 : 0);
            auto handler = handlers.find(code);
            if (handler != handlers.end()) {
                // Has to be an assertion that stops the test, since the next line reads the first
                // recorded call.
                ASSERT_EQ(stand_ins.names(), std::vector<std::string>{handler->second});
                EXPECT_EQ(stand_ins.calls[0].words[0], 1);
            } else if (own.count(code) == 0) {
                EXPECT_TRUE(stand_ins.calls.empty());
                // These four spoil the attributes in mode 0 and leave them alone in mode 1: code
                // 18 turns 50, 20, 50, 50, 60 into five ones in simulation, while direct mode
                // keeps the old values.
                bool worthless = code == 18 || code == 19 || code == 26 || code == 150;
                EXPECT_EQ(attributes(1), worthless && mode == 0 ? ones : before);
            }
        }
    }
}

TEST_F(RealmDispatchTest, RaiseTroopsAtStageTwoTellsTheScaledGain)
{
    set_stage(2);
    PersonRecord p = rival();
    p.land = 100;
    p.troops = 40;
    p.honor = 64;
    p.pending_code = 1;
    put_person(1, p);
    dispatch(1, 1, 0xFFFF, 1);
    // The gain is 55 - 40 = 15, but the message carries 225, which is 15 times the real gain. The
    // pending code moves on from 1 to 18.
    EXPECT_EQ(person(1).troops, 55);
    EXPECT_EQ(person(1).pending_code, 18);
    auto told = stand_ins.calls_of("realm_message_wait");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(std::vector<uint16_t>(told[0].words.begin(), told[0].words.begin() + 4),
              (std::vector<uint16_t>{234, 1, 0, 225}));
}

TEST_F(RealmDispatchTest, RaiseTroopsWithNothingToRaise)
{
    PersonRecord p = rival();
    p.troops = 60; // at the cap, the land
    for (uint16_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        put_person(1, p);
        // Without this, the message read by position below could come from the previous pass.
        stand_ins.calls.clear();
        dispatch(1, 1, 0xFFFF, mode);
        if (mode == 0) {
            EXPECT_EQ(attributes(1), std::vector<int16_t>(5, 1));
        } else {
            // Told "+0"; the attributes stay.
            EXPECT_EQ(attributes(1), (std::vector<int16_t>{50, 60, 50, 50, 60}));
            EXPECT_EQ(stand_ins.calls_of("realm_message_wait").at(0).words[3], 0);
        }
    }
}

TEST_F(RealmDispatchTest, OwnDecisionsInSimulation)
{
    struct Case {
        const char* what;
        int16_t code;
        PersonRecord person;
        std::vector<int16_t> attributes; // honor, troops, sword, general, land
    };
    // Applies one change to the baseline, so that a case names just the field that matters to it.
    auto with = [](auto change) {
        PersonRecord p = rival();
        change(p);
        return p;
    };
    // Several pairs sit on either side of a limit. Code 13 takes 16 land: 17 leaves 1, while 16
    // would leave 0 and is worthless. Code 14 takes 8 honor, 50 to 42, for 3 land, 110 to 113, so
    // honor 8 is not enough. Age counts tenths of a year, hence 900 for ninety years.
    const Case cases[] = {
        {"sword 10 trains to 26",
         8,
         with([](PersonRecord& p) { p.swordsmanship = 10; }),
         {50, 20, 26, 50, 60}},
        {"sword 96 is worthless", 8, with([](PersonRecord& p) { p.swordsmanship = 96; }), {1, 1, 1, 1, 1}},
        {"generals train by 4 then 4",
         20,
         with([](PersonRecord& p) { p.generalship = 40; }),
         {50, 20, 50, 48, 60}},
        {"land 17 leaves 1", 13, with([](PersonRecord& p) { p.land = 17; }), {57, 1, 50, 50, 1}},
        {"land 16 is worthless", 13, with([](PersonRecord& p) { p.land = 16; }), {1, 1, 1, 1, 1}},
        {"honor for land", 14, with([](PersonRecord& p) { p.land = 110; }), {42, 20, 50, 50, 113}},
        {"honor 8 is worthless", 14, with([](PersonRecord& p) { p.honor = 8; }), {1, 1, 1, 1, 1}},
        {"ninety years make the best",
         21,
         with([](PersonRecord& p) { p.age = 900; }),
         {128, 128, 128, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put_person(1, c.person);
        dispatch(1, c.code, 0xFFFF, 0);
        EXPECT_EQ(attributes(1), c.attributes);
    }
}

TEST_F(RealmDispatchTest, PlayerHonorForLandAtTheTopTellsNoChange)
{
    PersonRecord p = rival();
    p.land = 125;
    p.location = 0;
    put_person(0, p);
    dispatch(0, 14, 0xFFFF, 1);
    // Land stays at 125 and message 4 is told, yet the tally still reads 6 afterwards.
    EXPECT_EQ(person(0).land, 125);
    EXPECT_EQ(get16(REALM_LAND_GAIN_TALLY), 6);
    EXPECT_EQ(stand_ins.messages(), std::vector<uint16_t>{4});
}

TEST_F(RealmDispatchTest, Decision150NeverWinsAgainstRelation83)
{
    PersonRecord p = rival();
    // The entry for person 2, the target of the decision, holds the 83 that rules out success.
    p.relation3[2] = 83;
    p.location = 5;
    put_person(0, p);
    dispatch(0, 150, 2, 1);
    EXPECT_EQ(stand_ins.messages(), std::vector<uint16_t>{114});
    EXPECT_EQ(get16(REALM_DECISION150_TAKEN), 1);
    // In simulation the same code is worthless for an ordinary rival as well.
    dispatch(1, 150, 2, 0);
    EXPECT_EQ(attributes(1), std::vector<int16_t>(5, 1));
}

} // namespace
