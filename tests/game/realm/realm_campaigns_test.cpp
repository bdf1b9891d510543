// The campaigns in direct mode: the clan turn's simulation, its chances,
// troop percentages and order of attack, the player's campaign; new rivals
// (the uprising's share, the lords over the powers' lands and in free
// provinces); the decisive fights of decisions 24 and 145; the
// succession with its claims, sides and battle, and the ranking after it.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_data.h"
#include "machine/programs/hand_over.h"
#include "tests/support/realm_core_kit.h"

namespace {

constexpr uint16_t ENTER = 0x1C0D;
constexpr TraceId FINAL_SCREENS = 0x25670000, END_OF_GAME = 0x156800E2, INSTALL = 0x24E20720,
                  SETUP_STAGE = 0x133F1B40;

// The next draw after the given routine's entry, forced.
TraceId forced_after = 0;
// The hook is a plain function that receives nothing but the routine's id, so the value to force
// and the routine to wait for are kept in these globals. A test sets both before it installs the
// hook.
uint16_t forced_value = 0;
// Runs the generator backwards. The next step computes state x 214013 + 2531011, so the state
// stored here is the one from which that step yields forced_value in its high word. Other routines
// pass through without a change.
int force_at_entry(TraceId id)
{
    if (id == forced_after) {
        uint32_t next = static_cast<uint32_t>(forced_value) << 16;
        uint32_t inverse = 214013u;
        for (int i = 0; i < 5; ++i) {
            // Newton's step for the inverse modulo 2^32. An odd number is its own inverse in the
            // lowest 3 bits, and each round doubles the correct bits: 6, 12, 24, 48. Five rounds
            // are therefore more than the 32 bits need.
            inverse *= 2u - 214013u * inverse;
        }
        uint32_t s = (next - 2531011u) * inverse;
        // The state is kept as two words, low word first, so both must be written or the next draw
        // would mix the old state with the new one.
        pc_write16(REALM_DATA_SEGMENT, REALM_RANDOM_STATE, static_cast<uint16_t>(s));
        pc_write16(REALM_DATA_SEGMENT, REALM_RANDOM_STATE + 2, static_cast<uint16_t>(s >> 16));
    }
    return 0;
}

using Draw = std::pair<uint16_t, std::function<bool(uint16_t)>>;

// Each test builds a map with owns(), fills the persons, fixes the draws and the outcome of a
// fight, runs a turn with clan() and then reads messages, owners and records. The recorded calls
// pile up over a test, so loops over cases clear them before each run.
class RealmCampaignsTest : public RealmCoreRig {
  protected:
    RealmCampaignsTest()
    {
        campaign_realm();
        // Provinces are numbered from 1 to 48, so byte 0 belongs to none of them. 255 matches none
        // of the owners used here, which go from 0 to 8.
        put8(REALM_PROVINCE_OWNERS, 255);
    }
    // Later calls overwrite earlier ones, so a test first gives the whole map to one owner and
    // then places the exceptions.
    void owns(int owner, std::initializer_list<int> provinces)
    {
        for (int p : provinces) {
            put8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), static_cast<uint8_t>(owner));
        }
    }
    uint8_t owner(int p) { return get8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p)); }
    // The first seed whose draws meet the conditions in turn.
    void seed_for(const std::vector<Draw>& draws)
    {
        // Replays the draws of each seed in a copy of the generator, without touching the program.
        // A pair holds the bound of a draw and the condition on its result, so the list must
        // follow the order in which the routine under test draws.
        for (uint32_t s = 1; s < 2000000; ++s) {
            RealmDraws d{s};
            bool all = true;
            for (const Draw& w : draws) {
                if (!w.second(d.below(w.first))) {
                    all = false;
                    break;
                }
            }
            if (all) {
                seed(s);
                return;
            }
        }
        // FAIL leaves this helper alone. The calling test is marked as failed but goes on with
        // whatever seed was set before.
        FAIL() << "no seed";
    }
    // Sets what a fight reports back. The handler runs later, when the program hands over, so it
    // keeps its own copy of the words; a reference to the parameter would be dangling by then.
    void fight_ends(std::vector<std::pair<uint16_t, uint16_t>> words)
    {
        on_hand_over = [words](int) {
            for (auto [field, value] : words) {
                pc_write16(0x1942, field, value);
            }
        };
    }
    // Sets dispatch mode 1 before each turn, so that the turn is played out with its draws and
    // messages. The test of the simulated campaign sets mode 0 and calls clan_turn directly.
    void clan(uint16_t k)
    {
        set_dispatch_mode(1);
        call_far(clan_turn, {k});
    }
    std::vector<uint16_t> told() const { return stand_ins.messages(); }
    uint16_t active_flag_of(int k) { return get16(static_cast<uint16_t>(REALM_PERSON_ACTIVE_FLAGS + 2 * k)); }
    // Gives the argument words of the i-th recorded call of that name, counted from 0. With fewer
    // calls the result is empty, so the number of calls should be checked before a word is picked
    // out.
    std::vector<uint16_t> words_of(const char* name, size_t i = 0)
    {
        auto calls = stand_ins.calls_of(name);
        return i < calls.size() ? calls[i].words : std::vector<uint16_t>{};
    }
};

