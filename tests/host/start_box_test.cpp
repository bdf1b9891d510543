// The box of a start that fails, on the tests' own X server: it ends with
// the run, whatever ends it, with no game window behind it (its lines and
// the drivers it shows under: start_box_text_test.cpp).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/start_box.h"
#include "tests/host/host_runner.h"
#include "tests/host/x_server.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The windows named Kestrune on the server, width and height each, from
// its whole tree: SDL's box gives its name as UTF-8, which xdotool's search
// does not read.
std::vector<std::pair<int, int>> kestrune_windows(const XServer& server)
{
    std::vector<std::pair<int, int>> sizes;
    std::stringstream tree(command_output(server.x("xwininfo -root -tree")));
    for (std::string line; std::getline(tree, line);) {
        size_t at = line.find("\"Kestrune\": ");
        if (at == std::string::npos)
            continue;
        int width = 0, height = 0;
        size_t size = line.find(")  ", at);
        if (size != std::string::npos && std::sscanf(line.c_str() + size + 3, "%dx%d", &width, &height) == 2)
            sizes.emplace_back(width, height);
    }
    return sizes;
}

// A zenity in the runner's folder that fails as zenity does without a
// display, and notes each call.
std::string put_zenity(HostRunner& runner)
{
    std::string folder = runner.path("bin");
    mkdir(folder.c_str(), 0755);
    runner.write_file("bin/zenity",
                      "#!/bin/sh\necho called >> '" + runner.path("zenity-called") +
                          "'\necho '(zenity:1): Gtk-WARNING **: 12:00:00.000: cannot open display: ' "
                          ">&2\nexit 1\n");
    chmod(runner.path("bin/zenity").c_str(), 0755);
    const char* path = std::getenv("PATH");
    return folder + ":" + (path ? path : "/usr/bin:/bin");
}

// Where the run has no window on purpose or cannot have one: the usage run
// ends at once with its text alone and shows nothing, and a failing start
// prints the program's lines only.
TEST(StartBox, NoBoxWithoutADisplayOrUnderADriverThatShowsNothing)
{
    struct Case {
        const char* label;
        const char* driver; // "": none chosen
        bool own_display;   // DISPLAY is the tests' X server
        const char* wayland;
        bool runtime_dir;
    };
    const Case cases[] = {
        {"the dummy driver beside a display", "dummy", true, "wayland-none", true},
        {"the offscreen driver beside a display", "offscreen", true, nullptr, true},
        {"the evdev driver beside a display", "evdev", true, nullptr, true},
        {"no display, zenity there, no runtime folder", "", false, nullptr, false},
        {"a Wayland name with nothing behind it", "", false, "wayland-none", true},
        {"a Wayland name and no runtime folder", "", false, "wayland-none", false},
    };
    for (const Case& c : cases) {
        for (bool usage : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (usage ? ", the usage" : ", the files missing"));
            HostRunner runner;
            std::unique_ptr<XServer> server;
            if (c.own_display) {
                server = std::make_unique<XServer>(runner, "1280x1024x24");
                if (!server->started())
                    GTEST_SKIP()
                        << "Xvfb, xdotool, xwininfo or xprop is not installed, or Xvfb did not start";
            } else {
                runner.set_env("DISPLAY", "");
            }
            runner.set_env("SDL_VIDEODRIVER", c.driver);
            runner.set_env("WAYLAND_DISPLAY", c.wayland ? c.wayland : "");
            runner.set_env("XDG_RUNTIME_DIR", c.runtime_dir ? runner.folder() : "");
            runner.set_env("PATH", put_zenity(runner));
            runner.set_game([](HostInterface*) {
                sdl_libraries_child = 1;
                return -1;
            });
            auto start = Clock::now();
            HostRun run =
                runner.run(usage ? std::vector<std::string>{} : std::vector<std::string>{"/no/such"}, 30);
            double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            EXPECT_EQ(run.exit_code, usage ? 2 : 1) << run.err;
            EXPECT_LT(seconds, 20.0);
            if (usage) {
                EXPECT_EQ(run.err, HOST_USAGE_TEXT);
            } else {
                for (const std::string& line : lines_of(run.err))
                    EXPECT_EQ(line.rfind("tessarin: ", 0), 0u) << run.err;
                EXPECT_NE(run.err.find("tessarin: the folder /no/such does not exist"), std::string::npos)
                    << run.err;
            }
            EXPECT_EQ(runner.read_file("zenity-called"), "");
            if (server) {
                EXPECT_TRUE(kestrune_windows(*server).empty());
            }
        }
    }
}

