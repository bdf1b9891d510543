// The attribute rules: the clamped changes, the honor rule with the family
// bonus on top, setting all five at once, the scaling by the stage, the
// troops a domain supports and troops times generalship.
#include <gtest/gtest.h>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_data.h"
#include "tests/support/realm_person_kit.h"

namespace {

// Family slot words: name bits, the house (bits 7-9) and the kind (10-12).
constexpr uint32_t member(uint32_t name, uint32_t house, uint32_t kind)
{
    // The name must stay below 128 and the house below 8, or their bits run into the next field.
    // For example, name 5, house 3 and kind 1 set 5 + 384 + 1024 in the low thirteen bits.
    return name | house << 7 | kind << 10 | 40u << 13;
}
// The kind is also the index into the bonus table set up below: further son 3, heir 8, daughter 5
// and wife 12.
constexpr uint32_t KIND_FURTHER_SON = 0, KIND_HEIR = 1, KIND_DAUGHTER = 2, KIND_WIFE = 6;

class RealmRulesTest : public RealmPersonRig {
  protected:
    RealmRulesTest()
    {
        // Bonus words by member kind.
        const uint16_t bonus[8] = {3, 8, 5, 0, 0, 0, 12, 0};
        for (int i = 0; i < 8; ++i) {
            put16(static_cast<uint16_t>(REALM_HONOR_BONUS_TABLE + 2 * i), bonus[i]);
        }
    }
    // The delta travels as an unsigned word and the answer is read back as signed, so negative
    // values survive both ways.
    int16_t change(void (*routine)(), uint16_t k, int16_t delta)
    {
        return static_cast<int16_t>(call_far(routine, {k, static_cast<uint16_t>(delta)}));
    }
    // Gives person k the provinces from 1 up to the count and marks the others unowned with 8, so
    // nothing of an earlier case remains.
    void owns(uint16_t k, int provinces)
    {
        for (uint16_t p = 1; p <= 48; ++p) {
            put8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p),
                 p <= provinces ? static_cast<uint8_t>(k) : 8);
        }
    }
};

TEST_F(RealmRulesTest, ClampedChangesKeepOneTo128)
{
    // A pointer to member names the field each routine may change, so the same cases run over all
    // four routines.
    struct Field {
        void (*routine)();
        int16_t PersonRecord::*field;
    };
    const Field fields[] = {{realm_change_troops, &PersonRecord::troops},
                            {realm_change_swordsmanship, &PersonRecord::swordsmanship},
                            {realm_change_generalship, &PersonRecord::generalship},
                            {realm_change_land, &PersonRecord::land}};
    struct Case {
        int16_t before, delta, after;
    };
    // A sum that wraps past 32767 is negative, so the value falls to 1.
    const Case cases[] = {{50, -200, 1}, {50, 200, 128},  {50, 10, 60},
                          {50, -49, 1},  {100, 32767, 1}, {0, 0, 1}};
    for (const Field& f : fields) {
        for (const Case& c : cases) {
            PersonRecord p;
            // The other fields start at 77, and the whole record is compared afterwards, so a
            // routine that touches a neighbouring field fails too.
            p.honor = p.troops = p.swordsmanship = p.generalship = p.land = 77;
            p.*f.field = c.before;
            put_person(2, p);
            EXPECT_EQ(change(f.routine, 2, c.delta), c.after);
            PersonRecord want = p;
            want.*f.field = c.after;
            PersonRecord got = person(2);
            EXPECT_EQ(got.bytes(), want.bytes()) << c.before << " + " << c.delta;
        }
    }
}

