// A journey through mod_run_game: the real core, the program's own screens
// on the resident graphics driver, and its files, maps and travel on the
// kit's archives (the screens' tables among them). The keys come through
// the frame loop: each box and menu gets its keys once its wait begins
// (Down and Enter for a menu's entry), Right is held through the module's
// keyboard handler by make and break codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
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
#include "tests/support/data_archive.h"
#include "tests/support/picture_encoder.h"
#include "tests/support/realm_bench.h"
#include "tests/support/realm_screens_kit.h"
#include "tests/support/realm_tables.h"
#include "tests/support/wait_record.h"

namespace {

constexpr uint16_t ENTER = 0x1C0D, DOWN = 0x5000;
constexpr uint8_t SCAN_RIGHT = 0x4D;
constexpr uint16_t STAGE_1 = 0x1000;
constexpr TraceId WAIT_IDLE = 0x100005CA, STRATEGIC_MAP = 0x23390000;
// The player's choice of what to do, and of how to travel.
constexpr uint16_t DECISION_MENU = 1, TRAVEL_MENU = 9;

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

ScrollStyle style(uint16_t number, uint16_t text, int options = 0)
{
    return realm_kit_box_style(static_cast<uint16_t>(STAGE_1 | number), text, options);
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
        real_screens = true;
        prepare();
        resident_drivers();
        // The road's offer of kind 7 and the box after a duel won.
        menu_styles = {{RealmBuilder::ROAD_ROW_KINDS[0] + 270, 2}};
        box_styles = {102};
        write_screen_tables();
        // The core's own pictures stay the stand-in's to paint.
        RealmLinks own = realm_links;
        stand_ins.install_all();
        RealmRoutine paint = realm_links.realm_load_picture;
        realm_links = own;
        realm_links.realm_load_picture = paint;
        realm_links.realm_travel_to = noting_travel;
        after_journey.clear();
        stand_ins.pictures[RealmBuilder::START_PICTURE] = [](uint16_t page) {
            paint_sheet_picture(kit_gfx_page_segment(page));
        };
        stand_ins.pictures[RealmBuilder::STARTUP_PICTURE] = [](uint16_t page) {
            paint_startup_picture(kit_gfx_page_segment(page));
        };
        host.on_frame = [this](uint64_t frame) {
            while (!due_keys_.empty() && due_keys_.front().first <= frame) {
                host.push_key(due_keys_.front().second);
                due_keys_.pop_front();
            }
            if (on_walk_frame) {
                on_walk_frame(frame);
            }
        };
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
                bench_trace_ = runtime_hooks.realm_trace_hook;
                runtime_hooks.realm_trace_hook = [](TraceId id) {
                    auto* self = static_cast<RealmJourney*>(current);
                    self->bench_trace_(id);
                    self->at_trace(id);
                };
            }
        };
    }
    // The screens' tables: the two menus, the boxes, their texts.
    void write_screen_tables()
    {
        std::vector<std::pair<uint16_t, std::string>> texts{{STAGE_1 | 1, "WHAT WILL YOU DO?"},
                                                            {STAGE_1 | 9, "HOW WILL YOU TRAVEL?"}};
        std::vector<ScrollStyle> styles{style(DECISION_MENU, 1, 9), style(TRAVEL_MENU, 9, 3)};
        for (auto [n, options] : menu_styles) {
            styles.push_back(style(n, n, options));
            texts.push_back({static_cast<uint16_t>(STAGE_1 | n), "MESSAGE " + std::to_string(n)});
        }
        for (uint16_t i = 0; i < 9; ++i) {
            texts.push_back({static_cast<uint16_t>(STAGE_1 | (100 + i)), "CHOICE " + std::to_string(i)});
        }
        for (uint16_t n : box_styles) {
            styles.push_back(style(n, n));
            texts.push_back({static_cast<uint16_t>(STAGE_1 | n), "MESSAGE " + std::to_string(n)});
        }
        realm_stage_tables_write(folder, texts, styles);
        folder.write(RealmBuilder::STARTUP_FILE, DataArchiveWriter().build());
    }
    // Each box and menu gets its keys once, a few frames after its wait
    // begins and a few apart (the choice list drops a key that comes while
    // its pointer moves).
    void at_trace(TraceId id)
    {
        if (id == STRATEGIC_MAP) {
            // The map's keys come at fixed frames after it starts.
            uint64_t at = host.frames + 20;
            for (uint16_t k : map_keys) {
                due_keys_.push_back({at, k});
                at += 20;
            }
            return;
        }
        if (id != WAIT_IDLE || told.size() == fed_) {
            return;
        }
        fed_ = told.size();
        const RealmBench::Told& t = told.back();
        if (on_told) {
            on_told(t);
        }
        std::vector<uint16_t> keys;
        if (t.menu) {
            std::deque<uint16_t>& answers = menu_entries[t.message];
            uint16_t entry = 0;
            if (!answers.empty()) {
                entry = answers.front();
                answers.pop_front();
            }
            // Down once for every entry offered before the one chosen.
            for (uint16_t i = 0; i < entry; ++i) {
                if (t.words[3 + i] != 0) {
                    keys.push_back(DOWN);
                }
            }
        }
        keys.push_back(ENTER);
        uint64_t at = host.frames + 4;
        for (uint16_t k : keys) {
            due_keys_.push_back({at, k});
            at += 12;
        }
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
    // The entries each menu takes in turn, by style (then its first).
    std::map<uint16_t, std::deque<uint16_t>> menu_entries;
    std::vector<uint16_t> box_styles;
    std::map<uint16_t, int> menu_styles; // style -> options
    std::function<void(const Told& t)> on_told;
    std::vector<uint16_t> map_keys;
    std::function<void(uint64_t frame)> on_walk_frame;
    std::deque<std::pair<uint64_t, uint16_t>> due_keys_;
    size_t fed_ = 0;
    TraceHook bench_trace_ = nullptr;
};

