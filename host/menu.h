// The in-game menu's interface to the rest of the host: the record main
// hands it, and the calls of the event pump, the presentation and the end.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "host/cheat_flags.h"
#include "host/settings.h"

enum MenuApply : int {
    MENU_APPLY_VIDEO = 1,
    MENU_APPLY_FULLSCREEN = 2,
    MENU_APPLY_VOLUME = 4,
    MENU_APPLY_CHEATS = 8,
};

enum MenuResult : int {
    MENU_RESULT_NONE = 0,
    MENU_RESULT_QUIT = 1,
    MENU_RESULT_PASS_KEY = 2,
    MENU_RESULT_COMMAND = 3,
};

struct MenuContext {
    HostSettings* settings;
    SDL_Window* window;
    SDL_Renderer* renderer;
    void (*apply)(int flags);
    int (*controller_state)(uint32_t* buttons, int32_t* x, int32_t* y);
    char cfg_path[1024];
    CheatMenuBlock* cheat_levels;
};

void host_menu_init(const MenuContext* context);
// Back to the state before the first init (tests).
void host_menu_reset();
// 0 pass on to the game, 1 open the menu, 2 drop.
int host_menu_filter_event(const SDL_Event* event);
void host_menu_open();
int host_menu_is_open();
int host_menu_handle_event(const SDL_Event* event);
MenuResult host_menu_frame();
void host_menu_take_key(SDL_Scancode* scancode, uint16_t* modifiers);
uint16_t host_menu_take_command();
void host_menu_close();
void host_menu_overlay(uint32_t* frame);
