// Facing the threat pending for the whole realm: the trials by formula,
// the player's battle and a rival taking the threat on.
#include <gtest/gtest.h>

#include <vector>

#include "game/realm/core/realm_data.h"
#include "game/realm/events/events_data.h"
#include "game/realm/events/realm_events.h"
#include "machine/programs/hand_over.h"
#include "tests/support/realm_events_kit.h"

namespace {

using Draws = std::vector<uint16_t>;
using Shown = std::vector<EventMessage>;

// The words left out count as 0, and the comparison covers them too.
EventMessage msg(uint16_t style, uint16_t p = 0, uint16_t b = 0, uint16_t c = 0)
{
    return {"realm_message_wait", style, {p, b, c}};
}

// Gives persons 0 to 3 the same record, on an errand with order 2 pending. What a call changes,
// such as the way home or the order set to 18, then stands out against known values.
class RealmFaceThreatTest : public RealmEventsRig {
  protected:
    RealmFaceThreatTest()
    {
        for (int k = 0; k < 4; ++k) {
            put_person(k, someone(50, 10));
        }
    }
    static PersonRecord someone(int16_t troops, int16_t generalship)
    {
        PersonRecord p;
        p.honor = 50;
        p.troops = troops;
        p.swordsmanship = 60;
        p.generalship = generalship;
        p.land = 50;
        p.location = 2;
        p.arrived = 0;
        p.travel_mode = 3;
        p.turn_flag = 1;
        p.pending_code = 2;
        return p;
    }
    uint16_t threat() { return get16(REALM_THREAT_STRENGTH); }
};

// The dispatch mode decides what a threat of strength 0 means. In a trial all five attributes drop
// to 1, which makes the action worthless to whoever compares outcomes, and the order stays. In
// mode 1 the attributes stay, the person is sent home and his order becomes 18.
TEST_F(RealmFaceThreatTest, WithoutAThreatATrialIsWorthlessAndTheDeedSendsHome)
{
    set_threat(0, 1);
    call_far(realm_event_face_threat, {1});
    PersonRecord p = person(1);
    EXPECT_EQ((std::vector<int16_t>{p.honor, p.troops, p.swordsmanship, p.generalship, p.land}),
              (std::vector<int16_t>{1, 1, 1, 1, 1}));
    EXPECT_EQ(p.pending_code, 2);
    EXPECT_EQ(p.location, 2);

    // Person 2 is used from here on, because the trial has already spoilt person 1's record.
    set_dispatch_mode(1);
    call_far(realm_event_face_threat, {2});
    p = person(2);
    EXPECT_EQ((std::vector<int16_t>{p.honor, p.troops, p.swordsmanship, p.generalship, p.land}),
              (std::vector<int16_t>{50, 50, 60, 10, 50}));
    EXPECT_EQ((std::vector<int16_t>{p.location, p.arrived, p.travel_mode, p.turn_flag, p.pending_code}),
              (std::vector<int16_t>{2, 1, 1, 0, 18}));
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(draws.empty());
}

TEST_F(RealmFaceThreatTest, ATrialEstimatesTheMeetingAndLeavesTheThreat)
{
    struct Case {
        uint16_t stage, strength;
        int16_t troops, generalship;
        int16_t land, honor, troops_after; // afterwards
    };
    // P is troops x generalship, and the D given fits P + 48 x strength: 500 + 1920 = 2420. Each
    // change is its full figure times P / D, cut to a whole number: half the strength, 20 x 500 /
    // 2420, adds 4 land, and H and L, 5 each, move honor and troops by 1. Against 89 even 44 x 50
    // / 4322 is cut to 0.
    const Case cases[] = {
        {1, 40, 50, 10, 54, 51, 49},    // P 500, D 2420, H 5, L 5
        {2, 20, 128, 128, 59, 53, 117}, // P 16384, D 17344, H 4, L 12
        {1, 89, 10, 5, 50, 50, 10},     // every change 0
        {3, 40, 50, 10, 1, 1, 1},       // stage 3: worthless
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        set_stage(c.stage);
        // Each case needs a new record, since a trial writes its outcome onto the person.
        put_person(1, someone(c.troops, c.generalship));
        set_threat(c.strength, 2);
        call_far(realm_event_face_threat, {1});
        PersonRecord p = person(1);
        EXPECT_EQ(p.land, c.land);
        EXPECT_EQ(p.honor, c.honor);
        EXPECT_EQ(p.troops, c.troops_after);
        EXPECT_EQ(p.pending_code, 2);
        EXPECT_EQ(threat(), c.strength);
        EXPECT_EQ(get16(REALM_EVENT_FORCE_STRENGTH), c.strength);
    }
    // A trial shows nothing and starts no fight.
    EXPECT_TRUE(stand_ins.calls.empty());
    EXPECT_TRUE(hand_overs.empty());
    EXPECT_TRUE(draws.empty());
}

// Of the four outcomes only a win pays, with 20 land and 5 honor. A loss leaves both alone and a
// withdrawal takes 32 honor, 50 to 18. The troops fall by the battle's 10 and the threat is gone
// in all of them.
TEST_F(RealmFaceThreatTest, ThePlayerFightsTheThreatInAFieldBattle)
{
    struct Case {
        const char* what;
        uint16_t kind, won, lost, withdrew;
        Shown shown;
        int16_t land, honor;
    };
    // E 40: H 5, the battle's losses 10.
    const Case cases[] = {
        {"kind 0 won", 0, 1, 0, 0, {msg(35, 0, 0, 40), msg(75, 0, 0, 20)}, 70, 55},
        {"kind 2 won", 2, 1, 0, 0, {msg(37, 0, 0, 40), msg(100, 0, 0, 20)}, 70, 55},
        {"kind 1 lost", 1, 0, 1, 0, {msg(38, 0, 0, 40), msg(76)}, 50, 50},
        {"kind 3 withdrew", 3, 0, 0, 1, {msg(39, 0, 0, 40), msg(58)}, 50, 18},
    };
    set_dispatch_mode(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stand_ins.calls.clear();
        hand_overs.clear();
        draws.clear();
        put_person(0, someone(50, 10));
        set_threat(40, c.kind);
        fight_ends(c.won, c.lost, c.withdrew, 10);
        uint16_t sent[3] = {};
        auto ends = on_hand_over;
        on_hand_over = [&](int kind) {
            // The words sent to the battle are read here, before the outcome is written: its kind,
            // the player's 50 troops and the threat's strength of 40. Once the fight has returned
            // they could no longer be relied on.
            sent[0] = hand_over_word(hand_over::BATTLE_CHOICE);
            sent[1] = hand_over_word(hand_over::OWN_ARMY);
            sent[2] = hand_over_word(hand_over::RIVAL_ARMY);
            // The handler set by fight_ends still has to run, or the battle would report no
            // outcome.
            ends(kind);
        };
        call_far(realm_event_face_threat, {0});
        EXPECT_EQ(hand_overs, (std::vector<int>{2}));
        EXPECT_EQ((std::vector<uint16_t>{sent[0], sent[1], sent[2]}),
                  (std::vector<uint16_t>{c.kind, 50, 40}));
        EXPECT_EQ(shown(), c.shown);
        // The screen built anew after the fight draws one of its 8 texts.
        EXPECT_EQ(draws, (Draws{27, 103, 8, 27, 103}));
        PersonRecord p = person(0);
        EXPECT_EQ(p.troops, 40);
        EXPECT_EQ(p.land, c.land);
        EXPECT_EQ(p.honor, c.honor);
        EXPECT_EQ(p.pending_code, 18);
        EXPECT_EQ(threat(), 0);
    }
}

// A rival fights no battle. The threat's strength of 61 moves into his plan at offset 4, the
// plan's second byte becomes 2, and the realm's threat is cleared. His own record stays as it was,
// with order 2 pending.
TEST_F(RealmFaceThreatTest, ARivalTakesTheThreatOnAsHisPendingOrder)
{
    set_dispatch_mode(1);
    put16(REALM_PERSON_PLANS + 14 * 3, 0x1205);
    set_threat(61, 1);
    call_far(realm_event_face_threat, {3});
    EXPECT_EQ(shown(), (Shown{msg(183, 3)}));
    EXPECT_EQ(get8(REALM_PERSON_PLANS + 14 * 3), 5) << "the order code stays";
    EXPECT_EQ(get8(REALM_PERSON_PLANS + 14 * 3 + 1), 2);
    EXPECT_EQ(get16(REALM_PERSON_PLANS + 14 * 3 + 4), 61);
    EXPECT_EQ(threat(), 0);
    EXPECT_TRUE(hand_overs.empty());
    PersonRecord p = person(3);
    EXPECT_EQ((std::vector<int16_t>{p.honor, p.troops, p.generalship, p.land, p.pending_code}),
              (std::vector<int16_t>{50, 50, 10, 50, 2}));
}

TEST_F(RealmFaceThreatTest, AKindFromADamagedSaveTellsTheFirstKindsMessages)
{
    set_dispatch_mode(1);
    // The kind chooses the message and comes from stored data, so a value outside the table has to
    // be caught. Kind 1 gives 183 in the test above; 0x7FFF falls back to 182.
    set_threat(30, 0x7FFF);
    call_far(realm_event_face_threat, {2});
    EXPECT_EQ(shown(), (Shown{msg(182, 2)}));
}

} // namespace
