// The start menu's choices, the table of ended lives read from its file
// and the number format of its values.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "machine/pc/hooks.h"
#include "machine/programs/hand_over.h"
#include "tests/game/title/screen_rig.h"
#include "tests/support/end_table_writer.h"

namespace {

// Drives the start menu, the table of ended lives and the number format, and checks the hand-over
// fields, the menu's item table and the lines drawn. The fixture places the texts at fixed
// addresses and records trace ids, so times() can tell whether a routine ran. Table tests write
// LIVES.DAT first and then call table_lines(), which supplies the closing Enter and returns the
// records' lines. Menu tests give each key the tick at which it falls due.
constexpr uint16_t ENTER = 0x1C0D, DOWN = 0x5000;

std::vector<TraceId>* entered = nullptr;

class TitleStartMenu : public TitleScreenRig {
  protected:
    TitleStartMenu()
    {
        entered = &ids;
        runtime_hooks.title_trace_hook = [](TraceId id) { entered->push_back(id); };
        // All nine entries point at one text, so a test that changes the text at 3000 moves every
        // entry.
        for (uint16_t i = 0; i < 9; ++i) {
            put16(static_cast<uint16_t>(TITLE_START_ENTRY_TEXTS + 2 * i), 3000);
        }
        put_text(3000, "ENTRY");
        for (uint16_t b = 0; b < 8; ++b) {
            // The texts lie 4 bytes apart, room for two characters and the zero.
            put16(static_cast<uint16_t>(TITLE_BAND_TEXTS + 2 * b), static_cast<uint16_t>(3010 + 4 * b));
            std::string band = "B";
            band += std::to_string(b);
            put_text(static_cast<uint16_t>(3010 + 4 * b), band);
        }
        put16(8196, 20); // the run-time's handle count: the file's handle is one of them
        put_text(TITLE_END_TABLE_MODE, "rb");
        put_text(TITLE_END_TABLE_NAME, "LIVES.DAT");
        put_text(TITLE_TABLE_NAME_TAIL, " OF ");
        put_text(TITLE_TABLE_BAND_TAIL_0, " BY ");
        put_text(TITLE_TABLE_BAND_TAIL, " WITH ");
        put_text(TITLE_TABLE_NUMBER_TAIL, " PTS");
        put16(TITLE_REGION_SECOND_TEXTS + 2 * 3, 3100);
        put_text(3100, "CLAN 3");
        put16(TITLE_REGION_SECOND_TEXTS + 2 * 48, 3110);
        put_text(3110, "CLAN 48");
    }
    // The hook is removed as well as the pointer, since a later trace call would otherwise push
    // through null or into a destroyed vector.
    ~TitleStartMenu() override
    {
        runtime_hooks.title_trace_hook = nullptr;
        entered = nullptr;
    }
    int times(uint16_t offset) const
    {
        return static_cast<int>(std::count(ids.begin(), ids.end(), trace_id(0x1000, offset)));
    }
    // The lines of the listed records (colour 14 and 3), answered by Enter.
    std::vector<std::string> table_lines()
    {
        // Due relative to the current tick, because the ticks run on between calls in one test.
        keys = {{ENTER, ticks + 3}};
        call(title_show_end_table, {});
        std::vector<std::string> out;
        for (const DrawnText& t : texts()) {
            if (t.colour == 14 || t.colour == 3) {
                out.push_back(t.text);
            }
        }
        return out;
    }
    std::vector<TraceId> ids;
};

struct ChoiceCase {
    int downs;
    std::vector<std::pair<uint16_t, uint16_t>> fields;
    uint16_t practice;
};

TEST_F(TitleStartMenu, EachChoiceSetsItsFields)
{
    using namespace hand_over;
    // No case has 2 downs: that entry opens the table of ended lives and comes back to the menu.
    const ChoiceCase cases[] = {
        {0, {{START_KIND, 0}}, 0},
        {1, {{START_KIND, 1}}, 0},
        {3, {{START_WITH_DUEL, 1}, {DUEL_CHOICE, 0}}, 1},
        {4, {{START_WITH_DUEL, 1}, {DUEL_CHOICE, 1}}, 1},
        {5, {{START_WITH_MELEE, 1}, {MELEE_MISSION, 0}}, 1},
        {6, {{START_WITH_MELEE, 1}, {MELEE_MISSION, 1}}, 1},
        {7, {{START_WITH_BATTLE, 1}, {BATTLE_CHOICE, 0}}, 1},
        {8, {{START_WITH_BATTLE, 1}, {BATTLE_CHOICE, 1}}, 1},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.downs);
        for (uint16_t field : {START_KIND, START_WITH_DUEL, START_WITH_MELEE, START_WITH_BATTLE, DUEL_CHOICE,
                               MELEE_MISSION, BATTLE_CHOICE}) {
            // A start field that is not cleared keeps its 7 and pushes the sum below past 1.
            pc_write16(HAND_OVER_SEGMENT, field, 7);
        }
        ticks = 0;
        keys.clear();
        for (int k = 0; k < c.downs; ++k) {
            keys.push_back({DOWN, 1 + 20 * k});
        }
        keys.push_back({ENTER, 1 + 20 * c.downs});
        call(title_start_menu, {});
        for (const auto& [field, value] : c.fields) {
            EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, field), value) << "+" << field;
        }
        int set = 0;
        for (uint16_t field : {START_KIND, START_WITH_DUEL, START_WITH_MELEE, START_WITH_BATTLE}) {
            set += pc_read16(HAND_OVER_SEGMENT, field);
        }
        EXPECT_EQ(set, c.downs == 0 ? 0 : 1) << "the other starts are cleared";
        EXPECT_EQ(get16(TITLE_PRACTICE_START), c.practice);
    }
}

