// The overview screens in direct mode: where the Status and Summary Scrolls
// put their portraits, names and rows, the summary lines and the footer,
// the person status page's header, family, tied members and land, the
// portrait's name band and the icon columns; a box drawn again after the
// Status Scroll only, as its first picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "drivers/gfx_driver.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/screens/realm_input.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_data.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/game/realm/screens/input_rig.h"
#include "tests/support/glyphs_builder.h"
#include "tests/support/realm_overview_tables.h"
#include "tests/support/realm_screens_kit.h"
#include "tests/support/realm_stand_ins.h"
#include "tests/support/reference_image.h"

namespace {

// Builds a small realm in emulated data memory, runs the real screen routines through far calls,
// and checks what they left behind: recorded calls, graphics driver entries, drawn texts and
// memory words. The fixture fills tables, a player name and neutral plan records; a test then adds
// persons and queues keys before it calls a routine, because the screens wait for input. Calls and
// graphics are logged separately and pile up, so a test that runs a screen twice clears the log it
// is about to read. The trace ids here pick out calls to the portrait, person page and choice list
// routines.
constexpr TraceId PORTRAIT_WITH_NAME = 0x270609DC, STATUS_PAGE = 0x22090544, CHOICE_LIST = 0x1CEC0846;

class OverviewTest : public InputRig {
  protected:
    OverviewTest()
    {
        // Sets the common starting state: stage 1, six person slots and a fixed width of 5 pixels
        // per character. The pixel positions in the tests rest on that width; "ABCDEFGH", for
        // instance, measures 40.
        realm_screens_register_links();
        RealmTableWriter w{[](uint16_t at, uint16_t v) { pc_write16(REALM_DATA_SEGMENT, at, v); },
                           [](uint16_t at, uint8_t v) { pc_write8(REALM_DATA_SEGMENT, at, v); }};
        write_realm_tables(w);
        write_overview_tables(w);
        char_width = 5;
        set16(REALM_GAME_STAGE, 1);
        set16(REALM_PERSON_COUNT, 6);
        for (uint16_t j = 0; j < 6; ++j) {
            // Plan records are 14 bytes apart. Bytes 0 and 1 start at 18, the same neutral value
            // SummaryLineRules puts back before a case changes a record.
            pc_write8(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_PERSON_PLANS + 14 * j), 18);
            pc_write8(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_PERSON_PLANS + 14 * j + 1), 18);
        }
        // The name goes both to the hand-over segment and to the realm's own text. status_scroll
        // refills the second, as the last test shows, but tests that call the person page directly
        // start from what is written here.
        player_name("ABCDEFGH");
        put_text(REALM_PLAYER_NAME_TEXT, "ABCDEFGH");
    }
    void set16(uint16_t at, uint16_t v) { pc_write16(REALM_DATA_SEGMENT, at, v); }
    void player_name(const std::string& name)
    {
        put_far_text(HAND_OVER_SEGMENT, hand_over::PLAYER_NAME, name);
    }
    // Person k, active, with troops that rank it.
    void person(uint16_t k, PersonRecord p, bool active = true)
    {
        // The record and its active flag are stored separately, so a person can have a full record
        // and still be inactive; TiedMembersAtMostNineLines uses that for person 3.
        write_person(PersonAreaKind::live, k, p);
        set16(static_cast<uint16_t>(REALM_PERSON_ACTIVE_FLAGS + 2 * k), active ? 1 : 0);
    }
    // Generalship and age are the same for everyone built here, which leaves troops to decide the
    // rank. The age of 400 is what the page header shows as "MATURE".
    static PersonRecord with_troops(int16_t troops)
    {
        PersonRecord p;
        p.troops = troops;
        p.generalship = 10;
        p.age = 400;
        return p;
    }
    // Three persons: person 2 strongest, then 0, then 1.
    void three_persons()
    {
        // Troops of 60, 30 and 100 give the rank order 2, 0, 1. It differs from the slot order on
        // purpose, so a screen that simply listed the slots would fail.
        person(0, with_troops(60));
        PersonRecord one = with_troops(30);
        one.name_index = 1;
        one.location = 1;
        person(1, one);
        PersonRecord two = with_troops(100);
        two.name_index = 2;
        two.location = 2;
        person(2, two);
    }
    struct Place {
        uint16_t x, y;
        // Memberwise equality lets whole lists of places be compared in one expectation.
        bool operator==(const Place&) const = default;
    };
    // Reads x and y from argument words 1 and 2 of the recorded portrait calls. The result is in
    // drawing order and covers every call since routine_calls was last cleared.
    std::vector<Place> portraits() const
    {
        std::vector<Place> out;
        for (const Call& c : calls_of(PORTRAIT_WITH_NAME)) {
            out.push_back({c.words[1], c.words[2]});
        }
        return out;
    }
    // Argument word 0 is the person number, so this list runs parallel to portraits().
    std::vector<uint16_t> portrait_persons() const
    {
        std::vector<uint16_t> out;
        for (const Call& c : calls_of(PORTRAIT_WITH_NAME)) {
            out.push_back(c.words[0]);
        }
        return out;
    }
    // Choice rows are 6 bytes apart, with x in the first word and y in the second.
    Place row(int i) const
    {
        uint16_t at = static_cast<uint16_t>(REALM_CHOICE_ROWS + 6 * i);
        return {pc_read16(REALM_DATA_SEGMENT, at),
                pc_read16(REALM_DATA_SEGMENT, static_cast<uint16_t>(at + 2))};
    }
    // The texts drawn in a band of rows, joined by spaces (wrapped lines).
    std::string texts_in(uint16_t x_from, uint16_t x_to, uint16_t y_from, uint16_t y_to) const
    {
        std::string out;
        for (const Drawn& d : drawn_texts()) {
            if (d.x >= x_from && d.x < x_to && d.y >= y_from && d.y < y_to) {
                out += (out.empty() ? "" : " ") + d.text;
            }
        }
        return out;
    }
    // Clears the graphics log first, so that drawn_texts() afterwards holds this page alone. The
    // caller must have queued a key, since the page waits for one; the result is 0x011B after Esc
    // and 0 after the other keys tried here.
    uint16_t page(uint16_t k)
    {
        graphics.clear();
        return call_far(realm_person_status_page, {k});
    }

    RealmStandIns stand_ins;
};

