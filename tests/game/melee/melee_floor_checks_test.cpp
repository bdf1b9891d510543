// Checks over every seed byte of each building kind, after the floor is
// built: the border, the ring's passages, the halls of kind 2, the special
// rooms of kind 3, and rooms built again. Each check runs in quarters of
// the seed bytes, so that ctest spreads the loops over the cores.
#include <gtest/gtest.h>

#include "game/melee/melee.h"
#include "tests/game/melee/melee_floor_rig.h"

namespace {

// The parameter is the first seed of a quarter and each quarter takes 64 seeds, so the four values
// 0, 64, 128 and 192 cover 0 to 255 without a gap or an overlap.
class MeleeFloorEverySeed : public MeleeFloorRig, public testing::WithParamInterface<uint16_t> {
  protected:
    uint16_t first_seed() const { return GetParam(); }
    // One past the last seed. The last quarter ends at 256, which needs the 16-bit type; in 8 bits
    // it would wrap to 0 and the loop would not run.
    uint16_t end_seed() const { return static_cast<uint16_t>(GetParam() + 64); }
    // The map is 77 cells wide and 98 high, 7 by 7 cells for each of the 11 by 14 rooms. Cell 153,
    // for example, is row 1, column 76, so it lies on the right border and must be 0. A failure
    // leaves only this helper.
    void expect_border(const std::string& what)
    {
        for (uint16_t c = 0; c < MELEE_MAP_CELLS; ++c) {
            uint16_t row = c / 77, column = c % 77;
            if (row == 0 || row == 97 || column == 0 || column == 76) {
                ASSERT_EQ(cell(c), 0) << what << " cell " << c;
            }
        }
    }
    // Of the directions used here, 0 is up, 2 right, 4 down and 6 left, as the checks on the outer
    // rooms show.
    uint8_t side(int k, int d)
    {
        return static_cast<uint8_t>(
            run(melee_passage_kind, {static_cast<uint16_t>(k), static_cast<uint16_t>(d)}));
    }
};

TEST_P(MeleeFloorEverySeed, BuildingKind1)
{
    for (uint16_t seed = first_seed(); seed < end_seed(); ++seed) {
        // Templates, entry room and active flag follow the seed modulo 2, 11 and 3. These share no
        // factor, so the 256 seeds meet all 66 combinations. Seed 13 gives the uniform templates,
        // entry room 145 and an active player.
        prepare_building(1, 0, seed % 2 == 0 ? Templates::corridors : Templates::uniform);
        runtime_hooks.melee_trace_hook = nullptr; // millions of calls: keep the loop fast
        // The rig's figure log hangs on this hook and is not needed here.
        stand_ins.before = nullptr;
        uint8_t entry = static_cast<uint8_t>(143 + seed % 11);
        put8(MELEE_ENTRY_ROOM, entry);
        put8(MELEE_ACTIVE, seed % 3 == 0 ? 0 : 1);
        seed_with(seed);
        random_word = seed;
        // All three floors are planned once, before the first is built; the loop below then only
        // switches the current floor.
        run(melee_plan_floors, {3});
        for (uint8_t f = 0; f < 3; ++f) {
            std::string what = "seed " + std::to_string(seed) + " floor " + std::to_string(f);
            put8(MELEE_CURRENT_FLOOR, f);
            run(melee_build_floor);
            expect_border(what);
            for (int j = 0; j < 11; ++j) {
                ASSERT_EQ(side(j, 0), PASSAGE_WALL) << what;
                // The one opening in the outer wall is the entry room's lower side, on floor 0 and
                // only while the active flag is set.
                bool door = f == 0 && get8(MELEE_ACTIVE) != 0 && 143 + j == entry;
                ASSERT_EQ(side(143 + j, 4), door ? PASSAGE_DOOR : PASSAGE_WALL) << what << " " << j;
            }
            // r is the first room of a row and r + 10 the last: 22 and 32 in row 2.
            for (int r = 0; r < 154; r += 11) {
                ASSERT_EQ(side(r, 6), PASSAGE_WALL) << what;
                ASSERT_EQ(side(r + 10, 2), PASSAGE_WALL) << what;
            }
            // Building every room again on the finished floor must leave each byte as it was, so a
            // single room can be rebuilt without harm to its neighbours.
            std::vector<uint8_t> built = melee_map_bytes();
            for (uint16_t k = 0; k < 154; ++k) {
                run(melee_build_room, {2, k});
            }
            ASSERT_EQ(melee_map_bytes(), built) << what;
        }
    }
}

TEST_P(MeleeFloorEverySeed, BuildingKind2HallsStandApart)
{
    for (uint16_t seed = first_seed(); seed < end_seed(); ++seed) {
        prepare_building(2, 3);
        runtime_hooks.melee_trace_hook = nullptr;
        stand_ins.before = nullptr;
        std::string what = "seed " + std::to_string(seed);
        seed_with(seed);
        run(melee_lay_out_kind2_rooms);
        run(melee_build_floor);
        expect_border(what);
        // The range tests come first, so the search below may ask for neighbours outside the grid
        // without reading beyond the room table.
        auto hall = [this](int row, int column) {
            return row >= 0 && row < 14 && column >= 0 && column < 11 && kind(11 * row + column) >= 1 &&
                   kind(11 * row + column) <= 2;
        };
        int entry = get8(MELEE_KIND2_ENTRY_ROOM);
        // -1 marks a room not yet reached; otherwise the entry is the lowest room number of its
        // hall, because the scan goes upwards.
        std::vector<int> hall_of(154, -1);
        for (int k = 0; k < 154; ++k) {
            if (!hall(k / 11, k % 11) || hall_of[k] >= 0) {
                continue;
            }
            // The hall's block: its rooms 8-connected to k.
            std::vector<int> block{k};
            hall_of[k] = k;
            // The block grows while it is walked, so the loop goes by index; a push may move the
            // vector's storage. Rooms are marked when they are added, so none gets in twice.
            for (size_t n = 0; n < block.size(); ++n) {
                int r = block[n] / 11, c = block[n] % 11;
                // Corners count as touching. Two 2 by 2 halls that meet only at a corner become
                // one block of 8 rooms in a 4 by 4 frame, and the size check below fails.
                for (int dr = -1; dr <= 1; ++dr) {
                    for (int dc = -1; dc <= 1; ++dc) {
                        if (hall(r + dr, c + dc) && hall_of[11 * (r + dr) + c + dc] < 0) {
                            hall_of[11 * (r + dr) + c + dc] = k;
                            block.push_back(11 * (r + dr) + c + dc);
                        }
                    }
                }
            }
            // The limits start outside the grid, so the first room sets all four.
            int top = 14, left = 11, bottom = -1, right = -1;
            for (int b : block) {
                top = std::min(top, b / 11), bottom = std::max(bottom, b / 11);
                left = std::min(left, b % 11), right = std::max(right, b % 11);
                ASSERT_EQ(kind(b), kind(k)) << what << " room " << b;
                ASSERT_EQ(record(0, b, MELEE_ROOM_TAG), 1) << what << " room " << b;
                // No hall may reach the entry room or one of the up to eight rooms around it.
                ASSERT_FALSE(std::abs(b / 11 - entry / 11) <= 1 && std::abs(b % 11 - entry % 11) <= 1)
                    << what << " room " << b;
            }
            int rows = bottom - top + 1, columns = right - left + 1;
            // As many rooms as the frame has places means a full rectangle, without gaps or
            // notches.
            ASSERT_EQ(static_cast<int>(block.size()), rows * columns) << what << " hall at " << k;
            ASSERT_TRUE((rows == 2 && columns == 2) || (rows == 3 && columns == 2) ||
                        (rows == 2 && columns == 3))
                << what << " hall at " << k << ": " << rows << " by " << columns;
        }
    }
}

TEST_P(MeleeFloorEverySeed, BuildingKind3SpecialRoomsAreWalledInner)
{
    for (uint16_t seed = first_seed(); seed < end_seed(); ++seed) {
        // Every fourth seed plays mission 23, where the whole middle column must be of kind 15;
        // the others play mission 0.
        prepare_building(3, seed % 4 == 0 ? 23 : 0);
        runtime_hooks.melee_trace_hook = nullptr;
        stand_ins.before = nullptr;
        std::string what = "seed " + std::to_string(seed);
        seed_with(seed);
        run(melee_plan_building);
        run(melee_build_floor);
        expect_border(what);
        for (int k = 0; k < 154; ++k) {
            int row = k / 11, column = k % 11;
            if (seed % 4 == 0 && column == 5) {
                ASSERT_EQ(kind(k), 15) << what;
            }
            if (kind(k) != 13) {
                continue;
            }
            // Rooms of kind 13 keep off the outer rows and columns and off the middle column 5.
            ASSERT_TRUE(row != 0 && row != 13 && column != 0 && column != 5 && column != 10)
                << what << " " << k;
            ASSERT_EQ(record(0, k, MELEE_ROOM_TAG), 13) << what << " " << k;
            // The even directions are the four straight sides.
            for (int d = 0; d < 8; d += 2) {
                ASSERT_EQ(side(k, d), PASSAGE_WALL) << what << " " << k << " side " << d;
            }
        }
    }
}

// The names become From0, From64, From128 and From192, so a failing quarter can be run alone.
INSTANTIATE_TEST_SUITE_P(Seeds, MeleeFloorEverySeed, testing::Values(0, 64, 128, 192),
                         [](const testing::TestParamInfo<uint16_t>& info) {
                             return "From" + std::to_string(info.param);
                         });

} // namespace
