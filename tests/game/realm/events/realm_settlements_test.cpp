// The honor, troop and relation settlements: joining a march, the player's
// honor setback, the end of an attempt and the honor change a trial must
// show worth making.
#include <gtest/gtest.h>

#include <vector>

#include "game/realm/core/realm_data.h"
#include "game/realm/events/events_data.h"
#include "game/realm/events/realm_events.h"
#include "tests/support/realm_events_kit.h"

namespace {

using Shown = std::vector<EventMessage>;

// Member flag that marks the heir. A family without it has no successor, and several results below
// turn on that.
constexpr uint32_t HEIR = 0x400;

EventMessage msg(uint16_t style, uint16_t p = 0, uint16_t b = 0, uint16_t c = 0)
{
    return {"realm_message_wait", style, {p, b, c}};
}

// Persons 0 to 3 start alike, away from home and with relations of 5, so a changed number stands
// out. Dispatch mode 0 is a trial, which works out an outcome on the records, and mode 1 carries
// the event out. The rig starts in mode 0, and tests that need the real thing switch to 1.
class RealmSettlementsTest : public RealmEventsRig {
  protected:
    RealmSettlementsTest()
    {
        for (int k = 0; k < 4; ++k) {
            PersonRecord p;
            p.age = 400;
            p.honor = 40;
            p.troops = 40;
            p.swordsmanship = 40;
            p.generalship = 40;
            p.land = 40;
            p.location = 2;
            p.travel_mode = 2;
            p.relation1 = {5, 5, 5, 5, 5, 5};
            put_person(k, p);
        }
    }
    // The order is honor, troops, swordsmanship, generalship, land; the lists of five numbers
    // below follow it.
    std::vector<int16_t> attributes(int k)
    {
        PersonRecord p = person(k);
        return {p.honor, p.troops, p.swordsmanship, p.generalship, p.land};
    }
    // Raw bytes are compared, not fields, so a write to a part of the record that PersonRecord
    // does not show is caught too. Six records of 96 bytes take 576 of the 592, and the last 16
    // cover what follows them.
    std::vector<uint8_t> area()
    {
        std::vector<uint8_t> bytes(592);
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = get8(static_cast<uint16_t>(REALM_PERSONS + i));
        }
        return bytes;
    }
};

TEST_F(RealmSettlementsTest, JoinMarchIsWorthlessAtStage3OrWithoutAForce)
{
    struct Case {
        uint16_t stage, mode;
        int16_t force;
    };
    // Stage 3 rules the march out even with a force of 50, in a trial and for real alike. Before
    // stage 3, a force of 0 does the same.
    for (const Case& c : {Case{3, 0, 50}, Case{3, 1, 50}, Case{1, 1, 0}, Case{2, 0, 0}}) {
        // The previous case left the attributes at 1, so without this reset a later case would
        // pass without the call doing anything.
        edit(1, [](PersonRecord& p) { p.honor = p.troops = p.swordsmanship = p.generalship = p.land = 40; });
        edit(2, [&c](PersonRecord& p) { p.event_force = c.force; });
        set_stage(c.stage);
        set_dispatch_mode(c.mode);
        call_far(realm_event_join_march, {1, 2});
        EXPECT_EQ(attributes(1), (std::vector<int16_t>{1, 1, 1, 1, 1})) << c.stage << "/" << c.mode;
    }
}

TEST_F(RealmSettlementsTest, JoinMarchForRealChangesNothing)
{
    edit(2, [](PersonRecord& p) { p.event_force = 50; });
    set_dispatch_mode(1);
    // The copy is taken after the set-up edits, so what it holds is the state the call itself must
    // preserve.
    std::vector<uint8_t> before = area();
    call_far(realm_event_join_march, {1, 2});
    EXPECT_EQ(area(), before);
    EXPECT_TRUE(stand_ins.calls.empty());
}

TEST_F(RealmSettlementsTest, AJoinMarchTrialEstimatesTheLossAndTheGain)
{
    struct Case {
        const char* what;
        int16_t k_troops, force, j_troops, j_generalship;
        uint16_t e, strength;
        int16_t troops_after, honor_after;
    };
    // The strength is both troops together times j's generalship: (40 + 60) x 10 = 1000 and (128 +
    // 128) x 128 = 32768. D adds e x 48 to it, 1920 + 1000 = 2920, and q is what person 1 loses,
    // 40 - 2 = 38. Honor gains half of e plus 4: 40 + 20 + 4 = 64 and 40 + 64 + 4 = 108.
    const Case cases[] = {
        // E 40, relation + 20, L 4, D 2920, q = 7680 / 2920 = 2.
        {"forty troops against sixty", 40, 100, 60, 10, 40, 1000, 38, 64},
        // 256 x 128 = 32768: in 16 bits D turned negative and q into a gain.
        {"all at 128", 128, 128, 128, 128, 128, 0x8000, 127, 108},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit(1, [&c](PersonRecord& p) {
            p.troops = c.k_troops;
            p.honor = 40;
            p.relation1 = {};
        });
        edit(2, [&c](PersonRecord& p) {
            p.event_force = c.force;
            p.troops = c.j_troops;
            p.generalship = c.j_generalship;
            // Relations are cleared on both sides so that the entry checked below is exactly the
            // gain, half of e.
            p.relation1 = {};
        });
        call_far(realm_event_join_march, {1, 2});
        EXPECT_EQ(get16(REALM_EVENT_FORCE_STRENGTH), c.e);
        // Read as unsigned, because the second case stores 0x8000, which would be negative as a
        // signed word.
        EXPECT_EQ(get16(REALM_EVENT_WORK_WORD), c.strength);
        EXPECT_EQ(person(2).relation1[1], c.e / 2);
        EXPECT_EQ(person(1).troops, c.troops_after);
        EXPECT_EQ(person(1).honor, c.honor_after);
    }
    EXPECT_TRUE(stand_ins.calls.empty());
}

