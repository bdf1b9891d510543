// Time and the seasons in direct mode: the yearly ageing with its
// birthdays, the candidate's countdown and the period clock, the period's
// warnings and stage change, the season's event table with its threat,
// challenger, force and period step, births with the son's name, and the
// wedding candidate with the weddings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_data.h"
#include "host/cheat_flags.h"
#include "host/cheats.h"
#include "machine/pc/hooks.h"
#include "tests/support/realm_core_kit.h"

namespace {

// Drives the yearly ageing, the period check and the season event one call at a time on a prepared
// realm, then compares the stored words, messages and trace counts. A test writes its persons to
// the kept and the live area, calls an entry and reads the kept persons and the realm's words
// back. Chance is fixed beforehand, by a seed or by naming what the next draw of a range must
// give, so the order in which the realm draws is pinned too. The base fixture sets clocks that
// trigger nothing by themselves, and the births and candidate fixtures add their text tables to
// it.
constexpr uint16_t ENTER = 0x1C0D;
constexpr TraceId SUCCESSION = 0x24E20004, WEDDING = 0x23F70C88;
// WIFE is the WOMAN bit 800h plus 1000h, so a test of the WOMAN bit alone matches a wife as well.
constexpr uint32_t WIFE = 0x1800, HEIR = 0x400, WOMAN = 0x800;

// Builds a BIOS key word, scan code in the high byte and ASCII in the low one. The scan codes run
// 2 to 0Ah for 1 to 9 with 0 after them at 0Bh: digit(1) is 0231h, digit(0) is 0B30h.
uint16_t digit(int d)
{
    return static_cast<uint16_t>((d == 0 ? 0x0B : d + 1) << 8 | ('0' + d));
}

// A member: name, house, kind bits and age in tenths of a year.
constexpr uint32_t member(uint32_t name, uint32_t house, uint32_t kind, uint32_t tenths)
{
    // Name in bits 0 to 6, house in 7 to 9, kind in 10 to 12, age from bit 13 up. Nothing is
    // masked, so a name above 127 or a house above 7 would spill into the next field. A year's
    // step adds 2000h, and & 1FFFh drops the age from a comparison.
    return name | house << 7 | kind | tenths << 13;
}

// Base fixture: leaves both countdowns where one ageing sets nothing off, so a test that wants a
// wedding or a period step has to set its own.
class RealmSeasonsTest : public RealmCoreRig {
  protected:
    RealmSeasonsTest()
    {
        // Enough Enter keys for whatever boxes a test opens; tests that choose from a menu replace
        // the list.
        keys.assign(100, ENTER);
        // Below zero the countdown only runs further down. The rivals get their try when it steps
        // from 1 to 0.
        put16(REALM_CANDIDATE_COUNTDOWN, static_cast<uint16_t>(-5));
        // One ageing takes 10 to 9, well short of the period step; 15 is the value a step reloads,
        // so 10 and 15 tell the two apart.
        put16(REALM_PERIOD_COUNTDOWN, 10);
        put16(REALM_PERIOD_LIMIT, 24);
        for (int k = 0; k < 6; ++k) {
            // Plan records lie 14 bytes apart. 1212h puts 18 in each of the first two bytes, and
            // 18 is also what a dropped plan's first byte goes back to.
            put16(static_cast<uint16_t>(REALM_PERSON_PLANS + 14 * k), 0x1212);
        }
    }
    // A person of thirty with all five attributes at v, at home in the slot's own place. Troops
    // equal land, so a gain in troops alone is cut back to the land.
    PersonRecord lord(int16_t v, int k)
    {
        PersonRecord p;
        p.honor = p.troops = p.swordsmanship = p.generalship = p.land = v;
        p.age = 300;
        p.location = static_cast<int16_t>(k);
        return p;
    }
    void ageing() { call_far(yearly_ageing); }
    // What the event changes reaches the kept area only when it runs to its end, so reading a kept
    // person also checks the store back.
    void season() { call_far(season_event); }
    std::vector<uint16_t> told() const { return stand_ins.messages(); }
};

TEST_F(RealmSeasonsTest, AgeingStepsEveryKeptAgeAndMemberOnce)
{
    set_stage(3);
    PersonRecord hero = lord(60, 0);
    // 599 steps to 600, the sixtieth birthday, which costs 4 swordsmanship (50 to 46) and leaves
    // generalship alone.
    hero.age = 599;
    hero.swordsmanship = 50;
    // Name 5, house 0, the heir bit and 100 tenths; one step of 2000h gives 000CA405h, 101 tenths,
    // with the low 13 bits unchanged.
    hero.family = {0x000C8405, 0, 0, 0};
    put_both(0, hero);
    for (int k = 1; k <= 3; ++k) {
        PersonRecord rival = lord(30, k);
        // Ages 102 to 104 step to 103 to 105, no full year, so what happens to the skills below
        // comes from their lower bound and not from a birthday.
        rival.age = static_cast<int16_t>(101 + k);
        rival.swordsmanship = 0;
        // Skills of 0 and -5 both come back as 1, the least an ageing leaves.
        rival.generalship = -5;
        put_both(k, rival);
    }
    PersonRecord fourth = lord(40, 4);
    fourth.age = 149;
    // Troops would go from 40 to 42 at this birthday; land of 41 holds them to 41.
    fourth.land = 41;
    put_both(4, fourth);
    PersonRecord fifth = lord(50, 5);
    // One step would make this 500, a birthday, but the sixth slot is not aged and its 499 stays.
    fifth.age = 499;
    put_both(5, fifth);
    ageing();
    PersonRecord p = kept_person(0);
    EXPECT_EQ(p.age, 600);
    EXPECT_EQ(p.swordsmanship, 46);
    EXPECT_EQ(p.generalship, 60);
    EXPECT_EQ(p.family[0], 0x000CA405u);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(kept_person(k).age, 101 + k + 1);
        EXPECT_EQ(kept_person(k).swordsmanship, 1);
        EXPECT_EQ(kept_person(k).generalship, 1);
    }
    // Slot 4's fifteenth birthday: +1 honor, generalship, swordsmanship,
    // +2 troops held to its land.
    PersonRecord q = kept_person(4);
    EXPECT_EQ(q.age, 150);
    EXPECT_EQ(q.troops, 41);
    EXPECT_EQ(q.swordsmanship, 41);
    EXPECT_EQ(q.generalship, 41);
    EXPECT_EQ(kept_person(5).age, 499);
    // Birthdays are fixed gains and losses: no random number is spent and no message shown.
    EXPECT_EQ(random_draws(), 0);
    EXPECT_TRUE(told().empty());
}

