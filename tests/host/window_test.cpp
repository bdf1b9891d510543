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
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "host/host.h"
#include "machine/pc/memory.h"
#include "machine/pc/vga.h"
#include "tests/host/host_runner.h"
#include "tests/host/x_server.h"

namespace {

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
        sdl_libraries_child = 1;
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

// The inside of a window's frame, where its picture is.
struct Place {
    int x = -1, y = -1, w = -1, h = -1;
    bool operator==(const Place&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Place& place)
{
    return out << place.w << "x" << place.h << " at " << place.x << "," << place.y;
}

int number_after(const std::string& text, const std::string& label)
{
    size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

// The red picture, and each change of the window's state as the host holds
// it: full screen or not, and whether the pointer shows.
int trip_game(HostInterface* host)
{
    sdl_libraries_child = 1;
    set_red(3);
    fill_screen(3);
    host->present_frame(host->user_data);
    stub_say("shown");
    int said = -1;
    for (int f = 0; f < 280 * 70 && !done_written(host); ++f) {
        int full = (SDL_GetWindowFlags(host_window) & SDL_WINDOW_FULLSCREEN) != 0 ? 1 : 0;
        int pointer = SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE ? 1 : 0;
        if (full * 2 + pointer != said) {
            said = full * 2 + pointer;
            stub_say("state full %d pointer %d", full, pointer);
        }
        host->present_frame(host->user_data);
        host->sleep_until(host->user_data, host->now_us(host->user_data) + 14268);
    }
    return 0;
}

// The whole screen, and the 4:3 picture on it: as wide as the 5:4 screen,
// 1280 / 320 = 4 times its 240 lines high, black bars above and below. A
// 4:3 window is all picture.
constexpr int SCREEN_W = 1280, SCREEN_H = 1024;
constexpr long FULL_RED = 1280L * (240 * 1280 / 320);
constexpr long FULL_BLACK = 1L * SCREEN_W * SCREEN_H - FULL_RED;
const Place WHOLE_SCREEN{0, 0, SCREEN_W, SCREEN_H};

// What a user does with the window, on a bare display and under a window
// manager: Alt+Enter, the menu's "Start fullscreen", a move and a resize by
// hand. After each trip the window is back where it was, as large, all of
// it the picture; in the full screen the whole screen is.
class WindowTrips : public testing::TestWithParam<bool> {
  protected:
    void SetUp() override
    {
        server = std::make_unique<XServer>(runner, "1280x1024x24", GetParam());
        if (!server->started())
            GTEST_SKIP() << "Xvfb, xdotool, xwininfo, xprop or openbox is not installed, or did not start";
    }
    void TearDown() override
    {
        if (child > 0) {
            HostRun run = finish(runner, child);
            EXPECT_EQ(run.exit_code, 0) << run.err;
        }
    }

    // False, with the failure recorded, when the host's window is not found.
    bool start(const std::string& ini = "")
    {
        if (!ini.empty())
            runner.write_file("Tessarin.ini", ini);
        runner.set_game(trip_game);
        child = runner.start({"."});
        std::string failure;
        window = find_window(runner, child, *server, &failure);
        if (window.empty()) {
            child = -1;
            ADD_FAILURE() << failure;
            return false;
        }
        return true;
    }

    // The inside of the window placed at x,y: a window manager puts its
    // frame there, and the inside below and right of it by the frame's left
    // and top (none on a bare display).
    Place framed(int x, int y, int w, int h) const
    {
        std::string text = command_output(server->x("xprop -id " + window + " _NET_FRAME_EXTENTS"));
        int left = 0, right = 0, top = 0, bottom = 0;
        if (size_t at = text.find(" = "); at != std::string::npos)
            std::sscanf(text.c_str() + at, " = %d, %d, %d, %d", &left, &right, &top, &bottom);
        return {x + left, y + top, w, h};
    }
    // The window the host asks for, in the middle of the screen.
    Place centred() const { return framed((SCREEN_W - 960) / 2, (SCREEN_H - 720) / 2, 960, 720); }

    Place place() const
    {
        std::string info = command_output(server->x("xwininfo -id " + window));
        return {number_after(info, "Absolute upper-left X:"), number_after(info, "Absolute upper-left Y:"),
                number_after(info, "Width:"), number_after(info, "Height:")};
    }
    // The host's last word on its window: "full 1 pointer 0".
    std::string state() const
    {
        std::string err = read_all(runner.path(".stderr"));
        size_t at = err.rfind("stub: state ");
        if (at == std::string::npos)
            return "";
        at += std::strlen("stub: state ");
        return err.substr(at, err.find('\n', at) - at);
    }
    bool wait_for_state(const std::string& start, int seconds) const
    {
        for (int i = 0; i < seconds * 10 && state().rfind(start, 0) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return state().rfind(start, 0) == 0;
    }

    void press(const std::string& keys) const
    {
        std::system(
            server->x("xdotool windowfocus --sync " + window + " key --delay 150 " + keys + " >/dev/null")
                .c_str());
    }
    // Alt+Enter; pressed again when a press lost under load left the state.
    void alt_enter(bool full) const
    {
        for (int i = 0; i < 3; ++i) {
            press("alt+Return");
            if (wait_for_state(full ? "full 1" : "full 0", 10))
                return;
        }
    }
    // "Start fullscreen" on the menu's VISUALS page set on or off, and the
    // menu closed; done when the menu has written the setting.
    void menu_item(bool on) const
    {
        std::string written = std::string("start_fullscreen = ") + (on ? "true" : "false") + "\n";
        press(std::string("F4 Up Up Return Down Return ") + (on ? "Right" : "Left") + " F4");
        for (int i = 0; i < 200 && runner.read_file("Tessarin.cfg").find(written) == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_NE(runner.read_file("Tessarin.cfg").find(written), std::string::npos)
            << "the menu did not act";
    }

    // The window's place, the host's state and the screen's red and black
    // (black is counted only in the full screen).
    struct Seen {
        Place place;
        std::string state;
        ScreenColours screen;
    };
    Seen seen_now(bool full) const
    {
        std::string fb = read_all(runner.path("Xvfb_screen0"));
        return {
            place(), state(), {count_screen_pixels(fb, 0xFF0000), full ? count_screen_pixels(fb, 0) : -1}};
    }
    // Waits until the window and the screen show the state (the server and
    // a window manager take a switch a while after the host asks) and checks
    // that they still do a moment later, the step named.
    void expect(const Place& expected, bool full, const std::string& step)
    {
        // The picture fills the window; in the full screen the bars are all
        // black, with no pointer showing.
        const Seen wanted{expected,
                          full ? "full 1 pointer 0" : "full 0 pointer 1",
                          {full ? FULL_RED : 1L * expected.w * expected.h, full ? FULL_BLACK : -1}};
        auto right = [&](const Seen& s) {
            return s.place == wanted.place && s.state == wanted.state && s.screen.red == wanted.screen.red &&
                   s.screen.black == wanted.screen.black;
        };
        // SDL keeps the pointer where it was on the window as the window
        // moves; it goes back off the picture, since Xvfb draws a pointer
        // that shows into its screen.
        std::system(server->x("xdotool mousemove 0 0 >/dev/null").c_str());
        Seen seen;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (seen = seen_now(full); !right(seen) && std::chrono::steady_clock::now() < end;
             seen = seen_now(full))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (right(seen)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            seen = seen_now(full);
        }
        EXPECT_EQ(seen.place, wanted.place) << step;
        EXPECT_EQ(seen.state, wanted.state) << step;
        EXPECT_EQ(seen.screen.red, wanted.screen.red) << step << ": the picture";
        EXPECT_EQ(seen.screen.black, wanted.screen.black) << step << ": the bars, and no pointer";
    }
    // Trips by Alt+Enter, each back to the place.
    void trips(const Place& back, int count, const std::string& row)
    {
        for (int trip = 1; trip <= count; ++trip) {
            const std::string step = row + ", trip " + std::to_string(trip);
            alt_enter(true);
            expect(WHOLE_SCREEN, true, step + ", full screen");
            alt_enter(false);
            expect(back, false, step + ", back");
        }
    }

    HostRunner runner;
    std::unique_ptr<XServer> server;
    int child = -1;
    std::string window;
};

TEST_P(WindowTrips, StartedWindowedThreeTripsComeBackToThePlace)
{
    ASSERT_TRUE(start());
    const Place centre = centred();
    expect(centre, false, "the start");
    trips(centre, 3, "started windowed");
}

TEST_P(WindowTrips, MovedAndSizedByHandThenTwoTrips)
{
    ASSERT_TRUE(start());
    const Place centre = centred();
    expect(centre, false, "the start");
    std::system(
        server->x("xdotool windowsize " + window + " 800 600 windowmove " + window + " 300 200 >/dev/null")
            .c_str());
    // As a move by hand: the frame at 300,200 where a window manager frames it.
    const Place moved = framed(300, 200, 800, 600);
    expect(moved, false, "moved and sized by hand");
    trips(moved, 2, "moved by hand");
}

TEST_P(WindowTrips, StartedFullScreenComesBackToTheMiddle)
{
    ASSERT_TRUE(start("[General]\nstart_fullscreen = true\n"));
    expect(WHOLE_SCREEN, true, "the start");
    alt_enter(false);
    expect(centred(), false, "back from the start");
    trips(centred(), 2, "started full screen");
}

// The menu's item switches the window as Alt+Enter does; set while the
// window is full screen already, it changes nothing, and Alt+Enter then
// gives back the window as it was.
TEST_P(WindowTrips, TheMenusItemOnAndOffAndOnWhileFullScreen)
{
    ASSERT_TRUE(start());
    const Place centre = centred();
    expect(centre, false, "the start");
    for (int trip = 1; trip <= 2; ++trip) {
        const std::string step = "the menu's trip " + std::to_string(trip);
        menu_item(true);
        expect(WHOLE_SCREEN, true, step + ", on");
        menu_item(false);
        expect(centre, false, step + ", off");
    }
    alt_enter(true);
    expect(WHOLE_SCREEN, true, "Alt+Enter");
    menu_item(true);
    expect(WHOLE_SCREEN, true, "the item on in the full screen");
    alt_enter(false);
    expect(centre, false, "Alt+Enter back");
}

INSTANTIATE_TEST_SUITE_P(Displays, WindowTrips, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderAWindowManager" : "OnABareDisplay";
                         });

} // namespace
