// The battle's whole-run fixture.
#include "tests/game/battle/battle_run.h"

#include "drivers/drivers.h"
#include "game/battle/battle_data.h"
#include "game/battle/battle_registration.h"
#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/run.h"
#include "rtl/rtl_battle.h"
#include "tests/support/fake_adlib.h"
#include "tests/support/title_kit.h"
#include "tests/support/warfield_scenery.h"

namespace {

BattleRun* current = nullptr;
void (*driver_entry)(int entry) = nullptr;

} // namespace

struct BattleRunAccess {
    static void graphics(int entry)
    {
        uint16_t first = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4));
        current->graphics.emplace_back(entry, first);
        if (current->on_graphics) {
            current->on_graphics(entry, first);
        }
        driver_entry(entry);
    }
};

BattleRun::BattleRun()
{
    current = this;
}

BattleRun::~BattleRun()
{
    recorder.uninstall();
    current = nullptr;
    driver_entry = nullptr;
}

void BattleRun::prepare()
{
    folder.add_program_files();
    title_kit_write(folder);
    folder.write("WARFIELD.EXE", warfield.build());
    folder.write(WarfieldBuilder::SIGILS, warfield_sigils_picture());
    host.host()->sound_letter = 'A';
    host.host()->random_seed = 0x0123456789ABCDEFull;
    drivers_register_entry_points();
    driver_entry = entry_points.gfx_entry;
    entry_points.gfx_entry = BattleRunAccess::graphics;
    battle_register_entry_points();
    entry_points.rtl_battle_startup = rtl_battle_startup;
    recorder.install();
    fake_adlib_install();
    programs.title_codes = {1};
    programs.realm_steps = {{RealmStep::FIGHT, 2}, {RealmStep::EXIT, 0}};
    programs.before_fight = [this](int) {
        for (const auto& [offset, value] : inputs) {
            pc_write16(HAND_OVER_SEGMENT, offset, value);
        }
    };
    programs.after_resume = [this](int) {
        results.resumed = true;
        results.won = pc_read16(HAND_OVER_SEGMENT, hand_over::FIGHT_WON);
        results.lost = pc_read16(HAND_OVER_SEGMENT, hand_over::FIGHT_LOST);
        results.withdrew = pc_read16(HAND_OVER_SEGMENT, hand_over::FIGHT_WITHDREW);
        results.enemy_lost = pc_read16(HAND_OVER_SEGMENT, hand_over::ENEMY_TROOPS_LOST);
        results.player_lost = pc_read16(HAND_OVER_SEGMENT, hand_over::PLAYER_TROOPS_LOST);
    };
}

int BattleRun::run()
{
    host.set_frame_budget(frame_budget);
    host.now_step = 1000;
    try {
        return mod_run_game(host.host());
    } catch (const FrameBudgetSpent&) {
        return -2;
    }
}

uint16_t BattleRun::battle16(uint16_t offset) const
{
    return pc_read16(BATTLE_DATA_SEGMENT, offset);
}
