// The host's tests that stay Linux's, named here on Windows as skipped
// cases with the reason, so that a Windows run shows what it did not test.
// Each stands for the suite or the cases of the file it names.
#include <gtest/gtest.h>

namespace {

TEST(LeftOutOnWindows, HostRunnerChild)
{
    GTEST_SKIP() << "host_runner_test.cpp: the forked child's environment; Windows' runner has no fork, and "
                    "its child is the test binary itself";
}

TEST(LeftOutOnWindows, HostRecordingsKilledOrLimited)
{
    GTEST_SKIP() << "runtime_posix_test.cpp: a run killed with SIGKILL on its way, and a file-size limit "
                    "through a run; Windows has neither signals nor a file-size limit";
}

TEST(LeftOutOnWindows, FirstRun)
{
    GTEST_SKIP() << "first_run_test.cpp: forks and execs the real program as a Linux one, under a "
                    "file-size limit";
}

TEST(LeftOutOnWindows, StartBoxOnTheScreen)
{
    GTEST_SKIP() << "start_box_test.cpp: the box on the tests' own X server (Xvfb, xdotool, a window "
                    "manager), ended by POSIX signals; its text and drivers: start_box_text_test.cpp";
}

TEST(LeftOutOnWindows, HostWindowAndWindowTrips)
{
    GTEST_SKIP() << "window_test.cpp: real windows under Xvfb and X window managers, with xdotool's keys";
}

} // namespace
