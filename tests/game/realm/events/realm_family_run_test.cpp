// The family events run whole through mod_run_game with the events' own
// routines in their slots: a rival's demand that the player refuses turns
// into a plan that falls due at his turn and is fought as a melee, and the
// bride offer taken from the player's choices, won in a melee or closed
// for a full family. The stand-in screens wait for their keys through the
// host's frames; the keys are scripted as each box or menu comes up.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "game/realm/core/realm_data.h"
#include "game/realm/core/realm_entry.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/support/realm_bench.h"
#include "tests/support/realm_tables.h"

namespace {

constexpr uint16_t ENTER = 0x1C0D;
constexpr uint32_t HEIR = 0x400, DAUGHTER = 0x800, WIFE = 0x1000;
constexpr uint16_t ENTRY0 = REALM_PERSON_PLANS;

constexpr uint32_t member(uint32_t name, uint32_t house, uint32_t kind, uint32_t tenths)
{
    return name | house << 7 | kind | tenths << 13;
}

uint16_t word(const std::vector<uint8_t>& image, uint16_t at)
{
    return static_cast<uint16_t>(image[at] | image[at + 1] << 8);
}
int16_t kept_field(const std::vector<uint8_t>& image, int k, uint16_t f)
{
    return static_cast<int16_t>(word(image, realm_kept_person_field(k, f)));
}
uint32_t kept_member(const std::vector<uint8_t>& image, int k, int i)
{
    uint16_t at = realm_kept_person_field(k, static_cast<uint16_t>(REALM_PERSON_FAMILY + 4 * i));
    return word(image, at) | static_cast<uint32_t>(word(image, static_cast<uint16_t>(at + 2))) << 16;
}

// The generator state whose next realm_random_below(n) draws d.
uint32_t state_before_draw(uint16_t n, uint16_t d)
{
    uint32_t inverse = 1;
    for (int i = 0; i < 5; ++i) {
        inverse *= 2u - 214013u * inverse;
    }
    for (uint32_t v = 0; v < 0x8000; ++v) {
        if (static_cast<uint16_t>((v * n) >> 15) == d) {
            return ((v << 16) - 2531011u) * inverse;
        }
    }
    return 0;
}

struct Person {
    int16_t location;
    int16_t land;
    std::array<uint32_t, 4> family;
};

class FamilyRun : public RealmBench {
  protected:
    // The rivals' table: nothing (code 22) but, when `demanding`, code 137
    // (at the rival's own seat, no wait), which it prefers while the
    // action is open to it.
    void set_up(bool demanding)
    {
        auto put16 = [this](uint16_t at, uint16_t v) { realm.put16(at, v); };
        auto put8 = [this](uint16_t at, uint8_t v) { realm.put8(at, v); };
        write_realm_tables({put16, put8});
        for (int i = 9; i < 24; ++i) {
            if (i != 16) {
                write_decision_entry({put16, put8}, i, {22, 0, 4, 0, 0, 100, 0, 0});
            }
        }
        if (demanding) {
            write_decision_entry({put16, put8}, 9, {137, 0, 4, 0, 0, 127, 0, 0});
            // The entry a rival's seizure on the player may turn into.
            write_decision_entry({put16, put8}, 5, {133, 0, 4, 0, 0, -128, 0, 0});
        }
        real_events = true;
        prepare();
        programs.title_codes = {1};
        title_leaves = {{{hand_over::START_KIND, 1}, {hand_over::DIFFICULTY, 0}}};
        stand_ins.on_wait = [this](uint16_t style) { answer(style); };
        stand_ins.on_call = [this](const RealmStandInCall& call) {
            if (call.name == "realm_read_key") {
                press(ENTER);
            }
        };
    }

