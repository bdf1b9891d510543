// The melee's characters fed arbitrary tables: the input's bytes become
// the rule tables (blows, wounds, reactions, delays, distances), the
// action speeds, the mission tables, the cell and room steps, the sight
// ranges and the seven characters' entries, on the characters' bench
// floor of the test kit's image. Then 500 passes of main-loop steps 1-3,
// 6 and 8 run, one timer tick each. Every pass must end within a step
// budget, and no access may leave the data segment. The drawing is taken:
// it is not what is fuzzed here.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/melee/melee.h"
#include "game/melee/melee_data.h"
#include "game/melee/melee_entry.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/machine_reset.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/programs_reset.h"
#include "rtl/rtl_entry_points.h"
#include "tests/support/brawl_builder.h"
#include "tests/support/brawl_character_tables.h"
#include "tests/support/melee_character_bench.h"

namespace {

struct Exit {};

constexpr int PASSES = 500;
// Routine entries a pass may report: far above what seven characters do.
constexpr uint64_t STEP_BUDGET = 200000;

MeleeModuleLink fuzz_link{};
std::vector<uint8_t> image;
uint64_t steps = 0;

int take(TraceId id)
{
    switch (id) {
    case 0x10008D3C: // a figure
    case 0x1000902E: // a rectangle copy
    case 0x10008F64: // a drawable's rectangle
    case 0x100095C8: // a room's floor within a rectangle
    case 0x100039B4: // the view's redraw
    case 0x1000A864: // the ending begins
        pc_pop();
        return 1;
    case 0x1000952C: // a figure set's first figure
        cpu.ax = 89;
        pc_pop();
        return 1;
    default:
        break;
    }
    // The routines the characters call that the program has not yet.
    for (uint16_t pending : {0x159E, 0x3D1A, 0xBA90, 0x85E2, 0x849A, 0x82E0, 0x8462}) {
        if (id == (0x10000000u | pending)) {
            cpu.ax = 0;
            pc_pop();
            return 1;
        }
    }
    return 0;
}

void count_step(TraceId)
{
    if (++steps > STEP_BUDGET) {
        std::abort(); // a pass that does not end
    }
}

struct Reader {
    const uint8_t* data;
    size_t size, at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
    void fill(uint16_t first, uint16_t last)
    {
        for (uint16_t o = first; o <= last; ++o) {
            pc_write8(MELEE_DATA_SEGMENT, o, next());
        }
    }
};

const std::vector<uint8_t>& kit_image()
{
    if (image.empty()) {
        BrawlBuilder brawl;
        brawl_character_tables(brawl);
        image = brawl.build();
    }
    return image;
}

// The load module behind the MZ header, up to the data segment's end.
void load_image()
{
    const std::vector<uint8_t>& bytes = kit_image();
    uint32_t header = 16u * (bytes[8] | bytes[9] << 8);
    uint32_t limit = BrawlBuilder::DATA_OFFSET + 0xB400u;
    for (uint32_t i = 0; header + i < bytes.size() && i < limit; ++i) {
        pc_write8(static_cast<uint16_t>(MELEE_CODE_SEGMENT + i / 16), static_cast<uint16_t>(i % 16),
                  bytes[header + i]);
    }
}

uint16_t call(void (*routine)(), std::initializer_list<uint16_t> args)
{
    cpu.sp = 0xFFF0;
    cpu.bp = 0x1111;
    return melee_call(routine, 0x0100, args);
}

// The characters' byte fields the input sets for each of the seven.
constexpr uint16_t CHARACTER_BYTES[] = {
    MELEE_MODE,      MELEE_CHARACTER_LEVEL, MELEE_WOUNDS,          MELEE_FIGHT_STATE,
    MELEE_IN_FIGHT,  MELEE_ACTION_PHASE,    MELEE_PENDING_FLAG,    MELEE_ITEM,
    MELEE_HIDER,     MELEE_NOTICED_HERO,    MELEE_ROUTE_SLOT,      MELEE_WAIT_COUNT,
    MELEE_TURN_SIDE, MELEE_FACES_HERO,      MELEE_WAYPOINT_FACING, MELEE_LAST_ATTACKER_MODE,
    MELEE_FROZEN,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8) {
        return 0;
    }
    pc_machine_reset();
    mod_programs_reset();
    rtl_register_entry_points();
    fuzz_link = MeleeModuleLink{};
    fuzz_link.exit = [](void*, int) { throw Exit{}; };
    fuzz_link.game_folder = "/nonexistent";
    load_image();
    mod_melee_init(pc_mem(MELEE_DATA_SEGMENT, 0), HAND_OVER_SEGMENT, &fuzz_link);
    runtime_hooks.melee_override_hook = take;
    runtime_hooks.melee_trace_hook = count_step;
    runtime_hooks.sound_driver_hook = [](int) {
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

    std::vector<TraceId> traced;
    MeleeCharacterBench bench(call, traced);
    Reader in{data, size};
    try {
        bench.lay_out_floor({});
        for (uint8_t i = 0; i < MELEE_CHARACTER_COUNT; ++i) {
            auto column = static_cast<uint8_t>(1 + in.next() % 75),
                 row = static_cast<uint8_t>(1 + in.next() % 96);
            bench.put(i, column, row, static_cast<uint8_t>(in.next() & 7),
                      static_cast<uint8_t>(in.next() % 5));
        }
        call(melee_seed_random_with, {in.next()});
        pc_write8(MELEE_DATA_SEGMENT, MELEE_MISSION_KIND, static_cast<uint8_t>(in.next() % 28));
        for (uint16_t field : CHARACTER_BYTES) {
            in.fill(field, static_cast<uint16_t>(field + MELEE_CHARACTER_COUNT - 1));
        }
        in.fill(9008, 9207);
        in.fill(13346, 13351);
        in.fill(13486, 13625);
        in.fill(13682, 13705);
        in.fill(14722, 14730);
        in.fill(14784, 14785);
        in.fill(16612, 16647);
        in.fill(18676, 18691);
        for (int p = 0; p < PASSES; ++p) {
            steps = 0;
            bench.directions = {static_cast<uint8_t>(in.next() % 9)};
            bench.pass();
            traced.clear();
        }
    } catch (const Exit&) {
    }
    return 0;
}