TEST_F(RealmSettlementsTest, PlayerHonorSetbackHalvesOrWeighsByTheRelation)
{
    struct Case {
        uint16_t stage;
        int16_t relation2, honor_after;
    };
    // Before stage 3 honor falls by half whatever the relation: 61 - 30 = 31. At stage 3 the
    // change is 61 x (relation - 64) / 128, so 64 is neutral, 0 costs the same 30, 96 adds 15 for
    // 76 and 128 adds 30 for 91. The setback can therefore be a gain.
    const Case cases[] = {{1, 96, 31}, {2, 0, 31}, {3, 96, 76}, {3, 64, 61}, {3, 0, 31}, {3, 128, 91}};
    for (const Case& c : cases) {
        set_stage(c.stage);
        edit(0, [&c](PersonRecord& p) {
            // The honor on record includes the bonus of 3 taken from the table. The snapshot must
            // leave it out, and the result must carry it again, hence the 3 added to each expected
            // value.
            p.honor = 61 + 3;
            p.family = {member(4, 0, HEIR, 100), 0, 0, 0};
            p.relation2 = {0, 0, c.relation2, 0, 0, 0};
        });
        put16(REALM_HONOR_BONUS_TABLE + 2, 3);
        call_far(realm_player_honor_setback, {2});
        EXPECT_EQ(get16(REALM_HONOR_SNAPSHOT), 61);
        EXPECT_EQ(person(0).honor, c.honor_after + 3) << c.stage << "/" << c.relation2;
    }
}

TEST_F(RealmSettlementsTest, AFailedAttemptCostsTheOneWhoMadeIt)
{
    struct Case {
        uint16_t d;
        Shown shown;
    };
    // The last argument only selects the message that opens the settlement. With 3 there is none,
    // yet the costs to the person are the same in the four cases.
    const Case cases[] = {{0, {msg(78, 2)}}, {1, {msg(79, 2)}}, {2, {msg(82, 2)}}, {3, {}}};
    set_stage(3);
    set_dispatch_mode(1);
    for (const Case& c : cases) {
        stand_ins.calls.clear();
        // Stage 3 caps the troops to what the domain supports: 40 land, no
        // province, honor 41 support 8 troops.
        edit(2, [](PersonRecord& p) {
            p.honor = 41;
            p.troops = 40;
            p.relation1 = {5, 5, 5, 5, 5, 5};
        });
        // The arguments are the target, the person who made the attempt, 1 for a failure, and the
        // message choice.
        call_far(realm_settle_attempt, {1, 2, 1, c.d});
        Shown all = shown();
        // One more message than the case lists is expected, the cut of the troops. The size is
        // asserted first because the range below would otherwise run past the end.
        ASSERT_EQ(all.size(), c.shown.size() + 1);
        EXPECT_EQ(Shown(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.shown.size())), c.shown)
            << c.d;
        EXPECT_EQ(all.back().style, 214) << "the troops told as they are cut";
        EXPECT_EQ(person(2).honor, 11) << "41 - 123 / 4";
        // The failure clears his relations with persons 0 to 3, the ones the fixture fills;
        // entries 4 and 5 keep their 5.
        EXPECT_EQ(person(2).relation1, (std::array<int16_t, 6>{0, 0, 0, 0, 5, 5}))
            << "the four persons counted";
        // The target of the failed attempt is left as he was, in relations and in honor.
        EXPECT_EQ(person(1).relation1, (std::array<int16_t, 6>{5, 5, 5, 5, 5, 5}));
        EXPECT_EQ(person(1).honor, 40);
    }
}

TEST_F(RealmSettlementsTest, ASuccessfulAttemptBeforeStage3IsTheOthersFall)
{
    // A trial's fall without an heir takes all five attributes.
    call_far(realm_settle_attempt, {1, 2, 0, 0});
    EXPECT_EQ(shown(), (Shown{msg(138, 1, 2)}));
    PersonRecord p = person(1);
    EXPECT_EQ((std::vector<int16_t>{p.location, p.travel_mode}), (std::vector<int16_t>{1, 1}));
    EXPECT_EQ(p.relation1[2], 0);
    EXPECT_EQ(p.relation1[3], 5);
    EXPECT_EQ(attributes(1), (std::vector<int16_t>{0, 0, 0, 0, 0}));
}

