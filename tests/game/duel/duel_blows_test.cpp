// Blows, parries and wounds: wound_fighter's counts, falls, knock-back,
// marks, sounds and music, and the blow rules for each blow against each
// guard at the lateral offsets that matter.
#include <gtest/gtest.h>

#include <vector>

#include "game/duel/duel.h"
#include "game/duel/duel_calls.h"
#include "tests/game/duel/bout_rig.h"

namespace {

// Seeds whose first random(2) draw is 0 and 1.
constexpr uint16_t DRAW_0 = 1, DRAW_1 = 5982;

class DuelBlows : public BoutRig {
  protected:
    // Gives image table entries 184 to 191 the recognisable values 0x5000 + n, so a drawn mark can
    // be traced back to its entry. The new `answer` replaces the rig's own, so `flips` has no
    // effect in these tests.
    DuelBlows()
    {
        for (uint16_t n = 184; n < 192; ++n) {
            put16(static_cast<uint16_t>(DUEL_IMAGE_TABLE + 2 * n), static_cast<uint16_t>(0x5000 + n));
        }
        answer = [this](const DuelGfxCall& c) -> uint16_t {
            if (c.entry == GFX_DRAW_IMAGE) {
                // The page has to be noted during the call: the draw record changes between the
                // two marks and is put back afterwards, so reading it later would show one value
                // for both.
                mark_pages.push_back(get8(ClashBuilder::DRAW_RECORD));
            }
            return 0;
        };
    }
    // Fixes the random generator's two state words, so that the next draw is known.
    void seed(uint16_t low)
    {
        put16(10854, low);
        put16(10856, 0);
    }
    std::vector<uint8_t> mark_pages;
};

// Fighter `n` is the one wounded, and `other_heavy` is the heavy flag of the fighter who struck.
// An empty `sounds` also means that no mark is drawn.
struct WoundCase {
    int n;
    int16_t wounds;
    int16_t other_heavy;
    uint16_t seed;
    int16_t expected_wounds;
    int16_t expected_state;
    int16_t knock_back;
    std::vector<uint16_t> sounds;
    std::vector<uint16_t> modes;
};

TEST_F(DuelBlows, WoundCountsKnocksBackMarksAndSounds)
{
    // A plain blow adds one wound. A heavy one adds 1 plus random(2) while the count is below 3:
    // from 1 wound, DRAW_1 gives 1 + 1 + 1 = 3 and DRAW_0 gives 1 + 1 + 0 = 2.
    const WoundCase cases[] = {
        {0, 0, 0, DRAW_1, 1, 39, 8, {26}, {1}},  {1, 0, 0, DRAW_1, 1, 39, -8, {22}, {3}},
        {1, 1, 1, DRAW_1, 3, 39, -8, {22}, {4}}, // the heavy blow's second wound
        {1, 1, 1, DRAW_0, 2, 39, -8, {22}, {4}}, // ... half the time
        {0, 2, 1, DRAW_1, 4, 127, 0, {26}, {}},  // 2 + 2: felled, no music change
        {1, 3, 1, DRAW_1, 4, 127, 0, {22}, {}},  // 3 wounds: exactly one more
        {0, 4, 1, DRAW_1, 4, 50, 0, {}, {}},     // felled already: nothing
    };
    for (const WoundCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "fighter " << c.n << " wounds " << c.wounds << " heavy "
                                        << c.other_heavy << " seed " << c.seed);
        // The cases share one rig, so the records of the case before must go: played() reads
        // `stand_ins` and modes() reads `sounds`.
        stand_ins.clear();
        sounds.clear();
        mark_pages.clear();
        graphics.clear();
        seed(c.seed);
        // Starts on page 1, so the checks below can tell a page that was switched and restored
        // from one left at 0.
        put16(ClashBuilder::DRAW_RECORD, 1);
        // Both counts are cleared first, so that the other fighter has no wounds left from an
        // earlier case when the music is chosen.
        set_fighter(DUEL_FIGHTER_WOUNDS, 0, 0);
        set_fighter(DUEL_FIGHTER_WOUNDS, 1, 0);
        set_fighter(DUEL_FIGHTER_WOUNDS, c.n, c.wounds);
        set_fighter(DUEL_FIGHTER_HEAVY, 1 - c.n, c.other_heavy);
        // State 50 is neither the hit state nor a fall, so the last case can show that a felled
        // fighter's state is left alone.
        set_fighter(DUEL_FIGHTER_STATE, c.n, 50);
        place(160, 120, 160, 80);
        call(wound_fighter, {static_cast<uint16_t>(c.n)});
        EXPECT_EQ(fighter(DUEL_FIGHTER_WOUNDS, c.n), c.expected_wounds);
        EXPECT_EQ(fighter(DUEL_FIGHTER_STATE, c.n), c.expected_state);
        // The knock-back drives the fighters apart: the player goes from 120 to 128, the opponent
        // from 80 to 72.
        EXPECT_EQ(fighter(DUEL_FIGHTER_Y, c.n), (c.n == 0 ? 120 : 80) + c.knock_back);
        EXPECT_EQ(played(), c.sounds);
        EXPECT_EQ(modes(), c.modes);
        std::vector<DuelGfxCall> marks = graphics_of(GFX_DRAW_IMAGE);
        if (c.sounds.empty()) {
            EXPECT_TRUE(marks.empty());
            continue;
        }
        ASSERT_EQ(marks.size(), 2u);
        // Four marks for each fighter, chosen by the new wound count: 184 to 187 for the opponent,
        // 188 to 191 for the player. A player with one wound gets 187 + 1 = 188, so the table
        // value is 0x50BC.
        uint16_t image = static_cast<uint16_t>((c.n == 0 ? 187 : 183) + c.expected_wounds);
        for (const DuelGfxCall& m : marks) {
            EXPECT_EQ(m.args[0], ClashBuilder::DRAW_RECORD);
            EXPECT_EQ(m.args[1], c.n == 0 ? 2 : 270);
            EXPECT_EQ(m.args[2], 2);
            EXPECT_EQ(m.args[3], 0x5000 + image);
        }
        // The mark is drawn first on the page the record held and then on the other, so it stays
        // visible when the pages alternate.
        EXPECT_EQ(mark_pages, (std::vector<uint8_t>{1, 0})) << "both pages";
        EXPECT_EQ(get16(ClashBuilder::DRAW_RECORD), 1) << "the page comes back";
    }
}

