// An X server of a test's own (Xvfb), with or without a window manager,
// and the small helpers the tests that look at its screen share.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/host/host_runner.h"

// The system libraries SDL loads (X11's, D-Bus) keep allocations past
// SDL_Quit, which unloads them; a child that ran SDL on them sets this, and
// its leak check is off.
extern int sdl_libraries_child;

bool file_exists(const std::string& path);
std::string read_all(const std::string& path);
std::string command_output(const std::string& command);

// Xvfb with its frame buffer file in the runner's folder, with or without
// a window manager (openbox, a stacking one that frames its windows);
// stopped on every way out, a failed assertion too.
class XServer {
  public:
    // The runner's host is pointed at it, through SDL's X11 driver; where
    // Xvfb, xdotool, xwininfo or the window manager is missing nothing starts.
    XServer(HostRunner& runner, const char* screen, bool window_manager = false);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool started() const { return started_; }
    const std::string& name() const { return name_; }
    // A command line run on this display.
    std::string x(const std::string& command) const { return "DISPLAY=" + name_ + " " + command + " 2>&1"; }

  private:
    pid_t server_ = -1;
    pid_t manager_ = -1;
    std::string name_;
    bool started_ = false;
};
