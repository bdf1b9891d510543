// The whole melee through the real entry: the title and the strategic
// game are fakes (the strategic one asks for a melee and records the
// result words on its resume), BRAWL.EXE carries the kit's building, scene,
// character and figure tables and the image set; everything of the melee
// runs natively. The hero's keys come as make and break codes by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "drivers/drivers.h"
#include "game/melee/melee.h"
#include "game/melee/melee_data.h"
#include "game/melee/melee_registration.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/run.h"
#include "rtl/rtl_entry_points.h"
#include "rtl/rtl_melee.h"
#include "sound/sound_entry_points.h"
#include "tests/support/brawl_builder.h"
#include "tests/support/brawl_building_tables.h"
#include "tests/support/brawl_character_tables.h"
#include "tests/support/brawl_room_tables.h"
#include "tests/support/brawl_scene_tables.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_programs.h"
#include "tests/support/game_folder.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/melee_image_set.h"
#include "tests/support/melee_stand_ins.h"
#include "tests/support/title_kit.h"

namespace {

constexpr TraceId MAIN_LOOP = 0x10000062, WAIT_STEP = 0x10003BB8, SAVE_FLOOR = 0x100071FC,
                  BUILD_FLOOR = 0x1000C7A8;
constexpr std::array<uint16_t, 14> EXIT_MASKS = {15, 5, 10, 0, 0, 0, 0, 15, 15, 3, 12, 6, 9, 0};
constexpr std::array<uint16_t, 28> GROWN_KINDS = {1, 3, 4, 9, 10, 0, 2, 2, 5, 6, 11, 12, 1, 0,
                                                  1, 3, 4, 9, 10, 0, 2, 2, 5, 6, 11, 12, 1, 0};
constexpr uint8_t MISSION = 21;
constexpr uint8_t ENTER = 0x1C;

uint8_t ds8(uint16_t o)
{
    return pc_read8(MELEE_DATA_SEGMENT, o);
}
uint16_t ds16(uint16_t o)
{
    return pc_read16(MELEE_DATA_SEGMENT, o);
}

class MeleeWholeRun : public MachineTest {
  protected:
    MeleeWholeRun()
    {
        fakes.title_codes = {1};
        fakes.realm_steps = {{RealmStep::FIGHT, 3}, {RealmStep::EXIT, 0}};
        fakes.on_start = [this](const std::string& module) {
            if (module == "realm" && fakes.fights == 0) {
                pc_write8(HAND_OVER_SEGMENT, hand_over::MELEE_MISSION, mission);
                pc_write16(HAND_OVER_SEGMENT, hand_over::DISPLAY_KIND, 4);
                pc_write8(HAND_OVER_SEGMENT, hand_over::MELEE_FLOOR_INFO, floor_info);
                pc_write16(HAND_OVER_SEGMENT, hand_over::DIFFICULTY, 0);
                pc_write16(HAND_OVER_SEGMENT, hand_over::MELEE_PLACE_SELECTOR, 0);
                for (uint16_t slot : hand_over::MELEE_PLACE_SEEDS) {
                    pc_write16(HAND_OVER_SEGMENT, slot, hand_over::MELEE_NO_SEED);
                }
                pc_write8(HAND_OVER_SEGMENT, hand_over::MELEE_SEED_RING_INDEX, 0xFF);
            }
        };
        stand_ins.native_view = stand_ins.native_pictures = stand_ins.native_prompt = true;
        stand_ins.native_scene = stand_ins.native_characters = true;
        stand_ins.before = [this](TraceId id) {
            if (id == MAIN_LOOP) {
                at_main_loop = true;
            } else if ((id == SAVE_FLOOR || id == BUILD_FLOOR) && on_floor) {
                on_floor(id);
            } else if (id == WAIT_STEP && at_main_loop) {
                ++passes;
                if (on_pass) {
                    on_pass(passes);
                }
            }
            return 0;
        };
    }

