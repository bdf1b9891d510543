// The building rig.
#include "tests/game/melee/melee_building_rig.h"

#include "game/melee/melee.h"
#include "machine/programs/hand_over.h"

namespace {

// Loads an image with a chosen template set and fixed building settings, and gives tests access to
// the room records, the plan's bytes and the number of random draws. The constructor prepares the
// uniform set, and a test may call prepare again for another. seed_with must come before draws,
// which counts from the state that seed_with noted.
constexpr uint16_t RANDOM_SEED = 20908;

uint32_t generator_state()
{
    // The state is 32 bits wide, low word first, with the high word at 20910.
    return pc_read16(MELEE_DATA_SEGMENT, RANDOM_SEED) |
           static_cast<uint32_t>(pc_read16(MELEE_DATA_SEGMENT, RANDOM_SEED + 2)) << 16;
}

} // namespace

MeleeBuildingRig::MeleeBuildingRig()
{
    prepare(Templates::uniform);
}

void MeleeBuildingRig::add_templates(BrawlBuilder& brawl, Templates templates)
{
    brawl_step_tables(brawl);
    if (templates == Templates::uniform) {
        brawl_uniform_templates(brawl);
    } else if (templates == Templates::corridors) {
        brawl_corridor_templates(brawl);
    } else {
        brawl_door_templates(brawl);
    }
}

void MeleeBuildingRig::prepare(Templates templates, uint8_t mission, uint8_t floor_info, bool objective)
{
    BrawlBuilder brawl;
    add_templates(brawl, templates);
    // All 28 mission kinds get the same entries, so the mission chosen does not change the
    // building kind.
    for (uint8_t m = 0; m < 28; ++m) {
        brawl.building_kind(m, 1);
        brawl.mission_table_b(m, objective ? 1 : 0);
    }
    load(brawl);
    put8(MELEE_MISSION_KIND, mission);
    put8(MELEE_BUILDING_KIND, 1);
    put8(MELEE_FLOOR_INFO, floor_info);
    put8(MELEE_OBJECTIVE_ROOM_FLAG, objective ? 1 : 0);
    hand_over(hand_over::MELEE_PLACE_SELECTOR, 0);
    // An earlier test's seed left in a slot would decide the next plan, so the slots are emptied.
    for (uint16_t slot : hand_over::MELEE_PLACE_SEEDS) {
        hand_over(slot, hand_over::MELEE_NO_SEED);
    }
    hand_over8(hand_over::MELEE_SEED_RING_INDEX, 0xFF);
    run(melee_init_room_index_tables);
}

uint16_t MeleeBuildingRig::run(void (*routine)(), std::initializer_list<uint16_t> args)
{
    call(routine, args);
    return cpu.ax;
}

void MeleeBuildingRig::seed_with(uint16_t seed)
{
    run(melee_seed_random_with, {seed});
    // Read after the seeding, so that draws() is 0 at this point.
    seed_state_ = generator_state();
}

// Replays the generator from the noted state until it meets the present one. From seed 0 one step
// gives 2531011, whose high word is 38, the first value drawn. After a reseeding in between, the
// result is only the distance between two states, or 0xFFFFFFFF if 10,000,000 steps do not reach
// it.
uint32_t MeleeBuildingRig::draws() const
{
    uint32_t state = seed_state_, target = generator_state();
    for (uint32_t n = 0; n < 10000000; ++n) {
        if (state == target) {
            return n;
        }
        state = state * 214013u + 2531011u;
    }
    return 0xFFFFFFFF;
}

uint8_t MeleeBuildingRig::record(int floor, int room, int field)
{
    // Records are 7 bytes, 180 to a floor, so floor 1 starts 1260 bytes after floor 0.
    return get8(static_cast<uint16_t>(MELEE_ROOM_RECORDS + 7 * (180 * floor + room) + field));
}

void MeleeBuildingRig::set_record(int floor, int room, int field, uint8_t value)
{
    put8(static_cast<uint16_t>(MELEE_ROOM_RECORDS + 7 * (180 * floor + room) + field), value);
}

std::vector<uint8_t> MeleeBuildingRig::plan_bytes(int floors)
{
    std::vector<uint8_t> out;
    for (int f = 0; f < floors; ++f) {
        // The 154 rooms and 11 more records, whose top sides are the bottom sides of the last row.
        // The golden hashes depend on the extent and order of these bytes.
        for (int b = 0; b < 7 * 165; ++b) {
            out.push_back(get8(static_cast<uint16_t>(MELEE_ROOM_RECORDS + 7 * 180 * f + b)));
        }
    }
    for (uint16_t o = 0; o < 12; ++o) {
        out.push_back(get8(static_cast<uint16_t>(MELEE_STAIRS_UP_ROOM + o)));
    }
    for (uint16_t o = 0; o < 4; ++o) {
        out.push_back(get8(static_cast<uint16_t>(MELEE_TOP_FLOOR_ROOMS + o)));
    }
    for (uint16_t field : {MELEE_OBJECT_FLOOR, MELEE_MISSION_ROOM, MELEE_MISSION_ROOM_TAG,
                           MELEE_OBJECTIVE_FLOOR, MELEE_OBJECTIVE_ROOM, MELEE_OBJECTIVE_TAG}) {
        out.push_back(get8(field));
    }
    // Cell numbers go up to 7545 and need both bytes.
    for (uint16_t field : {MELEE_MISSION_ROOM_CELL, MELEE_OBJECTIVE_CELL}) {
        out.push_back(get8(field));
        out.push_back(get8(static_cast<uint16_t>(field + 1)));
    }
    return out;
}

void MeleeBuildingRig::take(std::initializer_list<uint16_t> offsets)
{
    // Copied because the list's own storage ends with the call, while the hook lives on. A second
    // take replaces the first one's offsets.
    std::vector<uint16_t> taken(offsets);
    stand_ins.before = [taken](TraceId id) {
        for (uint16_t o : taken) {
            if (id == (0x10000000u | o)) {
                // Takes the return word off the stack in place of the routine's own return.
                pc_pop();
                return 1;
            }
        }
        return 0;
    };
}
