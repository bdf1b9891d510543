// The host's stealth cheat on the melee's own notice pass: before the alarm
// a guard's sighting neither turns it hostile nor raises the alarm; once
// the alarm is up the cheat changes nothing.
#include <gtest/gtest.h>

#include "game/melee/melee.h"
#include "game/melee/melee_data.h"
#include "host/cheats.h"
#include "machine/pc/hooks.h"
#include "tests/support/brawl_builder.h"
#include "tests/support/module_rig.h"

namespace {

class MeleeStealth : public ModuleRig {
  protected:
    MeleeStealth()
    {
        host_cheats_reset();
        use(MELEE_DATA_SEGMENT, 0xF000);
        rig_load_image(BrawlBuilder().build(), MELEE_CODE_SEGMENT, BrawlBuilder::DATA_OFFSET + 0xB400u);
        runtime_hooks.melee_override_hook = melee_cheat_hook;
    }
    ~MeleeStealth() override
    {
        runtime_hooks.melee_override_hook = nullptr;
        host_cheats_reset();
    }
    // A calm guard that has the hero in sight (no hall tag: its sight test
    // falls back on its noticed byte), its alarm delay out, and no sound.
    void sighting(uint8_t alarm)
    {
        put8(MELEE_SOUND_SETTING, 9);
        put8(MELEE_DISPLAY_KIND, 3);
        put8(MELEE_ALARM_RAISED, alarm);
        put8(MELEE_ACTIVE + 0, 1);
        put8(MELEE_ACTIVE + 1, 1);
        put8(MELEE_ALERT_STATE + 1, ALERT_CALM);
        put8(MELEE_NOTICED_HERO + 1, 1);
        put8(MELEE_PURSUER_FLAG + 1, 0);
        put16(MELEE_ALARM_DELAY + 2, 0);
        call(melee_notice_hero_pass, {});
    }
};

TEST_F(MeleeStealth, SightingBeforeTheAlarmGoesUnnoticed)
{
    for (uint8_t stealth : {0, 1}) {
        SCOPED_TRACE(int(stealth));
        cheat_flags.stealth = stealth;
        sighting(0);
        EXPECT_EQ(get8(MELEE_ALERT_STATE + 1), stealth != 0 ? ALERT_CALM : ALERT_HOSTILE);
        EXPECT_EQ(get8(MELEE_ALARM_RAISED), stealth != 0 ? 0 : 1);
        EXPECT_EQ(get8(MELEE_PURSUER_FLAG + 1), stealth != 0 ? 0 : 1);
        EXPECT_EQ(get8(MELEE_BORDER_COLOUR), stealth != 0 ? 0 : 4);
        put8(MELEE_BORDER_COLOUR, 0);
    }
}

TEST_F(MeleeStealth, AfterTheAlarmStealthChangesNothing)
{
    for (uint8_t stealth : {0, 1}) {
        SCOPED_TRACE(int(stealth));
        cheat_flags.stealth = stealth;
        sighting(1);
        EXPECT_EQ(get8(MELEE_ALERT_STATE + 1), ALERT_HOSTILE);
        EXPECT_EQ(get8(MELEE_ALARM_RAISED), 1);
        EXPECT_EQ(get8(MELEE_PURSUER_FLAG + 1), 1);
    }
}

} // namespace
