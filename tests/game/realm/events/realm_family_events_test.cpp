// The family and raid events' trial runs over every handler the rivals'
// planning tries, the figures of their rules, and the demands a refusal
// turns into a plan against the player.
#include <gtest/gtest.h>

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
constexpr TraceId PERSON_EVENT = trace_id(0x133F, 0x1456);
constexpr uint16_t LAST_DEMAND = 1540, REFUSED = 1552, DEFENCE_BONUS = 1564, PLAN_COUNTDOWN = 1298;
constexpr uint16_t ENTRY0 = 31892;
constexpr uint32_t WIFE = 0x1000, DAUGHTER = 0x800;
constexpr uint16_t HOME = 0;

EventMessage msg(uint16_t style, uint16_t p = 0, uint16_t b = 0, uint16_t c = 0)
{
    return {WAIT, style, {p, b, c}};
}
EventMessage box(uint16_t style, uint16_t p, uint16_t b, uint16_t c, uint16_t option0)
{
    return {OPTIONS, style, {p, b, c, option0}};
}
EventMessage menu(uint16_t style, uint16_t p, uint16_t w, uint16_t f0)
{
    return {MENU, style, {p, w, f0}};
}

struct PersonEventCall {
    uint16_t p, chance, flag;
    bool operator==(const PersonEventCall&) const = default;
};

class FamilyEventsTest : public RealmEventsRig {
  protected:
    FamilyEventsTest()
    {
        current_test = this;
        forward = runtime_hooks.realm_trace_hook;
        runtime_hooks.realm_trace_hook = [](TraceId id) {
            if (id == PERSON_EVENT) {
                auto at = [](int i) { return pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4 + 2 * i)); };
                current_test->person_events.push_back({at(0), at(1), at(2)});
            }
            current_test->forward(id);
        };
        set_person_count(6);
        set_dispatch_mode(1);
        put16(PLAN_COUNTDOWN, 20);
        reset_persons();
    }
    // Six persons at home, each its own master, no family.
    void reset_persons()
    {
        for (int k = 0; k < 6; ++k) {
            put8(static_cast<uint16_t>(ENTRY0 + 14 * k), 18);
            PersonRecord p;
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
        runtime_hooks.realm_trace_hook = forward;
        current_test = nullptr;
    }

  public:
    // The cases' set-ups reach the rig through these.
    using ModuleRig::put16;
    using RealmPersonRig::set_stage;
    void edit(int k, const std::function<void(PersonRecord&)>& change)
    {
        PersonRecord p = person(k);
        change(p);
        put_person(k, p);
    }
    void act(Handler h, uint16_t k, uint16_t j)
    {
        stand_ins.calls.clear();
        draws.clear();
        hand_overs.clear();
        person_events.clear();
        call_far(h, {k, j});
    }
    bool worthless(int k)
    {
        PersonRecord p = person(k);
        return p.honor == 1 && p.troops == 1 && p.swordsmanship == 1 && p.generalship == 1 && p.land == 1;
    }
    int16_t word(uint16_t at) { return static_cast<int16_t>(get16(at)); }
    // The boxes shown; the player's return home (message 0, given no
    // words) with its words as 0.
    Shown told() const
    {
        Shown s = shown();
        for (EventMessage& m : s) {
            if (m.style == HOME && m.slot == WAIT) {
                m.words = {0, 0, 0};
            }
        }
        return s;
    }

    std::vector<PersonEventCall> person_events;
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
    auto at_home = [](int j) {
        return [j](FamilyEventsTest& t) {
            t.edit(j, [j](PersonRecord& p) { p.family[0] = member(3, j, 0, 120); });
        };
    };
    auto daughter = [](FamilyEventsTest& t) {
        t.edit(3, [](PersonRecord& p) { p.family[0] = member(4, 3, DAUGHTER, 170); });
    };
    auto none = [](FamilyEventsTest&) {};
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_persons();
        for (uint16_t i = 0; i < 6; ++i) {
            put16(static_cast<uint16_t>(LAST_DEMAND + 2 * i), 0);
            put16(static_cast<uint16_t>(REFUSED + 2 * i), 0);
        }
        put16(32552, 0);
        set_stage(1);
        set_dispatch_mode(0);
        c.setup(*this);
        act(c.handler, c.k, c.j);
        EXPECT_EQ(worthless(c.k), c.worthless);
        EXPECT_TRUE(shown().empty());
        EXPECT_TRUE(hand_overs.empty());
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
    EXPECT_EQ(person(2).land, 52);
    EXPECT_EQ(person(3).land, 68);
    EXPECT_EQ(person(2).relation1[3], 8) << "the pact of j with k: k's entry";
    EXPECT_EQ(person(2).honor, 30) << "-(40 / 2) x 30 / 60";
    EXPECT_EQ(((person(3).family[0] >> 7) & 7), 2u);
    // 137 on the player, own master: his strength counts 32 more (T 92).
    edit(0, [](PersonRecord& p) { p.family[0] = member(3, 0, 0, 120); });
    act(realm_event_seize_member, 4, 0);
    EXPECT_EQ(person(4).land, 60 - 16 * 62 / 92);
    // 138 against a j who serves another: it counts 48 (T 78).
    edit(5, [](PersonRecord& p) { p.family[0] = member(3, 1, 0, 120); });
    edit(1, [](PersonRecord& p) { p.location = 0; });
    act(realm_event_return_member, 5, 1);
    EXPECT_EQ(person(5).land, 60 - 24 * 48 / 78);
    EXPECT_EQ(person(1).land, 60 + 24 * 48 / 78);
    EXPECT_EQ(((person(5).family[0] >> 7) & 7), 5u) << "the member is home";
}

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
    const Case cases[] = {{128, 1, 126, 0}, {64, 64, 63, 63}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sk << " against " << c.sj);
        edit(2, [&c](PersonRecord& p) { p.swordsmanship = c.sk; });
        edit(3, [&c](PersonRecord& p) { p.swordsmanship = c.sj; });
        set_dispatch_mode(0);
        act(realm_event_challenge, 2, 3);
        EXPECT_EQ(person_events, (std::vector<PersonEventCall>{{3, c.pk, 0}, {2, c.pj, 1}}));
    }
}

