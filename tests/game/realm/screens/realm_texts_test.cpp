// Names by stage, the border colour and the sounds, the tiled cells and
// the score, and the text fields.
#include <gtest/gtest.h>

#include "game/realm/core/realm_entry.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_data.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/game/realm/screens/screens_rig.h"

namespace {

// Calls the text routines and their neighbours one at a time and compares the results: names,
// filled-in @ fields, sound commands, border colours, tile copies, score sums and bands. The
// fixture's constructor writes known names and gives person k the given name and the province k;
// each test then changes the stage, the message parameters or a person. Names and expanded texts
// come back in fixed buffers that a later call writes again, so the helpers copy them out at once.
constexpr uint16_t TEXTS = 20000;
constexpr uint16_t FAR_TEXTS = 0x6000;

class RealmTextsTest : public ScreensRig {
  protected:
    RealmTextsTest()
    {
        // Both name tables share this address. It moves on by each text's length and its zero, so
        // the texts lie behind one another without overlapping.
        uint16_t at = TEXTS;
        auto table = [&](uint16_t base, std::initializer_list<std::string> texts) {
            uint16_t k = 0;
            for (const std::string& t : texts) {
                put_text(at, t);
                put16(static_cast<uint16_t>(base + 2 * k++), at);
                at = static_cast<uint16_t>(at + t.size() + 1);
            }
        };
        table(REALM_GIVEN_NAME_TEXTS, {"", "Aki", "Bo", "Chi", "Dai", "Emi"});
        table(REALM_PROVINCE_NAME_TEXTS, {"North", "East", "South", "West", "Hill", "Vale"});
        put_text(REALM_TITLE_TEXT_PLAYER, "Lord ");
        put_text(REALM_TITLE_TEXT_RIVAL, "Sire ");
        put_text(REALM_TITLE_TEXT_FIFTH, "Grey ");
        pc_write8(HAND_OVER_SEGMENT, hand_over::PLAYER_NAME, 'Y');
        pc_write8(HAND_OVER_SEGMENT, hand_over::PLAYER_NAME + 1, 'u');
        pc_write8(HAND_OVER_SEGMENT, hand_over::PLAYER_NAME + 2, 0);
        for (int k = 0; k < 6; ++k) {
            put16(realm_person_field(k, REALM_PERSON_NAME_INDEX), static_cast<uint16_t>(k));
            put16(realm_person_field(k, REALM_PERSON_PROVINCE), static_cast<uint16_t>(k));
        }
    }
    std::string name(int k)
    {
        call_far(realm_compose_person_name, {static_cast<uint16_t>(k)});
        return text_at(REALM_NAME_ENTRY_TEXT);
    }
    // Text n of the table, in far memory.
    void text(uint16_t n, const std::string& t)
    {
        // Each text has 256 bytes of room, so it may hold 255 characters.
        uint16_t offset = static_cast<uint16_t>(0x100 * n);
        put_far_text(FAR_TEXTS, offset, t);
        put16(static_cast<uint16_t>(REALM_FAR_TEXT_SLOTS + 4 * n), offset);
        put16(static_cast<uint16_t>(REALM_FAR_TEXT_SLOTS + 4 * n + 2), FAR_TEXTS);
    }
    std::string expand(uint16_t n)
    {
        call_far(realm_expand_text, {n});
        return text_at(REALM_EXPANDED_TEXT);
    }
};

// At stages 1 and 2 person 0 has the player's own name and person 2 the given name; at stage 3
// both change to a title and their province. Person 5 has its title at all three stages and
// changes to the province already at stage 2. Numbers outside 0 to 5 give an empty name.
TEST_F(RealmTextsTest, NamesFollowTheStage)
{
    struct Case {
        uint16_t stage;
        int k;
        const char* name;
    };
    const Case cases[] = {{1, 0, "Yu"},         {2, 0, "Yu"},       {3, 0, "Lord North"}, {2, 2, "Bo"},
                          {3, 2, "Sire South"}, {1, 5, "Grey Emi"}, {2, 5, "Grey Vale"},  {3, 5, "Grey Vale"},
                          {2, 6, ""},           {2, -1, ""}};
    for (const Case& c : cases) {
        put16(REALM_GAME_STAGE, c.stage);
        EXPECT_EQ(name(c.k), c.name) << c.stage << " " << c.k;
    }
    // Only the low byte of the name word counts.
    put16(REALM_GAME_STAGE, 1);
    // The low byte is 1, so this must give name 1 and not read a pointer 257 words into the table.
    put16(realm_person_field(3, REALM_PERSON_NAME_INDEX), 0x0101);
    EXPECT_EQ(name(3), "Aki");
}

// Sounds 0, 5 and 26 play 40 + n. Sounds 11 and 27 play 80 plus a message parameter: 80 + 2 from
// the first and 80 + 4 from the second. Modes 1 and 2 silence a sound, and so does a number
// outside the range, such as 28 or -3.
TEST_F(RealmTextsTest, SoundsPlayTheirCommandsUnlessSwitchedOff)
{
    struct Case {
        uint16_t mode;
        int16_t n;
        int command; // -1: none
    };
    put16(REALM_MESSAGE_PARAM1, 2);
    put16(REALM_MESSAGE_PARAM2, 4);
    const Case cases[] = {{0, 0, 40}, {0, 5, 45}, {0, 11, 82}, {0, 27, 84}, {0, 26, 66},
                          {1, 5, -1}, {2, 5, -1}, {0, 28, -1}, {0, -3, -1}};
    for (const Case& c : cases) {
        gate_calls.clear();
        pc_write16(HAND_OVER_SEGMENT, hand_over::SOUND_EFFECTS_MODE, c.mode);
        EXPECT_EQ(call_far(realm_play_sound, {static_cast<uint16_t>(c.n)}), 0);
        if (c.command < 0) {
            EXPECT_EQ(count(101), 0) << c.n;
        } else {
            ASSERT_EQ(count(101), 1) << c.n;
            EXPECT_EQ(gate_calls.back().words[0], c.command);
        }
    }
}

// Stands outside the test because the hook captures nothing and so cannot reach a local variable.
std::vector<uint16_t> border_bx;

// Interrupt 0x10 with ax = 0x1001 sets the border to the value in bh. The bright bit of the colour
// moves from bit 3 to bit 4, so 8 becomes 0x10 and 15 becomes 0x17.
TEST_F(RealmTextsTest, BorderColoursUseTheAttributeRegisters)
{
    runtime_hooks.interrupt_hook = [](uint8_t n) {
        if (n == 0x10 && cpu.ax == 0x1001) {
            border_bx.push_back(cpu.bx);
        }
        return 1;
    };
    for (uint16_t c : {0, 7, 8, 15}) {
        call_far(realm_set_border_colour, {c});
    }
    // Taken out before the check, so that later tests do not run with this hook.
    runtime_hooks.interrupt_hook = nullptr;
    EXPECT_EQ(border_bx, (std::vector<uint16_t>{0x0000, 0x0700, 0x1000, 0x1700}));
    border_bx.clear();
}

// A tile is 32 by 20 pixels, and the tiles lie six to a row in the sheet from (128, 100) on. Tile
// 29 is column 5 of row 4: 128 + 160 = 288 and 100 + 80 = 180. A count of 0 in one direction means
// a single line of cells, so 10 columns by 0 rows make 10 copies; 0 in both makes none.
TEST_F(RealmTextsTest, TilesCoverTheirCells)
{
    struct Case {
        uint16_t tile, column, row, columns, rows;
        size_t copies;
        uint16_t sx, sy, first_x, first_y, last_x, last_y;
    };
    const Case cases[] = {{3, 0, 0, 10, 10, 100, 224, 100, 0, 0, 288, 180},
                          {29, 0, 0, 1, 1, 1, 288, 180, 0, 0, 0, 0},
                          {6, 0, 0, 1, 1, 1, 128, 120, 0, 0, 0, 0},
                          {3, 0, 8, 10, 0, 10, 224, 100, 0, 160, 288, 160},
                          {3, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                          {3, 2, 3, 0, 4, 4, 224, 100, 64, 60, 64, 120}};
    for (const Case& c : cases) {
        gate_calls.clear();
        call_far(realm_tile_cells, {c.tile, c.column, c.row, c.columns, c.rows});
        ASSERT_EQ(static_cast<size_t>(count(18)), c.copies) << c.tile << " " << c.column << " " << c.row;
        if (c.copies != 0) {
            const std::vector<uint16_t>& first = gate_calls.front().words;
            const std::vector<uint16_t>& last = gate_calls.back().words;
            EXPECT_EQ(first[0], RealmBuilder::PICTURE_SCREEN_RECORD);
            EXPECT_EQ(first[1], c.sx);
            EXPECT_EQ(first[2], c.sy);
            EXPECT_EQ(first[5], RealmBuilder::MAIN_SCREEN_RECORD);
            EXPECT_EQ(first[6], c.first_x);
            EXPECT_EQ(first[7], c.first_y);
            EXPECT_EQ(last[6], c.last_x);
            EXPECT_EQ(last[7], c.last_y);
        }
    }
}

// The product is cut to a signed 16-bit word and then divided by 128 towards zero. 100 * 34 = 3400
// adds 26, and -3400 takes off 26, not 27. 1000 * 100 = 100000 wraps to -31072 and adds -242.
TEST_F(RealmTextsTest, WeightedScoreKeepsTheSixteenBitProduct)
{
    struct Case {
        int16_t value, weight, added;
    };
    const Case cases[] = {{128, 44, 44}, {100, 34, 26}, {-100, 34, -26}, {1000, 100, -242}};
    for (const Case& c : cases) {
        put16(REALM_SCORE, 1000);
        call_far(realm_add_weighted_score, {static_cast<uint16_t>(c.value), static_cast<uint16_t>(c.weight)});
        EXPECT_EQ(static_cast<int16_t>(get16(REALM_SCORE)), 1000 + c.added) << c.value;
    }
}

// Small letters match a field's name too, and the comma or blank that ends the name stays in the
// text. In "@FIRSTNAME@HERO!" the first field runs straight into the next @ and inserts nothing,
// although it gives "Bo" when it stands alone.
TEST_F(RealmTextsTest, FieldsAreFilledIn)
{
    put16(REALM_GAME_STAGE, 3);
    // At stage 3 the troops are shown times 100, so 128 reads 12800; at stage 1, further down, 7
    // stays 7.
    put16(realm_person_field(0, REALM_PERSON_TROOPS), 128);
    put16(REALM_MESSAGE_PARAM1, 2);
    put16(REALM_MESSAGE_PARAM3, 0);
    put_text(REALM_TEXT_NO_NUMBER, "none");
    struct Case {
        const char* source;
        const char* expanded;
    };
    const Case cases[] = {
        {"plain text\r\x85with colour", "plain text\r\x85with colour"},
        {"hail @HERO", "hail Yu"},
        {"@troops, men", "12800, men"},
        {"@NAME went", "Sire South went"},
        {"@@HERO", "Yu"},
        {"@FIRSTNAME@HERO!", "Yu!"},
        {"@HERO1 x", " x"}, // a digit makes another name: nothing is inserted
        {"@COUNT left", "none left"},
    };
    uint16_t n = 1;
    for (const Case& c : cases) {
        text(n, c.source);
        EXPECT_EQ(expand(n), c.expanded) << c.source;
        ++n;
    }
    // A text never loaded, and a number past the table, expand to "".
    EXPECT_EQ(expand(40), "");
    EXPECT_EQ(expand(600), "");
    // Field 7 names the person as at stage 1, and the stage stays 3.
    text(50, "@FIRSTNAME");
    EXPECT_EQ(expand(50), "Bo");
    EXPECT_EQ(get16(REALM_GAME_STAGE), 3);
    put16(REALM_GAME_STAGE, 1);
    put16(realm_person_field(0, REALM_PERSON_TROOPS), 7);
    text(51, "@TROOPS");
    EXPECT_EQ(expand(51), "7");
}

TEST_F(RealmTextsTest, ExpansionsKeepTheirBuffers)
{
    // A field value is kept to 49 characters, the expansion to 499.
    put16(REALM_GAME_STAGE, 1);
    put16(REALM_MESSAGE_PARAM3, 0);
    put_text(REALM_TEXT_NO_NUMBER, std::string(80, 'n'));
    text(1, "@COUNT");
    EXPECT_EQ(expand(1), std::string(49, 'n'));
    std::string long_text(400, 'a');
    long_text += "@COUNT@COUNT" + std::string(30, 'z');
    // This text is longer than the 256 bytes text() leaves for each number, so it gets a segment
    // of its own.
    put16(REALM_FAR_TEXT_SLOTS + 4 * 2, 0);
    put16(REALM_FAR_TEXT_SLOTS + 4 * 2 + 2, 0x6100);
    put_far_text(0x6100, 0, long_text + " " + std::string(200, 'b'));
    std::string got = expand(2);
    EXPECT_EQ(got.size(), 499u);
    EXPECT_EQ(get8(REALM_EXPANDED_TEXT + 499), 0);
    EXPECT_EQ(get8(REALM_EXPANDED_TEXT + 500), 0) << "nothing written behind the buffer";
}

TEST_F(RealmTextsTest, BandsAndHonorLevelsStayInTheirTables)
{
    for (int b = 0; b < 7; ++b) {
        // Plain numbers do here for text addresses, since the routine returns the table's word as
        // it is: 104 means that band 4 was picked.
        put16(static_cast<uint16_t>(REALM_SIZE_BAND_TEXTS + 2 * b), static_cast<uint16_t>(100 + b));
    }
    struct Case {
        int16_t v;
        uint16_t band;
    };
    const Case sizes[] = {{0, 100}, {4, 100}, {5, 101}, {128, 106}, {-7, 100}, {500, 106}, {60, 104}};
    for (const Case& c : sizes) {
        EXPECT_EQ(call_far(realm_size_band_text, {static_cast<uint16_t>(c.v)}), c.band) << c.v;
    }
    const Case values[] = {{35, 0}, {36, 1}, {50, 1}, {51, 2}, {70, 2}, {71, 3}, {-4, 0}};
    for (const Case& c : values) {
        EXPECT_EQ(call_far(realm_value_band, {static_cast<uint16_t>(c.v)}), c.band) << c.v;
    }
    // Honor 200 names the last of the ten honor levels.
    uint16_t at = 21000;
    // An eleventh text stands behind the ten levels, so an index one too far would show up as
    // "level10".
    for (uint16_t i = 0; i < 11; ++i) {
        put_text(at, "level" + std::to_string(i));
        put16(static_cast<uint16_t>(REALM_HONOR_LEVEL_TEXTS + 2 * i), at);
        at = static_cast<uint16_t>(at + 10);
    }
    put16(REALM_MESSAGE_PARAM1, 1);
    put16(realm_person_field(1, REALM_PERSON_HONOR), 200);
    text(1, "@RENOWN");
    EXPECT_EQ(expand(1), "level9");
    // As a signed word this is -16, so it must give the lowest level and not the highest.
    put16(REALM_CANDIDATE_HONOR, 0xFFF0);
    text(2, "@FAME");
    EXPECT_EQ(expand(2), "level0");
}

} // namespace