TEST_F(RealmSeasonsTest, BirthdaysOfTheOld)
{
    // The age before the step and the values after it. 610 costs swordsmanship only, 750 costs
    // generalship 4 as well, 900 also raises the old age flag, and 899 is no full year and changes
    // nothing.
    struct Case {
        int16_t age;
        int16_t sword, general;
        uint16_t old_age;
    } cases[] = {{609, 46, 60, 0}, {749, 46, 56, 0}, {899, 46, 56, 1}, {898, 50, 60, 0}};
    set_stage(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        // Cleared for each case, or the flag set by the case at 899 would still show in the one at
        // 898.
        put16(REALM_PLAYER_OLD_AGE, 0);
        PersonRecord hero = lord(60, 0);
        hero.age = c.age;
        hero.swordsmanship = 50;
        put_both(0, hero);
        ageing();
        EXPECT_EQ(kept_person(0).swordsmanship, c.sword);
        EXPECT_EQ(kept_person(0).generalship, c.general);
        EXPECT_EQ(get16(REALM_PLAYER_OLD_AGE), c.old_age);
    }
}

TEST_F(RealmSeasonsTest, TheRivalsChanceAtTheCandidateTakesTheFirstSuccess)
{
    set_stage(3);
    put_both(0, lord(60, 0));
    // Slot 1 has a wife; slot 2 gets a certain chance, slot 3 is not tried.
    PersonRecord married = lord(30, 1);
    married.family = {member(3, 1, WIFE, 200), 0, 0, 0};
    put_both(1, married);
    PersonRecord eager = lord(30, 2);
    // Honor 10 at age 40 against a candidate of honor 84 gives the bound 64 + 84 - 10 + 80 - 60 =
    // 158. A draw from 0 to 127 cannot exceed it, so the wedding is certain.
    eager.honor = 10;
    eager.age = 400;
    put_both(2, eager);
    put_both(3, lord(30, 3));
    // The step from 1 to 0 is the one that lets the rivals try.
    put16(REALM_CANDIDATE_COUNTDOWN, 1);
    // The candidate's name sits in the high byte of its word; the wedding moves it to the low
    // seven bits of the wife's slot, and the word 0 means nobody is on offer.
    put16(REALM_CANDIDATE_NAME, 7 << 8);
    put16(REALM_CANDIDATE_HONOR, 84);
    put16(REALM_CANDIDATE_PRICE, 21);
    ageing();
    EXPECT_EQ(get16(REALM_CANDIDATE_COUNTDOWN), 0);
    EXPECT_EQ(get16(REALM_CANDIDATE_NAME), 0);
    EXPECT_EQ(count_trace(WEDDING), 1);
    uint32_t wife = kept_person(2).family[0];
    // The age is masked off because it is drawn; name, the new husband's house and the wife bits
    // are fixed.
    EXPECT_EQ(wife & 0x1FFF, 7u | 2u << 7 | WIFE);
    EXPECT_EQ(kept_person(2).land, 30 - 21);
    EXPECT_EQ(told(), (std::vector<uint16_t>{160}));
    // Slot 3 could have wed too, but the first success used up the candidate.
    EXPECT_EQ(kept_person(3).family[0], 0u);
}