TEST_F(OverviewTest, StatusScrollPlacesThePersonsByRankAndRowsUnderTheirNames)
{
    three_persons();
    // The key must be queued before the call, which does not return until it has read one. The
    // argument 50 opens the Status Scroll and 52 the Summary Scroll.
    soon(keys::ESC);
    call_far(status_scroll, {50});
    EXPECT_EQ(portrait_persons(), (std::vector<uint16_t>{2, 0, 1}));
    // Portraits step 96 pixels right and 25 down from one rank to the next: 32, 128, 224 and 20,
    // 45, 70.
    EXPECT_EQ(portraits(), (std::vector<Place>{{32, 20}, {128, 45}, {224, 70}}));
    // A row lies 94 pixels below the top of its portrait: 20 + 94 = 114, and 45 + 94 = 139 for the
    // next.
    EXPECT_EQ(row(0).y, 114);
    EXPECT_EQ(row(1).y, 139);
    ASSERT_EQ(calls_of(CHOICE_LIST).size(), 1u);
    std::vector<uint16_t> w = calls_of(CHOICE_LIST)[0].words;
    // Word 0 is the number of rows and word 6 the row the pointer starts on. Word 7 is left out of
    // both comparisons.
    EXPECT_EQ(std::vector<uint16_t>(w.begin(), w.begin() + 7), (std::vector<uint16_t>{3, 0, 10, 0, 9, 9, 0}));
    EXPECT_EQ(std::vector<uint16_t>(w.begin() + 8, w.end()), (std::vector<uint16_t>{0, 0, 1, 1}));
    // The page palette goes to page 1 and back to page 0.
    std::vector<uint16_t> pages;
    for (const GfxRegisters& r : entries(4)) {
        pages.push_back(r.words[0]);
    }
    EXPECT_EQ(pages, (std::vector<uint16_t>{1, 0}));
}

