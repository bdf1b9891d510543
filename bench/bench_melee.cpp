// Melee passes a second: the melee run whole through mod_run_game on the
// planar driver with its real pictures and view, on the test kit's scene of
// seven walking characters (three with missiles), the host's clock
// virtual so that only the work counts. The time measured runs from the
// first pass's wait to the settling of the results; a frame rate of 70
// needs 70 passes a second. Beside it: the characters alone on the bench
// floor, the second form over a recorded melee, and the whole native melee
// on the whole-run kit in frames per CPU second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "game/melee/melee.h"
#include "game/melee/melee_data.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/run.h"
#include "tests/support/brawl_builder.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_programs.h"
#include "tests/support/game_folder.h"
#include "tests/support/gate_recorder.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/melee_character_floor.h"
#include "tests/support/melee_image_set.h"
#include "tests/support/melee_pass_recorder.h"
#include "tests/support/melee_stand_ins.h"
#include "tests/support/melee_whole_run.h"
#include "tests/support/title_kit.h"
#include "unwired/headless_melee.h"

namespace {

constexpr TraceId WAIT_STEP = 0x10003BB8, SETTLE = 0x1000A850;
constexpr uint32_t PASSES = 1000;

// One melee of PASSES passes; answers the seconds its main loop took.
double one_melee()
{
    machine_test_reset();
    GameFolder folder;
    FakeHost host{folder.path()};
    GateRecorder recorder;
    FakePrograms fakes;
    MeleeStandIns stand_ins;
    fakes.title_codes = {1};
    fakes.realm_steps = {{RealmStep::FIGHT, 3}, {RealmStep::EXIT, 0}};
    fakes.on_start = [&fakes](const std::string& module) {
        if (module == "realm" && fakes.fights == 0) {
            pc_write8(HAND_OVER_SEGMENT, hand_over::MELEE_MISSION, 1);
            pc_write16(HAND_OVER_SEGMENT, hand_over::DISPLAY_KIND, 4);
        }
    };
    TitleKitOptions options;
    options.sound_letter = 'A';
    title_kit_write(folder, OvertureBuilder(), options);
    folder.add_program_files();
    folder.write("BRAWL.EXE", BrawlBuilder().build());
    folder.write("EPLATES.BRL", eplates_overlay());
    folder.write(BrawlBuilder::REALM_FILE, {1});
    melee_image_set_write(folder, true);
    host.host()->sound_letter = 'A';
    host.now_step = 10;
    melee_whole_run_register();
    recorder.install();
    entry_points.opl_render = [](uint64_t, int, int16_t*, int) {};
    entry_points.opl_port_write = [](uint16_t, uint8_t, uint64_t) { return 1; };
    stand_ins.native_view = stand_ins.native_pictures = stand_ins.native_prompt = true;
    stand_ins.scene = true;
    stand_ins.end_after_passes = PASSES;
    std::chrono::steady_clock::time_point start, end;
    bool started = false;
    stand_ins.before = [&](TraceId id) {
        if (id == WAIT_STEP && !started) {
            started = true;
            start = std::chrono::steady_clock::now();
        } else if (id == SETTLE) {
            end = std::chrono::steady_clock::now();
        }
        return 0;
    };
    stand_ins.install_as_cheat_slot();
    mod_run_game(host.host());
    recorder.uninstall();
    return std::chrono::duration<double>(end - start).count();
}

void BM_MeleePasses(benchmark::State& state)
{
    for (auto _ : state) {
        state.SetIterationTime(one_melee());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * PASSES);
    state.counters["passes_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * PASSES, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeleePasses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The characters alone, pass by pass on the bench floor: the hero walking
// to and fro and six hostile others of every mode round him, hunting and
// fighting him, main-loop steps 1-3, 6 and 8 and one timer tick a pass,
// the drawing taken. The scene starts again every SCENE_PASSES passes, so
// that the figure stays one of characters that move and fight (counted
// beside it: the cells entered and the fights begun a pass). CPU time, so
// that the figure is the work's own.
constexpr uint64_t SCENE_PASSES = 400;

void BM_MeleeCharacterPasses(benchmark::State& state)
{
    MeleeCharacterFloor floor;
    floor.bench.lay_out_floor({{{13, 2}, PASSAGE_DOOR}, {{57, 4}, PASSAGE_WALL}});
    floor.bench.put(0, 30, 30, 2, ALERT_HOSTILE);
    for (uint8_t i = 1; i < MELEE_CHARACTER_COUNT; ++i) {
        floor.bench.put(i, static_cast<uint8_t>(24 + 2 * i), static_cast<uint8_t>(26 + i), 6, ALERT_HOSTILE);
        pc_write8(MELEE_DATA_SEGMENT, static_cast<uint16_t>(MELEE_MODE + i), static_cast<uint8_t>(i % 5));
        pc_write8(MELEE_DATA_SEGMENT, static_cast<uint16_t>(MELEE_NOTICED_HERO + i), 1);
    }
    // A movement update every pass; the mission's objective is no one of
    // them (else the hero near character 6 would end the melee at once).
    pc_write8(MELEE_DATA_SEGMENT, MELEE_BASE_STEP_DELAY, 1);
    pc_write8(MELEE_DATA_SEGMENT, MELEE_MISSION_TABLE_B + 0, 1);
    MeleeCharacterFloor::call(melee_seed_random_with, {1});
    const std::vector<uint8_t> scene(pc_mem(MELEE_DATA_SEGMENT, 0), pc_mem(MELEE_DATA_SEGMENT, 0) + 65536);
    auto cell = [](uint16_t i) {
        return pc_read16(MELEE_DATA_SEGMENT, static_cast<uint16_t>(MELEE_CELL + 2 * i));
    };
    auto fighting = [](uint16_t i) {
        return pc_read8(MELEE_DATA_SEGMENT, static_cast<uint16_t>(MELEE_IN_FIGHT + i));
    };
    uint64_t passes = 0, cells = 0, fights = 0;
    for (auto _ : state) {
        if (passes % SCENE_PASSES == 0) {
            state.PauseTiming();
            std::copy(scene.begin(), scene.end(), pc_mem(MELEE_DATA_SEGMENT, 0));
            state.ResumeTiming();
        }
        uint16_t before[MELEE_CHARACTER_COUNT];
        uint8_t was[MELEE_CHARACTER_COUNT];
        for (uint16_t i = 0; i < MELEE_CHARACTER_COUNT; ++i) {
            before[i] = cell(i);
            was[i] = fighting(i);
        }
        floor.bench.directions = {static_cast<uint8_t>((passes / 40) % 2 == 0 ? 2 : 6)};
        floor.bench.pass();
        floor.bench.passes.clear();
        floor.traced.clear();
        for (uint16_t i = 0; i < MELEE_CHARACTER_COUNT; ++i) {
            cells += cell(i) != before[i];
            fights += fighting(i) != 0 && was[i] == 0;
        }
        ++passes;
    }
    state.counters["passes_per_cpu_second"] =
        benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kIsRate);
    state.counters["cells_per_pass"] = static_cast<double>(cells) / static_cast<double>(passes);
    state.counters["fights_per_pass"] = static_cast<double>(fights) / static_cast<double>(passes);
}
BENCHMARK(BM_MeleeCharacterPasses)->Unit(benchmark::kMicrosecond);

// The melee's second form over the passes of one live melee (the whole
// run's kit, the hero fighting), each pass fed the input bytes and ticks
// the live melee had; CPU time of the form's passes alone.
void BM_HeadlessMeleePasses(benchmark::State& state)
{
    std::vector<MeleePass> passes;
    {
        MeleeWholeRunKit kit;
        MeleePassRecorder recorder;
        recorder.max_passes = PASSES;
        kit.hero_guarded = true;
        kit.prepare();
        kit.on_run_start = [&recorder] { recorder.install(); };
        kit.on_pass = [&kit](uint64_t p) {
            if (p == PASSES + 1) {
                kit.host.script_key(0x1000, 1);
            }
            kit.fight_pass(p);
        };
        kit.run(20000);
        recorder.uninstall();
        passes = std::move(recorder.passes);
    }
    MeleePassReplay replay(passes);
    std::vector<uint8_t> image;
    uint64_t done = 0;
    for (auto _ : state) {
        image = passes[0].data;
        headless_melee_init(image.data(), replay.ops());
        for (size_t k = 0; k < passes.size(); ++k) {
            replay.apply_pokes(k, image.data());
            if (headless_melee_run(replay.begin_pass(k)) != 0) {
                break;
            }
            ++done;
        }
    }
    data_segment_image = nullptr;
    state.counters["passes_per_cpu_second"] =
        benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
    state.counters["passes"] = static_cast<double>(done) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HeadlessMeleePasses)->Unit(benchmark::kMillisecond);

// The process's CPU time in seconds.
double cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The whole native melee on the whole-run kit's image, frame by frame: the
// hero walks to the two others, fells them and the ending runs out (the
// won run). Process CPU time from the first pass's wait to the last, less
// the time the kit's key script takes choosing his way, so that the figure
// is the melee's frames per CPU second; one pass is one frame.
void BM_MeleeWholeRunFrames(benchmark::State& state)
{
    uint64_t frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        MeleeWholeRunKit kit;
        kit.hero_guarded = true;
        kit.others = 2;
        kit.prepare();
        double first = 0, last = 0, script = 0;
        kit.on_pass = [&](uint64_t p) {
            double now = cpu_seconds();
            if (p == 1) {
                first = now;
            }
            last = now;
            kit.fight_pass(p);
            script += cpu_seconds() - now;
        };
        if (kit.run(20000) != 0 || kit.passes < 2) {
            state.SkipWithError("the won run did not end");
            break;
        }
        double spent = last - first - script;
        state.SetIterationTime(spent);
        seconds += spent;
        frames += kit.passes - 1;
    }
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["frames_per_cpu_second"] = seconds > 0 ? static_cast<double>(frames) / seconds : 0;
    state.counters["real_time_factor"] = seconds > 0 ? static_cast<double>(frames) / seconds / 70.09 : 0;
}
BENCHMARK(BM_MeleeWholeRunFrames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
