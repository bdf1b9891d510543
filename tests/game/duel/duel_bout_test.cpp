// The bout: its small arithmetic routines, the start, the pass (end tests,
// moves, clamps, the withdrawal, relations), the state transition with its
// branch, guard, hold and fall, and whole bouts on the kit's fight.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/duel/duel.h"
#include "game/duel/duel_calls.h"
#include "tests/game/duel/bout_rig.h"
#include "tests/support/clash_fight.h"

namespace {

class DuelBoutTest : public BoutRig {
  protected:
    // Runs a routine of the duel and returns what it left in AX, read as a signed word.
    int16_t call_value(void (*routine)(), std::initializer_list<uint16_t> args)
    {
        call(routine, args);
        return static_cast<int16_t>(cpu.ax);
    }
    // A move-table entry k.
    void move(uint16_t k, uint16_t state, int16_t dx, int16_t dy)
    {
        // An entry is three words: the state it belongs to, then the sideways and the depth
        // movement.
        auto at = static_cast<uint16_t>(DUEL_MOVE_TABLE + DUEL_MOVE_STEP_SIZE * k);
        put16(at, state);
        put16(static_cast<uint16_t>(at + 2), static_cast<uint16_t>(dx));
        put16(static_cast<uint16_t>(at + 4), static_cast<uint16_t>(dy));
    }
};

struct ClampCase {
    int16_t v, lo, hi, expected;
};

TEST_F(DuelBoutTest, ClampSignAndRandom)
{
    // The last row has lo above hi: 9 is not below 5, so the test against hi decides and gives 3.
    const ClampCase clamps[] = {{5, 0, 7, 5},
                                {-1, 0, 7, 0},
                                {8, 0, 7, 7},
                                {-5, -1, 0, -1},
                                {3, -1, 0, 0},
                                {200, 60, 999, 200},
                                // lo is tested first: an empty range gives lo below it
                                {0, 5, 3, 5},
                                {9, 5, 3, 3}};
    for (const ClampCase& c : clamps) {
        EXPECT_EQ(call_value(duel_clamp, {static_cast<uint16_t>(c.v), static_cast<uint16_t>(c.lo),
                                          static_cast<uint16_t>(c.hi)}),
                  c.expected)
            << c.v << " in " << c.lo << ".." << c.hi;
    }
    // Both ends of the 16-bit range are included, since -32768 has no positive counterpart in a
    // signed word.
    const std::pair<int16_t, int16_t> signs[] = {{5, 1}, {-32768, -1}, {0, 0}, {32767, 1}, {-1, -1}};
    for (const auto& [v, s] : signs) {
        EXPECT_EQ(call_value(duel_sign, {static_cast<uint16_t>(v)}), s) << v;
    }
    // A fixed seed makes the five draws below repeatable.
    put16(10854, 1);
    put16(10856, 0);
    std::vector<int16_t> draws;
    for (int k = 0; k < 5; ++k) {
        draws.push_back(call_value(duel_random, {8}));
    }
    EXPECT_EQ(draws, (std::vector<int16_t>{0, 4, 1, 6, 4}));
    // A range of 0 must answer 0.
    EXPECT_EQ(call_value(duel_random, {0}), 0);
}

TEST_F(DuelBoutTest, TicksAreResetAndReadAfterTheWait)
{
    put16(DUEL_TICK_COUNT, 9);
    call(duel_reset_ticks, {});
    EXPECT_EQ(get16(DUEL_TICK_COUNT), 0);
    // Each wait adds three ticks, so an answer of 3 after the reset shows that the count is read
    // after the wait; read before it, the answer would be 0.
    ticks_per_wait = 3;
    EXPECT_EQ(call_value(duel_read_ticks, {}), 3);
    EXPECT_EQ(waits, 1);
}

struct RelationCase {
    int16_t dx;
    int16_t steps;
};

TEST_F(DuelBoutTest, LateralStepsRoundAndDepthReachEndsAt24)
{
    // Steps begin at 8 and 24 on one side and at -9, -24 and -40 on the other. The two sides are
    // not mirror images: 8 is already one step, while -8 is still none.
    const RelationCase cases[] = {{7, 0},    {8, 1},    {23, 1},   {24, 2},   {-8, 0},  {-9, -1},
                                  {-23, -1}, {-24, -2}, {-25, -2}, {-39, -2}, {-40, -3}};
    for (const RelationCase& c : cases) {
        DuelBout b;
        // Set beforehand to show that the relations clear the parry of the pass before.
        b.parried = 1;
        // The depth is 120 - 97 = 23, the last value within reach; the case after the loop takes
        // 24.
        place(100, 120, static_cast<int16_t>(100 + c.dx), 97);
        duel_bout_relations(b);
        EXPECT_EQ(fighter(DUEL_LATERAL_STEPS, 0), c.steps) << "dx " << c.dx;
        EXPECT_EQ(b.dx, c.dx);
        EXPECT_EQ(b.dy, 23);
        EXPECT_EQ(b.reach, 1);
        EXPECT_EQ(b.parried, 0);
    }
    DuelBout b;
    place(100, 120, 100, 96);
    duel_bout_relations(b);
    EXPECT_EQ(b.reach, 0) << "24 apart in depth";
}

TEST_F(DuelBoutTest, StartPlacesBothFightersInTheStance)
{
    // The seed settles the start's draw of a plan, which is checked at the end.
    put16(10854, 1);
    put16(10856, 0);
    // Leftovers of an earlier bout: the start must clear the heavy flag, the previous state and
    // the hold, but keep the opponent's wounds.
    set_fighter(DUEL_FIGHTER_WOUNDS, 1, 2);
    set_fighter(DUEL_FIGHTER_HEAVY, 0, 1);
    DuelBout b;
    b.previous[0] = 5;
    b.hold[1] = 3;
    duel_bout_start(b);
    EXPECT_EQ(fighter(DUEL_FIGHTER_X, 0), 160);
    EXPECT_EQ(fighter(DUEL_FIGHTER_X, 1), 160);
    EXPECT_EQ(fighter(DUEL_FIGHTER_Y, 0), 120);
    EXPECT_EQ(fighter(DUEL_FIGHTER_Y, 1), 80);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(fighter(DUEL_FIGHTER_STATE, i), 2);
        EXPECT_EQ(fighter(DUEL_FIGHTER_HEAVY, i), 0);
        EXPECT_EQ(b.previous[i], -1);
        EXPECT_EQ(b.hold[i], 0);
        for (int16_t h : b.history[i]) {
            EXPECT_EQ(h, 62);
        }
    }
    EXPECT_EQ(fighter(DUEL_FIGHTER_WOUNDS, 1), 2) << "the opponent's wounds carry over";
    EXPECT_EQ(get16(DUEL_EXIT_CODE), 1);
    EXPECT_EQ(played(), (std::vector<uint16_t>{78}));
    EXPECT_EQ(modes(), (std::vector<uint16_t>{2}));
    EXPECT_EQ(b.plan, 0) << "random(8) after seed 1";
}

