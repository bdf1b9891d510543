// The melee's characters fed arbitrary tables: the input's bytes become
// the rule tables (blows, wounds, reactions, delays, distances), the
// action speeds, the mission tables, the cell and room steps, the sight
// ranges and the seven characters' entries, on the characters' bench
// floor of the test kit's image. The seven stand within a few rooms of
// each other, and their states that would stop them (frozen, down, in a
// fight) are taken from the input one time in four, so that steps start
// and finish and characters meet. Then 500 passes of main-loop steps 1-3,
// 6 and 8 run, one timer tick each. Every pass must end within a step
// budget, and no access may leave the data segment. The drawing is taken:
// it is not what is fuzzed here.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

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

// The characters' byte fields the input sets for each of the seven, each
// below its bound. A field that can stop a character is 0 unless the
// byte's low two bits are 0.
struct CharacterField {
    uint16_t field;
    uint8_t bound; // 0: any byte
    bool stops;
};
constexpr CharacterField CHARACTER_FIELDS[] = {
    {MELEE_MODE, 5, false},
    {MELEE_CHARACTER_LEVEL, 8, false},
    {MELEE_WOUNDS, 3, true},
    {MELEE_FIGHT_STATE, 17, true},
    {MELEE_IN_FIGHT, 2, true},
    {MELEE_ACTION_PHASE, 5, true},
    {MELEE_PENDING_FLAG, 2, false},
    {MELEE_ITEM, 0, true},
    {MELEE_HIDER, 2, false},
    {MELEE_NOTICED_HERO, 2, false},
    {MELEE_ROUTE_SLOT, 0, false},
    {MELEE_WAIT_COUNT, 0, false},
    {MELEE_TURN_SIDE, 0, false},
    {MELEE_FACES_HERO, 2, false},
    {MELEE_WAYPOINT_FACING, 8, false},
    {MELEE_LAST_ATTACKER_MODE, 5, false},
    {MELEE_FROZEN, 2, true},
};

uint8_t field_value(const CharacterField& f, uint8_t b)
{
    if (f.stops && b % 4 != 0) {
        return 0;
    }
    uint8_t v = f.stops ? static_cast<uint8_t>(b / 4) : b;
    return f.bound == 0 ? v : static_cast<uint8_t>(v % f.bound);
}

// The tables the input may set: the rule tables (blows, wounds, reactions,
// delays, distances, action speeds, mission tables, sight ranges) and the
// steps (cell steps, the direction table, room steps).
constexpr uint8_t RULES = 1, STEPS = 2;
struct TableRange {
    uint16_t first, last;
    uint8_t flag;
};
constexpr TableRange TABLES[] = {
    {9008, 9207, RULES},   {13346, 13351, RULES}, {13486, 13625, RULES}, {13682, 13689, STEPS},
    {13690, 13705, RULES}, {14722, 14730, STEPS}, {14784, 14785, RULES}, {16612, 16643, RULES},
    {16644, 16647, STEPS}, {18676, 18691, RULES},
};

// The corner of the square the seven stand in (cells, 4 by 4 rooms).
constexpr uint8_t SQUARE_COLUMN = 21, SQUARE_ROW = 21, SQUARE = 28;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8) {
        return 0;
    }
    MeleeCharacterFloor floor;
    floor.on_step = budget;
    Reader in{data, size};
    const uint8_t flags = in.next();
    try {
        floor.bench.lay_out_floor({});
        for (uint8_t i = 0; i < MELEE_CHARACTER_COUNT; ++i) {
            // One byte after the other: arguments have no order of their own.
            auto column = static_cast<uint8_t>(SQUARE_COLUMN + in.next() % SQUARE);
            auto row = static_cast<uint8_t>(SQUARE_ROW + in.next() % SQUARE);
            auto facing = static_cast<uint8_t>(in.next() & 7);
            auto alert = static_cast<uint8_t>(in.next() % 5);
            floor.bench.put(i, column, row, facing, alert);
        }
        MeleeCharacterFloor::call(melee_seed_random_with, {in.next()});
        pc_write8(MELEE_DATA_SEGMENT, MELEE_MISSION_KIND, static_cast<uint8_t>(in.next() % 28));
        for (const CharacterField& f : CHARACTER_FIELDS) {
            for (uint16_t i = 0; i < MELEE_CHARACTER_COUNT; ++i) {
                pc_write8(MELEE_DATA_SEGMENT, static_cast<uint16_t>(f.field + i), field_value(f, in.next()));
            }
        }
        // The input's tables replace the kit's where its first byte says so
        // (bit 0 the rule tables, bit 1 the steps between cells, rooms and
        // directions); with the kit's steps the characters walk the floor.
        for (const TableRange& t : TABLES) {
            std::vector<uint8_t> kit(pc_mem(MELEE_DATA_SEGMENT, t.first),
                                     pc_mem(MELEE_DATA_SEGMENT, t.last) + 1);
            in.fill(t.first, t.last);
            if ((flags & t.flag) == 0) {
                std::copy(kit.begin(), kit.end(), pc_mem(MELEE_DATA_SEGMENT, t.first));
            }
        }
        // A step every few ticks at most: a delay of up to 255 ticks a
        // quarter cell would leave 500 passes without a finished step.
        pc_write8(MELEE_DATA_SEGMENT, MELEE_BASE_STEP_DELAY,
                  static_cast<uint8_t>(1 + pc_read8(MELEE_DATA_SEGMENT, MELEE_BASE_STEP_DELAY) % 4));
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