    void prepare()
    {
        title_kit_write(folder);
        folder.add_program_files();
        BrawlBuilder brawl;
        brawl_step_tables(brawl);
        brawl_uniform_templates(brawl);
        // Open halls and rooms: the walls are the rooms' sides.
        auto open = [](int, int, int) { return uint8_t{255}; };
        brawl_hall_patterns(brawl, open);
        brawl_room_patterns(brawl, open);
        brawl_kind_exit_masks(brawl, EXIT_MASKS);
        brawl_grown_kinds(brawl, GROWN_KINDS);
        brawl_building_figures(brawl);
        brawl_character_tables(brawl);
        BrawlSceneTables scene;
        scene.mode = 0;
        scene.quota_base = 1;
        brawl_scene_tables(brawl, scene);
        for (uint8_t m = 0; m < 28; ++m) {
            brawl.building_kind(m, m == MISSION ? 2 : 1);
            brawl.mission_table_b(m, 1);
        }
        // Every wound row fells with one blow; with `hero_guarded` the first
        // five columns deal none, so the hero (whose guard keeps his draws
        // there) never falls and an other falls to three blows in eight
        // (its guard is 0: no entry of the blow table is set).
        for (uint16_t k = 0; k < MELEE_BLOW_TABLE - MELEE_WOUND_TABLE; ++k) {
            brawl.put8(static_cast<uint16_t>(MELEE_WOUND_TABLE + k), hero_guarded && k % 8 < 5 ? 0 : 2);
        }
        for (uint16_t k = 0; k < 25; ++k) {
            brawl.put8(static_cast<uint16_t>(MELEE_BLOW_TABLE + k), 0);
        }
        if (adjust) {
            adjust(brawl);
        }
        folder.write("BRAWL.EXE", brawl.build());
        folder.write("EPLATES.BRL", eplates_overlay());
        melee_image_set_write(folder, true);
        folder.write(BrawlBuilder::REALM_FILE, {1});
        host.host()->sound_letter = 'N';
        host.now_step = 10;
        int (*fake_title)() = entry_points.rtl_title_startup;
        drivers_register_entry_points();
        rtl_register_entry_points();
        sound_register_entry_points();
        melee_register_entry_points();
        entry_points.rtl_title_startup = fake_title;
        entry_points.rtl_melee_startup = rtl_melee_startup;
        stand_ins.install_as_cheat_slot();
    }
    int run(uint64_t budget = 6000)
    {
        host.set_frame_budget(budget);
        try {
            return mod_run_game(host.host());
        } catch (const FrameBudgetSpent&) {
            return -2;
        }
    }
    GameFolder folder;
    FakeHost host{folder.path()};
    FakePrograms fakes;
    MeleeStandIns stand_ins;
    std::function<void(BrawlBuilder&)> adjust;
    bool hero_guarded = false;
    uint8_t mission = MISSION, floor_info = 0;
    std::function<void(uint64_t)> on_pass;
    std::function<void(TraceId)> on_floor;
    bool at_main_loop = false;
    uint64_t passes = 0;
};

// Every pass waits for its frame: one frame presented and one sleep between
// two entries of the wait step, the frame's deadline 1/70.09 s after the one
// before, a few clock reads a frame; the frame count is the pass count.
TEST_F(MeleeWholeRun, OnePassAFrameAtSeventyFramesAnEmulatedSecond)
{
    prepare();
    uint64_t frames_at = 0, sleeps_at = 0, now_calls_at = 0, deadlines_at = 0;
    bool paced = true;
    on_pass = [&](uint64_t p) {
        if (p > 1) {
            paced = paced && host.frames - frames_at == 1 && host.sleep_calls - sleeps_at == 1;
            EXPECT_LE(host.now_calls - now_calls_at, 4u) << p;
        } else {
            deadlines_at = host.sleep_deadlines.size();
        }
        frames_at = host.frames;
        sleeps_at = host.sleep_calls;
        now_calls_at = host.now_calls;
        if (p == 700) {
            host.script_key(0x1000, 1);
        }
    };
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(paced);
    EXPECT_EQ(passes, 701u);
    EXPECT_EQ(ds16(MELEE_FRAME_COUNT), passes);
    ASSERT_GE(host.sleep_deadlines.size(), deadlines_at + 700);
    double seconds =
        static_cast<double>(host.sleep_deadlines[deadlines_at + 699] - host.sleep_deadlines[deadlines_at]) /
        1e6;
    EXPECT_NEAR(699 / seconds, 70.09, 0.05);
    EXPECT_EQ(ds16(MELEE_RESULT_WORD), 0);
    EXPECT_EQ(ds8(MELEE_END_FLAG), 5);
}

// Ten seconds of melee on the real clock (701 passes): the wall and the
// process CPU time. Run by hand (it takes the ten seconds).
TEST_F(MeleeWholeRun, DISABLED_TenSecondsOnTheRealClock)
{
    prepare();
    host.real_clock = true;
    std::chrono::steady_clock::time_point wall_start;
    std::clock_t cpu_start = 0;
    on_pass = [&](uint64_t p) {
        if (p == 1) {
            wall_start = std::chrono::steady_clock::now();
            cpu_start = std::clock();
        }
        if (p == 701) {
            double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
            double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
            std::printf("ten seconds of melee: wall %.3f s, process CPU %.3f s\n", wall, cpu);
            host.script_key(0x1000, 1);
        }
    };
    EXPECT_EQ(run(2000), 0);
}

// A blow of a mode-0 striker reaches: one line off at most, the distances'
// sum below 5.
bool in_reach(int c, int target)
{
    int dc = std::abs(c % 77 - target % 77), dr = std::abs(c / 77 - target / 77);
    return std::min(dc, dr) <= 1 && dc + dr < 5 && dc + dr > 0;
}

// The first straight step on a shortest way over cells that are not walls
// from `from` to a cell where `goal` holds (8: there already or no way);
// `target`'s cell is not crossed.
uint8_t way_to(int from, int target, const std::function<bool(int)>& goal)
{
    std::vector<int> first(MELEE_MAP_CELLS, -2);
    std::deque<int> queue{from};
    first[static_cast<size_t>(from)] = 8;
    const int steps[4] = {-77, 1, 77, -1};
    while (!queue.empty()) {
        int c = queue.front();
        queue.pop_front();
        if (goal(c)) {
            return static_cast<uint8_t>(first[static_cast<size_t>(c)]);
        }
        for (int j = 0; j < 4; ++j) {
            int n = c + steps[j];
            if (n < 0 || n >= MELEE_MAP_CELLS || (j % 2 == 1 && n / 77 != c / 77) || n == target ||
                first[static_cast<size_t>(n)] != -2 ||
                ds8(static_cast<uint16_t>(MELEE_BUILDING_MAP + n)) == MELEE_MAP_WALL) {
                continue;
            }
            first[static_cast<size_t>(n)] = c == from ? 2 * j : first[static_cast<size_t>(c)];
            queue.push_back(n);
        }
    }
    return 8;
}

// The same to a cell beside character cell `target`.
uint8_t way_to(int from, int target)
{
    return way_to(from, target, [target](int c) { return in_reach(c, target); });
}

// The room of cell c on the floor now built.
uint8_t room_of(int c)
{
    return ds8(
        static_cast<uint16_t>(MELEE_ROOM_INDEX_TABLE + MELEE_ROOM_COLUMNS * (c / 77 / 7) + c % 77 / 7));
}

// The hero goes for the lowest-numbered other still standing along a
// shortest way over the open cells, turns to it once it is within a blow's
// reach and presses Enter when he may engage: his keys are the keypad's and
// Enter's make and break codes, given frame by frame. Every other falls to
// one blow; the fight is over, the ending runs and the melee is won.
TEST_F(MeleeWholeRun, TheHeroFellsEveryOtherAndTheMeleeIsWon)
{
    hero_guarded = true;
    prepare();
    uint8_t held = 8;
    bool enter_down = false;
    uint64_t last_enter = 0;
    const uint8_t keypad[8] = {0x48, 0x49, 0x4D, 0x51, 0x50, 0x4F, 0x4B, 0x47};
    auto hold = [&](uint8_t d) {
        if (d == held) {
            return;
        }
        if (held < 8) {
            host.script_scan(host.frames + 1, keypad[held], false);
        }
        if (d < 8) {
            host.script_scan(host.frames + 1, keypad[d], true);
        }
        held = d;
    };
    uint16_t others = 0;
    on_pass = [&](uint64_t p) {
        if (p == 1) {
            for (int i = 1; i < 7; ++i) {
                others = static_cast<uint16_t>(others + ds8(static_cast<uint16_t>(MELEE_ACTIVE + i)));
            }
        }
        if (enter_down) {
            host.script_scan(host.frames + 1, ENTER, false);
            enter_down = false;
            return;
        }
        int target = -1;
        for (int i = 1; i < 7 && target < 0; ++i) {
            if (ds8(static_cast<uint16_t>(MELEE_ACTIVE + i)) != 0 &&
                ds8(static_cast<uint16_t>(MELEE_ALERT_STATE + i)) != ALERT_NONE) {
                target = i;
            }
        }
        if (target < 0 || ds8(MELEE_SUB_STEP) != 0) {
            hold(8);
            return;
        }
        int hero = ds16(MELEE_CELL), at = ds16(static_cast<uint16_t>(MELEE_CELL + 2 * target));
        if (!in_reach(hero, at)) {
            hold(way_to(hero, at));
            return;
        }
        int dc = at % 77 - hero % 77, dr = at / 77 - hero / 77;
        uint8_t d = std::abs(dc) > std::abs(dr) ? (dc > 0 ? 2 : 6) : (dr > 0 ? 4 : 0);
        if (ds8(MELEE_FACING) != d) {
            hold(d);
            return;
        }
        hold(8);
        if (ds8(MELEE_IN_FIGHT) == 0 && ds16(MELEE_ACTION_TIMER) == 0 && p > last_enter + 4) {
            host.script_scan(host.frames + 1, ENTER, true);
            enter_down = true;
            last_enter = p;
        }
    };
    EXPECT_EQ(run(20000), 0);
    EXPECT_EQ(fakes.log, (std::vector<std::string>{"title", "realm", "resume"}));
    ASSERT_GE(others, 2);
    EXPECT_EQ(ds8(MELEE_END_FLAG), 5);
    EXPECT_EQ(ds16(MELEE_FALLEN_COUNT), others);
    EXPECT_EQ(ds8(MELEE_OUT_COUNT), others);
    EXPECT_EQ(ds8(MELEE_HERO_DOWN), 0);
    EXPECT_EQ(ds8(MELEE_DEED_DONE), 1) << "mission 21: nobody is left standing";
    for (int i = 1; i < 7; ++i) {
        EXPECT_EQ(ds8(static_cast<uint16_t>(MELEE_ACTIVE + i)), 0) << i;
    }
    for (uint16_t n = 0; n < others; ++n) {
        EXPECT_EQ(ds8(static_cast<uint16_t>(MELEE_FALLEN_FLOOR + n)), 0);
    }
    EXPECT_EQ(ds16(MELEE_RESULT_WORD), 3);
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, 76), 1);
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, 78), 0);
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, 84), 0);
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, 86), others) << "the fallen";
}

