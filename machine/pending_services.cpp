// Placeholders of services whose real forms are being written beside the
// time base, the BIOS services and the strategic file layer; each file that
// gives the real form removes its placeholders from here.
#include "machine/bios.h"
#include "machine/hooks.h"
#include "machine/realm_files.h"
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

bool bios_module_keyboard_hooked()
{
    return false;
}
void bios_module_keyboard_scan(uint8_t, bool, bool) {}
uint32_t dos_date_time_service(void*, int)
{
    return 0;
}
uint32_t bios_key_service(void*, int)
{
    return 0;
}
uint32_t bios_duel_melee_service(void*, int)
{
    return 0;
}
uint32_t bios_battle_service(void*, int)
{
    return 0;
}
uint32_t bios_realm_clock(void*)
{
    return 0;
}
int bios_realm_key_ready(void*)
{
    return 0;
}
uint16_t bios_realm_read_key(void*)
{
    return 0;
}
void bios_reset() {}

void dos_realm_close_all_handles() {}