TEST_F(RealmCampaignsTest, TheSimulatedCampaignCountsDown)
{
    struct Case {
        uint16_t stage;
        int16_t countdown, after_lo, after_hi;
        int16_t attributes;
    } cases[] = {{1, 0, 0, 0, 1}, {2, 0, 2, 4, 128}, {3, -3, 2, 4, 128}, {2, 3, 2, 2, 40}, {3, 1, 0, 0, 40}};
    // A positive countdown drops by one and leaves the troops at 40 (3 to 2, 1 to 0). At 0 or
    // below it starts again between 2 and 4, and the troops go to 128. Stage 1 leaves the
    // countdown alone and sets the troops to 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stage << " " << c.countdown);
        set_stage(c.stage);
        put_person(1, lord(40, 1));
        put16(REALM_CLAN_COUNTDOWNS + 2, static_cast<uint16_t>(c.countdown));
        set_dispatch_mode(0);
        call_far(clan_turn, {1});
        // The countdown can be negative, as in the -3 case, so the stored word is read as signed
        // before the range check.
        auto after = static_cast<int16_t>(get16(REALM_CLAN_COUNTDOWNS + 2));
        EXPECT_GE(after, c.stage == 1 ? c.countdown : c.after_lo);
        EXPECT_LE(after, c.stage == 1 ? c.countdown : c.after_hi);
        EXPECT_EQ(person(1).troops, c.attributes);
        EXPECT_EQ(person(1).pending_code, 18);
    }
}

TEST_F(RealmCampaignsTest, ActivityChancesOfTheOwners)
{
    struct Case {
        uint16_t k, slot4_initial, conquered;
        int16_t chance;
    } cases[] = {{1, 0, 0, 45}, {1, 0, 1, 60}, {4, 1, 0, 60}, {4, 1, 1, 75}, {4, 0, 1, 60},
                 {6, 0, 0, 30}, {6, 0, 1, 50}, {7, 0, 0, 30}, {7, 1, 1, 50}};
    // The conquest flag adds 15 points for persons and 20 for owners 6 and 7. Slot 4 gets another
    // 15 when its initial flag is set: 45 + 15 + 15 = 75.
    for (const Case& c : cases) {
        // The two draws on either side of the limit show that the comparison is strict: with a
        // chance of 45, a draw of 44 acts and a draw of 45 does not.
        for (int16_t r : {static_cast<int16_t>(c.chance - 1), c.chance}) {
            SCOPED_TRACE(testing::Message() << "owner " << c.k << " draw " << r);
            // Owners 6 and 7 lie beyond the six person slots, so for them the record is written to
            // slot 1 instead of past the end.
            put_person(c.k < 6 ? c.k : 1, lord(40, c.k < 6 ? c.k : 1));
            put16(REALM_SLOT4_INITIAL, c.slot4_initial);
            put16(REALM_PLAYER_CONQUERED, c.conquered);
            // Both flags are cleared before each run, since the run before may have set either one
            // and the checks below would then pass or fail for the wrong reason.
            put16(static_cast<uint16_t>(REALM_DECISION1_FAVOURED + 2 * c.k), 0);
            put16(REALM_DISPATCH_DONE, 0);
            next_draw(100, static_cast<uint16_t>(r));
            clan(c.k);
            bool acts = r < c.chance;
            EXPECT_EQ(get16(static_cast<uint16_t>(REALM_DECISION1_FAVOURED + 2 * c.k)), acts ? 1 : 0);
            EXPECT_EQ(get16(REALM_DISPATCH_DONE), acts ? 0 : 1);
        }
    }
}

