// Two guards on a corridor of three halls while the hero stands still: the
// first follows route slot 2 into his hall, sees him, turns hostile, raises
// the alarm when its delay runs out and walks slot 0 to his room as step 2
// rebuilds it; the second, on slot 1 in the far hall, calms down on
// reaching its target and never sees him.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/melee/melee_character_rig.h"
#include "tests/support/melee_character_bench.h"

namespace {

constexpr uint8_t ROW = 5, CENTRE_ROW = 7 * ROW + 3;
constexpr uint8_t FAR_HALL = 3, GUARD_HALL = 2, HERO_HALL = 1;
constexpr uint8_t HERO_ROOM = 64, GUARD_TARGET = 63, FAR_TARGET = 55;
constexpr int PASSES = 60;

class MeleeCharacterChase : public MeleeCharacterRig {
  protected:
    MeleeCharacterChase()
    {
        BrawlCharacterTables tables;
        tables.base_step_delay = 1;
        prepare_characters(1, tables);
        stand_pending();
        for (uint16_t native : {0x159E, 0x44A4, 0x3D1A, 0xBA90, 0x85E2, 0x849A, 0xC74C, 0x5B78, 0x8462}) {
            stands.erase(native);
        }
        stand(0xC7A8);
        put8(MELEE_WALKING_STEP, 2);
        put8(MELEE_SOUND_SETTING, 0);
        put8(MELEE_DISPLAY_KIND, 3);
        put8(MELEE_LEVEL, 7);
        put8(MELEE_MISSION_KIND, 2);
        put8(MELEE_MISSION_ALERTED_TABLE + 2, 1); // character 6 keeps its route while hostile
        // Room row 5 walled above and below, and between rooms 57 and 58.
        std::map<std::pair<uint8_t, uint8_t>, uint8_t> walls{{{57, 2}, PASSAGE_WALL}};
        for (uint8_t r = 55; r <= 65; ++r) {
            walls[{r, 0}] = PASSAGE_WALL;
            walls[{r, 4}] = PASSAGE_WALL;
        }
        bench.lay_out_floor(walls);
        for (uint8_t r = 55; r <= 65; ++r) {
            set_tag(r, r <= 57 ? FAR_HALL : r >= 63 ? HERO_HALL : r >= 59 ? GUARD_HALL : 0);
        }
        bench.put(0, 66, CENTRE_ROW, 6, ALERT_HOSTILE); // room 64, facing the guards
        bench.put(1, 38, CENTRE_ROW, 2, ALERT_CALM);    // room 60
        bench.put(6, 17, CENTRE_ROW, 6, ALERT_HOSTILE); // room 57
        for (uint8_t k = 2; k < 6; ++k) {
            set_c8(MELEE_ACTIVE, k, 0);
        }
        set_c8(MELEE_ROUTE_SLOT, 1, 2);
        set_c8(MELEE_ROUTE_SLOT, 6, 1);
        put8(MELEE_ROUTE_STEP_BUDGET, 7);
        run(melee_init_route_slots);
        run(melee_rebuild_route_slot, {0, HERO_ROOM});
        run(melee_rebuild_route_slot, {1, FAR_TARGET});
        run(melee_rebuild_route_slot, {2, GUARD_TARGET});
        bench.ticks_per_pass = 10;
    }

    MeleeCharacterBench bench{
        [this](void (*routine)(), std::initializer_list<uint16_t> args) { return run(routine, args); },
        traced};
};

TEST_F(MeleeCharacterChase, OneGuardSeesAndRaisesTheAlarmTheOtherCalmsAtItsTarget)
{
    sounds.clear();
    traced.clear();
    for (int p = 0; p < PASSES; ++p) {
        bench.pass();
    }
    for (int p = 1; p <= PASSES; ++p) {
        SCOPED_TRACE(testing::Message() << "pass " << p);
        const auto& s = bench.passes[static_cast<size_t>(p - 1)];
        // The first guard steps a cell every other pass, from column 38 to
        // 63, the first column of the hero's room.
        int column1 = std::min(38 + (p + 1) / 2, 63);
        EXPECT_EQ(s.characters[1].cell, 77 * CENTRE_ROW + column1);
        EXPECT_EQ(s.characters[1].alert, p < 35 ? ALERT_CALM : ALERT_HOSTILE);
        EXPECT_EQ(s.route_slots[1], p < 37 ? 2 : 0);
        // The second walks to column 6 (room 55) by pass 21, then to and fro
        // between columns 7 and 6.
        int column6 = p <= 22 ? 17 - (p + 1) / 2 : ((p - 23) / 2) % 2 == 0 ? 7 : 6;
        EXPECT_EQ(s.characters[6].cell, 77 * CENTRE_ROW + column6);
        EXPECT_EQ(s.characters[6].alert, p < 21 || p >= 53 ? ALERT_HOSTILE : ALERT_CALM);
        EXPECT_EQ(s.route_slots[6], p < 23 ? 1 : 2);
        EXPECT_EQ(s.alarm_raised, p >= 53 ? 1 : 0);
        EXPECT_EQ(s.route_valid0, p == 36 || p == 37 ? 0 : 1);
        EXPECT_EQ(s.characters[0].cell, 77 * CENTRE_ROW + 66);
    }
    EXPECT_EQ(sound_args(101), std::vector<uint16_t>{36});
    EXPECT_EQ(get8(MELEE_BORDER_COLOUR), 4);
    EXPECT_EQ(reported(0x0808), 1);
    EXPECT_EQ(c8(MELEE_NOTICED_HERO, 6), 0);
    // The rebuilt slot 0 ends at the corridor's far room.
    EXPECT_EQ(get8(MELEE_ROUTE_FAR_ROOM + 0), 58);
    EXPECT_EQ(get8(MELEE_ROUTE_MAP_ROOM), HERO_ROOM);
}

} // namespace
