// The decisive fights and the succession in direct mode: the war against
// all (decision 24) in both modes with its shared losses, the melee of one
// person against another (decision 145) with its outcomes, the succession
// at each stage with its claims, sides and battle, and the ranking told
// after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_data.h"
#include "machine/programs/hand_over.h"
#include "tests/support/realm_core_kit.h"

namespace {

// Traces stand in for the screens and the stage set-up. FINAL_SCREENS shows that the player won
// the war against all, INSTALL that a rival was put in place, and SETUP_STAGE that the player's
// own success moved the game on.
constexpr TraceId FINAL_SCREENS = 0x25670000, INSTALL = 0x24E20720, SETUP_STAGE = 0x133F1B40,
                  RANKING = 0x15681172, SUCCESSION = 0x24E20004;

using namespace hand_over;

// The battle is another program, reached by a hand-over. The tests play its part through
// on_hand_over, which can read the armies passed to it and writes the outcome into segment 1942h
// before the realm code resumes. A test that expects a fight has to install this callback before
// it dispatches.
class RealmFightsTest : public RealmCoreRig {
  protected:
    RealmFightsTest() { campaign_realm(); }
    void fight_ends(std::vector<std::pair<uint16_t, uint16_t>> words)
    {
        // The list is captured by value because the callback runs after this helper has returned.
        on_hand_over = [words](int) {
            for (auto [field, value] : words) {
                pc_write16(0x1942, field, value);
            }
        };
    }
    void dispatch(uint16_t k, uint16_t code, uint16_t j, uint16_t mode)
    {
        set_dispatch_mode(mode);
        call_far(event_dispatch, {k, code, j});
    }
    std::vector<uint16_t> told() const { return stand_ins.messages(); }
    std::vector<int16_t> attributes(int k)
    {
        PersonRecord p = person(k);
        return {p.honor, p.troops, p.swordsmanship, p.generalship, p.land};
    }
};

TEST_F(RealmFightsTest, TheWarAgainstAllInTheLookAhead)
{
    struct Case {
        uint16_t stage;
        int provinces;
        bool with_28;
        int16_t honor, troops;
    } cases[] = {{2, 30, true, 1, 1}, {3, 24, true, 150, 128}, {3, 24, false, 40, 40}, {3, 23, true, 40, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stage << " " << c.provinces << " " << c.with_28);
        set_stage(c.stage);
        // Hands all 48 provinces to another owner first, so that those given in the case before do
        // not count again.
        for (int p = 1; p <= 48; ++p) {
            put8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), 8);
        }
        int given = 0;
        // Province 28 is counted as one of the given number, and the loop below steps over it, so
        // the total is exact with or without it.
        if (c.with_28) {
            put8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + 28), 1);
            ++given;
        }
        for (int p = 1; given < c.provinces; ++p) {
            if (p != 28) {
                put8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), 1);
                ++given;
            }
        }
        put_person(1, lord(40, 1));
        dispatch(1, 24, 0, 0);
        EXPECT_EQ(person(1).honor, c.honor);
        EXPECT_EQ(person(1).troops, c.troops);
    }
}