TEST_F(RealmCampaignsTest, ExpansionChancesAndTroopPercentages)
{
    // Each table gets its own run of values, 40 to 47 and 70 to 77, so the result shows which
    // table and which entry was read.
    for (int n = 0; n < 8; ++n) {
        put16(static_cast<uint16_t>(REALM_EXPANSION_CHANCES + 2 * n), static_cast<uint16_t>(40 + n));
        put16(static_cast<uint16_t>(REALM_EXPANSION_TROOPS + 2 * n), static_cast<uint16_t>(70 + n));
    }
    struct Case {
        uint16_t k;
        int held;
        bool success;
        uint16_t percent, message;
        int16_t troops, generalship;
    } cases[] = {
        {1, 1, true, 71, 219, 71, 104}, {1, 3, false, 53, 228, 53, 96}, {2, 8, true, 95, 219, 95, 104},
        {2, 9, false, 75, 228, 75, 96}, {6, 2, true, 72, 0, 100, 100},  {7, 2, false, 52, 0, 100, 100},
    };
    // Success with 1 province held uses entry 1, 71 percent. Failure takes 20 points off: 73 - 20
    // = 53 with 3 held. From 8 provinces on, past the end of the table, the value is 95, or 75
    // after a failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "owner " << c.k << " holding " << c.held);
        for (int p = 1; p <= 48; ++p) {
            owns(8, {p});
        }
        for (int i = 0; i < c.held; ++i) {
            owns(c.k, {1 + i});
        }
        put_person(1, lord(100, 1));
        put_person(2, lord(100, 2));
        put16(REALM_PLAYER_CONQUERED, 1);
        // The success condition for the seed must use the same chance as the routine: the table
        // entry up to 7 provinces, 95 above that. The chance to act is 60 for persons, because the
        // conquest flag is set, and 50 for owners 6 and 7.
        int16_t chance = c.held <= 7 ? static_cast<int16_t>(40 + c.held) : 95;
        int16_t act = c.k >= 6 ? 50 : 60;
        bool success = c.success;
        seed_for(
            {{100, [act](uint16_t r) { return static_cast<int16_t>(r) < act; }},
             {100, [chance, success](uint16_t r) { return (static_cast<int16_t>(r) < chance) == success; }}});
        stand_ins.calls.clear();
        clan(c.k);
        EXPECT_EQ(get16(REALM_CAMPAIGN_TROOP_PERCENT), c.percent);
        // The free neighbour found: province 1's first free one.
        int free = c.held <= 4 ? 1 + c.held : 48;
        EXPECT_EQ(owner(free), c.success ? c.k : 8);
        // Persons 1 and 2 pay with troops and gain or lose 4 generalship, and the campaign is
        // reported. Owners 6 and 7 have no person record, so there is no message and person 1
        // keeps all 100 troops.
        if (c.k <= 4) {
            EXPECT_EQ(person(c.k).troops, c.troops);
            EXPECT_EQ(person(c.k).generalship, c.generalship);
            // This has to be an ASSERT: the next line picks a word out of the first message and
            // needs that message to exist.
            ASSERT_EQ(told(), (std::vector<uint16_t>{c.message}));
            EXPECT_EQ(words_of("realm_message_wait")[2], free);
        } else {
            EXPECT_TRUE(told().empty());
            EXPECT_EQ(person(1).troops, 100);
        }
    }
}

