// The melee rig for the building's routines: the BrawlBuilder's image with
// the step tables and a template set, a building with floors, the room
// index tables filled, and counts of the generator's steps.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/game/melee/melee_rig.h"
#include "tests/support/brawl_building_tables.h"

class MeleeBuildingRig : public MeleeRig {
  protected:
    enum class Templates { uniform, corridors, doors };

    MeleeBuildingRig();
    // The step tables and a template set into the image.
    static void add_templates(BrawlBuilder& brawl, Templates templates);
    // Loads the image with the templates, building kind 1 for mission
    // kind `mission` (set as the melee's), floor info `floor_info`.
    void prepare(Templates templates, uint8_t mission = 0, uint8_t floor_info = 3, bool objective = false);
    // Calls of the routines (their answer in AX).
    uint16_t run(void (*routine)(), std::initializer_list<uint16_t> args = {});
    // melee_seed_random_with(seed), then counts the generator's steps from
    // that state.
    void seed_with(uint16_t seed);
    uint32_t draws() const;

    uint8_t record(int floor, int room, int field);
    void set_record(int floor, int room, int field, uint8_t value);
    uint16_t stairs_up(int floor) { return get16(static_cast<uint16_t>(MELEE_STAIRS_UP_ROOM + 2 * floor)); }
    uint16_t stairs_down(int floor)
    {
        return get16(static_cast<uint16_t>(MELEE_STAIRS_DOWN_ROOM + 2 * floor));
    }
    // The plan's bytes: the floors' records, stairs words, top-floor list
    // and mission fields.
    std::vector<uint8_t> plan_bytes(int floors);
    // Takes the routine of the TraceId at its entry (it then does nothing).
    void take(std::initializer_list<uint16_t> offsets);

  private:
    uint32_t seed_state_ = 0;
};
