// The melee's small machine.
#include "tests/game/melee/melee_rig.h"

#include <algorithm>

#include "drivers/drivers.h"
#include "game/melee/melee_registration.h"
#include "machine/pc/arena.h"
#include "machine/pc/callback_stack.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/modules.h"
#include "rtl/rtl_entry_points.h"

namespace {

MeleeRig* current = nullptr;
MeleeModuleLink rig_link{};

} // namespace

struct MeleeRigAccess {
    static uint32_t service(void*, int request)
    {
        MeleeRig& r = *current;
        if (request == 90) {
            r.gates.push_back(90);
            if (r.keys.empty()) {
                if (!r.later_keys.empty()) {
                    r.keys.push_back(r.later_keys.front());
                    r.later_keys.pop_front();
                }
                return 0xFFFF;
            }
            return 0;
        }
        if (request == 0x0B) { // DOS input status: FFh when a key waits
            if (r.keys.empty() && !r.later_keys.empty()) {
                r.keys.push_back(r.later_keys.front());
                r.later_keys.pop_front();
                return 0;
            }
            return r.keys.empty() ? 0 : 0xFF;
        }
        if (request == 91) {
            r.gates.push_back(91);
            if (r.keys.empty()) {
                return 0;
            }
            uint16_t key = r.keys.front();
            r.keys.pop_front();
            return key;
        }
        return 0;
    }
    static uint16_t wait(void*, uint16_t code_offset)
    {
        MeleeRig& r = *current;
        r.wait_sites.push_back(code_offset);
        if (r.wait_answer) {
            return r.wait_answer(code_offset);
        }
        return static_cast<uint16_t>(pc_read16(MELEE_DATA_SEGMENT, MELEE_TICK_COUNT) + r.ticks_per_wait);
    }
    static uint32_t random(void*) { return current->random_word; }
    static void graphics(int entry)
    {
        MeleeRig& r = *current;
        MeleeGfxCall call = rig_gfx_call(entry);
        r.gates.push_back(entry);
        r.graphics.push_back(call);
        cpu.ax = r.answer ? r.answer(call) : 0;
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
    }
    static int sound(int entry)
    {
        MeleeRig& r = *current;
        r.gates.push_back(100 + entry);
        r.sounds.emplace_back(100 + entry, pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4)));
        cpu.ax = 0;
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
        return 1;
    }
    static int resident(int number)
    {
        MeleeRig& r = *current;
        r.gates.push_back(number);
        cpu.ax = 0;
        if (!r.services.empty()) {
            cpu.ax = r.services.front();
            r.services.pop_front();
        }
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
        return 1;
    }
    static void trace(TraceId id) { current->traced.push_back(id); }
};

MeleeRig::MeleeRig()
{
    current = this;
    use(MELEE_DATA_SEGMENT, 0xF000);
    load(BrawlBuilder());
    drivers_register_entry_points();
    entry_points.gfx_entry = MeleeRigAccess::graphics;
    entry_points.melee_driver_entry = MeleeRigAccess::graphics;
    melee_register_entry_points();
    rtl_register_entry_points();
    rig_link = MeleeModuleLink{};
    rig_link.service = MeleeRigAccess::service;
    rig_link.wait = MeleeRigAccess::wait;
    rig_link.exit = [](void*, int code) { throw ProgramExit{code}; };
    rig_link.game_folder = folder.path().c_str();
    rig_link.random = MeleeRigAccess::random;
    mod_melee_init(pc_mem(MELEE_DATA_SEGMENT, 0), HAND_OVER_SEGMENT, &rig_link);
    // The program's block ends below 4886h: the driver's block comes next.
    dos_arena_reset(0x4886, 0x9FFF);
    runtime_hooks.sound_driver_hook = MeleeRigAccess::sound;
    runtime_hooks.resident_services_hook = MeleeRigAccess::resident;
    runtime_hooks.melee_trace_hook = MeleeRigAccess::trace;
    stand_ins.install_as_override();
    callback_stack_top = cpu.sp;
    cpu.cs = MELEE_CODE_SEGMENT;
}

MeleeRig::~MeleeRig()
{
    current = nullptr;
}

void MeleeRig::load(const BrawlBuilder& brawl)
{
    std::vector<uint8_t> image = brawl.build();
    rig_load_image(image, MELEE_CODE_SEGMENT, BrawlBuilder::DATA_OFFSET + 0xB400u);
    pc_write16(0, 0x04F0, HAND_OVER_SEGMENT);
    put16(MELEE_HANDOVER_PTR, 0);
    put16(MELEE_HANDOVER_PTR + 2, HAND_OVER_SEGMENT);
}

std::vector<uint16_t> MeleeRig::sound_args(int gate) const
{
    std::vector<uint16_t> out;
    for (const auto& [g, a] : sounds) {
        if (g == gate) {
            out.push_back(a);
        }
    }
    return out;
}

int MeleeRig::count(int gate) const
{
    return static_cast<int>(std::count(gates.begin(), gates.end(), gate));
}

void MeleeRig::call_far(void (*routine)(), std::initializer_list<uint16_t> args)
{
    rig_call_far(routine, MELEE_CODE_SEGMENT, args);
}

int MeleeRig::exit_status(const std::function<void()>& body)
{
    return rig_exit_status(body);
}

void MeleeRig::hand_over(uint16_t field, uint16_t value)
{
    pc_write16(HAND_OVER_SEGMENT, field, value);
}
uint16_t MeleeRig::hand_over(uint16_t field) const
{
    return pc_read16(HAND_OVER_SEGMENT, field);
}
void MeleeRig::hand_over8(uint16_t field, uint8_t value)
{
    pc_write8(HAND_OVER_SEGMENT, field, value);
}
uint8_t MeleeRig::hand_over8(uint16_t field) const
{
    return pc_read8(HAND_OVER_SEGMENT, field);
}

std::vector<MeleeGfxCall> MeleeRig::graphics_of(int entry) const
{
    std::vector<MeleeGfxCall> out;
    for (const MeleeGfxCall& c : graphics) {
        if (c.entry == entry) {
            out.push_back(c);
        }
    }
    return out;
}
