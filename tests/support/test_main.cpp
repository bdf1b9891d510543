// The tests' main: SDL runs headless (no window, no sound device) unless
// the caller says otherwise, and on no display whatever the caller's; then
// GoogleTest runs the cases. Run as a test's second process, it plays that
// role instead.
#include <gtest/gtest.h>

#include "os/os.h"
#include "tests/support/no_display.h"
#include "tests/support/test_child.h"

int main(int argc, char** argv)
{
    if (int code = test_child_role(argc, argv); code >= 0)
        return code;
    test_drop_display();
    for (const char* name : {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER"}) {
        if (os_getenv(name) == nullptr)
            os_setenv(name, "dummy");
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
