// The strategic bench's stand-ins: the words the waiting boxes set and
// their draws, the menu choice by digit, and the campaign routines the core
// relies on.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/realm/core/realm_data.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/maps/maps_save.h"
#include "tests/support/realm_builder.h"
#include "tests/support/realm_rig.h"
#include "tests/support/realm_stand_ins.h"
#include "tests/support/realm_tables.h"

namespace {

// BIOS key words hold the scan code in the high byte and the character in the low byte, so 0x1C0D
// is Enter; further down 0x011B is Escape and 0x0332 the digit 2.
constexpr uint16_t ENTER = 0x1C0D;

class RealmKitTest : public RealmRig {
  protected:
    // Calls go through the link slot instead of naming a routine, so a test exercises whatever the
    // slot holds at that moment.
    uint16_t link(RealmLinkSlot slot, std::initializer_list<uint16_t> words)
    {
        cpu.cs = 0x27CC;
        return realm_link_call(slot, 0xCAFE, words);
    }
    // Reads the whole record, changes one field and writes it back, so the other fields of person
    // k survive; honor() works the same way.
    void troops(int k, int16_t n)
    {
        PersonRecord p = read_person(PersonAreaKind::live, k);
        p.troops = n;
        write_person(PersonAreaKind::live, k, p);
    }
    void honor(int k, int16_t n)
    {
        PersonRecord p = read_person(PersonAreaKind::live, k);
        p.honor = n;
        write_person(PersonAreaKind::live, k, p);
    }
    // The record of calls grows over the whole test, so the lists compared at the end of a test
    // hold its calls in order from the start.
    RealmStandIns stand_ins;
};

TEST_F(RealmKitTest, WaitingBoxesSetTheirWordsDrawTwiceAndWaitForEnter)
{
    // Escape is queued first and must be swallowed without ending the wait; the empty queue
    // afterwards shows that both keys were read.
    keys = {0x011B, ENTER};
    EXPECT_EQ(link(&RealmLinks::realm_message_wait, {12, 0xFFFB, 7, 8}), 0);
    EXPECT_TRUE(keys.empty());
    // 0xFFFB is -5 as a signed word. The plain box turns it into person 5 and leaves the number at
    // 0, while the options box further down keeps the raw word as its number.
    EXPECT_EQ(get16(REALM_BOX_PERSON), 5);
    EXPECT_EQ(get16(REALM_BOX_NUMBER), 0);
    EXPECT_EQ(get16(REALM_BOX_VALUE_B), 7);
    EXPECT_EQ(get16(REALM_BOX_VALUE_C), 8);
    // The values come from the random generator, so only their ranges are checked; the two draws
    // counted below are one for the scroll and one for the sound.
    EXPECT_GE(get16(REALM_BOX_SCROLL_DRAW), 1);
    EXPECT_LE(get16(REALM_BOX_SCROLL_DRAW), 27);
    EXPECT_GE(get16(REALM_BOX_SOUND_DRAW), 1);
    EXPECT_LE(get16(REALM_BOX_SOUND_DRAW), 103);
    EXPECT_EQ(count_trace(0x29F7000E), 2);
    EXPECT_EQ(count_trace(0x1CEC0002), 1);
    keys = {ENTER};
    // Unlike the plain box, which answers 0, this one hands back the key word that ended the wait.
    EXPECT_EQ(link(&RealmLinks::realm_message_wait_options, {13, 0xFFFB, 1, 2}), ENTER);
    EXPECT_EQ(get16(REALM_BOX_NUMBER), 0xFFFB);
    EXPECT_EQ(stand_ins.messages(), (std::vector<uint16_t>{12, 13}));
    EXPECT_EQ(stand_ins.calls_of("realm_message_wait_options").at(0).words,
              (std::vector<uint16_t>{13, 0xFFFB, 1, 2, 0, 0, 0, 0}));
    // Each box draws its scroll through its slot before it waits.
    EXPECT_EQ(stand_ins.calls_of("draw_message_scroll").size(), 2u);
}

TEST_F(RealmKitTest, MenuChoiceAnswersTheDigitOfAnOfferedEntry)
{
    // The zero among the last three words belongs to entry 1 and the final 1 to entry 2, so the
    // digit 2 is accepted here and the digit 1 is refused below.
    keys = {0x0332};
    EXPECT_EQ(link(&RealmLinks::realm_menu_choice, {40, 3, 4, 1, 0, 1}), 2);
    EXPECT_EQ(get16(REALM_BOX_PERSON), 3);
    EXPECT_EQ(get16(REALM_BOX_VALUE_C), 4);
    keys = {0x0231};
    // The macro passes only if the statement raises exactly one non-fatal failure containing this
    // text. The fatal variant could not be used, as its statement may not call members of the
    // fixture.
    EXPECT_NONFATAL_FAILURE(link(&RealmLinks::realm_menu_choice, {40, 0, 0, 1, 0, 1}),
                            "not an offered entry");
}

TEST_F(RealmKitTest, WarOddsAndSubmissionFollowTheTroopsAndHonor)
{
    struct Odds {
        int16_t k_troops, j_troops;
        uint16_t chance, percent;
    };
    // At 90 against 10 the chance still rises, from 85 to 90, but the percent stays at the 95
    // already reached at 40 against 10.
    for (const Odds& o : {Odds{10, 40, 15, 50}, Odds{30, 40, 35, 60}, Odds{40, 10, 85, 95},
                          Odds{90, 10, 90, 95}, Odds{20, 10, 70, 85}}) {
        troops(1, o.k_troops);
        troops(2, o.j_troops);
        EXPECT_EQ(link(&RealmLinks::realm_war_odds, {1, 2}), o.chance) << o.k_troops << "/" << o.j_troops;
        EXPECT_EQ(get16(REALM_WAR_PERCENT), o.percent);
    }
    // The percent applied is the word the last odds call left behind: 20 against 10 gave 85, so
    // 100 troops become 85. Reordering the rows above changes this result.
    troops(1, 100);
    link(&RealmLinks::realm_apply_war_percent, {1});
    EXPECT_EQ(read_person(PersonAreaKind::live, 1).troops, 85);
    struct Yield {
        uint16_t d;
        int16_t honor, own, theirs;
        uint16_t chance;
    };
    // Where person 0 has more troops, the chance is 100 minus the honor: 40 gives 60. In the last
    // row 10 troops face 15, and honor 64 leaves only 5.
    for (const Yield& y : {Yield{2, 0, 50, 10, 100}, Yield{5, 100, 10, 40, 0}, Yield{3, 40, 30, 10, 60},
                           Yield{3, 64, 10, 15, 5}}) {
        honor(y.d, y.honor);
        troops(0, y.own);
        troops(y.d, y.theirs);
        EXPECT_EQ(link(&RealmLinks::realm_submission_chance, {y.d}), y.chance) << y.d << " " << y.honor;
    }
}

TEST_F(RealmKitTest, CampaignListsFindBordersAndFreeNeighbours)
{
    constexpr uint16_t LISTS = 20000;
    for (int p = 1; p <= 48; ++p) {
        put8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), PROVINCE_UNOWNED);
    }
    // Province 0 does not exist, yet unused neighbour bytes are 0. An owner of 255 keeps that
    // entry from looking like a free province.
    put8(REALM_PROVINCE_OWNERS, 255);
    // Province 3 (owner 1) borders 4 (owner 2) and 5 (free).
    put8(REALM_PROVINCE_OWNERS + 3, 1);
    put8(REALM_PROVINCE_OWNERS + 4, 2);
    // A neighbour row is eight bytes, so the row of province 3 starts at offset 24.
    put8(REALM_NEIGHBOUR_TABLE + 8 * 3, 4);
    put8(REALM_NEIGHBOUR_TABLE + 8 * 3 + 1, 5);
    // The lists lie 96 bytes apart, room for 48 words: person 1's begins at 20096 and person 2's
    // at 20192.
    put16(LISTS + 96 * 1, 3);
    put16(LISTS + 96 * 2, 4);
    EXPECT_EQ(link(&RealmLinks::realm_lands_touch, {1, 2, LISTS, 1, 1}), 1);
    EXPECT_EQ(link(&RealmLinks::realm_lands_touch, {1, 3, LISTS, 1, 0}), 0);
    EXPECT_EQ(link(&RealmLinks::realm_find_free_neighbour, {1, LISTS, 1}), 5);
    // Owner 0 is a real person, not a free mark, so province 5 is now taken and the search answers
    // 0xFFFF, which is -1 for none.
    put8(REALM_PROVINCE_OWNERS + 5, 0);
    EXPECT_EQ(link(&RealmLinks::realm_find_free_neighbour, {1, LISTS, 1}), 0xFFFF);
}

