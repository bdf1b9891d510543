// The whole melee through the real entry: the title and the strategic
// game are fakes (the strategic one asks for a melee and records the
// result words on its resume), BRAWL.EXE carries the kit's building, scene,
// character and figure tables and the image set; everything of the melee
// runs natively. The hero's keys come as make and break codes by frame.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/melee/melee_data.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "os/os.h"
#include "tests/support/melee_whole_run.h"
#include "tests/support/wait_record.h"

namespace {

class MeleeWholeRun : public testing::Test, public MeleeWholeRunKit {};

// The next fight state after s: engaging starts at 1; the begin goes on to
// 2 or, turned to the hero, through 8 to 9; the end returns to 0.
bool follows(uint8_t s, uint8_t n)
{
    return n == s || (s == 0 && n == 1) || (s == 1 && (n == 2 || n == 9)) ||
           (s >= 2 && s < 16 && n == s + 1) || (s == 16 && n == 0);
}

uint16_t weight(uint8_t room)
{
    return MeleeWholeRunKit::ds16(static_cast<uint16_t>(MELEE_ROOM_FALL_WEIGHT + 2 * room));
}

// Every pass waits for its frame: one frame presented and one sleep between
// two entries of the wait step, the frame's deadline 1/70.09 s after the one
// before, a few clock reads a frame; the frame count is the pass count.
TEST_F(MeleeWholeRun, OnePassAFrameAtSeventyFramesAnEmulatedSecond)
{
    prepare();
    host.record_pictures = true;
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
    // The calibration's verdict and what the run leaves, against the record.
    expect_wait_record(host, "tests/game/melee/waits/calibration_and_passes.txt",
                       "slow machine " + std::to_string(ds8(MELEE_SLOW_MACHINE)) + "\nwalking step " +
                           std::to_string(ds8(MELEE_WALKING_STEP)) + "\npasses " + std::to_string(passes) +
                           "\nhand-over " + std::to_string(hand_over_hash()) + "\n");
}

// Ten seconds of melee on the real clock (701 passes): the wall and the
// process CPU time. Run by hand (it takes the ten seconds).
TEST_F(MeleeWholeRun, DISABLED_TenSecondsOnTheRealClock)
{
    prepare();
    host.real_clock = true;
    std::chrono::steady_clock::time_point wall_start;
    double cpu_start = 0;
    on_pass = [&](uint64_t p) {
        if (p == 1) {
            wall_start = std::chrono::steady_clock::now();
            cpu_start = os_process_cpu_seconds();
        }
        if (p == 701) {
            double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
            double cpu = os_process_cpu_seconds() - cpu_start;
            std::printf("ten seconds of melee: wall %.3f s, process CPU %.3f s\n", wall, cpu);
            host.script_key(0x1000, 1);
        }
    };
    EXPECT_EQ(run(2000), 0);
}

// The hero goes for the lowest-numbered other still standing along a
// shortest way over the open cells, turns to it once it is within a blow's
// reach and presses Enter when he may engage: his keys are the keypad's and
// Enter's make and break codes, given frame by frame. Every other falls to
// one blow; the fight is over, the ending runs and the melee is won.
TEST_F(MeleeWholeRun, TheHeroFellsEveryOtherAndTheMeleeIsWon)
{
    hero_guarded = true;
    others = 2;
    prepare();
    uint16_t standing = 0;
    on_pass = [&](uint64_t p) {
        if (p == 1) {
            for (int i = 1; i < 7; ++i) {
                standing = static_cast<uint16_t>(standing + ds8(static_cast<uint16_t>(MELEE_ACTIVE + i)));
            }
        }
        fight_pass(p);
    };
    EXPECT_EQ(run(20000), 0);
    EXPECT_EQ(fakes.log, (std::vector<std::string>{"title", "realm", "resume"}));
    ASSERT_EQ(standing, 2) << "the two others asked for";
    EXPECT_EQ(ds8(MELEE_END_FLAG), 5);
    EXPECT_EQ(ds16(MELEE_FALLEN_COUNT), 2);
    EXPECT_EQ(ds8(MELEE_OUT_COUNT), 2);
    EXPECT_EQ(ds8(MELEE_HERO_DOWN), 0);
    EXPECT_EQ(ds8(MELEE_DEED_DONE), 1) << "mission 21: nobody is left standing";
    for (int i = 1; i < 7; ++i) {
        EXPECT_EQ(ds8(static_cast<uint16_t>(MELEE_ACTIVE + i)), 0) << i;
    }
    for (uint16_t n = 0; n < 2; ++n) {
        EXPECT_EQ(ds8(static_cast<uint16_t>(MELEE_FALLEN_FLOOR + n)), 0);
    }
    EXPECT_EQ(ds16(MELEE_RESULT_WORD), 3);
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, 76), 1);
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, 78), 0);
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, 84), 0);
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, 86), 2) << "the fallen";
}

