// The battle's whole-run fixture.
#include "tests/game/battle/battle_run.h"

#include "game/battle/battle_data.h"
#include "game/battle/battle_registration.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "rtl/rtl_battle.h"
#include "tests/support/title_kit.h"

// Writes the kits into the folder, then gives prepare_fight one callback that registers the
// battle's entry points and one that copies both troop losses into the results. Changes to
// warfield must come before this call, because its files are written here.
void BattleRun::prepare()
{
    folder.add_program_files();
    title_kit_write(folder);
    warfield_kit_write(folder, warfield);
    prepare_fight(
        2, results,
        [] {
            battle_register_entry_points();
            entry_points.rtl_battle_startup = rtl_battle_startup;
        },
        [this] {
            results.enemy_lost = pc_read16(HAND_OVER_SEGMENT, hand_over::ENEMY_TROOPS_LOST);
            results.player_lost = pc_read16(HAND_OVER_SEGMENT, hand_over::PLAYER_TROOPS_LOST);
        });
}

uint16_t BattleRun::battle16(uint16_t offset) const
{
    return pc_read16(BATTLE_DATA_SEGMENT, offset);
}
