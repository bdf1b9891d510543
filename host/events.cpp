// The host clock (real, less the time in the menu; or the fast mode's
// virtual clock), sleeping to a deadline, idling until a deadline or an
// event, and the SDL event pump with the menu's paused loop.
#include "host/host.h"
#include "host/menu.h"

uint64_t paused_us = 0;
uint64_t virtual_clock_us = 0;
int64_t fast_step_us = 20;

namespace {

constexpr uint32_t MENU_FRAME_US = 14285;

// The window's place before a full screen the host made itself, taken
// back after it; where a window manager made it, it takes back its own.
SDL_Rect windowed_place;
bool placed_by_host = false;

bool is_alt_enter(const SDL_Event& event)
{
    return event.type == SDL_KEYDOWN && (event.key.keysym.mod & KMOD_ALT) != 0 &&
           (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER);
}

// Joystick hot-plugging; true when the event was taken.
bool handle_device_event(const SDL_Event& event)
{
    if (event.type == SDL_JOYDEVICEADDED && !joystick_device && joystick_switch) {
        host_joystick_open(event.jdevice.which, false);
        return true;
    }
    if (event.type == SDL_JOYDEVICEREMOVED && joystick_device &&
        event.jdevice.which == SDL_JoystickInstanceID(joystick_device)) {
        host_joystick_close();
        return true;
    }
    return false;
}

void run_menu_loop()
{
    uint64_t t0 = host_time_us();
    if (audio_device)
        host_audio_queue.pause(audio_device, 1);
    uint64_t frame_time = t0;
    while (host_menu_is_open()) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                host_menu_close();
                host_shutdown(0);
            }
            host_present_window_event(event);
            if ((event.type == SDL_JOYDEVICEADDED || event.type == SDL_JOYDEVICEREMOVED) &&
                handle_device_event(event))
                continue;
            if (is_alt_enter(event)) {
                if (!event.key.repeat)
                    host_toggle_fullscreen();
                continue;
            }
            if (event.type == SDL_KEYUP) {
                bool extended = false;
                uint8_t code = host_scancode_to_set1(event.key.keysym.scancode, &extended);
                if (code != 0)
                    host_key_event(code, extended, false);
            }
            host_menu_handle_event(&event);
        }
        MenuResult result = host_menu_frame();
        if (result == MENU_RESULT_QUIT)
            host_shutdown(0);
        if (result == MENU_RESULT_PASS_KEY) {
            SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
            uint16_t modifiers = 0;
            host_menu_take_key(&scancode, &modifiers);
            bool extended = false;
            uint8_t code = host_scancode_to_set1(scancode, &extended);
            host_inject_key(host_bios_key_word(SDL_GetKeyFromScancode(scancode), modifiers), code, extended,
                            (modifiers & KMOD_ALT) != 0);
        } else if (result == MENU_RESULT_COMMAND) {
            uint16_t word = host_menu_take_command();
            uint8_t scan = static_cast<uint8_t>(word >> 8);
            host_inject_key(word, scan, false, !(scan >= 0x3B && scan <= 0x44));
        }
        host_present();
        uint64_t next = frame_time + MENU_FRAME_US;
        uint64_t now = host_time_us();
        if (now + 1000 < next) {
            SDL_Delay(static_cast<Uint32>((next - now) / 1000));
            frame_time = next;
        } else if (now > frame_time + MENU_FRAME_US + 100000) {
            frame_time = now;
        } else {
            frame_time = next;
        }
    }
    if (audio_device)
        host_audio_queue.pause(audio_device, 0);
    paused_us += host_time_us() - t0;
    joystick_wait_release = true;
}

} // namespace

uint64_t host_time_us()
{
    uint64_t counter = SDL_GetPerformanceCounter();
    uint64_t frequency = SDL_GetPerformanceFrequency();
    return (counter / frequency) * 1000000u + (counter % frequency) * 1000000u / frequency;
}

uint64_t host_now_us(void*)
{
    if (fast_mode) {
        virtual_clock_us += static_cast<uint64_t>(fast_step_us);
        fast_step_us = 20;
        return virtual_clock_us;
    }
    return host_time_us() - paused_us;
}

