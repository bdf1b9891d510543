// The family and raid events' trial runs over every handler the rivals'
// planning tries, the figures of their rules, and the demands a refusal
// turns into a plan against the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "game/realm/core/realm_data.h"
#include "game/realm/events/realm_events.h"
#include "game/realm/events/realm_family_events.h"
#include "game/realm/events/realm_plans.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/support/realm_events_kit.h"

namespace {

using Draws = std::vector<uint16_t>;
using Shown = std::vector<EventMessage>;
using Handler = void (*)();

constexpr const char* WAIT = "realm_message_wait";
constexpr const char* OPTIONS = "realm_message_wait_options";
constexpr const char* MENU = "realm_menu_choice";
// The hook compares each trace with this id to pick out the calls of the person event.
constexpr TraceId PERSON_EVENT = trace_id(0x133F, 0x1456);
// The first three are tables of six words, one for each person, lying back to back: 1540 + 12 =
// 1552 and 1552 + 12 = 1564. Person k's word is at + 2 x k, so + 4 below belongs to rival 2 and +
// 6 to person 3. The countdown is a single word.
constexpr uint16_t LAST_DEMAND = 1540, REFUSED = 1552, DEFENCE_BONUS = 1564, PLAN_COUNTDOWN = 1298;
// The player's plan entry; person k's follows at + 14 x k. Byte 0 is the code, 18 when nothing is
// planned, byte 2 the person concerned, and the words at 8 and 10 are countdowns.
constexpr uint16_t ENTRY0 = 31892;
// Flags within a family member's word. The low seven bits hold the name and bits 7 to 9 the person
// in whose house the member is, which is why the tests below read (word >> 7) & 7.
constexpr uint32_t WIFE = 0x1000, DAUGHTER = 0x800;
constexpr uint16_t HOME = 0;

EventMessage msg(uint16_t style, uint16_t p = 0, uint16_t b = 0, uint16_t c = 0)
{
    return {WAIT, style, {p, b, c}};
}
// The fourth word is the flag of the box's first option line, so the comparison also tells whether
// that line was offered.
EventMessage box(uint16_t style, uint16_t p, uint16_t b, uint16_t c, uint16_t option0)
{
    return {OPTIONS, style, {p, b, c, option0}};
}
EventMessage menu(uint16_t style, uint16_t p, uint16_t w, uint16_t f0)
{
    return {MENU, style, {p, w, f0}};
}

// One call of the person event: the person, his chance out of 128 and a flag. A chance of 128
// makes the event certain.
struct PersonEventCall {
    uint16_t p, chance, flag;
    bool operator==(const PersonEventCall&) const = default;
};

// Runs one handler at a time on six equal persons and records what it did: boxes, draw bounds,
// fights and person events. The first three come from the rig; the person events are caught by a
// trace hook that this class puts in front of the rig's own.
class FamilyEventsTest : public RealmEventsRig {
  protected:
    FamilyEventsTest()
    {
        // The hook is a plain function pointer and its lambda can capture nothing, so it finds the
        // running test through this static pointer. It has to be set before the hook goes in.
        current_test = this;
        forward = runtime_hooks.realm_trace_hook;
        runtime_hooks.realm_trace_hook = [](TraceId id) {
            if (id == PERSON_EVENT) {
                // At the trace the stack pointer still stands at the far return address of four
                // bytes, so the first argument is at sp + 4 and the others follow a word apart.
                auto at = [](int i) { return pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4 + 2 * i)); };
                current_test->person_events.push_back({at(0), at(1), at(2)});
            }
            if (current_test->on_trace) {
                current_test->on_trace(id);
            }
            // The rig's hook runs last and must not be left out, because count_trace and the like
            // depend on it.
            current_test->forward(id);
        };
        set_person_count(6);
        // Mode 1 carries an event out; tests of trial runs switch to 0 themselves.
        set_dispatch_mode(1);
        put16(PLAN_COUNTDOWN, 20);
        reset_persons();
    }
    // Six persons at home, each its own master, no family.
    void reset_persons()
    {
        // 18 clears the plan's code only. The rest of the entry keeps its bytes, so a test that
        // reads them sets them first.
        for (int k = 0; k < 6; ++k) {
            put8(static_cast<uint16_t>(ENTRY0 + 14 * k), 18);
            PersonRecord p;
            // A person whose location is his own number is his own master. Several cases change
            // this to make him serve another.
            p.location = static_cast<int16_t>(k);
            p.arrived = 1;
            p.travel_mode = 0;
            p.honor = 40;
            p.troops = 40;
            p.swordsmanship = 30;
            p.generalship = 20;
            p.land = 60;
            p.age = 300;
            put_person(k, p);
        }
    }
    ~FamilyEventsTest() override
    {
        // Puts the rig's hook back before this object goes, or a later trace would reach a test
        // that no longer exists.
        runtime_hooks.realm_trace_hook = forward;
        current_test = nullptr;
    }

  public:
    // The cases' set-ups reach the rig through these.
    using ModuleRig::put16;
    using RealmPersonRig::edit;
    using RealmPersonRig::set_stage;
    // Empties the records first, so that the checks after a call see this call alone. The persons
    // are not reset: a loop over cases has to do that when an earlier case could disturb the next.
    void act(Handler h, uint16_t k, uint16_t j)
    {
        stand_ins.calls.clear();
        draws.clear();
        hand_overs.clear();
        person_events.clear();
        call_far(h, {k, j});
    }
    // In a trial an attribute value of 1 throughout marks an action that cannot be taken. All five
    // must be 1, as a low outcome may well bring a single one down to it.
    bool worthless(int k)
    {
        PersonRecord p = person(k);
        return p.honor == 1 && p.troops == 1 && p.swordsmanship == 1 && p.generalship == 1 && p.land == 1;
    }
    // Signed, so that a countdown below 0 would show as such.
    int16_t word(uint16_t at) { return static_cast<int16_t>(get16(at)); }
    // The live person area, byte for byte.
    std::vector<uint8_t> area()
    {
        std::vector<uint8_t> out;
        for (uint16_t i = 0; i < REALM_PERSON_AREA_SIZE; ++i) {
            out.push_back(get8(static_cast<uint16_t>(REALM_PERSONS + i)));
        }
        return out;
    }
    // The boxes shown; the player's return home (message 0, given no
    // words) with its words as 0.
    Shown told() const
    {
        Shown s = shown();
        for (EventMessage& m : s) {
            // Both the number and the slot are tested, so that a box of options with style 0 would
            // keep its words.
            if (m.style == HOME && m.slot == WAIT) {
                m.words = {0, 0, 0};
            }
        }
        return s;
    }

    // Filled by the trace hook and emptied by act.
    std::vector<PersonEventCall> person_events;
    // Lets one test look at the memory in the middle of a call. Its function usually refers to
    // locals of that test, so the test sets it back to null before they go.
    std::function<void(TraceId)> on_trace;
    void (*forward)(TraceId) = nullptr;
    static FamilyEventsTest* current_test;
};
FamilyEventsTest* FamilyEventsTest::current_test = nullptr;

// ---- Trial runs ------------------------------------------------------------------------

