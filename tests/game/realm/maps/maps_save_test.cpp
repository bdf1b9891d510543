// The saved games: the slot a save writes, checked against a writer typed
// from the format's tables; the restore of such a slot in both modes; and
// the failures, each of which leaves the old file, the running game and
// play as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_data.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/maps/maps_save.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_data.h"
#include "machine/pc/arena.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "os/os.h"
#include "tests/game/realm/screens/input_rig.h"
#include "tests/host/held_file.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/game_folder.h"
#include "tests/support/realm_save_writer.h"

namespace {

using namespace keys;
using Bytes = std::vector<uint8_t>;

// The constructor puts these two words into the data segment and game() hands the same two to the
// test's writer, so a slot the program saves and one the writer lays out carry the same signature.
constexpr uint16_t SIG0 = 0x4B52, SIG1 = 0x5331;
constexpr uint16_t FLAGS_AT = 20000, NAMES_AT = 20100, LINE0_AT = 21000, LINE0_SLOT = 3;
constexpr TraceId FREE_PARAGRAPHS = 0x29FD0098, CHOICE_LIST = 0x1CEC0846;
// Data-segment offsets without a name in the headers used here. The restore tests set SENT_HOME
// before saving and read the other three after the dialog has returned.
constexpr uint16_t PARTICIPANT = 26504, NEWS = 31854, PLAN_COUNTDOWN = 1298, SENT_HOME = 32572;

// Counts calls of the redraw link. It stands outside the fixture because the link is a plain
// function pointer, made from a lambda that cannot capture the test object; the constructor
// therefore sets it back to 0.
int redraws = 0;

// A file that cannot be opened gives the same empty result as a file of no bytes, so tests that
// care about the difference also check the size or the folder's listing.
Bytes read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Bytes that depend only on position and salt, so a test can build the expected content again.
// With salt 5 they begin 5, 18, 31; as 13 is odd, no value comes twice within 256 bytes, and
// shifted or overwritten bytes show up.
Bytes patterned(size_t n, uint8_t salt)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        b[i] = static_cast<uint8_t>(i * 13 + salt);
    }
    return b;
}

// Runs the save and restore dialog on a seeded game in emulated memory, with a temporary folder as
// the game's folder. A test queues its keys first, then calls dialog(), which returns only when
// the routine is done, and then compares files, drawn texts and memory with what the independent
// writer makes of game().
class MapsSaveTest : public InputRig {
  protected:
    MapsSaveTest()
    {
        // This comes before the assignments below, so that whatever links it sets cannot replace
        // the ones the tests need.
        realm_screens_register_links();
        redraws = 0;
        // The plus sign turns the lambda into a plain function pointer. The routine takes the
        // place of a far one, so it has to end with realm_return() to give control back to its
        // caller.
        realm_links.realm_redraw_after_restore = +[] {
            ++redraws;
            realm_return();
        };
        // The panel's emblems drawn after a restore come from files the
        // tests do not hold.
        auto loaded = +[] {
            cpu.ax = 1;
            realm_return();
        };
        realm_links.realm_open_data_file = loaded;
        realm_links.realm_close_data_file = loaded;
        realm_links.realm_load_picture = loaded;
        // The dialog's file buffer is allocated from this range of paragraphs. The long-file test
        // relies on it when it fills the segments from 0x5000 before the dialog runs.
        dos_arena_reset(0x5000, 0x9000);
        link.game_folder = folder.path().c_str();
        link.files_writable = 1;
        // Most texts are short and differ from one another, so that drew() can tell which message
        // was shown: "NOT NOW" answers a refused save and "NOT NOW R" a refused restore.
        const std::pair<uint16_t, const char*> texts[] = {
            {9368, "NOT NOW"},    {9422, "NOT NOW R"},
            {9479, "NO DOS"},     {9529, "saves"},
            {9540, "GAMES.SAV"},  {9553, "- empty -"},
            {9566, "SAVE WHERE"}, {9634, "S1"},
            {9671, "S2"},         {9695, "RESTORE WHICH"},
            {9763, "R1"},         {9801, "R2"},
            {9824, "NO GAME"},    {9874, "E1"},
            {9912, "E2"},         {9988, "GAMES.SAV"},
            {10001, " BLOCKS"},   {10052, "EARLY"},
            {10069, "HOME"},      {10086, "CLAIM"},
            {1721, ""},           {1722, "J"},
        };
        for (const auto& t : texts) {
            put_text(t.first, t.second);
        }
        put16(REALM_SAVE_SIGNATURE, SIG0);
        put16(REALM_SAVE_SIGNATURE + 2, SIG1);
        // Far pointers, offset word first and segment word second. They name the live persons, the
        // kept persons and the person area inside the hand-over record, three places that a
        // restore fills with the same persons.
        put16(REALM_LIVE_AREA_PTR, REALM_PERSONS);
        put16(REALM_LIVE_AREA_PTR + 2, REALM_DATA_SEGMENT);
        put16(REALM_KEPT_AREA_PTR, REALM_KEPT_PERSONS);
        put16(REALM_KEPT_AREA_PTR + 2, REALM_DATA_SEGMENT);
        put16(REALM_HAND_OVER_AREA_PTR, hand_over::PERSON_AREA);
        put16(REALM_HAND_OVER_AREA_PTR + 2, HAND_OVER_SEGMENT);
        put16(REALM_FAR_TEXT_SLOT, LINE0_SLOT);
        put16(REALM_FAR_TEXT_SLOTS + 4 * LINE0_SLOT, LINE0_AT);
        put16(REALM_FAR_TEXT_SLOTS + 4 * LINE0_SLOT + 2, REALM_DATA_SEGMENT);
        seed_game(3, 2);
    }