TEST_F(OverviewTest, OnePersonStandsCentredAndAWideNameKeepsItsRowOnScreen)
{
    person(0, with_troops(60));
    soon(keys::ESC);
    call_far(status_scroll, {50});
    // A 64-pixel portrait centred on the 320-pixel screen starts at (320 - 64) / 2 = 128.
    EXPECT_EQ(portraits(), (std::vector<Place>{{128, 50}}));
    EXPECT_EQ(row(0).y, 144);
    EXPECT_EQ(calls_of(CHOICE_LIST)[0].words[0], 1);

    // Five persons put the first portrait at x 0; a 70-pixel name there
    // points left of the screen.
    routine_calls.clear();
    player_name("ABCDEFGHIJKLMN");
    for (uint16_t k = 1; k < 5; ++k) {
        PersonRecord p = with_troops(static_cast<int16_t>(10 * k));
        p.location = static_cast<int16_t>(k);
        person(k, p);
    }
    // 100 troops against 10 to 40 put person 0 first, so the long player name falls under the
    // leftmost portrait.
    person(0, with_troops(100));
    soon(keys::ESC);
    call_far(status_scroll, {50});
    EXPECT_EQ(portraits()[0], (Place{0, 10}));
    // The 70-pixel name under a portrait at x 0 yields -14, as PortraitNameBandAndResult shows,
    // and the row's x is held at 0 instead. Its y follows the usual rule: 10 + 94 = 104.
    EXPECT_EQ(row(0), (Place{0, 104}));
}

TEST_F(OverviewTest, RanksOutsideTheListAndNoActivePersonDrawOnlyTheBackground)
{
    // Nobody active: the background, then a plain wait; no choice list.
    soon(keys::ENTER);
    // The fixture leaves the person count at six but this test activates no one, so the ranking
    // comes out empty.
    call_far(status_scroll, {50});
    EXPECT_TRUE(portraits().empty());
    EXPECT_EQ(calls(CHOICE_LIST), 0);
    EXPECT_EQ(calls_of(ids::READ_KEY).back().words[2], 1);
    // An empty key queue proves that the Enter was really read by the wait.
    EXPECT_TRUE(timed_keys.empty());
}

TEST_F(OverviewTest, StatusPageAndBackWithThePointerOnTheSameRow)
{
    three_persons();
    // Down to row 1, Enter: the page of person 0; Enter back; Esc.
    for (uint16_t k : {keys::DOWN, keys::ENTER, keys::ENTER, keys::ESC}) {
        soon(k);
    }
    call_far(status_scroll, {50});
    ASSERT_EQ(calls(STATUS_PAGE), 1);
    // Row 1 is the second in rank, which is person 0 and not person 1.
    EXPECT_EQ(calls_of(STATUS_PAGE)[0].words[0], 0);
    ASSERT_EQ(calls(CHOICE_LIST), 2);
    EXPECT_EQ(calls_of(CHOICE_LIST)[1].words[6], 1) << "the pointer starts on the row last chosen";
    // Three portraits for each of two drawings: the scroll is drawn afresh after the page returns
    // with Enter.
    EXPECT_EQ(portraits().size(), 6u);

    // Esc on the page leaves the scroll at once.
    routine_calls.clear();
    for (uint16_t k : {keys::ENTER, keys::ESC}) {
        soon(k);
    }
    // Here Enter on the starting row opens a page and Esc closes page and scroll together. The
    // single choice list call shows that the scroll did not come back for another choice.
    call_far(status_scroll, {50});
    EXPECT_EQ(calls(STATUS_PAGE), 1);
    EXPECT_EQ(calls(CHOICE_LIST), 1);
    EXPECT_TRUE(timed_keys.empty());
}

