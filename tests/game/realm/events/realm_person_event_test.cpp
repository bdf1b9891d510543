// The fall of a person: the share lost in a trial, the new person or the
// clan's end for real, and the succession of an heir, the player's with
// his renaming and the years a child heir lets pass.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/realm/core/realm_data.h"
#include "game/realm/events/events_data.h"
#include "game/realm/events/realm_events.h"
#include "machine/programs/hand_over.h"
#include "tests/support/realm_events_kit.h"

namespace {

using Shown = std::vector<EventMessage>;
using Family = std::array<uint32_t, 4>;

// Role bits of a packed family word, handed to member() after the house number. They begin at bit
// 10, just above the three bits of the house, and shifted down by 10 they read 1, 2 and 4.
constexpr uint32_t HEIR = 0x400, DAUGHTER = 0x800, WIFE = 0x1000;
constexpr uint16_t NAME_TEXTS = 20000; // the player's four member names, 30 bytes apart
constexpr uint16_t PROVINCE = 7;

EventMessage msg(uint16_t style, uint16_t p = 0, uint16_t b = 0, uint16_t c = 0)
{
    return {"realm_message_wait", style, {p, b, c}};
}

// Gives each test four persons who differ in name and emblem alone, all in province 7. A test that
// does not call set_dispatch_mode(1) runs the fall as a trial.
class RealmPersonEventTest : public RealmEventsRig {
  protected:
    RealmPersonEventTest()
    {
        for (int k = 0; k < 4; ++k) {
            put_person(k, someone(k));
        }
        // The baselines of province 7.
        put8(REALM_PROVINCE_SWORD_BONUS + PROVINCE, 33);
        put8(REALM_PROVINCE_GENERAL_BONUS + PROVINCE, 44);
        // The honor entry is used twice: it refills honor, and it also yields the troops'
        // baseline, 100 x 100 / 128 = 78. The other entries differ from it, so a refill from the
        // wrong table shows.
        put8(REALM_PROVINCE_HONOR_BONUS + PROVINCE, 100);
        put8(REALM_PROVINCE_LAND_BONUS + PROVINCE, 66);
        text(REALM_NEW_PERSON_PORTRAIT_FILE, "NEW.DAT");
        text(REALM_SUCCESSOR_PORTRAIT_FILE, "SUC.DAT");
        for (uint16_t i = 0; i < 4; ++i) {
            // The table holds 16-bit addresses rather than the texts themselves, so each entry has
            // to point at its own slot.
            put16(static_cast<uint16_t>(REALM_FAMILY_NAME_TEXTS + 2 * i),
                  static_cast<uint16_t>(NAME_TEXTS + 30 * i));
            text(static_cast<uint16_t>(NAME_TEXTS + 30 * i), "Member" + std::to_string(i));
        }
    }
    // Ages count tenths of a year, so 400 means 40 years. Location 3 and travel mode 2 are chosen
    // because a real succession sets person 2 to 2 and 1, which makes the reset visible.
    static PersonRecord someone(int k)
    {
        PersonRecord p;
        p.name_index = static_cast<int16_t>(20 + k);
        p.age = 400;
        p.province = PROVINCE;
        p.emblem = static_cast<int16_t>(k);
        p.honor = 100;
        p.troops = 80;
        p.swordsmanship = 60;
        p.generalship = 40;
        p.land = 120;
        p.location = 3;
        p.travel_mode = 2;
        return p;
    }
    void text(uint16_t at, const std::string& s)
    {
        // The loop runs one step past the last character to write the closing zero; without it a
        // shorter text would keep the tail of a longer one written there before.
        for (size_t i = 0; i <= s.size(); ++i) {
            put8(static_cast<uint16_t>(at + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        }
    }
    std::string hand_over_text(uint16_t field)
    {
        std::string s;
        // The limit of 100 characters ends the loop even when the name was left without a closing
        // zero.
        for (uint16_t at = field; pc_read8(HAND_OVER_SEGMENT, at) != 0 && s.size() < 100; ++at) {
            s.push_back(static_cast<char>(pc_read8(HAND_OVER_SEGMENT, at)));
        }
        return s;
    }
    std::vector<int16_t> attributes(int k)
    {
        PersonRecord p = person(k);
        return {p.honor, p.troops, p.swordsmanship, p.generalship, p.land};
    }
    // The defaults take the whole share, 128 of 128, and give no refill, so a trial without an
    // heir leaves all five attributes at 0.
    void fall(uint16_t k, uint16_t loss = 128, uint16_t no_baseline = 1)
    {
        call_far(realm_person_event, {k, loss, no_baseline});
    }
};

// ---- No heir ---------------------------------------------------------------

TEST_F(RealmPersonEventTest, ATrialTakesTheShareAndTheBaselinesRefillIt)
{
    struct Case {
        uint16_t loss, no_baseline;
        std::vector<int16_t> after; // honor, troops, swordsmanship, generalship, land
    };
    // Loss 64 takes half and gives back half the baseline: troops 80 - 40 + 39 = 79, swordsmanship
    // 60 - 30 + 16 = 46, land 120 - 60 + 33 = 93. The 7 shows that a nonzero no_baseline other
    // than 1 also stops the refill.
    const Case cases[] = {
        {128, 1, {0, 0, 0, 0, 0}},
        {128, 0, {100, 78, 33, 44, 66}}, // troops from the honor entry
                                         // squared over 128
        {64, 0, {100, 79, 46, 42, 93}},
        {32, 7, {75, 60, 45, 30, 90}},
        {0, 0, {100, 80, 60, 40, 120}},
    };
    for (const Case& c : cases) {
        put_person(2, someone(2));
        fall(2, c.loss, c.no_baseline);
        EXPECT_EQ(attributes(2), c.after) << c.loss << "/" << c.no_baseline;
        EXPECT_EQ(person(2).name_index, 22);
    }
    // A trial must leave no trace outside the record: no message, no file opened, and no random
    // number used up, which would shift the draws that follow.
    EXPECT_TRUE(stand_ins.calls.empty());
    EXPECT_TRUE(draws.empty());
}

TEST_F(RealmPersonEventTest, ATrialsRefillIsNotClamped)
{
    put8(REALM_PROVINCE_LAND_BONUS + PROVINCE, 250);
    fall(2, 64, 0);
    // Half of 120 stays and half of 250 is added. The sum, 185, is kept whole.
    EXPECT_EQ(person(2).land, 60 + 125);
}

TEST_F(RealmPersonEventTest, ForRealANewPersonTakesTheSlot)
{
    struct Case {
        const char* what;
        uint16_t stage, fight_setup, nested;
        Shown shown;
    };
    // Either flag, the fight setup or the nesting, silences message 199, but the slot is refilled
    // in the same way in all three cases.
    const Case cases[] = {
        {"stage 1", 1, 0, 0, {msg(199, 2)}},
        {"stage 2, messages left out", 2, 1, 0, {}},
        {"inside a succession: silent", 1, 0, 1, {}},
    };
    set_dispatch_mode(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stand_ins.calls.clear();
        set_stage(c.stage);
        put16(REALM_FIGHT_SETUP_FLAG, c.fight_setup);
        put16(REALM_SUCCESSION_NESTED, c.nested);
        put_person(2, someone(2));
        fall(2);
        EXPECT_EQ(shown(), c.shown);
        auto opened = stand_ins.calls_of("realm_open_data_file");
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].words[0], REALM_NEW_PERSON_PORTRAIT_FILE);
        EXPECT_EQ(stand_ins.calls_of("realm_close_data_file").size(), 1u);
        // Portrait and name come from draws, so the test asks only that they differ from the 2 and
        // 22 that someone(2) put there.
        EXPECT_NE(person(2).emblem, 2) << "a new portrait";
        EXPECT_NE(person(2).name_index, 22) << "a new name";
        EXPECT_EQ(get16(REALM_PERSON_ACTIVE_FLAGS + 4), 1);
    }
}

TEST_F(RealmPersonEventTest, AtStage3TheClanLeavesTheGame)
{
    set_dispatch_mode(1);
    set_stage(3);
    for (uint16_t p = 0; p <= 48; ++p) {
        // Every third province, number 0 included, goes to the falling clan and the rest to clan
        // 1, so the check below sees both the provinces given up and those that must not change.
        put8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), p % 3 == 0 ? 2 : 1);
    }
    fall(2);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(get16(REALM_PERSON_ACTIVE_FLAGS + 4), 0);
    // The list of draws records the bound of each draw, not its result. A bound of 2 gives 0 or 1,
    // which is why the delay is held to at most 1.
    EXPECT_EQ(draws.back(), 2) << "the new rival's delay is drawn last";
    EXPECT_LE(get16(REALM_NEW_RIVAL_DELAY), 1);
    for (uint16_t p = 1; p <= 48; ++p) {
        EXPECT_EQ(get8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p)), p % 3 == 0 ? 8 : 1) << p;
    }
    EXPECT_EQ(get8(REALM_PROVINCE_OWNERS), 2) << "province 0 is not looked at";
}

