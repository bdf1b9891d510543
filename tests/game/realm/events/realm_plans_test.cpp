// Pending plans at a person's turn, the plans against the player and the
// far-call gate that reaches them: the countdowns, the order of action and
// plan, the contests' draws and the messages, the fights' outcomes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/realm/core/realm_data.h"
#include "game/realm/events/realm_events.h"
#include "game/realm/events/realm_plans.h"
#include "game/realm/maps/maps.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/support/realm_events_kit.h"

namespace {

using Draws = std::vector<uint16_t>;
using Shown = std::vector<EventMessage>;

constexpr const char* WAIT = "realm_message_wait";
constexpr const char* OPTIONS = "realm_message_wait_options";
// A trace is named by the segment and offset of its routine. The plan routines are listed under
// segment 119E, whichever segment the caller used to reach them.
constexpr TraceId PLAN133 = trace_id(0x119E, 0x0898), PLAN137 = trace_id(0x119E, 0x0BE6),
                  PLAN139 = trace_id(0x119E, 0x0A26), PLAN145 = trace_id(0x119E, 0x148E),
                  ACTION2 = trace_id(0x119E, 0x0E84), PERSON_EVENT = trace_id(0x133F, 0x1456),
                  SETTLE = trace_id(0x177D, 0x148E);

EventMessage msg(uint16_t style, uint16_t p = 0, uint16_t b = 0, uint16_t c = 0)
{
    return {WAIT, style, {p, b, c}};
}
// A message that offers options carries a fourth parameter, the first option, so it never compares
// equal to a plain msg() with the same style.
EventMessage box(uint16_t style, uint16_t p, uint16_t b, uint16_t c, uint16_t option0)
{
    return {OPTIONS, style, {p, b, c, option0}};
}

// A plan entry as the tests see it. The defaults describe an empty one: 18 stands for no plan in
// code and for no action in action. The countdowns a and b are signed because they run on below 0.
struct Entry {
    uint8_t code = 18, action = 18, planner = 0;
    uint16_t value = 0;
    int16_t a = 0, b = 0;
    uint16_t hurried = 0;
};

class RealmPlansTest : public RealmEventsRig {
  protected:
    RealmPlansTest() { six_on_the_road(); }
    static uint16_t at(int k, int field)
    {
        // Entries are 14 bytes apart: code at 0, action at 1, planner at 2, value at 4, a at 8, b
        // at 10 and hurried at 12.
        return static_cast<uint16_t>(REALM_PERSON_PLANS + 14 * k + field);
    }
    // Byte 3 and the word at 6 are left unwritten, so a test can plant markers there and see
    // whether the code touches them.
    void put_entry(int k, const Entry& e)
    {
        put8(at(k, 0), e.code);
        put8(at(k, 1), e.action);
        put8(at(k, 2), e.planner);
        put16(at(k, 4), e.value);
        put16(at(k, 8), static_cast<uint16_t>(e.a));
        put16(at(k, 10), static_cast<uint16_t>(e.b));
        put16(at(k, 12), e.hurried);
    }
    Entry entry(int k)
    {
        // The values are matched to the fields by position, so this list has to follow the order
        // in which Entry declares them.
        return {get8(at(k, 0)),
                get8(at(k, 1)),
                get8(at(k, 2)),
                get16(at(k, 4)),
                static_cast<int16_t>(get16(at(k, 8))),
                static_cast<int16_t>(get16(at(k, 10))),
                get16(at(k, 12))};
    }
    void run(uint16_t k)
    {
        // The records are emptied first so that counts and messages belong to this one call. The
        // list of hand_overs is not among them; a test that counts fights clears it itself.
        stand_ins.calls.clear();
        draws.clear();
        traces.clear();
        call_far(realm_run_pending_plan, {k});
    }
    // The fight words the melee reads afterwards.
    void melee_ends(uint16_t won, uint16_t lost, uint16_t withdrew, uint16_t duel_called = 0)
    {
        // Both duel words are written each time, so a duel called in one case cannot carry over
        // into the next.
        set_hand_over_word(hand_over::DUEL_AFTER_MELEE_MODE, duel_called);
        set_hand_over_word(hand_over::DUEL_AFTER_MELEE, 0);
        fight_ends(won, lost, withdrew, 0);
    }
    // Returns the length of the list when the routine did not run. A test must therefore check the
    // result against traces.size() before it compares two positions.
    size_t first_trace(TraceId id) const
    {
        for (size_t i = 0; i < traces.size(); ++i) {
            if (traces[i] == id) {
                return i;
            }
        }
        return traces.size();
    }
};

// ---- Carrying out the entry ------------------------------------------------------------

TEST_F(RealmPlansTest, AnEmptyEntryChangesOnlyTheModeAndTheActionByte)
{
    // The countdowns 3 and 2 are set although the code is 18: an entry without a plan must not be
    // counted down.
    put_entry(2, {18, 18, 4, 77, 3, 2, 0});
    put8(at(2, 3), 0xA5);
    put16(at(2, 6), 0xBEEF);
    put16(REALM_DISPATCH_MODE, 0);
    run(2);
    Entry e = entry(2);
    EXPECT_EQ(e.code, 18);
    EXPECT_EQ(e.action, 18);
    EXPECT_EQ(e.a, 3);
    EXPECT_EQ(e.b, 2);
    EXPECT_EQ(get8(at(2, 3)), 0xA5) << "the spare byte is no one's";
    EXPECT_EQ(get16(at(2, 6)), 0xBEEF);
    EXPECT_EQ(get16(REALM_DISPATCH_MODE), 0);
    EXPECT_TRUE(draws.empty());
    EXPECT_TRUE(shown().empty());
}

TEST_F(RealmPlansTest, ThePendingActionRunsBeforeTheDuePlanAndTheModeIsOneMeanwhile)
{
    // Action 2 is pending and the first countdown stands at 1, so it reaches 0 in this same call
    // and both parts of the entry are carried out.
    put_entry(2, {145, 2, 3, 20, 1, 0, 0});
    bool carried_out = false;
    stand_ins.on_call = [&](const RealmStandInCall&) {
        carried_out = carried_out || get16(REALM_DISPATCH_MODE) == 1;
    };
    run(2);
    EXPECT_TRUE(carried_out);
    ASSERT_LT(first_trace(PLAN145), traces.size());
    EXPECT_LT(first_trace(ACTION2), first_trace(PLAN145));
    Entry e = entry(2);
    EXPECT_EQ(e.code, 18);
    EXPECT_EQ(e.action, 18);
    EXPECT_EQ(get16(REALM_PLAN_COUNTDOWN), 2);
    EXPECT_EQ(get16(REALM_DISPATCH_MODE), 0);
    EXPECT_EQ(person(2).pending_code, 18) << "the threat's action frees the person";
    // A second call finds nothing to do.
    run(2);
    EXPECT_EQ(count_trace(PLAN145), 0);
}

TEST_F(RealmPlansTest, AnAttackWaitsForItsTargetToBeOwnMaster)
{
    put_entry(2, {145, 18, 3, 0, 1, 0, 0});
    // Location 1 puts person 2 under someone else. The countdown still goes from 1 to 0 and then
    // to -1, but the attack stays in the entry.
    edit(2, [](PersonRecord& p) { p.location = 1; });
    put16(REALM_PLAN_COUNTDOWN, 0);
    run(2);
    EXPECT_EQ(entry(2).a, 0);
    EXPECT_EQ(entry(2).code, 145);
    EXPECT_EQ(count_trace(PLAN145), 0);
    run(2);
    EXPECT_EQ(entry(2).a, -1);
    // Back at his own number he is his own master. The countdown is already below 0, so a plan is
    // due at 0 or less and not at 0 exactly.
    edit(2, [](PersonRecord& p) { p.location = 2; });
    run(2);
    EXPECT_EQ(count_trace(PLAN145), 1);
    EXPECT_EQ(entry(2).code, 18);
    EXPECT_EQ(get16(REALM_PLAN_COUNTDOWN), 2);
}

TEST_F(RealmPlansTest, APlanAgainstAPlayerWhoServesIsHurriedOnceThenFallsDueWithEntryZerosPlanner)
{
    put_entry(0, {137, 18, 3, 0, 5, 0, 0});
    edit(0, [](PersonRecord& p) { p.location = 2; });
    // seed_where looks for a seed whose draws, with the bounds listed, meet the condition. The
    // draw of 1 out of 2 is the one that hurries the plan: a drops from 5 to 0 at once and b is
    // set to 2.
    seed(seed_where({2}, [](const Draws& d) { return d[0] == 1; }));
    run(0);
    Entry e = entry(0);
    EXPECT_EQ(e.a, 0);
    EXPECT_EQ(e.b, 2);
    EXPECT_EQ(e.hurried, 1);
    EXPECT_EQ(draws, Draws{2});
    run(0);
    e = entry(0);
    EXPECT_EQ(e.a, -1);
    EXPECT_EQ(e.b, 1);
    EXPECT_TRUE(draws.empty()) << "hurried once only";
    // The seizure: t's draw above the player's side.
    seed(seed_where({48, 30}, [](const Draws& d) { return d[1] > d[0]; }));
    run(0);
    EXPECT_EQ(count_trace(PLAN137), 1);
    EXPECT_EQ(get16(REALM_PLAN_COUNTDOWN), 2);
    EXPECT_EQ(entry(0).code, 18);
    EXPECT_EQ(shown(), (Shown{msg(125, 3)}));
    EXPECT_EQ(person(3).pending_code, 18);
}

TEST_F(RealmPlansTest, CountdownsOfThePlansAgainstThePlayer)
{
    struct Case {
        const char* what;
        Entry before;
        bool serves;
        int16_t a, b;
        uint16_t hurried;
        bool runs;
    };
    // The second countdown moves only once the first is at 0 or below. With a 5 and b 3 only a
    // falls, to 4; with a 0 and b 3 they become -1 and 2; with 1 and 1 both reach 0 in one call.
    const Case cases[] = {
        {"A 1, B 1: both reach 0, the routine runs", {133, 18, 4, 0, 1, 1, 0}, false, 0, 0, 0, true},
        {"own master: only run down", {137, 18, 4, 0, 5, 3, 0}, false, 4, 3, 0, false},
        {"serving, hurried already: only run down", {137, 18, 4, 0, 5, 3, 1}, true, 4, 3, 1, false},
        {"A due, B left, own master: B lowered", {139, 18, 4, 0, 0, 3, 0}, false, -1, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put_entry(0, c.before);
        edit(0, [&c](PersonRecord& p) { p.location = c.serves ? 2 : 0; });
        edit(4, [](PersonRecord& p) { p.swordsmanship = 30; });
        // Plan 133 runs against a player who is his own master: a won melee.
        melee_ends(1, 0, 0);
        run(0);
        Entry e = entry(0);
        if (!c.runs) {
            EXPECT_EQ(e.a, c.a);
            EXPECT_EQ(e.b, c.b);
            EXPECT_EQ(e.hurried, c.hurried);
            EXPECT_EQ(e.code, c.before.code);
        } else {
            EXPECT_EQ(count_trace(PLAN133), 1);
            EXPECT_EQ(e.code, 18);
        }
        // The sum over the three routines shows that a case that is not due runs none of them, and
        // that the due one runs no other plan besides its own.
        EXPECT_EQ(count_trace(PLAN133) + count_trace(PLAN137) + count_trace(PLAN139), c.runs ? 1 : 0);
    }
}

// ---- The attack of plan 145 ------------------------------------------------------------

TEST_F(RealmPlansTest, AnAttackOnARivalIsAContestOfSwordsmanship)
{
    struct Case {
        const char* what;
        uint16_t stage;
        int16_t regard, t_honor;
        bool falls; // the attacked rival's draw below the planner's
        int16_t t_honor_after;
        Shown shown;
    };
    // Person 3 is the planner and pays when the attack is withstood, more the lower his regard for
    // the target: nothing at 96, 48 at 0. When the target falls he pays 16, from 64 to 48.
    const Case cases[] = {
        {"stage 3, withstood, regard 96: no cost", 3, 96, 64, false, 64, {msg(120, 2, 3, 0)}},
        {"stage 3, withstood, regard 0: 48 of 64", 3, 0, 64, false, 16, {msg(120, 2, 3, 0)}},
        {"fell: the planner loses 16", 3, 0, 64, true, 48, {msg(119, 2, 0, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_stage(c.stage);
        edit(3, [&c](PersonRecord& p) {
            p.honor = c.t_honor;
            p.relation2[2] = c.regard;
            p.pending_code = 26;
            p.location = 1;
        });
        put_entry(2, {145, 18, 3, 0, 1, 0, 0});
        // The attacked rival draws first, the planner second. Equal draws are used for the
        // withstood cases, which shows that a tie goes to the one attacked.
        seed(seed_where({30, 30}, [&c](const Draws& d) { return c.falls ? d[1] > d[0] : d[1] == d[0]; }));
        run(2);
        ASSERT_GE(draws.size(), 2u);
        EXPECT_EQ(draws[0], 30);
        EXPECT_EQ(person(3).honor, c.t_honor_after);
        EXPECT_EQ(person(3).pending_code, 18);
        EXPECT_EQ(person(3).location, 3) << "the planner goes home";
        Shown s = shown();
        ASSERT_FALSE(s.empty());
        // Only the first message is compared, because a rival's fall can add messages of its own
        // after it.
        EXPECT_EQ(s.front(), c.shown.front());
        EXPECT_EQ(count_trace(PERSON_EVENT) > 0, c.falls) << "no heir: the fall at stage 3 comes only to k";
    }
}

TEST_F(RealmPlansTest, AnAttackOnThePlayerIsAMeleeInHisHouse)
{
    struct Case {
        const char* what;
        uint16_t won, lost, withdrew, duel_called;
        Shown shown;
        int16_t t_honor, t_sword, honor;
        bool duel;
    };
    // A lost fight costs the planner 16 honor and raises his swordsmanship by 4; withdrawing costs
    // the player 32, from 40 to 8. A called duel adds a second hand-over and replaces message 121
    // with 123 and 102.
    const Case cases[] = {
        {"won", 1, 0, 0, 0, {msg(56), msg(121, 3)}, 40, 30, 40, false},
        {"won after the duel", 1, 0, 0, 1, {msg(56), msg(123, 3), msg(102)}, 40, 30, 40, true},
        {"lost", 0, 1, 0, 0, {msg(56), msg(61)}, 24, 34, 40, false},
        {"withdrew", 0, 0, 1, 0, {msg(56), msg(58)}, 40, 30, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both records are set anew for each case because the fight before has changed honor and
        // swordsmanship.
        for (int k : {0, 3}) {
            edit(k, [](PersonRecord& p) {
                p.honor = 40;
                p.swordsmanship = 30;
            });
        }
        // An heir succeeds the fallen player: the game goes on.
        edit(0, [](PersonRecord& p) { p.family = {member(7, 0, 0x400, 200), 0, 0, 0}; });
        put_entry(0, {145, 18, 3, 0, 1, 0, 0});
        melee_ends(c.won, c.lost, c.withdrew, c.duel_called);
        hand_overs.clear();
        run(0);
        Shown s = shown();
        ASSERT_GE(s.size(), c.shown.size());
        // The expected list is compared with the beginning of what was shown, since a succession
        // after a lost fight may add its own messages.
        EXPECT_EQ(Shown(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(c.shown.size())), c.shown);
        EXPECT_EQ(hand_overs.size(), c.duel ? 2u : 1u);
        if (!c.won) {
            EXPECT_EQ(person(3).honor, c.t_honor);
            EXPECT_EQ(person(3).swordsmanship, c.t_sword);
        }
        if (c.withdrew) {
            EXPECT_EQ(person(0).honor, c.honor);
        }
        EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::MELEE_MISSION), c.duel ? 12 : 12);
    }
}

// ---- Plans 133 and 137 -----------------------------------------------------------------

TEST_F(RealmPlansTest, TheDisgraceAttemptOfPlan133)
{
    constexpr uint16_t MISSIONS = 1032;
    // Three missions stand side by side as 16-bit words, one for each variant. A draw of 2 out of
    // 3 picks the third, 42, which is checked below.
    put16(MISSIONS, 40);
    put16(MISSIONS + 2, 41);
    put16(MISSIONS + 4, 42);
    // Read failed with care: together with settled, 1 marks the attempt that succeeds and ends
    // with message 82, and 0 the one the player holds off, which ends with message 138. Where
    // settled is false it is not looked at.
    struct Case {
        const char* what;
        bool serves;
        uint16_t level, won, lost, withdrew;
        bool settled;
        uint16_t failed;
    };
    const Case cases[] = {
        {"won", false, 0, 1, 0, 0, false, 0},
        {"lost at level 0: the player lives, the attempt succeeds", false, 0, 0, 1, 0, true, 1},
        {"lost at level 3: the player has fallen", false, 3, 0, 1, 0, false, 0},
        {"withdrew", false, 0, 0, 0, 1, true, 1},
        {"none of the three", false, 0, 0, 0, 0, true, 1},
        {"serving, equal draws hold", true, 0, 0, 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put16(REALM_LEVEL, c.level);
        edit(0, [&c](PersonRecord& p) {
            p.location = c.serves ? 2 : 0;
            p.honor = 40;
        });
        edit(4, [](PersonRecord& p) {
            p.pending_code = 26;
            p.swordsmanship = 48;
        });
        melee_ends(c.won, c.lost, c.withdrew);
        stand_ins.calls.clear();
        traces.clear();
        draws.clear();
        hand_overs.clear();
        if (c.serves) {
            // A player who serves does not fight: after the draw of the variant two draws decide.
            // Person 4 has swordsmanship 48, so both have the same bound and a tie can be found.
            seed(seed_where({3, 48, 48}, [](const Draws& d) { return d[0] == 1 && d[1] == d[2]; }));
        } else {
            seed(seed_where({3}, [](const Draws& d) { return d[0] == 2; }));
        }
        // The plus sign turns the lambda into a plain function pointer, which works only because
        // it captures nothing. The 4 is the planner's number.
        call_far(+[] { realm_far_call(0x296A, 0x0898); }, {4});
        EXPECT_EQ(person(4).pending_code, 18);
        EXPECT_EQ(count_trace(SETTLE), c.settled ? 1 : 0);
        if (!c.serves) {
            ASSERT_EQ(hand_overs.size(), 1u);
            EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::MELEE_MISSION), 42)
                << "the mission of variant 2";
        } else {
            EXPECT_TRUE(hand_overs.empty());
        }
        Shown s = shown();
        if (c.settled && c.failed == 1) {
            // The attempt succeeded: the player's honor falls by 3/4, the
            // variant's message names him.
            EXPECT_EQ(s.back(), msg(82, 0));
        } else if (c.settled) {
            EXPECT_EQ(s.back(), msg(138, 4, 0));
        }
        if (c.withdrew) {
            EXPECT_EQ(person(0).honor, 2) << "32 for withdrawing, then 3/4 of the 8 left";
        }
    }
}

TEST_F(RealmPlansTest, TheCarryingOffOfPlan137)
{
    struct Case {
        const char* what;
        bool serves;
        int16_t land;
        uint16_t r; // the draw of random(9), or 0 for the contest
        bool held;
        int16_t taken;
        Shown shown;
    };
    // The amount is 20 plus the draw after a won fight, and 16 when the player serves. It is taken
    // whole if t has more land than that, otherwise half of his land goes: 30 gives 24, 21 gives
    // 10, 17 gives 16, 16 gives 8.
    const Case cases[] = {
        {"won, land 30, r 24: 24", false, 30, 4, true, 24, {msg(56), msg(190, 3, 0, 24)}},
        {"won, land 21, r 21: half", false, 21, 1, true, 10, {msg(56), msg(190, 3, 0, 10)}},
        {"drawn for the player, land 16: 8", true, 16, 0, true, 8, {box(190, 3, 0, 8, 1)}},
        {"drawn for the player, land 17: 16", true, 17, 0, true, 16, {box(190, 3, 0, 16, 1)}},
        {"drawn for t: a member carried off", true, 40, 0, false, 0, {msg(125, 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit(0, [&c](PersonRecord& p) {
            p.location = c.serves ? 2 : 0;
            p.land = 60;
            // The player's wife starts in his own house, number 0, so a change of house to 3 shows
            // that she was carried off.
            p.family = {member(5, 0, 0x1000, 200), 0, 0, 0};
        });
        edit(3, [&c](PersonRecord& p) {
            p.land = c.land;
            p.pending_code = 26;
            p.swordsmanship = 40;
            p.relation1[0] = 9;
        });
        melee_ends(c.serves ? 0 : 1, 0, 0);
        stand_ins.calls.clear();
        draws.clear();
        if (!c.serves) {
            // Message 56 draws its two first, the fight's return one.
            seed(seed_where({27, 103, 8, 9}, [&c](const Draws& d) { return d[3] == c.r; }));
        } else {
            // The second bound is t's swordsmanship of 40. A tie counts for the player, so t must
            // draw higher to carry anyone off.
            seed(seed_where({48, 40}, [&c](const Draws& d) { return c.held ? d[1] == d[0] : d[1] > d[0]; }));
        }
        call_far(+[] { realm_far_call(0x019E, 0x0BE6); }, {3});
        Shown s = shown();
        ASSERT_GE(s.size(), c.shown.size());
        EXPECT_EQ(Shown(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(c.shown.size())), c.shown);
        // The two checks together show that the land is moved: what t loses is exactly what the
        // player gains.
        EXPECT_EQ(person(3).land, c.land - c.taken);
        EXPECT_EQ(person(0).land, 60 + c.taken);
        EXPECT_EQ(person(3).pending_code, 18);
        if (c.held && c.serves) {
            EXPECT_EQ(person(3).relation1[0], 16) << "cleared, then the pact of 16";
        }
        if (!c.held) {
            // The house number takes bits 7 to 9 of the family word, below the role bits.
            EXPECT_EQ((person(0).family[0] >> 7) & 7, 3u) << "the wife lives in t's house";
        }
    }
}

// ---- The gate --------------------------------------------------------------------------

TEST_F(RealmPlansTest, TheGateTakesThePlanRoutinesInAllThreeSpellings)
{
    // With the player in service plan 133 is decided by draws, so no outcome of a melee has to be
    // prepared.
    edit(0, [](PersonRecord& p) { p.location = 2; });
    for (uint16_t segment : {0x296A, 0x119E, 0x019E}) {
        SCOPED_TRACE(segment);
        traces.clear();
        // The lambda must capture nothing to become a function pointer, so the segment reaches it
        // through a static variable.
        static uint16_t called;
        called = segment;
        call_far(+[] { realm_far_call(called, 0x0898); }, {4});
        EXPECT_EQ(count_trace(PLAN133), 1);
        traces.clear();
        call_far(+[] { realm_far_call(called, 0x0A26); }, {4});
        EXPECT_EQ(count_trace(PLAN139), 1);
    }
}

TEST_F(RealmPlansTest, AnOffsetBesideAPlanRoutineIsFatal)
{
    // The offset has to match exactly: one byte past the start of plan 133 is refused. The next
    // line shows that the right offset in a segment the gate does not know is refused as well.
    EXPECT_DEATH(realm_far_call(0x296A, 0x0899), "recode: call to 296A:0899");
    EXPECT_DEATH(realm_far_call(0x40D7, 0x0898), "recode: call to 40D7:0898");
}

} // namespace
