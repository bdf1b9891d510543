// The battle's second form against the live battle's routines on the
// emulated machine, both on the kit's battle image: the random numbers, the
// scaled sine and cosine, the vector angle, the terrain divisor, the
// losses of one exchange and the morale of twice the opponent's men.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "tests/game/battle/battle_rig.h"
#include "tests/support/warfield_form_image.h"
#include "unwired/headless_battle.h"

namespace {

// Feeds one input to two implementations of the same rule and compares the results. The input goes
// into the emulated machine's memory as 16-bit words and into the arguments or the
// HeadlessBattleState of the form, so a field set on one side needs its counterpart on the other
// before either runs. The simple tests compare a returned number, read from AX on the live side.
// The later ones build unit records, run one live routine or a few against a whole pass of the
// form, and compare the fields left behind. Where random numbers matter, the seeds are set alike
// first and compared afterwards.
class HeadlessBattleLive : public BattleRig {
  protected:
    HeadlessBattleLive()
    {
        WarfieldBuilder warfield;
        // The form's tables go into the builder before it is used twice, so that the machine's
        // memory and the form's image carry the same data.
        warfield_put_form_tables(warfield);
        load(warfield);
        headless_battle_set_data(warfield_form_image(warfield).data());
        *s = HeadlessBattleState{};
    }
    // The 32-bit seed lies in memory as two words, the low one first: 0xDEADBEEF puts 0xBEEF at
    // BATTLE_SCENERY_SEED and 0xDEAD two bytes on.
    void set_live_seed(uint32_t seed)
    {
        put16(BATTLE_SCENERY_SEED, static_cast<uint16_t>(seed));
        put16(BATTLE_SCENERY_SEED + 2, static_cast<uint16_t>(seed >> 16));
    }
    uint32_t live_seed()
    {
        // The high word is widened before the shift, since a uint16_t would be promoted to a
        // signed int and 0xDEAD shifted by 16 does not fit in one.
        return get16(BATTLE_SCENERY_SEED) | static_cast<uint32_t>(get16(BATTLE_SCENERY_SEED + 2)) << 16;
    }
    // Arguments and result are raw 16-bit words, so callers cast signed values on the way in and
    // bring both results to one type before comparing.
    uint16_t live(void (*routine)(), std::initializer_list<uint16_t> args)
    {
        call(routine, args);
        return cpu.ax;
    }
    std::unique_ptr<HeadlessBattleState> s = std::make_unique<HeadlessBattleState>();
};

// The generator's 32-bit state, stepped as the tests' own.
uint32_t next(uint32_t& x)
{
    // Unsigned arithmetic wraps modulo 2^32. Multiplier and increment are both odd, so the lowest
    // bit merely alternates, which is why the callers drop the low eight bits before they take a
    // remainder.
    x = x * 1664525u + 1013904223u;
    return x;
}

TEST_F(HeadlessBattleLive, RandomNumbersFollowTheScenerysGenerator)
{
    for (uint32_t seed : {0u, 1u, 0xDEADBEEFu}) {
        SCOPED_TRACE(seed);
        set_live_seed(seed);
        s->seed = seed;
        // The two generators keep separate states, so one extra or missing step shifts the rest of
        // the sequence; the assertion stops at the first difference and prints its index.
        for (int k = 0; k < 10000; ++k) {
            uint16_t expected = live(battle_scenery_random, {});
            ASSERT_EQ(static_cast<uint16_t>(headless_battle_random(s.get())), expected) << k;
        }
        // Each draw shows only 16 bits. Comparing the full states at the end also covers bits the
        // draws did not show.
        EXPECT_EQ(s->seed, live_seed());
    }
}

TEST_F(HeadlessBattleLive, ScaledSineAndCosineAgreeForEveryAngle)
{
    for (int16_t length : {0, 1, -1, 14, 64, 320, 32767, -32767}) {
        SCOPED_TRACE(length);
        // The counter is wider than the angle because a uint16_t could not reach 0x10000 and the
        // loop would not end. With eight lengths and two functions this makes 1,048,576 live
        // calls.
        for (uint32_t a = 0; a < 0x10000; ++a) {
            auto angle = static_cast<uint16_t>(a);
            auto l = static_cast<uint16_t>(length);
            ASSERT_EQ(static_cast<uint16_t>(headless_battle_scaled_sine(length, angle)),
                      live(battle_scaled_sine, {l, angle}))
                << angle;
            ASSERT_EQ(static_cast<uint16_t>(headless_battle_scaled_cosine(length, angle)),
                      live(battle_scaled_cosine, {l, angle}))
                << angle;
        }
    }
}

TEST_F(HeadlessBattleLive, VectorAnglesAgreeOnAGrid)
{
    // Extremes and middling sizes of both signs, joined below by the small values -40, -37 and so
    // on to -1, 2 and up to 38. The 38 values paired with themselves give 1444 vectors, in all
    // four quadrants, on the diagonals and with either component the longer.
    std::vector<int16_t> axis{-32768, -32767, -20000, -5121, -640, -64};
    for (int v = -40; v <= 40; v += 3) {
        axis.push_back(static_cast<int16_t>(v));
    }
    for (int16_t v : {64, 640, 5121, 20000, 32767}) {
        axis.push_back(v);
    }
    for (int16_t dx : axis) {
        for (int16_t dy : axis) {
            ASSERT_EQ(headless_battle_vector_angle(dx, dy),
                      live(battle_vector_angle, {static_cast<uint16_t>(dx), static_cast<uint16_t>(dy)}))
                << dx << ", " << dy;
        }
    }
}

TEST_F(HeadlessBattleLive, TheCellDivisorIsTheTerrainSlowdown)
{
    for (int code = 0; code < 256; ++code) {
        // The live routine finds the code through a pixel of the field, while the form is handed
        // the code itself. The cell written here must therefore be the one under the pixel passed
        // below.
        write_terrain(12, 10, static_cast<uint8_t>(code));
        for (int16_t kind = 0; kind <= 4; ++kind) {
            // Pixel (40, 32) lies in column 12, row 10.
            ASSERT_EQ(
                headless_battle_cell_divisor(kind, static_cast<uint8_t>(code)),
                static_cast<int16_t>(live(battle_terrain_slowdown, {static_cast<uint16_t>(kind), 40, 32})))
                << "code " << code << " kind " << kind;
        }
    }
}

TEST_F(HeadlessBattleLive, ThresholdLookUpsAreTheArmyLayoutPick)
{
    for (int16_t row = 0; row < 3; ++row) {
        for (int16_t column = 0; column < 2; ++column) {
            // The values begin below zero, so the live routine gets -2 as the word 0xFFFE and the
            // signed reading of the value is compared too.
            for (int16_t value = -2; value <= 130; ++value) {
                ASSERT_EQ(headless_battle_threshold_lookup(row, value, column),
                          static_cast<int16_t>(live(battle_pick_army_layout,
                                                    {static_cast<uint16_t>(row), static_cast<uint16_t>(value),
                                                     static_cast<uint16_t>(column)})))
                    << row << " " << value << " " << column;
            }
        }
    }
}

TEST_F(HeadlessBattleLive, LossesOfKindsOneToFourAreTheStrikeValueUpToRange64)
{
    uint32_t x = 7;
    for (int k = 0; k < 3000; ++k) {
        SCOPED_TRACE(k);
        // Draws from lo to hi with both ends included. From x = 7 the first step gives 1025555898,
        // the shift leaves 4006077, and its remainder by 3 is 0, so the first skill is 0 and
        // side_value 2. Adding or moving a draw changes the values of the cases after it.
        auto pick = [&](int lo, int hi) { return lo + static_cast<int>((next(x) >> 8) % (hi - lo + 1)); };
        int16_t skill = static_cast<int16_t>(pick(0, 2));
        s->side_value = static_cast<int16_t>(2 - skill);
        s->player_figure = static_cast<int16_t>(pick(1, 128));
        s->enemy_figure = static_cast<int16_t>(pick(1, 128));
        s->placed_count = static_cast<int16_t>(pick(2, 24));
        // The form reads these four values from its state and the live routine from fixed
        // addresses, so both copies are renewed for each case.
        put16(BATTLE_DIFFICULTY_OFFSET, static_cast<uint16_t>(s->side_value));
        put16(BATTLE_SIDE_COMBAT, static_cast<uint16_t>(s->player_figure));
        put16(BATTLE_SIDE_COMBAT + 2, static_cast<uint16_t>(s->enemy_figure));
        put16(BATTLE_UNIT_COUNT, static_cast<uint16_t>(s->placed_count));

        BattleUnit a{}, b{};
        bool enemy = pick(0, 1) == 1;
        a.number = 1;
        b.number = 2;
        // Bit 8 of the kind marks the enemy's side. The two units get opposite settings, so one is
        // of kind 1 to 4 and the other of 9 to 12, and a friend is never struck.
        a.kind = static_cast<int16_t>(pick(1, 4) | (enemy ? 8 : 0));
        b.kind = static_cast<int16_t>(pick(1, 4) | (enemy ? 0 : 8));
        a.state = static_cast<int16_t>(pick(0, 1) == 1 ? 13 : 14);
        // The lowest state drawn is 1, because 0 is the state of a removed unit.
        b.state = static_cast<int16_t>(pick(1, 14));
        a.men = static_cast<int16_t>(pick(1, 200));
        b.men = static_cast<int16_t>(pick(1, 200));
        a.morale = static_cast<int16_t>(pick(-40, 140));
        a.terrain = static_cast<int16_t>(pick(-8, 0));
        // Facings near the back, the flanks and the front, and anywhere.
        static constexpr uint16_t BASES[] = {0, 0x4000, 0x8000, 0xC000};
        a.facing = static_cast<uint16_t>(pick(0, 0xFFFF));
        // The cast wraps the angle to a full circle of 65536. With a.facing 0x1000, base 0x4000
        // and an offset of 100 the sum is -12188, which becomes 0xD064.
        b.facing = static_cast<uint16_t>(a.facing - BASES[pick(0, 3)] + pick(-600, 600));
        auto range = static_cast<int16_t>(pick(0, 64));
        // The names differ between the sides: the form's morale is the live record's
        // fighting_value, while its pass_morale is the live UNIT_MORALE. Mixing them up would
        // compare different quantities.
        write_unit(1, {.state = static_cast<uint16_t>(a.state),
                       .kind = static_cast<uint16_t>(a.kind),
                       .men = static_cast<uint16_t>(a.men),
                       .facing = a.facing,
                       .fighting_value = static_cast<uint16_t>(a.morale)});
        write_unit(2, {.state = static_cast<uint16_t>(b.state),
                       .kind = static_cast<uint16_t>(b.kind),
                       .men = static_cast<uint16_t>(b.men),
                       .facing = b.facing});
        // Record n starts at BATTLE_UNITS + 64 * n, so this is unit 1's. The form's terrain value
        // corresponds to the live UNIT_FOOTPRINT word.
        put16(static_cast<uint16_t>(BATTLE_UNITS + 64 + UNIT_FOOTPRINT), static_cast<uint16_t>(a.terrain));

        uint32_t seed = next(x);
        set_live_seed(seed);
        s->seed = seed;
        uint16_t expected = live(battle_strike_value,
                                 {static_cast<uint16_t>(BATTLE_UNITS + 64),
                                  static_cast<uint16_t>(BATTLE_UNITS + 128), static_cast<uint16_t>(range)});
        ASSERT_EQ(headless_battle_combat_losses(s.get(), &a, &b, range), static_cast<int16_t>(expected));
        // Equal losses could still come from a different number of draws; equal seeds rule that
        // out.
        ASSERT_EQ(s->seed, live_seed());
    }
}

// A standing unit touching a friend: its step in the form's pass against
// the live reaction to a friend met (a pixel forward through the live
// move's rules), from generated overlaps, states and kinds.
TEST_F(HeadlessBattleLive, AStandingUnitStepsWithAFriendAsTheLiveReactionDoes)
{
    uint32_t x = 11;
    int moved = 0;
    for (int k = 0; k < 400; ++k) {
        SCOPED_TRACE(k);
        auto pick = [&](int lo, int hi) { return lo + static_cast<int>((next(x) >> 8) % (hi - lo + 1)); };
        static constexpr int16_t FRIEND_STATES[] = {1, 2, 3, 14};
        BattleUnit a{}, b{};
        a.number = 1;
        b.number = 2;
        a.state = static_cast<int16_t>(pick(1, 3));
        b.state = FRIEND_STATES[pick(0, 3)];
        a.kind = static_cast<int16_t>(pick(1, 4));
        // State 14 is a shooter's, so a friend in it is given one of the shooting kinds, 3 or 4.
        b.kind = static_cast<int16_t>(b.state == 14 ? pick(3, 4) : pick(1, 4));
        a.men = a.starting_men = static_cast<int16_t>(pick(1, 40));
        b.men = b.starting_men = static_cast<int16_t>(pick(1, 40));
        a.facing = a.target_angle = static_cast<uint16_t>(pick(0, 0xFFFF));
        b.facing = b.target_angle = static_cast<uint16_t>(pick(0, 0xFFFF));
        // Coordinates count sixteenths of a pixel: 1600 is pixel 100, and the friend's offset of
        // up to 48 is at most three pixels along each axis. Each target point is the unit's own
        // position, so no march mixes with the reaction.
        a.x = a.target_x = 1600;
        a.y = a.target_y = 1600;
        b.x = b.target_x = static_cast<int16_t>(1600 + pick(-48, 48));
        b.y = b.target_y = static_cast<int16_t>(1600 + pick(-48, 48));
        // The live reaction is called directly, without a search for contacts before it, so the
        // unit touched is named here by its number.
        a.contact_unit = 2;
        for (const BattleUnit* u : {&a, &b}) {
            write_unit(static_cast<uint16_t>(u->number),
                       {.state = static_cast<uint16_t>(u->state),
                        .kind = static_cast<uint16_t>(u->kind),
                        .men = static_cast<uint16_t>(u->men),
                        .facing = u->facing,
                        .x = static_cast<uint16_t>(u->x),
                        .y = static_cast<uint16_t>(u->y),
                        .target_x = static_cast<uint16_t>(u->target_x),
                        .target_y = static_cast<uint16_t>(u->target_y),
                        .target_angle = u->target_angle,
                        .contact_unit = static_cast<uint16_t>(u->contact_unit),
                        .full_strength = static_cast<uint16_t>(u->men)});
        }
        put16(BATTLE_RECORDS_IN_USE, 2);
        put16(BATTLE_UNIT_COUNT, 2);
        call(battle_align_to_contact, {static_cast<uint16_t>(BATTLE_UNITS + 64)});

        *s = HeadlessBattleState{};
        s->units[1] = a;
        s->units[2] = b;
        s->unit_count = 2;
        HeadlessBattleKeys none{0, nullptr};
        headless_battle_pass(s.get(), &none);
        auto live_x = static_cast<int16_t>(get16(static_cast<uint16_t>(BATTLE_UNITS + 64 + UNIT_X)));
        auto live_y = static_cast<int16_t>(get16(static_cast<uint16_t>(BATTLE_UNITS + 64 + UNIT_Y)));
        ASSERT_EQ(s->units[1].x, live_x);
        ASSERT_EQ(s->units[1].y, live_y);
        moved += live_x != 1600 || live_y != 1600 ? 1 : 0;
    }
    // Agreement would prove little if the unit stood still in each case, or moved in each. Of the
    // 400 cases, 51 to 349 must move.
    EXPECT_GT(moved, 50) << "the cases step as well as hold";
    EXPECT_LT(moved, 350);
}

// A landed shot against the live losses step of a missile record: its load
// taken off the target at once, with the fighting value's drop, the closed
// ranks and a removal, from generated loads, men and kinds.
TEST_F(HeadlessBattleLive, ALandedShotIsTakenAsTheLiveLossesStepTakesIt)
{
    uint32_t x = 5;
    int removed = 0;
    for (int k = 0; k < 400; ++k) {
        SCOPED_TRACE(k);
        auto pick = [&](int lo, int hi) { return lo + static_cast<int>((next(x) >> 8) % (hi - lo + 1)); };
        BattleUnit t{}, m{};
        t.number = 1;
        m.number = 2;
        t.state = static_cast<int16_t>(pick(1, 14));
        t.kind = static_cast<int16_t>(pick(1, 4) | 8);
        t.starting_men = static_cast<int16_t>(pick(1, 120));
        // Men are drawn up to the starting strength, so a target may already have lost some before
        // the shot lands.
        t.men = static_cast<int16_t>(pick(1, t.starting_men));
        t.morale = t.pass_morale = static_cast<int16_t>(pick(0, 100));
        t.facing = t.target_angle = static_cast<uint16_t>(pick(0, 0xFFFF));
        t.x = t.target_x = 1600;
        t.y = t.target_y = 1600;
        // A missile in flight has state 6. This one is in state 2, already arrived, so the pass
        // delivers its load instead of flying it on.
        m.state = 2;
        m.kind = static_cast<int16_t>(pick(5, 6));
        m.attached = -1;
        m.target_unit = 1;
        m.losses = static_cast<int16_t>(pick(0, 40));
        m.x = m.y = 800;
        write_unit(1, {.state = static_cast<uint16_t>(t.state),
                       .kind = static_cast<uint16_t>(t.kind),
                       .men = static_cast<uint16_t>(t.men),
                       .facing = t.facing,
                       .x = 1600,
                       .y = 1600,
                       .target_x = 1600,
                       .target_y = 1600,
                       .target_angle = t.facing,
                       .fighting_value = static_cast<uint16_t>(t.morale),
                       .full_strength = static_cast<uint16_t>(t.starting_men)});
        write_unit(2, {.state = 2,
                       .kind = static_cast<uint16_t>(m.kind),
                       .x = 800,
                       .y = 800,
                       .target_unit = 1,
                       .missile_record = 0xFFFF});
        // The load is stored on the missile's own record, not on the target's, and the live step
        // below is likewise called with the missile's record.
        put16(static_cast<uint16_t>(BATTLE_UNITS + 128 + UNIT_PENDING_LOSSES),
              static_cast<uint16_t>(m.losses));
        put16(BATTLE_RECORDS_IN_USE, 2);
        // The missile occupies a record but is not counted as a unit, hence two records in use and
        // a count of one.
        put16(BATTLE_UNIT_COUNT, 1);
        call(battle_apply_losses, {static_cast<uint16_t>(BATTLE_UNITS + 128)});

        *s = HeadlessBattleState{};
        s->units[1] = t;
        s->units[2] = m;
        s->unit_count = 2;
        // Alone on the field, the target's own step in the pass costs it
        // no men.
        HeadlessBattleKeys none{0, nullptr};
        headless_battle_pass(s.get(), &none);
        auto word = [&](uint16_t field) {
            return static_cast<int16_t>(get16(static_cast<uint16_t>(BATTLE_UNITS + 64 + field)));
        };
        const BattleUnit& u = s->units[1];
        EXPECT_EQ(s->units[2].state, 0);
        ASSERT_EQ(u.men, word(UNIT_MEN));
        // Only removal is compared, not the exact state, since the form runs a whole pass and the
        // live side just the losses step.
        ASSERT_EQ(u.state == 0, word(UNIT_STATE) == 0);
        if (u.state != 0) {
            ASSERT_EQ(u.morale, word(UNIT_FIGHTING_VALUE));
        }
        removed += u.state == 0 ? 1 : 0;
    }
    EXPECT_GT(removed, 10);
}

// Two units charging each other head on, 100 pixels apart, the first with
// exactly twice the second's men and then one man fewer: twice is enough
// for +20 to the unit's own morale of the pass, the foe's stays, in the
// form's pass as in the live morale step.
TEST_F(HeadlessBattleLive, TwiceTheOpponentsMenExactlyRaisesTheUnitsMoraleAsLive)
{
    // The second unit has 20 men. 40 is exactly twice that, so 64 + 20 = 84; 39 falls one short
    // and the morale stays 64.
    const struct {
        int16_t men, morale;
    } cases[] = {{40, 84}, {39, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.men);
        *s = HeadlessBattleState{};
        s->unit_count = 2;
        const struct {
            int16_t kind, men, x;
            uint16_t facing;
        } sides[2] = {{1, c.men, 1600, 0}, {9, 20, 3200, 0x8000}};
        for (int n = 1; n <= 2; ++n) {
            BattleUnit& u = s->units[n];
            u.number = static_cast<int16_t>(n);
            u.state = 12;
            u.kind = sides[n - 1].kind;
            u.men = u.starting_men = sides[n - 1].men;
            u.x = u.target_x = sides[n - 1].x;
            u.y = u.target_y = 1600;
            u.facing = u.target_angle = sides[n - 1].facing;
            u.target_unit = static_cast<int16_t>(3 - n);
            u.morale = u.pass_morale = 64;
            write_unit(static_cast<uint16_t>(n), {.state = 12,
                                                  .kind = static_cast<uint16_t>(u.kind),
                                                  .men = static_cast<uint16_t>(u.men),
                                                  .facing = u.facing,
                                                  .x = static_cast<uint16_t>(u.x),
                                                  .y = 1600,
                                                  .target_unit = static_cast<uint16_t>(3 - n),
                                                  .fighting_value = 64});
        }
        HeadlessBattleKeys none{0, nullptr};
        headless_battle_pass(s.get(), &none);
        // A change of state would mean the pass had handled the unit as something other than a
        // charging one, and the morale below would not test this rule.
        ASSERT_EQ(s->units[1].state, 12) << "still charging";
        EXPECT_EQ(s->units[1].pass_morale, c.morale);
        EXPECT_EQ(s->units[2].pass_morale, 64);

        put16(BATTLE_UNIT_COUNT, 2);
        auto reset = [] { battle_dispatch(0x2338); };
        // The plus turns the lambda into a plain function pointer, as the list needs a single
        // element type. Each step runs for both units before the next begins, and the reset must
        // come first so that the adjustment starts from the fighting value of 64.
        for (void (*step)() : {+reset, battle_adjust_morale, battle_check_rout}) {
            for (uint16_t n = 1; n <= 2; ++n) {
                call(step, {static_cast<uint16_t>(BATTLE_UNITS + 64 * n)});
            }
        }
        auto live_morale = [&](uint16_t n) {
            return static_cast<int16_t>(get16(static_cast<uint16_t>(BATTLE_UNITS + 64 * n + UNIT_MORALE)));
        };
        // This reads UNIT_MORALE, the figure of the pass, and not the fighting value the records
        // were given above.
        EXPECT_EQ(live_morale(1), c.morale);
        EXPECT_EQ(live_morale(2), 64);
    }
}

} // namespace
