// The host runner's child gets a display only from the test: the caller's
// X and Wayland displays would show the host's windows and boxes on the
// developer's screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/host/host_runner.h"
#include "tests/support/no_display.h"

namespace {

const char* const DISPLAY_NAMES[] = {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"};

int report_display(HostInterface*)
{
    std::string text;
    for (const char* name : DISPLAY_NAMES) {
        const char* value = std::getenv(name);
        text += std::string(" ") + name + "=" + (value ? value : "-");
    }
    stub_say("display%s", text.c_str());
    // Only looked at: SDL's clean-up with a display named but none there
    // leaves what the leak check would report.
    std::fflush(nullptr);
    _exit(0);
}

TEST(HostRunnerChild, GetsADisplayOnlyFromTheTest)
{
    struct Case {
        const char* label;
        const char* named; // the test's own DISPLAY, if any
        const char* line;
    };
    const Case cases[] = {
        {"the caller's only", nullptr, "stub: display DISPLAY=- WAYLAND_DISPLAY=- WAYLAND_SOCKET=-\n"},
        {"the test's own", ":57", "stub: display DISPLAY=:57 WAYLAND_DISPLAY=- WAYLAND_SOCKET=-\n"},
    };
    // As a desktop's terminal hands them on.
    setenv("DISPLAY", ":0", 1);
    setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    setenv("WAYLAND_SOCKET", "9", 1);
    for (const Case& c : cases) {
        HostRunner runner;
        if (c.named)
            runner.set_env("DISPLAY", c.named);
        runner.set_game(report_display);
        HostRun run = runner.run({"."});
        EXPECT_EQ(run.exit_code, 0) << c.label << ": " << run.err;
        EXPECT_NE(run.err.find(c.line), std::string::npos) << c.label << ": " << run.err;
    }
    test_drop_display();
}

} // namespace
