// The end of a life in direct mode: the score of the house, the final
// screen's score and rank message, the table of ended lives read from its
// file (a damaged or short file reads as empty records), the entry of the
// score, its write as 252 bytes (a failed write keeps the old file and
// says so), and its listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_data.h"
#include "game/realm/core/realm_end_table.h"
#include "machine/programs/end_table.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/realm_files.h"
#include "tests/support/end_table_writer.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/game_folder.h"
#include "tests/support/realm_core_kit.h"

namespace {

constexpr TraceId END_OF_GAME = 0x156800E2;
constexpr const char* TABLE = "LIVES.DAT";

class RealmFinalTest : public RealmCoreRig {
  protected:
    GameFolder folder;
    RealmFinalTest()
    {
        tables();
        link.game_folder = folder.path().c_str();
        link.files_writable = 1;
        put16(REALM_STREAMS_END_WORD, REALM_STREAMS_FIRST + 3 * 8);
        put_text(REALM_END_TABLE_READ_NAME, TABLE);
        put_text(REALM_END_TABLE_READ_MODE, "rb");
        put_text(REALM_END_TABLE_WRITE_NAME, TABLE);
        put_text(REALM_END_TABLE_WRITE_MODE, "wb");
        for (uint16_t p = 0; p <= 48; ++p) {
            put16(static_cast<uint16_t>(REALM_PROVINCE_NAME_TEXTS + 2 * p), 9500);
        }
        put_text(9500, "P");
        pc_write16(HAND_OVER_SEGMENT, ::hand_over::DISPLAY_KIND, 0);
        const char name[] = "A NAME OF FAR MORE THAN THIRTY LETTERS";
        for (uint16_t i = 0; i < sizeof name; ++i) {
            pc_write8(HAND_OVER_SEGMENT, static_cast<uint16_t>(::hand_over::PLAYER_NAME + i),
                      static_cast<uint8_t>(name[i]));
        }
        PersonRecord hero;
        hero.province = 12;
        put_both(0, hero);
        // The rivals' 241 men add nothing.
        PersonRecord rival;
        rival.troops = 241;
        put_both(1, rival);
        put16(REALM_LEVEL, 2);
    }
    ~RealmFinalTest() override { dos_realm_close_all_handles(); }
    void start_score(int8_t s)
    {
        put8(static_cast<uint16_t>(REALM_START_SCORES + 2), static_cast<uint8_t>(s));
    }
    // final_screens to its end; the end-of-game question answers quit.
    int run_final(int save_answer)
    {
        answer_menus(save_answer);
        int status = exit_status([&] { call_far(final_screens); });
        dos_realm_close_all_handles();
        return status;
    }
    std::vector<uint8_t> file() const
    {
        std::ifstream in(folder.file(TABLE), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<uint16_t> numbers_shown()
    {
        std::vector<uint16_t> out;
        for (const auto& c : stand_ins.calls_of("realm_number_to_text")) {
            out.push_back(c.words[0]);
        }
        return out;
    }
};

TEST_F(RealmFinalTest, AScoreOf134)
{
    start_score(127);
    PersonRecord hero;
    hero.province = 12;
    // 7 more by the honor's weight: 23 x 40 / 128.
    hero.honor = 23;
    put_both(0, hero);
    folder.write(TABLE, end_table_file({{"OLDER", 3, 134, 1}, {"LOW", 4, 20, 0}}));
    // Menu 315 takes the first entry: the table is written.
    EXPECT_EQ(run_final(0), 4);
    EXPECT_EQ(static_cast<int16_t>(get16(REALM_SCORE)), 20);
    std::vector<uint16_t> m = stand_ins.messages();
    ASSERT_GE(m.size(), 3u);
    EXPECT_EQ(m[0], 269);
    EXPECT_EQ(m[1], 275);
    EXPECT_EQ(m[2], 315);
    EXPECT_EQ(numbers_shown().at(0), 2290);
    std::vector<EndTableRecord> records = end_table_records(file());
    ASSERT_EQ(file().size(), 252u);
    EXPECT_STREQ(records[0].name, "OLDER");
    EXPECT_EQ(records[1].score, 134);
    EXPECT_EQ(records[1].province, 12);
    EXPECT_EQ(records[1].level, 2);
    // A longer name keeps to the record and leaves the next one whole.
    EXPECT_EQ(std::string(records[1].name), "A NAME OF FAR MORE THAN THIRT");
    EXPECT_EQ(records[1].name[29], 0);
    EXPECT_STREQ(records[2].name, "LOW");
    EXPECT_EQ(records[3].province, END_TABLE_EMPTY);
    // The listing: two screens' worth of numbers, a row per record held.
    EXPECT_EQ(numbers_shown(), (std::vector<uint16_t>{2290, 2290, 2290, 1150}));
    EXPECT_EQ(count_trace(END_OF_GAME), 1);
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, ::hand_over::FULL_GRAPHICS), 0);
}

TEST_F(RealmFinalTest, TheScoreOfTheHouse)
{
    struct Case {
        const char* what;
        int8_t start;
        uint32_t son; // the son's slot, 0 for none
        int16_t rivals_troops;
        int16_t score;
    } cases[] = {
        {"nothing", 10, 0, 241, 10},
        {"a son of 15", 10, 0x400 | 150u << 13, 241, 40},
        {"a son of 16", 10, 0x400 | 160u << 13, 241, 60},
        {"no rival's men", 10, 0, 0, 64},
        {"120 rivals' men", -5, 0, 120, -5 + 121 * 54 / 241},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_score(c.start);
        PersonRecord hero;
        hero.province = 12;
        hero.family = {c.son, 0, 0, 0};
        put_both(0, hero);
        PersonRecord rival;
        rival.troops = c.rivals_troops;
        put_both(1, rival, c.rivals_troops != 0);
        stand_ins.calls.clear();
        run_final(1);
        EXPECT_EQ(static_cast<int16_t>(get16(REALM_SCORE)), c.score);
    }
}

TEST_F(RealmFinalTest, TheRankBands)
{
    struct Case {
        int8_t score;
        uint16_t message;
    } cases[] = {{49, 272}, {50, 272}, {51, 273}, {80, 273}, {81, 274}, {120, 274}, {121, 275}, {127, 275}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.score));
        start_score(c.score);
        stand_ins.calls.clear();
        run_final(1);
        EXPECT_EQ(stand_ins.messages().at(1), c.message);
    }
    const int16_t bands[][2] = {{-3, 0},  {50, 0},  {51, 1},  {152, 3}, {153, 4},
                                {224, 5}, {225, 6}, {255, 6}, {256, 7}};
    for (const auto& b : bands) {
        EXPECT_EQ(realm_score_band(b[0]), b[1]) << b[0];
    }
}

