// The strategic program run whole through mod_run_game: the start modes,
// the practice fights with their boxes and outcome messages, the end-of-game
// question, the new game and the restore at start.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "game/realm/core/realm_data.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/realm_module.h"
#include "tests/support/realm_bench.h"
#include "tests/support/realm_tables.h"

namespace {

// Runs the strategic program whole with its surroundings scripted: title_codes and title_leaves
// stand for the title, fights for the outcomes, press for the player's keys. A test sets these
// first, then calls run(), which goes on until the program ends or stop_after_passes cuts it off
// at the turn loop. Afterwards the test compares the log of modules, the messages, the traces and
// memory with what it expects. The practice battle's numbers are recomputed with a copy of the
// random generator, starting from the seed the program held.
constexpr uint16_t ENTER = 0x1C0D, KEY_0 = 0x0B30, KEY_1 = 0x0231;

class RealmWholeRun : public RealmBench {
  protected:
    RealmWholeRun() { prepare(); }
    // The title asks for a new game and hands over the seats of owners 6
    // and 7; the program has its tables.
    void new_game_with_seats(uint16_t seat6, uint16_t seat7)
    {
        // Call this before run(). START_KIND 0 is the new game; the restore tests below use 1. The
        // seats travel in the words at 754 and 756.
        programs.title_codes = {1};
        title_leaves = {{{hand_over::START_KIND, 0}, {754, seat6}, {756, seat7}}};
        write_realm_tables({[this](uint16_t at, uint16_t v) { realm.put16(at, v); },
                            [this](uint16_t at, uint8_t v) { realm.put8(at, v); }});
        // The image is built after the tables are put into it, so that the REALM.EXE in the folder
        // carries them.
        folder.write("REALM.EXE", realm.build());
    }
    // The field is a byte offset and the record holds words, so field 104 is word 52. at() throws
    // if that fight never took place.
    uint16_t seen(size_t fight, uint16_t field) const
    {
        return fights_seen.at(fight).hand_over.at(field / 2);
    }
};

struct StartCase {
    const char* name;
    // Pairs of byte offset and value, as the title leaves them.
    HandOverWords title;
    HandOverWords outcome;
    // The messages in order; the last is the end-of-game question, and the test derives the number
    // of keys from this list.
    std::vector<uint16_t> messages;
    // The module name expected in the log; "battle" also selects the army checks.
    const char* fight;
    HandOverWords fight_words; // what the fight found
};

using namespace hand_over;

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StartCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

// Fields missing from fight_words are not checked. Where two start words are set the rows fix
// which one wins: duel over melee, melee over battle. A mission of 5 from the title reaches the
// fight as 27, none at all as 26.
const StartCase start_cases[] = {
    {"DuelFirstChoiceWon",
     {{START_WITH_DUEL, 1}},
     {{FIGHT_WON, 1}},
     {292, 298, 263},
     "duel",
     {{92, 2}, {104, 64}, {106, 64}, {84, 0}, {786, 0}, {56, 1}, {HAND_OVER_ACTIVE, 1}}},
    {"DuelSecondChoiceLost",
     {{START_WITH_DUEL, 1}, {92, 1}, {84, 1}},
     {{FIGHT_LOST, 1}},
     {293, 299, 263},
     "duel",
     {{92, 1}, {84, 0}}},
    {"DuelOverMeleeWithdrew",
     {{START_WITH_DUEL, 1}, {START_WITH_MELEE, 1}},
     {{FIGHT_WITHDREW, 1}},
     {292, 300, 263},
     "duel",
     {{92, 2}}},
    {"DuelNoOutcome", {{START_WITH_DUEL, 1}}, {}, {292, 263}, "duel", {}},
    {"MeleeFirstKindWon",
     {{START_WITH_MELEE, 1}},
     {{FIGHT_WON, 1}},
     {294, 301, 263},
     "melee",
     {{MELEE_MISSION, 26}, {92, 64}, {104, 64}, {106, 64}, {60, 0}, {96, 0}}},
    {"MeleeOverBattleSecondKindLost",
     {{START_WITH_MELEE, 1}, {START_WITH_BATTLE, 1}, {MELEE_MISSION, 5}},
     {{FIGHT_LOST, 1}},
     {295, 302, 263},
     "melee",
     {{MELEE_MISSION, 27}, {92, 64}}},
    {"MeleeWithdrew", {{START_WITH_MELEE, 1}}, {{FIGHT_WITHDREW, 1}}, {294, 303, 263}, "melee", {}},
    {"BattleSmallArmiesWon",
     {{START_WITH_BATTLE, 1}},
     {{FIGHT_WON, 1}},
     {296, 304, 263},
     "battle",
     {{56, 2}, {108, 64}}},
    {"BattleLargeArmiesLost",
     {{START_WITH_BATTLE, 1}, {90, 1}},
     {{FIGHT_LOST, 1}},
     {297, 305, 263},
     "battle",
     {{56, 2}, {108, 64}}},
    {"BattleWithdrew", {{START_WITH_BATTLE, 1}}, {{FIGHT_WITHDREW, 1}}, {296, 306, 263}, "battle", {}},
};

class RealmStartMode : public RealmWholeRun, public testing::WithParamInterface<StartCase> {};

TEST_P(RealmStartMode, FightsTellsAndAsks)
{
    const StartCase& c = GetParam();
    programs.title_codes = {1};
    title_leaves = {c.title};
    fights = {{c.outcome, 1}};
    // ENTER dismisses the messages before the question and KEY_1 answers it: {292, 298, 263} takes
    // two ENTERs, {292, 263} takes one.
    press(ENTER, static_cast<int>(c.messages.size()) - 1);
    press(KEY_1);
    EXPECT_EQ(run(), 0);
    // A single "title" shows that KEY_1 ends the program without going back, so one title code is
    // enough.
    EXPECT_EQ(programs.log, (std::vector<std::string>{"title", c.fight}));
    EXPECT_EQ(stand_ins.messages(), c.messages);
    // Stops here if no fight ran, because seen(0, ...) below would throw.
    ASSERT_EQ(fights_seen.size(), 1u);
    for (auto [field, value] : c.fight_words) {
        EXPECT_EQ(seen(0, field), value) << "+" << field;
    }
    // The practice box names no person: its second word is the frame's.
    uint16_t box_word = stand_ins.calls_of("realm_message_wait_no_hotkeys").at(0).words.at(1);
    // The std::string makes this compare the text; two const char* would compare addresses.
    if (std::string(c.fight) != "battle") {
        EXPECT_EQ(box_word, 64);
    } else {
        // Word 90 from the title picks the army size; a case that leaves it out counts as small.
        bool large = false;
        for (auto [field, value] : c.title) {
            large = large || (field == 90 && value != 0);
        }
        // Both ends are included: small armies are 32 plus a draw of 0 to 15, large ones 90 plus 0
        // to 19. The exact draws are checked in RealmPracticeBattle.
        uint16_t low = large ? 90 : 32, high = large ? 109 : 47;
        EXPECT_GE(seen(0, 100), low);
        EXPECT_LE(seen(0, 100), high);
        EXPECT_GE(seen(0, 102), low);
        EXPECT_LE(seen(0, 102), high);
        // The word that carried the size choice in holds another value by the time the fight
        // starts: 8 plus a draw of 0 or 1.
        EXPECT_TRUE(seen(0, 90) == 8 || seen(0, 90) == 9);
    }
    EXPECT_EQ(hand_over16(HAND_OVER_ACTIVE), 0);
    EXPECT_EQ(hand_over16(TITLE_SEEN), 0);
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, RealmStartMode, testing::ValuesIn(start_cases),
                         [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

TEST_F(RealmWholeRun, AnotherAnswerGoesBackToTheTitle)
{
    // Code 1 lets the program go on; the 0 from the second title ends the run.
    programs.title_codes = {1, 0};
    title_leaves = {{{START_WITH_DUEL, 1}}, {}};
    fights = {{{{FIGHT_WON, 1}}, 1}};
    press(ENTER, 2);
    press(KEY_0);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(programs.log, (std::vector<std::string>{"title", "duel", "title"}));
    EXPECT_EQ(hand_over16(TITLE_SEEN), 1);
}

TEST_F(RealmWholeRun, AFailedRestoreAtStartAsksTheQuestion)
{
    programs.title_codes = {1, 0};
    title_leaves = {{{START_KIND, 1}}};
    // No ENTER comes first: the question is the sole message after a failed restore.
    press(KEY_0);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(stand_ins.messages(), (std::vector<uint16_t>{263}));
    EXPECT_EQ(stand_ins.calls_of("realm_save_restore").at(0).words[0], 2);
    EXPECT_EQ(programs.log, (std::vector<std::string>{"title", "title"}));
    // This trace marks the entry to the turn loop, which a failed restore must not reach.
    EXPECT_EQ(count_trace(0x106A0000), 0);
}

TEST_F(RealmWholeRun, ARestoreAtStartEntersTheTurnLoopOnTurnZero)
{
    programs.title_codes = {1};
    title_leaves = {{{START_KIND, 1}}};
    // Plays a successful restore, answering 1, and leaves 17 in the turn counter. The 0 found at
    // the loop therefore shows that the program clears the counter after restoring.
    stand_ins.save_restore = [](uint16_t) {
        pc_write16(REALM_DATA_SEGMENT, REALM_TURN_COUNTER, 17);
        return uint16_t{1};
    };
    stop_after_passes = 1;
    // The turn loop does not end by itself here; -3 is the value of a run cut off by
    // stop_after_passes.
    EXPECT_EQ(run(), -3);
    ASSERT_EQ(pass_snapshots.size(), 1u);
    const std::vector<uint8_t>& at_loop = pass_snapshots[0];
    // Low byte first, and the shift binds tighter than the or. An uncleared counter would read 17
    // | 0 << 8, which is 17.
    EXPECT_EQ(at_loop[REALM_TURN_COUNTER] | at_loop[REALM_TURN_COUNTER + 1] << 8, 0);
    EXPECT_EQ(count_trace(0x106A0000), 1);
    EXPECT_TRUE(stand_ins.messages().empty());
}

TEST_F(RealmWholeRun, ANewGameSetsTheOwnersTheEmblemsAndBothAreas)
{
    new_game_with_seats(5, 9);
    PersonRecord hero;
    hero.honor = 33;
    hero.troops = 12;
    hero.province = 12;
    // A mark that must be gone from the live record after the set-up.
    hero.family = {0x12345678, 0, 0, 0};
    // Keeps the bench's own hook, so that the replacement can run it first and then write the hero
    // over whatever it left.
    std::function<void(const std::string&)> title_start = programs.on_start;
    programs.on_start = [&](const std::string& module) {
        title_start(module);
        if (module == "title") {
            write_person(PersonAreaKind::hand_over, 0, hero);
        }
    };
    // The ranking after the set-up: its heading and a line per person.
    press(ENTER, 5);
    stop_after_passes = 1;
    EXPECT_EQ(run(), -3);
    EXPECT_EQ(stand_ins.messages().size(), 5u);
    EXPECT_EQ(stand_ins.messages().at(0), 281);
    // The table has one byte per province, indexed by the seat: seat 5 makes byte 5 owner 6, seat
    // 9 makes byte 9 owner 7. Province 0 is nobody's seat and reads 255.
    EXPECT_EQ(pc_read8(REALM_DATA_SEGMENT, REALM_PROVINCE_OWNERS), 255);
    EXPECT_EQ(pc_read8(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_PROVINCE_OWNERS + 5)), 6);
    EXPECT_EQ(pc_read8(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_PROVINCE_OWNERS + 9)), 7);
    EXPECT_EQ(realm16(REALM_OWNER6_SEAT), 5);
    EXPECT_EQ(realm16(REALM_OWNER7_SEAT), 9);
    EXPECT_LT(realm16(REALM_OWNER6_EMBLEM), 16);
    EXPECT_LT(realm16(REALM_OWNER7_EMBLEM), 16);
    EXPECT_NE(realm16(REALM_OWNER6_EMBLEM), realm16(REALM_OWNER7_EMBLEM));
    // The set-up worked on the hero the title handed over.
    EXPECT_EQ(read_person(PersonAreaKind::live, 0).family, (std::array<uint32_t, 4>{}));
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(read_person(PersonAreaKind::live, k).bytes(), read_person(PersonAreaKind::kept, k).bytes())
            << k;
    }
    // Keeps the traces whose order matters. 0x10000574 is let through though it is not expected,
    // so that a shutdown on the way to the loop fails the comparison.
    std::vector<TraceId> order;
    for (TraceId id : traces) {
        if (id == 0x133F2268 || id == 0x133F1B40 || id == 0x15681172 || id == 0x106A0000 ||
            id == 0x10000574) {
            order.push_back(id);
        }
    }
    EXPECT_EQ(order, (std::vector<TraceId>{0x133F2268, 0x133F1B40, 0x15681172, 0x133F2268, 0x106A0000}));
    EXPECT_EQ(realm16(REALM_GAME_STAGE), 1);
    EXPECT_EQ(realm16(REALM_NEWS_FLAG), 1);
}

