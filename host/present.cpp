// The game's 320x200 indexed picture through the DAC to ARGB, the menu over
// it, and SDL's renderer scaling it sharp, fuzzy or blurry.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/menu.h"
#include "host/present_calls.h"
#include "machine/pc/user_file.h"
#include "machine/programs/host_seam.h"
#include "os/os.h"

uint32_t frame_pixels[FRAME_PIXELS];
SDL_Texture* frame_texture = nullptr;
SDL_Texture* fuzzy_target = nullptr;
bool host_headless = false;
int32_t draw_count = 0;

namespace {

// In fast mode the game's pictures come far faster than a window shows
// them: it gets at most about 60 of them a wall second. The menu runs on
// the real clock and is shown at its own pace.
constexpr uint64_t FAST_LOOK_US = 16667;

uint8_t planar_picture[FRAME_PIXELS];
// The window is made hidden and shown once, at the first present: the game
// has loaded its files by then. Later hides (the player's) are left alone.
bool window_revealed = false;

// What the window shows: the indexed picture and the DAC it was made of,
// and with the menu over it the whole picture. Nothing is uploaded or
// drawn again while they stand still, unless the window lost it.
struct Shown {
    bool current = false;
    bool menu = false;
    uint8_t indexed[FRAME_PIXELS];
    uint8_t dac[256][3];
    uint32_t pixels[FRAME_PIXELS];
};
Shown shown;
uint64_t last_look_us = 0;

bool look_at_window(bool menu)
{
    if (!host_renderer)
        return false;
    if (!fast_mode || menu || !shown.current)
        return true;
    uint64_t now = host_time_us();
    if (now - last_look_us < FAST_LOOK_US)
        return false;
    last_look_us = now;
    return true;
}

// Whether the window shows this picture already; with the menu over it,
// the picture of frame_pixels.
bool window_shows(const uint8_t* indexed, bool menu)
{
    return shown.current && shown.menu == menu &&
           std::memcmp(indexed, shown.indexed, sizeof shown.indexed) == 0 &&
           std::memcmp(vga_dac, shown.dac, sizeof shown.dac) == 0 &&
           (!menu || std::memcmp(frame_pixels, shown.pixels, sizeof shown.pixels) == 0);
}

void record_shown(const uint8_t* indexed, bool menu)
{
    shown.current = true;
    shown.menu = menu;
    std::memcpy(shown.indexed, indexed, sizeof shown.indexed);
    std::memcpy(shown.dac, vga_dac, sizeof shown.dac);
    if (menu)
        std::memcpy(shown.pixels, frame_pixels, sizeof shown.pixels);
}

void make_picture(const uint8_t* indexed)
{
    host_frame_to_argb(indexed, frame_pixels);
    host_menu_overlay(frame_pixels);
}

// False when SDL could not draw the picture (a lost texture, say): then
// nothing is presented, and the window keeps what it showed.
bool draw_frame()
{
    const HostDrawCalls& sdl = host_draw_calls;
    bool ok = sdl.update_texture(frame_texture, nullptr, frame_pixels, FRAME_WIDTH * 4) == 0 &&
              sdl.render_clear(host_renderer) == 0;
    if (ok && fuzzy_target) {
        ok = sdl.set_render_target(host_renderer, fuzzy_target) == 0 &&
             sdl.render_copy(host_renderer, frame_texture, nullptr, nullptr) == 0;
        ok = sdl.set_render_target(host_renderer, nullptr) == 0 && ok &&
             sdl.render_copy(host_renderer, fuzzy_target, nullptr, nullptr) == 0;
    } else if (ok) {
        ok = sdl.render_copy(host_renderer, frame_texture, nullptr, nullptr) == 0;
    }
    if (!ok)
        return false;
    sdl.render_present(host_renderer);
    ++draw_count;
    return true;
}

} // namespace

bool host_video_shows_nothing(const char* driver)
{
    // evdev is the dummy driver with the evdev input.
    return driver && (SDL_strcasecmp(driver, "dummy") == 0 || SDL_strcasecmp(driver, "offscreen") == 0 ||
                      SDL_strcasecmp(driver, "evdev") == 0);
}

void host_renderer_open()
{
    host_renderer = SDL_CreateRenderer(host_window, -1, SDL_RENDERER_ACCELERATED);
    if (!host_renderer)
        host_renderer = SDL_CreateRenderer(host_window, -1, 0);
    if (!host_renderer) {
        std::fprintf(stderr, "tessarin: cannot create the renderer: %s\n", SDL_GetError());
        host_shutdown(1);
    }
    // The software renderer waits for the refresh unless told not to.
    SDL_RenderSetVSync(host_renderer, 0);
    host_video_setup();
}

void host_present_redraw()
{
    shown.current = false;
}