// A wife-less rival whose four slots are full weds nobody: its record
// behind the family slots stays, and the next rival gets the candidate.
TEST_F(RealmSeasonsTest, AFullFamilyWedsNobodyAndTheCandidateStays)
{
    set_stage(3);
    put_both(0, lord(60, 0));
    PersonRecord full = lord(30, 1);
    // Honor 1 at age 50 against 100 gives 64 + 100 - 1 + 100 - 60 = 203, a certain success, so
    // only the lack of a free slot can stop this wedding.
    full.honor = 1;
    full.age = 500;
    full.family = {member(1, 1, HEIR, 100), member(2, 1, 0, 90), member(3, 1, WOMAN, 80),
                   member(4, 1, 0, 70)};
    // Location and arrived serve as markers behind the four family slots: a fifth member written
    // there would change them.
    full.location = 1;
    full.arrived = 1;
    put_both(1, full);
    PersonRecord next = lord(30, 2);
    next.honor = 1;
    next.age = 500;
    put_both(2, next);
    put16(REALM_CANDIDATE_COUNTDOWN, 1);
    put16(REALM_CANDIDATE_NAME, 9 << 8);
    put16(REALM_CANDIDATE_HONOR, 100);
    put16(REALM_CANDIDATE_PRICE, 25);
    ageing();
    PersonRecord p = kept_person(1);
    EXPECT_EQ(p.location, 1);
    EXPECT_EQ(p.arrived, 1);
    // No wedding, no price: the land stays at 30, where a wedding would have left 5.
    EXPECT_EQ(p.land, 30);
    // The member is a tenth older after the ageing, so only its lower 13 bits are compared.
    EXPECT_EQ(p.family[3] & 0x1FFF, member(4, 1, 0, 0));
    EXPECT_EQ(kept_person(2).family[0] & 0x1FFF, 9u | 2u << 7 | WIFE);
    EXPECT_EQ(get16(REALM_CANDIDATE_NAME), 0);

    // Alone, the full family leaves the candidate on offer.
    put_both(2, next, false);
    put_both(1, full);
    put16(REALM_CANDIDATE_COUNTDOWN, 1);
    put16(REALM_CANDIDATE_NAME, 9 << 8);
    ageing();
    EXPECT_EQ(get16(REALM_CANDIDATE_NAME), 9 << 8);
    EXPECT_EQ(kept_person(1).location, 1);
}

