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
const std::vector<MeleeAllowed> ALLOWED = {
    {83, 84, "tick_count: the live timer interrupt counts it on between passes"},
    {0x398C, 0x398F, "the input bytes: the keyboard handler writes them; compared at each poll instead"},
    {0x3990, 0x3995, "the keyboard handler's own state"},
    {0x46AC, 0x46CA, "the timer handler's block: its tick total, four counters and the skip count"},
};

// The live reports the form does not make: the main loop's own and the
// run-time's members.
bool form_reports_it(uint16_t offset)
{
    return offset != 0x0062 && offset < 0xE000;
}

enum class Keys { WAIT, FIGHT };

struct LiveCase {
    const char* name;
    uint8_t mission, building_kind, floor_info;
    uint64_t seed;
    Keys keys;
    bool hero_guarded;
    uint64_t budget;
};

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
        adjust = [c](BrawlBuilder& brawl) { brawl.building_kind(c.mission, c.building_kind); };
        prepare();
        host.host()->random_seed = c.seed;
        on_run_start = [this] { recorder.install(); };
        // Past the recorded passes the melee is left (Alt-Q).
        on_pass = [this, c](uint64_t p) {
            if (p == recorder.max_passes + 1) {
                host.script_key(0x1000, 1);
            }
            if (c.keys == Keys::FIGHT) {
                fight_pass(p);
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
            const auto& live_data = last ? recorder.end_data : passes[k + 1].data;
            const auto& live_hand_over = last ? recorder.end_hand_over : passes[k + 1].hand_over;
            std::string diff = melee_pass_diff(k, live_data, image.data(), ALLOWED, live_hand_over,
                                               pc_hand_over_block(), live, reports);
            if (diff.empty() &&
                (replay.polls_left() != 0 || replay.extra_polls != 0 || replay.wrong_kind != 0)) {
                diff = "pass " + std::to_string(k) + ": the polls differ";
            }
            if (diff.empty() && (done != 0) != last) {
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

    MeleePassRecorder recorder;
};

const LiveCase CASES[] = {
    {"kind2_mission21_waits", 21, 2, 0, 0x123456789ABCDEFull, Keys::WAIT, false, 20000},
    {"kind2_mission21_fights", 21, 2, 0, 0x123456789ABCDEFull, Keys::FIGHT, true, 20000},
};

// The live melee's recording itself: passes from the first update to the
// end, each with its reports and ticks, the polls of the hero's input.
TEST_P(HeadlessMeleeLive, TheRecordingHoldsEveryPass)
{
    record(GetParam());
    ASSERT_TRUE(recorder.ended);
    ASSERT_GT(recorder.passes.size(), 10u);
    std::set<uint16_t> seen;
    for (const MeleePass& p : recorder.passes) {
        ASSERT_EQ(p.data.size(), 65536u);
        ASSERT_FALSE(p.reports.empty());
        EXPECT_EQ(p.reports.front(), 0x11EA);
        seen.insert(p.reports.begin(), p.reports.end());
    }
    std::printf("ss %04X sp %04X lowest %04X; %zu passes, %zu offsets:", cpu.ss, recorder.pass_sp,
                recorder.lowest_sp, recorder.passes.size(), seen.size());
    for (uint16_t o : seen) {
        std::printf(" %04X", o);
    }
    std::printf("\n");
}

// Every case's passes, to the end of the melee or the first difference.
TEST_P(HeadlessMeleeLive, DISABLED_TheFormKeepsInStepWithTheLiveMelee)
{
    const LiveCase& c = GetParam();
    record(c);
    Outcome out = compare();
    std::printf("%s: %zu of %zu passes compared, %zu entry offsets reported so far%s%s\n", c.name,
                out.compared, out.passes, reported_offsets.size(), out.first_difference.empty() ? "" : "; ",
                out.first_difference.c_str());
    EXPECT_EQ(out.first_difference, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadlessMeleeLive, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<LiveCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