TEST_F(RealmRulesTest, HonorRuleBoundsTheBaseAndKeepsTheMembersThatCount)
{
    struct Case {
        const char* what;
        std::array<uint32_t, 4> family;
        int16_t honor, delta, after, base_after;
    };
    // The rule takes the family bonus off, adds the delta, bounds that base to 1 to 112 and puts
    // the bonus back. For the heir: 100 - 8 + 30 = 122 becomes 112, then 120. For heir and wife:
    // 50 - 20 + 10 = 40, then 60. A member counts only with a nonzero name and the person's own
    // number as house.
    const Case cases[] = {
        {"heir of the house", {member(5, 3, KIND_HEIR)}, 100, 30, 120, 112},
        {"heir, a fall", {member(5, 3, KIND_HEIR)}, 100, -200, 9, 1},
        {"heir and wife", {member(5, 3, KIND_HEIR), member(9, 3, KIND_WIFE)}, 50, 10, 60, 40},
        {"member of another house", {member(5, 1, KIND_HEIR)}, 100, 30, 112, 112},
        {"member without a name", {member(0, 3, KIND_WIFE)}, 100, 30, 112, 112},
        {"a further son counts too", {member(5, 3, KIND_FURTHER_SON)}, 20, 0, 20, 17},
        {"delta 0 brings the base back", {member(5, 3, KIND_DAUGHTER)}, 125, 0, 117, 112},
        {"delta 0 from below", {}, -7, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PersonRecord p;
        p.honor = c.honor;
        p.family = c.family;
        put_person(3, p);
        EXPECT_EQ(change(realm_change_honor, 3, c.delta), c.after);
        EXPECT_EQ(person(3).honor, c.after);
        // Taking the bonus off the stored honor must give the bounded base again, which checks
        // that both routines count the same members.
        EXPECT_EQ(static_cast<int16_t>(call_far(realm_honor_without_family, {3})), c.base_after);
    }
}

TEST_F(RealmRulesTest, HonorWithoutFamilyIsUnclamped)
{
    // Without family there is no bonus to take off, so values outside 1 to 128 come back as they
    // are.
    for (int16_t honor : {300, -20, 0}) {
        PersonRecord p;
        p.honor = honor;
        put_person(1, p);
        EXPECT_EQ(static_cast<int16_t>(call_far(realm_honor_without_family, {1})), honor);
    }
}

TEST_F(RealmRulesTest, SettingAllAttributesIgnoresTheFamily)
{
    struct Case {
        uint32_t kind;
        int16_t bonus, after_rule;
    };
    // With the bonus below 16 the rule brings 128 down to 112 plus the bonus.
    const Case cases[] = {{KIND_HEIR, 8, 120}, {KIND_WIFE, 12, 124}};
    for (const Case& c : cases) {
        PersonRecord p;
        p.honor = 60;
        p.troops = p.swordsmanship = p.generalship = p.land = 60;
        // House 2 matches person 2, so both members count for the honor rule, though setting the
        // attributes must pay them no heed.
        p.family[0] = member(5, 2, c.kind);
        p.family[1] = member(6, 2, c.kind);
        put_person(2, p);
        call_far(set_attributes_max, {2});
        PersonRecord got = person(2);
        EXPECT_EQ(got.honor, 128);
        EXPECT_EQ(got.troops + got.swordsmanship + got.generalship + got.land, 4 * 128);
        // Two heirs give 16, and 128 - 16 = 112 just fits the bound; two wives give 24 and a base
        // of 104. Both therefore return to 128.
        EXPECT_EQ(got.family, p.family);
        // Two members: a bonus of 16 or more keeps 128.
        EXPECT_EQ(change(realm_change_honor, 2, 0), 2 * c.bonus >= 16 ? 128 : 112 + 2 * c.bonus);
        // With one member left the base exceeds the bound: for the heir 128 - 8 = 120 is cut to
        // 112, and the bonus makes it 120 again.
        p.family[1] = 0;
        put_person(2, p);
        call_far(set_attributes_max, {2});
        EXPECT_EQ(change(realm_change_honor, 2, 0), c.after_rule);
    }
    call_far(realm_set_attributes_min, {2});
    PersonRecord got = person(2);
    // Five attributes at 1 add up to 5; a bonus added to the honor would show in the sum.
    EXPECT_EQ(got.honor + got.troops + got.swordsmanship + got.generalship + got.land, 5);
}

TEST_F(RealmRulesTest, ScaleByStage)
{
    struct Case {
        uint16_t stage;
        int16_t v, shown;
    };
    // Stage 2 multiplies by 15 and stage 3 by 100, while the other stages leave the value alone.
    // The result is a signed word: 400 * 100 = 40000 wraps to -25536, and 327 is the largest value
    // that still fits at stage 3.
    const Case cases[] = {{1, 7, 7},        {2, 7, 105},  {3, 7, 700}, {3, 327, 32700},
                          {3, 400, -25536}, {2, -3, -45}, {0, 9, 9},   {4, 9, 9}};
    for (const Case& c : cases) {
        set_stage(c.stage);
        EXPECT_EQ(static_cast<int16_t>(call_far(realm_scale_by_stage, {static_cast<uint16_t>(c.v)})), c.shown)
            << "stage " << c.stage << " value " << c.v;
    }
}

TEST_F(RealmRulesTest, SupportedTroopsByHonor)
{
    struct Case {
        int16_t land;
        int provinces;
        int16_t honor, supported;
    };
    // Land 64 and three provinces support 32 before the honor's share.
    const Case cases[] = {{64, 3, 0, 16},   {64, 3, 10, 20}, {64, 3, 50, 25},    {64, 3, 80, 28},
                          {64, 3, 100, 32}, {64, 3, -5, 32}, {64, 3, 32, 20},    {64, 3, 33, 25},
                          {64, 3, 96, 28},  {64, 3, 97, 32}, {128, 48, 50, 128}, {1, 0, 10, 1},
                          {-50, 0, 100, 1}};
    // The rows pin the edges of the honor steps: 32 still gives 20 and 33 gives 25, 96 gives 28
    // and 97 the full 32. Honor -5 also gets the full share, and the result never falls below 1,
    // even for land -50.
    for (const Case& c : cases) {
        PersonRecord p;
        p.land = c.land;
        p.honor = c.honor;
        p.troops = 99;
        put_person(1, p);
        owns(1, c.provinces);
        EXPECT_EQ(static_cast<int16_t>(call_far(realm_supported_troops, {1})), c.supported)
            << "land " << c.land << " provinces " << c.provinces << " honor " << c.honor;
        // The rule only answers a number; troops above the supported count are left as they were.
        EXPECT_EQ(person(1).troops, 99);
    }
}

TEST_F(RealmRulesTest, TroopsTimesGeneralshipIsASignedProduct)
{
    struct Case {
        int16_t troops, generalship;
        uint32_t product;
    };
    // -3 * 100 = -300 is 0xFFFFFED4 in 32 bits, and 300 * 300 = 90000 no longer fits in one word.
    const Case cases[] = {{128, 128, 16384}, {40, 20, 800}, {-3, 100, 0xFFFFFED4u}, {300, 300, 90000}};
    for (const Case& c : cases) {
        PersonRecord p;
        p.troops = c.troops;
        p.generalship = c.generalship;
        put_person(4, p);
        call_far(realm_troops_times_generalship, {4});
        // The product comes back with its high word in dx and its low word in ax, so the pair is
        // read instead of the one-word answer of call_far.
        EXPECT_EQ(dx_ax(), c.product) << c.troops << " x " << c.generalship;
    }
}

} // namespace