TEST_F(OverviewTest, SummaryScrollRowAndFooterByStage)
{
    three_persons();
    for (uint16_t stage : {1, 2, 3}) {
        SCOPED_TRACE(stage);
        set16(REALM_GAME_STAGE, stage);
        routine_calls.clear();
        graphics.clear();
        soon(keys::ENTER);
        call_far(status_scroll, {52});
        // Same columns as the Status Scroll, but with the portraits level at y 10, which leaves
        // room for a summary line under each.
        EXPECT_EQ(portraits(), (std::vector<Place>{{32, 10}, {128, 10}, {224, 10}}));
        EXPECT_EQ(calls(CHOICE_LIST), 0);
        std::string footer = texts_in(10, 21, 151, 190);
        // Stages 1 and 2 show both footer parts, with "NOTHING" while no strength has been set; in
        // stage 3 the footer is gone.
        EXPECT_EQ(footer, stage <= 2 ? "CHALLENGE NOTHING THREAT NOTHING" : "");
    }
    set16(REALM_GAME_STAGE, 1);
    // With a strength other than zero, the kind selects the text: kind 3 gives "RIVAL 3" and
    // threat kind 2 gives "RAID 2".
    set16(REALM_CHALLENGER_STRENGTH, 5);
    set16(REALM_CHALLENGER_KIND, 3);
    set16(REALM_THREAT_STRENGTH, 9);
    set16(REALM_THREAT_KIND, 2);
    graphics.clear();
    soon(keys::ENTER);
    call_far(status_scroll, {52});
    EXPECT_EQ(texts_in(20, 21, 161, 190), "RIVAL 3 RAID 2");
}