TEST_F(FamilyEventsTest, TrialRunsOfEveryHandlerRuleOutExactlyTheActionsThatCannotBeTaken)
{
    struct Case {
        const char* what;
        Handler handler;
        uint16_t k, j;
        std::function<void(FamilyEventsTest&)> setup;
        bool worthless;
    };
    // Makes a setup in which person j has member 3 in his own house.
    auto at_home = [](int j) {
        return [j](FamilyEventsTest& t) {
            t.edit(j, [j](PersonRecord& p) { p.family[0] = member(3, j, 0, 120); });
        };
    };
    // An age count of 170 is well above the 150 from which a daughter is eligible, so age plays no
    // part in these cases.
    auto daughter = [](FamilyEventsTest& t) {
        t.edit(3, [](PersonRecord& p) { p.family[0] = member(4, 3, DAUGHTER, 170); });
    };
    auto none = [](FamilyEventsTest&) {};
    // The number before the colon is the handler's action code. Most rules come as neighbours that
    // differ in one condition, such as troops of 4 and 5, so that a failure points at the
    // condition itself.
    const Case cases[] = {
        {"0: no pending call", realm_event_fight, 2, 0, none, true},
        {"0: a call pending", realm_event_fight, 2, 0, [](FamilyEventsTest& t) { t.put16(32552, 40); },
         false},
        {"0: a call at stage 3", realm_event_fight, 2, 0,
         [](FamilyEventsTest& t) {
             t.put16(32552, 40);
             t.set_stage(3);
         },
         true},
        {"132: k has a wife", realm_event_join_family, 2, 3,
         [&](FamilyEventsTest& t) {
             daughter(t);
             t.edit(2, [](PersonRecord& p) { p.family[0] = member(1, 2, WIFE, 300); });
         },
         true},
        {"132: the player refused k before", realm_event_join_family, 2, 0,
         [](FamilyEventsTest& t) {
             // The player does have an eligible daughter here; without her the case would be
             // worthless for the wrong reason.
             t.edit(0, [](PersonRecord& p) { p.family[0] = member(4, 0, DAUGHTER, 170); });
             t.put16(REFUSED + 4, 1);
         },
         true},
        {"132: no eligible member", realm_event_join_family, 2, 3, none, true},
        {"132: k's family is full", realm_event_join_family, 2, 3,
         [&](FamilyEventsTest& t) {
             daughter(t);
             t.edit(2, [](PersonRecord& p) {
                 for (auto& s : p.family) {
                     s = member(1, 2, 0, 50);
                 }
             });
         },
         true},
        {"132: a daughter of j", realm_event_join_family, 2, 3, daughter, false},
        {"133: the same demand made on the player", realm_event_disgrace, 2, 0,
         [](FamilyEventsTest& t) { t.put16(LAST_DEMAND + 4, 133); }, true},
        {"133: that demand, on another rival", realm_event_disgrace, 2, 3,
         [](FamilyEventsTest& t) { t.put16(LAST_DEMAND + 4, 133); }, false},
        {"133: another demand made on the player", realm_event_disgrace, 2, 0,
         [](FamilyEventsTest& t) { t.put16(LAST_DEMAND + 4, 137); }, false},
        {"134: at stage 3", realm_event_make_war, 2, 3, [](FamilyEventsTest& t) { t.set_stage(3); }, true},
        {"134: at stage 1", realm_event_make_war, 2, 3, none, false},
        {"135: never", realm_event_challenge, 2, 0, none, false},
        {"137: nobody of j at home", realm_event_seize_member, 2, 3,
         [](FamilyEventsTest& t) { t.edit(3, [](PersonRecord& p) { p.family[0] = member(3, 4, 0, 120); }); },
         true},
        {"137: the same demand made on the player", realm_event_seize_member, 2, 0,
         [&](FamilyEventsTest& t) {
             at_home(0)(t);
             t.put16(LAST_DEMAND + 4, 137);
         },
         true},
        {"137: a member of j at home", realm_event_seize_member, 2, 3, at_home(3), false},
        {"138: no member of k held by j", realm_event_return_member, 2, 3, at_home(2), true},
        {"138: a member of k held by j", realm_event_return_member, 2, 3,
         [](FamilyEventsTest& t) { t.edit(2, [](PersonRecord& p) { p.family[0] = member(3, 3, 0, 120); }); },
         false},
        {"139: the same demand made on the player", realm_event_raid, 2, 0,
         [](FamilyEventsTest& t) { t.put16(LAST_DEMAND + 4, 139); }, true},
        {"139: j's troops 4", realm_event_raid, 2, 3,
         [](FamilyEventsTest& t) { t.edit(3, [](PersonRecord& p) { p.troops = 4; }); }, true},
        {"139: j's troops 5", realm_event_raid, 2, 3,
         [](FamilyEventsTest& t) { t.edit(3, [](PersonRecord& p) { p.troops = 5; }); }, false},
    };
    // Runs each case from the same start: persons, demands, refusals, the pending call, the stage
    // and the trial mode are all set again before the case's own setup.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_persons();
        for (uint16_t i = 0; i < 6; ++i) {
            put16(static_cast<uint16_t>(LAST_DEMAND + 2 * i), 0);
            put16(static_cast<uint16_t>(REFUSED + 2 * i), 0);
        }
        put16(32552, 0);
        set_stage(1);
        // Must come before the setup and the call, as the handlers carry the action out in mode 1.
        set_dispatch_mode(0);
        c.setup(*this);
        act(c.handler, c.k, c.j);
        EXPECT_EQ(worthless(c.k), c.worthless);
        EXPECT_TRUE(shown().empty());
        EXPECT_TRUE(hand_overs.empty());
        // A trial shows nothing and starts no fight, but the raid does draw its one number below 5
        // even then, and even when it turns out to be worthless.
        EXPECT_EQ(draws, c.handler == realm_event_raid ? Draws{5} : Draws{});
        EXPECT_EQ(get16(REALM_DISPATCH_MODE), 0);
    }
}

TEST_F(FamilyEventsTest, TrialRunsPutTheExpectedOutcomeOnTheRecords)
{
    set_dispatch_mode(0);
    // 137: k 2 (sword 30) on j 3 (sword 30): T 60; lands by 16 x 30 / 60.
    edit(3, [](PersonRecord& p) { p.family[0] = member(3, 3, 0, 120); });
    act(realm_event_seize_member, 2, 3);
    // Each side counts 30 of the total of 60, so 16 x 30 / 60 = 8 land passes from k to j.
    EXPECT_EQ(person(2).land, 52);
    EXPECT_EQ(person(3).land, 68);
    EXPECT_EQ(person(2).relation1[3], 8) << "the pact of j with k: k's entry";
    EXPECT_EQ(person(2).honor, 30) << "-(40 / 2) x 30 / 60";
    // The trial moves the member as well: its house is now k's.
    EXPECT_EQ(((person(3).family[0] >> 7) & 7), 2u);
    // 137 on the player, own master: his strength counts 32 more (T 92).
    edit(0, [](PersonRecord& p) { p.family[0] = member(3, 0, 0, 120); });
    act(realm_event_seize_member, 4, 0);
    // 16 x 62 / 92 is 10.8 and is cut to 10, which leaves 50. Persons 4 and 0 were not part of the
    // first trial, so their land still starts at 60.
    EXPECT_EQ(person(4).land, 60 - 16 * 62 / 92);
    // 138 against a j who serves another: it counts 48 (T 78).
    edit(5, [](PersonRecord& p) { p.family[0] = member(3, 1, 0, 120); });
    // Location 0 makes person 1 serve the player.
    edit(1, [](PersonRecord& p) { p.location = 0; });
    act(realm_event_return_member, 5, 1);
    // 24 x 48 / 78 is 14.8, cut to 14: the land goes from 60 to 46 here and to 74 for person 1.
    EXPECT_EQ(person(5).land, 60 - 24 * 48 / 78);
    EXPECT_EQ(person(1).land, 60 + 24 * 48 / 78);
    EXPECT_EQ(((person(5).family[0] >> 7) & 7), 5u) << "the member is home";
}

// The one who is disgraced loses 15 honor in each case. What it costs k is counted at stage 3 only
// and turns on his regard for j: 0 costs 10, 64 costs nothing and 96 brings 5, which is 10 for
// every 64 of regard.
TEST_F(FamilyEventsTest, TheDisgraceTrialWeighsKsOwnLossOnlyAtStage3)
{
    struct Case {
        uint16_t stage;
        int16_t regard;
        int16_t k_honor, j_honor;
    };
    // sk 30, sj 30: j loses (-3 x 40 / 4) x 30 / 60 = -15.
    const Case cases[] = {{1, 0, 40, 25}, {3, 0, 30, 25}, {3, 64, 40, 25}, {3, 96, 45, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << ", regard " << c.regard);
        // The trial writes its outcome into both records, so both honors are set again for each
        // case.
        for (int k : {2, 3}) {
            edit(k, [](PersonRecord& p) { p.honor = 40; });
        }
        edit(2, [&c](PersonRecord& p) { p.relation2[3] = c.regard; });
        set_stage(c.stage);
        set_dispatch_mode(0);
        act(realm_event_disgrace, 2, 3);
        EXPECT_EQ(person(2).honor, c.k_honor);
        EXPECT_EQ(person(3).honor, c.j_honor);
    }
}

// ---- Figures ---------------------------------------------------------------------------

TEST_F(FamilyEventsTest, TheDuelOddsOfAChallenge)
{
    struct Case {
        int16_t sk, sj;
        uint16_t pk, pj;
    };
    // The chances fit 127 x own swordsmanship / the sum of both, cut to a whole number: 127 x 128
    // / 129 gives 126, 127 x 1 / 129 gives 0, and equal fighters get 63 each.
    const Case cases[] = {{128, 1, 126, 0}, {64, 64, 63, 63}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sk << " against " << c.sj);
        edit(2, [&c](PersonRecord& p) { p.swordsmanship = c.sk; });
        edit(3, [&c](PersonRecord& p) { p.swordsmanship = c.sj; });
        set_dispatch_mode(0);
        act(realm_event_challenge, 2, 3);
        // Each fighter's odds become the chance of the other's event: j is tried first with k's
        // chance and flag 0, then k with j's chance and flag 1.
        EXPECT_EQ(person_events, (std::vector<PersonEventCall>{{3, c.pk, 0}, {2, c.pj, 1}}));
    }
}

TEST_F(FamilyEventsTest, ThePlayersMenuAnswerToAChallengeFightsOnlyWithTheFirstLine)
{
    for (uint16_t answer : {0, 1}) {
        SCOPED_TRACE(answer);
        menu_answers = {static_cast<uint16_t>('0' + answer)};
        // The fight ends with no outcome at all, so that only the choice in the menu is seen here.
        fight_ends(0, 0, 0, 0);
        edit(0, [](PersonRecord& p) { p.honor = 40; });
        act(realm_event_challenge, 2, 0);
        EXPECT_EQ(hand_overs.size(), answer == 0 ? 1u : 0u);
        Shown s = shown();
        ASSERT_GE(s.size(), 1u);
        EXPECT_EQ(s[0], menu(93, 2, 0, 1));
        if (answer != 0) {
            EXPECT_EQ(s.back(), msg(94));
            // 40 - 40 would leave 0, and honor is held at 1.
            EXPECT_EQ(person(0).honor, 1) << "the price: k's honor of 40";
        }
    }
}

