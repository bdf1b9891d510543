// The fights' whole-run fixture.
#include "tests/support/fight_run.h"

#include "drivers/drivers.h"
#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/run.h"
#include "tests/support/fake_adlib.h"

namespace {

// The entry table holds plain functions that carry no object, so the tee finds its fixture and the
// driver it displaced through these two slots. One fixture can be live at a time.
FightRun* current = nullptr;
void (*driver_entry)(int entry) = nullptr;

} // namespace

struct FightRunAccess {
    static void graphics(int entry)
    {
        // The far return address fills the words at SP and SP+2, so the first argument is at SP+4.
        uint16_t first = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4));
        current->graphics.emplace_back(entry, first);
        if (current->on_graphics) {
            current->on_graphics(entry, first);
        }
        driver_entry(entry);
    }
};

FightRun::FightRun()
{
    current = this;
}

FightRun::~FightRun()
{
    recorder.uninstall();
    current = nullptr;
    driver_entry = nullptr;
}

void FightRun::prepare_fight(int kind, FightResults& results, const std::function<void()>& register_program,
                             std::function<void()> read_results)
{
    host.host()->sound_letter = 'A';
    host.host()->random_seed = 0x0123456789ABCDEFull;
    drivers_register_entry_points();
    // The tee goes in after the registration, since it needs the real entry to pass calls on to.
    driver_entry = entry_points.gfx_entry;
    entry_points.gfx_entry = FightRunAccess::graphics;
    register_program();
    recorder.install();
    fake_adlib_install();
    // The title exits with 1 on its first run; its script is then empty, so a later run would exit
    // with 0.
    programs.title_codes = {1};
    programs.realm_steps = {{RealmStep::FIGHT, kind}, {RealmStep::EXIT, 0}};
    programs.before_fight = [this](int) {
        // The inputs are read when the fight starts, so a test may still fill them after
        // prepare_fight.
        for (const auto& [offset, value] : inputs) {
            pc_write16(HAND_OVER_SEGMENT, offset, value);
        }
    };
    // Holds results by reference: the caller's object must outlive the run.
    programs.after_resume = [&results, read = std::move(read_results)](int) {
        results.resumed = true;
        results.won = pc_read16(HAND_OVER_SEGMENT, hand_over::FIGHT_WON);
        results.lost = pc_read16(HAND_OVER_SEGMENT, hand_over::FIGHT_LOST);
        results.withdrew = pc_read16(HAND_OVER_SEGMENT, hand_over::FIGHT_WITHDREW);
        read();
    };
}

int FightRun::run()
{
    host.now_step = 1000;
    return host.run_game(frame_budget);
}
