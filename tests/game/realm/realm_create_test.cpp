// Person creation and the set-up of a stage in direct mode: the creation's
// draws and values, the name draw that runs out of letters, the new game's
// persons, the rescaling at stage 2, and the bounded searches on tables
// that never let them succeed.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_data.h"
#include "tests/support/realm_core_kit.h"

namespace {

constexpr TraceId RANDOM_BELOW = 0x29F7000E, ABORT_CHECK = 0x100004A8;

// The tests lay out owners, tables and the player's record, call the creation or the set-up of a
// stage, and read the new persons back. Tests that need ordinary names and values load them with
// tables(); others leave that out to drive the searches to their limits.
class RealmCreateTest : public RealmCoreRig {
  protected:
    uint16_t owner(int p) { return get8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p)); }
    void set_owner(int p, uint8_t o) { put8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), o); }
    void unowned_realm()
    {
        set_owner(0, 255);
        for (int p = 1; p <= 48; ++p) {
            set_owner(p, PROVINCE_UNOWNED);
        }
    }
    // Stage 3 ahead on a realm of free provinces, the player seated on 12.
    void free_realm_around_hero()
    {
        tables();
        hand_over(782, 4);
        for (int p = 1; p <= 48; ++p) {
            set_owner(p, PROVINCE_UNOWNED);
        }
        // The player's own province is marked last, since the loop above has just freed all 48. He
        // is seated at 12, far enough from both ends that the four provinces on either side exist.
        PersonRecord hero;
        hero.province = 12;
        put_person(0, hero);
        set_owner(12, 0);
    }
    // Works on the person already in the slot and at the stage currently set, so after a set-up it
    // measures what that set-up left behind.
    int16_t strength(int k)
    {
        return static_cast<int16_t>(call_far(army_strength, {static_cast<uint16_t>(k)}));
    }
};

TEST_F(RealmCreateTest, CreatePersonDrawsInOrderAndAgesTheOld)
{
    // Class 5 (base 40); the modifiers the two seeds draw.
    put16(REALM_CLASS_BASE_TABLE + 10, 40);
    const std::pair<int, int16_t> modifiers[] = {{9, 60}, {12, 50}, {6, 20}, {18, 30}, {16, 60}, {13, 50}};
    for (auto [r, v] : modifiers) {
        put16(static_cast<uint16_t>(REALM_MODIFIER_TABLE + 2 * r), static_cast<uint16_t>(v));
    }
    struct Case {
        uint32_t seed;
        int16_t age, swordsmanship, generalship;
    };
    for (const Case& c : {Case{9023, 800, 50, 60}, Case{9040, 750, 67, 90}}) {
        SCOPED_TRACE(c.seed);
        // Cleared for each seed so that the count of draws covers a single creation.
        traces.clear();
        // The slot starts inactive, with a pending code and a plan word that differ from the
        // expected ones. This shows that the creation resets them itself.
        PersonRecord p;
        p.province = 3;
        p.pending_code = 140;
        put_person(1, p, false);
        put16(REALM_PERSON_PLANS + REALM_PERSON_PLAN_SIZE, 0);
        seed(c.seed);
        call_far(realm_create_person, {1, 0, 1});
        PersonRecord made = person(1);
        EXPECT_EQ(made.age, c.age);
        EXPECT_EQ(made.swordsmanship, c.swordsmanship);
        EXPECT_EQ(made.generalship, c.generalship);
        EXPECT_EQ(made.pending_code, 18);
        EXPECT_EQ(made.family, (std::array<uint32_t, 4>{}));
        // The plan word is two bytes of 0x12, which is 18, the same code that pending_code
        // receives.
        EXPECT_EQ(get16(REALM_PERSON_PLANS + REALM_PERSON_PLAN_SIZE), 0x1212);
        EXPECT_EQ(get16(REALM_PERSON_ACTIVE_FLAGS + 2), 1);
        if (c.seed == 9023) {
            EXPECT_EQ(made.honor, 60);
            EXPECT_EQ(made.land, 70);
            EXPECT_EQ(made.troops, 32);
            EXPECT_EQ(random_draws(), 8);
        }
    }
}

TEST_F(RealmCreateTest, PickPersonNameGivesUpAfter51Clashes)
{
    // All 105 names point to the same text, so each draw gives a name with the letter A. Person 2
    // already holds that letter, and no draw can succeed.
    for (int n = 0; n <= 104; ++n) {
        put16(static_cast<uint16_t>(REALM_GIVEN_NAME_TEXTS + 2 * n), 12000);
    }
    put_text(12000, "A");
    PersonRecord named;
    named.name_index = 7;
    // The slot is inactive and its name still counts as taken; otherwise the first draw would be
    // accepted.
    put_person(2, named, false);
    EXPECT_EQ(call_far(pick_person_name), 104);
    EXPECT_EQ(random_draws(), 51);
    EXPECT_EQ(count_trace(ABORT_CHECK), 51);
}