    // A box takes Enter; a menu the entry `choose` gives, else the first
    // one offered.
    void answer(uint16_t style)
    {
        auto last =
            std::find_if(stand_ins.calls.rbegin(), stand_ins.calls.rend(), [](const RealmStandInCall& c) {
                return c.name.rfind("realm_message", 0) == 0 || c.name == "realm_menu_choice";
            });
        if (last == stand_ins.calls.rend() || last->name != "realm_menu_choice") {
            press(ENTER);
            return;
        }
        menus.push_back(style);
        std::vector<uint16_t> flags(last->words.begin() + 3, last->words.end());
        int entry = choose ? choose(style, flags) : -1;
        if (entry < 0) {
            entry = static_cast<int>(
                std::find_if(flags.begin(), flags.end(), [](uint16_t f) { return f != 0; }) - flags.begin());
        }
        press(static_cast<uint16_t>((entry + 2) << 8 | ('0' + entry)));
    }

    // The realm the restore at start loads: the player and one rival.
    void load_realm(const Person& player, const Person& rival,
                    const std::vector<std::pair<uint16_t, uint16_t>>& more)
    {
        auto put = [](int k, const Person& who) {
            PersonRecord p;
            p.age = 300;
            p.honor = 40;
            p.troops = 40;
            p.swordsmanship = 40;
            p.generalship = 40;
            p.land = who.land;
            p.province = static_cast<int16_t>(12 + 10 * k);
            p.location = who.location;
            p.travel_mode = 1;
            p.nature = 1;
            p.family = who.family;
            p.name_index = static_cast<int16_t>(1 + k);
            write_person(PersonAreaKind::kept, k, p);
            write_person(PersonAreaKind::live, k, p);
            pc_write16(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_PERSON_ACTIVE_FLAGS + 2 * k), 1);
        };
        put(0, player);
        put(1, rival);
        for (int k = 0; k < 6; ++k) {
            pc_write16(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_PERSON_PLANS + 14 * k), 0x1212);
        }
        std::vector<std::pair<uint16_t, uint16_t>> words = {
            {REALM_GAME_STAGE, 1},
            {REALM_PERSON_COUNT, 2},
            {REALM_CANDIDATE_COUNTDOWN, 0xFFFF},
            {REALM_CANDIDATE_NAME, 0},
            {REALM_PERIOD_COUNTDOWN, 30},
            {REALM_KEPT_PERIOD_COUNTER, 2},
            {REALM_PERIOD_COUNTER, 2},
            {REALM_PARTICIPANT, 0},
            {REALM_LAST_STAGE_CHANGE_KIND, 0},
            {REALM_LAST_RANK, 0xFFFF},
            {REALM_LAST_THREAT_KIND, 0},
            {REALM_LAST_CHALLENGER_KIND, 0},
            {REALM_LAST_CANDIDATE_KIND, 0},
            {REALM_LAST_FORCE_PERSON, 0},
            {REALM_PLAN_COUNTDOWN, 20},
            {REALM_PLAYER_JUST_MARRIED, 0},
            {REALM_CHALLENGE_OFFERED + 2, 0},
        };
        words.insert(words.end(), more.begin(), more.end());
        for (auto [at, v] : words) {
            pc_write16(REALM_DATA_SEGMENT, at, v);
        }
        pc_write8(REALM_DATA_SEGMENT, REALM_PROVINCE_OWNERS, 255);
        for (int p = 1; p <= 48; ++p) {
            pc_write8(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), 8);
        }
    }

    std::vector<RealmStandInCall> boxes(uint16_t style) const
    {
        std::vector<RealmStandInCall> out;
        for (const RealmStandInCall& c : stand_ins.calls) {
            if (c.name.rfind("realm_message", 0) == 0 && c.words[0] == style) {
                out.push_back(c);
            }
        }
        return out;
    }

    std::function<int(uint16_t menu, const std::vector<uint16_t>& flags)> choose;
    std::vector<uint16_t> menus;
};

// The home menu's land for honor, or honor for land when the land is low.
int stay_home(uint16_t menu, const std::vector<uint16_t>& flags)
{
    if (menu == 1) {
        return flags[3] != 0 ? 3 : 4;
    }
    return -1;
}