TEST_F(DuelBoutTest, PlayerWoundedBeforeStartsWithExactlyOneWound)
{
    // Whatever number is brought, even the 4 of a felled fighter, the bout begins with one fresh
    // wound. Its effects are those of a single wound: the hit state, 8 of knock-back from 120 to
    // 128, and sound 26 after the opening sound 78.
    for (int16_t brought : {1, 3, 4}) {
        sounds.clear();
        stand_ins.clear();
        set_fighter(DUEL_FIGHTER_WOUNDS, 0, brought);
        DuelBout b;
        duel_bout_start(b);
        EXPECT_EQ(fighter(DUEL_FIGHTER_WOUNDS, 0), 1) << brought;
        EXPECT_EQ(fighter(DUEL_FIGHTER_STATE, 0), DUEL_STATE_HIT);
        EXPECT_EQ(fighter(DUEL_FIGHTER_Y, 0), 128);
        EXPECT_EQ(played(), (std::vector<uint16_t>{78, 26}));
        EXPECT_EQ(modes(), (std::vector<uint16_t>{2, 1})) << "one wound against none";
    }
}

TEST_F(DuelBoutTest, MovesOfTheNewStatesAreMirroredForTheOpponentAndClamped)
{
    // State 2 has two entries and both apply, giving 5 + 1 = 6 sideways and 3 + 1 = 4 in depth.
    // The player goes to 100 + 6 and 130 - 4, the opponent to 100 - 6 and 90 + 4.
    move(0, 2, 5, 3);
    move(1, 40, -300, 0);
    move(2, 2, 1, 1);
    // Ends the table after the three entries above, at byte 3 * 6 = 18, so that the kit's own
    // later moves do not add to the sums.
    put16(static_cast<uint16_t>(DUEL_MOVE_TABLE + 18), 0xFFFF);
    DuelBout b; // previous -1: both states count as new
    place(100, 130, 100, 90);
    set_fighter(DUEL_FIGHTER_STATE, 0, 2);
    set_fighter(DUEL_FIGHTER_STATE, 1, 2);
    duel_bout_move(b);
    EXPECT_EQ(fighter(DUEL_FIGHTER_X, 0), 106);
    EXPECT_EQ(fighter(DUEL_FIGHTER_Y, 0), 126);
    EXPECT_EQ(fighter(DUEL_FIGHTER_X, 1), 94);
    EXPECT_EQ(fighter(DUEL_FIGHTER_Y, 1), 94);
    EXPECT_EQ(stand_in_args(SHOW_PAGE).size(), 1u) << "redrawn";

    // Only a changed state moves; x stays within 48..276.
    b.previous[0] = 2;
    // The opponent's -300 is mirrored to +300: 94 + 300 = 394, which is then limited to 276.
    set_fighter(DUEL_FIGHTER_STATE, 1, 40);
    duel_bout_move(b);
    EXPECT_EQ(fighter(DUEL_FIGHTER_X, 0), 106);
    EXPECT_EQ(fighter(DUEL_FIGHTER_X, 1), 276);
}

