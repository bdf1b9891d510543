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

uint16_t digit(int d)
{
    return static_cast<uint16_t>((d + 1) << 8 | ('0' + d));
}

class RealmEventsRun : public RealmBench {
  protected:
    RealmEventsRun()
    {
        write_realm_tables({[this](uint16_t at, uint16_t v) { realm.put16(at, v); },
                            [this](uint16_t at, uint8_t v) { realm.put8(at, v); }});
        real_events = true;
        prepare();
        realm_links.realm_message_wait = answering_box;
        realm_links.realm_message_wait_options = answering_box;
        realm_links.realm_message_box_number = answering_box;
        realm_links.realm_read_key = answering_box;
    }
    static uint16_t word(const std::vector<uint8_t>& image, uint16_t at)
    {
        return static_cast<uint16_t>(image[at] | image[at + 1] << 8);
    }
};

TEST_F(RealmEventsRun, TwentyPassesWithTheEventsInTheirSlots)
{
    using namespace hand_over;
    EXPECT_EQ(realm_links.realm_event_face_threat, &realm_event_face_threat);
    EXPECT_EQ(realm_links.realm_person_event, &realm_person_event);
    EXPECT_EQ(realm_links.realm_war_odds, &realm_war_odds);
    programs.title_codes = {1};
    title_leaves = {{{START_KIND, 0}, {754, 5}, {756, 9}, {DIFFICULTY, 2}, {ATTRIBUTE_BONUS, 4}}};
    std::function<void(const std::string&)> title_start = programs.on_start;
    programs.on_start = [&](const std::string& module) {
        title_start(module);
        if (module == "title") {
            PersonRecord hero;
            hero.province = 12;
            write_person(PersonAreaKind::hand_over, 0, hero);
        }
    };
    fights = {{{{FIGHT_WON, 1}}, 1}};
    press(digit(1));
    for (int turn = 1; turn < PASSES / 2; ++turn) {
        press(digit(turn % 2 == 1 ? 3 : 4));
    }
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
