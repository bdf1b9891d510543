// The persons' data routines: the area copy, the provinces an owner holds,
// the random free neighbour; and the TraceId every rule reports first.
#include <gtest/gtest.h>

#include <vector>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_data.h"
#include "tests/support/realm_person_kit.h"

namespace {

class RealmPersonsTest : public RealmPersonRig {
  protected:
    // The province is not checked against 48, which lets the tests place bytes beside the real
    // provinces on purpose.
    void own(uint16_t province, uint8_t owner)
    {
        put8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + province), owner);
    }
    // A row shorter than eight is padded with 0, so nothing of an earlier row is left behind;
    // entries after the eighth are ignored.
    void neighbours(uint16_t province, const std::vector<uint8_t>& row)
    {
        for (size_t i = 0; i < 8; ++i) {
            put8(static_cast<uint16_t>(REALM_NEIGHBOUR_TABLE + 8 * province + i),
                 i < row.size() ? row[i] : 0);
        }
    }
    // The cast to signed makes the answer 0xFFFF read as -1, the sign that no free province was
    // found.
    int16_t free_neighbour(uint16_t province)
    {
        return static_cast<int16_t>(call_far(realm_random_free_neighbour, {province}));
    }
};

TEST_F(RealmPersonsTest, ProvincesOwnedCountsProvincesOneTo48Only)
{
    for (uint16_t p = 1; p <= 48; ++p) {
        own(p, PROVINCE_UNOWNED);
    }
    // This byte and the one after province 48 lie on either side of the counted range; including
    // one of them would raise the count for 255 or for 2.
    own(0, 255);
    own(49, 2); // the byte behind the table
    for (uint16_t p : {1, 17, 48}) {
        own(p, 2);
    }
    own(5, 0);
    struct Case {
        uint16_t owner, count;
    };
    // Unowned provinces hold 8: 48 less three for person 2 and one for person 0 leaves 44. Owner
    // 0x0102 shares its low byte with person 2 but must count 0, so the whole word takes part in
    // the comparison.
    const Case cases[] = {{2, 3}, {0, 1}, {8, 44}, {255, 0}, {0x0102, 0}, {7, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(call_far(provinces_owned, {c.owner}), c.count) << "owner " << c.owner;
    }
}

TEST_F(RealmPersonsTest, FreeNeighbourTakesTheDrawnEntryWhenNobodyHoldsIt)
{
    neighbours(10, {11, 12, 13, 14, 15, 16, 17, 18});
    for (uint16_t p = 11; p <= 18; ++p) {
        own(p, 3);
    }
    // Only province 16 is free, and it stands at index 5 of the row. The next draw of 8 is set to
    // 5, so the first try must succeed; another index would land on an owned province and cost
    // more draws.
    own(16, PROVINCE_UNOWNED);
    next_draw(8, 5);
    EXPECT_EQ(free_neighbour(10), 16);
    EXPECT_EQ(random_draws(), 1);
}

TEST_F(RealmPersonsTest, FreeNeighbourGivesUpAfterTwentyDraws)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> row;
    };
    // Bytes above 48 name no province: the owners' bytes behind the table
    // hold 8 here, and must not be taken for free provinces.
    const Case cases[] = {{"owned or empty", {2, 0, 3, 0, 4, 0, 0, 0}},
                          {"beyond the provinces", {49, 50, 200, 255, 49, 50, 200, 255}}};
    // The counter is wider than a byte, so it can reach 256 and end the loop after setting entry
    // 255.
    for (uint16_t p = 49; p < 255 + 1; ++p) {
        own(p, PROVINCE_UNOWNED);
    }
    own(2, 1);
    own(3, 1);
    // Owner 0 counts as a holder, so province 4 is not free.
    own(4, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        traces.clear();
        neighbours(7, c.row);
        next_generator_value(1234);
        // The limit is needed because a row without a free province would otherwise be drawn from
        // forever.
        EXPECT_EQ(free_neighbour(7), -1);
        EXPECT_EQ(random_draws(), 20);
    }
}

