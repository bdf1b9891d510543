// A restored realm run whole through mod_run_game for eight passes: a
// birthday, the rivals' chance at the candidate on offer, the first
// warning of the period's end, a season's event that acts, the player's
// sword training fought as a duel through the real hand-over and resumed
// inside its pass, and a rival carrying out the decision its table makes
// best. The program's own screens show every box and menu and the key
// script answers them through the host's frames. After every pass the
// realm keeps the state of the 400-pass run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/realm/core/realm_data.h"
#include "game/realm/core/realm_entry.h"
#include "machine/programs/hand_over.h"
#include "tests/support/realm_bench.h"
#include "tests/support/realm_screens_kit.h"
#include "tests/support/realm_tables.h"

namespace {

constexpr uint16_t STAGE_1 = 0x1000, ENTER = 0x1C0D, DOWN = 0x5000;
constexpr uint32_t WIFE = 0x1800, HEIR = 0x400, WOMAN = 0x800;
constexpr uint32_t member(uint32_t name, uint32_t house, uint32_t kind, uint32_t tenths)
{
    return name | house << 7 | kind | tenths << 13;
}

uint16_t word(const std::vector<uint8_t>& image, uint16_t at)
{
    return static_cast<uint16_t>(image[at] | image[at + 1] << 8);
}
uint32_t dword(const std::vector<uint8_t>& image, uint16_t at)
{
    return word(image, at) | static_cast<uint32_t>(word(image, static_cast<uint16_t>(at + 2))) << 16;
}
int16_t kept_field(const std::vector<uint8_t>& image, int k, uint16_t f)
{
    return static_cast<int16_t>(word(image, realm_kept_person_field(k, f)));
}

// The host's seed and the 16-bit seed realm_main takes from the host's
// first random word: 3000h, whose low 12 bits drop no draws. A saved game
// does not hold the generator, so the restore leaves it as that seed and
// the start text's draw left it.
constexpr uint64_t HOST_SEED = 3325;
constexpr uint16_t REALM_SEED = 0x3000;
constexpr uint32_t AFTER_START_TEXT = 0x3000u * 214013u + 2531011u;

class RealmStory : public RealmBench {
  protected:
    RealmStory()
    {
        auto put16 = [this](uint16_t at, uint16_t v) { realm.put16(at, v); };
        auto put8 = [this](uint16_t at, uint8_t v) { realm.put8(at, v); };
        write_realm_tables({put16, put8});
        // Land for honor (entry 3) against nothing (base 100) in the rest
        // of the table: the simulated outcome's margin decides between
        // them.
        for (int i = 9; i < 24; ++i) {
            if (i != 16) {
                write_decision_entry({put16, put8}, i, {22, 0, 4, 0, 0, 100, 0, 0});
            }
        }
        write_decision_entry({put16, put8}, 3, {13, 1, 0, 0, 0, 127, 0, 0});
        real_screens = true;
        prepare();
        resident_drivers();
        // The home menu's scroll with its nine option rows; the other
        // messages have no scroll of their own and wait all the same.
        ScrollStyle home;
        home.key = STAGE_1 | 1;
        home.text = 1;
        home.options_on = 2;
        std::vector<std::pair<uint16_t, std::string>> texts{{STAGE_1 | 1, "WHAT NOW?"}};
        for (uint16_t i = 0; i < 9; ++i) {
            home.options[i] = static_cast<uint16_t>(10 + i);
            texts.push_back({static_cast<uint16_t>(STAGE_1 | (10 + i)), "OPTION " + std::to_string(i)});
        }
        // The son's name: the name offered, or one of his own.
        ScrollStyle son;
        son.key = STAGE_1 | 157;
        son.text = 2;
        son.options_on = 2;
        son.options[0] = 20;
        son.options[1] = 21;
        texts.push_back({STAGE_1 | 2, "A SON"});
        texts.push_back({STAGE_1 | 20, "THE NAME OFFERED"});
        texts.push_back({STAGE_1 | 21, "A NAME OF MY OWN"});
        stand_ins.items[RealmBuilder::STAGE_STYLE_ITEM] = style_item({home, son});
        stand_ins.items[RealmBuilder::STAGE_TEXT_ITEM] = stage_text_item(texts);
    }
};

// The prepared realm the restore at start loads, as a saved game holds it.
void load_prepared_realm()
{
    auto person = [](int k, int16_t age, int16_t v, std::array<uint32_t, 4> family) {
        PersonRecord p;
        p.age = age;
        p.honor = p.troops = p.swordsmanship = p.generalship = p.land = v;
        p.province = static_cast<int16_t>(12 + 10 * k);
        p.location = static_cast<int16_t>(k);
        p.travel_mode = 1;
        p.family = family;
        p.name_index = static_cast<int16_t>(1 + k);
        write_person(PersonAreaKind::kept, k, p);
        write_person(PersonAreaKind::live, k, p);
        pc_write16(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_PERSON_ACTIVE_FLAGS + 2 * k), 1);
    };
    // The player turns 25 in the first pass; slot 1, without a wife, is
    // certain to wed the candidate (t = 84 - 10 + 64 + 60 - 60 = 138).
    person(0, 249, 50, {member(5, 0, WIFE, 300), member(6, 0, WOMAN, 50), 0, 0});
    person(1, 300, 40, {});
    pc_write16(REALM_DATA_SEGMENT, realm_kept_person_field(1, REALM_PERSON_HONOR), 10);
    pc_write16(REALM_DATA_SEGMENT, realm_person_field(1, REALM_PERSON_HONOR), 10);
    person(2, 350, 45, {member(3, 2, WIFE, 250), member(7, 2, HEIR, 80), 0, 0});
    person(3, 280, 35, {member(4, 3, WIFE, 260), 0, 0, 0});
    for (int k = 0; k < 6; ++k) {
        pc_write16(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_PERSON_PLANS + 14 * k), 0x1212);
    }
    const std::pair<uint16_t, uint16_t> words[] = {
        {REALM_GAME_STAGE, 1},          {REALM_PERSON_COUNT, 4},      {REALM_CANDIDATE_COUNTDOWN, 1},
        {REALM_CANDIDATE_NAME, 9 << 8}, {REALM_CANDIDATE_HONOR, 84},  {REALM_CANDIDATE_PRICE, 21},
        {REALM_CANDIDATE_HOUSE, 5},     {REALM_PERIOD_COUNTDOWN, 2},  {REALM_KEPT_PERIOD_COUNTER, 17},
        {REALM_PERIOD_COUNTER, 17},     {REALM_PARTICIPANT, 0},       {REALM_LAST_STAGE_CHANGE_KIND, 0},
        {REALM_LAST_RANK, 0xFFFF},      {REALM_LAST_THREAT_KIND, 0},  {REALM_LAST_CHALLENGER_KIND, 0},
        {REALM_LAST_CANDIDATE_KIND, 0}, {REALM_LAST_FORCE_PERSON, 0},
    };
    for (auto [at, v] : words) {
        pc_write16(REALM_DATA_SEGMENT, at, v);
    }
    pc_write8(REALM_DATA_SEGMENT, REALM_PROVINCE_OWNERS, 255);
    for (int p = 1; p <= 48; ++p) {
        pc_write8(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), 8);
    }
}