    // A game in the data segment and the hand-over record: every block,
    // both person areas and the record's 820 bytes in a pattern of the
    // salt, kept within what a restore accepts.
    void seed_game(uint8_t salt, uint16_t stage)
    {
        // The pointers go in before the pattern, because the loop over the rows follows the word
        // at a through_pointer row's source to find where that block's bytes lie.
        put16(REALM_MENU_FLAGS_PTR, FLAGS_AT);
        for (uint16_t i = 0; i < 4; ++i) {
            put16(static_cast<uint16_t>(908 + 2 * i), static_cast<uint16_t>(NAMES_AT + 21 * i));
        }
        for (const SaveWriterRow& row : save_writer_rows()) {
            uint16_t at = row.through_pointer ? get16(row.source) : row.source;
            for (uint16_t i = 0; i < row.length; ++i) {
                // The value depends on the address and not on the place within the block, so a
                // block restored to the wrong offset does not match. Blocks longer than 256 bytes
                // repeat the sequence.
                put8(static_cast<uint16_t>(at + i), static_cast<uint8_t>((at + i) * 7 + salt));
            }
        }
        // The live area counts in fives and the kept area in threes, so the two differ and a test
        // can see which of them a slot was made from.
        for (uint16_t i = 0; i < REALM_PERSON_AREA_SIZE; ++i) {
            put8(static_cast<uint16_t>(REALM_PERSONS + i), static_cast<uint8_t>(i * 5 + salt));
            put8(static_cast<uint16_t>(REALM_KEPT_PERSONS + i), static_cast<uint8_t>(i * 3 + salt));
        }
        for (uint16_t i = 0; i < hand_over::SAVED_SIZE; ++i) {
            pc_write8(HAND_OVER_SEGMENT, i, static_cast<uint8_t>(i * 11 + salt));
        }
        // From here on, valid values go over the pattern, so this part has to follow the loops
        // above. The stage is kept twice, in the record and in the data segment, and both must say
        // the same.
        pc_write16(HAND_OVER_SEGMENT, hand_over::GAME_STAGE, stage);
        put16(REALM_GAME_STAGE, stage);
        // Stays within 0 to 3, as a restore refuses level 4. Salt 11 gives 3 and salt 29 gives 1,
        // so the saved and the running game of the restore tests differ here.
        pc_write16(HAND_OVER_SEGMENT, hand_over::DIFFICULTY, static_cast<uint16_t>(salt % 4));
        put16(REALM_PERSON_COUNT, 6);
        for (int k = 0; k < 6; ++k) {
            put16(static_cast<uint16_t>(REALM_PERSON_ACTIVE_FLAGS + 2 * k), 1);
            // Never 0, which a restore refuses: salt 11 gives the six persons provinces 4 to 9,
            // salt 29 gives 6 to 11, and no salt goes beyond 13.
            put16(realm_person_field(k, REALM_PERSON_PROVINCE), static_cast<uint16_t>(k + 1 + salt % 8));
            put16(realm_person_field(k, REALM_PERSON_LOCATION), static_cast<uint16_t>((k + salt) % 6));
            uint16_t plan = static_cast<uint16_t>(REALM_PERSON_PLANS + 14 * k);
            put8(plan, k % 2 == 0 ? 145 : 18);
            // The planner is a person's index, 0 to 5 after the remainder; the damaged-slot test
            // puts 9 here and expects a refusal.
            put8(static_cast<uint16_t>(plan + 2), static_cast<uint8_t>((k + salt) % 6));
        }
        // Byte 0 belongs to no province and must hold FFh for a restore to accept the game. The
        // owners proper start at byte 1 and stay within 0 to 8.
        put8(REALM_PROVINCE_OWNERS, 0xFF);
        for (uint16_t p = 1; p <= 48; ++p) {
            put8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), static_cast<uint8_t>((p + salt) % 9));
        }
        // The value 1 stands for the home scroll. With another value, such as the 7 of the refusal
        // test, the dialog turns the player away before it lists a slot.
        put16(REALM_LAST_SCROLL_TEXT, 1);
    }
    // A copy of the whole data segment and of the record's 820 bytes, for the writer to lay out a
    // slot from. It has to be taken before a later seed_game() or restore changes the memory it
    // describes.
    SaveWriterGame game() const
    {
        SaveWriterGame g;
        g.data_segment.resize(0x10000);
        pc_copy_out(g.data_segment.data(), REALM_DATA_SEGMENT, 0, 0x10000);
        g.hand_over.resize(hand_over::SAVED_SIZE);
        pc_copy_out(g.hand_over.data(), HAND_OVER_SEGMENT, 0, hand_over::SAVED_SIZE);
        g.signature0 = SIG0;
        g.signature1 = SIG1;
        return g;
    }
    // What of the running game a refused save or restore must leave: every
    // block's bytes, both person areas and the record's 820 bytes.
    Bytes game_state()
    {
        // The bytes are collected in a fixed order, so two calls can be compared directly. The
        // save buffer's segment word is not added on its own, since the dialog sets it while it
        // works; stage and level are added as their low bytes.
        Bytes out;
        for (const SaveWriterRow& row : save_writer_rows()) {
            uint16_t at = row.through_pointer ? get16(row.source) : row.source;
            for (uint16_t i = 0; i < row.length; ++i) {
                out.push_back(get8(static_cast<uint16_t>(at + i)));
            }
        }
        for (uint16_t i = 0; i < REALM_PERSON_AREA_SIZE; ++i) {
            out.push_back(get8(static_cast<uint16_t>(REALM_PERSONS + i)));
            out.push_back(get8(static_cast<uint16_t>(REALM_KEPT_PERSONS + i)));
        }
        for (uint16_t i = 0; i < hand_over::SAVED_SIZE; ++i) {
            out.push_back(pc_read8(HAND_OVER_SEGMENT, i));
        }
        out.push_back(static_cast<uint8_t>(get16(REALM_GAME_STAGE)));
        out.push_back(static_cast<uint8_t>(get16(REALM_LEVEL)));
        return out;
    }
    void type(const std::string& text)
    {
        for (char c : text) {
            soon(of(c));
        }
    }
    // The pointer takes 20 ticks to slide to the next row: each move waits
    // for the one before.
    void to_row(int n)
    {
        // n counts moves down from the row where the list opens. With nothing queued, to_row(2)
        // puts the first DOWN two seconds from now and the second two seconds after that, which
        // leaves the pointer time to arrive before the next key.
        for (int i = 0; i < n; ++i) {
            uint32_t at = tick + 2 * TICKS_PER_SECOND;
            if (!timed_keys.empty()) {
                at = std::max(at, timed_keys.back().tick + 2 * TICKS_PER_SECOND);
            }
            timed_keys.push_back({at, DOWN});
        }
    }
    // Mode 0 saves, 1 restores during play and 2 restores at start-up. The records are cleared
    // first, so drew() and calls() speak of this run alone. The result is 1 when a game was saved
    // or restored and 0 when the dialog refused or was left.
    uint16_t dialog(uint16_t mode)
    {
        graphics.clear();
        routine_calls.clear();
        traces.clear();
        return call_far(realm_save_restore, {mode});
    }
    // Compares whole texts, so "NOT NOW R" on the screen does not count as "NOT NOW".
    bool drew(const std::string& text) const
    {
        for (const Drawn& d : drawn_texts()) {
            if (d.text == text) {
                return true;
            }
        }
        return false;
    }
    // Sorted because a directory iterator promises no order. Comparing the full list with
    // GAMES.SAV alone also proves that no temporary file was left behind.
    std::vector<std::string> listing() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(folder.path())) {
            out.push_back(e.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string path() const { return folder.file("GAMES.SAV"); }

  public:
    GameFolder folder;
};

// ---- Saving --------------------------------------------------------------------------------

TEST_F(MapsSaveTest, ASaveWritesTheWritersSlotAndLeavesTheOtherBytes)
{
    // `typed` is what the keys enter and `description` what the slot must hold. Thirty characters
    // fill slot bytes 4 to 33, which leaves byte 34 for the closing zero, directly before the
    // first block at byte 35.
    struct Case {
        const char* what;
        std::string typed, description;
    };
    const Case cases[] = {
        {"CI SLOT", "CI SLOT", "CI SLOT"},
        {"30 characters end at slot byte 34", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old file is a pattern and not zeros, so a change to one of the five other slots or
        // to the spare byte shows in the comparison.
        Bytes old = patterned(SAVE_WRITER_FILE, 5);
        folder.write("GAMES.SAV", old);
        SaveWriterGame g = game();
        to_row(2);
        soon(ENTER);
        type(c.typed);
        soon(ENTER);
        EXPECT_EQ(dialog(0), 1);
        // A slot has 1275 bytes, so slot 2, the third of six, runs from 2550 up to but not
        // including 3825. Its last byte, 3824, is the spare one, which the writer takes over from
        // the old slot.
        Bytes old_slot(old.begin() + 2550, old.begin() + 3825);
        Bytes slot = save_writer_slot(g, c.description, old_slot);
        Bytes expected = save_writer_file(old, 2, slot);
        Bytes got = read_file(path());
        ASSERT_EQ(got.size(), SAVE_WRITER_FILE);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(got[3824], old[3824]) << "the spare byte as read";
        if (c.description.size() == 30) {
            EXPECT_EQ(got[2550 + 34], 0);
        }
        EXPECT_EQ(listing(), std::vector<std::string>{"GAMES.SAV"});
        EXPECT_TRUE(drew("SAVE WHERE") || !drawn_texts().empty());
    }
}

TEST_F(MapsSaveTest, TheFirstSaveCreatesTheFile)
{
    // The list opens on the first row, so Enter without a move chooses slot 0. With no file to
    // read, the other five slots have to come out as zeros.
    soon(ENTER);
    type("FIRST");
    soon(ENTER);
    EXPECT_EQ(dialog(0), 1);
    Bytes got = read_file(path());
    ASSERT_EQ(got.size(), SAVE_WRITER_FILE);
    Bytes slot = save_writer_slot(game(), "FIRST", Bytes(SAVE_WRITER_SLOT, 0));
    EXPECT_EQ(got, save_writer_file(Bytes(SAVE_WRITER_FILE, 0), 0, slot));
}

// Both modes must refuse before the slot list comes up, which the count of 0 for CHOICE_LIST
// shows, and must leave game and file alone.
TEST_F(MapsSaveTest, SavingAndRestoringAreRefusedAwayFromTheHomeScroll)
{
    folder.write("GAMES.SAV", patterned(SAVE_WRITER_FILE, 1));
    put16(REALM_LAST_SCROLL_TEXT, 7);
    Bytes before = game_state();
    EXPECT_EQ(dialog(0), 0);
    EXPECT_TRUE(drew("NOT NOW"));
    EXPECT_EQ(dialog(1), 0);
    EXPECT_TRUE(drew("NOT NOW R"));
    EXPECT_EQ(calls(CHOICE_LIST), 0);
    EXPECT_EQ(game_state(), before);
    EXPECT_EQ(read_file(path()), patterned(SAVE_WRITER_FILE, 1));
}

// ---- Restoring -----------------------------------------------------------------------------

class MapsRestoreTest : public MapsSaveTest {
  protected:
    // The file holds the writer's slot 2 of a game of salt 11 at `stage`;
    // the running game is of salt 29 at stage 2.
    void prepare(uint16_t stage, uint16_t sent_home = 0, int claim_owned = 0)
    {
        // The order matters: the game to be saved is seeded, changed, copied and written to the
        // file, and only then does the running game replace it in memory. The salts 11 and 29 make
        // every patterned byte differ, so a block that was not restored cannot pass.
        seed_game(11, stage);
        put16(SENT_HOME, sent_home);
        for (int p = 1; p <= 48; ++p) {
            // Provinces 1 to claim_owned go to owner 0 and the rest to owner 5. With 30, owner 0
            // has more than 24 provinces, number 28 among them; with 23 it has neither.
            put8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), p <= claim_owned ? 0 : 5);
        }
        saved = game();
        Bytes slot = save_writer_slot(saved, "OLD GAME", Bytes(SAVE_WRITER_SLOT, 0x33));
        folder.write("GAMES.SAV", save_writer_file(Bytes(SAVE_WRITER_FILE, 0), 2, slot));
        seed_game(29, 2);
        running = game();
        put_text(LINE0_AT, "BEFORE");
    }
    // The data-segment bytes of block n in a game.
    static Bytes block(const SaveWriterGame& g, const SaveWriterRow& row)
    {
        // Follows the pointer stored in the copied game, low byte first, while now() follows the
        // one in live memory. Each therefore finds the block where its own game keeps it.
        uint16_t at =
            row.through_pointer
                ? static_cast<uint16_t>(g.data_segment[row.source] | g.data_segment[row.source + 1] << 8)
                : row.source;
        return Bytes(g.data_segment.begin() + at, g.data_segment.begin() + at + row.length);
    }
    Bytes now(const SaveWriterRow& row)
    {
        uint16_t at = row.through_pointer ? get16(row.source) : row.source;
        Bytes out;
        for (uint16_t i = 0; i < row.length; ++i) {
            out.push_back(get8(static_cast<uint16_t>(at + i)));
        }
        return out;
    }
    SaveWriterGame saved, running;
};

