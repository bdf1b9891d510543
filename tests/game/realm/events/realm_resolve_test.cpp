// Settling recorded threats, allied battles and raids, and the share of a
// troop loss: seeded draws (each n logged), the boxes' styles and words,
// and the persons afterwards.
#include <gtest/gtest.h>

#include <vector>

#include "game/realm/core/realm_data.h"
#include "game/realm/events/events_data.h"
#include "game/realm/events/realm_events.h"
#include "machine/programs/hand_over.h"
#include "tests/support/realm_events_kit.h"

namespace {

using Draws = std::vector<uint16_t>;
using Shown = std::vector<EventMessage>;

constexpr const char* WAIT = "realm_message_wait";
constexpr const char* OPTIONS = "realm_message_wait_options";
// Address of the six share words read by realm_spread_troop_losses, two bytes a person, with
// person j's at SHARES + 2 * j.
constexpr uint16_t SHARES = 16000;

// Parameters left out are expected to be 0, so a case has to name each nonzero word that the
// message carries.
EventMessage msg(uint16_t style, uint16_t p = 0, uint16_t b = 0, uint16_t c = 0)
{
    return {WAIT, style, {p, b, c}};
}
EventMessage box(uint16_t style, uint16_t p, uint16_t b, uint16_t c, uint16_t option0)
{
    return {OPTIONS, style, {p, b, c, option0}};
}

class RealmResolveTest : public RealmEventsRig {
  protected:
    // Later tests lean on this start without setting it again: land of 100, from which a lost
    // stand takes 25 to leave 75, and 40 troops, which the skipped share must leave alone.
    RealmResolveTest() { six_on_the_road(30, 100); }
    // Person j marches with k.
    void marches_with(int j, int k)
    {
        // The location is the number of the person marched with, which is how the battle finds the
        // allies. The code 131 has to become 18 once the march is settled.
        edit(j, [k](PersonRecord& p) {
            p.location = static_cast<int16_t>(k);
            p.pending_code = 131;
        });
    }
    // A person is at home when the location is his own number. The location alone would not show
    // that the journey was closed, so the arrival mark, the travel mode and the turn flag are
    // checked with it.
    void expect_home(int k)
    {
        PersonRecord p = person(k);
        EXPECT_EQ(p.location, k);
        EXPECT_EQ(p.arrived, 1);
        EXPECT_EQ(p.travel_mode, 1);
        EXPECT_EQ(p.turn_flag, 0);
    }
};

// ---- The recorded threat ---------------------------------------------------

TEST_F(RealmResolveTest, ThreatOutcomesByTheDraws)
{
    // The two n are strength x 48 and troops x generalship: 80 x 48 = 3840 against 40 x 20 = 800,
    // and 20 x 48 = 960 against 100 x 5 = 500.
    struct Case {
        const char* what;
        int16_t strength, troops, generalship;
        bool wins;
        Draws ns;
        int16_t land, troops_after, generalship_after, honor;
        Shown shown;
    };
    // Defeat costs the whole bounded X in troops and victory half of it: 40 - 30 = 10 or 40 - 15 =
    // 25, and 100 - 10 = 90 or 100 - 5 = 95. Generalship moves by 4 either way. Land rises by the
    // X shown, 100 + 10 = 110, while 100 + 40 stops at 128. Honor gains a quarter of X but at
    // least 4, so 10 for 40 and 4 for 10.
    const Case cases[] = {
        {"R 80, t 40 won: X 40 cut to 30",
         80,
         40,
         20,
         true,
         {3840, 800},
         128,
         25,
         24,
         40,
         {msg(252, 2, 0, 40)}},
        {"R 80, t 40 lost", 80, 40, 20, false, {3840, 800}, 100, 10, 16, 30, {msg(251, 2)}},
        {"R 20, t 100 lost: X raised to 10", 20, 100, 5, false, {960, 500}, 100, 90, 1, 30, {msg(251, 2)}},
        {"R 20, t 100 won: honor 4", 20, 100, 5, true, {960, 500}, 110, 95, 9, 34, {msg(252, 2, 0, 10)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages and draws pile up over calls, so each case has to start with empty logs for the
        // whole-list comparisons to hold.
        stand_ins.calls.clear();
        draws.clear();
        edit(2, [&c](PersonRecord& p) {
            p = PersonRecord{};
            p.honor = 30;
            p.land = 100;
            p.troops = c.troops;
            p.generalship = c.generalship;
            p.pending_code = 0x86;
            // Away from home at first, so that the later check of the return cannot pass on an
            // untouched record.
            p.location = 4;
        });
        // Plan records are 14 bytes long; this is the word at offset 4 of person 2's, and it holds
        // the strength R.
        put16(REALM_PERSON_PLANS + 14 * 2 + 4, static_cast<uint16_t>(c.strength));
        // The seed is searched for by the wanted result, so the test fixes who wins without fixing
        // the drawn values. The person wins only with a draw above the threat's.
        seed(seed_where(c.ns, [&c](const Draws& d) { return (d[1] > d[0]) == c.wins; }));
        call_far(realm_resolve_threat, {2});
        Draws expected = c.ns;
        // The pair 27 and 103 goes with the one message shown. It has to stand last, after the
        // outcome is drawn; the allied battle below shows two messages and has two such pairs.
        expected.insert(expected.end(), {27, 103});
        EXPECT_EQ(draws, expected);
        PersonRecord p = person(2);
        EXPECT_EQ(p.land, c.land);
        EXPECT_EQ(p.troops, c.troops_after);
        EXPECT_EQ(p.generalship, c.generalship_after);
        EXPECT_EQ(p.honor, c.honor);
        EXPECT_EQ(p.pending_code, 18);
        expect_home(2);
        EXPECT_EQ(shown(), c.shown);
    }
}

// ---- The allied battle -----------------------------------------------------

TEST_F(RealmResolveTest, AlliedStandOfARivalIsDrawnAfterTheAlliesAreTold)
{
    // The stand's losses are shared by troops with the fractions dropped. Lost: 20 x 40 x 5 / 520
    // = 7 and 20 x 90 x 5 / 520 = 17, leaving 33 and 73. Won: 10 x 40 / 130 = 3 and 10 x 90 / 130
    // = 6, leaving 37 and 84. A lost stand also takes half of E from k's land, 100 - 30 = 70.
    struct Case {
        const char* what;
        bool wins;
        int16_t k_troops, j_troops, k_land, k_generalship;
        Shown shown;
    };
    // E 60, t 40: X 20; sum 130, force 20 x 130.
    const Case cases[] = {
        {"lost: (20 x troops x 5) / (130 x 4) each", false, 33, 73, 70, 16, {msg(141, 3, 2), msg(8, 2)}},
        {"won: half of it, by 4 / 4", true, 37, 84, 100, 24, {msg(141, 3, 2), box(7, 2, 0, 0, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stand_ins.calls.clear();
        draws.clear();
        edit(2, [](PersonRecord& p) {
            p.troops = 40;
            p.land = 100;
            p.generalship = 20;
            p.event_force = 60;
        });
        edit(3, [](PersonRecord& p) {
            p.troops = 90;
            p.honor = 30;
            p.relation1 = {};
        });
        // The ally's gain is read from k's relation entry, which must start at 0 for the final 20
        // to be the gain alone.
        edit(2, [](PersonRecord& p) { p.relation1 = {}; });
        marches_with(3, 2);
        // The first two n belong to the message that tells the ally, so the battle's own draws are
        // d[2] for the force, 60 x 48 = 2880, and d[3] for the stand, 20 x 130 = 2600. Leaving the
        // pair out would shift the generator and change the winner.
        seed(seed_where({27, 103, 2880, 2600}, [&c](const Draws& d) { return (d[3] > d[2]) == c.wins; }));
        call_far(realm_resolve_allied_battle, {2});
        EXPECT_EQ(draws, (Draws{27, 103, 2880, 2600, 27, 103})) << "message 141 comes before any draw";
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(person(2).troops, c.k_troops);
        EXPECT_EQ(person(3).troops, c.j_troops);
        EXPECT_EQ(person(2).land, c.k_land);
        EXPECT_EQ(person(2).generalship, c.k_generalship);
        // Only the person attacked learns from the stand: his generalship moves by 4 while the
        // ally's stays at 20.
        EXPECT_EQ(person(3).generalship, 20);
        EXPECT_EQ(person(2).event_force, 0);
        // The ally is released with its gain (60 clamped: 20) and 4 honor.
        expect_home(3);
        EXPECT_EQ(person(3).pending_code, 18);
        // The ally's 90 troops count as 60 at most, and a third of that is 20.
        EXPECT_EQ(person(2).relation1[3], 20);
        EXPECT_EQ(person(3).honor, 34);
        EXPECT_TRUE(hand_overs.empty());
    }
}

TEST_F(RealmResolveTest, AStrongAllianceDrawsBelowAForceHeldAt32767)
{
    // 128 x 384 wrapped to a negative force: every draw lost. Held at
    // 32767 the stand can win.
    for (int k : {2, 3, 4}) {
        // Three persons of 128 troops make 384, and 384 x 128 = 49152 lies above the largest
        // signed 16-bit number, 32767. Wrapped, it would be -16384.
        edit(k, [](PersonRecord& p) {
            p.troops = 128;
            p.generalship = 128;
            p.land = 128;
        });
    }
    edit(2, [](PersonRecord& p) { p.event_force = 80; });
    marches_with(3, 2);
    marches_with(4, 2);
    // Two allies are told first, with two draws each, so the battle's pair moves to places 4 and
    // 5. The force of 80 gives 80 x 48 = 3840.
    seed(seed_where({27, 103, 27, 103, 3840, 32767}, [](const Draws& d) { return d[5] > d[4]; }));
    call_far(realm_resolve_allied_battle, {2});
    ASSERT_GE(draws.size(), 6u);
    EXPECT_EQ(draws[5], 32767);
    EXPECT_EQ(shown().back(), box(7, 2, 0, 0, 1));
    // The 4 points for a victory find generalship already at its upper limit of 128.
    EXPECT_EQ(person(2).generalship, 128);
}

TEST_F(RealmResolveTest, ThePlayerMarchingAlongFightsTheFieldBattle)
{
    struct Case {
        const char* what;
        // The set-up word selects the battle: 0 gives set-up 7 and 2 gives set-up 9, whose leader
        // comes from person 4. The three outcome words are the ones the fight reports back.
        uint16_t setup_word, won, lost, withdrew;
        uint16_t setup, opponent;
        Shown shown;
        int16_t player_honor, k_land;
        int16_t relation3; // the pair of relation3 entries between the player and k
    };
    // Sum 40 + 50, E 60; the battle's losses 12: (-12 x troops x 4) / (90 x 4).
    const Case cases[] = {
        {"won, set-up 7", 0, 1, 0, 0, 7, 0, {msg(162, 0, 2), msg(195, 0, 2)}, 34, 100, 10},
        {"won, set-up 9 against slot 4", 2, 1, 0, 0, 9, 4, {msg(162, 0, 2), msg(195, 0, 2)}, 34, 100, 10},
        {"withdrew", 0, 0, 0, 1, 7, 0, {msg(162, 0, 2), msg(58)}, 5, 100, 0},
        {"lost", 0, 0, 1, 0, 7, 0, {msg(162, 0, 2), msg(196, 2)}, 34, 70, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stand_ins.calls.clear();
        hand_overs.clear();
        for (int k : {0, 2}) {
            edit(k, [k](PersonRecord& p) {
                p.honor = 30;
                p.land = 100;
                p.troops = k == 0 ? 50 : 40;
                p.relation1 = {};
                p.relation3 = {};
            });
        }
        edit(2, [](PersonRecord& p) { p.event_force = 60; });
        marches_with(0, 2);
        put16(REALM_FORCE_KIND, c.setup_word);
        fight_ends(c.won, c.lost, c.withdrew, 12);
        uint16_t sent[4] = {};
        // A generalship of 77 tells person 4 apart from the player, so the word handed over shows
        // which of them supplied it.
        edit(4, [](PersonRecord& p) { p.generalship = 77; });
        auto leader = static_cast<uint16_t>(c.opponent == 4 ? 77 : person(0).generalship);
        // The handler set by fight_ends is kept and called last, after the words sent to the
        // battle are read, because it writes the results the battle reports. The new handler
        // refers to locals of this pass, so fight_ends must replace it in the next pass before the
        // game runs again.
        auto ends = on_hand_over;
        on_hand_over = [&](int kind) {
            sent[3] = hand_over_word(hand_over::RIVAL_GENERALSHIP);
            sent[0] = hand_over_word(hand_over::BATTLE_CHOICE);
            sent[1] = hand_over_word(hand_over::OWN_ARMY);
            sent[2] = hand_over_word(hand_over::RIVAL_ARMY);
            ends(kind);
        };
        call_far(realm_resolve_allied_battle, {2});
        EXPECT_EQ(hand_overs, (std::vector<int>{2}));
        EXPECT_EQ(sent[0], c.setup);
        // The player commands both armies, 50 + 40, against the recorded force of 60.
        EXPECT_EQ(sent[1], 90);
        EXPECT_EQ(sent[2], 60);
        EXPECT_EQ(sent[3], leader);
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(person(0).troops, 50 - 6);
        EXPECT_EQ(person(2).troops, 40 - 5);
        EXPECT_EQ(person(2).land, c.k_land);
        EXPECT_EQ(person(2).event_force, 0);
        // The player keeps his ties, his march ends; his gain is 50 / 3.
        EXPECT_EQ(person(0).location, 2);
        EXPECT_EQ(person(0).pending_code, 18);
        EXPECT_EQ(person(2).relation1[0], 16) << "the player's balance with k";
        EXPECT_EQ(person(0).honor, c.player_honor);
        // The two directions are added because the case cares only for the total of the pair; both
        // were cleared above, so withdrawing must leave 0.
        EXPECT_EQ(person(0).relation3[2] + person(2).relation3[0], c.relation3);
    }
}

TEST_F(RealmResolveTest, ThePlayersOwnStandTellsEachAllyAndHisShareOfTheLosses)
{
    edit(0, [](PersonRecord& p) {
        p.troops = 60;
        p.event_force = 50;
    });
    marches_with(1, 0);
    edit(1, [](PersonRecord& p) { p.troops = 30; });
    // The stage has to be 2 for the loss of 6 to be told as 90; the record itself loses only 6.
    put16(REALM_GAME_STAGE, 2);
    fight_ends(1, 0, 0, 9);
    call_far(realm_resolve_allied_battle, {0});
    // The player's part: 9 x 60 / 90 = 6, shown as 90 at stage 2.
    EXPECT_EQ(shown(), (Shown{msg(142, 1), msg(6, 0), box(139, 0, 0, 90, 1)}));
    EXPECT_EQ(person(0).troops, 54);
    EXPECT_EQ(person(1).troops, 27);
    expect_home(1);
    EXPECT_EQ(person(0).relation1[1], 10) << "the ally's gain, 30 / 3";

    stand_ins.calls.clear();
    // The first stand cleared the force and sent the ally home, so both have to be set up again.
    // With no battle losses this time, the change left to see is the land: half of 50 gives the 25
    // shown and leaves 75.
    edit(0, [](PersonRecord& p) { p.event_force = 50; });
    marches_with(1, 0);
    fight_ends(0, 1, 0, 0);
    call_far(realm_resolve_allied_battle, {0});
    EXPECT_EQ(shown(), (Shown{msg(142, 1), msg(6, 0), msg(140, 0, 0, 25)}));
    EXPECT_EQ(person(0).land, 75);
}

// ---- The share of a loss ---------------------------------------------------

TEST_F(RealmResolveTest, SpreadTroopLossesWorksIn32Bits)
{
    struct Case {
        int16_t a, b, c, d, share, troops, after;
    };
    // The loss is a x share x c / (b x d). In the first row 96 x 128 x 5 = 61440, and over 128 x 4
    // that is 120, leaving 8. In 16 bits 61440 reads as -4096, and -4096 / 512 = -8 would add
    // troops. A negative a is allowed and does add: -10 over equal shares turns 50 into 60.
    const Case cases[] = {
        {96, 128, 5, 4, 128, 128, 8}, // a gain of 8 when wrapped in 16 bits
        {20, 130, 5, 4, 40, 40, 33},
        {-10, 10, 1, 1, 10, 50, 60},
        {5, 1, 1, 1, 0, 40, 40},
    };
    for (const Case& c : cases) {
        edit(4, [&c](PersonRecord& p) { p.troops = c.troops; });
        for (int j = 0; j < 6; ++j) {
            put16(static_cast<uint16_t>(SHARES + 2 * j), j == 4 ? static_cast<uint16_t>(c.share) : 0);
        }
        call_far(realm_spread_troop_losses, {static_cast<uint16_t>(c.a), static_cast<uint16_t>(c.b),
                                             static_cast<uint16_t>(c.c), static_cast<uint16_t>(c.d), SHARES});
        EXPECT_EQ(person(4).troops, c.after) << c.a << " of share " << c.share;
        EXPECT_EQ(person(3).troops, 40) << "a share of 0 is skipped";
    }
}

TEST_F(RealmResolveTest, SpreadTroopLossesOverNothingEndsThroughTheDivideTrap)
{
    // One share must be above 0, since a share of 0 is skipped before the division. The zero total
    // then makes the divisor 0 x 4. The death check runs the call in a child process, so this
    // test's own memory is unaffected.
    put16(SHARES, 5);
    EXPECT_DEATH(call_far(realm_spread_troop_losses, {5, 0, 1, 4, SHARES}), "divide");
}

// ---- The raid --------------------------------------------------------------

TEST_F(RealmResolveTest, ARaidOfAPlayerOnHisOwnIsAMelee)
{
    struct Case {
        const char* what;
        uint16_t won, lost, withdrew;
        Shown shown;
        int16_t troops, honor;
    };
    // L = ((128 - 20) x 60 / 2) / 128 + draw + 6 / 2 = 25 + 2 + 3.
    const Case cases[] = {
        {"won", 1, 0, 0, {msg(238), msg(317)}, 60, 30},
        {"lost: troops + L, the player escapes at level 0", 0, 1, 0, {msg(238), msg(316, 0, 0, 30)}, 90, 30},
        {"withdrew", 0, 0, 1, {msg(238), msg(58), msg(316, 0, 0, 30)}, 30, 1},
        {"none of the three", 0, 0, 0, {msg(238)}, 60, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stand_ins.calls.clear();
        draws.clear();
        hand_overs.clear();
        edit(0, [](PersonRecord& p) {
            // Location 0 puts the player at home by himself, and that choice leads to a melee;
            // marching with another leads to the contest of the next test.
            p.location = 0;
            p.generalship = 40;
            p.troops = 60;
            p.honor = 30;
        });
        edit(3, [](PersonRecord& p) { p.pending_code = 0x8B; });
        put16(REALM_LAND_GAIN_TALLY, 6);
        fight_ends(c.won, c.lost, c.withdrew, 0);
        // The draw is pinned to 2 because it is added into L, which the messages show.
        seed(seed_where({5}, [](const Draws& d) { return d[0] == 2; }));
        // Words left on the stack by earlier calls must not reach the melee.
        for (uint16_t at = STACK - 0x100; at < STACK; at += 2)
            put16(at, 0x27CC);
        call_far(realm_resolve_raid, {3});
        EXPECT_EQ(draws.front(), 5) << "random(5) is drawn first";
        EXPECT_EQ(hand_over_word(hand_over::DUEL_CHOICE), 0) << "no backdrop of its own for a duel after it";
        EXPECT_EQ(hand_overs, (std::vector<int>{3}));
        EXPECT_EQ(hand_over_word(hand_over::MELEE_MISSION), 24);
        EXPECT_EQ(person(3).pending_code, 18);
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(person(0).troops, c.troops);
        EXPECT_EQ(person(0).honor, c.honor);
    }
}

TEST_F(RealmResolveTest, ARaidWhileMarchingIsAContestOfSkill)
{
    struct Case {
        bool player_wins;
        Shown shown;
        int16_t t_honor;
    };
    // L = ((128 - 20) x 60 / 2) / 128 + 0 + 0 = 25.
    const Case cases[] = {
        {false, {msg(191, 3, 0, 25)}, 40},
        {true, {box(193, 3, 0, 0, 1)}, 10},
    };
    for (const Case& c : cases) {
        stand_ins.calls.clear();
        draws.clear();
        edit(0, [](PersonRecord& p) {
            p.location = 2;
            p.generalship = 40;
            p.troops = 60;
        });
        edit(3, [](PersonRecord& p) {
            p.honor = 40;
            p.swordsmanship = 70;
        });
        // The first draw is held at 0 to keep L at 25. The next two decide the contest, the last
        // with person 3's swordsmanship of 70 as its n.
        seed(seed_where({5, 40, 70},
                        [&c](const Draws& d) { return d[0] == 0 && (d[2] <= d[1]) == c.player_wins; }));
        call_far(realm_resolve_raid, {3});
        EXPECT_EQ(draws, (Draws{5, 40, 70, 27, 103}));
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(person(3).honor, c.t_honor);
        EXPECT_TRUE(hand_overs.empty());
    }
}

} // namespace
