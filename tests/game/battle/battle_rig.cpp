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

// Sets up a machine on which single battle routines can be called. The constructor loads a default
// image, registers the entry points and passes the battle a link whose callbacks return to the
// rig. Those callbacks ignore their context argument and find the rig through one shared pointer,
// so two rigs must not be alive at once.
BattleRig* current = nullptr;
FightModuleLink rig_link{};

} // namespace

struct BattleRigAccess {
    static uint32_t service(void*, int request)
    {
        BattleRig& r = *current;
        if (request == 90 || request == 91) {
            return r.key_request(request);
        }
        if (request >= 95 && request <= 97) {
            r.gates.push_back(request);
            if (request == 95) {
                // The button number comes from the caller's stack and is cut to its low four bits:
                // with buttons = 4, number 2 answers 1 and number 3 answers 0.
                uint16_t button = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4));
                return (r.buttons >> (button & 15)) & 1;
            }
            return request == 97 ? r.joystick : 0;
        }
        return 0;
    }
    static uint16_t wait(void*)
    {
        current->wait_ticks(BATTLE_TICK_COUNTER);
        return 0;
    }
};

BattleRig::BattleRig() : ProgramRig(BATTLE_DATA_SEGMENT, BATTLE_CODE_SEGMENT)
{
    current = this;
    load(WarfieldBuilder());
    drivers_register_entry_points();
    battle_register_entry_points();
    rtl_register_entry_points();
    // The link outlives each rig, so without this reset a random callback set by an earlier test
    // would still be in place.
    rig_link = FightModuleLink{};
    rig_link.service = BattleRigAccess::service;
    rig_link.wait = BattleRigAccess::wait;
    rig_link.exit = [](void*, int code) { throw ProgramExit{code}; };
    rig_link.game_folder = folder.path().c_str();
    mod_battle_init(pc_mem(BATTLE_DATA_SEGMENT, 0), HAND_OVER_SEGMENT, &rig_link);
    record_gates(false);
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
    // A far pointer, offset word first, to the start of the hand-over segment.
    put16(BATTLE_HAND_OVER_POINTER, 0);
    put16(BATTLE_HAND_OVER_POINTER + 2, HAND_OVER_SEGMENT);
}

void BattleRig::link_random(uint32_t (*random)(void*))
{
    rig_link.random = random;
}
