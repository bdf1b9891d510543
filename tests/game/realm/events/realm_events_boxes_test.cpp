// The events through the screens' own boxes and key reader (the scroll a
// stand-in that records its style): the player's battle against the
// threat and his child heir's succession, with the fights through the
// hand-over.
#include <gtest/gtest.h>

#include <vector>

#include "game/realm/core/realm_data.h"
#include "game/realm/events/realm_events.h"
#include "game/realm/screens/realm_input.h"
#include "machine/programs/hand_over.h"
#include "tests/support/realm_events_kit.h"

namespace {

// The scroll's sound word: 1 lets a box return without waiting for a key.
constexpr uint16_t SCROLL_SOUND_RESULT = 27714;

// Puts the real message boxes and key reader into their slots, so an event runs down to the scroll
// that a box draws. The scroll calls are recorded, and their first word tells which message was
// shown.
class RealmEventsBoxesTest : public RealmEventsRig {
  protected:
    RealmEventsBoxesTest()
    {
        realm_links.realm_message_wait = ::realm_message_wait;
        realm_links.realm_message_wait_options = ::realm_message_wait_options;
        realm_links.realm_read_key = ::realm_read_key;
        put16(SCROLL_SOUND_RESULT, 1);
        set_dispatch_mode(1);
    }
    std::vector<uint16_t> scrolls() const
    {
        std::vector<uint16_t> out;
        // The calls come in the order they were made, so the list also checks the sequence of the
        // boxes.
        for (const RealmStandInCall& c : stand_ins.calls_of("draw_message_scroll")) {
            out.push_back(c.words[0]);
        }
        return out;
    }
};

TEST_F(RealmEventsBoxesTest, ThePlayerWinsAgainstAThreatOfKind0)
{
    PersonRecord hero;
    hero.honor = 50;
    hero.troops = 50;
    hero.generalship = 10;
    hero.land = 50;
    hero.pending_code = 2;
    put_person(0, hero);
    set_threat(40, 0);
    // The fight is won with losses of 10, which takes the troops from 50 to 40.
    fight_ends(1, 0, 0, 10);
    call_far(realm_event_face_threat, {0});
    // The opening message comes before the fight and the outcome after it.
    EXPECT_EQ(scrolls(), (std::vector<uint16_t>{35, 75}));
    EXPECT_EQ(count_trace(trace_id(0x1CEC, 0x0002)), 2);
    EXPECT_EQ(get16(REALM_MESSAGE_PARAM3), 20) << "the land won, E / 2";
    EXPECT_EQ(hand_overs, (std::vector<int>{2}));
    PersonRecord p = person(0);
    EXPECT_EQ(p.troops, 40);
    // The strength of 40 pays 40 / 2 = 20 land on top of 50.
    EXPECT_EQ(p.land, 70);
    EXPECT_EQ(p.honor, 55);
    EXPECT_EQ(p.generalship, 14) << "the battle's own gain";
    EXPECT_EQ(p.pending_code, 18);
    EXPECT_EQ(get16(REALM_THREAT_STRENGTH), 0);
}

TEST_F(RealmEventsBoxesTest, ThePlayersChildHeirOf9)
{
    set_person_count(3);
    PersonRecord hero;
    hero.honor = 50;
    hero.troops = 50;
    // The only heir has an age count of 90, still a child's.
    hero.family = {member(11, 0, 0x400, 90), 0, 0, 0};
    put_person(0, hero);
    for (int k = 1; k <= 2; ++k) {
        PersonRecord p;
        p.age = 300;
        p.honor = 40;
        p.troops = 40;
        p.swordsmanship = 40;
        p.generalship = 40;
        p.land = 40;
        put_person(k, p);
    }
    // A value other than 0 is needed here to show that the event clears the word.
    set_hand_over_word(hand_over::WORD_116, 3);
    call_far(realm_person_event, {0, 128, 1});
    EXPECT_EQ(scrolls(), (std::vector<uint16_t>{239}));
    EXPECT_EQ(hand_over_word(hand_over::WORD_116), 0);
    // The count of 90 goes up by 60, and the rivals' 300 go up by the same 60 to 360.
    EXPECT_EQ(person(0).age, 150);
    EXPECT_EQ(person(1).age, 360);
    EXPECT_EQ(person(2).age, 360);
    EXPECT_EQ(person(2).land, 56);
}

} // namespace