// The figures fit troops x 64 / (128 + generalship), plus the draw, plus half the bonus.
// Generalship 128 gives 32 + 4 = 36, generalship 2 gives 63 + 4 = 67, and a bonus of 10 with a
// draw of 0 gives 32 + 5 = 37.
TEST_F(FamilyEventsTest, TheRaidsDefenceFigure)
{
    struct Case {
        const char* what;
        int16_t gj, troops, bonus;
        uint16_t r;
        int16_t b;
    };
    const Case cases[] = {
        {"generalship 128", 128, 128, 0, 4, 36},
        {"generalship 2", 2, 128, 0, 4, 67},
        {"half the bonus", 128, 128, 10, 0, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit(3, [&c](PersonRecord& p) {
            p.generalship = c.gj;
            p.troops = c.troops;
        });
        // The word at + 6 is person 3's bonus.
        put16(DEFENCE_BONUS + 6, static_cast<uint16_t>(c.bonus));
        fight_ends(1, 0, 0, 0);
        // The draw below 5 is fixed in advance, because it goes into the figure as it stands.
        seed(seed_where({5}, [&c](const Draws& d) { return d[0] == c.r; }));
        act(realm_event_raid, 0, 3);
        EXPECT_EQ(told(), (Shown{msg(108, 3), msg(131, 3, 0, static_cast<uint16_t>(c.b)), msg(HOME)}));
        EXPECT_EQ(person(3).troops, c.troops - c.b);
        // The bonus serves for one raid and is then used up.
        EXPECT_EQ(get16(DEFENCE_BONUS + 6), 0);
    }
}

// The troops asked for and those shown differ: the figure of 1 is shown as 1, 15 or 100 by stage,
// while the player's record drops by 1 each time, from 3 to 2.
TEST_F(FamilyEventsTest, ARaidDemandAsksAtLeastOneShownScaledByStagePaidUnscaled)
{
    for (uint16_t stage : {1, 2, 3}) {
        SCOPED_TRACE(stage);
        set_stage(stage);
        // j = the player with 3 troops: the first term is 0; r 1 makes B 1.
        edit(0, [](PersonRecord& p) {
            p.troops = 3;
            p.generalship = 128;
        });
        put16(DEFENCE_BONUS, 0);
        menu_answers = {'0'};
        seed(seed_where({5}, [](const Draws& d) { return d[0] == 1; }));
        act(realm_event_raid, 2, 0);
        // Indexed by the stage, which starts at 1; the 0 in front only fills the place.
        const uint16_t scaled[] = {0, 1, 15, 100};
        EXPECT_EQ(shown(), Shown{menu(98, 2, scaled[stage], 1)});
        EXPECT_EQ(person(0).troops, 2);
        // The word still holds 139 from the stage before when the loop goes round again. It rules
        // the demand out in a trial, but a demand carried out in mode 1 is made all the same.
        EXPECT_EQ(get16(LAST_DEMAND + 4), 139);
    }
}

TEST_F(FamilyEventsTest, ThePlayersWeddingMakesTheSlotFromTheOffer)
{
    put16(REALM_CANDIDATE_NAME, 0x0500);
    put16(REALM_CANDIDATE_HONOR, 80);
    put16(REALM_CANDIDATE_PRICE, 10);
    put16(REALM_PLAYER_JUST_MARRIED, 0);
    // Slot 0 is taken, so the bride must go into slot 1 and the heir must keep his place.
    edit(0, [](PersonRecord& p) { p.family[0] = member(1, 0, 0x400, 100); });
    seed(seed_where({26}, [](const Draws& d) { return d[0] == 5; }));
    act(realm_player_weds_bride, 0, 0);
    // The low seven bits are the name 5, bits 7 to 9 are 0 for the player's house, and both
    // DAUGHTER and WIFE are set.
    EXPECT_EQ(person(0).family[1], 0x00191805u);
    // Half of what the offer's honor has over the player's, 40 / 2 = 20, and 4 more: 64.
    EXPECT_EQ(person(0).honor, 40 + (80 - 40) / 2 + 4);
    // The price of 10 is paid in land, 60 - 10.
    EXPECT_EQ(person(0).land, 50);
    EXPECT_EQ(styles(), std::vector<uint16_t>{155});
    EXPECT_EQ(get16(REALM_PLAYER_JUST_MARRIED), 1);
    EXPECT_EQ(count_trace(trace_id(0x23F7, 0x0D8C)), 1);
    EXPECT_EQ(count_trace(trace_id(0x23F7, 0x0C88)), 0);
}

// The four slots are the whole family; a fifth member would be written over whatever follows them
// in the record. Comparing all its bytes therefore also shows that neither the price nor the honor
// was booked.
TEST_F(FamilyEventsTest, AFullFamilyWedsNobodyAndWritesNothingPastItsSlots)
{
    put16(REALM_CANDIDATE_NAME, 0x0500);
    put16(REALM_PLAYER_JUST_MARRIED, 0);
    uint32_t four[] = {member(1, 0, 0x400, 100), member(2, 0, 0, 90), member(3, 0, 0, 80),
                       member(4, 0, 0, 70)};
    edit(0, [&](PersonRecord& p) { std::copy(std::begin(four), std::end(four), p.family.begin()); });
    PersonRecord before = person(0);
    act(realm_player_weds_bride, 0, 0);
    EXPECT_EQ(person(0).bytes(), before.bytes());
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(get16(REALM_PLAYER_JUST_MARRIED), 0);
}

TEST_F(FamilyEventsTest, TheEligibleMemberOfAJoin)
{
    struct Case {
        const char* what;
        uint32_t first, second;
        bool joins;
        uint16_t name;
    };
    // A member is eligible when it is a daughter, is no wife yet and has an age count of at least
    // 150. Of two that qualify the one in the lower slot goes.
    const Case cases[] = {
        {"age count 149", member(4, 3, DAUGHTER, 149), 0, false, 0},
        {"age count 150", member(4, 3, DAUGHTER, 150), 0, true, 4},
        {"a wife already", member(4, 3, DAUGHTER | WIFE, 300), 0, false, 0},
        {"no daughter", member(4, 3, 0, 300), 0, false, 0},
        {"only the first of two", member(4, 3, DAUGHTER, 200), member(6, 3, DAUGHTER, 200), true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Honor and troops are the same in every case, 40 against 40 and 128 against 1, so that
        // only the family of person 3 decides. The family of person 2 is emptied because a join in
        // the case before has filled a slot.
        edit(2, [](PersonRecord& p) {
            p.family = {};
            p.honor = 40;
            p.troops = 128;
            p.pending_code = 132;
        });
        edit(3, [&c](PersonRecord& p) {
            p.family = {c.first, c.second, 0, 0};
            p.honor = 40;
            p.troops = 1;
        });
        act(realm_event_join_family, 2, 3);
        EXPECT_EQ(person(2).family[0] & 0x7F, c.joins ? c.name : 0u);
        EXPECT_EQ(shown(), c.joins ? Shown{msg(280, 2, 3)} : Shown{});
        EXPECT_EQ(person(2).pending_code, c.joins ? 18 : 132) << "no member: nothing changes";
        if (c.joins) {
            // The daughter is now marked as a wife and her house is 2; 2 << 7 is person 2 in bits
            // 7 to 9.
            EXPECT_EQ(person(2).family[0] & (WIFE | 0x380), WIFE | 2u << 7);
            // The family closes up after she leaves: the second member moves to slot 0, or the
            // slot is 0 if there was none.
            EXPECT_EQ(person(3).family[0], c.second);
        }
    }
}

TEST_F(FamilyEventsTest, ThePlayersChanceToWinADaughter)
{
    struct Case {
        int16_t t;
        uint16_t r;
        bool granted;
    };
    // t = 64 + honor difference: -5 is certain, 0 one in 128, 63 half.
    const Case cases[] = {{-5, 127, true}, {0, 0, true}, {0, 1, false}, {63, 63, true}, {63, 64, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t << ", r " << c.r);
        reset_persons();
        edit(0, [&c](PersonRecord& p) {
            p.family = {};
            // Turns t back into an honor against person 3's 100: t = 63 needs 99, t = 0 needs 36
            // and t = -5 needs 31.
            p.honor = static_cast<int16_t>(c.t - 64 + 100);
        });
        edit(3, [](PersonRecord& p) {
            p.family = {member(4, 3, DAUGHTER, 200), 0, 0, 0};
            p.honor = 100;
        });
        seed(seed_where({128}, [&c](const Draws& d) { return d[0] == c.r; }));
        act(realm_event_join_family, 0, 3);
        EXPECT_EQ(told(), c.granted ? (Shown{msg(291, 3), msg(155), msg(HOME)}) : Shown{msg(154, 3)});
        EXPECT_EQ((person(0).family[0] & WIFE) != 0, c.granted);
    }
}

// The daughter asked for is eligible, but person 2 has no slot for her. The request then has to
// end before anything is shown, drawn or written; even his order 132 stays pending.
TEST_F(FamilyEventsTest, ARequestToAFullFamilyCountsAsNoEligibleMember)
{
    edit(0, [](PersonRecord& p) { p.family = {member(4, 0, DAUGHTER, 200), 0, 0, 0}; });
    edit(2, [](PersonRecord& p) {
        for (auto& s : p.family) {
            s = member(1, 2, 0, 50);
        }
        p.pending_code = 132;
    });
    PersonRecord k_before = person(2), player_before = person(0);
    act(realm_event_join_family, 2, 0);
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(person(2).bytes(), k_before.bytes());
    EXPECT_EQ(person(0).bytes(), player_before.bytes());
}

TEST_F(FamilyEventsTest, ALandOfOnePaysNothingButADemandAsksAtLeastOne)
{
    // The lost contest of a seizure: k of land 1 pays 0.
    edit(2, [](PersonRecord& p) { p.land = 1; });
    edit(3, [](PersonRecord& p) { p.family[0] = member(3, 3, 0, 120); });
    // The first two draws are the contest, the defender's and then the attacker's, each below a
    // swordsmanship of 30. The attacker has to draw more to win, so d[1] <= d[0] makes him lose.
    // The draw below 9 belongs to the price.
    seed(seed_where({30, 30, 9}, [](const Draws& d) { return d[1] <= d[0]; }));
    act(realm_event_seize_member, 2, 3);
    // The amount in the box is the land actually paid, 0, and not the price that was due. A person
    // keeps at least 1 land, so nobody can be paid out of it.
    EXPECT_EQ(shown()[0], box(190, 2, 3, 0, 1));
    EXPECT_EQ(person(2).land, 1);
    EXPECT_EQ(person(3).land, 60);
    // The lost attempt to bring a member home.
    edit(2, [](PersonRecord& p) { p.family[0] = member(3, 3, 0, 120); });
    seed(seed_where({30, 30, 9}, [](const Draws& d) { return d[1] <= d[0]; }));
    act(realm_event_return_member, 2, 3);
    EXPECT_EQ(shown()[0], msg(130, 2, 3, 0));
    EXPECT_EQ(person(2).land, 1);
    // The demand of a seizure asks at least 1.
    edit(0, [](PersonRecord& p) { p.family[0] = member(3, 0, 0, 120); });
    menu_answers = {'0'};
    act(realm_event_seize_member, 2, 0);
    // Here the figure is raised to 1 instead, and accepting moves exactly that: 1 to 2 for the
    // rival and 60 to 59 for the player.
    EXPECT_EQ(shown(), Shown{menu(96, 2, 1, 1)});
    EXPECT_EQ(person(2).land, 2);
    EXPECT_EQ(person(0).land, 59);
}

TEST_F(FamilyEventsTest, EqualDrawsGoToTheDefender)
{
    struct Case {
        const char* what;
        Handler handler;
        // The bounds of the handler's first draws, in order. seed_where plays seeds against them,
        // so they have to match what the handler really asks for; a wrong bound would leave a seed
        // that means nothing.
        Draws ns;
        std::function<void(FamilyEventsTest&)> setup;
        uint16_t failure;
    };
    auto member_of_3 = [](FamilyEventsTest& t) {
        t.edit(3, [](PersonRecord& p) { p.family[0] = member(3, 3, 0, 120); });
    };
    auto member_at_3 = [](FamilyEventsTest& t) {
        t.edit(2, [](PersonRecord& p) { p.family[0] = member(3, 3, 0, 120); });
    };
    // The bounds show where each contest gets its figures: 30 is a swordsmanship and the raid's 20
    // the defender's generalship.
    const Case cases[] = {
        {"137", realm_event_seize_member, {30, 30}, member_of_3, 190},
        {"138", realm_event_return_member, {30, 30}, member_at_3, 130},
        {"133", realm_event_disgrace, {30, 30, 3}, [](FamilyEventsTest&) {}, 138},
        {"135", realm_event_challenge, {}, [](FamilyEventsTest&) {}, 150},
        {"139", realm_event_raid, {5, 20, 30}, [](FamilyEventsTest&) {}, 194},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup(*this);
        if (c.handler == realm_event_challenge) {
            // The challenged rival fights when its what-if favours it: j is
            // strong, k has little honor to cost it.
            edit(2, [](PersonRecord& p) { p.honor = 1; });
            seed(seed_where({30, 30}, [](const Draws& d) { return d[0] == d[1]; }));
        } else if (c.handler == realm_event_raid) {
            // The raid draws its number below 5 first, so its contest is the second and third
            // draw.
            seed(seed_where(c.ns, [](const Draws& d) { return d[1] == d[2]; }));
        } else {
            seed(seed_where(c.ns, [](const Draws& d) { return d[0] == d[1]; }));
        }
        act(c.handler, 2, 3);
        // The number of the first box alone tells who won, so the amounts drawn after the contest
        // do not matter.
        EXPECT_EQ(shown().at(0).style, c.failure);
    }
}

// ---- Demands refused -------------------------------------------------------------------

TEST_F(FamilyEventsTest, ARefusedDemandEntersThePlanAgainstThePlayer)
{
    struct Case {
        const char* what;
        Handler handler;
        uint16_t code;
        int16_t a_low, a_high, b_low, b_high;
    };
    // The two countdowns of the plan, lowest and highest. The first runs from 3 to 7 for a
    // seizure, 2 to 6 for a disgrace and 2 to 7 for a raid; the second runs from 2 to 6 for all
    // three.
    const Case cases[] = {
        {"seizure", realm_event_seize_member, 137, 3, 7, 2, 6},
        {"disgrace", realm_event_disgrace, 133, 2, 6, 2, 6},
        {"raid", realm_event_raid, 139, 2, 7, 2, 6},
    };
    for (const Case& c : cases) {
        for (bool lowest : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (lowest ? ", lowest" : ", highest"));
            // The entry must be free and the last demand cleared, or the plan and demand of the
            // case before would still stand.
            put8(ENTRY0, 18);
            put8(ENTRY0 + 2, 0);
            put16(static_cast<uint16_t>(LAST_DEMAND + 4), 0);
            edit(0, [](PersonRecord& p) { p.family[0] = member(3, 0, 0, 120); });
            edit(2, [](PersonRecord& p) {
                p.pending_code = 137;
                p.travel_mode = 0;
            });
            // The draws of one run, then a seed that makes the last two
            // countdown draws their lowest or highest.
            menu_answers = {'1'};
            // This first run only serves to learn which bounds the handler asks for; its outcome
            // is thrown away.
            seed(1);
            act(c.handler, 2, 0);
            Draws ns = draws;
            ASSERT_GE(ns.size(), 2u);
            put8(ENTRY0, 18);
            // Looks for a seed that gives the same sequence of bounds a wanted end: 0 is the
            // lowest value of a draw, its bound less 1 the highest. The two countdowns are the
            // last two draws, so the search counts from the end.
            seed(seed_where(ns, [&](const Draws& d) {
                size_t n = d.size();
                return lowest ? d[n - 2] == 0 && d[n - 1] == 0
                              : d[n - 2] == ns[n - 2] - 1 && d[n - 1] == ns[n - 1] - 1;
            }));
            // Answer 1 is the second line of the menu, the refusal.
            menu_answers = {'1'};
            act(c.handler, 2, 0);
            // The refusal lands in the player's own plan entry: the code says what is planned and
            // byte 2 that it is rival 2 who plans it.
            EXPECT_EQ(get8(ENTRY0), c.code);
            EXPECT_EQ(get8(ENTRY0 + 2), 2);
            EXPECT_EQ(word(ENTRY0 + 8), lowest ? c.a_low : c.a_high);
            EXPECT_EQ(word(ENTRY0 + 10), lowest ? c.b_low : c.b_high);
            // The rival gives up his order of 137 for 26 and is on his way in travel mode 2.
            EXPECT_EQ(person(2).pending_code, 26);
            EXPECT_EQ(person(2).travel_mode, 2);
            EXPECT_EQ(get16(LAST_DEMAND + 4), c.code);
        }
    }
}

TEST_F(FamilyEventsTest, ARivalsDisgraceDemandWhileItsPlanStandsDoesNothing)
{
    // The player's entry already holds a disgrace planned by rival 2, the very thing he is about
    // to demand.
    put8(ENTRY0, 133);
    put8(ENTRY0 + 2, 2);
    put16(LAST_DEMAND + 4, 0);
    std::vector<PersonRecord> before;
    for (int k = 0; k < 6; ++k) {
        before.push_back(person(k));
    }
    act(realm_event_disgrace, 2, 0);
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(draws.empty());
    // The demand is not noted either, so this call leaves no trace of itself.
    EXPECT_EQ(get16(LAST_DEMAND + 4), 0);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(person(k).bytes(), before[static_cast<size_t>(k)].bytes());
    }
    // Another rival's plan in the entry: the demand is made.
    put8(ENTRY0 + 2, 3);
    menu_answers = {'0'};
    act(realm_event_disgrace, 2, 0);
    EXPECT_EQ(shown(), (Shown{menu(95, 2, 0, 1), msg(97, 2)}));
    // Giving in moves 16 honor from the player to the rival: 40 + 16 and 40 - 16.
    EXPECT_EQ(person(2).honor, 56);
    EXPECT_EQ(person(0).honor, 24);
}

