// The X and Wayland display variables, removed from this process's
// environment: SDL in it, and every program it starts, then reach no screen
// (a message box opens on $DISPLAY whatever the video driver). A test that
// wants a display starts its own and names it afterwards.
#pragma once

#include "os/os.h"

inline void test_drop_display()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"})
        os_unsetenv(name);
}
