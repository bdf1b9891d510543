// The programs' waits and random sources, given to them through their link
// records, and the hook the run entry installs for the resident services.
#pragma once

#include <cstdint>

void mod_title_wait(void* user_data, uint16_t value);
void mod_duel_wait(void* user_data);
uint16_t mod_battle_wait(void* user_data);
uint16_t mod_melee_wait(void* user_data, uint16_t code_offset);
void mod_realm_idle_wait(void* user_data, uint8_t tick_byte);
void mod_realm_wait_ticks(void* user_data, uint16_t ticks);
uint32_t mod_title_random(void* user_data);
uint32_t mod_realm_random(void* user_data);
uint32_t mod_duel_random(void* user_data);
uint32_t mod_battle_random_ticks(void* user_data);
uint32_t mod_melee_random_tens(void* user_data);

int mod_resident_services_call(int number);