// ---- Outcomes of the fights --------------------------------------------------------------

struct Fight {
    const char* what;
    // These six go into the hand-over words as they stand when a fight returns.
    uint16_t won, lost, withdrew, duel_asked, duel_fought, pursuit;
    // The realm's level during the fight; 3 is the one at which a lost fight makes the player
    // fall.
    uint16_t level;
};
// Won, lost (the player escapes: level message 1; he falls: 2), withdrew,
// none, a duel asked for and one the host already fought.
constexpr Fight WON{"won", 1, 0, 0, 0, 0, 0, 0}, ESCAPED{"lost, escaped", 0, 1, 0, 0, 0, 0, 0},
    FELL{"lost, fell", 0, 1, 0, 0, 0, 0, 3}, WITHDREW{"withdrew", 0, 0, 1, 0, 0, 0, 0},
    NONE{"none", 0, 0, 0, 0, 0, 0, 0}, DUEL_WON{"duel asked for, won", 1, 0, 0, 1, 0, 0, 0},
    DUEL_LOST{"duel asked for, lost", 0, 1, 0, 1, 0, 0, 0},
    DUEL_FOUGHT{"duel already fought", 1, 0, 0, 1, 1, 0, 0},
    PURSUED{"a further failure", 0, 0, 0, 0, 0, 1, 0};