TEST_F(RealmSeasonsTest, TheCountdownsAndThePeriodClock)
{
    // Values before and after one ageing. The candidate's countdown restarts at -10 when it would
    // pass -1000. The period steps when its countdown comes to 0 or -1, reloading 15 and adding
    // one to the counter; from -3 it just runs on to -4. Stage 3 keeps the period still, which is
    // why the candidate's cases use it.
    struct Case {
        const char* what;
        uint16_t stage;
        int16_t candidate, period, counter;
        int16_t candidate_after, period_after, counter_after;
    } cases[] = {
        {"candidate at -999", 3, -999, 10, 3, -1000, 10, 3},
        {"candidate at -1000", 3, -1000, 10, 3, -10, 10, 3},
        {"candidate at 0", 3, 0, 10, 3, -1, 10, 3},
        {"period at 2", 1, -5, 2, 3, -6, 1, 3},
        {"period at 1", 1, -5, 1, 3, -6, 15, 4},
        {"period at 0", 2, -5, 0, 3, -6, 15, 4},
        {"period at -3", 2, -5, -3, 3, -6, -4, 3},
        {"stage 3 holds the clock", 3, -5, 1, 3, -6, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_stage(c.stage);
        put_both(0, lord(60, 0));
        put16(REALM_CANDIDATE_COUNTDOWN, static_cast<uint16_t>(c.candidate));
        put16(REALM_PERIOD_COUNTDOWN, static_cast<uint16_t>(c.period));
        // Counters of 3 and 4 lie far below the first warning at 18, so a period step here brings
        // no message.
        put16(REALM_KEPT_PERIOD_COUNTER, static_cast<uint16_t>(c.counter));
        ageing();
        EXPECT_EQ(static_cast<int16_t>(get16(REALM_CANDIDATE_COUNTDOWN)), c.candidate_after);
        EXPECT_EQ(static_cast<int16_t>(get16(REALM_PERIOD_COUNTDOWN)), c.period_after);
        EXPECT_EQ(static_cast<int16_t>(get16(REALM_KEPT_PERIOD_COUNTER)), c.counter_after);
    }
}

TEST_F(RealmSeasonsTest, ThePeriodCheckWarnsTwiceThenChangesTheStage)
{
    set_stage(3);
    put_both(0, lord(60, 0));
    // With the limit at 24, the first warning comes at 18 and draws the kind, the second comes at
    // 21 and uses the kind already set, and 22 and 23 do nothing. Both 24 and 25 change the stage,
    // so a counter past the limit counts as well. The kind picks the message: at 18, kinds 0, 1
    // and 2 give 172, 287 and 289.
    struct Case {
        int16_t n;
        uint16_t last_kind, kind, draw; // draw: the first of random(3)
        std::vector<uint16_t> messages;
        int successions;
    } cases[] = {
        {18, 0, 1, 1, {287}, 0}, {18, 1, 0, 0, {172}, 0}, {18, 1, 2, 2, {289}, 0},
        {21, 2, 2, 0, {290}, 0}, {21, 0, 0, 0, {286}, 0}, {22, 0, 1, 0, {}, 0},
        {23, 0, 1, 0, {}, 0},    {24, 0, 0, 0, {173}, 1}, {25, 1, 2, 0, {174}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        stand_ins.calls.clear();
        traces.clear();
        put16(REALM_LAST_STAGE_CHANGE_KIND, c.last_kind);
        // At 18 the word starts as 9, outside the three kinds, so the check passes only if the
        // draw was stored. The later counts need the kind set beforehand.
        put16(REALM_STAGE_CHANGE_KIND, c.n == 18 ? 9 : c.kind);
        put16(REALM_NEWS_FLAG, 0);
        // An arbitrary value other than 0, so that the restart at a stage change can be seen and
        // the other counts shown to leave it alone.
        set_period_counter(7);
        next_draw(3, c.draw);
        call_far(realm_period_check, {static_cast<uint16_t>(c.n)});
        EXPECT_EQ(told(), c.messages);
        EXPECT_EQ(get16(REALM_STAGE_CHANGE_KIND), c.kind);
        EXPECT_EQ(get16(REALM_NEWS_FLAG), c.n == 18 || c.n == 21 ? 1 : 0);
        EXPECT_EQ(count_trace(SUCCESSION), c.successions);
        // At the last stage nobody succeeds: the counter restarts at 0.
        EXPECT_EQ(get16(REALM_PERIOD_COUNTER), c.successions == 1 ? 0 : 7);
    }
}

TEST_F(RealmSeasonsTest, SeedOneRaisesAThreatOfKindThree)
{
    put_both(0, lord(60, 0));
    put_both(1, lord(30, 1));
    // The first two values from seed 1 are 41 and 18467. 41 * 64 >> 15 = 0 picks the threat, and
    // 18467 * 70 >> 15 = 39, plus 20, is its strength of 59.
    seed(1);
    season();
    EXPECT_EQ(get16(REALM_THREAT_STRENGTH), 59);
    EXPECT_EQ(get16(REALM_THREAT_KIND), 3);
    EXPECT_EQ(get16(REALM_LAST_THREAT_KIND), 3);
    ASSERT_EQ(told(), (std::vector<uint16_t>{28}));
    auto box = stand_ins.calls_of("realm_message_wait")[0].words;
    EXPECT_EQ(box[3], 59);
    EXPECT_EQ(get16(REALM_NEWS_FLAG), 1);
    // The live area went back into the kept one.
    EXPECT_EQ(read_person(PersonAreaKind::kept, 0).bytes(), person(0).bytes());
    EXPECT_EQ(get16(REALM_KEPT_THREAT_STRENGTH), 59);
}

TEST_F(RealmSeasonsTest, SeedSeventeenThirteenStepsThePeriod)
{
    put_both(0, lord(60, 0));
    put16(REALM_KEPT_PERIOD_COUNTER, 17);
    put16(REALM_LAST_STAGE_CHANGE_KIND, 0);
    // The first value from seed 1713 is 5632, and 5632 * 64 >> 15 = 11, one of the draws that step
    // the period. 17 becomes 18, so the same call also gives the first warning.
    seed(1713);
    season();
    EXPECT_EQ(get16(REALM_KEPT_PERIOD_COUNTER), 18);
    EXPECT_EQ(get16(REALM_PERIOD_COUNTDOWN), 15);
    EXPECT_EQ(get16(REALM_STAGE_CHANGE_KIND), 1);
    EXPECT_EQ(told(), (std::vector<uint16_t>{287}));
}

// Which event acted for each of the 64 draws, where each may act: the
// threat, the challenger, the force and the period step show in their
// words; births and the candidate have nothing to act on here.
TEST_F(RealmSeasonsTest, TheEventTableOverSixtyFourDraws)
{
    // The table as the test expects it: A threat, H challenger, E force, F period step, - nothing
    // seen. Stage 3 shuts out all but the challenger, who gains the draws 50 and 51 there.
    auto expected = [](uint16_t r, uint16_t stage) {
        if (r == 0 || r == 32 || r == 33) {
            return stage == 3 ? '-' : 'A';
        }
        if (r == 2 || r == 34 || r == 35 || ((r == 50 || r == 51) && stage == 3)) {
            return 'H';
        }
        if (r == 4 || r == 36) {
            return stage == 3 ? '-' : 'E';
        }
        if (r == 11 || r == 12 || r == 42 || r == 43) {
            return stage == 3 ? '-' : 'F';
        }
        return '-';
    };
    for (uint16_t stage : {1, 3}) {
        for (uint16_t r = 0; r < 64; ++r) {
            SCOPED_TRACE(testing::Message() << "stage " << stage << " draw " << r);
            set_stage(stage);
            // Writing the persons afresh also clears the event force an earlier draw left, which
            // would otherwise read as E in later rounds.
            put_both(0, lord(60, 0));
            put_both(1, lord(30, 1));
            put16(REALM_KEPT_CHALLENGER_STRENGTH, 0);
            put16(REALM_KEPT_THREAT_STRENGTH, 0);
            // A countdown above zero means a candidate is already on offer, so the draws for a new
            // one find nothing to do.
            put16(REALM_CANDIDATE_COUNTDOWN, 5);
            put16(REALM_PERIOD_COUNTDOWN, 10);
            keys = {digit(0), ENTER};
            traces.clear();
            next_draw(64, r);
            season();
            char acted = '-';
            if (get16(REALM_KEPT_THREAT_STRENGTH) != 0) {
                acted = 'A';
            } else if (get16(REALM_KEPT_CHALLENGER_STRENGTH) != 0 || (stage == 3 && random_draws() > 1)) {
                acted = 'H';
            } else if (kept_person(0).event_force != 0 || kept_person(1).event_force != 0) {
                acted = 'E';
            } else if (get16(REALM_PERIOD_COUNTDOWN) == 15) {
                acted = 'F';
            }
            EXPECT_EQ(acted, expected(r, stage));
        }
    }
}

TEST_F(RealmSeasonsTest, AForceAtAPersonAndItsEarlyEnd)
{
    put_both(0, lord(60, 0));
    // Land 90 would give a force of 30 to 53, but troops of 1 bound it to 1 + 1 / 2 = 1, so the
    // result does not depend on the draw.
    PersonRecord rival = lord(1, 1);
    rival.land = 90;
    rival.location = 3;
    put_both(1, rival);
    // With slots 2 and 3 inactive and the player named as the last one struck, slot 1 is the only
    // person left to draw.
    put_both(2, lord(30, 2), false);
    put_both(3, lord(30, 3), false);
    put16(REALM_LAST_FORCE_PERSON, 0);
    put16(REALM_LAST_FORCE_KIND, 0);
    // A plan of slot 2 about slot 1 is dropped.
    put8(static_cast<uint16_t>(REALM_PERSON_PLANS + 28), 7);
    // Byte 2 of a plan names the person it is about. Once slot 1 has the force, the 7 in the first
    // byte of this plan goes back to 18.
    put8(static_cast<uint16_t>(REALM_PERSON_PLANS + 28 + 2), 1);
    next_draw(64, 4);
    season();
    PersonRecord p = kept_person(1);
    EXPECT_EQ(p.event_force, 1); // troops 1: the bound is 1 + 0
    // He was at 3 and is sent home to his own number; the box's fifth word reports that he was
    // away.
    EXPECT_EQ(p.location, 1);
    EXPECT_EQ(p.decision_wait, 2);
    EXPECT_EQ(get8(static_cast<uint16_t>(REALM_PERSON_PLANS + 14 + 1)), 15);
    EXPECT_EQ(get8(static_cast<uint16_t>(REALM_PERSON_PLANS + 28)), 18);
    EXPECT_EQ(get16(REALM_LAST_FORCE_PERSON), 1);
    auto box = stand_ins.calls_of("realm_message_wait_options");
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].words[1], 1);
    EXPECT_EQ(box[0].words[4], 1); // away from home

    // While a force stays, the event ends at once and stores nothing back.
    stand_ins.calls.clear();
    traces.clear();
    // 36 is the force's other draw. The force raised above is still there, so only the table's
    // draw is spent.
    next_draw(64, 36);
    season();
    EXPECT_TRUE(stand_ins.calls.empty());
    EXPECT_EQ(count_trace(0x133F2268), 1);
    EXPECT_EQ(random_draws(), 1);
}

