// The told changes (the troop caps, the way home, a signed change, the fate
// after a lost fight) and the emblems on the panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_calls.h"
#include "game/realm/core/realm_data.h"
#include "tests/support/realm_person_kit.h"

namespace {

// The tests set up persons, provinces and stage, call one routine, and then compare the person's
// record and the calls that went out through the links. The constructor puts recorders into those
// links, so each message or event is kept in link_calls with its name, text and argument words
// instead of being shown.
class RealmToldTest : public RealmPersonRig {
  protected:
    RealmToldTest() { link_recorders(); }

    // Land 64, three provinces and honor 50 support 25 troops at stage 3.
    void domain(int k, int16_t troops, int16_t land = 64)
    {
        PersonRecord p;
        p.honor = 50;
        p.land = land;
        p.troops = troops;
        put_person(k, p);
        // Provinces count from 1. The first three go to person k and the other 45 to owner 8, who
        // is none of the persons tested here, so k's share stays at three.
        for (uint16_t q = 1; q <= 48; ++q) {
            put8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + q), q <= 3 ? static_cast<uint8_t>(k) : 8);
        }
    }
    // Copies just the leading words, because a recorder may keep more than the test wants to
    // compare. The call must have at least count words; a missing call makes at() throw.
    std::vector<uint16_t> words_of(size_t call, size_t count)
    {
        const std::vector<uint16_t>& w = link_calls.at(call).words;
        return std::vector<uint16_t>(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(count));
    }
};

// One row for both cap tests. Mode 1 tells the change and mode 0 is the look-ahead, which changes
// the troops without a message.
struct CapCase {
    const char* what;
    uint16_t stage, mode;
    int k;
    int16_t troops, land, troops_after;
    std::vector<uint16_t> told; // message, person, 0, the loss shown; empty: nothing
};

TEST_F(RealmToldTest, ChangeTroopsToldCapsOnlyAtStage3AndAboveTheCap)
{
    // With a cap of 25, 28 troops lose 3 and the message shows 300, as stage 3 tells a hundred for
    // each unit; 26 troops lose 1, told as 100. Message 213 is for person 0 and 214 for another.
    // The stage 1 and 2 rows have 90 troops on land 64 and still lose none.
    const CapCase cases[] = {
        {"stage 1 leaves the troops", 1, 1, 0, 90, 64, 90, {}},
        {"stage 2 leaves the troops", 2, 1, 2, 90, 64, 90, {}},
        {"at the cap", 3, 1, 0, 25, 64, 25, {}},
        {"below the cap", 3, 1, 0, 10, 64, 10, {}},
        {"the player", 3, 1, 0, 28, 64, 25, {213, 0, 0, 300}},
        {"another person", 3, 1, 2, 26, 64, 25, {214, 2, 0, 100}},
        {"silent in the look-ahead", 3, 0, 2, 28, 64, 25, {}},
    };
    for (const CapCase& c : cases) {
        SCOPED_TRACE(c.what);
        link_calls.clear();
        set_stage(c.stage);
        set_dispatch_mode(c.mode);
        domain(c.k, c.troops, c.land);
        call_far(realm_change_troops_told, {static_cast<uint16_t>(c.k)});
        // This holds in the silent case too: the look-ahead has to see the smaller army, only the
        // telling is left out.
        EXPECT_EQ(person(c.k).troops, c.troops_after);
        EXPECT_EQ(person(c.k).land, c.land);
        if (c.told.empty()) {
            EXPECT_TRUE(link_calls.empty());
        } else {
            ASSERT_EQ(link_calls.size(), 1u);
            EXPECT_EQ(words_of(0, 4), c.told);
        }
    }
}

