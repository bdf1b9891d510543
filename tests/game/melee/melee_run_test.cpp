// The melee run whole through mod_run_game: the kit's folder with BRAWL.EXE
// and EPLATES.BRL, the fake title and a fake strategic main asking for a
// melee, the stand-ins that take the scene's routines, the recorder's fake
// AdLib entry; and the pacing of its main loop and pause on the virtual and
// the real clock.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "game/melee/melee_data.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/pc/pit.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/run.h"
#include "os/os.h"
#include "tests/support/brawl_builder.h"
#include "tests/support/fake_adlib.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_programs.h"
#include "tests/support/game_folder.h"
#include "tests/support/gate_recorder.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/melee_image_set.h"
#include "tests/support/melee_stand_ins.h"
#include "tests/support/melee_whole_run.h"
#include "tests/support/mrv_builder.h"
#include "tests/support/mz_builder.h"
#include "tests/support/planar_page.h"
#include "tests/support/reference_image.h"
#include "tests/support/title_kit.h"
#include "tests/support/wait_record.h"

namespace {

constexpr uint16_t RESULT_FIELDS[] = {42, 76, 78, 82, 84, 86, 98, 120};
constexpr TraceId SCENE_SETUP = 0x1000435E, WAIT_STEP = 0x10003BB8, SETTLE = 0x1000A850;

class MeleeRun : public MachineTest {
  protected:
    MeleeRun()
    {
        fakes.title_codes = {1};
        fakes.realm_steps = {{RealmStep::FIGHT, 3}, {RealmStep::EXIT, 0}};
        fakes.on_start = [this](const std::string& module) {
            if (module == "realm" && fakes.fights == 0) {
                pc_write8(HAND_OVER_SEGMENT, hand_over::MELEE_MISSION, 1);
                pc_write16(HAND_OVER_SEGMENT, hand_over::DISPLAY_KIND, 4);
                pc_write16(HAND_OVER_SEGMENT, hand_over::SOUND_EFFECTS_MODE, sound_setting);
                for (uint16_t f : RESULT_FIELDS) {
                    pc_write16(HAND_OVER_SEGMENT, f, 0x7777);
                }
                vectors_before = {pc_read16(0, 0x20), pc_read16(0, 0x22), pc_read16(0, 0x24),
                                  pc_read16(0, 0x26)};
            }
        };
        stand_ins.before = [this](TraceId id) {
            if (id == SCENE_SETUP) {
                driver_segment = pc_read16(MELEE_DATA_SEGMENT, MELEE_DRIVER_SEGMENT);
                slow_machine = pc_read8(MELEE_DATA_SEGMENT, MELEE_SLOW_MACHINE);
            } else if (id == WAIT_STEP) {
                if (sleeps_at_first_pass == UINT64_MAX) {
                    sleeps_at_first_pass = host.sleep_calls;
                    ticks_at_first_pass = pc_read16(MELEE_DATA_SEGMENT, MELEE_TICK_COUNT);
                }
                ++passes;
            } else if (id == SETTLE) {
                sleeps_at_end = host.sleep_calls;
                frame_count = pc_read16(MELEE_DATA_SEGMENT, MELEE_FRAME_COUNT);
                tick_total = pc_read16(MELEE_DATA_SEGMENT, MELEE_TICK_TOTAL);
                ticks_at_end = pc_read16(MELEE_DATA_SEGMENT, MELEE_TICK_COUNT);
                last_tick_at_end = pc_read16(MELEE_DATA_SEGMENT, MELEE_LAST_TICK_COUNT);
            }
            return 0;
        };
    }
    ~MeleeRun() override { recorder.uninstall(); }

    void prepare(char letter = 'A', bool fake_adlib = true)
    {
        TitleKitOptions options;
        options.sound_letter = letter;
        title_kit_write(folder, OvertureBuilder(), options);
        folder.add_program_files();
        folder.write("BRAWL.EXE", BrawlBuilder().build());
        folder.write("EPLATES.BRL", eplates_overlay());
        host.host()->sound_letter = letter;
        host.now_step = 10;
        // The real melee start-up; the title and the strategic game are fakes.
        melee_whole_run_register();
        if (!fake_adlib) {
            folder.write("AAUDIO.MRV", MzBuilder().image(AdlibMrvBuilder().bytes()).build());
        }
        if (fake_adlib) {
            recorder.install();
            fake_adlib_install();
        }
        stand_ins.install_as_cheat_slot();
    }
    int run(uint64_t budget = 4000) { return host.run_game(budget); }
    uint16_t hand_over16(uint16_t f) const { return pc_read16(HAND_OVER_SEGMENT, f); }
    std::vector<SoundCall> sound_calls() const { return recorder.sound; }