struct DepthCase {
    int16_t player_y, opponent_y;
    int16_t expected_player, expected_opponent;
};

TEST_F(DuelBoutTest, DepthKeepsTheFightersApart)
{
    // Fighters that are too close are set 16 apart. In these rows the opponent gives way when the
    // player is at 110 or more (110/100 becomes 110/94), otherwise the player does (109/100
    // becomes 116/100). The outer limits come after that: for 60/50 the player goes to 50 + 16 =
    // 66, then the opponent is raised to 60, leaving a gap of only 6.
    const DepthCase cases[] = {
        {120, 80, 120, 80}, {170, 40, 160, 60}, {115, 110, 115, 99}, {110, 100, 110, 94},
        {100, 90, 106, 90}, {100, 70, 100, 70}, {60, 50, 66, 60},    {109, 100, 116, 100},
    };
    for (const DepthCase& c : cases) {
        DuelBout b;
        b.previous[0] = 2;
        b.previous[1] = 3; // the opponent's state changed, without a move
        place(160, c.player_y, 160, c.opponent_y);
        set_fighter(DUEL_FIGHTER_STATE, 0, 2);
        set_fighter(DUEL_FIGHTER_STATE, 1, 2);
        duel_bout_move(b);
        EXPECT_EQ(fighter(DUEL_FIGHTER_Y, 0), c.expected_player) << c.player_y << "/" << c.opponent_y;
        EXPECT_EQ(fighter(DUEL_FIGHTER_Y, 1), c.expected_opponent) << c.player_y << "/" << c.opponent_y;
    }
}

TEST_F(DuelBoutTest, WithdrawalCountsChangedPassesAtTheNearEdge)
{
    // The previous states stay at -1 through these calls, so each one counts as a pass with a
    // changed state.
    DuelBout b;
    // Starts just under the limit: a count of 32 still lets the bout run, and 33 ends it.
    put16(DUEL_WITHDRAW_COUNT, 31);
    place(160, 160, 160, 80);
    set_fighter(DUEL_FIGHTER_STATE, 0, 2);
    set_fighter(DUEL_FIGHTER_STATE, 1, 2);
    duel_bout_move(b);
    EXPECT_EQ(get16(DUEL_WITHDRAW_COUNT), 32);
    EXPECT_EQ(get16(DUEL_OUTCOME), DUEL_RUNNING);
    duel_bout_move(b);
    EXPECT_EQ(get16(DUEL_WITHDRAW_COUNT), 33);
    EXPECT_EQ(get16(DUEL_OUTCOME), DUEL_PLAYER_WITHDREW);

    // A fall found earlier in the pass stays the outcome.
    put16(DUEL_OUTCOME, DUEL_OPPONENT_FELLED);
    duel_bout_move(b);
    EXPECT_EQ(get16(DUEL_WITHDRAW_COUNT), 34);
    EXPECT_EQ(get16(DUEL_OUTCOME), DUEL_OPPONENT_FELLED);

    // Away from the edge nothing is counted.
    place(160, 159, 160, 80);
    // One short of the near edge at 160 is enough to stop the counting; the count is kept, not
    // reset.
    duel_bout_move(b);
    EXPECT_EQ(get16(DUEL_WITHDRAW_COUNT), 34);
}