TEST_F(RealmToldTest, CapTroopsToldTakesTheLandBeforeStage3)
{
    // Before stage 3 the limit is the land itself, so 43 troops on land 40 drop to 40. The same
    // loss of 3 is told as 3 at stage 1 and as 3 * 15 = 45 at stage 2. At stage 3 the limit is the
    // supported 25 again, and 3 is told as 300.
    const CapCase cases[] = {
        {"stage 1: loss of 3 told as 3", 1, 1, 0, 43, 40, 40, {187, 0, 0, 3}},
        {"stage 2: told as 45", 2, 1, 1, 43, 40, 40, {188, 1, 0, 45}},
        {"stage 3: the supported troops", 3, 1, 1, 28, 64, 25, {188, 1, 0, 300}},
        {"at the land", 2, 1, 1, 40, 40, 40, {}},
        {"silent in the look-ahead", 2, 0, 0, 70, 40, 40, {}},
    };
    for (const CapCase& c : cases) {
        SCOPED_TRACE(c.what);
        link_calls.clear();
        set_stage(c.stage);
        set_dispatch_mode(c.mode);
        domain(c.k, c.troops, c.land);
        call_far(realm_cap_troops_told, {static_cast<uint16_t>(c.k)});
        EXPECT_EQ(person(c.k).troops, c.troops_after);
        EXPECT_EQ(person(c.k).land, c.land);
        if (c.told.empty()) {
            EXPECT_TRUE(link_calls.empty());
        } else {
            ASSERT_EQ(link_calls.size(), 1u);
            EXPECT_EQ(words_of(0, 4), c.told);
        }
    }
}

TEST_F(RealmToldTest, SendPlayerHomeTellsIt)
{
    PersonRecord p;
    // Each of the four fields starts with a value other than the one expected, so a field left
    // unwritten shows up.
    p.location = 3;
    p.travel_mode = 2;
    p.arrived = 0;
    p.turn_flag = 1;
    put_person(0, p);
    call_far(realm_send_player_home);
    PersonRecord want = p;
    want.location = 0;
    want.travel_mode = 1;
    want.arrived = 1;
    want.turn_flag = 0;
    // The whole record is compared, so a change to any other field fails as well.
    EXPECT_EQ(person(0).bytes(), want.bytes());
    EXPECT_EQ(messages(), (std::vector<uint16_t>{0}));
}

TEST_F(RealmToldTest, SignedChange)
{
    struct Case {
        int16_t d;
        uint16_t k;
        std::vector<uint16_t> told;
    };
    // The sign picks the message, 117 for a gain and 118 for a loss, and the size is told without
    // it: -16 goes in as 0xFFF0 and is shown as 16. Zero tells nothing.
    const Case cases[] = {
        {5, 2, {117, 2, 0, 5}}, {-16, 0, {118, 0, 0, 16}}, {0, 3, {}}, {1, 0, {117, 0, 0, 1}}};
    for (const Case& c : cases) {
        link_calls.clear();
        call_far(realm_tell_signed_change, {static_cast<uint16_t>(c.d), c.k});
        if (c.told.empty()) {
            EXPECT_TRUE(link_calls.empty());
        } else {
            ASSERT_EQ(link_calls.size(), 1u);
            EXPECT_EQ(words_of(0, 4), c.told) << c.d;
        }
    }
}