    GameFolder folder;
    FakeHost host{folder.path()};
    GateRecorder recorder;
    FakePrograms fakes;
    MeleeStandIns stand_ins;
    uint16_t sound_setting = 0;
    std::vector<uint16_t> vectors_before;
    uint16_t driver_segment = 0, frame_count = 0, tick_total = 0, ticks_at_first_pass = 0, ticks_at_end = 0,
             last_tick_at_end = 0;
    uint8_t slow_machine = 0xFF;
    uint64_t passes = 0, sleeps_at_first_pass = UINT64_MAX, sleeps_at_end = 0;
};

TEST_F(MeleeRun, AltVPauseAndAltQThroughTheWholeRun)
{
    prepare();
    for (uint16_t key : {0x2F00, 0x2F00, 0x2F00, 0x3920, 0x3920, 0x1000}) {
        host.script_key(key, 1);
    }
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(fakes.log, (std::vector<std::string>{"title", "realm"}));
    // Step 6 sends the calm sound mode 1 every pass; the rest are the shell's.
    std::vector<int> entries;
    std::vector<uint16_t> commands;
    uint64_t calm_modes = 0;
    for (const SoundCall& c : sound_calls()) {
        if (c.entry == 4 && c.argument == 1) {
            ++calm_modes;
            continue;
        }
        entries.push_back(c.entry);
        if (c.entry == 1) {
            commands.push_back(c.argument);
        }
    }
    EXPECT_EQ(entries, (std::vector<int>{0, 4, 1, 1, 1, 1, 1, 1, 1, 6}));
    EXPECT_EQ(calm_modes, passes);
    EXPECT_EQ(sound_calls()[1].argument, 2);
    EXPECT_EQ(commands, (std::vector<uint16_t>{82, 2, 0, 82, 0, 82, 0}));
    for (uint16_t f : RESULT_FIELDS) {
        EXPECT_EQ(hand_over16(f), f == hand_over::MELEE_FLOOR_RESULT ? 1 : 0) << f;
    }
    EXPECT_EQ(hand_over16(hand_over::MELEE_FLOOR_RESULT), 1);
    EXPECT_EQ(vectors_before, (std::vector<uint16_t>{pc_read16(0, 0x20), pc_read16(0, 0x22),
                                                     pc_read16(0, 0x24), pc_read16(0, 0x26)}));
    EXPECT_EQ(pit_ch0_reload(), 0);
    EXPECT_EQ(driver_segment, 0x4887);
}

TEST_F(MeleeRun, AFightThatEndsWritesItsResultsExitsThreeAndResumes)
{
    sound_setting = 1;
    prepare();
    stand_ins.end_after_passes = 5;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(fakes.log, (std::vector<std::string>{"title", "realm", "resume"}));
    EXPECT_EQ(fakes.fights, 1);
    // No floors, nothing won or lost, the objective not reached: withdrew.
    EXPECT_EQ(hand_over16(hand_over::FIGHT_WON), 0);
    EXPECT_EQ(hand_over16(hand_over::FIGHT_LOST), 0);
    EXPECT_EQ(hand_over16(hand_over::MELEE_OBJECTIVE), 0);
    EXPECT_EQ(hand_over16(hand_over::MELEE_PURSUIT), 1);
    EXPECT_EQ(hand_over16(hand_over::FIGHT_WITHDREW), 1);
    EXPECT_EQ(hand_over16(hand_over::MELEE_FLOOR_RESULT), 1);
    EXPECT_EQ(hand_over16(hand_over::SOUND_EFFECTS_MODE), 1);
}

TEST_F(MeleeRun, OnTheVirtualClockEachPassIsOneFrameAndOneSleep)
{
    prepare();
    uint64_t frames_at_first_pass = 0;
    host.on_frame = [&](uint64_t frame) {
        if (passes == 1 && frames_at_first_pass == 0) {
            frames_at_first_pass = frame;
        }
        if (passes == 700 && host.keys.empty()) {
            host.push_key(0x1000);
        }
    };
    EXPECT_EQ(run(), 0);
    // Alt-Q is read in the pass after the 700th; one more pass ends.
    EXPECT_NEAR(static_cast<double>(passes), 702.0, 1.0);
    EXPECT_EQ(frame_count, passes);
    EXPECT_NEAR(static_cast<double>(sleeps_at_end - sleeps_at_first_pass), static_cast<double>(passes), 1.0);
    EXPECT_NEAR(static_cast<double>(host.frames - frames_at_first_pass), static_cast<double>(passes), 2.0);
    EXPECT_EQ(slow_machine, 0);
}

TEST_F(MeleeRun, AHostThatPollsSlowlyRunsSeveralFramesAPassAndNoTickIsLost)
{
    prepare();
    stand_ins.end_after_passes = 40;
    host.now_step = 10;
    stand_ins.before = [this, inner = stand_ins.before](TraceId id) {
        if (id == WAIT_STEP && passes == 0) {
            host.now_step = 20000; // 20 ms a poll
        }
        return inner(id);
    };
    EXPECT_EQ(run(20000), 0);
    EXPECT_GT(host.frames, 2 * passes);
    // Every tick the passes saw was counted down (the loop's first look
    // starts from 0).
    EXPECT_EQ(tick_total, last_tick_at_end);
    EXPECT_GT(ticks_at_end, ticks_at_first_pass);
}

TEST_F(MeleeRun, TheFastClockCalibratesAFastMachine)
{
    prepare('N');
    host.enable_fast_poll_hint();
    host.now_step = 20;
    host.calibration_step = 10;
    host.script_key(0x1000, 3);
    EXPECT_EQ(run(), 0);
    auto hints = std::count(host.poll_hints.begin(), host.poll_hints.end(), 0x072B);
    std::printf("calibration passes in fast mode, letter N: %ld\n", static_cast<long>(hints));
    EXPECT_GE(hints, 15000);
    EXPECT_EQ(std::count(host.poll_hints.begin(), host.poll_hints.end(), 0x3BC2), 0);
    EXPECT_EQ(slow_machine, 0);
}

TEST_F(MeleeRun, TheFastClockWithTheAdlibDriver)
{
    prepare('A', false);
    host.enable_fast_poll_hint();
    host.now_step = 20;
    host.calibration_step = 10;
    host.script_key(0x1000, 3);
    EXPECT_EQ(run(), 0);
    auto hints = std::count(host.poll_hints.begin(), host.poll_hints.end(), 0x072B);
    std::printf("calibration passes in fast mode, the AdLib driver: %ld (slow_machine %d)\n",
                static_cast<long>(hints), slow_machine);
}

// Play, a pause of 150 frames and play again on the virtual clock, against
// the record of every frame's picture, the key reads and the results.
TEST_F(MeleeRun, PlayAndAPauseKeepTheirRecord)
{
    prepare();
    host.record_pictures = true;
    host.script_key(0x3920, 100);
    host.script_key(0x3920, 150);
    host.script_key(0x1000, 50);
    EXPECT_EQ(run(1000), 0);
    expect_wait_record(host, "tests/game/melee/waits/play_and_pause.txt",
                       "passes " + std::to_string(passes) + "\nslow machine " + std::to_string(slow_machine) +
                           "\nhand-over " + std::to_string(hand_over_hash()) + "\n");
}

// One second of play and one of pause on the real clock: about 70 frames
// each, and little of the processor, however loaded the machine.
TEST_F(MeleeRun, OnTheRealClockPlayAndPauseRunAtTheFrameRate)
{
    prepare();
    host.real_clock = true;
    int phase = 0;
    RealClockWindow w;
    double frames[2] = {0, 0}, share[2] = {0, 0};
    host.on_wait = [&](uint64_t deadline) {
        uint64_t now = RealClockWindow::ahead(deadline);
        if (now == 0) {
            return;
        }
        if (phase == 0 && passes > 0) {
            w.start(now, host.frames);
            phase = 1;
        } else if ((phase == 1 || phase == 2) && w.close_after(1.0, now, host.frames)) {
            frames[phase - 1] = w.rate;
            share[phase - 1] = w.share;
            host.push_key(0x3920); // into the pause, then out of it
            w.start(now, host.frames);
            ++phase;
        } else if (phase == 3 && host.keys.empty()) {
            host.push_key(0x1000);
            phase = 4;
        }
    };
    EXPECT_EQ(run(1000), 0);
    std::printf("real clock: play %.1f frames/s, %.0f%% of a processor; pause %.1f frames/s, %.0f%%\n",
                frames[0], 100 * share[0], frames[1], 100 * share[1]);
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(frames[i], 60.0) << i;
        EXPECT_LE(frames[i], 80.0) << i;
        EXPECT_LT(share[i], 0.5) << i;
    }
}

} // namespace