// The melee's speed calibration polls the clock in a tight loop: a short
// step gives it the passes of a fast machine.
void host_fast_poll_hint(void*, int poll_site)
{
    if (poll_site == 0x072B) {
        fast_step_us = 10;
    }
}

// The frame that follows a sleep presents and pumps the events.
void host_sleep_until(void*, uint64_t deadline_us)
{
    if (fast_mode) {
        if (virtual_clock_us < deadline_us)
            virtual_clock_us = deadline_us;
        return;
    }
    uint64_t now = host_time_us() - paused_us;
    if (now + 1000 < deadline_us)
        SDL_Delay(static_cast<Uint32>((deadline_us - now) / 8 / 125));
}

// A program that waits by asking: asleep until the deadline, rounded up to
// whole milliseconds so that it never wakes to spin the rest of a
// millisecond, or until an event comes, which is pumped at once. A video
// driver that shows nothing cannot wake a wait (SDL would poll it every
// millisecond): the idle sleeps to its deadline and then looks.
void host_idle_until(void* user_data, uint64_t deadline_us)
{
    if (fast_mode) {
        host_sleep_until(user_data, deadline_us);
        return;
    }
    uint64_t now = host_time_us() - paused_us;
    if (now >= deadline_us)
        return;
    auto ms = static_cast<int>((deadline_us - now + 999) / 1000);
    if (host_headless) {
        SDL_Delay(static_cast<Uint32>(ms));
        if (SDL_PollEvent(nullptr) == 1)
            host_pump_events();
        return;
    }
    if (SDL_WaitEventTimeout(nullptr, ms) == 1)
        host_pump_events();
}

// The events are pumped once a frame, when it is presented, and when an
// idle wakes for one: a poll only looks at the ring.
int host_key_available(void*)
{
    return host_key_ring_count() > 0 ? 1 : 0;
}

void host_toggle_fullscreen()
{
    if (!host_window)
        return;
    host_present_redraw();
    bool on = (SDL_GetWindowFlags(host_window) & SDL_WINDOW_FULLSCREEN) == 0;
    host_set_fullscreen(on);
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
}

// A window manager carries out SDL's request and keeps the window's place
// for its return: moving the window as well would be taken as a move of its
// frame, which SDL offsets by the frame it knew in the full screen (none).
// Where there is none (a bare X session) nothing happens, so the window
// covers the screen itself first and takes back its place after.
void host_set_fullscreen(bool on)
{
    if (on == ((SDL_GetWindowFlags(host_window) & SDL_WINDOW_FULLSCREEN) != 0))
        return;
    if (on) {
        placed_by_host = !host_window_manager_present(host_window);
        if (placed_by_host) {
            SDL_GetWindowPosition(host_window, &windowed_place.x, &windowed_place.y);
            SDL_GetWindowSize(host_window, &windowed_place.w, &windowed_place.h);
            SDL_Rect screen;
            if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(host_window), &screen) == 0) {
                SDL_SetWindowPosition(host_window, screen.x, screen.y);
                SDL_SetWindowSize(host_window, screen.w, screen.h);
            }
        }
        SDL_SetWindowFullscreen(host_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(host_window, 0);
        if (placed_by_host) {
            SDL_SetWindowSize(host_window, windowed_place.w, windowed_place.h);
            SDL_SetWindowPosition(host_window, windowed_place.x, windowed_place.y);
        }
        placed_by_host = false;
    }
}

void host_pump_events()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            host_shutdown(0);
        host_present_window_event(event);
        if (handle_device_event(event))
            continue;
        if (is_alt_enter(event)) {
            if (!event.key.repeat)
                host_toggle_fullscreen();
            continue;
        }
        int filter = host_menu_filter_event(&event);
        if (filter == 1) {
            host_menu_open();
            run_menu_loop();
            continue;
        }
        if (filter == 2)
            continue;
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
            host_sdl_key_event(event.key);
    }
}

void host_events_reset()
{
    paused_us = 0;
    virtual_clock_us = 0;
    fast_step_us = 20;
    windowed_place = SDL_Rect{};
    placed_by_host = false;
}