// With nobody to carry it (everyone else gone, the last one the player),
// the force finds no person and the event ends without effect.
TEST_F(RealmSeasonsTest, AForceWithNobodyToCarryItEnds)
{
    put_both(0, lord(60, 0));
    put16(REALM_LAST_FORCE_PERSON, 0);
    next_draw(64, 4);
    season();
    // Just the table's draw: the event must stop before drawing a person, as a search with nobody
    // eligible could not end.
    EXPECT_EQ(random_draws(), 1);
    EXPECT_EQ(kept_person(0).event_force, 0);
    EXPECT_TRUE(told().empty());
}

// The slot draw names a rival for 1 to 4; 0 and the draws above 4 ask the
// player. A rival fights only when his draw beats the opponent's: a tie is
// not enough.
TEST_F(RealmSeasonsTest, AChallengerAtTheLastStage)
{
    const uint16_t offers[] = {209, 212, 210, 211, 208};
    struct Case {
        uint16_t slot;
        bool tie; // a rival's draw equals the opponent's
    };
    // Runs one case whole. An ASSERT inside leaves only this lambda, so the cases after it still
    // run.
    auto run = [&](const Case& c) {
        bool rival = c.slot >= 1 && c.slot <= 4;
        set_stage(3);
        set_person_count(5);
        put_both(0, lord(60, 0));
        for (int k = 1; k < 5; ++k) {
            PersonRecord sword = lord(30, k);
            // 120 is the range of the rival's own draw, far above the opponent's 10, so both a win
            // and a tie can be found among the seeds.
            sword.swordsmanship = 120;
            put_both(k, sword);
        }
        // The table holds a word per level; level 1 makes the opponent draw from 0 to 9.
        put16(REALM_CHALLENGE_SKILL_TABLE + 2 * 1, 10);
        put16(REALM_LEVEL, 1);
        put16(REALM_KEPT_CHALLENGER_STRENGTH, 0);
        // The kind last used is drawn again. With 0 as the last one, the search below skips seeds
        // that give 0, since a redraw would shift every draw after it.
        put16(REALM_LAST_CHALLENGER_KIND, 0);
        answer_menus(1);
        stand_ins.calls.clear();
        traces.clear();
        // The draws: strength, kind (not the last one), the slot, then for
        // a rival a and b.
        RealmDraws d{0};
        uint32_t s = 0;
        uint16_t kind = 0;
        // Replays the event's draws in their exact order until a seed gives the wanted slot and
        // outcome. A draw added, dropped or moved in the event makes this search pick the wrong
        // seeds.
        for (s = 1; s < 1000000; ++s) {
            d.seed = s;
            if (d.below(64) != 2) {
                continue;
            }
            d.below(48);
            kind = d.below(5);
            if (kind == 0 || d.below(8) != c.slot) {
                continue;
            }
            uint16_t a = d.below(10);
            uint16_t b = rival ? d.below(120) : 0;
            // For a rival b must beat a, or equal it in the tie case; for the player the slot draw
            // settles the seed, as his menu decides the rest.
            if (!rival || (c.tie ? b == a : b > a)) {
                break;
            }
        }
        ASSERT_LT(s, 1000000u);
        seed(s);
        season();
        bool fought = !rival || !c.tie;
        EXPECT_EQ(count_trace(0x177D0002), fought ? 1 : 0);
        auto fights = stand_ins.calls_of("realm_event_fight");
        ASSERT_EQ(fights.size(), fought ? 1u : 0u);
        if (fought) {
            // Word 0 is who fights: the rival's slot, or 0 for the player, who is also the one for
            // slot draws 5 and 7.
            EXPECT_EQ(fights[0].words[0], rival ? c.slot : 0);
        }
        auto asked = stand_ins.calls_of("realm_menu_choice");
        if (rival) {
            EXPECT_TRUE(asked.empty());
        } else {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].words[0], offers[kind]);
        }
        // The challenger is gone afterwards whether he was fought or not, a tie included.
        EXPECT_EQ(get16(REALM_KEPT_CHALLENGER_STRENGTH), 0);
        EXPECT_EQ(get16(REALM_DISPATCH_MODE), 0);
    };
    for (const Case& c :
         {Case{1, false}, Case{4, false}, Case{2, true}, Case{0, false}, Case{5, false}, Case{7, false}}) {
        SCOPED_TRACE(testing::Message() << "slot draw " << c.slot << (c.tie ? ", a tie" : ""));
        run(c);
    }
}

