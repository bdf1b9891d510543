// Blows and engaging: whom a striker hits, the parry, the wounds of a
// landing blow and the guard of the one hit, and when a character asked
// to fight starts its sequence.
#include <gtest/gtest.h>

#include <set>

#include "tests/game/melee/melee_character_rig.h"

namespace {

constexpr uint16_t IN_VIEW = 0xB706, ACTION_DELAY = 0xA58C;

// Fills the wound and blow tables with known bytes, places the fighters and runs one routine at a
// time. The pairs given to run() name the one hit first and the striker second.
class MeleeBlows : public MeleeCharacterRig {
  protected:
    MeleeBlows()
    {
        stand(IN_VIEW, [] { return 1; });
        stand(ACTION_DELAY);
        // Rows for levels 0-4: the blow table follows.
        for (uint16_t k = 0; k < MELEE_BLOW_TABLE - MELEE_WOUND_TABLE; ++k) {
            // Each byte tells its own place: row 2, column 1 is offset 17 and holds 117. A wound
            // read back therefore names the row and column that were drawn.
            put8(static_cast<uint16_t>(MELEE_WOUND_TABLE + k), static_cast<uint8_t>(100 + k));
        }
        // Five modes by five. A 1 everywhere sets the bit that lets the guard count.
        for (uint16_t k = 0; k < 25; ++k) {
            put8(static_cast<uint16_t>(MELEE_BLOW_TABLE + k), 1);
        }
    }
    // Two fighters face to face: a on (20, 20) facing right, b at (21, 20).
    void face_to_face(uint8_t a, uint8_t b)
    {
        put(a, 20, 20, 2, ALERT_HOSTILE);
        put(b, 21, 20, 6, ALERT_HOSTILE);
    }
    // Undoes the filling above: 117 at level 2 gives 117 - 100 - 16 = column 1. It holds only for
    // levels 0 to 4, whose rows were filled.
    uint8_t wound_column(uint8_t level, uint8_t value) const
    {
        return static_cast<uint8_t>(value - 100 - 8 * level);
    }
};

TEST_F(MeleeBlows, TheHeroHitAfterSeedOneTakesColumnOneOfHisRow)
{
    face_to_face(0, 3);
    // The level picks the hero's wound row. His guard does not follow it but is 3, which leaves 8
    // - 3 = 5 columns to draw from.
    set_c8(MELEE_CHARACTER_LEVEL, 0, 2);
    seed_with(1);
    run(melee_blow_lands, {0, 3});
    // The draw 41: guard 3, 41 mod 5 = 1, wound_table[8 * 2 + 1].
    EXPECT_EQ(draws(), 1u);
    EXPECT_EQ(c8(MELEE_WOUNDS, 0), 117);
    EXPECT_EQ(sound_args(101), (std::vector<uint16_t>{24}));
    EXPECT_EQ(c16(MELEE_HURT_TIMER, 0), 0u) << "felled: no hurt display";
}

// The guard is the one hit's: its level when it faces the striker and bit
// 0 of the modes' entry is set. The striker's facing plays no part.
TEST_F(MeleeBlows, TheGuardOfTheOneHitNarrowsTheDraw)
{
    // A guard of 3 leaves columns 0 to 4. Entry 3 has bit 0 set and counts like 1, while entry 2
    // does not and leaves all eight, as does facing away.
    struct Case {
        bool hit_faces, striker_faces;
        uint8_t entry, level;
        uint8_t columns; // 8 - guard
    } cases[] = {
        {true, false, 1, 3, 5}, {true, true, 3, 3, 5}, {true, true, 2, 3, 8},
        {false, true, 1, 3, 8}, {true, true, 1, 0, 8}, {true, true, 1, 8, 1},
    };
    for (const Case& c : cases) {
        put(2, 20, 20, c.hit_faces ? 2 : 0, ALERT_HOSTILE);
        put(1, 21, 20, c.striker_faces ? 6 : 0, ALERT_HOSTILE);
        set_c8(MELEE_MODE, 2, 1);
        set_c8(MELEE_MODE, 1, 0);
        set_c8(MELEE_CHARACTER_LEVEL, 2, c.level);
        // Differs from the level of the one hit, so taking the striker's by mistake would leave 8
        // - 6 = 2 columns.
        set_c8(MELEE_CHARACTER_LEVEL, 1, 6);
        // The row is the mode of the one hit, 1, and the column the striker's, 0. The mirrored
        // entry below is 0, so a lookup the wrong way round would find no guard.
        put8(static_cast<uint16_t>(MELEE_BLOW_TABLE + 5 * 1 + 0), c.entry);
        put8(static_cast<uint16_t>(MELEE_BLOW_TABLE + 5 * 0 + 1), 0);
        seed_with(7);
        // The draws are random but the seed is fixed. 200 of them are enough here to bring up
        // every column that can come, and the set drops the repeats.
        std::set<uint8_t> seen;
        for (int n = 0; n < 200; ++n) {
            seen.insert(static_cast<uint8_t>(run(melee_wound_amount, {2, 1})));
        }
        // A level past the data's rows draws below 1 and reads one byte.
        EXPECT_EQ(seen.size(), c.columns) << int(c.entry) << " level " << int(c.level);
        if (c.level < 5) {
            // The largest value seen lies in the last column allowed, so the guard cuts columns
            // off the high end of the row.
            EXPECT_EQ(wound_column(c.level, *seen.rbegin()), c.columns - 1);
        }
    }
}

TEST_F(MeleeBlows, StrengthIsThreeForTheHeroAndTheMissionCharacter)
{
    put(0, 20, 20, 0);
    put(6, 21, 20, 0);
    // Directly below the hero and facing 4, which is down. Facings run clockwise from 0 for up,
    // with 2 right, 6 left and the odd ones diagonal.
    put(2, 20, 21, 4);
    set_c8(MELEE_CHARACTER_LEVEL, 2, 5);
    EXPECT_EQ(run(melee_blow_strength, {0, 2}), 3u) << "not facing";
    put8(MELEE_MISSION_KIND, 1);
    // The mission's byte in table C makes character 6 the mission character, which then has the
    // hero's strength of 3.
    put8(static_cast<uint16_t>(MELEE_MISSION_TABLE_C + 1), 1);
    EXPECT_EQ(run(melee_blow_strength, {6, 0}), 3u);
    EXPECT_EQ(run(melee_blow_strength, {2, 0}), 0u) << "faces away from the hero above";
    set_c8(MELEE_FACING, 2, 0);
    EXPECT_EQ(run(melee_blow_strength, {2, 0}), 5u) << "faces him: its level";
    set_c8(MELEE_FACING, 2, 1);
    EXPECT_EQ(run(melee_blow_strength, {2, 0}), 0u) << "a diagonal faces nobody";
}

TEST_F(MeleeBlows, LandingWoundsSetsTheHurtTimerAndTheInvulnerableHeroDrawsNothing)
{
    face_to_face(0, 2);
    put8(static_cast<uint16_t>(MELEE_WOUND_TABLE + 8 * 4), 1); // level 4, column 0
    set_c8(MELEE_CHARACTER_LEVEL, 2, 4);
    set_c8(MELEE_FACING, 2, 2); // not facing the hero: all 8 columns
    // With a 1 in all eight columns of row 4 the wound is 1 whatever is drawn, and the victim
    // stays on its feet, which the hurt timer needs.
    for (uint16_t k = 1; k < 8; ++k) {
        put8(static_cast<uint16_t>(MELEE_WOUND_TABLE + 32 + k), 1);
    }
    run(melee_blow_lands, {2, 0});
    EXPECT_EQ(c8(MELEE_WOUNDS, 2), 1);
    EXPECT_EQ(c16(MELEE_HURT_TIMER, 2), 44u);
    EXPECT_EQ(sound_args(101), (std::vector<uint16_t>{20}));

    // The hero still gets the hurt timer and sound 24 when invulnerable. Only the draw and the
    // wound are left out.
    put8(MELEE_INVULNERABLE, 1);
    seed_with(3);
    run(melee_blow_lands, {0, 2});
    EXPECT_EQ(draws(), 0u);
    EXPECT_EQ(c8(MELEE_WOUNDS, 0), 0);
    EXPECT_EQ(c16(MELEE_HURT_TIMER, 0), 44u);
    EXPECT_EQ(sound_args(101).back(), 24);
}

TEST_F(MeleeBlows, TheKindSixTargetFelledFreezesEveryoneElse)
{
    put8(MELEE_MISSION_KIND, 6);
    face_to_face(0, 6);
    // Already wounded once, so that with the blow's wound the count comes to 2 or more.
    set_c8(MELEE_WOUNDS, 6, 1);
    run(melee_blow_lands, {6, 0});
    ASSERT_GE(c8(MELEE_WOUNDS, 6), 2);
    // All seven are checked, the hero included. Only the felled character itself stays unfrozen.
    for (uint8_t i = 0; i < 7; ++i) {
        EXPECT_EQ(c8(MELEE_FROZEN, i), i == 6 ? 0 : 1) << int(i);
    }
}

TEST_F(MeleeBlows, AFacingDefenderInAFightParries)
{
    // The first case parries, and each of the others takes away one condition: facing the striker,
    // being in a fight state, or a mode that can parry.
    struct Case {
        bool faces;
        uint8_t fight_state, mode;
        bool parried;
    } cases[] = {{true, 5, 1, true}, {false, 5, 1, false}, {true, 0, 1, false}, {true, 5, 2, false}};
    for (const Case& c : cases) {
        face_to_face(2, 3);
        set_c8(MELEE_FACING, 2, c.faces ? 2 : 4);
        set_c8(MELEE_FIGHT_STATE, 2, c.fight_state);
        set_c8(MELEE_FIGHT_STATE, 3, 10);
        set_c8(MELEE_MODE, 2, c.mode);
        set_c8(MELEE_MODE, 3, 0);
        set_c8(MELEE_WOUNDS, 2, 0);
        // A value no mode has, so the 0 expected afterwards must be the striker's mode, noted
        // whether or not the blow was parried.
        set_c8(MELEE_LAST_ATTACKER_MODE, 2, 9);
        sounds.clear();
        run(melee_exchange_blows, {2, 3});
        EXPECT_EQ(c8(MELEE_LAST_ATTACKER_MODE, 2), 0);
        if (c.parried) {
            EXPECT_EQ(sound_args(101), (std::vector<uint16_t>{16}));
            // A parry moves both fighters, the defender to state 16 and the striker to 15. When
            // the blow lands the striker keeps its 10.
            EXPECT_EQ(c8(MELEE_FIGHT_STATE, 2), 16);
            EXPECT_EQ(c8(MELEE_FIGHT_STATE, 3), 15);
        } else {
            EXPECT_EQ(sound_args(101), (std::vector<uint16_t>{20})) << c.faces << int(c.fight_state);
            EXPECT_EQ(c8(MELEE_FIGHT_STATE, 3), 10);
        }
    }
}

TEST_F(MeleeBlows, TheHerosBlowGetsThroughAParryOneTimeInThree)
{
    constexpr int TRIALS = 3000;
    face_to_face(2, 0);
    set_c8(MELEE_MODE, 0, 0);
    set_c8(MELEE_MODE, 2, 0);
    seed_with(11);
    int landed = 0;
    for (int n = 0; n < TRIALS; ++n) {
        // Each exchange changes both states, so they are set afresh for every trial. Otherwise the
        // next one would not start as a parry.
        set_c8(MELEE_FIGHT_STATE, 2, 5);
        set_c8(MELEE_FIGHT_STATE, 0, 10);
        sounds.clear();
        run(melee_exchange_blows, {2, 0});
        EXPECT_EQ(c8(MELEE_FIGHT_STATE, 2), 16);
        // Sound 20 marks a blow that landed. The defender goes to 16 either way, so only the sound
        // and the hero's own state tell the two outcomes apart.
        bool through = sound_args(101) == std::vector<uint16_t>{20};
        landed += through ? 1 : 0;
        EXPECT_EQ(c8(MELEE_FIGHT_STATE, 0), through ? 10 : 15);
    }
    // Binomial(3000, 1/3): mean 1000, sd 25.8; four sd either way.
    EXPECT_NEAR(landed, 1000, 104);
}

TEST_F(MeleeBlows, TheHeroStrikesTheHighestInReachAndModesTwoToFourNever)
{
    put(0, 20, 20, 2, ALERT_HOSTILE);
    put(2, 21, 20, 6, ALERT_HOSTILE);
    put(4, 22, 20, 6, ALERT_HOSTILE);
    put(5, 20, 21, 0, ALERT_HOSTILE); // below: not faced
    set_c8(MELEE_MODE, 0, 0);
    for (uint8_t k : {2, 4, 5}) {
        set_c8(MELEE_MODE, k, 2); // no parry
    }
    set_c8(MELEE_LAST_ATTACKER_MODE, 2, 9);
    run(melee_attack_step, {0});
    // Character 4 is hit although 2 stands nearer, since the highest number within reach is taken.
    // The 9 left on character 2 shows that it was not struck at.
    EXPECT_EQ(c8(MELEE_LAST_ATTACKER_MODE, 4), 0);
    EXPECT_EQ(c8(MELEE_LAST_ATTACKER_MODE, 2), 9);
    EXPECT_EQ(sound_args(101).size(), 1u);
    EXPECT_EQ(c8(MELEE_WOUNDS, 2), 0);
    EXPECT_NE(c8(MELEE_WOUNDS, 4), 0);

    for (uint8_t mode : {2, 3, 4}) {
        sounds.clear();
        set_c8(MELEE_MODE, 0, mode);
        run(melee_attack_step, {0});
        EXPECT_TRUE(sounds.empty()) << int(mode);
    }
    // An other strikes only the hero in front of it.
    set_c8(MELEE_MODE, 2, 1);
    set_c8(MELEE_MODE, 0, 2);
    sounds.clear();
    run(melee_attack_step, {2});
    EXPECT_EQ(sound_args(101), (std::vector<uint16_t>{24}));
    // The mission's character is not struck this way.
    put8(MELEE_MISSION_KIND, 1);
    put8(static_cast<uint16_t>(MELEE_MISSION_TABLE_C + 1), 1);
    put(6, 21, 20, 6, ALERT_HOSTILE);
    // With 2 and 4 out of play, only character 6 is in front of the hero.
    set_c8(MELEE_ACTIVE, 2, 0);
    set_c8(MELEE_ACTIVE, 4, 0);
    // Back to a mode that does strike, so the silence comes from who stands there and not from the
    // mode.
    set_c8(MELEE_MODE, 0, 0);
    sounds.clear();
    run(melee_attack_step, {0});
    EXPECT_TRUE(sounds.empty());
}

class MeleeEngage : public MeleeBlows {
  protected:
    MeleeEngage()
    {
        put(0, 20, 20, 2, ALERT_HOSTILE);
        put(3, 22, 20, 6, ALERT_HOSTILE);
    }
    // Both marks must be set, so a half-begun engagement does not count.
    bool engaged(uint8_t i) { return c8(MELEE_IN_FIGHT, i) == 1 && c8(MELEE_FIGHT_STATE, i) == 1; }
};

TEST_F(MeleeEngage, TheTimersKeepAnOtherWaitingAndTheRequestStays)
{
    // Only the case with both timers and the phase at 0 engages. Each of the others holds back one
    // thing, and the pending flag must then survive for a later try.
    struct Case {
        uint16_t action_timer, alarm_timer;
        uint8_t phase;
        bool engages;
    } cases[] = {{0, 0, 0, true}, {5, 0, 0, false}, {0, 9, 0, false}, {0, 0, 3, false}};
    for (const Case& c : cases) {
        set_c8(MELEE_IN_FIGHT, 3, 0);
        set_c8(MELEE_FIGHT_STATE, 3, 0);
        set_c8(MELEE_PENDING_FLAG, 3, 1);
        set_c16(MELEE_ACTION_TIMER, 3, c.action_timer);
        set_c16(MELEE_ALARM_DELAY, 3, c.alarm_timer);
        set_c8(MELEE_ACTION_PHASE, 3, c.phase);
        // Clears the counts so that the check of ACTION_DELAY sees this case alone.
        calls.clear();
        run(melee_pending_engage, {3});
        EXPECT_EQ(engaged(3), c.engages) << c.action_timer << " " << c.alarm_timer << " " << int(c.phase);
        EXPECT_EQ(c8(MELEE_PENDING_FLAG, 3), c.engages ? 0 : 1);
        if (c.engages) {
            EXPECT_EQ(c16(MELEE_ENGAGE_TIMER, 3), 15u);
            EXPECT_EQ(get8(MELEE_ENGAGED_CHARACTER), 3);
            EXPECT_EQ(calls[ACTION_DELAY], 1);
        }
    }
    // Timers and phase are all free now, which leaves the missing request as the only reason not
    // to engage.
    set_c8(MELEE_PENDING_FLAG, 3, 0);
    set_c8(MELEE_IN_FIGHT, 3, 0);
    set_c16(MELEE_ALARM_DELAY, 3, 0);
    set_c8(MELEE_ACTION_PHASE, 3, 0);
    run(melee_pending_engage, {3});
    EXPECT_EQ(c8(MELEE_IN_FIGHT, 3), 0) << "nobody asked";
}

TEST_F(MeleeEngage, ACalmOtherIsRefusedButCharacterSixFightsForAnAlertedTarget)
{
    put(6, 22, 21, 6, ALERT_CALM);
    set_c8(MELEE_ALERT_STATE, 3, ALERT_CALM);
    // Set once for both rounds: the request refused in the first is still there when the second
    // lets character 6 engage.
    for (uint8_t i : {3, 6}) {
        set_c8(MELEE_PENDING_FLAG, i, 1);
    }
    run(melee_pending_engage, {3});
    run(melee_pending_engage, {6});
    EXPECT_FALSE(engaged(3));
    EXPECT_FALSE(engaged(6));
    put8(MELEE_MISSION_KIND, 4);
    // The mission's byte in this table lifts the refusal for character 6 only. Character 3 is just
    // as calm and stays refused.
    put8(static_cast<uint16_t>(MELEE_MISSION_ALERTED_TABLE + 4), 1);
    run(melee_pending_engage, {3});
    run(melee_pending_engage, {6});
    EXPECT_FALSE(engaged(3));
    EXPECT_TRUE(engaged(6));
}

TEST_F(MeleeEngage, TheHerosEngageMakesWitnessesEvenWhileHisTimerRuns)
{
    const uint16_t NOTICED = 0x6AC8;
    put(1, 25, 20, 6, ALERT_CALM);
    put(2, 26, 20, 6, ALERT_POSTED);
    put(4, 27, 20, 6, ALERT_HOSTILE);
    put(5, 28, 20, 6, ALERT_HOSTILE);
    set_c8(MELEE_ACTIVE, 5, 0);
    // Everyone but character 3 sees the hero.
    stand(NOTICED, [] { return arg(0) != 3 ? 1 : 0; });
    set_c8(MELEE_MODE, 0, 3);
    set_c8(MELEE_PENDING_FLAG, 0, 1);
    set_c16(MELEE_ACTION_TIMER, 0, 7);
    run(melee_pending_engage, {0});
    EXPECT_EQ(get8(MELEE_HERO_MODE), 3);
    // Characters 1 and 4 become witnesses. The posted 2, the unseeing 3 and the inactive 5 do not,
    // nor does 6, which this test does not place.
    const uint8_t witness[7] = {0, 1, 0, 0, 1, 0, 0};
    for (uint8_t k = 1; k < 7; ++k) {
        EXPECT_EQ(c8(MELEE_WITNESS, k), witness[k]) << int(k);
    }
    // His timer of 7 holds back the fight itself, though the mode and the witnesses above are
    // already recorded.
    EXPECT_FALSE(engaged(0));
    set_c16(MELEE_ACTION_TIMER, 0, 0);
    set_c8(MELEE_ACTION_PHASE, 0, 1);
    run(melee_pending_engage, {0});
    EXPECT_FALSE(engaged(0)) << "an action in flight";
    set_c8(MELEE_ACTION_PHASE, 0, 0);
    run(melee_pending_engage, {0});
    EXPECT_TRUE(engaged(0));
}

} // namespace
