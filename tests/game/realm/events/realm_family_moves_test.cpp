// Family members between houses: given, sent, returned and recalled
// members with their honor bonus and relation changes, the removal of the
// members another house holds, and a grown member joining another family.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/realm/core/realm_data.h"
#include "game/realm/events/events_data.h"
#include "game/realm/events/realm_events.h"
#include "tests/support/realm_events_kit.h"

namespace {

using Family = std::array<uint32_t, 4>;

// The three kind flags are neighbouring bits, so the kind shifted right by ten gives the index
// into BONUS: HEIR is 1, DAUGHTER 2, WIFE 4. Flags combine, so HEIR | WIFE is kind 5 with bonus 6,
// and WIFE | DAUGHTER is kind 6 with bonus 9. A member with no flag is kind 0 and still carries 1.
constexpr uint32_t HEIR = 0x400, DAUGHTER = 0x800, WIFE = 0x1000;
// The honor bonus of kinds 0 to 7.
constexpr int16_t BONUS[8] = {1, 3, 5, 2, 4, 6, 9, 8};

// Persons 0 to 3 start at their own seats with honor 40 and every relation at 50. A member is at
// home when the house in its word equals the number of the person whose family it is in.
class RealmFamilyMovesTest : public RealmEventsRig {
  protected:
    RealmFamilyMovesTest()
    {
        // The table holds one 16-bit word per kind, hence the step of two bytes. The expected
        // honors below are computed from the same BONUS values.
        for (int kind = 0; kind < 8; ++kind) {
            put16(static_cast<uint16_t>(REALM_HONOR_BONUS_TABLE + 2 * kind),
                  static_cast<uint16_t>(BONUS[kind]));
        }
        for (int k = 0; k < 4; ++k) {
            PersonRecord p;
            p.honor = 40;
            p.location = static_cast<int16_t>(k);
            p.relation2 = {50, 50, 50, 50, 50, 50};
            put_person(k, p);
        }
        // A marker that is no kind. The send and return routines leave the moved member's kind in
        // this word, so finding 0x5555 afterwards shows that nobody was moved.
        put16(REALM_PLACE_WORD, 0x5555);
    }
    // Replaces the family and also resets the honor, to 40 unless another value is given, so
    // repeated cases do not add up. Location, travel mode and relations keep their values.
    void family(int k, Family f, int16_t honor = 40)
    {
        PersonRecord p = person(k);
        p.family = f;
        p.honor = honor;
        put_person(k, p);
    }
    // Sets what person k holds towards person j, one direction only; the entry of j towards k is
    // separate and stays as it was.
    void relation2(int k, int j, int16_t v)
    {
        PersonRecord p = person(k);
        p.relation2[static_cast<size_t>(j)] = v;
        put_person(k, p);
    }
};

TEST_F(RealmFamilyMovesTest, SendFamilyMemberChoosesHeirThenWifeThenTheFirstAtHome)
{
    struct Case {
        const char* what;
        Family before, after;
        int16_t relation_after, honor_after;
        uint16_t kind;
    };
    // Each case starts from relation 50 and honor 40. The heir gives 50 + 12 = 62 and 40 - 3 = 37;
    // the wife 56 and 40 - 4 = 36; the daughter 56 and 40 - 5 = 35. In the last case the daughter
    // goes because her slot comes before the other member at home, not because of her flag.
    const Case cases[] = {
        {"the heir at home goes, +12",
         {member(1, 2, 0, 0), member(2, 2, HEIR, 0), 0, 0},
         {member(1, 2, 0, 0), member(2, 1, HEIR, 0), 0, 0},
         62,
         37,
         1},
        {"the heir away, the wife at home: +6",
         {member(1, 3, HEIR, 0), member(2, 2, WIFE, 0), member(3, 2, 0, 0), 0},
         {member(1, 3, HEIR, 0), member(2, 1, WIFE, 0), member(3, 2, 0, 0), 0},
         56,
         36,
         4},
        {"neither at home: the first at home, +6",
         {member(1, 3, HEIR, 0), member(2, 0, WIFE, 0), member(3, 2, DAUGHTER, 0), member(4, 2, 0, 0)},
         {member(1, 3, HEIR, 0), member(2, 0, WIFE, 0), member(3, 1, DAUGHTER, 0), member(4, 2, 0, 0)},
         56,
         35,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        family(2, c.before);
        // The previous case raised this relation and family() does not touch it, so it is put back
        // to 50 here.
        relation2(1, 2, 50);
        // The receiver comes first, the sender second. The relation that grows is the receiver's
        // towards the sender, while the honor is taken from the sender.
        call_far(realm_send_family_member, {1, 2});
        EXPECT_EQ(person(2).family, c.after);
        EXPECT_EQ(person(1).relation2[2], c.relation_after);
        EXPECT_EQ(person(2).honor, c.honor_after);
        EXPECT_EQ(get16(REALM_PLACE_WORD), c.kind);
    }
}

TEST_F(RealmFamilyMovesTest, NobodyAtHomeSendsNobody)
{
    // The members are in houses 3 and 0, so neither is at home with person 2, and even the heir's
    // flag does not get him sent.
    Family away{member(1, 3, HEIR, 0), member(2, 0, 0, 0), 0, 0};
    family(2, away);
    call_far(realm_send_family_member, {1, 2});
    EXPECT_EQ(person(2).family, away);
    EXPECT_EQ(person(1).relation2[2], 50);
    EXPECT_EQ(person(2).honor, 40);
    EXPECT_EQ(get16(REALM_PLACE_WORD), 0x5555);
}

TEST_F(RealmFamilyMovesTest, GivingAndReturningMoveExactlyTheMembersBonus)
{
    // Kind 2 carries 5: the honor falls below 1 without a clamp.
    family(2, {member(9, 2, DAUGHTER, 0), 0, 0, 0}, 3);
    // 125 + 12 would be 137; the relation stops at 128.
    relation2(1, 2, 125);
    // The arguments are receiver, giver, slot in the giver's family and relation change. Unlike
    // the send routine, this one is told which member goes.
    call_far(realm_give_family_member, {1, 2, 0, 12});
    EXPECT_EQ(person(2).honor, -2);
    EXPECT_EQ(person(1).relation2[2], 128);
    EXPECT_EQ(person(2).family[0], member(9, 1, DAUGHTER, 0));

    family(3, {member(4, 3, 0, 0), member(5, 1, HEIR | WIFE, 70), 0, 0}, 40);
    // The negative change travels as an unsigned word and is read back as signed: 50 - 60 would be
    // -10, and the relation stops at 0. Here the owner comes first, and it is the owner's relation
    // towards the holder that changes. The member keeps its flags and its 70 tenths; only the
    // house is rewritten.
    call_far(realm_return_family_member, {3, 1, 1, static_cast<uint16_t>(-60)});
    EXPECT_EQ(person(3).honor, 40 + BONUS[5]);
    EXPECT_EQ(person(3).family[1], member(5, 3, HEIR | WIFE, 70));
    EXPECT_EQ(person(3).relation2[1], 0);
    EXPECT_EQ(get16(REALM_PLACE_WORD), 5);
}

TEST_F(RealmFamilyMovesTest, RecallTakesTheHeirFirstThenTheOthers)
{
    // Slot 0 is at home already and must be passed over. The slots at house 3 are in the order
    // plain, heir, wife, so the order of recall cannot come from the slots alone.
    family(2, {member(1, 2, 0, 0), member(2, 3, 0, 0), member(3, 3, HEIR, 0), member(4, 3, WIFE, 0)});
    relation2(2, 3, 100);
    call_far(realm_recall_family_member, {2, 3});
    EXPECT_EQ(get16(REALM_EVENT_WORK_WORD), 4);
    EXPECT_EQ(person(2).family[2], member(3, 2, HEIR, 0));
    // The three recalls cost the relation 12, 6 and 12 in turn: 100, 88, 82, 70.
    EXPECT_EQ(person(2).relation2[3], 88);
    call_far(realm_recall_family_member, {2, 3});
    EXPECT_EQ(person(2).family[3], member(4, 2, WIFE, 0)) << "the wife before the first";
    EXPECT_EQ(person(2).relation2[3], 82);
    call_far(realm_recall_family_member, {2, 3});
    EXPECT_EQ(person(2).family[1], member(2, 2, 0, 0));
    EXPECT_EQ(person(2).relation2[3], 70);
    // Each return gives back that member's own bonus: 40 + 3 + 4 + 1 = 48.
    EXPECT_EQ(person(2).honor, 40 + BONUS[1] + BONUS[4] + BONUS[0]);
    call_far(realm_recall_family_member, {2, 3});
    EXPECT_EQ(person(2).relation2[3], 70) << "nobody left there";
}

TEST_F(RealmFamilyMovesTest, RecallAllBringsEveryMemberHomeAndClearsTheOthersEntry)
{
    // The third member is at home, so it adds neither honor nor a relation loss. The other three
    // bring 1 + 3 + 5, from 40 to 49.
    family(1, {member(1, 3, 0, 0), member(2, 3, HEIR, 0), member(3, 1, 0, 0), member(4, 3, DAUGHTER, 0)});
    relation2(1, 3, 100);
    relation2(3, 1, 77);
    call_far(realm_recall_all_family_members, {1, 3});
    // -6, -12 (the heir), -6.
    EXPECT_EQ(person(1).relation2[3], 76);
    EXPECT_EQ(person(1).family, (Family{member(1, 1, 0, 0), member(2, 1, HEIR, 0), member(3, 1, 0, 0),
                                        member(4, 1, DAUGHTER, 0)}));
    EXPECT_EQ(person(1).honor, 40 + BONUS[0] + BONUS[1] + BONUS[2]);
    // Person 3's relation towards person 1 goes to 0 whatever it was, here from 77, while person
    // 1's own entry only loses the steps above.
    EXPECT_EQ(person(3).relation2[1], 0);
}

TEST_F(RealmFamilyMovesTest, RemoveMembersAtAHouseAndKeepAnHeir)
{
    struct Case {
        const char* what;
        Family before, after;
        uint16_t result;
    };
    // The result says whether anyone was removed, not how many: two removals give 1. Naming an
    // heir does not count, so the second case returns 0 although the family changed. The members
    // left close up to the front in their old order.
    const Case cases[] = {
        {"both tied there go; the first who is no daughter becomes the heir",
         {member(1, 3, HEIR, 0), member(2, 3, 0, 0), member(3, 2, DAUGHTER, 0), member(4, 2, 0, 0)},
         {member(3, 2, DAUGHTER, 0), member(4, 2, HEIR, 0), 0, 0},
         1},
        {"nobody there, yet a member becomes the heir",
         {member(1, 2, 0, 0), 0, 0, 0},
         {member(1, 2, HEIR, 0), 0, 0, 0},
         0},
        {"an heir already",
         {member(1, 2, 0, 0), member(2, 2, HEIR, 0), 0, 0},
         {member(1, 2, 0, 0), member(2, 2, HEIR, 0), 0, 0},
         0},
        {"only daughters",
         {member(1, 2, DAUGHTER, 0), member(2, 2, DAUGHTER, 0), 0, 0},
         {member(1, 2, DAUGHTER, 0), member(2, 2, DAUGHTER, 0), 0, 0},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        family(2, c.before);
        EXPECT_EQ(call_far(realm_remove_family_members_at, {2, 3}), c.result);
        EXPECT_EQ(person(2).family, c.after);
    }
}

TEST_F(RealmFamilyMovesTest, AGrownDaughterJoinsAnotherFamilyForGood)
{
    struct Case {
        uint32_t age_count;
        bool joins;
    };
    // Ages count in tenths, so 149 and 150 lie on either side of fifteen years.
    for (const Case& c : {Case{149, false}, Case{150, true}}) {
        SCOPED_TRACE(c.age_count);
        // The honors are written as a base plus the members' bonuses, 40 + 1 and 60 + 9 + 5 + 1,
        // because the routine compares the bases. Person 3's first daughter is old enough but is a
        // wife already, so the search must go on to the second.
        family(1, {member(7, 1, 0, 300), 0, 0, 0}, 40 + BONUS[0]);
        family(
            3,
            {member(1, 3, WIFE | DAUGHTER, 200), member(2, 3, DAUGHTER, c.age_count), member(3, 3, 0, 20), 0},
            60 + BONUS[6] + BONUS[2] + BONUS[0]);
        PersonRecord j = person(3);
        // family() leaves these two fields alone and the call changes them, so both passes need
        // them set anew.
        j.location = 1;
        j.travel_mode = 4;
        put_person(3, j);
        call_far(realm_transfer_family_member, {1, 3});
        // (60 - 40) / 2 = 10 more base honor, then +4; j -2.
        if (c.joins) {
            EXPECT_EQ(person(1).family,
                      (Family{member(7, 1, 0, 300), member(2, 1, DAUGHTER | WIFE, 150), 0, 0}));
            EXPECT_EQ(person(3).family,
                      (Family{member(1, 3, WIFE | DAUGHTER, 200), member(3, 3, 0, 20), 0, 0}));
            // Her bonus of 5 leaves with her: 75 - 5 - 2 = 68. When she stays, only the 2 is lost.
            EXPECT_EQ(person(3).honor, 60 + BONUS[6] + BONUS[0] - 2);
        } else {
            EXPECT_EQ(person(3).family[1], member(2, 3, DAUGHTER, 149));
            EXPECT_EQ(person(3).honor, 60 + BONUS[6] + BONUS[2] + BONUS[0] - 2);
        }
        // The newcomer's own bonus is not added.
        EXPECT_EQ(person(1).honor, 40 + BONUS[0] + 10 + 4);
        // Person 3 is back at its own seat with travel mode 1 in both cases, whether or not a
        // daughter joined.
        EXPECT_EQ(person(3).location, 3);
        EXPECT_EQ(person(3).travel_mode, 1);
    }
}

TEST_F(RealmFamilyMovesTest, AFamilyOfFourTakesNoNewcomer)
{
    Family full{member(1, 1, 0, 0), member(2, 1, 0, 0), member(3, 1, 0, 0), member(4, 1, 0, 0)};
    family(1, full, 40);
    // This daughter is old enough and unmarried, so the full family is the one thing that stops
    // her. Without the bonuses the honors are 36 and 85, so a transfer that went ahead would show
    // in both.
    family(3, {member(5, 3, DAUGHTER, 200), 0, 0, 0}, 90);
    PersonRecord k = person(1);
    k.location = 3;
    k.arrived = 5;
    put_person(1, k);
    call_far(realm_transfer_family_member, {1, 3});
    EXPECT_EQ(person(1).family, full);
    EXPECT_EQ(person(1).location, 3) << "+40 and +42 keep their words";
    EXPECT_EQ(person(1).arrived, 5);
    EXPECT_EQ(person(1).honor, 40);
    EXPECT_EQ(person(3).family[0], member(5, 3, DAUGHTER, 200));
    EXPECT_EQ(person(3).honor, 90);
}

} // namespace