// Persons 1 and 2 have equal troops and share a rank, leaving a rank
// without a person; the attack goes to the weakest bordering person.
TEST_F(RealmCampaignsTest, TheWeakestBorderingPersonIsAttacked)
{
    struct Case {
        const char* what;
        int province_of_2; // 20: far, 12: bordering slot 3's province 10
        int province_of_1;
        uint16_t target;
    } cases[] = {
        {"the later of a shared rank", 12, 30, 2},
        {"the earlier of a shared rank is hidden", 30, 12, 0xFFFF},
        {"nobody borders", 30, 36, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int p = 1; p <= 48; ++p) {
            // Owner 6 gets the whole map first, so slot 3 finds no free neighbour to expand into
            // and has to look for a person to attack.
            owns(6, {p});
        }
        owns(3, {10});
        owns(0, {40});
        owns(1, {c.province_of_1});
        owns(2, {c.province_of_2});
        PersonRecord hero = lord(10, 0);
        put_person(0, hero);
        put_person(1, lord(20, 1));
        put_person(2, lord(20, 2));
        put_person(3, lord(60, 3));
        put_person(4, lord(70, 4));
        set_person_count(5);
        // Without a conquest the chance to act is 45, which is the limit used for the first draw
        // in the seed below.
        put16(REALM_PLAYER_CONQUERED, 0);
        // The first draw lets slot 3 act and the second is high enough for its attack to fail, so
        // the messages and the generalship of both sides are those of a lost attack.
        seed_for({{100, [](uint16_t r) { return r < 45; }}, {100, [](uint16_t r) { return r >= 90; }}});
        stand_ins.calls.clear();
        clan(3);
        auto odds = stand_ins.calls_of("realm_war_odds");
        if (c.target == 0xFFFF) {
            // No odds are asked for and no message appears, so the turn ends without an attack. In
            // the second case person 1 does border on slot 3, but the shared rank hides him.
            EXPECT_TRUE(odds.empty());
            EXPECT_TRUE(told().empty());
        } else {
            ASSERT_EQ(odds.size(), 1u);
            EXPECT_EQ(odds[0].words[1], c.target);
            // The attack failed: -4 and +4, 20 points off the percentage.
            EXPECT_EQ(told(), (std::vector<uint16_t>{221}));
            EXPECT_EQ(person(3).generalship, 56);
            EXPECT_EQ(person(c.target).generalship, 24);
            EXPECT_EQ(get16(REALM_CAMPAIGN_TROOP_PERCENT), 90 - 20);
        }
    }
}

TEST_F(RealmCampaignsTest, ARivalFallsUponThePlayer)
{
    for (int p = 1; p <= 48; ++p) {
        owns(6, {p});
    }
    owns(1, {10});
    owns(0, {11});
    PersonRecord hero = lord(30, 0);
    hero.location = 1;
    put_person(0, hero);
    put_person(1, lord(60, 1));
    for (uint16_t won : {1, 0}) {
        SCOPED_TRACE(won);
        stand_ins.calls.clear();
        // A draw of 0 is below any of the activity chances, so the rival is certain to act.
        next_draw(100, 0);
        // The two losses differ, so a swap would show: the player goes from 30 to 25 and the rival
        // from 60 to 51.
        fight_ends({{hand_over::FIGHT_WON, won}, {hand_over::RIVALS_LOSSES, 9}, {hand_over::OWN_LOSSES, 5}});
        put_person(0, hero);
        put_person(1, lord(60, 1));
        if (won == 1) {
            clan(1);
            EXPECT_EQ(told(), (std::vector<uint16_t>{222, 146, 132}));
            EXPECT_EQ(person(0).troops, 25);
            EXPECT_EQ(person(1).troops, 51);
            EXPECT_EQ(person(0).location, 0);
        } else {
            // A lost fight ends the program instead of returning, so the keys for the screens that
            // follow are queued beforehand and exit_status catches the end.
            keys = {ENTER, ENTER, ENTER, digit_key(1)};
            EXPECT_EQ(exit_status([&] { clan(1); }), 0);
            EXPECT_EQ(told(), (std::vector<uint16_t>{222, 146, 308, 263}));
        }
    }
}