// `attack` is the number of the button pressed, 0 for none, and `next` is the row's byte for
// `direction`.
struct TransitionCase {
    uint8_t branch;
    int16_t attack;
    int16_t direction;
    uint8_t next;
    int16_t expected;
};

TEST_F(DuelBoutTest, TransitionTakesTheBranchOrTheDirectionsNextState)
{
    // Branch and next bytes are signed: 0xBA is 186 - 256 = -70. A negative branch is taken with
    // button 1, a positive one without it, and 0xFF means none. In next, 0xFE gives 50 + 1 = 51
    // and 0xFD keeps 50, while 0xF0 becomes the state -16.
    const TransitionCase cases[] = {
        {0xFF, 1, 5, 30, 30},    // no branch
        {0xBA, 1, 5, 30, 70},    // -70 with button 1
        {0xBA, 0, 5, 30, 30},    // -70 without it
        {0xBA, 2, 5, 30, 30},    // button 2 is not button 1
        {0x14, 0, 5, 30, 20},    // 20 without button 1
        {0x14, 1, 5, 30, 30},    // ... but not with it
        {0xFF, 0, 5, 0xFE, 51},  // the next state number
        {0xFF, 0, 5, 0xFD, 50},  // stay
        {0xFF, 0, 0, 0xF0, -16}, // taken as it stands
    };
    for (const TransitionCase& c : cases) {
        // The other eight directions lead to state 1, so a step that reads the wrong byte gives a
        // wrong state.
        std::vector<uint8_t> next(9, 1);
        next[static_cast<size_t>(c.direction)] = c.next;
        state_row(50, c.branch, next);
        DuelBout b;
        b.parried = 1; // the opponent's step keeps the direction given
        b.direction = c.direction;
        b.attack[1] = c.attack;
        set_fighter(DUEL_FIGHTER_STATE, 1, 50);
        duel_fighter_step(b, 1);
        // The step saves the state it started from, which is how later parts of the pass can tell
        // that a state has changed.
        EXPECT_EQ(b.previous[1], 50);
        EXPECT_EQ(fighter(DUEL_FIGHTER_STATE, 1), c.expected)
            << "branch " << int{c.branch} << " attack " << c.attack << " next " << int{c.next};
    }
}

TEST_F(DuelBoutTest, HoldKeepsAStateItsHoldPlusOnePass)
{
    // The first pass enters 51 and takes its hold of 2, the next two passes use that up, and the
    // fourth moves on to 52.
    state_row(50, 0xFF, std::vector<uint8_t>(9, 51), 0);
    state_row(51, 0xFF, std::vector<uint8_t>(9, 52), 2);
    // One DuelBout serves all four passes, because the remaining hold is kept in it.
    DuelBout b;
    b.parried = 1;
    set_fighter(DUEL_FIGHTER_STATE, 1, 50);
    std::vector<int16_t> states;
    for (int pass = 0; pass < 4; ++pass) {
        duel_fighter_step(b, 1);
        states.push_back(fighter(DUEL_FIGHTER_STATE, 1));
    }
    EXPECT_EQ(states, (std::vector<int16_t>{51, 51, 51, 52}));
}