TEST_F(OverviewTest, SummaryLineRules)
{
    // Person 0 the strongest at x 128 - 96 = 32 of three; the line under
    // person k's portrait at x + 2, from y 115.
    struct Case {
        const char* what;
        uint16_t k;
        std::function<void(OverviewTest&)> set;
        std::string line;
    };
    // Writes one byte of plan record j. In the cases below byte 0 holds the order and byte 2 the
    // person it is aimed at.
    auto plan = [](uint16_t j, int byte, uint8_t v) {
        pc_write8(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_PERSON_PLANS + 14 * j + byte), v);
    };
    auto field = [](uint16_t k, uint16_t f, uint16_t v) {
        pc_write16(REALM_DATA_SEGMENT, realm_person_field(k, f), v);
    };
    const Case cases[] = {
        {"an order aimed at the rival", 1,
         [&](OverviewTest&) {
             // The order sits in person 2's record but aims at person 1, and it is person 1's line
             // that must read "BUSY".
             plan(2, 0, 3);
             plan(2, 2, 1);
         },
         "BUSY"},
        {"the player's own order at himself", 0,
         [&](OverviewTest&) {
             plan(0, 0, 3);
             plan(0, 2, 0);
         },
         "BUSY"},
        {"a rival away", 1, [&](OverviewTest&) { field(1, REALM_PERSON_TRAVEL_MODE, 2); }, "BUSY"},
        {"a rival's code 137", 1, [&](OverviewTest&) { field(1, REALM_PERSON_PENDING_CODE, 137); }, "BUSY"},
        {"the player away takes his action's text", 0,
         [&](OverviewTest&) {
             // Being away is not enough to make the player "BUSY" as it does a rival; his line
             // comes from the pending code, here 8.
             field(0, REALM_PERSON_TRAVEL_MODE, 2);
             field(0, REALM_PERSON_PENDING_CODE, 8);
         },
         "DOING 1"},
        {"an allied battle to fight", 1, [&](OverviewTest&) { plan(1, 1, 15); }, "ALLIED BATTLE"},
        {"a named action", 1,
         [&](OverviewTest&) {
             // The target is a person number. Target 0 is the player, so his name follows the
             // action's text.
             field(1, REALM_PERSON_PENDING_CODE, 1);
             field(1, REALM_PERSON_PENDING_TARGET, 0);
         },
         "DOING 0 ABCDEFGH"},
        {"no record tells the code", 1, [&](OverviewTest&) { field(1, REALM_PERSON_PENDING_CODE, 99); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one realm, so persons, plan bytes and pending codes are put back first;
        // otherwise an order from an earlier case could still make a line read "BUSY".
        three_persons();
        for (uint16_t j = 0; j < 6; ++j) {
            plan(j, 0, 18);
            plan(j, 1, 18);
        }
        field(0, REALM_PERSON_PENDING_CODE, 22);
        field(1, REALM_PERSON_PENDING_CODE, 22);
        field(2, REALM_PERSON_PENDING_CODE, 22);
        c.set(*this);
        graphics.clear();
        soon(keys::ENTER);
        call_far(status_scroll, {52});
        // With rank order 2, 0, 1, person 0's portrait is at x 128 and person 1's at 224. Two
        // pixels further in gives 130 and 226.
        uint16_t x = c.k == 0 ? 130 : 226;
        EXPECT_EQ(texts_in(x, static_cast<uint16_t>(x + 1), 115, 150), c.line);
    }
}

TEST_F(OverviewTest, PortraitNameBandAndResult)
{
    // 40 pixels of name under (128, 50); 70 under (0, 50).
    graphics.clear();
    // The name is centred under the 64-pixel portrait: 128 + (64 - 40) / 2 = 140. The routine
    // returns 11 less than that, 129, and a choice row can take its x from it.
    EXPECT_EQ(call_far(realm_draw_portrait_with_name, {0, 128, 50}), 129);
    EXPECT_EQ(pc_read16(REALM_DATA_SEGMENT, REALM_PORTRAIT_X), 128);
    EXPECT_EQ(pc_read16(REALM_DATA_SEGMENT, REALM_PORTRAIT_Y), 50);
    std::vector<GfxRegisters> copies = entries(18);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(std::vector<uint16_t>(copies[0].words.begin() + 1, copies[0].words.begin() + 5),
              (std::vector<uint16_t>{0, 0, 64, 100}));
    ASSERT_EQ(drawn_texts().size(), 1u);
    EXPECT_EQ(drawn_texts()[0].x, 140);
    EXPECT_EQ(drawn_texts()[0].y, 141);
    std::vector<Call> fills = calls_of(ids::FILL_RECT);
    ASSERT_FALSE(fills.empty());
    // The band starts one pixel left of and above the text at (140, 141) and is two pixels wider
    // than its 40, leaving a margin on both sides.
    EXPECT_EQ(std::vector<uint16_t>(fills.back().words.begin() + 1, fills.back().words.begin() + 6),
              (std::vector<uint16_t>{139, 140, 42, 8, 0}));
    player_name("ABCDEFGHIJKLMN");
    // (64 - 70) / 2 = -3, less 11 is -14. The cast is needed because the result comes back as an
    // unsigned word.
    EXPECT_EQ(static_cast<int16_t>(call_far(realm_draw_portrait_with_name, {0, 0, 50})), -14);
    // Person 3's place comes from the tables.
    graphics.clear();
    call_far(realm_draw_portrait_with_name, {5, 10, 0});
    // Person 5's picture is copied from y 100, one portrait height below person 0's at y 0.
    EXPECT_EQ(entries(18)[0].words[2], 100);
}

TEST_F(OverviewTest, IconColumnOneImageForEverySixteenBegun)
{
    // The count is the value divided by 16 and rounded up, with images 10 pixels apart from y 120:
    // 16 gives one, 17 two, 128 eight. The value is signed; -1 travels as 0xFFFF and must draw
    // nothing instead of thousands of images.
    const std::pair<int16_t, std::vector<uint16_t>> cases[] = {
        {16, {120}}, {17, {120, 130}}, {128, {120, 130, 140, 150, 160, 170, 180, 190}}, {-1, {}}, {0, {}}};
    for (const auto& [value, ys] : cases) {
        SCOPED_TRACE(value);
        graphics.clear();
        call_far(realm_draw_icon_column, {static_cast<uint16_t>(value), 229, 120, 77});
        std::vector<uint16_t> got;
        for (const GfxRegisters& r : entries(28)) {
            EXPECT_EQ(r.words[1], 229);
            EXPECT_EQ(r.words[3], 77);
            got.push_back(r.words[2]);
        }
        EXPECT_EQ(got, ys);
    }
}

TEST_F(OverviewTest, StatusPageHeaderByStageAndTheAgeWord)
{
    three_persons();
    soon(keys::ENTER);
    EXPECT_EQ(page(2), 0);
    std::vector<uint16_t> ys;
    for (const Drawn& d : drawn_texts()) {
        // Header lines lie above y 60; the limit keeps the family and land blocks out of the list.
        if (d.y < 60) {
            ys.push_back(d.y);
        }
    }
    EXPECT_EQ(ys, (std::vector<uint16_t>{2, 12, 22, 32, 42, 52}));
    EXPECT_EQ(texts_in(0, 240, 32, 33), "MATURE");
    EXPECT_EQ(texts_in(0, 240, 42, 43), "FREE LORD");

    set16(REALM_GAME_STAGE, 3);
    PersonRecord young = with_troops(30);
    // A negative age reads "CHILD".
    young.age = -5;
    person(1, young);
    soon(keys::ESC);
    EXPECT_EQ(page(1), 0x011B);
    ys.clear();
    for (const Drawn& d : drawn_texts()) {
        if (d.y < 60) {
            ys.push_back(d.y);
        }
    }
    EXPECT_EQ(ys, (std::vector<uint16_t>{2, 12, 22, 32, 42}));
    // In stage 3 the age word stands at y 22, one 10-pixel line higher than the 32 of stage 1, and
    // the header ends a line sooner.
    EXPECT_EQ(texts_in(0, 240, 22, 23), "CHILD");
    // The title line is centred on the 240 pixels left of the portrait.
    for (const Drawn& d : drawn_texts()) {
        if (d.y == 12) {
            EXPECT_EQ(d.x, (240 - 5 * d.text.size()) / 2) << d.text;
        }
    }
}

TEST_F(OverviewTest, StatusPageOtherKeysEndWithZero)
{
    three_persons();
    // Neither key is passed on to the caller; compare Esc, whose code the page returns so that the
    // scroll can close as well.
    for (uint16_t key : {keys::SPACE, keys::F3}) {
        soon(key);
        EXPECT_EQ(page(0), 0) << key;
    }
}

TEST_F(OverviewTest, RelationLineByBand)
{
    struct Case {
        // v is written to the player's entry for person 1 and gives the "OF YOU" wording; u is
        // person 1's entry for the player and gives "TO YOU". The sign of nature adds "FRIENDLY"
        // or "HOSTILE" in front. Values 14, 15 and 30 test the band edges: 14 is still "MILD", 15
        // is "WARM" and 30 is "DEEP".
        int16_t v, u, nature;
        std::string line;
    };
    const Case cases[] = {
        {14, 0, 0, "MILD OF YOU"},
        {15, 0, 0, "WARM OF YOU"},
        {30, 0, 0, "DEEP OF YOU"},
        {0, 20, 0, "WARM TO YOU"},
        {0, 0, 0, ""},
        {14, 0, 1, "FRIENDLY & MILD OF YOU"},
        {-3, 40, -1, "HOSTILE & DEEP TO YOU"},
    };
    three_persons();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        PersonRecord one = with_troops(30);
        one.location = 1;
        one.nature = c.nature;
        one.relation3[0] = c.u;
        person(1, one);
        // Entries are words, so offset 2 in person 0's record is the entry for person 1. It is
        // rewritten for every case because person(1, one) does not touch person 0.
        pc_write16(REALM_DATA_SEGMENT,
                   realm_person_field(0, static_cast<uint16_t>(REALM_PERSON_RELATION3 + 2)),
                   static_cast<uint16_t>(c.v));
        soon(keys::ENTER);
        page(1);
        EXPECT_EQ(texts_in(0, 240, 52, 53), c.line);
    }
    // The player has no relation line of his own.
    pc_write16(REALM_DATA_SEGMENT, realm_person_field(0, REALM_PERSON_RELATION3), 30);
    soon(keys::ENTER);
    page(0);
    EXPECT_EQ(texts_in(0, 240, 52, 53), "");
}

