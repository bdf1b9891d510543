// A restored realm run whole through mod_run_game for eight passes: a
// birthday, the rivals' chance at the candidate on offer, the first
// warning of the period's end, a season's event that acts, the player's
// sword training fought as a duel through the real hand-over and resumed
// inside its pass, and a rival carrying out the decision its table makes
// best. After every pass the realm keeps the state of the 400-pass run.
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
#include "tests/support/realm_tables.h"

namespace {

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

class RealmStory : public RealmBench {
  protected:
    RealmStory()
    {
        auto put16 = [this](uint16_t at, uint16_t v) { realm.put16(at, v); };
        auto put8 = [this](uint16_t at, uint8_t v) { realm.put8(at, v); };
        write_realm_tables({put16, put8});
        // The rivals' best entry: land for honor (entry 3); the rest of
        // the table, nothing, a little lower.
        for (int i = 9; i < 24; ++i) {
            if (i != 16) {
                write_decision_entry({put16, put8}, i, {22, 0, 4, 0, 0, 100, 0, 0});
            }
        }
        write_decision_entry({put16, put8}, 3, {13, 1, 0, 0, 0, 127, 0, 0});
        prepare();
        quick_screens();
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
    // The generator as the saved realm leaves it: state 1.
    pc_write16(REALM_DATA_SEGMENT, REALM_RANDOM_STATE, 1);
    pc_write16(REALM_DATA_SEGMENT, REALM_RANDOM_STATE + 2, 0);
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
    stand_ins.save_restore = [](uint16_t) -> uint16_t {
        load_prepared_realm();
        return 1;
    };
    // The home menu: sword training first, then land for honor.
    int home_menus = 0;
    menu_answer = [&](const Told& m) -> uint16_t {
        if (m.message == 1) {
            return static_cast<uint16_t>(home_menus++ == 0 ? 1 : 3);
        }
        return first_offered(m);
    };
    fights = {{{{FIGHT_WON, 1}, {FIGHT_LOST, 0}, {FIGHT_WITHDREW, 0}}, 1}};
    stop_after_passes = 9;
    host.host()->random_seed = 0x00012003;
    frame_budget = 200000;
    ASSERT_EQ(run(), -3);
    ASSERT_EQ(pass_snapshots.size(), 9u);

    std::vector<uint16_t> messages;
    for (const Told& t : told) {
        messages.push_back(t.message);
    }
    // The birthday: 250 in the first pass, every member a tenth older.
    const std::vector<uint8_t>& first = pass_snapshots[1];
    EXPECT_EQ(kept_field(first, 0, REALM_PERSON_AGE), 250);
    EXPECT_EQ(dword(first, realm_kept_person_field(0, REALM_PERSON_FAMILY)), member(5, 0, WIFE, 301));
    // From generator state 1 the draws are: the six whims 0, 3, 1, 4, 3, 2;
    // slot 1's chance 44, below t = 138: it weds; the wife's years
    // clamp(23 + 15, 15, 30) = 30. Its honor 10 + (84 - 10) / 2 + 4 = 51,
    // its land 40 - 21 = 19 and its troops held to that land.
    EXPECT_EQ(word(first, REALM_CANDIDATE_NAME), 0);
    EXPECT_EQ(dword(first, realm_kept_person_field(1, REALM_PERSON_FAMILY)), member(9, 1, WIFE, 300));
    EXPECT_EQ(kept_field(first, 1, REALM_PERSON_HONOR), 51);
    EXPECT_EQ(kept_field(first, 1, REALM_PERSON_LAND), 19);
    EXPECT_EQ(kept_field(first, 1, REALM_PERSON_TROOPS), 19);
    // Then the home menu, the duel won (235); the first pass's season
    // draw, 52, is no event; the second pass's period step draws the kind
    // 2 (the last was 0): message 289.
    ASSERT_GE(messages.size(), 4u);
    EXPECT_EQ(std::vector<uint16_t>(messages.begin(), messages.begin() + 4),
              (std::vector<uint16_t>{160, 1, 235, 289}));
    // The period steps in the second pass: 18, and its first warning.
    EXPECT_EQ(word(pass_snapshots[1], REALM_KEPT_PERIOD_COUNTER), 17);
    EXPECT_EQ(word(pass_snapshots[2], REALM_KEPT_PERIOD_COUNTER), 18);
    EXPECT_EQ(word(pass_snapshots[2], REALM_PERIOD_COUNTDOWN), 15);
    uint16_t kind = word(pass_snapshots[2], REALM_STAGE_CHANGE_KIND);
    const uint16_t warnings[] = {172, 287, 289};
    ASSERT_EQ(kind, 2);
    EXPECT_EQ(warnings[kind], 289);
    // The sword training: a duel through the hand-over, won, resumed in the
    // first pass: +4 swordsmanship and message 235.
    ASSERT_EQ(fights_seen.size(), 1u);
    EXPECT_EQ(fights_seen[0].module, "duel");
    EXPECT_EQ(kept_field(first, 0, REALM_PERSON_SWORDSMANSHIP), 54);
    EXPECT_NE(std::find(messages.begin(), messages.end(), 235), messages.end());
    // A rival carried out land for honor (message 3 names it).
    bool rival_acted = false;
    for (const Told& t : told) {
        rival_acted = rival_acted || (t.message == 3 && t.words[1] >= 1 && t.words[1] <= 3);
    }
    EXPECT_TRUE(rival_acted);
    // After every pass the realm's state holds.
    for (int pass = 1; pass <= 8; ++pass) {
        SCOPED_TRACE(pass);
        const std::vector<uint8_t>& image = pass_snapshots[pass];
        EXPECT_EQ(std::memcmp(&image[REALM_PERSONS], &image[REALM_KEPT_PERSONS], REALM_PERSON_AREA_SIZE), 0);
        EXPECT_EQ(word(image, REALM_DISPATCH_MODE), 0);
        EXPECT_EQ(word(image, REALM_TURN_COUNTER), pass);
        EXPECT_EQ(image[REALM_PROVINCE_OWNERS], 255);
        for (int k = 0; k < 4; ++k) {
            for (uint16_t f : {REALM_PERSON_TROOPS, REALM_PERSON_SWORDSMANSHIP, REALM_PERSON_GENERALSHIP,
                               REALM_PERSON_LAND}) {
                EXPECT_GE(kept_field(image, k, f), 1);
                EXPECT_LE(kept_field(image, k, f), 128);
            }
        }
    }
    // A season's event acts: a threat rises in a later pass (message 25 + its kind).
    bool threat = false;
    for (int pass = 3; pass <= 8; ++pass) {
        threat = threat || word(pass_snapshots[pass], REALM_KEPT_THREAT_STRENGTH) != 0;
    }
    EXPECT_TRUE(threat);
    EXPECT_NE(std::find(messages.begin(), messages.end(), 26), messages.end());
}

} // namespace
