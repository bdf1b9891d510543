// The melee rig for the scene: a building of any kind with the floor rig's
// tables and the scene's (people table, reaction terms, quotas), the scene
// set-up and its callees native, the routes still stand-ins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/melee/melee_floor_rig.h"
#include "tests/support/brawl_scene_tables.h"

class MeleeSceneRig : public MeleeFloorRig {
  protected:
    MeleeSceneRig();
    // Building kind `building` for mission kind `mission`; `target`: the
    // mission's objective is character 6.
    void prepare_scene(uint8_t building, uint8_t mission, bool target = false,
                       Templates templates = Templates::uniform, const BrawlSceneTables& tables = {},
                       const std::function<void(BrawlBuilder&)>& adjust = {});
    uint8_t ch8(uint16_t table, int i) { return get8(static_cast<uint16_t>(table + i)); }
    uint16_t ch16(uint16_t table, int i) { return get16(static_cast<uint16_t>(table + 2 * i)); }
    void set_ch8(uint16_t table, int i, uint8_t v) { put8(static_cast<uint16_t>(table + i), v); }
    void set_tag(int room, uint8_t tag) { set_record(get8(MELEE_CURRENT_FLOOR), room, MELEE_ROOM_TAG, tag); }
    // Every room's records of the current floor cleared (no halls, every
    // side open).
    void clear_records();
    // Which of the TraceId's routine ran since the last clear of `traced`.
    int times(uint16_t offset) const;
    // The whole scene set-up, the generator seeded with `seed`.
    void set_up_scene(uint16_t seed);
};