TEST_F(OverviewTest, FamilyBlockRisesAsItGrows)
{
    // A daughter whose name is n words of 21 letters: the block has n + 2
    // lines ("DAUGHTER", the words, "CHILD.").
    three_persons();
    // Eight words make ten lines with the heading at y 106; one more line lifts it 8 pixels to 98,
    // the next to 90. There it stops: twelve words leave it at 90.
    const std::pair<int, uint16_t> cases[] = {{7, 110}, {8, 106}, {9, 98}, {10, 90}, {12, 90}};
    for (const auto& [words, heading_y] : cases) {
        SCOPED_TRACE(words);
        std::string name;
        for (int i = 0; i < words; ++i) {
            // At 5 pixels a letter each word is 105 pixels wide, so that no two share a line and
            // the number of lines follows from the number of words.
            name += std::string(21, static_cast<char>('A' + i)) + (i + 1 < words ? " " : "");
        }
        put_text(14000, name);
        set16(5280, 14000);
        PersonRecord one = with_troops(30);
        one.location = 1;
        one.family[0] = 0x800 | (1u << 7);
        person(1, one);
        soon(keys::ENTER);
        page(1);
        std::vector<Drawn> block;
        uint16_t heading = 0;
        for (const Drawn& d : drawn_texts()) {
            // Depends on the heading being drawn before its lines: texts at x 10 count as part of
            // the block once the heading's y is known.
            if (d.x == 10 && d.text == "FAMILY") {
                heading = d.y;
            } else if (d.x == 10 && heading != 0 && d.y > heading) {
                block.push_back(d);
            }
        }
        EXPECT_EQ(heading, heading_y);
        // Must be an ASSERT, since block[0] is read next and would not exist in an empty block.
        ASSERT_EQ(block.size(), static_cast<size_t>(words + 2));
        EXPECT_EQ(block[0].y, heading_y + 10);
    }
}

