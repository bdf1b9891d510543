// The hot-key handlers and the option box.
#include "game/realm/core/realm_entry.h"
#include "game/realm/screens/realm_input.h"
#include "machine/pc/fatal.h"

void realm_option_box()
{
    realm_enter(realm_trace_id(0x1CEC, 0x17BC));
    pc_fatal("recode: realm_option_box (1CEC:17BC) is not native yet\n");
}

void toggle_full_graphics()
{
    realm_enter(realm_trace_id(0x1CEC, 0x18B4));
    pc_fatal("recode: toggle_full_graphics (1CEC:18B4) is not native yet\n");
}

void toggle_music_effects()
{
    realm_enter(realm_trace_id(0x1CEC, 0x1A1A));
    pc_fatal("recode: toggle_music_effects (1CEC:1A1A) is not native yet\n");
}

void calibrate_joystick()
{
    realm_enter(realm_trace_id(0x1CEC, 0x1938));
    pc_fatal("recode: calibrate_joystick (1CEC:1938) is not native yet\n");
}

void realm_confirm_new_game()
{
    realm_enter(realm_trace_id(0x1CEC, 0x1628));
    pc_fatal("recode: realm_confirm_new_game (1CEC:1628) is not native yet\n");
}
