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

uint16_t word(const std::vector<uint8_t>& image, uint16_t at)
{
    return static_cast<uint16_t>(image[at] | image[at + 1] << 8);
}
int16_t sword(const std::vector<uint8_t>& image, uint16_t at)
{
    return static_cast<int16_t>(word(image, at));
}
uint32_t dword(const std::vector<uint8_t>& image, uint16_t at)
{
    return word(image, at) | static_cast<uint32_t>(word(image, static_cast<uint16_t>(at + 2))) << 16;
}

// The realm's invariants in a data-segment image; empty when they hold.
std::string realm_state_faults(const std::vector<uint8_t>& image)
{
    std::string faults;
    auto fault = [&faults](const std::string& what) { faults += what + "; "; };
    if (std::memcmp(&image[REALM_PERSONS], &image[REALM_KEPT_PERSONS], REALM_PERSON_AREA_SIZE) != 0) {
        fault("live and kept areas differ");
    }
    if (word(image, REALM_DISPATCH_MODE) != 0) {
        fault("DS:896 not 0");
    }
    if (image[REALM_PROVINCE_OWNERS] != 255) {
        fault("owner byte 0 not 255");
    }
    for (int p = 1; p <= 48; ++p) {
        if (image[REALM_PROVINCE_OWNERS + p] > 8) {
            fault("owner of " + std::to_string(p));
        }
    }
    uint16_t count = word(image, REALM_PERSON_COUNT);
    if (count < 1 || count > 6 || word(image, REALM_PERSON_ACTIVE_FLAGS) != 1) {
        fault("count or the player's flag");
    }
    for (int k = 0; k < 6; ++k) {
        auto field = [&](uint16_t f) { return sword(image, realm_kept_person_field(k, f)); };
        bool active = word(image, static_cast<uint16_t>(REALM_PERSON_ACTIVE_FLAGS + 2 * k)) == 1;
        std::string who = "person " + std::to_string(k) + " ";
        if (active && k < count) {
            for (uint16_t f : {REALM_PERSON_TROOPS, REALM_PERSON_SWORDSMANSHIP, REALM_PERSON_GENERALSHIP,
                               REALM_PERSON_LAND}) {
                if (field(f) < 1 || field(f) > 128) {
                    fault(who + "field " + std::to_string(f) + " = " + std::to_string(field(f)));
                }
            }
            if (field(REALM_PERSON_HONOR) < 1) {
                fault(who + "honor");
            }
            for (int j = 0; j < 6; ++j) {
                int16_t r2 = field(static_cast<uint16_t>(REALM_PERSON_RELATION2 + 2 * j));
                if (r2 < 0 || r2 > 128) {
                    fault(who + "relation2 " + std::to_string(j));
                }
            }
        }
        for (int j = k + 1; j < 6; ++j) {
            for (uint16_t rel : {REALM_PERSON_RELATION1, REALM_PERSON_RELATION3}) {
                int16_t a = field(static_cast<uint16_t>(rel + 2 * j));
                int16_t b = sword(image, realm_kept_person_field(j, static_cast<uint16_t>(rel + 2 * k)));
                if (a > 0 && b > 0) {
                    fault(who + "pair " + std::to_string(j) + " of relation at " + std::to_string(rel));
                }
            }
        }
        bool gap = false;
        for (int i = 0; i < 4; ++i) {
            uint32_t slot =
                dword(image, realm_kept_person_field(k, static_cast<uint16_t>(REALM_PERSON_FAMILY + 4 * i)));
            if (slot == 0) {
                gap = true;
            } else if (gap) {
                fault(who + "family slot after a gap");
            } else if ((slot >> 28) != 0) {
                fault(who + "family slot age");
            }
        }
    }
    return faults;
}

class RealmSoak : public RealmBench {
  protected:
    RealmSoak()
    {
        write_realm_tables({[this](uint16_t at, uint16_t v) { realm.put16(at, v); },
                            [this](uint16_t at, uint8_t v) { realm.put8(at, v); }});
        prepare();
        quick_screens();
    }
};

TEST_F(RealmSoak, FourHundredPassesKeepTheRealmsState)
{
    using namespace hand_over;
    programs.title_codes = {1};
    title_leaves = {{{START_KIND, 0}, {754, 5}, {756, 9}, {DIFFICULTY, 1}, {ATTRIBUTE_BONUS, 4}}};
    std::function<void(const std::string&)> title_start = programs.on_start;
    programs.on_start = [&](const std::string& module) {
        title_start(module);
        if (module == "title") {
            PersonRecord hero;
            hero.province = 12;
            write_person(PersonAreaKind::hand_over, 0, hero);
        }
    };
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