// A kind-1 building of two floors. The kit's kind-1 rooms are closed
// pockets, so the hero is set on a cell of the stairs-up zone of floor 0
// (his cell, row, column and room, as a step would leave them) and later
// on one of floor 1's stairs-down zone; his turn takes the stairs. The
// people of floor 0 were kept while he was away: they stand again on the
// cells and in the states they had when he left, idle.
TEST_F(MeleeWholeRun, UpAndBackDownTheFloorsPeopleComeBackAsTheyWere)
{
    hero_guarded = true;
    mission = 3;
    floor_info = 2;
    prepare();
    struct Person {
        uint8_t active, facing, alert, mode, wounds, level, room;
        uint16_t cell;
        bool operator==(const Person&) const = default;
    };
    auto people = [] {
        std::array<Person, 7> p{};
        for (uint16_t i = 1; i < 7; ++i) {
            p[i] = {ds8(MELEE_ACTIVE + i),      ds8(MELEE_FACING + i),
                    ds8(MELEE_ALERT_STATE + i), ds8(MELEE_MODE + i),
                    ds8(MELEE_WOUNDS + i),      ds8(MELEE_CHARACTER_LEVEL + i),
                    ds8(MELEE_ROOM + i),        ds16(static_cast<uint16_t>(MELEE_CELL + 2 * i))};
        }
        return p;
    };
    // The hero onto the first open cell of `table`'s room whose row in the
    // room passes `zone`.
    auto set_on = [](uint16_t table, const std::function<bool(int)>& zone) {
        auto stairs = static_cast<uint8_t>(ds16(static_cast<uint16_t>(table + 2 * ds8(MELEE_CURRENT_FLOOR))));
        for (int c = 0; c < MELEE_MAP_CELLS; ++c) {
            if (room_of(c) == stairs && zone(c / 77 % 7) &&
                ds8(static_cast<uint16_t>(MELEE_BUILDING_MAP + c)) != MELEE_MAP_WALL) {
                pc_write16(MELEE_DATA_SEGMENT, MELEE_CELL, static_cast<uint16_t>(c));
                pc_write8(MELEE_DATA_SEGMENT, MELEE_ROW, static_cast<uint8_t>(c / 77));
                pc_write8(MELEE_DATA_SEGMENT, MELEE_COLUMN, static_cast<uint8_t>(c % 77));
                pc_write8(MELEE_DATA_SEGMENT, MELEE_ROOM, stairs);
                return true;
            }
        }
        return false;
    };
    std::array<Person, 7> left{}, back{};
    std::vector<uint8_t> floors;
    bool idle = true;
    // What floor 0 held when he left it (the save) and once he is back
    // (its people restored, the floor about to be built).
    on_floor = [&](TraceId id) {
        if (ds8(MELEE_CURRENT_FLOOR) == 0) {
            (id == SAVE_FLOOR ? left : back) = people();
        }
        if (id == BUILD_FLOOR && floors.size() == 2) {
            for (uint16_t i = 1; i < 7; ++i) {
                idle = idle && (ds8(MELEE_ACTIVE + i) == 0 ||
                                (ds8(MELEE_SUB_STEP + i) == 0 && ds8(MELEE_FIGHT_STATE + i) == 0));
            }
        }
    };
    bool placed = true;
    on_pass = [&](uint64_t p) {
        uint8_t floor = ds8(MELEE_CURRENT_FLOOR);
        if (floors.empty() || floors.back() != floor) {
            floors.push_back(floor);
            if (floors.size() == 3) {
                host.script_key(0x1000, 3);
            }
        }
        if (p == 20) {
            placed = placed && set_on(MELEE_STAIRS_UP_ROOM, [](int r) { return r >= 4; });
        } else if (floors.size() == 2 && floor == 1 && p % 20 == 0 && ds8(MELEE_SUB_STEP) == 0) {
            placed = placed && set_on(MELEE_STAIRS_DOWN_ROOM, [](int r) { return r <= 2; });
        }
    };
    EXPECT_EQ(run(3000), 0);
    ASSERT_TRUE(placed);
    ASSERT_EQ(floors, (std::vector<uint8_t>{0, 1, 0})) << "up and back down";
    uint16_t kept = 0;
    for (uint16_t i = 1; i < 7; ++i) {
        kept = static_cast<uint16_t>(kept + left[i].active);
        EXPECT_EQ(back[i].active, left[i].active) << i;
        if (left[i].active != 0) {
            EXPECT_EQ(back[i], left[i]) << i;
        }
    }
    EXPECT_GE(kept, 1);
    EXPECT_TRUE(idle);
    EXPECT_EQ(ds8(MELEE_FLOOR_RETURN_FLAG + 0), 1);
    EXPECT_EQ(ds8(MELEE_FLOOR_RETURN_FLAG + 1), 1);
}