// Seats handed over outside the 49 provinces write no owner byte: the
// bytes behind the table, in the program's zeroed data, stay 0, and a
// "realm: " line says so.
TEST_F(RealmWholeRun, ASeatOutsideTheProvincesChangesNothing)
{
    new_game_with_seats(513, 770);
    press(ENTER, 5);
    stop_after_passes = 1;
    // Capture has to start before run(), or the lines about the seats would be lost to the test.
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(), -3);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(pc_read8(REALM_DATA_SEGMENT, REALM_PROVINCE_OWNERS + 513), 0);
    EXPECT_EQ(pc_read8(REALM_DATA_SEGMENT, REALM_PROVINCE_OWNERS + 770), 0);
    EXPECT_NE(err.find("realm: the seat 513 of owner 6 is no province"), std::string::npos) << err;
    EXPECT_NE(err.find("realm: the seat 770 of owner 7 is no province"), std::string::npos) << err;
}

// The run-time's generator and the strategic game's random(n), for the
// expected draws.
struct Generator {
    uint32_t seed;
    // One step of the generator, then its 15-bit value scaled to 0..n-1. From seed 1 the first two
    // values are 41 and 18467, so below(27) gives 0, then 15. The step is taken whatever n is,
    // even 0. An n of 0x8000 or more counts as negative.
    uint16_t below(uint16_t n)
    {
        seed = seed * 214013u + 2531011u;
        uint32_t value = (seed >> 16) & 0x7FFF;
        uint32_t product = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(n)) *
                                                 static_cast<int32_t>(value));
        return static_cast<uint16_t>(product >> 15);
    }
};