// The melee with the real pictures, planar driver and view on the
// stand-ins' scene: every redraw leaves the shown rows of page 0 equal to
// page 2's and no slot's rectangle above 32 by 32; the frames at frame 100,
// in the pause and at the prompt match their references.
class MeleeSceneRun : public MeleeRun {
  protected:
    MeleeSceneRun()
    {
        stand_ins.native_view = stand_ins.native_pictures = stand_ins.native_prompt = true;
        stand_ins.scene = true;
        stand_ins.before = [this](TraceId id) {
            if (id == REDRAW && redraws == 0) {
                check_building();
            }
            if (id == REDRAW && redraws++ > 0) {
                check_pages();
            }
            if (id == END) {
                at_prompt = true;
            }
            return 0;
        };
        host.on_frame = [this](uint64_t frame) {
            if (frame == 100) {
                frames["frame_100"] = planar_screen_ppm();
            }
            if (pc_read8(MELEE_DATA_SEGMENT, MELEE_PAUSE_SHOWN) != 0 && ++paused_frames == 5) {
                frames["paused"] = planar_screen_ppm();
            }
            if (at_prompt && ++prompt_frames == 5) {
                frames["prompt"] = planar_screen_ppm();
                if (on_prompt) {
                    on_prompt();
                }
            }
        };
    }
    void prepare_scene()
    {
        prepare();
        melee_image_set_write(folder, true);
        folder.write(BrawlBuilder::REALM_FILE, {1});
        stand_ins.end_after_passes = 300;
    }
    // The stand-ins' building on page 4: colour 1 with a line of colour 2
    // to 7 every eighth row.
    void check_building()
    {
        std::vector<uint8_t> building = planar_page(4);
        for (uint32_t y = 0; y < 400; ++y) {
            auto colour = static_cast<uint8_t>(y % 8 == 0 ? 2 + (y / 8) % 6 : 1);
            for (uint32_t x = 0; x < 320; ++x) {
                if (building[320 * y + x] != colour) {
                    ++building_mismatches;
                }
            }
        }
    }
    void check_pages()
    {
        uint16_t top = pc_read16(MELEE_DATA_SEGMENT, MELEE_VIEW_TOP);
        std::vector<uint8_t> shown = planar_page(0);
        std::vector<uint8_t> composed = planar_page(2);
        for (uint32_t y = top; y < top + 200u; ++y) {
            for (uint32_t x = 0; x < 320; ++x) {
                if (shown[320 * y + x] != composed[320 * y + x]) {
                    ++mismatches;
                }
            }
        }
        for (uint16_t s = 0; s < MELEE_SLOT_COUNT; ++s) {
            if (pc_read16(MELEE_DATA_SEGMENT, static_cast<uint16_t>(MELEE_RECT_WIDTH + 2 * s)) > 32 ||
                pc_read16(MELEE_DATA_SEGMENT, static_cast<uint16_t>(MELEE_RECT_HEIGHT + 2 * s)) > 32) {
                ++oversized;
            }
        }
    }
    static constexpr TraceId REDRAW = 0x100039B4, END = 0x1000D87E;
    int redraws = 0, building_mismatches = 0, mismatches = 0, oversized = 0, paused_frames = 0,
        prompt_frames = 0;
    bool at_prompt = false;
    std::function<void()> on_prompt;
    std::map<std::string, std::vector<uint8_t>> frames;
};