// Compares the pointers and not the text. That is enough because each outcome used in the tests is
// a copy of one of the constants above and carries the same pointer.
bool is(const Fight& f, const Fight& outcome)
{
    return f.what == outcome.what;
}

// Adds prepared fight outcomes to the handlers' tests. A test resets the persons, sets its case,
// calls fights and then act; the order matters, since fights may add an heir that a reset would
// remove.
class FamilyFightsTest : public FamilyEventsTest {
  protected:
    void fights(const Fight& f)
    {
        put16(REALM_LEVEL, f.level);
        if (f.level == 3) {
            // The player falls: his heir succeeds him.
            edit(0, [](PersonRecord& p) {
                // Takes the first free slot and stops at the last one, so the search cannot leave
                // the family; if all four were taken, the heir would replace the last member.
                size_t free = 0;
                while (free < 3 && p.family[free] != 0) {
                    ++free;
                }
                p.family[free] = member(9, 0, 0x400, 160);
            });
            // The succession asks its own questions, and each of them takes an answer.
            menu_answers = {'0', '0', '0'};
        }
        // Runs at each hand-over, so a duel after the melee ends with the same words as the melee
        // did. The outcome is captured by value because the function outlives this call.
        on_hand_over = [this, f](int) {
            set_hand_over_word(hand_over::FIGHT_WON, f.won);
            set_hand_over_word(hand_over::FIGHT_LOST, f.lost);
            set_hand_over_word(hand_over::FIGHT_WITHDREW, f.withdrew);
            set_hand_over_word(hand_over::DUEL_AFTER_MELEE_MODE, f.duel_asked);
            set_hand_over_word(hand_over::DUEL_AFTER_MELEE, f.duel_fought);
            set_hand_over_word(hand_over::MELEE_PURSUIT, f.pursuit);
        };
    }
    // The boxes shown begin with these.
    void starts_with(const Shown& want)
    {
        Shown s = told();
        // The test for length has to stop the helper here, as the copy below would otherwise read
        // past the end.
        ASSERT_GE(s.size(), want.size()) << testing::PrintToString(s);
        EXPECT_EQ(Shown(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(want.size())), want);
    }
    bool shows(uint16_t style) const
    {
        std::vector<uint16_t> s = styles();
        return std::find(s.begin(), s.end(), style) != s.end();
    }
    // Which melee the handler asked for; the outcome function does not touch this word, so it can
    // still be read after the fight.
    uint16_t melee_kind() const { return hand_over_word(hand_over::MELEE_MISSION); }
};

TEST_F(FamilyFightsTest, ThePlayersRaidToSeizeAMember)
{
    const Fight outcomes[] = {WON, ESCAPED, FELL, WITHDREW, NONE, DUEL_WON, DUEL_LOST, DUEL_FOUGHT};
    for (const Fight& f : outcomes) {
        SCOPED_TRACE(f.what);
        reset_persons();
        edit(3, [](PersonRecord& p) { p.family[0] = member(3, 3, 0, 120); });
        fights(f);
        // Any value but 0 will do; the check is that the raid clears it.
        set_hand_over_word(hand_over::WORD_116, 7);
        act(realm_event_seize_member, 0, 3);
        EXPECT_EQ(get16(REALM_PERSONS + 46), 18);
        EXPECT_EQ(hand_over_word(hand_over::WORD_116), 0);
        // A duel that was asked for and not yet fought needs a second hand-over. One that the
        // first program already fought must not be fought again.
        EXPECT_EQ(hand_overs.size(), f.duel_asked && !f.duel_fought ? 2u : 1u);
        if (!f.duel_asked) {
            // House 0 is the player's. The duels are left out here, because the fate of person 3
            // changes the family too.
            bool seized = ((person(3).family[0] >> 7) & 7) == 0;
            EXPECT_EQ(seized, is(f, WON));
        }
        if (is(f, WON)) {
            EXPECT_EQ(told(), (Shown{msg(54, 3), msg(105, 3)}));
        } else if (is(f, ESCAPED)) {
            Shown s = told();
            // A failed raid costs 12 to 20 land, and person 3 gets exactly what the player loses.
            // The draw is left open, so the amount is read from the records and then looked for in
            // the box.
            int16_t a = static_cast<int16_t>(60 - person(0).land);
            EXPECT_GE(a, 12);
            EXPECT_LE(a, 20);
            EXPECT_EQ(person(3).land, 60 + a);
            EXPECT_EQ(s.back(), box(166, 0, 3, static_cast<uint16_t>(a), 1));
            EXPECT_EQ(person(0).honor, 20) << "half the honor without family";
        } else if (is(f, FELL)) {
            // When the player falls no land is paid; the succession takes the place of the usual
            // penalty.
            EXPECT_FALSE(shows(166));
            EXPECT_EQ(person(3).land, 60);
        } else if (is(f, WITHDREW)) {
            EXPECT_EQ(told(), (Shown{msg(54, 3), msg(189, 3)}));
            // Withdrawing costs 10 honor, 40 to 30, but no land.
            EXPECT_EQ(person(0).honor, 30);
        } else if (is(f, NONE)) {
            EXPECT_EQ(told(), Shown{msg(54, 3)});
        } else if (is(f, DUEL_WON)) {
            starts_with({msg(54, 3), msg(123, 3), msg(164, 3)});
            // The beaten person's event is called with 128, so it is certain to happen.
            EXPECT_EQ(person_events.at(0), (PersonEventCall{3, 128, 1}));
        } else if (is(f, DUEL_LOST)) {
            starts_with({msg(54, 3), msg(123, 3)});
            // The win in the duel raises person 3's swordsmanship by 4, from 30.
            EXPECT_EQ(person(3).swordsmanship, 34);
        } else {
            starts_with({msg(54, 3), msg(164, 3)});
        }
    }
}

TEST_F(FamilyFightsTest, ThePlayersRaidWhileOnAnErrand)
{
    for (const Fight* f : {&WON, &ESCAPED, &DUEL_FOUGHT}) {
        SCOPED_TRACE(f->what);
        reset_persons();
        edit(3, [](PersonRecord& p) { p.family[0] = member(3, 3, 0, 120); });
        // The raid is part of an errand while this word is 1. The handler has to clear it, or the
        // next raid would be taken for an errand as well.
        put16(REALM_FIGHT_SETUP_FLAG, 1);
        // An heir is needed even when the player escapes from the melee, because failing on an
        // errand costs him his life.
        edit(0, [](PersonRecord& p) { p.family[0] = member(9, 0, 0x400, 160); });
        menu_answers = {'0', '0', '0'};
        fights(*f);
        act(realm_event_seize_member, 0, 3);
        EXPECT_EQ(get16(REALM_FIGHT_SETUP_FLAG), 0);
        EXPECT_EQ(((person(3).family[0] >> 7) & 7), 3u) << "nobody is seized";
        if (is(*f, WON)) {
            EXPECT_EQ(told(), (Shown{msg(54, 3), box(310, 0, 0, 0, 1), msg(HOME)}));
            // The errand pays 8 honor, and the member stays in person 3's house.
            EXPECT_EQ(person(0).honor, 48);
        } else if (is(*f, ESCAPED)) {
            starts_with({msg(54, 3), msg(61)});
            // The player's own event, certain at 128, where the ordinary raid only took land and
            // honor.
            EXPECT_EQ(person_events.at(0), (PersonEventCall{0, 128, 1}));
        } else {
            starts_with({msg(54, 3), msg(164, 3)});
            EXPECT_TRUE(shows(311));
        }
    }
}

