// The two-fighter form alone, on the tables of the kit's duel fight in the
// form's variant: its start, fighter 0's input and control flag, the
// arena's bounds, moves of held frames and the blows.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/support/clash_fight.h"
#include "tests/support/clash_form_fight.h"
#include "unwired/duel_form.h"

namespace {

constexpr uint16_t STATE_TABLE = 2700, ROW = 24;
constexpr uint8_t CENTRE = 128;

class DuelForm : public testing::Test {
  protected:
    DuelForm()
    {
        clash_form_fight(clash);
        image = clash_data_image(clash);
        duel_form_set_tables(image.data());
        duel_form_start(&r, 6, 0, false, 12345);
    }
    // Frame f's hold word and its nine next frames.
    void set_row(int16_t frame, uint16_t hold, uint8_t next)
    {
        auto at = static_cast<size_t>(STATE_TABLE + ROW * frame);
        image[at + 4] = static_cast<uint8_t>(hold);
        image[at + 5] = static_cast<uint8_t>(hold >> 8);
        for (size_t d = 0; d < 9; ++d) {
            image[at + 15 + d] = next;
        }
        duel_form_set_tables(image.data());
    }
    ClashBuilder clash;
    std::vector<uint8_t> image;
    DuelFormRecord r{};
};

TEST_F(DuelForm, StartsInStanceWithTheSeedSteppedOnce)
{
    EXPECT_EQ(r.a0, 160);
    EXPECT_EQ(r.a1, 160);
    EXPECT_EQ(r.b0, 120);
    EXPECT_EQ(r.b1, 80);
    EXPECT_EQ(r.frame0, 2);
    EXPECT_EQ(r.frame1, 2);
    EXPECT_EQ(r.last0, -1);
    EXPECT_EQ(r.last1, -1);
    uint32_t seed = 12345u * 214013u + 2531011u;
    EXPECT_EQ(r.seed, seed);
    EXPECT_EQ(r.choice, static_cast<int16_t>((seed >> 28) & 7));
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(r.history0[k], 62);
        EXPECT_EQ(r.history1[k], 62);
    }
    EXPECT_EQ(r.look_back_skill, 6);

    duel_form_start(&r, 2, 1, true, 7);
    EXPECT_EQ(r.hits0, 1);
    EXPECT_EQ(r.frame0, 39);
    EXPECT_EQ(r.b0, 128);
    EXPECT_EQ(r.b1, 80);
    EXPECT_EQ(r.choice_bias, 1);
}

TEST_F(DuelForm, FighterZerosInputFollowsTheFrameTableUnlessControlIsSet)
{
    // From the stance: up goes to 16, the first button alone to 70.
    DuelFormRecord up = r, button = r, guard = r;
    duel_form_step(&up, CENTRE, 10, 0, 0);
    EXPECT_EQ(up.last0, 2);
    EXPECT_EQ(up.frame0, 16);
    duel_form_step(&button, CENTRE, CENTRE, 1, 0);
    EXPECT_EQ(button.mode0, 1);
    EXPECT_EQ(button.frame0, 70);
    duel_form_step(&guard, 10, CENTRE, 0, 1);
    EXPECT_EQ(guard.mode0, 2);
    EXPECT_EQ(guard.frame0, 125) << "the second button's move to the left";

    r.control = 1;
    DuelFormRecord a = r, b = r;
    duel_form_step(&a, 0, 0, 1, 1);
    duel_form_step(&b, 255, 255, 0, 0);
    EXPECT_EQ(a.frame0, b.frame0);
    EXPECT_EQ(a.mode0, b.mode0);
    EXPECT_EQ(a.b0, b.b0);
}

TEST_F(DuelForm, EqualFirstCoordinatesStayInsideTheArenaAtDistanceZero)
{
    for (int16_t start : {int16_t{20}, int16_t{300}}) {
        SCOPED_TRACE(start);
        duel_form_start(&r, 6, 0, false, 1);
        r.a0 = r.a1 = start;
        duel_form_step(&r, CENTRE, CENTRE, 0, 0);
        EXPECT_EQ(r.a0, r.a1);
        EXPECT_EQ(r.a0, start < 48 ? 48 : 276);
        EXPECT_EQ(r.distance, 0);
    }
}