// Adds the name tables and the name entry texts that a birth in the player's house reads and
// writes.
class RealmBirthsTest : public RealmSeasonsTest {
  protected:
    static constexpr uint16_t NAME_TEXTS = 9600, GIVEN = 9700;
    RealmBirthsTest()
    {
        tables();
        for (uint16_t i = 0; i < 4; ++i) {
            // The player's four members each get a cell of 21 bytes, reached through a table of
            // word addresses, so the fourth member's name lies at NAME_TEXTS + 63.
            put16(static_cast<uint16_t>(REALM_FAMILY_NAME_TEXTS + 2 * i),
                  static_cast<uint16_t>(NAME_TEXTS + 21 * i));
            put_text(static_cast<uint16_t>(NAME_TEXTS + 21 * i), "");
        }
        put_text(REALM_NAME_ENTRY_START, "");
        put_text(REALM_NAME_ENTRY_DEFAULT, "HEIR");
        put_text(REALM_NAME_ENTRY_FOOT, "NAME HIM");
    }
    PersonRecord parent(int k, std::array<uint32_t, 4> family)
    {
        PersonRecord p = lord(50, k);
        p.family = family;
        return p;
    }
    // Draw 6 is one of the table's births; each active house is then looked at in turn.
    void births(uint16_t r = 6)
    {
        next_draw(64, r);
        season();
    }
};

TEST_F(RealmBirthsTest, AThirdMemberWithoutSonGetsTheHeir)
{
    for (int k = 1; k <= 4; ++k) {
        put_both(k, lord(30, k), false);
    }
    put_both(2, parent(2, {member(5, 2, WIFE, 300), member(6, 2, WOMAN, 150), 0, 0}));
    // A wife, a woman and a third member without the heir bit: with three members and no heir, the
    // sex is not left to chance.
    put_both(3, parent(3, {member(5, 3, WIFE, 300), member(6, 3, WOMAN, 150), member(7, 3, 0, 50), 0}));
    put_both(0, lord(60, 0));
    births();
    // Slot 2 (two members) drew its sex; slot 3 (three, no heir) got one.
    PersonRecord p = kept_person(3);
    // C8000h is 100 tenths: a child enters the family at ten. The mask leaves out the name, which
    // is drawn, and the house, checked on its own below.
    EXPECT_EQ(p.family[3] & 0xFFFFFC00u, (HEIR | 0xC8000u) & 0xFFFFFC00u);
    EXPECT_EQ((p.family[3] >> 7) & 7, 3u);
    // A son brings his house 8 honor.
    EXPECT_EQ(p.honor, 50 + 8);
}

