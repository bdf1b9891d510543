// The whole title run through its set-up screens into the strategic game
// (the kit's fake, which keeps the hand-over record it found): a new game
// after the full title sequence, a restored game, a practice duel, the
// table of ended lives and back, and Alt+Q on the name screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/title/title_calls.h"
#include "game/title/title_data.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/game/title/title_run.h"
#include "tests/support/end_table_writer.h"
#include "tests/support/fake_programs.h"
#include "tests/support/reference_image.h"

namespace {

// The tests play whole runs of the title with scripted keys and look at what the next program
// finds in the hand-over record. A trace hook, called with the id of each traced routine, releases
// the keys once the text page is polling, notes the random seeds and takes pictures of the wanted
// screens. Keys and pictures must therefore be registered after the run is prepared and before
// run_captured starts it. Tests that loop over cases rebuild the machine, the recorder, the fake
// programs and the host's clock and keys for each one.
constexpr uint16_t ENTER = 0x1C0D, SPACE = 0x3920, DOWN = 0x5000, RIGHT = 0x4D00;
constexpr uint64_t KEY_GAP = 30; // frames between keys: the marker has arrived

// Holds what one run leaves behind: the error text, the seeds, the pictures and the fake programs'
// log. A test with several runs has to clear these itself.
class TitleNewGame : public TitleRun {
  protected:
    TitleNewGame()
    {
        // The trace hook is a lambda without captures, so it reaches the fixture through this
        // pointer. Only one such fixture can be alive at a time.
        self = this;
        folder.write("REALM.EXE", GameFolder::small_program(4, 2));
    }
    ~TitleNewGame() override { self = nullptr; }

    // Space once the text page polls, then the keys `KEY_GAP` frames apart.
    void keys_after_text_page(std::vector<uint16_t> keys)
    {
        // The keys wait here until the hook sees the text page. Sent at the start of the run, they
        // would meet whatever screen is up then.
        later_keys = std::move(keys);
        recorder.on_call = [this](int) { install_trace(); };
    }
    // The host as a new run finds it, for a case after another.
    void fresh_host()
    {
        host.keys.clear();
        host.key_script.clear();
        // The frame count goes back to 0 together with the script and the last read, as all three
        // belong to the same clock.
        host.frames = 0;
        host.last_key_read_frame = 0;
    }
    // The screen as it stands when the routine is entered.
    void shot_at(TraceId id, const std::string& name) { shots_wanted[id] = name; }

    int run_captured()
    {
        // With TITLE_TEST_STDERR set, the messages go straight to the terminal. err is then not
        // filled, and expect_clean_stderr has no text to search.
        bool capture = std::getenv("TITLE_TEST_STDERR") == nullptr;
        if (capture) {
            testing::internal::CaptureStderr();
        }
        int code = run();
        if (capture) {
            err = testing::internal::GetCapturedStderr();
        }
        return code;
    }
    uint16_t found16(uint16_t field) const
    {
        const auto& h = programs->realm_hand_over;
        // The low byte comes first in the record: bytes 02h, 01h give 0102h.
        return static_cast<uint16_t>(h.at(field) | h.at(field + 1) << 8);
    }
    std::string found_name() const
    {
        std::string name;
        // The name ends at a zero byte, so a record without a name gives an empty string.
        for (uint16_t at = hand_over::PLAYER_NAME; programs->realm_hand_over.at(at) != 0; ++at) {
            name.push_back(static_cast<char>(programs->realm_hand_over.at(at)));
        }
        return name;
    }
    void expect_clean_stderr() const
    {
        // Both prefixes open a line of complaint: "recode: " from the machine's side, as for a
        // call it does not know, and "overture: " from the title's own fatal error.
        EXPECT_EQ(err.find("recode: "), std::string::npos) << err;
        EXPECT_EQ(err.find("overture: "), std::string::npos) << err;
    }

    std::unique_ptr<FakePrograms> programs = std::make_unique<FakePrograms>();
    std::vector<uint16_t> later_keys;
    std::map<TraceId, std::string> shots_wanted;
    std::map<std::string, std::vector<uint8_t>> shots;
    std::vector<uint32_t> random_states; // the seed at each title_random
    std::string err;
    bool on_text_page = false;