TEST_F(TitleStartMenu, TheTableLeadsBackToTheMenuAtItsFirstEntry)
{
    // Two Downs and Enter open the table, the Enter at 80 leaves it and the one at 120 picks the
    // first entry, so the menu must not return to the entry it was left at.
    keys = {{DOWN, 1}, {DOWN, 21}, {ENTER, 41}, {ENTER, 80}, {ENTER, 120}};
    call(title_start_menu, {});
    EXPECT_EQ(times(0x3055), 1);
    EXPECT_EQ(times(0x240C), 2);
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::START_KIND), 0);
    EXPECT_EQ(get16(TITLE_PRACTICE_START), 0) << "the second Enter chose the first entry";
    // Entry texts at x 145 (30 wide), their markers 24 to the left.
    EXPECT_EQ(get16(TITLE_MENU_ITEM_TABLE), 121);
    EXPECT_EQ(get16(TITLE_MENU_ITEM_TABLE + 6 * 8 + 2), 40 + 15 * 8);
}

TEST_F(TitleStartMenu, AWideEntryPutsItsMarkerAtZero)
{
    // 16 less the marker's 24 would be -8, and the marker is held at 0 instead.
    put_text(3000, std::string(48, 'W')); // 288 wide: x 16
    keys = {{ENTER, 1}};
    call(title_start_menu, {});
    EXPECT_EQ(get16(TITLE_MENU_ITEM_TABLE), 0);
}

TEST_F(TitleStartMenu, FormatNumber)
{
    struct Case {
        int32_t value;
        const char* text;
    };
    for (const Case& c :
         {Case{1234, "1,234"}, Case{950, "950"}, Case{-5, "-5"}, Case{0, "0"}, Case{100, "100"},
          Case{1000, "1,000"}, Case{328620, "328,620"}, Case{-326730, "-326,730"}}) {
        auto v = static_cast<uint32_t>(c.value);
        // The value goes in as two words, low first: -5 is FFFBh and FFFFh.
        call(title_format_number, {static_cast<uint16_t>(v), static_cast<uint16_t>(v >> 16), 1000});
        EXPECT_EQ(text_at(1000), c.text) << c.value;
    }
}

