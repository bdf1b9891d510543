// A real window under Xvfb: a real key press reaches the game, and the
// screen shows what the game drew. Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "machine/pc/memory.h"
#include "machine/pc/vga.h"
#include "tests/host/host_runner.h"

// The X libraries SDL loads keep allocations past SDL_Quit, which unloads
// them; the leak check is off in the child that runs the X11 window only.
static int x11_child = 0;
extern "C" int __lsan_is_turned_off()
{
    return x11_child;
}

namespace {

bool file_exists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string command_output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

uint32_t xwd_field(const std::string& fb, int index, bool big_endian)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t byte = static_cast<uint8_t>(fb[index * 4 + (big_endian ? i : 3 - i)]);
        value = (value << 8) | byte;
    }
    return value;
}

// Pixels of the colour on Xvfb's screen, read from its XWD frame buffer file.
long count_screen_pixels(const std::string& fb, uint32_t rgb)
{
    if (fb.size() < 100)
        return -1;
    bool big_endian = xwd_field(fb, 0, true) < 0x10000;
    uint32_t header_size = xwd_field(fb, 0, big_endian);
    uint32_t width = xwd_field(fb, 4, big_endian);
    uint32_t height = xwd_field(fb, 5, big_endian);
    uint32_t bits = xwd_field(fb, 11, big_endian);
    uint32_t line = xwd_field(fb, 12, big_endian);
    uint32_t colours = xwd_field(fb, 19, big_endian);
    size_t image = header_size + static_cast<size_t>(colours) * 12;
    if (bits != 32 || image + static_cast<size_t>(line) * height > fb.size())
        return -1;
    long count = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            size_t at = image + static_cast<size_t>(y) * line + x * 4;
            uint32_t pixel = static_cast<uint8_t>(fb[at]) | (static_cast<uint8_t>(fb[at + 1]) << 8) |
                             (static_cast<uint8_t>(fb[at + 2]) << 16);
            count += pixel == rgb ? 1 : 0;
        }
    }
    return count;
}

void fill_screen(uint8_t index)
{
    for (uint32_t i = 0; i < 64000; ++i)
        *pc_mem(0xA000, static_cast<uint16_t>(i)) = index;
}

bool done_written(HostInterface*)
{
    return access("done", F_OK) == 0;
}

// Presents frames until done or the seconds pass.
bool present_until(HostInterface* host, bool (*done)(HostInterface*), int seconds = 10)
{
    for (int f = 0; f < seconds * 70; ++f) {
        host->present_frame(host->user_data);
        if (done(host))
            return true;
        host->sleep_until(host->user_data, host->now_us(host->user_data) + 14268);
    }
    return false;
}

