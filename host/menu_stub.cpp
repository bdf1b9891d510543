// Until the in-game menu is built: a menu that never opens and takes no
// event, so every key goes to the game.
#include "host/menu.h"

void host_menu_init(const MenuContext*) {}
int host_menu_filter_event(const SDL_Event*)
{
    return 0;
}
void host_menu_open() {}
int host_menu_is_open()
{
    return 0;
}
int host_menu_handle_event(const SDL_Event*)
{
    return 0;
}
MenuResult host_menu_frame()
{
    return MENU_RESULT_NONE;
}
void host_menu_take_key(SDL_Scancode* scancode, uint16_t* modifiers)
{
    *scancode = SDL_SCANCODE_UNKNOWN;
    *modifiers = 0;
}
uint16_t host_menu_take_command()
{
    return 0;
}
void host_menu_close() {}
void host_menu_overlay(uint32_t*) {}