uint32_t realm_seed()
{
    // The low word comes first in memory. The high word is widened before the shift, which could
    // otherwise run into the sign bit of an int.
    return pc_read16(REALM_DATA_SEGMENT, REALM_RANDOM_STATE) |
           static_cast<uint32_t>(pc_read16(REALM_DATA_SEGMENT, REALM_RANDOM_STATE + 2)) << 16;
}

class RealmPracticeBattle : public RealmWholeRun {
  protected:
    // Runs the practice battle; checks its draws against the generator
    // from the seed as it stood when the start-up closed its picture file.
    void check_draw_order(uint16_t large)
    {
        programs.title_codes = {1};
        title_leaves = {{{START_WITH_BATTLE, 1}, {90, large}}};
        fights = {{{{FIGHT_WON, 1}}, 1}};
        // 0 also means "not taken yet", so the hook keeps the seed of the first close and ignores
        // later ones.
        uint32_t seed = 0;
        stand_ins.on_call = [&](const RealmStandInCall& call) {
            if (call.name == "realm_close_data_file" && seed == 0) {
                seed = realm_seed();
            }
        };
        press(ENTER, 2);
        press(KEY_1);
        ASSERT_EQ(run(), 0);
        Generator g{seed};
        // The order of these five draws is what is being tested; moving one changes those after
        // it. From seed 1 they would give set-up 8, scroll 16, sound 20 and armies of 44 and 41.
        uint16_t setup = static_cast<uint16_t>(8 + g.below(2));
        uint16_t box_scroll = static_cast<uint16_t>(g.below(27) + 1);
        uint16_t box_sound = static_cast<uint16_t>(g.below(103) + 1);
        uint16_t range = large != 0 ? 20 : 16, base = large != 0 ? 90 : 32;
        uint16_t own = static_cast<uint16_t>(base + g.below(range));
        uint16_t rival = static_cast<uint16_t>(base + g.below(range));
        EXPECT_EQ(seen(0, 90), setup);
        EXPECT_EQ(seen(0, 100), own);
        EXPECT_EQ(seen(0, 102), rival);
        // The box's own draws, as the parked image kept them.
        const std::vector<uint8_t>& parked = parked_images.at(0);
        EXPECT_EQ(parked[REALM_BOX_SCROLL_DRAW] | parked[REALM_BOX_SCROLL_DRAW + 1] << 8, box_scroll);
        EXPECT_EQ(parked[REALM_BOX_SOUND_DRAW] | parked[REALM_BOX_SOUND_DRAW + 1] << 8, box_sound);
        // Relies on large being 0 or 1, for message 296 or 297.
        EXPECT_EQ(stand_ins.messages().at(0), 296 + large);
    }
};