// A damaged file: provinces outside the regions read as empty, a name
// without its end keeps 29 characters, and the records a short file does
// not hold are empty, not the data segment's old bytes.
TEST_F(RealmFinalTest, ADamagedOrShortTableReadsAsEmptyRecords)
{
    std::vector<uint8_t> bytes =
        end_table_file({{"GOOD", 7, 90, 1}, {"OUTSIDE", 49, 80, 1}, {"NONE", 0, 70, 1}});
    for (int i = 0; i < 30; ++i) {
        bytes[i] = 'N';
    }
    bytes.resize(3 * 36 + 10);
    folder.write(TABLE, bytes);
    for (uint16_t i = 0; i < 252; ++i) {
        put8(static_cast<uint16_t>(REALM_END_TABLE + i), 0x77);
    }
    realm_end_table_read();
    dos_realm_close_all_handles();
    auto record = [this](int i) {
        std::vector<uint8_t> raw(36);
        for (uint16_t b = 0; b < 36; ++b) {
            raw[b] = get8(static_cast<uint16_t>(REALM_END_TABLE + 36 * i + b));
        }
        return end_table_record_read(raw.data());
    };
    EXPECT_EQ(std::string(record(0).name), std::string(29, 'N'));
    EXPECT_EQ(record(0).province, 7);
    EXPECT_EQ(record(1).province, END_TABLE_EMPTY);
    EXPECT_EQ(record(2).province, END_TABLE_EMPTY);
    for (int i = 3; i < 7; ++i) {
        EXPECT_EQ(record(i).province, END_TABLE_EMPTY) << i;
        EXPECT_EQ(record(i).score, 0) << i;
        EXPECT_EQ(record(i).name[0], 0) << i;
    }
    // A missing file: seven empty records.
    folder.remove(TABLE);
    realm_end_table_read();
    EXPECT_EQ(record(0).province, END_TABLE_EMPTY);
    EXPECT_EQ(record(0).score, 0);
    // Ties go to the older record; a score that beats none is not placed.
    EXPECT_EQ(realm_end_table_place(1), 0);
    EXPECT_EQ(realm_end_table_place(0), -1);
}

TEST_F(RealmFinalTest, AScoreThatBeatsNoneAsksNothing)
{
    start_score(10);
    std::vector<EndTableEntry> full(7, EndTableEntry{"HIGH", 5, 100, 0});
    folder.write(TABLE, end_table_file(full));
    run_final(0);
    std::vector<uint16_t> m = stand_ins.messages();
    EXPECT_EQ(std::count(m.begin(), m.end(), 315), 0);
    EXPECT_EQ(file(), end_table_file(full));
}

TEST_F(RealmFinalTest, AnotherAnswerLeavesTheFile)
{
    start_score(60);
    folder.write(TABLE, end_table_file({{"ONE", 5, 20, 0}}));
    run_final(1);
    EXPECT_EQ(file(), end_table_file({{"ONE", 5, 20, 0}}));
}

// The table's file cannot be made (every temporary name is taken) or
// finds no room: the old file stays and a "realm: " line says so.
class RealmFinalFailure : public RealmFinalTest {
  protected:
    void expect_kept(bool full)
    {
        start_score(60);
        std::vector<uint8_t> old = end_table_file({{"ONE", 5, 20, 0}});
        folder.write(TABLE, old);
        std::string said;
        if (full) {
            said = with_file_size_limit(0, [&] { run_final(0); });
        } else {
            TakenTemporaryNames taken(folder.file(TABLE), ".tmp");
            testing::internal::CaptureStderr();
            run_final(0);
            said = testing::internal::GetCapturedStderr();
        }
        EXPECT_NE(said.find("realm: the table of ended lives could not be written"), std::string::npos)
            << said;
        EXPECT_EQ(file(), old);
    }
};

TEST_F(RealmFinalFailure, NoTemporaryKeepsTheOldFile)
{
    expect_kept(false);
}

TEST_F(RealmFinalFailure, NoRoomKeepsTheOldFile)
{
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    expect_kept(true);
}

} // namespace
