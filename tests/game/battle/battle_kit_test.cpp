// The kit's WARFIELD.EXE image: the tables the rules read stand where and
// as the battle's data segment holds them.
#include <gtest/gtest.h>

#include "game/battle/battle_data.h"
#include "tests/game/battle/battle_rig.h"

namespace {

// Compares the tables of the test image with literal values: numbers, layout lists, handler
// addresses and two names are read from the data segment through the rig. The layout offsets are
// checked both in memory and through WarfieldBuilder, so the two cannot drift apart. The last test
// covers the writers that place units and terrain.
class BattleKit : public BattleRig {};

TEST_F(BattleKit, TheSineTableHoldsTheRoundedQuarterTurns)
{
    auto t = [&](int k) {
        return static_cast<int16_t>(get16(static_cast<uint16_t>(BATTLE_SINE_TABLE + 2 * k)));
    };
    EXPECT_EQ(t(0), 0);
    EXPECT_EQ(t(1), 804);
    // Entry 9 pins the rounding: 32768 * sin(9/256 of a turn) is 7179.5 and gives 7180, where a
    // scale of 32767 would give 7179. The peak does not fit a signed word and stands as 32767.
    EXPECT_EQ(t(9), 7180);
    EXPECT_EQ(t(32), 23170);
    EXPECT_EQ(t(64), 32767);
    EXPECT_EQ(t(128), 0);
    EXPECT_EQ(t(192), -32767);
    EXPECT_EQ(t(255), -804);
    EXPECT_EQ(t(256), 0);
}

TEST_F(BattleKit, SixLayoutsOfFourteenListsEndWhereTheNextBegins)
{
    const uint16_t starts[6] = {300, 798, 1296, 1794, 2956, 4118};
    for (uint16_t f = 0; f < 6; ++f) {
        EXPECT_EQ(get16(static_cast<uint16_t>(BATTLE_FORMATION_LAYOUTS + 2 * f)), starts[f]);
        EXPECT_EQ(WarfieldBuilder::layout_record(f, 0), starts[f]);
        // Record 83 is one past the last. Layouts 0 to 2 take 498 bytes, 83 records of 6; layouts
        // 3 to 5 take 1162, 83 records of 14.
        EXPECT_EQ(WarfieldBuilder::layout_record(f, 83), f < 5 ? starts[f + 1] : 5280);
    }
    // Layout 0: list 0 is (1, 160, 24), list 1 (1, 136, 24), (1, 184, 24).
    const uint16_t expected[3][3] = {{1, 160, 24}, {1, 136, 24}, {1, 184, 24}};
    // List 1's entries follow its separator, record 2, so they are records 3 and 4.
    const uint16_t records[3] = {1, 3, 4};
    for (int i = 0; i < 3; ++i) {
        uint16_t r = WarfieldBuilder::layout_record(0, records[i]);
        for (int w = 0; w < 3; ++w) {
            EXPECT_EQ(get16(static_cast<uint16_t>(r + 2 * w)), expected[i][w]) << i << " " << w;
        }
    }
    EXPECT_EQ(get16(WarfieldBuilder::layout_record(0, 2)), 0) << "list 1's separator";
    size_t records_total = 0;
    for (const auto& list : WarfieldBuilder::layout_kinds()) {
        records_total += list.size() + 1;
    }
    EXPECT_EQ(records_total, 83u);
}

TEST_F(BattleKit, TheStateHandlersNameTheFifteenHandlers)
{
    const uint16_t handlers[15] = {0x0010, 0x34BA, 0x34D6, 0x34C8, 0x2974, 0x2998, 0x29F4, 0x2AF4,
                                   0x36D2, 0x3542, 0x35BE, 0x3686, 0x3544, 0x05D4, 0x069C};
    // The index is the unit's state: state 4 finds 0x2974 at byte 8.
    for (uint16_t s = 0; s < 15; ++s) {
        EXPECT_EQ(get16(static_cast<uint16_t>(BATTLE_STATE_HANDLERS + 2 * s)), handlers[s]);
    }
    EXPECT_EQ(text_at(BATTLE_SIGILS_NAME, ds), "SIGILS.PIC");
    EXPECT_EQ(text_at(get16(BATTLE_FORMATION_NAMES + 8), ds), "Kakuyoku");
}

TEST_F(BattleKit, TheUnitWriterFillsTheNamedWordsOfOneRecord)
{
    // The old value shows that the writer zeroes words it is not given.
    put16(BATTLE_UNITS + 64 * 3 + UNIT_RESERVED, 0x5555);
    write_unit(3, {.state = 4, .kind = 9, .men = 17, .x = 100, .missile_record = 0xFFFF});
    const uint16_t unit = BATTLE_UNITS + 64 * 3;
    EXPECT_EQ(get16(unit + UNIT_NUMBER), 3);
    EXPECT_EQ(get16(unit + UNIT_STATE), 4);
    EXPECT_EQ(get16(unit + UNIT_KIND), 9);
    EXPECT_EQ(get16(unit + UNIT_MEN), 17);
    EXPECT_EQ(get16(unit + UNIT_X), 100);
    EXPECT_EQ(get16(unit + UNIT_MISSILE_RECORD), 0xFFFF);
    EXPECT_EQ(get16(unit + UNIT_RESERVED), 0);
    write_terrain(3, 2, 249);
    EXPECT_EQ(get8(BATTLE_TERRAIN_GRID + 84 * 2 + 3), 249);
}

} // namespace
