// The duel's cheats through the host's hook on wound_fighter itself: the
// routine's entry is where the hook finds the fighter and skips the wound.
#include <gtest/gtest.h>

#include <vector>

#include "game/duel/duel.h"
#include "game/duel/duel_data.h"
#include "host/cheats.h"
#include "tests/support/module_rig.h"

namespace {

// Calls the real wound_fighter with the duel's cheat hook in place, so that hook and routine are
// checked together. The fixture's own hook answers first for two routines that the wound calls,
// and passes every other id to duel_cheat_hook. This list collects the sounds asked for. It is
// global because that hook captures nothing.
std::vector<uint16_t> played;

class DuelWoundCheats : public ModuleRig {
  protected:
    DuelWoundCheats()
    {
        use(DUEL_DATA_SEGMENT, 0xF000);
        host_cheats_reset();
        played.clear();
        // The sound and the marks stand in; everything else is the hook's.
        runtime_hooks.duel_override_hook = [](TraceId id) -> int {
            if (id == trace_id(0x1000, 0x02A0) || id == trace_id(0x1000, 0x1BC2)) {
                if (id == trace_id(0x1000, 0x02A0)) {
                    // At the routine's entry sp points to the return address, so the first
                    // argument, the sound's number, is two bytes above it.
                    played.push_back(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2)));
                }
                // Skipping a routine means taking its return address off the stack, as its own
                // return would have done.
                cpu.sp = static_cast<uint16_t>(cpu.sp + 2);
                return 1;
            }
            return duel_cheat_hook(id);
        };
        put16(DUEL_DRAW_PAGE_RECORD, 7790);
        put16(DUEL_FIGHTER_Y, 120);
        put16(DUEL_FIGHTER_Y + 2, 80);
    }
    // Keeps the flags from reaching tests that run later in the same process.
    ~DuelWoundCheats() override { host_cheats_reset(); }
    int16_t word(uint16_t first, int i)
    {
        return static_cast<int16_t>(get16(static_cast<uint16_t>(first + 2 * i)));
    }
};

TEST_F(DuelWoundCheats, InvulnerableDuelLeavesThePlayerUntouched)
{
    cheat_flags.invulnerable_duel = 1;
    put16(DUEL_FIGHTER_STATE, 71);
    call(wound_fighter, {0});
    EXPECT_EQ(word(DUEL_FIGHTER_WOUNDS, 0), 0);
    EXPECT_EQ(word(DUEL_FIGHTER_STATE, 0), 71);
    EXPECT_EQ(word(DUEL_FIGHTER_Y, 0), 120);
    EXPECT_TRUE(played.empty());
    call(wound_fighter, {1});
    EXPECT_EQ(word(DUEL_FIGHTER_WOUNDS, 1), 1) << "the opponent is still wounded";
    EXPECT_EQ(played, (std::vector<uint16_t>{22}));
}

TEST_F(DuelWoundCheats, OneBlowKillsMakesTheOpponentsNextWoundItsFourth)
{
    cheat_flags.one_blow_kills = 1;
    // The hook raises the count to 3 and the routine adds one, so 0, 2 and 3 all end at 4.
    for (int16_t before : {0, 2, 3}) {
        put16(DUEL_FIGHTER_WOUNDS + 2, static_cast<uint16_t>(before));
        put16(DUEL_FIGHTER_STATE + 2, 2);
        call(wound_fighter, {1});
        EXPECT_EQ(word(DUEL_FIGHTER_WOUNDS, 1), 4) << before;
        EXPECT_EQ(word(DUEL_FIGHTER_STATE, 1), DUEL_STATE_FALLING) << before;
    }
    call(wound_fighter, {0});
    EXPECT_EQ(word(DUEL_FIGHTER_WOUNDS, 0), 1) << "the player's wounds count as ever";
}

} // namespace