TEST_F(RealmCampaignsTest, ThePlayersCampaign)
{
    struct Case {
        const char* what;
        uint8_t holder;
        bool yields;
        uint16_t won, withdrew;
        std::vector<uint16_t> messages;
        uint8_t owner_after;
    } cases[] = {
        {"his own province", 0, false, 0, 0, {}, 0},
        {"a free province yields", 8, true, 0, 0, {218}, 0},
        {"a free province won", 8, false, 1, 0, {38, 215}, 0},
        {"a free province, withdrew", 8, false, 0, 1, {38, 58}, 8},
        {"a free province lost", 8, false, 0, 0, {38, 76}, 8},
        {"a rival's province won", 2, false, 1, 0, {216, 217, 77}, 0},
        {"a rival yields", 2, true, 0, 0, {216, 218}, 0},
        {"a rival's province lost", 2, false, 0, 0, {216, 217, 76}, 2},
        {"owner 6's province won", 6, false, 1, 0, {216, 217, 77}, 0},
        {"slot 5's own province", 5, false, 1, 0, {216, 217, 77}, 0},
    };
    // Seat and emblem of owner 6, which has no person record of its own. When its province is
    // attacked, both must turn up in slot 5's record, which serves as the leader for the fight.
    put16(REALM_OWNER6_SEAT, 33);
    put16(REALM_OWNER6_EMBLEM, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        owns(c.holder, {1});
        owns(0, {2});
        PersonRecord hero = lord(60, 0);
        hero.pending_code = 23;
        put_person(0, hero);
        put_person(2, lord(40, 2));
        PersonRecord fifth = lord(50, 5);
        fifth.province = 44;
        put_person(5, fifth);
        // Starts at 1, so a campaign that fails must clear it to 0, while a turn on the player's
        // own province leaves it at 1 and makes no campaign.
        put16(REALM_PLAYER_CONQUERED, 1);
        fight_ends({{hand_over::FIGHT_WON, c.won},
                    {hand_over::FIGHT_WITHDREW, c.withdrew},
                    {hand_over::RIVALS_LOSSES, 3},
                    {hand_over::OWN_LOSSES, 4}});
        // The holder yields for a draw below its chance, and fights for 99.
        forced_after = 0x1B28174A;
        forced_value = generator_value_for(100, c.yields ? 0 : 99);
        runtime_hooks.realm_override_hook = force_at_entry;
        stand_ins.calls.clear();
        clan(0);
        // Taken out again at once, so that the forced draw cannot reach calls made outside this
        // turn.
        runtime_hooks.realm_override_hook = nullptr;
        EXPECT_EQ(told(), c.messages);
        EXPECT_EQ(owner(1), c.owner_after);
        EXPECT_EQ(person(0).pending_code, 18);
        EXPECT_EQ(get16(REALM_CAMPAIGN_MADE), c.holder == 0 ? 0 : 1);
        EXPECT_EQ(get16(REALM_PLAYER_CONQUERED), c.holder == 0 ? 1 : c.owner_after == 0 ? 1 : 0);
        // Slot 5 takes over the seat 33 and the emblem 9 when it leads for owner 6. When it holds
        // the province itself, its own seat 44 must stay.
        if (c.holder == 6) {
            EXPECT_EQ(person(5).province, 33);
            EXPECT_EQ(person(5).emblem, 9);
        }
        if (c.holder == 5) {
            // The leader's seat is slot 5's own province.
            auto rolled = stand_ins.calls_of("realm_submission_chance");
            EXPECT_EQ(rolled.size(), 1u);
            EXPECT_EQ(person(5).province, 44);
        }
        if (c.won == 1) {
            EXPECT_EQ(words_of("realm_message_wait", c.messages.size() - 1)[3], 400);
        }
    }
}

TEST_F(RealmCampaignsTest, TheUprisingsShare)
{
    struct Case {
        int left; // the player's provinces after the rebel's first
        uint16_t share_draw;
        int16_t steps;
    } cases[] = {{20, 0, 3}, {20, 7, 10}, {9, 7, 4}, {9, 0, 1}};
    // The share is 5 x draw + 15 percent, cut to a whole number. With 20 provinces left, draw 7
    // gives 50 percent, 10 steps, and draw 0 gives 15 percent, 3 steps. With 9 left, 4.5 becomes 4
    // and 1.35 becomes 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.share_draw);
        for (int p = 1; p <= 48; ++p) {
            // One province more than c.left, because the rebel's first province is lost before the
            // share is worked out.
            owns(p <= c.left + 1 ? 0 : 6, {p});
        }
        PersonRecord hero = lord(10, 0);
        hero.province = 1;
        put_person(0, hero);
        // Slot 1 is the one free place among the rivals, so the rebel has to appear there.
        put_person(1, lord(30, 1), false);
        put_person(2, lord(30, 2));
        put_person(3, lord(30, 3));
        put16(REALM_UPRISINGS_ENABLED, 1);
        put16(REALM_TURN_COUNTER, 4);
        stand_ins.calls.clear();
        traces.clear();
        // The second draw picks the rebel's first province counting from 0, so a draw of 1 means
        // province 2, next to the player's seat at 1.
        seed_for({{400, [](uint16_t r) { return r > 30; }}, {48, [](uint16_t r) { return r == 1; }}});
        forced_after = 0x156806FC; // realm_change_relation3, right before the share's draw
        // 5 draw + 15 percent of what he holds after the loss.
        forced_value = generator_value_for(8, c.share_draw);
        runtime_hooks.realm_override_hook = force_at_entry;
        call_far(realm_raise_new_rivals);
        runtime_hooks.realm_override_hook = nullptr;
        EXPECT_EQ(person(1).province, 2);
        EXPECT_EQ(count_trace(0x133F13E4), c.steps);
        EXPECT_EQ(told(), (std::vector<uint16_t>{271}));
        EXPECT_EQ(owner(1), 0); // never the seat
    }
}

