// A new game run whole through mod_run_game: twenty passes with the player
// on the odd ones choosing from his menu by scripted keys (once a training
// duel through the real hand-over), the rivals in slot order on the even
// ones, and both person areas equal after every turn. The message boxes
// answer at once here, so only the menus take keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/realm/core/realm_data.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "machine/programs/hand_over.h"
#include "tests/support/realm_bench.h"
#include "tests/support/realm_tables.h"

namespace {

constexpr uint16_t ENTER = 0x1C0D;
constexpr int PASSES = 20;

std::vector<uint16_t> told;

// A box that records its message and answers Enter without a key.
void answering_box()
{
    told.push_back(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4)));
    cpu.ax = ENTER;
    realm_return();
}

class RealmGameRun : public RealmBench {
  protected:
    RealmGameRun()
    {
        told.clear();
        write_tables();
        prepare();
        boxes_answer(answering_box);
    }
    static std::vector<uint8_t> area(const std::vector<uint8_t>& image, uint16_t at)
    {
        return {image.begin() + at, image.begin() + at + REALM_PERSON_AREA_SIZE};
    }
    static uint16_t word(const std::vector<uint8_t>& image, uint16_t at)
    {
        return static_cast<uint16_t>(image[at] | image[at + 1] << 8);
    }
};

TEST_F(RealmGameRun, TwentyPassesOfANewGame)
{
    using namespace hand_over;
    new_game(2);
    train_then_trade(PASSES);
    stop_after_passes = PASSES + 1;
    // A seed whose set-up leaves every rival without a wait, so no turn
    // stops at its count-down and every rival's turn tells something new.
    host.host()->random_seed = 11;
    frame_budget = 200000;
    ASSERT_EQ(run(), -3);
    ASSERT_EQ(pass_snapshots.size(), static_cast<size_t>(PASSES + 1));

    std::vector<uint16_t> menus;
    for (const RealmStandInCall& c : stand_ins.calls_of("realm_menu_choice")) {
        menus.push_back(c.words[0]);
    }
    EXPECT_EQ(menus, std::vector<uint16_t>(PASSES / 2, 1));
    ASSERT_EQ(fights_seen.size(), 1u);
    EXPECT_EQ(fights_seen[0].module, "duel");
    EXPECT_EQ(fights_seen[0].hand_over[DIFFICULTY / 2], 1);
    EXPECT_EQ(hand_over16(DIFFICULTY), 2);

    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(word(pass_snapshots[0], realm_kept_person_field(k, REALM_PERSON_DECISION_WAIT)), 0) << k;
    }
    const uint16_t sword = realm_kept_person_field(0, REALM_PERSON_SWORDSMANSHIP);
    EXPECT_EQ(word(pass_snapshots[1], sword), word(pass_snapshots[0], sword) + 4);
    EXPECT_EQ(word(pass_snapshots[1], REALM_TURN_COUNTER), 1);
    for (int pass = 1; pass <= PASSES; ++pass) {
        SCOPED_TRACE(pass);
        const std::vector<uint8_t>& after = pass_snapshots[pass];
        EXPECT_EQ(area(after, REALM_PERSONS), area(after, REALM_KEPT_PERSONS));
        EXPECT_EQ(word(after, REALM_TURN_COUNTER), pass);
        if (pass % 2 == 0) {
            EXPECT_EQ(word(after, REALM_PARTICIPANT), (pass / 2 - 1) % 3 + 1);
        }
    }
    EXPECT_EQ(count_trace(0x106A01A8), PASSES);
}

} // namespace