TEST_F(FamilyFightsTest, ThePlayersRaidToBringAMemberHome)
{
    const Fight outcomes[] = {WON, ESCAPED, FELL, WITHDREW, NONE, DUEL_WON, DUEL_FOUGHT};
    for (const Fight& f : outcomes) {
        SCOPED_TRACE(f.what);
        reset_persons();
        edit(0, [](PersonRecord& p) { p.family[0] = member(3, 3, 0, 120); });
        // Person 3 serves another here and the player still has to fight for the member.
        edit(3, [](PersonRecord& p) { p.location = 1; });
        fights(f);
        act(realm_event_return_member, 0, 3);
        EXPECT_EQ(melee_kind(), 7);
        // If the player fell, his heir's family has taken the place of his own, and slot 0 no
        // longer tells where the member is.
        if (!is(f, FELL)) {
            bool home = ((person(0).family[0] >> 7) & 7) == 0;
            // Unlike the seizure, a duel that is won also brings the member home, whether it was
            // fought by a second hand-over or already in the first.
            EXPECT_EQ(home, is(f, WON) || is(f, DUEL_WON) || is(f, DUEL_FOUGHT));
        }
        if (is(f, WON)) {
            EXPECT_EQ(told(), Shown{msg(106, 3)});
        } else if (is(f, ESCAPED)) {
            int16_t a = static_cast<int16_t>(60 - person(0).land);
            // The price of failure is 20 to 28 land, against 12 to 20 for a failed seizure.
            EXPECT_GE(a, 20);
            EXPECT_LE(a, 28);
            Shown s = told();
            EXPECT_NE(std::find(s.begin(), s.end(), msg(127, 3, 0, static_cast<uint16_t>(a))), s.end());
        } else if (is(f, FELL)) {
            EXPECT_FALSE(shows(127));
            EXPECT_EQ(person(3).land, 60);
        } else if (is(f, WITHDREW)) {
            EXPECT_EQ(told(), Shown{msg(58)});
            // A withdrawal takes 32 honor here, 40 to 8, as it does in battle.
            EXPECT_EQ(person(0).honor, 8);
        } else if (is(f, NONE)) {
            EXPECT_TRUE(told().empty());
        } else if (is(f, DUEL_WON)) {
            starts_with({msg(123, 3), msg(164, 3), msg(106, 3)});
        } else {
            starts_with({msg(164, 3), msg(106, 3)});
        }
    }
}

// The player defends, so the outcomes turn round: his win keeps the member in his house and makes
// the rival pay. After any other end of the fight, even none at all, the member goes home.
TEST_F(FamilyFightsTest, ARivalsAttemptToBringAMemberHomeFromThePlayer)
{
    const Fight outcomes[] = {WON, ESCAPED, WITHDREW, NONE};
    for (const Fight& f : outcomes) {
        SCOPED_TRACE(f.what);
        reset_persons();
        edit(2, [](PersonRecord& p) { p.family[0] = member(3, 0, 0, 120); });
        fights(f);
        act(realm_event_return_member, 2, 0);
        EXPECT_EQ(melee_kind(), 13);
        EXPECT_EQ(told().at(0), msg(56));
        bool home = ((person(2).family[0] >> 7) & 7) == 2;
        EXPECT_EQ(home, !is(f, WON));
        if (is(f, WON)) {
            // What the rival loses, at least 20, goes to the player in full.
            int16_t a = static_cast<int16_t>(60 - person(2).land);
            EXPECT_GE(a, 20);
            EXPECT_EQ(told().back(), msg(190, 2, 0, static_cast<uint16_t>(a)));
            EXPECT_EQ(person(0).land, 60 + a);
        } else {
            EXPECT_EQ(told().back(), msg(128, 2));
        }
        EXPECT_EQ(shows(58), is(f, WITHDREW));
    }
    // A player who serves another meets the contest instead.
    reset_persons();
    edit(2, [](PersonRecord& p) { p.family[0] = member(3, 0, 0, 120); });
    edit(0, [](PersonRecord& p) { p.location = 4; });
    // 48 is the strength of a defender who serves another, drawn first, and 30 the rival's
    // swordsmanship. The rival draws more and wins without a fight.
    seed(seed_where({48, 30}, [](const Draws& d) { return d[1] > d[0]; }));
    act(realm_event_return_member, 2, 0);
    EXPECT_TRUE(hand_overs.empty());
    EXPECT_EQ(told(), Shown{msg(128, 2)});
}

TEST_F(FamilyFightsTest, ThePlayersRaidToDisgraceAPerson)
{
    const Fight outcomes[] = {WON, ESCAPED, FELL, WITHDREW, PURSUED, NONE, DUEL_WON};
    for (const Fight& f : outcomes) {
        SCOPED_TRACE(f.what);
        reset_persons();
        // The word at 14926 keeps the form of the last raid, and a raid does not repeat it. With 0
        // here the draw of 1 below is taken at once.
        put16(14926, 0);
        put16(32572, 0);
        edit(3, [](PersonRecord& p) { p.relation1 = {5, 5, 5, 0, 5, 5}; });
        fights(f);
        // Form 1 fixes both the opening message, 51, and the melee, 9 + 1 = 10.
        seed(seed_where({3}, [](const Draws& d) { return d[0] == 1; }));
        act(realm_event_disgrace, 0, 3);
        EXPECT_EQ(melee_kind(), 10);
        EXPECT_EQ(told().at(0), msg(51, 3));
        EXPECT_EQ(get16(14926), 1);
        // A disgrace takes three quarters of the honor: 3 x 40 / 4 = 30, which leaves 10.
        bool disgraced = person(3).honor == 10;
        EXPECT_EQ(disgraced, is(f, WON));
        // The failures that the player survives set this word; falling does not, and neither does
        // a fight without an outcome.
        EXPECT_EQ(get16(32572), is(f, ESCAPED) || is(f, WITHDREW) || is(f, PURSUED) ? 1 : 0);
        if (is(f, WON)) {
            EXPECT_EQ(told(), (Shown{msg(51, 3), msg(79, 3), msg(HOME)}));
            // All that the others had agreed with the disgraced person is gone, not just the pact
            // with the player.
            EXPECT_EQ(person(3).relation1, (std::array<int16_t, 6>{}));
        } else if (is(f, ESCAPED)) {
            EXPECT_EQ(told(), (Shown{msg(51, 3), msg(103, 3), msg(HOME)}));
            EXPECT_EQ(person(0).honor, 20);
        } else if (is(f, FELL)) {
            EXPECT_FALSE(shows(103));
        } else if (is(f, WITHDREW) || is(f, PURSUED)) {
            EXPECT_EQ(told(), (Shown{msg(51, 3), msg(90), msg(HOME)}));
        } else if (is(f, NONE)) {
            EXPECT_EQ(told(), Shown{msg(51, 3)});
        } else {
            starts_with({msg(51, 3), msg(123, 3), msg(164, 3)});
            EXPECT_EQ(person_events.at(0), (PersonEventCall{3, 128, 1}));
        }
    }
}

TEST_F(FamilyFightsTest, TwoRaidsOfThePlayerNeverShareAForm)
{
    // Tries each of the three forms as the one used last.
    for (uint16_t last : {0, 1, 2}) {
        SCOPED_TRACE(last);
        put16(14926, last);
        fights(NONE);
        // The first draw repeats the last form, the next one differs.
        seed(seed_where({3, 3}, [last](const Draws& d) { return d[0] == last && d[1] != last; }));
        act(realm_event_disgrace, 0, 3);
        uint16_t form = get16(14926);
        EXPECT_NE(form, last);
        const uint16_t openings[] = {237, 51, 52};
        EXPECT_EQ(told(), Shown{msg(openings[form], 3)});
        EXPECT_EQ(melee_kind(), 9 + form);
        // The two draws below 3 are the repeated attempt; the pair 27 and 103 follows them once
        // the form is settled.
        EXPECT_EQ(Draws(draws.begin(), draws.begin() + 4), (Draws{3, 3, 27, 103}));
    }
    // At stage 3 a failure is told with j named.
    set_stage(3);
    put16(14926, 0);
    fights(WITHDREW);
    seed(seed_where({3}, [](const Draws& d) { return d[0] == 2; }));
    act(realm_event_disgrace, 0, 3);
    // Form 2 opens with 52. The failure is now told by message 189 with person 3 in it, where the
    // earlier stages show 90 with no name.
    EXPECT_EQ(told(), (Shown{msg(52, 3), msg(189, 3), msg(HOME)}));
}

TEST_F(FamilyFightsTest, ThePlayerChallengedFightsADuel)
{
    const Fight outcomes[] = {WON, ESCAPED, WITHDREW, NONE};
    for (const Fight& f : outcomes) {
        SCOPED_TRACE(f.what);
        reset_persons();
        // The player serves person 3, which gives him a tie that the duel can end.
        edit(0, [](PersonRecord& p) { p.location = 3; });
        edit(3, [](PersonRecord& p) { p.relation1[2] = 10; });
        menu_answers = {'0'};
        fights(f);
        act(realm_event_challenge, 2, 0);
        EXPECT_EQ(hand_overs.size(), 1u);
        // The handler clears the word for a wounded fighter, so nothing from an earlier fight is
        // carried into this duel.
        EXPECT_EQ(hand_over_word(hand_over::DUEL_WOUNDED), 0);
        EXPECT_EQ(person(2).pending_code, 18);
        if (is(f, WON)) {
            starts_with({menu(93, 2, 0, 1), msg(102)});
            // Winning makes the challenger's own event certain.
            EXPECT_EQ(person_events.at(0), (PersonEventCall{2, 128, 1}));
            EXPECT_EQ(told().back(), msg(HOME));
        } else if (is(f, ESCAPED)) {
            EXPECT_EQ(told().back(), msg(HOME)) << "the player's tie is not 5";
        } else if (is(f, WITHDREW)) {
            EXPECT_EQ(told(), (Shown{menu(93, 2, 0, 1), msg(58)}));
            EXPECT_EQ(person(0).honor, 8);
        } else {
            EXPECT_EQ(told(), Shown{menu(93, 2, 0, 1)});
        }
        // The challenger's pact entry for the player reads 0 after every outcome, the declined
        // fight included.
        EXPECT_EQ(person(2).relation1[0], 0);
    }
    // A lost duel of a player whose tie is 5 leaves his ties.
    reset_persons();
    edit(0, [](PersonRecord& p) { p.location = 5; });
    menu_answers = {'0'};
    fights(ESCAPED);
    act(realm_event_challenge, 2, 0);
    // The message of the return home is what tells that ties were cut, so its absence is the
    // check.
    EXPECT_FALSE(shows(HOME));
}