TEST_F(RealmBirthsTest, NoChildWhereTheFamilyForbidsIt)
{
    // Each case breaks one condition for a child. A new child starts at 100 tenths and a member of
    // exactly that age bars the next one, so a house has no second child until an ageing has moved
    // the first one on.
    struct Case {
        const char* what;
        std::array<uint32_t, 4> family;
        bool active;
    } cases[] = {
        {"no members", {0, 0, 0, 0}, true},
        {"four members",
         {member(5, 1, WIFE, 300), member(1, 1, HEIR, 50), member(2, 1, 0, 40), member(3, 1, 0, 30)},
         true},
        {"no wife", {member(1, 1, HEIR, 50), 0, 0, 0}, true},
        {"a wife of 51", {member(5, 1, WIFE, 510), 0, 0, 0}, true},
        {"a member of exactly 10", {member(5, 1, WIFE, 300), member(1, 1, HEIR, 100), 0, 0}, true},
        {"another house's wife", {member(5, 2, WIFE, 300), 0, 0, 0}, true},
        {"inactive", {member(5, 1, WIFE, 300), 0, 0, 0}, false},
    };
    put_both(0, lord(60, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put_both(1, parent(1, c.family), c.active);
        traces.clear();
        births();
        EXPECT_EQ(kept_person(1).family, c.family);
        EXPECT_EQ(kept_person(1).honor, 50);
        // One draw means the house was turned down before the child's sex was drawn.
        EXPECT_EQ(random_draws(), 1);
    }
    // Member 0's age is not looked at.
    put_both(1, parent(1, {member(5, 1, WIFE, 100), 0, 0, 0}));
    births();
    EXPECT_NE(kept_person(1).family[1], 0u);
}

TEST_F(RealmBirthsTest, ThePlayerNamesHisSon)
{
    struct Case {
        const char* what;
        uint16_t answer;
        std::string entered, name;
        uint32_t name_bits; // 0: the drawn name index stays
    } cases[] = {
        {"the drawn name", 0, "", "", 1},
        {"his own name", 1, "ARNO", "ARNO", 0},
        {"an empty name", 1, "", "HEIR", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put_text(NAME_TEXTS + 63, "");
        // This word and the next would each bar a child if they held a fresh wedding, so both are
        // cleared for every case.
        put16(REALM_LAST_SCROLL_TEXT, 0);
        put16(REALM_PLAYER_JUST_MARRIED, 0);
        stand_ins.calls.clear();
        keys = {digit(c.answer)};
        std::string entered = c.entered;
        // Stands in for the typing: the text goes into the entry buffer while the editor is being
        // called, as if the player had entered it.
        stand_ins.on_call = [this, entered](const RealmStandInCall& call) {
            if (call.name == "realm_edit_text") {
                put_text(REALM_NAME_ENTRY_TEXT, entered);
            }
        };
        // A son: the sex draw gives 0 with a third member and an heir missing.
        put_both(0, parent(0, {member(5, 0, WIFE, 300), member(6, 0, WOMAN, 150), member(8, 0, 0, 20), 0}));
        births();
        stand_ins.on_call = nullptr;
        uint32_t son = kept_person(0).family[3];
        ASSERT_NE(son, 0u);
        EXPECT_EQ(son & HEIR, HEIR);
        EXPECT_EQ(stand_ins.messages().at(0), 157);
        // A name of his own clears the seven name bits, and the text cell is all that holds it; an
        // empty entry takes the default HEIR. A drawn name keeps its index in the bits, and its
        // text is copied to the cell as well.
        if (c.name_bits == 0) {
            EXPECT_EQ(son & 0x7F, 0u);
            EXPECT_EQ(text_at(NAME_TEXTS + 63), c.name);
            EXPECT_EQ(stand_ins.calls_of("realm_edit_text").size(), 1u);
            auto entry = stand_ins.calls_of("realm_edit_text")[0].words;
            EXPECT_EQ(std::vector<uint16_t>(entry.begin() + 2, entry.begin() + 8),
                      (std::vector<uint16_t>{REALM_NAME_ENTRY_START, 154, 105, 20, 62, 9}));
        } else {
            EXPECT_NE(son & 0x7F, 0u);
            EXPECT_EQ(text_at(NAME_TEXTS + 63),
                      text_at(get16(static_cast<uint16_t>(REALM_GIVEN_NAME_TEXTS + 2 * (son & 0x7F)))));
            EXPECT_TRUE(stand_ins.calls_of("realm_edit_text").empty());
        }
    }
}

TEST_F(RealmBirthsTest, ThePlayerHasNoChildAfterTheWeddingMessage)
{
    // Two separate bars, one per round: the wedding message 155 as the last scroll text, then the
    // just married flag. Either alone is enough.
    for (uint16_t blocker : {0, 1}) {
        SCOPED_TRACE(blocker);
        put_both(0, parent(0, {member(5, 0, WIFE, 300), 0, 0, 0}));
        put16(REALM_LAST_SCROLL_TEXT, blocker == 0 ? 155 : 0);
        put16(REALM_PLAYER_JUST_MARRIED, blocker);
        births();
        EXPECT_EQ(kept_person(0).family[1], 0u);
    }
}

class RealmCandidateTest : public RealmSeasonsTest {
  protected:
    RealmCandidateTest()
    {
        for (uint16_t i = 0; i < 6; ++i) {
            // Six texts numbered 400 to 405, so the message shown gives the kind away: kind 2
            // shows 402.
            put16(static_cast<uint16_t>(REALM_CANDIDATE_TEXTS + 2 * i), static_cast<uint16_t>(400 + i));
        }
        put16(REALM_LAST_CANDIDATE_KIND, 0);
    }
    // The seed of a candidate of this kind (the draw after the table's).
    void candidate_of_kind(uint16_t kind)
    {
        // Looks for a seed whose first draw picks the candidate and whose second gives the kind.
        // The loop has no other end, so kind must be below 6.
        for (uint32_t s = 1;; ++s) {
            RealmDraws d{s};
            if (d.below(64) == 10 && d.below(6) == kind) {
                seed(s);
                return;
            }
        }
    }
};

TEST_F(RealmCandidateTest, ThePlayerIsOfferedFirstAndNoRivalIsTried)
{
    put_both(0, lord(60, 0));
    put_both(1, lord(60, 1));
    candidate_of_kind(2);
    season();
    EXPECT_EQ(get16(REALM_CANDIDATE_HONOR), 52);
    // The price is a quarter of the honor, 52 / 4 = 13, the same ratio as in the offers set by
    // hand (84 and 21, 100 and 25).
    EXPECT_EQ(get16(REALM_CANDIDATE_PRICE), 13);
    EXPECT_EQ(get16(REALM_CANDIDATE_HOUSE), 5);
    EXPECT_EQ(get16(REALM_CANDIDATE_COUNTDOWN), 15);
    EXPECT_EQ(told(), (std::vector<uint16_t>{402}));
    EXPECT_EQ(stand_ins.calls_of("realm_message_wait")[0].words[3], 13);
    // The trace counts the tries for rivals: none, though slot 1 was just as well placed as the
    // player.
    EXPECT_EQ(count_trace(0x23F70C24), 0);
}

TEST_F(RealmCandidateTest, LandEqualToThePriceDoesNotQualify)
{
    PersonRecord hero = lord(60, 0);
    // Land has to exceed the price of 13. The player with exactly 13 gets no offer, and the rival
    // with 14 is tried.
    hero.land = 13;
    put_both(0, hero);
    PersonRecord rival = lord(60, 1);
    rival.land = 14;
    // Honor 120 against 52 at thirty gives 64 + 52 - 120 + 60 - 60 = -4, so his try must fail and
    // no wedding message can appear.
    rival.honor = 120;
    put_both(1, rival);
    candidate_of_kind(2);
    season();
    EXPECT_TRUE(told().empty());
    EXPECT_EQ(count_trace(0x23F70C24), 1);
    // The countdown of 15 starts only with an offer to the player, so the fixture's -5 stays.
    EXPECT_EQ(static_cast<int16_t>(get16(REALM_CANDIDATE_COUNTDOWN)), -5);
}

TEST_F(RealmCandidateTest, TheWeddingChance)
{
    // The bound is 64 + the candidate's honor - his honor + twice his years - 60. For the second
    // case that is 64 + 20 - 10 + 40 - 60 = 54, so a draw of 54 weds and 55 does not.
    struct Case {
        int16_t honor, age, candidate_honor;
        int16_t t; // the chance's bound
    } cases[] = {{100, 200, 20, -36}, {10, 200, 20, 54}, {100, 300, 20, -16}, {60, 300, 20, 24}};
    for (const Case& c : cases) {
        PersonRecord p = lord(60, 1);
        p.honor = c.honor;
        p.age = c.age;
        put16(REALM_CANDIDATE_HONOR, static_cast<uint16_t>(c.candidate_honor));
        for (int16_t r : {int16_t{0}, c.t, static_cast<int16_t>(c.t + 1)}) {
            // The draw runs from 0 to 127. Bounds below zero leave only the draw 0, which must
            // fail.
            if (r < 0 || r > 127) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "t " << c.t << " draw " << r);
            put_both(1, p);
            put16(REALM_CANDIDATE_NAME, 4 << 8);
            traces.clear();
            next_draw(128, static_cast<uint16_t>(r));
            uint16_t wed = call_far(realm_wedding_chance, {1});
            EXPECT_EQ(wed, r <= c.t ? 1 : 0);
            EXPECT_EQ(count_trace(WEDDING), wed);
            EXPECT_EQ(get16(REALM_CANDIDATE_NAME), wed == 1 ? 0 : 4 << 8);
        }
    }
}

TEST_F(RealmCandidateTest, AtTheLastStageWithoutAnActiveHouseNoCandidateIsDrawn)
{
    set_stage(3);
    set_person_count(5);
    put_both(0, lord(60, 0));
    // Draw 10 is the candidate's; with no house to wed into, the event stops before it draws a
    // kind.
    next_draw(64, 10);
    season();
    EXPECT_EQ(random_draws(), 1);
    EXPECT_EQ(get16(REALM_CANDIDATE_NAME), 0);
}

// With the host's stop_ageing cheat the player's age and his members' age
// counts stand where the first pass leaves them.
TEST_F(RealmSeasonsTest, StopAgeingHoldsThePlayersAges)
{
    host_cheats_reset();
    cheat_flags.stop_ageing = 1;
    runtime_hooks.realm_override_hook = strategic_cheat_hook;
    set_stage(3);
    PersonRecord hero = lord(60, 0);
    // Close below a birthday: one free step is allowed, but a second would reach 600 and cost
    // swordsmanship.
    hero.age = 598;
    hero.family = {member(5, 0, WIFE, 300), member(1, 0, HEIR, 55), 0, 0};
    put_both(0, hero);
    ageing();
    PersonRecord first = kept_person(0);
    // Left to run, thirty more passes would cross the birthdays at 600, 610 and 620 and make the
    // heir three years older, so a hold that slips even once shows up.
    for (int pass = 0; pass < 30; ++pass) {
        ageing();
        ASSERT_EQ(kept_person(0).age, first.age) << pass;
        ASSERT_EQ(kept_person(0).family, first.family) << pass;
    }
    // The hook and the cheat flags live outside the fixture and would carry over into later tests.
    runtime_hooks.realm_override_hook = nullptr;
    host_cheats_reset();
}

} // namespace
