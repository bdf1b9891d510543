// The melee's second form against the live melee run whole: the live melee
// through mod_run_game on the kit's folder and BRAWL.EXE, recorded pass by
// pass; the form starts from the first pass's data segment, is fed the
// input bytes the live melee polled and each pass's ticks, and after every
// pass holds the live melee's data segment (outside the allow-list below),
// its hand-over block and its reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "game/melee/melee_data.h"
#include "machine/pc/cpu.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "tests/support/melee_pass_recorder.h"
#include "tests/support/melee_whole_run.h"
#include "unwired/headless_melee.h"

namespace {

// What the live melee writes into its data segment outside the game logic
// the form shadows.
// The start-up's stack ends at DS:B30Eh; each pass starts at SP B2E8h.
// The fall records' kind bytes: a hider's fall is kind 5.
constexpr uint16_t FALL_KINDS = 34316;
constexpr uint8_t HIDER_FALL = 5;
constexpr uint16_t PASS_SP = 0xB2E8, STACK_FLOOR = 0xB000, STACK_END = 0xB30E;
const std::vector<MeleeAllowed> ALLOWED = {
    {83, 84, "tick_count: the timer interrupt counts it on between the wait's end and the next pass"},
    {0x398C, 0x398F, "the input bytes: the keyboard handler writes them; compared at each poll instead"},
    {0x3990, 0x3995,
     "the keyboard handler's own state: held direction, last time, scan and direction, prefix"},
    {0x46AC, 0x46AF, "the timer handler's tick total"},
    {0x46B4, 0x46B5, "the timer handler's rate words"},
    {0x46B8, 0x46B9, "the timer handler's rate words"},
    {0x46C0, 0x46C3, "the timer handler's rate words"},
    {0x46C6, 0x46CA, "the timer handler's four counters and its count of seven interrupts"},
    {35636, 35637, "the form's count of rectangle copies, a word the live melee does not keep"},
    {STACK_FLOOR, STACK_END - 1, "the emulated stack (SS is DS)"},
};

// The live reports the form does not make: the main loop's own and the
// run-time's members.
bool form_reports_it(uint16_t offset)
{
    return offset != 0x0062 && offset < 0xE000;
}

// The hero's keys: none; the fight script; walking a square, a side a
// while; set at the stairs (up on floor 0, down on floor 1) and back to
// the first floor (no command key: the form reads none); walking each
// way in turn until a door leads out (in building kinds 2 and 3).
enum class Keys { WAIT, FIGHT, WALK, STAIRS, LEAVE };

struct LiveCase {
    const char* name;
    uint8_t mission, building_kind, floor_info;
    uint64_t seed;
    Keys keys;
    bool hero_guarded;
    bool target; // mission table B 0: character 6 is the objective
    uint64_t budget;
    // The pass from which the others gather round the hero, once some
    // stand (0: never): a fight where falls, wounds and the watchers' ties
    // come within a few hundred passes.
    size_t gather = 0;
    size_t passes = 2000;
};

// A case is named by its name in test listings and failures.
void PrintTo(const LiveCase& c, std::ostream* os)
{
    *os << c.name;
}

struct Outcome {
    size_t passes = 0, compared = 0;
    std::string first_difference;
};

std::set<uint16_t> reported_offsets;

class HeadlessMeleeLive : public testing::TestWithParam<LiveCase>, public MeleeWholeRunKit {
  protected:
    ~HeadlessMeleeLive() override
    {
        runtime_hooks.headless_trace_hook = nullptr;
        data_segment_image = nullptr;
    }

    void record(const LiveCase& c)
    {
        mission = c.mission;
        floor_info = c.floor_info;
        hero_guarded = c.hero_guarded;
        adjust = [c](BrawlBuilder& brawl) {
            brawl.building_kind(c.mission, c.building_kind);
            brawl.mission_table_b(c.mission, c.target ? 0 : 1);
        };
        prepare();
        host.host()->random_seed = c.seed;
        recorder.max_passes = c.passes;
        on_run_start = [this] { recorder.install(); };
        // Past the recorded passes the melee is left (Alt-Q).
        on_pass = [this, c](uint64_t p) {
            if (p == recorder.max_passes + 1) {
                host.script_key(0x1000, 1);
            }
            if (c.keys == Keys::FIGHT) {
                fight_pass(p);
            } else if (c.keys == Keys::WALK || c.keys == Keys::LEAVE) {
                const uint8_t sides[4] = {2, 4, 6, 0};
                hold(sides[p / (c.keys == Keys::WALK ? 40 : 150) % 4]);
            }
        };
        recorder.before_pass = [this, c](size_t k) {
            if (c.keys == Keys::STAIRS) {
                stairs(k);
            }
            if (c.gather != 0 && k >= c.gather && gathered_ == 0) {
                gathered_ = gather_others();
            }
        };
        EXPECT_EQ(run(c.budget), 0);
        recorder.uninstall();
    }

