// The game's analogue joystick from one SDL joystick or game controller, or
// from TESSARIN_JOY's script; the controller's state for the menu.
#include <cstdio>

#include "host/host.h"

// Keeps one SDL device open and turns its axes, hat and first two buttons into the position and
// button mask the game reads. A game controller is preferred; joystick_device then points at the
// controller's own joystick, so the game's read treats both kinds alike. A script, when given,
// takes the device's place for the game but not for host_controller_read.
SDL_Joystick* joystick_device = nullptr;
SDL_GameController* controller_device = nullptr;
bool joystick_wait_release = false;
bool joystick_script_given = false;
std::vector<JoyScriptEntry> joystick_script;

void host_joystick_open(int index, bool announce)
{
    if (joystick_device || !joystick_switch)
        return;
    if (SDL_IsGameController(index)) {
        controller_device = SDL_GameControllerOpen(index);
        if (controller_device)
            joystick_device = SDL_GameControllerGetJoystick(controller_device);
    }
    // Also reached when opening it as a controller failed: the device then serves as a plain
    // joystick.
    if (!joystick_device)
        joystick_device = SDL_JoystickOpen(index);
    if (joystick_device && announce) {
        const char* name = SDL_JoystickName(joystick_device);
        std::fprintf(stderr, "tessarin: the joystick: %s\n", name ? name : "");
    }
}

void host_joystick_close()
{
    // The controller owns the joystick handle taken from it, so only one of the two is closed.
    if (controller_device)
        SDL_GameControllerClose(controller_device);
    else if (joystick_device)
        SDL_JoystickClose(joystick_device);
    controller_device = nullptr;
    joystick_device = nullptr;
}

// Gives -1 with no device, otherwise bit 0 for the first button and bit 1 for the second: both
// held give 3.
int32_t host_joystick_read(void*, int32_t* x, int32_t* y)
{
    if (joystick_script_given)
        return host_joy_script_read(joystick_script, frame_count, x, y);
    if (!joystick_device)
        return -1;
    *x = SDL_JoystickGetAxis(joystick_device, 0);
    *y = SDL_JoystickNumAxes(joystick_device) >= 2 ? SDL_JoystickGetAxis(joystick_device, 1) : 0;
    // A pressed hat direction overrides the axis with its full deflection.
    if (SDL_JoystickNumHats(joystick_device) > 0) {
        Uint8 hat = SDL_JoystickGetHat(joystick_device, 0);
        if (hat & SDL_HAT_LEFT)
            *x = -32768;
        if (hat & SDL_HAT_RIGHT)
            *x = 32767;
        if (hat & SDL_HAT_UP)
            *y = -32768;
        if (hat & SDL_HAT_DOWN)
            *y = 32767;
    }
    int32_t mask = (SDL_JoystickGetButton(joystick_device, 0) ? 1 : 0) +
                   2 * (SDL_JoystickGetButton(joystick_device, 1) ? 1 : 0);
    if (joystick_wait_release) {
        // The button that closed the menu must not also fire in the game.
        if (mask == 0)
            joystick_wait_release = false;
        return 0;
    }
    return mask;
}

// Buttons are ORed in, so the caller clears the mask first.
int host_controller_read(uint32_t* buttons, int32_t* x, int32_t* y)
{
    if (!controller_device)
        return 0;
    for (int i = 0; i <= 20; ++i) {
        if (SDL_GameControllerGetButton(controller_device, static_cast<SDL_GameControllerButton>(i)))
            *buttons |= 1u << i;
    }
    *x = SDL_GameControllerGetAxis(controller_device, SDL_CONTROLLER_AXIS_LEFTX);
    *y = SDL_GameControllerGetAxis(controller_device, SDL_CONTROLLER_AXIS_LEFTY);
    return 1;
}

void host_joystick_reset()
{
    // Handles are forgotten here, not closed.
    joystick_device = nullptr;
    controller_device = nullptr;
    joystick_wait_release = false;
    joystick_script_given = false;
    joystick_script.clear();
}
