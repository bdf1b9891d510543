// The title's small machine.
#include "tests/game/title/title_rig.h"

#include "machine/pc/memory.h"
#include "machine/programs/modules.h"

namespace {

// Sets up a title machine whose key, wait, exit and clock calls are answered by the test fixture.
// The constructor notes itself in `rig`, because the link's lambdas capture nothing, then hands
// rig_link to mod_title_init. Both objects are shared by the file, so the link serves the rig
// constructed last.
TitleRig* rig = nullptr;
TitleModuleLink rig_link{};

} // namespace

struct TitleRigAccess {
    static uint32_t key_call(int number)
    {
        if (number == 90 || number == 91) {
            return rig->key_request(number);
        }
        rig->gates.push_back(number);
        return 0;
    }
    // Each wait adds ticks_per_wait to the tick byte DS:7080.
    static void wait()
    {
        ++rig->waits;
        // The sum is cut to a byte, so the counter wraps: 250 plus 10 ticks gives 4.
        pc_write8(
            TITLE_DATA_SEGMENT, TITLE_TIMER_COUNTERS,
            static_cast<uint8_t>(pc_read8(TITLE_DATA_SEGMENT, TITLE_TIMER_COUNTERS) + rig->ticks_per_wait));
    }
};

TitleRig::TitleRig() : ProgramRig(TITLE_DATA_SEGMENT, TITLE_CODE_SEGMENT)
{
    rig = this;
    ticks_per_wait = 0;
    far_calls_keep_bp = false;
    rig_link = TitleModuleLink{};
    rig_link.key = [](void*, int number) { return TitleRigAccess::key_call(number); };
    rig_link.wait = [](void*, uint16_t) { TitleRigAccess::wait(); };
    rig_link.exit = [](void*, int code) { throw ProgramExit{code}; };
    rig_link.game_folder = ".";
    rig_link.clock_random = [](void*) -> uint32_t { return rig->clock; };
    mod_title_init(pc_mem(TITLE_DATA_SEGMENT, 0), TITLE_DATA_SEGMENT, HAND_OVER_SEGMENT, &rig_link);
    // DOS is the fake one; the title's own hook stays for the cases that ask.
    runtime_hooks.interrupt_hook = fake_interrupt;
    record_gates();
    put16(TITLE_HAND_OVER_POINTER, 0);
    put16(TITLE_HAND_OVER_POINTER + 2, HAND_OVER_SEGMENT);
}

uint16_t TitleRig::service_answer(int number)
{
    // A queued word is used up only by call 95; the empty test must precede front(), which is
    // undefined on an empty deque.
    if (number != 95 || button.empty()) {
        return 0;
    }
    uint16_t down = button.front();
    button.pop_front();
    return down;
}