TEST_F(DuelForm, AHeldFrameMovesItsFighterOnce)
{
    // Frame 14 moves fighter 0 by +10 and is held, then stays.
    set_row(14, 3, 0xFD);
    r.frame0 = 14;
    r.last0 = 2;
    std::vector<int16_t> a;
    for (int k = 0; k < 6; ++k) {
        duel_form_step(&r, CENTRE, CENTRE, 0, 0);
        a.push_back(r.a0);
        EXPECT_EQ(r.frame0, 14);
    }
    EXPECT_EQ(a, std::vector<int16_t>(6, 170));
}

TEST_F(DuelForm, TheFourthBlowFellsAndNoMoreAreTaken)
{
    for (int16_t n = 1; n <= 3; ++n) {
        duel_form_take_blow(&r, 1);
        EXPECT_EQ(r.hits1, n);
        EXPECT_EQ(r.frame1, 39);
        EXPECT_EQ(r.b1, 80 - 8 * n) << "pushed back";
    }
    duel_form_take_blow(&r, 1);
    EXPECT_EQ(r.hits1, 4);
    EXPECT_EQ(r.frame1, 127);
    r.frame1 = 128;
    duel_form_take_blow(&r, 1);
    EXPECT_EQ(r.hits1, 4);
    EXPECT_EQ(r.frame1, 128);

    // A blow of a striking fighter may count twice, never past three
    // before the last.
    int doubled = 0;
    for (uint32_t seed = 0; seed < 32; ++seed) {
        duel_form_start(&r, 6, 0, false, seed);
        r.strike1 = 1;
        duel_form_take_blow(&r, 0);
        EXPECT_TRUE(r.hits0 == 1 || r.hits0 == 2);
        doubled += r.hits0 == 2;
        r.hits0 = 3;
        duel_form_take_blow(&r, 0);
        EXPECT_EQ(r.hits0, 4);
    }
    EXPECT_GT(doubled, 0);
    EXPECT_LT(doubled, 32);
}

TEST_F(DuelForm, FighterOneLooksBackAtMostFourteenSteps)
{
    // The history entry b steps back holds frame 40 + b and the tactic keyed
    // by it plans that frame, so the plan tells how far fighter 1 looked.
    std::vector<ClashTactic> tactics{clash_tactic(2, 2, 2)};
    for (uint16_t b = 1; b < 16; ++b) {
        tactics.push_back(clash_tactic(40 + b, 40 + b, 40 + b));
    }
    clash_tactics(clash, tactics);
    image = clash_data_image(clash);
    duel_form_set_tables(image.data());
    // Up to 10 - 2 x skill steps back, never more than 15: a caller's skill
    // below zero meets the bound.
    struct Case {
        int16_t skill;
        int furthest;
    } cases[] = {{0, 9}, {-3, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill);
        std::set<int> backs, expected;
        for (uint32_t seed = 0; seed < 600; ++seed) {
            duel_form_start(&r, c.skill, 0, false, seed);
            for (int b = 1; b < 16; ++b) {
                r.history0[(1 - b) & 15] = static_cast<int16_t>(40 + b);
            }
            duel_form_step(&r, CENTRE, CENTRE, 0, 0); // the step writes frame 2 at 0 back
            backs.insert(r.planned1 == 2 ? 0 : r.planned1 - 40);
        }
        for (int b = 0; b <= c.furthest; ++b) {
            expected.insert(b);
        }
        EXPECT_EQ(backs, expected);
    }
}

TEST_F(DuelForm, AFallenFighterEndsTheFight)
{
    r.frame1 = 132;
    r.last1 = 132;
    EXPECT_EQ(duel_form_step(&r, CENTRE, CENTRE, 0, 0), 2);
    duel_form_start(&r, 6, 0, false, 1);
    r.b0 = 160;
    r.edge_count = 32;
    r.last0 = 0;
    EXPECT_EQ(duel_form_step(&r, CENTRE, CENTRE, 0, 0), 3) << "the 33rd step at the edge";

    // Leaving never replaces a fall found in the same step.
    duel_form_start(&r, 6, 0, false, 1);
    r.b0 = 160;
    r.edge_count = 32;
    r.last0 = 0;
    r.frame1 = r.last1 = 132;
    EXPECT_EQ(duel_form_step(&r, CENTRE, CENTRE, 0, 0), 2);
}

} // namespace