TEST_F(TitleStartMenu, BandsAndValuesOfTheListedLives)
{
    // The points are 950 plus 10 times the stored value: 49 gives 1,440. The values sit on both
    // sides of band edges: 50 is still in B0 and 51 in B1, 80 and 81 part B1 from B2, 255 and 256
    // part B6 from B7. Band 0 has its own tail, BY; the later bands shown take WITH.
    folder.write("LIVES.DAT", end_table_file({{"A", 3, 49},
                                              {"B", 3, 50},
                                              {"C", 3, 51},
                                              {"D", 3, 80},
                                              {"E", 3, 81},
                                              {"F", 3, 255},
                                              {"G", 48, 256}}));
    EXPECT_EQ(table_lines(),
              (std::vector<std::string>{
                  "A OF CLAN 3", "B0 BY 1,440 PTS", "B OF CLAN 3", "B0 BY 1,450 PTS", "C OF CLAN 3",
                  "B1 WITH 1,460 PTS", "D OF CLAN 3", "B1 WITH 1,750 PTS", "E OF CLAN 3", "B2 WITH 1,760 PTS",
                  "F OF CLAN 3", "B6 WITH 3,500 PTS", "G OF CLAN 48", "B7 WITH 3,510 PTS"}));
    // Six separators: none under the last record.
    EXPECT_EQ(lines().size(), 8u + 6u);
    EXPECT_EQ(times(0x530A), 1) << "the table is read";
}

TEST_F(TitleStartMenu, ExtremeValuesAreShownWhole)
{
    // 32767 gives 327,670 + 950 = 328,620, which does not fit in 16 bits, so the sum has to be
    // done in 32.
    folder.write("LIVES.DAT", end_table_file({{"X", 3, -100}, {"Y", 3, 32767}, {"Z", 3, -32768}}));
    EXPECT_EQ(table_lines(),
              (std::vector<std::string>{"X OF CLAN 3", "B0 BY -50 PTS", "Y OF CLAN 3", "B7 WITH 328,620 PTS",
                                        "Z OF CLAN 3", "B0 BY -326,730 PTS"}));
}

TEST_F(TitleStartMenu, EmptyDamagedShortAndMissingTables)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> file; // empty: no file
        std::vector<std::string> lines;
    };
    // Thirty letters fill the name field up to the province word and leave no room for a zero, so
    // the name has to end at the field's length.
    std::vector<uint8_t> long_name = end_table_file({{std::string(30, 'N'), 3, 0}, {"", 0, 0}, {"", 49, 0}});
    std::vector<uint8_t> short_file = end_table_file({{"P", 3, 0}, {"Q", 3, 0}, {"R", 3, 0}});
    // Two whole records of 36 bytes and 20 bytes of the third, which breaks off inside its name
    // and must not be listed.
    short_file.resize(2 * 36 + 20);
    const Case cases[] = {
        {"all empty", end_table_file({}), {}},
        {"a name of 30 bytes; provinces 0 and 49 are no regions",
         long_name,
         {std::string(30, 'N') + " OF CLAN 3", "B0 BY 950 PTS"}},
        {"a short file lists the records it held",
         short_file,
         {"P OF CLAN 3", "B0 BY 950 PTS", "Q OF CLAN 3", "B0 BY 950 PTS"}},
        {"no file", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What an earlier table left in the buffer is not listed.
        for (uint16_t i = 0; i < 7 * 36; ++i) {
            // Fills the buffer with seven records that would be listed if they survived: bytes 30
            // and 31 are the province word, here 3, and the rest are letters.
            put8(static_cast<uint16_t>(TITLE_END_TABLE + i), i % 36 == 30 ? 3 : i % 36 == 31 ? 0 : 'O');
        }
        forget_drawing();
        ids.clear();
        if (c.file.empty()) {
            folder.remove("LIVES.DAT");
        } else {
            folder.write("LIVES.DAT", c.file);
        }
        EXPECT_EQ(table_lines(), c.lines);
        if (c.file.empty()) {
            EXPECT_EQ(times(0x530A), 0) << "nothing read from a stream that did not open";
            EXPECT_EQ(times(0x5228), 0) << "nor closed";
        }
    }
}

} // namespace
