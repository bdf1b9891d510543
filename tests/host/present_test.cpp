// What the host asks SDL to draw: nothing without a visible window, a still
// picture once until the window loses it or a draw fails, at most about 60
// game pictures a wall second in fast mode and the menu's all; and an idle
// without a visible window sleeps through.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "host/host.h"
#include "host/menu.h"
#include "host/present_calls.h"
#include "machine/pc/memory.h"
#include "machine/pc/vga.h"
#include "os/os.h"
#include "tests/host/context_switches.h"
#include "tests/host/host_runner.h"

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

void push_window_event(uint8_t what)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    event.window.windowID = SDL_GetWindowID(host_window);
    SDL_PushEvent(&event);
}

// Presents until two in a row draw nothing: the window's own events from
// its start or a switch have been pumped then.
void settle(HostInterface* host)
{
    for (int i = 0; i < 20; ++i) {
        int32_t before = draw_count;
        host->present_frame(host->user_data);
        host->present_frame(host->user_data);
        if (draw_count == before)
            return;
    }
}

// Each step's draws over the presents after it, once settled.
TEST(HostPresent, AStillPictureIsDrawnOnceUntilItChangesOrTheWindowLosesIt)
{
    HostRunner runner;
    runner.set_game([](HostInterface* host) {
        void* u = host->user_data;
        host_renderer_open();
        stub_draw_card();
        std::string counts;
        auto step = [&](auto&& change) {
            settle(host);
            int32_t before = draw_count;
            change();
            // The event is pumped after the present that follows it.
            for (int i = 0; i < 4; ++i)
                host->present_frame(u);
            counts += ' ';
            counts += std::to_string(draw_count - before);
        };
        step([] {});
        step([] { *pc_mem(0xA000, 5) = 9; });
        step([] { vga_dac[9][1] ^= 1; });
        step([] { vga_dac[9][1] ^= 0; });
        step([] { push_window_event(SDL_WINDOWEVENT_EXPOSED); });
        step([] { push_window_event(SDL_WINDOWEVENT_SIZE_CHANGED); });
        step([] { push_window_event(SDL_WINDOWEVENT_RESTORED); });
        step([] { host_apply_settings(1); }); // the scaling, as the menu applies it
        // A draw SDL cannot make leaves the window as it was: the next
        // present tries again.
        SDL_Texture* texture = frame_texture;
        step([] {
            frame_texture = nullptr;
            *pc_mem(0xA000, 5) = 10;
        });
        step([&] { frame_texture = texture; });
        int32_t before = draw_count;
        host_toggle_fullscreen();
        settle(host);
        stub_say("draws%s, full screen %s", counts.c_str(), draw_count > before ? "drawn" : "not drawn");
        return 0;
    });
    HostRun run = runner.run({"."});
    EXPECT_TRUE(contains(run.err, "stub: draws 0 1 1 0 1 1 1 1 0 1, full screen drawn")) << run.err;
}

// The steps of a draw that SDL may report failed, as the seam sees them:
// the fuzzy scaling's copies told apart by their source.
enum DrawStep { STEP_UPLOAD, STEP_CLEAR, STEP_SET_TARGET, STEP_SET_BACK, STEP_COPY_FRAME, STEP_COPY_TARGET };
const char* const STEP_NAMES[] = {"the upload",          "the clear",        "the target set",
                                  "the target set back", "the frame's copy", "the target's copy"};
const char* const SCALING_TEXTS[] = {"sharp", "fuzzy", "blurry"};

// SDL's calls, but the chosen step fails while `failing` holds; the
// presents are counted.
struct DrawFault {
    DrawStep step = STEP_UPLOAD;
    bool failing = false;
    int failures = 0;
    int presents = 0;
};
DrawFault draw_fault;

bool fails(DrawStep step)
{
    if (!draw_fault.failing || draw_fault.step != step)
        return false;
    ++draw_fault.failures;
    SDL_SetError("a test's failure");
    return true;
}

