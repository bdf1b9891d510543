// The melee's building fed arbitrary generated tables: the input's bytes
// become the floor templates, the hall and room patterns, the kinds' exit
// masks, the grown-kind table and the mission tables, with a seed byte and
// a mission kind; each of the building kinds 1-3 is then planned and every
// floor of it built, and then the whole scene set-up runs for one of them
// with the input's people table, reaction terms and quotas. It must end,
// and every write stays in the data segment. The figure and copy routines are taken: the drawing is not
// what is fuzzed here.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/machine_reset.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/programs_reset.h"
#include "rtl/rtl_entry_points.h"

namespace {

struct Exit {};

MeleeModuleLink fuzz_link{};

int take(TraceId id)
{
    switch (id) {
    case 0x10008D3C: // a figure
    case 0x1000902E: // a rectangle copy
    case 0x10008F64: // a drawable's rectangle
    case 0x100095C8: // a room's floor within a rectangle
        pc_pop();
        return 1;
    case 0x1000952C: // a figure set's first figure
        cpu.ax = 89;
        pc_pop();
        return 1;
    default:
        return 0;
    }
}

void near(void (*routine)(), std::initializer_list<uint16_t> args = {})
{
    melee_call(routine, 0x0100, args);
}

// The input's bytes, read in turn; 0 once they run out.
struct Reader {
    const uint8_t* data;
    size_t size, at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
    void fill(uint16_t offset, uint16_t count)
    {
        for (uint16_t i = 0; i < count; ++i) {
            pc_write8(MELEE_DATA_SEGMENT, static_cast<uint16_t>(offset + i), next());
        }
    }
};

void put_step_tables()
{
    const int8_t room_step[4] = {-11, 1, 11, -1};
    const int16_t room_step_words[8] = {-11, -10, 1, 12, 11, 10, -1, -12};
    const int8_t cell_step[8] = {-77, -76, 1, 78, 77, 76, -1, -78};
    for (uint16_t d = 0; d < 4; ++d) {
        pc_write8(MELEE_DATA_SEGMENT, static_cast<uint16_t>(MELEE_ROOM_STEP + d),
                  static_cast<uint8_t>(room_step[d]));
    }
    for (uint16_t d = 0; d < 8; ++d) {
        pc_write16(MELEE_DATA_SEGMENT, static_cast<uint16_t>(MELEE_ROOM_STEP_WORDS + 2 * d),
                   static_cast<uint16_t>(room_step_words[d]));
        pc_write8(MELEE_DATA_SEGMENT, static_cast<uint16_t>(MELEE_CELL_STEP + d),
                  static_cast<uint8_t>(cell_step[d]));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) {
        return 0;
    }
    pc_machine_reset();
    mod_programs_reset();
    rtl_register_entry_points();
    fuzz_link = MeleeModuleLink{};
    fuzz_link.exit = [](void*, int) { throw Exit{}; };
    fuzz_link.game_folder = "/nonexistent";
    mod_melee_init(pc_mem(MELEE_DATA_SEGMENT, 0), HAND_OVER_SEGMENT, &fuzz_link);
    runtime_hooks.melee_override_hook = take;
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

    Reader in{data, size};
    uint8_t seed = in.next(), mission = static_cast<uint8_t>(in.next() % 28), floor_info = in.next();
    uint8_t hero = in.next();
    put_step_tables();
    in.fill(MELEE_TEMPLATE_TAGS, 3 * MELEE_FLOOR_TEMPLATE_COUNT * MELEE_FLOOR_TEMPLATE_SIZE);
    in.fill(MELEE_HALL_PATTERNS, 9 * MELEE_ROOM_PATTERN_SIZE);
    in.fill(MELEE_HALL_PATTERN_INDEX, 9);
    in.fill(MELEE_ROOM_PATTERNS, 15 * MELEE_ROOM_PATTERN_SIZE);
    in.fill(MELEE_KIND_EXIT_MASK, 28);
    in.fill(MELEE_GROWN_KIND_TABLE, 56);
    in.fill(MELEE_MISSION_OBJECT_TABLE, 28);
    in.fill(MELEE_MISSION_TABLE_B, 28);
    in.fill(MELEE_MISSION_TABLE_E, 28);
    in.fill(MELEE_PEOPLE_TABLE, 256);
    in.fill(MELEE_MODE_DELAY_TERMS, 80);
    in.fill(MELEE_FLOOR_QUOTA_BASE, 10);
    in.fill(MELEE_PLACING_SWITCH, 1);
    uint8_t scene = in.next();
    pc_write8(MELEE_DATA_SEGMENT, MELEE_MISSION_KIND, mission);
    pc_write8(MELEE_DATA_SEGMENT, MELEE_FLOOR_INFO, floor_info);
    pc_write8(MELEE_DATA_SEGMENT, MELEE_ACTIVE, hero & 1);
    pc_write8(MELEE_DATA_SEGMENT, MELEE_ENTRY_ROOM, static_cast<uint8_t>(hero >> 1));
    pc_write8(HAND_OVER_SEGMENT, hand_over::MELEE_SEED_RING_INDEX, 0xFF);
    for (uint16_t slot : hand_over::MELEE_PLACE_SEEDS) {
        pc_write16(HAND_OVER_SEGMENT, slot, hand_over::MELEE_NO_SEED);
    }
    try {
        near(melee_init_room_index_tables);
        for (uint8_t building = 1; building <= 3; ++building) {
            pc_write8(MELEE_DATA_SEGMENT, MELEE_BUILDING_KIND, building);
            pc_write8(MELEE_DATA_SEGMENT, MELEE_CURRENT_FLOOR, 0);
            for (uint16_t s = 0; s < 4; ++s) {
                pc_write8(MELEE_DATA_SEGMENT, static_cast<uint16_t>(MELEE_ROUTE_BACK_TABLE + s),
                          static_cast<uint8_t>(2 * s));
            }
            near(melee_seed_random_with, {seed});
            near(melee_plan_building);
            uint8_t floors = building == 1 ? pc_read8(MELEE_DATA_SEGMENT, MELEE_PLAN_FLOOR_COUNT) : 1;
            floors = floors < 1 ? 1 : floors > 3 ? 3 : floors;
            for (uint8_t f = 0; f < floors; ++f) {
                pc_write8(MELEE_DATA_SEGMENT, MELEE_CURRENT_FLOOR, f);
                near(melee_build_floor);
                for (uint16_t c : {uint16_t{0}, uint16_t{76}, uint16_t{7469}, uint16_t{7545}}) {
                    if (pc_read8(MELEE_DATA_SEGMENT, static_cast<uint16_t>(MELEE_BUILDING_MAP + c)) != 0) {
                        std::abort(); // the border is walled last
                    }
                }
            }
        }
        pc_write8(MELEE_DATA_SEGMENT, MELEE_BUILDING_KIND, static_cast<uint8_t>(1 + scene % 3));
        pc_write8(MELEE_DATA_SEGMENT, MELEE_LEVEL, static_cast<uint8_t>((scene >> 2) & 7));
        pc_write8(MELEE_DATA_SEGMENT, MELEE_SLOW_MACHINE, static_cast<uint8_t>((scene >> 5) & 1));
        pc_write8(MELEE_DATA_SEGMENT, MELEE_GRAPHICS_KIND, 2);
        near(melee_scene_setup);
        if (pc_read8(MELEE_DATA_SEGMENT, MELEE_ENDING_STAGE) != 2) {
            std::abort(); // the set-up leaves the ending waiting
        }
    } catch (const Exit&) {
    }
    return 0;
}