TEST_F(FamilyEventsTest, ThePlayersMenuAnswerToAChallengeFightsOnlyWithTheFirstLine)
{
    for (uint16_t answer : {0, 1}) {
        SCOPED_TRACE(answer);
        menu_answers = {static_cast<uint16_t>('0' + answer)};
        fight_ends(0, 0, 0, 0);
        edit(0, [](PersonRecord& p) { p.honor = 40; });
        act(realm_event_challenge, 2, 0);
        EXPECT_EQ(hand_overs.size(), answer == 0 ? 1u : 0u);
        Shown s = shown();
        ASSERT_GE(s.size(), 1u);
        EXPECT_EQ(s[0], menu(93, 2, 0, 1));
        if (answer != 0) {
            EXPECT_EQ(s.back(), msg(94));
            EXPECT_EQ(person(0).honor, 1) << "the price: k's honor of 40";
        }
    }
}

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
        put16(DEFENCE_BONUS + 6, static_cast<uint16_t>(c.bonus));
        fight_ends(1, 0, 0, 0);
        seed(seed_where({5}, [&c](const Draws& d) { return d[0] == c.r; }));
        act(realm_event_raid, 0, 3);
        EXPECT_EQ(told(), (Shown{msg(108, 3), msg(131, 3, 0, static_cast<uint16_t>(c.b)), msg(HOME)}));
        EXPECT_EQ(person(3).troops, c.troops - c.b);
        EXPECT_EQ(get16(DEFENCE_BONUS + 6), 0);
    }
}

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
        const uint16_t scaled[] = {0, 1, 15, 100};
        EXPECT_EQ(shown(), Shown{menu(98, 2, scaled[stage], 1)});
        EXPECT_EQ(person(0).troops, 2);
        EXPECT_EQ(get16(LAST_DEMAND + 4), 139);
    }
}