enum class Result { wound, miss, parry };

// `defender_attack` is the button the defender holds, 2 being the one that makes a guard state
// count. `parry_state` and `recoil` are the new states of defender and attacker, and are used only
// by parry rows.
struct BlowCase {
    const char* what;
    int16_t attacker_state;
    int16_t attacker_heavy;
    int16_t defender_attack;
    int16_t defender_state;
    int16_t lateral;
    int16_t reach;
    Result result;
    int16_t parry_state = 0, recoil = 0;
};

TEST_F(DuelBlows, EachBlowLandsParriesOrMisses)
{
    // In these rows A reaches one step to either side, B reaches 0 and 1 but not -1, and C reaches
    // 0 and -1 but not 1. A parry needs the matching guard, button 2 and a blow that is not heavy;
    // the middle guard also stops B at one step aside.
    const BlowCase cases[] = {
        {"A lands", 71, 0, 0, 2, 0, 1, Result::wound},
        {"A reaches one step aside", 71, 0, 0, 2, -1, 1, Result::wound},
        {"A misses two steps aside", 71, 0, 0, 2, 2, 1, Result::miss},
        {"A misses two steps to the other side", 71, 0, 0, 2, -2, 1, Result::miss},
        {"A misses out of depth", 71, 0, 0, 2, 0, 0, Result::miss},
        {"A parried by the middle guard", 71, 0, 2, 124, 0, 1, Result::parry, 118, 72},
        {"A heavy is never parried", 71, 1, 2, 124, 0, 1, Result::wound},
        {"A not parried by the left guard", 71, 0, 2, 125, 0, 1, Result::wound},
        {"A guard state without button 2", 71, 0, 0, 124, 0, 1, Result::wound},
        {"A middle guard one step aside", 71, 0, 2, 124, 1, 1, Result::wound},
        {"B lands", 83, 0, 0, 2, 0, 1, Result::wound},
        {"B misses at -1", 111, 0, 0, 2, -1, 1, Result::miss},
        {"B parried by the left guard", 83, 0, 2, 125, 0, 1, Result::parry, 120, 84},
        {"B parried by the middle guard one step aside", 111, 0, 2, 124, 1, 1, Result::parry, 118, 84},
        {"B left guard one step aside", 83, 0, 2, 125, 1, 1, Result::wound},
        {"C lands", 94, 0, 0, 2, 0, 1, Result::wound},
        {"C misses at 1", 116, 0, 0, 2, 1, 1, Result::miss},
        {"C parried by the right guard", 94, 0, 2, 126, 0, 1, Result::parry, 122, 95},
        {"C right guard one step aside", 116, 0, 2, 126, -1, 1, Result::wound},
        {"C heavy", 116, 1, 2, 126, 0, 1, Result::wound},
        {"no blow", 70, 1, 0, 2, 0, 1, Result::miss},
    };
    // Each case runs with the roles both ways round. The expected states and the sign of `lateral`
    // stay the same, so the rules may not depend on which fighter defends.
    for (int defender = 0; defender < 2; ++defender) {
        for (const BlowCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", defender " << defender);
            int attacker = 1 - defender;
            stand_ins.clear();
            // A draw of 0 keeps a heavy blow to a single wound, so the wound rows can all expect
            // exactly 1.
            seed(DRAW_0);
            set_fighter(DUEL_FIGHTER_WOUNDS, defender, 0);
            set_fighter(DUEL_FIGHTER_STATE, attacker, c.attacker_state);
            set_fighter(DUEL_FIGHTER_HEAVY, attacker, c.attacker_heavy);
            set_fighter(DUEL_FIGHTER_STATE, defender, c.defender_state);
            // The offset is written directly, and `b.reach` below too, so the rules are tested
            // without positions or duel_bout_relations.
            put16(DUEL_LATERAL_STEPS, static_cast<uint16_t>(c.lateral));
            DuelBout b;
            // The defender's previous state equals its present one, as if it had already stood
            // there in the pass before.
            b.previous[defender] = c.defender_state;
            b.attack[defender] = c.defender_attack;
            b.reach = c.reach;
            duel_blow_rules(b, defender);
            bool striking = c.attacker_state != 70;
            switch (c.result) {
            case Result::wound:
                EXPECT_EQ(fighter(DUEL_FIGHTER_WOUNDS, defender), 1);
                EXPECT_EQ(fighter(DUEL_FIGHTER_STATE, defender), DUEL_STATE_HIT);
                break;
            case Result::miss:
                EXPECT_EQ(fighter(DUEL_FIGHTER_WOUNDS, defender), 0);
                EXPECT_EQ(fighter(DUEL_FIGHTER_STATE, defender), c.defender_state);
                EXPECT_EQ(fighter(DUEL_FIGHTER_STATE, attacker), c.attacker_state);
                break;
            case Result::parry:
                EXPECT_EQ(fighter(DUEL_FIGHTER_WOUNDS, defender), 0);
                EXPECT_EQ(fighter(DUEL_FIGHTER_STATE, defender), c.parry_state);
                EXPECT_EQ(fighter(DUEL_FIGHTER_STATE, attacker), c.recoil);
                // The attacker is held longer than the defender after a parry, 4 against 2.
                EXPECT_EQ(b.hold[defender], 2);
                EXPECT_EQ(b.hold[attacker], 4);
                EXPECT_EQ(b.parried, 1);
                EXPECT_EQ(played(), (std::vector<uint16_t>{18}));
                break;
            }
            if (c.result != Result::parry) {
                EXPECT_EQ(b.parried, 0);
                // A strike that lands or misses uses up the heavy flag. State 70 is not yet a
                // strike, so its flag of 1 must survive.
                EXPECT_EQ(fighter(DUEL_FIGHTER_HEAVY, attacker), striking ? 0 : c.attacker_heavy)
                    << "the heavy flag lasts to the strike's check";
            }
        }
    }
}

