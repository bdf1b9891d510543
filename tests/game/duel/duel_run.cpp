// The duel's whole-run fixture.
#include "tests/game/duel/duel_run.h"

#include "drivers/drivers.h"
#include "game/duel/duel_data.h"
#include "game/duel/duel_registration.h"
#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/run.h"
#include "rtl/rtl_duel.h"
#include "tests/support/fake_adlib.h"

namespace {

DuelRun* current = nullptr;
void (*driver_entry)(int entry) = nullptr;

} // namespace

struct DuelRunAccess {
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

DuelRun::DuelRun()
{
    current = this;
}

DuelRun::~DuelRun()
{
    recorder.uninstall();
    current = nullptr;
    driver_entry = nullptr;
}

void DuelRun::prepare(const ClashKitOptions& options)
{
    clash_kit_write(folder, clash, options);
    host.host()->sound_letter = 'A';
    host.host()->random_seed = 0x0123456789ABCDEFull;
    drivers_register_entry_points();
    driver_entry = entry_points.gfx_entry;
    entry_points.gfx_entry = DuelRunAccess::graphics;
    duel_register_entry_points();
    // The duel's own start-up and refill; the other programs stay fakes.
    entry_points.rtl_duel_startup = rtl_duel_startup;
    entry_points.duel_picture_refill = duel_picture_refill;
    recorder.install();
    fake_adlib_install();
    programs.title_codes = {1};
    programs.realm_steps = {{RealmStep::FIGHT, 1}, {RealmStep::EXIT, 0}};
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
        results.wounded = pc_read16(HAND_OVER_SEGMENT, hand_over::PLAYER_WOUNDED);
        results.sound = pc_read16(HAND_OVER_SEGMENT, hand_over::SOUND_EFFECTS_MODE);
    };
}

int DuelRun::run()
{
    host.set_frame_budget(frame_budget);
    host.now_step = 1000;
    try {
        return mod_run_game(host.host());
    } catch (const FrameBudgetSpent&) {
        return -2;
    }
}

uint16_t DuelRun::duel16(uint16_t offset) const
{
    return pc_read16(DUEL_DATA_SEGMENT, offset);
}