TEST_F(RealmPersonEventTest, ThePlayerWithoutAnHeirEndsTheGame)
{
    set_dispatch_mode(1);
    menu_answers = {0x0B30};
    // The fall does not return here, so it runs inside exit_status, and the test compares the
    // status with which the program ends.
    EXPECT_EQ(exit_status([&] { fall(0); }), 4);
    EXPECT_EQ(styles(), (std::vector<uint16_t>{263}));
}

// ---- The heir --------------------------------------------------------------

TEST_F(RealmPersonEventTest, TheHeirsAgeSetsTheCutOfTheAttributes)
{
    struct Case {
        uint32_t age_count;
        int16_t years, honor; // 100 x factor / 128
    };
    // The pairs stand on both sides of each step: the cut changes between 70 and 71 years, 50 and
    // 51, 30 and 31, 20 and 21, 14 and 15. At 30 years the factor is 90, and 100 x 90 / 128 = 70.
    const Case cases[] = {{710, 71, 100}, {709, 70, 89}, {510, 51, 89}, {509, 50, 79}, {310, 31, 79},
                          {309, 30, 70},  {210, 21, 70}, {209, 20, 60}, {159, 15, 60}, {149, 14, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age_count);
        stand_ins.calls.clear();
        put_person(2, someone(2));
        edit(2, [&c](PersonRecord& p) {
            // The heir stands behind a daughter, so he has to be found by his role bit and not by
            // taking the first member.
            p.family = {member(5, 2, DAUGHTER, 300), member(11, 2, HEIR, c.age_count), 0, 0};
        });
        put16(REALM_PERSON_PLANS + 14 * 2, 0x0505);
        // The trial: loss and no_baseline do not matter.
        fall(2, 3, 0);
        PersonRecord p = person(2);
        // The age is written back in whole years: a count of 709 gives 70 years and is stored as
        // 700.
        EXPECT_EQ(p.age, 10 * c.years);
        EXPECT_EQ(p.name_index, 11);
        EXPECT_EQ(get16(REALM_CHOSEN_NAME_WORD), 22);
        EXPECT_EQ(p.honor, c.honor);
        // The trial ends after the cut: no message, order or tie reset.
        EXPECT_TRUE(shown().empty());
        EXPECT_EQ(get16(REALM_PERSON_PLANS + 14 * 2), 0x0505);
        EXPECT_EQ(p.location, 3);
    }
}

