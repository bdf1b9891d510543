// A journey through mod_run_game: the real core and the program's own
// files, maps and travel on the kit's archives, the screens' boxes and
// menus stand-ins (the menus take the scripted keys), Right held through
// the module's keyboard handler by make and break codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/realm/core/realm_data.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/maps/maps.h"
#include "game/realm/maps/maps_data.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/support/realm_bench.h"
#include "tests/support/realm_tables.h"

namespace {

constexpr uint16_t ENTER = 0x1C0D;
constexpr uint8_t SCAN_RIGHT = 0x4D;

uint16_t digit(int d)
{
    return static_cast<uint16_t>((d + 1) << 8 | ('0' + d));
}

// The words the journey leaves, noted as realm_travel_to returns.
std::vector<uint16_t> after_journey;
int16_t honor_before = 0;
void noting_travel()
{
    honor_before =
        static_cast<int16_t>(pc_read16(REALM_DATA_SEGMENT, realm_person_field(0, REALM_PERSON_HONOR)));
    realm_travel_to();
    after_journey.clear();
    for (uint16_t at :
         {REALM_CHOSEN_PERSON, realm_person_field(0, REALM_PERSON_LOCATION),
          realm_person_field(0, REALM_PERSON_ARRIVED), realm_person_field(0, REALM_PERSON_TRAVEL_MODE),
          REALM_DECISION_CODE, REALM_FIGHT_SETUP_FLAG, realm_person_field(0, REALM_PERSON_HONOR)}) {
        after_journey.push_back(pc_read16(REALM_DATA_SEGMENT, at));
    }
}

// A box that answers Enter without a key.
void answering_box()
{
    cpu.ax = ENTER;
    realm_return();
}

class RealmJourney : public RealmBench {
  protected:
    explicit RealmJourney(bool roads = false)
    {
        write_realm_tables({[this](uint16_t at, uint16_t v) { realm.put16(at, v); },
                            [this](uint16_t at, uint8_t v) { realm.put8(at, v); }});
        // Province 12, row 0: the seat 102, a slow strip with a wall below
        // it, the exit to 7, then seat 103. Province 7: the cell of
        // arrival from 12, also its exit back.
        ProvinceFileBuilder home, other;
        home.cell(0, 0) = 102;
        home.cell(1, 0) = 51;
        home.cell(2, 0) = 51;
        home.cell(2, 1) = 255;
        home.cell(3, 0) = 60;
        home.cell(4, 0) = 103;
        other.cell(5, 5) = 65;
        home.cell(0, 1) = 53; // under the seat: a single duel on the road
        provinces[12] = home;
        // Nobody on the roads, or only on code 53.
        for (int row = roads ? 1 : 0; row < 9; ++row) {
            for (int column = 0; column < 8; ++column) {
                realm.put_road_kind(row, column, 0);
            }
        }
        provinces[7] = other;
        real_maps = true;
        prepare();
        // The core's own pictures stay the stand-in's to paint.
        RealmLinks own = realm_links;
        stand_ins.install_all();
        RealmRoutine paint = realm_links.realm_load_picture;
        realm_links = own;
        realm_links.realm_load_picture = paint;
        realm_links.realm_travel_to = noting_travel;
        after_journey.clear();
        realm_links.realm_message_wait = answering_box;
        realm_links.realm_message_wait_options = answering_box;
        realm_links.realm_read_key = answering_box;
        programs.title_codes = {1};
        using namespace hand_over;
        title_leaves = {{{START_KIND, 0}, {754, 5}, {756, 9}, {DIFFICULTY, 0}, {ATTRIBUTE_BONUS, 4}}};
        title_start_ = programs.on_start;
        programs.on_start = [this](const std::string& module) {
            title_start_(module);
            if (module == "title") {
                PersonRecord hero;
                hero.province = 12;
                write_person(PersonAreaKind::hand_over, 0, hero);
            }
        };
    }
    uint16_t hero_x() const { return realm16(REALM_HERO_X); }
    bool walking() const
    {
        for (; seen_ < traces.size(); ++seen_) {
            if (traces[seen_] == 0x27060000) {
                walks_++;
            }
        }
        return walks_ > 0;
    }
    std::function<void(const std::string&)> title_start_;
    mutable size_t seen_ = 0;
    mutable int walks_ = 0;
};

TEST_F(RealmJourney, FromHomeThroughAnExitAndBackToASeat)
{
    press(digit(5)); // travel
    press(digit(1)); // on foot, mode answer 1
    int phase = 0;
    std::vector<uint16_t> shown;
    host.on_frame = [&](uint64_t frame) {
        if (!walking()) {
            return;
        }
        uint16_t province = hand_over16(hand_over::PROVINCE_SHOWN);
        uint16_t column = static_cast<uint16_t>((hero_x() + 9) / 16);
        switch (phase) {
        case 0:
            host.script_scan(frame + 1, SCAN_RIGHT, true);
            phase = 1;
            break;
        case 1:
            if (column == 3) {
                host.script_scan(frame + 1, SCAN_RIGHT, false);
                host.push_key(ENTER);
                phase = 2;
            }
            break;
        case 2:
            if (province == 7) {
                shown.push_back(province);
                host.push_key(ENTER);
                phase = 3;
            }
            break;
        case 3:
            if (province == 12) {
                shown.push_back(province);
                host.script_scan(frame + 1, SCAN_RIGHT, true);
                phase = 4;
            }
            break;
        case 4:
            if (column == 4) {
                host.script_scan(frame + 1, SCAN_RIGHT, false);
                host.push_key(ENTER);
                phase = 5;
            }
            break;
        default:
            break;
        }
    };
    stop_after_passes = 2; // the player's pass whole
    frame_budget = 60000;
    int result = run();
    EXPECT_EQ(phase, 5) << "hero at " << hero_x() << ", province " << hand_over16(hand_over::PROVINCE_SHOWN);
    ASSERT_EQ(result, -3);

    EXPECT_EQ(shown, (std::vector<uint16_t>{7, 12}));
    // Seat 103 of the home: person 1's; the player's +40 1, +42 1, the
    // mode 2 of answer 1, nothing further to do, no mission.
    ASSERT_EQ(after_journey.size(), 7u);
    after_journey.pop_back();
    EXPECT_EQ(after_journey, (std::vector<uint16_t>{1, 1, 1, 2, REALM_DECISION_NONE, 0}));
    EXPECT_EQ(walks_, 1);
    // The hero stands in seat 103's column, and the pacing counted steps.
    EXPECT_EQ((realm16(REALM_HERO_X) + 9) / 16, 4);
    EXPECT_GT(realm16(REALM_WALK_STEP_COUNTER), 0);
}

// Mode answer 0 with the clock running, standing on the road beside the
// seat: a declined offer, three duels won, then no more offers; Enter on
// the seat ends the journey.
class RealmRoadJourney : public RealmJourney {
  protected:
    RealmRoadJourney() : RealmJourney(true) {}
};

TEST_F(RealmRoadJourney, ThreeDuelsThenNoOffer)
{
    using namespace hand_over;
    press(digit(5));
    press(digit(0));
    for (int i = 0; i < 3; ++i) {
        fights.push_back({{{FIGHT_WON, 1}}, 1});
    }
    RealmDrawQueue* queue = nullptr;
    std::unique_ptr<RealmDrawQueue> owned;
    std::function<void(const std::string&)> before = programs.on_start;
    programs.on_start = [&](const std::string& module) {
        before(module);
        if (module == "title") {
            owned = std::make_unique<RealmDrawQueue>();
            queue = owned.get();
            queue->window_from = 0x27060C0A;
            queue->window_draws = 2;
            queue->draws = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        }
    };
    const uint16_t answers[] = {'0', '1', '1', '1'};
    std::vector<uint16_t> fights_at_offer, places;
    size_t offers = 0;
    stand_ins.on_wait = [&](uint16_t style) {
        if (style == 270 + 7 && offers < 4) {
            fights_at_offer.push_back(realm16(REALM_ROAD_FIGHTS));
            places.push_back(realm16(REALM_HERO_X));
            places.push_back(realm16(REALM_HERO_Y));
            host.push_key(answers[offers++]);
        }
    };
    bool ended = false;
    host.on_frame = [&](uint64_t) {
        if (!ended && count_trace(0x27060C0A) >= 5) {
            host.push_key(ENTER);
            ended = true;
        }
    };
    stop_after_passes = 2;
    frame_budget = 40000;
    ASSERT_EQ(run(), -3);
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(queue->draws.empty());
    EXPECT_EQ(offers, 4u);
    EXPECT_EQ(fights_at_offer, (std::vector<uint16_t>{0, 0, 1, 2}));
    ASSERT_EQ(fights_seen.size(), 3u);
    // Each victory's honor from the swordsmanship handed to that duel.
    int16_t expected = 0;
    for (const FightSeen& duel : fights_seen) {
        EXPECT_EQ(duel.module, "duel");
        auto d = static_cast<int16_t>(RealmBuilder::ROAD_REFERENCE_SKILL[0] -
                                      duel.hand_over[PLAYER_SWORDSMANSHIP / 2]);
        int h = std::clamp((d >> 4) + 16, 12, 24) >> 1;
        expected = static_cast<int16_t>(expected + h);
    }
    EXPECT_EQ(fights_seen[1].hand_over[PLAYER_SWORDSMANSHIP / 2],
              fights_seen[0].hand_over[PLAYER_SWORDSMANSHIP / 2] + 4);
    ASSERT_EQ(after_journey.size(), 7u);
    EXPECT_EQ(static_cast<int16_t>(after_journey[6]) - honor_before, expected);
    EXPECT_EQ(after_journey[0], 0); // Enter on the player's own seat
    EXPECT_EQ(after_journey[3], 0); // travel mode 0
    // The walk went on where it stood, in the province loaded again.
    for (size_t i = 2; i < places.size(); ++i) {
        EXPECT_EQ(places[i], places[i % 2]) << i;
    }
    EXPECT_GE(count_trace(0x261B02CC), 4);
    EXPECT_EQ(count_trace(0x27060000), 1);
}

} // namespace