// The waiting hero's melee checked at chosen passes against what the
// routines' rules make of the scene set-up's state (read at the first
// pass): the hero keeps his cell and room and never steps; the
// others' fight states move only along the sequence; the blow lands two
// wounds at once; the fall is recorded where he stood, weighs his room and
// counts nobody out; the ending runs two frozen periods and sets the end
// flag. Nothing asks for code that is not native.
TEST_F(MeleeWholeRun, TheWaitingHerosMeleeAtChosenPasses)
{
    prepare();
    uint16_t hero_cell = 0;
    uint8_t hero_facing = 0, hero_room = 0, hero_mode = 0; // facing and mode: at the blow
    uint16_t weight_before = 0;
    std::array<uint8_t, 7> state{};
    uint64_t noticed_at = 0, blow_at = 0, fall_at = 0;
    std::vector<std::pair<uint64_t, uint8_t>> stages;
    std::vector<std::string> faults;
    auto fault = [&](uint64_t p, const std::string& what) {
        faults.push_back(std::to_string(p) + ": " + what);
    };
    // The next fight state after s: engaging starts at 1; the begin goes on
    // to 2 or, turned to the hero, through 8 to 9; the end returns to 0.
    auto follows = [](uint8_t s, uint8_t n) {
        return n == s || (s == 0 && n == 1) || (s == 1 && (n == 2 || n == 9)) ||
               (s >= 2 && s < 16 && n == s + 1) || (s == 16 && n == 0);
    };
    auto weight = [](uint8_t room) { return ds16(static_cast<uint16_t>(MELEE_ROOM_FALL_WEIGHT + 2 * room)); };
    on_pass = [&](uint64_t p) {
        if (p == 1) {
            hero_cell = ds16(MELEE_CELL);
            hero_room = room_of(hero_cell);
            weight_before = weight(hero_room);
            if (ds8(MELEE_ROOM) != hero_room) {
                fault(p, "the hero's room is his cell's");
            }
            for (uint16_t i = 0; i < 7; ++i) {
                if (ds8(MELEE_ACTIVE + i) == 0) {
                    continue;
                }
                if (ds8(MELEE_WOUNDS + i) != 0 || ds8(MELEE_FIGHT_STATE + i) != 0 ||
                    ds8(MELEE_IN_FIGHT + i) != 0 || ds8(MELEE_NOTICED_HERO + i) != 0) {
                    fault(p, "character " + std::to_string(i) + " starts unhurt and out of any fight");
                }
            }
            if (ds16(MELEE_FALLEN_COUNT) != 0 || ds8(MELEE_OUT_COUNT) != 0 ||
                ds8(MELEE_ENDING_STARTED) != 0 || ds8(MELEE_END_FLAG) != 0 || ds8(MELEE_HERO_DOWN) != 0) {
                fault(p, "nothing has fallen or ended");
            }
        }
        if (fall_at == 0 &&
            (ds16(MELEE_CELL) != hero_cell || ds8(MELEE_ROOM) != hero_room || ds8(MELEE_SUB_STEP) != 0)) {
            fault(p, "the waiting hero keeps his cell and room and never steps");
        }
        for (uint16_t i = 1; i < 7; ++i) {
            uint8_t n = ds8(MELEE_FIGHT_STATE + i);
            if (!follows(state[i], n)) {
                fault(p, "character " + std::to_string(i) + " fight state " + std::to_string(state[i]) +
                             " to " + std::to_string(n));
            }
            state[i] = n;
            if (noticed_at == 0 && ds8(MELEE_NOTICED_HERO + i) != 0) {
                noticed_at = p;
                if (ds8(MELEE_ALERT_STATE + i) != ALERT_HOSTILE || ds8(MELEE_ALARM_RAISED) != 1) {
                    fault(p, "a sighting turns the noticer hostile and raises the alarm");
                }
            }
        }
        if (blow_at == 0 && ds8(MELEE_WOUNDS) != 0) {
            blow_at = p;
            hero_facing = ds8(MELEE_FACING);
            hero_mode = ds8(MELEE_MODE);
            // Strength 3 for the hero: a draw below 5 of a row of 2s.
            if (ds8(MELEE_WOUNDS) != 2 || ds16(MELEE_HURT_TIMER) != 0) {
                fault(p, "one blow of two wounds, no hurt display");
            }
            bool struck = false;
            for (uint16_t i = 1; i < 7; ++i) {
                struck = struck || (ds8(MELEE_FIGHT_STATE + i) == 11 &&
                                    in_reach(ds16(static_cast<uint16_t>(MELEE_CELL + 2 * i)), hero_cell));
            }
            if (!struck) {
                fault(p, "a striker in reach just past its attack state");
            }
        }
        if (fall_at == 0 && ds16(MELEE_FALLEN_COUNT) != 0) {
            fall_at = p;
            if (ds16(MELEE_FALLEN_COUNT) != 1 || ds16(MELEE_FALLEN_CELL) != hero_cell ||
                ds8(MELEE_FALLEN_FACING) != hero_facing || ds8(MELEE_KIND) != hero_mode ||
                ds8(MELEE_FALLEN_FLOOR) != 0) {
                fault(p, "the fall is recorded where and as he stood");
            }
            if (weight(hero_room) != weight_before + 10 || ds8(MELEE_OUT_COUNT) != 0) {
                fault(p, "his room weighs 10 more; the hero counts nobody out");
            }
            if (ds8(MELEE_ACTIVE) != 0 || ds8(MELEE_ALERT_STATE) != ALERT_NONE || ds8(MELEE_HERO_DOWN) != 1 ||
                ds8(MELEE_ENDING_STARTED) != 1) {
                fault(p, "taken out at once, the hero down and the ending begun");
            }
        }
        if (fall_at != 0 && (stages.empty() || stages.back().second != ds8(MELEE_ENDING_STAGE))) {
            stages.emplace_back(p, ds8(MELEE_ENDING_STAGE));
        }
    };
    testing::internal::CaptureStderr();
    int code = run(20000);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(errors.find("recode: "), std::string::npos) << errors;
    EXPECT_EQ(faults, std::vector<std::string>{});
    ASSERT_NE(noticed_at, 0u);
    ASSERT_NE(blow_at, 0u);
    EXPECT_LT(noticed_at, blow_at);
    EXPECT_EQ(fall_at, blow_at + 1) << "he falls at his next update";
    // A result word set: two frozen periods of at least 60 ticks (one a
    // frame), then stage 0, whose step sets the end flag and ends the loop.
    ASSERT_EQ(stages.size(), 3u);
    EXPECT_EQ(stages[0], (std::pair<uint64_t, uint8_t>{fall_at, 2}));
    EXPECT_EQ(stages[1].second, 1);
    EXPECT_GE(stages[1].first, fall_at + 60);
    EXPECT_EQ(stages[2].second, 0);
    EXPECT_GE(stages[2].first, stages[1].first + 60);
    EXPECT_LE(passes, stages[2].first + 1);
    EXPECT_EQ(ds8(MELEE_END_FLAG), 5);
    EXPECT_EQ(ds16(MELEE_FALLEN_COUNT), 1);
    EXPECT_EQ(ds8(MELEE_OUT_COUNT), 0);
}