TEST_F(RealmCreateTest, PickPersonNameSkipsTheLettersInUse)
{
    tables();
    // Names 1 to 25 and 27 to 51 begin with B to Z and A to Y; persons and
    // sons hold every letter but 'C' (name 2, 28, 54 or 80).
    PersonRecord p;
    int k = 0;
    for (int letter = 0; letter < 26; ++letter) {
        if (letter == 2) {
            continue;
        }
        // Each slot holds five names, the person's own and four sons, so the 25 letters fill slots
        // 0 to 4. A name's letter is its number modulo 26: name 1 begins with B, and A takes name
        // 26.
        if (k < 6 * 5) {
            uint16_t name = static_cast<uint16_t>(letter == 0 ? 26 : letter);
            if (k % 5 == 0) {
                // Starts a new record for each fifth name, so that a person does not carry over
                // the sons of the one before.
                p = PersonRecord{};
                p.name_index = static_cast<int16_t>(name);
            } else {
                p.family[k % 5 - 1] = 0x400u | name;
            }
            // Written after every added name; the same slot is simply overwritten with one son
            // more until its five names are complete.
            put_person(k / 5, p, false);
            ++k;
        }
    }
    uint16_t name = call_far(pick_person_name);
    EXPECT_EQ(name % 26, 2);
}

TEST_F(RealmCreateTest, NewGameLeavesThePlayerWeakestAndSeatsPerson4)
{
    tables();
    unowned_realm();
    hand_over(782, 1);
    PersonRecord hero;
    hero.province = 12;
    // Given a son beforehand, so the empty family checked below shows that a new game clears it.
    hero.family = {0x1234, 0, 0, 0};
    put_person(0, hero);
    seed(77);
    call_far(realm_setup_stage, {1});
    EXPECT_EQ(get16(REALM_LAST_RANK), 0xFFFF);
    EXPECT_EQ(person(0).army_rank, 4);
    // Rank 4 of four means that the three rivals are all stronger, which is checked here against
    // the strengths themselves. At stage 1 they share the player's province 12.
    for (int k = 1; k <= 3; ++k) {
        EXPECT_GT(strength(k), strength(0)) << k;
        EXPECT_EQ(person(k).province, 12);
    }
    EXPECT_EQ(person(0).age, 150);
    EXPECT_EQ(person(4).age, 150);
    EXPECT_EQ(person(0).family, (std::array<uint32_t, 4>{}));
    EXPECT_EQ(person(0).name_index, 0);
    PersonRecord five = person(5);
    for (int16_t v : {five.honor, five.troops, five.swordsmanship, five.generalship, five.land}) {
        EXPECT_EQ(v, 122);
    }
    EXPECT_EQ(five.nature, 1);
    int16_t seat = person(4).province;
    // A neighbour of 12 lies at most four numbers away. Person 4 has to sit on one of them and own
    // it, while 12 remains the player's.
    EXPECT_TRUE(std::abs(seat - 12) <= 4 && seat != 12) << seat;
    EXPECT_EQ(owner(seat), 4);
    EXPECT_EQ(owner(12), 0);
    // The count of 4 covers slots 0 to 3, so person 4 has a record and a seat but is not ranked
    // with the others.
    EXPECT_EQ(get16(REALM_PERSON_COUNT), 4);
    EXPECT_EQ(hand_over(62), 0xFFFF);
    EXPECT_EQ(get16(REALM_PERSON_PLANS), 0x1212);
}

TEST_F(RealmCreateTest, NewGameOnHostileTablesEndsWithinItsBounds)
{
    // Every rival rolls 1s while the player keeps his bonus; every province
    // next to the player's is owned.
    unowned_realm();
    // Each province has eight neighbour bytes, so province 12 starts at 8 x 12. All eight entries
    // name provinces 13 to 20, which owner 6 holds, and no draw among them can find a free seat.
    for (int d = 0; d < 8; ++d) {
        put8(static_cast<uint16_t>(REALM_NEIGHBOUR_TABLE + 8 * 12 + d), static_cast<uint8_t>(13 + d));
        set_owner(13 + d, 6);
    }
    PersonRecord hero;
    hero.province = 12;
    put_person(0, hero);
    call_far(realm_setup_stage, {1});
    // Once the neighbours are used up the seat is the first unowned province by number, here 1. A
    // search without a limit would not come back from this call.
    EXPECT_EQ(person(4).province, 1);
    EXPECT_EQ(owner(1), 4);
    EXPECT_EQ(person(0).age, 150);
    EXPECT_EQ(get16(REALM_PERSON_COUNT), 4);
    for (int k = 0; k <= 4; ++k) {
        EXPECT_EQ(get16(static_cast<uint16_t>(REALM_PERSON_ACTIVE_FLAGS + 2 * k)), 1);
    }
}