// The others lose the battle's +86 by their share of the troops, the
// product in 16 bits: -30 x 50 / 75 and -30 x 25 / 75.
TEST_F(RealmFightsTest, ThePlayerAgainstAll)
{
    for (uint16_t won : {0, 1}) {
        SCOPED_TRACE(won);
        PersonRecord hero = lord(60, 0);
        put_both(0, hero);
        PersonRecord a = lord(50, 1), b = lord(25, 2);
        a.generalship = 40;
        b.generalship = 40;
        put_both(1, a);
        put_both(2, b);
        // A gone person. His 90 troops must not show up in the rivals' army of 75.
        put_person(3, lord(90, 3), false);
        fight_ends({{FIGHT_WON, won}, {RIVALS_LOSSES, 30}, {OWN_LOSSES, 7}});
        stand_ins.calls.clear();
        traces.clear();
        gate_calls.clear();
        answer_menus(1);
        std::vector<uint16_t> battle;
        on_hand_over = [&](int) {
            // Read before the results are written, while the block still holds what the realm
            // passed on.
            battle = {pc_read16(0x1942, BATTLE_CHOICE), pc_read16(0x1942, OWN_ARMY),
                      pc_read16(0x1942, RIVAL_ARMY), pc_read16(0x1942, RIVAL_GENERALSHIP)};
            pc_write16(0x1942, FIGHT_WON, won);
            pc_write16(0x1942, RIVALS_LOSSES, 30);
            pc_write16(0x1942, OWN_LOSSES, 7);
        };
        EXPECT_EQ(exit_status([&] { dispatch(0, 24, 0, 1); }), 0);
        // Choice 8, the player's 60 men, 50 + 25 = 75 for the others together, and their
        // generalship of 40.
        EXPECT_EQ(battle, (std::vector<uint16_t>{8, 60, 75, 40}));
        if (won == 0) {
            // The shares of the 30 lost are 20 and 10, so 50 falls to 30 and 25 to 15. The
            // player's own loss of 7 leaves 53.
            EXPECT_EQ(person(1).troops, 30);
            EXPECT_EQ(person(2).troops, 15);
            // +88 is his loss.
            EXPECT_EQ(person(0).troops, 53);
        }
        std::vector<uint16_t> m = told();
        ASSERT_FALSE(m.empty());
        EXPECT_EQ(m[0], 264);
        // The game ends with status 0 either way; the final screens belong to victory and message
        // 270 to defeat.
        EXPECT_EQ(count_trace(FINAL_SCREENS), won);
        EXPECT_EQ(std::count(m.begin(), m.end(), 270), won == 1 ? 0 : 1);
    }
}

// A rival's war: it loses its own side's +86; the player and the others
// share +88 by their troops, in 32 bits.
TEST_F(RealmFightsTest, ARivalAgainstAll)
{
    // The attacker here is person 2, so FIGHT_WON set to 1 means that the player's side beat him
    // off.
    for (uint16_t won : {1, 0}) {
        SCOPED_TRACE(won);
        put_person(0, lord(100, 0));
        put_person(1, lord(120, 1));
        put_person(2, lord(40, 2));
        put_person(3, lord(90, 3), false);
        std::vector<uint16_t> battle;
        on_hand_over = [&](int) {
            battle = {pc_read16(0x1942, OWN_ARMY), pc_read16(0x1942, RIVAL_ARMY)};
            pc_write16(0x1942, FIGHT_WON, won);
            pc_write16(0x1942, RIVALS_LOSSES, 10);
            pc_write16(0x1942, OWN_LOSSES, 55);
        };
        stand_ins.calls.clear();
        answer_menus(1);
        int status = exit_status([&] { dispatch(2, 24, 0, 1); });
        // The player's side: 220 men, in the battle's variant of 2.
        EXPECT_EQ(battle, (std::vector<uint16_t>{110, 20}));
        // Losses come back times the variant: 110 of the player's side.
        EXPECT_EQ(person(2).troops, 40 - 20);
        EXPECT_EQ(person(0).troops, 100 - 110 * 100 / 220);
        EXPECT_EQ(person(1).troops, 120 - 110 * 120 / 220);
        if (won == 1) {
            // A status of -1 means that the game did not exit: the beaten attacker falls, told by
            // an event with 128 and 1, and play goes on.
            EXPECT_EQ(status, -1);
            EXPECT_EQ(told(), (std::vector<uint16_t>{265, 132}));
            auto fall = stand_ins.calls_of("realm_person_event");
            ASSERT_EQ(fall.size(), 1u);
            EXPECT_EQ(std::vector<uint16_t>(fall[0].words.begin(), fall[0].words.begin() + 3),
                      (std::vector<uint16_t>{2, 128, 1}));
        } else {
            // When the attacker wins the player is finished, and message 263 closes the game.
            EXPECT_EQ(status, 0);
            EXPECT_EQ(told(), (std::vector<uint16_t>{265, 266, 263}));
        }
    }
}