template <typename Done>
bool within(double seconds, Done done)
{
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool running(pid_t child)
{
    return waitpid(child, nullptr, WNOHANG) == 0;
}

// What ends the run, and the code it ends with.
struct Ending {
    const char* label;
    int signal;
    int exit_code;
};

// A failing start on the tests' own X server under a window manager, with
// the box up: it waits for its reader, its lines fit the screen, no game
// window stands beside it, and the signal ends the run and takes the box.
class StartBoxOnTheScreen : public testing::TestWithParam<Ending> {};

TEST_P(StartBoxOnTheScreen, EndsWithTheRunAndFitsTheScreen)
{
    const Ending ending = GetParam();
    for (bool usage : {true, false}) {
        SCOPED_TRACE(usage ? "the usage" : "the files missing");
        HostRunner runner;
        XServer server(runner, "1280x1024x24", true);
        if (!server.started())
            GTEST_SKIP() << "Xvfb, xdotool, xwininfo, xprop or openbox is not installed, or did not start";
        runner.set_env("PATH", put_zenity(runner));
        runner.set_game([](HostInterface*) {
            sdl_libraries_child = 1;
            return -1;
        });
        // A GAMEDIR of 160 characters, in the font's widest letters.
        const std::string folder = "/no/such/" + std::string(70, 'W') + "/" + std::string(80, 'M');
        pid_t child = runner.start(usage ? std::vector<std::string>{} : std::vector<std::string>{folder});
        // The game's window may come first; the box is the one of another size.
        auto is_game_window = [](const std::pair<int, int>& size) {
            return size.first == 960 && size.second == 720;
        };
        std::vector<std::pair<int, int>> shown;
        bool up = within(60, [&] {
            shown = kestrune_windows(server);
            return std::any_of(shown.begin(), shown.end(),
                               [&](auto size) { return !is_game_window(size); }) ||
                   !running(child);
        });
        ASSERT_TRUE(up && running(child)) << "no box: " << read_all(runner.path(".stderr"));
        // The box is the only window, it fits, and it waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        shown = kestrune_windows(server);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_LE(shown[0].first, 1280);
        EXPECT_LE(shown[0].second, 1024);
        EXPECT_FALSE(is_game_window(shown[0])) << "the game's window";
        EXPECT_TRUE(running(child)) << "the box did not wait";

        auto sent = Clock::now();
        kill(child, ending.signal);
        HostRun run = runner.wait(child, 30);
        double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
        EXPECT_EQ(run.exit_code, ending.exit_code == 0 ? (usage ? 2 : 1) : ending.exit_code) << run.err;
        if (ending.signal != SIGKILL) {
            EXPECT_LT(seconds, 10.0);
        }
        // Standard error keeps the lines whole.
        if (usage) {
            EXPECT_EQ(run.err, HOST_USAGE_TEXT);
        } else {
            EXPECT_NE(run.err.find("not all in " + folder + " (SUNDRY.EXE"), std::string::npos) << run.err;
        }
        EXPECT_TRUE(within(15, [&] { return kestrune_windows(server).empty(); }))
            << "left on the screen: " << command_output(server.x("xwininfo -root -tree"));
        EXPECT_EQ(runner.read_file("zenity-called"), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, StartBoxOnTheScreen,
                         testing::Values(Ending{"SIGTERM", SIGTERM, 0}, Ending{"SIGINT", SIGINT, 0},
                                         Ending{"SIGKILL", SIGKILL, 128 + SIGKILL}),
                         [](const testing::TestParamInfo<Ending>& info) {
                             return std::string(info.param.label);
                         });

} // namespace
