// The characters' bench floor outside a test fixture.
#include "tests/support/melee_character_floor.h"

#include <algorithm>

#include "game/melee/melee.h"
#include "game/melee/melee_data.h"
#include "game/melee/melee_entry.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/machine_reset.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/programs_reset.h"
#include "rtl/rtl_entry_points.h"
#include "tests/support/brawl_builder.h"
#include "tests/support/brawl_character_tables.h"

// Starts the melee module on a machine without real drivers, so that its routines can be called
// one by one. The constructor resets, loads the kit's image, sets hooks and registers, then runs
// melee_reset_state through call, which is also the way in afterwards. The hooks are plain
// functions without a context argument and find the floor through current, so one floor may exist
// at a time.
MeleeCharacterFloor* MeleeCharacterFloor::current = nullptr;

namespace {

MeleeModuleLink floor_link{};

const std::vector<uint8_t>& kit_image()
{
    static const std::vector<uint8_t> image = [] {
        BrawlBuilder brawl;
        brawl_character_tables(brawl);
        return brawl.build();
    }();
    return image;
}

// The load module behind the MZ header, up to the data segment's end.
void load_image()
{
    const std::vector<uint8_t>& bytes = kit_image();
    // The header's length in 16-byte paragraphs is the word at byte 8 of an MZ file: 0x20 there
    // means 512 bytes to skip.
    uint32_t header = 16u * (bytes[8] | bytes[9] << 8);
    uint32_t limit = BrawlBuilder::DATA_OFFSET + 0xB400u;
    for (uint32_t i = 0; header + i < bytes.size() && i < limit; ++i) {
        // The segment moves on with each paragraph, so the offset stays below 16 however long the
        // image is: byte 0x12345 goes to segment + 0x1234, offset 5.
        pc_write8(static_cast<uint16_t>(MELEE_CODE_SEGMENT + i / 16), static_cast<uint16_t>(i % 16),
                  bytes[header + i]);
    }
}

// Returning 1 stands in for the routine, so the near return address it would have popped is taken
// off here; 0 lets it run.
int take(TraceId id)
{
    switch (id) {
    case 0x10008D3C: // a figure
    case 0x1000902E: // a rectangle copy
    case 0x10008F64: // a drawable's rectangle
    case 0x100095C8: // a room's floor within a rectangle
    case 0x100039B4: // the view's redraw
        pc_pop();
        return 1;
    case 0x1000952C: // a figure set's first figure
        cpu.ax = 89;
        pc_pop();
        return 1;
    default:
        break;
    }
    const std::vector<uint16_t>& taken = MeleeCharacterFloor::current->taken;
    if ((id >> 16) == 0x1000 &&
        std::find(taken.begin(), taken.end(), static_cast<uint16_t>(id)) != taken.end()) {
        cpu.ax = 0;
        pc_pop();
        return 1;
    }
    return 0;
}

void count_step(TraceId)
{
    MeleeCharacterFloor& f = *MeleeCharacterFloor::current;
    ++f.steps;
    if (f.on_step != nullptr) {
        f.on_step(f.steps);
    }
}

} // namespace

MeleeCharacterFloor::MeleeCharacterFloor()
{
    current = this;
    pc_machine_reset();
    mod_programs_reset();
    rtl_register_entry_points();
    floor_link = MeleeModuleLink{};
    floor_link.exit = [](void*, int code) { throw MeleeFloorExit{code}; };
    floor_link.game_folder = "/nonexistent";
    load_image();
    mod_melee_init(pc_mem(MELEE_DATA_SEGMENT, 0), HAND_OVER_SEGMENT, &floor_link);
    runtime_hooks.melee_override_hook = take;
    runtime_hooks.melee_trace_hook = count_step;
    runtime_hooks.sound_driver_hook = [](int) {
        // Four bytes are a far return address, offset and segment, where take drops the two of a
        // near one.
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
        return 1;
    };
    entry_points.gfx_entry = entry_points.melee_driver_entry = [](int) {
        cpu.ax = 0;
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
    };
    cpu.ss = cpu.ds = cpu.es = MELEE_DATA_SEGMENT;
    cpu.sp = 0xFFF0;
    cpu.cs = MELEE_CODE_SEGMENT;
    callback_stack_top = cpu.sp;
    pc_write16(0, 0x04F0, HAND_OVER_SEGMENT);
    pc_write16(MELEE_DATA_SEGMENT, MELEE_HANDOVER_PTR, 0);
    pc_write16(MELEE_DATA_SEGMENT, MELEE_HANDOVER_PTR + 2, HAND_OVER_SEGMENT);
    // The start values the melee sets before any pass (a walking step of 1
    // among them): the image alone leaves it 0, and no step would finish.
    call(melee_reset_state);
}

MeleeCharacterFloor::~MeleeCharacterFloor()
{
    // The hooks go first because take and count_step dereference current.
    runtime_hooks.melee_override_hook = nullptr;
    runtime_hooks.melee_trace_hook = nullptr;
    runtime_hooks.sound_driver_hook = nullptr;
    current = nullptr;
}

uint16_t MeleeCharacterFloor::call(void (*routine)(), std::initializer_list<uint16_t> args)
{
    // The same SP for each call means that a call left through MeleeFloorExit leaves nothing on
    // the stack for the next one, but also that call must not be used from within a running
    // routine, whose stack it would overwrite.
    cpu.sp = 0xFFF0;
    cpu.bp = 0x1111;
    return melee_call(routine, 0x0100, args);
}