TEST_F(RealmFightsTest, AWarWithNobodyLeftIsWonWithoutABattle)
{
    put_both(0, lord(60, 0));
    answer_menus(1);
    EXPECT_EQ(exit_status([&] { dispatch(0, 24, 0, 1); }), 0);
    // With no opponent the battle program is not entered at all, yet the final screens still come
    // and the game ends.
    EXPECT_TRUE(hand_overs.empty());
    EXPECT_EQ(count_trace(FINAL_SCREENS), 1);
}

TEST_F(RealmFightsTest, TheMeleeInTheLookAhead)
{
    // The loss is own troops times 128 over both armies, with 32 more in the divisor when the
    // opponent is the player: 7680 / 152 = 50 against him, 7680 / 120 = 64 against person 2. An
    // open challenge to the player makes another one worthless but does not stop a melee with a
    // rival. Refused set to 1 is worthless even against a rival, while 2 merely leaves things as
    // they are.
    struct Case {
        uint16_t j, offered, refused;
        int16_t loss; // 0: no person event
        bool worthless;
    } cases[] = {
        {0, 0, 0, 60 * 128 / (60 + 60 + 32), false},
        {2, 0, 0, 60 * 128 / (60 + 60), false},
        {0, 145, 0, 0, true},
        {2, 145, 0, 60 * 128 / 120, false},
        {2, 0, 1, 0, true},
        {2, 0, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.j << " " << c.offered << " " << c.refused);
        put_person(0, lord(60, 0));
        put_person(1, lord(60, 1));
        put_person(2, lord(60, 2));
        // The table holds one word per person, so 2 bytes in is the word of person 1, the
        // challenger.
        put16(REALM_CHALLENGE_OFFERED + 2, c.offered);
        put16(REALM_CHALLENGE_REFUSED, c.refused);
        stand_ins.calls.clear();
        dispatch(1, 145, c.j, 0);
        auto events = stand_ins.calls_of("realm_person_event");
        if (c.worthless) {
            EXPECT_EQ(attributes(1), std::vector<int16_t>(5, 1));
        } else if (c.loss == 0) {
            EXPECT_TRUE(events.empty());
            EXPECT_EQ(person(1).honor, 60);
        } else {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].words[0], c.j);
            EXPECT_EQ(events[0].words[1], c.loss);
            // A last word of 0 goes with the simulated loss; a real fall carries 1.
            EXPECT_EQ(events[0].words[2], 0);
            // The simulated melee also costs the attacker some of his own honor.
            EXPECT_LT(person(1).honor, 60);
        }
    }
}

TEST_F(RealmFightsTest, ARivalPlansItsMelee)
{
    put_person(0, lord(60, 0));
    put_person(1, lord(60, 1));
    put_person(2, lord(60, 2));
    // A positive countdown is needed for the plan to be accepted; at 0 or below the step refuses
    // it and the pending code drops to 18.
    put16(REALM_PLAN_COUNTDOWN, 5);
    dispatch(1, 145, 2, 1);
    EXPECT_EQ(person(1).pending_code, 26);
    EXPECT_EQ(person(1).travel_mode, 2);
    // Offset 28 is the plan of person 2, the target, at 14 bytes a plan. Its waiting word at
    // offset 8 is 0, since a rival is not asked.
    EXPECT_EQ(get8(static_cast<uint16_t>(REALM_PERSON_PLANS + 28)), 145);
    EXPECT_EQ(get16(static_cast<uint16_t>(REALM_PERSON_PLANS + 28 + 8)), 0);

    for (uint16_t answer : {0, 1}) {
        SCOPED_TRACE(answer);
        put_person(1, lord(60, 1));
        // Puts code 12h, which is 18, back into the player's entry, so it counts as free and no
        // coin is drawn.
        put16(static_cast<uint16_t>(REALM_PERSON_PLANS), 0x1212);
        put16(REALM_CHALLENGE_REFUSED, 0);
        // The player's answer as a single key: 0 refuses, 1 accepts.
        keys = {digit_key(answer)};
        dispatch(1, 145, 0, 1);
        EXPECT_EQ(get16(REALM_CHALLENGE_OFFERED + 2), 145);
        EXPECT_EQ(get16(REALM_CHALLENGE_REFUSED), answer == 0 ? 1 : 0);
        // A refusal drops the plan to 18, and an acceptance leaves it waiting at 26.
        EXPECT_EQ(person(1).pending_code, answer == 0 ? 18 : 26);
        uint16_t wait = get16(static_cast<uint16_t>(REALM_PERSON_PLANS + 8));
        if (answer == 1) {
            // The wait before the agreed melee is random, so just its bounds of 2 and 4 are
            // checked.
            EXPECT_GE(wait, 2);
            EXPECT_LE(wait, 4);
        }
    }
}