    // The form pass by pass beside the recording.
    Outcome compare()
    {
        Outcome out;
        const auto& passes = recorder.passes;
        out.passes = passes.size();
        if (passes.empty()) {
            out.first_difference = "no pass recorded";
            return out;
        }
        std::vector<uint8_t> image(passes[0].data);
        std::vector<uint8_t> hand_over(pc_hand_over_block(), pc_hand_over_block() + HAND_OVER_SIZE);
        std::copy(passes[0].hand_over.begin(), passes[0].hand_over.end(), pc_hand_over_block());
        uint8_t* saved_image = data_segment_image;
        static std::vector<uint16_t>* form_reports = nullptr;
        std::vector<uint16_t> reports;
        form_reports = &reports;
        runtime_hooks.headless_trace_hook = [](uint32_t offset) {
            form_reports->push_back(static_cast<uint16_t>(offset));
        };
        MeleePassReplay replay(passes);
        headless_melee_init(image.data(), replay.ops());
        for (size_t k = 0; k < passes.size(); ++k) {
            const bool last = k + 1 == passes.size();
            if (last && !recorder.ended) {
                break;
            }
            reports.clear();
            uint16_t ticks = replay.begin_pass(k);
            int done = headless_melee_run(ticks);
            std::vector<uint16_t> live;
            for (uint16_t o : passes[k].reports) {
                if (form_reports_it(o)) {
                    live.push_back(o);
                }
            }
            if (!last) {
                replay.apply_pokes(k + 1, image.data());
            }
            const auto& live_data = last ? recorder.end_data : passes[k + 1].data;
            const auto& live_hand_over = last ? recorder.end_hand_over : passes[k + 1].hand_over;
            std::string diff = melee_pass_diff(k, live_data, image.data(), ALLOWED, live_hand_over,
                                               pc_hand_over_block(), live, reports);
            if (diff.empty() &&
                (replay.polls_left() != 0 || replay.extra_polls != 0 || replay.wrong_kind != 0)) {
                diff = "pass " + std::to_string(k) + ": the polls differ";
            }
            if (diff.empty() && (done != 0) != (last && recorder.loop_left)) {
                diff = "pass " + std::to_string(k) + ": the form's end differs";
            }
            if (!diff.empty()) {
                out.first_difference = diff;
                break;
            }
            reported_offsets.insert(reports.begin(), reports.end());
            ++out.compared;
        }
        runtime_hooks.headless_trace_hook = nullptr;
        form_reports = nullptr;
        data_segment_image = saved_image;
        std::copy(hand_over.begin(), hand_over.end(), pc_hand_over_block());
        return out;
    }

    // Up the stairs at pass 20, back down from floor 1 (tried every 20
    // passes). No command key: the form reads none.
    void stairs(size_t k)
    {
        uint8_t floor = ds8(MELEE_CURRENT_FLOOR);
        if (floors_.empty() || floors_.back() != floor) {
            floors_.push_back(floor);
        }
        if (k == 20) {
            set_hero_on(MELEE_STAIRS_UP_ROOM, [](int r) { return r >= 4; });
        } else if (floors_.size() == 2 && floor == 1 && k % 20 == 0 && ds8(MELEE_SUB_STEP) == 0) {
            set_hero_on(MELEE_STAIRS_DOWN_ROOM, [](int r) { return r <= 2; });
        }
    }

