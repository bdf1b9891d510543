// The box of a start that fails, on the tests' own X server: it ends with
// the run, whatever ends it, with no game window behind it, and its OK ends
// the program with the start's code (its lines and the drivers it shows
// under: start_box_text_test.cpp).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/start_box.h"
#include "tests/host/host_runner.h"
#include "tests/host/x_server.h"
#include "tests/support/no_display.h"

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

struct KestruneWindow {
    std::string id;
    int width = 0;
    int height = 0;
};

// The windows named Kestrune on the server, from its whole tree: SDL's box
// gives its name as UTF-8, which xdotool's search does not read.
std::vector<KestruneWindow> kestrune_windows(const XServer& server)
{
    std::vector<KestruneWindow> windows;
    std::stringstream tree(command_output(server.x("xwininfo -root -tree")));
    for (std::string line; std::getline(tree, line);) {
        size_t at = line.find("\"Kestrune\": ");
        if (at == std::string::npos)
            continue;
        KestruneWindow window;
        std::stringstream(line) >> window.id;
        size_t size = line.find(")  ", at);
        if (size != std::string::npos &&
            std::sscanf(line.c_str() + size + 3, "%dx%d", &window.width, &window.height) == 2)
            windows.push_back(window);
    }
    return windows;
}

// The game's window may come before the box; the box is of another size.
bool is_game_window(const KestruneWindow& window)
{
    return window.width == 960 && window.height == 720;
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
            // A box would wait for its reader until the run is killed.
            HostRun run =
                runner.run(usage ? std::vector<std::string>{} : std::vector<std::string>{"/no/such"}, 120);
            EXPECT_EQ(run.exit_code, usage ? 2 : 1) << run.err;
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
        std::vector<KestruneWindow> shown;
        bool up = within(60, [&] {
            shown = kestrune_windows(server);
            return std::any_of(shown.begin(), shown.end(),
                               [](const KestruneWindow& window) { return !is_game_window(window); }) ||
                   !running(child);
        });
        ASSERT_TRUE(up && running(child)) << "no box: " << read_all(runner.path(".stderr"));
        // The box is the only window, it fits, and it waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        shown = kestrune_windows(server);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_LE(shown[0].width, 1280);
        EXPECT_LE(shown[0].height, 1024);
        EXPECT_FALSE(is_game_window(shown[0])) << "the game's window";
        EXPECT_TRUE(running(child)) << "the box did not wait";

        // A signal the box did not take would leave it waiting for its
        // reader until the run is killed.
        kill(child, ending.signal);
        HostRun run = runner.wait(child, 120);
        EXPECT_EQ(run.exit_code, ending.exit_code == 0 ? (usage ? 2 : 1) : ending.exit_code) << run.err;
        // Standard error keeps the lines whole.
        if (usage) {
            EXPECT_EQ(run.err, HOST_USAGE_TEXT);
        } else {
            EXPECT_NE(run.err.find("not all in " + folder + " (SUNDRY.EXE"), std::string::npos) << run.err;
        }
        EXPECT_TRUE(within(60, [&] { return kestrune_windows(server).empty(); }))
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

// Whether the window is mapped, so that the screen shows it.
bool viewable(const XServer& server, const KestruneWindow& window)
{
    return command_output(server.x("xwininfo -id " + window.id)).find("IsViewable") != std::string::npos;
}

// A start whose files are missing, with and without a window manager: no
// game window is on the screen at any look, neither while the game is
// looking for its files (the stub holds the run there until the test has
// looked twenty times) nor after, until the box shows.
TEST(StartBox, NoGameWindowIsSeenBeforeTheBox)
{
    for (bool manager : {false, true}) {
        SCOPED_TRACE(manager ? "under a window manager" : "without a window manager");
        HostRunner runner;
        XServer server(runner, "1280x1024x24", manager);
        if (!server.started())
            GTEST_SKIP() << "Xvfb, xdotool, xwininfo, xprop or openbox is not installed, or did not start";
        runner.set_env("PATH", put_zenity(runner));
        runner.set_game([](HostInterface*) {
            sdl_libraries_child = 1;
            stub_say("looking for the files");
            while (access("looked", F_OK) != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return -1;
        });
        pid_t child = runner.start({"/no/such"});
        int looks = 0;
        std::vector<std::string> game_windows;
        auto look = [&] {
            ++looks;
            for (const KestruneWindow& window : kestrune_windows(server)) {
                if (is_game_window(window) && viewable(server, window))
                    game_windows.push_back(window.id);
            }
        };
        bool in_game = within(60, [&] {
            return read_all(runner.path(".stderr")).find("stub: looking") != std::string::npos ||
                   !running(child);
        });
        ASSERT_TRUE(in_game && running(child)) << read_all(runner.path(".stderr"));
        for (int i = 0; i < 20; ++i) {
            look();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        runner.write_file("looked", "");
        bool box = within(60, [&] {
            look();
            std::vector<KestruneWindow> shown = kestrune_windows(server);
            return std::any_of(
                       shown.begin(), shown.end(),
                       [&](const KestruneWindow& w) { return !is_game_window(w) && viewable(server, w); }) ||
                   !running(child);
        });
        EXPECT_TRUE(box && running(child)) << "no box: " << read_all(runner.path(".stderr"));
        EXPECT_TRUE(game_windows.empty())
            << "a game window at " << game_windows.size() << " of " << looks << " looks";
        kill(child, SIGTERM);
        HostRun run = runner.wait(child, 30);
        EXPECT_EQ(run.exit_code, 1) << run.err;
    }
}

// Waits for a failing start's box to show, the run still going, and
// presses its OK as the player does, with Return. Only the server is
// looked at: the run is whatever `running` asks, so that a Windows build
// under Wine is pressed the same way.
testing::AssertionResult press_ok_on_the_box(const XServer& server, const std::function<bool()>& running)
{
    std::string box;
    bool up = within(60, [&] {
        for (const KestruneWindow& window : kestrune_windows(server)) {
            // Keys reach the box once it is mapped.
            if (!is_game_window(window) &&
                command_output(server.x("xwininfo -id " + window.id)).find("IsViewable") !=
                    std::string::npos) {
                box = window.id;
                return true;
            }
        }
        return !running();
    });
    if (!up)
        return testing::AssertionFailure() << "no box within 60 s";
    if (!running())
        return testing::AssertionFailure()
               << (box.empty() ? "the run ended with no box" : "the box did not wait");
    std::string out = command_output(server.x("xdotool key --window " + box + " Return"));
    if (!out.empty())
        return testing::AssertionFailure() << "xdotool: " << out;
    return testing::AssertionSuccess();
}

// The program itself on the server, in the runner's folder, its standard
// error where the runner's wait reads it.
pid_t start_program(const HostRunner& runner, const XServer& server,
                    const std::vector<std::string>& arguments)
{
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        int fd = open(runner.path(".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        close(fd);
        if (chdir(runner.folder().c_str()) != 0)
            _exit(97);
        test_drop_display();
        setenv("DISPLAY", server.name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // What the libraries keep for a user goes with the folder.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            setenv(name, runner.folder().c_str(), 1);
        std::vector<std::string> strings{TESSARIN_PROGRAM};
        strings.insert(strings.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& s : strings)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        execv(TESSARIN_PROGRAM, argv.data());
        _exit(98);
    }
    return child;
}

// OK on a failing start's box ends the program with the start's code, in
// moments, and takes every window of the run with it.
TEST(StartBoxOk, EndsTheRunWithItsCodeAndLeavesNoWindow)
{
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        int exit_code;
    };
    const Case cases[] = {{"the files missing", {"/no/such"}, 1}, {"the usage", {}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HostRunner runner;
        XServer server(runner, "1280x1024x24", true);
        if (!server.started())
            GTEST_SKIP() << "Xvfb, xdotool, xwininfo, xprop or openbox is not installed, or did not start";
        pid_t child = start_program(runner, server, c.arguments);
        testing::AssertionResult pressed = press_ok_on_the_box(server, [&] { return running(child); });
        if (!pressed) {
            kill(child, SIGKILL);
            ADD_FAILURE() << pressed.message() << ": " << runner.wait(child).err;
            continue;
        }
        // An OK the box did not act on would leave the run waiting until
        // it is killed.
        HostRun run = runner.wait(child, 120);
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        EXPECT_TRUE(within(60, [&] { return kestrune_windows(server).empty(); }))
            << "left on the screen: " << command_output(server.x("xwininfo -root -tree"));
    }
}

} // namespace
