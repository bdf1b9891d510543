// The melee's results and building seeds: the presets, the result words,
// the floor count, the place slots, the new seeds and the seed ring, and
// the sound modes at the end.
#include <gtest/gtest.h>

#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "machine/programs/hand_over.h"
#include "tests/game/melee/melee_rig.h"

namespace {

using namespace hand_over;

// Checks how the melee's outcome and building seeds pass through the hand-over area. The
// constructor empties the place slots and the ten-word seed ring and marks the ring index as
// unfilled, so each test starts without stored seeds. A test puts flags and hand-over words in
// place, calls one routine and reads the answer from cpu.ax or from the hand-over words. Where a
// mission table byte matters, the program is loaded with it first and the flags are put on top.
class MeleeResults : public MeleeRig {
  protected:
    MeleeResults()
    {
        for (uint16_t slot : MELEE_PLACE_SEEDS) {
            hand_over(slot, MELEE_NO_SEED);
        }
        hand_over8(MELEE_SEED_RING_INDEX, 0xFF);
        for (int k = 0; k < 10; ++k) {
            // Ten words of two bytes: entry 9, the last, is at offset 18.
            hand_over(static_cast<uint16_t>(MELEE_SEED_RING + 2 * k), MELEE_NO_SEED);
        }
    }
    uint16_t ring(int k) const { return hand_over(static_cast<uint16_t>(MELEE_SEED_RING + 2 * k)); }
};

TEST_F(MeleeResults, ThePresetsClearTheResultWordsAndSetTheFloorResult)
{
    for (uint16_t f : {FIGHT_LOST, FIGHT_WON, PLAYER_WOUNDED, MELEE_PURSUIT, MELEE_OBJECTIVE, FIGHT_WITHDREW,
                       MELEE_GONE_COUNT}) {
        // A value other than 0 and 1, so that both a cleared word and the preset 1 can be told
        // from one left alone.
        hand_over(f, 7);
    }
    call(melee_clear_handover_results, {});
    for (uint16_t f : {FIGHT_LOST, FIGHT_WON, PLAYER_WOUNDED, MELEE_PURSUIT, MELEE_OBJECTIVE, FIGHT_WITHDREW,
                       MELEE_GONE_COUNT}) {
        EXPECT_EQ(hand_over(f), 0) << f;
    }
    EXPECT_EQ(hand_over(MELEE_FLOOR_RESULT), 1);
}

TEST_F(MeleeResults, TheResultWords)
{
    // The _w fields, pursuit and withdrew are expected words, the others inputs. Without floors,
    // or with a target, pursuit is 1 unless the objective was reached. With floors and a room
    // objective it follows the pursued flag.
    struct Case {
        const char* what;
        uint8_t building_kind, table_b, lost, won, objective, pursued, block;
        uint16_t won_w, lost_w, objective_w, pursuit, withdrew;
    };
    const Case cases[] = {
        {"no floors, nothing happened", 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
        {"the same, withdrawal blocked", 3, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0},
        {"the objective reached", 3, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0},
        {"won and lost", 3, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0},
        {"floors, a room objective, pursued", 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1},
        {"floors, a room objective, not pursued", 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"floors, a target", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        load(BrawlBuilder().mission_table_b(3, c.table_b));
        put8(MELEE_MISSION_KIND, 3);
        put8(MELEE_BUILDING_KIND, c.building_kind);
        put8(MELEE_LOST_FLAG, c.lost);
        put8(MELEE_WON_FLAG, c.won);
        put8(MELEE_OBJECTIVE_REACHED, c.objective);
        put8(MELEE_PURSUED_FLAG, c.pursued);
        put8(MELEE_WITHDRAWAL_BLOCK, c.block);
        // Three wounds are expected as 1, so that word only says whether he was wounded, while the
        // out count of 2 is handed over as it is.
        put8(MELEE_WOUNDS, 3);
        put8(MELEE_OUT_COUNT, 2);
        put8(MELEE_SOUND_SETTING, 1);
        // Starting from 1, a 0 afterwards proves that the routine took the withdrawal back, as it
        // does when the block is set, the fight was decided or the objective reached.
        hand_over(FIGHT_WITHDREW, 1); // recorded during the melee
        call(melee_write_results, {});
        EXPECT_EQ(hand_over(FIGHT_WON), c.won_w) << c.what;
        EXPECT_EQ(hand_over(FIGHT_LOST), c.lost_w) << c.what;
        EXPECT_EQ(hand_over(MELEE_OBJECTIVE), c.objective_w) << c.what;
        EXPECT_EQ(hand_over(MELEE_PURSUIT), c.pursuit) << c.what;
        EXPECT_EQ(hand_over(FIGHT_WITHDREW), c.withdrew) << c.what;
        EXPECT_EQ(hand_over(PLAYER_WOUNDED), 1) << c.what;
        EXPECT_EQ(hand_over(MELEE_GONE_COUNT), 2) << c.what;
        EXPECT_EQ(hand_over(SOUND_EFFECTS_MODE), 1) << c.what;
    }
}

TEST_F(MeleeResults, TheFloorResult)
{
    // The result is the current floor's count plus one: floor 0 has 0 and gives 1, floor 1 has 2
    // and gives 3. The count of the third floor is there to show that it is not mixed in.
    put8(MELEE_FLOOR_COUNTS, 0);
    put8(MELEE_FLOOR_COUNTS + 1, 2);
    put8(MELEE_FLOOR_COUNTS + 2, 1);
    for (uint8_t floor : {0, 1}) {
        put8(MELEE_CURRENT_FLOOR, floor);
        call(melee_write_results, {});
        EXPECT_EQ(hand_over(MELEE_FLOOR_RESULT), floor == 0 ? 1 : 3);
    }
}

TEST_F(MeleeResults, TheFloorCount)
{
    struct Case {
        uint8_t mission, info;
        uint16_t selector, floors;
    };
    // For mission 1 both the info byte and the selector matter. Missions 21 and 22 show that info
    // does not decide there: 7 gives a single floor and 0 gives two.
    const Case cases[] = {{1, 7, 0, 3},  {1, 0, 0, 1},  {1, 4, 5, 3},  {1, 1, 5, 2},
                          {21, 7, 0, 1}, {22, 0, 0, 2}, {26, 0, 0, 3}, {5, 0, 0, 3}};
    for (const Case& c : cases) {
        put8(MELEE_MISSION_KIND, c.mission);
        // The leading :: takes the name from the global scope, apart from those that the using
        // directive brings in from hand_over.
        put8(::MELEE_FLOOR_INFO, c.info);
        // Set before each call, so that mission 26 can be seen to clear it and the others to leave
        // it.
        put8(MELEE_OBJECTIVE_ROOM_FLAG, 1);
        hand_over(MELEE_PLACE_SELECTOR, c.selector);
        call(melee_floor_count, {});
        EXPECT_EQ(cpu.ax, c.floors) << int(c.mission) << "/" << int(c.info) << "/" << c.selector;
        EXPECT_EQ(get8(MELEE_OBJECTIVE_ROOM_FLAG), c.mission == 26 ? 0 : 1);
    }
}

TEST_F(MeleeResults, ThePlaceSlotsOfTheSelectors)
{
    // Missions 1 have no target (room objective): the selector's slot.
    load(BrawlBuilder().mission_table_b(1, 1));
    put8(MELEE_MISSION_KIND, 1);
    // Indexed by the selector. The order is not rising: selector 5 goes back to 64, next to the
    // first slot.
    const uint16_t slots[6] = {62, 68, 70, 72, 74, 64};
    // Runs one past the last selector: 6 has no slot, so reading gives 0xFFFF and storing must
    // change nothing.
    for (uint16_t s = 0; s <= 6; ++s) {
        for (uint16_t slot : slots) {
            // Each slot gets its own value, 1068 in slot 68 for example, so a read from the wrong
            // slot shows.
            hand_over(slot, static_cast<uint16_t>(1000 + slot));
        }
        hand_over(MELEE_PLACE_SELECTOR, s);
        call(melee_stored_seed, {});
        EXPECT_EQ(cpu.ax, s <= 5 ? 1000 + slots[s] : 0xFFFF) << s;
        call(melee_store_handover_slot, {4321});
        for (uint16_t k = 0; k < 6; ++k) {
            // All six are looked at, so a store that also hits a neighbour is caught.
            EXPECT_EQ(hand_over(slots[k]), k == s ? 4321 : 1000 + slots[k]) << s << " " << k;
        }
    }
}

TEST_F(MeleeResults, AMissionWithATargetReadsAndKeepsItsSeedInTheFirstSlot)
{
    put8(MELEE_MISSION_KIND, 2); // table b 0: a target
    // For a mission without a target, selector 3 would mean slot 72. Here it must be ignored for
    // reading and storing alike.
    hand_over(MELEE_PLACE_SELECTOR, 3);
    hand_over(62, 555);
    call(melee_stored_seed, {});
    EXPECT_EQ(cpu.ax, 555);
    call(melee_store_handover_slot, {777});
    EXPECT_EQ(hand_over(62), 777);
    EXPECT_EQ(hand_over(72), MELEE_NO_SEED);
}

TEST_F(MeleeResults, SeedsInUseAreNotNew)
{
    hand_over(70, 1234);
    // The last ring entry, so the search has to go through the whole ring; slot 70 above does the
    // same for the place slots.
    hand_over(MELEE_SEED_RING + 18, 4321);
    // The values 2 and 0xFFFF are refused though this test stores neither; 0 is a valid new seed.
    for (auto [v, is_new] : std::vector<std::pair<uint16_t, uint16_t>>{
             {2, 0}, {0xFFFF, 0}, {1234, 0}, {4321, 0}, {0, 1}, {29999, 1}}) {
        call(melee_seed_is_new, {v});
        EXPECT_EQ(cpu.ax, is_new) << v;
    }
}

TEST_F(MeleeResults, TheRingFromUnfilledWithSeedZero)
{
    random_word = 0;
    call(melee_next_ring_seed, {});
    // The call fills the ring, hands out entry 0, which was 38, puts a new seed in its place and
    // moves the index to 1. That is why 38 is missing from the ring below.
    EXPECT_EQ(cpu.ax, 38);
    const uint16_t expected[10] = {5853, 7719, 21238, 2437, 8855, 11797, 8365, 2285, 10450, 612};
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(ring(k), expected[k]) << k;
    }
    EXPECT_EQ(hand_over8(MELEE_SEED_RING_INDEX), 1);
    // Ten calls on: entry 0 again, the seed that replaced it.
    for (int k = 1; k < 10; ++k) {
        // Nine calls use up entries 1 to 9 and bring the index round to 0, so the eleventh call
        // overall reads the replacement, 5853.
        call(melee_next_ring_seed, {});
    }
    call(melee_next_ring_seed, {});
    EXPECT_EQ(cpu.ax, 5853);
}

TEST_F(MeleeResults, ARingIndexFromASavedGameOutsideTheRingRefillsIt)
{
    // 10 is the first index past the end, and 0x80 would be negative as a signed byte, so both
    // ends of the range check are tried.
    for (uint8_t index : {10, 0x80}) {
        // Marks the byte before the ring, and the next line the word just after its 20 bytes; a
        // refill that runs over either end would change them.
        hand_over8(MELEE_SEED_RING - 1, 0xAB);
        hand_over(MELEE_SEED_RING + 20, 0xDCBA);
        hand_over8(MELEE_SEED_RING_INDEX, index);
        call(melee_next_ring_seed, {});
        EXPECT_EQ(hand_over8(MELEE_SEED_RING_INDEX), 1) << int(index);
        EXPECT_EQ(hand_over8(MELEE_SEED_RING - 1), 0xAB);
        EXPECT_EQ(hand_over(MELEE_SEED_RING + 20), 0xDCBA);
    }
}

TEST_F(MeleeResults, TheClosingSoundModeAndThePursuit)
{
    // A lost fight gives mode 0 and a pursuit even when it was also won. A win with an alert does
    // the same, and a win without one gives mode 5 and no pursuit. With nothing decided the
    // mission table makes the difference: 5 with a target, 0 with a room objective.
    struct Case {
        uint8_t lost, won, table_b, alerted;
        uint16_t mode, pursued;
    };
    const Case cases[] = {
        {1, 1, 0, 0, 0, 1}, {0, 0, 0, 0, 5, 0}, {0, 1, 0, 1, 0, 1}, {0, 1, 1, 0, 5, 0}, {0, 0, 1, 0, 0, 0}};
    for (const Case& c : cases) {
        // Emptied so that exactly one sound call per case can be required.
        sounds.clear();
        load(BrawlBuilder().mission_table_b(1, c.table_b));
        put8(MELEE_MISSION_KIND, 1);
        put16(MELEE_RESULT_WORD, 3);
        put8(MELEE_LOST_FLAG, c.lost);
        put8(MELEE_WON_FLAG, c.won);
        // Only the third floor's byte is set, so an alert on a single floor must be enough.
        put8(MELEE_ALERTED_ON_FLOOR + 2, c.alerted);
        call(melee_settle_results, {});
        EXPECT_EQ(sound_args(104), std::vector<uint16_t>{c.mode});
        EXPECT_EQ(get8(MELEE_PURSUED_FLAG), c.pursued);
    }
    sounds.clear();
    // A result word of 0 means there is nothing to settle, and no sound call may be made.
    put16(MELEE_RESULT_WORD, 0);
    call(melee_settle_results, {});
    EXPECT_TRUE(sounds.empty());
}

} // namespace
