// The clans' war arithmetic: the odds and the troops kept, the winner
// taking the loser's provinces, free and touching neighbours, and the
// chance of a lord's submission.
#include <gtest/gtest.h>

#include <vector>

#include "game/realm/core/realm_data.h"
#include "game/realm/events/events_data.h"
#include "game/realm/events/realm_events.h"
#include "tests/support/realm_events_kit.h"

namespace {

constexpr uint16_t LISTS = 16000; // six rows of 48 words, as a caller builds them

// Starts each test from a neutral realm: all 48 provinces belong to 8, which is no person's number
// and reads as unowned, and six equal persons hold troops 20, land 50 and honor 49. A test then
// states only what differs from that.
class RealmClanWarTest : public RealmEventsRig {
  protected:
    RealmClanWarTest()
    {
        // Provinces count from 1. A 0 in the neighbour table names no province, so the owners'
        // byte 0 is left alone.
        for (uint16_t p = 1; p <= 48; ++p) {
            set_owner(p, 8);
        }
        for (int k = 0; k < 6; ++k) {
            PersonRecord p;
            p.troops = 20;
            p.land = 50;
            p.honor = 49;
            put_person(k, p);
        }
    }
    void set_owner(uint16_t p, uint8_t who) { put8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), who); }
    uint8_t owner_of(uint16_t p) { return get8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p)); }
    // Fills all eight bytes of the province's entry and pads a short list with 0, so that a second
    // call for the same province leaves nothing of the first list behind.
    void neighbours(uint16_t p, std::vector<uint8_t> of)
    {
        for (size_t d = 0; d < 8; ++d) {
            put8(static_cast<uint16_t>(REALM_NEIGHBOUR_TABLE + 8 * p + d), d < of.size() ? of[d] : 0);
        }
    }
    // Row k starts 96 bytes after row k - 1. Only the given words are written and the rest is not
    // cleared, so a test must pass the routine a count that matches what it put here.
    void row(int k, std::vector<uint16_t> provinces)
    {
        for (size_t i = 0; i < provinces.size(); ++i) {
            put16(static_cast<uint16_t>(LISTS + 96 * k + 2 * i), provinces[i]);
        }
    }
    // Reads the record back before writing it, so the other attributes keep what the test gave
    // them.
    void troops(int k, int16_t t)
    {
        PersonRecord p = person(k);
        p.troops = t;
        put_person(k, p);
    }
};

TEST_F(RealmClanWarTest, TheEventsFillTheirSlots)
{
    EXPECT_EQ(realm_links.realm_war_odds, &realm_war_odds);
    EXPECT_EQ(realm_links.realm_apply_war_percent, &realm_apply_war_percent);
    EXPECT_EQ(realm_links.realm_clan_provinces_step, &realm_clan_provinces_step);
    EXPECT_EQ(realm_links.realm_find_free_neighbour, &realm_find_free_neighbour);
    EXPECT_EQ(realm_links.realm_lands_touch, &realm_lands_touch);
    EXPECT_EQ(realm_links.realm_submission_chance, &realm_submission_chance);
    EXPECT_EQ(realm_links.realm_event_face_threat, &realm_event_face_threat);
    EXPECT_EQ(realm_links.realm_event_join_march, &realm_event_join_march);
    EXPECT_EQ(realm_links.realm_person_event, &realm_person_event);
}

TEST_F(RealmClanWarTest, WarOddsFollowFourTimesTheTroopRatio)
{
    struct Case {
        int16_t a, b;
        uint16_t chance, percent;
    };
    // Reading the cases as 4 x a / b in whole numbers: 10 against 20 gives 2 and a chance of 15,
    // 12 against 10 gives 4 (from 4.8) and 35, 80 against 20 gives 16 and 85, 85 against 20 gives
    // 17 and 90. The last two cases, 512 and 0, show that the ends of the scale hold.
    const Case cases[] = {{10, 20, 15, 50}, {12, 10, 35, 60}, {25, 20, 40, 70}, {30, 20, 50, 75},
                          {35, 20, 60, 80}, {32, 16, 70, 85}, {60, 20, 80, 90}, {80, 20, 85, 95},
                          {85, 20, 90, 95}, {128, 1, 90, 95}, {1, 128, 15, 50}};
    for (const Case& c : cases) {
        troops(1, c.a);
        troops(2, c.b);
        EXPECT_EQ(call_far(realm_war_odds, {1, 2}), c.chance) << c.a << " against " << c.b;
        EXPECT_EQ(get16(REALM_CAMPAIGN_TROOP_PERCENT), c.percent) << c.a << " against " << c.b;
    }
    // The odds follow from the two troop counts alone; drawing against the chance is left to the
    // caller.
    EXPECT_TRUE(draws.empty());
}

