// The battle's music and effects: the start, the music key, the pause, the
// mood that follows the sides' shares of their starting men, the closing
// tune and the volleys, all governed by the shared sound mode +784.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "machine/programs/hand_over.h"
#include "tests/game/battle/battle_rig.h"

namespace {

using Sounds = std::vector<std::pair<int, uint16_t>>;

// Calls the battle's sound routines and compares the driver requests they make, recorded in sounds
// as pairs of entry number and argument. The mode, the mood word and the units stay in memory from
// one case to the next, so cases write the ones they depend on. The recorder is emptied before the
// call under test, which leaves only that call's requests to compare.
class BattleSound : public BattleRig {
  protected:
    void mode(uint16_t m) { hand_over(hand_over::SOUND_EFFECTS_MODE, m); }
    // 100 starting men a side; p and e left on the field.
    void shares(uint16_t p, uint16_t e)
    {
        // With 100 starting men on both sides the men left are also percentages: 80 left is a
        // share of 80.
        put16(BATTLE_PLAYER_MEN, 100);
        put16(BATTLE_ENEMY_MEN, 100);
        write_unit(1, {.state = 1, .kind = 1, .men = p});
        // Bit 8 of the kind puts a unit on the enemy's side; the low bits are the same 1 as the
        // player's unit.
        write_unit(2, {.state = 1, .kind = 8 | 1, .men = e});
        put16(BATTLE_UNIT_COUNT, 2);
    }
};

TEST_F(BattleSound, TheStartInitialisesTheDriverAndPlaysOnlyInModeZero)
{
    const std::pair<uint16_t, Sounds> cases[] = {
        {0, {{100, 0}, {101, 80}}}, {1, {{100, 0}}}, {2, {{100, 0}}}};
    for (const auto& [m, expected] : cases) {
        sounds.clear();
        mode(m);
        // A mood left over from an earlier battle, so that the 0 expected below can only come from
        // the start.
        put16(BATTLE_MUSIC_MOOD, 2);
        call(battle_sound_start, {});
        EXPECT_EQ(get16(BATTLE_MUSIC_MOOD), 0);
        // Must stop the test on a mismatch, since back() on an empty list is undefined.
        ASSERT_EQ(sounds.size(), expected.size()) << m;
        EXPECT_EQ(sounds.back().first, expected.back().first);
        if (expected.size() > 1) {
            EXPECT_EQ(sounds.back().second, 80);
        }
    }
}

TEST_F(BattleSound, TheMusicKeyStepsZeroOneZeroAndStopsOrStarts)
{
    // Mode before, mode after, argument sent to entry 101: 2 stops the music and 80 starts it.
    // Whatever is not 0 goes to 0, so the key never leads back to mode 2.
    const uint16_t cases[][3] = {{0, 1, 2}, {1, 0, 80}, {2, 0, 80}, {7, 0, 80}};
    for (const auto& c : cases) {
        sounds.clear();
        mode(c[0]);
        call(battle_toggle_music, {});
        EXPECT_EQ(hand_over(hand_over::SOUND_EFFECTS_MODE), c[1]) << c[0];
        EXPECT_EQ(sounds, (Sounds{{101, c[2]}})) << c[0];
    }
}

TEST_F(BattleSound, ThePauseStopsAndResumesOnlyPlayingMusic)
{
    const std::pair<uint16_t, uint16_t> paused[] = {{1, 2}, {0, 80}};
    for (const auto& [p, number] : paused) {
        sounds.clear();
        mode(0);
        call(battle_pause_music, {p});
        EXPECT_EQ(sounds, (Sounds{{101, number}}));
        sounds.clear();
        mode(1);
        call(battle_pause_music, {p});
        mode(2);
        call(battle_pause_music, {p});
        EXPECT_TRUE(sounds.empty());
    }
}

TEST_F(BattleSound, TheMoodFollowsTheDifferenceOfTheShares)
{
    struct Case {
        uint16_t p, e;
        Sounds sent;
    };
    // The player's share less the enemy's decides: 80 - 76 = 4 sends 4, leads of 3 and 2 send 3, 1
    // and 0 send nothing, -2 sends 1 and -4 sends 0. As 50/54 sends 0 from a cleared mood word, a
    // 0 in that word does not mean that argument 0 was already sent.
    const Case cases[] = {
        {80, 77, {{104, 3}}}, {80, 76, {{104, 4}}}, {50, 49, {}}, {50, 52, {{104, 1}}},
        {50, 54, {{104, 0}}}, {52, 50, {{104, 3}}}, {50, 50, {}}, {51, 50, {}},
    };
    for (const Case& c : cases) {
        mode(0);
        put16(BATTLE_MUSIC_MOOD, 0);
        shares(c.p, c.e);
        sounds.clear();
        call(battle_music_mood, {});
        EXPECT_EQ(sounds, c.sent) << c.p << "/" << c.e;
        // The same mood is sent once.
        sounds.clear();
        call(battle_music_mood, {});
        EXPECT_TRUE(sounds.empty()) << c.p << "/" << c.e;
    }
    // Only in mode 0.
    for (uint16_t m : {1, 2}) {
        mode(m);
        put16(BATTLE_MUSIC_MOOD, 0);
        // A lead of 30, far beyond the 4 that sends a tune in mode 0, so the silence is due to the
        // mode.
        shares(80, 50);
        sounds.clear();
        call(battle_music_mood, {});
        EXPECT_TRUE(sounds.empty());
        EXPECT_EQ(get16(BATTLE_MUSIC_MOOD), 0);
    }
}

TEST_F(BattleSound, TheClosingTuneIsFiveUnlessThePlayerCameOffWorse)
{
    const uint16_t cases[][3] = {{50, 50, 5}, {60, 50, 5}, {49, 50, 0}, {0, 0, 5}};
    for (const auto& c : cases) {
        mode(0);
        shares(c[0], c[1]);
        sounds.clear();
        call(battle_music_ending, {});
        EXPECT_EQ(sounds, (Sounds{{104, c[2]}})) << c[0] << "/" << c[1];
    }
    // The units of the last case, 0/0, still stand; they gave tune 5 in mode 0.
    mode(1);
    sounds.clear();
    call(battle_music_ending, {});
    EXPECT_TRUE(sounds.empty());
}

TEST_F(BattleSound, AVolleySoundsByKindAndFigures)
{
    // For kind 4 the sound changes between 8 and 9 men. The side bit plays no part: 8 | 4 with 20
    // men sounds 8, as kind 4 does with 9.
    const uint16_t cases[][3] = {// kind, men, sound
                                 {4, 5, 6}, {4, 8, 6}, {4, 9, 8}, {3, 8, 10}, {3, 20, 12}, {8 | 4, 20, 8}};
    for (const auto& c : cases) {
        // Mode 1 silences the music but not the volleys; only mode 2 silences both.
        for (uint16_t m : {0, 1}) {
            mode(m);
            write_unit(5, {.state = 14, .kind = c[0], .men = c[1]});
            sounds.clear();
            call(battle_volley_sound, {static_cast<uint16_t>(BATTLE_UNITS + 64 * 5)});
            EXPECT_EQ(sounds, (Sounds{{101, c[2]}})) << c[0] << " " << c[1];
        }
    }
    mode(2);
    sounds.clear();
    call(battle_volley_sound, {static_cast<uint16_t>(BATTLE_UNITS + 64 * 5)});
    EXPECT_TRUE(sounds.empty());
}

} // namespace
