// The strategic program's native layer for its process: init, parking and
// restoring its data segment around a fight, the exit that starts a fight
// and resumes afterwards, the out-of-memory end and its DOS memory blocks.
#pragma once

#include <cstdint>

#include "machine/programs/module_links.h"

constexpr uint32_t REALM_IMAGE_SIZE = 38752;

// Set by the strategic program's fight hand-over once it has parked its
// image and saved its registers; the resume point is its catch of
// RealmResumeJump.
extern uint8_t realm_hand_over_armed;
extern uint16_t realm_park_segment;

// No strategic program loaded: no link, no park, no hand-over armed.
void mod_realm_module_reset();

void mod_realm_init(uint8_t* image, uint16_t data_segment, uint16_t hand_over, RealmModuleLink* link);
RealmModuleLink* mod_realm_link();
void mod_realm_park_image(uint16_t segment);
void mod_realm_restore_image(uint16_t segment);
[[noreturn]] void mod_realm_exit(int code);
[[noreturn]] void mod_realm_out_of_memory(uint16_t text_offset, uint16_t second_text_offset);

uint16_t dos_realm_alloc_block(uint16_t paragraphs);
void dos_realm_free_block(uint16_t segment);
int dos_realm_resize_block(uint16_t segment, uint16_t paragraphs);

// Time, random numbers and waits through the link.
uint32_t mod_realm_clock_seconds(uint16_t offset);
uint32_t mod_realm_random32();
uint8_t mod_realm_idle();
void mod_realm_delay(uint16_t ticks);

// The drive check: fills the FCB name at DS:1495 and answers 0 (the file is
// there), with the int 24h vector saved and put back.
uint16_t dos_realm_make_fcb_name(uint16_t name_offset);
// Asked before the saved games and the end table are written.
uint16_t dos_realm_answer_4607();

void mod_realm_calibrate_timer();
void mod_realm_restore_timer();
void mod_realm_empty_stub_a();
void mod_realm_empty_stub_b();
void mod_realm_install_driver_entries(uint16_t driver_segment);
void mod_realm_hook_keyboard();
void mod_realm_unhook_keyboard();
void pic_realm_palette(uint16_t word);
void mod_realm_driver_gate(int number);
uint16_t mod_realm_native_service(int number);
