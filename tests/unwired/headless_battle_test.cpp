// The battle's second form alone on the kit's battle data copy: the set-up's
// clamps and bases, the copy's bounds, the losses' guards, the player's keys
// and the formation rings.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/warfield_form_image.h"
#include "unwired/headless_battle.h"

namespace {

// Each test gets its own state and its own data bytes. The data pointer is handed over after
// `image` has been built, and a test that edits the bytes hands it over again.
class HeadlessBattle : public testing::Test {
  protected:
    HeadlessBattle()
    {
        WarfieldBuilder warfield;
        warfield_put_form_tables(warfield);
        image = warfield_form_image(warfield);
        headless_battle_set_data(image.data());
        *s = HeadlessBattleState{};
    }
    // Fills slot n from a blank unit, so nothing survives from an earlier use of the slot. Facing
    // and target angle both start at 0x4000, which lets an order that turns the unit show up as a
    // changed angle.
    BattleUnit& unit(int n, int16_t kind, int16_t men, int16_t x, int16_t y, int16_t state = 1)
    {
        BattleUnit& u = s->units[n];
        u = BattleUnit{};
        u.number = static_cast<int16_t>(n);
        u.state = state;
        u.kind = kind;
        u.men = u.starting_men = men;
        u.x = x;
        u.y = y;
        u.facing = u.target_angle = 0x4000;
        // The count only grows to the highest slot used. Units can thus be placed in any order,
        // and placing unit 1 again does not drop the later ones.
        s->unit_count = static_cast<int16_t>(n > s->unit_count ? n : s->unit_count);
        return u;
    }
    // The key record points into `list`, which lives until the call returns.
    void keys(std::vector<HeadlessBattleKey> list, int16_t phase = 0)
    {
        HeadlessBattleKeys k{static_cast<int>(list.size()), list.data()};
        headless_battle_order_keys(s.get(), &k, phase);
    }
    std::vector<uint8_t> image;
    std::unique_ptr<HeadlessBattleState> s = std::make_unique<HeadlessBattleState>();
};

// The second input becomes the difficulty less one, held within 0 to 2: 0 and 1 give 0, 2 gives 1,
// 3 and 9 give 2. In the second row the two bases of 64 become 64 * 224 / 128 = 112 and 64 * 208 /
// 128 = 104.
TEST_F(HeadlessBattle, SetUpClampsItsFiguresAndTakesTheBasesFromTheCopy)
{
    // Men factors DS:96.. are 128, 128, 208, 224, 336, 384.
    struct Case {
        HeadlessBattleSetup in;
        int16_t difficulty, player_base, enemy_base, player_figure, enemy_figure, formation;
    } cases[] = {
        {{3, 0, 200, 64, 0, 0, 0, 0, 0}, 0, 128, 64, 1, 32, 3},
        {{7, 2, 64, 64, 64, 90, 2, 0, 0}, 1, 112, 104, 64, 64, 0},
        {{5, 9, 0, 128, 300, 100, 0, 0, 0}, 2, 3, 384, 128, 60, 3},
        {{5, 3, 128, 128, 50, 100, 1, 0, 0}, 2, 384, 384, 50, 80, 3},
        {{9, 1, 10, 10, 50, 200, 2, 0, 0}, 0, 10, 10, 50, 128, 0},
        {{4, 1, 10, 10, 50, 3, 0, 0, 0}, 0, 10, 10, 50, 3, 0},
        {{6, 1, 10, 10, 50, 0, 0, 0, 0}, 0, 10, 10, 50, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.variant * 100 + c.in.difficulty);
        *s = HeadlessBattleState{};
        // Set beforehand, so the zero sum at the end shows that the set-up itself clears the three
        // fields.
        s->ended = s->retreat = s->sides_left = 1;
        headless_battle_setup(s.get(), &c.in);
        EXPECT_EQ(s->difficulty, c.difficulty);
        EXPECT_EQ(s->player_base, c.player_base);
        EXPECT_EQ(s->enemy_base, c.enemy_base);
        EXPECT_EQ(s->player_figure, c.player_figure);
        EXPECT_EQ(s->enemy_figure, c.enemy_figure);
        EXPECT_EQ(s->side_value, 2 - c.in.skill);
        EXPECT_EQ(s->formation, c.formation);
        EXPECT_EQ(s->ended + s->retreat + s->sides_left, 0);
    }
}

TEST_F(HeadlessBattle, ReadsPastTheCopyGiveZero)
{
    // These are the last two bytes of the copy, low byte first. A word read at 6975 gets 0x12 as
    // its low byte and zero for the byte past the end.
    image[6975] = 0x12;
    image[6974] = 0x34;
    headless_battle_set_data(image.data());
    EXPECT_EQ(headless_battle_data_word(6974), 0x1234);
    EXPECT_EQ(headless_battle_data_word(6975), 0x0012);
    EXPECT_EQ(headless_battle_data_word(6976), 0);
    EXPECT_EQ(headless_battle_data_word(0xFFFF), 0);
}

TEST_F(HeadlessBattle, LossesNeedAStateAndMenOnBothSides)
{
    BattleUnit& a = unit(1, 1, 50, 100, 100, 13);
    BattleUnit& b = unit(2, 9, 50, 100, 200, 13);
    s->seed = 99;
    // A working exchange comes first, so the zeros below can be put down to the one field that
    // each case spoils.
    EXPECT_GT(headless_battle_combat_losses(s.get(), &a, &b, 0), 0);
    // The unary plus turns each lambda into a plain function pointer, giving the list a single
    // element type.
    for (auto spoil : {+[](BattleUnit& u) { u.men = 0; }, +[](BattleUnit& u) { u.state = 0; }}) {
        for (BattleUnit* u : {&a, &b}) {
            BattleUnit saved = *u;
            spoil(*u);
            uint32_t seed = s->seed;
            EXPECT_EQ(headless_battle_combat_losses(s.get(), &a, &b, 0), 0);
            EXPECT_EQ(s->seed, seed) << "no draw for an exchange that cannot happen";
            *u = saved;
        }
    }
    EXPECT_EQ(headless_battle_combat_losses(nullptr, &a, &b, 0), 0);
    // Both units have their saved values back by now, so the kind is the sole reason for the zero.
    a.kind = 5;
    EXPECT_EQ(headless_battle_combat_losses(s.get(), &a, &b, 0), 0) << "kinds 5 and 6 cause no losses";
}

TEST_F(HeadlessBattle, TheCursorKeysMoveWithinTheirClamps)
{
    s->cursor_x = 160;
    s->cursor_y = 100;
    // Steps are 4 pixels: up gives y 96, left gives x 156, then 0x4700 and 0x5100 cancel out. The
    // last key carries 1 while the call passes phase 0, and it does not move the cursor.
    keys({{0x4800, 0}, {0x4B00, 0}, {0x4700, 0}, {0x5100, 0}, {0x4D00, 1}});
    EXPECT_EQ(s->cursor_x, 156);
    EXPECT_EQ(s->cursor_y, 96);
    // 60 steps of 4 cover 240 pixels, more than the way to the upper left limits; 80 steps cover
    // 320, more than the way back across.
    std::vector<HeadlessBattleKey> far(60, {0x4700, 0});
    keys(far);
    EXPECT_EQ(s->cursor_x, 8);
    EXPECT_EQ(s->cursor_y, 3);
    far.assign(80, {0x5100, 0});
    keys(far);
    EXPECT_EQ(s->cursor_x, 314);
    EXPECT_EQ(s->cursor_y, 191);
    keys({{0x0000, 0}, {0x1000, 0}, {0x2400, 0}, {0x2F00, 0}, {0x4F00, 0}});
    EXPECT_EQ(s->cursor_x, 310) << "the ignored words change nothing";
}

TEST_F(HeadlessBattle, DigitsSelectPlayerUnitsOnTheFieldWithTheirOrderWord)
{
    unit(1, 1, 40, 1600, 2400);
    unit(2, 9, 40, 1600, 800);  // an enemy
    unit(3, 2, 16, 6000, 2400); // off the field
    unit(4, 3, 24, 3200, 1600);
    // Digit 2 names an enemy and digit 3 a unit at 6000 / 16 = 375, right of the cursor's limit of
    // 314. Neither is selected.
    keys({{0x0232, 0}, {0x0433, 0}});
    EXPECT_EQ(s->selected, 0);
    keys({{0x0231, 0}});
    EXPECT_EQ(s->selected, 1);
    EXPECT_EQ(s->units[1].state, 3);
    EXPECT_EQ(s->units[1].order, 40 - 5);
    // Selecting moves the cursor onto the unit at a sixteenth of its position: 1600 / 16 = 100 and
    // 2400 / 16 = 150.
    EXPECT_EQ(s->cursor_x, 100);
    EXPECT_EQ(s->cursor_y, 150);
    keys({{0x011B, 0}});
    EXPECT_EQ(s->selected, 0) << "Esc";
    s->cursor_x = 190;
    s->cursor_y = 110;
    keys({{0x0B30, 0}});
    EXPECT_EQ(s->selected, 4) << "'0': the nearest to the cursor";
    keys({{0x0B30, 0}});
    EXPECT_EQ(s->selected, 4) << "'0' only without a selection";
}

TEST_F(HeadlessBattle, OrdersMoveTheSelectedUnitUnlessItFights)
{
    struct Case {
        uint16_t key;
        int16_t target_x, target_y;
        uint16_t target_angle;
    } cases[] = {
        {0x0D2B, 2400, 2400, 0},      // '+': to the cursor, facing it
        {0x0D3D, 2400, 2400, 0},      // '='
        {0x0C2D, 2400, 2400, 0x4000}, // '-': keeping its facing
        {0x092A, 1600, 2400, 0},      // '*': where it stands, turned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        unit(1, 1, 40, 1600, 2400);
        keys({{0x0231, 0}});
        // Selecting left the cursor at (100, 150). Moving x to 150 makes the target 150 * 16 =
        // 2400 on the unit's own row, so facing the cursor means angle 0.
        s->cursor_x = 150;
        keys({{c.key, 0}});
        EXPECT_EQ(s->units[1].state, 5);
        EXPECT_EQ(s->units[1].target_x, c.target_x);
        EXPECT_EQ(s->units[1].target_y, c.target_y);
        EXPECT_EQ(s->units[1].target_angle, c.target_angle);
        EXPECT_EQ(s->selected, 0);
    }
    for (int16_t state : {int16_t{8}, int16_t{13}}) {
        SCOPED_TRACE(state);
        unit(1, 1, 40, 1600, 2400);
        keys({{0x0231, 0}});
        // The state is set after the selection because selecting writes a state of its own, 3.
        s->units[1].state = state;
        s->blink = 0;
        keys({{0x0D2B, 0}});
        EXPECT_EQ(s->units[1].state, state);
        EXPECT_EQ(s->blink, 10);
        EXPECT_EQ(s->selected, 1);
        s->units[1].state = 0;
        keys({{0x4800, 0}});
        EXPECT_EQ(s->selected, 0) << "a unit that left is dropped after the key";
    }
}

// One ring is 0, 1, 2 and the other 3, 4, 5. Up adds one and wraps within the ring, so 2 goes to 0
// and 5 to 3; down goes the other way. Left and right flip the toggle and leave the formation
// alone.
TEST_F(HeadlessBattle, TheFormationKeysTurnTwoRings)
{
    struct Case {
        int16_t from;
        uint16_t key;
        int16_t to, toggle;
        int answer;
    } cases[] = {
        {0, 0x4800, 1, 0, 0}, {2, 0x4800, 0, 0, 0}, {5, 0x4800, 3, 0, 0}, {0, 0x5000, 2, 0, 0},
        {3, 0x5000, 5, 0, 0}, {4, 0x4B00, 4, 1, 0}, {4, 0x4D00, 4, 1, 0}, {1, 0xC800, 1, 0, 0},
        {1, 0x2F00, 1, 0, 0}, {1, 0x0D2B, 1, 0, 1}, {1, 0x1C0D, 1, 0, 1}, {1, 0x1E61, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from * 0x10000 + c.key);
        s->formation = c.from;
        s->formation_toggle = 0;
        EXPECT_EQ(headless_battle_formation_keys(s.get(), c.key), c.answer);
        EXPECT_EQ(s->formation, c.to);
        EXPECT_EQ(s->formation_toggle, c.toggle);
    }
}

} // namespace