TEST_F(FamilyEventsTest, ThePlayersWeddingMakesTheSlotFromTheOffer)
{
    put16(REALM_CANDIDATE_NAME, 0x0500);
    put16(REALM_CANDIDATE_HONOR, 80);
    put16(REALM_CANDIDATE_PRICE, 10);
    put16(REALM_PLAYER_JUST_MARRIED, 0);
    edit(0, [](PersonRecord& p) { p.family[0] = member(1, 0, 0x400, 100); });
    seed(seed_where({26}, [](const Draws& d) { return d[0] == 5; }));
    act(realm_player_weds_bride, 0, 0);
    EXPECT_EQ(person(0).family[1], 0x00191805u);
    EXPECT_EQ(person(0).honor, 40 + (80 - 40) / 2 + 4);
    EXPECT_EQ(person(0).land, 50);
    EXPECT_EQ(styles(), std::vector<uint16_t>{155});
    EXPECT_EQ(get16(REALM_PLAYER_JUST_MARRIED), 1);
    EXPECT_EQ(count_trace(trace_id(0x23F7, 0x0D8C)), 1);
    EXPECT_EQ(count_trace(trace_id(0x23F7, 0x0C88)), 0);
}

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
    const Case cases[] = {
        {"age count 149", member(4, 3, DAUGHTER, 149), 0, false, 0},
        {"age count 150", member(4, 3, DAUGHTER, 150), 0, true, 4},
        {"a wife already", member(4, 3, DAUGHTER | WIFE, 300), 0, false, 0},
        {"no daughter", member(4, 3, 0, 300), 0, false, 0},
        {"only the first of two", member(4, 3, DAUGHTER, 200), member(6, 3, DAUGHTER, 200), true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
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
            EXPECT_EQ(person(2).family[0] & (WIFE | 0x380), WIFE | 2u << 7);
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
    seed(seed_where({30, 30, 9}, [](const Draws& d) { return d[1] <= d[0]; }));
    act(realm_event_seize_member, 2, 3);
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
    EXPECT_EQ(shown(), Shown{menu(96, 2, 1, 1)});
    EXPECT_EQ(person(2).land, 2);
    EXPECT_EQ(person(0).land, 59);
}

TEST_F(FamilyEventsTest, EqualDrawsGoToTheDefender)
{
    struct Case {
        const char* what;
        Handler handler;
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
            seed(seed_where(c.ns, [](const Draws& d) { return d[1] == d[2]; }));
        } else {
            seed(seed_where(c.ns, [](const Draws& d) { return d[0] == d[1]; }));
        }
        act(c.handler, 2, 3);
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
    const Case cases[] = {
        {"seizure", realm_event_seize_member, 137, 3, 7, 2, 6},
        {"disgrace", realm_event_disgrace, 133, 2, 6, 2, 6},
        {"raid", realm_event_raid, 139, 2, 7, 2, 6},
    };
    for (const Case& c : cases) {
        for (bool lowest : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (lowest ? ", lowest" : ", highest"));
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
            seed(1);
            act(c.handler, 2, 0);
            Draws ns = draws;
            ASSERT_GE(ns.size(), 2u);
            put8(ENTRY0, 18);
            seed(seed_where(ns, [&](const Draws& d) {
                size_t n = d.size();
                return lowest ? d[n - 2] == 0 && d[n - 1] == 0
                              : d[n - 2] == ns[n - 2] - 1 && d[n - 1] == ns[n - 1] - 1;
            }));
            menu_answers = {'1'};
            act(c.handler, 2, 0);
            EXPECT_EQ(get8(ENTRY0), c.code);
            EXPECT_EQ(get8(ENTRY0 + 2), 2);
            EXPECT_EQ(word(ENTRY0 + 8), lowest ? c.a_low : c.a_high);
            EXPECT_EQ(word(ENTRY0 + 10), lowest ? c.b_low : c.b_high);
            EXPECT_EQ(person(2).pending_code, 26);
            EXPECT_EQ(person(2).travel_mode, 2);
            EXPECT_EQ(get16(LAST_DEMAND + 4), c.code);
        }
    }
}

TEST_F(FamilyEventsTest, ARivalsDisgraceDemandWhileItsPlanStandsDoesNothing)
{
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
    EXPECT_EQ(get16(LAST_DEMAND + 4), 0);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(person(k).bytes(), before[static_cast<size_t>(k)].bytes());
    }
    // Another rival's plan in the entry: the demand is made.
    put8(ENTRY0 + 2, 3);
    menu_answers = {'0'};
    act(realm_event_disgrace, 2, 0);
    EXPECT_EQ(shown(), (Shown{menu(95, 2, 0, 1), msg(97, 2)}));
    EXPECT_EQ(person(2).honor, 56);
    EXPECT_EQ(person(0).honor, 24);
}

} // namespace
