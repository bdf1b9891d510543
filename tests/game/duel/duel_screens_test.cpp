// The duel's screens in whole runs, against reference pictures: the first
// bout frame, wound marks on both sides, the pause box and the game-disk
// prompt; and the bout a wounded player starts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "game/duel/duel_calls.h"
#include "game/duel/duel_data.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "os/os.h"
#include "tests/game/duel/duel_run.h"
#include "tests/support/reference_image.h"
#include "tests/support/wait_record.h"

namespace {

constexpr uint8_t SCAN_ENTER = 0x1C, SCAN_UP = 0x48;

class DuelScreens : public DuelRun {
  protected:
    // The screen at the frame after the first show of a page that `ready`
    // accepts.
    void shot_after_show(std::function<bool()> ready)
    {
        on_graphics = [this, ready](int gate, uint16_t) {
            if (gate == GFX_SHOW_PAGE && !shown && ready()) {
                shown = true;
            }
        };
        host.on_frame = [this](uint64_t) {
            if (shown && !taken) {
                picture = screen_ppm();
                taken = true;
            }
        };
    }
    bool shown = false, taken = false;
    std::vector<uint8_t> picture;
};

TEST_F(DuelScreens, TheFirstBoutFrameShowsBothFightersOnTheBackdrop)
{
    host.script_key(0x1000, 300);
    prepare();
    shot_after_show([] { return true; });
    EXPECT_EQ(run(), 0);
    ASSERT_TRUE(taken);
    expect_reference_image("tests/game/duel/reference/first_bout_frame.ppm", picture);
}

TEST_F(DuelScreens, AWoundedPlayerStartsHitWithOneWoundAndBothSidesShowTheirMarks)
{
    inputs = {{hand_over::PLAYER_WOUNDED, 1}};
    // Close in and strike until the opponent carries a wound.
    for (uint64_t base = 1; base < 3000; base += 300) {
        host.script_scan(base, SCAN_UP, true);
        host.script_scan(base + 60, SCAN_UP, false);
        host.script_scan(base + 61, SCAN_ENTER, true);
        host.script_scan(base + 299, SCAN_ENTER, false);
    }
    host.script_key(0x1000, 3000);
    prepare();
    int16_t first_state = -1;
    uint16_t first_wounds = 0, first_y = 0;
    shot_after_show([&] {
        if (first_state < 0) {
            first_state = static_cast<int16_t>(duel16(25072));
            first_wounds = duel16(DUEL_FIGHTER_WOUNDS);
            first_y = duel16(20430);
        }
        return duel16(DUEL_FIGHTER_WOUNDS + 2) >= 1;
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(first_state, 39);
    EXPECT_EQ(first_wounds, 1);
    EXPECT_EQ(first_y, 128);
    ASSERT_TRUE(taken);
    expect_reference_image("tests/game/duel/reference/wound_marks.ppm", picture);
}

TEST_F(DuelScreens, SpacePausesWithTheBoxUntilASpaceArrives)
{
    host.script_key(0x3920, 200);
    host.script_key(0x3920, 50);
    host.script_key(0x1000, 50);
    prepare();
    bool paused = false;
    on_graphics = [&](int gate, uint16_t first) {
        if (taken) {
            return;
        }
        if (shown) {
            picture = screen_ppm();
            taken = true;
        } else if (gate == GFX_APPLY_PAGE_PALETTE && first == 2) {
            paused = true;
        } else if (gate == GFX_SHOW_PAGE && paused) {
            shown = true;
        }
    };
    EXPECT_EQ(run(), 0);
    ASSERT_TRUE(taken);
    expect_reference_image("tests/game/duel/reference/pause_box.ppm", picture);
}

TEST_F(DuelScreens, TheDiskPromptFramesItsTwoLinesAndTheMadeFileEndsIt)
{
    // A withdrawal ends the duel quickly; then the prompt.
    host.script_scan(1, 0x50, true);
    prepare({-1, true});
    int screen_ons = 0;
    on_graphics = [&](int gate, uint16_t) {
        if (gate == GFX_SCREEN_ON && ++screen_ons == 2 && !taken) {
            picture = screen_ppm();
            taken = true;
            folder.write(ClashBuilder::DISK_FILE, {'x'});
            host.push_key(0x011B);
        }
    };
    EXPECT_EQ(run(), 0);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(results.resumed);
    EXPECT_EQ(results.withdrew, 1);
    expect_reference_image("tests/game/duel/reference/disk_prompt.ppm", picture);
}

// The prompt up for 150 frames on the virtual clock, against the record
// of every frame's picture, the key reads and the results.
TEST_F(DuelScreens, AWaitingDiskPromptKeepsItsRecord)
{
    host.script_scan(1, 0x50, true);
    prepare({-1, true});
    host.record_pictures = true;
    uint64_t answer_at = 0;
    int screen_ons = 0;
    on_graphics = [&](int gate, uint16_t) {
        if (gate == GFX_SCREEN_ON && ++screen_ons == 2) {
            answer_at = host.frames + 150;
        }
    };
    host.on_frame = [&](uint64_t frame) {
        if (frame == answer_at) {
            folder.write(ClashBuilder::DISK_FILE, {'x'});
            host.push_key(0x011B);
        }
    };
    EXPECT_EQ(run(), 0);
    ASSERT_TRUE(results.resumed);
    char line[128];
    std::snprintf(line, sizeof line, "won %u lost %u withdrew %u wounded %u\nhand-over %016llx\n",
                  results.won, results.lost, results.withdrew, results.wounded,
                  static_cast<unsigned long long>(hand_over_hash()));
    expect_wait_record(host, "tests/game/duel/waits/disk_prompt.txt", line);
}

// Two seconds of the disk prompt on the real clock: the frames presented
// and the share of a processor the run takes while it waits, under half,
// however loaded the machine.
TEST_F(DuelScreens, OnTheRealClockTheDiskPromptPresentsItsFrames)
{
    host.script_scan(1, 0x50, true);
    prepare({-1, true});
    host.real_clock = true;
    frame_budget = 0;
    int screen_ons = 0;
    bool up = false;
    RealClockWindow w;
    double frames = 0, share = 0;
    on_graphics = [&](int gate, uint16_t) {
        if (gate == GFX_SCREEN_ON && ++screen_ons == 2) {
            up = true;
        }
    };
    host.on_wait = [&](uint64_t deadline) {
        uint64_t now = RealClockWindow::ahead(deadline);
        if (!up || now == 0 || frames != 0) {
            return;
        }
        if (!w.open) {
            w.start(now, host.frames);
        } else if (w.close_after(2.0, now, host.frames)) {
            frames = w.rate;
            share = w.share;
            folder.write(ClashBuilder::DISK_FILE, {'x'});
            host.push_key(0x011B);
        }
    };
    EXPECT_EQ(run(), 0);
    std::printf("real clock: prompt %.1f frames/s, %.0f%% of a processor\n", frames, 100 * share);
    EXPECT_GT(frames, 30.0);
    EXPECT_LT(frames, 90.0);
    // A wait that spins takes the whole processor; one that sleeps, a
    // small share even on a loaded machine.
    EXPECT_LT(share, 0.5);
}

} // namespace
