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

// The link's callbacks are static functions without a context of their own, so they find the
// fixture here. This allows one live rig at a time.
DuelRig* current = nullptr;
FightModuleLink rig_link{};

} // namespace

struct DuelRigAccess {
    // Requests 1600h and 1610h take a key from the queue, while 1601h and 1611h look at the front
    // one and leave it there. An empty queue answers 10000h, which no 16-bit key word can equal.
    static uint32_t service(void*, int request)
    {
        DuelRig& r = *current;
        if (request == 90 || request == 91) {
            return r.key_request(request);
        }
        if (request == 0x1100) {
            return r.equipment;
        }
        if (request == 0x1600 || request == 0x1610) {
            return r.take_key();
        }
        if (request == 0x1601 || request == 0x1611) {
            return r.keys.empty() ? 0x10000u : r.keys.front();
        }
        return 0;
    }
    // A wait moves the duel's tick count on, so loops that watch it make progress without a real
    // timer.
    static uint16_t wait(void*)
    {
        current->wait_ticks(DUEL_TICK_COUNT);
        return 0;
    }
};

DuelRig::DuelRig() : ProgramRig(DUEL_DATA_SEGMENT, DUEL_CODE_SEGMENT)
{
    current = this;
    for (auto& page : page_rows) {
        page.assign(320 * 200, 0);
    }
    load(ClashBuilder());
    drivers_register_entry_points();
    duel_register_entry_points();
    rtl_register_entry_points();
    // A fresh link drops whatever an earlier test's rig had set. The callbacks are filled in
    // before mod_duel_init receives it.
    rig_link = FightModuleLink{};
    rig_link.service = DuelRigAccess::service;
    rig_link.wait = DuelRigAccess::wait;
    rig_link.exit = [](void*, int code) { throw ProgramExit{code}; };
    rig_link.game_folder = folder.path().c_str();
    mod_duel_init(pc_mem(DUEL_DATA_SEGMENT, 0), HAND_OVER_SEGMENT, &rig_link);
    record_gates();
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

void DuelRig::graphics_seen(const RigGfxCall& call)
{
    if (call.entry != 17) {
        return;
    }
    uint16_t page = call.args[1];
    uint16_t row = call.args[2];
    // Rows outside the four 320 x 200 pages are ignored and longer rows are cut at 320 bytes. Row
    // 199 thus ends at byte 63999, the last in the vector.
    if (page < 4 && row < 200) {
        for (uint16_t i = 0; i < std::min<uint16_t>(call.args[3], 320); ++i) {
            // The bytes are copied during the call, since the program may reuse its row buffer
            // afterwards. The source offset wraps within the segment.
            page_rows[page][row * 320u + i] = pc_read8(cpu.ds, static_cast<uint16_t>(call.args[0] + i));
        }
    }
}