TEST_F(OverviewTest, TiedMembersAtMostNineLines)
{
    three_persons();
    // Ten members tied to person 1: four of person 0, four of 2, two of 3.
    for (uint16_t k : {0, 2, 3}) {
        PersonRecord p = with_troops(20);
        p.location = static_cast<int16_t>(k);
        for (int s = 0; s < (k == 3 ? 2 : 4); ++s) {
            p.family[s] = static_cast<uint32_t>(1 + s) | (1u << 7);
        }
        // Person 3 is written as inactive. Persons 0 and 2 supply eight members between them, so
        // the ninth line expected below has to come from person 3.
        person(k, p, k != 3);
    }
    soon(keys::ENTER);
    page(1);
    std::vector<uint16_t> ys;
    for (const Drawn& d : drawn_texts()) {
        if (d.x == 109 && d.y >= 120) {
            ys.push_back(d.y);
        }
    }
    // Lines are 8 pixels apart from y 120, and the tenth member, which would fall at 192, is
    // dropped.
    EXPECT_EQ(ys, (std::vector<uint16_t>{120, 128, 136, 144, 152, 160, 168, 176, 184}));
    EXPECT_EQ(texts_in(109, 110, 120, 121), "KIN OF ABCDEFGH");
    // Nobody tied: the one text.
    for (uint16_t k : {0, 2, 3}) {
        // Fresh records without family entries replace the earlier ones, removing the ties.
        person(k, with_troops(20), k != 3);
    }
    soon(keys::ENTER);
    page(1);
    EXPECT_EQ(texts_in(109, 110, 120, 200), "NONE");
}

TEST_F(OverviewTest, ProvinceCountInTheLastStage)
{
    three_persons();
    set16(REALM_GAME_STAGE, 3);
    // Province 48 is in both cases, so a count that stopped one short of the last province would
    // fail; a single province also tests the singular wording.
    const std::pair<std::vector<uint16_t>, std::string> cases[] = {
        {{48}, "Tiny. HAS 1 PROVINCE"},
        {{3, 48}, "Tiny. HAS 2 PROVINCES"},
    };
    for (const auto& [held, land] : cases) {
        // Provinces are numbered from 1, so the loop includes 48 and leaves byte 0 of the table
        // alone. Owner 2 is the person whose page is shown, while 8 matches none of the six slots.
        for (uint16_t p = 1; p <= 48; ++p) {
            bool mine = std::find(held.begin(), held.end(), p) != held.end();
            pc_write8(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), mine ? 2 : 8);
        }
        soon(keys::ENTER);
        page(2);
        EXPECT_EQ(texts_in(109, 110, 80, 110), land);
    }
}

TEST_F(OverviewTest, BoxOpensBothScrollsAndDrawsAgainOnlyAfterTheStatusScroll)
{
    three_persons();
    // F1 opens the Status Scroll and Esc leaves it; F3 opens the Summary Scroll and the first
    // Enter leaves it; the last Enter answers the box itself.
    for (uint16_t k : {keys::F1, keys::ESC, keys::F3, keys::ENTER, keys::ENTER}) {
        soon(k);
    }
    EXPECT_EQ(call_far(realm_message_wait, {12, 1, 0, 0}), keys::ENTER);
    std::vector<uint16_t> kinds;
    for (const Call& c : calls_of(ids::STATUS_SCROLL)) {
        kinds.push_back(c.words[0]);
    }
    EXPECT_EQ(kinds, (std::vector<uint16_t>{50, 52}));
    EXPECT_EQ(calls(ids::DRAW_SCROLL), 2) << "drawn, then again after the Status Scroll only";
    EXPECT_TRUE(timed_keys.empty());
}