    // What happened in the live passes: falls recorded, hiders among them,
    // and the characters' wound counts that changed from pass to pass.
    struct Events {
        int falls = 0, hider_falls = 0, wound_changes = 0;
    };
    Events events() const
    {
        Events e;
        auto word = [](const std::vector<uint8_t>& d, uint16_t o) { return d[o] | d[o + 1u] << 8; };
        const std::vector<uint8_t>* before = nullptr;
        auto step = [&](const std::vector<uint8_t>& d) {
            if (before != nullptr) {
                for (uint16_t i = 0; i < 7; ++i) {
                    e.wound_changes += d[MELEE_WOUNDS + i] != (*before)[MELEE_WOUNDS + i];
                }
            }
            before = &d;
        };
        for (const MeleePass& p : recorder.passes) {
            step(p.data);
        }
        step(recorder.end_data);
        const std::vector<uint8_t>& first = recorder.passes.front().data;
        int from = word(first, MELEE_FALLEN_COUNT), to = word(recorder.end_data, MELEE_FALLEN_COUNT);
        e.falls = to - from;
        for (int n = from; n < to && n < 300; ++n) {
            e.hider_falls += recorder.end_data[static_cast<size_t>(FALL_KINDS + n)] == HIDER_FALL;
        }
        return e;
    }