TEST_F(RealmPersonsTest, CopyMovesExactlyOneArea)
{
    for (uint16_t i = 0; i < REALM_PERSON_AREA_SIZE; ++i) {
        // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, so a
        // copy shifted by a few bytes cannot match by chance.
        put8(static_cast<uint16_t>(REALM_KEPT_PERSONS + i), static_cast<uint8_t>(i * 7 + 1));
        put8(static_cast<uint16_t>(REALM_PERSONS + i), 0xEE);
    }
    // Guard bytes just before and just after the live area show a copy that starts too early or
    // runs too long.
    put8(REALM_PERSONS - 1, 0x55);
    put8(REALM_PERSONS + REALM_PERSON_AREA_SIZE, 0x66);
    // The source comes first and the destination second; the call further down swaps them to store
    // the area back.
    call_far(realm_copy_person_area, {REALM_KEPT_PERSONS, REALM_PERSONS});
    put8(REALM_PERSONS + 3, 0x99); // a change in the live area, then stored back
    call_far(realm_copy_person_area, {REALM_PERSONS, REALM_KEPT_PERSONS});
    for (uint16_t i = 0; i < REALM_PERSON_AREA_SIZE; ++i) {
        // Byte 3 held 3 * 7 + 1 = 22 at first. Both areas must now show 0x99 there, which proves
        // that the second copy ran in the other direction.
        uint8_t want = i == 3 ? 0x99 : static_cast<uint8_t>(i * 7 + 1);
        ASSERT_EQ(get8(static_cast<uint16_t>(REALM_PERSONS + i)), want) << i;
        ASSERT_EQ(get8(static_cast<uint16_t>(REALM_KEPT_PERSONS + i)), want) << i;
    }
    EXPECT_EQ(get8(REALM_PERSONS - 1), 0x55);
    EXPECT_EQ(get8(REALM_PERSONS + REALM_PERSON_AREA_SIZE), 0x66);
}

// The cheats and the trace act on these numbers: each routine reports its
// own first.
TEST_F(RealmPersonsTest, EveryRuleReportsItsTraceIdFirst)
{
    link_recorders();
    struct Case {
        void (*routine)();
        TraceId id;
        std::vector<uint16_t> args;
    };
    // An id holds a segment in its high half and an offset in its low half. The arguments are kept
    // mild, such as a change of 0 or a copy of an area onto itself, because only the trace matters
    // here.
    const Case cases[] = {
        {realm_copy_person_area, 0x133F2268, {REALM_PERSONS, REALM_PERSONS}},
        {provinces_owned, 0x15680BAC, {0}},
        {realm_random_free_neighbour, 0x15680A14, {1}},
        {realm_change_troops, 0x156805BC, {1, 0}},
        {realm_change_swordsmanship, 0x156805E8, {1, 0}},
        {realm_change_generalship, 0x15680614, {1, 0}},
        {realm_change_land, 0x15680590, {1, 0}},
        {realm_change_honor, 0x15680434, {1, 0}},
        {realm_honor_without_family, 0x1568051E, {1}},
        {realm_set_attributes_min, 0x15680C0C, {1}},
        {set_attributes_max, 0x15680BDE, {1}},
        {realm_scale_by_stage, 0x156809EE, {1}},
        {realm_supported_troops, 0x15680A68, {1}},
        {realm_troops_times_generalship, 0x133F0E20, {1}},
        {realm_count_family, 0x1568000A, {1}},
        {realm_find_family_flag1000, 0x1568009C, {1}},
        {realm_find_family_flag400, 0x15680048, {1}},
        {realm_remove_family_member, 0x15680F0A, {1, 0}},
        {realm_change_relation1, 0x15680670, {1, 2, 0}},
        {realm_change_relation3, 0x156806FC, {1, 2, 0}},
        {realm_change_relation2, 0x15680640, {1, 2, 0}},
        {realm_send_person_home, 0x15680988, {1}},
        {realm_countdown_step, 0x1568089A, {1, 2, 133}},
        {realm_plan_marked, 0x15680FD8, {1}},
        {army_strength, 0x133F0D3C, {1}},
        {realm_strongest_army, 0x133F09CA, {}},
        {realm_effective_strength, 0x133F0C8A, {1}},
        {rivals_evaluation, 0x133F0AF2, {}},
        {realm_scale_by_128ths, 0x133F2280, {1, 2}},
        {realm_change_troops_told, 0x15680818, {1}},
        {realm_cap_troops_told, 0x15680788, {1}},
        {realm_send_player_home, 0x15680964, {}},
        {realm_tell_signed_change, 0x156809B0, {0, 1}},
        {realm_level_message, 0x156803B0, {1}},
        {realm_show_emblem, 0x156810CA, {1, 1, 1}},
        {realm_show_emblem_panel, 0x1568100E, {}},
    };
    // Only the traces are cleared between rows; what one routine does to the persons stays for the
    // next, which is harmless while nothing but the id is compared.
    for (const Case& c : cases) {
        traces.clear();
        const std::vector<uint16_t>& a = c.args;
        // A braced argument list has its length fixed when the test is compiled, so the vector is
        // unpacked by its size. A row with more than three arguments would lose the rest in the
        // default branch.
        switch (a.size()) {
        case 0:
            call_far(c.routine);
            break;
        case 1:
            call_far(c.routine, {a[0]});
            break;
        case 2:
            call_far(c.routine, {a[0], a[1]});
            break;
        default:
            call_far(c.routine, {a[0], a[1], a[2]});
            break;
        }
        // Reading the front of an empty vector is undefined, so the test stops here if a routine
        // reported nothing.
        ASSERT_FALSE(traces.empty());
        // Routines may call one another and add further ids; only the first one is compared.
        EXPECT_EQ(traces.front(), c.id) << std::hex << c.id;
    }
}

} // namespace
