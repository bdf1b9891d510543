// Golden floors after the floor build, for each building kind: the hash of
// the map's bytes, the map as a picture, page 4 painted with the image set
// and the figures drawn, against the references in the tree. Independent of
// the references: each floor's cells against the rule of its building kind
// (melee_floor_check: walls and posts from the rooms' passages, or the
// rooms' patterns), and the plan against its templates.
#include <gtest/gtest.h>

#include "game/melee/melee.h"
#include "tests/game/melee/melee_floor_rig.h"
#include "tests/support/melee_floor_check.h"
#include "tests/support/reference_image.h"
#include "tests/support/sha256.h"

namespace {

class MeleeGoldenFloors : public MeleeFloorRig {
  protected:
    std::string hashes;
    void record_floor(const std::string& id)
    {
        SCOPED_TRACE(id);
        expect_melee_floor_cells(get8(MELEE_CURRENT_FLOOR));
        hashes += id + " " + sha256_hex(melee_map_bytes()) + "\n";
        expect_reference_image("tests/game/melee/reference/floor_" + id + ".ppm", melee_map_picture());
        expect_reference_image(
            "tests/game/melee/reference/floor_" + id + "_page4.ppm",
            melee_page_picture(figures, 4, static_cast<uint8_t>(get16(MELEE_CLEAR_COLOUR))));
        std::string log = figure_log();
        expect_reference_image("tests/game/melee/reference/floor_" + id + "_figures.txt",
                               std::vector<uint8_t>(log.begin(), log.end()));
    }
    // The single-floor buildings: seeded by the link's random word (or
    // mission 27's own seed), planned, built.
    void single_floor(uint8_t building, uint8_t mission, uint16_t seed, const std::string& id)
    {
        prepare_building(building, mission);
        runtime_hooks.melee_trace_hook = nullptr;
        random_word = seed;
        run(melee_seed_random);
        run(melee_plan_building);
        put16(MELEE_PIXEL_Y, 200);
        figures.clear();
        run(melee_build_floor);
        record_floor(id);
    }
};

TEST_F(MeleeGoldenFloors, HashesPicturesAndFigures)
{
    struct Set {
        Templates templates;
        const char* name;
    } sets[] = {{Templates::uniform, "uniform"}, {Templates::corridors, "corridors"}};
    for (const Set& set : sets) {
        for (uint16_t seed : {2, 77}) {
            prepare_building(1, 0, set.templates);
            runtime_hooks.melee_trace_hook = nullptr;
            put8(MELEE_ACTIVE, 1);
            put8(MELEE_ENTRY_ROOM, 148);
            seed_with(seed);
            random_word = seed;
            run(melee_plan_floors, {3});
            expect_melee_plan_from_templates(3);
            for (uint8_t f = 0; f < 3; ++f) {
                put8(MELEE_CURRENT_FLOOR, f);
                put16(MELEE_PIXEL_Y, static_cast<uint16_t>(100 + 100 * f));
                figures.clear();
                run(melee_build_floor);
                record_floor("kind1_" + std::string(set.name) + "_" + std::to_string(seed) + "_" +
                             std::to_string(f));
            }
        }
    }
    single_floor(2, 27, 0, "kind2_mission27");
    single_floor(2, 3, 5, "kind2_5");
    single_floor(2, 3, 200, "kind2_200");
    single_floor(3, 0, 5, "kind3_5");
    single_floor(3, 0, 200, "kind3_200");
    single_floor(3, 23, 9, "kind3_mission23");
    expect_reference_image("tests/game/melee/reference/floor_hashes.txt",
                           std::vector<uint8_t>(hashes.begin(), hashes.end()));
}

} // namespace
