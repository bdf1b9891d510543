// Whether a window manager places the window: SDL only asks one for the
// full screen and takes it as done. On an X display with none, nobody
// carries the request out, and the host must place the window itself.
// Apart from the other host files: Xlib's header defines names they use.
#include <SDL.h>
#include <SDL_syswm.h>

#include "host/host.h"

bool host_window_manager_present(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return true;
    // The library SDL itself has loaded; a window manager owns the screen's
    // WM_Sn selection (ICCCM 2.0).
    static void* xlib = SDL_LoadObject("libX11.so.6");
    if (xlib == nullptr)
        return true;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using SelectionOwner = ::Window (*)(Display*, Atom);
    using DefaultScreenOf = int (*)(Display*);
    auto intern = reinterpret_cast<InternAtom>(SDL_LoadFunction(xlib, "XInternAtom"));
    auto owner = reinterpret_cast<SelectionOwner>(SDL_LoadFunction(xlib, "XGetSelectionOwner"));
    auto screen = reinterpret_cast<DefaultScreenOf>(SDL_LoadFunction(xlib, "XDefaultScreen"));
    if (intern == nullptr || owner == nullptr || screen == nullptr)
        return true;
    Display* display = info.info.x11.display;
    char name[16];
    SDL_snprintf(name, sizeof name, "WM_S%d", screen(display));
    return owner(display, intern(display, name, False)) != 0;
#else
    (void)window;
    return true;
#endif
}