TEST_F(DuelBoutTest, WeakOpponentHoldsItsWindUpsLonger)
{
    // The extra hold is 5 less the skill, and never below 0: skill 3 adds 2, while 5 and 7 add
    // nothing.
    const std::pair<int16_t, int16_t> cases[] = {{0, 5}, {3, 2}, {5, 0}, {7, 0}};
    for (const auto& [skill, extra] : cases) {
        for (uint16_t wind_up : {67, 79, 90, 109, 114}) {
            // The empty list leaves the row's next bytes alone; only its hold of 1 matters here.
            state_row(wind_up, 0xFF, {}, 1);
            // State 50 leads to the wind-up in all nine directions, so the direction of the step
            // makes no difference.
            state_row(50, 0xFF, std::vector<uint8_t>(9, static_cast<uint8_t>(wind_up)));
            put16(DUEL_OPPONENT_SKILL, static_cast<uint16_t>(skill));
            DuelBout b;
            b.parried = 1;
            set_fighter(DUEL_FIGHTER_STATE, 1, 50);
            duel_fighter_step(b, 1);
            EXPECT_EQ(b.hold[1], 1 + extra) << "skill " << skill << " state " << wind_up;
        }
    }
    // The player's wind-ups are held by their rows alone.
    state_row(50, 0xFF, std::vector<uint8_t>(9, 67));
    // Skill 0 would add 5 to an opponent's wind-up, so a hold of 1 shows that the skill is not
    // applied to the player. Row 67 still has the hold given in the loop.
    put16(DUEL_OPPONENT_SKILL, 0);
    DuelBout b;
    set_fighter(DUEL_FIGHTER_STATE, 0, 50);
    duel_fighter_step(b, 0);
    EXPECT_EQ(b.hold[0], 1);
}

TEST_F(DuelBoutTest, FelledFighterFallsOneFramePerPass)
{
    // Four wounds mark the fighter as felled, and 127 is the state a felling blow puts it in. From
    // there each step adds one, without using the state rows.
    set_fighter(DUEL_FIGHTER_WOUNDS, 1, 4);
    set_fighter(DUEL_FIGHTER_STATE, 1, 127);
    DuelBout b;
    b.parried = 1;
    b.hold[1] = 3; // holding does not stop the fall
    std::vector<int16_t> states;
    for (int pass = 0; pass < 6; ++pass) {
        duel_fighter_step(b, 1);
        states.push_back(fighter(DUEL_FIGHTER_STATE, 1));
    }
    EXPECT_EQ(states, (std::vector<int16_t>{128, 129, 130, 131, 132, 133}));
    EXPECT_EQ(count(DUEL_CALL_KEY_READY), 0) << "no hot keys for a felled fighter";
}

TEST_F(DuelBoutTest, BothFallenInOnePassGiveTheOpponentsFall)
{
    // Both fighters are at 132 with four wounds, so both end tests succeed. The player's fall
    // sends mode 0 and the opponent's mode 5 after it, and the later test leaves its outcome.
    set_fighter(DUEL_FIGHTER_STATE, 0, 132);
    set_fighter(DUEL_FIGHTER_STATE, 1, 132);
    set_fighter(DUEL_FIGHTER_WOUNDS, 0, 4);
    set_fighter(DUEL_FIGHTER_WOUNDS, 1, 4);
    DuelBout b;
    // Differs from 132, so the pass sees a change and draws.
    b.previous[0] = 131;
    b.previous[1] = 131;
    b.pass = 20;
    // A single wait gives the seven ticks a pass needs.
    ticks_per_wait = 7;
    EXPECT_TRUE(duel_bout_pass(b));
    EXPECT_EQ(get16(DUEL_OUTCOME), DUEL_OPPONENT_FELLED);
    EXPECT_EQ(modes(), (std::vector<uint16_t>{0, 5}));
    EXPECT_EQ(b.pass, 21);
    // The history keeps sixteen states and is indexed by the pass modulo 16: pass 21 is stored at
    // 5.
    EXPECT_EQ(b.history[0][21 & 15], 132);
    EXPECT_EQ(stand_in_args(SHOW_PAGE).size(), 1u) << "state 132 is still drawn";
    EXPECT_EQ(fighter(DUEL_FIGHTER_STATE, 0), 133) << "and the steps still run";
}

