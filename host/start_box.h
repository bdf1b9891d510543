// The box of a start that fails (the usage text, the game's missing files):
// shown only where a video driver draws on a display, from a process of its
// own that ends with the run, its lines wrapped to fit the screen.
#pragma once

#include <string>

// Whether a box can be seen. driver: SDL's current video driver, or null
// before SDL is started (then SDL_VIDEODRIVER and the displays decide).
bool host_box_can_show(const char* driver);

// The text with every line longer than columns broken at a blank or after a
// separator of a path, or else at columns; a broken line's rest keeps its
// indentation.
std::string host_wrap_box_text(const std::string& text, int columns);

// The columns a box of SDL's X11 font may take on a screen this many pixels
// wide, even in its widest letters (20 to 100); on Windows at most what
// Wine's box of its own width holds.
int host_box_columns(int screen_width);

// Blocks SIGTERM and SIGINT until the box takes them: called before the
// end sequence quits SDL, whose handlers would swallow them.
void host_box_hold_signals();

// Shows the box and waits until it is closed. SIGTERM or SIGINT ends the wait
// at once, the box with it; a run killed outright takes the box along too.
// SDL must not hold a window or a display open here: the box's process
// would keep them on the screen. The caller exits after it.
void host_show_start_box(const char* text, const char* driver);

// Before SDL starts: where the Wayland driver cannot reach a display,
// SDL's list of video drivers leaves it out, so that its failed connection
// prints nothing. A video driver the user chose is left alone.
void host_choose_video_drivers();