TEST_F(OverviewTest, ABoxWithFiveFieldsIsDrawnAgainAsItWasAfterTheStatusScrollOnly)
{
    // The resident driver and a font draw onto the screen; the pictures are
    // taken as each key is read.
    three_persons();
    pixeldrv_install(glyphs_font_set({glyphs_pattern_font(0x20, 0x7E, 1, 5, 7, 1, 1)}));
    // From here graphics calls reach the real driver, so pixels can be compared. The three page
    // calls then map pages 0, 1 and 2 to the segments used below: 0xA000 is the visible page, and
    // 0x7000 takes the portrait sheet.
    entry_points.gfx_entry = gfx_entry;
    realm_gate(GFX_SET_PAGE_SEGMENT, 0x1000, {0, 0xA000});
    realm_gate(GFX_SET_PAGE_SEGMENT, 0x1000, {1, 0x6000});
    realm_gate(GFX_SET_PAGE_SEGMENT, 0x1000, {2, 0x7000});
    paint_portrait_sheet(0x7000);
    constexpr uint16_t STYLES = 0x3000, TEXTS = 0x3800;
    ScrollStyle box;
    box.key = 0x1000 | 12;
    box.text = 1;
    box.x = 40;
    box.y = 40;
    box.width = 240;
    box.fill = 7;
    box.colours = 0x41;
    kit_put_scroll_style(12, box, STYLES);
    kit_put_text_number(1, "@HERO OF THE @ERA, @TROOPS MEN, @NAME AND @COUNT MORE.", TEXTS);
    std::vector<std::vector<uint8_t>> seen;
    // Copies the visible page at each key read, so seen[i] is the screen as it stood when key i
    // was taken.
    on_read = [&seen](uint16_t) { seen.push_back(kit_page_ppm(0xA000)); };
    for (uint16_t k : {keys::F1, keys::ESC, keys::F3, keys::ENTER, keys::ENTER}) {
        soon(k);
    }
    EXPECT_EQ(call_far(realm_message_wait, {12, 1, 0, 0}), keys::ENTER);
    // The callback holds a reference to the local vector seen, while on_read belongs to the
    // fixture and outlives this body.
    on_read = nullptr;
    // At F1 the box; at Esc the Status Scroll; at F3 the box drawn again;
    // at the first Enter the Summary Scroll, which stays for the second.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_NE(seen[1], seen[0]);
    // Pixel equality shows that the filled-in fields, and not just the frame, survive the trip
    // through the Status Scroll.
    EXPECT_EQ(seen[2], seen[0]);
    EXPECT_NE(seen[3], seen[0]);
    EXPECT_EQ(seen[4], seen[3]);
    EXPECT_EQ(calls(ids::DRAW_SCROLL), 2);
    expect_reference_image("tests/game/realm/screens/reference/box_five_fields.ppm", seen[0]);
}

TEST_F(OverviewTest, DamagedCountsAndNamesStayInTheirBuffers)
{
    // A long name keeps 29 characters of its 30 bytes; a person count of
    // nine visits six slots.
    three_persons();
    player_name(std::string(40, 'N'));
    // A marker word that copying the 40-letter name must leave untouched.
    set16(15478, 0xBEEF);
    set16(REALM_PERSON_COUNT, 9);
    soon(keys::ENTER);
    call_far(status_scroll, {52});
    EXPECT_EQ(text_at(REALM_PLAYER_NAME_TEXT), std::string(29, 'N'));
    EXPECT_EQ(pc_read16(REALM_DATA_SEGMENT, 15478), 0xBEEF);
    // A count of nine, above the six slots, must neither add portraits nor disturb the ranking.
    EXPECT_EQ(portrait_persons(), (std::vector<uint16_t>{2, 0, 1}));
}

} // namespace
