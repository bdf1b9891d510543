// The scene rig.
#include "tests/game/melee/melee_scene_rig.h"

#include <algorithm>

#include "game/melee/melee.h"

// The rig turns a built program image into a melee that is ready for the scene's routines.
// prepare_scene writes the tables, resets the melee's state and clears what the reset leaves. Only
// then can set_up_scene or a single routine run.
MeleeSceneRig::MeleeSceneRig()
{
    stand_ins.native_scene = true;
}

void MeleeSceneRig::prepare_scene(uint8_t building, uint8_t mission, bool target, Templates templates,
                                  const BrawlSceneTables& tables,
                                  const std::function<void(BrawlBuilder&)>& adjust)
{
    prepare_building(building, mission, templates, [&](BrawlBuilder& brawl) {
        brawl_scene_tables(brawl, tables);
        // All 28 missions get the same byte, so the choice of target does not depend on `mission`.
        for (uint8_t m = 0; m < 28; ++m) {
            brawl.mission_table_b(m, target ? 0 : 1);
        }
        if (adjust) {
            // Runs last, so a test can overwrite the tables written above.
            adjust(brawl);
        }
    });
    run(melee_reset_state);
    // What an earlier building left outside the image: its room kinds,
    // records and routes.
    for (uint16_t k = 0; k < MELEE_ROOM_COUNT; ++k) {
        put8(static_cast<uint16_t>(MELEE_ROOM_KIND + k), 0);
    }
    for (uint16_t b = 0; b < 3 * MELEE_ROOM_RECORDS_PER_FLOOR * MELEE_ROOM_RECORD_SIZE; ++b) {
        put8(static_cast<uint16_t>(MELEE_ROOM_RECORDS + b), 0);
    }
    for (uint16_t b = 0; b < 8 * MELEE_ROUTE_TABLE_SIZE; ++b) {
        put8(static_cast<uint16_t>(MELEE_ROUTE_TABLES + b), 0);
    }
    put8(MELEE_SLOW_MACHINE, 0);
    put8(MELEE_LEVEL, 0);
    put8(MELEE_CURRENT_FLOOR, 0);
}

void MeleeSceneRig::clear_records()
{
    for (int r = 0; r < MELEE_ROOM_RECORDS_PER_FLOOR; ++r) {
        for (int field = 0; field < MELEE_ROOM_RECORD_SIZE; ++field) {
            set_record(get8(MELEE_CURRENT_FLOOR), r, field, 0);
        }
    }
}

int MeleeSceneRig::times(uint16_t offset) const
{
    // Counts exact TraceIds: offset 0x4E9A matches only 0x10004E9A.
    return static_cast<int>(std::count(traced.begin(), traced.end(), 0x10000000u | offset));
}

void MeleeSceneRig::set_up_scene(uint16_t seed)
{
    random_word = seed;
    run(melee_scene_setup);
}