TEST_F(FamilyRun, ARefusedDemandFallsDueAtThePlayersTurnAndIsFoughtAsAMelee)
{
    set_up(true);
    choose = [](uint16_t menu, const std::vector<uint16_t>& flags) {
        return menu == 96 ? 1 : menu == 95 ? 0 : stay_home(menu, flags);
    };
    stand_ins.save_restore = [this](uint16_t) -> uint16_t {
        load_realm({0, 100, {member(5, 0, WIFE, 300), member(6, 0, HEIR, 80), 0, 0}}, {1, 60, {}}, {});
        return 1;
    };
    fights = {{{{hand_over::FIGHT_WON, 1}, {hand_over::FIGHT_LOST, 0}, {hand_over::FIGHT_WITHDREW, 0}}, 1}};
    // The host's seed 3: the rival's first choice turns into a disgrace
    // (the player gives way), its next one is the seizure; the plan's
    // countdowns 5 and 6 run down over the player's next eleven turns.
    stop_after_passes = 26;
    frame_budget = 200000;
    host.host()->random_seed = 3;
    ASSERT_EQ(run(), -3);
    // The demand, refused: the plan stands in entry 0 with its countdowns.
    auto demand = std::find(menus.begin(), menus.end(), 96);
    ASSERT_NE(demand, menus.end()) << "the rival made no demand";
    size_t planned = 0;
    for (size_t pass = 0; pass < pass_snapshots.size() && planned == 0; ++pass) {
        const std::vector<uint8_t>& s = pass_snapshots[pass];
        if (s[ENTRY0] == 137 && s[ENTRY0 + 2] == 1) {
            planned = pass;
            EXPECT_EQ(kept_field(s, 1, REALM_PERSON_PENDING_CODE), 26);
            EXPECT_EQ(kept_field(s, 1, REALM_PERSON_TRAVEL_MODE), 2);
            EXPECT_EQ(word(s, REALM_CHALLENGE_OFFERED + 2), 137);
        }
    }
    ASSERT_NE(planned, 0u) << "no plan 137 entered";
    // Plan 137 carried out once, from the player's turn (only his turn
    // steps entry 0), as a melee in his house through the fake melee.
    EXPECT_EQ(count_trace(trace_id(0x119E, 0x0BE6)), 1);
    ASSERT_EQ(fights_seen.size(), 1u);
    EXPECT_EQ(fights_seen[0].module, "melee");
    EXPECT_EQ(fights_seen[0].hand_over[hand_over::MELEE_MISSION / 2], 13);
    std::vector<RealmStandInCall> won = boxes(190);
    ASSERT_EQ(won.size(), 1u);
    EXPECT_EQ(won[0].words[1], 1);
    uint16_t a = won[0].words[3];
    EXPECT_GE(a, 20);
    EXPECT_LE(a, 28);
    // The pass the plan fell due in: the entry free, the rival free and
    // poorer by the land it paid.
    size_t due = planned;
    while (due < pass_snapshots.size() && pass_snapshots[due][ENTRY0] == 137) {
        ++due;
    }
    ASSERT_LT(due, pass_snapshots.size());
    const std::vector<uint8_t>& after = pass_snapshots[due];
    EXPECT_EQ(kept_field(after, 1, REALM_PERSON_PENDING_CODE), 18);
    EXPECT_EQ(kept_field(after, 1, REALM_PERSON_LAND),
              kept_field(pass_snapshots[due - 1], 1, REALM_PERSON_LAND) - a);
    for (const std::vector<uint8_t>& s : pass_snapshots) {
        EXPECT_EQ(realm_state_faults(s), "");
    }
}

