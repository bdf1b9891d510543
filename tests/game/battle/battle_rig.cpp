// The battle's small machine.
#include "tests/game/battle/battle_rig.h"

#include "drivers/drivers.h"
#include "game/battle/battle_registration.h"
#include "machine/pc/callback_stack.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/modules.h"
#include "rtl/rtl_entry_points.h"

namespace {

BattleRig* current = nullptr;
FightModuleLink rig_link{};

} // namespace

struct BattleRigAccess {
    static uint32_t service(void*, int request)
    {
        BattleRig& r = *current;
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
        if (request >= 95 && request <= 97) {
            r.gates.push_back(request);
            if (request == 95) {
                uint16_t button = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4));
                return (r.buttons >> (button & 15)) & 1;
            }
            return request == 97 ? r.joystick : 0;
        }
        return 0;
    }
    static uint16_t wait(void*)
    {
        BattleRig& r = *current;
        ++r.waits;
        pc_write16(
            BATTLE_DATA_SEGMENT, BATTLE_TICK_COUNTER,
            static_cast<uint16_t>(pc_read16(BATTLE_DATA_SEGMENT, BATTLE_TICK_COUNTER) + r.ticks_per_wait));
        return 0;
    }
    static void graphics(int entry)
    {
        BattleRig& r = *current;
        BattleGfxCall call = rig_gfx_call(entry);
        r.gates.push_back(entry);
        r.graphics.push_back(call);
        cpu.ax = r.answer ? r.answer(call) : 0;
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
    }
    static int sound(int entry)
    {
        BattleRig& r = *current;
        r.gates.push_back(100 + entry);
        r.sounds.emplace_back(100 + entry, pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4)));
        cpu.ax = 0;
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
        return 1;
    }
};

BattleRig::BattleRig()
{
    current = this;
    use(BATTLE_DATA_SEGMENT, 0xF000);
    load(WarfieldBuilder());
    drivers_register_entry_points();
    entry_points.gfx_entry = BattleRigAccess::graphics;
    battle_register_entry_points();
    rtl_register_entry_points();
    rig_link = FightModuleLink{};
    rig_link.service = BattleRigAccess::service;
    rig_link.wait = BattleRigAccess::wait;
    rig_link.exit = [](void*, int code) { throw ProgramExit{code}; };
    rig_link.game_folder = folder.path().c_str();
    mod_battle_init(pc_mem(BATTLE_DATA_SEGMENT, 0), HAND_OVER_SEGMENT, &rig_link);
    runtime_hooks.sound_driver_hook = BattleRigAccess::sound;
    callback_stack_top = cpu.sp;
    cpu.cs = BATTLE_CODE_SEGMENT;
}

BattleRig::~BattleRig()
{
    current = nullptr;
}

void BattleRig::load(const WarfieldBuilder& warfield)
{
    std::vector<uint8_t> image = warfield.build();
    rig_load_image(image, BATTLE_CODE_SEGMENT);
    put16(BATTLE_HAND_OVER_POINTER, 0);
    put16(BATTLE_HAND_OVER_POINTER + 2, HAND_OVER_SEGMENT);
}

std::vector<BattleGfxCall> BattleRig::graphics_of(int entry) const
{
    std::vector<BattleGfxCall> out;
    for (const BattleGfxCall& c : graphics) {
        if (c.entry == entry) {
            out.push_back(c);
        }
    }
    return out;
}

void BattleRig::call_far(void (*routine)(), std::initializer_list<uint16_t> args)
{
    rig_call_far(routine, BATTLE_CODE_SEGMENT, args);
}

int BattleRig::exit_status(const std::function<void()>& body)
{
    return rig_exit_status(body);
}

void BattleRig::hand_over(uint16_t field, uint16_t value)
{
    pc_write16(HAND_OVER_SEGMENT, field, value);
}

uint16_t BattleRig::hand_over(uint16_t field) const
{
    return pc_read16(HAND_OVER_SEGMENT, field);
}

void BattleRig::link_random(uint32_t (*random)(void*))
{
    rig_link.random = random;
}
