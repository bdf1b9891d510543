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

#include "game/melee/melee.h"
#include "game/melee/melee_data.h"
#include "machine/pc/memory.h"
#include "tests/support/melee_character_floor.h"

namespace {

constexpr int PASSES = 500;
// Routine entries a pass may report: far above what seven characters do.
constexpr uint64_t STEP_BUDGET = 200000;

void budget(uint64_t steps)
{
    if (steps > STEP_BUDGET) {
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
    MeleeCharacterFloor floor;
    floor.on_step = budget;
    Reader in{data, size};
    try {
        floor.bench.lay_out_floor({});
        for (uint8_t i = 0; i < MELEE_CHARACTER_COUNT; ++i) {
            auto column = static_cast<uint8_t>(1 + in.next() % 75),
                 row = static_cast<uint8_t>(1 + in.next() % 96);
            floor.bench.put(i, column, row, static_cast<uint8_t>(in.next() & 7),
                            static_cast<uint8_t>(in.next() % 5));
        }
        MeleeCharacterFloor::call(melee_seed_random_with, {in.next()});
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
            floor.steps = 0;
            floor.bench.directions = {static_cast<uint8_t>(in.next() % 9)};
            floor.bench.pass();
            floor.traced.clear();
        }
    } catch (const MeleeFloorExit&) {
    }
    return 0;
}