TEST_F(RealmKitTest, PlanStepTravelAndFilesDoWhatTheCoreReadsOfThem)
{
    put16(REALM_DISPATCH_MODE, 0);
    link(&RealmLinks::realm_run_pending_plan, {2});
    EXPECT_EQ(get16(REALM_DISPATCH_MODE), 0);
    // The travel routine takes no arguments; it reads its target from this word, moves person 0
    // there and resets the decision code.
    put16(REALM_CHOSEN_PERSON, 3);
    link(&RealmLinks::realm_travel_to, {});
    EXPECT_EQ(read_person(PersonAreaKind::live, 0).location, 3);
    EXPECT_EQ(get16(REALM_DECISION_CODE), REALM_DECISION_NONE);
    EXPECT_EQ(link(&RealmLinks::realm_open_data_file, {351}), 1);
    EXPECT_EQ(link(&RealmLinks::realm_load_picture, {358, 2}), 1);
    EXPECT_EQ(link(&RealmLinks::realm_save_restore, {1}), 0);
    EXPECT_EQ(stand_ins.names(),
              (std::vector<std::string>{"realm_run_pending_plan", "realm_travel_to", "realm_open_data_file",
                                        "realm_load_picture", "realm_save_restore"}));
}

// The kit's name texts once lay over the save dialog's texts, so a run
// that saved wrote its file name with a given name's letters in it.
TEST(RealmKitTables, TheNameTextsLeaveTheSaveDialogsTexts)
{
    std::vector<uint8_t> ds(65536, 0xA5);
    // Words are stored low byte first, and the cast wraps the second address to 0 after 65535,
    // which keeps the write inside the 64K buffer.
    write_realm_tables({[&ds](uint16_t at, uint16_t v) {
                            ds[at] = static_cast<uint8_t>(v);
                            ds[static_cast<uint16_t>(at + 1)] = static_cast<uint8_t>(v >> 8);
                        },
                        [&ds](uint16_t at, uint8_t v) { ds[at] = v; }});
    // The filler 0xA5 must still stand in this range, including the 17 bytes that start at
    // REALM_LINE0_CLAIM.
    for (int at = REALM_SAVE_REFUSED_TEXT; at < REALM_LINE0_CLAIM + 17; ++at)
        EXPECT_EQ(ds[at], 0xA5) << at;
    // Within the image's initialised data, and past the builder's map texts.
    RealmBuilder b;
    write_realm_tables(
        {[&b](uint16_t at, uint16_t v) { b.put16(at, v); }, [&b](uint16_t at, uint8_t v) { b.put8(at, v); }});
    std::string t;
    // Entry 52 of a table of word pointers, at 4866 + 104 = 4970, leads to a text ended by a zero
    // byte. It must still read as it did before the tables were written.
    for (uint16_t at = b.get16(static_cast<uint16_t>(4866 + 2 * 52)); b.get8(at) != 0; ++at)
        t.push_back(static_cast<char>(b.get8(at)));
    EXPECT_EQ(t, "T3");
}

} // namespace