// The player at person 5's seat, an offer standing: the visit menu offers
// the bride; the pursuit's first draw is made to offer the melee.
class BrideRun : public FamilyRun {
  protected:
    void pursue(const std::array<uint32_t, 4>& family)
    {
        set_up(false);
        choose = [this](uint16_t menu, const std::vector<uint16_t>& flags) {
            if (menu == 29 && flags[3] != 0 && !taken) {
                taken = true;
                uint32_t s = state_before_draw(100, 10);
                pc_write16(REALM_DATA_SEGMENT, REALM_RANDOM_STATE, static_cast<uint16_t>(s));
                pc_write16(REALM_DATA_SEGMENT, REALM_RANDOM_STATE + 2, static_cast<uint16_t>(s >> 16));
                return 3;
            }
            return menu == 223 ? 0 : stay_home(menu, flags);
        };
        stand_ins.save_restore = [this, family](uint16_t) -> uint16_t {
            load_realm({5, 100, family}, {1, 60, {}},
                       {{REALM_CANDIDATE_NAME, 0x0900},
                        {REALM_CANDIDATE_HONOR, 80},
                        {REALM_CANDIDATE_PRICE, 12},
                        {REALM_CANDIDATE_HOUSE, 1},
                        {REALM_CANDIDATE_COUNTDOWN, 15}});
            return 1;
        };
        fights = {
            {{{hand_over::FIGHT_WON, 1}, {hand_over::FIGHT_LOST, 0}, {hand_over::FIGHT_WITHDREW, 0}}, 1}};
        stop_after_passes = 4;
        frame_budget = 200000;
        host.host()->random_seed = 7;
        ASSERT_EQ(run(), -3);
        ASSERT_TRUE(taken) << "the bride was never offered";
    }
    // The first pass after the pursuit.
    const std::vector<uint8_t>& after() const
    {
        for (const std::vector<uint8_t>& s : pass_snapshots) {
            if (word(s, REALM_CANDIDATE_NAME) == 0) {
                return s;
            }
        }
        return pass_snapshots.back();
    }
    bool taken = false;
};

TEST_F(BrideRun, TheBrideOptionWonInAMeleeWedsThePlayer)
{
    pursue({member(6, 0, HEIR, 80), 0, 0, 0});
    ASSERT_EQ(fights_seen.size(), 1u);
    EXPECT_EQ(fights_seen[0].module, "melee");
    EXPECT_EQ(fights_seen[0].hand_over[hand_over::MELEE_MISSION / 2], 25);
    EXPECT_EQ(boxes(155).size(), 1u);
    const std::vector<uint8_t>& s = after();
    uint32_t wife = kept_member(s, 0, 1);
    EXPECT_EQ(wife & 0x1C7F, WIFE | 0x800 | 9) << std::hex << wife;
    EXPECT_EQ((wife >> 7) & 7, 0u);
    EXPECT_EQ(kept_field(s, 0, REALM_PERSON_LAND), 100 - 12);
    EXPECT_EQ(word(s, REALM_PLAYER_JUST_MARRIED), 1);
    EXPECT_EQ(word(s, REALM_CANDIDATE_COUNTDOWN), 0xFFFF);
    EXPECT_EQ(word(s, REALM_DECISION_CODE), 18);
    EXPECT_EQ(realm_state_faults(s), "");
}

TEST_F(BrideRun, AFullFamilyClosesTheOfferWithoutAWedding)
{
    const std::array<uint32_t, 4> full = {member(6, 0, HEIR, 80), member(7, 0, DAUGHTER, 60),
                                          member(8, 0, DAUGHTER, 40), member(10, 0, 0, 20)};
    pursue(full);
    ASSERT_EQ(fights_seen.size(), 1u) << "the melee is fought all the same";
    EXPECT_TRUE(boxes(155).empty());
    const std::vector<uint8_t>& s = after();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(kept_member(s, 0, i) & 0x1FFF, full[static_cast<size_t>(i)] & 0x1FFF) << i;
    }
    EXPECT_EQ(kept_field(s, 0, REALM_PERSON_LAND), 100);
    EXPECT_EQ(word(s, REALM_PLAYER_JUST_MARRIED), 0);
    EXPECT_EQ(word(s, REALM_CANDIDATE_NAME), 0);
    EXPECT_EQ(word(s, REALM_CANDIDATE_COUNTDOWN), 0xFFFF);
    EXPECT_EQ(realm_state_faults(s), "");
}

} // namespace