int faulty_upload(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch)
{
    return fails(STEP_UPLOAD) ? -1 : SDL_UpdateTexture(texture, rect, pixels, pitch);
}

int faulty_clear(SDL_Renderer* renderer)
{
    return fails(STEP_CLEAR) ? -1 : SDL_RenderClear(renderer);
}

int faulty_set_target(SDL_Renderer* renderer, SDL_Texture* texture)
{
    return fails(texture ? STEP_SET_TARGET : STEP_SET_BACK) ? -1 : SDL_SetRenderTarget(renderer, texture);
}

int faulty_copy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source, const SDL_Rect* target)
{
    DrawStep step = texture && texture == fuzzy_target ? STEP_COPY_TARGET : STEP_COPY_FRAME;
    return fails(step) ? -1 : SDL_RenderCopy(renderer, texture, source, target);
}

void counted_present(SDL_Renderer* renderer)
{
    ++draw_fault.presents;
    SDL_RenderPresent(renderer);
}

// A draw with one step failed is neither presented nor counted, nor taken
// as shown: the next present draws the same picture, once.
TEST(HostPresent, ADrawWithAFailedStepIsNotShownAndIsDrawnAtTheNextFrame)
{
    struct Case {
        ScalingType scaling;
        DrawStep step;
    };
    static const Case cases[] = {
        {SCALING_SHARP, STEP_UPLOAD},     {SCALING_SHARP, STEP_CLEAR},    {SCALING_SHARP, STEP_COPY_FRAME},
        {SCALING_FUZZY, STEP_UPLOAD},     {SCALING_FUZZY, STEP_CLEAR},    {SCALING_FUZZY, STEP_SET_TARGET},
        {SCALING_FUZZY, STEP_COPY_FRAME}, {SCALING_FUZZY, STEP_SET_BACK}, {SCALING_FUZZY, STEP_COPY_TARGET},
        {SCALING_BLURRY, STEP_UPLOAD},    {SCALING_BLURRY, STEP_CLEAR},   {SCALING_BLURRY, STEP_COPY_FRAME},
    };
    HostRunner runner;
    // Every case in one run, the scaling switched as the menu does.
    runner.set_game([](HostInterface* host) {
        host_renderer_open();
        stub_draw_card();
        host_draw_calls = {faulty_upload, faulty_clear, faulty_set_target, faulty_copy, counted_present};
        for (const Case& c : cases) {
            host_settings.scaling_type = c.scaling;
            host_apply_settings(MENU_APPLY_VIDEO);
            settle(host);
            *pc_mem(0xA000, 5) ^= 1;
            // One frame with the step failed, then two with it mended.
            int frame_draws[3];
            int frame_presents[3];
            int failures = 0;
            for (int i = 0; i < 3; ++i) {
                draw_fault = {c.step, i == 0, 0, 0};
                int32_t before = draw_count;
                host->present_frame(host->user_data);
                frame_draws[i] = draw_count - before;
                frame_presents[i] = draw_fault.presents;
                failures += draw_fault.failures;
            }
            stub_say("%s, %s: target %s; failed %d: drawn %d, presented %d; then %d, %d; still %d, %d",
                     SCALING_TEXTS[c.scaling], STEP_NAMES[c.step], fuzzy_target ? "made" : "none", failures,
                     frame_draws[0], frame_presents[0], frame_draws[1], frame_presents[1], frame_draws[2],
                     frame_presents[2]);
        }
        return 0;
    });
    HostRun run = runner.run({"."});
    std::string missing;
    for (const Case& c : cases) {
        std::string line = "stub: ";
        line += SCALING_TEXTS[c.scaling];
        line += ", ";
        line += STEP_NAMES[c.step];
        line += c.scaling == SCALING_FUZZY ? ": target made" : ": target none";
        line += "; failed 1: drawn 0, presented 0; then 1, 1; still 0, 0\n";
        if (!contains(run.err, line))
            missing += line;
    }
    EXPECT_EQ(missing, "") << run.err;
}

