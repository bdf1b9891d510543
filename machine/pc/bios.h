// BIOS services of the machine and the modules' keyboard models: keys,
// clock and date answered from the host's key ring and clock, and the
// native form of the int 09h handlers that turn direction keys into a stick.
#pragma once

#include <cstdint>

// The date and time of the emulated clock.
struct DateTimeRecord {
    int32_t year, month, day;
    int32_t hour, minute, second, hundredths;
};

// A BIOS key word (scan code * 256 + character) taken from the host but not
// yet consumed; every reading service takes it first. held_key also keeps
// the last key read.
extern uint8_t key_held;
extern uint16_t held_key;

// Hundredths of a second in a day, and BIOS timer ticks per hundredth
// (18.2065 Hz) in millionths.
constexpr uint32_t BIOS_DAY_HUNDREDTHS = 8640000;
constexpr uint64_t BIOS_TICKS_PER_MILLION_HUNDREDTHS = 182065;

// The host's start date and time plus the time elapsed since the run began;
// ticks (when asked) receives the BIOS ticks since midnight.
void bios_time_of_day(DateTimeRecord* record, uint32_t* ticks);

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
