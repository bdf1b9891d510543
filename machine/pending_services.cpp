// Placeholders of services whose real forms are being written beside the
// time base, the BIOS services and the strategic file layer; each file that
// gives the real form removes its placeholders from here.
#include "machine/hooks.h"
#include "machine/interrupts.h"
#include "machine/time_base.h"

uint64_t emulated_now = 0;
uint64_t last_timer_interrupt = 0;
uint64_t frame_index = 0;
uint64_t frame_deadline_us = 0;
uint64_t run_start_us = 0;
uint64_t generator_state = 0;

void pc_time_base_reset(uint64_t now_us)
{
    emulated_now = 0;
    last_timer_interrupt = 0;
    frame_index = 0;
    run_start_us = now_us;
    frame_deadline_us = now_us + FRAME_US;
}

void mod_title_wait(void*, uint16_t) {}
void mod_duel_wait(void*) {}
uint16_t mod_battle_wait(void*)
{
    return 0;
}
uint16_t mod_melee_wait(void*, uint16_t)
{
    return 0;
}
void mod_realm_idle_wait(void*, uint8_t) {}
void mod_realm_wait_ticks(void*, uint16_t) {}
uint32_t mod_title_random(void*)
{
    return 0;
}
uint32_t mod_realm_random(void*)
{
    return 0;
}
uint32_t mod_duel_random(void*)
{
    return 0;
}
uint32_t mod_battle_random_ticks(void*)
{
    return 0;
}
uint32_t mod_melee_random_tens(void*)
{
    return 0;
}
void pc_wait_hook_frame() {}
int mod_sound_timer_call(int)
{
    return 0;
}
int mod_resident_services_call(int)
{
    return 0;
}
int gfx_dissolve_override(int)
{
    return 0;
}
uint8_t pc_port_in_router(uint16_t)
{
    return 0;
}
int pc_port_out_router(uint16_t, uint8_t)
{
    return 0;
}

// Placeholders until the time base's frame waits and the C library's
// int86 are merged.
uint64_t pc_catch_up()
{
    return emulated_now;
}
uint64_t pc_wait_next_frame()
{
    return emulated_now;
}
uint16_t pc_int86_regs(uint8_t, uint16_t, uint16_t, const Int86ErrorVariables&)
{
    return 0;
}