TEST_F(RealmStory, EightPassesOfARestoredRealm)
{
    using namespace hand_over;
    programs.title_codes = {1};
    title_leaves = {{{START_KIND, 1}, {DIFFICULTY, 1}}};
    // The boxes and menus of the run in order, each answered by its keys
    // in the key script, a key 40 frames after the one before was read.
    // The home menu's rows are its offered entries 1 to 5: Enter takes
    // sword training, Down, Down, Enter land for honor.
    const std::vector<uint16_t> shown = {160, 1, 235, 287, 3,  188, 1, 2, 118, 187, 231, 3,   188, 230,
                                         1,   2, 118, 187, 46, 231, 1, 2, 118, 187, 28,  231, 157};
    int home_menus = 0;
    for (uint16_t m : shown) {
        if (m == 1 && home_menus++ > 0) {
            press(DOWN, 2, 40);
        }
        press(ENTER, 1, 40);
    }
    fights = {{{{FIGHT_WON, 1}, {FIGHT_LOST, 0}, {FIGHT_WITHDREW, 0}}, 1}};
    stop_after_passes = 9;
    host.host()->random_seed = HOST_SEED;
    frame_budget = 20000;
    uint32_t restored_over = 0;
    stand_ins.save_restore = [&](uint16_t) -> uint16_t {
        restored_over = pc_read16(REALM_DATA_SEGMENT, REALM_RANDOM_STATE) |
                        static_cast<uint32_t>(pc_read16(REALM_DATA_SEGMENT, REALM_RANDOM_STATE + 2)) << 16;
        load_prepared_realm();
        return 1;
    };
    ASSERT_EQ(run(), -3);
    EXPECT_TRUE(host.key_script.empty()) << host.key_script.size() << " keys left";
    EXPECT_EQ(restored_over, AFTER_START_TEXT) << "seed " << REALM_SEED;
    ASSERT_EQ(pass_snapshots.size(), 9u);

    std::vector<uint16_t> messages;
    for (const Told& t : told) {
        messages.push_back(t.message);
    }
    EXPECT_EQ(messages, shown);
    auto told_words = [&](uint16_t m) {
        auto at = std::find(messages.begin(), messages.end(), m);
        return at == messages.end() ? std::vector<uint16_t>{} : told[at - messages.begin()].words;
    };
    // The generator's values below are (s * 214013 + 2531011) >> 16 & 7FFFh
    // from the state left at the restore; random(n) is v * n >> 15.
    // The loop's entry: the six whims 5, 4, 4, 1, 5, 2.
    const std::vector<uint8_t>& first = pass_snapshots[1];
    // The birthday: 250 in the first pass, every member a tenth older.
    EXPECT_EQ(kept_field(first, 0, REALM_PERSON_AGE), 250);
    EXPECT_EQ(dword(first, realm_kept_person_field(0, REALM_PERSON_FAMILY)), member(5, 0, WIFE, 301));
    // Slot 1's chance: random(128) = 8427 * 128 >> 15 = 32, not above
    // t = 64 + 84 - 10 + 2 * 30 - 60 = 138: it weds. The wife's years
    // clamp(random(26) + 15, 15, 30) = 4 + 15 = 19; its honor
    // 10 + (84 - 10) / 2 + 4 = 51, its land 40 - 21 = 19 and its troops
    // held to that land.
    EXPECT_EQ(word(first, REALM_CANDIDATE_NAME), 0);
    EXPECT_EQ(dword(first, realm_kept_person_field(1, REALM_PERSON_FAMILY)), member(9, 1, WIFE, 190));
    EXPECT_EQ(kept_field(first, 1, REALM_PERSON_HONOR), 51);
    EXPECT_EQ(kept_field(first, 1, REALM_PERSON_LAND), 19);
    EXPECT_EQ(kept_field(first, 1, REALM_PERSON_TROOPS), 19);
    EXPECT_EQ(told_words(160)[1], 1);
    // The sword training: a duel through the hand-over, won, resumed in the
    // first pass: +4 swordsmanship, the start text drawn again (random(8)
    // = 3) and message 235; the parked image is the first pass's.
    ASSERT_EQ(fights_seen.size(), 1u);
    EXPECT_EQ(fights_seen[0].module, "duel");
    ASSERT_EQ(parked_images.size(), 1u);
    EXPECT_EQ(word(parked_images[0], REALM_TURN_COUNTER), 1);
    EXPECT_EQ(kept_field(first, 0, REALM_PERSON_SWORDSMANSHIP), 54);
    EXPECT_EQ(kept_field(first, 0, REALM_PERSON_GENERALSHIP), 50);
    // The period steps in the second pass: 18, and its first warning. The
    // kind redraws while it is the last one (0): 0, 0, 0, then 1: message
    // 287, not 172.
    EXPECT_EQ(word(pass_snapshots[1], REALM_KEPT_PERIOD_COUNTER), 17);
    EXPECT_EQ(word(pass_snapshots[2], REALM_KEPT_PERIOD_COUNTER), 18);
    EXPECT_EQ(word(pass_snapshots[2], REALM_PERIOD_COUNTDOWN), 15);
    EXPECT_EQ(word(pass_snapshots[2], REALM_STAGE_CHANGE_KIND), 1);
    EXPECT_EQ(told_words(287)[4], 18);
    // A rival carried out land for honor (message 3 names it), the three
    // in turn.
    std::vector<uint16_t> actors;
    for (const Told& t : told) {
        if (t.message == 3) {
            actors.push_back(t.words[1]);
        }
    }
    // Person 3, sent home by the force of the fifth pass, waits out its
    // turn in the sixth.
    EXPECT_EQ(actors, (std::vector<uint16_t>{1, 2}));
    // The look-ahead's scores, (base + 128) * (margin + 3000) / 128 with
    // the weights and honor factors 0: land for honor 255 * 2276 / 128 =
    // 4534 over 228 * 2539 / 128 = 4522 for entry 9 (person 1, second
    // pass), 255 * 3008 / 128 = 5992 over 5586 (person 2, fourth); with its
    // land at 3 person 1's eighth pass takes entry 9, 228 * 2636 / 128 =
    // 4695 over 255 * 1271 / 128 = 2532.
    auto entry = [&](int pass, int k) {
        return word(pass_snapshots[pass], static_cast<uint16_t>(REALM_DECISION_ENTRIES + 2 * k));
    };
    EXPECT_EQ(entry(2, 1), 3);
    // Land for honor: land 19 - 16 = 3, honor 51 + (128 - 51) / 10 = 58.
    EXPECT_EQ(kept_field(pass_snapshots[2], 1, REALM_PERSON_LAND), 3);
    EXPECT_EQ(kept_field(pass_snapshots[2], 1, REALM_PERSON_HONOR), 58);
    EXPECT_EQ(entry(4, 2), 3);
    EXPECT_EQ(entry(8, 1), 9);
    // The seasons' draws: 44, 5 (none); 10, a new candidate (kind
    // random(6) = 1, name random(27) + 1 = 8: honor 36, price 9, and every
    // person already wed); 62 (none); 36, a force raised at person
    // random(4) = 3 of random(24) + land / 3, kind random(3) = 2 (message
    // 46); 18 (none); 33, a threat of random(70) + 20 = 51, its kind 0 (the
    // last) drawn again as 3: message 28; 9, births.
    EXPECT_EQ(word(pass_snapshots[3], REALM_CANDIDATE_NAME), 8 << 8);
    EXPECT_EQ(word(pass_snapshots[3], REALM_CANDIDATE_HONOR), 36);
    EXPECT_EQ(word(pass_snapshots[3], REALM_CANDIDATE_PRICE), 9);
    EXPECT_EQ(told_words(46)[1], 3);
    // Person 3's land 35: random(24) + 35 / 3 = 2 + 11 = 13, within 1 to
    // 35 + 17; it waits two turns.
    EXPECT_EQ(kept_field(pass_snapshots[5], 3, REALM_PERSON_EVENT_FORCE), 13);
    EXPECT_EQ(kept_field(pass_snapshots[5], 3, REALM_PERSON_DECISION_WAIT), 2);
    EXPECT_EQ(kept_field(pass_snapshots[6], 3, REALM_PERSON_DECISION_WAIT), 1);
    EXPECT_EQ(word(pass_snapshots[8], REALM_KEPT_THREAT_STRENGTH), 51);
    EXPECT_EQ(word(pass_snapshots[8], REALM_THREAT_KIND), 3);
    EXPECT_EQ(told_words(28)[3], 51);
    // After every pass the realm's state holds, as in the 400-pass run.
    for (int pass = 1; pass <= 8; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(realm_state_faults(pass_snapshots[pass]), "");
        EXPECT_EQ(word(pass_snapshots[pass], REALM_TURN_COUNTER), pass);
    }
}

} // namespace
