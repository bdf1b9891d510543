// Placeholders of services whose real forms are being written beside the
// BIOS services and the strategic file layer; each file that gives the real
// form removes its placeholders from here.
#include "machine/bios.h"
#include "machine/hooks.h"
#include "machine/realm_files.h"

uint8_t key_held = 0;
uint16_t held_key = 0;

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
