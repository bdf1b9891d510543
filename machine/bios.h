// BIOS services of the machine and the modules' keyboard models.
#pragma once

#include <cstdint>

// A BIOS key word taken from the host but not yet consumed (key_held 1);
// held_key also keeps the last key read.
extern uint8_t key_held;
extern uint16_t held_key;

// Whether the running module's keyboard handler is installed, and one make
// or break code of scan-code set 1 for it (from the host's key handling).
bool bios_module_keyboard_hooked();
void bios_module_keyboard_scan(uint8_t scan, bool extended, bool pressed);

// Link callbacks that answer keys, clock and date from the host.
uint32_t dos_date_time_service(void* user_data, int request);
uint32_t bios_key_service(void* user_data, int request);
uint32_t bios_duel_melee_service(void* user_data, int request);
uint32_t bios_battle_service(void* user_data, int request);
uint32_t bios_realm_clock(void* user_data);
int bios_realm_key_ready(void* user_data);
uint16_t bios_realm_read_key(void* user_data);
// The held key is forgotten at set-up.
void bios_reset();
