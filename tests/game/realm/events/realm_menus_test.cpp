// The player's visit and attack menus: who is listed and in which order,
// the answers offered, the demand's amount and odds, and the decision and
// person each leaves.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/realm/core/realm_data.h"
#include "game/realm/events/realm_plans.h"
#include "tests/support/realm_events_kit.h"

namespace {

using Draws = std::vector<uint16_t>;

// The keys hold a scan code in the high byte and the digit's character in the low byte. KEY0 + 2
// below keeps the scan code of 0 but carries the digit 2, and the digit is what picks the entry.
constexpr uint16_t KEY0 = 0x0B30, KEY1 = 0x0231, KEY3 = 0x0433;
// Addresses of two words in the game's data. Each one, once set, can take an entry out of the
// visit menu, so the fixture clears both.
constexpr uint16_t DEMAND_MADE = 25366, DECISION150_TAKEN = 33080;

// Person 0 is the player. Tests place people by location alone: those who share the player's
// location are the ones the menus may list.
class RealmMenusTest : public RealmEventsRig {
  protected:
    RealmMenusTest()
    {
        stand_ins.menu_option_words = 9;
        set_person_count(6);
        set_dispatch_mode(1);
        // The player serves person 1; 2 to 5 serve 1 too. The troops give
        // the ranks: 5 strongest, then 4, 3, 2.
        for (int k = 0; k < 6; ++k) {
            PersonRecord p;
            p.location = 1;
            p.travel_mode = 1;
            p.honor = 40;
            p.troops = static_cast<int16_t>(20 + 10 * k);
            p.swordsmanship = 30;
            p.generalship = 20;
            p.land = 50;
            put_person(k, p);
        }
        put16(DEMAND_MADE, 0);
        put16(DECISION150_TAKEN, 0);
        put16(REALM_DECISION_CODE, 0);
    }
    // The persons whose names went into menu lines, in order.
    std::vector<uint16_t> listed() const
    {
        std::vector<uint16_t> out;
        for (const RealmStandInCall& c : stand_ins.calls_of("realm_compose_person_name")) {
            out.push_back(c.words[0]);
        }
        return out;
    }
    std::vector<RealmStandInCall> menus() const { return stand_ins.calls_of("realm_menu_choice"); }
    // Clears the records first, so that calls, menus and draws seen afterwards belong to this
    // visit alone. The return value is the person visited.
    uint16_t visit()
    {
        stand_ins.calls.clear();
        draws.clear();
        return call_far(realm_visit_menu);
    }
};

TEST_F(RealmMenusTest, TheCircleIsListedByRankWithoutTheEngagedAndAtMostFour)
{
    // A pending code of 134 marks person 3 as engaged. The remaining four, by troops 70, 60, 40
    // and 30, fill the four lines.
    edit(3, [](PersonRecord& p) { p.pending_code = 134; });
    menu_answers = {KEY1, KEY1};
    EXPECT_EQ(visit(), 4);
    EXPECT_EQ(listed(), (std::vector<uint16_t>{5, 4, 2, 1}));
    ASSERT_EQ(menus().size(), 2u);
    EXPECT_EQ(menus()[0].words, (std::vector<uint16_t>{30, 0, 0, 1, 1, 1, 1, 0}));
    EXPECT_EQ(get16(REALM_DECISION_CODE), 135);

    // A tie word of 2 leaves a person out too; two of rank 5: the later slot.
    for (int k = 1; k < 6; ++k) {
        // Equal troops remove the difference in rank. Person 1 stays at its own seat and so drops
        // out of the circle that now gathers at 0. Person 3 still has its pending code from above.
        edit(k, [k](PersonRecord& p) {
            p.troops = 40;
            p.location = k == 1 ? 1 : 0;
        });
    }
    edit(0, [](PersonRecord& p) { p.location = 0; });
    edit(4, [](PersonRecord& p) { p.travel_mode = 2; });
    menu_answers = {KEY1, KEY1};
    uint16_t p = visit();
    for (uint16_t q : listed()) {
        EXPECT_NE(q, 4);
        EXPECT_NE(q, 1);
    }
    EXPECT_NE(p, 4);
}

TEST_F(RealmMenusTest, OnePersonGoesStraightToTheAnswersAndNoneShowsNoMenu)
{
    for (int k = 2; k < 6; ++k) {
        edit(k, [k](PersonRecord& p) { p.location = static_cast<int16_t>(k); });
    }
    // With one candidate no list is shown, so this single key already goes to the answers menu,
    // number 43, where entry 2 leaves decision 150.
    menu_answers = {KEY0 + 2};
    EXPECT_EQ(visit(), 1);
    ASSERT_EQ(menus().size(), 1u);
    EXPECT_EQ(menus()[0].words[0], 43);
    EXPECT_EQ(get16(REALM_DECISION_CODE), 150);

    edit(1, [](PersonRecord& p) { p.location = 1; });
    // The player is now at seat 3 while person 3 itself is at 2, so nobody shares his location.
    // The visit returns 3, the seat, though no one is there to be chosen.
    edit(0, [](PersonRecord& p) { p.location = 3; });
    edit(3, [](PersonRecord& p) { p.location = 2; });
    // A value other than 18, so that the check below proves the word was written.
    put16(REALM_DECISION_CODE, 134);
    EXPECT_EQ(visit(), 3) << "nobody to visit: the player's own seat";
    EXPECT_TRUE(menus().empty());
    EXPECT_EQ(get16(REALM_DECISION_CODE), 18);
}

TEST_F(RealmMenusTest, TheAnswersOffered)
{
    struct Case {
        const char* what;
        uint32_t their_member, own_member;
        int16_t regard;
        uint16_t demand_made, taken150;
        std::vector<uint16_t> flags;
    };
    // The flags follow the answers: entry 0 is the daughter joining, entry 2 decision 150, entry 3
    // the demand. The demand is missing in the third case with regard 0 and in the fourth because
    // one was already made. The fourth also loses entry 0 to the player's own wife, although the
    // daughter is 15.
    const Case cases[] = {
        {"a daughter of 15 may join", member(1, 5, 0x800, 150), 0, 5, 0, 0, {1, 1, 1, 1, 1}},
        {"149 is too young", member(1, 5, 0x800, 149), 0, 5, 0, 0, {0, 1, 1, 1, 1}},
        {"a daughter who is a wife does not", member(1, 5, 0x1800, 300), 0, 0, 0, 1, {0, 1, 0, 0, 1}},
        {"the player has a wife already",
         member(1, 5, 0x800, 150),
         member(2, 0, 0x1000, 300),
         1,
         1,
         0,
         {0, 1, 1, 0, 1}},
    };
    // Only person 5 is left with the player, so the answers menu comes up first and one key is
    // enough.
    for (int k = 1; k < 5; ++k) {
        edit(k, [k](PersonRecord& p) { p.location = static_cast<int16_t>(k); });
    }
    edit(0, [](PersonRecord& p) { p.location = 5; });
    edit(5, [](PersonRecord& p) { p.location = 5; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit(5, [&c](PersonRecord& p) { p.family = {c.their_member, 0, 0, 0}; });
        edit(0, [&c](PersonRecord& p) {
            p.family = {c.own_member, 0, 0, 0};
            p.relation2[5] = c.regard;
        });
        put16(DEMAND_MADE, c.demand_made);
        put16(DECISION150_TAKEN, c.taken150);
        // Entry 1 is offered in all four cases, so this key is valid whatever the other flags are.
        menu_answers = {KEY1};
        EXPECT_EQ(visit(), 5);
        ASSERT_EQ(menus().size(), 1u);
        std::vector<uint16_t> w = menus()[0].words;
        EXPECT_EQ(std::vector<uint16_t>(w.begin() + 3, w.begin() + 8), c.flags);
        EXPECT_EQ(w[1], 5);
    }
}

TEST_F(RealmMenusTest, TheDemand)
{
    struct Case {
        const char* what;
        int16_t land, regard, honor;
        uint16_t answer, r;
        bool granted;
        int16_t amount;
    };
    // The amount is a fifth of the other's land, rounded down but at least 1: 50 gives 10, 4 gives
    // 1 instead of 0, and 128 gives 25. The first two cases differ only in the draw, 69 against
    // 70, which fall on either side of the limit.
    const Case cases[] = {
        {"land: 35, 69 grants", 50, 10, 50, 0, 69, true, 10},
        {"land: 35, 70 refuses", 50, 10, 50, 0, 70, false, 10},
        {"honor: threshold -3 grants every draw", 50, 1, 150, 1, 99, true, 10},
        {"land 4: at least 1", 4, 10, 50, 0, 0, true, 1},
        {"land 128: 25", 128, 10, 50, 0, 0, true, 25},
    };
    for (int k = 1; k < 5; ++k) {
        edit(k, [k](PersonRecord& p) { p.location = static_cast<int16_t>(k); });
    }
    edit(0, [](PersonRecord& p) { p.location = 5; });
    edit(5, [](PersonRecord& p) { p.location = 5; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit(5, [&c](PersonRecord& p) {
            p.land = c.land;
            p.honor = c.honor;
        });
        // A granted demand adds to the player's land or honor, so both go back to their start
        // before each case.
        edit(0, [&c](PersonRecord& p) {
            p.land = 50;
            p.honor = 40;
            p.relation2[5] = c.regard;
        });
        // Every demand sets this word, and while it is set the answers menu does not offer entry
        // 3, so KEY3 would find nothing in the next case.
        put16(DEMAND_MADE, 0);
        // The menus draw nothing: the demand's draw is the first.
        seed(seed_where({100}, [&c](const Draws& d) { return d[0] == c.r; }));
        // The first key opens the demand, the second chooses what to ask for: 0 is land, 1 is
        // honor.
        menu_answers = {KEY3, static_cast<uint16_t>(KEY0 + c.answer)};
        visit();
        ASSERT_EQ(menus().size(), 2u);
        EXPECT_EQ(menus()[1].words,
                  (std::vector<uint16_t>{153, 5, static_cast<uint16_t>(c.amount), 1, 1, 0, 0, 0}));
        // The record holds the range asked for, not the number drawn, so this confirms that the
        // seeded draw was the demand's own.
        EXPECT_EQ(draws.at(0), 100);
        std::vector<uint16_t> told = styles();
        ASSERT_FALSE(told.empty());
        if (!c.granted) {
            EXPECT_EQ(told.back(), 115);
            EXPECT_EQ(person(0).land, 50);
        } else if (c.answer == 0) {
            EXPECT_EQ(told.back(), 268);
            EXPECT_EQ(person(0).land, 50 + c.amount);
        } else {
            EXPECT_EQ(told.back(), 267);
            // The honor gained is 16, from 40 to 56, and not the amount of 10 shown in the menu.
            EXPECT_EQ(person(0).honor, 56);
        }
        // A refused demand uses up the chance just as a granted one does, and both end with
        // decision 18.
        EXPECT_EQ(get16(DEMAND_MADE), 1);
        EXPECT_EQ(get16(REALM_DECISION_CODE), 18);
    }
}

TEST_F(RealmMenusTest, TheAttackTarget)
{
    // The player serves 5, who serves 5 too: listed first by its own line,
    // then by rank with the others.
    for (int k = 0; k < 6; ++k) {
        edit(k, [](PersonRecord& p) { p.location = 5; });
    }
    // Person 2 leaves the circle. Persons 5, 4, 3 and 1 remain, and with the extra line for 5 that
    // makes five for four lines, so the weakest, person 1, is cut.
    edit(2, [](PersonRecord& p) { p.location = 2; });
    menu_answers = {KEY0};
    // This menu is called directly and not through visit(), so the old calls have to be cleared by
    // hand before each run.
    stand_ins.calls.clear();
    call_far(realm_attack_target_menu);
    EXPECT_EQ(listed(), (std::vector<uint16_t>{5, 5, 4, 3}));
    ASSERT_EQ(menus().size(), 1u);
    EXPECT_EQ(menus()[0].words, (std::vector<uint16_t>{84, 0, 0, 1, 1, 1, 1, 0}));
    EXPECT_EQ(get16(REALM_DECISION_CODE), 145);
    EXPECT_EQ(get16(REALM_CHOSEN_PERSON), 5);

    // His own master: his followers only.
    for (int k = 0; k < 6; ++k) {
        edit(k, [k](PersonRecord& p) { p.location = static_cast<int16_t>(k == 3 || k == 4 ? 0 : k); });
    }
    menu_answers = {KEY1};
    stand_ins.calls.clear();
    call_far(realm_attack_target_menu);
    EXPECT_EQ(listed(), (std::vector<uint16_t>{4, 3}));
    EXPECT_EQ(get16(REALM_CHOSEN_PERSON), 3);

    // Nobody to attack: no menu, nothing further to do.
    edit(3, [](PersonRecord& p) { p.location = 3; });
    edit(4, [](PersonRecord& p) { p.location = 4; });
    stand_ins.calls.clear();
    call_far(realm_attack_target_menu);
    EXPECT_TRUE(menus().empty());
    // The first run left 145 here, so 18 shows that an empty list writes the word as well.
    EXPECT_EQ(get16(REALM_DECISION_CODE), 18);
}

} // namespace