TEST(HostPresent, AHeadlessRunDrawsNothingAndStillDumpsItsPictures)
{
    HostRunner runner;
    runner.set_env("TESSARIN_PICTURES", "3");
    runner.set_game([](HostInterface* host) {
        stub_draw_card();
        for (int i = 0; i < 4; ++i) {
            *pc_mem(0xA000, 0) = static_cast<uint8_t>(i);
            host->present_frame(host->user_data);
        }
        stub_say("renderer %d texture %d draws %d presents %d", host_renderer ? 1 : 0, frame_texture ? 1 : 0,
                 draw_count, present_count);
        return 0;
    });
    HostRun run = runner.run({"."});
    EXPECT_TRUE(contains(run.err, "stub: renderer 0 texture 0 draws 0 presents 4")) << run.err;
    // The third picture as shown: its first pixel was colour 2, the next
    // colour 0 (the card's first bar).
    std::string ppm = runner.read_file("pic-3.ppm");
    const std::string header = "P6 320 200 255\n";
    ASSERT_EQ(ppm.size(), header.size() + 320 * 200 * 3);
    auto widened = [](int six) { return static_cast<uint8_t>(six * 4 + six / 16); };
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(ppm.data() + header.size());
    EXPECT_EQ(pixels[0], widened(8));
    EXPECT_EQ(pixels[1], widened(63 - 8));
    EXPECT_EQ(pixels[2], widened(34));
    EXPECT_EQ(pixels[3], widened(0));
    EXPECT_EQ(pixels[4], widened(63));
}

TEST(HostPresent, FastModeDrawsAtMostAboutSixtyPicturesAWallSecond)
{
    HostRunner runner;
    runner.set_env("TESSARIN_FAST", "1");
    runner.set_game([](HostInterface* host) {
        host_renderer_open();
        stub_draw_card();
        uint64_t start = host_time_us();
        int presents = 0;
        // Every picture differs from the one before.
        while (host_time_us() - start < 300000) {
            *pc_mem(0xA000, 0) = static_cast<uint8_t>(presents);
            host->present_frame(host->user_data);
            ++presents;
        }
        double seconds = static_cast<double>(host_time_us() - start) / 1e6;
        int bound = static_cast<int>(seconds * 60.0) + 2;
        // A slow machine may take a look's time to draw: only the bound holds.
        stub_say("fast draws %s", draw_count >= 1 && draw_count <= bound ? "bounded" : "unbounded");
        std::fprintf(stderr, "draws %d presents %d in %.3f s\n", draw_count, presents, seconds);
        // Changes further apart than a look are all drawn. They go to a
        // pixel of their own: the fast loop's byte wraps, and may come back
        // to the picture the window shows.
        int32_t before = draw_count;
        for (int i = 1; i <= 10; ++i) {
            SDL_Delay(20);
            *pc_mem(0xA000, 1) = static_cast<uint8_t>(100 + i);
            host->present_frame(host->user_data);
        }
        stub_say("slow changes drawn %d of 10", draw_count - before);
        return 0;
    });
    HostRun run = runner.run({"."});
    EXPECT_TRUE(contains(run.err, "stub: fast draws bounded")) << run.err;
    EXPECT_TRUE(contains(run.err, "stub: slow changes drawn 10 of 10")) << run.err;
}