TEST_F(RealmCreateTest, StageTwoRescalesThePlayerAndKeepsSlot4)
{
    tables();
    hand_over(782, 4); // no bonus
    PersonRecord hero;
    hero.honor = 80;
    hero.troops = 55;
    hero.swordsmanship = 90;
    hero.generalship = 41;
    hero.land = 100;
    hero.province = 12;
    put_person(0, hero);
    PersonRecord four;
    four.name_index = 9;
    four.emblem = 3;
    put_person(4, four);
    call_far(realm_setup_stage, {2});
    // The results match three quarters of the honor (80 to 60), a fifth of troops and land (55 to
    // 11, 100 to 20), three fifths of the swordsmanship (90 to 54) and half the generalship, cut
    // to whole points (41 to 20).
    PersonRecord p = person(0);
    EXPECT_EQ(p.honor, 60);
    EXPECT_EQ(p.troops, 11);
    EXPECT_EQ(p.swordsmanship, 54);
    EXPECT_EQ(p.generalship, 20);
    EXPECT_EQ(p.land, 20);
    // Slot 4 keeps the name it had, so the set-up of stage 2 does not create that person anew.
    EXPECT_EQ(person(4).name_index, 9);
    EXPECT_EQ(stand_ins.names().at(0), "realm_redraw_after_restore");
    EXPECT_EQ(get16(REALM_GAME_STAGE), 2);
}

TEST_F(RealmCreateTest, StageThreeWithEveryProvinceOwnedLeavesTheRivalsOut)
{
    tables();
    hand_over(782, 4);
    for (int p = 1; p <= 48; ++p) {
        set_owner(p, 6);
    }
    // A marker byte. It must survive the call, so a search that finds no province may not write an
    // owner here.
    put8(23497, 0x5A);
    PersonRecord hero;
    hero.province = 12;
    hero.land = 40;
    put_person(0, hero);
    put_person(4, PersonRecord{});
    call_far(realm_setup_stage, {3});
    EXPECT_EQ(get8(23497), 0x5A);
    // Without a seat a rival stays inactive. The person count still comes to 5, because slot 4 was
    // in place before.
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(get16(static_cast<uint16_t>(REALM_PERSON_ACTIVE_FLAGS + 2 * k)), 0) << k;
    }
    EXPECT_EQ(get16(REALM_PERSON_COUNT), 5);
    EXPECT_EQ(static_cast<int16_t>(person(0).decision_wait), -1);
}

TEST_F(RealmCreateTest, StageThreeTakesTheFirstUnownedProvinceWhenNoNeighbourIsFree)
{
    tables();
    hand_over(782, 4);
    for (int p = 1; p <= 48; ++p) {
        // Province 40 is the single free one and no neighbour of 12. The first rival takes it by
        // the search over all provinces, and rivals 2 and 3 find nothing left and stay inactive.
        set_owner(p, p == 40 ? PROVINCE_UNOWNED : 6);
    }
    PersonRecord hero;
    hero.province = 12;
    put_person(0, hero);
    PersonRecord four;
    four.province = 12;
    put_person(4, four);
    call_far(realm_setup_stage, {3});
    EXPECT_EQ(person(1).province, 40);
    EXPECT_EQ(owner(40), 1);
    EXPECT_EQ(get16(REALM_PERSON_ACTIVE_FLAGS + 2), 1);
    EXPECT_EQ(get16(REALM_PERSON_ACTIVE_FLAGS + 4), 0);
    EXPECT_EQ(get16(REALM_PERSON_ACTIVE_FLAGS + 6), 0);
}

TEST_F(RealmCreateTest, StageThreeSeatsEachRivalOnAFreeNeighbour)
{
    free_realm_around_hero();
    call_far(realm_setup_stage, {3});
    for (int k = 1; k <= 3; ++k) {
        int16_t seat = person(k).province;
        // The owner byte must name this very rival. If two had been given the same seat, the byte
        // could match one of them and the check would fail for the other.
        EXPECT_EQ(owner(seat), k);
        EXPECT_TRUE(std::abs(seat - 12) <= 4 && seat != 12) << seat;
    }
}

// No two rivals share an emblem: at stage 3 every new slot, the first
// included, is drawn again while it holds one of the two powers' emblems.
TEST_F(RealmCreateTest, StageThreeEmblemsAreNotThePowersEmblems)
{
    for (uint32_t s = 1; s <= 40; ++s) {
        SCOPED_TRACE(s);
        // The realm is laid out again for each seed, because the set-up hands out provinces and
        // the next run needs them free.
        free_realm_around_hero();
        put16(REALM_OWNER6_EMBLEM, 10);
        put16(REALM_OWNER7_EMBLEM, 3);
        seed(s);
        call_far(realm_setup_stage, {3});
        std::vector<uint16_t> emblems;
        for (int k = 1; k <= 3; ++k) {
            // Read as unsigned, so that a negative emblem would also fail the check against 16.
            uint16_t e = static_cast<uint16_t>(person(k).emblem);
            EXPECT_LT(e, 16);
            EXPECT_NE(e, 10) << k;
            EXPECT_NE(e, 3) << k;
            // Compared with the emblems collected so far, which covers each pair of rivals once
            // the loop is done.
            EXPECT_EQ(std::count(emblems.begin(), emblems.end(), e), 0) << k;
            emblems.push_back(e);
        }
    }
}

} // namespace