TEST_F(RealmPersonEventTest, AtStage3TheHeirsTroopsAreHeldToTheDomain)
{
    // No dispatch mode is set, so this is a trial: the limit on the troops belongs to the cut of
    // the attributes and not to the later steps of a real succession.
    set_stage(3);
    edit(2, [](PersonRecord& p) { p.family = {member(11, 2, HEIR, 300), 0, 0, 0}; });
    fall(2);
    // 30 years: land 120 x 90 / 128 = 84, no province: 84 x 20 / 100 = 16;
    // honor 70: x 115 / 128. The troops' own cut left 56.
    EXPECT_EQ(person(2).troops, 14);
}

TEST_F(RealmPersonEventTest, TheHeirCallsHomeEveryMemberFirstAddingTheBonusOfThoseAtHome)
{
    // The table has 16-bit entries indexed by the role bits shifted down by 10: HEIR gives entry 1
    // at offset 2, WIFE gives entry 4 at offset 8.
    put16(REALM_HONOR_BONUS_TABLE + 2, 8);
    put16(REALM_HONOR_BONUS_TABLE + 8, 4);
    edit(2, [](PersonRecord& p) {
        // At 71 years the heir keeps the full 100 honor, so whatever is above 100 comes from the
        // bonuses alone.
        p.family = {member(11, 2, HEIR, 710), member(12, 3, WIFE, 100), 0, 0};
        p.honor = 100;
    });
    fall(2);
    // 100 + 8 (the heir, at home, once more) + 4 (the wife from house 3).
    EXPECT_EQ(person(2).honor, 112);
}

TEST_F(RealmPersonEventTest, ARivalsGrownHeirSucceedsForReal)
{
    set_dispatch_mode(1);
    edit(2, [](PersonRecord& p) { p.family = {member(11, 2, HEIR, 300), 0, 0, 0}; });
    put16(REALM_PERSON_PLANS + 14 * 2, 0x0505);
    fall(2);
    EXPECT_EQ(shown(), (Shown{msg(19, 2)}));
    EXPECT_EQ(stand_ins.calls_of("realm_open_data_file").at(0).words[0], REALM_SUCCESSOR_PORTRAIT_FILE);
    // The low byte is the plan's code and becomes 0x12, which is 18, the empty plan. The high
    // byte, the pending action, keeps its 5.
    EXPECT_EQ(get16(REALM_PERSON_PLANS + 14 * 2), 0x0512);
    EXPECT_EQ(person(2).location, 2);
    EXPECT_EQ(person(2).travel_mode, 1);

    stand_ins.calls.clear();
    // With a fight being set up the same succession takes place, but message 19 is left out.
    put16(REALM_FIGHT_SETUP_FLAG, 1);
    edit(2, [](PersonRecord& p) { p.family = {member(12, 2, HEIR, 300), 0, 0, 0}; });
    fall(2);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(person(2).name_index, 12);
}