// The fighting hero's melee checked at chosen passes against what the
// routines' rules make of the scene set-up's state: the two others start
// hostile, unhurt and out of any fight in the rooms of their cells; the
// hero moves one straight step at a time over open cells, his room always
// his cell's, and is never wounded; everyone's fight state moves only
// along the sequence; each blow of his lands two wounds, and the struck
// falls at its next update: recorded where and as it stood, its room 10
// heavier, one more out, taken off at once; the second fall ends the
// fight, and the ending runs its two frozen periods of 60 passes.
TEST_F(MeleeWholeRun, TheFightingHerosMeleeAtChosenPasses)
{
    hero_guarded = true;
    others = 2;
    prepare();
    // What each one was at the pass before: the fall is read against it.
    struct Seen {
        uint8_t active, wounds, facing, mode, room;
        uint16_t cell, weight;
    };
    std::array<Seen, 7> seen{};
    std::array<uint8_t, 7> state{};
    uint16_t hero_cell = 0, fallen = 0;
    std::vector<uint64_t> falls;
    std::vector<std::pair<uint64_t, uint8_t>> stages;
    std::vector<std::string> faults;
    auto fault = [&](uint64_t p, const std::string& what) {
        faults.push_back(std::to_string(p) + ": " + what);
    };
    on_pass = [&](uint64_t p) {
        uint16_t at = ds16(MELEE_CELL);
        if (p == 1) {
            for (uint16_t i = 1; i < 7; ++i) {
                if (ds8(MELEE_ACTIVE + i) == 0) {
                    continue;
                }
                auto c = ds16(static_cast<uint16_t>(MELEE_CELL + 2 * i));
                if (ds8(MELEE_ALERT_STATE + i) != ALERT_HOSTILE || ds8(MELEE_ROOM + i) != room_of(c) ||
                    ds8(MELEE_WOUNDS + i) != 0 || ds8(MELEE_FIGHT_STATE + i) != 0 ||
                    ds8(MELEE_IN_FIGHT + i) != 0 || ds8(MELEE_NOTICED_HERO + i) != 0) {
                    fault(p, "other " + std::to_string(i) + " starts hostile, unhurt and out of any fight");
                }
            }
            if (ds16(MELEE_FALLEN_COUNT) != 0 || ds8(MELEE_OUT_COUNT) != 0 ||
                ds8(MELEE_ENDING_STARTED) != 0 || ds8(MELEE_END_FLAG) != 0 || ds8(MELEE_ALARM_RAISED) != 1) {
                fault(p, "nothing fallen or ended, the alarm up in a building without floors");
            }
        } else if (at != hero_cell) {
            int d = at - hero_cell;
            if ((d != 1 && d != -1 && d != 77 && d != -77) ||
                ds8(static_cast<uint16_t>(MELEE_BUILDING_MAP + at)) == MELEE_MAP_WALL) {
                fault(p, "the hero steps one straight cell onto an open one");
            }
        }
        hero_cell = at;
        if (ds8(MELEE_ROOM) != room_of(at) || ds8(MELEE_WOUNDS) != 0 || ds8(MELEE_ACTIVE) == 0) {
            fault(p, "the hero stands unhurt in his cell's room");
        }
        for (uint16_t i = 0; i < 7; ++i) {
            uint8_t n = ds8(MELEE_FIGHT_STATE + i);
            if (!follows(state[i], n)) {
                fault(p, std::to_string(i) + ": fight state " + std::to_string(state[i]) + " to " +
                             std::to_string(n));
            }
            state[i] = n;
        }
        for (uint16_t i = 1; i < 7; ++i) {
            uint8_t w = ds8(MELEE_WOUNDS + i);
            if (seen[i].active != 0 && w != seen[i].wounds && (seen[i].wounds != 0 || w != 2)) {
                fault(p, std::to_string(i) + ": one blow of two wounds");
            }
        }
        // The hero's update strikes; the struck one's update, later in the
        // same step, fells it.
        if (ds16(MELEE_FALLEN_COUNT) != fallen) {
            falls.push_back(p);
            uint16_t n = fallen;
            int i = 0;
            for (uint16_t k = 1; k < 7; ++k) {
                i = seen[k].active != 0 && ds8(MELEE_ACTIVE + k) == 0 ? k : i;
            }
            const Seen& s = seen[static_cast<size_t>(i)];
            if (i == 0 || ds16(MELEE_FALLEN_COUNT) != n + 1 ||
                ds8(static_cast<uint16_t>(MELEE_WOUNDS + i)) != 2 ||
                ds16(static_cast<uint16_t>(MELEE_FALLEN_CELL + 2 * n)) != s.cell ||
                ds8(static_cast<uint16_t>(MELEE_FALLEN_FACING + n)) != s.facing ||
                ds8(static_cast<uint16_t>(MELEE_KIND + n)) != s.mode ||
                ds8(static_cast<uint16_t>(MELEE_FALLEN_FLOOR + n)) != 0) {
                fault(p, "one blow fells one other, recorded where and as it stood");
            } else if (weight(s.room) != s.weight + 10 || ds8(MELEE_OUT_COUNT) != n + 1 ||
                       ds8(static_cast<uint16_t>(MELEE_ALERT_STATE + i)) != ALERT_NONE) {
                fault(p, "its room 10 heavier, one more out, taken off at once");
            }
            fallen = ds16(MELEE_FALLEN_COUNT);
        }
        for (uint16_t i = 1; i < 7; ++i) {
            seen[i] = {ds8(MELEE_ACTIVE + i),      ds8(MELEE_WOUNDS + i),
                       ds8(MELEE_FACING + i),      ds8(MELEE_MODE + i),
                       ds8(MELEE_ROOM + i),        ds16(static_cast<uint16_t>(MELEE_CELL + 2 * i)),
                       weight(ds8(MELEE_ROOM + i))};
        }
        if (falls.size() == 2 && (stages.empty() || stages.back().second != ds8(MELEE_ENDING_STAGE))) {
            stages.emplace_back(p, ds8(MELEE_ENDING_STAGE));
        }
        if (ds8(MELEE_ENDING_STARTED) != (falls.size() == 2 ? 1 : 0)) {
            fault(p, "the ending begins with the second fall");
        }
        fight_pass(p);
    };
    testing::internal::CaptureStderr();
    int code = run(20000);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(errors.find("recode: "), std::string::npos) << errors;
    EXPECT_EQ(faults, std::vector<std::string>{});
    ASSERT_EQ(falls.size(), 2u);
    // The stage stands at 2 from the set-up on; the second fall begins the
    // ending, which counts 60 ticks, one a frame, twice.
    ASSERT_EQ(stages.size(), 3u);
    EXPECT_EQ(stages[0], (std::pair<uint64_t, uint8_t>{falls[1], 2}));
    EXPECT_EQ(stages[1], (std::pair<uint64_t, uint8_t>{falls[1] + 60, 1}));
    EXPECT_EQ(stages[2], (std::pair<uint64_t, uint8_t>{falls[1] + 120, 0}));
    EXPECT_LE(passes, falls[1] + 121);
    EXPECT_EQ(ds8(MELEE_END_FLAG), 5);
}

