// The walk: the grid look-up and placing, the card beside the hero, the
// pacing of held moves, and the road encounters with their honor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/support/realm_maps_rig.h"

namespace {

constexpr uint16_t HOME = 12;

class RealmWalk : public RealmMapsRig {
  protected:
    RealmWalk()
    {
        load_image();
        set_stage(1);
        set_person_word(0, REALM_PERSON_PROVINCE, HOME);
        set_person_word(0, REALM_PERSON_HONOR, 50);
        set_person_word(0, REALM_PERSON_SWORDSMANSHIP, 60);
        graphics_answer = [](int entry) -> uint16_t { return entry == 0 ? 0x7000 : 0; };
    }
    void province(const ProvinceFileBuilder& file)
    {
        provinces[HOME] = file;
        write_files();
        ASSERT_EQ(exit_status([&] { call_far(realm_province_map_setup); }), -1);
        ASSERT_EQ(exit_status([&] { call_far(load_province_map, {HOME}); }), -1);
    }
    void place(uint16_t x, uint16_t y)
    {
        set_ds16(REALM_HERO_X, x);
        set_ds16(REALM_HERO_Y, y);
    }
};

TEST_F(RealmWalk, GridLookUpAndPlacing)
{
    ProvinceFileBuilder file;
    file.grid[44] = 77;
    file.grid[5] = 66;
    file.grid[230] = 66;
    province(file);
    EXPECT_EQ(call_far(realm_terrain_at, {35, 47}), 77);
    EXPECT_EQ(call_far(realm_terrain_at, {47, 49}), 77);
    EXPECT_EQ(call_far(realm_terrain_at, {48, 49}), 0);
    place(REALM_HERO_UNPLACED, 0);
    call_far(realm_place_hero_on_code, {66});
    EXPECT_EQ(ds16(REALM_HERO_X), 1);
    EXPECT_EQ(ds16(REALM_HERO_Y), 50);
    // A placed hero stays.
    call_far(realm_place_hero_on_code, {77});
    EXPECT_EQ(ds16(REALM_HERO_Y), 50);
}

// A code missing from the grid puts the hero on the first cell he may stand
// on, never at FFFFh.
TEST_F(RealmWalk, AMissingCodePlacesTheHeroOnOpenGround)
{
    ProvinceFileBuilder file;
    file.grid.fill(255);
    file.grid[45] = 0;
    province(file);
    place(REALM_HERO_UNPLACED, 0);
    call_far(realm_place_hero_on_code, {60});
    EXPECT_EQ(ds16(REALM_HERO_X), 32);
    EXPECT_EQ(ds16(REALM_HERO_Y), 50);
}

TEST_F(RealmWalk, TheCardStandsBesideTheHero)
{
    province(ProvinceFileBuilder{});
    set_ds16(REALM_ON_HOME_PROVINCE, 1);
    struct Case {
        uint16_t x, y;
        uint8_t cell;
        std::vector<uint16_t> card; // person, x, y; empty: none drawn
    };
    const Case cases[] = {
        {200, 155, 103, {1, 120, 50}},
        {20, 40, 106, {5, 62, 50}},
        {20, 40, 106, {}}, // the same seat: nothing new
        {150, 30, 102, {0, 190, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        stand_ins.calls.clear();
        place(c.x, c.y);
        pc_write8(REALM_DATA_SEGMENT, REALM_WALK_CELL, c.cell);
        call_far(realm_show_place_card);
        auto cards = stand_ins.calls_of("realm_draw_person_card");
        if (c.card.empty()) {
            EXPECT_TRUE(cards.empty());
        } else {
            ASSERT_EQ(cards.size(), 1u);
            EXPECT_EQ(std::vector<uint16_t>(cards[0].words.begin(), cards[0].words.begin() + 3), c.card);
        }
        EXPECT_EQ(ds8(REALM_WALK_PREV_CELL), c.cell);
    }
    // Off the seat the card is erased from the clean map.
    gate_calls.clear();
    set_ds16(REALM_PORTRAIT_X, 190);
    set_ds16(REALM_PORTRAIT_Y, 40);
    pc_write8(REALM_DATA_SEGMENT, REALM_WALK_CELL, 0);
    call_far(realm_show_place_card);
    EXPECT_EQ(gate_words(GFX_COPY_RECT),
              (std::vector<std::vector<uint16_t>>{
                  {ds16(REALM_BACKGROUND_SCREEN), 190, 40, 64, 100, ds16(REALM_MAIN_SCREEN), 190, 40}}));
}

// Right held eight steps from counter 0, on each kind of ground.
TEST_F(RealmWalk, PacingByGround)
{
    struct Case {
        uint8_t ground;
        uint16_t moved, counter;
    };
    const Case cases[] = {{0, 4, 15}, {51, 2, 8}, {8, 2, 8}, {19, 8, 0}, {52, 8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.ground));
        ProvinceFileBuilder file;
        file.grid.fill(c.ground);
        province(file);
        place(100, 50);
        set_ds16(REALM_WALK_STEP_COUNTER, 0);
        // Right held for eight steps, then Alt+Q ends the game from the walk.
        idle_calls = 0;
        on_idle = [this](int call) {
            pc_write8(REALM_DATA_SEGMENT, REALM_KEY_AXIS1, call <= 8 ? 90 : 0);
            if (call == 9) {
                keys = {0x1000};
            }
        };
        EXPECT_EQ(exit_status([&] { call_far(province_walk); }), 0);
        EXPECT_EQ(ds16(REALM_HERO_X), 100 + c.moved);
        EXPECT_EQ(ds16(REALM_WALK_STEP_COUNTER), c.counter);
        EXPECT_EQ(ds16(REALM_WALK_FACING), 2);
    }
}

class RealmRoad : public RealmWalk {
  protected:
    RealmRoad()
    {
        ProvinceFileBuilder file;
        file.grid.fill(53); // ground row 0: a single duel, kind 7
        province(file);
        place(100, 50);
        // The return from a fight redraws the screens through the core's
        // links: stand-ins there; the walk's own calls stay the program's.
        stand_ins.install_all();
    }
    // One encounter try with a duel that ends as given; the answer key.
    uint16_t encounter(uint16_t key, std::vector<std::pair<uint16_t, uint16_t>> outcome)
    {
        on_hand_over = [outcome](int) {
            for (auto [field, value] : outcome) {
                pc_write16(HAND_OVER_SEGMENT, field, value);
            }
        };
        keys = {key, 0x1C0D};
        return call_far(road_encounter, {53});
    }
    int16_t honor() const { return static_cast<int16_t>(person_word(0, REALM_PERSON_HONOR)); }
};

TEST_F(RealmRoad, VictoryHonorByTheSkillAndTheTravelMode)
{
    struct Case {
        int16_t d;
        uint16_t mode;
        int16_t gained;
    };
    const Case cases[] = {{-33, 0, 6}, {-32, 0, 7}, {0, 0, 8},   {32, 0, 9},  {128, 0, 12},
                          {-33, 1, 3}, {32, 1, 4},  {128, 1, 6}, {128, 2, 0}, {0, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.d) + " mode " + std::to_string(c.mode));
        RealmDrawQueue queue;
        // An encounter, its column, the start text of the return from the
        // duel, the box's two.
        queue.draws = {0, 3, 0, 0, 0};
        set_person_word(0, REALM_PERSON_HONOR, 50);
        set_person_word(0, REALM_PERSON_TRAVEL_MODE, c.mode);
        set_person_word(0, REALM_PERSON_SWORDSMANSHIP, static_cast<uint16_t>(60 - c.d));
        set_ds16(REALM_ROAD_REFERENCE_SKILL + 2 * 0, 60);
        set_ds16(REALM_ROAD_FIGHTS, 0);
        EXPECT_EQ(encounter('1', {{hand_over::FIGHT_WON, 1}}), 0);
        EXPECT_EQ(honor(), 50 + c.gained);
        EXPECT_EQ(ds16(REALM_ROAD_FIGHTS), 1);
        EXPECT_EQ(queue.ranges, (std::vector<uint16_t>{100, 8, 8, 27, 103}));
    }
}

TEST_F(RealmRoad, WithdrawalDeclineAndTheLimit)
{
    {
        RealmDrawQueue queue;
        queue.draws = {0, 0, 0, 0, 0};
        EXPECT_EQ(encounter('1', {{hand_over::FIGHT_WON, 0}, {hand_over::FIGHT_WITHDREW, 1}}), 0);
        EXPECT_EQ(honor(), 50 - 32);
    }
    {
        // Declined: the map is redrawn, road_fights stays.
        RealmDrawQueue queue;
        queue.draws = {0, 0};
        traces.clear();
        EXPECT_EQ(encounter('0', {}), 0);
        EXPECT_EQ(ds16(REALM_ROAD_FIGHTS), 1);
        EXPECT_EQ(count_trace(0x2706105A), 1);
        EXPECT_TRUE(stand_ins.calls_of("realm_menu_choice").size() >= 1);
    }
    {
        // Three accepted: no offer.
        RealmDrawQueue queue;
        queue.draws = {0, 0};
        set_ds16(REALM_ROAD_FIGHTS, 3);
        stand_ins.calls.clear();
        EXPECT_EQ(call_far(road_encounter, {53}), 0);
        EXPECT_TRUE(stand_ins.calls_of("realm_menu_choice").empty());
    }
    {
        // A kind the tables do not hold is nobody: no offer.
        RealmDrawQueue queue;
        queue.draws = {0, 5};
        set_ds16(REALM_ROAD_FIGHTS, 0);
        set_ds16(REALM_ROAD_ENCOUNTER_TABLE + 2 * 5, 45);
        stand_ins.calls.clear();
        gate_calls.clear();
        EXPECT_EQ(call_far(road_encounter, {53}), 0);
        EXPECT_TRUE(stand_ins.calls_of("realm_menu_choice").empty());
        EXPECT_TRUE(gate_words(GFX_SCREEN_OFF).empty());
    }
    {
        // One in two tries goes on to the table.
        RealmDrawQueue queue;
        queue.draws = {50};
        set_ds16(REALM_ROAD_FIGHTS, 0);
        EXPECT_EQ(call_far(road_encounter, {53}), 0);
        EXPECT_EQ(queue.ranges, (std::vector<uint16_t>{100}));
    }
}

} // namespace