// SDL polls a driver that cannot wake a wait every millisecond; the idle
// sleeps to its deadline instead: a handful of context switches, not one
// a millisecond.
TEST(HostPresent, AHeadlessIdleSleepsToItsDeadline)
{
    HostRunner runner;
    runner.set_game([](HostInterface* host) {
        void* u = host->user_data;
        long before = 0;
        if constexpr (!OS_WINDOWS)
            before = test_thread_waits();
        uint64_t start = host->now_us(u);
        host->idle_until(u, start + 150000);
        uint64_t slept = host->now_us(u) - start;
        long switches = 0;
        if constexpr (!OS_WINDOWS)
            switches = test_thread_waits() - before;
        stub_say("idle %s, switches %s",
                 slept < 149000   ? "short"
                 : slept < 450000 ? "to the deadline"
                                  : "long",
                 switches < 20 ? "few" : std::to_string(switches).c_str());
        return 0;
    });
    HostRun run = runner.run({"."});
    EXPECT_TRUE(contains(run.err, "stub: idle to the deadline, switches ")) << run.err;
    if (OS_WINDOWS)
        GTEST_SKIP()
            << "the idle was to its deadline; its waits are counted on Linux alone (Windows keeps no "
               "count of a thread's context switches)";
    EXPECT_TRUE(contains(run.err, "stub: idle to the deadline, switches few")) << run.err;
}

TEST(HostPresent, OnlyADriverThatShowsNothingIsHeadless)
{
    for (const char* name : {"dummy", "DUMMY", "offscreen", "OffScreen", "evdev", "EVDEV"})
        EXPECT_TRUE(host_video_shows_nothing(name)) << name;
    for (const char* name : {"x11", "wayland", "kmsdrm", "windows", "cocoa", "", "dummyx"})
        EXPECT_FALSE(host_video_shows_nothing(name)) << name;
    EXPECT_FALSE(host_video_shows_nothing(nullptr));
    // The names as SDL gives them in a run, where SDL has the driver.
    for (const char* driver : {"offscreen", "evdev"}) {
        bool built = false;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
            built = built || SDL_strcmp(SDL_GetVideoDriver(i), driver) == 0;
        if (!built)
            continue;
        HostRunner runner;
        runner.set_env("SDL_VIDEODRIVER", driver);
        runner.set_game([](HostInterface*) {
            stub_say("%s: headless %d renderer %d", SDL_GetCurrentVideoDriver(), host_headless ? 1 : 0,
                     host_renderer ? 1 : 0);
            return 0;
        });
        HostRun run = runner.run({"."});
        EXPECT_TRUE(contains(run.err, std::string("stub: ") + driver + ": headless 1 renderer 0")) << run.err;
    }
}

// A window event that comes while the menu is open.
int expose_on_scroll_lock(void*, SDL_Event* event)
{
    if (event->type == SDL_KEYDOWN && event->key.keysym.scancode == SDL_SCANCODE_SCROLLLOCK)
        push_window_event(SDL_WINDOWEVENT_EXPOSED);
    return 0;
}

// Over a still game picture the menu is drawn when it opens, when its
// picture changes or the window loses it, and the game's picture again
// when it closes; in fast mode too, at the menu's own pace.
TEST(HostPresent, TheMenuIsDrawnWhenItOpensChangesAndCloses)
{
    struct Case {
        const char* label;
        bool fast;
        const char* taps;
        int draws;
    };
    const Case cases[] = {
        {"a still menu", false, "50:F4 53:Down 56:F4", 3},
        {"a still menu, fast", true, "50:F4 53:Down 56:F4", 3},
        {"a change each picture, fast", true, "50:F4 51:Down 52:Up 53:Down 54:Up 55:F4", 6},
        {"exposed in the menu", false, "50:F4 53:ScrollLock 56:F4", 3},
    };
    for (const Case& c : cases) {
        HostRunner runner;
        if (c.fast)
            runner.set_env("TESSARIN_FAST", "1");
        runner.set_env("TESSARIN_TAPS", c.taps);
        runner.set_game([](HostInterface* host) {
            host_renderer_open();
            stub_draw_card();
            SDL_AddEventWatch(expose_on_scroll_lock, nullptr);
            while (present_count < 45)
                host->present_frame(host->user_data);
            int32_t before = draw_count;
            while (present_count < 65)
                host->present_frame(host->user_data);
            stub_say("draws %d", draw_count - before);
            return 0;
        });
        HostRun run = runner.run({"."});
        EXPECT_TRUE(contains(run.err, "stub: draws " + std::to_string(c.draws) + "\n"))
            << c.label << ": " << run.err;
    }
}

} // namespace