TEST_F(DuelBoutTest, PassWaitsForSevenTicks)
{
    DuelBout b;
    // Previous and present states are equal, so the pass has nothing to redraw.
    b.previous[0] = 2;
    b.previous[1] = 2;
    set_fighter(DUEL_FIGHTER_STATE, 0, 2);
    set_fighter(DUEL_FIGHTER_STATE, 1, 2);
    place(160, 120, 160, 80);
    // The count goes 2, 4, 6, 8: three waits are not enough, and the fourth passes 7.
    ticks_per_wait = 2;
    duel_bout_pass(b);
    EXPECT_EQ(waits, 4);
    EXPECT_EQ(get16(DUEL_TICK_COUNT), 8);
    EXPECT_TRUE(stand_in_args(SHOW_PAGE).empty()) << "nothing changed, nothing drawn";
}

TEST_F(DuelBoutTest, EscapeWordEndsTheBoutOnlyAsThePassesLastKey)
{
    // Taken in the player's step, it is reset by the opponent's.
    DuelBout b;
    place(160, 120, 160, 80);
    // With a single key waiting, the player's step takes it; the opponent's step then finds none
    // and sets the key back to -1.
    keys = {0x001B};
    ticks_per_wait = 7;
    EXPECT_TRUE(duel_bout_pass(b));
    EXPECT_EQ(b.key, -1);

    // Each of the two steps takes one key, so the escape word falls to the opponent's step and is
    // still there when the pass is over.
    keys = {0x1E61, 0x001B};
    // Forgets the calls of the pass above, so that the count below covers the whole bout alone.
    gates.clear();
    call(duel_bout, {});
    // Escape ends the bout without choosing a winner or a withdrawal.
    EXPECT_EQ(get16(DUEL_OUTCOME), DUEL_RUNNING);
    EXPECT_EQ(count(DUEL_CALL_KEY_READY), 2) << "one pass";
    EXPECT_EQ(stand_in_args(WAIT_RETRACES), (std::vector<uint16_t>{120}));
}

} // namespace

namespace {

// Ends a bout that runs away: thrown from the trace hook.
struct TooManyPasses {};
// At namespace scope because the trace hook's lambda captures nothing.
int passes = 0;

TEST_F(DuelBoutTest, AttackingOpponentClosesInAndFellsAStandingPlayer)
{
    ClashBuilder clash;
    clash_attacking_tactics(clash);
    load(clash);
    // The constructor set the keyboard at rest in the image loaded then, so it is done again after
    // load(clash).
    put8(DUEL_KEY_HORIZONTAL, 128);
    put8(DUEL_KEY_VERTICAL, 128);
    // From skill 5 upwards the opponent's wind-ups get no extra hold, so it strikes without added
    // delay.
    put16(DUEL_OPPONENT_SKILL, 7);
    // With a fixed seed the whole bout runs the same way each time.
    put16(10854, 1);
    put16(10856, 0);
    ticks_per_wait = 7;
    passes = 0;
    runtime_hooks.duel_trace_hook = [](TraceId id) {
        // The counter goes up only when this routine is entered, since the id is compared first.
        // Past 500 the exception gets out of a bout that would otherwise hang the test.
        if (id == trace_id(0x1000, 0x20A4) && ++passes > 500) {
            throw TooManyPasses{};
        }
    };
    call(duel_bout, {});
    EXPECT_EQ(get16(DUEL_OUTCOME), DUEL_PLAYER_FELLED);
    EXPECT_EQ(fighter(DUEL_FIGHTER_WOUNDS, 0), 4);
    EXPECT_EQ(fighter(DUEL_FIGHTER_WOUNDS, 1), 0);
    EXPECT_GT(fighter(DUEL_FIGHTER_Y, 1), 80) << "it came forward";
    std::vector<uint16_t> sounds = played();
    EXPECT_EQ(sounds.front(), 78);
    // Two is the fewest blows that can fell: a heavy blow may give two wounds at once, so 0 can
    // become 2 and then 4.
    EXPECT_GE(std::count(sounds.begin(), sounds.end(), 26), 2) << "the player's wounds";
    EXPECT_EQ(modes().back(), 0) << "the player's fall";
    // A tighter bound than the 500 of the hook: the bout must not merely end, but end reasonably
    // soon.
    EXPECT_LT(passes, 200);
}

} // namespace