TEST_F(RealmPersonEventTest, ARivalsChildHeirFallsInTurnWithoutAWord)
{
    set_dispatch_mode(1);
    edit(2, [](PersonRecord& p) { p.family = {member(11, 2, HEIR, 90), 0, 0, 0}; });
    fall(2);
    // The child's new family has no heir: a new person takes the slot
    // silently, then the succession is told.
    EXPECT_EQ(shown(), (Shown{msg(240, 0, 2)}));
    // The word holds the name of the last one to fall. The inner fall has replaced the 22 of the
    // first person with the child's 11.
    EXPECT_EQ(get16(REALM_CHOSEN_NAME_WORD), 11);
    EXPECT_EQ(get16(REALM_SUCCESSION_NESTED), 0);
    EXPECT_EQ(stand_ins.calls_of("realm_open_data_file").at(0).words[0], REALM_NEW_PERSON_PORTRAIT_FILE);
    EXPECT_EQ(person(2).location, 2);
}

TEST_F(RealmPersonEventTest, ThePlayersGrownHeirTakesHisNameAtMost29Characters)
{
    set_dispatch_mode(1);
    // The heir is in the second place, so his name is the second text, at NAME_TEXTS + 30, and not
    // the first one.
    edit(0, [](PersonRecord& p) { p.family = {member(3, 0, 0, 100), member(11, 0, HEIR, 300), 0, 0}; });
    // These 41 characters run past the 30-byte slot, so the copy has to stop at 29 by its own
    // count. With the closing zero that makes 30 bytes.
    text(NAME_TEXTS + 30, "Anselm of the Long Name Beyond All Bounds");
    put16(REALM_FIGHT_SETUP_FLAG, 1);
    set_hand_over_word(hand_over::WORD_116, 5);
    set_hand_over_word(hand_over::ORIGIN_TEXT_A, 0x1234);
    put16(REALM_CHALLENGE_REFUSED, 1);
    put16(REALM_PLAYER_SENT_HOME, 1);
    put16(REALM_PLAYER_OLD_AGE, 1);
    fall(0);
    EXPECT_EQ(hand_over_text(hand_over::PLAYER_NAME), "Anselm of the Long Name Beyon");
    EXPECT_EQ(hand_over_word(hand_over::ORIGIN_TEXT_A), 0x1234) << "the words behind the name stay";
    for (uint16_t i = 0; i < 4; ++i) {
        EXPECT_EQ(get8(static_cast<uint16_t>(NAME_TEXTS + 30 * i)), 0) << "member name " << i;
    }
    EXPECT_EQ(shown(), (Shown{msg(16)}));
    EXPECT_EQ(hand_over_word(hand_over::WORD_116), 0);
    EXPECT_EQ((std::vector<uint16_t>{get16(REALM_FIGHT_SETUP_FLAG), get16(REALM_CHALLENGE_REFUSED),
                                     get16(REALM_PLAYER_SENT_HOME), get16(REALM_PLAYER_OLD_AGE)}),
              (std::vector<uint16_t>{0, 0, 0, 0}));
    EXPECT_EQ(person(0).name_index, 11);
    EXPECT_EQ(person(0).age, 300);
}

TEST_F(RealmPersonEventTest, ThePlayersChildHeirOf9LetsSixYearsPass)
{
    set_dispatch_mode(1);
    set_person_count(4);
    // Person 3 lies within the count of four but is inactive, so the years must pass him by.
    set_active(3, 0);
    // A count of 95 is 9 years. The heir succeeds at 15, so six years pass and everyone active
    // gains 60 in age, members of other families too.
    edit(0, [](PersonRecord& p) { p.family = {member(11, 0, HEIR, 95), 0, 0, 0}; });
    edit(1, [](PersonRecord& p) {
        p.family = {member(4, 1, WIFE, 300), member(6, 1, HEIR, 20), 0, 0};
        p.honor = 100;
        p.troops = 120;
    });
    set_hand_over_word(hand_over::WORD_116, 5);
    fall(0);
    EXPECT_EQ(shown(), (Shown{msg(239)}));
    EXPECT_EQ(hand_over_word(hand_over::WORD_116), 0);
    EXPECT_EQ(person(0).age, 150);
    PersonRecord one = person(1);
    EXPECT_EQ(one.age, 460);
    EXPECT_EQ(one.family, (Family{member(4, 1, WIFE, 360), member(6, 1, HEIR, 80), 0, 0}));
    EXPECT_EQ((std::vector<int16_t>{one.honor, one.troops, one.swordsmanship, one.generalship, one.land}),
              (std::vector<int16_t>{112, 128, 76, 56, 128}));
    EXPECT_EQ(person(2).age, 460);
    EXPECT_EQ(person(3).age, 400) << "an inactive person does not age";
    EXPECT_EQ(person(3).honor, 100);
}

} // namespace
