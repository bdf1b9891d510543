// The opponent's decisions: the plan, the reaction delay, the tactic
// column and search, goals turned into guards (at once or by steering),
// the direction search and the buttons.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "game/duel/duel.h"
#include "machine/programs/hand_over.h"
#include "tests/game/duel/bout_rig.h"

namespace {

// Fixture for the opponent, fighter 1, who observes fighter 0 through a history of states. Tests
// write tactic records into the game's table, fill the history and call decide(), then read the
// goal, direction and attack it left. The constructor picks values that keep side effects out: a
// test changes only the condition it is about.
class DuelDecisions : public BoutRig {
  protected:
    DuelDecisions()
    {
        seed(1);
        put16(DUEL_OPPONENT_SKILL, 7);
        put16(DUEL_OPPONENT_PLAN_BIAS, 0);
        set_fighter(DUEL_FIGHTER_STATE, 1, 50);
        // All nine directions of state 50 lead back to 50, so no direction reaches a goal unless a
        // test replaces the row.
        state_row(50, 0xFF, std::vector<uint8_t>(9, 50));
        // Pass 5 is no multiple of 16, so no plan is drawn, and a dy of 40 is too far for approach
        // goals to turn into guards.
        b.pass = 5;
        b.reach = 1;
        b.dy = 40;
    }
    // The generator's state is two words; fixing both makes the draws repeatable.
    void seed(uint16_t low)
    {
        put16(10854, low);
        put16(10856, 0);
    }
    // Record j: its key, and goal(column) for its 24 columns.
    void tactic(uint16_t j, uint16_t key, uint16_t goal_base, bool by_column = false)
    {
        auto at = static_cast<uint16_t>(DUEL_TACTIC_TABLE + DUEL_TACTIC_RECORD_SIZE * j);
        put16(at, key);
        for (uint16_t c = 0; c < 24; ++c) {
            put16(static_cast<uint16_t>(at + 2 + 2 * c),
                  static_cast<uint16_t>(goal_base + (by_column ? c : 0)));
        }
    }
    // The key FFFFh ends the search, so this must follow the last record a test writes, or
    // leftovers from an earlier case could be found.
    void end_tactics(uint16_t j)
    {
        put16(static_cast<uint16_t>(DUEL_TACTIC_TABLE + DUEL_TACTIC_RECORD_SIZE * j), 0xFFFF);
    }
    // Filling the whole history makes the observed state the same whatever reaction delay is
    // drawn.
    void observe(int16_t state)
    {
        for (int16_t& h : b.history[0]) {
            h = state;
        }
    }
    int16_t goal() const { return fighter(DUEL_FIGHTER_GOAL, 1); }
    // The result is true when a guard was taken at once, and false when the opponent steers by
    // direction and button.
    bool decide() { return duel_opponent_decision(b); }