TEST_F(FamilyFightsTest, AChallengeCostsAPactWhateverTheOutcome)
{
    for (int16_t pact : {10, 0, -4}) {
        SCOPED_TRACE(pact);
        reset_persons();
        edit(0, [pact](PersonRecord& p) { p.relation1[2] = pact; });
        edit(2, [](PersonRecord& p) { p.relation1[0] = 3; });
        menu_answers = {'1'};
        act(realm_event_challenge, 2, 0);
        // The challenger pays twice the pact's value when it is above 0: 40 - 2 x 10 = 20. A value
        // of 0 or -4 costs nothing, but the entries on both sides are cleared all the same.
        EXPECT_EQ(person(2).honor, 40 - (pact > 0 ? 2 * pact : 0));
        EXPECT_EQ(person(2).relation1[0], 0);
        EXPECT_EQ(person(0).relation1[2], 0);
    }
}

TEST_F(FamilyFightsTest, ThePlayersRaid)
{
    const Fight outcomes[] = {WON, ESCAPED, FELL, WITHDREW, NONE};
    for (const Fight& f : outcomes) {
        SCOPED_TRACE(f.what);
        reset_persons();
        edit(3, [](PersonRecord& p) {
            p.generalship = 128;
            p.troops = 128;
        });
        fights(f);
        // With troops and generalship of 128 the first part of the figure is 128 x 64 / 256 = 32,
        // and the draw of 4 makes it 36.
        seed(seed_where({5}, [](const Draws& d) { return d[0] == 4; }));
        act(realm_event_raid, 0, 3);
        EXPECT_EQ(melee_kind(), 6);
        EXPECT_EQ(hand_over_word(hand_over::DUEL_CHOICE), 0) << "the words the call leaves out";
        // Only a raid that is won takes troops; in the other outcomes person 3 keeps all 128.
        EXPECT_EQ(person(3).troops, is(f, WON) ? 128 - 36 : 128);
        if (is(f, WON)) {
            EXPECT_EQ(told(), (Shown{msg(108, 3), msg(131, 3, 0, 36), msg(HOME)}));
        } else if (is(f, ESCAPED)) {
            EXPECT_EQ(told(), (Shown{msg(108, 3), box(104, 0, 3, 0, 1), msg(HOME)}));
            // Failing and withdrawing cost the same here, 30 honor, but only the failure is told
            // in a box of its own.
            EXPECT_EQ(person(0).honor, 10);
        } else if (is(f, FELL)) {
            EXPECT_FALSE(shows(104));
        } else if (is(f, WITHDREW)) {
            EXPECT_EQ(told(), (Shown{msg(108, 3), msg(HOME)}));
            EXPECT_EQ(person(0).honor, 10);
        } else {
            EXPECT_EQ(told(), Shown{msg(108, 3)});
        }
    }
}

TEST_F(FamilyFightsTest, ARivalsSuccessfulRaidChangesNoAttribute)
{
    std::vector<PersonRecord> before;
    // Makes the defender's bound in the contest 30, the same as the attacker's swordsmanship.
    edit(3, [](PersonRecord& p) { p.generalship = 30; });
    put16(DEFENCE_BONUS + 6, 8);
    for (int k = 0; k < 6; ++k) {
        before.push_back(person(k));
    }
    // The attacker's draw, the last of the three, is the higher one, so the raid succeeds.
    seed(seed_where({5, 30, 30}, [](const Draws& d) { return d[2] > d[1]; }));
    act(realm_event_raid, 2, 3);
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(told()[0].style, 192);
    EXPECT_EQ(get16(DEFENCE_BONUS + 6), 0);
    for (int k : {0, 1, 3, 4, 5}) {
        // Comparing whole records covers the person raided as well as those not involved. The
        // bonus of person 3, which lies outside the records, is used up.
        EXPECT_EQ(person(k).bytes(), before[static_cast<size_t>(k)].bytes()) << k;
    }
    PersonRecord k_after = person(2), k_before = before[2];
    EXPECT_EQ(k_after.honor, k_before.honor);
    EXPECT_EQ(k_after.troops, k_before.troops);
    // The raider's record is compared by fields, since his order does change to 18.
    EXPECT_EQ(k_after.pending_code, 18);
}

// ---- The what-if of a challenged rival ---------------------------------------------------

TEST_F(FamilyFightsTest, TheChallengedRivalsWhatIfLeavesTheLiveAreaAsItWas)
{
    struct Case {
        const char* what;
        int16_t k_honor;
        uint16_t first_shown;
    };
    // Before he answers, the challenged rival tries the duel out on the live records and then puts
    // them back. The two cases lead to his two answers, so both ways out of the trial are covered.
    const Case cases[] = {{"a rival of honor 1 is fought", 1, 150},
                          {"one of honor 100 is yielded to", 100, 88}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_persons();
        edit(2, [&c](PersonRecord& p) { p.honor = c.k_honor; });
        if (c.first_shown == 88) {
            // An heir's succession inside the what-if draws and refills the family.
            edit(3, [](PersonRecord& p) { p.family[0] = member(2, 3, 0x400, 150); });
        }
        set_period_counter(8);
        std::vector<uint8_t> area_before = area(), area_seen;
        // 0xFFFF stands for not looked yet, which makes look keep the first moment and ignore
        // later ones.
        uint16_t mode_seen = 0xFFFF;
        // The state when the outcome starts: the first message, or the
        // contest's first draw (persons without an heir draw nothing in
        // the what-if).
        auto look = [&] {
            if (mode_seen == 0xFFFF) {
                mode_seen = get16(REALM_DISPATCH_MODE);
                area_seen = area();
            }
        };
        on_trace = [&](TraceId id) {
            // A draw marks the start of the contest only when the trial itself draws nothing. In
            // the case of message 88 the heir's succession draws during the trial, so the first
            // message has to be the mark.
            if (id == trace_id(0x29F7, 0x000E) && c.first_shown != 88) {
                look();
            }
        };
        stand_ins.on_call = [&](const RealmStandInCall& call) {
            if (call.name.rfind("realm_message", 0) == 0) {
                look();
            }
        };
        seed(seed_where({30, 30}, [](const Draws& d) { return d[0] == d[1]; }));
        act(realm_event_challenge, 2, 3);
        // Both functions refer to locals of this loop, so they are taken out before the next
        // round.
        stand_ins.on_call = nullptr;
        on_trace = nullptr;
        ASSERT_FALSE(told().empty());
        EXPECT_EQ(told()[0].style, c.first_shown);
        // The trial runs in mode 0; by the time the outcome starts the mode has to be 1 again, or
        // the outcome would count as a trial too.
        EXPECT_EQ(mode_seen, 1);
        // Before any message only the outcome's own change is made: the
        // price of yielding, or nothing when j fights.
        if (c.first_shown == 88) {
            std::vector<uint8_t> want = area_before;
            // An offset within the copied area, which begins with person 0's record.
            uint16_t honor = static_cast<uint16_t>(REALM_PERSON_RECORD_SIZE * 3 + REALM_PERSON_HONOR);
            // Yielding costs person 3 the challenger's honor: 40 - 100 is below 1 and is held
            // there. The word is stored low byte first, so the byte after it is 0.
            want[honor] = static_cast<uint8_t>(40 - 100 > 1 ? 40 - 100 : 1);
            want[honor + 1] = 0;
            EXPECT_EQ(area_seen, want);
        } else {
            EXPECT_EQ(area_seen, area_before);
        }
    }
}

// ---- The bride offer ------------------------------------------------------------------

class BrideOfferTest : public FamilyFightsTest {
  protected:
    BrideOfferTest()
    {
        // Sets up an open offer: a name other than 0, a countdown still running and the player's
        // decision pending. pursue checks that all three are closed.
        put16(REALM_CANDIDATE_NAME, 0x0700);
        put16(REALM_CANDIDATE_HONOR, 40);
        put16(REALM_CANDIDATE_PRICE, 6);
        put16(REALM_CANDIDATE_HOUSE, 0);
        put16(REALM_CANDIDATE_COUNTDOWN, 9);
        put16(REALM_PLAYER_JUST_MARRIED, 0);
        put16(REALM_DECISION_CODE, 3);
    }
    // The first draw: 50 or more holds the contest.
    void draw_first(uint16_t r)
    {
        seed(seed_where({100}, [r](const Draws& d) { return d[0] == r; }));
    }
    // Wraps the call with what has to hold however the offer ends: the name is 0, the countdown
    // 0xFFFF and the decision 18. A test that pursues a second offer must therefore set a name
    // again.
    void pursue()
    {
        act(realm_pursue_bride_offer, 0, 0);
        EXPECT_EQ(get16(REALM_CANDIDATE_NAME), 0);
        EXPECT_EQ(get16(REALM_CANDIDATE_COUNTDOWN), 0xFFFF);
        EXPECT_EQ(get16(REALM_DECISION_CODE), 18);
    }
    // Both the flag and the family are asked for, as each is written separately.
    bool player_wed() { return get16(REALM_PLAYER_JUST_MARRIED) == 1 && (person(0).family[0] & WIFE) != 0; }
    // The rivals' troops, so that the ranks fall in this order of persons.
    void ranked(const std::vector<int>& order)
    {
        // Steps of 20 from 120 down keep all six apart, the last at 20, so no two persons tie for
        // a rank.
        int16_t troops = 120;
        for (int k : order) {
            edit(k, [troops](PersonRecord& p) { p.troops = troops; });
            troops = static_cast<int16_t>(troops - 20);
        }
    }
};