TEST_F(RealmPracticeBattle, SmallArmiesAreDrawnAfterTheSetupAndTheBox)
{
    check_draw_order(0);
}

TEST_F(RealmPracticeBattle, LargeArmiesAreDrawnAfterTheSetupAndTheBox)
{
    check_draw_order(1);
}

TEST_F(RealmWholeRun, TheRealHandOverResumesOnTheParkedImage)
{
    programs.title_codes = {1};
    title_leaves = {{{START_WITH_DUEL, 1}}};
    fights = {{{{FIGHT_WON, 1}}, 1}};
    std::vector<uint8_t> rebuilt;
    // The first close belongs to the start-up, the second to the rebuild after the duel.
    int closes = 0;
    stand_ins.on_call = [&](const RealmStandInCall& call) {
        // The rebuild's last link: its picture file closed.
        if (call.name == "realm_close_data_file" && ++closes == 2) {
            rebuilt.resize(REALM_IMAGE_SIZE);
            pc_copy_out(rebuilt.data(), REALM_DATA_SEGMENT, 0, REALM_IMAGE_SIZE);
        }
    };
    press(ENTER, 2);
    press(KEY_1);
    ASSERT_EQ(run(), 0);
    ASSERT_EQ(parked_images.size(), 1u);
    // If the second close never came, rebuilt is empty, and the loop below must not index it.
    ASSERT_EQ(rebuilt.size(), REALM_IMAGE_SIZE);
    const std::vector<uint8_t>& parked = parked_images[0];
    uint16_t parked_sp = pc_read16(0x1C72, 0);
    // Bytes that may differ: the four of the random seed, and those from the tick counters up to,
    // but not including, 24 past the start of the calibration sum.
    std::set<uint16_t> allowed{REALM_RANDOM_STATE, REALM_RANDOM_STATE + 1, REALM_RANDOM_STATE + 2,
                               REALM_RANDOM_STATE + 3};
    for (uint16_t at = REALM_TICK_COUNTERS; at < REALM_CALIBRATION_SUM + 24; ++at) {
        allowed.insert(at);
    }
    for (uint16_t at = 0; at < REALM_IMAGE_SIZE; ++at) {
        // The stack word is SP less the park call's return: below SP lie
        // the rebuild's own frames.
        if (at + 256 < parked_sp || at >= parked_sp + 4) {
            // Reached outside the stack window alone. With a parked_sp of 1000, offsets 744 to
            // 1003 are skipped and the rest compared.
            if (parked[at] != rebuilt[at]) {
                EXPECT_TRUE(allowed.count(at) != 0) << "changed at DS:" << at;
            }
        }
    }
    uint32_t parked_seed = parked[REALM_RANDOM_STATE] | parked[REALM_RANDOM_STATE + 1] << 8 |
                           parked[REALM_RANDOM_STATE + 2] << 16 |
                           static_cast<uint32_t>(parked[REALM_RANDOM_STATE + 3]) << 24;
    Generator g{parked_seed};
    // The rebuild makes one draw. The seed advances the same for any range, so the comparison
    // below proves the number of draws, not the 8.
    g.below(8);
    uint32_t rebuilt_seed = rebuilt[REALM_RANDOM_STATE] | rebuilt[REALM_RANDOM_STATE + 1] << 8 |
                            rebuilt[REALM_RANDOM_STATE + 2] << 16 |
                            static_cast<uint32_t>(rebuilt[REALM_RANDOM_STATE + 3]) << 24;
    EXPECT_EQ(rebuilt_seed, g.seed);
    EXPECT_EQ(hand_over16(HAND_OVER_ACTIVE), 0);
    EXPECT_EQ(hand_over16(WORD_118), 1);
    EXPECT_EQ(stand_ins.messages(), (std::vector<uint16_t>{292, 298, 263}));
}