// The second person's troops are the divisor, so a caller must not ask for odds against 0 troops.
// EXPECT_DEATH runs the call in a child process, which keeps the test program itself alive.
TEST_F(RealmClanWarTest, WarOddsAgainstNoTroopsEndThroughTheDivideTrap)
{
    troops(2, 0);
    EXPECT_DEATH(call_far(realm_war_odds, {1, 2}), "recode: divide error");
}

TEST_F(RealmClanWarTest, ApplyWarPercentKeepsTheShareWithinOneTo128)
{
    struct Case {
        int16_t troops;
        uint16_t percent;
        int16_t after;
    };
    // The product is cut to a whole number: 128 x 95 / 100 is 121.6 and leaves 121, 99 x 85 / 100
    // is 84.15 and leaves 84. Where the cut gives 0, as with 3 x 20 / 100 or 1 x 95 / 100, one man
    // is kept.
    const Case cases[] = {{1, 95, 1}, {100, 50, 50}, {128, 95, 121}, {3, 20, 1}, {99, 85, 84}};
    for (const Case& c : cases) {
        troops(3, c.troops);
        put16(REALM_CAMPAIGN_TROOP_PERCENT, c.percent);
        // The percentage travels in a shared word and not as an argument. It is the word
        // realm_war_odds fills, so the odds have to be worked out before the share is applied.
        call_far(realm_apply_war_percent, {3});
        EXPECT_EQ(person(3).troops, c.after) << c.troops << " at " << c.percent;
    }
}

TEST_F(RealmClanWarTest, ABeatenRivalLeavesTheGameWithEverythingAimedAtHim)
{
    set_person_count(6);
    for (uint16_t p : {4, 9, 30}) {
        set_owner(p, 2);
    }
    PersonRecord one = person(1);
    one.family = {member(5, 2, 0x400, 100), member(6, 1, 0, 50), 0, 0};
    one.pending_code = 0x85;
    one.pending_target = 2;
    one.relation1 = {0, 0, 7, 0, 0, 0};
    one.relation2 = {0, 0, 9, 0, 0, 0};
    put_person(1, one);
    PersonRecord two = person(2);
    two.relation1 = {0, 3, 0, 0, 0, 0};
    two.relation2 = {4, 5, 0, 6, 0, 0};
    put_person(2, two);
    PersonRecord zero = person(0);
    zero.pending_code = 0x85;
    zero.pending_target = 2;
    put_person(0, zero);
    PersonRecord four = person(4);
    four.pending_code = 0x05; // bit 7 clear: not aimed at a person
    four.pending_target = 2;
    put_person(4, four);
    // Plans of persons 3 and 5 aimed at 2; person 5's holds no order.
    put16(REALM_PERSON_PLANS + 14 * 3, 0x0705);
    put8(REALM_PERSON_PLANS + 14 * 3 + 2, 2);
    // The plan's first word holds the order in its low byte and the follow-up in its high byte,
    // and the byte at offset 2 names the target. 0x0212 has 0x12, or 18, as its order, the code
    // for none.
    put16(REALM_PERSON_PLANS + 14 * 5, 0x0212);
    put8(REALM_PERSON_PLANS + 14 * 5 + 2, 2);
    put16(REALM_CANDIDATE_HOUSE, 2);
    put16(REALM_CANDIDATE_NAME, 33);
    // Picks a seed whose first draw below 2 comes out as 1, so that the delay checked below is a
    // fixed number.
    seed(seed_where({2}, [](const std::vector<uint16_t>& d) { return d[0] == 1; }));

    call_far(realm_clan_provinces_step, {3, 2});

    // The list holds the bounds the draws were asked for, not the values drawn: one draw below 2.
    EXPECT_EQ(draws, (std::vector<uint16_t>{2}));
    EXPECT_EQ(get16(REALM_NEW_RIVAL_DELAY), 1);
    EXPECT_EQ(get16(REALM_PERSON_ACTIVE_FLAGS + 4), 0);
    EXPECT_EQ(get16(REALM_CANDIDATE_NAME), 0);
    PersonRecord after = person(1);
    // Tied to the person who holds the slot, not to the winner.
    EXPECT_EQ(after.family[0], member(5, 1, 0x400, 100));
    EXPECT_EQ(after.family[1], member(6, 1, 0, 50));
    EXPECT_EQ(after.pending_code, 18);
    EXPECT_EQ(after.relation1[2], 0);
    EXPECT_EQ(after.relation2[2], 0);
    EXPECT_EQ(person(2).relation1, (std::array<int16_t, 6>{}));
    EXPECT_EQ(person(2).relation2, (std::array<int16_t, 6>{}));
    EXPECT_EQ(person(0).pending_code, 0x85) << "the player's action is not looked at";
    EXPECT_EQ(person(4).pending_code, 0x05);
    EXPECT_EQ(get16(REALM_PERSON_PLANS + 14 * 3), 0x0712) << "the order goes, the follow-up stays";
    EXPECT_EQ(get16(REALM_PERSON_PLANS + 14 * 5), 0x0212);
    for (uint16_t p : {4, 9, 30}) {
        EXPECT_EQ(owner_of(p), 3);
    }
    // Each province won adds 4 land: 50 + 3 x 4 = 62.
    EXPECT_EQ(person(3).land, 62);
}

