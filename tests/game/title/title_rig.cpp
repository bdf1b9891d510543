// The title's small machine.
#include "tests/game/title/title_rig.h"

#include <algorithm>

#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/modules.h"

namespace {

TitleRig* rig = nullptr;
TitleModuleLink rig_link{};

} // namespace

struct TitleRigAccess {
    static void key_call(int number, uint32_t* answer)
    {
        TitleRig* r = rig;
        r->gates.push_back(number);
        if (number == 90) {
            *answer = r->keys.empty() ? 0xFFFF : 0;
        } else if (number == 91) {
            if (r->keys.empty()) {
                *answer = 0;
                return;
            }
            *answer = r->keys.front();
            r->keys.pop_front();
        }
    }
    static void wait()
    {
        TitleRig* r = rig;
        ++r->waits;
        pc_write8(
            TITLE_DATA_SEGMENT, TITLE_TIMER_COUNTERS,
            static_cast<uint8_t>(pc_read8(TITLE_DATA_SEGMENT, TITLE_TIMER_COUNTERS) + r->ticks_per_wait));
    }
    static void graphics(int entry)
    {
        TitleRig* r = rig;
        r->gates.push_back(entry);
        cpu.ax = r->graphics_answer ? r->graphics_answer(entry) : 0;
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
    }
    static int sound(int entry)
    {
        TitleRig* r = rig;
        r->gates.push_back(100 + entry);
        r->sound_args.push_back(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4)));
        cpu.ax = entry == 5 ? r->query_answer : 0;
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
        return 1;
    }
    static int services(int number)
    {
        TitleRig* r = rig;
        r->gates.push_back(number);
        cpu.ax = 0;
        if (number == 95 && !r->button.empty()) {
            cpu.ax = r->button.front();
            r->button.pop_front();
        }
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
        return 1;
    }
};

TitleRig::TitleRig()
{
    rig = this;
    use(TITLE_DATA_SEGMENT, 0xF000);
    rig_link = TitleModuleLink{};
    rig_link.key = [](void*, int number) {
        uint32_t answer = 0;
        TitleRigAccess::key_call(number, &answer);
        return answer;
    };
    rig_link.wait = [](void*, uint16_t) { TitleRigAccess::wait(); };
    rig_link.exit = [](void*, int code) { throw ProgramExit{code}; };
    rig_link.game_folder = ".";
    rig_link.clock_random = [](void*) -> uint32_t { return rig->clock; };
    mod_title_init(pc_mem(TITLE_DATA_SEGMENT, 0), TITLE_DATA_SEGMENT, HAND_OVER_SEGMENT, &rig_link);
    // DOS is the fake one; the title's own hook stays for the cases that ask.
    runtime_hooks.interrupt_hook = fake_interrupt;
    entry_points.gfx_entry = TitleRigAccess::graphics;
    runtime_hooks.sound_driver_hook = TitleRigAccess::sound;
    runtime_hooks.resident_services_hook = TitleRigAccess::services;
    put16(TITLE_HAND_OVER_POINTER, 0);
    put16(TITLE_HAND_OVER_POINTER + 2, HAND_OVER_SEGMENT);
}

void TitleRig::call_far(void (*routine)(), std::initializer_list<uint16_t> args)
{
    rig_call_far(routine, TITLE_CODE_SEGMENT, args, false);
}

int TitleRig::exit_status(const std::function<void()>& body)
{
    return rig_exit_status(body);
}

int TitleRig::count(int gate) const
{
    return static_cast<int>(std::count(gates.begin(), gates.end(), gate));
}
