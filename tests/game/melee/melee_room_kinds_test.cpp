// The room kinds of the single-floor buildings: mission kind 27's fixed
// layout and kind 3's growth by hand, and tables of the layouts' rules.
#include <gtest/gtest.h>

#include "game/melee/melee.h"
#include "tests/game/melee/melee_floor_rig.h"

namespace {

class MeleeRoomKinds : public MeleeFloorRig {
  protected:
    uint16_t scene_room(int j) { return get16(static_cast<uint16_t>(MELEE_SCENE_ROOMS + 2 * j)); }
    uint16_t distance(int r) { return get16(static_cast<uint16_t>(MELEE_ROUTE_TABLES + 2 * r)); }
    // The halls placed: a hall tags its rooms from the bottom right up, so
    // each one starts above the last room tagged. Logged until the room of
    // kind 6 is placed.
    std::vector<int> tagged;
    bool logging = true;
    void log_halls()
    {
        stand_ins.before = [this](TraceId id) {
            logging = logging && id != 0x1000D32C;
            if (logging && id == 0x10002298 && pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4)) == 1) {
                tagged.push_back(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2)));
            }
            return 0;
        };
    }
    int halls() const
    {
        int n = 0, last = -1;
        for (int r : tagged) {
            n += r > last ? 1 : 0;
            last = r;
        }
        return n;
    }
};

TEST_F(MeleeRoomKinds, MissionKind27IsAlwaysTheSameBuilding)
{
    prepare_building(2, 27);
    log_halls();
    seed_with(1);
    run(melee_lay_out_kind2_rooms);
    EXPECT_EQ(get8(MELEE_KIND2_ENTRY_ROOM), 147);
    EXPECT_EQ(scene_room(0) | scene_room(1) | scene_room(2), 0);
    std::vector<int> sixes;
    for (int k = 0; k < 154; ++k) {
        if (kind(k) == 6) {
            sixes.push_back(k);
        }
    }
    EXPECT_EQ(sixes, std::vector<int>{39});
    EXPECT_EQ(halls(), 14);
    EXPECT_EQ(std::vector<int>(tagged.begin(), tagged.begin() + 6), (std::vector<int>{23, 22, 12, 11, 1, 0}));
    for (int k : {0, 1, 11, 12, 22, 23}) { // the first hall: rows 0-2, columns 0-1
        EXPECT_EQ(kind(k), 1) << k;
        EXPECT_EQ(record(0, k, MELEE_ROOM_TAG), 1) << k;
    }
    EXPECT_EQ(kind_row(0), "11888888888");
    EXPECT_EQ(kind_row(7), "88888888888");
    EXPECT_EQ(kind_row(13), "88888822888");
    EXPECT_EQ(kind(8 * 11 + 3), 3);
    EXPECT_EQ(kind(8 * 11 + 4), 7);
    EXPECT_EQ(draws(), 446u);
    EXPECT_EQ(run(melee_random_below, {0x8000}), 140);
}

TEST_F(MeleeRoomKinds, GrowthWithoutExitsKeepsTheSeeds)
{
    prepare_building(3, 0, Templates::uniform, [](BrawlBuilder& b) { brawl_kind_exit_masks(b, {}); });
    seed_with(1);
    run(melee_lay_out_kind3_rooms);
    std::vector<int> eights, thirteens;
    for (int k = 0; k < 154; ++k) {
        if (kind(k) == 8) {
            eights.push_back(k);
            EXPECT_EQ(distance(k), 1) << k;
        } else {
            EXPECT_EQ(distance(k), 0) << k;
        }
        if (kind(k) == 13) {
            thirteens.push_back(k);
            EXPECT_EQ(record(0, k, MELEE_ROOM_TAG), 13) << k;
        }
    }
    EXPECT_EQ(eights, (std::vector<int>{38, 124}));
    EXPECT_EQ(std::count(traced.begin(), traced.end(), 0x10003570u), 1); // one wave
    EXPECT_EQ(get16(MELEE_GROWTH_WAVE), 2);
    EXPECT_EQ(thirteens, (std::vector<int>{18, 94, 96, 100, 123, 127, 130}));
    EXPECT_EQ(draws(), 99u);
}

} // namespace
