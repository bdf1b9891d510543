// War between two persons and the answer to the call to fight: the trial
// runs' expected outcomes, the simulated war's draws and losses, the
// player's battles, the mission, the final campaign, and the rivals' and
// the player's answers to a call.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/realm/core/realm_data.h"
#include "game/realm/events/realm_events.h"
#include "game/realm/events/realm_plans.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/support/realm_events_kit.h"

namespace {

using Draws = std::vector<uint16_t>;
using Shown = std::vector<EventMessage>;

constexpr const char* WAIT = "realm_message_wait";
constexpr const char* OPTIONS = "realm_message_wait_options";
// Addresses of the call to fight. The first word is nonzero while a call is pending, the second
// selects the kind of fight, and the third is the opponent's skill.
constexpr uint16_t FIGHT_CALL = 32552, FIGHT_CALL_KIND = 32554, OPPONENT_SKILLS = 1532;
constexpr uint16_t MISSION_FLAG = 582;
// The two calls are only counted: advancing the stage when the final campaign is won, and the end
// of the game when it is lost.
constexpr TraceId ADVANCE_STAGE = trace_id(0x24E2, 0x0004), END_OF_GAME = trace_id(0x1568, 0x00E2);

EventMessage msg(uint16_t style, uint16_t p = 0, uint16_t b = 0, uint16_t c = 0)
{
    return {WAIT, style, {p, b, c}};
}
EventMessage box(uint16_t style, uint16_t p, uint16_t b, uint16_t c, uint16_t option0)
{
    return {OPTIONS, style, {p, b, c, option0}};
}

// The seed whose next two realm_random_below draws are d1 of n1, then d2
// of n2: the first state chosen by its value bits, the one before it by
// the generator's inverse.
uint32_t seed_for(uint16_t n1, uint16_t d1, uint16_t n2, uint16_t d2)
{
    // The value is bits 16 to 30 of the state, scaled to 0 up to n - 1. The product fits a signed
    // 32-bit number even for the largest n, 32767 x 65535.
    auto draw = [](uint32_t state, uint16_t n) {
        return static_cast<uint16_t>((static_cast<int32_t>((state >> 16) & 0x7FFF) * n) >> 15);
    };
    // 214013 * 0x8B9D_F1E5... the inverse of the multiplier modulo 2^32.
    uint32_t inverse = 1;
    // Each round doubles the number of correct low bits. Starting from 1, right in the lowest bit
    // because the multiplier is odd, five rounds reach 2, 4, 8, 16 and 32 bits. The unsigned
    // wrap-around is the arithmetic modulo 2^32 that is wanted.
    for (int i = 0; i < 5; ++i) {
        inverse *= 2u - 214013u * inverse;
    }
    for (uint32_t v = 0; v < 0x8000; ++v) {
        if (draw(v << 16, n1) != d1) {
            continue;
        }
        // Seventeen bits of the state do not reach the first draw: the low sixteen and the top
        // one. Bit 16 of the counter is moved to bit 31, so the search varies just these and
        // leaves the first value alone.
        for (uint32_t low = 0; low < 0x20000; ++low) {
            uint32_t s1 = (v << 16) | (low & 0xFFFF) | ((low >> 16) << 31);
            if (draw(s1 * 214013u + 2531011u, n2) == d2) {
                // The generator steps before it draws, so the state found is the one after the
                // first step. Undoing that step gives the seed to plant.
                return (s1 - 2531011u) * inverse;
            }
        }
    }
    // A function that returns a value cannot use the fatal checks, so the failure is recorded and
    // 0 is returned.
    ADD_FAILURE() << "no seed";
    return 0;
}

class RealmWarTest : public RealmEventsRig {
  protected:
    RealmWarTest()
    {
        six_on_the_road();
        // Events are carried out for real unless a test sets the mode back to 0 for a trial.
        set_dispatch_mode(1);
    }
    // Neither won nor withdrew is reported as lost, so the caller cannot set contradictory words.
    // The values are captured by copy because the handler runs after this function has returned.
    void battle_ends(uint16_t won, uint16_t withdrew, uint16_t enemy_losses, uint16_t own_losses)
    {
        on_hand_over = [=, this](int) {
            set_hand_over_word(hand_over::FIGHT_WON, won);
            set_hand_over_word(hand_over::FIGHT_LOST, won == 0 && withdrew == 0 ? 1 : 0);
            set_hand_over_word(hand_over::FIGHT_WITHDREW, withdrew);
            set_hand_over_word(hand_over::RIVALS_LOSSES, enemy_losses);
            set_hand_over_word(hand_over::OWN_LOSSES, own_losses);
        };
    }
    void war(uint16_t k, uint16_t j)
    {
        // The logs are emptied before the call, not after it, so they stay readable for the checks
        // and hold only this war. The counts of a trace expected to be exactly 1 depend on that.
        stand_ins.calls.clear();
        draws.clear();
        traces.clear();
        hand_overs.clear();
        call_far(realm_event_make_war, {k, j});
    }
    // Unlike war(), this leaves the trace log alone, so trace counts add up over several answers
    // in one test.
    void answer(uint16_t k)
    {
        stand_ins.calls.clear();
        draws.clear();
        hand_overs.clear();
        call_far(realm_event_fight, {k});
    }
};

// ---- War: trial runs ---------------------------------------------------------------------

TEST_F(RealmWarTest, TrialRunsOfAWar)
{
    struct Case {
        const char* what;
        uint16_t stage;
        int16_t pact, regard;
        int16_t k_troops, j_troops, k_honor, regard_after;
    };
    // k 2 of 60 troops, j 3 of 50: j loses 30 (20 left), k then 10.
    const Case cases[] = {
        {"stage 3: ruled out", 3, 0, 20, 1, 50, 1, 20},
        {"stage 1, k stronger: j's regard gone", 1, 0, 20, 50, 20, 24, 0},
        {"stage 1, a pact of 5 costs 10 honor", 1, 5, 20, 50, 20, 14, 0},
        {"stage 1, a pact below 0 costs nothing", 1, -3, 20, 50, 20, 24, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_stage(c.stage);
        set_dispatch_mode(0);
        edit(2, [&c](PersonRecord& p) {
            p.troops = 60;
            p.honor = 40;
            p.generalship = 20;
            p.land = 60;
            // The tie from k to j starts above 0 so that its clearing is visible. It is broken in
            // the stage 3 case as well.
            p.relation1[3] = 7;
        });
        edit(3, [&c](PersonRecord& p) {
            p.troops = 50;
            p.relation1[2] = c.pact;
            p.relation2[2] = c.regard;
        });
        war(2, 3);
        // A trial must neither use up random numbers nor tell the player anything, as it only
        // weighs a plan.
        EXPECT_TRUE(draws.empty());
        EXPECT_TRUE(shown().empty());
        EXPECT_EQ(person(2).troops, c.k_troops);
        EXPECT_EQ(person(3).troops, c.j_troops);
        EXPECT_EQ(person(2).honor, c.k_honor);
        EXPECT_EQ(person(3).relation2[2], c.regard_after);
        EXPECT_EQ(person(2).relation1[3], 0);
        EXPECT_EQ(person(3).relation1[2], 0);
        if (c.stage == 3) {
            EXPECT_EQ(person(2).generalship, 1);
            EXPECT_EQ(person(2).land, 1);
        }
    }
}

TEST_F(RealmWarTest, AWeakerAttackersTrialRaisesTheRegardByHalf)
{
    set_dispatch_mode(0);
    // Ten troops take 5 from the 100, and half of the 95 left is more than the attacker has, so he
    // stops at the floor of 1. The regard grows from 20 by its half to 30, where a stronger
    // attacker would have wiped it out.
    edit(2, [](PersonRecord& p) { p.troops = 10; });
    edit(3, [](PersonRecord& p) {
        p.troops = 100;
        p.relation2[2] = 20;
    });
    war(2, 3);
    EXPECT_EQ(person(3).troops, 95);
    EXPECT_EQ(person(2).troops, 1);
    EXPECT_EQ(person(3).relation2[2], 30);
}

// ---- War: carried out ---------------------------------------------------------------------

TEST_F(RealmWarTest, TwoRivalsWarByTheirWeightedDraws)
{
    // Troops times generalship bounds each side's draw, and the higher draw wins. The winner gains
    // 4 generalship and the loser gives up 4. The two rows pin exact values because the troop
    // losses depend on the draws.
    struct Case {
        const char* what;
        uint16_t roll_k, roll_j;
        int16_t j_honor, regard;
        int16_t k_troops, j_troops, k_gen, j_gen, k_honor;
        EventMessage shown;
    };
    // k: 100 troops, generalship 50 (T 5000); j: 80 and 40 (T 3200).
    const Case cases[] = {
        {"k wins, j's honor above 32: 16 honor",
         2500,
         1600,
         40,
         10,
         50,
         40,
         54,
         36,
         24,
         {OPTIONS, 133, {2, 3, 0, 0}}},
        {"equal draws go to j, no cost",
         1600,
         1600,
         20,
         10,
         32,
         40,
         46,
         44,
         40,
         {OPTIONS, 134, {2, 3, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit(2, [](PersonRecord& p) {
            p.troops = 100;
            p.generalship = 50;
            p.honor = 40;
        });
        edit(3, [&c](PersonRecord& p) {
            p.troops = 80;
            p.generalship = 40;
            p.honor = c.j_honor;
            p.relation2[2] = c.regard;
        });
        // The attacker draws first, so the order of the two pairs matters: exchanging them would
        // give other n and other winners.
        seed(seed_for(5000, c.roll_k, 3200, c.roll_j));
        war(2, 3);
        ASSERT_GE(draws.size(), 2u);
        EXPECT_EQ((Draws{draws[0], draws[1]}), (Draws{5000, 3200}));
        EXPECT_EQ(person(2).troops, c.k_troops);
        EXPECT_EQ(person(3).troops, c.j_troops);
        EXPECT_EQ(person(2).generalship, c.k_gen);
        EXPECT_EQ(person(3).generalship, c.j_gen);
        EXPECT_EQ(person(2).honor, c.k_honor);
        Shown s = shown();
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s[0], c.shown);
        // The logged words begin with the style, so option0 is words[4] and the second option is
        // words[5]. EventMessage keeps only the first of the two, which is why the raw call is
        // read here.
        auto words = stand_ins.calls_of(OPTIONS).front().words;
        EXPECT_EQ(words[5], c.shown.words[3] == 0 ? 1 : 0) << "w2 follows w1";
        EXPECT_EQ(person(2).pending_code, 18);
        EXPECT_TRUE(hand_overs.empty());
    }
}

TEST_F(RealmWarTest, AWarOnAPersonWhoServesAnotherCostsHalfTheHonorAndNoFight)
{
    struct Case {
        const char* what;
        uint16_t k, j;
        EventMessage shown;
    };
    // The style depends on who the player is in the war. When he is the target his number is still
    // put first, so the parameters are 0 and 2 there and not attacker then target.
    const Case cases[] = {
        {"rival on rival", 2, 3, box(145, 2, 3, 0, 1)},
        {"rival on the player", 2, 0, box(144, 0, 2, 0, 1)},
        {"the player on a rival", 0, 3, box(143, 0, 3, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The six records are rebuilt for each case, since the target of the one before is still
        // at person 1 and the attacker has lost honor.
        for (int p = 0; p < 6; ++p) {
            edit(p, [p](PersonRecord& r) {
                r.honor = 40;
                r.location = static_cast<int16_t>(p);
                r.travel_mode = 1;
            });
        }
        // The target is at person 1 with travel mode 1. In the next test a target at the same
        // place with travel mode 0 does get a battle.
        edit(c.j, [](PersonRecord& p) { p.location = 1; });
        war(c.k, c.j);
        EXPECT_TRUE(hand_overs.empty());
        EXPECT_EQ(person(c.k).honor, 20);
        EXPECT_EQ(shown().at(0), c.shown);
    }
}

TEST_F(RealmWarTest, ThePlayersBattleHalvesTheGeneralshipOfATargetWhoServes)
{
    edit(3, [](PersonRecord& p) {
        p.location = 1;
        p.travel_mode = 0;
        // An odd number shows the rounding: 41 / 2 gives 20. The half is only handed to the battle
        // and must not be written back to the record.
        p.generalship = 41;
        p.troops = 90;
        p.honor = 20;
        p.relation2[0] = 5;
    });
    uint16_t handed = 0;
    battle_ends(1, 0, 30, 10);
    auto finish = on_hand_over;
    // The generalship is read while the battle starts, before the results are reported, so later
    // writes to the hand-over area cannot hide what was sent.
    on_hand_over = [&](int kind) {
        handed = pc_read16(HAND_OVER_SEGMENT, hand_over::RIVAL_GENERALSHIP);
        finish(kind);
    };
    war(0, 3);
    EXPECT_EQ(handed, 20);
    EXPECT_EQ(person(3).generalship, 41);
    // The reported losses come straight off the records, 90 - 30 for the rival and 40 - 10 for the
    // player.
    EXPECT_EQ(person(3).troops, 60);
    EXPECT_EQ(person(0).troops, 30);
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::BATTLE_CHOICE), 5);
    // The members' return clears j's regard for the player: the war costs 16.
    Shown s = shown();
    EXPECT_EQ(Shown(s.begin(), s.begin() + 3), (Shown{msg(53, 3), msg(132, 3), msg(89, 3)}));
    EXPECT_EQ(person(3).relation2[0], 0);
    EXPECT_EQ(person(0).honor, 24);
    EXPECT_EQ(person(0).relation3[3], 30);
}

TEST_F(RealmWarTest, ARivalsAttackOnThePlayerAtHomeIsABattleAndCostsHonor)
{
    // Honor of 50 keeps the player above 32, the bound named in the war of two rivals, and the
    // attack costs the attacker 16, from 40 to 24.
    edit(0, [](PersonRecord& p) { p.honor = 50; });
    battle_ends(0, 0, 0, 5);
    war(2, 0);
    // The player is fought in a battle even though he did not start the war. Its own losses count
    // against him, 40 - 5 = 35, not against the attacker.
    ASSERT_EQ(hand_overs.size(), 1u);
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::BATTLE_CHOICE), 4);
    EXPECT_EQ(shown(), (Shown{msg(146, 2), msg(76), msg(87, 2)}));
    EXPECT_EQ(person(2).honor, 24);
    EXPECT_EQ(person(0).troops, 35);
}

TEST_F(RealmWarTest, TheMissionAgainstPersonFour)
{
    put16(MISSION_FLAG, 1);
    set_hand_over_word(hand_over::PROVINCE_SHOWN, 7);
    edit(4, [](PersonRecord& p) { p.troops = 33; });
    battle_ends(1, 0, 30, 10);
    // Person 2 is named as the target, but the mission flag turns the war against person 4, as
    // both messages and the troops show.
    war(0, 2);
    EXPECT_EQ(person(4).troops, 3);
    EXPECT_EQ(person(0).honor, 44) << "3 troops left: the clamp's floor of 4";
    EXPECT_EQ(person(0).land, 61);
    Shown s = shown();
    EXPECT_EQ(Shown(s.begin(), s.begin() + 2), (Shown{msg(53, 4), msg(312, 4, 0, 1)}));
    // The mission is used up by one war. The flag and the province word are cleared, so the next
    // war goes to the target it names.
    EXPECT_EQ(get16(MISSION_FLAG), 0);
    EXPECT_EQ(hand_over_word(hand_over::PROVINCE_SHOWN), 0);
    EXPECT_EQ(person(0).pending_code, 18);
}

TEST_F(RealmWarTest, TheFinalCampaign)
{
    set_stage(2);
    // Location 5 is what both campaign tests give the player before the war. Person 5's
    // swordsmanship then serves as the opponent's skill in the melee and the duel.
    edit(0, [](PersonRecord& p) { p.location = 5; });
    edit(5, [](PersonRecord& p) { p.swordsmanship = 77; });
    // The campaign clears this word for its melee and must put it back afterwards. A 9 makes both
    // steps visible: 0 while the melee runs, 9 at the end.
    set_hand_over_word(hand_over::DUEL_AFTER_MELEE, 9);
    std::vector<std::vector<uint16_t>> seen;
    on_hand_over = [&](int kind) {
        // Each entry holds the kind of fight, the opponent's skill, the duel choice and the
        // duel-after-melee word, copied before the results are written.
        seen.push_back({static_cast<uint16_t>(kind), hand_over_word(hand_over::RIVAL_SKILL),
                        hand_over_word(hand_over::DUEL_CHOICE), hand_over_word(hand_over::DUEL_AFTER_MELEE)});
        set_hand_over_word(hand_over::FIGHT_WON, 1);
        set_hand_over_word(hand_over::FIGHT_LOST, 0);
        // This word, reported by the melee, is what sends the campaign on to the duel, the third
        // fight.
        set_hand_over_word(hand_over::DUEL_AFTER_MELEE_MODE, 1);
        set_hand_over_word(hand_over::OWN_LOSSES, 0);
    };
    war(0, 3);
    // The fights run as a battle, a melee of kind 3 and a duel of kind 1. The count is asserted
    // first because the entries are indexed below.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], (std::vector<uint16_t>{3, 77, 0, 0}))
        << "the melee: person 5's swordsmanship, 0 sixth";
    EXPECT_EQ(seen[2][0], 1);
    EXPECT_EQ(seen[2][1], 77);
    EXPECT_EQ(hand_over_word(hand_over::DUEL_AFTER_MELEE), 9);
    EXPECT_EQ(count_trace(ADVANCE_STAGE), 1);
    Shown s = shown();
    EXPECT_EQ(Shown(s.begin(), s.begin() + 4), (Shown{msg(112, 3), msg(165), msg(136), msg(137)}));
}

TEST_F(RealmWarTest, ALostFinalCampaignEndsTheGame)
{
    struct Case {
        const char* what;
        uint16_t level;
        bool battle_won;
        Shown shown;
    };
    // Losing the battle ends the campaign before the melee opens with message 165. Message 61
    // belongs to a lost melee above level 0, so it is absent from the first row although that one
    // also runs at level 3.
    const Case cases[] = {
        {"battle lost", 3, false, {msg(112, 3), msg(135)}},
        {"melee lost at level 0", 0, true, {msg(112, 3), msg(165), msg(135)}},
        {"melee lost at level 3", 3, true, {msg(112, 3), msg(165), msg(61), msg(135)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put16(REALM_LEVEL, c.level);
        edit(0, [](PersonRecord& p) { p.location = 5; });
        int fights = 0;
        on_hand_over = [&](int) {
            // Only the first fight can be won, and only when the case asks for it. The counter
            // stands on the left of the test so that it advances in each fight.
            bool won = fights++ == 0 && c.battle_won;
            set_hand_over_word(hand_over::FIGHT_WON, won ? 1 : 0);
            set_hand_over_word(hand_over::FIGHT_LOST, won ? 0 : 1);
            set_hand_over_word(hand_over::OWN_LOSSES, 0);
        };
        // The end of the game asks a question, and without a prepared answer the run could not go
        // on to the exit status checked below.
        menu_answers = {0x0B30};
        EXPECT_EQ(exit_status([&] { war(0, 3); }), 4);
        Shown s = shown();
        ASSERT_EQ(s.size(), c.shown.size() + 1);
        EXPECT_EQ(Shown(s.begin(), s.end() - 1), c.shown);
        EXPECT_EQ(s.back().style, 263) << "the end of the game's question";
        EXPECT_EQ(count_trace(END_OF_GAME), 1);
    }
}

// ---- The call to fight --------------------------------------------------------------------

TEST_F(RealmWarTest, WithoutACallTheAnswerIsRuledOutOrOnlySendsHome)
{
    put16(FIGHT_CALL, 0);
    set_dispatch_mode(0);
    // With no call pending, a trial marks the answer as ruled out by cutting troops to 1. Carried
    // out for real, the same answer sends the person home, closes the pending code and leaves his
    // 40 troops alone.
    answer(2);
    EXPECT_EQ(person(2).troops, 1);
    edit(3, [](PersonRecord& p) {
        p.location = 1;
        p.pending_code = 134;
    });
    set_dispatch_mode(1);
    answer(3);
    EXPECT_EQ(person(3).location, 3);
    EXPECT_EQ(person(3).pending_code, 18);
    EXPECT_EQ(person(3).troops, 40);
    EXPECT_TRUE(draws.empty());
}

TEST_F(RealmWarTest, ATrialAnswerAddsTheRewardAndTheExpectedFall)
{
    put16(FIGHT_CALL, 30);
    put16(FIGHT_CALL_KIND, 1);
    put16(OPPONENT_SKILLS, 64);
    set_dispatch_mode(0);
    edit(2, [](PersonRecord& p) {
        // Equal skills make the fall chance 32 of 128. Honor of 48 plus the reward of 16 is 64,
        // and three quarters of that is 48 again, so the unchanged number is a result and not an
        // untouched field. Swordsmanship keeps 48 of 64, without the 4 points that a real success
        // in a call of this kind brings.
        p.swordsmanship = 64;
        p.honor = 48;
    });
    answer(2);
    EXPECT_TRUE(draws.empty());
    EXPECT_TRUE(shown().empty());
    // g 16; fall chance 32 of 128: three quarters kept.
    EXPECT_EQ(person(2).honor, 48);
    EXPECT_EQ(person(2).troops, 30);
    EXPECT_EQ(person(2).generalship, 15);
    EXPECT_EQ(person(2).swordsmanship, 48);
    EXPECT_EQ(get16(FIGHT_CALL), 30) << "a trial leaves the call pending";
    // At stage 3 the pending call no longer helps: the answer is ruled out for the next person,
    // although the call word still holds 30.
    set_stage(3);
    answer(3);
    EXPECT_EQ(person(3).troops, 1);
}

TEST_F(RealmWarTest, ATrialAnswerWithoutSkillOnEitherSideIsTheDivideError)
{
    put16(FIGHT_CALL, 30);
    put16(OPPONENT_SKILLS, 0);
    set_dispatch_mode(0);
    // The chance is a share of both skills together, so with 0 on either side the divisor is 0.
    // One skill above 0 would be enough to avoid it.
    edit(2, [](PersonRecord& p) { p.swordsmanship = 0; });
    EXPECT_DEATH(answer(2), "recode: divide error");
}

TEST_F(RealmWarTest, ARivalsAnswerByTwoDraws)
{
    struct Case {
        const char* what;
        uint16_t kind, v, s;
        bool succeeds; // y >= x
        int16_t honor, sword;
        uint16_t style;
    };
    // The honor reward grows with the opponent's lead in skill: 8 when equal, never under 6 when
    // the person is far ahead, never over 12 when he is far behind. From 40 that gives 48, 46 and
    // 52. Kind 1 also adds 4 swordsmanship, and the style follows the kind.
    const Case cases[] = {
        {"equal skill, equal draws: success, +8", 0, 64, 64, true, 48, 64, 62},
        {"a duel call's success: +4 swordsmanship", 1, 64, 64, true, 48, 68, 65},
        {"64 above: the floor, +6", 2, 64, 128, true, 46, 128, 70},
        {"128 below: the ceiling, +12", 3, 200, 72, true, 52, 72, 67},
        {"a duel call failed: -4, then the fall", 4, 64, 64, false, 0, 60, 74},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put16(FIGHT_CALL, 30);
        put16(FIGHT_CALL_KIND, c.kind);
        put16(OPPONENT_SKILLS, c.v);
        edit(2, [&c](PersonRecord& p) {
            p.swordsmanship = static_cast<int16_t>(c.s);
            p.honor = 40;
            // The heir gives the failure case someone to take over when the person falls.
            p.family = {member(3, 2, 0x400, 100), 0, 0, 0};
        });
        // The opponent draws first and the person second. A success is tested with equal draws,
        // the closest result that still counts, and a failure with any lower draw.
        seed(
            seed_where({c.v, c.s}, [&c](const Draws& d) { return c.succeeds ? d[1] == d[0] : d[1] < d[0]; }));
        answer(2);
        EXPECT_EQ((Draws{draws.at(0), draws.at(1)}), (Draws{c.v, c.s}));
        EXPECT_EQ(shown().at(0).style, c.style);
        if (c.succeeds) {
            EXPECT_EQ(person(2).honor, c.honor);
            EXPECT_EQ(person(2).swordsmanship, c.sword);
            EXPECT_EQ(shown().at(0), box(c.style, 2, 0, 0, 1));
        } else {
            EXPECT_EQ(shown().at(0), msg(c.style, 2));
            EXPECT_GT(count_trace(trace_id(0x133F, 0x1456)), 0);
        }
        // The call is used up by a success and by a failure alike.
        EXPECT_EQ(get16(FIGHT_CALL), 0);
    }
}

TEST_F(RealmWarTest, ACallOfAnUnknownKindStartsNoFightAndShowsNoBox)
{
    // A kind beyond the five, as a damaged game could carry it.
    put16(FIGHT_CALL, 30);
    put16(FIGHT_CALL_KIND, 7);
    put16(OPPONENT_SKILLS, 64);
    edit(0, [](PersonRecord& p) { p.swordsmanship = 64; });
    answer(0);
    // The player's answer needs a known kind to open a fight, so nothing starts, but the call is
    // still cleared and cannot come back.
    EXPECT_TRUE(hand_overs.empty());
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(get16(FIGHT_CALL), 0);
    edit(2, [](PersonRecord& p) {
        p.swordsmanship = 64;
        p.honor = 40;
    });
    // The first answer cleared the call, so it has to be made pending again. The kind and the
    // opponent's skill are not written anew, as answering leaves them in place.
    put16(FIGHT_CALL, 30);
    seed(seed_where({64, 64}, [](const Draws& d) { return d[1] >= d[0]; }));
    answer(2);
    EXPECT_TRUE(shown().empty());
    // A rival needs no fight to be opened: his two draws still settle the matter and he earns the
    // usual 8 honor, only without a box.
    EXPECT_EQ(person(2).honor, 48);
}

TEST_F(RealmWarTest, ThePlayersAnswerIsAFightOfTheCallsKind)
{
    struct Case {
        const char* what;
        uint16_t kind, stage, won, withdrew;
        int exit_kind;
        uint16_t mission;
        Shown shown;
        int16_t honor;
    };
    // Kinds 0 and 2 are fought as a melee and kind 4 as a duel. The opening message is told at
    // stage 1 but not at stage 3. A win between equal skills brings 8 honor, and withdrawing costs
    // 32, from 40 to 8.
    const Case cases[] = {
        {"a melee call won", 2, 1, 1, 0, 3, 4, {msg(34), box(69, 0, 0, 0, 1)}, 48},
        {"a duel call won at stage 3: no opening", 4, 3, 1, 0, 1, 2, {box(72, 0, 0, 0, 1)}, 48},
        {"withdrew", 0, 1, 0, 1, 3, 2, {msg(31), msg(58)}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_stage(c.stage);
        put16(FIGHT_CALL, 30);
        put16(FIGHT_CALL_KIND, c.kind);
        put16(OPPONENT_SKILLS, 64);
        edit(0, [](PersonRecord& p) {
            p.swordsmanship = 64;
            p.honor = 40;
        });
        // Words left from an earlier fight are imitated here. The handler below never writes the
        // lost word, so if the game did not clear it first, a fight won or abandoned would also
        // look lost.
        set_hand_over_word(hand_over::FIGHT_LOST, 1);
        set_hand_over_word(hand_over::DUEL_WOUNDED, 1);
        // A fresh list for each case, so that a fight that never started is caught by its size and
        // not hidden by the previous one.
        std::vector<uint16_t> at_fight;
        on_hand_over = [&](int kind) {
            at_fight = {static_cast<uint16_t>(kind), hand_over_word(hand_over::FIGHT_LOST),
                        hand_over_word(hand_over::RIVAL_SKILL)};
            set_hand_over_word(hand_over::FIGHT_WON, c.won);
            set_hand_over_word(hand_over::FIGHT_WITHDREW, c.withdrew);
        };
        answer(0);
        ASSERT_EQ(at_fight.size(), 3u);
        EXPECT_EQ(at_fight[0], c.exit_kind);
        EXPECT_EQ(at_fight[1], 0) << "the lost word cleared before the fight";
        EXPECT_EQ(at_fight[2], 64);
        // The mission number goes to a different word for each kind of fight. A melee must also
        // leave the duel choice at 0, while in a duel that same word carries the number and the
        // wound mark has to be cleared.
        if (c.exit_kind == 3) {
            EXPECT_EQ(hand_over_word(hand_over::MELEE_MISSION), c.mission);
            EXPECT_EQ(hand_over_word(hand_over::DUEL_CHOICE), 0) << "0 sixth";
        } else {
            EXPECT_EQ(hand_over_word(hand_over::DUEL_CHOICE), c.mission);
            EXPECT_EQ(hand_over_word(hand_over::DUEL_WOUNDED), 0);
        }
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(person(0).honor, c.honor);
        EXPECT_EQ(get16(FIGHT_CALL), 0);
    }
}

} // namespace
