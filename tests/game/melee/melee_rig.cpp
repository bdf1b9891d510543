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

// Sets up the machine each melee test runs on and supplies the callbacks the game's link calls.
// The callbacks get no rig through their void pointer, so they find it through this file-wide
// pointer, which the constructor sets first and the destructor clears. One rig can therefore live
// at a time, and the link may be used only while it does.
MeleeRig* current = nullptr;
MeleeModuleLink rig_link{};

} // namespace

struct MeleeRigAccess {
    static uint32_t service(void*, int request)
    {
        MeleeRig& r = *current;
        if (request == 90 || request == 91) {
            return r.key_request(request);
        }
        if (request == 0x0B) { // DOS input status: FFh when a key waits
            // A poll on which this returns true still answers 0, whatever the key queue then
            // holds.
            if (r.let_in_later_key()) {
                return 0;
            }
            return r.keys.empty() ? 0 : 0xFF;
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
        // The sum wraps at 16 bits: a count of FFFFh with 2 ticks per wait answers 1. The count in
        // memory is not changed here.
        return static_cast<uint16_t>(pc_read16(MELEE_DATA_SEGMENT, MELEE_TICK_COUNT) + r.ticks_per_wait);
    }
    static uint32_t random(void*) { return current->random_word; }
    static void trace(TraceId id) { current->traced.push_back(id); }
};

MeleeRig::MeleeRig() : ProgramRig(MELEE_DATA_SEGMENT, MELEE_CODE_SEGMENT)
{
    current = this;
    load(BrawlBuilder());
    drivers_register_entry_points();
    melee_register_entry_points();
    rtl_register_entry_points();
    // The link outlives each rig, so it is emptied first and no field set for an earlier test
    // carries over.
    rig_link = MeleeModuleLink{};
    rig_link.service = MeleeRigAccess::service;
    rig_link.wait = MeleeRigAccess::wait;
    rig_link.exit = [](void*, int code) { throw ProgramExit{code}; };
    rig_link.game_folder = folder.path().c_str();
    rig_link.random = MeleeRigAccess::random;
    mod_melee_init(pc_mem(MELEE_DATA_SEGMENT, 0), HAND_OVER_SEGMENT, &rig_link);
    // The program's block ends below 4886h: the driver's block comes next.
    dos_arena_reset(0x4886, 0x9FFF);
    record_gates();
    entry_points.melee_driver_entry = graphics_gate;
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
    // A far pointer, offset word first and segment word after it.
    put16(MELEE_HANDOVER_PTR, 0);
    put16(MELEE_HANDOVER_PTR + 2, HAND_OVER_SEGMENT);
}
