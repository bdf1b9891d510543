// The battle form's passes on its own: the ground's slowdowns, targets,
// whole battles from a seed, a set-up and a key list, and the golden hash
// of the fields three seeds draw.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/sha256.h"
#include "tests/support/warfield_form_image.h"
#include "unwired/headless_battle.h"

namespace {

constexpr int PASS_LIMIT = 4000;

class HeadlessBattleRun : public testing::Test {
  protected:
    HeadlessBattleRun()
    {
        WarfieldBuilder warfield;
        warfield_put_form_tables(warfield);
        std::vector<uint8_t> image = warfield_form_image(warfield);
        headless_battle_set_data(image.data());
    }
    static std::unique_ptr<HeadlessBattleState> start(uint32_t seed, const HeadlessBattleSetup& setup,
                                                      int16_t formation = -1)
    {
        auto s = std::make_unique<HeadlessBattleState>();
        *s = HeadlessBattleState{};
        headless_battle_setup(s.get(), &setup);
        if (formation >= 0) {
            s->formation = formation;
        }
        s->seed = seed;
        headless_battle_generate_field(s.get());
        headless_battle_place_armies(s.get());
        return s;
    }
    // Passes until the end; the keys of pass k are keys[k].
    static int run(HeadlessBattleState* s, const std::vector<std::vector<HeadlessBattleKey>>& keys)
    {
        for (int pass = 0; pass < PASS_LIMIT; ++pass) {
            std::vector<HeadlessBattleKey> now =
                pass < static_cast<int>(keys.size()) ? keys[pass] : std::vector<HeadlessBattleKey>{};
            HeadlessBattleKeys k{static_cast<int>(now.size()), now.data()};
            if (headless_battle_pass(s, &k) != 0) {
                return pass + 1;
            }
        }
        return -1;
    }
    static std::vector<uint8_t> bytes(const HeadlessBattleState* s)
    {
        std::vector<uint8_t> out(sizeof(HeadlessBattleState));
        std::memcpy(out.data(), s, out.size());
        return out;
    }
};

// A field of seven units a side; the enemy marches in on seed 2.
const HeadlessBattleSetup SETUP{5, 2, 60, 60, 64, 64, 1, 0, 0};

BattleUnit& put_unit(HeadlessBattleState* s, int n, int16_t kind, int16_t men, int16_t x, int16_t y,
                     uint16_t facing, int16_t state)
{
    BattleUnit& u = s->units[n];
    u = BattleUnit{};
    u.number = static_cast<int16_t>(n);
    u.kind = kind;
    u.men = u.starting_men = men;
    u.x = u.target_x = x;
    u.y = u.target_y = y;
    u.facing = u.target_angle = facing;
    u.state = state;
    u.speed = kind == 2 ? 64 : 32;
    u.turn_rate = 1024;
    u.morale = u.pass_morale = 64;
    s->unit_count = static_cast<int16_t>(n > s->unit_count ? n : s->unit_count);
    return u;
}

// Every player unit selected in turn and ordered 160 pixels up the field,
// through the enemy's line.
std::vector<HeadlessBattleKey> charge_keys()
{
    std::vector<HeadlessBattleKey> keys;
    for (uint16_t n = 1; n <= 8; ++n) {
        keys.push_back({static_cast<uint16_t>(0x0200 + '0' + n), 0});
        keys.insert(keys.end(), 40, {0x4800, 0});
        keys.push_back({0x0D2B, 0});
    }
    return keys;
}

TEST_F(HeadlessBattleRun, TheGroundUnderTheFrontSlowsTheKinds)
{
    struct Case {
        uint8_t code;
        int16_t kind;
        bool front; // the code under the front, else only behind it
        int16_t speed;
    } cases[] = {
        {249, 1, true, 8},  {249, 2, true, 8},  {249, 3, true, 12}, {247, 2, true, 32},  {247, 1, true, 32},
        {253, 1, true, 16}, {254, 2, true, 32}, {250, 2, true, 64}, {249, 1, false, 32}, {249, 2, false, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code * 100 + c.kind * 10 + c.front);
        auto s = std::make_unique<HeadlessBattleState>();
        *s = HeadlessBattleState{};
        // Facing +x at pixel (100, 100): its front lies in column 28.
        put_unit(s.get(), 1, c.kind, 15, 1600, 1600, 0, 2);
        for (auto& row : s->terrain) {
            for (int col = 0; col < HEADLESS_BATTLE_COLUMNS; ++col) {
                row[col] = c.front || col <= 25 ? c.code : 0;
            }
        }
        headless_battle_prepare_pass(s.get());
        EXPECT_EQ(s->units[1].speed, c.speed);
        EXPECT_EQ(s->occupancy[27][27], c.code == 247 ? 0 : 1) << "a unit mostly on fields is hidden";
    }
}

TEST_F(HeadlessBattleRun, ATargetPointOnTheUnitKeepsItsFacing)
{
    auto s = std::make_unique<HeadlessBattleState>();
    *s = HeadlessBattleState{};
    BattleUnit& u = put_unit(s.get(), 1, 1, 15, 1600, 1600, 0x1234, 5);
    headless_battle_move_unit(s.get(), &u);
    EXPECT_EQ(u.facing, 0x1234);
    EXPECT_EQ(u.x, 1600);
    EXPECT_EQ(u.y, 1600);
    EXPECT_EQ(u.state, 2) << "arrived";
    // '*' with the cursor on the unit: stopped, facing as it was.
    u.state = 2;
    s->cursor_x = 100;
    s->cursor_y = 100;
    std::vector<HeadlessBattleKey> keys{{0x0231, 0}, {0x092A, 0}};
    HeadlessBattleKeys k{2, keys.data()};
    headless_battle_order_keys(s.get(), &k, 0);
    EXPECT_EQ(u.state, 5);
    EXPECT_EQ(u.target_angle, 0x1234);
}

TEST_F(HeadlessBattleRun, EnterSelectsTheUnitUnderTheCursorAndRetreatEndsAtTheFirstUnitLost)
{
    auto s = std::make_unique<HeadlessBattleState>();
    *s = HeadlessBattleState{};
    put_unit(s.get(), 1, 1, 1, 1600, 1600, 0, 2);  // inside the enemy below: its last man goes
    put_unit(s.get(), 2, 9, 30, 1600, 1600, 0, 2); // the enemy
    put_unit(s.get(), 3, 1, 30, 3200, 2400, 0, 2); // a later player unit
    s->cursor_x = 200;
    s->cursor_y = 151;
    std::vector<HeadlessBattleKey> keys{{0x1C0D, 0}};
    HeadlessBattleKeys k{1, keys.data()};
    headless_battle_order_keys(s.get(), &k, 0);
    EXPECT_EQ(s->selected, 3);
    EXPECT_EQ(s->cursor_y, 150) << "onto the unit";

    keys = {{0x1352, 0}};
    headless_battle_order_keys(s.get(), &k, 0);
    EXPECT_EQ(s->retreat, 1);
    EXPECT_EQ(s->units[1].state, 0) << "removed with its last man";
    EXPECT_EQ(s->units[3].state, 2) << "the order ended at unit 1";
    EXPECT_EQ(s->units[2].state, 2);

    // Without a loss every player unit routs, turned to 4000h and clear.
    s->units[1] = BattleUnit{};
    headless_battle_order_keys(s.get(), &k, 0);
    EXPECT_EQ(s->units[3].state, 11);
    EXPECT_EQ(s->units[3].facing, 0x4000);
    EXPECT_EQ(s->units[3].morale, 0);
}

TEST_F(HeadlessBattleRun, APassAfterTheEndStillMovesAndAnswersTheEnd)
{
    auto s = std::make_unique<HeadlessBattleState>();
    *s = HeadlessBattleState{};
    BattleUnit& u = put_unit(s.get(), 1, 1, 15, 1600, 1600, 0, 5);
    u.target_x = 4000;
    HeadlessBattleKeys none{0, nullptr};
    EXPECT_EQ(headless_battle_pass(s.get(), &none), 1);
    EXPECT_EQ(s->ended, 1);
    EXPECT_EQ(s->sides_left, 1) << "the player's side is left";
    int16_t x = u.x;
    EXPECT_GT(x, 1600);
    EXPECT_EQ(headless_battle_pass(s.get(), &none), 1);
    EXPECT_GT(u.x, x) << "still marching";
}

TEST_F(HeadlessBattleRun, AWholeBattleRunsToTheSameEndTwice)
{
    // Seed 2: the enemy marches in and wins; seed 1: the player charges
    // through the enemy's line, then the retreat order empties the field.
    std::vector<std::vector<HeadlessBattleKey>> charge_then_retreat(200);
    charge_then_retreat[0] = charge_keys();
    charge_then_retreat[150] = {{0x1352, 3}};
    struct Case {
        uint32_t seed;
        std::vector<std::vector<HeadlessBattleKey>> keys;
    } cases[] = {{2, {}}, {1, charge_then_retreat}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        auto a = start(c.seed, SETUP);
        auto b = start(c.seed, SETUP);
        EXPECT_EQ(bytes(a.get()), bytes(b.get()));
        int passes = run(a.get(), c.keys);
        ASSERT_GT(passes, 0) << "the battle ends";
        EXPECT_EQ(run(b.get(), c.keys), passes);
        EXPECT_EQ(bytes(a.get()), bytes(b.get()));
        EXPECT_EQ(a->ended, 1);
        EXPECT_EQ(a->sides_left, 2) << "the enemy is left";
    }
}

// A shooter's attached unit carries the shot: launched from the shooter at
// the target's position with the exchange's losses, flying at its kind's
// speed while the shooter holds its next shot, and landing the load on
// the target (none on a target already gone).
TEST_F(HeadlessBattleRun, AttachedUnitsFlyTheShotsToTheTarget)
{
    struct Case {
        int16_t shooter, missile;
        bool target_gone;
        int passes; // to land, 40 pixels at 256 or 176 a pass
    } cases[] = {{3, 5, false, 3}, {4, 6, false, 4}, {3, 5, true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shooter * 10 + c.target_gone);
        auto s = std::make_unique<HeadlessBattleState>();
        *s = HeadlessBattleState{};
        s->seed = 99;
        s->placed_count = 10;
        s->player_figure = s->enemy_figure = 64;
        BattleUnit& shooter = put_unit(s.get(), 1, c.shooter, 100, 1600, 1600, 0, 14);
        shooter.target_unit = 3;
        shooter.attached = 2;
        BattleUnit& m = put_unit(s.get(), 2, c.missile, 0, 0, 0, 0, 0);
        m.attached = -1;
        // The target faces away and has no order word: it stays put.
        BattleUnit& target = put_unit(s.get(), 3, 9, 30, 2240, 1600, 0, 2);
        int16_t load = 0;
        {
            HeadlessBattleState copy = *s;
            load = headless_battle_combat_losses(&copy, &copy.units[1], &copy.units[3], 40);
        }
        ASSERT_GT(load, 0);
        HeadlessBattleKeys none{0, nullptr};
        headless_battle_pass(s.get(), &none);
        EXPECT_EQ(m.state, 6) << "launched";
        EXPECT_EQ(m.target_unit, 3);
        EXPECT_EQ(m.target_x, 2240);
        EXPECT_EQ(m.losses, load);
        EXPECT_EQ(m.x, 1600 + m.speed) << "flown once";
        EXPECT_EQ(target.men, 30) << "nothing lands at the launch";
        if (c.target_gone) {
            target.state = 0;
            target.men = 0;
        }
        int passes = 1;
        int16_t x = m.x;
        while (m.state == 6 && passes < 10) {
            headless_battle_pass(s.get(), &none);
            ++passes;
            if (m.state == 6) {
                EXPECT_GT(m.x, x) << "one shot in the air: it is not launched again";
                x = m.x;
            }
        }
        EXPECT_EQ(passes, c.passes);
        EXPECT_EQ(m.state, 0) << "landed and left";
        EXPECT_EQ(target.men, c.target_gone ? 0 : 30 - load);
        EXPECT_EQ(target.state, c.target_gone ? 0 : 2);
        EXPECT_EQ(target.losses, 0) << "taken at once";
    }
    // Without an attached unit the shooter holds its fire.
    auto s = std::make_unique<HeadlessBattleState>();
    *s = HeadlessBattleState{};
    put_unit(s.get(), 1, 3, 100, 1600, 1600, 0, 14).target_unit = 2;
    BattleUnit& target = put_unit(s.get(), 2, 9, 30, 2240, 1600, 0, 2);
    HeadlessBattleKeys none{0, nullptr};
    for (int k = 0; k < 10; ++k) {
        headless_battle_pass(s.get(), &none);
    }
    EXPECT_EQ(target.men, 30);
    EXPECT_EQ(s->units[1].state, 14);
}

// A standing unit that touches a friend steps a pixel forward with it when
// the move is allowed (two halted friends, a friendly shooter); an enemy
// it touches is fought, not followed.
TEST_F(HeadlessBattleRun, AStandingUnitMovesAlongWithAFriendItTouches)
{
    struct Case {
        int16_t state, other_state, other_kind;
        int16_t other_dx; // pixels ahead
        uint16_t other_facing;
        int16_t x, state_after; // of unit 1 after one pass
    } cases[] = {
        {2, 2, 1, 2, 0, 1616, 2},       // halted friends: forward, overlapping
        {1, 1, 1, 2, 0, 1600, 1},       // standing: the step is undone
        {3, 2, 1, 2, 0, 1600, 3},       // selected against halted: undone as well
        {1, 14, 3, 2, 0, 1616, 1},      // a friendly shooter is passed through
        {2, 2, 1, 20, 0, 1600, 2},      // not touching: stays
        {2, 2, 9, 2, 0x8000, 1600, 13}, // an enemy face to face: fought
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.state << " " << c.other_state << " " << c.other_kind << " " << c.other_dx);
        auto s = std::make_unique<HeadlessBattleState>();
        *s = HeadlessBattleState{};
        BattleUnit& u = put_unit(s.get(), 1, 1, 15, 1600, 1600, 0, c.state);
        u.pass_morale = u.morale = 0; // no probing for enemies
        BattleUnit& o = put_unit(s.get(), 2, c.other_kind, 15, static_cast<int16_t>(1600 + 16 * c.other_dx),
                                 1600, c.other_facing, c.other_state);
        o.morale = o.pass_morale = 0;
        HeadlessBattleKeys none{0, nullptr};
        headless_battle_pass(s.get(), &none);
        EXPECT_EQ(u.x, c.x);
        EXPECT_EQ(u.y, 1600);
        EXPECT_EQ(u.state, c.state_after);
    }
}