TEST_F(DuelBlows, HeavyWindUpOnlyWhenEnteredByAdvancingAndSwishes)
{
    // The flag is set only on going from 66 to 67, 78 to 79 or 89 to 90. Coming from elsewhere (2
    // to 67), staying (67 to 67) or advancing between other states (67 to 68) leaves it at 0.
    const struct {
        int16_t previous, state, heavy;
    } cases[] = {{66, 67, 1}, {78, 79, 1}, {89, 90, 1}, {2, 67, 0}, {67, 68, 0}, {67, 67, 0}, {69, 70, 0}};
    for (const auto& c : cases) {
        set_fighter(DUEL_FIGHTER_HEAVY, 1, 0);
        set_fighter(DUEL_FIGHTER_STATE, 1, c.state);
        set_fighter(DUEL_FIGHTER_STATE, 0, 2);
        DuelBout b;
        b.previous[1] = c.previous;
        // The same call that judges the other fighter's strike also looks after the wind-up of the
        // fighter it is given, here fighter 1.
        duel_blow_rules(b, 1);
        EXPECT_EQ(fighter(DUEL_FIGHTER_HEAVY, 1), c.heavy) << c.previous << " to " << c.state;
    }
    // The first five states make the swish, sound 28; 70 is there to show that a neighbouring
    // state is silent.
    for (int16_t state : {69, 81, 92, 110, 115, 70}) {
        stand_ins.clear();
        set_fighter(DUEL_FIGHTER_STATE, 0, state);
        DuelBout b;
        duel_blow_rules(b, 0);
        EXPECT_EQ(played(), state == 70 ? std::vector<uint16_t>{} : std::vector<uint16_t>{28}) << state;
    }
}

// Depth goes 120 - 112 = 8, then 16, then 24. The first two passes wound; at 24 the reach is 0, so
// the third does not.
TEST_F(DuelBlows, StrikeHeldOverPassesWoundsAgainUntilTheKnockBackEndsTheReach)
{
    // The opponent holds strike A; the player, hit, is knocked back 8 each
    // time until the fighters are 24 apart in depth.
    seed(DRAW_0);
    set_fighter(DUEL_FIGHTER_STATE, 1, 71);
    place(160, 120, 160, 112);
    std::vector<int16_t> wounds;
    for (int pass = 0; pass < 3; ++pass) {
        DuelBout b;
        // Must come before the blow rules in each pass, because it works out the reach from the
        // depth that the last knock-back left.
        duel_bout_relations(b);
        // A hit puts the player in the hit state, so the stance is restored to give each pass the
        // same defender.
        set_fighter(DUEL_FIGHTER_STATE, 0, 2);
        b.previous[0] = 2;
        duel_blow_rules(b, 0);
        wounds.push_back(fighter(DUEL_FIGHTER_WOUNDS, 0));
    }
    EXPECT_EQ(wounds, (std::vector<int16_t>{1, 2, 2}));
    EXPECT_EQ(fighter(DUEL_FIGHTER_Y, 0), 136);
}

} // namespace
