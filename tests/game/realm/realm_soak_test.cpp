// A new game run whole for 400 passes through mod_run_game, the boxes
// answering at once and every menu taking its first offered entry, the
// fights through the real hand-over with the fake fights; after every pass
// the realm's state keeps its ranges: the persons' attributes and
// relations, the packed family slots, the owners of the provinces, the
// simulation mode and the two person areas equal. The run crosses the
// period's two warnings and its stage change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/realm/core/realm_data.h"
#include "game/realm/core/realm_entry.h"
#include "machine/programs/hand_over.h"
#include "tests/support/realm_bench.h"
#include "tests/support/realm_tables.h"

namespace {

constexpr int PASSES = 400;

class RealmSoak : public RealmBench {
  protected:
    RealmSoak()
    {
        write_tables();
        prepare();
        quick_screens();
    }
};

TEST_F(RealmSoak, FourHundredPassesKeepTheRealmsState)
{
    using namespace hand_over;
    new_game(1);
    for (int i = 0; i < 200; ++i) {
        fights.push_back({{{FIGHT_WON, static_cast<uint16_t>(i % 3 == 0 ? 0 : 1)},
                           {FIGHT_LOST, static_cast<uint16_t>(i % 3 == 0 ? 1 : 0)}},
                          1});
    }
    stop_after_passes = PASSES + 1;
    host.host()->random_seed = 11;
    frame_budget = 4000000;
    ASSERT_EQ(run(), -3);
    ASSERT_EQ(pass_snapshots.size(), static_cast<size_t>(PASSES + 1));
    for (int pass = 1; pass <= PASSES; ++pass) {
        std::string faults = realm_state_faults(pass_snapshots[pass]);
        ASSERT_TRUE(faults.empty()) << "after pass " << pass << ": " << faults;
    }
    std::vector<uint16_t> messages;
    for (const Told& t : told) {
        messages.push_back(t.message);
    }
    auto any_of = [&](std::initializer_list<uint16_t> wanted) {
        return std::any_of(wanted.begin(), wanted.end(), [&](uint16_t m) {
            return std::find(messages.begin(), messages.end(), m) != messages.end();
        });
    };
    EXPECT_TRUE(any_of({172, 287, 289})) << "the first warning";
    EXPECT_TRUE(any_of({286, 288, 290})) << "the second warning";
    EXPECT_GE(count_trace(0x24E20004), 1) << "the stage change";
}

} // namespace