// The grids' hashes of three fields; TESSARIN_REGENERATE_REFERENCES=1
// prints new ones.
TEST_F(HeadlessBattleRun, FieldsOfThreeSeedsKeepTheirHash)
{
    struct Golden {
        uint32_t seed;
        HeadlessBattleSetup setup;
        const char* sha;
    } golden[] = {
        {1,
         {5, 2, 60, 60, 64, 64, 1, 0, 0},
         "8cfd40751a25455b7f7cfd712ba36d817599001a32ac146b36f0795d345d0622"},
        {73,
         {5, 2, 60, 60, 40, 100, 0, 1, 0},
         "39d901c79fc0370385918c68e6c2b1d9dca27fc5495776ba3ecf4311c6ed58ec"},
        {80,
         {2, 1, 100, 30, 90, 10, 2, 1, 0},
         "dcc20ff7b9895f451a9ba4ac0bb83cfb94ddba60fdf8357e84513176fe3b8a68"},
    };
    bool regenerate = std::getenv("TESSARIN_REGENERATE_REFERENCES") != nullptr;
    for (const Golden& g : golden) {
        SCOPED_TRACE(g.seed);
        auto s = start(g.seed, g.setup);
        std::vector<uint8_t> grid(&s->terrain[0][0], &s->terrain[0][0] + sizeof(s->terrain));
        std::string sha = sha256_hex(grid);
        if (regenerate) {
            std::printf("seed %u: %s\n", g.seed, sha.c_str());
            int counts[256] = {};
            for (uint8_t b : grid) {
                ++counts[b];
            }
            for (int k = 1; k < 256; ++k) {
                if (counts[k] != 0) {
                    std::printf("  code %d: %d\n", k, counts[k]);
                }
            }
            continue;
        }
        EXPECT_EQ(sha, g.sha);
    }
}

} // namespace
