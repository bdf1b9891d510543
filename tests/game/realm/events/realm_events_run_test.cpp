// A new game run whole through mod_run_game with the events' own routines
// in their slots (the other slots stand-ins): the rivals' look-ahead tries
// the events on the live persons and every pass leaves both areas equal,
// the attributes in range and the dispatch mode at 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/realm/core/realm_data.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/events/realm_events.h"
#include "machine/programs/hand_over.h"
#include "tests/support/realm_bench.h"
#include "tests/support/realm_tables.h"

namespace {

constexpr uint16_t ENTER = 0x1C0D;
constexpr int PASSES = 20;

void answering_box()
{
    cpu.ax = ENTER;
    realm_return();
}

class RealmEventsRun : public RealmBench {
  protected:
    RealmEventsRun()
    {
        write_tables();
        real_events = true;
        prepare();
        boxes_answer(answering_box);
    }
    static uint16_t word(const std::vector<uint8_t>& image, uint16_t at)
    {
        return static_cast<uint16_t>(image[at] | image[at + 1] << 8);
    }
};

TEST_F(RealmEventsRun, TwentyPassesWithTheEventsInTheirSlots)
{
    EXPECT_EQ(realm_links.realm_event_face_threat, &realm_event_face_threat);
    EXPECT_EQ(realm_links.realm_person_event, &realm_person_event);
    EXPECT_EQ(realm_links.realm_war_odds, &realm_war_odds);
    new_game(2);
    train_then_trade(PASSES);
    stop_after_passes = PASSES + 1;
    host.host()->random_seed = 11;
    frame_budget = 200000;
    ASSERT_EQ(run(), -3);
    ASSERT_EQ(pass_snapshots.size(), static_cast<size_t>(PASSES + 1));
    // The look-ahead's falls, with their heirs calling the members home.
    EXPECT_GT(count_trace(realm_trace_id(0x133F, 0x1456)), 0);
    EXPECT_GT(count_trace(realm_trace_id(0x177D, 0x2A8E)), 0);
    for (int pass = 1; pass <= PASSES; ++pass) {
        SCOPED_TRACE(pass);
        const std::vector<uint8_t>& after = pass_snapshots[pass];
        EXPECT_TRUE(std::equal(after.begin() + REALM_PERSONS,
                               after.begin() + REALM_PERSONS + REALM_PERSON_AREA_SIZE,
                               after.begin() + REALM_KEPT_PERSONS));
        EXPECT_EQ(word(after, REALM_DISPATCH_MODE), 0);
        for (int k = 0; k < 6; ++k) {
            if (word(after, static_cast<uint16_t>(REALM_PERSON_ACTIVE_FLAGS + 2 * k)) != 1) {
                continue;
            }
            for (uint16_t f : {REALM_PERSON_TROOPS, REALM_PERSON_SWORDSMANSHIP, REALM_PERSON_GENERALSHIP,
                               REALM_PERSON_LAND}) {
                auto v = static_cast<int16_t>(word(after, realm_person_field(k, f)));
                EXPECT_TRUE(v >= 1 && v <= 128) << "person " << k << " field " << f << ": " << v;
            }
        }
    }
}

} // namespace
