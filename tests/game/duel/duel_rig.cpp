// The duel's small machine.
#include "tests/game/duel/duel_rig.h"

#include <algorithm>

#include "drivers/drivers.h"
#include "game/duel/duel_registration.h"
#include "machine/pc/callback_stack.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/modules.h"
#include "rtl/rtl_entry_points.h"

namespace {

DuelRig* current = nullptr;
FightModuleLink rig_link{};

} // namespace

struct DuelRigAccess {
    static uint32_t service(void*, int request)
    {
        DuelRig& r = *current;
        if (request == 90) {
            r.gates.push_back(90);
            return r.keys.empty() ? 0xFFFF : 0;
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
        if (request == 0x1100) {
            return r.equipment;
        }
        if (request == 0x1600 || request == 0x1610) {
            if (r.keys.empty()) {
                return 0;
            }
            uint16_t key = r.keys.front();
            r.keys.pop_front();
            return key;
        }
        if (request == 0x1601 || request == 0x1611) {
            return r.keys.empty() ? 0x10000u : r.keys.front();
        }
        return 0;
    }
    static uint16_t wait(void*)
    {
        DuelRig& r = *current;
        ++r.waits;
        pc_write16(DUEL_DATA_SEGMENT, DUEL_TICK_COUNT,
                   static_cast<uint16_t>(pc_read16(DUEL_DATA_SEGMENT, DUEL_TICK_COUNT) + r.ticks_per_wait));
        return 0;
    }
    static void graphics(int entry)
    {
        DuelRig& r = *current;
        DuelGfxCall call = rig_gfx_call(entry);
        if (entry == 17) {
            uint16_t page = call.args[1];
            uint16_t row = call.args[2];
            if (page < 4 && row < 200) {
                for (uint16_t i = 0; i < std::min<uint16_t>(call.args[3], 320); ++i) {
                    r.page_rows[page][row * 320u + i] =
                        pc_read8(cpu.ds, static_cast<uint16_t>(call.args[0] + i));
                }
            }
        }
        r.gates.push_back(entry);
        r.graphics.push_back(call);
        cpu.ax = r.answer ? r.answer(call) : 0;
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
    }
    static int sound(int entry)
    {
        DuelRig& r = *current;
        r.gates.push_back(100 + entry);
        r.sounds.emplace_back(100 + entry, pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4)));
        cpu.ax = 0;
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
        return 1;
    }
    static int resident(int number)
    {
        DuelRig& r = *current;
        r.gates.push_back(number);
        cpu.ax = 0;
        if (!r.services.empty()) {
            cpu.ax = r.services.front();
            r.services.pop_front();
        }
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
        return 1;
    }
};

DuelRig::DuelRig()
{
    current = this;
    for (auto& page : page_rows) {
        page.assign(320 * 200, 0);
    }
    use(DUEL_DATA_SEGMENT, 0xF000);
    load(ClashBuilder());
    drivers_register_entry_points();
    entry_points.gfx_entry = DuelRigAccess::graphics;
    duel_register_entry_points();
    rtl_register_entry_points();
    rig_link = FightModuleLink{};
    rig_link.service = DuelRigAccess::service;
    rig_link.wait = DuelRigAccess::wait;
    rig_link.exit = [](void*, int code) { throw ProgramExit{code}; };
    rig_link.game_folder = folder.path().c_str();
    mod_duel_init(pc_mem(DUEL_DATA_SEGMENT, 0), HAND_OVER_SEGMENT, &rig_link);
    runtime_hooks.sound_driver_hook = DuelRigAccess::sound;
    runtime_hooks.resident_services_hook = DuelRigAccess::resident;
    callback_stack_top = cpu.sp;
    cpu.cs = DUEL_CODE_SEGMENT;
}

DuelRig::~DuelRig()
{
    current = nullptr;
}

void DuelRig::load(const ClashBuilder& clash)
{
    std::vector<uint8_t> image = clash.build();
    rig_load_image(image, DUEL_CODE_SEGMENT, ClashBuilder::DATA_OFFSET + 0xF000u);
    put16(DUEL_HAND_OVER_POINTER, 0);
    put16(DUEL_HAND_OVER_POINTER + 2, HAND_OVER_SEGMENT);
}

std::vector<DuelGfxCall> DuelRig::graphics_of(int entry) const
{
    std::vector<DuelGfxCall> out;
    for (const DuelGfxCall& c : graphics) {
        if (c.entry == entry) {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<uint16_t> DuelRig::sound_args(int gate) const
{
    std::vector<uint16_t> out;
    for (const auto& [g, arg] : sounds) {
        if (g == gate) {
            out.push_back(arg);
        }
    }
    return out;
}

void DuelRig::call_far(void (*routine)(), std::initializer_list<uint16_t> args)
{
    rig_call_far(routine, DUEL_CODE_SEGMENT, args);
}

int DuelRig::exit_status(const std::function<void()>& body)
{
    return rig_exit_status(body);
}

int DuelRig::count(int gate) const
{
    return static_cast<int>(std::count(gates.begin(), gates.end(), gate));
}

void DuelRig::hand_over(uint16_t field, uint16_t value)
{
    pc_write16(HAND_OVER_SEGMENT, field, value);
}

uint16_t DuelRig::hand_over(uint16_t field) const
{
    return pc_read16(HAND_OVER_SEGMENT, field);
}