TEST_F(RealmSettlementsTest, AtStage3ALossOf48BringsTheOldHonorBackWithTheSuccession)
{
    set_stage(3);
    set_dispatch_mode(1);
    put16(REALM_HONOR_BONUS_TABLE + 2, 3);
    // Honor 100 less the bonus of 3 is 97, and a relation of 0 gives the largest possible loss
    // from it, just reaching the 48 that brings the succession. The heir is needed here, as the
    // fall has to hand the name on.
    edit(1, [](PersonRecord& p) {
        p.honor = 100;
        p.family = {member(9, 1, HEIR, 400), 0, 0, 0};
        p.relation2 = {};
    });
    call_far(realm_settle_attempt, {1, 2, 0, 0});
    // (-97 x 64) / 128 = -48: the honor h0 = 100 comes back and the heir
    // succeeds for real.
    EXPECT_EQ(shown(), (Shown{msg(138, 1, 2), msg(18, 1), msg(19, 1)}));
    EXPECT_EQ(person(1).name_index, 9);
    // The recall of the members at home adds the heir's bonus once more
    // before the heir's cut (40 years: 102 / 128).
    EXPECT_EQ(person(1).honor, (100 + 3) * 102 / 128);
    EXPECT_EQ(get16(REALM_DISPATCH_MODE), 1);
}

TEST_F(RealmSettlementsTest, TryHonorChangeWithoutAnHeirDoesNothing)
{
    std::vector<uint8_t> before = area();
    EXPECT_EQ(call_far(realm_try_honor_change, {1, 100}), 0);
    EXPECT_EQ(area(), before);
    // With no heir the function returns before it touches the mode. The next test shows the mode
    // left at 1 once an heir exists.
    EXPECT_EQ(get16(REALM_DISPATCH_MODE), 0);
    EXPECT_TRUE(stand_ins.calls.empty());
}

TEST_F(RealmSettlementsTest, TryHonorChangeIsMadeWhereTheStandingGains)
{
    struct Case {
        const char* what;
        uint32_t heir_age;
        int16_t h;
        bool made;
    };
    // The change is tried first and carried out only when the standing improves. Both honors are
    // above the present 40, so the heir's age has to be weighed as well: succession cuts a young
    // heir's attributes, and that can outweigh the gain.
    const Case cases[] = {
        {"an old heir keeps the attributes: the higher honor raises the standing", 750, 80, true},
        {"a young heir's cuts lower it, and 10 more honor is not enough", 200, 50, false},
    };
    set_period_counter(8);
    // Person 3 is the strongest: person 1's standing is how far below it
    // he stands.
    edit(3, [](PersonRecord& p) {
        p.honor = 100;
        p.troops = 128;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stand_ins.calls.clear();
        // The call leaves the mode at 1, so it is put back before the second case.
        set_dispatch_mode(0);
        edit(1, [&c](PersonRecord& p) {
            p.honor = 40;
            p.troops = 60;
            p.family = {member(9, 1, HEIR, c.heir_age), 0, 0, 0};
        });
        std::vector<uint8_t> before = area();
        int16_t honor_at_message = 0;
        // The final honor has already been through the succession, so the order of writing and
        // telling can only be seen from inside the message. Message 18 is the point where the new
        // honor must be on record and not yet changed by the heir.
        stand_ins.on_call = [&](const RealmStandInCall& call) {
            if (call.name == "realm_message_wait" && call.words[0] == 18) {
                honor_at_message = person(1).honor;
            }
        };
        call_far(realm_try_honor_change, {1, static_cast<uint16_t>(c.h)});
        // The hook refers to a local of this pass and must not outlive it.
        stand_ins.on_call = nullptr;
        // No trial reaches the mode it leaves.
        EXPECT_EQ(get16(REALM_DISPATCH_MODE), 1);
        if (c.made) {
            ASSERT_FALSE(shown().empty());
            EXPECT_EQ(shown().front(), msg(18, 1));
            EXPECT_EQ(honor_at_message, c.h) << "the new honor is written before it is told";
            EXPECT_EQ(person(1).name_index, 9);
        } else {
            EXPECT_TRUE(shown().empty());
            std::vector<uint8_t> after = area();
            // Only the ranking words of the trial's last look remain.
            for (int k = 0; k < 6; ++k) {
                // Each 96-byte record has ranking words at offsets 6, 90, 92 and 94. They are
                // overwritten with the earlier bytes so that the comparison holds the rest of the
                // area to a complete undo of the trial.
                for (uint16_t f : {6, 90, 92, 94}) {
                    for (int b = 0; b < 2; ++b) {
                        after[static_cast<size_t>(96 * k + f + b)] =
                            before[static_cast<size_t>(96 * k + f + b)];
                    }
                }
            }
            EXPECT_EQ(after, before);
        }
    }
}

} // namespace