// A kind-1 building of two floors, its rooms open to one another. The
// hero walks by keys along a shortest way into the stairs-up zone of
// floor 0 (the stairs room's bottom rows), up there into floor 1's
// stairs-down zone (its top rows) and so back down; his turn takes the
// stairs. The people of floor 0 were kept while he was away: they stand
// again on the cells and in the states they had when he left, idle.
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
    // The stairs room of `table` on the floor now built, and the cells of
    // its zone.
    auto zone_of = [](uint16_t table, bool low) {
        auto stairs = static_cast<uint8_t>(ds16(static_cast<uint16_t>(table + 2 * ds8(MELEE_CURRENT_FLOOR))));
        return [stairs, low](int c) {
            return room_of(c) == stairs && (low ? c / 77 % 7 >= 4 : c / 77 % 7 <= 2);
        };
    };
    on_pass = [&](uint64_t) {
        uint8_t floor = ds8(MELEE_CURRENT_FLOOR);
        if (floors.empty() || floors.back() != floor) {
            floors.push_back(floor);
            hold(8);
            if (floors.size() == 3) {
                host.script_key(0x1000, 3);
            }
        }
        if (floors.size() == 3 || ds8(MELEE_SUB_STEP) != 0) {
            hold(8);
            return;
        }
        auto goal = floor == 0 ? zone_of(MELEE_STAIRS_UP_ROOM, true) : zone_of(MELEE_STAIRS_DOWN_ROOM, false);
        int hero = ds16(MELEE_CELL);
        uint8_t d = way_round_others(hero, goal);
        hold(d);
    };
    EXPECT_EQ(run(20000), 0);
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
    // A result word set: two frozen periods of 60 ticks, one a frame, then
    // stage 0, whose step sets the end flag and ends the loop.
    ASSERT_EQ(stages.size(), 3u);
    EXPECT_EQ(stages[0], (std::pair<uint64_t, uint8_t>{fall_at, 2}));
    EXPECT_EQ(stages[1], (std::pair<uint64_t, uint8_t>{fall_at + 60, 1}));
    EXPECT_EQ(stages[2], (std::pair<uint64_t, uint8_t>{fall_at + 120, 0}));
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
