// The host's wound cheats at the melee's own landing of a blow: the
// invulnerable hero takes no wounds (and the cheat off clears the game's
// own switch); with one blow kills an other that takes any wound falls,
// while the hero and the already wounded are left as the game deals them.
#include <gtest/gtest.h>

#include "game/melee/melee.h"
#include "game/melee/melee_data.h"
#include "host/cheats.h"
#include "machine/pc/hooks.h"
#include "tests/support/brawl_builder.h"
#include "tests/support/module_rig.h"

namespace {

class MeleeWoundCheats : public ModuleRig {
  protected:
    MeleeWoundCheats()
    {
        host_cheats_reset();
        use(MELEE_DATA_SEGMENT, 0xF000);
        rig_load_image(BrawlBuilder().build(), MELEE_CODE_SEGMENT, BrawlBuilder::DATA_OFFSET + 0xB400u);
        runtime_hooks.melee_override_hook = melee_cheat_hook;
        put8(MELEE_SOUND_SETTING, 9);
        // Every level's row deals one wound, whatever the draw.
        for (uint16_t k = 0; k < 40; ++k) {
            put8(static_cast<uint16_t>(MELEE_WOUND_TABLE + k), 1);
        }
        // The hero on (20, 20) facing right, character 3 beside him facing left.
        for (uint8_t i : {0, 3}) {
            put8(static_cast<uint16_t>(MELEE_ACTIVE + i), 1);
            put8(static_cast<uint16_t>(MELEE_CHARACTER_LEVEL + i), 1);
        }
        put16(MELEE_CELL, 77 * 20 + 20);
        put8(MELEE_FACING, 2);
        put16(MELEE_CELL + 6, 77 * 20 + 21);
        put8(MELEE_FACING + 3, 6);
    }
    ~MeleeWoundCheats() override
    {
        runtime_hooks.melee_override_hook = nullptr;
        host_cheats_reset();
    }
    // The wounds of `hit` after a blow of `striker` landed on it.
    uint8_t land(uint8_t hit, uint8_t striker, uint8_t wounds_before)
    {
        put8(static_cast<uint16_t>(MELEE_WOUNDS + hit), wounds_before);
        put16(static_cast<uint16_t>(MELEE_HURT_TIMER + 2 * hit), 0);
        call(melee_blow_lands, {hit, striker});
        return get8(static_cast<uint16_t>(MELEE_WOUNDS + hit));
    }
};

TEST_F(MeleeWoundCheats, TheInvulnerableHeroTakesNoWounds)
{
    for (uint8_t cheat : {0, 1}) {
        SCOPED_TRACE(int(cheat));
        cheat_flags.invulnerable_melee = cheat;
        // The game's own switch is the host's to set, on and off.
        put8(MELEE_INVULNERABLE, cheat != 0 ? 0 : 1);
        EXPECT_EQ(land(0, 3, 0), cheat != 0 ? 0 : 1);
        EXPECT_EQ(get8(MELEE_INVULNERABLE), cheat);
        EXPECT_EQ(get16(MELEE_HURT_TIMER), 44) << "he is shown hurt either way";
        EXPECT_EQ(land(3, 0, 0), 1) << "the others still take theirs";
    }
}

TEST_F(MeleeWoundCheats, OneBlowKillsFellsAnUnwoundedOther)
{
    struct Case {
        uint8_t cheat, hit, striker, before, after;
    } cases[] = {
        {0, 3, 0, 0, 1}, // off: the game's one wound
        {1, 3, 0, 0, 2}, // on: the first wound fells it
        {1, 3, 0, 1, 2}, // already wounded: the game's second wound
        {1, 0, 3, 0, 1}, // the hero is not one of the others
    };
    for (const Case& c : cases) {
        cheat_flags.one_blow_kills = c.cheat;
        EXPECT_EQ(land(c.hit, c.striker, c.before), c.after)
            << int(c.cheat) << " " << int(c.hit) << " " << int(c.before);
        EXPECT_EQ(get16(static_cast<uint16_t>(MELEE_HURT_TIMER + 2 * c.hit)), c.after < 2 ? 44 : 0);
    }
}

} // namespace