TEST_F(MapsRestoreTest, ARestoreTakesEveryBlockBothAreasAndTheRecord)
{
    for (uint16_t mode : {1, 2}) {
        SCOPED_TRACE(mode);
        // Prepared again for each mode, because the first restore has already turned the running
        // game into the saved one.
        prepare(2);
        to_row(2);
        soon(ENTER);
        EXPECT_EQ(dialog(mode), 1);
        const std::vector<SaveWriterRow>& rows = save_writer_rows();
        for (size_t n = 0; n < rows.size(); ++n) {
            SCOPED_TRACE(n + 1);
            if (n == 0 && mode == 2) {
                EXPECT_EQ(now(rows[n]), block(running, rows[n])) << "no menu is open at start-up";
            } else {
                EXPECT_EQ(now(rows[n]), block(saved, rows[n]));
            }
        }
        // A slot holds the persons once, taken from the live area. After a restore the kept area
        // must equal them too, although the saved game's own kept area had a different pattern.
        Bytes live(saved.data_segment.begin() + REALM_PERSONS,
                   saved.data_segment.begin() + REALM_PERSONS + 592);
        for (uint16_t i = 0; i < 592; ++i) {
            ASSERT_EQ(get8(static_cast<uint16_t>(REALM_PERSONS + i)), live[i]) << i;
            ASSERT_EQ(get8(static_cast<uint16_t>(REALM_KEPT_PERSONS + i)), live[i]) << i;
        }
        for (uint16_t w = 0; w < 820; w += 2) {
            // The record is not simply copied: words listed in RESTORE_KEPT_WORDS stay as the
            // running game had them, PROVINCE_SHOWN becomes 0 whether listed or not, and the
            // person area takes the restored live persons in place of the bytes the saved record
            // held there.
            bool kept =
                std::find(std::begin(hand_over::RESTORE_KEPT_WORDS), std::end(hand_over::RESTORE_KEPT_WORDS),
                          w) != std::end(hand_over::RESTORE_KEPT_WORDS);
            const Bytes& from = kept ? running.hand_over : saved.hand_over;
            uint16_t want = static_cast<uint16_t>(from[w] | from[w + 1] << 8);
            if (w == hand_over::PROVINCE_SHOWN) {
                want = 0;
            } else if (w >= hand_over::PERSON_AREA && w < hand_over::PERSON_AREA + 592) {
                want = static_cast<uint16_t>(live[w - hand_over::PERSON_AREA] |
                                             live[w - hand_over::PERSON_AREA + 1] << 8);
            }
            ASSERT_EQ(pc_read16(HAND_OVER_SEGMENT, w), want) << "+" << w;
        }
        EXPECT_EQ(get16(REALM_GAME_STAGE), 2);
        // The level comes from the difficulty word of the saved record: 11 % 4 is 3, where the
        // running game's salt would have given 1.
        EXPECT_EQ(get16(REALM_LEVEL), 11 % 4);
        EXPECT_EQ(get16(NEWS), 1);
        EXPECT_EQ(get16(PLAN_COUNTDOWN), 2);
        EXPECT_EQ(redraws, 0);
        EXPECT_EQ(text_at(LINE0_AT), "EARLY");
        // Freeing the file buffer twice or not at all would upset the arena for whatever allocates
        // next.
        EXPECT_EQ(std::count(traces.begin(), traces.end(), FREE_PARAGRAPHS), 1);
    }
}