TEST_F(RealmJourney, FromHomeThroughAnExitAndBackToASeat)
{
    menu_entries[DECISION_MENU] = {5}; // travel
    menu_entries[TRAVEL_MENU] = {1};   // mode answer 1
    int phase = 0;
    std::vector<uint16_t> shown;
    // The walk after each step on the way to the exit: the speed is the
    // ground's the step was taken on.
    struct Step {
        uint64_t frame;
        uint16_t x, counter, speed;
    };
    std::vector<Step> steps;
    on_walk_frame = [&](uint64_t frame) {
        if (!walking()) {
            return;
        }
        if (phase == 1 && pc_read8(REALM_DATA_SEGMENT, REALM_TICK_COUNTERS) == 1) {
            steps.push_back({frame, hero_x(), realm16(REALM_WALK_STEP_COUNTER), realm16(REALM_WALK_SPEED)});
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
    host.record_pictures = true;
    int result = run();
    expect_wait_record(host, "tests/game/realm/maps/waits/journey_menus_and_walk.txt",
                       "exit " + std::to_string(result) + "\nhero x " + std::to_string(hero_x()) +
                           "\nwalk counter " + std::to_string(realm16(REALM_WALK_STEP_COUNTER)) +
                           "\nhand-over " + std::to_string(hand_over_hash()) + "\n");
    EXPECT_EQ(phase, 5) << "hero at " << hero_x() << ", province " << hand_over16(hand_over::PROVINCE_SHOWN);
    ASSERT_EQ(result, -3);

    EXPECT_EQ(shown, (std::vector<uint16_t>{7, 12}));
    // The decision menu, then the travel menu, both the screens' own.
    std::vector<uint16_t> menus;
    for (const Told& t : told) {
        if (t.menu) {
            menus.push_back(t.message);
        }
    }
    EXPECT_EQ(menus, (std::vector<uint16_t>{DECISION_MENU, TRAVEL_MENU}));
    // One step every three ticks; eight steps from counter 0 on ordinary
    // ground move 4 pixels and leave the counter at 15, eight on the slow
    // strip 2 pixels and the counter 8 further.
    ASSERT_GE(steps.size(), 20u);
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].frame - steps[i - 1].frame, 3u) << i;
    }
    EXPECT_EQ(steps[7].x, 5);
    EXPECT_EQ(steps[7].counter, 15);
    size_t slow = 0;
    while (slow < steps.size() && steps[slow].speed != 1) {
        ++slow;
    }
    ASSERT_LT(slow + 7, steps.size());
    EXPECT_EQ(steps[slow + 7].x - steps[slow - 1].x, 2);
    EXPECT_EQ(steps[slow + 7].counter - steps[slow - 1].counter, 8);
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

// At the last stage the journey is a pick on the Strategic Map, the
// screens' own: Right from the home onto person 1's province, Enter; no
// province map.
TEST_F(RealmJourney, AtTheLastStageAPickOnTheStrategicMap)
{
    menu_entries[DECISION_MENU] = {5};
    on_told = [this](const Told& t) {
        if (t.menu && t.message == DECISION_MENU) {
            pc_write16(REALM_DATA_SEGMENT, REALM_GAME_STAGE, 3);
            // The home's neighbour to the east becomes person 1's.
            uint8_t east = pc_read8(REALM_DATA_SEGMENT, REALM_NEIGHBOUR_TABLE + 8 * 12 + 2);
            pc_write8(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_PROVINCE_OWNERS + east), 1);
        }
    };
    map_keys = {0x4D00, ENTER};
    stop_after_passes = 2;
    frame_budget = 20000;
    ASSERT_EQ(run(), -3);
    EXPECT_EQ(count_trace(STRATEGIC_MAP), 1);
    ASSERT_EQ(after_journey.size(), 7u);
    EXPECT_EQ(after_journey[0], 1); // the pick: person 1
    EXPECT_EQ(after_journey[1], 1);
    EXPECT_EQ(after_journey[3], 0); // travel mode 0, the travel menu's first
    EXPECT_EQ(count_trace(0x261B0510), 0);
    EXPECT_EQ(count_trace(0x27060000), 0);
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
    menu_entries[DECISION_MENU] = {5};
    menu_entries[TRAVEL_MENU] = {0};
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
    // Declined, then taken three times.
    menu_entries[270 + 7] = {0, 1, 1, 1};
    std::vector<uint16_t> fights_at_offer, places;
    size_t offers = 0;
    on_told = [&](const Told& t) {
        if (t.message == 270 + 7) {
            fights_at_offer.push_back(realm16(REALM_ROAD_FIGHTS));
            places.push_back(realm16(REALM_HERO_X));
            places.push_back(realm16(REALM_HERO_Y));
            ++offers;
        }
    };
    bool ended = false;
    on_walk_frame = [&](uint64_t) {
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