// The hero only waits: an other notices him, closes in, engages and
// strikes; one blow fells him and the melee is lost.
TEST_F(MeleeWholeRun, TheHeroWaitsIsFelledAndTheMeleeIsLost)
{
    prepare();
    bool noticed = false, engaged = false;
    on_pass = [&](uint64_t) {
        for (int i = 1; i < 7; ++i) {
            noticed = noticed || ds8(static_cast<uint16_t>(MELEE_NOTICED_HERO + i)) != 0;
            engaged = engaged || ds8(static_cast<uint16_t>(MELEE_IN_FIGHT + i)) != 0;
        }
    };
    EXPECT_EQ(run(20000), 0);
    EXPECT_EQ(fakes.log, (std::vector<std::string>{"title", "realm", "resume"}));
    EXPECT_TRUE(noticed);
    EXPECT_TRUE(engaged);
    EXPECT_EQ(ds8(MELEE_HERO_DOWN), 1);
    EXPECT_EQ(ds8(MELEE_END_FLAG), 5);
    EXPECT_GE(ds16(MELEE_FALLEN_COUNT), 1);
    EXPECT_EQ(ds8(MELEE_OUT_COUNT), ds16(MELEE_FALLEN_COUNT) - 1) << "the hero counts no one out";
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, 78), 1);
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, 84), 1);
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, 76), 0);
}

} // namespace