TEST_F(RealmWholeRun, AHundredPracticeDuelsKeepTheNativeStackDepth)
{
    constexpr int DUELS = 100;
    // A hundred titles that go on, then a last one that ends the run.
    programs.title_codes.assign(DUELS, 1);
    programs.title_codes.push_back(0);
    // This one entry has to serve all hundred rounds, as the count of fights below confirms.
    title_leaves = {{{START_WITH_DUEL, 1}}};
    for (int i = 0; i < DUELS; ++i) {
        fights.push_back({{{FIGHT_WON, 1}}, 1});
        press(ENTER, 2);
        press(KEY_0);
    }
    frame_budget = 60000;
    EXPECT_EQ(run(), 0);
    // A title and a duel per round, plus the closing title: 201 entries.
    EXPECT_EQ(programs.log.size(), static_cast<size_t>(2 * DUELS + 1));
    EXPECT_EQ(fights_seen.size(), static_cast<size_t>(DUELS));
    // Without this check two frames that were never recorded would be equal at 0 and pass.
    EXPECT_NE(programs.first_duel_frame, 0u);
    // Equal frames mean that going back to the title unwinds the native stack; if rounds nested,
    // the last duel would sit deeper than the first.
    EXPECT_EQ(programs.first_duel_frame, programs.last_duel_frame);
}

} // namespace
