// A battle without its frame: the set-up, one deployment, then the battle
// phase's unit passes run by the test with no keys until a side is gone,
// the invariants checked after every pass.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "machine/programs/hand_over.h"
#include "tests/game/battle/battle_rig.h"

namespace {

constexpr int MAX_PASSES = 3000;

class BattleHeadless : public BattleRig {
  protected:
    static uint16_t unit(uint16_t number) { return static_cast<uint16_t>(BATTLE_UNITS + 64 * number); }
    uint16_t w(uint16_t number, uint16_t field) { return get16(static_cast<uint16_t>(unit(number) + field)); }

    void deploy(int16_t kind, uint16_t player_troops, uint16_t enemy_troops)
    {
        fill_terrain(0);
        hand_over(hand_over::GAME_STAGE, 2);
        hand_over(hand_over::BATTLE_KIND, static_cast<uint16_t>(kind));
        hand_over(hand_over::DIFFICULTY, 2);
        hand_over(hand_over::PLAYER_TROOPS, player_troops);
        hand_over(hand_over::ENEMY_TROOPS, enemy_troops);
        hand_over(hand_over::PLAYER_COMBAT_VALUE, 60);
        hand_over(hand_over::ENEMY_COMBAT_VALUE, 60);
        call(battle_setup, {});
        call(battle_choose_enemy_formation, {});
        ASSERT_EQ(cpu.ax, 1);
        call(battle_deploy_armies, {});
        put16(BATTLE_PHASE, 1);
    }

    void for_each(uint16_t routine, uint16_t count) { call(battle_for_each_unit, {routine, count}); }

    // One battle pass without the frame and the pacing.
    void pass()
    {
        uint16_t records = get16(BATTLE_RECORDS_IN_USE), n = get16(BATTLE_UNIT_COUNT);
        call(battle_clear_pass, {});
        call(battle_clear_figure_list, {});
        for_each(0x49C8, records);
        call(battle_update_group_pace, {});
        for_each(0x017A, records);
        for_each(0x0A1C, records);
        for_each(0x2338, n);
        for_each(0x234A, n);
        for_each(0x2424, n);
    }

    bool side_gone()
    {
        bool live[2] = {false, false};
        for (uint16_t i = 1; i <= get16(BATTLE_UNIT_COUNT); ++i) {
            if (w(i, UNIT_STATE) != 0) {
                live[(w(i, UNIT_KIND) & 8) != 0 ? 1 : 0] = true;
            }
        }
        return !live[0] || !live[1];
    }

    void check_invariants(int at)
    {
        uint16_t records = get16(BATTLE_RECORDS_IN_USE);
        ASSERT_LE(records, 24) << at;
        for (uint16_t i = 1; i <= records; ++i) {
            ASSERT_LE(w(i, UNIT_STATE), 14) << at << " " << i;
            ASSERT_GE(static_cast<int16_t>(w(i, UNIT_MEN)), 0) << at << " " << i;
        }
        for (uint16_t c = 0; c < BATTLE_GRID_BYTES; ++c) {
            ASSERT_LE(get8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + c)), 24) << at << " " << c;
        }
        ASSERT_LE(get16(BATTLE_FIGURE_COUNT), 150) << at;
    }

    // Passes until a side is gone, at most MAX_PASSES; the passes run.
    int fight()
    {
        int passes = 0;
        while (passes < MAX_PASSES && !side_gone()) {
            gates.clear();
            pass();
            ++passes;
            check_invariants(passes);
            if (HasFatalFailure()) {
                return passes;
            }
            // The order input polls the keys after each of the five unit
            // routines but the figure pass.
            EXPECT_EQ(std::count(gates.begin(), gates.end(), 90), 5) << passes;
        }
        return passes;
    }
};

// The builder's short advances leave the armies apart after their first
// clash: the run stops at the bound with everything in range.
TEST_F(BattleHeadless, AnyRunStopsAtTheBoundWithTheInvariantsHeld)
{
    deploy(1, 64, 64);
    int passes = fight();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_LE(passes, MAX_PASSES);
}

// The advancing formations' paths lengthened to the line the deployment
// clips them at: the armies end up face to face.
void lengthen_advances()
{
    for (uint16_t f = 3; f < 6; ++f) {
        for (uint16_t r = 0; r < 83; ++r) {
            uint16_t at = WarfieldBuilder::layout_record(f, r);
            if (pc_read16(BATTLE_DATA_SEGMENT, at) != 0) {
                pc_write16(BATTLE_DATA_SEGMENT, static_cast<uint16_t>(at + 8), 70);
                pc_write16(BATTLE_DATA_SEGMENT, static_cast<uint16_t>(at + 12), 70);
            }
        }
    }
}

TEST_F(BattleHeadless, ArmiesBroughtIntoContactFightUntilASideIsGone)
{
    lengthen_advances();
    const struct {
        int16_t kind;
        uint16_t player, enemy;
    } cases[] = {{1, 100, 40}, {4, 128, 20}, {1, 10, 128}, {9, 90, 100}, {4, 64, 64}};
    for (const auto& c : cases) {
        deploy(c.kind, c.player, c.enemy);
        int passes = fight();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_LT(passes, MAX_PASSES) << c.kind << " " << c.player << " " << c.enemy;
        EXPECT_TRUE(side_gone());
    }
}

} // namespace