    MeleePassRecorder recorder;
    std::vector<uint8_t> floors_;
    int gathered_ = 0;
};

const LiveCase CASES[] = {
    {"Kind2Mission21Fight", 21, 2, 0, 0x123456789ABCDEFull, Keys::FIGHT, true, false, 20000, 5},
    {"Kind2Mission21Wait", 21, 2, 0, 0x2468ACE013579BDull, Keys::WAIT, false, false, 20000, 5},
    {"Kind1Mission1Walk", 1, 1, 0, 0x1111222233334444ull, Keys::WALK, true, false, 20000},
    {"Kind3Mission6Fight", 6, 3, 0, 0x5555666677778888ull, Keys::FIGHT, true, false, 20000, 5},
    {"Kind2Mission19Walk", 19, 2, 0, 0x99990000AAAABBBBull, Keys::WALK, true, false, 20000},
    {"Kind3Mission27Fight", 27, 3, 0, 0xCCCCDDDDEEEEFFFFull, Keys::FIGHT, true, false, 20000, 5},
    // Mission 5 in building kind 2 places no other: a short run of the
    // start with its target missing.
    {"Kind2Mission5NoOthers", 5, 2, 0, 0x0123012301230123ull, Keys::FIGHT, true, true, 20000, 0, 300},
    {"Kind2Mission4Leave", 4, 2, 0, 0x4444333322221111ull, Keys::LEAVE, true, false, 20000},
    {"Kind3Mission8Leave", 8, 3, 0, 0x7777000077770000ull, Keys::LEAVE, true, false, 20000},
    {"Kind1Mission19Fight", 19, 1, 0, 0x1919191919191919ull, Keys::FIGHT, true, false, 20000, 5},
    {"Kind1Mission27Walk", 27, 1, 1, 0x2727272727272727ull, Keys::WALK, true, false, 20000},
    {"Kind3Mission21Wait", 21, 3, 0, 0x3131313131313131ull, Keys::WAIT, false, false, 20000, 5},
    {"Kind2Mission22Fight", 22, 2, 0, 0x2222222222222222ull, Keys::FIGHT, false, false, 20000, 5},
    {"Kind2Mission23Walk", 23, 2, 0, 0x2323232323232323ull, Keys::WALK, true, false, 20000},
    {"Kind2Mission26Fight", 26, 2, 0, 0x2626262626262626ull, Keys::FIGHT, true, false, 20000, 5},
    {"Kind1Mission2Roam", 2, 1, 0, 0x0202020202020202ull, Keys::LEAVE, true, false, 20000},
    {"Kind1Mission3Stairs", 3, 1, 2, 0x0F1E2D3C4B5A6978ull, Keys::STAIRS, true, false, 20000},
    {"Kind1Mission6Stairs", 6, 1, 2, 0x0606060606060606ull, Keys::STAIRS, true, false, 20000},
    {"Kind1Mission7TargetWalk", 7, 1, 2, 0x0505050505050505ull, Keys::WALK, true, true, 20000},
};

// The printer: allowed offsets pass, the first differing offsets come with
// both values and the count, a hand-over byte and the reports where they
// part; agreement prints nothing.
TEST(MeleePassDiff, NamesThePassTheOffsetsAndWhereTheReportsPart)
{
    std::vector<uint8_t> live(65536, 0), form(65536, 0), live_hand(HAND_OVER_SIZE, 0),
        form_hand(HAND_OVER_SIZE, 0);
    const std::vector<MeleeAllowed> allowed = {{100, 101, "test"}};
    const std::vector<uint16_t> reports = {0x11EA, 0x1230, 0x07C2};
    EXPECT_EQ(melee_pass_diff(3, live, form.data(), allowed, live_hand, form_hand.data(), reports, reports),
              "");
    form[100] = form[101] = 9;
    EXPECT_EQ(melee_pass_diff(3, live, form.data(), allowed, live_hand, form_hand.data(), reports, reports),
              "");
    form[7] = 5;
    form[65535] = 1;
    EXPECT_EQ(
        melee_pass_diff(3, live, form.data(), allowed, live_hand, form_hand.data(), reports, reports),
        "pass 3: last reported live 11EA 1230 07C2 form 11EA 1230 07C2; DS:7 live 0 form 5; DS:65535 live 0 "
        "form 1; (2 bytes differ)");
    form[7] = form[65535] = 0;
    form_hand[98] = 1;
    const std::vector<uint16_t> fewer = {0x11EA, 0x07C2};
    EXPECT_EQ(
        melee_pass_diff(0, live, form.data(), allowed, live_hand, form_hand.data(), reports, fewer),
        "pass 0: hand-over +98 live 0 form 1; reports part at 1 of 3/2; live 11EA 1230 07C2; form 11EA 07C2");
}

// The replay hands each pass's polls in order and counts a poll past
// them and one of the other kind.
TEST(MeleePassReplay, HandsThePollsInOrderAndCountsTheOddOnes)
{
    std::vector<MeleePass> passes(2);
    passes[0].ticks = 3;
    passes[0].polls = {{true, {0, 0, 1, 0}}, {false, {0xFF, 1, 0, 0}}};
    passes[1].pokes = {{5, 7}};
    MeleePassReplay replay(passes);
    const HeadlessMeleeOps* ops = replay.ops();
    EXPECT_EQ(replay.begin_pass(0), 3);
    EXPECT_EQ(ops->poll_fire(ops->user_data), 0x00010000u);
    EXPECT_EQ(replay.polls_left(), 1u);
    EXPECT_EQ(ops->poll_fire(ops->user_data), 0x000001FFu);
    EXPECT_EQ(replay.wrong_kind, 1u);
    EXPECT_EQ(ops->poll_direction(ops->user_data), 0u);
    EXPECT_EQ(replay.extra_polls, 1u);
    std::vector<uint8_t> image(65536, 0);
    replay.apply_pokes(1, image.data());
    EXPECT_EQ(image[5], 7);
}

// Every case's passes, to the end of the melee or the first difference.
TEST_P(HeadlessMeleeLive, TheFormKeepsInStepWithTheLiveMelee)
{
    const LiveCase& c = GetParam();
    record(c);
    ASSERT_TRUE(recorder.ended);
    ASSERT_EQ(recorder.pass_sp, PASS_SP);
    ASSERT_GT(recorder.lowest_sp, STACK_FLOOR + 0x100) << "the stack's entry holds the deepest call";
    if (c.keys == Keys::STAIRS) {
        EXPECT_GE(floors_.size(), 2u) << "the hero took the stairs";
    }
    Events e = events();
    Outcome out = compare();
    std::printf(
        "%s: %zu of %zu passes compared, %d gathered, %d falls (%d hiders), %d wound changes, %zu entry "
        "offsets reported so far%s%s\n",
        c.name, out.compared, out.passes, gathered_, e.falls, e.hider_falls, e.wound_changes,
        reported_offsets.size(), out.first_difference.empty() ? "" : "; ", out.first_difference.c_str());
    EXPECT_EQ(out.first_difference, "");
    if (c.gather != 0) {
        EXPECT_GT(gathered_, 1) << "two others gathered, level with the hero";
        EXPECT_GT(e.falls, 0);
        EXPECT_GT(e.wound_changes, 0);
        if (c.mission == 19) {
            EXPECT_GT(e.hider_falls, 0) << "a hider fell";
        }
    }
}

std::string case_name(const testing::TestParamInfo<LiveCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadlessMeleeLive, testing::ValuesIn(CASES), case_name);

} // namespace