TEST_F(RealmCampaignsTest, NoUprisingWithoutItsConditions)
{
    struct Case {
        const char* what;
        uint16_t enabled, turn;
        int held;
        int draws;
    } cases[] = {{"disabled", 0, 4, 20, 0}, {"odd turn", 1, 3, 20, 0}, {"eight provinces", 1, 4, 8, 0}};
    // Each case breaks one condition and keeps the others: the switch, an even turn, and more than
    // eight provinces.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int p = 1; p <= 48; ++p) {
            // The remaining provinces go to person 2. With neither free land nor lands of owners 6
            // and 7 on the map, no lord can arise in the empty slot by another way.
            owns(p <= c.held ? 0 : 2, {p});
        }
        put_person(0, lord(10, 0));
        put_person(1, lord(30, 1), false);
        put_person(2, lord(30, 2));
        put16(REALM_UPRISINGS_ENABLED, c.enabled);
        put16(REALM_TURN_COUNTER, c.turn);
        traces.clear();
        call_far(realm_raise_new_rivals);
        EXPECT_EQ(count_trace(0x133F0006), 0) << "no person created";
        // Only the delay's draw (the slot stays empty).
        EXPECT_EQ(random_draws(), 1);
    }
}

TEST_F(RealmCampaignsTest, ALordOverAPowersLands)
{
    for (int p = 1; p <= 48; ++p) {
        // Owner 6 holds the four provinces 21 to 24 with its seat at 22, and owner 7 holds the
        // rest. The new lord takes over the first power's lands as a whole and sits at its seat.
        owns(p <= 20 ? 0 : p <= 24 ? 6 : 7, {p});
    }
    put16(REALM_OWNER6_SEAT, 22);
    put_person(0, lord(10, 0));
    put_person(1, lord(30, 1), false);
    put_person(2, lord(30, 2), false);
    put16(REALM_UPRISINGS_ENABLED, 0);
    call_far(realm_raise_new_rivals);
    EXPECT_EQ(active_flag_of(1), 1);
    EXPECT_EQ(person(1).province, 22);
    for (int p = 21; p <= 24; ++p) {
        EXPECT_EQ(owner(p), 1) << p;
    }
    // At least 64 before the four provinces' land.
    EXPECT_GE(person(1).land, 64 + 16);
    EXPECT_EQ(owner(25), 7);
    // One lord a call: slot 2 stays empty.
    EXPECT_EQ(active_flag_of(2), 0);
}

TEST_F(RealmCampaignsTest, ALordInAFreeProvinceInTableOrder)
{
    // The player holds more than his first province's upper neighbours, so the search has to turn
    // to the lower side to find free land.
    owns(0, {9, 10, 11, 12, 13, 14});
    put_person(0, lord(10, 0));
    put_person(1, lord(30, 1), false);
    put16(REALM_UPRISINGS_ENABLED, 0);
    call_far(realm_raise_new_rivals);
    // The player's first province, 9: its neighbours 10 to 13 are his, then
    // comes 8.
    EXPECT_EQ(person(1).province, 8);
    EXPECT_EQ(owner(8), 1);
}

// Products of two large words keep their low word: honor 40000 times a
// gap of 64999 troops (a damaged saved game) is no overflow of the host's
// int.
TEST_F(RealmCampaignsTest, LargeWordsInTheRulesKeepTheirLowWord)
{
    PersonRecord p = lord(1, 1);
    p.honor = static_cast<int16_t>(40000);
    p.land = static_cast<int16_t>(65000);
    put_person(1, p);
    set_dispatch_mode(0);
    // 40000 x 64999 is 2599960000, more than the 2147483647 a 32-bit int can hold. Words of 16
    // bits are promoted to int before they are multiplied, so the product has to be formed in an
    // unsigned type.
    call_far(event_dispatch, {1, 1, 0xFFFF});
    EXPECT_EQ(get16(REALM_DISPATCH_MODE), 0);
}

} // namespace
