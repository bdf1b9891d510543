// The routines that join the title, duel, battle and melee programs to the
// machine: init, run, exit, DOS terminate, the interrupt hook, the service
// forwarder and the driver gate; the title's setjmp slots.
#pragma once

#include <cstdint>

#include "machine/programs/battle_segment.h"
#include "machine/programs/duel_segment.h"
#include "machine/programs/melee_segment.h"
#include "machine/programs/module_links.h"
#include "machine/programs/realm_segment.h"
#include "machine/programs/title_segment.h"

constexpr uint16_t PROGRAM_PSP_SEGMENT = 0x27BC;
constexpr uint16_t PROGRAM_LOAD_SEGMENT = 0x27CC;

// No module running: no links, no jump slots, no folders.
void mod_modules_reset();

void mod_title_init(uint8_t* image, uint16_t data_segment, uint16_t hand_over, TitleModuleLink* link);
int mod_title_run(uint16_t psp, uint16_t stack_segment, uint16_t stack_pointer);
[[noreturn]] void mod_title_exit(int code);
void mod_title_dos_terminate(int code);
int mod_title_interrupt_hook(uint8_t interrupt_number);
uint32_t mod_title_service_call(void* user_data, int request);
void mod_title_driver_gate(int number);
// The title program's setjmp and longjmp, keyed by the DS offset of its
// jmp_buf: setjmp answers the slot; longjmp throws TitleLongJump.
int mod_title_setjmp(uint16_t key);
[[noreturn]] void mod_title_longjmp(uint16_t key);
// Whether a run of the title program is live.
bool mod_title_running();

void mod_duel_init(uint8_t* image, uint16_t hand_over, FightModuleLink* link);
int mod_duel_run(uint16_t psp, uint16_t stack_segment, uint16_t stack_pointer);
[[noreturn]] void mod_duel_exit(int code);
void mod_duel_dos_terminate(int code);
int mod_duel_interrupt_hook(uint8_t interrupt_number);
uint32_t mod_duel_service_call(void* user_data, int request);
void mod_duel_driver_gate(int number);

void mod_battle_init(uint8_t* image, uint16_t hand_over, FightModuleLink* link);
int mod_battle_run(uint16_t psp, uint16_t stack_segment, uint16_t stack_pointer);
[[noreturn]] void mod_battle_exit(int code);
void mod_battle_dos_terminate(int code);
int mod_battle_interrupt_hook(uint8_t interrupt_number);
uint32_t mod_battle_service_call(void* user_data, int request);
void mod_battle_driver_gate(int number);

void mod_melee_init(uint8_t* image, uint16_t hand_over, MeleeModuleLink* link);
int mod_melee_run(uint16_t psp, uint16_t stack_segment, uint16_t stack_pointer);
[[noreturn]] void mod_melee_exit(int code);
void mod_melee_dos_terminate(int code);
int mod_melee_interrupt_hook(uint8_t interrupt_number);
uint32_t mod_melee_service_call(void* user_data, int request);
void mod_melee_driver_gate(int number);
// The melee's main routine as an entry: trace and override hooks, then main.
void mod_melee_main_entry();

// Wait counters, clock and random words, notifications.
uint16_t mod_title_wait_counter(uint16_t value);
uint16_t mod_duel_wait_counter();
uint16_t mod_battle_wait_counter();
uint16_t mod_melee_wait_counter(uint16_t code_offset);
uint32_t mod_battle_read_clock();
uint16_t mod_duel_random_word(uint16_t value);
uint16_t mod_melee_random_word(uint16_t value);
void mod_battle_poll_notify();
uint8_t mod_duel_poll_notify(uint16_t value);
uint8_t mod_melee_poll_notify(uint16_t code_offset);
void mod_melee_calibrate_notify();

// The palette callback of each module's picture decoder: graphics entry 25
// with the word, from a frame below callback_stack_top.
void pic_title_palette(uint16_t word);
void pic_duel_palette(uint16_t word);
void pic_battle_palette(uint16_t word);
void pic_melee_palette(uint16_t word);

// A register record: the strategic main's start registers, and the saved
// records of the entries that start a main without its C start-up (nothing
// in the game calls those).
struct RegisterRecord {
    uint16_t sp, bp, si, di, es, ax, bx, cx, dx;
};
// Loads the record's registers, with DS = SS = the data segment.
void pc_load_register_record(const RegisterRecord& record, uint16_t data_segment);

// Calls graphics entry 25 (the palette) from a frame built below
// callback_stack_top, gap bytes under it: the word, 0000h, then the far
// return address the driver sees.
void pc_palette_through_driver(uint16_t word, uint16_t gap, uint16_t return_segment, uint16_t return_offset);
void mod_title_run_with_registers(const RegisterRecord& record);
void mod_duel_run_with_registers(const RegisterRecord& record);
void mod_battle_run_with_registers(const RegisterRecord& record);
void mod_melee_run_with_registers(const RegisterRecord& record);
