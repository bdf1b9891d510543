// Army strength, the ranking by it, the effective strength with the claims
// between the persons, the rivals' ranking, and the scaling by 128ths.
#include <gtest/gtest.h>

#include <vector>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_data.h"
#include "tests/support/realm_person_kit.h"

namespace {

// Sets the five fields that the strength cases vary and leaves the rest of the record at its
// defaults. The arguments run honor, troops, swordsmanship, generalship, land, and the case tables
// below pass them by position.
PersonRecord attributes(int16_t honor, int16_t troops, int16_t swordsmanship, int16_t generalship,
                        int16_t land)
{
    PersonRecord p;
    p.honor = honor;
    p.troops = troops;
    p.swordsmanship = swordsmanship;
    p.generalship = generalship;
    p.land = land;
    return p;
}

// Army strengths 196, 124 and -27 at stages 1 and 2.
const PersonRecord STRONG = attributes(50, 40, 30, 20, 60);
// Differs from STRONG in honor alone. That gives the gap of 72 (196 - 124) from which several
// margins below are worked out.
const PersonRecord MIDDLE = attributes(10, 40, 30, 20, 60);
const PersonRecord WEAKEST = attributes(1, 1, 1, 1, 1);

// Puts persons into the program's records, runs a routine through call_far and reads the results
// back from the same records. ranks() and margins() show what the last ranking call stored there,
// so a test has to make that call first.
class RealmArmyTest : public RealmPersonRig {
  protected:
    // Overwrites slot 1 with the given person and asks for the strength of that slot, so the stage
    // must be set beforehand. The cast restores the sign of the returned word: 65509 becomes -27.
    int16_t strength(const PersonRecord& p)
    {
        put_person(1, p);
        return static_cast<int16_t>(call_far(army_strength, {1}));
    }
    // Reads all six slots, more than the tests rank, so that a write beyond the person count shows
    // up as well.
    std::vector<int16_t> ranks()
    {
        std::vector<int16_t> out;
        for (int k = 0; k < 6; ++k) {
            out.push_back(person(k).army_rank);
        }
        return out;
    }
    std::vector<int16_t> margins()
    {
        std::vector<int16_t> out;
        for (int k = 0; k < 6; ++k) {
            out.push_back(person(k).strength_margin);
        }
        return out;
    }
};

TEST_F(RealmArmyTest, ArmyStrengthByStage)
{
    struct Case {
        const char* what;
        PersonRecord person;
        uint16_t stage;
        int16_t strength;
    };
    // Stage 3 adds 60 for 40 troops (196 to 256) and 30 for 20 troops (129 to 159), so a doubled
    // troop counts one and a half points more. Honor below 16 costs twice the distance: 12 at 10,
    // 2 at 15.
    const Case cases[] = {
        {"stage 1", STRONG, 1, 196},
        {"stage 2", STRONG, 2, 196},
        {"stage 3 counts the troops twice", STRONG, 3, 256},
        {"honor 10 costs 12", MIDDLE, 1, 124},
        {"all at 1", WEAKEST, 1, -27},
        {"honor 15 costs 2", attributes(15, 40, 30, 20, 60), 1, 142},
        {"honor 16 costs nothing", attributes(16, 40, 30, 20, 60), 1, 145},
        // Land 100: a quarter in full, a third of troops + 16 only, also at
        // stage 3 where the troops count twice.
        {"land above the troops", attributes(20, 20, 30, 30, 100), 1, 129},
        {"land clamped to the plain troops at stage 3", attributes(20, 20, 30, 30, 100), 3, 159},
        {"negative land: its quarter counts, the third of none", attributes(20, 20, 0, 0, -8), 1, 57},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_stage(c.stage);
        EXPECT_EQ(strength(c.person), c.strength);
    }
}

TEST_F(RealmArmyTest, StrongestArmyRanksAndSumsTheShortfalls)
{
    // Each term of the margin is truncated on its own: -83 - 56 - 83 for
    // the last person, not (-223 - 151 - 223) * 3 / 8 = -223.
    put_person(0, STRONG);
    put_person(1, MIDDLE);
    put_person(2, STRONG);
    put_person(3, WEAKEST);
    set_period_counter(3);
    EXPECT_EQ(call_far(realm_strongest_army), 0);
    std::vector<int16_t> strengths;
    for (int k = 0; k < 4; ++k) {
        strengths.push_back(person(k).army_strength);
    }
    EXPECT_EQ(strengths, (std::vector<int16_t>{196, 124, 196, -27}));
    // Persons 0 and 2 tie at 196. The lower slot takes rank 1 and is the one returned, and the
    // other gets rank 2 instead of sharing the first.
    EXPECT_EQ(ranks(), (std::vector<int16_t>{1, 3, 2, 4, 0, 0}));
    // The margin adds one term for each stronger person. Person 1 is 72 short of both persons 0
    // and 2, and 72 x 3 / 8 = 27, taken twice, gives -54.
    EXPECT_EQ(margins(), (std::vector<int16_t>{0, -54, 0, -222, 0, 0}));
}

TEST_F(RealmArmyTest, StrongestArmyLeavesInactiveAndUncountedSlots)
{
    // Values that no ranking here would produce, so any of them found afterwards proves that the
    // slot was not written.
    PersonRecord stale = MIDDLE;
    stale.army_strength = 999;
    stale.effective_strength = 888;
    stale.army_rank = 7;
    stale.strength_margin = 77;
    put_person(0, MIDDLE);
    put_person(1, stale, false);
    put_person(2, STRONG);
    put_person(3, MIDDLE);
    set_active(3, 2);     // only a flag of exactly 1 is active
    put_person(4, stale); // active, but beyond the count of 4
    put_person(5, stale);
    set_period_counter(1);
    EXPECT_EQ(call_far(realm_strongest_army), 2);
    // Inactive slots within the count get rank 5, one past the count of 4, and the margin -9999.
    // Slots 4 and 5 lie outside the count and keep their 7 and 77.
    EXPECT_EQ(ranks(), (std::vector<int16_t>{2, 5, 1, 5, 7, 7}));
    // A shortfall of 72 with W = 1 is 9; the inactive keep their strengths.
    EXPECT_EQ(margins(), (std::vector<int16_t>{-9, -9999, 0, -9999, 77, 77}));
    EXPECT_EQ(person(1).army_strength, 999);
    EXPECT_EQ(person(1).effective_strength, 888);
    EXPECT_EQ(person(4).army_strength, 999);
    // The second evaluation goes over the same records and has to skip the same slots, including
    // their effective strengths.
    call_far(rivals_evaluation);
    EXPECT_EQ(ranks(), (std::vector<int16_t>{2, 5, 1, 5, 7, 7}));
    EXPECT_EQ(person(1).effective_strength, 888);
    EXPECT_EQ(person(4).effective_strength, 888);
}

TEST_F(RealmArmyTest, StrongestArmyMarginTermsWrapAndTruncateTowardZero)
{
    struct Case {
        uint16_t w;
        int16_t margin;
    };
    // Shortfall 72: 72 x 1000 wraps to -6464 before the eighths; 72 x 1 / 8
    // is -9, and -9 x 1 / 8 would be -1 (toward zero).
    const Case cases[] = {{0, 0}, {1, -9}, {6, -54}, {1000, -808}, {0xFFFF, 9}};
    for (const Case& c : cases) {
        // The ranking stores its results in the records, so both persons are written afresh for
        // each period word. 0xFFFF acts as -1 and turns the shortfall into a gain: -72 x -1 / 8 =
        // 9.
        put_person(0, STRONG);
        put_person(1, MIDDLE);
        set_person_count(2);
        set_period_counter(c.w);
        call_far(realm_strongest_army);
        EXPECT_EQ(person(1).strength_margin, c.margin) << "W " << c.w;
        EXPECT_EQ(person(0).strength_margin, 0);
    }
    // Taking 36 off the generalship lowers the strength by a quarter of that, 9, to 187. Then -9 x
    // 1 / 8 = -1.125 is cut to -1, where rounding down would give -2.
    PersonRecord nine = STRONG;
    nine.generalship = 20 - 36; // 9 below 196
    put_person(1, nine);
    set_period_counter(1);
    call_far(realm_strongest_army);
    EXPECT_EQ(person(1).army_strength, 187);
    EXPECT_EQ(person(1).strength_margin, -1);
}

TEST_F(RealmArmyTest, OnePersonAloneIsFirstWithNothingToMake)
{
    put_person(3, MIDDLE);
    set_period_counter(5);
    EXPECT_EQ(call_far(realm_strongest_army), 3);
    EXPECT_EQ(ranks(), (std::vector<int16_t>{5, 5, 5, 1, 0, 0}));
    EXPECT_EQ(person(3).strength_margin, 0);
    call_far(rivals_evaluation);
    EXPECT_EQ(person(3).army_rank, 1);
    EXPECT_EQ(person(3).strength_margin, 0);
    EXPECT_EQ(person(3).effective_strength, 124);
}

TEST_F(RealmArmyTest, RivalsEvaluationCountsTheClaims)
{
    // Person 0 claims 7 128ths of person 1's army: it keeps all of its own
    // and adds 6; person 1 keeps 121 128ths of its own.
    PersonRecord claimant = STRONG;
    claimant.relation1[1] = 7;
    put_person(0, claimant);
    put_person(1, MIDDLE);
    set_person_count(2);
    // A period word of 0 makes the ranking term zero, so the margins are the plain difference of
    // the effective strengths, 202 - 117 = 85.
    set_period_counter(0);
    call_far(rivals_evaluation);
    EXPECT_EQ(person(0).army_strength, 196);
    EXPECT_EQ(person(1).army_strength, 124);
    // 124 x 7 / 128 = 6.78 is cut to 6 and added to 196. For person 1, 124 x 121 / 128 = 117.2 is
    // cut to 117, so one point is lost between the two.
    EXPECT_EQ(person(0).effective_strength, 202);
    EXPECT_EQ(person(1).effective_strength, 117);
    EXPECT_EQ(person(0).strength_margin, 85);
    EXPECT_EQ(person(1).strength_margin, -85);
    EXPECT_EQ(person(0).army_rank, 1);
    EXPECT_EQ(person(1).army_rank, 2);
    EXPECT_EQ(call_far(realm_effective_strength, {0}), 202);
}

TEST_F(RealmArmyTest, RivalsMarginWeighsEachPersonByTheThirdRelation)
{
    struct Case {
        const char* what;
        int16_t relation3, w, margin0, margin1;
    };
    // Lead 72: (2 x r3 + 128) / 128 of it; the ranking term adds W's share.
    const Case cases[] = {
        {"plain", 0, 0, 72, -72},
        {"-64 removes the person", -64, 0, 0, -72},
        {"32 weighs it half again", 32, 0, 108, -72},
        {"a negative weight", -100, 0, -40, -72},
        {"with the period word", 0, 2, 72, -72 - 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PersonRecord first = STRONG;
        // The weight belongs to person 0's view of person 1, so margin0 alone changes with it. For
        // -100 it is (-200 + 128) / 128, and 72 times that is -40.5, cut to -40.
        first.relation3[1] = c.relation3;
        put_person(0, first);
        put_person(1, MIDDLE);
        set_person_count(2);
        set_period_counter(static_cast<uint16_t>(c.w));
        call_far(rivals_evaluation);
        EXPECT_EQ(person(0).strength_margin, c.margin0);
        EXPECT_EQ(person(1).strength_margin, c.margin1);
    }
}

TEST_F(RealmArmyTest, EffectiveStrength)
{
    struct Case {
        const char* what;
        int16_t claim1, claim2, claimed1, claimed2, effective;
    };
    // Person 2 (strength 196) against person 0 (124): its claims on 0
    // (relation1 + relation2) and 0's claims on it.
    const Case cases[] = {
        {"no claims", 0, 0, 0, 0, 196},
        {"all of it claimed", 10, 0, 100, 28, 9},
        {"claims of both kinds", 64, 64, 0, 0, 196 + 124},
        {"half claimed", 0, 0, 32, 32, 98},
        {"over-claimed", 0, 0, 200, 0, -110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PersonRecord a = STRONG, b = MIDDLE;
        a.relation1[0] = c.claim1;
        a.relation2[0] = c.claim2;
        b.relation1[2] = c.claimed1;
        b.relation2[2] = c.claimed2;
        // realm_effective_strength is called without a ranking before it, so the test stores the
        // army strengths itself. With 10 claimed of 124 the share is 9.69, cut to 9; with 200
        // claimed, 196 x (128 - 200) / 128 is -110.25, cut to -110.
        a.army_strength = 196;
        b.army_strength = 124;
        put_person(2, a);
        put_person(0, b);
        put_person(1, attributes(0, 0, 0, 0, 0), false);
        EXPECT_EQ(static_cast<int16_t>(call_far(realm_effective_strength, {2})), c.effective);
    }
}

TEST_F(RealmArmyTest, ScaleBy128ths)
{
    struct Case {
        int16_t a, b, result;
    };
    // The product wraps to 16 bits before the division: 300 x 300 = 90000 becomes 24464, and 24464
    // / 128 = 191. Negative results are cut toward zero, so -1143 / 128 gives -8 and -1 / 128
    // gives 0.
    const Case cases[] = {{100, 64, 50}, {-9, 127, -8}, {300, 300, 191}, {128, 0, 0}, {-1, 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int16_t>(call_far(realm_scale_by_128ths,
                                                {static_cast<uint16_t>(c.a), static_cast<uint16_t>(c.b)})),
                  c.result)
            << c.a << " x " << c.b;
    }
}

} // namespace