// An X server of the test's own with no window manager, its frame buffer
// file in the folder given; stopped on every way out, a failed assertion too.
class XServer {
  public:
    // The runner's host is pointed at it, through SDL's X11 driver; where
    // Xvfb or xdotool is missing nothing starts.
    XServer(HostRunner& runner, const char* screen)
    {
        if (!file_exists("/usr/bin/Xvfb") || !file_exists("/usr/bin/xdotool"))
            return;
        const std::string folder = runner.folder();
        int display = 40 + static_cast<int>(getpid() % 400);
        while (file_exists("/tmp/.X11-unix/X" + std::to_string(display)))
            ++display;
        name_ = ":";
        name_ += std::to_string(display);
        pid_ = fork();
        if (pid_ == 0) {
            // The server must not hold the test's output open: a runner that
            // waits for its end would wait for the server too.
            int null = open("/dev/null", O_RDWR);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execl("/usr/bin/Xvfb", "Xvfb", name_.c_str(), "-screen", "0", screen, "-fbdir", folder.c_str(),
                  "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
        for (int i = 0; i < 100 && !file_exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        started_ = file_exists(socket);
        runner.set_env("DISPLAY", name_);
        runner.set_env("SDL_VIDEODRIVER", "x11");
    }
    ~XServer()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool started() const { return started_; }
    const std::string& name() const { return name_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
    bool started_ = false;
};

// The host's standard error once it holds the line, or after the seconds.
std::string wait_for_line(const HostRunner& runner, const std::string& line, int seconds)
{
    std::string err = read_all(runner.path(".stderr"));
    for (int i = 0; i < seconds * 10 && err.find(line) == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        err = read_all(runner.path(".stderr"));
    }
    return err;
}

// Ends a stub game that presents until the flag file, and its host.
HostRun finish(HostRunner& runner, int child)
{
    runner.write_file("done", "");
    return runner.wait(child);
}

// A loaded machine may take many seconds to start the host: the window is
// looked for once the game has run, so that a slow start and a window that
// cannot be found fail apart. Empty, with the reason, when it is not there.
std::string find_window(HostRunner& runner, int child, const XServer& server, std::string* failure)
{
    std::string err = wait_for_line(runner, "stub: shown", 90);
    if (err.find("stub: shown") == std::string::npos) {
        HostRun run = finish(runner, child);
        *failure = "the host did not start in 90 s (exit " + std::to_string(run.exit_code) + "): " + run.err;
        return "";
    }
    std::string window;
    for (int i = 0; i < 300 && window.empty(); ++i) {
        window = command_output("DISPLAY=" + server.name() +
                                " xdotool search --name '^Kestrune$' 2>/dev/null | head -1");
        if (window.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (window.empty()) {
        std::string tree =
            command_output("DISPLAY=" + server.name() + " xwininfo -root -tree 2>&1 | head -20");
        HostRun run = finish(runner, child);
        *failure = "no window named Kestrune; the server's windows:\n" + tree + "\nthe host: " + run.err;
        return "";
    }
    window.erase(window.find_last_not_of("\n") + 1);
    return window;
}

// The red and the black of Xvfb's screen.
struct ScreenColours {
    long red = -1;
    long black = -1;
};

// Once the screen shows this much red, or after the seconds: the server
// takes a switch of the window's size a while after the host asks for it.
ScreenColours wait_for_red(const HostRunner& runner, long red, int seconds)
{
    ScreenColours seen;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (seen.red != red && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::string fb = read_all(runner.path("Xvfb_screen0"));
        seen.red = count_screen_pixels(fb, 0xFF0000);
        seen.black = count_screen_pixels(fb, 0x000000);
    }
    return seen;
}

std::string window_geometry(const XServer& server, const std::string& window)
{
    return command_output("DISPLAY=" + server.name() + " xdotool getwindowgeometry " + window + " 2>&1");
}

void set_red(uint8_t index)
{
    vga_dac[index][0] = 63;
    vga_dac[index][1] = 0;
    vga_dac[index][2] = 0;
}

TEST(HostWindow, ARealKeyPressAndTheWindowsPicture)
{
    HostRunner runner;
    XServer server(runner, "1024x768x24");
    if (!server.started())
        GTEST_SKIP() << "Xvfb or xdotool is not installed, or Xvfb did not start";

    runner.set_game([](HostInterface* host) {
        x11_child = 1;
        stub_draw_card();
        host->present_frame(host->user_data);
        stub_say("shown");
        bool got = present_until(host, [](HostInterface* h) { return h->key_available(h->user_data) != 0; });
        stub_say("key %04X", got ? host->key_read(host->user_data) : 0);
        set_red(3);
        fill_screen(3);
        host->present_frame(host->user_data);
        stub_say("ready");
        present_until(host, done_written);
        return 0;
    });
    int child = runner.start({"."});
    std::string failure;
    std::string window = find_window(runner, child, server, &failure);
    if (window.empty())
        FAIL() << failure;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Under load the window may not take the focus at once: press again
    // until the game has read a key.
    std::string err;
    for (int i = 0; i < 20 && err.find("stub: key") == std::string::npos; ++i) {
        std::system(
            ("DISPLAY=" + server.name() + " xdotool windowfocus --sync " + window + " key Return 2>/dev/null")
                .c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        err = read_all(runner.path(".stderr"));
    }

    wait_for_line(runner, "stub: ready", 10);
    // A few frames more for the server to take the picture.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    long red = count_screen_pixels(read_all(runner.path("Xvfb_screen0")), 0xFF0000);
    HostRun run = finish(runner, child);

    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("stub: key 1C0D"), std::string::npos) << run.err;
    // The 960 by 720 window, all of it the game's red picture.
    EXPECT_GE(red, 960L * 700) << run.err;
}

// Started full screen with no window manager to carry out the request: the
// whole screen is the window, the game's picture scaled into it; Alt+Enter
// gives back the window at its own size.
TEST(HostWindow, StartedFullScreenTheScreenShowsTheWholePicture)
{
    HostRunner runner;
    XServer server(runner, "1280x1024x24");
    if (!server.started())
        GTEST_SKIP() << "Xvfb or xdotool is not installed, or Xvfb did not start";

    runner.write_file("Tessarin.ini", "[General]\nstart_fullscreen = true\n");
    runner.set_game([](HostInterface* host) {
        x11_child = 1;
        set_red(3);
        fill_screen(3);
        host->present_frame(host->user_data);
        stub_say("shown");
        present_until(host, done_written, 120);
        return 0;
    });
    int child = runner.start({"."});
    std::string failure;
    std::string window = find_window(runner, child, server, &failure);
    if (window.empty())
        FAIL() << failure;

    // The 4:3 picture on the 5:4 screen: as wide as the screen, 1280 / 320 =
    // 4 times its 240 lines high, black bars above and below. In the window,
    // 960 by 720, it is all of it.
    constexpr long SCREEN = 1280L * 1024;
    constexpr long FULL = 1280L * (240 * 1280 / 320);
    constexpr long WINDOW = 960L * 720;
    ScreenColours full = wait_for_red(runner, FULL, 20);
    std::string full_geometry = window_geometry(server, window);
    // The pointer goes off the window, where it is shown again. A press lost
    // under load leaves the full screen as it was: only then is it made again.
    ScreenColours windowed = full;
    for (int i = 0; i < 3 && windowed.red == FULL; ++i) {
        std::system(("DISPLAY=" + server.name() + " xdotool mousemove 0 0 windowfocus --sync " + window +
                     " key alt+Return 2>/dev/null")
                        .c_str());
        windowed = wait_for_red(runner, WINDOW, 10);
    }
    std::string windowed_geometry = window_geometry(server, window);
    HostRun run = finish(runner, child);

    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(full.red, FULL) << full_geometry << run.err;
    EXPECT_EQ(full.black, SCREEN - FULL) << full_geometry;
    // Back in its own place, in the middle of the screen.
    EXPECT_EQ(windowed.red, WINDOW) << windowed_geometry;
    EXPECT_NE(windowed_geometry.find("Position: 160,152"), std::string::npos) << windowed_geometry;
    EXPECT_NE(windowed_geometry.find("Geometry: 960x720"), std::string::npos) << windowed_geometry;
}

} // namespace