void host_present_window_event(const SDL_Event& event)
{
    if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
        shown.current = false;
        return;
    }
    if (event.type != SDL_WINDOWEVENT)
        return;
    switch (event.window.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        shown.current = false;
        break;
    default:
        break;
    }
}

void host_video_setup()
{
    // The scaling changed, or the window went to or from the full screen.
    shown.current = false;
    if (!host_renderer)
        return;
    SDL_RenderSetLogicalSize(host_renderer, 320, host_settings.use_correct_aspect_ratio ? 240 : 200);
    SDL_RenderSetIntegerScale(host_renderer, host_settings.use_integer_scaling ? SDL_TRUE : SDL_FALSE);
    if (frame_texture)
        SDL_DestroyTexture(frame_texture);
    if (fuzzy_target)
        SDL_DestroyTexture(fuzzy_target);
    frame_texture = nullptr;
    fuzzy_target = nullptr;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY,
                host_settings.scaling_type == SCALING_BLURRY ? "linear" : "nearest");
    frame_texture = SDL_CreateTexture(host_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      FRAME_WIDTH, FRAME_HEIGHT);
    if (host_settings.scaling_type == SCALING_FUZZY) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        fuzzy_target = SDL_CreateTexture(host_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                         2 * FRAME_WIDTH, 2 * FRAME_HEIGHT);
        if (!fuzzy_target)
            std::fprintf(stderr, "tessarin: no render target (%s): sharp scaling\n", SDL_GetError());
    }
}

const uint8_t* host_indexed_frame()
{
    if (planar_mode) {
        vga_frame_to_indexed(planar_picture);
        return planar_picture;
    }
    return pc_mem(0xA000, 0);
}

void host_frame_to_argb(const uint8_t* indexed, uint32_t* argb)
{
    // One table of the 256 colours, then one lookup a pixel.
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        uint32_t r = vga_dac[i][0] & 0x3Fu;
        uint32_t g = vga_dac[i][1] & 0x3Fu;
        uint32_t b = vga_dac[i][2] & 0x3Fu;
        colours[i] = 0xFF000000u | ((r * 4 + r / 16) << 16) | ((g * 4 + g / 16) << 8) | (b * 4 + b / 16);
    }
    for (int i = 0; i < FRAME_PIXELS; ++i)
        argb[i] = colours[indexed[i]];
}

bool host_write_ppm(const char* path, const uint32_t* argb)
{
    std::string temporary;
    FILE* file = pc_user_file_open(path, ".tmp", &temporary);
    if (!file) {
        std::fprintf(stderr, "tessarin: cannot write %s: %s\n", path, os_error_text(errno).c_str());
        return false;
    }
    static uint8_t bytes[FRAME_PIXELS * 3];
    for (int i = 0; i < FRAME_PIXELS; ++i) {
        bytes[3 * i] = static_cast<uint8_t>(argb[i] >> 16);
        bytes[3 * i + 1] = static_cast<uint8_t>(argb[i] >> 8);
        bytes[3 * i + 2] = static_cast<uint8_t>(argb[i]);
    }
    bool ok = std::fputs("P6 320 200 255\n", file) >= 0;
    ok = ok && std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
    int error = ok ? 0 : errno;
    if (std::fclose(file) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = os_replace(temporary.c_str(), path);
    if (error != 0) {
        os_remove(temporary.c_str());
        std::fprintf(stderr, "tessarin: cannot write %s: %s\n", path, os_error_text(error).c_str());
        return false;
    }
    return true;
}

// The picture is made only when something uses it: the window, when it
// does not show it already, or a picture dump of this present.
void host_present()
{
    ++present_count;
    if (!window_revealed && host_window) {
        window_revealed = true;
        SDL_ShowWindow(host_window);
    }
    bool dump = host_present_wants_picture();
    bool menu = host_menu_is_open() != 0;
    bool look = look_at_window(menu);
    const uint8_t* indexed = nullptr;
    bool draw = false;
    if (dump || look) {
        indexed = host_indexed_frame();
        // With the menu the window's record is of the whole picture.
        bool made = dump || menu;
        if (made)
            make_picture(indexed);
        draw = look && !window_shows(indexed, menu);
        if (draw && !made)
            make_picture(indexed);
    }
    host_present_automation();
    if (draw) {
        if (draw_frame())
            record_shown(indexed, menu);
        else
            shown.current = false;
    }
}

void host_present_reset()
{
    std::memset(frame_pixels, 0, sizeof frame_pixels);
    frame_texture = nullptr;
    fuzzy_target = nullptr;
    host_headless = false;
    draw_count = 0;
    host_draw_calls = HOST_SDL_DRAW_CALLS;
    shown.current = false;
    shown.menu = false;
    last_look_us = 0;
    window_revealed = false;
}
