// The tests' main: SDL runs headless (no window, no sound device) unless
// the caller says otherwise, and on no display whatever the caller's; then
// GoogleTest runs the cases.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/no_display.h"

int main(int argc, char** argv)
{
    test_drop_display();
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