    DuelBout b;
};

// Thrown where the main flow reaches the driver table, behind the skill.
struct SkillDone {};

struct SkillCase {
    uint16_t difficulty, player, opponent, person;
    int16_t skill, bias;
};

TEST_F(DuelDecisions, SkillAndPlanBiasFromTheHandOver)
{
    // Skill rises with difficulty and with the opponent's lead in swordsmanship: equal fighters
    // give 0 at difficulty 0 and 7 at difficulty 4. In these rows the bias is -1 for skills 0 and
    // 1; the last row gets it from the person word although its skill is 7.
    const SkillCase cases[] = {
        {0, 50, 66, 0, 1, -1}, {0, 0, 255, 0, 4, 0},       {3, 51, 50, 0, 5, 0}, {2, 67, 50, 0, 2, 0},
        {4, 82, 50, 0, 6, 0},  {0, 50, 50, 0, 0, -1},      {4, 50, 50, 0, 7, 0}, {3, 82, 50, 0, 4, 0},
        {0, 50, 98, 0, 2, 0},  {4, 50, 50, 0xFFFB, 7, -1},
    };
    // The hand-over block is found through the segment stored at 0000:04F0.
    pc_write16(0, 0x04F0, HAND_OVER_SEGMENT);
    runtime_hooks.duel_override_hook = [](TraceId id) -> int {
        if (id == trace_id(0x1533, 0x0121)) {
            throw SkillDone{};
        }
        return 0;
    };
    for (const SkillCase& c : cases) {
        hand_over(hand_over::DIFFICULTY, c.difficulty);
        hand_over(hand_over::PLAYER_SWORDSMANSHIP, c.player);
        hand_over(hand_over::OPPONENT_SWORDSMANSHIP, c.opponent);
        hand_over(hand_over::OPPONENT_PERSON_WORD, c.person);
        // The exception leaves duel_main midway, without the pops that would restore the emulated
        // stack, so each case sets the pointer afresh.
        cpu.sp = 0xF000;
        EXPECT_THROW(duel_main(), SkillDone);
        EXPECT_EQ(static_cast<int16_t>(get16(DUEL_OPPONENT_SKILL)), c.skill)
            << c.difficulty << ", " << c.player << ", " << c.opponent << ", " << c.person;
        EXPECT_EQ(static_cast<int16_t>(get16(DUEL_OPPONENT_PLAN_BIAS)), c.bias)
            << c.difficulty << ", " << c.player << ", " << c.opponent << ", " << c.person;
    }
}

struct ColumnCase {
    int16_t lateral, plan, reach, dx;
    int16_t column;
};

TEST_F(DuelDecisions, ColumnFollowsLateralStepsPlanAndReach)
{
    tactic(0, 0, 200, true);
    end_tactics(1);
    // In reach, lateral steps choose a group of four columns: -2 and below start at 0, zero at 4,
    // 2 and above at 8. One step either way lies between two groups and bit 2 of the plan decides;
    // the plan's low two bits then pick the column. Lateral 1 with plan 5 gives 8 + 1 = 9. With
    // reach 0, or dx 24 or more to either side, the column is 16 plus the plan: plan 5 gives 21.
    const ColumnCase cases[] = {
        {0, 0, 1, 0, 4},   {0, 7, 1, 0, 7},    {1, 5, 0, 0, 21}, {1, 5, 1, 23, 9},   {1, 0, 1, 0, 4},
        {-1, 0, 1, 0, 0},  {-1, 7, 1, 0, 7},   {2, 1, 1, 0, 9},  {3, 1, 1, 0, 9},    {-5, 6, 1, 0, 2},
        {0, 0, 1, 24, 16}, {0, 0, 1, -24, 16}, {0, 0, 0, 0, 16}, {-2, 3, 1, -23, 3}, {2, 3, 1, 0, 11},
    };
    for (const ColumnCase& c : cases) {
        put16(DUEL_LATERAL_STEPS, static_cast<uint16_t>(c.lateral));
        b.plan = c.plan;
        b.reach = c.reach;
        b.dx = c.dx;
        observe(10);
        EXPECT_FALSE(decide());
        EXPECT_EQ(goal(), 200 + c.column)
            << "lat " << c.lateral << " plan " << c.plan << " reach " << c.reach << " dx " << c.dx;
        EXPECT_EQ(b.attack[1], 1) << "a goal of 62 or more presses button 1";
    }
}

TEST_F(DuelDecisions, PlanIsDrawnEvery16PassesAndTheBiasLiftsItsLowPart)
{
    tactic(0, 0, 30);
    end_tactics(1);
    b.pass = 16;
    // 99 lies outside the range of plans, so a missed draw would show.
    b.plan = 99;
    decide();
    EXPECT_EQ(b.plan, 4) << "random(4) 0, then random(2) 1";
    put16(DUEL_OPPONENT_PLAN_BIAS, 0xFFFF);
    // The same seed repeats the draw that gave 4; the bias turns its low part from 0 into 1,
    // making 5.
    seed(1);
    decide();
    EXPECT_EQ(b.plan, 5);
    b.pass = 17;
    decide();
    EXPECT_EQ(b.plan, 5) << "kept between draws";

    for (int16_t bias : {-1, 0}) {
        put16(DUEL_OPPONENT_PLAN_BIAS, static_cast<uint16_t>(bias));
        std::set<int16_t> low;
        // Stepping by 16 makes each of the 64 calls draw a plan, enough for every possible low
        // part to turn up. With the bias, 0 must be absent.
        for (int16_t pass = 0; pass < 64 * 16; pass = static_cast<int16_t>(pass + 16)) {
            b.pass = pass;
            decide();
            low.insert(static_cast<int16_t>(b.plan & 3));
            EXPECT_LE(b.plan, 7);
        }
        EXPECT_EQ(low, bias == -1 ? (std::set<int16_t>{1, 2, 3}) : (std::set<int16_t>{0, 1, 2, 3}));
    }
}

TEST_F(DuelDecisions, ReactionDelayShrinksWithSkill)
{
    // Record j is keyed 100 + j, so the goal tells which history entry was
    // observed.
    for (uint16_t j = 0; j < 16; ++j) {
        tactic(j, static_cast<uint16_t>(100 + j), static_cast<uint16_t>(300 + j));
    }
    end_tactics(16);
    for (int16_t k = 0; k < 16; ++k) {
        b.history[0][k] = static_cast<int16_t>(100 + k);
    }
    // The delay ranges from 0 to 9 - 2 * skill passes: up to 9 at skill 0 and 1 at skill 4. From
    // skill 5 on that would be negative, and there is no delay.
    for (int16_t skill : {0, 4, 5, 7}) {
        put16(DUEL_OPPONENT_SKILL, static_cast<uint16_t>(skill));
        std::set<int16_t> delays;
        for (int16_t pass = 20; pass < 220; ++pass) {
            // These passes also draw a plan, so they are left out.
            if ((pass & 15) == 0) {
                continue;
            }
            b.pass = pass;
            decide();
            // History is a ring of 16 indexed by the pass. On pass 20 the newest slot is 4; goal
            // 303 means slot 3 was read, and (20 - 3) & 15 = 1 pass of delay. The mask also
            // handles a slot before the wrap.
            delays.insert(static_cast<int16_t>((pass - (goal() - 300)) & 15));
        }
        int16_t longest = skill >= 5 ? 0 : static_cast<int16_t>(9 - 2 * skill);
        EXPECT_EQ(*delays.begin(), 0) << "skill " << skill;
        EXPECT_EQ(*delays.rbegin(), longest) << "skill " << skill;
    }
}

TEST_F(DuelDecisions, TacticSearchTakesTheLargestKeyNotAboveTheObservedState)
{
    tactic(0, 10, 40);
    tactic(1, 30, 41);
    tactic(2, 30, 42);
    tactic(3, 50, 43);
    end_tactics(4);
    // Of the two records with key 30 the first wins, so 35 gives 41 and not 42. A state above the
    // last key, such as 62, still takes the last record.
    const std::pair<int16_t, int16_t> cases[] = {{35, 41}, {30, 41}, {50, 43}, {62, 43}, {10, 40}, {29, 40}};
    for (const auto& [observed, expected] : cases) {
        observe(observed);
        decide();
        EXPECT_EQ(goal(), expected) << observed;
    }
    // Below every key the goal stays as it was.
    set_fighter(DUEL_FIGHTER_GOAL, 1, 45);
    observe(9);
    decide();
    EXPECT_EQ(goal(), 45);
}

TEST_F(DuelDecisions, TacticSearchStopsAtTheColourRecords)
{
    // 31 records fill the table to DS:7616 without an end key; the colour
    // record there would read as key 0100h.
    for (uint16_t j = 0; j < 31; ++j) {
        tactic(j, j, static_cast<uint16_t>(40 + j));
    }
    ASSERT_EQ(get16(DUEL_TACTIC_TABLE_END), 0x0100);
    // 300 is above 0100h, so a search running past the table would accept the colour record; it
    // must stop with record 30 and goal 70.
    observe(300);
    decide();
    EXPECT_EQ(goal(), 40 + 30);
}

struct GuardCase {
    uint16_t key;
    int16_t lateral;
    int16_t guard;
};

TEST_F(DuelDecisions, GoalZeroBecomesTheGuardOfTheObservedBlowsSide)
{
    // The rows work as a sum of the blow's side and the lateral steps: negative gives guard 125,
    // zero 124, positive 126. Key 79 counts as -1, so one step to the other side cancels it and
    // gives 124; key 90 counts as +1 and is cancelled by -1. Key 40 has no side and leaves the
    // steps to decide.
    const GuardCase cases[] = {{79, 0, 125},  {79, 1, 124}, {74, -1, 125}, {108, 2, 126},
                               {96, 0, 125},  {85, 0, 126}, {90, -1, 124}, {113, -2, 125},
                               {102, 0, 126}, {40, 0, 124}, {40, -1, 125}, {40, 3, 126}};
    put16(static_cast<uint16_t>(DUEL_SKILL_MASKS + 6), 0); // skill 7: at once
    for (const GuardCase& c : cases) {
        tactic(0, c.key, 0);
        end_tactics(1);
        put16(DUEL_LATERAL_STEPS, static_cast<uint16_t>(c.lateral));
        observe(static_cast<int16_t>(c.key));
        // The case before left a guard in the state, so it is put back to 50, which previous[1]
        // must then receive in place of the 7.
        set_fighter(DUEL_FIGHTER_STATE, 1, 50);
        b.previous[1] = 7;
        EXPECT_TRUE(decide()) << "an instant guard";
        EXPECT_EQ(goal(), c.guard) << "key " << c.key << " lat " << c.lateral;
        EXPECT_EQ(fighter(DUEL_FIGHTER_STATE, 1), c.guard);
        EXPECT_EQ(b.previous[1], 50);
        EXPECT_EQ(b.attack[1], 2);
    }
    // Observed below every key: record 0's key still gives the side.
    tactic(0, 79, 0);
    // No record matches, so the goal is not rewritten; it has to be 0 beforehand for the guard
    // rule to apply.
    set_fighter(DUEL_FIGHTER_GOAL, 1, 0);
    put16(DUEL_LATERAL_STEPS, 0);
    observe(5);
    EXPECT_TRUE(decide());
    EXPECT_EQ(goal(), 125);
}

TEST_F(DuelDecisions, GuardTakenAtOnceOnlyWhenTheSkillMaskAllows)
{
    tactic(0, 0, 0);
    end_tactics(1);
    observe(2);
    put16(DUEL_LATERAL_STEPS, 0);
    // Two skills share one mask word, so skill 3 uses the word at offset 2.
    put16(static_cast<uint16_t>(DUEL_SKILL_MASKS + 2), 1); // skill 2-3
    put16(DUEL_OPPONENT_SKILL, 3);
    const struct {
        int16_t pass, x;
        bool instant;
        int16_t goal;
    } cases[] = {{5, 160, true, 124}, {21, 160, false, 12}, {21, 159, false, 8}, {37, 100, true, 124}};
    for (const auto& c : cases) {
        b.pass = c.pass;
        set_fighter(DUEL_FIGHTER_X, 1, c.x);
        set_fighter(DUEL_FIGHTER_STATE, 1, 50);
        EXPECT_EQ(decide(), c.instant) << c.pass;
        EXPECT_EQ(goal(), c.goal) << c.pass;
        EXPECT_EQ(b.attack[1], 2) << "button 2 either way";
    }
    // A felled opponent keeps the guard as its goal and steers for it.
    set_fighter(DUEL_FIGHTER_WOUNDS, 1, 4);
    // Pass 21 is refused by the mask, and x is still 100, yet the goal stays 124 instead of
    // becoming 8.
    b.pass = 21;
    EXPECT_FALSE(decide());
    EXPECT_EQ(goal(), 124);
    EXPECT_EQ(b.attack[1], 2);
}

TEST_F(DuelDecisions, NoGuardWhileAHeavyBlowIsUnderWay)
{
    tactic(0, 0, 0);
    end_tactics(1);
    observe(2);
    // A heavy blow by either fighter is enough to keep the goal at 0, so each one is tried with
    // the other's flag cleared.
    for (int heavy = 0; heavy < 2; ++heavy) {
        set_fighter(DUEL_FIGHTER_HEAVY, 0, 0);
        set_fighter(DUEL_FIGHTER_HEAVY, 1, 0);
        set_fighter(DUEL_FIGHTER_HEAVY, heavy, 1);
        EXPECT_FALSE(decide());
        EXPECT_EQ(goal(), 0);
        EXPECT_EQ(b.attack[1], 1) << "a goal below 8 presses button 1";
    }
}

TEST_F(DuelDecisions, ApproachGoalsBecomeGuardsWhenClose)
{
    put16(static_cast<uint16_t>(DUEL_SKILL_MASKS + 6), 0);
    for (uint16_t approach : {16, 24, 31, 17}) {
        // Goals 16, 24 and 31 turn into a guard when dy is less than 24 in either direction; 17 is
        // no approach goal and stays as it is even at 23.
        for (int16_t dy : {23, -23, 24}) {
            tactic(0, 0, approach);
            end_tactics(1);
            observe(2);
            b.dy = dy;
            set_fighter(DUEL_FIGHTER_STATE, 1, 50);
            bool guarded = approach != 17 && dy != 24;
            EXPECT_EQ(decide(), guarded) << approach << " dy " << dy;
            EXPECT_EQ(goal(), guarded ? 124 : approach);
        }
    }
}

// The nine entries of next are the states that directions 0 to 8 lead to from state 50.
struct DirectionCase {
    std::vector<uint8_t> next;
    uint16_t goal;
    int16_t direction;
    int16_t attack;
};

TEST_F(DuelDecisions, DirectionLeadsToTheGoalElseRunsOnElseNone)
{
    // The whole row is searched for the goal, and a later match replaces an earlier one; failing
    // that, the first run-on counts, and failing that, the neutral 4. Button 1 depends on the goal
    // alone: 7 and 62 press it, 8 and 61 do not.
    const DirectionCase cases[] = {
        {{40, 1, 40, 3, 40, 5, 6, 7, 9}, 40, 4, 0},   // the last of the goal's directions
        {{1, 0xFE, 51, 3, 4, 5, 6, 7, 9}, 40, 1, 0},  // the first run-on: FEh
        {{1, 2, 51, 3, 4, 0xFE, 6, 7, 9}, 40, 2, 0},  // the first run-on: state + 1
        {{1, 2, 51, 3, 4, 0xFE, 40, 7, 9}, 40, 6, 0}, // a goal beats a run-on
        {{1, 2, 3, 5, 4, 5, 6, 7, 9}, 40, 4, 0},      // none
        {{1, 2, 3, 5, 4, 5, 7, 7, 9}, 7, 7, 1},       // below 8: button 1
        {{1, 2, 3, 5, 4, 5, 8, 8, 9}, 8, 7, 0},       {{1, 2, 3, 61, 4, 5, 6, 7, 9}, 61, 3, 0},
        {{1, 2, 3, 62, 4, 5, 6, 7, 9}, 62, 3, 1}, // 62 and above: button 1
    };
    for (const DirectionCase& c : cases) {
        tactic(0, 0, c.goal);
        end_tactics(1);
        observe(2);
        state_row(50, 0xFF, c.next);
        // Run-ons are judged against the current state, so it must be 50 for entry 51 to count as
        // one.
        set_fighter(DUEL_FIGHTER_STATE, 1, 50);
        EXPECT_FALSE(decide());
        EXPECT_EQ(b.direction, c.direction) << "goal " << c.goal;
        EXPECT_EQ(b.attack[1], c.attack) << "goal " << c.goal;
    }
}

} // namespace