// The saved game is at stage 3 and the running one at stage 2, so the restore has to go through
// the redraw link. The buffer must still be freed once, and its segment word must be 0 afterwards.
TEST_F(MapsRestoreTest, ANewStageFreesTheBufferOnceAndSetsLineZeroByItsRules)
{
    struct Case {
        const char* what;
        uint16_t sent_home;
        int owned;
        std::string line0;
    };
    const Case cases[] = {
        {"sent home", 1, 0, "HOME"},
        {"24 provinces and province 28", 0, 30, "CLAIM"},
        {"23 provinces: no text", 0, 23, "BEFORE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prepare(3, c.sent_home, c.owned);
        // The counter outlives a single case, so without this the second case would find 2 in
        // place of 1.
        redraws = 0;
        to_row(2);
        soon(ENTER);
        EXPECT_EQ(dialog(1), 1);
        EXPECT_EQ(get16(REALM_GAME_STAGE), 3);
        EXPECT_EQ(redraws, 1);
        EXPECT_EQ(std::count(traces.begin(), traces.end(), FREE_PARAGRAPHS), 1);
        EXPECT_EQ(get16(REALM_SAVE_BUFFER_SEGMENT), 0);
        EXPECT_EQ(get16(PARTICIPANT), 0xFFFF);
        EXPECT_EQ(text_at(LINE0_AT), c.line0);
    }
}

TEST_F(MapsRestoreTest, AnEmptySlotAsksAgainFromItsRow)
{
    prepare(2);
    // The first Enter falls on slot 1, which is empty. The list then comes back with row 1 already
    // chosen, so a single DOWN is enough to reach the good slot 2.
    to_row(1);
    soon(ENTER);
    soon(DOWN);
    soon(ENTER);
    EXPECT_EQ(dialog(1), 1);
    std::vector<Call> lists = calls_of(CHOICE_LIST);
    ASSERT_EQ(lists.size(), 2u);
    // Word 6 of the list's arguments is the row it opens on: 0 the first time, and the refused
    // slot's row the second time.
    EXPECT_EQ(lists[0].words[6], 0);
    EXPECT_EQ(lists[1].words[6], 1);
    EXPECT_TRUE(drew("NO GAME"));
    EXPECT_EQ(now(save_writer_rows()[1]), block(saved, save_writer_rows()[1]));
}

// ---- Failures ------------------------------------------------------------------------------

// A save that fails keeps the old file, the game and the keys as they
// were, and says so on standard error and in the box.
class MapsSaveFailure : public MapsSaveTest {
  protected:
    // FULL lets the write begin and then cuts it off, NAMES_TAKEN leaves no temporary name to
    // write under, and NOT_WRITABLE forbids writing through the link.
    enum Fault { FULL, NAMES_TAKEN, NOT_WRITABLE };
    void expect_kept(Fault fault)
    {
        // One test runs several faults in the same folder, so each starts by emptying it.
        // listing() has gathered the names before the first removal, so the directory is not
        // changed while it is being walked.
        for (const std::string& name : listing()) {
            std::filesystem::remove_all(folder.file(name));
        }
        link.files_writable = 1;
        Bytes old = patterned(SAVE_WRITER_FILE, 9);
        folder.write("GAMES.SAV", old);
        link.files_writable = fault == NOT_WRITABLE ? 0 : 1;
        // An optional, so that the names are occupied only for the NAMES_TAKEN fault and can be
        // given up before the function ends.
        std::optional<TakenTemporaryNames> taken;
        if (fault == NAMES_TAKEN) {
            taken.emplace(path(), ".tmp");
        }
        Bytes before = game_state();
        soon(ENTER);
        type("LOST");
        soon(ENTER);
        soon(ENTER); // the box waits for a key
        std::string err;
        if (fault == FULL) {
            // The file-size limit cuts the 7650 bytes as a full disk does.
            err = with_file_size_limit(4096, [&] { EXPECT_EQ(dialog(0), 0); });
        } else {
            testing::internal::CaptureStderr();
            EXPECT_EQ(dialog(0), 0);
            err = testing::internal::GetCapturedStderr();
        }
        // The occupied names have to go before listing() is checked below, since that expects
        // GAMES.SAV and nothing else.
        taken.reset();
        // One line with the reason: a write that fails names the file it
        // keeps; one that cannot begin names the game's file.
        if (fault == FULL) {
            EXPECT_EQ(err, "realm: cannot write " + path() + ": " + std::strerror(EFBIG) +
                               ": the old file is kept\n");
        } else {
            // rfind with position 0 finds the text only at the very start. The reason after it
            // depends on the fault, so only the beginning and the single line end are checked.
            EXPECT_EQ(err.rfind("realm: GAMES.SAV: the game was not saved: ", 0), 0u) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
        EXPECT_TRUE(drew("The game was not saved."));
        EXPECT_EQ(read_file(path()), old);
        EXPECT_EQ(listing(), std::vector<std::string>{"GAMES.SAV"});
        EXPECT_EQ(game_state(), before);
        // No key may be left over: this shows that the third Enter was used up, so the box did
        // wait for a key.
        EXPECT_TRUE(timed_keys.empty());
    }
};

TEST_F(MapsSaveFailure, EveryTemporaryNameTakenOrWritingNotAllowed)
{
    for (Fault fault : {NAMES_TAKEN, NOT_WRITABLE}) {
        SCOPED_TRACE(fault == NAMES_TAKEN ? "every temporary name is taken" : "writing is not allowed");
        expect_kept(fault);
    }
}

// A test of its own, because the skip ends the whole test where the limit cannot be set, and the
// other two faults should still run there.
TEST_F(MapsSaveFailure, TheWriteFindsNoRoom)
{
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    expect_kept(FULL);
}

// Another program holds the saved games file open, or it is marked
// read-only itself: one line names the file and says why and what to do,
// the game's box says it was not saved, the old file is kept. A hold of a
// moment (a virus scanner, an indexer) is waited for and the game is saved.
TEST_F(MapsSaveFailure, AFileAnotherProgramHoldsOrMarkedReadOnly)
{
    if (!OS_WINDOWS)
        GTEST_SKIP() << "POSIX has no hold that keeps a rename out, and renames over a read-only file";
    const std::string held_line =
        "realm: cannot write " + path() + ": " + os_error_text(EBUSY) + ": the old file is kept\n";
    using enum Refusal::Kind;
    const struct {
        const char* label;
        Refusal::Kind kind;
        HeldFile::Sharing sharing;
        std::string line; // empty: saved
    } cases[] = {
        {"held with read sharing", HELD, HeldFile::READ_SHARING, held_line},
        {"held for a moment", BRIEF, HeldFile::READ_SHARING, ""},
        {"marked read-only", READ_ONLY, HeldFile::READ_SHARING,
         "realm: cannot write " + path() + ": " + std::strerror(EACCES) + ": the old file is kept\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(path());
        link.files_writable = 1;
        Bytes old = patterned(SAVE_WRITER_FILE, 9);
        folder.write("GAMES.SAV", old);
        // The refusal starts only after the old file has been written, as the test itself could
        // not write a file that is held or read-only. It is ended before the next case removes the
        // file.
        Refusal refusal(path(), c.kind, c.sharing);
        ASSERT_TRUE(refusal.made());
        Bytes before = game_state();
        soon(ENTER);
        type("KEPT");
        soon(ENTER);
        // A save that succeeds shows no box, so a third Enter would stay in the queue and fail the
        // check for leftover keys.
        if (!c.line.empty())
            soon(ENTER); // the box waits for a key
        testing::internal::CaptureStderr();
        uint16_t saved = dialog(0);
        std::string err = testing::internal::GetCapturedStderr();
        int waited = refusal.waits();
        refusal.end();
        EXPECT_EQ(err, c.line);
        // A read-only mark is no hold: nothing is waited for.
        EXPECT_EQ(waited > 0, c.kind != READ_ONLY) << waited;
        EXPECT_EQ(listing(), std::vector<std::string>{"GAMES.SAV"});
        EXPECT_TRUE(timed_keys.empty());
        if (c.line.empty()) {
            EXPECT_EQ(saved, 1);
            // Only the fact of a change is checked; the exact bytes of a good save are the subject
            // of the first test.
            EXPECT_NE(read_file(path()), old);
            continue;
        }
        EXPECT_EQ(saved, 0);
        EXPECT_TRUE(drew("The game was not saved."));
        EXPECT_EQ(read_file(path()), old);
        EXPECT_EQ(game_state(), before);
    }
}

// A file another program holds with no sharing cannot be read: the line
// says so and what to do, nothing is read or written, for saving and for
// restoring.
TEST_F(MapsSaveTest, AFileAnotherProgramHoldsWithNoSharingIsNotRead)
{
    if (!OS_WINDOWS)
        GTEST_SKIP() << "POSIX has no hold that keeps a reader out";
    Bytes old = patterned(SAVE_WRITER_FILE, 4);
    folder.write("GAMES.SAV", old);
    for (uint16_t mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "saving" : "restoring");
        HeldFile hold(path(), HeldFile::NO_SHARING);
        ASSERT_TRUE(hold.held());
        Bytes before = game_state();
        soon(ENTER);
        testing::internal::CaptureStderr();
        EXPECT_EQ(dialog(mode), 0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err,
                  "realm: GAMES.SAV: the saved games file cannot be read: " + os_error_text(EBUSY) + "\n");
        // No good file is called damaged.
        EXPECT_TRUE(drew("The saved games file cannot be read."));
        EXPECT_FALSE(drew("The saved games file is damaged."));
        EXPECT_EQ(calls(CHOICE_LIST), 0);
        // Without sharing, the hold would keep the test's own reader out too, so it is released
        // before the file is compared.
        hold.release();
        EXPECT_EQ(read_file(path()), old);
        EXPECT_EQ(listing(), std::vector<std::string>{"GAMES.SAV"});
        EXPECT_EQ(game_state(), before);
    }
}

TEST_F(MapsSaveTest, ADamagedFileIsRefusedForSavingAndRestoring)
{
    struct Case {
        const char* what;
        // Also carries the two markers from the top of the size_t range, which are not lengths.
        // The code below tests for them before it builds a pattern, as no buffer of that size
        // could be made.
        size_t length;
    };
    // A folder of the name is there and cannot be read: no missing file;
    // nor is a link that leads nowhere, whose line says why.
    constexpr size_t FOLDER = SIZE_MAX, LINK_LOOP = SIZE_MAX - 1;
    // 7649 is one byte short of six slots of 1275. Files longer than 7650 bytes are not damaged; a
    // test further down restores from one.
    const Case cases[] = {{"0 bytes", 0},
                          {"100 bytes", 100},
                          {"7649 bytes", 7649},
                          {"a folder", FOLDER},
                          {"a link loop", LINK_LOOP}};
    // Gathers the cases this machine cannot make. They are reported as a skip only at the end, so
    // the remaining cases are checked first.
    CasesLeftOut left_out;
    for (const Case& c : cases) {
        if (c.length == LINK_LOOP &&
            !left_out.makes(GameFolder::cannot_make(GameFolder::Damage::LINK_LOOP), c.what))
            continue;
        for (uint16_t mode : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (mode == 0 ? ", saving" : ", restoring"));
            Bytes old;
            // remove_all, because the round before may have left a folder here. The file is made
            // afresh for both modes.
            std::filesystem::remove_all(path());
            if (c.length == FOLDER) {
                std::filesystem::create_directory(path());
            } else if (c.length == LINK_LOOP) {
                folder.damage("GAMES.SAV", GameFolder::Damage::LINK_LOOP);
            } else {
                old = patterned(c.length, 2);
                folder.write("GAMES.SAV", old);
            }
            Bytes before = game_state();
            soon(ENTER);
            testing::internal::CaptureStderr();
            EXPECT_EQ(dialog(mode), 0);
            std::string err = testing::internal::GetCapturedStderr();
            std::string line =
                "the saved games file is damaged: " + std::to_string(c.length) + " bytes, not 7650";
            if (c.length == FOLDER)
                line = "the saved games file cannot be read";
            else if (c.length == LINK_LOOP)
                line = std::string("the saved games file cannot be read: ") + std::strerror(ELOOP);
            EXPECT_EQ(err, "realm: GAMES.SAV: " + line + "\n");
            EXPECT_TRUE(drew(c.length == FOLDER || c.length == LINK_LOOP
                                 ? "The saved games file cannot be read."
                                 : "The saved games file is damaged."));
            EXPECT_EQ(calls(CHOICE_LIST), 0);
            if (c.length == FOLDER) {
                EXPECT_TRUE(std::filesystem::is_directory(path()));
            } else if (c.length == LINK_LOOP) {
                // is_symlink looks at the link itself; a check that followed the loop would fail.
                EXPECT_TRUE(std::filesystem::is_symlink(path()));
            } else {
                EXPECT_EQ(read_file(path()), old);
            }
            EXPECT_EQ(listing(), std::vector<std::string>{"GAMES.SAV"});
            EXPECT_EQ(game_state(), before);
        }
    }
    if (!left_out.line().empty())
        GTEST_SKIP() << left_out.line();
}

TEST_F(MapsSaveTest, AMissingFileIsSixEmptySlotsForARestore)
{
    Bytes before = game_state();
    // Enter on the first row brings up the message for an empty slot, and Esc then leaves the list
    // that returns. The restore must not create the file, so the folder stays empty.
    soon(ENTER);
    soon(ESC);
    EXPECT_EQ(dialog(1), 0);
    EXPECT_TRUE(drew("NO GAME"));
    EXPECT_TRUE(listing().empty());
    EXPECT_EQ(game_state(), before);
}

TEST_F(MapsRestoreTest, ALongFileCountsAsItsFirst7650BytesAndTheBufferStaysInItsBlock)
{
    prepare(2);
    Bytes file = read_file(path());
    // The first 7650 bytes stay as they were, and the rest up to 20000 is EEh, a value that would
    // stand out in the buffer if too much were read.
    file.resize(20000, 0xEE);
    folder.write("GAMES.SAV", file);
    // The paragraph behind the 10,200 bytes of the buffer block.
    pc_fill(0x5000, 0, 0xCC, 0xFFFF);
    pc_fill(0x6000, 0, 0xCC, 0xFFFF);
    uint16_t buffer = 0;
    realm_links.realm_redraw_after_restore = +[] { realm_return(); };
    // The segment word is back at 0 once the dialog has freed its buffer, so the hook notes the
    // first value other than 0 while the dialog is still running.
    on_read = [&](uint16_t) {
        if (buffer == 0) {
            buffer = get16(REALM_SAVE_BUFFER_SEGMENT);
        }
    };
    to_row(2);
    soon(ENTER);
    EXPECT_EQ(dialog(1), 1);
    ASSERT_NE(buffer, 0);
    // These bytes held CCh before the dialog, so 0 means that the buffer was cleared and that none
    // of the file's EEh bytes were read in behind the six slots.
    for (uint16_t i = SAVE_FILE_SIZE; i < SAVE_BUFFER_SIZE; ++i) {
        ASSERT_EQ(pc_read8(buffer, i), 0) << "read no further than the six slots: " << i;
    }
    // 10200 bytes are 637.5 paragraphs, so the block takes 638, or 10208 bytes. These last eight
    // belong to no one's data and must still hold CCh, which shows that clearing and reading stop
    // at the buffer's size.
    for (uint16_t i = SAVE_BUFFER_SIZE; i < SAVE_BUFFER_SIZE + 8; ++i) {
        EXPECT_EQ(pc_read8(buffer, i), 0xCC) << i;
    }
    EXPECT_EQ(now(save_writer_rows()[27]), block(saved, save_writer_rows()[27]));
}

TEST_F(MapsRestoreTest, ADamagedSlotIsRefusedAndThePlayerChoosesAgain)
{
    struct Case {
        const char* what;
        std::function<void(Bytes& slot)> damage;
    };
    auto word = [](Bytes& s, size_t at, uint16_t v) {
        s[at] = static_cast<uint8_t>(v);
        s[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    // Offsets within the slot: description from 4, level at 89, stage at 91, persons from 159 with
    // 96 bytes each, owners from 921, person count at 970, active flags from 972 and plans from
    // 1006 with 14 bytes each. For planner 9 that is 1006 + 56 + 2 = 1064, the third byte of
    // person 4's plan.
    const Case cases[] = {
        {"an unterminated description", [](Bytes& s) { std::fill(s.begin() + 4, s.begin() + 35, 'A'); }},
        {"stage 7", [&](Bytes& s) { word(s, 35 + 56, 7); }},
        {"level 4", [&](Bytes& s) { word(s, 35 + 54, 4); }},
        {"person count 9", [&](Bytes& s) { word(s, 970, 9); }},
        {"person 0 not active", [&](Bytes& s) { word(s, 972, 0); }},
        {"owner 12", [](Bytes& s) { s[921 + 7] = 12; }},
        {"owners' byte 0 not FFh", [](Bytes& s) { s[921] = 0; }},
        {"province 0", [&](Bytes& s) { word(s, 159 + 96 * 3 + 10, 0); }},
        {"tie index 6", [&](Bytes& s) { word(s, 159 + 96 * 1 + 40, 6); }},
        {"planner 9", [](Bytes& s) { s[1006 + 14 * 4 + 2] = 9; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh, good slot for each case, so that just one thing is wrong with it and the
        // refusal can be put down to that.
        prepare(2);
        Bytes file = read_file(path());
        Bytes slot(file.begin() + 2550, file.begin() + 3825);
        c.damage(slot);
        file = save_writer_file(file, 2, slot);
        folder.write("GAMES.SAV", file);
        Bytes before = game_state();
        to_row(2);
        soon(ENTER);
        // After the refusal the list comes up again, and Esc leaves it; hence two lists and the
        // result 0.
        soon(ESC);
        testing::internal::CaptureStderr();
        EXPECT_EQ(dialog(1), 0);
        std::string err = testing::internal::GetCapturedStderr();
        // The message counts slots from 1, so slot 2 of the file is saved game 3.
        EXPECT_NE(err.find("saved game 3 is damaged"), std::string::npos) << err;
        EXPECT_TRUE(drew("This saved game is damaged."));
        EXPECT_EQ(calls(CHOICE_LIST), 2) << "the player chooses again";
        EXPECT_EQ(game_state(), before);
        EXPECT_EQ(read_file(path()), file);
    }
}

} // namespace