TEST_F(RealmFightsTest, ThePlayersMeleeOutcomes)
{
    // A loss ends the game against slot 5, at level 0 as well as level 3, whereas person 2 at
    // level 0 lets the player escape. Winning fells the opponent once. Withdrawing and winning may
    // be reported together: then message 90 of the withdrawal is told and the opponent falls all
    // the same. With no outcome set, nothing follows the opening message.
    struct Case {
        const char* what;
        uint16_t j, stage, level, setup_flag;
        std::vector<std::pair<uint16_t, uint16_t>> outcome;
        std::vector<uint16_t> messages; // before any end of the game
        int falls_of_j;
        bool ends;
    } cases[] = {
        {"won", 2, 1, 1, 0, {{FIGHT_WON, 1}}, {111, 164, 0}, 1, false},
        {"won after a duel",
         2,
         1,
         1,
         0,
         {{FIGHT_WON, 1}, {DUEL_AFTER_MELEE_MODE, 1}},
         {111, 123, 119, 0},
         1,
         false},
        {"won with the set-up flag", 2, 1, 1, 1, {{FIGHT_WON, 1}}, {314, 164, 311, 0}, 1, false},
        {"lost, escaped at level 0", 2, 1, 0, 0, {{FIGHT_LOST, 1}}, {111, 103, 0}, 0, false},
        {"lost to slot 5 at level 0", 5, 1, 0, 0, {{FIGHT_LOST, 1}}, {111, 135}, 0, true},
        {"lost to slot 5 at level 3", 5, 1, 3, 0, {{FIGHT_LOST, 1}}, {111, 61, 135}, 0, true},
        {"withdrew at stage 1", 2, 1, 1, 0, {{FIGHT_WITHDREW, 1}}, {111, 90, 0}, 0, false},
        {"withdrew at stage 3", 2, 3, 1, 0, {{FIGHT_WITHDREW, 1}}, {111, 189, 0}, 0, false},
        {"withdrew and won", 2, 1, 1, 0, {{FIGHT_WITHDREW, 1}, {FIGHT_WON, 1}}, {111, 90, 0}, 1, false},
        {"no outcome", 2, 1, 1, 0, {}, {111}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_stage(c.stage);
        // At stage 3 a fifth person takes part, so the count has to follow the stage.
        set_person_count(c.stage == 3 ? 5 : 4);
        put16(REALM_LEVEL, c.level);
        put16(REALM_FIGHT_SETUP_FLAG, c.setup_flag);
        PersonRecord hero = lord(60, 0);
        // The decision being carried out is also the pending one, which lets the later check for
        // 18 show that it was used up.
        hero.pending_code = 145;
        put_person(0, hero);
        put_person(2, lord(60, 2));
        put_person(4, lord(60, 4));
        put_person(5, lord(60, 5));
        auto outcome = c.outcome;
        on_hand_over = [outcome](int) {
            // Outcome words persist in the battle's segment, so they are cleared before the case
            // sets its own; otherwise a win would leak into the next case.
            for (uint16_t f :
                 {FIGHT_WON, FIGHT_LOST, FIGHT_WITHDREW, DUEL_AFTER_MELEE, DUEL_AFTER_MELEE_MODE}) {
                pc_write16(0x1942, f, 0);
            }
            for (auto [field, value] : outcome) {
                pc_write16(0x1942, field, value);
            }
        };
        stand_ins.calls.clear();
        answer_menus(1);
        int status = exit_status([&] { dispatch(0, 145, c.j, 1); });
        EXPECT_EQ(status, c.ends ? 0 : -1);
        std::vector<uint16_t> m = told();
        if (c.ends) {
            ASSERT_FALSE(m.empty());
            // The closing message is taken off here, so the tables list just what comes before it.
            EXPECT_EQ(m.back(), 263);
            m.pop_back();
        }
        EXPECT_EQ(m, c.messages);
        int falls = 0;
        for (const auto& e : stand_ins.calls_of("realm_person_event")) {
            // A fall is an event for the opponent with 128 and 1. Other person events of the melee
            // are not counted.
            falls += e.words[0] == c.j && e.words[1] == 128 && e.words[2] == 1 ? 1 : 0;
        }
        EXPECT_EQ(falls, c.falls_of_j);
        // Once the game has ended the realm code does not get to its clean-up, so these words are
        // checked only when play goes on.
        if (!c.ends) {
            EXPECT_EQ(person(0).pending_code, 18);
            EXPECT_EQ(get16(REALM_FIGHT_SETUP_FLAG), 0);
        }
    }
}

class RealmSuccessionTest : public RealmFightsTest {
  protected:
    RealmSuccessionTest()
    {
        // Without rank bonuses a claim gets no help from the person's rank; tests that need a
        // bonus set it themselves.
        for (uint16_t r = 0; r <= 6; ++r) {
            put16(static_cast<uint16_t>(REALM_CLAIM_RANK_BONUS + 2 * r), 0);
        }
        // Both counters start at 24, so the 4 or 0 found after a succession is a real change.
        put16(REALM_KEPT_PERIOD_COUNTER, 24);
        set_period_counter(24);
        put16(REALM_STAGE_CHANGE_KIND, 0);
    }
    void succession(uint16_t m = 0) { call_far(realm_succession, {m}); }
    // Rivals' armies by troops and generalship: the larger, the higher.
    void persons(std::initializer_list<int16_t> strengths)
    {
        int k = 0;
        for (int16_t s : strengths) {
            // A strength of 0 marks the slot as gone; it still occupies its index, so the
            // following persons keep their numbers.
            put_person(k, lord(s, k), s != 0);
            ++k;
        }
    }
};

TEST_F(RealmSuccessionTest, TheFirstStage)
{
    // Normally the strongest army succeeds. If the player refused a challenge, rank 2 is taken
    // instead: with 90, 40, 60, 20 that is person 2. If the player himself holds rank 2, nobody
    // succeeds and the counter goes to 0 rather than 4.
    struct Case {
        const char* what;
        std::vector<int16_t> strengths;
        uint16_t refused;
        uint16_t installed; // 0xFFFF: nobody; 0: the player's stage change
        std::vector<uint16_t> messages;
        uint16_t counter;
    } cases[] = {
        {"a rival's army is strongest", {30, 90, 40, 20}, 0, 1, {173, 181}, 4},
        {"the player refused: rank 2", {90, 40, 60, 20}, 1, 2, {173, 176, 181}, 4},
        {"the player refused and holds rank 2", {60, 90, 40, 20}, 1, 0xFFFF, {173, 176}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_stage(1);
        persons({c.strengths[0], c.strengths[1], c.strengths[2], c.strengths[3]});
        // The 77 marks slot 5 as untouched. An installation puts the successor there, so his
        // troops show up in it.
        PersonRecord fifth = lord(77, 5);
        put_person(5, fifth);
        put16(REALM_CHALLENGE_REFUSED, c.refused);
        set_period_counter(24);
        stand_ins.calls.clear();
        traces.clear();
        succession();
        std::vector<uint16_t> m = told();
        // Compares just the opening messages, as more may follow. Taking the smaller length keeps
        // the range valid if fewer were told.
        EXPECT_EQ(std::vector<uint16_t>(m.begin(), m.begin() + std::min(m.size(), c.messages.size())),
                  c.messages);
        EXPECT_EQ(count_trace(INSTALL), c.installed == 0xFFFF ? 0 : 1);
        if (c.installed == 0xFFFF) {
            EXPECT_EQ(person(5).troops, 77);
            EXPECT_EQ(person(0).troops, c.strengths[0]);
        } else {
            EXPECT_EQ(person(5).troops, c.strengths[c.installed]);
        }
        EXPECT_EQ(get16(REALM_PERIOD_COUNTER), c.counter);
    }
}

// The player leads with 90 and has refused nobody, so the stage itself moves from 1 to 2 instead
// of a rival being installed.
TEST_F(RealmSuccessionTest, ThePlayerSucceedsAtTheFirstStage)
{
    set_stage(1);
    persons({90, 30, 40, 20});
    succession();
    EXPECT_EQ(count_trace(SETUP_STAGE), 1);
    EXPECT_EQ(get16(REALM_GAME_STAGE), 2);
    std::vector<uint16_t> m = told();
    // Guards the two reads by position below.
    ASSERT_GE(m.size(), 3u);
    EXPECT_EQ(m[1], 201);
    EXPECT_EQ(m[2], 281);
    EXPECT_EQ(get16(REALM_PERIOD_COUNTER), 0);
}

TEST_F(RealmSuccessionTest, StraightToTheLastStageAndNothingAtIt)
{
    set_stage(1);
    persons({90, 30, 40, 20});
    // With argument 1 the game skips stage 2 and goes from 1 straight to 3.
    succession(1);
    EXPECT_EQ(told().at(0), 203);
    EXPECT_EQ(get16(REALM_GAME_STAGE), 3);
    stand_ins.calls.clear();
    traces.clear();
    // Set again so that the 0 below must come from the second call, which at stage 3 tells one
    // message and installs nobody.
    set_period_counter(24);
    succession();
    EXPECT_EQ(told(), (std::vector<uint16_t>{173}));
    EXPECT_EQ(count_trace(INSTALL), 0);
    EXPECT_EQ(get16(REALM_PERIOD_COUNTER), 0);
}

// At the second stage: the claims (64 or more, the player by his choice),
// and a battle only when no side has more than one and a half times the
// other's troops.
TEST_F(RealmSuccessionTest, TheSecondStage)
{
    // The limit of one and a half is itself still a battle: 15 against 10 is fought, while 16
    // against 10 goes to the player unfought. In the last case 80 + 40 = 120 stands against 60 +
    // 20 = 80, exactly on the limit, so it is fought too.
    struct Case {
        const char* what;
        std::vector<int16_t> troops; // 0: a gone slot
        int16_t bonus;
        uint16_t player_answer, refused; // answer 0 claims
        bool battle;
        uint16_t installed;                         // 0xFFFF nobody, 0 the player
        std::vector<std::array<uint16_t, 2>> sides; // message 205: the claimant backed, the rival
    } cases[] = {
        {"one claimant", {10, 400, 0, 0}, 0, 1, 0, false, 1, {}},
        {"15 against 10: a battle", {15, 10, 0, 0}, 70, 0, 0, true, 0xFFFF, {}},
        {"16 against 10: none", {16, 10, 0, 0}, 70, 0, 0, false, 0, {}},
        {"refused, and the second army is the player's", {60, 90, 0, 0}, 0, 1, 1, false, 0xFFFF, {}},
        // Persons 3 and 2 claim first; person 1 backs 3 (honor 80 / 3 against
        // 60 / 3), the player 2: 120 troops against 80 is a battle.
        {"a rival outside the claim takes a side", {20, 40, 60, 80}, 64, 1, 0, true, 0xFFFF, {{3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_stage(2);
        for (int k = 0; k < 4; ++k) {
            // A gone slot still gets a record with 30 troops; it is the flag that must keep it
            // out.
            put_person(k, lord(c.troops[k] == 0 ? 30 : c.troops[k], k), c.troops[k] != 0);
        }
        // A case before may have set up stage 3, which seats person 4.
        put_person(4, lord(30, 4), false);
        // The same bonus for ranks 1 to 4 lifts small armies over 64: 10 + 70 is 80.
        for (int r = 1; r <= 4; ++r) {
            put16(static_cast<uint16_t>(REALM_CLAIM_RANK_BONUS + 2 * r), static_cast<uint16_t>(c.bonus));
        }
        // The bonus goes by rank, so the ranking is renewed after the troops are set and before
        // the succession uses it.
        call_far(realm_strongest_army);
        put16(REALM_CHALLENGE_REFUSED, c.refused);
        put_person(5, lord(77, 5));
        // A battle's result other than won or lost installs nobody.
        fight_ends({{FIGHT_WON, 7}});
        stand_ins.calls.clear();
        traces.clear();
        // Hand-overs are counted per case, so those of the case before must go.
        hand_overs.clear();
        answer_menus(c.player_answer);
        succession();
        EXPECT_EQ(hand_overs.size(), c.battle ? 1u : 0u);
        // A rival's success shows as INSTALL and the player's as SETUP_STAGE, so the two counts
        // are never both 1.
        EXPECT_EQ(count_trace(INSTALL), c.installed == 0xFFFF || c.installed == 0 ? 0 : 1);
        EXPECT_EQ(count_trace(SETUP_STAGE), c.installed == 0 ? 1 : 0);
        if (c.installed == 0xFFFF) {
            EXPECT_EQ(person(5).troops, 77);
        }
        // Refused lasts until a successor is found.
        EXPECT_EQ(get16(REALM_CHALLENGE_REFUSED), c.refused);
        std::vector<std::array<uint16_t, 2>> sides;
        for (const auto& m : stand_ins.calls_of("realm_message_wait")) {
            if (m.words[0] == 205) {
                sides.push_back({m.words[1], m.words[2]});
            }
        }
        EXPECT_EQ(sides, c.sides);
    }
}

TEST_F(RealmSuccessionTest, AGoneSlotMakesNoClaim)
{
    set_stage(2);
    // The largest army is 20 and ranks 1 to 4 carry no bonus, so nobody present reaches 64 and any
    // claim told would come from a wrong rank.
    persons({10, 20, 20, 0});
    // The bonus of the rank of a gone slot would lift it above 64.
    put16(static_cast<uint16_t>(REALM_CLAIM_RANK_BONUS + 2 * 5), 500);
    put16(static_cast<uint16_t>(REALM_CLAIM_RANK_BONUS + 2 * 6), 500);
    call_far(realm_strongest_army);
    answer_menus(0);
    succession();
    for (const auto& c : stand_ins.calls_of("realm_message_wait")) {
        EXPECT_NE(c.words[0], 204) << "slot " << c.words[2] << " claimed";
    }
    EXPECT_EQ(count_trace(INSTALL), 0);
}

// Two gone slots share rank 5 and leave rank 4 to nobody: it has no line.
TEST_F(RealmSuccessionTest, TheRankingSkipsARankNobodyHolds)
{
    set_stage(3);
    set_person_count(5);
    persons({50, 90, 0, 0, 60});
    for (uint16_t t = 0; t < 6; ++t) {
        // Gives each line of the ranking its own message number, so the list of messages shows
        // which text was used for whom.
        put16(static_cast<uint16_t>(REALM_RANKING_TEXTS + 2 * t), static_cast<uint16_t>(500 + t));
    }
    call_far(realm_tell_army_ranking);
    std::vector<uint16_t> persons_told;
    for (const auto& c : stand_ins.calls_of("realm_message_wait")) {
        if (c.words[0] != 281) {
            // Message 307 is the player's own line and is noted as person 0; the others name the
            // person in their second word.
            persons_told.push_back(c.words[0] == 307 ? 0 : c.words[1]);
        }
    }
    // Ranks 1 to 3 go to persons 1, 4 and 0 with 90, 60 and 50 troops. Rank 4 is passed over, and
    // the single line for rank 5 names person 3, though slot 2 is gone as well.
    EXPECT_EQ(persons_told, (std::vector<uint16_t>{1, 4, 0, 3}));
    // The player's line does not count at the last stage.
    EXPECT_EQ(told(), (std::vector<uint16_t>{281, 500, 501, 307, 502}));
}

} // namespace