TEST_F(BrideOfferTest, ADrawOfFiftyHoldsTheContestFortyNineOffersTheMelee)
{
    // No rival qualifies (honor far above the offer's): the player alone.
    for (int k = 1; k < 6; ++k) {
        // An honor of 137 is 97 above the offer's 40, too far for the rival to be a suitor.
        edit(k, [](PersonRecord& p) { p.honor = 40 + 97; });
    }
    draw_first(50);
    pursue();
    starts_with({msg(225), msg(155)});
    EXPECT_TRUE(player_wed());
    reset_persons();
    put16(REALM_CANDIDATE_NAME, 0x0700);
    put16(REALM_PLAYER_JUST_MARRIED, 0);
    // Declines the melee, which ends the offer without a fight and without a wedding.
    menu_answers = {'1'};
    draw_first(49);
    pursue();
    EXPECT_EQ(told(), Shown{menu(223, 0, 0, 1)});
    EXPECT_TRUE(hand_overs.empty()) << "declined";
    EXPECT_FALSE(player_wed());
}

TEST_F(BrideOfferTest, TheSuitorsAreListedInRankOrderAndTheFirstWeds)
{
    struct Case {
        const char* what;
        std::vector<int> order; // persons by army strength
        Shown shown;
        bool player_weds;
    };
    // Rivals 2 and 4 qualify (honor 31 below the offer), 1, 3 and 5 never.
    const Case cases[] = {
        {"the player first", {0, 2, 1, 4, 3, 5}, {box(224, 0, 2, 0, 1), msg(226), msg(155)}, true},
        {"a rival first", {4, 3, 0, 1, 2, 5}, {box(224, 4, 0, 0, 1), msg(227, 4), msg(160, 4)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_persons();
        put16(REALM_CANDIDATE_NAME, 0x0700);
        // Against 71 the honor of 40 that reset_persons gives is 31 too low and still qualifies.
        put16(REALM_CANDIDATE_HONOR, 71);
        put16(REALM_PLAYER_JUST_MARRIED, 0);
        for (int k : {1, 3, 5}) {
            edit(k, [](PersonRecord& p) { p.honor = 71 + 97; });
        }
        // Rival 2 had laid a plan against person 5: a suitor drops it.
        put8(ENTRY0 + 14 * 5, 134);
        // Person 5's entry now names rival 2 as the planner. Becoming a suitor has to free the
        // entry again, which is why 18 is expected there.
        put8(ENTRY0 + 14 * 5 + 2, 2);
        ranked(c.order);
        draw_first(60);
        pursue();
        starts_with(c.shown);
        auto list = stand_ins.calls_of(OPTIONS);
        ASSERT_EQ(list.size(), 1u);
        // Words 4 to 7 are flags for the further lines of the box, after the first line's own text
        // words; a 0 marks the end of the list.
        EXPECT_EQ(std::vector<uint16_t>(list[0].words.begin() + 4, list[0].words.begin() + 8),
                  (std::vector<uint16_t>{1, 1, 1, 0}))
            << "three lines";
        EXPECT_EQ(player_wed(), c.player_weds);
        for (int k : {2, 4}) {
            EXPECT_EQ(person(k).pending_code, 18) << "listed: free again";
            EXPECT_EQ(person(k).travel_mode, 0);
        }
        EXPECT_EQ(get8(ENTRY0 + 14 * 5), 18);
        // Exactly one of the two weds: if the player is not first, rival 4 gets the bride.
        EXPECT_EQ((person(4).family[0] & WIFE) != 0, !c.player_weds);
    }
}

TEST_F(BrideOfferTest, RanksNobodyHoldsArePassedOverAndThePlayerIsListed)
{
    // Two persons counted with ranks 1 and 5: rank 2 is nobody's; rival 1
    // is a suitor of rank 1, the player of rank 5 still listed.
    set_person_count(2);
    ranked({1, 0});
    draw_first(60);
    // Called directly, as this test is about the list and not about how the offer closes.
    act(realm_pursue_bride_offer, 0, 0);
    auto list = stand_ins.calls_of(OPTIONS);
    ASSERT_EQ(list.size(), 1u);
    // Word 0 is the style, so the persons on the lines begin at word 1: the rival first, then the
    // player.
    EXPECT_EQ(list[0].words[1], 1);
    EXPECT_EQ(list[0].words[2], 0);
    EXPECT_EQ(std::vector<uint16_t>(list[0].words.begin() + 4, list[0].words.begin() + 7),
              (std::vector<uint16_t>{1, 1, 0}));
}

TEST_F(BrideOfferTest, TheMeleeForTheBride)
{
    const Fight outcomes[] = {WON, ESCAPED, WITHDREW, NONE};
    for (const Fight& f : outcomes) {
        SCOPED_TRACE(f.what);
        reset_persons();
        put16(REALM_CANDIDATE_NAME, 0x0700);
        put16(REALM_PLAYER_JUST_MARRIED, 0);
        put16(REALM_CHALLENGE_SKILL_TABLE + 4, 77);
        put16(REALM_LEVEL, 2);
        // Starting from mode 0 shows that the offer carries its outcome out and then puts back the
        // mode it found.
        set_dispatch_mode(0);
        menu_answers = {'0'};
        fights(f);
        // Set once more because fights has just written the outcome's own level, 0 in these cases.
        put16(REALM_LEVEL, 2);
        if (is(f, ESCAPED)) {
            // The level lets him escape: a draw of 100 above 66.
            seed(seed_where({100, 100}, [](const Draws& d) { return d[0] < 50 && d[1] > 66; }));
        } else {
            draw_first(10);
        }
        pursue();
        EXPECT_EQ(melee_kind(), 25);
        EXPECT_EQ(hand_over_word(hand_over::DUEL_CHOICE), 0);
        EXPECT_EQ(get16(REALM_DISPATCH_MODE), 0) << "the mode the offer found";
        // The fight is all that decides: losing, withdrawing or no outcome each end the offer
        // without a bride.
        EXPECT_EQ(player_wed(), is(f, WON));
        if (is(f, WON)) {
            starts_with({menu(223, 0, 0, 1), msg(155)});
        } else if (is(f, ESCAPED)) {
            EXPECT_EQ(told().back(), msg(HOME));
        } else if (is(f, WITHDREW)) {
            EXPECT_EQ(told(), (Shown{menu(223, 0, 0, 1), msg(58)}));
            EXPECT_EQ(person(0).honor, 8);
        } else {
            EXPECT_EQ(told(), Shown{menu(223, 0, 0, 1)});
        }
    }
}

// The player is the only suitor and wins, yet has no slot for a bride. The offer closes as usual,
// but message 155 of the wedding is not shown and the price is not taken from his land.
TEST_F(BrideOfferTest, AFullFamilyClosesTheOfferWithoutAWedding)
{
    for (int k = 1; k < 6; ++k) {
        edit(k, [](PersonRecord& p) { p.honor = 40 + 97; });
    }
    edit(0, [](PersonRecord& p) {
        p.family = {member(1, 0, 0x400, 100), member(2, 0, 0, 90), member(3, 0, 0, 80), member(4, 0, 0, 70)};
    });
    PersonRecord before = person(0);
    draw_first(50);
    pursue();
    EXPECT_EQ(told(), Shown{msg(225)});
    EXPECT_EQ(person(0).family, before.family);
    EXPECT_EQ(person(0).land, before.land);
    EXPECT_EQ(get16(REALM_PLAYER_JUST_MARRIED), 0);
}

TEST_F(BrideOfferTest, SixSuitorsFillTheFiveLinesAndAllAreFreed)
{
    // Every rival qualifies and the player is listed too: six, by rank,
    // rival 5 the sixth.
    put16(REALM_CANDIDATE_HONOR, 71);
    // The ranks follow the persons' numbers, so the player heads the list and rival 5 is the one
    // too many.
    ranked({0, 1, 2, 3, 4, 5});
    draw_first(60);
    act(realm_pursue_bride_offer, 0, 0);
    auto lines = stand_ins.calls_of("realm_copy_string_to_far");
    EXPECT_EQ(lines.size(), 5u) << "one text slot per line of the box";
    auto list = stand_ins.calls_of(OPTIONS);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(std::vector<uint16_t>(list[0].words.begin() + 4, list[0].words.begin() + 8),
              (std::vector<uint16_t>{1, 1, 1, 1}));
    for (int k = 1; k < 6; ++k) {
        // Rival 5 has no line in the box but was a suitor, so he has to be set free with the
        // others.
        EXPECT_EQ(person(k).pending_code, 18) << k;
    }
    EXPECT_EQ(told().at(1), msg(226));
}

} // namespace