// Beating person 5 moves his provinces and nothing else: he stays active, keeps his relations,
// plans aimed at him stand, and no delay for a new rival is drawn. The land still counts 4 a
// province, 50 + 2 x 4 = 58.
TEST_F(RealmClanWarTest, SlotFiveOnlyLosesItsProvinces)
{
    set_person_count(6);
    set_owner(12, 5);
    set_owner(13, 5);
    PersonRecord five = person(5);
    five.relation1 = {1, 2, 3, 4, 5, 6};
    put_person(5, five);
    put16(REALM_PERSON_PLANS + 14 * 1, 0x1201);
    put8(REALM_PERSON_PLANS + 14 * 1 + 2, 5);

    call_far(realm_clan_provinces_step, {0, 5});

    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(get16(REALM_PERSON_ACTIVE_FLAGS + 10), 1);
    EXPECT_EQ(person(5).relation1, (std::array<int16_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(get16(REALM_PERSON_PLANS + 14 * 1), 0x1201);
    EXPECT_EQ(owner_of(12), 0);
    EXPECT_EQ(owner_of(13), 0);
    EXPECT_EQ(person(0).land, 58);
}

// Three provinces are worth 12, but 126 + 12 is held at 128. Person 4 owns no province, so the
// second winner's land stays at 50.
TEST_F(RealmClanWarTest, TheWinnersLandStopsAt128AndALandlessLoserGivesNothing)
{
    PersonRecord winner = person(1);
    winner.land = 126;
    put_person(1, winner);
    for (uint16_t p : {2, 3, 40}) {
        set_owner(p, 3);
    }
    call_far(realm_clan_provinces_step, {1, 3});
    EXPECT_EQ(person(1).land, 128);
    call_far(realm_clan_provinces_step, {2, 4});
    EXPECT_EQ(person(2).land, 50);
}

// The person count is set to 9 while only six records of 96 bytes exist. A loop that trusted the
// count would run into the memory behind them, so a known pattern is laid there and compared after
// the call.
TEST_F(RealmClanWarTest, ThePersonLoopsStopAtTheSixRecords)
{
    set_person_count(9);
    // 400 bytes reach past the three further records, 288 bytes, that a count of 9 would suggest.
    std::vector<uint8_t> behind(400);
    uint16_t tail = REALM_PERSONS + 6 * 96;
    for (size_t i = 0; i < behind.size(); ++i) {
        behind[i] = static_cast<uint8_t>(i * 7 + 1);
        put8(static_cast<uint16_t>(tail + i), behind[i]);
    }
    call_far(realm_clan_provinces_step, {1, 2});
    for (size_t i = 0; i < behind.size(); ++i) {
        ASSERT_EQ(get8(static_cast<uint16_t>(tail + i)), behind[i]) << "byte " << i << " behind the records";
    }
}

TEST_F(RealmClanWarTest, FreeNeighbourIsTheFirstMetInRowAndTableOrder)
{
    neighbours(5, {6, 0, 7});
    neighbours(10, {60, 11, 12});
    put8(REALM_PROVINCE_OWNERS + 60, 8); // a byte past the owners' table that reads as unowned
    set_owner(6, 0);
    row(2, {5, 10});
    struct Case {
        uint16_t k, count, province;
    };
    // With one province in the row, 5's list is walked: 6 is owned, 0 names nothing, 7 is free. A
    // count of 0 finds nothing, and so does 6, one past the last person; both answer 0xFFFF.
    const Case cases[] = {{2, 0, 0xFFFF}, {2, 1, 7}, {6, 2, 0xFFFF}};
    for (const Case& c : cases) {
        EXPECT_EQ(call_far(realm_find_free_neighbour, {c.k, LISTS, c.count}), c.province)
            << c.k << "/" << c.count;
    }
    set_owner(7, 1);
    // Province 10's first byte names no province: 11 is taken.
    EXPECT_EQ(call_far(realm_find_free_neighbour, {2, LISTS, 2}), 11);
}

// The arguments are the two persons, the lists and the length of each person's row. The routine
// looks from the first person's lands for the second's, then the other way round, since one
// province may list another without being listed by it.
TEST_F(RealmClanWarTest, LandsTouchFromEitherSide)
{
    set_owner(20, 1);
    set_owner(21, 3);
    set_owner(22, 3);
    neighbours(20, {0, 22 + 20}); // 42: unowned
    neighbours(21, {20});
    row(1, {20});
    row(3, {21, 22});
    // Only person 3's lands list a neighbour owned by 1: the second pass.
    EXPECT_EQ(call_far(realm_lands_touch, {1, 3, LISTS, 1, 2}), 1);
    // A length of 0 for person 3 empties the second pass, which leaves only province 20's own
    // neighbours to find a touch.
    EXPECT_EQ(call_far(realm_lands_touch, {1, 3, LISTS, 1, 0}), 0);
    neighbours(20, {22});
    EXPECT_EQ(call_far(realm_lands_touch, {1, 3, LISTS, 1, 0}), 1);
}

TEST_F(RealmClanWarTest, SubmissionChanceByHonorAndTheTroopRatio)
{
    struct Case {
        uint16_t k;
        int16_t honor, own, theirs;
        uint16_t chance;
    };
    // At equal troops the chance falls with honor: 60 at 0, 50 at 16, 40 at 17, 30 at 48, 25 from
    // 49 to 64, 20 at 65, 10 at 96 and 0 at 97, while 200 gives 25 again. At honor 49 troops of
    // 80, 60 and 40 against 20 add 50, 30 and 10 to the 25, and 10 against 15 takes 20 away.
    const Case cases[] = {
        {5, 60, 100, 20, 80}, {1, 120, 10, 120, 0}, {1, 0, 20, 20, 60},  {1, 16, 20, 20, 50},
        {1, 17, 20, 20, 40},  {1, 48, 20, 20, 30},  {1, 49, 20, 20, 25}, {1, 64, 20, 20, 25},
        {1, 65, 20, 20, 20},  {1, 112, 20, 20, 0},  {1, 97, 20, 20, 0},  {1, 96, 20, 20, 10},
        {1, 49, 80, 20, 75},  {1, 49, 60, 20, 55},  {1, 49, 40, 20, 35}, {1, 49, 40, 39, 25},
        {1, 49, 10, 40, 0},   {1, 49, 10, 30, 0},   {1, 49, 10, 20, 0},  {1, 49, 10, 15, 5},
        {1, 49, 10, 11, 25},  {1, 200, 20, 20, 25},
    };
    for (const Case& c : cases) {
        // The honor weighed is person k's; the troops compared are his and those of person 0.
        PersonRecord p = person(c.k);
        p.honor = c.honor;
        p.troops = c.theirs;
        put_person(c.k, p);
        troops(0, c.own);
        EXPECT_EQ(call_far(realm_submission_chance, {c.k}), c.chance)
            << "k " << c.k << " honor " << c.honor << " troops " << c.own << "/" << c.theirs;
    }
}

} // namespace