TEST_F(RealmToldTest, LevelMessageByTheLevel)
{
    struct Case {
        const char* what;
        uint16_t level, q;
        int draw; // of realm_random_below(100); -1: none is made
        uint16_t result;
        std::vector<uint16_t> messages;
    };
    // The bounds are strict: at level 1 a draw of 34 escapes and 33 falls, at level 2 the same
    // holds for 67 and 66. A nonzero q keeps the escape quiet but not the fall, as the last row
    // shows with message 61.
    const Case cases[] = {
        {"level 0 escapes", 0, 0, -1, 1, {122}},          {"level 0, silently", 0, 1, -1, 1, {}},
        {"level 1 escapes above 33", 1, 0, 34, 1, {122}}, {"level 1 falls at 33", 1, 0, 33, 2, {61}},
        {"level 2 escapes above 66", 2, 5, 67, 1, {}},    {"level 2 falls at 66", 2, 0, 66, 2, {61}},
        {"level 3 always falls", 3, 0, -1, 2, {61}},      {"another level falls", 9, 1, -1, 2, {61}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        link_calls.clear();
        traces.clear();
        put16(REALM_LEVEL, c.level);
        // Rows without a draw still get a prepared 0; a draw made by mistake is caught by the
        // count below.
        next_draw(100, c.draw < 0 ? 0 : static_cast<uint16_t>(c.draw));
        EXPECT_EQ(call_far(realm_level_message, {c.q}), c.result);
        // The level's own draw comes first, then the scroll's two.
        EXPECT_EQ(random_draws(), (c.draw < 0 ? 0 : 1) + 2 * static_cast<int>(c.messages.size()));
        EXPECT_EQ(messages(), c.messages);
        // A fall makes two link calls in this order: the message first, then the event for person
        // 0. An escape makes no call beyond its message.
        if (c.result == 2) {
            ASSERT_EQ(link_calls.size(), 2u);
            EXPECT_EQ(link_calls[1].name, "realm_person_event");
            EXPECT_EQ(words_of(1, 3), (std::vector<uint16_t>{0, 128, 1}));
        } else {
            EXPECT_EQ(link_calls.size(), c.messages.size());
        }
    }
}

// Adds the names, slot tables and pages that the emblem routines read from the data segment. The
// inherited recorders catch the file and picture calls, while the copies to the screen arrive in
// gate_calls, so a drawn emblem leaves one entry in each list.
class RealmEmblemTest : public RealmToldTest {
  protected:
    static constexpr uint16_t SOURCE_PAGE = 0x4004, DESTINATION_PAGE = 0x4008;
    RealmEmblemTest()
    {
        // A picture's name is built from the prefix of its series, the emblem's number and the
        // suffix, such as KAMO, 7 and .PC.
        put_text(REALM_EMBLEM_PANEL_FILE, "PN.DAT");
        put_text(REALM_EMBLEM_PANEL_PICTURE, "PANEL");
        put_text(REALM_EMBLEM_PREFIX_1, "MON");
        put_text(REALM_EMBLEM_PREFIX_2, "KAMO");
        put_text(REALM_EMBLEM_PREFIX_3, "SHI");
        put_text(REALM_EMBLEM_SUFFIX, ".PC");
        for (uint16_t t = 0; t <= 5; ++t) {
            // Each slot gets its own x, and y alternates between 0 and 100, so slot 3 lies at 192,
            // 100 and a wrong slot cannot pass for the right one.
            put16(static_cast<uint16_t>(REALM_EMBLEM_SLOT_X + 2 * t), static_cast<uint16_t>(64 * t));
            put16(static_cast<uint16_t>(REALM_EMBLEM_SLOT_Y + 2 * t),
                  static_cast<uint16_t>(t % 2 == 0 ? 0 : 100));
        }
        put16(REALM_BACKGROUND_SCREEN, SOURCE_PAGE);
        put16(REALM_PICTURE_SCREEN, DESTINATION_PAGE);
        for (int k = 0; k < 6; ++k) {
            PersonRecord p;
            // Person k has emblem 10 + k, which lets a picture's name tell whose emblem was drawn.
            p.emblem = static_cast<int16_t>(10 + k);
            put_person(k, p, k != 2); // drawn whether active or not
        }
    }
    std::vector<std::string> pictures() const
    {
        std::vector<std::string> out;
        for (const LinkCall& c : link_calls) {
            if (c.name == "realm_load_picture") {
                out.push_back(c.text);
            }
        }
        return out;
    }
    // The eight words are the source page, x, y, width and height, then the destination page, x
    // and y.
    std::vector<uint16_t> copy_words(size_t i) const
    {
        const std::vector<uint16_t>& w = gate_calls.at(i).words;
        return std::vector<uint16_t>(w.begin(), w.begin() + 8);
    }
};

TEST_F(RealmEmblemTest, ShowEmblemNamesThePictureOfItsSeries)
{
    // The words are emblem 7, slot 3 and series 2. The picture is loaded first and its 64 by 100
    // rectangle then copied to the slot.
    call_far(realm_show_emblem, {7, 3, 2});
    EXPECT_EQ(pictures(), (std::vector<std::string>{"KAMO7.PC"}));
    EXPECT_EQ(link_calls.back().words[1], 1); // the work page
    ASSERT_EQ(gates(), (std::vector<int>{GFX_COPY_RECT}));
    EXPECT_EQ(copy_words(0), (std::vector<uint16_t>{SOURCE_PAGE, 0, 0, 64, 100, DESTINATION_PAGE, 192, 100}));
}

TEST_F(RealmEmblemTest, ShowEmblemOutsideTheSeriesDrawsNothing)
{
    for (uint16_t series : {0, 4, 0xFFFF}) {
        call_far(realm_show_emblem, {7, 3, series});
    }
    EXPECT_TRUE(link_calls.empty());
    EXPECT_TRUE(gate_calls.empty());
}

// A damaged data segment whose name parts would overrun the 50-byte name
// buffer on the stack names no picture; room is kept for any number.
TEST_F(RealmEmblemTest, ShowEmblemRefusesANameBeyondItsBuffer)
{
    struct Case {
        size_t suffix_length;
        bool drawn;
    };
    // The longest number, -32768, has six characters. MON, six for the number, 40 for the suffix
    // and the closing zero fill the 50 bytes exactly, so a suffix of 41 is refused although the
    // name with -1 would still fit.
    const Case cases[] = {{40, true}, {41, false}, {300, false}};
    for (const Case& c : cases) {
        link_calls.clear();
        gate_calls.clear();
        put_text(REALM_EMBLEM_SUFFIX, std::string(c.suffix_length, 'x'));
        // The stack pointer has to come back unchanged on both ways, drawn and refused.
        uint16_t sp = cpu.sp;
        call_far(realm_show_emblem, {0xFFFF, 1, 1});
        EXPECT_EQ(cpu.sp, sp);
        if (c.drawn) {
            EXPECT_EQ(pictures(), (std::vector<std::string>{"MON-1" + std::string(40, 'x')}));
            EXPECT_EQ(gate_calls.size(), 1u);
        } else {
            EXPECT_TRUE(link_calls.empty()) << c.suffix_length;
            EXPECT_TRUE(gate_calls.empty()) << c.suffix_length;
        }
    }
}

TEST_F(RealmEmblemTest, PanelDrawsPersons1To5ByStage)
{
    struct Case {
        const char* what;
        uint16_t stage, slot4_initial, successor_installed;
        std::vector<std::string> pictures;
    };
    // The prefix shows the series chosen for each person. At stage 1 person 5 has series 2 until
    // the successor is in, then series 1 like the others. At stage 2 persons 1 to 3 have series 2,
    // person 4 series 1 and person 5 series 3; at stage 3 persons 1 to 4 have series 3.
    const Case cases[] = {
        {"stage 1", 1, 1, 0, {"PANEL", "MON11.PC", "MON12.PC", "MON13.PC", "MON14.PC", "KAMO15.PC"}},
        {"stage 1, successor in",
         1,
         0,
         1,
         {"PANEL", "MON11.PC", "MON12.PC", "MON13.PC", "MON14.PC", "MON15.PC"}},
        {"stage 2", 2, 1, 0, {"PANEL", "KAMO11.PC", "KAMO12.PC", "KAMO13.PC", "MON14.PC", "SHI15.PC"}},
        {"stage 3 has no person 5", 3, 0, 1, {"PANEL", "SHI11.PC", "SHI12.PC", "SHI13.PC", "SHI14.PC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        link_calls.clear();
        gate_calls.clear();
        set_stage(c.stage);
        put16(REALM_SLOT4_INITIAL, c.slot4_initial);
        put16(REALM_SUCCESSOR_INSTALLED, c.successor_installed);
        call_far(realm_show_emblem_panel);
        // Guards front() and back() below. The data file must be opened before the first picture
        // is loaded and closed after the last.
        ASSERT_GE(link_calls.size(), 2u);
        EXPECT_EQ(link_calls.front().name, "realm_open_data_file");
        EXPECT_EQ(link_calls.front().text, "PN.DAT");
        EXPECT_EQ(link_calls.back().name, "realm_close_data_file");
        EXPECT_EQ(pictures(), c.pictures);
        ASSERT_EQ(gate_calls.size(), c.pictures.size());
        EXPECT_EQ(copy_words(0), (std::vector<uint16_t>{SOURCE_PAGE, 0, 0, 64, 100, DESTINATION_PAGE, 0, 0}));
        // Copy 0 is the panel itself in slot 0, so copy t belongs to person t and goes to slot t.
        for (uint16_t t = 1; t < gate_calls.size(); ++t) {
            EXPECT_EQ(gate_calls[t].words[6], 64 * t);
            EXPECT_EQ(gate_calls[t].words[7], t % 2 == 0 ? 0 : 100);
        }
    }
}

} // namespace