  private:
    void install_trace()
    {
        // The recorder calls this again and again during a run, and one installation is enough.
        if (runtime_hooks.title_trace_hook != nullptr) {
            return;
        }
        runtime_hooks.title_trace_hook = [](TraceId id) {
            TitleNewGame& t = *self;
            // The routine at 1000:08AC releases the keys only after the one at 1000:1269 has been
            // entered, so an earlier poll on another screen does not set them off.
            if (id == trace_id(0x1000, 0x1269)) {
                t.on_text_page = true;
            } else if (t.on_text_page && id == trace_id(0x1000, 0x08AC) && !t.later_keys.empty()) {
                // Space goes in at once to leave the text page. The other keys follow through the
                // script, KEY_GAP frames apart.
                t.host.push_key(SPACE);
                for (uint16_t k : t.later_keys) {
                    t.host.script_key(k, KEY_GAP);
                }
                // The emptied list keeps the next poll from sending the keys again.
                t.later_keys.clear();
            }
            if (id == trace_id(0x1000, 0x4DFA)) {
                // Read at the routine's entry, so this is the seed before the draw, the one
                // random3 needs to repeat it. The low word stands first.
                t.random_states.push_back(
                    pc_read16(TITLE_DATA_SEGMENT, TITLE_RANDOM_STATE) |
                    static_cast<uint32_t>(pc_read16(TITLE_DATA_SEGMENT, TITLE_RANDOM_STATE + 2)) << 16);
            }
            auto wanted = t.shots_wanted.find(id);
            // Only the first entry of a routine is kept, and later ones do not replace the
            // picture.
            if (wanted != t.shots_wanted.end() && t.shots.count(wanted->second) == 0) {
                t.shots[wanted->second] = screen_ppm();
            }
        };
    }
    static TitleNewGame* self;
};

TitleNewGame* TitleNewGame::self = nullptr;

// random(3) of the run-time's generator from a seed.
uint16_t random3(uint32_t seed)
{
    // The product wraps at 32 bits, as the generator needs. Fifteen bits of the new seed are then
    // scaled to 0, 1 or 2: 10922 gives 32766 >> 15 = 0, 10923 gives 32769 >> 15 = 1, and 32767
    // gives 98301 >> 15 = 2.
    seed = seed * 214013u + 2531011u;
    uint32_t value = (seed >> 16) & 0x7FFF;
    return static_cast<uint16_t>((3 * value) >> 15);
}

TEST_F(TitleNewGame, ANewGameAfterTheWholeTitleReachesTheStrategicGame)
{
    // This run plays the title sequence in full, which the runs with no_title set do not.
    frame_budget = 20000;
    prepare();
    // The keys answer one screen after another: Enter on the start menu, the name "Ab", a
    // province, one step down for the difficulty and two for the bonus. The record must then hold
    // difficulty 1 and bonus 2. A letter has its scan code in the high byte and its character in
    // the low one.
    keys_after_text_page(
        {ENTER, 'A' | 0x1E00, 'b' | 0x3000, ENTER, RIGHT, ENTER, DOWN, ENTER, DOWN, DOWN, ENTER});
    shot_at(trace_id(0x1000, 0x3862), "start_menu");
    shot_at(trace_id(0x1000, 0x1946), "name_screen");
    shot_at(trace_id(0x1000, 0x2048), "province");
    shot_at(trace_id(0x1000, 0x2876), "difficulty");
    shot_at(trace_id(0x1694, 0x0A5A), "bonus");
    EXPECT_EQ(run_captured(), 0);
    expect_clean_stderr();
    ASSERT_EQ(programs->log, (std::vector<std::string>{"realm"}));
    EXPECT_EQ(found16(hand_over::DIFFICULTY), 1);
    EXPECT_EQ(found16(hand_over::WORD_116), 0);
    EXPECT_EQ(found16(hand_over::WORD_118), 1);
    EXPECT_EQ(found16(hand_over::WORD_716), 1);
    for (uint16_t i = 0; i < 592; ++i) {
        // Records are 96 bytes long, and the word at +10 differs from the file's, so it is left
        // out here and checked by itself below. For i = 106 the remainder is 10, the second
        // record's word.
        uint16_t in_record = i % 96;
        if (in_record == 10 || in_record == 11) {
            continue;
        }
        ASSERT_EQ(programs->realm_hand_over[hand_over::PERSON_AREA + i], OvertureBuilder::person_byte(i))
            << i;
    }
    for (uint16_t p = 0; p < 6; ++p) {
        EXPECT_EQ(found16(static_cast<uint16_t>(hand_over::PERSON_AREA + 96 * p + 10)), 2) << "person " << p;
    }
    EXPECT_EQ(found_name(), "Ab");
    // Exactly two draws are expected, the first for text A and the second for text B. More or
    // fewer would shift the seeds used below.
    ASSERT_EQ(random_states.size(), 2u);
    uint32_t second_seed = random_states[1];
    // The text number is a base plus a draw of 0 to 2, so 200h to 202h here and 300h to 302h for
    // the second text.
    EXPECT_EQ(found16(hand_over::ORIGIN_TEXT_A), 0x200 + random3(random_states[0]));
    EXPECT_EQ(found16(hand_over::ORIGIN_TEXT_B), 0x300 + random3(second_seed));
    EXPECT_EQ(found16(hand_over::ATTRIBUTE_BONUS), 2);
    for (uint16_t field : {hand_over::START_KIND, hand_over::START_WITH_DUEL, hand_over::START_WITH_MELEE,
                           hand_over::START_WITH_BATTLE}) {
        EXPECT_EQ(found16(field), 0) << field;
    }
    for (const char* name : {"start_menu", "name_screen", "province", "difficulty", "bonus"}) {
        // Checked first because shots[name] would add an empty picture for a name that was never
        // taken.
        ASSERT_EQ(shots.count(name), 1u) << name;
        expect_reference_image(std::string("tests/game/title/reference/") + name + ".ppm", shots[name]);
    }
}

struct ShortRunCase {
    const char* name;
    std::vector<uint16_t> keys; // after Space on the text page
    bool realm;
    // Pairs of a field's offset in the hand-over record and the word expected there.
    std::vector<std::pair<uint16_t, uint16_t>> fields; // what the strategic game finds
    bool bonus_screen;
};

TEST_F(TitleNewGame, RestoreAPracticeDuelAndAltQOnTheNameScreen)
{
    const ShortRunCase cases[] = {
        {"restore", {DOWN, ENTER}, true, {{hand_over::START_KIND, 1}, {hand_over::DIFFICULTY, 0}}, false},
        {"practice duel, second variant",
         {DOWN, DOWN, DOWN, DOWN, ENTER, ENTER},
         true,
         {{hand_over::START_KIND, 0},
          {hand_over::START_WITH_DUEL, 1},
          {hand_over::DUEL_CHOICE, 1},
          {hand_over::START_WITH_MELEE, 0},
          {hand_over::START_WITH_BATTLE, 0}},
         false},
        {"Alt+Q on the name screen", {ENTER, 'A' | 0x1E00, TITLE_KEY_QUIT}, false, {}, false},
    };
    for (const ShortRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        machine_test_reset();
        recorder = GateRecorder{};
        // The old fake is destroyed before the new one is built. Assignment alone would construct
        // the second while the first still existed.
        programs.reset();
        programs = std::make_unique<FakePrograms>();
        // Left true, it would let the first poll of the new run release the keys before its text
        // page.
        on_text_page = false;
        random_states.clear();
        shots.clear();
        shots_wanted.clear();
        fresh_host();
        host.host()->no_title = 1;
        prepare();
        keys_after_text_page(c.keys);
        // The routine at 1000:2876 belongs to the new game's set-up screens. No picture of it
        // means the run never got that far.
        shot_at(trace_id(0x1000, 0x2876), "bonus");
        EXPECT_EQ(run_captured(), 0);
        expect_clean_stderr();
        // Alt+Q has to end the title with code 0 and start no program. The other cases start the
        // strategic game once.
        EXPECT_EQ(programs->log.size(), c.realm ? 1u : 0u);
        for (const auto& [field, value] : c.fields) {
            EXPECT_EQ(found16(field), value) << "+" << field;
        }
        if (c.realm) {
            // No name was typed on these ways into the game, so the field must be empty.
            EXPECT_EQ(found_name(), "");
            EXPECT_EQ(found16(hand_over::WORD_118), 1);
        }
        EXPECT_EQ(shots.count("bonus"), c.bonus_screen ? 1u : 0u);
        EXPECT_TRUE(random_states.empty()) << "no province was drawn for";
        recorder.uninstall();
    }
}

TEST_F(TitleNewGame, TheTableOfEndedLivesAndBack)
{
    struct Case {
        const char* name;
        bool file;
        const char* reference;
    };
    // The second case needs a table screen even when there is no file to read.
    const Case cases[] = {{"two lives", true, "end_table.ppm"}, {"no file", false, "end_table_empty.ppm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine_test_reset();
        recorder = GateRecorder{};
        programs.reset();
        programs = std::make_unique<FakePrograms>();
        on_text_page = false;
        shots.clear();
        shots_wanted.clear();
        fresh_host();
        host.host()->no_title = 1;
        prepare();
        if (c.file) {
            folder.write(OvertureBuilder::END_TABLE_FILE,
                         end_table_file({{"HIDEO", 3, 100, 1}, {"MASA", 3, 256, 2}}));
        } else {
            // The folder is shared by both cases, so the file written for the first has to go.
            folder.remove(OvertureBuilder::END_TABLE_FILE);
        }
        int menus = 0;
        // Two steps down and Enter open the table, the next Enter leaves it, and Alt+Q ends the
        // run from the menu that comes back.
        keys_after_text_page({DOWN, DOWN, ENTER, ENTER, TITLE_KEY_QUIT});
        shot_at(trace_id(0x1000, 0x348A), "table");
        EXPECT_EQ(run_captured(), 0);
        expect_clean_stderr();
        EXPECT_TRUE(programs->log.empty());
        ASSERT_EQ(shots.count("table"), 1u);
        expect_reference_image(std::string("tests/game/title/reference/") + c.reference, shots["table"]);
        // The start menu is drawn again after the table: its heading twice.
        for (const GraphicsCall& g : recorder.graphics) {
            // The palette call with the start menu's own block marks one drawing of that menu.
            // Other pictures use the same entry with other blocks and must not be counted.
            if (g.entry == GFX_PICTURE_PALETTE && g.argument(0) == TITLE_START_PALETTE_BLOCK) {
                ++menus;
            }
        }
        EXPECT_EQ(menus, 2);
        recorder.uninstall();
    }
}

} // namespace