TEST_F(MeleeSceneRun, ThreeHundredRedrawsKeepThePagesEqualAndThePauseShowsItsBox)
{
    prepare_scene();
    host.script_key(0x3920, 150);
    host.script_key(0x3920, 30);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(fakes.log, (std::vector<std::string>{"title", "realm", "resume"}));
    EXPECT_GE(redraws, 300);
    EXPECT_EQ(building_mismatches, 0);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(oversized, 0);
    ASSERT_EQ(frames.count("frame_100"), 1u);
    ASSERT_EQ(frames.count("paused"), 1u);
    expect_reference_image("tests/game/melee/reference/scene_frame_100.ppm", frames["frame_100"]);
    expect_reference_image("tests/game/melee/reference/scene_paused.ppm", frames["paused"]);
}

TEST_F(MeleeSceneRun, AtThePromptAltQEndsTheRun)
{
    prepare_scene();
    folder.remove(BrawlBuilder::REALM_FILE);
    on_prompt = [this] { host.push_key(0x1000); };
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(fakes.log, (std::vector<std::string>{"title", "realm"}));
    ASSERT_EQ(frames.count("prompt"), 1u);
    expect_reference_image("tests/game/melee/reference/scene_prompt.ppm", frames["prompt"]);
}

TEST_F(MeleeSceneRun, AKeyOnceTheFileIsBackResumesTheStrategicGame)
{
    prepare_scene();
    folder.remove(BrawlBuilder::REALM_FILE);
    on_prompt = [this] {
        folder.write(BrawlBuilder::REALM_FILE, {1});
        host.push_key(0x1C0D);
    };
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(fakes.log, (std::vector<std::string>{"title", "realm", "resume"}));
}
